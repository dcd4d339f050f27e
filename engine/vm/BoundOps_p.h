// BoundOps_p.h — how an expression group (THandler::Group, Translated_p.h) runs: its members bound
// to their cells, with every variable found and its type checked once, so that each step reads and
// writes the values straight through pointers. A group is bound where it first runs in a frame
// and runs bound for as long as its variables hold the same cells of the same types (its guards,
// tested at the group's start); the groups of a WHILE loop's rounds and of a counted FOR loop's
// body are bound for the loop, and a FOR loop's counted step is the last bound step of its body,
// so that its rounds run in one call.
//
// Binding is possible because nothing a group runs changes the stack, a cell's type or which
// cell a global holds: each step either writes a value of its destination's own type or refuses
// with nothing written, and nothing else runs between the steps. A reference (a var parameter) is
// followed to its cell, as the general steps follow it. A member whose types no step of its own
// takes (a Byte or a Single variable, a Cardinal calculated, a Variant, an element), and OpSetFlag,
// is a General step: it finds its operands when it runs and does what the common type pairs allow
// (AssignCommon, CalcCommon, CompareCommon and the Int64 ones), refusing where they do.
#pragma once

#include "vm/Arith_p.h"
#include "vm/ElementOps_p.h"
#include "vm/Exec.h"
#include "vm/FusedOps_p.h"
#include "vm/Translated_p.h"
#include "vm/WideOps_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kelvory::vm::detail {

// A temporary of a bound group: its value as the cell would hold it.
union TBoundValue {
    uint8_t u8;
    uint32_t u32;
    int32_t s32;
    int64_t s64;
    double dbl;
    Extended ext;
};

// What RunBoundSteps returns at a General step, and at an ExtChain step that refuses.
inline constexpr uint32_t GeneralDue = NoIndex - 1;

// One step of a bound group: [a] := [b] op [c], each a pointer to the value of its type (the
// union member of a cell or a temporary, or a step's constant).
struct TBoundStep {
    enum TKind : uint8_t {
#define X(name) name,
#include "vm/BoundSteps_p.def"
#undef X
    };
    void* a = nullptr;
    const void* b = nullptr;
    const void* c = nullptr;
    // Where RunBoundSteps runs the step: its kind's entry in the steps' table.
    const void* code = nullptr;
    TKind kind = End;
    uint8_t op = 0;
    uint32_t part = 0; // the record that starts the step's part: where a refusal goes on
    uint32_t member = 0; // General: the member's record; a link of an ExtChain: its TChainForm
};

// How a link of an ExtChain step (the run's first step and those behind it) reads its operands
// (TBoundStep::member): the types of [b] and [c], whether the value handed on by the link before is
// its [c] rather than its [b] (the first link is handed nothing: it reads both), and whether it is
// the run's last; from bit 8 on, all of that for the operand it reads and the link's operator as
// one number (Code), RunChain's case.
struct TChainForm {
    enum : uint32_t { Ext = 0, Real = 1, Int = 2 }; // an operand's type: [b]'s in bits 0-1, [c]'s in 2-3
    static constexpr uint32_t HandedRight = 16, Last = 32, CodeShift = 8;
    // The link's number for its operator [op] (Add to Divide), its operand's [type], whether the
    // value handed on is its right operand (the operand read is then [b], else [c]) and whether it
    // is the run's last.
    static constexpr uint32_t Code(uint8_t op, bool handedRight, uint32_t type, bool last) {
        return ((op * 6u + (handedRight ? 3u : 0u) + type) * 2u + (last ? 1u : 0u)) << CodeShift;
    }
};

// The most steps of one bound group, the most variables and the most temporaries the groups of a
// loop name.
inline constexpr size_t MaxBoundSteps = 32;
inline constexpr size_t MaxBoundGuards = 16;
inline constexpr size_t MaxBoundTemps = 16;

// A variable the bound steps read or write: the cell it held and that cell's type when bound.
struct TBoundGuard {
    TRecordOperand operand; // its class, and its global's slot or its frame slot
    PQoVariant cell = nullptr;
    PQoVariant value = nullptr; // the cell a reference refers to; else [cell]
    TBaseType base = BaseNull;
};

// A group bound to its cells, or the groups of a loop's rounds, kept with the translation for the
// next run (TRecord::rounds): bound again only when a variable holds another cell or a cell of
// another type than when last bound. A group on its own and a counted FOR loop's body (the
// ForRounds label of the loop, whose body ends in its counted step instead of End) have only a
// body; a WHILE loop (THandler::WhileRounds) has a test and a body.
struct TBoundRounds {
    enum TState : uint8_t {
        Unbound,
        Bound,
        Never, // too many steps, variables, temporaries or constants
    };
    TState state = Unbound;
    uint8_t guardCount = 0;
    uint8_t constantCount = 0;
    uint8_t tempCount = 0;
    // The guards from [fixedFrom] on are globals that hold no reference: a global's cell stays in
    // its slot and keeps its type while the program runs, so these are tested again only when the
    // globals' cells may have been replaced since they last held ([globalCells] differs). (Next
    // to the state: the first test of a group's run reads the three together, HeldAsBound.)
    uint8_t fixedFrom = 0;
    uint32_t globalCells = 0;
    TBoundGuard guards[MaxBoundGuards];
    TBoundValue constants[MaxBoundSteps] = {}; // the steps' constants (converted once)
    // The temporaries, one per start of one, each a cell of its type for the General steps.
    alignas(16) TQoVariant temps[MaxBoundTemps] = {};
    TBoundStep test[MaxBoundSteps], body[MaxBoundSteps];
    // Each step's pointer ([a], [b] or [c]) to a variable's value, with the variable's guard: what
    // is pointed at other cells of the same types (at: the pointer's byte offset in the rounds).
    struct TPointer {
        uint16_t at;
        uint8_t guard;
    };
    uint8_t pointerCount = 0;
    TPointer pointers[2 * MaxBoundSteps * 3];
};
static_assert(sizeof(TBoundRounds) <= UINT16_MAX && 2 * MaxBoundSteps * 3 <= UINT8_MAX);

enum class TBindResult : uint8_t { Bound, Never };

// The cell of a temporary whose value a step names (TBoundRounds::temps).
inline PQoVariant TempCell(const void* value) {
    return reinterpret_cast<PQoVariant>(static_cast<char*>(const_cast<void*>(value)) - offsetof(TQoVariant, bytes));
}

// Field [number] of the record at the index held by the cell of value [index] in the array held by
// the cell of value [array] (TBoundStep::IntFieldLoad to IntFieldStore): as FieldOf finds it
// (ElementOps_p.h), nullptr where it does not.
[[gnu::always_inline]] inline PQoVariant BoundField(const void* array, const void* index, uint32_t number) {
    const TQoVariant* const a = TempCell(array);
    const TQoVariant* const iv = TempCell(index);
    if (a->base != TBaseType::Array || !a->list || a->list->IsPacked() ||
        (iv->base != TBaseType::S32 && iv->base != TBaseType::U32) || iv->u32 >= a->list->count)
        return nullptr;
    const TQoVariant* const element = a->list->Items()[iv->u32];
    if (element->base != TBaseType::Record || !element->list || element->list->IsPacked() ||
        number >= element->list->count)
        return nullptr;
    return element->list->Items()[number];
}

// Field step [step] of kind [Kind] (TBoundStep::IntFieldLoad, IntFieldCalc or IntFieldStore):
// false, with nothing written, where it refuses.
template<TBoundStep::TKind Kind>
[[gnu::always_inline]] inline bool FieldStep(const TBoundStep& step) {
    const PQoVariant field = BoundField(Kind == TBoundStep::IntFieldStore ? step.a : step.b, step.c, step.member);
    if (!field) return false;
    if constexpr (Kind == TBoundStep::IntFieldCalc) {
        uint32_t result;
        if (field->base != TBaseType::S32 ||
            Calc32(*static_cast<const uint32_t*>(step.a), field->u32, step.op, true, result) != ErNoError)
            return false;
        *static_cast<uint32_t*>(step.a) = result;
        return true;
    }
    if (field->base != TBaseType::S32 && field->base != TBaseType::U32) return false;
    if constexpr (Kind == TBoundStep::IntFieldStore)
        field->u32 = *static_cast<const uint32_t*>(step.b);
    else
        *static_cast<uint32_t*>(step.a) = field->u32;
    return true;
}

// A field step of counted rounds, handed back as a General step is: as FieldStep.
[[gnu::noinline]] inline bool FieldStepApart(const TBoundStep& step) {
    switch (step.kind) {
    case TBoundStep::IntFieldStore: return FieldStep<TBoundStep::IntFieldStore>(step);
    case TBoundStep::IntFieldCalc: return FieldStep<TBoundStep::IntFieldCalc>(step);
    default: return FieldStep<TBoundStep::IntFieldLoad>(step);
    }
}

// The bare packed value at the index held by the cell of value [index] in the array held by the
// cell of value [array] (TBoundStep::IntElementLoad to IntElementCalcAt), when the array's
// elements are values of base [base] or [other] ([Size] bytes), none of them has a cell of its own
// and the index lies within the count: as BarePacked finds it (ElementOps_p.h); nullptr where it
// does not. [At]: the index is that variable's, not negative, plus [offset], a signed 32-bit
// number (a[i + 1]).
template<uint32_t Size, bool At>
[[gnu::always_inline]] inline unsigned char* BoundElement(const void* array, const void* index, TBaseType base,
                                                          TBaseType other, [[maybe_unused]] uint32_t offset) {
    const TQoVariant* const a = TempCell(array);
    if (a->base != TBaseType::Array || !a->list || !a->list->IsPacked()) return nullptr;
    const TQoPackedList* const list = AsPacked(a->list);
    const uint32_t at = *static_cast<const uint32_t*>(index);
    uint64_t i = at;
    if constexpr (At) {
        if (at > uint32_t(INT32_MAX)) return nullptr;
        i += uint64_t(int64_t(int32_t(offset)));
    }
    if (list->cellCount || (list->packedBase != base && list->packedBase != other) || i >= list->count) return nullptr;
    return list->data + i * Size;
}

// The end of a FOR loop worked out at its test (THandler::ForStepToExpression): [v] op [k],
// wrapping as Calc32, for the operators the translation lets through (add, subtract, multiply).
inline int32_t CountedEnd(int32_t v, uint8_t op, uint32_t k) {
    const uint32_t u = uint32_t(v);
    return int32_t(op == uint8_t(TCalcOperator::Add) ? u + k : op == uint8_t(TCalcOperator::Subtract) ? u - k : u * k);
}

