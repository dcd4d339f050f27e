// FusedOps_p.h — the value steps the interpreter's fast paths share, and the run of an expression
// group (THandler::Group, Translated_p.h): the common type pairs of an assignment, a calculation
// and a comparison, each either done completely or refused with nothing written, so that the
// caller can leave the case to the general path.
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

namespace kelvory::vm {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values

// Runs the steps of an expression group from [step] up to its End step, with the
// group's temporaries as local cells instead of stack cells. Returns NoIndex when every step ran,
// else the record that starts the part (from a point where no temporary lives to the next) whose
// values were not the common ones: nothing of that part has been written, since a part writes
// outside its temporaries only with its last member that is not an OpPop, after all its checks.
// The caller runs that part one instruction at a time.
//
// Each step jumps straight to the next one's code (computed gotos), so that every kind of step has
// a branch of its own to predict. A function with computed gotos is not inlined: the group keeps
// its own registers, out of the loop's.
[[gnu::noinline]] inline uint32_t detail::TExecCore::RunGroup(const detail::TGroupStep* step) {
    using detail::NoTemp;
    using detail::TGroupStep;
    TQoVariant temps[detail::MaxGroupTemps];
    // A temporary, or the cell of the record's operand as the single instruction finds it.
    auto cell = [&](uint8_t temp, const detail::TRecordOperand& o, bool deref) -> PQoVariant {
        return temp != NoTemp ? &temps[temp] : ResolveOperand(o, deref);
    };
    auto referred = [](PQoVariant c) { return c && c->base == TBaseType::Pointer ? c->target : c; };
    // Nothing a group runs changes the stack: its cells are found from one look at it.
    PQoVariant* const stackCells = m_stack.data();
    const size_t height = m_stack.size();
    const uint32_t frameBase = m_frameBase;
    // A cell of the frame, as ResolveOperand finds it before following a reference.
    auto frameCell = [&](uint32_t slot) -> PQoVariant {
        const uint32_t index = frameBase + slot;
        return index < height ? stackCells[index] : nullptr;
    };
    auto isInteger = [](PQoVariant v) { return v->base == TBaseType::S32 || v->base == TBaseType::U32; };
    // The cell of a variable operand (a global or a frame cell) before any reference is followed.
    auto variable = [&](const detail::TRecordOperand& o) -> PQoVariant {
        return o.cls == detail::TOperandClass::Global ? *o.global : frameCell(o.slot);
    };
    // A source read as it is: a temporary, a constant or a variable's own cell.
    auto source = [&](uint8_t temp, const detail::TRecordOperand& o) -> PQoVariant {
        return temp != NoTemp ? &temps[temp] : o.cls == detail::TOperandClass::Const ? o.constant : variable(o);
    };

    // One label per step kind (GroupSteps_p.def), in its order.
    static void* const table[] = {
#define X(name) &&name,
#include "vm/GroupSteps_p.def"
#undef X
    };
    // One pointer for the steps (the asm): without it the compiler keeps a derived pointer per
    // field, more than the registers hold.
#define STEP(kind)                                                                                                     \
    kind:
#define NEXT_STEP                                                                                                      \
    do {                                                                                                               \
        ++step;                                                                                                        \
        __asm__("" : "+r"(step));                                                                                      \
        goto* table[step->kind];                                                                                       \
    } while (0)
    goto* table[step->kind];
    {
        STEP(Start) {
            TQoVariant& t = temps[step->a];
            t.base = step->type->base; // nothing reads a temporary's type record
            t.SetExtended(0); // the widest value a group's temporary holds
            NEXT_STEP;
        }
        STEP(IntSet) {
            const PQoVariant v = step->b != NoTemp ? &temps[step->b] : referred(ResolveOperand(step->ob, false));
            if (!v || (v->base != TBaseType::S32 && v->base != TBaseType::U32)) return step->part;
            temps[step->a].u32 = v->u32;
            temps[step->a].base = TBaseType::S32;
            NEXT_STEP;
        }
        STEP(IntSetK) {
            temps[step->a].u32 = step->k;
            temps[step->a].base = TBaseType::S32;
            NEXT_STEP;
        }
        STEP(IntCalc) {
            const PQoVariant v = step->b != NoTemp ? &temps[step->b] : ResolveOperand(step->ob, true);
            if (!v || v->base != TBaseType::S32 ||
                detail::Calc32(temps[step->a].u32, v->u32, step->op, true, temps[step->a].u32) != ErNoError)
                return step->part;
            NEXT_STEP;
        }
        STEP(IntCalcK) {
            // The constant is no zero divisor (Translate.cpp): this cannot fail.
            detail::Calc32(temps[step->a].u32, step->k, step->op, true, temps[step->a].u32);
            NEXT_STEP;
        }
        STEP(RealSet) {
            const PQoVariant v = step->b != NoTemp ? &temps[step->b] : referred(ResolveOperand(step->ob, false));
            if (!v) return step->part;
            if (v->base == TBaseType::Double)
                temps[step->a].dbl = v->dbl;
            else if (v->base == TBaseType::Extended)
                temps[step->a].dbl = static_cast<double>(v->GetExtended());
            else if (v->base == TBaseType::S32) // whole numbers convert exactly, as the assignment does
                temps[step->a].dbl = static_cast<double>(v->s32);
            else if (v->base == TBaseType::U32)
                temps[step->a].dbl = static_cast<double>(v->u32);
            else
                return step->part;
            temps[step->a].base = TBaseType::Double;
            NEXT_STEP;
        }
        STEP(RealSetK) {
            temps[step->a].dbl = step->kd;
            temps[step->a].base = TBaseType::Double;
            NEXT_STEP;
        }
        STEP(RealCalc) {
            const PQoVariant v = step->b != NoTemp ? &temps[step->b] : ResolveOperand(step->ob, true);
            if (!v || !detail::CalcDouble(temps[step->a].dbl, v, step->op, temps[step->a].dbl)) return step->part;
            NEXT_STEP;
        }
        STEP(RealCalcK) {
            if (detail::CalcDoubleOperands(temps[step->a].dbl, step->kd, step->op, temps[step->a].dbl) != ErNoError ||
                !std::isfinite(temps[step->a].dbl))
                return step->part;
            NEXT_STEP;
        }
        STEP(Assign) {
            PQoVariant d = step->a != NoTemp ? &temps[step->a] : referred(ResolveOperand(step->oa, false));
            PQoVariant s = step->b != NoTemp ? &temps[step->b] : referred(ResolveOperand(step->ob, false));
            if (!d || !s || (!detail::AssignCommon(d, s) && !detail::AssignWide(d, s))) return step->part;
            NEXT_STEP;
        }
        STEP(Calc) {
            PQoVariant d = cell(step->a, step->oa, true);
            PQoVariant s = cell(step->b, step->ob, true);
            if (!d || !s || (!detail::CalcCommon(d, s, step->op) && !detail::CalcWide(d, s, step->op)))
                return step->part;
            NEXT_STEP;
        }
        STEP(Compare) {
            PQoVariant result = cell(step->a, step->oa, true);
            PQoVariant l = step->b != NoTemp ? &temps[step->b] : referred(ResolveOperand(step->ob, false));
            PQoVariant rr = step->c != NoTemp ? &temps[step->c] : referred(ResolveOperand(step->oc, false));
            if (!result || !l || !rr || !detail::CompareCommon(l, rr, result, step->op)) return step->part;
            NEXT_STEP;
        }
        STEP(SetFlag) {
            const PQoVariant v = cell(step->a, step->oa, true);
            const int truth = v ? detail::CommonTruth(v) : -1;
            if (truth < 0) return step->part;
            m_flag = step->op == uint8_t(TSetFlagMode::IfNonZero) ? truth != 0 : truth == 0;
            NEXT_STEP;
        }
        STEP(Minus) {
            const PQoVariant v = cell(step->a, step->oa, true);
            if (!v) return step->part;
            if (v->base == TBaseType::S32)
                v->u32 = 0u - v->u32; // wraps, as the general negation
            else if (v->base == TBaseType::S64)
                v->s64 = static_cast<int64_t>(0 - static_cast<uint64_t>(v->s64));
            else if (v->base == TBaseType::Double)
                v->dbl = -v->dbl;
            else if (v->base == TBaseType::Extended)
                v->SetExtended(-v->GetExtended());
            else
                return step->part;
            NEXT_STEP;
        }
        STEP(BoolNot) {
            const PQoVariant v = cell(step->a, step->oa, true);
            if (!v || v->base != TBaseType::U8) return step->part;
            v->u8 = v->u8 == 0 ? 1 : 0;
            NEXT_STEP;
        }
        STEP(End) return detail::NoIndex;
        // The steps whose operand's class is settled: a cell of another type than the one seen
        // at translation takes the general step of the same member. CELL_STEPS makes the form
        // for a global's cell (G) and the one for a frame's cell (S) of [kind], each with its own
        // label, both running [use] on the cell.
#define CELL_STEPS(kind, operand, use)                                                                                 \
    STEP(kind##G) {                                                                                                    \
        const PQoVariant cellOf = *step->operand.global;                                                               \
        use(cellOf);                                                                                                   \
    }                                                                                                                  \
    STEP(kind##S) {                                                                                                    \
        const PQoVariant cellOf = frameCell(step->operand.slot);                                                       \
        use(cellOf);                                                                                                   \
    }
#define INT_SET_FROM(v)                                                                                                \
    if (!v || !isInteger(v)) goto IntSet;                                                                              \
    temps[step->a].u32 = v->u32;                                                                                       \
    temps[step->a].base = TBaseType::S32;                                                                              \
    NEXT_STEP
#define INT_CALC_BY(v)                                                                                                 \
    if (!v || v->base != TBaseType::S32) goto IntCalc;                                                                 \
    if (detail::Calc32(temps[step->a].u32, v->u32, step->op, true, temps[step->a].u32) != ErNoError)                   \
        return step->part;                                                                                             \
    NEXT_STEP
#define REAL_SET_FROM(v)                                                                                               \
    if (!v || v->base != TBaseType::Double) goto RealSet;                                                              \
    temps[step->a].dbl = v->dbl;                                                                                       \
    temps[step->a].base = TBaseType::Double;                                                                           \
    NEXT_STEP
#define REAL_CALC_BY(v)                                                                                                \
    if (!v || v->base != TBaseType::Double) goto RealCalc;                                                             \
    if (double& t = temps[step->a].dbl;                                                                                \
        detail::CalcDoubleOperands(t, v->dbl, step->op, t) != ErNoError || !std::isfinite(t))                          \
        return step->part;                                                                                             \
    NEXT_STEP
#define STORE_INT_INTO(d)                                                                                              \
    if (!d || !isInteger(d)) goto Assign;                                                                              \
    d->u32 = temps[step->b].u32;                                                                                       \
    NEXT_STEP
#define STORE_REAL_INTO(d)                                                                                             \
    if (!d || d->base != TBaseType::Double) goto Assign;                                                               \
    d->dbl = temps[step->b].dbl;                                                                                       \
    NEXT_STEP
        CELL_STEPS(IntSet, ob, INT_SET_FROM)
        CELL_STEPS(IntCalc, ob, INT_CALC_BY)
        STEP(IntCalcT) {
            const PQoVariant v = &temps[step->b];
            INT_CALC_BY(v);
        }
        CELL_STEPS(RealSet, ob, REAL_SET_FROM)
        CELL_STEPS(RealCalc, ob, REAL_CALC_BY)
        STEP(RealCalcT) {
            const PQoVariant v = &temps[step->b];
            REAL_CALC_BY(v);
        }
        CELL_STEPS(StoreInt, oa, STORE_INT_INTO)
        CELL_STEPS(StoreReal, oa, STORE_REAL_INTO)
#undef CELL_STEPS
#undef INT_SET_FROM
#undef INT_CALC_BY
#undef REAL_SET_FROM
#undef REAL_CALC_BY
#undef STORE_INT_INTO
#undef STORE_REAL_INTO
        STEP(IntAddK) {
            temps[step->a].u32 += step->k;
            NEXT_STEP;
        }
        STEP(IntSubK) {
            temps[step->a].u32 -= step->k;
            NEXT_STEP;
        }
        STEP(IntMulK) {
            temps[step->a].u32 *= step->k;
            NEXT_STEP;
        }
        STEP(IntDivK) {
            temps[step->a].s32 = temps[step->a].s32 / static_cast<int32_t>(step->k);
            NEXT_STEP;
        }
        STEP(IntModK) {
            temps[step->a].s32 = temps[step->a].s32 % static_cast<int32_t>(step->k);
            NEXT_STEP;
        }
        STEP(CompareIntK) {
            temps[step->a].u8 = detail::Holds(temps[step->b].s32, static_cast<int32_t>(step->k), step->op) ? 1 : 0;
            NEXT_STEP;
        }
        STEP(CompareRealK) {
            temps[step->a].u8 = detail::Holds(temps[step->b].dbl, step->kd, step->op) ? 1 : 0;
            NEXT_STEP;
        }
        STEP(IntVarSet) {
            const PQoVariant d = variable(step->oa);
            const PQoVariant v = source(step->b, step->ob);
            if (!d || !v || !isInteger(d) || !isInteger(v)) goto Assign;
            d->u32 = v->u32;
            NEXT_STEP;
        }
        STEP(RealVarSet) {
            const PQoVariant d = variable(step->oa);
            const PQoVariant v = source(step->b, step->ob);
            if (!d || !v || d->base != TBaseType::Double || v->base != TBaseType::Double) goto Assign;
            d->dbl = v->dbl;
            NEXT_STEP;
        }
        STEP(IntVarCalc) {
            const PQoVariant d = variable(step->oa);
            const PQoVariant v = source(step->b, step->ob);
            if (!d || !v || d->base != TBaseType::S32 || v->base != TBaseType::S32) goto Calc;
            uint32_t result;
            if (detail::Calc32(d->u32, v->u32, step->op, true, result) != ErNoError) return step->part;
            d->u32 = result;
            NEXT_STEP;
        }
        STEP(RealVarCalc) {
            const PQoVariant d = variable(step->oa);
            const PQoVariant v = source(step->b, step->ob);
            if (!d || !v || d->base != TBaseType::Double || v->base != TBaseType::Double) goto Calc;
            double result;
            if (detail::CalcDoubleOperands(d->dbl, v->dbl, step->op, result) != ErNoError || !std::isfinite(result))
                return step->part;
            d->dbl = result;
            NEXT_STEP;
        }
        STEP(BoolVarCalc) {
            const PQoVariant d = variable(step->oa);
            const PQoVariant v = source(step->b, step->ob);
            if (!d || !v || d->base != TBaseType::U8 || v->base != TBaseType::U8) goto Calc;
            const uint8_t x = d->u8, y = v->u8;
            d->u8 = step->op == uint8_t(TCalcOperator::And)  ? x & y
                    : step->op == uint8_t(TCalcOperator::Or) ? x | y
                                                             : x ^ y;
            NEXT_STEP;
        }
        STEP(CompareCells) {
            const PQoVariant result = step->a != NoTemp ? &temps[step->a] : variable(step->oa);
            const PQoVariant l = source(step->b, step->ob);
            const PQoVariant rr = source(step->c, step->oc);
            if (!result || !l || !rr || (result->base != TBaseType::U8 && result->base != TBaseType::S8)) goto Compare;
            if (l->base == TBaseType::S32 && rr->base == TBaseType::S32)
                result->u8 = detail::Holds(l->s32, rr->s32, step->op) ? 1 : 0;
            else if (l->base == TBaseType::Double && rr->base == TBaseType::Double)
                result->u8 = detail::Holds(l->dbl, rr->dbl, step->op) ? 1 : 0;
            else
                goto Compare;
            NEXT_STEP;
        }
        STEP(StoreIntCalcK) {
            // The constant is no zero divisor (Translate.cpp): only the destination can refuse.
            const PQoVariant d = variable(step->oa);
            if (!d || !isInteger(d)) return step->part;
            detail::Calc32(temps[step->a].u32, step->k, step->op, true, d->u32);
            NEXT_STEP;
        }
        STEP(IntAddT) {
            if (temps[step->b].base != TBaseType::S32) goto IntCalc;
            temps[step->a].u32 += temps[step->b].u32; // wraps, as Calc32
            NEXT_STEP;
        }
#define REAL_BY_GLOBAL(operation)                                                                                      \
    const PQoVariant v = *step->ob.global;                                                                             \
    if (!v || v->base != TBaseType::Double) goto RealCalc;                                                             \
    double& t = temps[step->a].dbl;                                                                                    \
    t = t operation v->dbl;                                                                                            \
    if (!std::isfinite(t)) return step->part;                                                                          \
    NEXT_STEP
        STEP(RealAddG) { REAL_BY_GLOBAL(+); }
        STEP(RealSubG) { REAL_BY_GLOBAL(-); }
        STEP(RealMulG) { REAL_BY_GLOBAL(*); }
#undef REAL_BY_GLOBAL
#define REAL_INTO_VARIABLE(operation)                                                                                  \
    const PQoVariant d = variable(step->oa);                                                                           \
    const PQoVariant v = source(step->b, step->ob);                                                                    \
    if (!d || !v || d->base != TBaseType::Double || v->base != TBaseType::Double) goto Calc;                           \
    const double result = d->dbl operation v->dbl;                                                                     \
    if (!std::isfinite(result)) return step->part;                                                                     \
    d->dbl = result;                                                                                                   \
    NEXT_STEP
        STEP(RealVarAdd) { REAL_INTO_VARIABLE(+); }
        STEP(RealVarSub) { REAL_INTO_VARIABLE(-); }
        STEP(RealVarMul) { REAL_INTO_VARIABLE(*); }
#undef REAL_INTO_VARIABLE
    }
#undef STEP
#undef NEXT_STEP
}

#pragma GCC diagnostic pop

} // namespace kelvory::vm
