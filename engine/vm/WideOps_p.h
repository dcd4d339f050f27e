// WideOps_p.h — Int64 values, and Cardinals calculated with Integers, for the interpreter's fast
// paths: the assignments and calculations the general value operations would do for these pairs,
// done at once or refused with nothing written (the general path then records any error).
#pragma once

#include "common/ImageFormat.h"
#include "vm/Arith_p.h"
#include "vm/Cell.h"
#include "vm/Errors.h"
#include "vm/Exec.h"
#include "vm/Translated_p.h"

#include <cstdint>

namespace kelvory::vm::detail {

// The bits a 64-bit value is shifted by for a shift count [count]: of its low 8 bits c, 0..63 shift
// by c, 64..127 by 64 (every bit out: the result 0), 128..255 by c mod 32.
constexpr unsigned WideShiftBy(uint64_t count) {
    const unsigned c = static_cast<unsigned>(count & 0xFF);
    return c < 64 ? c : c < 128 ? 64 : c % 32;
}

// op on 64-bit values, done unsigned so that results wrap: MIN div -1 gives MIN, MIN mod -1 gives 0.
[[gnu::always_inline]] inline uint8_t Calc64(int64_t dv, int64_t sv, uint8_t op, int64_t& out) {
    const auto d = static_cast<uint64_t>(dv), s = static_cast<uint64_t>(sv);
    uint64_t r = 0;
    switch (static_cast<TCalcOperator>(op)) {
    case TCalcOperator::Add: r = d + s; break;
    case TCalcOperator::Subtract: r = d - s; break;
    case TCalcOperator::Multiply: r = d * s; break;
    case TCalcOperator::Divide:
        if (sv == 0) return ErDivideByZero;
        r = (sv == -1) ? 0 - d : static_cast<uint64_t>(dv / sv);
        break;
    case TCalcOperator::Mod:
        if (sv == 0) return ErDivideByZero;
        r = (sv == -1) ? 0 : static_cast<uint64_t>(dv % sv);
        break;
    case TCalcOperator::Shl:
    case TCalcOperator::Shr: {
        const unsigned by = WideShiftBy(s);
        if (by >= 64)
            r = 0;
        else
            r = static_cast<TCalcOperator>(op) == TCalcOperator::Shl ? d << by : d >> by;
        break;
    }
    case TCalcOperator::And: r = d & s; break;
    case TCalcOperator::Or: r = d | s; break;
    case TCalcOperator::Xor: r = d ^ s; break;
    }
    out = static_cast<int64_t>(r);
    return ErNoError;
}

// The value of an Int64, an Integer or a Cardinal as an Int64; false for any other cell.
[[gnu::always_inline]] inline bool WideValue(const TQoVariant* c, int64_t& v) {
    switch (c->base) {
    case TBaseType::S64: v = c->s64; return true;
    case TBaseType::S32: v = c->s32; return true;
    case TBaseType::U32: v = c->u32; return true;
    default: return false;
    }
}

// d := s into an Int64 from an Int64, an Integer or a Cardinal, and into an Integer or a Cardinal
// from an Int64 (its low 32 bits).
[[gnu::always_inline]] inline bool AssignWide(TQoVariant* d, const TQoVariant* s) {
    if (d->base == TBaseType::S64) return WideValue(s, d->s64);
    if ((d->base == TBaseType::S32 || d->base == TBaseType::U32) && s->base == TBaseType::S64) {
        d->u32 = static_cast<uint32_t>(s->s64);
        return true;
    }
    return false;
}

// d op= s into an Int64 from an Int64, an Integer or a Cardinal, and into a Cardinal from a
// Cardinal or an Integer (unsigned division). Division by zero and other operators are refused.
[[gnu::always_inline]] inline bool CalcWide(TQoVariant* d, const TQoVariant* s, uint8_t op) {
    if (op > LastCalcOperator) return false;
    if (d->base == TBaseType::S64) {
        int64_t v, result;
        if (!WideValue(s, v) || Calc64(d->s64, v, op, result) != ErNoError) return false;
        d->s64 = result;
        return true;
    }
    if (d->base == TBaseType::U32 && (s->base == TBaseType::U32 || s->base == TBaseType::S32)) {
        uint32_t result;
        if (Calc32(d->u32, s->u32, op, false, result) != ErNoError) return false;
        d->u32 = result;
        return true;
    }
    return false;
}

} // namespace kelvory::vm::detail