// A FOR loop's counted step on [var] by [delta] (+1 or -1), wrapping as the step's addition does:
// whether the loop goes on to [last].
inline bool StepCounted(int32_t& var, int8_t delta, int32_t last) {
    var = int32_t(uint32_t(var) + uint32_t(int32_t(delta)));
    return delta > 0 ? var <= last : var >= last;
}

// What the counted step of a FOR loop's rounds works with (TBoundStep::CountUp to CountDownTo):
// [var] counted up or down to [end] (the To steps: to [end] [endOp] [endK]), the loop test's
// Boolean [result], and the attention the rounds started with.
struct TBoundCount {
    int32_t* var;
    const int32_t* end;
    uint8_t* result;
    uint8_t attention;
    uint8_t endOp = 0;
    uint32_t endK = 0;
};

// Where a variable operand's cell is found: the globals' slots and the frame's cells.
struct TFrameCells {
    PQoVariant const* stackCells;
    size_t height;
    uint32_t frameBase;
    uint32_t globalCells; // the executor's count of the globals' cells (TExecCore::m_globalCells)
    PQoVariant* globals = nullptr; // the globals' slots (an element's global index variable)
    PQoVariant Variable(const TRecordOperand& o) const {
        if (o.cls == TOperandClass::Global) return *o.global;
        const uint32_t index = frameBase + o.slot; // wraps, as ResolveOperand: the main body's base is -1
        return index < height ? stackCells[index] : nullptr;
    }
};

