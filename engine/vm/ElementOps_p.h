// ElementOps_p.h — direct reads and writes of the elements of packed arrays for the loop's element
// records (THandler::ElementLoad, ElementStore, ElementCompareBranch). An element is read or
// written in place when it is a bare packed value: the operand's array variable holds the array
// itself or a pointer to it, no element of the array has a cell of its own at the moment (nothing
// refers to one), and the index, a constant or an Integer or Cardinal variable, lies within the
// array's count. Each step either completes or refuses with nothing written; the record's own
// handler then takes the instruction, with every check and error as before.
#pragma once

#include "vm/Arith_p.h"
#include "vm/Exec.h"
#include "vm/FusedOps_p.h"
#include "vm/Translated_p.h"
#include "vm/WideOps_p.h"

namespace kelvory::vm {

// Character [index] (from 1) of [text] into [dest] when [text] is a String, [index] an Integer or a
// Cardinal within it and [dest] a Char: false with nothing written otherwise (StrGet takes the
// rest, with its error for an index out of range).
namespace detail {
[[gnu::always_inline]] inline bool StringCharInto(PQoVariant dest, const TQoVariant* text, const TQoVariant* index) {
    if (!dest || !text || !index || dest->base != TBaseType::Char || text->base != TBaseType::String) return false;
    int64_t i;
    if (index->base == TBaseType::S32)
        i = index->s32;
    else if (index->base == TBaseType::U32)
        i = int32_t(index->u32); // as the Integer argument it is assigned to
    else
        return false;
    if (i < 1 || i > QoString::LengthOf(text->str)) return false;
    dest->u8 = static_cast<uint8_t>(text->str[i - 1]);
    return true;
}
} // namespace detail

// The packed list of element operand [o] and the element's [index] when the element is a bare
// packed value; nullptr otherwise.
[[gnu::always_inline]] inline TQoPackedList* detail::TExecCore::BarePacked(const detail::TRecordOperand& o,
                                                                           uint32_t& index) const {
    const uint8_t vars = o.elementVars;
    PQoVariant cell;
    if (vars & detail::ArrayGlobal) {
        cell = *o.global;
    } else if (vars & detail::ArrayStack) {
        const uint32_t at = m_frameBase + o.slot;
        if (at >= m_stack.size()) return nullptr;
        cell = m_stack[at];
    } else {
        return nullptr;
    }
    if (cell->base == TBaseType::Pointer && !(cell = cell->target)) return nullptr;
    if (cell->base != TBaseType::Array || !cell->list || !cell->list->IsPacked()) return nullptr;
    TQoPackedList* const list = AsPacked(cell->list);
    if (list->cellCount || !BareIndex(o, list, index)) return nullptr;
    return list;
}

// The index of element operand [o] into [list], its array's packed list: false when it is not
// a constant or an Integer or Cardinal variable within the list's count.
[[gnu::always_inline]] inline bool detail::TExecCore::BareIndex(const detail::TRecordOperand& o,
                                                                const TQoPackedList* list, uint32_t& index) const {
    const uint8_t vars = o.elementVars;
    uint32_t i = o.index;
    if (vars & (detail::IndexGlobal | detail::IndexStack)) {
        const TQoVariant* iv;
        if (vars & detail::IndexGlobal) {
            iv = m_globals[o.indexSlot];
        } else {
            const uint32_t at = m_frameBase + o.indexSlot;
            if (at >= m_stack.size()) return false;
            iv = m_stack[at];
        }
        if (iv->base != TBaseType::S32 && iv->base != TBaseType::U32) return false;
        i = iv->u32;
    }
    if (i >= list->count) return false;
    index = i;
    return true;
}

namespace detail {

// Bases whose packed value is copied byte for byte by an assignment between two of them (the
// conversion of the general route gives the same bytes). Single and Extended go through it.
constexpr bool RawScalar(TBaseType base) { return base != TBaseType::Single && base != TBaseType::Extended; }

// Whether a value of base [from] goes into a variable of base [to] as its bytes.
[[gnu::always_inline]] inline bool RawAssignable(TBaseType to, TBaseType from) {
    if (to == from) return RawScalar(to);
    return (to == TBaseType::S32 || to == TBaseType::U32) && (from == TBaseType::S32 || from == TBaseType::U32);
}

} // namespace detail

// An Integer operand's value: a bare packed element of an Integer array, or an Integer variable
// (through a pointer); false for anything else.
[[gnu::always_inline]] inline bool detail::TExecCore::ReadInteger(const detail::TRecordOperand& o,
                                                                  int32_t& value) const {
    if (o.elementVars) {
        uint32_t index;
        const TQoPackedList* list = BarePacked(o, index);
        if (!list || list->packedBase != TBaseType::S32) return false;
        std::memcpy(&value, list->At(index), 4);
        return true;
    }
    PQoVariant cell = ResolveOperand(o, false);
    if (!cell || (cell->base == TBaseType::Pointer && !(cell = cell->target)) || cell->base != TBaseType::S32)
        return false;
    value = cell->s32;
    return true;
}

// OpAssign of an element into a variable.
[[gnu::always_inline]] inline bool detail::TExecCore::LoadElement(const detail::TRecord& r) {
    uint32_t index;
    const TQoPackedList* list = BarePacked(r.b, index);
    if (!list) return false;
    PQoVariant dest = ResolveOperand(r.a, false);
    if (!dest || (dest->base == TBaseType::Pointer && !(dest = dest->target)) ||
        !detail::RawAssignable(dest->base, list->packedBase))
        return false;
    LoadPacked(list, index, dest);
    return true;
}

// [copy] as a cell of its own holding the value of element [index] of [list], for the value
// operations: what they write goes back with StorePacked.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::ElementCopy(const TQoPackedList* list, uint32_t index,
                                                                        TQoVariant& copy) {
    copy.refCount = 0;
    copy.varMark = 0;
    copy.elementSlot = 0;
    LoadCopy(list, index, copy);
    return &copy;
}

