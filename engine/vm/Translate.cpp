// Translate.cpp — a procedure's code bytes into the records the interpreter runs.
// Every instruction is read by the one decoder of the common library. What the byte reading
// used to check on each execution and can know in advance (operand kinds, constant values, jump
// targets, a malformed field) is settled here once; what depends on the run (whether a variable
// exists, pointer targets, index values) stays for the interpreter.
#include "vm/Exec.h"

#include "common/ImageFormat.h"
#include "common/Instruction.h"
#include "vm/ClassRuntime.h"
#include "vm/StdLib.h"
#include "vm/Translated_p.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvory::vm {

using detail::CompleteMember;
using detail::IndexedByVariable;
using detail::IsVariable;
using detail::NoIndex;
using detail::TOperandClass;
using detail::TRecord;
using detail::TRecordOperand;
using detail::TTranslatedCode;

void detail::TTranslatedCodeDeleter::operator()(TTranslatedCode* code) const { delete code; }

namespace {

// A constant's cell with the value bytes at [field]; nullptr when memory ran out.
PQoVariant MakeConstant(TQoVariantMemoryManager& pool, TQoTypeRec* type, const uint8_t* code,
                        const TOperandField& field) {
    PQoVariant c = CreateVariant(pool, type);
    if (!c) return nullptr;
    const uint8_t* value = code + field.value;
    switch (ConstantLayoutOf(type->base).kind) {
    case TConstantBytes::Fixed:
        // Extended: the 10 bytes of the 80-bit value; the padding of the long double stays zero.
        std::memcpy(c->bytes, value, field.count);
        break;
    case TConstantBytes::Counted8:
        if (field.count)
            c->str = QoString(std::string_view(reinterpret_cast<const char*>(value), field.count)).Detach();
        break;
    case TConstantBytes::Counted16:
        if (field.count) {
            QoWideString w = QoWideString::Zeroed(field.count);
            char16_t* d = w.MutableData();
            for (uint32_t i = 0; i < field.count; ++i)
                d[i] = static_cast<char16_t>(value[2 * i] | (value[2 * i + 1] << 8));
            c->wstr = w.Detach();
        }
        break;
    case TConstantBytes::NoValue: break;
    }
    return c;
}

// Whether two operands name the same variable.
bool SameVariable(const TRecordOperand& x, const TRecordOperand& y) {
    if (x.cls != y.cls) return false;
    if (x.cls == TOperandClass::Stack) return x.slot == y.slot;
    return x.cls == TOperandClass::Global && x.global == y.global;
}

// Whether [r] is a complete instruction [op] that the loop runs on its own.
bool IsPlain(const TRecord& r, TOpcode op) { return r.handler == uint8_t(op) && r.opcode == uint8_t(op); }

// Whether operand [o] is a variable that lies below the temporaries from [slot] on: a global or a
// cell of the frame under [slot].
bool VariableBelow(const TRecordOperand& o, uint32_t slot) {
    return o.cls == TOperandClass::Global || (o.cls == TOperandClass::Stack && o.slot < slot);
}

// Whether operand [o] reads or names the variable [number] (itself or as an element's array or index).
bool Touches(const TRecordOperand& o, uint32_t number) {
    switch (o.cls) {
    case TOperandClass::Stack: return o.number == number;
    case TOperandClass::Element: return o.number == number;
    case TOperandClass::ElementByVar: return o.number == number || o.index == number;
    default: return false;
    }
}

// Marks the temporaries of one expression that the loop may compute without their cell
// (THandler::TempCalc): every member a complete instruction in a row, the temporary a stack
// variable that only its own members name.
void FuseTemporaries(TTranslatedCode& code, size_t first) {
    using detail::THandler;
    auto& rs = code.records;
    for (size_t i = first; i + 1 < rs.size(); ++i) {
        TRecord& push = rs[i];
        if (!IsPlain(push, TOpcode::OpPushType) || !push.type ||
            (push.type->base != TBaseType::S32 && push.type->base != TBaseType::Double &&
             push.type->base != TBaseType::S64 && push.type->base != TBaseType::U32))
            continue;
        const TRecord& assign = rs[i + 1];
        if (assign.start != push.end || !IsPlain(assign, TOpcode::OpAssign) || assign.a.cls != TOperandClass::Stack)
            continue;
        const uint32_t temp = assign.a.number;
        if (Touches(assign.b, temp)) continue;
        size_t j = i + 2;
        uint8_t calcs = 0;
        while (j < rs.size() && calcs < 3 && rs[j].start == rs[j - 1].end && IsPlain(rs[j], TOpcode::OpCalc) &&
               rs[j].a.cls == TOperandClass::Stack && rs[j].a.number == temp && !Touches(rs[j].b, temp)) {
            ++calcs;
            ++j;
        }
        const bool wide = push.type->base == TBaseType::S64 || push.type->base == TBaseType::U32;
        push.handler = uint8_t(wide ? THandler::TempCalcWide : THandler::TempCalc);
        push.calcCount = calcs;
        push.tempUsed = false;
        // An argument v op k keeps TempArgument unless a use of the value follows (below).
        if (!wide && push.type->base == TBaseType::S32 && calcs == 1 && IsVariable(assign.b) &&
            rs[i + 2].b.cls == TOperandClass::Const && rs[i + 2].b.constant->base == TBaseType::S32 &&
            rs[i + 2].op <= LastCalcOperator)
            push.handler = uint8_t(THandler::TempArgument);
        if (j + 1 >= rs.size()) continue;
        const TRecord& use = rs[j];
        const TRecord& pop = rs[j + 1];
        if (!wide && push.type->base == TBaseType::S32 && IsPlain(use, TOpcode::OpCompare) &&
            IsPlain(pop, TOpcode::OpPop) && use.start == rs[j - 1].end && pop.start == use.end && IsVariable(use.a) &&
            !Touches(use.a, temp)) {
            // Compared with a variable or a constant on either side: TempCalcCompare.
            auto isTemp = [&](const TRecordOperand& o) { return o.cls == TOperandClass::Stack && o.number == temp; };
            if ((isTemp(use.b) && !Touches(use.c, temp)) || (isTemp(use.c) && !Touches(use.b, temp))) {
                push.handler = uint8_t(THandler::TempCalcCompare);
                i = j + 1;
                continue;
            }
        }
        if (calcs == 0 || use.start != rs[j - 1].end || pop.start != use.end || !IsPlain(pop, TOpcode::OpPop) ||
            !(IsPlain(use, TOpcode::OpAssign) || IsPlain(use, TOpcode::OpCalc)) || use.b.cls != TOperandClass::Stack ||
            use.b.number != temp || Touches(use.a, temp))
            continue;
        push.tempUsed = true;
        if (push.handler == uint8_t(THandler::TempArgument)) push.handler = uint8_t(THandler::TempCalc);
        // Integers throughout, the kinds settled here: TempCalcInto.
        auto integerOperand = [&](const TRecordOperand& o) {
            return IsVariable(o) || (o.cls == TOperandClass::Const && o.constant->base == TBaseType::S32);
        };
        bool integers = push.handler == uint8_t(THandler::TempCalc) && push.type->base == TBaseType::S32 &&
                        integerOperand(assign.b) && IsVariable(use.a) &&
                        (use.opcode == uint8_t(TOpcode::OpAssign) || use.op <= LastCalcOperator);
        for (size_t k = i + 2; k < j; ++k)
            integers = integers && integerOperand(rs[k].b) && rs[k].op <= LastCalcOperator;
        if (integers) {
            push.handler = uint8_t(THandler::TempCalcInto);
            push.intoFirst = SameVariable(assign.b, use.a);
        }
        i = j + 1;
    }
    for (size_t i = first; i + 4 < rs.size(); ++i) {
        TRecord& push = rs[i];
        const TRecord& compare = rs[i + 1];
        const TRecord& flag = rs[i + 2];
        if (!IsPlain(push, TOpcode::OpPushType) || !push.type ||
            (push.type->base != TBaseType::U8 && push.type->base != TBaseType::S8) ||
            !IsPlain(compare, TOpcode::OpCompare) || !IsPlain(flag, TOpcode::OpSetFlag) ||
            !IsPlain(rs[i + 3], TOpcode::OpPop) || !IsPlain(rs[i + 4], TOpcode::OpGotoIfFlag) ||
            compare.a.cls != TOperandClass::Stack || flag.a.cls != TOperandClass::Stack ||
            flag.a.number != compare.a.number || Touches(compare.b, compare.a.number) ||
            Touches(compare.c, compare.a.number))
            continue;
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 4; ++k) inARow = inARow && rs[k].start == rs[k - 1].end;
        if (!inARow) continue;
        push.handler = uint8_t(THandler::TempCompare);
        if (IsVariable(compare.b) && compare.c.cls == TOperandClass::Const &&
            compare.c.constant->base == TBaseType::S32 && compare.op <= LastCompareOperator)
            push.handler = uint8_t(THandler::TempTest);
    }
}

// Whether the OpPushType record [push] starts a temporary that FuseTemporaries may take: an
// Integer, Cardinal, Int64 or Double assigned at once (TempCalc), or a Boolean compared into and
// tested at once (TempCompare). A Boolean pushed for a loop's test, which the test's first part
// compares into without testing it at once, is not one: the parts from there may form a group.
bool TemporaryStarts(const std::vector<TRecord>& rs, size_t push) {
    const TQoTypeRec* type = rs[push].type;
    if (!type || push + 1 >= rs.size()) return false;
    const TRecord& member = rs[push + 1];
    switch (type->base) {
    case TBaseType::S32:
    case TBaseType::U32:
    case TBaseType::S64:
    case TBaseType::Double: return IsPlain(member, TOpcode::OpAssign);
    case TBaseType::U8:
    case TBaseType::S8:
        return IsPlain(member, TOpcode::OpCompare) && push + 2 < rs.size() && IsPlain(rs[push + 2], TOpcode::OpSetFlag);
    default: return false;
    }
}

// Whether records [r] to [r + 6] (all of them there) reach a field of an array's element through a
// pointer made for it (b[i].x): the pointer pushed and pointed at an array variable, an index
// variable assigned into a temporary just above it, the pointer moved to that element, the index
// popped, the pointer moved to the element's field of a constant number (THandler::FieldRef, and
// a comparison of the field in a condition chain).
bool IsFieldReference(const TRecord* r) {
    using detail::THandler;
    for (size_t k = 1; k <= 6; ++k)
        if (r[k].start != r[k - 1].end) return false;
    return r[0].opcode == uint8_t(TOpcode::OpPushType) && r[0].faultField == detail::NoFault && !r[0].unknownOpcode &&
           (r[0].handler == r[0].opcode || r[0].handler == uint8_t(THandler::FieldRef)) && r[0].type &&
           r[0].type->base == TBaseType::Pointer && CompleteMember(r[1], TOpcode::OpSetPointer) &&
           r[1].a.cls == TOperandClass::Stack && IsVariable(r[1].b) && CompleteMember(r[2], TOpcode::OpPushType) &&
           r[2].type && (r[2].type->base == TBaseType::S32 || r[2].type->base == TBaseType::U32) &&
           CompleteMember(r[3], TOpcode::OpAssign) && r[3].a.cls == TOperandClass::Stack &&
           r[3].a.slot == r[1].a.slot + 1 && IsVariable(r[3].b) && r[4].handler == uint8_t(THandler::Elements) &&
           r[4].opcode == uint8_t(TOpcode::OpSetPointer) && SameVariable(r[4].a, r[1].a) &&
           r[4].b.cls == TOperandClass::ElementByVar && !r[4].b.faultCode && r[4].b.number == r[1].a.number &&
           r[4].b.index == r[3].a.number && CompleteMember(r[5], TOpcode::OpPop) &&
           r[6].handler == uint8_t(THandler::Elements) && r[6].opcode == uint8_t(TOpcode::OpSetPointer) &&
           SameVariable(r[6].a, r[1].a) && r[6].b.cls == TOperandClass::Element && !r[6].b.faultCode &&
           r[6].b.number == r[1].a.number;
}

// Whether [r] is a complete assignment to such an element (a[i] := x) from anything but an element.
bool ElementWrite(const TRecord& r) {
    return r.opcode == uint8_t(TOpcode::OpAssign) && r.handler == uint8_t(detail::THandler::Elements) &&
           IndexedByVariable(r.a) && r.b.cls != TOperandClass::Element && r.b.cls != TOperandClass::ElementByVar;
}