// Binds the group whose part starts at record [head] of [records] (THandler::Group: its members up
// to its TRecord::targetIndex) into [out] (room for MaxBoundSteps), its variables found in [frame]
// and kept among [rounds]' guards, its temporaries and constants in [rounds]. Never when there
// are too many steps, variables, temporaries or constants.
inline TBindResult BindGroup(const TRecord* records, uint32_t head, TBoundStep* out, TBoundRounds& rounds,
                             const TFrameCells& frame) {
    using K = TBoundStep;
    TQoVariant* const temps = rounds.temps;
    size_t count = 0;
    bool tooMany = false; // more variables than guards, or more constants or temporaries than room
    // A constant converted once.
    auto constant = [&](const TBoundValue& v) -> TBoundValue* {
        if (rounds.constantCount == MaxBoundSteps) {
            tooMany = true;
            return &rounds.constants[0];
        }
        rounds.constants[rounds.constantCount] = v;
        return &rounds.constants[rounds.constantCount++];
    };
    auto realConstant = [&](double k) {
        TBoundValue v;
        v.dbl = k;
        return &constant(v)->dbl;
    };
    auto wideConstant = [&](int64_t k) { return &constant(TBoundValue{.s64 = k})->s64; };
    auto extendedConstant = [&](Extended k) {
        TBoundValue v;
        v.ext = k;
        return &constant(v)->ext;
    };
    // The cell of a constant, or of a variable behind its reference, the variable's kept among
    // the guards; nullptr for anything else.
    auto cellOf = [&](const TRecordOperand& o) -> PQoVariant {
        if (o.cls == TOperandClass::Const) return o.constant;
        if (o.cls != TOperandClass::Global && o.cls != TOperandClass::Stack) return nullptr;
        const PQoVariant cell = frame.Variable(o);
        const PQoVariant value = Followed(cell);
        for (uint8_t g = 0; g < rounds.guardCount; ++g)
            if (const TRecordOperand& kept = rounds.guards[g].operand;
                kept.cls == o.cls && (o.cls == TOperandClass::Global ? kept.global == o.global : kept.slot == o.slot))
                return value;
        if (rounds.guardCount == MaxBoundGuards) {
            tooMany = true;
            return nullptr;
        }
        TBoundGuard& guard = rounds.guards[rounds.guardCount++];
        guard.operand.cls = o.cls;
        guard.operand.global = o.cls == TOperandClass::Global ? o.global : nullptr;
        guard.operand.slot = o.cls == TOperandClass::Stack ? o.slot : 0;
        guard.cell = cell;
        guard.value = value;
        guard.base = value ? value->base : BaseNull;
        return value;
    };
    // An operand (temporary [temp] or [o]) with its type [base] and its value's address ([cell]:
    // the cell of a variable, behind its reference, or a constant).
    struct TFound {
        TBaseType base = BaseNull;
        void* value = nullptr;
        PQoVariant cell = nullptr;
        bool constant = false;
    };
    // The group's temporaries: the record's slots from [base] on, the [live] ones each in the
    // temporary cell [slotOf] names.
    const uint32_t base = records[head].target, end = records[head].targetIndex;
    uint8_t slotOf[MaxGroupTemps] = {};
    uint32_t live = 0;
    auto tempOf = [&](const TRecordOperand& o) {
        return o.cls == TOperandClass::Stack && o.slot - base < live ? slotOf[o.slot - base] : NoTemp;
    };
    bool unbindable = false; // an operand that is neither a temporary, a constant nor a variable
    auto find = [&](const TRecordOperand& o) {
        TFound f;
        const uint8_t temp = tempOf(o);
        if (temp == NoTemp && o.cls != TOperandClass::Const && o.cls != TOperandClass::Global &&
            o.cls != TOperandClass::Stack)
            unbindable = true;
        if (temp != NoTemp) {
            f.cell = &temps[temp];
            f.base = f.cell->base;
            f.value = &f.cell->u8;
        } else if ((f.cell = cellOf(o))) {
            f.base = f.cell->base;
            f.value = &f.cell->u8; // the value's union
            f.constant = o.cls == TOperandClass::Const;
        }
        return f;
    };
    auto isInteger = [](TBaseType b) { return b == TBaseType::S32 || b == TBaseType::U32; };
    auto isBoolean = [](TBaseType b) { return b == TBaseType::U8 || b == TBaseType::S8; };
    auto isElement = [](const TRecordOperand& o) {
        return o.cls == TOperandClass::Element || o.cls == TOperandClass::ElementByVar;
    };
    // The row that reads a packed element into an Integer or Boolean destination of base [to],
    // or works it into an Integer, for its use [use]: at an index variable, or at one plus or
    // minus a constant ([atOffset]); none (false) for any other use.
    auto elementReadKind = [](const TRecord& use, TBaseType to, bool atOffset, TBoundStep::TKind& kind) {
        if (use.opcode == uint8_t(TOpcode::OpCalc) && to == TBaseType::S32 && use.op <= LastCalcOperator)
            kind = atOffset ? K::IntElementCalcAt : K::IntElementCalc;
        else if (use.opcode == uint8_t(TOpcode::OpAssign) && (to == TBaseType::S32 || to == TBaseType::U32))
            kind = atOffset ? K::IntElementLoadAt : K::IntElementLoad;
        else if (use.opcode == uint8_t(TOpcode::OpAssign) && to == TBaseType::U8)
            kind = atOffset ? K::ByteElementLoadAt : K::ByteElementLoad;
        else
            return false;
        return true;
    };
    // The array variable's and the index variable's cells of an element at an index variable
    // (a[i]), both kept among the guards: false where the element is not one, the array variable
    // holds no array or the index variable no Integer or Cardinal.
    auto elementCells = [&](const TRecordOperand& o, PQoVariant& array, PQoVariant& index) {
        const uint8_t vars = o.elementVars;
        if (!IndexedByVariable(o) || ((vars & IndexGlobal) && !frame.globals)) return false;
        TRecordOperand at, by;
        at.cls = vars & ArrayGlobal ? TOperandClass::Global : TOperandClass::Stack;
        at.global = o.global;
        at.slot = o.slot;
        by.cls = vars & IndexGlobal ? TOperandClass::Global : TOperandClass::Stack;
        by.global = vars & IndexGlobal ? &frame.globals[o.indexSlot] : nullptr;
        by.slot = o.indexSlot;
        array = cellOf(at);
        index = cellOf(by);
        return array && index && array->base == TBaseType::Array && isInteger(index->base);
    };
    // The cells of the array variable and of the index variable whose references the pointer
    // sequence at [f] pushes (f[1] and f[3]), both kept among the guards: false where either is a
    // temporary or has no cell.
    auto pointerCells = [&](const TRecord* f, PQoVariant& array, PQoVariant& index) {
        if (tempOf(f[1].b) != NoTemp || tempOf(f[3].b) != NoTemp) return false;
        array = cellOf(f[1].b);
        index = cellOf(f[3].b);
        return !tooMany && array && index;
    };
    auto intKind = [](uint8_t op) {
        switch (static_cast<TCalcOperator>(op)) {
        case TCalcOperator::Add: return K::IntAdd;
        case TCalcOperator::Subtract: return K::IntSub;
        case TCalcOperator::Multiply: return K::IntMul;
        default: return K::IntCalc;
        }
    };
    // Int64 op [op] of two Int64s, [c] a constant where [constant]: the row of its own for an
    // operator that cannot fail (a shift's count reduced into [c] as Calc64 reduces it), else WideCalc.
    auto wideKind = [&](uint8_t op, const void*& c, bool isConstant) {
        const int64_t k = isConstant ? *static_cast<const int64_t*>(c) : 0;
        switch (static_cast<TCalcOperator>(op)) {
        case TCalcOperator::Add: return K::WideAdd;
        case TCalcOperator::Subtract: return K::WideSub;
        case TCalcOperator::Multiply: return K::WideMul;
        case TCalcOperator::And: return K::WideAnd;
        case TCalcOperator::Or: return K::WideOr;
        case TCalcOperator::Xor: return K::WideXor;
        case TCalcOperator::Divide:
        case TCalcOperator::Mod:
            if (!isConstant || k == 0 || k == -1) return K::WideCalc;
            return static_cast<TCalcOperator>(op) == TCalcOperator::Divide ? K::WideDivK : K::WideModK;
        case TCalcOperator::Shl:
        case TCalcOperator::Shr: {
            if (!isConstant) return K::WideCalc;
            const unsigned by = WideShiftBy(static_cast<uint64_t>(k));
            if (by >= 64) return K::WideCalc;
            c = wideConstant(by);
            return static_cast<TCalcOperator>(op) == TCalcOperator::Shl ? K::WideShlK : K::WideShrK;
        }
        }
        return K::WideCalc;
    };
    // Double op [op]; End for an operator no Double calculation has.
    auto realKind = [](uint8_t op) {
        switch (static_cast<TCalcOperator>(op)) {
        case TCalcOperator::Add: return K::RealAdd;
        case TCalcOperator::Subtract: return K::RealSub;
        case TCalcOperator::Multiply: return K::RealMul;
        case TCalcOperator::Divide: return K::RealDiv;
        default: return K::End;
        }
    };
    auto compareKind = [](uint8_t op, bool real) {
        const auto first = real ? K::RealLess : K::IntLess;
        switch (static_cast<TCompareOperator>(op)) {
        case TCompareOperator::Less: return first;
        case TCompareOperator::LessEqual: return K::TKind(first + 1);
        case TCompareOperator::Greater: return K::TKind(first + 2);
        case TCompareOperator::GreaterEqual: return K::TKind(first + 3);
        case TCompareOperator::Equal: return K::TKind(first + 4);
        case TCompareOperator::NotEqual: return K::TKind(first + 5);
        }
        return K::End;
    };
    // A copy of a value of the temporary's own type.
    auto isMove = [](K::TKind kind) {
        return kind == K::IntMov || kind == K::RealMov || kind == K::ExtMov || kind == K::WideMov;
    };
    auto isTemp = [&](const void* p) {
        return p >= static_cast<const void*>(temps) && p < static_cast<const void*>(temps + MaxBoundTemps);
    };
    auto emit = [&](K s) {
        // A temporary just assigned and read at once by the step that ends its life or writes it
        // anew (t := x; t := t * y, or t := x; v := t + 1): the step reads x itself.
        if (count > 0) {
            K& last = out[count - 1];
            if (isMove(last.kind) && isTemp(last.a) && last.part == s.part && s.kind != K::End && s.kind != K::Zero &&
                s.kind != K::General && (s.b == last.a || s.c == last.a) && (s.a == last.a || !isTemp(s.a))) {
                if (s.b == last.a) s.b = last.b;
                if (s.c == last.a) s.c = last.b;
                last = s;
                return;
            }
            // A value worked out in a temporary and stored at once into a variable of its type.
            const bool intStore =
                s.kind == K::IntMov && (last.kind == K::IntMov || (last.kind >= K::IntAdd && last.kind <= K::IntCalc) ||
                                        last.kind == K::IntDivK || last.kind == K::IntModK);
            const bool realStore = s.kind == K::RealMov && last.kind >= K::RealMov && last.kind <= K::RealByExtended &&
                                   (last.kind < K::RealMovAdd || last.kind > K::RealMovDiv);
            const bool extStore = s.kind == K::ExtMov && last.kind >= K::ExtMov && last.kind <= K::ExtByInt;
            const bool wideStore =
                s.kind == K::WideMov &&
                ((last.kind >= K::WideMov && last.kind <= K::WideFromCardinal) ||
                 (last.kind >= K::WideCalc && last.kind <= K::WideByCardinal) || last.kind == K::WideNeg);
            if ((intStore || realStore || extStore || wideStore) && isTemp(last.a) && s.b == last.a && !isTemp(s.a) &&
                last.part == s.part) {
                last.a = s.a;
                return;
            }
            // A comparison of Doubles into a temporary taken at once by an and into a variable.
            if (last.kind >= K::RealLess && last.kind <= K::RealNotEqual && isTemp(last.a) && s.kind == K::BoolAnd &&
                s.b == s.a && s.c == last.a && !isTemp(s.a) && last.part == s.part) {
                last.kind = K::TKind(last.kind - K::RealLess + K::AndRealLess);
                last.a = s.a;
                return;
            }
            // A Double variable assigned in one part and calculated in the next.
            if (last.kind == K::RealMov && !isTemp(last.a) && s.kind >= K::RealAdd && s.kind <= K::RealDiv &&
                s.a == last.a && s.b == last.a && last.b != last.a) {
                s.kind = K::TKind(s.kind - K::RealAdd + K::RealMovAdd);
                s.b = last.b;
                if (s.c == last.a) s.c = last.b;
                last = s;
                return;
            }
        }
        if (count == MaxBoundSteps) {
            tooMany = true;
            return;
        }
        out[count++] = s;
    };
    uint32_t part = head;
    for (uint32_t at = head;; ++at) {
        if (count == MaxBoundSteps || tooMany) return TBindResult::Never;
        K s;
        if (at == end) {
            s.part = end;
            emit(s);
            if (tooMany) return TBindResult::Never;
            // A temporary set from a value and calculated from it further on in its part, with
            // nothing between reading or writing it, writing a variable or writing the value's
            // temporary: the calculation reads the value itself (t := s; u := i mod 7; t := t + u).
            for (size_t i = 0; i < count; ++i) {
                const K& move = out[i];
                if (!isMove(move.kind) || !isTemp(move.a)) continue;
                for (size_t j = i + 1; j < count && out[j].part == move.part && out[j].kind != K::End; ++j) {
                    K& use = out[j];
                    const bool calculates = (use.kind >= K::IntAdd && use.kind <= K::IntCalc) ||
                                            (use.kind >= K::RealAdd && use.kind <= K::RealDiv) ||
                                            use.kind == K::RealByInt || use.kind == K::RealByExtended ||
                                            (use.kind >= K::ExtCalc && use.kind <= K::ExtByInt) ||
                                            (use.kind >= K::WideCalc && use.kind <= K::WideByCardinal) ||
                                            use.kind == K::IntDivK || use.kind == K::IntModK;
                    // (Or the calculation stores into a variable, and nothing after it reads the
                    // temporary: s := s + u, worked out as t := s; t := t + u; s := t.)
                    bool stores = calculates && !isTemp(use.a) && use.b == move.a;
                    for (size_t k = j + 1; stores && k < count && out[k].part == move.part && out[k].kind != K::End;
                         ++k)
                        stores = out[k].a != move.a && out[k].b != move.a && out[k].c != move.a;
                    if (calculates && use.b == move.a && (use.a == move.a || stores)) {
                        use.b = move.b;
                        if (use.c == move.a) use.c = move.b;
                        std::copy(out + i + 1, out + count, out + i);
                        --count;
                        --i;
                        break;
                    }
                    if (use.a == move.a || use.b == move.a || use.c == move.a || !isTemp(use.a) || use.a == move.b)
                        break;
                }
            }
            // A temporary's zero start is left out where its part writes the temporary before
            // reading it, or never reads it.
            size_t kept = 0;
            for (size_t i = 0; i < count; ++i) {
                bool needed = false;
                for (size_t j = i + 1; out[i].kind == K::Zero && j < count && out[j].part == out[i].part; ++j) {
                    const K& later = out[j];
                    if (later.b == out[i].a || later.c == out[i].a ||
                        ((later.kind == K::IntFieldCalc || later.kind == K::IntElementCalc ||
                          later.kind == K::IntElementCalcAt) &&
                         later.a == out[i].a)) {
                        needed = true;
                        break;
                    }
                    if (later.a == out[i].a) break;
                }
                if (out[i].kind != K::Zero || needed) out[kept++] = out[i];
            }
            count = kept;
            // Runs of Extended calculations that hand their value on through a temporary read by
            // no other step of the part, or through a variable that the next part calculates in
            // place, are one ExtChain step: the value stays at hand, stored once at the end. An
            // Extended constant that a Double holds exactly is read as the Double (the same value).
            auto extendedCalc = [](K::TKind kind) {
                return kind == K::ExtCalc || kind == K::ExtByReal || kind == K::ExtByInt;
            };
            auto handsOn = [&](size_t i) {
                const K &from = out[i], &to = out[i + 1];
                if (!extendedCalc(to.kind)) return false;
                // A variable calculated in place by the next part (v := x * y; v := v + z): its
                // value is stored when that part refuses, as the parts before would have stored it.
                if (!isTemp(from.a)) return to.a == from.a && to.b == from.a && to.c != from.a;
                if (to.part != from.part || (to.b == from.a) == (to.c == from.a)) return false;
                // (A temporary the next one works in place, t := t * k, is that one's to hand on:
                // what reads it further on reads its value.)
                if (to.a == from.a) return true;
                for (size_t j = i + 2; j < count && out[j].part == from.part && out[j].kind != K::End; ++j)
                    if (out[j].b == from.a || out[j].c == from.a) return false;
                return true;
            };
            auto isVariable = [&](const void* p) {
                for (uint8_t g = 0; g < rounds.guardCount; ++g)
                    if (rounds.guards[g].value && p == &rounds.guards[g].value->u8) return true;
                return false;
            };
            // The form's type for an operand [p] of type [type], and [p] a Double constant where it
            // is an Extended constant that a Double holds exactly.
            auto operandForm = [&](const void*& p, uint32_t type) {
                if (type != TChainForm::Ext || isTemp(p) || isVariable(p) || rounds.constantCount == MaxBoundSteps)
                    return type;
                const Extended k = *static_cast<const TQoVariant::TUnalignedExtended*>(p);
                if (static_cast<Extended>(static_cast<double>(k)) != k) return type;
                p = realConstant(static_cast<double>(k));
                return uint32_t(TChainForm::Real);
            };
            for (size_t i = 0; i < count;) {
                size_t last = i;
                while (extendedCalc(out[i].kind) && last + 1 < count && handsOn(last)) ++last;
                if (last == i) {
                    ++i;
                    continue;
                }
                // A first link 1.0 * x of an Integer x into a temporary hands on x itself (exactly):
                // the link it hands to, in the same part, reads x instead.
                uint32_t intOperand = 0; // the first link's operand ([b] 1, [c] 2) so read
                if (const K& one = out[i]; one.kind == K::ExtByInt && one.op == uint8_t(TCalcOperator::Multiply) &&
                                           isTemp(one.a) && !isTemp(one.b) && !isVariable(one.b) &&
                                           out[i + 1].part == one.part &&
                                           Extended(*static_cast<const TQoVariant::TUnalignedExtended*>(one.b)) == 1) {
                    K& next = out[i + 1];
                    intOperand = next.b == one.a ? 1 : 2;
                    (intOperand == 1 ? next.b : next.c) = one.c;
                    std::copy(out + i + 1, out + count, out + i);
                    --count;
                    --last;
                }
                for (size_t l = i; l <= last; ++l) {
                    K& link = out[l];
                    uint32_t typeB = TChainForm::Ext, typeC = link.kind == K::ExtByReal  ? TChainForm::Real
                                                              : link.kind == K::ExtByInt ? TChainForm::Int
                                                                                         : TChainForm::Ext;
                    if (l == i && intOperand != 0) (intOperand == 1 ? typeB : typeC) = TChainForm::Int;
                    uint32_t form = l == last ? TChainForm::Last : 0;
                    if (l > i && link.c == out[l - 1].a) {
                        const uint32_t typeLeft = operandForm(link.b, TChainForm::Ext);
                        form |=
                            TChainForm::HandedRight | typeLeft | TChainForm::Code(link.op, true, typeLeft, l == last);
                    } else {
                        if (l == i) form |= operandForm(link.b, typeB);
                        const uint32_t typeRight = operandForm(link.c, typeC);
                        form |= typeRight << 2 | TChainForm::Code(link.op, false, typeRight, l == last);
                    }
                    link.member = form;
                }
                out[i].kind = K::ExtChain;
                i = last + 1;
            }
            return TBindResult::Bound;
        }
        const TRecord& m = records[at];
        if (live == 0) part = at;
        s.part = part;
        s.op = m.op;
        unbindable = false;
        // Each member as its general form (OpAssign, OpCalc, OpCompare) does it with the types
        // its cells have now; a temporary starts as zero of its type.
        enum { Assign, Calc, Compare } what = Assign;
        TFound d, x, y; // the destination and the sources
        if ((m.opcode == uint8_t(TOpcode::OpAssign) || m.opcode == uint8_t(TOpcode::OpCalc)) &&
            (isElement(m.a) || isElement(m.b))) {
            // An element of a packed array read into a variable or a temporary, worked into one,
            // or written from one or from a constant; the element found at each step.
            PQoVariant array = nullptr, index = nullptr;
            if (isElement(m.a)) {
                // (Nothing else writes an element: the group runs record by record.)
                if (m.opcode != uint8_t(TOpcode::OpAssign) || !elementCells(m.a, array, index))
                    return TBindResult::Never;
                x = find(m.b);
                if (tooMany || unbindable || !x.value || (!isInteger(x.base) && x.base != TBaseType::U8))
                    return TBindResult::Never;
                s.kind = isInteger(x.base) ? K::IntElementStore : K::ByteElementStore;
                s.a = &array->u8;
                s.b = x.value;
            } else {
                if (!elementCells(m.b, array, index)) goto general;
                d = find(m.a);
                if (tooMany) return TBindResult::Never;
                if (unbindable || !d.value) goto general;
                if (!elementReadKind(m, d.base, false, s.kind)) goto general;
                s.a = d.value;
                s.b = &array->u8;
            }
            s.c = &index->u8;
            emit(s);
            continue;
        }
        switch (static_cast<TOpcode>(m.opcode)) {
        case TOpcode::OpPushType: {
            int32_t offset = 0;
            if (m.type && m.type->base == TBaseType::Pointer && at + 8 < end && ElementAtOffset(&m, offset)) {
                // An element at an index variable plus or minus a constant (a[i + 1]) read into a
                // temporary or worked into one: the array and the index variables kept among the
                // guards, the element found at each step (its pointer and index never made).
                const TRecord* const f = &m;
                const TRecord& use = f[7];
                PQoVariant array = nullptr, index = nullptr;
                if (!pointerCells(f, array, index) || array->base != TBaseType::Array || !isInteger(index->base))
                    return TBindResult::Never;
                d = find(use.a);
                if (tooMany || unbindable || !d.value) return TBindResult::Never;
                if (!elementReadKind(use, d.base, true, s.kind)) return TBindResult::Never;
                s.op = use.op;
                s.a = d.value;
                s.b = &array->u8;
                s.c = &index->u8;
                s.member = uint32_t(offset);
                emit(s);
                at += 8; // on behind the pointer's pop
                continue;
            }
            if (m.type && m.type->base == TBaseType::Pointer) {
                // A field of an array's element (FieldRef's members up to the pointer's pop) read
                // into an Integer temporary, worked into one, or written from one: the array and
                // the index variables kept among the guards, the field found at each step.
                const TRecord* const f = &m;
                if (m.handler != uint8_t(THandler::FieldRef) || !m.tempUsed || at + 8 >= end) return TBindResult::Never;
                const TRecord& use = f[7];
                auto isPointer = [&](const TRecordOperand& o) {
                    return o.cls == TOperandClass::Stack && o.slot == f[1].a.slot;
                };
                PQoVariant array = nullptr, index = nullptr;
                if (!pointerCells(f, array, index)) return TBindResult::Never;
                s.member = f[6].b.index;
                s.c = &index->u8;
                const bool store = use.opcode == uint8_t(TOpcode::OpAssign) && isPointer(use.a);
                const uint8_t temp = tempOf(store ? use.b : use.a);
                if (temp == NoTemp || temps[temp].base != TBaseType::S32 || (!store && !isPointer(use.b)))
                    return TBindResult::Never;
                if (store) {
                    s.kind = K::IntFieldStore;
                    s.a = &array->u8;
                    s.b = &temps[temp].u8;
                } else if (use.opcode == uint8_t(TOpcode::OpAssign) ||
                           (use.opcode == uint8_t(TOpcode::OpCalc) && use.op <= LastCalcOperator)) {
                    s.kind = use.opcode == uint8_t(TOpcode::OpAssign) ? K::IntFieldLoad : K::IntFieldCalc;
                    s.op = use.op;
                    s.a = &temps[temp].u8;
                    s.b = &array->u8;
                } else {
                    return TBindResult::Never;
                }
                emit(s);
                at += 8; // on behind the pointer's pop
                continue;
            }
            if (live == MaxGroupTemps || rounds.tempCount == MaxBoundTemps) return TBindResult::Never;
            const uint8_t temp = rounds.tempCount++;
            temps[temp] = TQoVariant{};
            temps[temp].base = m.type->base; // nothing reads a temporary's type record
            slotOf[live++] = temp;
            s.kind = K::Zero;
            s.a = &temps[temp].u8;
            emit(s);
            continue;
        }
        case TOpcode::OpPop: --live; continue;
        case TOpcode::OpAssign:
            d = find(m.a);
            x = find(m.b);
            break;
        case TOpcode::OpCalc:
            what = Calc;
            d = x = find(m.a);
            y = find(m.b);
            break;
        case TOpcode::OpCompare:
            what = Compare;
            d = find(m.a);
            x = find(m.b);
            y = find(m.c);
            break;
        case TOpcode::OpMinus:
        case TOpcode::OpBooleanNot: {
            d = find(m.a);
            if (tooMany) return TBindResult::Never;
            if (!d.value || unbindable) goto general;
            if (m.opcode == uint8_t(TOpcode::OpBooleanNot))
                s.kind = d.base == TBaseType::U8 ? K::BoolNot : K::End;
            else
                s.kind = isInteger(d.base)               ? K::IntNeg
                         : d.base == TBaseType::S64      ? K::WideNeg
                         : d.base == TBaseType::Double   ? K::RealNeg
                         : d.base == TBaseType::Extended ? K::ExtNeg
                                                         : K::End;
            if (s.kind == K::End) goto general;
            s.a = d.value;
            s.b = d.value;
            emit(s);
            continue;
        }
        case TOpcode::OpSetFlag:
            d = find(m.a);
            if (tooMany) return TBindResult::Never;
            if (unbindable || !d.value || !isBoolean(d.base)) goto general;
            s.kind = K::SetFlag;
            s.b = d.value;
            emit(s);
            continue;
        default: goto general;
        }
        if (tooMany) return TBindResult::Never;
        if (unbindable || !d.value || !x.value || (what != Assign && !y.value)) goto general;
        if (what == Compare && isBoolean(d.base)) {
            // A Double compared with an Extended constant that is a Double exactly: the comparison
            // in Extended has the outcome of the one in double.
            for (auto [f, other] : {std::pair{&x, &y}, std::pair{&y, &x}})
                if (other->base == TBaseType::Double && f->constant && f->base == TBaseType::Extended &&
                    static_cast<Extended>(static_cast<double>(f->cell->GetExtended())) == f->cell->GetExtended()) {
                    f->value = realConstant(static_cast<double>(f->cell->GetExtended()));
                    f->base = TBaseType::Double;
                }
        }
        s.a = d.value;
        s.b = x.value;
        s.c = y.value;
        if (what == Assign) {
            // As AssignCommon.
            if (isInteger(d.base) && isInteger(x.base))
                s.kind = K::IntMov;
            else if (d.base == TBaseType::U8 && x.base == TBaseType::U8)
                s.kind = K::ByteMov;
            else if (d.base == TBaseType::Double && x.base == TBaseType::Double)
                s.kind = K::RealMov;
            else if (d.base == TBaseType::Double && x.base == TBaseType::Extended && x.constant) {
                s.kind = K::RealMov;
                s.b = realConstant(static_cast<double>(x.cell->GetExtended()));
            } else if (d.base == TBaseType::Double && isInteger(x.base) && x.constant) {
                // Exact, as the assignment's conversion through Extended.
                s.kind = K::RealMov;
                s.b = realConstant(x.base == TBaseType::S32 ? static_cast<double>(x.cell->s32)
                                                            : static_cast<double>(x.cell->u32));
            } else if (d.base == TBaseType::Double && isInteger(x.base)) {
                s.kind = x.base == TBaseType::S32 ? K::RealFromInt : K::RealFromCardinal;
            } else if (d.base == TBaseType::Extended && (x.base == TBaseType::Extended || x.constant)) {
                // A constant converted once, exactly, as the assignment converts it.
                s.kind = K::ExtMov;
                if (x.base == TBaseType::Double)
                    s.b = extendedConstant(x.cell->dbl);
                else if (x.base == TBaseType::S32)
                    s.b = extendedConstant(x.cell->s32);
                else if (x.base == TBaseType::U32)
                    s.b = extendedConstant(x.cell->u32);
                else if (x.base != TBaseType::Extended)
                    goto general;
            } else if (d.base == TBaseType::Extended && x.base == TBaseType::Double) {
                s.kind = K::ExtFromReal;
            } else if (d.base == TBaseType::S64 && x.base == TBaseType::S64) {
                s.kind = K::WideMov;
            } else if (d.base == TBaseType::S64 && isInteger(x.base) && x.constant) {
                s.kind = K::WideMov;
                s.b = wideConstant(x.base == TBaseType::S32 ? int64_t(x.cell->s32) : int64_t(x.cell->u32));
            } else if (d.base == TBaseType::S64 && isInteger(x.base)) {
                s.kind = x.base == TBaseType::S32 ? K::WideFromInt : K::WideFromCardinal;
            } else if (isInteger(d.base) && x.base == TBaseType::S64) {
                s.kind = K::IntFromWide;
            } else if (d.base == TBaseType::Extended && x.base == TBaseType::S32) {
                s.kind = K::ExtFromInt;
            } else
                goto general;
        } else if (what == Calc) {
            // As CalcCommon.
            if (d.base == TBaseType::S32 && y.base == TBaseType::S32 && m.op <= LastCalcOperator) {
                s.kind = intKind(m.op);
                const bool divides = m.op == uint8_t(TCalcOperator::Divide) || m.op == uint8_t(TCalcOperator::Mod);
                if (divides && y.constant && *static_cast<const uint32_t*>(y.value) != 0 &&
                    *static_cast<const uint32_t*>(y.value) != 0xFFFFFFFFu)
                    s.kind = m.op == uint8_t(TCalcOperator::Divide) ? K::IntDivK : K::IntModK;
            } else if (d.base == TBaseType::Double) {
                if (realKind(m.op) == K::End) goto general;
                if (y.base == TBaseType::Double)
                    s.kind = realKind(m.op);
                else if (y.base == TBaseType::S32)
                    s.kind = K::RealByInt;
                else if (y.base == TBaseType::Extended && y.constant) {
                    s.kind = K::RealByExtended;
                    s.c = extendedConstant(y.cell->GetExtended());
                } else
                    goto general;
            } else if (d.base == TBaseType::S64 && m.op <= LastCalcOperator) {
                // As CalcWide; an Integer or a Cardinal constant converted once, as WideValue.
                s.kind = K::WideCalc;
                if (isInteger(y.base) && y.constant)
                    s.c = wideConstant(y.base == TBaseType::S32 ? int64_t(y.cell->s32) : int64_t(y.cell->u32));
                else if (isInteger(y.base))
                    s.kind = y.base == TBaseType::S32 ? K::WideByInt : K::WideByCardinal;
                else if (y.base != TBaseType::S64)
                    goto general;
                if (s.kind == K::WideCalc) s.kind = wideKind(m.op, s.c, y.constant);
            } else if (d.base == TBaseType::Extended) {
                if (realKind(m.op) == K::End) goto general;
                if (y.base == TBaseType::Extended)
                    s.kind = K::ExtCalc;
                else if (y.base == TBaseType::Double)
                    s.kind = K::ExtByReal;
                else if (y.base == TBaseType::S32)
                    s.kind = K::ExtByInt;
                else
                    goto general;
            } else if (d.base == TBaseType::U8 && y.base == TBaseType::U8 && m.op >= uint8_t(TCalcOperator::And) &&
                       m.op <= uint8_t(TCalcOperator::Xor))
                s.kind = m.op == uint8_t(TCalcOperator::And)  ? K::BoolAnd
                         : m.op == uint8_t(TCalcOperator::Or) ? K::BoolOr
                                                              : K::BoolXor;
            else
                goto general;
        } else if (isBoolean(d.base) && m.op <= LastCompareOperator &&
                   (x.base == TBaseType::Extended || y.base == TBaseType::Extended)) {
            // As CompareCommon: in Extended, with an operand of another type a constant converted
            // once (exactly: a Double or an Integer).
            for (TFound* f : {&x, &y}) {
                if (f->base == TBaseType::Extended) continue;
                if (!f->constant || (f->base != TBaseType::Double && f->base != TBaseType::S32)) goto general;
                f->value =
                    extendedConstant(f->base == TBaseType::Double ? Extended(f->cell->dbl) : Extended(f->cell->s32));
            }
            s.kind = K::ExtCompare;
            s.b = x.value;
            s.c = y.value;
        } else if (isBoolean(d.base) && m.op <= LastCompareOperator && x.base == TBaseType::S64) {
            // As the general comparison of an Int64 with an Int64, or with an Integer or a
            // Cardinal constant converted once.
            if (isInteger(y.base) && y.constant)
                s.c = wideConstant(y.base == TBaseType::S32 ? int64_t(y.cell->s32) : int64_t(y.cell->u32));
            else if (y.base != TBaseType::S64)
                goto general;
            s.kind = K::WideCompare;
        } else {
            // As CompareCommon, for two Integers or two Doubles.
            if (!isBoolean(d.base) || x.base != y.base || (x.base != TBaseType::S32 && x.base != TBaseType::Double))
                goto general;
            s.kind = compareKind(m.op, x.base == TBaseType::Double);
            if (s.kind == K::End) goto general;
        }
        if (tooMany) return TBindResult::Never;
        emit(s);
        continue;
    general:
        // The member on its own operands, each temporary named by its value: [a] the one written,
        // [b] and [c] the ones read (a calculation's destination both written and read).
        {
            K g;
            g.kind = K::General;
            g.part = part;
            g.op = m.op;
            g.member = at;
            auto named = [&](const TRecordOperand& o) -> void* {
                const uint8_t temp = tempOf(o);
                return temp == NoTemp ? nullptr : &temps[temp].u8;
            };
            switch (static_cast<TOpcode>(m.opcode)) {
            case TOpcode::OpAssign:
                g.a = named(m.a);
                g.b = named(m.b);
                break;
            case TOpcode::OpCalc:
                g.a = named(m.a);
                g.b = g.a;
                g.c = named(m.b);
                break;
            case TOpcode::OpCompare:
                g.a = named(m.a);
                g.b = named(m.b);
                g.c = named(m.c);
                break;
            case TOpcode::OpSetFlag: g.b = named(m.a); break;
            default: // OpMinus, OpBooleanNot
                g.a = named(m.a);
                g.b = g.a;
                break;
            }
            emit(g);
        }
    }
}