// OpAssign into an element, from a variable, a constant or an element: the bytes where they copy
// as bytes, else converted on a copy of the element as the general route does.
[[gnu::always_inline]] inline detail::TExecCore::TElementStep
detail::TExecCore::StoreElement(const detail::TRecord& r) {
    uint32_t index;
    TQoPackedList* list = BarePacked(r.a, index);
    if (!list) return TElementStep::General;
    if (r.b.elementVars) {
        uint32_t from;
        const TQoPackedList* source = BarePacked(r.b, from);
        if (source && detail::RawAssignable(list->packedBase, source->packedBase)) {
            CopyPackedBytes(list->At(index), source->At(from), list->elementSize);
            return TElementStep::Done;
        }
    }
    PQoVariant src = ResolveOperand(r.b, false);
    if (!src || (src->base == TBaseType::Pointer && !(src = src->target))) return TElementStep::General;
    if (detail::RawAssignable(list->packedBase, src->base)) {
        StorePacked(list, index, src);
        return TElementStep::Done;
    }
    if (src->base == TBaseType::S64 && (list->packedBase == TBaseType::S32 || list->packedBase == TBaseType::U32)) {
        // An Int64 into an Integer or a Cardinal: its low 32 bits, as the general route converts.
        const auto low = static_cast<uint32_t>(src->s64);
        std::memcpy(list->At(index), &low, 4);
        return TElementStep::Done;
    }
    TQoVariant copy;
    const bool ok = AssignValue(ElementCopy(list, index, copy), src);
    StorePacked(list, index, &copy);
    return ok ? TElementStep::Done : TElementStep::Failed;
}

// OpCalc into an element: Integer op Integer in place, anything else on a copy of the element as
// the general route does.
[[gnu::always_inline]] inline detail::TExecCore::TElementStep detail::TExecCore::CalcElement(const detail::TRecord& r) {
    uint32_t index;
    TQoPackedList* list = BarePacked(r.a, index);
    if (!list) return TElementStep::General;
    int32_t value;
    if (list->packedBase == TBaseType::S32 && r.op <= LastCalcOperator && ReadInteger(r.b, value)) {
        uint32_t d, result;
        std::memcpy(&d, list->At(index), 4);
        if (detail::Calc32(d, static_cast<uint32_t>(value), r.op, true, result) == ErNoError) {
            std::memcpy(list->At(index), &result, 4);
            return TElementStep::Done;
        }
    }
    const PQoVariant src = ResolveOperand(r.b, true);
    if (!src) return TElementStep::General;
    TQoVariant copy;
    const bool ok = CalcValue(ElementCopy(list, index, copy), src, r.op);
    StorePacked(list, index, &copy);
    return ok ? TElementStep::Done : TElementStep::Failed;
}

