// FusedOps_p.h — the value steps the interpreter's fast paths share (the fused records, the General
// steps of a bound group): the common type pairs of an assignment, a calculation and a
// comparison, each either done completely or refused with nothing written, so that the caller can
// leave the case to the general path.
#pragma once

#include "vm/Arith_p.h"
#include "vm/Exec.h"
#include "vm/Translated_p.h"
#include "vm/WideOps_p.h"

#include <cmath>
#include <cstring>

namespace kelvory::vm::detail {

// d := s for Integers (either sign of 32 bits), Booleans and Doubles (from a Double, an Extended or
// an Integer of either sign).
[[gnu::always_inline]] inline bool AssignCommon(TQoVariant* d, const TQoVariant* s) {
    if ((d->base == TBaseType::S32 || d->base == TBaseType::U32) &&
        (s->base == TBaseType::S32 || s->base == TBaseType::U32)) {
        d->u32 = s->u32;
        return true;
    }
    if (d->base == TBaseType::U8 && s->base == TBaseType::U8) {
        d->u8 = s->u8;
        return true;
    }
    if (d->base == TBaseType::Double && s->base == TBaseType::Double) {
        d->dbl = s->dbl;
        return true;
    }
    if (d->base == TBaseType::Double && s->base == TBaseType::Extended) {
        d->dbl = static_cast<double>(s->GetExtended());
        return true;
    }
    // A whole number converts to a Double exactly, as through the general path's Extended.
    if (d->base == TBaseType::Double && s->base == TBaseType::S32) {
        d->dbl = static_cast<double>(s->s32);
        return true;
    }
    if (d->base == TBaseType::Double && s->base == TBaseType::U32) {
        d->dbl = static_cast<double>(s->u32);
        return true;
    }
    // Into an Extended from a real or a whole number, each exact in Extended.
    if (d->base == TBaseType::Extended) {
        Extended v;
        if (RealValue(s, v))
            d->SetExtended(v);
        else if (s->base == TBaseType::S32)
            d->SetExtended(s->s32);
        else if (s->base == TBaseType::U32)
            d->SetExtended(s->u32);
        else
            return false;
        return true;
    }
    return false;
}

// d op= s for two Integers, a Double and a real or an Integer (CalcDouble), an Extended and a real
// or an Integer (in Extended), and Boolean AND, OR and XOR. Division by zero, a result that is not
// finite and other operators are refused.
[[gnu::always_inline]] inline bool CalcCommon(TQoVariant* d, const TQoVariant* s, uint8_t op) {
    uint32_t result;
    double real;
    if (d->base == TBaseType::S32 && s->base == TBaseType::S32 && op <= LastCalcOperator &&
        Calc32(d->u32, s->u32, op, true, result) == ErNoError) {
        d->u32 = result;
        return true;
    }
    if (d->base == TBaseType::Double && CalcDouble(d->dbl, s, op, real)) {
        d->dbl = real;
        return true;
    }
    if (d->base == TBaseType::U8 && s->base == TBaseType::U8 && op >= uint8_t(TCalcOperator::And) &&
        op <= uint8_t(TCalcOperator::Xor)) {
        const uint8_t a = d->u8, b = s->u8;
        d->u8 = op == uint8_t(TCalcOperator::And) ? a & b : op == uint8_t(TCalcOperator::Or) ? a | b : a ^ b;
        return true;
    }
    if (d->base == TBaseType::Extended) {
        Extended y, r;
        if (s->base == TBaseType::S32)
            y = s->s32;
        else if (!RealValue(s, y))
            return false;
        if (CalcExtended(d->GetExtended(), y, op, r) != ErNoError || !std::isfinite(r)) return false;
        d->SetExtended(r);
        return true;
    }
    return false;
}

// result := l op r into a Boolean for two Integers, two Chars, two Booleans, two reals or a
// Double and an Integer (Double compared as Double, an Extended on either side in Extended; with
// a NaN only <> holds).
[[gnu::always_inline]] inline bool CompareCommon(const TQoVariant* l, const TQoVariant* r, TQoVariant* result,
                                                 uint8_t op) {
    if ((result->base != TBaseType::U8 && result->base != TBaseType::S8) || op > LastCompareOperator) return false;
    if (l->base == TBaseType::S32 && r->base == TBaseType::S32)
        result->u8 = Holds(l->s32, r->s32, op) ? 1 : 0;
    else if (l->base == TBaseType::Double && r->base == TBaseType::Double)
        result->u8 = Holds(l->dbl, r->dbl, op) ? 1 : 0;
    else if (l->base == r->base && (l->base == TBaseType::Char || l->base == TBaseType::U8))
        // Two Chars (their one-character texts compare as their codes) or two Booleans.
        result->u8 = Holds(l->u8, r->u8, op) ? 1 : 0;
    else if (l->base == TBaseType::Double && r->base == TBaseType::S32)
        // The Integer converts exactly, as in the general comparison's Extended (n < 2 on a Double).
        result->u8 = Holds(l->dbl, static_cast<double>(r->s32), op) ? 1 : 0;
    else if (Extended a, b; RealValue(l, a) && RealValue(r, b))
        result->u8 = Holds(a, b, op) ? 1 : 0;
    else
        return false;
    return true;
}

// The truth of a Boolean or an integer for OpSetFlag; -1 for a type the general path must refuse.
[[gnu::always_inline]] inline int CommonTruth(const TQoVariant* cell) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8: return cell->u8 != 0;
    case TBaseType::U16:
    case TBaseType::S16: return cell->u16 != 0;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: return cell->u32 != 0;
    default: return -1;
    }
}

} // namespace kelvory::vm::detail