// The links of the ExtChain step [head] worked out from the first, each as its own step would work
// it out (ExtCalc, ExtByReal, ExtByInt), the value handed on kept at hand: true with the last link
// in [link] and its result in [value]; false with the link that refused in [link] and the value
// handed to it in [value].
[[gnu::always_inline]] inline bool WorkChain(const TBoundStep* head, const TBoundStep*& link, Extended& value) {
    using TUnaligned = TQoVariant::TUnalignedExtended;
    auto operand = [](const void* p, uint32_t type) {
        return type == TChainForm::Ext    ? Extended(*static_cast<const TUnaligned*>(p))
               : type == TChainForm::Real ? Extended(*static_cast<const double*>(p))
                                          : Extended(*static_cast<const int32_t*>(p));
    };
    link = head;
    value = operand(link->b, link->member & 3);
    for (;;) {
        const uint32_t form = link->member;
        Extended result;
        const uint8_t error = form & TChainForm::HandedRight
                                  ? CalcExtended(operand(link->b, form & 3), value, link->op, result)
                                  : CalcExtended(value, operand(link->c, (form >> 2) & 3), link->op, result);
        if (error != ErNoError || !FiniteExtended(result)) return false;
        value = result;
        if (form & TChainForm::Last) return true;
        ++link;
    }
}