// Marks the expression groups among the records [first, end) (THandler::Group): each as long as
// its members are complete instructions in a row that the group can run, cut behind its last
// complete part.
constexpr size_t GroupParts = 2;
void FuseGroups(TTranslatedCode& code, size_t first) {
    using detail::MaxGroupTemps;
    using detail::THandler;
    constexpr uint32_t NoTemps = 0x80000000; // a base no stack operand of a group lies just above
    auto& rs = code.records;
    size_t i = first;
    while (i < rs.size()) {
        uint32_t base = NoTemps;
        bool baseKnown = false;
        std::vector<uint32_t> slotsBefore; // stack slots named before the first temporary
        uint32_t depth = 0, most = 0, partDepth = 0;
        uint32_t groupBase = NoTemps, groupMost = 0; // as of the last complete part
        bool wrote = false; // the current part has written outside its temporaries
        std::vector<size_t> parts;
        std::vector<uint32_t> partMost; // the most temporaries alive at once in each part
        size_t partStart = i, done = i;
        // A member's operand: a live temporary, or anything the single instruction resolves.
        bool elements = false; // a member names an element other than one at an index variable
        auto operandFits = [&](const TRecordOperand& o) {
            elements = elements || o.cls == TOperandClass::Element ||
                       (o.cls == TOperandClass::ElementByVar && !IndexedByVariable(o));
            if (o.cls != TOperandClass::Stack)
                return o.cls != TOperandClass::MissingGlobal && o.cls != TOperandClass::Fault;
            if (!baseKnown) slotsBefore.push_back(o.slot);
            return o.slot - base >= MaxGroupTemps || o.slot - base < depth;
        };
        auto isTemp = [&](const TRecordOperand& o) {
            return o.cls == TOperandClass::Stack && baseKnown && o.slot - base < depth;
        };
        // A field of an array's element (b[i].x) reached through a pointer made for it above the live
        // temporaries, from the pointer's push at [j] to its pop: its one use reads it into a
        // temporary, works it into one, or writes a temporary into it. 0: none of these; 1: a read;
        // 2: a write.
        auto fieldMember = [&](size_t j) {
            if (depth == 0 || j + 8 >= rs.size() || !IsFieldReference(&rs[j])) return 0;
            const TRecord* const r = &rs[j];
            const TRecord& use = r[7];
            const TRecordOperand& pointer = r[1].a;
            if (pointer.slot != base + depth || use.start != r[6].end || r[8].start != use.end ||
                !IsPlain(r[8], TOpcode::OpPop) || isTemp(r[1].b) || isTemp(r[3].b) || !operandFits(r[1].b) ||
                !operandFits(r[3].b))
                return 0;
            if (IsPlain(use, TOpcode::OpAssign) && SameVariable(use.a, pointer) && isTemp(use.b)) return 2;
            const bool reads = (IsPlain(use, TOpcode::OpAssign) || IsPlain(use, TOpcode::OpCalc)) &&
                               SameVariable(use.b, pointer) && isTemp(use.a);
            return reads ? 1 : 0;
        };
        // An element at an index variable written (a[i] := x, ElementWrite) from a temporary, a
        // local variable, or an Integer, Cardinal or Boolean constant or global: what its bound
        // step takes. Not the last of an exchange through a variable (t := a[i]; a[i] := a[j];
        // a[j] := t), which ElementSwap does at once.
        auto storeFits = [&](size_t j) {
            const TRecord& m = rs[j];
            if (!ElementWrite(m)) return false;
            if (j > 0 && rs[j - 1].end == m.start && rs[j - 1].opcode == uint8_t(TOpcode::OpAssign) &&
                rs[j - 1].a.cls == TOperandClass::ElementByVar && rs[j - 1].b.cls == TOperandClass::ElementByVar)
                return false;
            auto scalar = [](const TQoVariant* v) {
                return v && (v->base == TBaseType::S32 || v->base == TBaseType::U32 || v->base == TBaseType::U8);
            };
            const TRecordOperand& x = m.b;
            if (x.cls == TOperandClass::Const) return scalar(x.constant);
            if (x.cls == TOperandClass::Global) return x.global && scalar(*x.global);
            return x.cls == TOperandClass::Stack;
        };
        for (size_t j = i; j < rs.size(); ++j) {
            const TRecord& m = rs[j];
            if (j > i && m.start != rs[j - 1].end) break;
            const TRecord* next = j + 1 < rs.size() && rs[j + 1].start == m.end ? &rs[j + 1] : nullptr;
            if (wrote && !IsPlain(m, TOpcode::OpPop)) break;
            // An element at an index variable plus or minus a constant (a[i + 1]) read into a
            // temporary or worked into one through a pointer made for it above the live temporaries.
            if (int32_t offset = 0; depth > 0 && j + 8 < rs.size() && detail::ElementAtOffset(&rs[j], offset) &&
                                    rs[j + 1].a.slot == base + depth && isTemp(rs[j + 7].a) && !isTemp(rs[j + 1].b) &&
                                    !isTemp(rs[j + 3].b) && operandFits(rs[j + 1].b) && operandFits(rs[j + 3].b)) {
                j += 8; // on behind the pointer's pop
                continue;
            }
            if (const int field = fieldMember(j)) {
                wrote = field == 2;
                j += 8; // on behind the pointer's pop
                continue;
            }
            bool fits = true;
            switch (static_cast<TOpcode>(m.opcode)) {
            case TOpcode::OpPushType: {
                fits = IsPlain(m, TOpcode::OpPushType) && m.type && depth < MaxGroupTemps &&
                       (m.type->base == TBaseType::S32 || m.type->base == TBaseType::Double ||
                        m.type->base == TBaseType::Extended || m.type->base == TBaseType::S64 ||
                        m.type->base == TBaseType::U8);
                if (!fits || baseKnown) break;
                // The first temporary: the first member behind the pushes in a row names the slot
                // of the last one, or, where a field's or an element's pointer is pushed behind
                // them (b[i].x, a[i + 1]), the pointer's slot lies just above them.
                auto pointerPush = [&](size_t at) {
                    int32_t offset;
                    return (at + 6 < rs.size() && IsFieldReference(&rs[at])) ||
                           (at + 8 < rs.size() && detail::ElementAtOffset(&rs[at], offset));
                };
                size_t k = j + 1;
                while (k < rs.size() && IsPlain(rs[k], TOpcode::OpPushType) && !pointerPush(k)) ++k;
                const bool field = pointerPush(k);
                const TRecord* named = k < rs.size() ? &rs[field ? k + 1 : k] : nullptr;
                fits = depth == 0 && named && named->a.cls == TOperandClass::Stack &&
                       (field || IsPlain(*named, TOpcode::OpAssign) || IsPlain(*named, TOpcode::OpCalc) ||
                        IsPlain(*named, TOpcode::OpCompare));
                if (!fits) break;
                base = named->a.slot - static_cast<uint32_t>(field ? k - j : k - 1 - j);
                for (uint32_t slot : slotsBefore) fits = fits && slot - base >= MaxGroupTemps;
                baseKnown = fits;
                break;
            }
            case TOpcode::OpPop: fits = IsPlain(m, TOpcode::OpPop) && depth > 0; break;
            case TOpcode::OpAssign:
            case TOpcode::OpCalc:
                fits = (IsPlain(m, TOpcode::OpAssign) || IsPlain(m, TOpcode::OpCalc) || storeFits(j)) &&
                       operandFits(m.a) && operandFits(m.b) &&
                       !(IsPlain(m, TOpcode::OpCalc) && next && IsPlain(*next, TOpcode::OpGoto));
                break;
            case TOpcode::OpCompare:
                // A comparison a jump tests at once stays with it (CompareBranch, ForStep).
                fits = IsPlain(m, TOpcode::OpCompare) && operandFits(m.a) && operandFits(m.b) && operandFits(m.c) &&
                       !(next && (IsPlain(*next, TOpcode::OpGotoIfTrue) || IsPlain(*next, TOpcode::OpGotoIfFalse)));
                break;
            case TOpcode::OpSetFlag: fits = IsPlain(m, TOpcode::OpSetFlag) && operandFits(m.a); break;
            case TOpcode::OpMinus:
            case TOpcode::OpBooleanNot: fits = IsPlain(m, static_cast<TOpcode>(m.opcode)) && operandFits(m.a); break;
            default: fits = false;
            }
            if (!fits) break;
            if (m.opcode == uint8_t(TOpcode::OpPushType)) {
                most = std::max(most, ++depth);
                partDepth = std::max(partDepth, depth);
            } else if (m.opcode == uint8_t(TOpcode::OpPop)) {
                --depth;
            } else if (m.opcode == uint8_t(TOpcode::OpSetFlag) || !isTemp(m.a)) {
                wrote = true;
            }
            if (depth == 0) {
                if (baseKnown) {
                    groupBase = base;
                    groupMost = most;
                }
                parts.push_back(partStart);
                partMost.push_back(partDepth);
                partDepth = 0;
                partStart = done = j + 1;
                wrote = false;
            }
        }
        if (done >= rs.size() && !parts.empty()) { // the record behind the group must exist
            done = parts.back();
            parts.pop_back();
            partMost.pop_back();
        }
        // A part with one temporary at a time is left to TempCalc and TempCompare, which do it
        // with less work: a part runs as a group only when a part from it on nests temporaries.
        // Parts in a row that name no element but ones at an index variable (a[i], read or
        // written as steps) run as a group too, unless the first works on a value just pushed
        // (TempCalc's).
        const bool afterPush = i > 0 && !IsPlain(rs[i], TOpcode::OpPushType) &&
                               IsPlain(rs[i - 1], TOpcode::OpPushType) && rs[i - 1].end == rs[i].start &&
                               TemporaryStarts(rs, i - 1);
        const bool inARow = !elements && !afterPush;
        bool nests = inARow && parts.size() >= GroupParts;
        for (size_t n = 0; n < parts.size(); ++n) nests = nests || partMost[n] >= 2;
        if (nests) {
            nests = false;
            for (size_t n = parts.size(); n-- > 0;) {
                const size_t p = parts[n];
                nests = nests || partMost[n] >= 2 || (inARow && parts.size() - n >= GroupParts);
                if (p >= done || !nests) continue;
                rs[p].handler = uint8_t(THandler::Group);
                rs[p].target = groupBase;
                rs[p].calcCount = static_cast<uint8_t>(groupMost);
                rs[p].targetIndex = static_cast<uint32_t>(done);
            }
        }
        i = done > i ? done : i + 1;
    }
    // A WHILE loop's test that is one comparison of variables and constants into a variable, its
    // branch right behind it, before a body that is one group up to the jump back to the test: the
    // comparison is a group of its own, so that the loop's rounds run bound (THandler::WhileRounds)
    // rather than the comparison and its branch as a pair.
    for (size_t c = first; c + 2 < rs.size(); ++c) {
        TRecord& test = rs[c];
        const TRecord& branch = rs[c + 1];
        const TRecord& body = rs[c + 2];
        auto operand = [](const TRecordOperand& o) { return IsVariable(o) || o.cls == TOperandClass::Const; };
        if (!IsPlain(test, TOpcode::OpCompare) ||
            (!IsPlain(branch, TOpcode::OpGotoIfFalse) && !IsPlain(branch, TOpcode::OpGotoIfTrue)) ||
            branch.start != test.end || body.start != branch.end || !IsVariable(test.a) ||
            !SameVariable(test.a, branch.a) || !operand(test.b) || !operand(test.c) ||
            body.handler != uint8_t(THandler::Group) || body.targetIndex >= rs.size())
            continue;
        const TRecord& back = rs[body.targetIndex];
        if (!IsPlain(back, TOpcode::OpGoto) || back.target != test.start || back.end != branch.target ||
            back.start != rs[body.targetIndex - 1].end)
            continue;
        test.handler = uint8_t(THandler::Group);
        test.target = NoTemps;
        test.calcCount = 0;
        test.targetIndex = static_cast<uint32_t>(c + 1);
    }
}

// Marks the calls of functions whose result pointer is made just before (THandler::CallResult):
// every member a complete instruction, next to the one before in the code. Such a call, or a
// plain OpCall, whose object is pushed just before it as a copy of a variable is a member call
// (THandler::ObjectCall).
void FuseCalls(std::vector<TRecord>& records, size_t first, const std::vector<std::unique_ptr<TQoProcRec>>& procs) {
    for (size_t i = first; i + 2 < records.size(); ++i) {
        const TRecord& setPointer = records[i + 1];
        const TRecord& call = records[i + 2];
        if (IsPlain(records[i], TOpcode::OpPushType) && records[i].type &&
            records[i].type->base == TBaseType::Pointer && IsPlain(setPointer, TOpcode::OpSetPointer) &&
            setPointer.start == records[i].end && setPointer.a.cls == TOperandClass::Stack &&
            IsPlain(call, TOpcode::OpCall) && call.start == setPointer.end)
            records[i].handler = uint8_t(detail::THandler::CallResult);
    }
    for (size_t i = first; i + 2 < records.size(); ++i) {
        TRecord& push = records[i];
        const TRecord& assign = records[i + 1];
        if (IsPlain(push, TOpcode::OpPushType) && push.type && push.type->base == TBaseType::ResourcePointer &&
            IsPlain(assign, TOpcode::OpAssign) && assign.start == push.end && assign.a.cls == TOperandClass::Stack &&
            IsVariable(assign.b) && assign.b.number != assign.a.number &&
            (records[i + 2].handler == uint8_t(detail::THandler::CallResult) ||
             IsPlain(records[i + 2], TOpcode::OpCall)) &&
            records[i + 2].start == assign.end) {
            push.handler = uint8_t(detail::THandler::ObjectCall);
            // A read helper's call whose two cells are popped right behind it: the read may skip
            // them (its count of the object and indexes kept in groupStep).
            push.tempUsed = records[i + 2].handler == uint8_t(detail::THandler::CallResult) &&
                            IsVariable(records[i + 3].b) && records[i + 3].a.slot == assign.a.slot + 1 &&
                            i + 7 < records.size() && IsPlain(records[i + 5], TOpcode::OpPop) &&
                            records[i + 5].start == records[i + 4].end && IsPlain(records[i + 6], TOpcode::OpPop) &&
                            records[i + 6].start == records[i + 5].end && records[i + 4].words[0] < procs.size() &&
                            procs[records[i + 4].words[0]] &&
                            (push.groupStep = DirectReadCount(*procs[records[i + 4].words[0]])) != 0;
            // Such a read into the String just below its indexes, which are popped right behind the
            // call's cells, and then measured by Length into the Integer below it (StringLength's
            // form for a temporary on top): the read takes the length at once (forDelta 1).
            const uint32_t indexes = push.groupStep - 1;
            const size_t length = i + 7 + indexes;
            bool measured = push.tempUsed && length + 5 < records.size() &&
                            records[i + 3].b.cls == TOperandClass::Stack &&
                            records[i + 3].b.slot + indexes + 1 == assign.a.slot;
            for (size_t k = i + 7; k < length && measured; ++k)
                measured = IsPlain(records[k], TOpcode::OpPop) && records[k].start == records[k - 1].end;
            push.forDelta = measured && records[length].handler == uint8_t(detail::THandler::StringLength) &&
                                    records[length].type->base == TBaseType::Pointer &&
                                    records[length].start == records[length - 1].end &&
                                    records[length + 1].a.slot == records[i + 3].b.slot + 1
                                ? 1
                                : 0;
        }
    }
    // An Integer pushed for such a read without indexes, which a calculation takes at once and pops
    // (THandler::ReadCalc): every member next to the one before in the code, a record behind them.
    for (size_t i = first; i + 10 < records.size(); ++i) {
        TRecord& push = records[i];
        const TRecord& read = records[i + 1];
        const TRecord& calc = records[i + 8];
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 9; ++k) inARow = inARow && records[k].start == records[k - 1].end;
        const uint32_t slot = read.tempUsed ? records[i + 2].a.slot - 1 : 0; // the new Integer's
        if (!inARow || !IsPlain(push, TOpcode::OpPushType) || !push.type || push.type->base != TBaseType::S32 ||
            read.handler != uint8_t(detail::THandler::ObjectCall) || !read.tempUsed || read.groupStep != 1 ||
            records[i + 4].b.cls != TOperandClass::Stack || records[i + 4].b.slot != slot ||
            !IsPlain(calc, TOpcode::OpCalc) || calc.op > LastCalcOperator || calc.b.cls != TOperandClass::Stack ||
            calc.b.slot != slot || !VariableBelow(calc.a, slot) || !IsPlain(records[i + 9], TOpcode::OpPop))
            continue;
        push.handler = uint8_t(detail::THandler::ReadCalc);
    }
}