namespace kelvory::vm {

// The value of the temporary of a TempCalcWide record [r] (Translated_p.h) after its OpAssign and
// OpCalc members, as they would compute it: an Int64, or a Cardinal in the low 32 bits. False,
// with nothing written, when a value is not one of the common ones or a member would fail.
[[gnu::always_inline]] inline bool detail::TExecCore::WideTemporary(const detail::TRecord* r, int64_t& value) const {
    const detail::TRecord* const assign = r + 1;
    const detail::TRecord* const use = assign + 1 + r->calcCount;
    PQoVariant x = ResolveOperand(assign->b, false);
    if (!x || (x->base == TBaseType::Pointer && !(x = x->target))) return false;
    if (r->type->base == TBaseType::S64) {
        int64_t v;
        if (!detail::WideValue(x, v)) return false;
        for (const detail::TRecord* c = assign + 1; c != use; ++c) {
            const PQoVariant y = ResolveOperand(c->b, true);
            int64_t w;
            if (!y || c->op > LastCalcOperator || !detail::WideValue(y, w) ||
                detail::Calc64(v, w, c->op, v) != ErNoError)
                return false;
        }
        value = v;
        return true;
    }
    if (x->base != TBaseType::S32 && x->base != TBaseType::U32) return false;
    uint32_t v = x->u32;
    for (const detail::TRecord* c = assign + 1; c != use; ++c) {
        const PQoVariant y = ResolveOperand(c->b, true);
        if (!y || (y->base != TBaseType::S32 && y->base != TBaseType::U32) || c->op > LastCalcOperator ||
            detail::Calc32(v, y->u32, c->op, false, v) != ErNoError)
            return false;
    }
    value = v;
    return true;
}

// The use of that value by the member after the last OpCalc: OpAssign of an Int64 into an Int64,
// of a Cardinal into an Integer or a Cardinal; OpCalc into an Int64 with an Int64, into an Integer
// (signed, as the general route) or a Cardinal (unsigned) with a Cardinal. False, with nothing
// written, for any other destination and where the calculation would fail.
[[gnu::always_inline]] inline bool detail::TExecCore::UseWideTemporary(const detail::TRecord* r, int64_t value) const {
    const detail::TRecord* const use = r + 2 + r->calcCount;
    const bool wide = r->type->base == TBaseType::S64;
    if (use->opcode == uint8_t(TOpcode::OpAssign)) {
        PQoVariant z = ResolveOperand(use->a, false);
        if (!z || (z->base == TBaseType::Pointer && !(z = z->target))) return false;
        if (wide && z->base == TBaseType::S64)
            z->s64 = value;
        else if (!wide && (z->base == TBaseType::S32 || z->base == TBaseType::U32))
            z->u32 = static_cast<uint32_t>(value);
        else
            return false;
        return true;
    }
    const PQoVariant z = ResolveOperand(use->a, true);
    if (!z || use->op > LastCalcOperator) return false;
    if (wide) {
        int64_t result;
        if (z->base != TBaseType::S64 || detail::Calc64(z->s64, value, use->op, result) != ErNoError) return false;
        z->s64 = result;
        return true;
    }
    uint32_t result;
    if ((z->base != TBaseType::S32 && z->base != TBaseType::U32) ||
        detail::Calc32(z->u32, static_cast<uint32_t>(value), use->op, z->base == TBaseType::S32, result) != ErNoError)
        return false;
    z->u32 = result;
    return true;
}

} // namespace kelvory::vm