// The links of the ExtChain step [link] worked out as WorkChain works them out, true with the last
// link in [link] and its result in [value], false where one of them refuses; the test that each
// result is finite is made once, on the last. (A value that is not finite stays so through a sum,
// a difference, a product and a quotient it divides, whatever the other operand, and a division by
// zero gives a value that is not finite: only an infinity as the divisor gives a finite result, a
// zero, so a zero quotient of a value handed on as the divisor is tested for that.)
[[gnu::always_inline]] inline bool RunChain(const TBoundStep*& link, Extended& value) {
    using TUnaligned = TQoVariant::TUnalignedExtended;
    // An operand of each type (TChainForm::Ext, Real, Int).
    auto ExtOperand = [](const void* p) { return Extended(*static_cast<const TUnaligned*>(p)); };
    auto RealOperand = [](const void* p) { return Extended(*static_cast<const double*>(p)); };
    auto IntOperand = [](const void* p) { return Extended(*static_cast<const int32_t*>(p)); };
    const uint32_t first = link->member & 3;
    value = first == TChainForm::Ext    ? ExtOperand(link->b)
            : first == TChainForm::Real ? RealOperand(link->b)
                                        : IntOperand(link->b);
    // Each link but the last goes on to the next; the last leaves the loop.
    for (;; ++link) {
        switch (link->member >> TChainForm::CodeShift) {
#define CHAIN_LINK(op, code, expression, last, then)                                                                   \
    case TChainForm::Code(uint8_t(TCalcOperator::op), false, TChainForm::code, last) >> TChainForm::CodeShift:         \
        value = value expression code##Operand(link->c);                                                               \
        then;                                                                                                          \
    case TChainForm::Code(uint8_t(TCalcOperator::op), true, TChainForm::code, last) >> TChainForm::CodeShift:          \
        if constexpr (TCalcOperator::op == TCalcOperator::Divide) {                                                    \
            const Extended quotient = code##Operand(link->b) / value;                                                  \
            if (quotient == 0 && !FiniteExtended(value)) return false;                                                 \
            value = quotient;                                                                                          \
        } else                                                                                                         \
            value = code##Operand(link->b) expression value;                                                           \
        then;
#define CHAIN_OPERATOR(op, expression)                                                                                 \
    CHAIN_LINK(op, Ext, expression, false, continue)                                                                   \
    CHAIN_LINK(op, Real, expression, false, continue)                                                                  \
    CHAIN_LINK(op, Int, expression, false, continue)                                                                   \
    CHAIN_LINK(op, Ext, expression, true, break)                                                                       \
    CHAIN_LINK(op, Real, expression, true, break)                                                                      \
    CHAIN_LINK(op, Int, expression, true, break)
            CHAIN_OPERATOR(Add, +)
            CHAIN_OPERATOR(Subtract, -)
            CHAIN_OPERATOR(Multiply, *)
            CHAIN_OPERATOR(Divide, /)
#undef CHAIN_OPERATOR
#undef CHAIN_LINK
        default: __builtin_unreachable();
        }
        break;
    }
    return FiniteExtended(value);
}

// The ExtChain step [head] where a link refuses: worked out again to that link, the variable that
// the parts before it calculated given the value they left (the last of them would have stored
// it); returns the link's part. (Run by RunBound, as a General step is: a call from
// RunBoundSteps would cost the other steps registers.)
[[gnu::noinline, gnu::cold]] inline uint32_t RefuseChain(const TBoundStep* head) {
    const TBoundStep* link;
    Extended value;
    WorkChain(head, link, value);
    if (link->part != head->part) *static_cast<TQoVariant::TUnalignedExtended*>(link[-1].a) = value;
    return link->part;
}

} // namespace kelvory::vm::detail