// Whether records [i] to [i + 7] are a scan over an array (THandler::ElementScan): the element's
// comparison with its branch, the index stepped through a temporary, the jump back. Every member
// a complete instruction, each next to the one before in the code.
bool IsElementScan(const std::vector<TRecord>& rs, size_t i) {
    const TRecord& test = rs[i];
    auto complete = [](const TRecord& r, TOpcode op) {
        return r.opcode == uint8_t(op) && r.handler != uint8_t(detail::THandler::Slow);
    };
    if (test.handler != uint8_t(detail::THandler::ElementCompareBranch) || test.b.cls != TOperandClass::ElementByVar ||
        !test.b.elementVars || !IsVariable(test.a) ||
        !(IsVariable(test.c) || (test.c.cls == TOperandClass::Const && test.c.constant->base == TBaseType::S32)))
        return false;
    for (size_t k = i + 1; k <= i + 7; ++k)
        if (rs[k].start != rs[k - 1].end) return false;
    const uint32_t index = test.b.index; // the index variable's number
    const TRecord& push = rs[i + 2];
    const TRecord& load = rs[i + 3];
    const TRecord& step = rs[i + 4];
    const TRecord& store = rs[i + 5];
    if (!complete(push, TOpcode::OpPushType) || !push.type || push.type->base != TBaseType::S32 ||
        !complete(load, TOpcode::OpAssign) || load.a.cls != TOperandClass::Stack || !IsVariable(load.b) ||
        load.b.number != index || !complete(step, TOpcode::OpCalc) || !SameVariable(step.a, load.a) ||
        step.b.cls != TOperandClass::Const || step.b.constant->base != TBaseType::S32 ||
        (step.op != uint8_t(TCalcOperator::Add) && step.op != uint8_t(TCalcOperator::Subtract)) ||
        !complete(store, TOpcode::OpAssign) || !SameVariable(store.a, load.b) || !SameVariable(store.b, load.a) ||
        !complete(rs[i + 6], TOpcode::OpPop) || !complete(rs[i + 7], TOpcode::OpGoto) || rs[i + 7].target != test.start)
        return false;
    // The comparison's result is none of the other variables the rounds read or write.
    const uint32_t temp = load.a.number;
    return test.a.number != index && test.a.number != temp && test.a.number != test.b.number &&
           !(IsVariable(test.c) && test.c.number == temp) && test.b.number != temp && index != temp;
}

// Marks the records [first, end) that read or write an element directly when it is a bare packed
// value (ElementOps_p.h): assignments from and into an element, calculations into one or of an
// Integer variable by one, and the
// comparisons of CompareBranch pairs reading one. Members of the fused groups keep their handlers.
void MarkElementRecords(std::vector<TRecord>& records, size_t first) {
    using detail::THandler;
    auto direct = [](const TRecordOperand& o) { return o.elementVars != 0; };
    for (size_t i = first; i < records.size(); ++i) {
        TRecord& r = records[i];
        if (r.opcode == uint8_t(TOpcode::OpAssign) && r.handler == uint8_t(TOpcode::OpAssign) && IsVariable(r.a) &&
            direct(r.b))
            r.handler = uint8_t(THandler::ElementLoad);
        else if (r.opcode == uint8_t(TOpcode::OpAssign) && r.handler == uint8_t(THandler::Elements) && direct(r.a))
            r.handler = uint8_t(THandler::ElementStore);
        else if (r.opcode == uint8_t(TOpcode::OpCalc) && r.handler == uint8_t(THandler::Elements) && direct(r.a))
            r.handler = uint8_t(THandler::ElementCalc);
        else if (r.opcode == uint8_t(TOpcode::OpAssign) && r.handler == uint8_t(THandler::AssignCalc) &&
                 IsVariable(r.a) && direct(r.b))
            r.handler = uint8_t(THandler::ElementLoadCalc);
        else if (r.opcode == uint8_t(TOpcode::OpCalc) && r.handler == uint8_t(TOpcode::OpCalc) && IsVariable(r.a) &&
                 direct(r.b))
            r.handler = uint8_t(THandler::CalcByElement);
        else if (r.handler == uint8_t(THandler::CompareBranch) && (direct(r.b) || direct(r.c)))
            r.handler = uint8_t(THandler::ElementCompareBranch);
    }
    for (size_t i = first; i + 7 < records.size(); ++i)
        if (IsElementScan(records, i)) records[i].handler = uint8_t(THandler::ElementScan);
    // Exchanges through a variable: the element operands name their array and index variables.
    auto sameElement = [](const TRecordOperand& x, const TRecordOperand& y) {
        return x.cls == TOperandClass::ElementByVar && y.cls == TOperandClass::ElementByVar && x.elementVars &&
               x.elementVars == y.elementVars && x.number == y.number && x.index == y.index;
    };
    for (size_t i = first; i + 2 < records.size(); ++i) {
        TRecord& load = records[i];
        const TRecord& move = records[i + 1];
        const TRecord& store = records[i + 2];
        if (load.handler == uint8_t(THandler::ElementLoad) && move.handler == uint8_t(THandler::ElementStore) &&
            store.handler == uint8_t(THandler::ElementStore) && move.start == load.end && store.start == move.end &&
            sameElement(load.b, move.a) && sameElement(move.b, store.a) && move.b.number == load.b.number &&
            SameVariable(store.b, load.a) && load.a.number != load.b.index && load.a.number != move.b.index)
            load.handler = uint8_t(THandler::ElementSwap);
    }
    // An element read through a pointer made for it (assigned or worked into a variable), the
    // pointer and the index temporaries popped behind.
    for (size_t i = first; i + 3 < records.size(); ++i) {
        TRecord& point = records[i];
        const TRecord& popIndex = records[i + 1];
        const TRecord& read = records[i + 2];
        const TRecord& popPointer = records[i + 3];
        if (point.handler == uint8_t(THandler::Elements) && point.opcode == uint8_t(TOpcode::OpSetPointer) &&
            point.a.cls == TOperandClass::Stack && point.b.cls == TOperandClass::ElementByVar &&
            point.b.elementVars == (detail::ArrayStack | detail::IndexStack) && point.b.number == point.a.number &&
            point.b.indexSlot == point.a.slot + 1 && IsPlain(popIndex, TOpcode::OpPop) && popIndex.start == point.end &&
            (IsPlain(read, TOpcode::OpAssign) || IsPlain(read, TOpcode::OpCalc)) && read.start == popIndex.end &&
            (read.a.cls == TOperandClass::Global || read.a.cls == TOperandClass::Stack) &&
            SameVariable(read.b, point.a) && read.a.number != point.a.number && read.a.number != point.b.index &&
            IsPlain(popPointer, TOpcode::OpPop) && popPointer.start == read.end)
            point.handler = uint8_t(THandler::ElementRefLoad);
    }
    // The same read from its start: the pointer made and pointed at an array variable, the index
    // worked out in a Cardinal temporary just above it that none of its operands names.
    for (size_t i = first; i + 2 < records.size(); ++i) {
        TRecord& push = records[i];
        const TRecord& toArray = records[i + 1];
        const TRecord& index = records[i + 2];
        if (!IsPlain(push, TOpcode::OpPushType) || !push.type || push.type->base != TBaseType::Pointer ||
            !IsPlain(toArray, TOpcode::OpSetPointer) || toArray.start != push.end ||
            toArray.a.cls != TOperandClass::Stack ||
            (toArray.b.cls != TOperandClass::Global && toArray.b.cls != TOperandClass::Stack) ||
            index.handler != uint8_t(THandler::TempCalcWide) || index.type->base != TBaseType::U32 || index.tempUsed ||
            index.start != toArray.end)
            continue;
        const size_t read = i + 4 + index.calcCount;
        if (read >= records.size() || records[read].handler != uint8_t(THandler::ElementRefLoad) ||
            records[read].start != records[read - 1].end || records[read].a.number != toArray.a.number ||
            records[i + 3].a.number != toArray.a.number + 1)
            continue;
        bool named = false;
        for (size_t k = i + 3; k < read; ++k) named = named || Touches(records[k].b, toArray.a.number);
        if (!named) push.handler = uint8_t(THandler::ElementExpressionLoad);
    }
    // A field of an array's element reached through a pointer made for it (b[i].x).
    for (size_t i = first; i + 6 < records.size(); ++i) {
        TRecord* const r = &records[i];
        if (!IsFieldReference(r)) continue;
        r[0].handler = uint8_t(THandler::FieldRef);
        // The pointer's one use right behind, and its pop: the field read into a variable,
        // written from a variable or a constant, worked into a variable, or compared (either
        // side) with a variable or a constant into a variable.
        if (i + 8 >= records.size() || r[7].start != r[6].end || r[8].start != r[7].end ||
            !CompleteMember(r[8], TOpcode::OpPop))
            continue;
        const TRecordOperand& pointer = r[1].a;
        const bool read = IsVariable(r[7].a) && !SameVariable(r[7].a, pointer) && SameVariable(r[7].b, pointer);
        const bool written = SameVariable(r[7].a, pointer) && !SameVariable(r[7].b, pointer) &&
                             (IsVariable(r[7].b) || r[7].b.cls == TOperandClass::Const);
        auto other = [&](const TRecordOperand& o) {
            return !SameVariable(o, pointer) && (IsVariable(o) || o.cls == TOperandClass::Const);
        };
        const bool compared =
            IsVariable(r[7].a) && !SameVariable(r[7].a, pointer) &&
            ((SameVariable(r[7].b, pointer) && other(r[7].c)) || (SameVariable(r[7].c, pointer) && other(r[7].b)));
        r[0].tempUsed = (CompleteMember(r[7], TOpcode::OpAssign) && (read || written)) ||
                        (CompleteMember(r[7], TOpcode::OpCalc) && read) ||
                        (CompleteMember(r[7], TOpcode::OpCompare) && compared);
    }
    // The loop's Boolean pushed right before the scan and popped where the loop ends.
    for (size_t i = first; i + 9 < records.size(); ++i) {
        TRecord& push = records[i];
        const TRecord& test = records[i + 1];
        const TRecord& pop = records[i + 9];
        if (test.handler == uint8_t(THandler::ElementScan) && IsPlain(push, TOpcode::OpPushType) && push.type &&
            (push.type->base == TBaseType::U8 || push.type->base == TBaseType::S8) && push.end == test.start &&
            test.a.cls == TOperandClass::Stack && records[i + 2].target == pop.start &&
            pop.start == records[i + 8].end && IsPlain(pop, TOpcode::OpPop))
            push.handler = uint8_t(THandler::ElementScanLoop);
    }
}