// OpCalc of an Integer variable by an Integer element, read where it lies; false, with nothing
// written, for anything else and where the calculation fails (the general route records it).
[[gnu::always_inline]] inline bool detail::TExecCore::CalcByElementValue(const detail::TRecord& r) {
    int32_t value;
    if (!ReadInteger(r.b, value) || r.op > LastCalcOperator) return false; // r.b is an element
    const PQoVariant dest = ResolveOperand(r.a, true);
    if (!dest || dest->base != TBaseType::S32) return false;
    uint32_t result;
    if (detail::Calc32(dest->u32, static_cast<uint32_t>(value), r.op, true, result) != ErNoError) return false;
    dest->u32 = result;
    return true;
}

// The comparison of a CompareBranch pair of two Integers into a Boolean, at least one an element.
[[gnu::always_inline]] inline bool detail::TExecCore::CompareElements(const detail::TRecord& r, bool& holds) {
    int32_t left, right;
    if (r.op > LastCompareOperator || !ReadInteger(r.b, left) || !ReadInteger(r.c, right)) return false;
    const PQoVariant result = ResolveOperand(r.a, true);
    if (!result || (result->base != TBaseType::U8 && result->base != TBaseType::S8)) return false;
    holds = detail::Holds(left, right, r.op);
    result->u8 = holds ? 1 : 0;
    return true;
}

// The exchange of two elements of one array through a variable (THandler::ElementSwap), when
// both are bare packed values of the variable's own type: what its three assignments do.
[[gnu::always_inline]] inline bool detail::TExecCore::SwapElements(const detail::TRecord* r) {
    uint32_t i, j;
    // Both elements are of one array variable (Translate.cpp): one list.
    TQoPackedList* const list = BarePacked(r[0].b, i);
    if (!list || !BareIndex(r[1].b, list, j)) return false;
    const PQoVariant t = VariableCell(r[0].a);
    if (!t || t->base != list->packedBase || !detail::RawScalar(t->base)) return false;
    LoadPacked(list, i, t);
    CopyPackedBytes(list->At(i), list->At(j), list->elementSize);
    StorePacked(list, j, t);
    return true;
}

// The read of element [index] of [list], a bare packed value, through the pointer temporary
// [use] names as its source: assigned into a variable of a type it copies into as bytes, or an
// Integer worked into an Integer (a failing calculation refuses, for the members to report); false
// with nothing written for anything else.
[[gnu::always_inline]] inline bool detail::TExecCore::UsePacked(const detail::TRecord& use, const TQoPackedList* list,
                                                                uint32_t index) {
    if (use.opcode == uint8_t(TOpcode::OpAssign)) {
        const PQoVariant dest = VariableCell(use.a);
        if (!dest || !detail::RawAssignable(dest->base, list->packedBase)) return false;
        LoadPacked(list, index, dest);
        return true;
    }
    const PQoVariant dest = ResolveFollowed(use.a);
    if (!dest || dest->base != TBaseType::S32 || list->packedBase != TBaseType::S32 || use.op > LastCalcOperator)
        return false;
    uint32_t value, result;
    std::memcpy(&value, list->At(index), 4);
    if (detail::Calc32(dest->u32, value, use.op, true, result) != ErNoError) return false;
    dest->u32 = result;
    return true;
}

// An element read through the pointer temporary made for it (THandler::ElementRefLoad), with the
// index temporary on top of the stack and the pointer below it: the value into the variable and
// both temporaries popped, as the four members do, when the element is a bare packed value of the
// variable's type. The pointer's target goes with it as after the members (the array it pointed
// to before them; the element's cell it would point to is never made).
[[gnu::always_inline]] inline bool detail::TExecCore::LoadElementByRef(const detail::TRecord* r) {
    const size_t height = m_stack.size();
    if (m_frameBase + r[0].a.slot + 2 != height || height < m_stackFloor + 2) return false;
    const PQoVariant pointer = m_stack[height - 2];
    if (pointer->base != TBaseType::Pointer) return false;
    uint32_t index;
    const TQoPackedList* list = BarePacked(r[0].b, index);
    if (!list || !UsePacked(r[2], list, index)) return false;
    PopStackCell();
    PopStackCell();
    return true;
}

