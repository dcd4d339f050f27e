// Arith_p.h — integer and real arithmetic and comparison shared by the value operations and the
// interpreter's fast paths, inlined where they are used (each is a few instructions around a switch
// on the operator). Everything is done in unsigned (or widened) types, so no operand can cause
// undefined behaviour: results wrap, MIN div -1 gives MIN and MIN mod -1 gives 0.
#pragma once

#include "common/ImageFormat.h"
#include "vm/Cell.h"
#include "vm/Errors.h"

#include <cmath>
#include <cstdint>

namespace kelvory::vm::detail {

// op on 32-bit values: [d] and [s] are the sign- or zero-extended operands.
[[gnu::always_inline]] inline uint8_t Calc32(uint32_t d, uint32_t s, uint8_t op, bool isSigned, uint32_t& r) {
    switch (static_cast<TCalcOperator>(op)) {
    case TCalcOperator::Add: r = d + s; return ErNoError;
    case TCalcOperator::Subtract: r = d - s; return ErNoError;
    case TCalcOperator::Multiply: r = d * s; return ErNoError;
    case TCalcOperator::Divide:
        if (s == 0) return ErDivideByZero;
        // x div -1 is the negation, which wraps MIN back to MIN (a machine division would trap).
        if (isSigned)
            r = s == 0xFFFFFFFFu ? 0u - d : static_cast<uint32_t>(int32_t(d) / int32_t(s));
        else
            r = d / s;
        return ErNoError;
    case TCalcOperator::Mod:
        if (s == 0) return ErDivideByZero;
        if (isSigned)
            r = s == 0xFFFFFFFFu ? 0u : static_cast<uint32_t>(int32_t(d) % int32_t(s));
        else
            r = d % s;
        return ErNoError;
    case TCalcOperator::Shl: r = d << (s & 31); return ErNoError;
    case TCalcOperator::Shr: r = d >> (s & 31); return ErNoError; // zero bits shift in
    case TCalcOperator::And: r = d & s; return ErNoError;
    case TCalcOperator::Or: r = d | s; return ErNoError;
    case TCalcOperator::Xor: r = d ^ s; return ErNoError;
    }
    return ErTypeMismatch;
}

// d op s for the real operators + - * / in the precision of T (Extended, or double: Double op
// Double into a Double is the correctly rounded IEEE result, not an Extended result rounded once
// more); division by zero and the other operators are refused with their error codes.
template<class T>
[[gnu::always_inline]] inline uint8_t CalcRealOperands(T d, T s, uint8_t op, T& r) {
    switch (static_cast<TCalcOperator>(op)) {
    case TCalcOperator::Add: r = d + s; return ErNoError;
    case TCalcOperator::Subtract: r = d - s; return ErNoError;
    case TCalcOperator::Multiply: r = d * s; return ErNoError;
    case TCalcOperator::Divide:
        if (s == 0) return ErDivideByZero;
        r = d / s;
        return ErNoError;
    default: return ErTypeMismatch;
    }
}
[[gnu::always_inline]] inline uint8_t CalcExtended(Extended d, Extended s, uint8_t op, Extended& r) {
    return CalcRealOperands(d, s, op, r);
}
[[gnu::always_inline]] inline uint8_t CalcDoubleOperands(double d, double s, uint8_t op, double& r) {
    return CalcRealOperands(d, s, op, r);
}

// dest op src for a Double destination: with a Double source in double precision, with an
// Extended or S32 source in Extended and rounded to Double, as the general path does. False
// (nothing computed) for anything the general path must handle: other operators or source
// types, division by zero, a result that is not finite (the general path decides whether that
// is a fault).
[[gnu::always_inline]] inline bool CalcDouble(double dest, const TQoVariant* src, uint8_t op, double& result) {
    if (src->base == TBaseType::Double)
        return CalcDoubleOperands(dest, src->dbl, op, result) == ErNoError && std::isfinite(result);
    Extended s;
    if (src->base == TBaseType::Extended)
        s = src->GetExtended();
    else if (src->base == TBaseType::S32)
        s = src->s32;
    else
        return false;
    Extended r;
    if (CalcExtended(dest, s, op, r) != ErNoError) return false;
    result = static_cast<double>(r);
    return std::isfinite(result);
}

// Whether an Extended [x] is finite: x - x is 0 for every finite x and NaN for the infinities and
// NaNs. (std::isfinite compares |x| with the largest Extended, a constant it loads from memory at
// each test, and the x87's loads of 80 bits are slow.)
[[gnu::always_inline]] inline bool FiniteExtended(Extended x) { return x - x == 0; }

// The value of a Double or Extended cell; false for other cells.
[[gnu::always_inline]] inline bool RealValue(const TQoVariant* c, Extended& v) {
    if (c->base == TBaseType::Double)
        v = c->dbl;
    else if (c->base == TBaseType::Extended)
        v = c->GetExtended();
    else
        return false;
    return true;
}

// a op b for a compare operator; for reals the comparison is IEEE's: with a NaN every operator
// but <> is false.
template<class T>
[[gnu::always_inline]] inline bool Holds(T a, T b, uint8_t op) {
    switch (static_cast<TCompareOperator>(op)) {
    case TCompareOperator::GreaterEqual: return a >= b;
    case TCompareOperator::LessEqual: return a <= b;
    case TCompareOperator::Greater: return a > b;
    case TCompareOperator::Less: return a < b;
    case TCompareOperator::NotEqual: return a != b;
    case TCompareOperator::Equal: return a == b;
    }
    return false;
}

} // namespace kelvory::vm::detail