// Marks the chains of CASE tests in records [first, end) (THandler::CaseJump): at least
// MinCaseTests CompareBranch pairs, each testing the same selector variable for equality with a
// constant into the same Boolean, the constants all Integers or all Chars, the branch out of each
// (OpGotoIfFalse) going to the next test; the head gets a table from selector value to arm when
// the constants lie close enough together. The tests themselves stay as they are, for the way back and for jumps into the chain.
void FuseCaseChains(TTranslatedCode& code, size_t first) {
    using detail::TCaseTable;
    using detail::THandler;
    constexpr size_t MinCaseTests = 4;
    auto& rs = code.records;
    // Whether [j] is a test of the chain: the selector the operand that is not a constant of [base].
    auto isTest = [&](size_t j, const TRecord* head, bool selectorLeft, TBaseType base) {
        if (j + 1 >= rs.size() || rs[j].handler != uint8_t(THandler::CompareBranch) ||
            rs[j].op != uint8_t(TCompareOperator::Equal) || !IsVariable(rs[j].a) ||
            rs[j + 1].opcode != uint8_t(TOpcode::OpGotoIfFalse) || rs[j + 1].start != rs[j].end ||
            rs[j + 1].target >= code.indexAt.size())
            return false;
        const TRecordOperand& selector = selectorLeft ? rs[j].b : rs[j].c;
        const TRecordOperand& constant = selectorLeft ? rs[j].c : rs[j].b;
        if (!IsVariable(selector) || SameVariable(selector, rs[j].a) || constant.cls != TOperandClass::Const ||
            constant.constant->base != base)
            return false;
        return !head || (SameVariable(rs[j].a, head->a) && SameVariable(selector, selectorLeft ? head->b : head->c));
    };
    std::vector<size_t> tests;
    for (size_t i = first; i < rs.size(); ++i) {
        const bool selectorLeft = rs[i].c.cls == TOperandClass::Const;
        const TRecordOperand& firstConstant = selectorLeft ? rs[i].c : rs[i].b;
        const TBaseType base =
            firstConstant.cls == TOperandClass::Const ? firstConstant.constant->base : TBaseType::S32;
        if ((base != TBaseType::S32 && base != TBaseType::Char) || !isTest(i, nullptr, selectorLeft, base)) continue;
        tests.assign(1, i);
        uint32_t next = code.indexAt[rs[i + 1].target];
        while (next != NoIndex && next > tests.back() + 1 && isTest(next, &rs[i], selectorLeft, base)) {
            tests.push_back(next);
            next = code.indexAt[rs[next + 1].target];
        }
        if (tests.size() < MinCaseTests || next == NoIndex) continue;
        auto valueOf = [&](size_t j) {
            const PQoVariant k = (selectorLeft ? rs[j].c : rs[j].b).constant;
            return base == TBaseType::Char ? int64_t(k->u8) : int64_t(k->s32);
        };
        int64_t low = valueOf(i), high = low;
        for (size_t j : tests) {
            low = std::min(low, valueOf(j));
            high = std::max(high, valueOf(j));
        }
        const int64_t size = high - low + 1;
        if (size > int64_t(4 * tests.size() + 16)) continue; // too sparse for a table
        const auto count = uint32_t(tests.size());
        const auto at = uint32_t(code.caseTables.size());
        std::vector<uint32_t>& t = code.caseTables;
        t.insert(t.end(), {uint32_t(int32_t(low)), uint32_t(size), count, selectorLeft ? 1u : 0u,
                           base == TBaseType::Char ? 1u : 0u});
        for (size_t j : tests) t.push_back(uint32_t(j + 2));
        t.push_back(next);
        const size_t entries = t.size();
        t.resize(entries + size_t(size), count);
        // The first test of a value decides, as the chain would.
        for (uint32_t k = count; k-- > 0;) t[entries + size_t(valueOf(tests[k]) - low)] = k;
        rs[i].handler = uint8_t(THandler::CaseJump);
        rs[i].groupStep = at;
        // CASE over an Integer variable: its copy into a new temporary (a TempCalc that keeps it)
        // and the tests' Boolean pushed right before the chain start it too.
        if (i >= first + 3) {
            TRecord& push = rs[i - 3];
            const TRecord& copy = rs[i - 2];
            const TRecord& result = rs[i - 1];
            const TRecordOperand& selector = selectorLeft ? rs[i].b : rs[i].c;
            if (push.handler == uint8_t(THandler::TempCalc) && push.type && push.type->base == TBaseType::S32 &&
                push.calcCount == 0 && !push.tempUsed && copy.opcode == uint8_t(TOpcode::OpAssign) &&
                copy.start == push.end && result.start == copy.end && rs[i].start == result.end &&
                IsPlain(result, TOpcode::OpPushType) && result.type && result.type->base == TBaseType::U8 &&
                copy.a.cls == TOperandClass::Stack && selector.cls == TOperandClass::Stack &&
                selector.slot == copy.a.slot && rs[i].a.cls == TOperandClass::Stack &&
                rs[i].a.slot == copy.a.slot + 1 && VariableBelow(copy.b, copy.a.slot)) {
                push.handler = uint8_t(THandler::CaseJump);
                push.groupStep = at;
            }
        }
        i = tests.back() + 1;
    }
}

// Marks the pairs of pops and the jumps to a return (THandler::PopPair, GotoReturn): every member
// a complete instruction, the second pop next to the first in the code. A pop that a jump lands on
// (the pops at a CASE's common end, which every arm but the last jumps to) starts a pair rather
// than closing the one before it. Last of the passes, since the others look for plain pops and
// jumps.
void FusePops(TTranslatedCode& code, size_t first) {
    using detail::THandler;
    auto& rs = code.records;
    std::vector<bool> landed(rs.size() - first, false);
    for (size_t j = first; j < rs.size(); ++j) {
        const TRecord& jump = rs[j];
        if (jump.opcode != uint8_t(TOpcode::OpGoto) && jump.opcode != uint8_t(TOpcode::OpGotoIfTrue) &&
            jump.opcode != uint8_t(TOpcode::OpGotoIfFalse) && jump.opcode != uint8_t(TOpcode::OpGotoIfFlag))
            continue;
        const uint32_t at = jump.target < code.indexAt.size() ? code.indexAt[jump.target] : NoIndex;
        if (at != NoIndex && at >= first && at < rs.size()) landed[at - first] = true;
    }
    auto landedOn = [&](size_t i) { return bool(landed[i - first]); };
    for (size_t i = first; i + 1 < rs.size(); ++i)
        if (IsPlain(rs[i], TOpcode::OpPop) && IsPlain(rs[i + 1], TOpcode::OpPop) && rs[i + 1].start == rs[i].end) {
            if (i + 2 < rs.size() && IsPlain(rs[i + 2], TOpcode::OpPop) && rs[i + 2].start == rs[i + 1].end &&
                !landedOn(i) && landedOn(i + 1))
                continue;
            rs[i++].handler = uint8_t(THandler::PopPair);
        }
    for (size_t i = first; i < rs.size(); ++i) {
        TRecord& jump = rs[i];
        if (!IsPlain(jump, TOpcode::OpGoto) || jump.target >= code.indexAt.size()) continue;
        const uint32_t ret = code.indexAt[jump.target];
        if (ret == NoIndex || !IsPlain(rs[ret], TOpcode::OpRet)) continue;
        jump.targetIndex = ret; // where RecordAt would find it
        jump.handler = uint8_t(THandler::GotoReturn);
    }
}

// Marks the pairs of records [first, end) whose second member runs straight behind the first
// (Translated_p.h). Both members must be complete instructions that the loop runs inline, next to
// each other in the code.
// Whether record [call] calls the standard library's StrGet (a string's character) among [procs].
bool CallsStrGet(const TRecord& call, const std::vector<std::unique_ptr<TQoProcRec>>& procs) {
    if (!IsPlain(call, TOpcode::OpCall) || call.words[0] >= procs.size()) return false;
    const TQoProcRec* proc = procs[call.words[0]].get();
    return proc && proc->external && proc->handler == DefProc && proc->extra1 == uintptr_t(TStdFunction::StrGet);
}

// Marks a string's character read into a variable at an index that is a variable or a constant
// (THandler::StringChar): OpPushType of an Integer and OpAssign of the index into it, OpPushType
// of a Pointer and OpSetPointer of it to the string, the same for the receiver of the result,
// OpCall of StrGet and the three OpPops (c := s[i]). Every member a complete instruction, next to
// the one before in the code.
void FuseStringChars(std::vector<TRecord>& rs, size_t first, const std::vector<std::unique_ptr<TQoProcRec>>& procs) {
    auto pushes = [](const TRecord& m, TBaseType base) {
        return IsPlain(m, TOpcode::OpPushType) && m.type && m.type->base == base;
    };
    for (size_t i = first; i + 10 < rs.size(); ++i) { // the record behind the members must exist
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 9; ++k) inARow = inARow && rs[k].start == rs[k - 1].end;
        const TRecord& index = rs[i + 1];
        const TRecord& text = rs[i + 3];
        const TRecord& receiver = rs[i + 5];
        auto value = [](const TRecordOperand& o) { return IsVariable(o) || o.cls == TOperandClass::Const; };
        const uint32_t slot = index.a.slot;
        auto at = [&](const TRecordOperand& o, uint32_t above) {
            return o.cls == TOperandClass::Stack && o.slot == slot + above;
        };
        // The string and the receiver are variables below the temporaries.
        auto below = [&](const TRecordOperand& o) {
            return o.cls == TOperandClass::Global || (o.cls == TOperandClass::Stack && o.slot - slot >= 3);
        };
        if (!inARow || !pushes(rs[i], TBaseType::S32) || !IsPlain(index, TOpcode::OpAssign) || !at(index.a, 0) ||
            !value(index.b) || (index.b.cls == TOperandClass::Stack && !below(index.b)) ||
            !pushes(rs[i + 2], TBaseType::Pointer) || !IsPlain(text, TOpcode::OpSetPointer) || !at(text.a, 1) ||
            !below(text.b) || !pushes(rs[i + 4], TBaseType::Pointer) || !IsPlain(receiver, TOpcode::OpSetPointer) ||
            !at(receiver.a, 2) || !below(receiver.b) || !CallsStrGet(rs[i + 6], procs) ||
            !IsPlain(rs[i + 7], TOpcode::OpPop) || !IsPlain(rs[i + 8], TOpcode::OpPop) ||
            !IsPlain(rs[i + 9], TOpcode::OpPop))
            continue;
        rs[i].handler = uint8_t(detail::THandler::StringChar);
        i += 9;
    }
}

// Marks a call of Length on a string variable whose result stays pushed (THandler::StringLength):
// OpPushType of an Integer for the result, OpPushType of a String and OpAssign of the variable into
// it, OpPushType of a Pointer and OpSetPointer of it to the result, OpCall of Length and two OpPops
// (as the end of FOR i := 1 TO Length(s) reads it); or, for a string that is a temporary on top of
// the stack, the last five of these. Every member a complete instruction, next to the one before
// in the code.
void FuseStringLengths(std::vector<TRecord>& rs, size_t first, const std::vector<std::unique_ptr<TQoProcRec>>& procs) {
    auto pushes = [](const TRecord& m, TBaseType base) {
        return IsPlain(m, TOpcode::OpPushType) && m.type && m.type->base == base;
    };
    auto callsLength = [&](const TRecord& call) {
        if (!IsPlain(call, TOpcode::OpCall) || call.words[0] >= procs.size()) return false;
        const TQoProcRec* proc = procs[call.words[0]].get();
        return proc && proc->external && proc->handler == DefProc && proc->extra1 == uintptr_t(TStdFunction::Length);
    };
    for (size_t i = first; i + 8 < rs.size(); ++i) { // the record behind the members must exist
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 7; ++k) inARow = inARow && rs[k].start == rs[k - 1].end;
        const TRecord& text = rs[i + 2];
        const TRecord& receiver = rs[i + 4];
        const uint32_t slot = receiver.b.slot; // the result's
        auto at = [&](const TRecordOperand& o, uint32_t above) {
            return o.cls == TOperandClass::Stack && o.slot == slot + above;
        };
        // The string is a variable below the temporaries.
        const bool below =
            text.b.cls == TOperandClass::Global || (text.b.cls == TOperandClass::Stack && text.b.slot - slot >= 3);
        if (!inARow || !pushes(rs[i], TBaseType::S32) || !pushes(rs[i + 1], TBaseType::String) ||
            !IsPlain(text, TOpcode::OpAssign) || !at(receiver.b, 0) || !at(text.a, 1) || !below ||
            !pushes(rs[i + 3], TBaseType::Pointer) || !IsPlain(receiver, TOpcode::OpSetPointer) || !at(receiver.a, 2) ||
            !callsLength(rs[i + 5]) || !IsPlain(rs[i + 6], TOpcode::OpPop) || !IsPlain(rs[i + 7], TOpcode::OpPop))
            continue;
        rs[i].handler = uint8_t(detail::THandler::StringLength);
        // The length compared at once and popped (the test of FOR i := 1 TO Length(s)): OpCompare of
        // an Integer variable or constant with it into a variable below the temporaries, then OpPop.
        if (i + 10 < rs.size() && rs[i + 8].start == rs[i + 7].end && rs[i + 9].start == rs[i + 8].end) {
            const TRecord& compare = rs[i + 8];
            auto other = [&](const TRecordOperand& o) {
                return VariableBelow(o, slot) ||
                       (o.cls == TOperandClass::Const && o.constant && o.constant->base == TBaseType::S32);
            };
            const bool leftTemp = at(compare.b, 0) && other(compare.c);
            const bool rightTemp = at(compare.c, 0) && other(compare.b);
            const bool into = VariableBelow(compare.a, slot);
            rs[i].tempUsed = IsPlain(compare, TOpcode::OpCompare) && compare.op <= LastCompareOperator && into &&
                             (leftTemp || rightTemp) && IsPlain(rs[i + 9], TOpcode::OpPop);
        }
        i += rs[i].tempUsed ? 9 : 7;
    }
    // The other form: the string is a temporary on top, which an expression just made (a function's
    // result), with the Integer that receives the length right below it.
    for (size_t i = first; i + 5 < rs.size(); ++i) {
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 4; ++k) inARow = inARow && rs[k].start == rs[k - 1].end;
        const TRecord& receiver = rs[i + 1];
        if (inARow && pushes(rs[i], TBaseType::Pointer) && IsPlain(receiver, TOpcode::OpSetPointer) &&
            receiver.a.cls == TOperandClass::Stack && receiver.b.cls == TOperandClass::Stack && receiver.a.slot >= 2 &&
            receiver.b.slot == receiver.a.slot - 2 && callsLength(rs[i + 2]) && IsPlain(rs[i + 3], TOpcode::OpPop) &&
            IsPlain(rs[i + 4], TOpcode::OpPop)) {
            rs[i].handler = uint8_t(detail::THandler::StringLength);
            i += 4;
        }
    }
}