// A field of a record that is an element of an array, reached through the pointer temporary made
// for it (THandler::FieldRef): the field's cell, which the seven members point the pointer at,
// when the array variable holds (or refers to) an array of records with cells of their own, the
// index variable is an Integer or a Cardinal within the array's count, and the field is no
// reference; nullptr for anything else. The array's data and count are read at every use, so an
// array resized in between is seen as it is now.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::FieldOf(const detail::TRecord* r) const {
    PQoVariant array = VariableCell(r[1].b);
    // What the pointer points at: a reference's target (nil for a reference to nothing).
    if (!array || (array->base == TBaseType::Pointer && !(array = array->target))) return nullptr;
    if (array->base != TBaseType::Array || !array->list || array->list->IsPacked()) return nullptr;
    const TQoVariant* const iv = VariableCell(r[3].b);
    // Any value out of range (a negative one too) is left to the members, which report it.
    if (!iv || (iv->base != TBaseType::S32 && iv->base != TBaseType::U32) || iv->u32 >= array->list->count)
        return nullptr;
    const PQoVariant element = array->list->Items()[iv->u32];
    if (element->base != TBaseType::Record || !element->list || element->list->IsPacked() ||
        r[6].b.index >= element->list->count)
        return nullptr;
    const PQoVariant field = element->list->Items()[r[6].b.index];
    return field->base == TBaseType::Pointer ? nullptr : field;
}

// The field FieldOf finds, when the stack also has room for both temporaries the members make.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::FieldCell(const detail::TRecord* r) const {
    const size_t height = m_stack.size();
    if (m_frameBase + r[1].a.slot != height || height < m_stackFloor || height + 2 >= m_stackLimit) return nullptr;
    return FieldOf(r);
}

// The pointer temporary pushed pointing at [field], as the members leave it: the index temporary
// is not made (nothing refers to it), and the counts of holders of the array and the element are
// as after the members. False when nothing was done.
[[gnu::always_inline]] inline bool detail::TExecCore::PointField(const detail::TRecord* r, PQoVariant field) {
    const PQoVariant pointer = NewStackCell(r[0].type);
    if (!pointer || !PushCell(pointer)) return false; // the room was tested: no push fails
    ++field->refCount;
    pointer->target = field;
    return true;
}

// The one use of the pointer behind the members (TRecord::tempUsed) on [field] itself, with its
// pop: the field read into a variable, a variable or a constant written into the field, the
// field worked into a variable, or the field compared with a variable or a constant into a
// variable, when the values are the common ones; false (nothing done) else.
[[gnu::always_inline]] inline bool detail::TExecCore::UseField(const detail::TRecord* r, PQoVariant field) {
    const detail::TRecord& use = r[7];
    if (use.opcode == uint8_t(TOpcode::OpCompare)) {
        const bool fieldLeft = use.b.cls == detail::TOperandClass::Stack && use.b.slot == r[1].a.slot;
        const PQoVariant result = ResolveOperand(use.a, true);
        PQoVariant other = ResolveOperand(fieldLeft ? use.c : use.b, false);
        if (!result || !other || (other->base == TBaseType::Pointer && !(other = other->target))) return false;
        return fieldLeft ? detail::CompareCommon(field, other, result, use.op)
                         : detail::CompareCommon(other, field, result, use.op);
    }
    if (use.opcode == uint8_t(TOpcode::OpCalc)) {
        const PQoVariant dest = ResolveOperand(use.a, true);
        return dest && detail::CalcCommon(dest, field, use.op);
    }
    if (use.a.cls == detail::TOperandClass::Stack && use.a.slot == r[1].a.slot) {
        PQoVariant src = ResolveOperand(use.b, false);
        if (!src || (src->base == TBaseType::Pointer && !(src = src->target))) return false;
        return detail::AssignCommon(field, src);
    }
    PQoVariant dest = VariableCell(use.a);
    if (!dest || (dest->base == TBaseType::Pointer && !(dest = dest->target))) return false;
    return detail::AssignCommon(dest, field);
}