namespace kelvory::vm {

// A General step (TBoundStep::General): its member's instruction with the common type pairs
// (FusedOps_p.h), its operands found as the single instruction finds them, each temporary that the
// step names taken from the group's cells; false, with nothing written, where they do not apply.
[[gnu::noinline]] inline bool detail::TExecCore::GeneralStep(const detail::TBoundStep& step) {
    const detail::TRecord& m = m_translated->records[step.member];
    if (m.opcode == uint8_t(TOpcode::OpAssign) && step.a && !step.b && m.b.elementVars &&
        m.b.viewSlot != detail::NoView) {
        // A bare packed element into a temporary of a type it copies into as bytes (an IF's
        // Boolean, `not a[i]`): read where it lies, as LoadElement reads it into a variable.
        uint32_t index;
        if (const TQoPackedList* list = BarePacked(m.b, index)) {
            const PQoVariant d = detail::TempCell(step.a);
            if (detail::RawAssignable(d->base, list->packedBase)) {
                LoadPacked(list, index, d);
                return true;
            }
        }
    }
    // Temporary [temp], or the cell of operand [o] as the single instruction finds it.
    auto cell = [&](const void* temp, const detail::TRecordOperand& o, bool deref) -> PQoVariant {
        return temp ? detail::TempCell(temp) : ResolveOperand(o, deref);
    };
    auto value = [&](const void* temp, const detail::TRecordOperand& o) -> PQoVariant {
        return temp ? detail::TempCell(temp) : ResolveFollowed(o);
    };
    switch (static_cast<TOpcode>(m.opcode)) {
    case TOpcode::OpAssign: {
        const PQoVariant d = value(step.a, m.a), s = value(step.b, m.b);
        return d && s && (detail::AssignCommon(d, s) || detail::AssignWide(d, s));
    }
    case TOpcode::OpCalc: {
        const PQoVariant d = cell(step.a, m.a, true), s = cell(step.c, m.b, true);
        return d && s && (detail::CalcCommon(d, s, m.op) || detail::CalcWide(d, s, m.op));
    }
    case TOpcode::OpCompare: {
        const PQoVariant result = cell(step.a, m.a, true), l = value(step.b, m.b), r = value(step.c, m.c);
        return result && l && r && detail::CompareCommon(l, r, result, m.op);
    }
    case TOpcode::OpSetFlag: {
        const PQoVariant v = cell(step.b, m.a, true);
        const int truth = v ? detail::CommonTruth(v) : -1;
        if (truth < 0) return false;
        m_flag = m.op == uint8_t(TSetFlagMode::IfNonZero) ? truth != 0 : truth == 0;
        return true;
    }
    case TOpcode::OpMinus: {
        const PQoVariant v = cell(step.a, m.a, true);
        if (!v) return false;
        if (v->base == TBaseType::S32)
            v->u32 = 0u - v->u32; // wraps, as the general negation
        else if (v->base == TBaseType::S64)
            v->s64 = static_cast<int64_t>(0 - static_cast<uint64_t>(v->s64));
        else if (v->base == TBaseType::Double)
            v->dbl = -v->dbl;
        else if (v->base == TBaseType::Extended)
            v->SetExtended(-v->GetExtended());
        else
            return false;
        return true;
    }
    case TOpcode::OpBooleanNot: {
        const PQoVariant v = cell(step.a, m.a, true);
        if (!v || v->base != TBaseType::U8) return false;
        v->u8 = v->u8 == 0 ? 1 : 0;
        return true;
    }
    default: return false;
    }
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values

// Runs a bound group from [step] to its End step, or ([Counted]) round after round to its
// CountUp to CountDownTo step with the counted step [count] between them. Returns NoIndex when every step ran
// (for rounds: the group ran and the counted step was not taken: the last round, something due,
// the jump budget), else the record that starts the part a step refused at: nothing of that part
// has been written, since a part writes outside its temporaries only with its last member that is
// not an OpPop, after all its checks. The caller runs that part one instruction at a time. Each form has its own code, so that a WHILE loop's groups keep nothing at hand for a
// count. [codes]: where the table of the step kinds' code is wanted (TBoundStep::code), instead
// of a run; the steps must then be run by the same form.
// The steps run from [step] on, [first] the group's first. A General step is left to the caller
// (RunBound): GeneralDue, with the step in m_generalStep (kept with the executor rather than
// through a pointer, which would hold a register through every step); so is an ExtChain step that
// refuses (RefuseChain). (Their calls here would cost every other step registers.)
template<bool Counted>
[[gnu::noinline]] inline uint32_t
detail::TExecCore::RunBoundSteps(const detail::TBoundStep* first, const detail::TBoundStep* step,
                                 const detail::TBoundCount* count, const void* const** codes) {
    // For rounds: the count, the first step and the jump budget at hand (nothing the steps run
    // touches the budget; it is written back however the rounds end).
    [[maybe_unused]] const void* firstCode = nullptr;
    [[maybe_unused]] detail::TBoundCount c{};
    [[maybe_unused]] uint64_t jumpsLeft = m_jumpsLeft;
    struct TWriteBack {
        uint64_t& budget;
        const uint64_t& left;
        ~TWriteBack() {
            if constexpr (Counted) budget = left;
        }
    } writeBack{m_jumpsLeft, jumpsLeft};
    if constexpr (Counted)
        if (!codes) {
            c = *count;
            firstCode = first->code;
        }
    auto u32 = [](const void* p) { return *static_cast<const uint32_t*>(p); };
    auto dbl = [](const void* p) { return *static_cast<const double*>(p); };
    auto u8 = [](const void* p) { return *static_cast<const uint8_t*>(p); };
    auto s32 = [](const void* p) { return *static_cast<const int32_t*>(p); };
    auto s64 = [](const void* p) { return *static_cast<const int64_t*>(p); };
    auto wideTo = [](void* p, int64_t v) { *static_cast<int64_t*>(p) = v; };
    auto intTo = [](void* p, uint32_t v) { *static_cast<uint32_t*>(p) = v; };
    auto realTo = [](void* p, double v) { *static_cast<double*>(p) = v; };
    auto boolTo = [](void* p, bool v) { *static_cast<uint8_t*>(p) = v ? 1 : 0; };
    auto andTo = [](void* p, bool v) { *static_cast<uint8_t*>(p) &= v ? 1 : 0; };
    // An Extended in a cell is not aligned as the type (TQoVariant::GetExtended).
    using TUnaligned = TQoVariant::TUnalignedExtended;
    auto ext = [](const void* p) { return *static_cast<const TUnaligned*>(p); };
    auto extTo = [](void* p, Extended v) { *static_cast<TUnaligned*>(p) = v; };
    // One label per step kind (BoundSteps_p.def), in its order.
    static const void* const table[] = {
#define X(name) &&name,
#include "vm/BoundSteps_p.def"
#undef X
    };
#define BOUND(kind)                                                                                                    \
    kind:
#define GO_TO(next)                                                                                                    \
    do {                                                                                                               \
        step = next;                                                                                                   \
        goto * step->code;                                                                                             \
    } while (0)
#define RESTART                                                                                                        \
    do {                                                                                                               \
        step = first;                                                                                                  \
        goto* firstCode;                                                                                               \
    } while (0)
    if (codes) [[unlikely]] {
        *codes = table;
        return detail::NoIndex;
    }
    goto * step->code;
    {
#define NEXT_BOUND GO_TO(step + 1)
        BOUND(End) return detail::NoIndex;
        BOUND(Zero) {
            std::memset(step->a, 0, sizeof(detail::TBoundValue)); // within a cell's value: not aligned as the union
            NEXT_BOUND;
        }
        BOUND(IntMov) {
            intTo(step->a, u32(step->b));
            NEXT_BOUND;
        }
        BOUND(ByteMov) {
            *static_cast<uint8_t*>(step->a) = u8(step->b);
            NEXT_BOUND;
        }
        BOUND(IntAdd) {
            intTo(step->a, u32(step->b) + u32(step->c));
            NEXT_BOUND;
        }
        BOUND(IntSub) {
            intTo(step->a, u32(step->b) - u32(step->c));
            NEXT_BOUND;
        }
        BOUND(IntMul) {
            intTo(step->a, u32(step->b) * u32(step->c));
            NEXT_BOUND;
        }
        BOUND(IntCalc) {
            uint32_t result;
            if (detail::Calc32(u32(step->b), u32(step->c), step->op, true, result) != ErNoError) return step->part;
            intTo(step->a, result);
            NEXT_BOUND;
        }
        BOUND(RealMov) {
            realTo(step->a, dbl(step->b));
            NEXT_BOUND;
        }
        BOUND(RealFromInt) {
            realTo(step->a, static_cast<double>(s32(step->b)));
            NEXT_BOUND;
        }
        BOUND(RealFromCardinal) {
            realTo(step->a, static_cast<double>(u32(step->b)));
            NEXT_BOUND;
        }
#define REAL_STEP(kind, expression, refuses)                                                                           \
    BOUND(Real##kind) {                                                                                                \
        const double x = dbl(step->b), y = dbl(step->c);                                                               \
        const double result = expression;                                                                              \
        if (refuses || !std::isfinite(result)) return step->part;                                                      \
        realTo(step->a, result);                                                                                       \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(RealMov##kind) {                                                                                             \
        const double x = dbl(step->b), y = dbl(step->c);                                                               \
        const double result = expression;                                                                              \
        if (refuses || !std::isfinite(result)) {                                                                       \
            realTo(step->a, x);                                                                                        \
            return step->part;                                                                                         \
        }                                                                                                              \
        realTo(step->a, result);                                                                                       \
        NEXT_BOUND;                                                                                                    \
    }
        REAL_STEP(Add, x + y, false)
        REAL_STEP(Sub, x - y, false)
        REAL_STEP(Mul, x * y, false)
        REAL_STEP(Div, y == 0 ? 0.0 : x / y, y == 0)
#undef REAL_STEP
#define REAL_BY(kind, source)                                                                                          \
    BOUND(kind) {                                                                                                      \
        /* as CalcDouble with such a source */                                                                         \
        Extended result;                                                                                               \
        if (detail::CalcExtended(dbl(step->b), source, step->op, result) != ErNoError) return step->part;              \
        const double rounded = static_cast<double>(result);                                                            \
        if (!std::isfinite(rounded)) return step->part;                                                                \
        realTo(step->a, rounded);                                                                                      \
        NEXT_BOUND;                                                                                                    \
    }
        REAL_BY(RealByInt, s32(step->c))
        REAL_BY(RealByExtended, *static_cast<const Extended*>(step->c))
#undef REAL_BY
#define COMPARE_STEPS(type, read, store)                                                                               \
    BOUND(type##Less) {                                                                                                \
        store(step->a, read(step->b) < read(step->c));                                                                 \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(type##LessEqual) {                                                                                           \
        store(step->a, read(step->b) <= read(step->c));                                                                \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(type##Greater) {                                                                                             \
        store(step->a, read(step->b) > read(step->c));                                                                 \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(type##GreaterEqual) {                                                                                        \
        store(step->a, read(step->b) >= read(step->c));                                                                \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(type##Equal) {                                                                                               \
        store(step->a, read(step->b) == read(step->c));                                                                \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(type##NotEqual) {                                                                                            \
        store(step->a, read(step->b) != read(step->c));                                                                \
        NEXT_BOUND;                                                                                                    \
    }
        COMPARE_STEPS(Int, s32, boolTo)
        COMPARE_STEPS(Real, dbl, boolTo)
        COMPARE_STEPS(AndReal, dbl, andTo)
#undef COMPARE_STEPS
        BOUND(BoolAnd) {
            *static_cast<uint8_t*>(step->a) = u8(step->b) & u8(step->c);
            NEXT_BOUND;
        }
        BOUND(BoolOr) {
            *static_cast<uint8_t*>(step->a) = u8(step->b) | u8(step->c);
            NEXT_BOUND;
        }
        BOUND(BoolXor) {
            *static_cast<uint8_t*>(step->a) = u8(step->b) ^ u8(step->c);
            NEXT_BOUND;
        }
        BOUND(ExtMov) {
            extTo(step->a, ext(step->b));
            NEXT_BOUND;
        }
        BOUND(ExtFromReal) {
            extTo(step->a, dbl(step->b));
            NEXT_BOUND;
        }
        BOUND(ExtFromInt) {
            extTo(step->a, s32(step->b));
            NEXT_BOUND;
        }
#define EXT_STEP(kind, source)                                                                                         \
    BOUND(kind) {                                                                                                      \
        /* as CalcReal into an Extended: a result that is not finite is the general path's to judge */                 \
        Extended result;                                                                                               \
        if (detail::CalcExtended(ext(step->b), source, step->op, result) != ErNoError ||                               \
            !detail::FiniteExtended(result))                                                                           \
            return step->part;                                                                                         \
        extTo(step->a, result);                                                                                        \
        NEXT_BOUND;                                                                                                    \
    }
        EXT_STEP(ExtCalc, ext(step->c))
        EXT_STEP(ExtByReal, Extended(dbl(step->c)))
        EXT_STEP(ExtByInt, Extended(s32(step->c)))
#undef EXT_STEP
        BOUND(ExtChain) {
            const detail::TBoundStep* const head = step;
            Extended value;
            if (!detail::RunChain(step, value)) [[unlikely]] {
                m_generalStep = head; // as a General step: RunBound works out where it refused
                return detail::GeneralDue;
            }
            extTo(step->a, value);
            NEXT_BOUND;
        }
        BOUND(ExtCompare) {
            boolTo(step->a, detail::Holds(ext(step->b), ext(step->c), step->op));
            NEXT_BOUND;
        }
        BOUND(WideMov) {
            wideTo(step->a, s64(step->b));
            NEXT_BOUND;
        }
        BOUND(WideFromInt) {
            wideTo(step->a, s32(step->b));
            NEXT_BOUND;
        }
        BOUND(WideFromCardinal) {
            wideTo(step->a, u32(step->b));
            NEXT_BOUND;
        }
        BOUND(IntFromWide) {
            intTo(step->a, static_cast<uint32_t>(s64(step->b)));
            NEXT_BOUND;
        }
#define WIDE_STEP(kind, source)                                                                                        \
    BOUND(kind) {                                                                                                      \
        int64_t result;                                                                                                \
        if (detail::Calc64(s64(step->b), source, step->op, result) != ErNoError) return step->part;                    \
        wideTo(step->a, result);                                                                                       \
        NEXT_BOUND;                                                                                                    \
    }
        WIDE_STEP(WideCalc, s64(step->c))
#define WIDE_ROW(kind, expression)                                                                                     \
    BOUND(kind) {                                                                                                      \
        /* x, y: the operands as unsigned, so that the results wrap */                                                 \
        [[maybe_unused]] const auto x = static_cast<uint64_t>(s64(step->b)), y = static_cast<uint64_t>(s64(step->c));  \
        wideTo(step->a, static_cast<int64_t>(expression));                                                             \
        NEXT_BOUND;                                                                                                    \
    }
        WIDE_ROW(WideAdd, x + y)
        WIDE_ROW(WideSub, x - y)
        WIDE_ROW(WideMul, x * y)
        WIDE_ROW(WideAnd, x & y)
        WIDE_ROW(WideOr, x | y)
        WIDE_ROW(WideXor, x ^ y)
        WIDE_ROW(WideShlK, x << y)
        WIDE_ROW(WideShrK, x >> y)
        WIDE_ROW(WideDivK, s64(step->b) / s64(step->c))
        WIDE_ROW(WideModK, s64(step->b) % s64(step->c))
#undef WIDE_ROW
        WIDE_STEP(WideByInt, int64_t(s32(step->c)))
        WIDE_STEP(WideByCardinal, int64_t(u32(step->c)))
#undef WIDE_STEP
        BOUND(WideCompare) {
            boolTo(step->a, detail::Holds(s64(step->b), s64(step->c), step->op));
            NEXT_BOUND;
        }
        BOUND(WideNeg) {
            wideTo(step->a, static_cast<int64_t>(0 - static_cast<uint64_t>(s64(step->b))));
            NEXT_BOUND;
        }
        BOUND(IntNeg) {
            intTo(step->a, 0u - u32(step->b));
            NEXT_BOUND;
        }
        BOUND(RealNeg) {
            realTo(step->a, -dbl(step->b));
            NEXT_BOUND;
        }
        BOUND(ExtNeg) {
            if constexpr (std::numeric_limits<Extended>::digits == 64) {
                // The 80-bit format's negation is its sign bit turned (the bytes a load, a change
                // of sign and a store leave, whatever the value), without the slow load and store
                // of the 80 bits.
                char* const to = static_cast<char*>(step->a); // (read once: the copy may write anything)
                const char* const from = static_cast<const char*>(step->b);
                uint64_t low;
                uint16_t high;
                std::memcpy(&low, from, sizeof low);
                std::memcpy(&high, from + sizeof low, sizeof high);
                high ^= 0x8000;
                std::memcpy(to, &low, sizeof low);
                std::memcpy(to + sizeof low, &high, sizeof high);
            } else
                extTo(step->a, -ext(step->b));
            NEXT_BOUND;
        }
        BOUND(BoolNot) {
            *static_cast<uint8_t*>(step->a) = u8(step->b) == 0 ? 1 : 0;
            NEXT_BOUND;
        }
        BOUND(SetFlag) {
            m_flag = (u8(step->b) != 0) == (step->op == uint8_t(TSetFlagMode::IfNonZero));
            NEXT_BOUND;
        }
#define ELEMENT_LOAD(kind, at)                                                                                         \
    BOUND(Int##kind) {                                                                                                 \
        const unsigned char* const e =                                                                                 \
            detail::BoundElement<4, at>(step->b, step->c, TBaseType::S32, TBaseType::U32, step->member);               \
        if (!e) return step->part;                                                                                     \
        uint32_t v;                                                                                                    \
        std::memcpy(&v, e, sizeof v);                                                                                  \
        intTo(step->a, v);                                                                                             \
        NEXT_BOUND;                                                                                                    \
    }                                                                                                                  \
    BOUND(Byte##kind) {                                                                                                \
        const unsigned char* const e =                                                                                 \
            detail::BoundElement<1, at>(step->b, step->c, TBaseType::U8, TBaseType::U8, step->member);                 \
        if (!e) return step->part;                                                                                     \
        *static_cast<uint8_t*>(step->a) = *e;                                                                          \
        NEXT_BOUND;                                                                                                    \
    }
        ELEMENT_LOAD(ElementLoad, false)
        ELEMENT_LOAD(ElementLoadAt, true)
#undef ELEMENT_LOAD
        BOUND(IntElementStore) {
            unsigned char* const e =
                detail::BoundElement<4, false>(step->a, step->c, TBaseType::S32, TBaseType::U32, step->member);
            if (!e) return step->part;
            std::memcpy(e, step->b, 4);
            NEXT_BOUND;
        }
        BOUND(ByteElementStore) {
            unsigned char* const e =
                detail::BoundElement<1, false>(step->a, step->c, TBaseType::U8, TBaseType::U8, step->member);
            if (!e) return step->part;
            *e = u8(step->b);
            NEXT_BOUND;
        }
        // In counted rounds a field step runs as a General step is handed back (RunBound): there it
        // has no code of its own, so that the rounds' other steps keep their registers.
        BOUND(IntFieldLoad)
        if constexpr (!Counted) {
            if (!detail::FieldStep<detail::TBoundStep::IntFieldLoad>(*step)) return step->part;
            NEXT_BOUND;
        }
        BOUND(IntFieldCalc)
        if constexpr (!Counted) {
            if (!detail::FieldStep<detail::TBoundStep::IntFieldCalc>(*step)) return step->part;
            NEXT_BOUND;
        }
        BOUND(IntFieldStore)
        if constexpr (!Counted) {
            if (!detail::FieldStep<detail::TBoundStep::IntFieldStore>(*step)) return step->part;
            NEXT_BOUND;
        }
#define ELEMENT_CALC(kind, at)                                                                                         \
    BOUND(kind) {                                                                                                      \
        const unsigned char* const e =                                                                                 \
            detail::BoundElement<4, at>(step->b, step->c, TBaseType::S32, TBaseType::S32, step->member);               \
        uint32_t v, result;                                                                                            \
        if (!e) return step->part;                                                                                     \
        std::memcpy(&v, e, sizeof v);                                                                                  \
        if (detail::Calc32(u32(step->a), v, step->op, true, result) != ErNoError) return step->part;                   \
        intTo(step->a, result);                                                                                        \
        NEXT_BOUND;                                                                                                    \
    }
        ELEMENT_CALC(IntElementCalc, false)
        ELEMENT_CALC(IntElementCalcAt, true)
#undef ELEMENT_CALC
        BOUND(General) {
            m_generalStep = step;
            return detail::GeneralDue;
        }
        BOUND(IntDivK) {
            intTo(step->a, static_cast<uint32_t>(s32(step->b) / s32(step->c)));
            NEXT_BOUND;
        }
        BOUND(IntModK) {
            intTo(step->a, static_cast<uint32_t>(s32(step->b) % s32(step->c)));
            NEXT_BOUND;
        }
        // As the step record's counted round, which goes on when the variable is not at the end
        // and the step keeps it within: short of the end, as the step cannot wrap from there. Its
        // last round, a step that wraps and anything due are the record's own. Behind a test the
        // body worked out, the round goes on only where that test holds, as its branch would.
#define COUNT_ROUND(end, shortOfEnd, delta)                                                                            \
    if constexpr (Counted) {                                                                                           \
        const int32_t now = *c.var, last = end;                                                                        \
        if (m_attention != c.attention || jumpsLeft <= 1 || !(shortOfEnd)) return detail::NoIndex;                     \
        *c.var = now + delta;                                                                                          \
        --jumpsLeft;                                                                                                   \
        *c.result = 1;                                                                                                 \
        RESTART;                                                                                                       \
    }                                                                                                                  \
    __builtin_unreachable();
        BOUND(CountUp){COUNT_ROUND(*c.end, now < last, 1)} BOUND(CountDown){COUNT_ROUND(*c.end, now > last, -1)}
        // (The end's operator and constant are read where they are: kept at hand, they would
        // crowd out what every other count keeps.)
        BOUND(CountUpTo){COUNT_ROUND(detail::CountedEnd(*c.end, count->endOp, count->endK), *c.result && now < last,
                                     1)} BOUND(CountDownTo) {
            COUNT_ROUND(detail::CountedEnd(*c.end, count->endOp, count->endK), *c.result && now > last, -1)
        }
#undef COUNT_ROUND
    }
#undef BOUND
#undef NEXT_BOUND
#undef GO_TO
#undef RESTART
}

#pragma GCC diagnostic pop

// Runs a bound group from [first] to its End step, or ([Counted]) its rounds with the counted
// step [count], each General step between two runs of the others. Returns NoIndex when every step
// ran (for rounds, as RunBoundSteps), else the record that starts the part a step refused at.
template<bool Counted>
inline uint32_t detail::TExecCore::RunBound(const detail::TBoundStep* first, const detail::TBoundCount* count) {
    const detail::TBoundStep* step = first;
    for (;;) {
        const uint32_t stop = RunBoundSteps<Counted>(first, step, count, nullptr);
        if (stop != detail::GeneralDue) [[likely]]
            return stop;
        const detail::TBoundStep* const general = m_generalStep;
        if (general->kind == detail::TBoundStep::ExtChain) return detail::RefuseChain(general);
        const bool field = Counted && general->kind >= detail::TBoundStep::IntFieldLoad &&
                           general->kind <= detail::TBoundStep::IntFieldStore; // counted rounds' only
        if (!(field ? detail::FieldStepApart(*general) : GeneralStep(*general))) return general->part;
        step = general + 1;
    }
}

} // namespace kelvory::vm

namespace kelvory::vm::detail {

// Whether [rounds] are bound to the cells the group's variables hold now, binding them again when
// a variable holds another cell or its cell another type; false when they cannot be bound. [test]
// and [body]: the records that start the groups (THandler::Group) of [records]; [test] NoIndex
// for a group on its own and for the rounds of a counted loop, whose [body] then ends in its
// counted step [bodyEnd] (CountUp to CountDownTo; End for the others).
// [codes]: gives the table of the step kinds' code (TBoundStep::code), or nullptr.
template<typename TCodes>
[[gnu::noinline]] bool BindRoundsAnew(TBoundRounds& rounds, const TRecord* records, uint32_t test, uint32_t body,
                                      const TFrameCells& frame, TCodes codes, TBoundStep::TKind bodyEnd);

// Bound [rounds] pointed at the cells their variables hold now, where these are other cells of
// the same types, none of them shared where none was before or the other way round (another
// frame of the same procedure, mostly); false where they are not.
[[gnu::noinline]] inline bool MoveRounds(TBoundRounds& rounds, const TFrameCells& frame) {
    PQoVariant cells[MaxBoundGuards], values[MaxBoundGuards];
    const uint8_t count = rounds.guardCount;
    for (uint8_t g = 0; g < count; ++g) {
        const TBoundGuard& guard = rounds.guards[g];
        const PQoVariant cell = frame.Variable(guard.operand);
        const PQoVariant value = Followed(cell);
        if (!value || !guard.value || value->base != guard.base) return false;
        for (uint8_t h = 0; h < g; ++h)
            if ((value == values[h]) != (guard.value == rounds.guards[h].value)) return false;
        cells[g] = cell;
        values[g] = value;
    }
    char* const base = reinterpret_cast<char*>(&rounds);
    for (uint8_t p = 0; p < rounds.pointerCount; ++p) {
        const TBoundRounds::TPointer pointer = rounds.pointers[p];
        *reinterpret_cast<const void**>(base + pointer.at) = &values[pointer.guard]->u8;
    }
    for (uint8_t g = 0; g < count; ++g) {
        rounds.guards[g].cell = cells[g];
        rounds.guards[g].value = values[g];
    }
    return true;
}

// Whether bound [rounds] hold with nothing of the frame to test: every guard a fixed global and
// the globals' cells ([globalCells], TExecCore::m_globalCells) not replaced since the guards last
// held. BindRounds' first case, which a group's run tests before it gathers the frame's cells.
inline bool HeldAsBound(const TBoundRounds& rounds, uint32_t globalCells) {
    return rounds.state == TBoundRounds::Bound && rounds.fixedFrom == 0 && rounds.globalCells == globalCells;
}

template<typename TCodes>
inline bool BindRounds(TBoundRounds& rounds, const TRecord* records, uint32_t test, uint32_t body,
                       const TFrameCells& frame, TCodes codes, TBoundStep::TKind bodyEnd = TBoundStep::End) {
    if (rounds.state == TBoundRounds::Bound) [[likely]] {
        if (rounds.globalCells == frame.globalCells) [[likely]] {
            bool same = true;
            for (uint8_t g = 0; same && g < rounds.fixedFrom; ++g) {
                const TBoundGuard& guard = rounds.guards[g];
                const PQoVariant cell = frame.Variable(guard.operand);
                const PQoVariant value = Followed(cell);
                same = cell == guard.cell && value == guard.value && (!value || value->base == guard.base);
            }
            if (same || MoveRounds(rounds, frame)) return true;
        } else if (MoveRounds(rounds, frame)) { // every guard tested, the pointers moved where needed
            rounds.globalCells = frame.globalCells;
            return true;
        }
    }
    if (!BindRoundsAnew(rounds, records, test, body, frame, codes, bodyEnd)) return false;
    rounds.globalCells = frame.globalCells;
    return true;
}

// BindRounds where the group's cells are neither the ones it is bound to nor others it can be
// pointed at: the group bound anew.
template<typename TCodes>
bool BindRoundsAnew(TBoundRounds& rounds, const TRecord* records, uint32_t test, uint32_t body,
                    const TFrameCells& frame, TCodes codes, TBoundStep::TKind bodyEnd) {
    if (rounds.state == TBoundRounds::Never) return false;
    rounds.guardCount = 0;
    rounds.constantCount = 0;
    rounds.tempCount = 0;
    rounds.test[0] = TBoundStep{};
    TBindResult result = test != NoIndex ? BindGroup(records, test, rounds.test, rounds, frame) : TBindResult::Bound;
    if (result == TBindResult::Bound) result = BindGroup(records, body, rounds.body, rounds, frame);
    // A group on its own of General steps only gains nothing from being bound: its members run as
    // their instructions, without the call of the bound steps and the hand-back for each.
    bool generalOnly = result == TBindResult::Bound && test == NoIndex && bodyEnd == TBoundStep::End;
    for (const TBoundStep* step = rounds.body; generalOnly && step->kind != TBoundStep::End; ++step)
        generalOnly = step->kind == TBoundStep::General;
    rounds.state = result == TBindResult::Bound && !generalOnly ? TBoundRounds::Bound : TBoundRounds::Never;
    if (rounds.state != TBoundRounds::Bound) return false;
    // Only bound groups end in an End step within their room. A variable that no step points to
    // (one only General steps name) needs no guard: the General steps find their cells when they
    // run, whatever they are. Each pointer to a variable's value is marked with its guard, for the
    // steps to be pointed at other cells (TBoundRounds::pointers).
    bool pointed[MaxBoundGuards] = {};
    for (TBoundStep* group : {rounds.test, rounds.body})
        for (TBoundStep* step = group;; ++step) {
            for (const void* field : {static_cast<const void*>(step->a), step->b, step->c})
                for (uint8_t g = 0; field && g < rounds.guardCount; ++g)
                    pointed[g] = pointed[g] || (rounds.guards[g].value && field == &rounds.guards[g].value->u8);
            if (step->kind == TBoundStep::End) break;
        }
    uint8_t kept = 0;
    for (uint8_t g = 0; g < rounds.guardCount; ++g)
        if (pointed[g]) rounds.guards[kept++] = rounds.guards[g];
    rounds.guardCount = kept;
    // The fixed globals last (TBoundRounds::fixedFrom), before the pointers name their guards.
    auto fixed = [](const TBoundGuard& guard) {
        return guard.operand.cls == TOperandClass::Global && guard.cell && guard.cell == guard.value;
    };
    const TBoundGuard* const firstFixed =
        std::stable_partition(rounds.guards, rounds.guards + kept, [&](const TBoundGuard& g) { return !fixed(g); });
    rounds.fixedFrom = uint8_t(firstFixed - rounds.guards);
    const void* const* const table = codes();
    const char* const base = reinterpret_cast<const char*>(&rounds);
    rounds.pointerCount = 0;
    for (TBoundStep* group : {rounds.test, rounds.body})
        for (TBoundStep* step = group;; ++step) {
            const bool last = step->kind == TBoundStep::End;
            if (last && group == rounds.body) step->kind = bodyEnd;
            if (table) step->code = table[step->kind];
            const void* const* const fields[3] = {&step->a, &step->b, &step->c};
            for (const void* const* field : fields)
                for (uint8_t g = 0; *field && g < rounds.guardCount; ++g)
                    if (rounds.guards[g].value && *field == &rounds.guards[g].value->u8) {
                        const auto at = uint16_t(reinterpret_cast<const char*>(field) - base);
                        rounds.pointers[rounds.pointerCount++] = {at, g};
                        break;
                    }
            if (last) break;
        }
    return true;
}

} // namespace kelvory::vm::detail