// Whether temporary [temp], which record [at] adds to, is a String pushed and loaded from
// [variable] not far before it (OpPushType of a String, then OpAssign temp := variable).
bool LoadedString(const std::vector<TRecord>& rs, size_t first, size_t at, const TRecordOperand& temp,
                  const TRecordOperand& variable) {
    constexpr size_t Reach = 64; // an expression's records between the load and the addition
    for (size_t j = at; j > first + 1 && at - j < Reach;) {
        --j;
        const TRecord& load = rs[j];
        if (load.opcode != uint8_t(TOpcode::OpAssign) || !SameVariable(load.a, temp)) continue;
        const TRecord& push = rs[j - 1];
        return SameVariable(load.b, variable) && push.opcode == uint8_t(TOpcode::OpPushType) && push.type &&
               push.type->base == TBaseType::String;
    }
    return false;
}

// Marks the last addition to a temporary that is then assigned to a variable and popped
// (THandler::StringAppend): OpCalc add into a cell of the frame, OpAssign of that cell to a
// variable below it and OpPop (s := s + x, the temporary loaded from s before); when x is a
// temporary just above, its OpPop comes between the first two. Every member a complete
// instruction, next to the one before in the code.
void FuseStringAppends(std::vector<TRecord>& rs, size_t first) {
    for (size_t i = first; i + 3 < rs.size(); ++i) { // the record behind the members must exist
        const TRecord& calc = rs[i];
        const bool popsAdded =
            IsPlain(rs[i + 1], TOpcode::OpPop) && calc.b.cls == TOperandClass::Stack && calc.b.slot == calc.a.slot + 1;
        if (popsAdded && i + 4 >= rs.size()) continue;
        const TRecord& store = rs[i + 1 + popsAdded];
        const TRecord& pop = rs[i + 2 + popsAdded];
        bool inARow = true;
        for (size_t k = i + 1; k <= i + 2 + popsAdded; ++k) inARow = inARow && rs[k].start == rs[k - 1].end;
        if (!inARow || !IsPlain(calc, TOpcode::OpCalc) || calc.op != uint8_t(TCalcOperator::Add) ||
            calc.a.cls != TOperandClass::Stack || !IsPlain(store, TOpcode::OpAssign) ||
            !SameVariable(store.b, calc.a) || !IsPlain(pop, TOpcode::OpPop))
            continue;
        if (!VariableBelow(store.a, calc.a.slot)) continue;
        if (!LoadedString(rs, first, i, calc.a, store.a)) continue; // a sum of numbers stays with the groups
        rs[i].handler = uint8_t(detail::THandler::StringAppend);
        i += 2 + popsAdded;
    }
}

// The value of [x] and, or, xor [y] ([op] one of those operators) for two Booleans.
bool CombineTruth(bool x, bool y, uint8_t op) {
    return op == uint8_t(TCalcOperator::And) ? x && y : op == uint8_t(TCalcOperator::Or) ? x || y : x != y;
}

// A condition chain's steps made lighter, each doing what the steps it replaces did: a comparison
// of a variable with a Char or Integer constant keeps the constant's value in its step; a new
// temporary's clearing goes where a step writes it before anything reads it; a comparison into a
// temporary that only the and, or, xor behind it reads takes that in; comparisons of one Char
// variable in a row become one test against a set of Chars; the IF's flag reads the byte a move
// before it copies, and takes in a not before it.
void TightenChain(std::vector<detail::TChainStep>& steps, const std::vector<TRecord>& rs,
                  std::vector<uint64_t>& charSets) {
    using detail::TChainStep;
    auto constantOf = [](const TRecordOperand& o) {
        return o.cls == TOperandClass::Const && o.constant &&
               (o.constant->base == TBaseType::Char || o.constant->base == TBaseType::S32);
    };
    for (TChainStep& step : steps) {
        if (step.kind != TChainStep::Compare) continue;
        const TRecord& m = rs[step.record];
        const bool left = IsVariable(m.b) && constantOf(m.c);
        if (!left && !(IsVariable(m.c) && constantOf(m.b))) continue;
        const PQoVariant k = left ? m.c.constant : m.b.constant;
        step.kind = TChainStep::CompareConst;
        step.u = left ? 1 : 0;
        step.constBase = k->base;
        // The values for which value op k holds, the constant on the right: one range of the
        // type's, or all of them but one; a test that never holds is the whole range negated.
        const bool chars = k->base == TBaseType::Char;
        const int64_t lowest = chars ? 0 : INT32_MIN, highest = chars ? 255 : INT32_MAX;
        const int64_t value = chars ? k->u8 : k->s32;
        uint8_t op = step.op;
        if (!left) {
            switch (static_cast<TCompareOperator>(op)) {
            case TCompareOperator::GreaterEqual: op = uint8_t(TCompareOperator::LessEqual); break;
            case TCompareOperator::LessEqual: op = uint8_t(TCompareOperator::GreaterEqual); break;
            case TCompareOperator::Greater: op = uint8_t(TCompareOperator::Less); break;
            case TCompareOperator::Less: op = uint8_t(TCompareOperator::Greater); break;
            default: break;
            }
        }
        int64_t low = value, high = value;
        step.negate = false;
        switch (static_cast<TCompareOperator>(op)) {
        case TCompareOperator::GreaterEqual: high = highest; break;
        case TCompareOperator::LessEqual: low = lowest; break;
        case TCompareOperator::Greater: low = value + 1, high = highest; break;
        case TCompareOperator::Less: low = lowest, high = value - 1; break;
        case TCompareOperator::NotEqual: step.negate = true; break;
        case TCompareOperator::Equal: break;
        }
        if (low > high) { // > the highest, < the lowest
            low = lowest;
            high = highest;
            step.negate = true;
        }
        step.constant = static_cast<uint32_t>(low);
        step.span = static_cast<uint32_t>(high - low);
    }
    auto comparison = [](const TChainStep& s) {
        return s.kind == TChainStep::Compare || s.kind == TChainStep::CompareConst;
    };
    // Whether byte [x] is read by a step from [from] on before it is written anew.
    auto readLater = [&](size_t from, uint8_t x) {
        for (size_t k = from; k < steps.size(); ++k) {
            const TChainStep& s = steps[k];
            switch (s.kind) {
            case TChainStep::Clear:
            case TChainStep::Load:
            case TChainStep::FieldCompare:
            case TChainStep::CharSet:
                if (s.t == x) return false;
                break;
            case TChainStep::Compare:
            case TChainStep::CompareConst:
                if (s.t == x) return s.combine != TChainStep::NoCombine;
                break;
            case TChainStep::Move:
                if (s.u == x) return true;
                if (s.t == x) return false;
                break;
            case TChainStep::Combine:
                if (s.t == x || s.u == x) return true;
                break;
            case TChainStep::Not:
            case TChainStep::CombineValue:
            case TChainStep::Flag:
                if (s.t == x) return true;
                break;
            case TChainStep::Branch:
            case TChainStep::Store:
            case TChainStep::Own: return x == detail::MaxChainTemps; // the chain's variable's byte
            }
        }
        return false;
    };
    std::vector<TChainStep> tight;
    tight.reserve(steps.size());
    for (size_t k = 0; k < steps.size(); ++k) {
        const TChainStep& s = steps[k];
        if (s.kind == TChainStep::Clear && !readLater(k + 1, s.t)) continue; // written before it is read
        if (comparison(s) && s.combine == TChainStep::NoCombine && s.t != detail::MaxChainTemps &&
            k + 1 < steps.size() && steps[k + 1].kind == TChainStep::Combine && steps[k + 1].u == s.t &&
            steps[k + 1].t != s.t && !readLater(k + 2, s.t)) {
            TChainStep joined = s;
            joined.t = steps[k + 1].t;
            joined.combine = steps[k + 1].op;
            tight.push_back(joined);
            ++k;
            continue;
        }
        tight.push_back(s);
    }
    // Comparisons of one Char variable with Char constants in a row, the first writing its
    // temporary and each further one taken into it by and, or, xor: one test of the variable
    // against the set of the values for which the run holds.
    auto charVariable = [&](const TChainStep& s) -> const TRecordOperand* {
        if (s.kind != TChainStep::CompareConst || s.constBase != TBaseType::Char) return nullptr;
        const TRecord& m = rs[s.record];
        return s.u ? &m.b : &m.c;
    };
    auto holds = [](const TChainStep& s, uint32_t x) { return (x - s.constant <= s.span) != s.negate; };
    steps.clear();
    for (size_t k = 0; k < tight.size(); ++k) {
        const TChainStep& s = tight[k];
        const TRecordOperand* const variable = s.combine == TChainStep::NoCombine ? charVariable(s) : nullptr;
        size_t last = k;
        while (variable && last + 1 < tight.size() && tight[last + 1].t == s.t &&
               tight[last + 1].combine != TChainStep::NoCombine && charVariable(tight[last + 1]) &&
               SameVariable(*charVariable(tight[last + 1]), *variable))
            ++last;
        if (last == k) {
            steps.push_back(s);
            continue;
        }
        uint64_t set[4] = {};
        for (uint32_t x = 0; x < 256; ++x) {
            bool in = holds(s, x);
            for (size_t j = k + 1; j <= last; ++j) in = CombineTruth(in, holds(tight[j], x), tight[j].combine);
            if (in) set[x >> 6] |= uint64_t(1) << (x & 63);
        }
        TChainStep joined = s;
        joined.kind = TChainStep::CharSet;
        joined.constant = static_cast<uint32_t>(charSets.size());
        charSets.insert(charSets.end(), std::begin(set), std::end(set));
        steps.push_back(joined);
        k = last;
    }
    // The last step's flag taken from the byte a move copies into its temporary, or negated where
    // a not works it just before.
    while (steps.size() >= 2 && steps.back().kind == TChainStep::Flag) {
        TChainStep& flag = steps.back();
        const TChainStep& before = steps[steps.size() - 2];
        if (before.t != flag.t || before.t == detail::MaxChainTemps) break;
        if (before.kind == TChainStep::Move)
            flag.t = before.u;
        else if (before.kind == TChainStep::Not)
            flag.op = flag.op == uint8_t(TSetFlagMode::IfNonZero) ? uint8_t(TSetFlagMode::IfZero)
                                                                  : uint8_t(TSetFlagMode::IfNonZero);
        else
            break;
        steps.erase(steps.end() - 2);
    }
    if (!steps.empty() && steps.back().kind == TChainStep::Flag)
        steps.back().negate = steps.back().op != uint8_t(TSetFlagMode::IfNonZero);
}