// An element read at an index worked out in a Cardinal temporary, from the pointer temporary's
// push on (THandler::ElementExpressionLoad): the value into the variable, as the members do, when
// the stack has room for both temporaries, the pointer would point at an array whose element is a
// bare packed value of the variable's type, and the index's values are the common ones. Neither
// temporary is made (nothing refers to them); the array's count of holders is as after the members.
[[gnu::always_inline]] inline bool detail::TExecCore::LoadElementByExpression(const detail::TRecord* r) {
    const size_t height = m_stack.size();
    if (m_frameBase + r[1].a.slot != height || height < m_stackFloor || height + 2 > m_stackLimit) return false;
    PQoVariant array = VariableCell(r[1].b);
    // What the pointer would point at: a reference's target (nil for a reference to nothing).
    if (!array || (array->base == TBaseType::Pointer && !(array = array->target))) return false;
    if (array->base != TBaseType::Array || !array->list || !array->list->IsPacked()) return false;
    const TQoPackedList* const list = AsPacked(array->list);
    int64_t value;
    if (list->cellCount || !WideTemporary(r + 2, value)) return false;
    const auto index = static_cast<uint32_t>(value);
    if (index >= list->count) return false;
    return UsePacked(r[6 + r[2].calcCount], list, index);
}

// The rounds of an element scan (THandler::ElementScan) from its comparison on, while their
// values are the common ones, with the stack [height] high at the comparison and [index] the index
// variable's cell (nullptr: there is none). Left: the comparison ended the loop ([holds] its
// outcome; the result is not written); control then goes to the branch. Members: [rounds] rounds
// ran and the next must run as the members, from the comparison. Refused: nothing was done. A round
// writes the index as the members would; the temporary it is stepped through is not made, and no
// host code runs between the rounds to see the comparison's result: the caller writes the last one.
[[gnu::always_inline]] inline detail::TExecCore::TScanEnd detail::TExecCore::ScanElements(const detail::TRecord* r,
                                                                                          size_t height,
                                                                                          PQoVariant index, bool& holds,
                                                                                          uint64_t& rounds) {
    const detail::TRecord& test = r[0];
    const detail::TRecord& load = r[3];
    const detail::TRecord& step = r[4];
    if (m_frameBase + load.a.slot != height || height >= m_stackLimit || test.op > LastCompareOperator)
        return TScanEnd::Refused;
    const TQoVariant* value = test.c.cls == detail::TOperandClass::Const ? test.c.constant : VariableCell(test.c);
    if (!index || !value || index->base != TBaseType::S32 || value->base != TBaseType::S32) return TScanEnd::Refused;
    uint32_t i;
    const TQoPackedList* list = BarePacked(test.b, i);
    if (!list || list->packedBase != TBaseType::S32) return TScanEnd::Refused;
    const uint32_t delta = step.op == uint8_t(TCalcOperator::Add) ? step.b.constant->u32 : 0u - step.b.constant->u32;
    const bool leaveOn = r[1].opcode == uint8_t(TOpcode::OpGotoIfTrue);
    // Every round's jump back counts against the budget; the one that would end it runs as the
    // members.
    const uint64_t most = m_jumpsLeft > 1 ? m_jumpsLeft - 1 : 0;
    TScanEnd end = TScanEnd::Members;
    uint64_t n = 0;
    for (;;) {
        int32_t element;
        std::memcpy(&element, list->At(i), 4);
        // The value is read in every round: it may be the index itself.
        holds = detail::Holds(element, value->s32, test.op);
        if (holds == leaveOn) {
            end = TScanEnd::Left;
            break;
        }
        if (n == most) break;
        i += delta; // wraps, as the addition of the members
        index->u32 = i;
        ++n;
        if (i >= list->count) break; // out of range: the members report it
    }
    m_jumpsLeft -= n;
    rounds = n;
    if (end == TScanEnd::Members && !n) return TScanEnd::Refused;
    return end;
}

} // namespace kelvory::vm