// Marks the conditions worked out at once among records [first, end) (THandler::ConditionChain):
// members in a row on Boolean temporaries and at most one Boolean variable (the chain's own),
// each value they read a temporary, that variable, or another variable or a constant. A chain
// starts at OpPushType of a Boolean or at a member writing its variable (b := (x < y) or ...), and
// ends with OpSetFlag on a temporary, the OpPops of the rest and OpGotoIfFlag (an IF's test), or
// where its variable has been written and no temporary lives. For [loops], the variable is the
// loop's Boolean just below the temporaries, and the chain ends at OpGotoIfFalse or OpGotoIfTrue
// on it with every temporary popped (the test of a WHILE or a REPEAT loop). A lone comparison is
// left to TempCompare; the groups WhileRounds runs (a loop's test and body) stay with it.
void FuseConditions(TTranslatedCode& code, size_t first, bool loops) {
    using detail::MaxChainTemps;
    using detail::TChainStep;
    constexpr uint8_t OwnByte = MaxChainTemps; // the byte of the chain's variable
    auto& rs = code.records;
    auto boolean = [](const TRecord& m) {
        return m.opcode == uint8_t(TOpcode::OpPushType) && m.type && m.type->base == TBaseType::U8;
    };
    // A member of a loop's test may already be fused with its neighbours: it is taken as its
    // instruction, which its record still completes on its own.
    auto complete = [&](const TRecord& m) {
        return loops ? m.handler != uint8_t(detail::THandler::Slow) && m.faultField == detail::NoFault &&
                           !m.unknownOpcode && !m.noOpcode
                     : m.handler == m.opcode;
    };
    // The slot of the first of the temporaries pushed in a row from record [push]: the first
    // member behind them names the slot of the last one.
    auto baseFrom = [&](size_t push, uint32_t& base) {
        size_t k = push + 1;
        while (k < rs.size() && rs[k].start == rs[k - 1].end && rs[k].opcode == uint8_t(TOpcode::OpPushType)) ++k;
        if (k >= rs.size() || rs[k].start != rs[k - 1].end || rs[k].a.cls != TOperandClass::Stack) return false;
        base = rs[k].a.slot - static_cast<uint32_t>(k - 1 - push);
        return true;
    };
    std::vector<bool> whileTests;
    if (loops) {
        whileTests.assign(rs.size(), false);
        for (size_t g = first; g < rs.size(); ++g) {
            if (rs[g].handler != uint8_t(detail::THandler::WhileRounds)) continue;
            // Its test's group and its body's, whose records it reads.
            const size_t test = rs[g].targetIndex;
            whileTests[test] = true;
            whileTests[rs[test].targetIndex + 1] = true;
        }
    }
    for (size_t i = first; i < rs.size(); ++i) {
        const TRecord& head = rs[i];
        if (!complete(head) || (loops && (whileTests[i] || (head.handler != head.opcode &&
                                                            head.handler != uint8_t(detail::THandler::Group)))))
            continue;
        uint32_t base = 0;
        bool baseKnown = false;
        const TRecordOperand* own = nullptr; // the chain's variable, as a member writes it
        const bool writes = head.opcode == uint8_t(TOpcode::OpCompare) || head.opcode == uint8_t(TOpcode::OpAssign);
        if (boolean(head)) {
            if (!baseFrom(i, base)) continue;
            baseKnown = true;
        } else if (loops && writes && head.a.cls == TOperandClass::Stack) {
            base = head.a.slot + 1;
            baseKnown = true;
        } else if (!loops && writes && IsVariable(head.a)) {
            own = &head.a;
        } else {
            continue;
        }
        auto isOwn = [&](const TRecordOperand& o) {
            if (loops) return baseKnown && o.cls == TOperandClass::Stack && o.slot == base - 1;
            return own && SameVariable(o, *own);
        };
        std::vector<TChainStep> steps;
        std::vector<const TRecordOperand*> values; // the variables and constants read
        uint32_t depth = 0, most = 0;
        bool flagged = false, lone = true;
        size_t end = 0;
        size_t ownStep = NoIndex; // the first step writing the chain's variable
        size_t stepsAtRest = 0, lastAtRest = 0; // the steps up to the last member with no temporary alive
        auto temp = [&](const TRecordOperand& o, uint8_t& t) {
            if (isOwn(o)) {
                t = OwnByte;
                return true;
            }
            if (!baseKnown || o.cls != TOperandClass::Stack || o.slot - base >= depth) return false;
            t = static_cast<uint8_t>(o.slot - base);
            return true;
        };
        auto value = [&](const TRecordOperand& o) {
            if (o.cls != TOperandClass::Global && o.cls != TOperandClass::Stack && o.cls != TOperandClass::Const)
                return false;
            values.push_back(&o);
            return true;
        };
        // A field of an array's element compared with a variable or a constant into a temporary
        // (b[i].x < 0): the records from the pointer's push to its pop behind the comparison, as one
        // step on the field FieldRef's members would point at.
        auto fieldCompare = [&](size_t j, TChainStep& step) {
            if (j + 8 >= rs.size() || !baseKnown || flagged || !IsFieldReference(&rs[j])) return false;
            const TRecord* const r = &rs[j];
            const TRecordOperand& pointer = r[1].a;
            const TRecord& use = r[7];
            if (pointer.slot != base + depth || use.start != r[6].end || r[8].start != use.end || !complete(use) ||
                !complete(r[8]) || use.opcode != uint8_t(TOpcode::OpCompare) ||
                r[8].opcode != uint8_t(TOpcode::OpPop) || use.op > LastCompareOperator)
                return false;
            const bool left = SameVariable(use.b, pointer);
            const TRecordOperand& other = left ? use.c : use.b;
            if ((!left && !SameVariable(use.c, pointer)) || SameVariable(other, pointer) || !temp(use.a, step.t) ||
                !value(other) || !value(r[1].b) || !value(r[3].b))
                return false;
            step.kind = TChainStep::FieldCompare;
            step.op = use.op;
            step.u = left ? 1 : 0;
            return true;
        };
        for (size_t j = i; j < rs.size() && !end; ++j) {
            const TRecord& m = rs[j];
            if ((j > i && m.start != rs[j - 1].end) || !complete(m)) break;
            TChainStep step;
            step.record = static_cast<uint32_t>(j);
            step.op = m.op;
            bool fits = false;
            switch (static_cast<TOpcode>(m.opcode)) {
            case TOpcode::OpPushType:
                if (fieldCompare(j, step)) {
                    fits = true;
                    j += 8; // on behind the pointer's pop
                    break;
                }
                if (!baseKnown) baseKnown = baseFrom(j, base);
                fits = baseKnown && !flagged && boolean(m) && depth < MaxChainTemps;
                step.kind = TChainStep::Clear;
                step.t = static_cast<uint8_t>(depth++);
                most = std::max(most, depth);
                break;
            case TOpcode::OpPop:
                fits = depth > 0;
                --depth;
                if (fits && depth == 0 && (flagged || loops)) {
                    const TRecord* branch = j + 1 < rs.size() && rs[j + 1].start == m.end ? &rs[j + 1] : nullptr;
                    if (flagged) {
                        fits = branch && IsPlain(*branch, TOpcode::OpGotoIfFlag);
                        end = j + 1;
                    } else if (branch && ownStep != NoIndex &&
                               (IsPlain(*branch, TOpcode::OpGotoIfFalse) || IsPlain(*branch, TOpcode::OpGotoIfTrue)) &&
                               isOwn(branch->a)) {
                        step.kind = TChainStep::Branch;
                        step.record = static_cast<uint32_t>(j + 1);
                        steps.push_back(step);
                        end = j + 1;
                    }
                }
                if (!fits) break;
                if (depth == 0) {
                    stepsAtRest = steps.size();
                    lastAtRest = j;
                }
                continue; // nothing to do on the bytes
            case TOpcode::OpCompare:
                step.kind = TChainStep::Compare;
                fits = !flagged && temp(m.a, step.t) && m.op <= LastCompareOperator && value(m.b) && value(m.c);
                break;
            case TOpcode::OpAssign:
                fits = !flagged && temp(m.a, step.t);
                lone = false;
                if (temp(m.b, step.u))
                    step.kind = TChainStep::Move;
                else {
                    step.kind = TChainStep::Load;
                    fits = fits && value(m.b);
                }
                break;
            case TOpcode::OpBooleanNot:
                step.kind = TChainStep::Not;
                fits = !flagged && temp(m.a, step.t);
                lone = false;
                break;
            case TOpcode::OpCalc:
                fits = !flagged && temp(m.a, step.t) && m.op >= uint8_t(TCalcOperator::And) &&
                       m.op <= uint8_t(TCalcOperator::Xor);
                lone = false;
                if (temp(m.b, step.u))
                    step.kind = TChainStep::Combine;
                else {
                    step.kind = TChainStep::CombineValue;
                    fits = fits && value(m.b);
                }
                break;
            case TOpcode::OpSetFlag:
                step.kind = TChainStep::Flag;
                fits = !loops && !flagged && temp(m.a, step.t) && step.t != OwnByte;
                flagged = true;
                break;
            default: break;
            }
            if (!fits) break;
            if (step.t == OwnByte && step.kind != TChainStep::Flag && ownStep == NoIndex) ownStep = steps.size();
            steps.push_back(step);
            if (depth == 0 && !flagged) {
                stepsAtRest = steps.size();
                lastAtRest = j;
            }
        }
        const bool branchesOn = // a loop's test, left to the groups and the loops' pass
            lastAtRest + 1 < rs.size() && (rs[lastAtRest + 1].opcode == uint8_t(TOpcode::OpGotoIfFalse) ||
                                           rs[lastAtRest + 1].opcode == uint8_t(TOpcode::OpGotoIfTrue));
        if (!end && own && ownStep != NoIndex && ownStep < stepsAtRest && lastAtRest > i && !branchesOn &&
            lastAtRest + 1 < rs.size()) {
            // A Boolean worked out into a variable: the chain ends behind the last member that
            // leaves no temporary alive.
            steps.resize(stepsAtRest);
            TChainStep store;
            store.kind = TChainStep::Store;
            store.record = static_cast<uint32_t>(lastAtRest);
            steps.push_back(store);
            end = lastAtRest;
        }
        // A read of a stack cell that the temporaries would be, or of the chain's variable as a
        // value: not a chain's.
        for (const TRecordOperand* o : values)
            if ((baseKnown && o->cls == TOperandClass::Stack && o->slot - base < most) || isOwn(*o)) end = 0;
        if (own && own->cls == TOperandClass::Stack && own->slot - base < most) end = 0; // a temporary's cell
        // The IF's body when it is one Integer variable worked out with an Integer constant and
        // stored back (n := n + 1), which the jump skips: OpPushType of an Integer, OpAssign of the
        // variable into the new cell, OpCalc on it, OpAssign of it to the variable and OpPop.
        bool body = false;
        if (end && steps.back().kind == TChainStep::Flag && end + 6 < rs.size()) {
            const TRecord* const b = &rs[end + 1];
            bool inARow = b[0].start == rs[end].end;
            for (size_t k = 1; k < 5; ++k) inARow = inARow && b[k].start == b[k - 1].end;
            body = inARow && rs[end].target == b[4].end && IsPlain(b[0], TOpcode::OpPushType) && b[0].type &&
                   b[0].type->base == TBaseType::S32 && IsPlain(b[1], TOpcode::OpAssign) &&
                   b[1].a.cls == TOperandClass::Stack && VariableBelow(b[1].b, b[1].a.slot) &&
                   IsPlain(b[2], TOpcode::OpCalc) && SameVariable(b[2].a, b[1].a) && b[2].op <= LastCalcOperator &&
                   b[2].b.cls == TOperandClass::Const && b[2].b.constant && b[2].b.constant->base == TBaseType::S32 &&
                   IsPlain(b[3], TOpcode::OpAssign) && SameVariable(b[3].a, b[1].b) && SameVariable(b[3].b, b[1].a) &&
                   IsPlain(b[4], TOpcode::OpPop);
        }
        if (!end || !baseKnown || most == 0 || (lone && steps.size() == 3 && !body)) continue;
        if (steps.back().kind == TChainStep::Flag) {
            steps.back().record = static_cast<uint32_t>(end); // on at OpGotoIfFlag
            steps.back().u = body ? 1 : 0;
        }
        TRecord& chain = rs[i];
        chain.handler = uint8_t(detail::THandler::ConditionChain);
        chain.groupStep = static_cast<uint32_t>(code.chainSteps.size());
        chain.target = base;
        chain.calcCount = static_cast<uint8_t>(most);
        if (ownStep != NoIndex) {
            // The variable's cell is found first, from the member that writes it first.
            TChainStep found;
            found.kind = TChainStep::Own;
            found.record = steps[ownStep].record;
            code.chainSteps.push_back(found);
        }
        TightenChain(steps, rs, code.charSets);
        code.chainSteps.insert(code.chainSteps.end(), steps.begin(), steps.end());
        i = end;
    }
}

// Which way the step [step] of a counted loop (adding the Integer constant 1 to the loop's
// variable or taking it away) goes along with the loop's test of operator [test] (<= going up, >=
// going down): +1 up, -1 down, 0 neither.
int8_t ForStepDelta(const TRecord& step, uint8_t test) {
    if (step.b.cls != TOperandClass::Const || step.b.constant->base != TBaseType::S32 || step.b.constant->s32 != 1)
        return 0;
    if (step.op == uint8_t(TCalcOperator::Add) && test == uint8_t(TCompareOperator::LessEqual)) return 1;
    if (step.op == uint8_t(TCalcOperator::Subtract) && test == uint8_t(TCompareOperator::GreaterEqual)) return -1;
    return 0;
}

void FusePairs(TTranslatedCode& code, size_t first, const std::vector<std::unique_ptr<TQoProcRec>>& procs) {
    using detail::THandler;
    FuseStringChars(code.records, first, procs);
    FuseStringLengths(code.records, first, procs);
    FuseStringAppends(code.records, first); // before the groups, which would take the addition
    FuseConditions(code, first, false);
    FuseGroups(code, first);
    FuseTemporaries(code, first);
    FuseCalls(code.records, first, procs);
    for (size_t i = first; i + 1 < code.records.size(); ++i) {
        TRecord& r = code.records[i];
        const TRecord& n = code.records[i + 1];
        if (n.start != r.end) continue;
        if (IsPlain(r, TOpcode::OpCompare) &&
            (IsPlain(n, TOpcode::OpGotoIfTrue) || IsPlain(n, TOpcode::OpGotoIfFalse)) && SameVariable(r.a, n.a))
            r.handler = uint8_t(THandler::CompareBranch);
        else if (IsPlain(r, TOpcode::OpCalc) && IsPlain(n, TOpcode::OpGoto))
            r.handler = uint8_t(THandler::CalcGoto);
        else if (IsPlain(r, TOpcode::OpAssign) && IsPlain(n, TOpcode::OpCalc) && SameVariable(r.a, n.a))
            r.handler = uint8_t(THandler::AssignCalc);
    }
    // A FOR step: CompareBranch, CalcGoto back to a CompareBranch with the same operands, both
    // branches to the same place.
    auto sameOperand = [](const TRecordOperand& x, const TRecordOperand& y) {
        if (x.cls == TOperandClass::Const && y.cls == TOperandClass::Const)
            return x.constant->base == TBaseType::S32 && y.constant->base == TBaseType::S32 &&
                   x.constant->s32 == y.constant->s32;
        return SameVariable(x, y);
    };
    for (size_t i = first; i + 3 < code.records.size(); ++i) {
        TRecord& test = code.records[i];
        TRecord& step = code.records[i + 2];
        TRecord& back = code.records[i + 3];
        if (test.handler != uint8_t(THandler::CompareBranch) || step.handler != uint8_t(THandler::CalcGoto) ||
            code.records[i + 1].end != step.start || back.target >= code.indexAt.size())
            continue;
        const uint32_t top = code.indexAt[back.target];
        if (top == NoIndex || top + 1 >= code.records.size() ||
            code.records[top].handler != uint8_t(THandler::CompareBranch))
            continue;
        const TRecord& topTest = code.records[top];
        if (!SameVariable(topTest.a, test.a) || !SameVariable(topTest.b, test.b) || !sameOperand(topTest.c, test.c) ||
            !SameVariable(step.a, test.b) || step.b.cls != TOperandClass::Const ||
            code.records[top + 1].target != code.records[i + 1].target ||
            code.records[top + 1].opcode != uint8_t(TOpcode::OpGotoIfFalse) ||
            code.records[i + 1].opcode != uint8_t(TOpcode::OpGotoIfFalse))
            continue;
        back.targetIndex = top; // where RecordAt would find it
        test.handler = uint8_t(THandler::ForStep);
        const int8_t delta = ForStepDelta(step, topTest.op);
        if (IsVariable(test.a) && IsVariable(test.b) &&
            (IsVariable(test.c) || (test.c.cls == TOperandClass::Const && test.c.constant->base == TBaseType::S32)) &&
            test.op == uint8_t(TCompareOperator::NotEqual) && delta != 0)
            test.forDelta = delta;
    }
    // A FOR step whose end is an expression v op k (THandler::ForStepToExpression): the same
    // shape with TempCalcCompare members in place of each test's OpCompare.
    auto endOf = [](const TRecord* test, const TRecord* other) {
        const TRecord& assign = test[1];
        const TRecord& calc = test[2];
        const TRecord& compare = test[3];
        const bool tempRight = compare.c.cls == TOperandClass::Stack && compare.c.number == assign.a.number;
        if (!tempRight || !IsVariable(assign.b) || calc.b.cls != TOperandClass::Const ||
            calc.b.constant->base != TBaseType::S32 ||
            (calc.op != uint8_t(TCalcOperator::Add) && calc.op != uint8_t(TCalcOperator::Subtract) &&
             calc.op != uint8_t(TCalcOperator::Multiply)) ||
            !IsVariable(compare.b) || !IsPlain(test[5], TOpcode::OpGotoIfFalse) || test[5].start != test[4].end ||
            !SameVariable(test[5].a, compare.a))
            return false;
        return !other ||
               (SameVariable(other[1].b, assign.b) && other[1].a.number == assign.a.number && other[2].op == calc.op &&
                other[2].b.cls == TOperandClass::Const && other[2].b.constant->base == TBaseType::S32 &&
                other[2].b.constant->u32 == calc.b.constant->u32 && SameVariable(other[3].a, compare.a) &&
                SameVariable(other[3].b, compare.b) && other[5].target == test[5].target);
    };
    for (size_t i = first; i + 7 < code.records.size(); ++i) {
        TRecord& test = code.records[i];
        const TRecord& step = code.records[i + 6];
        TRecord& back = code.records[i + 7];
        if (test.handler != uint8_t(THandler::TempCalcCompare) || test.calcCount != 1 ||
            step.handler != uint8_t(THandler::CalcGoto) || step.start != code.records[i + 5].end ||
            back.target >= code.indexAt.size() || !endOf(&test, nullptr))
            continue;
        const uint32_t top = code.indexAt[back.target];
        if (top == NoIndex || top + 5 >= code.records.size() ||
            code.records[top].handler != uint8_t(THandler::TempCalcCompare) || code.records[top].calcCount != 1 ||
            !endOf(&code.records[top], &test))
            continue;
        const int8_t delta = ForStepDelta(step, code.records[top + 3].op);
        if (code.records[i + 3].op != uint8_t(TCompareOperator::NotEqual) ||
            !SameVariable(step.a, code.records[i + 3].b) || delta == 0)
            continue;
        back.targetIndex = top; // where RecordAt would find it
        test.handler = uint8_t(THandler::ForStepToExpression);
        test.forDelta = delta;
    }
    // The same step behind a test worked out before its branch (THandler::ForBranchToExpression).
    for (size_t i = first; i + 2 < code.records.size(); ++i) {
        TRecord& branch = code.records[i];
        const TRecord& step = code.records[i + 1];
        TRecord& back = code.records[i + 2];
        if (!IsPlain(branch, TOpcode::OpGotoIfFalse) || step.handler != uint8_t(THandler::CalcGoto) ||
            step.start != branch.end || back.target >= code.indexAt.size())
            continue;
        const uint32_t top = code.indexAt[back.target];
        if (top == NoIndex || top + 5 >= code.records.size() ||
            code.records[top].handler != uint8_t(THandler::TempCalcCompare) || code.records[top].calcCount != 1 ||
            !endOf(&code.records[top], nullptr))
            continue;
        const TRecord& topTest = code.records[top + 3];
        const int8_t delta = ForStepDelta(step, topTest.op);
        if (!SameVariable(branch.a, topTest.a) || code.records[top + 5].target != branch.target ||
            !SameVariable(step.a, topTest.b) || delta == 0)
            continue;
        back.targetIndex = top; // where RecordAt would find it
        branch.handler = uint8_t(THandler::ForBranchToExpression);
        branch.forDelta = delta;
    }
    // The same step behind a test of the loop's variable with Length(s) of a string variable compared
    // at once (THandler::StringLength, the end of FOR i := 1 TO Length(s)): its OpGotoIfFalse, the
    // step's CalcGoto and the jump back to a test <= (+1 here, [forDelta]) or >= (-1) of the same
    // variable with the same string's length, into the same Boolean, branching to the same place.
    // Only the form that pushes an Integer for the length takes in its comparison (tempUsed), so a
    // record passing this test is that Integer's push.
    auto lengthTest = [&](const TRecord* t) {
        const TRecord& compare = t[8];
        return t->handler == uint8_t(THandler::StringLength) && t->tempUsed && compare.c.cls == TOperandClass::Stack &&
               compare.c.slot == t[4].b.slot && IsVariable(compare.b) && IsPlain(t[10], TOpcode::OpGotoIfFalse) &&
               t[10].start == t[9].end && SameVariable(t[10].a, compare.a);
    };
    for (size_t i = first; i + 12 < code.records.size(); ++i) {
        TRecord* const test = &code.records[i];
        const TRecord& step = code.records[i + 11];
        TRecord& back = code.records[i + 12];
        if (!lengthTest(test) || step.handler != uint8_t(THandler::CalcGoto) ||
            step.start != code.records[i + 10].end || back.target >= code.indexAt.size())
            continue;
        const uint32_t top = code.indexAt[back.target];
        if (top == NoIndex || top + 10 >= code.records.size() || top == i) continue;
        const TRecord* const t = &code.records[top];
        if (!lengthTest(t)) continue;
        const int8_t delta = ForStepDelta(step, t[8].op);
        if (test[8].op != uint8_t(TCompareOperator::NotEqual) || !SameVariable(test[8].b, t[8].b) ||
            !SameVariable(test[8].a, t[8].a) || !SameVariable(test[2].b, t[2].b) || t[4].b.slot != test[4].b.slot ||
            t[10].target != test[10].target || !SameVariable(step.a, test[8].b) || delta == 0)
            continue;
        back.targetIndex = top; // where RecordAt would find it
        test->forDelta = delta;
    }
    MarkElementRecords(code.records, first);
    // The jump back of a WHILE loop whose test and body are groups, with the branch out between
    // them (THandler::WhileRounds).
    for (size_t g = first; g < code.records.size(); ++g) {
        TRecord& back = code.records[g];
        if (!IsPlain(back, TOpcode::OpGoto) || back.target >= code.indexAt.size()) continue;
        const uint32_t test = code.indexAt[back.target];
        if (test == NoIndex || test >= g || code.records[test].handler != uint8_t(THandler::Group)) continue;
        const size_t c = code.records[test].targetIndex;
        if (c <= test || c + 1 >= g) continue;
        const TRecord& branch = code.records[c];
        const TRecord& body = code.records[c + 1];
        if ((!IsPlain(branch, TOpcode::OpGotoIfFalse) && !IsPlain(branch, TOpcode::OpGotoIfTrue)) ||
            !IsVariable(branch.a) || body.handler != uint8_t(THandler::Group) || body.targetIndex != g ||
            branch.start != code.records[c - 1].end || body.start != branch.end ||
            back.start != code.records[g - 1].end)
            continue;
        back.targetIndex = test; // where RecordAt would find it
        back.handler = uint8_t(THandler::WhileRounds);
    }
    FuseConditions(code, first, true);
    FuseCaseChains(code, first);
    FusePops(code, first);
}

// Sets the statement marks of the expression groups that end at record [end] and whose heads
// lie from [from] on (TRecord::groupStop). The groups of one run of parts
// all end where the run ends, each head a part start; one pass over the run serves every head,
// where a walk per head would cost the square of the run's length.
//   groupStop: where the group stops when a callback follows statements: at the first part after
//     the head that starts one; the head itself when a member inside its own part starts one.
void MarkGroupRun(std::vector<TRecord>& rs, size_t from, size_t end) {
    using detail::DueStatement;
    // Gives each head in [heads, to) its marks, [stop] the place of the first statement behind it.
    auto mark = [&](size_t heads, size_t to, uint32_t stop) {
        for (size_t h = heads; h != to; ++h) {
            TRecord& r = rs[h];
            if (r.handler != uint8_t(detail::THandler::Group) || r.targetIndex != end) continue;
            r.groupStop = stop;
        }
    };
    // The run's parts follow each other with no temporary alive between them, so the depth
    // counted from [from] is the depth counted from any head.
    size_t partStart = from, heads = from;
    uint32_t depth = 0;
    for (size_t m = from; m != end; ++m) {
        if (m != from && (rs[m].due & DueStatement)) {
            mark(heads, m, uint32_t(partStart));
            heads = m;
        }
        if (rs[m].opcode == uint8_t(TOpcode::OpPushType))
            ++depth;
        else if (rs[m].opcode == uint8_t(TOpcode::OpPop))
            --depth;
        if (depth == 0) partStart = m + 1;
    }
    mark(heads, end, uint32_t(end));
}

// Marks records [first, end) of [code] with where line events fall (TRecord::due, groupDue) by
// the statement starts [code] was given, so that the loop pays for them per statement and not
// per instruction.
void MarkStatements(TTranslatedCode& code, uint32_t codeLength, size_t first) {
    using detail::DueAlways;
    using detail::DueStatement;
    using detail::THandler;
    auto& rs = code.records;
    for (size_t i = first; i < rs.size(); ++i) {
        const uint32_t at = rs[i].start;
        const bool starts = code.statements && at <= codeLength && code.statements[at] != NoPos;
        rs[i].due = uint8_t(DueAlways | (starts ? DueStatement : 0));
    }
    // A line event falls inside a fused group when a member after the first starts a statement.
    auto startsOne = [&](size_t from, size_t last) {
        for (size_t k = from; k <= last && k < rs.size(); ++k)
            if (rs[k].due & DueStatement) return true;
        return false;
    };
    size_t runEnd = NoIndex; // the end of the run of groups last marked
    for (size_t i = first; i < rs.size(); ++i) {
        TRecord& r = rs[i];
        bool inside = false;
        switch (static_cast<THandler>(r.handler)) {
        case THandler::ForStep: {
            // The test's branch, the step and the jump back, and the branch of the test at the
            // top. A statement at the top test itself (the loop's own) stops the round there.
            const uint32_t top = rs[i + 3].targetIndex;
            inside = startsOne(i + 1, i + 3) || startsOne(top + 1, top + 1);
            break;
        }
        case THandler::TempCalc:
        case THandler::TempCalcInto:
        case THandler::TempArgument:
        case THandler::TempCalcWide: inside = startsOne(i + 1, i + 1 + r.calcCount + (r.tempUsed ? 2 : 0)); break;
        case THandler::TempCompare:
        case THandler::TempTest: inside = startsOne(i + 1, i + 4); break;
        case THandler::TempCalcCompare: inside = startsOne(i + 1, i + 3 + r.calcCount); break;
        case THandler::ForStepToExpression: {
            // As ForStep's, with the members of each test.
            const uint32_t top = rs[i + 7].targetIndex;
            inside = startsOne(i + 1, i + 7) || startsOne(top + 1, top + 5);
            break;
        }
        case THandler::ForBranchToExpression: {
            const uint32_t top = rs[i + 2].targetIndex;
            inside = startsOne(i + 1, i + 2) || startsOne(top + 1, top + 5);
            break;
        }
        case THandler::CallResult: inside = startsOne(i + 1, i + 2); break;
        case THandler::ReadCalc: inside = startsOne(i + 1, i + 9); break;
        case THandler::ObjectCall:
            inside = startsOne(i + 1, r.tempUsed ? i + 6 + (r.forDelta ? r.groupStep + 4 : 0)
                                      : rs[i + 2].handler == uint8_t(THandler::CallResult) ? i + 4
                                                                                           : i + 2);
            break;
        case THandler::CaseJump: {
            // Every test's pair after the head's compare; from the selector's copy on, its members too.
            const uint32_t* t = &code.caseTables[r.groupStep];
            if (r.opcode == uint8_t(TOpcode::OpPushType)) inside = startsOne(i + 1, i + 3);
            for (uint32_t k = 0; k < t[detail::TCaseTable::Tests] && !inside; ++k) {
                const uint32_t test = t[detail::TCaseTable::Arms + k] - 2;
                inside = startsOne(k == 0 ? test + 1 : test, test + 1);
            }
            break;
        }
        case THandler::PopPair: inside = startsOne(i + 1, i + 1); break;
        case THandler::StringChar: inside = startsOne(i + 1, i + 9); break;
        case THandler::StringLength:
            inside = startsOne(i + 1, r.type->base == TBaseType::Pointer ? i + 4 : r.tempUsed ? i + 9 : i + 7);
            // A FOR loop's round behind the test (forDelta): its branch, the step and the jump back,
            // and the members of the test at the top.
            if (r.forDelta) {
                const uint32_t top = rs[i + 12].targetIndex;
                inside = inside || startsOne(i + 10, i + 12) || startsOne(top + 1, top + 10);
            }
            break;
        case THandler::StringAppend:
            inside = startsOne(i + 1, rs[i + 1].opcode == uint8_t(TOpcode::OpPop) ? i + 3 : i + 2);
            break;
        case THandler::ConditionChain: {
            const detail::TChainStep* step = &code.chainSteps[r.groupStep];
            while (step->kind != detail::TChainStep::Flag && step->kind != detail::TChainStep::Branch &&
                   step->kind != detail::TChainStep::Store)
                ++step;
            inside =
                startsOne(i + 1, step->kind == detail::TChainStep::Flag && step->u ? step->record + 5 : step->record);
            break;
        }
        case THandler::ElementScan:
            // The body's own statement (the stepping, at [i + 2]) is looked at by the record's
            // handler itself: it is left out here.
            inside = startsOne(i + 1, i + 1) || startsOne(i + 3, i + 7);
            break;
        case THandler::ElementRefLoad: inside = startsOne(i + 1, i + 3); break;
        case THandler::FieldRef: inside = startsOne(i + 1, r.tempUsed ? i + 8 : i + 6); break;
        case THandler::ElementExpressionLoad: inside = startsOne(i + 1, i + 7 + rs[i + 2].calcCount); break;
        case THandler::ElementScanLoop:
            // So are the loop's test and the pop behind the loop.
            inside = startsOne(i + 2, i + 2) || startsOne(i + 4, i + 8);
            break;
        case THandler::Group:
            // The first head of a run marks every group of the run.
            if (r.targetIndex != runEnd) {
                runEnd = r.targetIndex;
                MarkGroupRun(rs, i, runEnd);
            }
            break;
        default: break;
        }
        r.groupDue = uint8_t(DueAlways | (inside ? DueStatement : 0));
    }
}

} // namespace

// Marks records [first, end) of [code], [proc]'s translation, by the host's statement table;
// every record when the tables changed since [code] was marked.
void detail::TExecCore::MarkRecords(TTranslatedCode& code, size_t first, TQoProcRec* proc) {
    if (code.statementsVersion != m_statementsVersion) {
        code.statements = Self().StatementTable(proc);
        code.statementsVersion = m_statementsVersion;
        first = 0;
    }
    MarkStatements(code, proc->codeLength, first);
}

// Where the variables of element operand [out] are found, for the loop's direct element reads
// and writes (TRecordOperand::elementVars); none when either does not exist (the general path
// reports it).
void detail::TExecCore::ElementVarsOf(TRecordOperand& out, bool byVar) const {
    using namespace detail;
    uint8_t vars = 0;
    if (!IsGlobalVar(out.number)) {
        vars = ArrayStack;
        out.slot = out.number - FrameBaseVar;
    } else if (out.number < m_globals.size()) {
        vars = ArrayGlobal;
        out.global = const_cast<PQoVariant*>(&m_globals[out.number]);
    }
    if (byVar) {
        if (!IsGlobalVar(out.index)) {
            vars |= IndexStack;
            out.indexSlot = out.index - FrameBaseVar;
        } else if (out.index < m_globals.size()) {
            vars |= IndexGlobal;
            out.indexSlot = out.index;
        } else {
            vars = 0;
        }
    }
    out.elementVars = vars;
}

void detail::TExecCore::TranslateOperand(TRecordOperand& out, const TOperandField& field) {
    out.start = field.start;
    out.end = field.end;
    out.number = field.number;
    out.index = field.index;
    switch (field.Kind()) {
    case TOperandKind::Var:
        if (!IsGlobalVar(field.number)) {
            out.cls = TOperandClass::Stack;
            out.slot = field.number - FrameBaseVar;
        } else if (field.number < m_globals.size()) {
            out.cls = TOperandClass::Global;
            out.global = &m_globals[field.number];
        } else {
            out.cls = TOperandClass::MissingGlobal;
        }
        return;
    case TOperandKind::Indexed:
        out.cls = TOperandClass::Element;
        ElementVarsOf(out, false);
        return;
    case TOperandKind::IndexedVar:
        out.cls = TOperandClass::ElementByVar;
        ElementVarsOf(out, true);
        return;
    case TOperandKind::Const:
        out.faultPos = field.start + 5;
        if (field.constant != TConstantFault::None) {
            out.cls = TOperandClass::Fault;
            out.faultCode = erInvalidType;
            return;
        }
        out.constant = MakeConstant(m_pool, m_types[field.number].get(), m_currentProc->code.get(), field);
        if (!out.constant) {
            out.cls = TOperandClass::Fault;
            out.faultCode = erOutOfMemory;
            return;
        }
        out.cls = TOperandClass::Const;
        return;
    }
}

// Fills [record] from the instruction at [pos] of the current procedure.
void detail::TExecCore::TranslateInstruction(TRecord& record, uint32_t pos) {
    const TQoProcRec& proc = *m_currentProc;
    TInstruction in;
    const bool ok = DecodeInstruction({proc.code.get(), proc.codeLength}, pos, m_constantBases, in);
    record.start = pos;
    record.end = in.end;
    record.opcode = in.opcodeByte;
    record.op = in.small;
    for (int i = 0; i < 4; ++i) record.words[i] = in.words[i];
    TRecordOperand* operands[] = {&record.a, &record.b, &record.c};
    for (uint8_t i = 0; i < in.operandCount; ++i) TranslateOperand(*operands[i], in.operands[i]);
    if (!ok) {
        record.handler = uint8_t(detail::THandler::Slow);
        if (in.fault == TDecodeFault::UnknownOpcode) {
            record.unknownOpcode = true;
            return;
        }
        if (!in.info) {
            record.noOpcode = true;
            record.faultPos = in.faultPos;
            return;
        }
        record.faultField = in.fieldCount;
        record.faultPos = in.faultPos;
        record.faultCode = in.fault == TDecodeFault::BadOperandKind ? erInvalidOpcodeParameter : ErOutOfRange;
        // A faulting operand: what was read of it says where the error comes from. An element
        // operand whose index is missing checks its variable first, as the byte order has it.
        const std::span<const TFieldKind> fields = LayoutFields(in.info->layout);
        if (in.fieldCount < fields.size() && fields[in.fieldCount] == TFieldKind::Operand) {
            const TOperandField& partial = in.operands[in.operandCount];
            TRecordOperand& o = *operands[in.operandCount];
            o.start = partial.start;
            o.end = in.faultPos;
            o.faultPos = in.faultPos;
            o.faultCode = record.faultCode;
            o.number = partial.number;
            const bool element = partial.Kind() == TOperandKind::Indexed || partial.Kind() == TOperandKind::IndexedVar;
            if (partial.numberRead && element && in.fault == TDecodeFault::CutOff)
                o.cls = partial.Kind() == TOperandKind::Indexed ? TOperandClass::Element : TOperandClass::ElementByVar;
            else
                o.cls = TOperandClass::Fault;
        }
        return;
    }
    record.handler = record.opcode;
    const TOpLayout layout = in.info->layout;
    if (layout == TOpLayout::Jump || layout == TOpLayout::JumpOperand) record.target = in.end + in.words[0];
    switch (in.Opcode()) {
    case TOpcode::OpPushType:
        if (in.words[0] < m_types.size())
            record.type = m_types[in.words[0]].get();
        else
            record.handler = uint8_t(detail::THandler::Slow);
        break;
    case TOpcode::OpCall:
        if (in.words[0] >= m_procs.size()) record.handler = uint8_t(detail::THandler::Slow);
        break;
    default: break;
    }
    // Instructions whose operand must be a variable refuse a constant on the general path.
    const bool variableFirst = in.Opcode() == TOpcode::OpAssign || in.Opcode() == TOpcode::OpCalc ||
                               in.Opcode() == TOpcode::OpCompare || in.Opcode() == TOpcode::OpGotoIfTrue ||
                               in.Opcode() == TOpcode::OpGotoIfFalse || in.Opcode() == TOpcode::OpSetFlag ||
                               in.Opcode() == TOpcode::OpSetPointer || in.Opcode() == TOpcode::OpBooleanNot ||
                               in.Opcode() == TOpcode::OpMinus || in.Opcode() == TOpcode::OpIntegerNot;
    if (variableFirst && record.a.cls == TOperandClass::Const) record.handler = uint8_t(detail::THandler::Slow);
    if (in.Opcode() == TOpcode::OpSetPointer && record.b.cls == TOperandClass::Const)
        record.handler = uint8_t(detail::THandler::Slow);
    for (uint8_t i = 0; i < in.operandCount; ++i)
        if (operands[i]->cls == TOperandClass::Fault) record.handler = uint8_t(detail::THandler::Slow);
    // Operands only read may be copies of packed values; an element written or referred to
    // takes ExecuteElements.
    auto isElement = [](const TRecordOperand& o) {
        return o.cls == TOperandClass::Element || o.cls == TOperandClass::ElementByVar;
    };
    bool writesElement = false;
    switch (in.Opcode()) {
    case TOpcode::OpAssign:
    case TOpcode::OpCalc:
        record.b.viewSlot = 1;
        writesElement = isElement(record.a);
        break;
    case TOpcode::OpCompare:
        record.b.viewSlot = 1;
        record.c.viewSlot = 2;
        writesElement = isElement(record.a);
        break;
    case TOpcode::OpSetPointer: writesElement = isElement(record.a) || isElement(record.b); break;
    case TOpcode::OpPush:
    case TOpcode::OpGotoIfTrue:
    case TOpcode::OpGotoIfFalse:
    case TOpcode::OpSetFlag: record.a.viewSlot = 0; break;
    default: break;
    }
    if (writesElement && record.handler == record.opcode) record.handler = uint8_t(detail::THandler::Elements);
    // A Char constant assigned to a String (an argument, a variable) becomes the one-character
    // String at every execution: made here once, as the assignment would make it.
    if (record.handler == uint8_t(TOpcode::OpAssign) && in.Opcode() == TOpcode::OpAssign &&
        record.b.cls == TOperandClass::Const && record.b.constant->base == TBaseType::Char) {
        for (const auto& type : m_types) {
            if (type->base != TBaseType::String) continue;
            const char ch = static_cast<char>(record.b.constant->u8);
            QoString one{std::string_view(&ch, 1)};
            if (PQoVariant text = CreateVariant(m_pool, type.get())) {
                text->str = one.Detach();
                record.c.cls = TOperandClass::Const;
                record.c.constant = text;
                record.handler = uint8_t(detail::THandler::AssignString);
            }
            break;
        }
    }
}

// Translates a run of instructions from [pos] and returns the index of its first record: up to a
// position that already has a record (then a link to it), an instruction that does not decode,
// or the end of the code. NoIndex when memory ran out (then nothing of the run is kept).
uint32_t detail::TExecCore::TranslateFrom(TTranslatedCode& code, uint32_t pos) {
    const uint32_t length = m_currentProc->codeLength;
    const size_t first = code.records.size();
    try {
        for (;;) {
            const auto index = static_cast<uint32_t>(code.records.size());
            if (pos <= length && code.indexAt[pos] != NoIndex) {
                if (index == first) return code.indexAt[pos];
                TRecord link;
                link.handler = uint8_t(detail::THandler::Link);
                link.start = link.end = pos;
                link.target = code.indexAt[pos];
                code.records.push_back(link);
                FusePairs(code, first, m_procs);
                MarkRecords(code, first, m_currentProc);
                return static_cast<uint32_t>(first);
            }
            TRecord& record = code.records.emplace_back();
            if (pos <= length)
                code.indexAt[pos] = index;
            else
                code.beyond[pos] = index;
            TranslateInstruction(record, pos);
            // After an instruction that does not decode, control never goes on to the next
            // position (the one-byte unknown opcode excepted).
            if (record.noOpcode || (record.faultField != detail::NoFault && !record.unknownOpcode)) {
                FusePairs(code, first, m_procs);
                MarkRecords(code, first, m_currentProc);
                return static_cast<uint32_t>(first);
            }
            pos = record.end;
        }
    } catch (const std::bad_alloc&) {
        while (code.records.size() > first) {
            TRecord& r = code.records.back();
            for (TRecordOperand* o : {&r.a, &r.b, &r.c})
                if (o->cls == TOperandClass::Const) DisposeVariant(m_pool, o->constant);
            if (r.start < code.indexAt.size())
                code.indexAt[r.start] = NoIndex;
            else
                code.beyond.erase(r.start);
            code.records.pop_back();
        }
        return NoIndex;
    }
}

// The records of [proc], translated from position 0 on its first entry; nullptr for a procedure
// without code or when memory ran out.
detail::TTranslatedCode* detail::TExecCore::Translation(TQoProcRec* proc) {
    if (!proc || proc->external || proc->codeLength == 0) return nullptr;
    if (proc->translated) return proc->translated.get();
    try {
        if (m_constantBases.size() != m_types.size()) {
            m_constantBases.clear();
            for (const auto& type : m_types) m_constantBases.push_back(type->base);
        }
        auto fresh = std::unique_ptr<TTranslatedCode, detail::TTranslatedCodeDeleter>(new TTranslatedCode);
        fresh->indexAt.assign(size_t(proc->codeLength) + 1, NoIndex);
        fresh->records.reserve(proc->codeLength / 8 + 2);
        fresh->statementsVersion = m_statementsVersion - 1; // not marked yet
        proc->translated = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    TQoProcRec* const saved = m_currentProc;
    m_currentProc = proc;
    const uint32_t first = TranslateFrom(*proc->translated, 0);
    m_currentProc = saved;
    if (first == NoIndex) {
        proc->translated.reset();
        return nullptr;
    }
    return proc->translated.get();
}

// The record at [pos] of the current procedure, translating it when control first gets there;
// NoIndex when memory ran out.
uint32_t detail::TExecCore::RecordAt(uint32_t pos) {
    TTranslatedCode& code = *m_translated;
    if (pos < code.indexAt.size()) {
        if (code.indexAt[pos] != NoIndex) return code.indexAt[pos];
    } else if (const auto it = code.beyond.find(pos); it != code.beyond.end()) {
        return it->second;
    }
    return TranslateFrom(code, pos);
}

void detail::TExecCore::ReleaseTranslations() {
    for (auto& proc : m_procs) {
        if (!proc->translated) continue;
        for (TRecord& r : proc->translated->records)
            for (TRecordOperand* o : {&r.a, &r.b, &r.c})
                if (o->cls == TOperandClass::Const) DisposeVariant(m_pool, o->constant);
        proc->translated.reset();
    }
    m_translated = nullptr;
    m_constantBases.clear();
}

size_t TQuorExec::ConstantCellCount() const {
    size_t n = 0;
    for (const auto& proc : m_procs) {
        if (!proc->translated) continue;
        for (const TRecord& r : proc->translated->records)
            for (const TRecordOperand* o : {&r.a, &r.b, &r.c}) n += o->cls == TOperandClass::Const;
    }
    return n;
}

} // namespace kelvory::vm
