// ScalarPath.cpp — procedures run on Integer, Double and Boolean values without cells (see
// ScalarPath_p.h): their operations made from the records, the run, and the way back to the
// records.
#include "vm/Arith_p.h"
#include "vm/Errors.h"
#include "vm/Exec.h"
#include "vm/ScalarPath_p.h"
#include "vm/StackOps_p.h"
#include "vm/Translated_p.h"
#include "vm/WideOps_p.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>

namespace kelvory::vm {

using detail::KindBool;
using detail::KindDouble;
using detail::KindExtended;
using detail::KindInt;
using detail::KindNone;
using detail::KindPointer;
using detail::KindRealPointer;
using detail::KindWide;
using detail::KindWidePointer;
using detail::NoIndex;
using detail::TOperandClass;
using detail::TRecord;
using detail::TRecordOperand;
using detail::TScalarCode;
using detail::TScalarKind;
using detail::TScalarOp;
using detail::TScalarOpCode;

void detail::TScalarCodeDeleter::operator()(TScalarCode* code) const { delete code; }

namespace {

// Larger procedures stay with the records: their analysis would cost more than it could save.
constexpr size_t MaxScalarRecords = 4096;
constexpr uint32_t MaxScalarHeight = 256;

// The kind of parameter p[k] in a row of kinds (p1 first), and the bits of its place there.
constexpr uint32_t KindShift(uint32_t k) { return detail::ScalarKindBits * (k - 1); }
constexpr TScalarKind KindIn(uint64_t kinds, uint32_t k) { return TScalarKind((kinds >> KindShift(k)) & 15); }

// A local of the frame: its type, and the kind of its value (a pointer's once it points).
struct TLocal {
    TQoTypeRec* type = nullptr;
    TScalarKind kind = KindNone;
    bool operator==(const TLocal&) const = default;
};
using TLocals = std::vector<TLocal>;

// Makes the operations of a procedure from its records, for parameters of [paramKinds]; false
// when the procedure is not one the scalar path runs.
class TScalarBuilder {
public:
    TScalarBuilder(TQoProcRec* proc, uint64_t paramKinds, const std::vector<std::unique_ptr<TQoProcRec>>& procs)
        : m_records(proc->translated->records),
          m_indexAt(proc->translated->indexAt),
          m_paramKinds(paramKinds),
          m_procs(procs) {}

    bool Build(TScalarCode& out) {
        const size_t n = m_records.size();
        if (n == 0 || n > MaxScalarRecords) return false;
        m_heightAt.assign(n, -1);
        m_typesAt.assign(n, {});
        m_isTarget.assign(n, false);
        if (!Visit(0, {})) return false;
        while (!m_work.empty()) {
            const uint32_t i = m_work.back();
            m_work.pop_back();
            if (!Step(i)) return false;
        }
        return Emit(out);
    }

private:
    struct TValue {
        TScalarKind kind = KindNone;
        uint8_t form = detail::FormSlot;
        int32_t at = 0; // slot or constant
        uint64_t k = 0; // a constant's bits: a Double's or an Int64's
    };

    // Control reaches record [i] with [types] as its frame's locals.
    bool Visit(uint32_t i, const TLocals& types) {
        if (i >= m_records.size()) return false;
        if (m_heightAt[i] < 0) {
            m_heightAt[i] = int32_t(types.size());
            m_typesAt[i] = types;
            m_work.push_back(i);
            return true;
        }
        return m_typesAt[i] == types;
    }

    // The record a jump of [r] lands on, marked as a target; NoIndex when there is none.
    uint32_t Target(const TRecord& r) {
        if (r.target >= m_indexAt.size()) return NoIndex;
        const uint32_t t = m_indexAt[r.target];
        if (t == NoIndex || t >= m_records.size() || m_records[t].start != r.target) return NoIndex;
        m_isTarget[t] = true;
        return t;
    }

    // A stack operand: its slot and the kind of value there.
    bool StackSlot(const TRecordOperand& o, const TLocals& types, int32_t& slot, TScalarKind& kind) {
        if (o.cls != TOperandClass::Stack) return false;
        slot = int32_t(o.slot);
        if (slot == 0) return false; // the return address
        if (slot < 0) {
            const uint32_t k = uint32_t(-int64_t(slot));
            if (k > detail::MaxScalarParams) return false;
            kind = KindIn(m_paramKinds, k);
            if (kind == KindNone) return false;
            m_used |= uint64_t(15) << KindShift(k);
            m_params = std::max(m_params, k);
            return true;
        }
        if (uint32_t(slot) > types.size()) return false;
        kind = types[size_t(slot) - 1].kind;
        return kind != KindNone;
    }

    // An operand read as an Integer: a slot, the target of a pointer slot, or a constant.
    bool IntRead(const TRecordOperand& o, const TLocals& types, TValue& v) {
        if (o.cls == TOperandClass::Const) {
            if (!o.constant || o.constant->base != TBaseType::S32) return false;
            v = {KindInt, detail::FormConst, o.constant->s32};
            return true;
        }
        TScalarKind kind;
        int32_t slot;
        if (!StackSlot(o, types, slot, kind)) return false;
        if (kind == KindInt)
            v = {kind, detail::FormSlot, slot};
        else if (kind == KindPointer)
            v = {kind, detail::FormDeref, slot};
        else
            return false;
        return true;
    }
    // An operand written as an Integer: a slot or the target of a pointer slot.
    bool IntWrite(const TRecordOperand& o, const TLocals& types, TValue& v) {
        return o.cls != TOperandClass::Const && IntRead(o, types, v);
    }
    // A variable operand of an operation on [own] values that also takes Integers: a slot of either
    // kind, or the target of a pointer slot to either ([ownPointer] or an Integer pointer).
    bool MixedSlot(const TRecordOperand& o, const TLocals& types, TScalarKind own, TScalarKind ownPointer, TValue& v) {
        TScalarKind kind;
        int32_t slot;
        if (!StackSlot(o, types, slot, kind)) return false;
        if (kind == KindInt || kind == own)
            v = {kind, detail::FormSlot, slot};
        else if (kind == KindPointer)
            v = {KindInt, detail::FormDeref, slot};
        else if (kind == ownPointer)
            v = {own, detail::FormDeref, slot};
        else
            return false;
        return true;
    }
    // An operand read into a Double operation: a Double or an Integer (KindDouble, KindInt) in a
    // slot or behind a pointer slot, or a constant: a Double, an Integer, or an Extended (one that
    // a Double holds exactly as an Integer's, both worked in Extended; any other as KindExtended).
    bool RealRead(const TRecordOperand& o, const TLocals& types, TValue& v) {
        if (o.cls == TOperandClass::Const) {
            if (!o.constant) return false;
            switch (o.constant->base) {
            case TBaseType::S32:
                v = {KindInt, detail::FormConst, 0, std::bit_cast<uint64_t>(double(o.constant->s32))};
                return true;
            case TBaseType::Double:
                v = {KindDouble, detail::FormConst, 0, std::bit_cast<uint64_t>(o.constant->dbl)};
                return true;
            case TBaseType::Extended: {
                const Extended e = o.constant->GetExtended();
                const double d = static_cast<double>(e);
                if (Extended(d) == e)
                    v = {KindInt, detail::FormConst, 0, std::bit_cast<uint64_t>(d)};
                else // its cell, which the records keep
                    v = {KindExtended, detail::FormConst, 0, reinterpret_cast<uintptr_t>(o.constant)};
                return true;
            }
            default: return false;
            }
        }
        return MixedSlot(o, types, KindDouble, KindRealPointer, v);
    }
    // An operand written as a Double: a Double slot or the target of a Double pointer slot.
    bool RealWrite(const TRecordOperand& o, const TLocals& types, TValue& v) {
        return o.cls != TOperandClass::Const && RealRead(o, types, v) && v.kind == KindDouble;
    }
    // An operand read into an Int64 operation: an Int64 or an Integer (KindWide, KindInt) in a
    // slot or behind a pointer slot, or a constant of either.
    bool WideRead(const TRecordOperand& o, const TLocals& types, TValue& v) {
        if (o.cls == TOperandClass::Const) {
            if (!o.constant) return false;
            if (o.constant->base == TBaseType::S32)
                v = {KindInt, detail::FormConst, 0, uint64_t(int64_t(o.constant->s32))};
            else if (o.constant->base == TBaseType::S64)
                v = {KindWide, detail::FormConst, 0, uint64_t(o.constant->s64)};
            else
                return false;
            return true;
        }
        return MixedSlot(o, types, KindWide, KindWidePointer, v);
    }
    // An operand written as an Int64: an Int64 slot or the target of an Int64 pointer slot.
    bool WideWrite(const TRecordOperand& o, const TLocals& types, TValue& v) {
        return o.cls != TOperandClass::Const && WideRead(o, types, v) && v.kind == KindWide;
    }
    // The operands of an Int64 comparison: an Int64 (not a constant) with anything WideRead takes.
    bool WideOperands(const TRecord& r, const TLocals& types, TValue& b, TValue& c) {
        return WideRead(r.b, types, b) && b.kind == KindWide && b.form != detail::FormConst && WideRead(r.c, types, c);
    }
    // The operands of a Double comparison: a Double (not a constant) with anything RealRead takes.
    bool RealOperands(const TRecord& r, const TLocals& types, TValue& b, TValue& c) {
        return RealRead(r.b, types, b) && b.kind == KindDouble && b.form != detail::FormConst &&
               RealRead(r.c, types, c);
    }
    // A Boolean local.
    bool BoolLocal(const TRecordOperand& o, const TLocals& types, int32_t& slot) {
        TScalarKind kind;
        return StackSlot(o, types, slot, kind) && slot > 0 && kind == KindBool;
    }

    // Notes a parameter that [a], an operation's destination, writes in its slot.
    void Written(const TValue& a) {
        if (a.form == detail::FormSlot && a.at < 0) m_written |= uint64_t(15) << KindShift(uint32_t(-int64_t(a.at)));
    }

    // Checks record [i] and passes its locals on to where control goes from it.
    bool Step(uint32_t i) {
        const TRecord& r = m_records[i];
        if (r.faultField != detail::NoFault || r.unknownOpcode || r.noOpcode ||
            r.handler == uint8_t(detail::THandler::Link))
            return false;
        TLocals types = m_typesAt[i];
        TValue a, b, c;
        int32_t slot;
        switch (static_cast<TOpcode>(r.opcode)) {
        case TOpcode::OpPushType:
            if (!r.type || detail::ScalarKindOf(r.type->base) == KindNone || types.size() >= MaxScalarHeight)
                return false;
            types.push_back({r.type, detail::ScalarKindOf(r.type->base)});
            m_maxLocals = std::max(m_maxLocals, uint32_t(types.size()));
            return Visit(i + 1, types);
        case TOpcode::OpPop:
            if (types.empty()) return false;
            types.pop_back();
            return Visit(i + 1, types);
        case TOpcode::OpAssign:
            if (!(IntWrite(r.a, types, a) && IntRead(r.b, types, b)) &&
                !(RealWrite(r.a, types, a) && RealRead(r.b, types, b)) &&
                !(WideWrite(r.a, types, a) && WideRead(r.b, types, b)))
                return false;
            Written(a);
            return Visit(i + 1, types);
        case TOpcode::OpCalc:
            if (r.op > LastCalcOperator ||
                (!(IntWrite(r.a, types, a) && IntRead(r.b, types, b)) &&
                 !(r.op <= uint8_t(TCalcOperator::Divide) && RealWrite(r.a, types, a) && RealRead(r.b, types, b)) &&
                 !(WideWrite(r.a, types, a) && WideRead(r.b, types, b))))
                return false;
            Written(a);
            return Visit(i + 1, types);
        case TOpcode::OpCompare:
            if (r.op > LastCompareOperator || !BoolLocal(r.a, types, slot) ||
                (!(IntRead(r.b, types, b) && IntRead(r.c, types, c)) && !RealOperands(r, types, b, c) &&
                 !WideOperands(r, types, b, c)))
                return false;
            return Visit(i + 1, types);
        case TOpcode::OpSetFlag:
            if (r.op > uint8_t(TSetFlagMode::IfZero) || !BoolLocal(r.a, types, slot)) return false;
            return Visit(i + 1, types);
        case TOpcode::OpGoto: {
            const uint32_t t = Target(r);
            return t != NoIndex && Visit(t, types);
        }
        case TOpcode::OpGotoIfFlag: {
            const uint32_t t = Target(r);
            return t != NoIndex && Visit(t, types) && Visit(i + 1, types);
        }
        case TOpcode::OpSetPointer: {
            // Into a pointer local, from an Integer, an Int64 or a Double (its address) or a pointer (its
            // target) below it: a pointer never outlives what it points to. The local's kind is
            // then its target's.
            TScalarKind kind, from;
            int32_t to;
            if (!StackSlot(r.a, types, slot, kind) || slot <= 0 || !detail::IsPointerKind(kind) ||
                !StackSlot(r.b, types, to, from) || to >= slot)
                return false;
            if (from == KindInt || from == KindPointer)
                types[size_t(slot) - 1].kind = KindPointer;
            else if (from == KindDouble || from == KindRealPointer)
                types[size_t(slot) - 1].kind = KindRealPointer;
            else if (from == KindWide || from == KindWidePointer)
                types[size_t(slot) - 1].kind = KindWidePointer;
            else
                return false;
            if (!detail::IsPointerKind(from)) Written({from, detail::FormSlot, to}); // perhaps, through the pointer
            return Visit(i + 1, types);
        }
        case TOpcode::OpCall: {
            const uint32_t procNo = r.words[0];
            if (procNo >= m_procs.size() || !m_procs[procNo] || m_procs[procNo]->external) return false;
            return Visit(i + 1, types);
        }
        case TOpcode::OpRet: return true;
        default: return false;
        }
    }

    // The operations, in record order. A pop joins the operation before it, or, behind a call or
    // a jump and where a jump lands, the next one; a jump target starts an operation of its own.
    bool Emit(TScalarCode& out) {
        const size_t n = m_records.size();
        out.params = m_params;
        out.paramKinds = m_paramKinds & m_used;
        out.paramMask = m_used;
        out.writtenKinds = m_paramKinds & m_written;
        out.maxLocals = m_maxLocals;
        std::vector<uint32_t> opAt(n, NoIndex);
        std::vector<std::pair<size_t, uint32_t>> jumps; // the operation and its target record
        uint32_t pending = NoIndex; // the first record not yet covered
        auto is = [&](uint32_t i, TOpcode opcode) { return m_records[i].opcode == uint8_t(opcode); };
        // Record [i] and the members behind it up to [i + count) reached only from the one before.
        auto straight = [&](uint32_t i, uint32_t count) {
            if (i + count > n) return false;
            for (uint32_t m = i + 1; m < i + count; ++m)
                if (m_isTarget[m] || m_heightAt[m] < 0) return false;
            return true;
        };
        // Ends the operation [op] at record [last] (and the pops behind it, for an operation control
        // goes straight on from); returns the last record it covers.
        auto emit = [&](TScalarOp op, uint32_t last) {
            const bool onward = op.code != TScalarOpCode::Call && op.code != TScalarOpCode::Goto &&
                                op.code != TScalarOpCode::GotoIfFlag && op.code != TScalarOpCode::Test &&
                                op.code != TScalarOpCode::Ret;
            while (onward && straight(last, 2) && is(last + 1, TOpcode::OpPop)) ++last;
            op.first = pending;
            op.height = uint32_t(m_heightAt[pending]);
            op.types = uint32_t(out.types.size());
            const auto& types = m_typesAt[pending];
            for (const TLocal& local : types) out.types.push_back(local.type);
            for (uint32_t m = pending; m <= last; ++m)
                if (m_isTarget[m] && opAt[m] == NoIndex) opAt[m] = uint32_t(out.ops.size());
            Specialize(op);
            out.ops.push_back(op);
            pending = NoIndex;
            return last;
        };
        for (uint32_t i = 0; i < n; ++i) {
            if (m_heightAt[i] < 0) { // never reached
                pending = NoIndex;
                continue;
            }
            const TRecord& r = m_records[i];
            const auto& types = m_typesAt[i];
            if (m_isTarget[i] && pending != NoIndex) emit({}, i - 1); // Skip
            if (is(i, TOpcode::OpCall) && pending != NoIndex) emit({}, i - 1); // a call is its own first record
            if (pending == NoIndex) pending = i;
            TScalarOp op;
            TValue a, b, c;
            const int32_t top = int32_t(types.size()) + 1; // the slot a push makes
            switch (static_cast<TOpcode>(r.opcode)) {
            case TOpcode::OpPop: continue;
            case TOpcode::OpPushType: {
                const TScalarKind kind = detail::ScalarKindOf(r.type->base);
                TLocals pushed = types;
                pushed.push_back({r.type, kind});
                auto names = [&](const TRecordOperand& o) {
                    return o.cls == TOperandClass::Stack && int32_t(o.slot) == top;
                };
                // A test: the Boolean compared into, the flag set from it, popped, and the branch.
                if (kind == KindBool && straight(i, 5) && is(i + 1, TOpcode::OpCompare) &&
                    is(i + 2, TOpcode::OpSetFlag) && is(i + 3, TOpcode::OpPop) && is(i + 4, TOpcode::OpGotoIfFlag) &&
                    names(m_records[i + 1].a) && names(m_records[i + 2].a)) {
                    const TRecord& compare = m_records[i + 1];
                    if (IntRead(compare.b, pushed, b) && IntRead(compare.c, pushed, c)) {
                        op.code = TScalarOpCode::Test;
                        op.fb = b.form, op.b = b.at, op.fc = c.form, op.c = c.at;
                    } else if (RealOperands(compare, pushed, b, c)) {
                        op = RealOp(TScalarOpCode::RealTest, b, &c);
                    } else {
                        WideOperands(compare, pushed, b, c);
                        op = RealOp(TScalarOpCode::WideTest, b, &c);
                    }
                    op.op = compare.op;
                    op.mode = m_records[i + 2].op;
                    jumps.emplace_back(out.ops.size(), Target(m_records[i + 4]));
                    i = emit(op, i + 4);
                    continue;
                }
                // An Integer temporary given its value at once, perhaps with one operation on it.
                if (kind == KindInt && straight(i, 2) && is(i + 1, TOpcode::OpAssign) && names(m_records[i + 1].a) &&
                    IntRead(m_records[i + 1].b, pushed, b) && !(b.form == detail::FormSlot && b.at == top)) {
                    op.fa = detail::FormSlot, op.a = top;
                    op.fb = b.form, op.b = b.at;
                    const bool calc = straight(i, 3) && is(i + 2, TOpcode::OpCalc) && names(m_records[i + 2].a) &&
                                      IntRead(m_records[i + 2].b, pushed, c) &&
                                      !(c.form == detail::FormSlot && c.at == top);
                    i = emit(SetOrCalc(op, calc ? &m_records[i + 2] : nullptr, c), i + (calc ? 2 : 1));
                    continue;
                }
                // A Double temporary given its value at once, perhaps with one operation on it.
                if (kind == KindDouble && straight(i, 2) && is(i + 1, TOpcode::OpAssign) && names(m_records[i + 1].a) &&
                    RealRead(m_records[i + 1].b, pushed, b) && !(b.form == detail::FormSlot && b.at == top)) {
                    const bool calc = straight(i, 3) && is(i + 2, TOpcode::OpCalc) && names(m_records[i + 2].a) &&
                                      RealRead(m_records[i + 2].b, pushed, c) &&
                                      !(c.form == detail::FormSlot && c.at == top) &&
                                      !(b.form == detail::FormConst && c.form == detail::FormConst);
                    op = RealOp(calc ? TScalarOpCode::RealCalc : TScalarOpCode::RealSet, b, calc ? &c : nullptr);
                    op.fa = detail::FormSlot, op.a = top;
                    if (calc) op.op = m_records[i + 2].op;
                    i = emit(op, i + (calc ? 2 : 1));
                    continue;
                }
                // An Int64 temporary given its value at once, perhaps with one operation on it.
                if (kind == KindWide && straight(i, 2) && is(i + 1, TOpcode::OpAssign) && names(m_records[i + 1].a) &&
                    WideRead(m_records[i + 1].b, pushed, b) && !(b.form == detail::FormSlot && b.at == top)) {
                    const bool calc = straight(i, 3) && is(i + 2, TOpcode::OpCalc) && names(m_records[i + 2].a) &&
                                      WideRead(m_records[i + 2].b, pushed, c) &&
                                      !(c.form == detail::FormSlot && c.at == top) &&
                                      !(b.form == detail::FormConst && c.form == detail::FormConst);
                    op = RealOp(calc ? TScalarOpCode::WideCalc : TScalarOpCode::WideSet, b, calc ? &c : nullptr);
                    op.fa = detail::FormSlot, op.a = top;
                    if (calc) op.op = m_records[i + 2].op;
                    i = emit(op, i + (calc ? 2 : 1));
                    continue;
                }
                // A pointer made to point at once.
                if (kind == KindPointer && straight(i, 2) && is(i + 1, TOpcode::OpSetPointer) &&
                    names(m_records[i + 1].a)) {
                    i = emit(PointerOp(m_records[i + 1], pushed), i + 1);
                    continue;
                }
                op.code = TScalarOpCode::Zero;
                op.a = top;
                i = emit(op, i);
                continue;
            }
            case TOpcode::OpAssign:
                if (!(IntWrite(r.a, types, a) && IntRead(r.b, types, b))) {
                    // a := b on Doubles or Int64s, then perhaps a := a op k.
                    const bool real = RealWrite(r.a, types, a);
                    if (!real) WideWrite(r.a, types, a);
                    auto read = [&](const TRecordOperand& o, TValue& v) {
                        return real ? RealRead(o, types, v) : WideRead(o, types, v);
                    };
                    read(r.b, b);
                    const bool calc = straight(i, 2) && is(i + 1, TOpcode::OpCalc) &&
                                      m_records[i + 1].a.cls == r.a.cls && m_records[i + 1].a.slot == r.a.slot &&
                                      read(m_records[i + 1].b, c) && c.form == detail::FormConst &&
                                      b.form != detail::FormConst;
                    op = RealOp(real ? (calc ? TScalarOpCode::RealCalc : TScalarOpCode::RealSet)
                                     : (calc ? TScalarOpCode::WideCalc : TScalarOpCode::WideSet),
                                b, calc ? &c : nullptr);
                    op.fa = a.form, op.a = a.at;
                    if (calc) op.op = m_records[i + 1].op;
                    i = emit(op, i + (calc ? 1 : 0));
                    continue;
                }
                op.fa = a.form, op.a = a.at, op.fb = b.form, op.b = b.at;
                {
                    // a := b, then a := a op k: one operation, written once worked out.
                    const bool calc = straight(i, 2) && is(i + 1, TOpcode::OpCalc) &&
                                      m_records[i + 1].a.cls == r.a.cls && m_records[i + 1].a.slot == r.a.slot &&
                                      IntRead(m_records[i + 1].b, types, c) && c.form == detail::FormConst;
                    i = emit(SetOrCalc(op, calc ? &m_records[i + 1] : nullptr, c), i + (calc ? 1 : 0));
                    continue;
                }
            case TOpcode::OpCalc:
                // a := a op b
                if (!(IntWrite(r.a, types, a) && IntRead(r.b, types, b))) {
                    const bool real = RealWrite(r.a, types, a) && RealRead(r.b, types, b);
                    if (!real && WideWrite(r.a, types, a)) WideRead(r.b, types, b);
                    op = RealOp(real ? TScalarOpCode::RealCalc : TScalarOpCode::WideCalc, a, &b);
                    op.fa = a.form, op.a = a.at;
                    op.op = r.op;
                    i = emit(op, i);
                    continue;
                }
                op.fa = a.form, op.a = a.at, op.fb = a.form, op.b = a.at;
                i = emit(SetOrCalc(op, &r, b), i);
                continue;
            case TOpcode::OpCompare: {
                int32_t slot = 0;
                BoolLocal(r.a, types, slot);
                if (IntRead(r.b, types, b) && IntRead(r.c, types, c)) {
                    op.code = TScalarOpCode::Compare;
                    op.fb = b.form, op.b = b.at, op.fc = c.form, op.c = c.at;
                } else if (RealOperands(r, types, b, c)) {
                    op = RealOp(TScalarOpCode::RealCompare, b, &c);
                } else {
                    WideOperands(r, types, b, c);
                    op = RealOp(TScalarOpCode::WideCompare, b, &c);
                }
                op.op = r.op;
                op.a = slot;
                i = emit(op, i);
                continue;
            }
            case TOpcode::OpSetFlag: {
                int32_t slot = 0;
                BoolLocal(r.a, types, slot);
                op.code = TScalarOpCode::SetFlag;
                op.mode = r.op;
                op.a = slot;
                i = emit(op, i);
                continue;
            }
            case TOpcode::OpGoto:
            case TOpcode::OpGotoIfFlag:
                op.code = is(i, TOpcode::OpGoto) ? TScalarOpCode::Goto : TScalarOpCode::GotoIfFlag;
                jumps.emplace_back(out.ops.size(), Target(r));
                i = emit(op, i);
                continue;
            case TOpcode::OpSetPointer: i = emit(PointerOp(r, types), i); continue;
            case TOpcode::OpCall:
                op.code = TScalarOpCode::Call;
                op.procNo = r.words[0];
                for (uint32_t k = 1; k <= detail::MaxScalarParams && k <= types.size(); ++k)
                    op.argKinds |= uint64_t(types[types.size() - k].kind) << KindShift(k);
                i = emit(op, i);
                continue;
            case TOpcode::OpRet:
                op.code = TScalarOpCode::Ret;
                i = emit(op, i);
                continue;
            default: return false;
            }
        }
        for (const auto& [opIndex, record] : jumps) {
            if (record == NoIndex || opAt[record] == NoIndex) return false;
            out.ops[opIndex].target = opAt[record];
        }
        return !out.ops.empty();
    }

    // Set [op] (a := b), or with OpCalc [calc] on its destination taken in, a := b op [c].
    static TScalarOp SetOrCalc(TScalarOp op, const TRecord* calc, const TValue& c) {
        op.code = TScalarOpCode::Set;
        if (calc) {
            op.code = TScalarOpCode::SetCalc;
            op.op = calc->op;
            op.fc = c.form;
            op.c = c.at;
        }
        return op;
    }

    // A Double or Int64 operation [code] of operands [b] and [c] (none for a Set).
    static TScalarOp RealOp(TScalarOpCode code, const TValue& b, const TValue* c) {
        TScalarOp op;
        op.code = code;
        op.fb = b.form, op.b = b.at, op.kb = b.kind;
        if (b.form == detail::FormConst) op.k = b.k;
        if (c) {
            op.fc = c->form, op.c = c->at, op.kc = c->kind;
            if (c->form == detail::FormConst) op.k = c->k;
        }
        return op;
    }

    // The operation of OpSetPointer [r] (checked by Step) with [types] as the locals.
    TScalarOp PointerOp(const TRecord& r, const TLocals& types) {
        TScalarKind kind = KindNone, from = KindNone;
        int32_t slot = 0, to = 0;
        StackSlot(r.a, types, slot, kind);
        StackSlot(r.b, types, to, from);
        TScalarOp op;
        op.code = TScalarOpCode::SetPointer;
        op.a = slot;
        op.fb = detail::IsPointerKind(from) ? detail::FormDeref : detail::FormSlot;
        op.b = to;
        return op;
    }

    // The comparison's outcomes that hold, as bits: less (1), equal (2), greater (4), unordered
    // (8: a NaN compared).
    static uint8_t CompareMask(uint8_t op) {
        switch (static_cast<TCompareOperator>(op)) {
        case TCompareOperator::GreaterEqual: return 6;
        case TCompareOperator::LessEqual: return 3;
        case TCompareOperator::Greater: return 4;
        case TCompareOperator::Less: return 1;
        case TCompareOperator::NotEqual: return 13; // unordered Doubles too
        case TCompareOperator::Equal: return 2;
        }
        return 0;
    }

    // The operation's own form where its operands have the common forms; the comparisons'
    // outcomes as a mask (a test's already turned by its flag's mode).
    static void Specialize(TScalarOp& op) {
        using detail::FormConst;
        using detail::FormDeref;
        using detail::FormSlot;
        switch (op.code) {
        case TScalarOpCode::Set:
            if (op.fa == FormSlot && op.fb == FormSlot)
                op.code = TScalarOpCode::SetSlot;
            else if (op.fa == FormSlot && op.fb == FormConst)
                op.code = TScalarOpCode::SetConst;
            else if (op.fa == FormDeref && op.fb == FormSlot)
                op.code = TScalarOpCode::SetThrough;
            break;
        case TScalarOpCode::SetCalc:
            if (op.fa == FormSlot && op.fb == FormSlot && op.fc == FormConst &&
                (op.op == uint8_t(TCalcOperator::Add) || op.op == uint8_t(TCalcOperator::Subtract))) {
                if (op.op == uint8_t(TCalcOperator::Subtract)) op.c = int32_t(0u - uint32_t(op.c));
                op.code = TScalarOpCode::AddConst;
            } else if (op.fa == FormDeref && op.fb == FormDeref && op.b == op.a && op.fc == FormSlot &&
                       op.op == uint8_t(TCalcOperator::Add)) {
                op.code = TScalarOpCode::AddThrough;
                op.b = op.c;
            }
            break;

        case TScalarOpCode::Compare: op.mode = CompareMask(op.op); break;
        case TScalarOpCode::Test:
        case TScalarOpCode::RealTest:
            op.mode =
                op.mode == uint8_t(TSetFlagMode::IfNonZero) ? CompareMask(op.op) : uint8_t(~CompareMask(op.op) & 15);
            if (op.fb == FormSlot && op.fc == FormConst && op.kc != KindExtended)
                op.code = op.code == TScalarOpCode::Test ? TScalarOpCode::TestConst : TScalarOpCode::RealTestConst;
            break;
        case TScalarOpCode::RealSet:
            if (op.fa == FormDeref && op.fb == FormSlot && op.kb == KindDouble) op.code = TScalarOpCode::RealSetThrough;
            break;
        case TScalarOpCode::RealCalc:
            if (op.fa == FormSlot && op.fb == FormSlot && op.kb == KindDouble && op.fc == FormConst &&
                op.kc == KindInt &&
                (op.op == uint8_t(TCalcOperator::Add) || op.op == uint8_t(TCalcOperator::Subtract))) {
                // x - k is x + -k, rounded alike.
                if (op.op == uint8_t(TCalcOperator::Subtract)) op.k ^= uint64_t(1) << 63;
                op.code = TScalarOpCode::RealAddConst;
            } else if (op.fa == FormDeref && op.fb == FormDeref && op.b == op.a && op.fc == FormSlot &&
                       op.kc == KindDouble && op.op == uint8_t(TCalcOperator::Add)) {
                op.code = TScalarOpCode::RealAddThrough;
                op.b = op.c;
            }
            break;
        case TScalarOpCode::RealCompare:
        case TScalarOpCode::WideCompare: op.mode = CompareMask(op.op); break;
        case TScalarOpCode::WideTest:
            op.mode =
                op.mode == uint8_t(TSetFlagMode::IfNonZero) ? CompareMask(op.op) : uint8_t(~CompareMask(op.op) & 15);
            break;
        case TScalarOpCode::SetPointer:
            op.code = op.fb == FormDeref ? TScalarOpCode::PointAs : TScalarOpCode::PointTo;
            break;
        default: break;
        }
    }

    const std::vector<TRecord>& m_records;
    const std::vector<uint32_t>& m_indexAt;
    const uint64_t m_paramKinds;
    const std::vector<std::unique_ptr<TQoProcRec>>& m_procs;
    std::vector<int32_t> m_heightAt; // locals above the frame base at each record; -1: not reached
    std::vector<TLocals> m_typesAt;
    std::vector<bool> m_isTarget;
    std::vector<uint32_t> m_work;
    uint64_t m_used = 0;
    uint64_t m_written = 0;
    uint32_t m_params = 0;
    uint32_t m_maxLocals = 0;
};

// The kind of a parameter cell the scalar path can take in; KindNone for any other (a cell
// something else refers to, an element's cell, a pointer to anything but an Integer, an Int64 or a
// Double).
TScalarKind ParameterKind(const TQoVariant* cell) {
    const bool own = cell->refCount == 0 && cell->elementSlot == 0;
    if (cell->base == TBaseType::S32) return own ? KindInt : KindNone;
    if (cell->base == TBaseType::Double) return own ? KindDouble : KindNone;
    if (cell->base == TBaseType::S64) return own ? KindWide : KindNone;
    if (cell->base == TBaseType::Pointer) {
        if (!cell->target || cell->target->base == TBaseType::S32) return KindPointer;
        if (cell->target->base == TBaseType::S64) return KindWidePointer;
        return cell->target->base == TBaseType::Double ? KindRealPointer : KindNone;
    }
    return KindNone;
}

} // namespace

// ==== the way in ================================================================================

// The operations of [proc] for a call whose parameters are the cells below [height]; nullptr
// when the procedure is not one the scalar path runs. The first call decides the parameters'
// kinds; a call with others is left to the records.
detail::TScalarCode* detail::TExecCore::ScalarCodeFor(TQoProcRec* proc, size_t height) {
    detail::TTranslatedCode& code = *proc->translated;
    if (code.scalarState == detail::TScalarState::Refused) return nullptr;
    if (code.scalarState == detail::TScalarState::Made) return code.scalar.get();
    uint64_t kinds = 0;
    for (uint32_t k = 1; k <= detail::MaxScalarParams && k <= height - m_stackFloor; ++k)
        kinds |= uint64_t(ParameterKind(m_stack[height - k])) << KindShift(k);
    TScalarCode made;
    made.proc = proc;
    if (!TScalarBuilder(proc, kinds, m_procs).Build(made)) {
        code.scalarState = detail::TScalarState::Refused;
        return nullptr;
    }
    code.scalar.reset(new TScalarCode(std::move(made)));
    code.scalarState = detail::TScalarState::Made;
    return code.scalar.get();
}

// A call of [proc] from record [callIp], run on the scalar path when it can be: Returned (the
// caller goes on behind the call, at record [ip]), Left (the loop goes on at record [ip] of the
// current procedure, its cells made), Failed (memory ran out while the cells were made: the
// error is recorded) or NotEntered (the call is the loop's to make).
detail::TExecCore::TScalarEnd detail::TExecCore::EnterScalar(TQoProcRec* proc, uint32_t callIp, uint32_t& ip) {
    const size_t height = m_stack.size();
    if (m_pool.FailureInjected() || height >= m_stackLimit || m_jumpsLeft <= 1) return TScalarEnd::NotEntered;
    TScalarCode* const code = ScalarCodeFor(proc, height);
    if (!code || code->params > height - m_stackFloor || height + 1 + code->maxLocals > m_stackLimit)
        return TScalarEnd::NotEntered;
    for (uint32_t k = 1; k <= code->params; ++k) {
        const TScalarKind want = KindIn(code->paramKinds, k);
        if (want != KindNone && ParameterKind(m_stack[height - k]) != want) return TScalarEnd::NotEntered;
    }
    return RunScalar(code, callIp, ip);
}

// The callee of call [op] when its operations take the call's arguments; nullptr when the call
// is left to the records.
TScalarCode* detail::TExecCore::ScalarCallee(const TScalarOp& op) {
    TQoProcRec* const callee = m_procs[op.procNo].get();
    detail::TTranslatedCode* const translated = callee->translated.get();
    if (!translated || translated->scalarState != detail::TScalarState::Made) return nullptr;
    TScalarCode* const code = translated->scalar.get();
    if (code->params > op.height || (op.argKinds & code->paramMask) != code->paramKinds) return nullptr;
    op.callee = code;
    return code;
}

// ==== the run ===================================================================================
//
// The operations dispatch on their codes with computed gotos.

detail::TExecCore::TScalarEnd detail::TExecCore::RunScalar(TScalarCode* code, uint32_t callIp, uint32_t& ip) {
    using detail::FormConst;
    using detail::FormSlot;
    TScalarRun run;
    run.entryHeight = m_stack.size();
    run.base = run.entryHeight - code->params;
    run.callIp = callIp;
    std::vector<uint64_t>& slots = m_scalarSlots;
    std::vector<TScalarFrame>& frames = m_scalarFrames;
    if (slots.size() < code->params + 2 + code->maxLocals + 256) slots.resize(code->params + 2 + code->maxLocals + 256);
    if (frames.size() < 64) frames.resize(64);
    // The parameters' values: an Integer's, an Int64's or a Double's bits, a pointer's target.
    for (uint32_t k = 1; k <= code->params; ++k) {
        const PQoVariant cell = m_stack[run.entryHeight - k];
        uint64_t& slot = slots[code->params - k];
        switch (cell->base) {
        case TBaseType::Pointer: slot = reinterpret_cast<uintptr_t>(cell->target); break;
        case TBaseType::Double: slot = std::bit_cast<uint64_t>(cell->dbl); break;
        case TBaseType::S64: slot = uint64_t(cell->s64); break;
        default: slot = cell->u32; break;
        }
    }
    uint64_t budget = m_jumpsLeft - 1; // the call's jump
    bool flag = m_flag;
    // What the records take over from the run when it ends or leaves: the budget and the flag.
    auto handOver = [&] {
        m_jumpsLeft = budget;
        m_flag = flag;
    };
    // The slot past which a frame would pass the stack's limit.
    const size_t limit = m_stackLimit - run.base;

    size_t slotsRoom = slots.size();
    size_t framesRoom = frames.size();
    TScalarFrame* frame = frames.data();
    frame->code = code;
    frame->base = code->params;
    frame->back = 0;
    size_t depth = 1;
    const TScalarOp* ops = code->ops.data();
    const TScalarOp* op = ops;
    uint64_t* s = slots.data();
    uint64_t* fb = s + code->params; // the frame's base

    // The Integer pointer slot [at] points to; false for nil.
    auto load = [&](int32_t at, uint32_t& v) {
        const uint64_t p = fb[at];
        if (p & 1) {
            v = uint32_t(s[p >> 1]);
            return true;
        }
        if (!p) return false;
        v = reinterpret_cast<PQoVariant>(p)->u32;
        return true;
    };
    // Writes the Integer pointer slot [at] points to; false for nil (nothing is written).
    auto store = [&](int32_t at, uint32_t v) {
        const uint64_t p = fb[at];
        if (p & 1) {
            s[p >> 1] = v;
            return true;
        }
        if (!p) return false;
        reinterpret_cast<PQoVariant>(p)->u32 = v;
        return true;
    };
    // An operand's Integer; false through a nil pointer.
    auto read = [&](uint8_t form, int32_t at, uint32_t& v) {
        if (form == FormSlot) {
            v = uint32_t(fb[at]);
            return true;
        }
        if (form == FormConst) {
            v = uint32_t(at);
            return true;
        }
        return load(at, v);
    };
    // Writes an Integer; false through a nil pointer (nothing is written).
    auto write = [&](uint8_t form, int32_t at, uint32_t v) {
        if (form == FormSlot) {
            fb[at] = v;
            return true;
        }
        return store(at, v);
    };
    // The outcome of comparing l with r: bit 0 less, 1 equal, 2 greater.
    auto outcome = [](uint32_t l, uint32_t r) {
        return unsigned((int32_t(l) > int32_t(r)) - (int32_t(l) < int32_t(r)) + 1);
    };

    // The bits of the value pointer slot [at] points to (an Integer's, an Int64's or a Double's, by
    // [kind]);
    // false for nil.
    auto loadBits = [&](int32_t at, uint8_t kind, uint64_t& v) {
        const uint64_t p = fb[at];
        if (p & 1) {
            v = s[p >> 1];
            return true;
        }
        if (!p) return false;
        const PQoVariant cell = reinterpret_cast<PQoVariant>(p);
        v = kind == KindDouble ? std::bit_cast<uint64_t>(cell->dbl)
            : kind == KindWide ? uint64_t(cell->s64)
                               : uint64_t(cell->u32);
        return true;
    };
    // A Double operation's operand [form], [kind], [at] as a Double (an Integer's converted,
    // which is exact); false through a nil pointer.
    auto readReal = [&](uint8_t form, uint8_t kind, int32_t at, double& v) {
        uint64_t bits;
        if (form == FormConst) {
            v = kind == KindExtended ? static_cast<double>(reinterpret_cast<PQoVariant>(op->k)->GetExtended())
                                     : std::bit_cast<double>(op->k);
            return true;
        }
        if (form == FormSlot)
            bits = fb[at];
        else if (!loadBits(at, kind, bits))
            return false;
        v = kind == KindDouble ? std::bit_cast<double>(bits) : double(int32_t(uint32_t(bits)));
        return true;
    };
    // The same as an Extended: an Extended constant's own value.
    auto readExtended = [&](uint8_t form, uint8_t kind, int32_t at, Extended& v) {
        if (kind == KindExtended) {
            v = reinterpret_cast<PQoVariant>(op->k)->GetExtended();
            return true;
        }
        double d;
        if (!readReal(form, kind, at, d)) return false;
        v = d;
        return true;
    };
    // Writes a Double into slot [at] or where pointer slot [at] points; false through a nil
    // pointer (nothing is written).
    auto writeReal = [&](uint8_t form, int32_t at, double v) {
        if (form == FormSlot) {
            fb[at] = std::bit_cast<uint64_t>(v);
            return true;
        }
        const uint64_t p = fb[at];
        if (p & 1) {
            s[p >> 1] = std::bit_cast<uint64_t>(v);
            return true;
        }
        if (!p) return false;
        reinterpret_cast<PQoVariant>(p)->dbl = v;
        return true;
    };
    // An Int64 operation's operand [form], [kind], [at] as an Int64 (an Integer's widened); false
    // through a nil pointer.
    auto readWide = [&](uint8_t form, uint8_t kind, int32_t at, int64_t& v) {
        uint64_t bits;
        if (form == FormConst) {
            v = int64_t(op->k);
            return true;
        }
        if (form == FormSlot)
            bits = fb[at];
        else if (!loadBits(at, kind, bits))
            return false;
        v = kind == KindWide ? int64_t(bits) : int64_t(int32_t(uint32_t(bits)));
        return true;
    };
    // Writes an Int64 into slot [at] or where pointer slot [at] points; false through a nil
    // pointer (nothing is written).
    auto writeWide = [&](uint8_t form, int32_t at, int64_t v) {
        if (form == FormSlot) {
            fb[at] = uint64_t(v);
            return true;
        }
        const uint64_t p = fb[at];
        if (p & 1) {
            s[p >> 1] = uint64_t(v);
            return true;
        }
        if (!p) return false;
        reinterpret_cast<PQoVariant>(p)->s64 = v;
        return true;
    };
    auto wideOutcome = [](int64_t l, int64_t r) { return unsigned((l > r) - (l < r) + 1); };
    // The outcome of comparing Doubles: bit 0 less, 1 equal, 2 greater, 3 unordered.
    auto realOutcome = [](auto l, auto r) { return l < r ? 0u : l == r ? 1u : l > r ? 2u : 3u; };
    // The outcome of comparing the operands of a Double comparison, in Extended when its constant
    // is one (as the general comparison); false through a nil pointer.
    auto compareReal = [&](unsigned& holds) {
        double l;
        if (!readReal(op->fb, op->kb, op->b, l)) return false;
        if (op->kc == KindExtended) {
            holds = realOutcome(Extended(l), reinterpret_cast<PQoVariant>(op->k)->GetExtended());
            return true;
        }
        double r;
        if (!readReal(op->fc, op->kc, op->c, r)) return false;
        holds = realOutcome(l, r);
        return true;
    };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
    // One label per operation (ScalarOps_p.def).
    static const void* const table[detail::ScalarOpCount] = {
#define X(name) &&name,
#include "vm/ScalarOps_p.def"
#undef X
    };
#define DISPATCH() goto* table[uint8_t(op->code)]
#define NEXT()                                                                                                         \
    do {                                                                                                               \
        ++op;                                                                                                          \
        DISPATCH();                                                                                                    \
    } while (0)
    // A jump: spent here unless it is the budget's last, which the records spend.
#define JUMP_TO(index)                                                                                                 \
    do {                                                                                                               \
        if (budget <= 1) goto leave;                                                                                   \
        --budget;                                                                                                      \
        op = ops + (index);                                                                                            \
        DISPATCH();                                                                                                    \
    } while (0)

    DISPATCH();
Zero:
    fb[op->a] = 0;
    NEXT();
Set : {
    uint32_t v;
    if (!read(op->fb, op->b, v) || !write(op->fa, op->a, v)) goto leave;
    NEXT();
}
SetSlot:
    fb[op->a] = uint32_t(fb[op->b]);
    NEXT();
SetConst:
    fb[op->a] = uint32_t(op->b);
    NEXT();
SetThrough:
    if (!store(op->a, uint32_t(fb[op->b]))) goto leave;
    NEXT();
AddThrough : {
    uint32_t v;
    if (!load(op->a, v) || !store(op->a, v + uint32_t(fb[op->b]))) goto leave;
    NEXT();
}
SetCalc : {
    uint32_t v, w, result;
    if (!read(op->fb, op->b, v) || !read(op->fc, op->c, w) || detail::Calc32(v, w, op->op, true, result) != ErNoError ||
        !write(op->fa, op->a, result))
        goto leave;
    NEXT();
}
AddConst:
    fb[op->a] = uint32_t(uint32_t(fb[op->b]) + uint32_t(op->c));
    NEXT();
Compare : {
    uint32_t l, r;
    if (!read(op->fb, op->b, l) || !read(op->fc, op->c, r)) goto leave;
    fb[op->a] = (op->mode >> outcome(l, r)) & 1;
    NEXT();
}
SetFlag:
    flag = op->mode == uint8_t(TSetFlagMode::IfNonZero) ? fb[op->a] != 0 : fb[op->a] == 0;
    NEXT();
Test : {
    uint32_t l, r;
    if (!read(op->fb, op->b, l) || !read(op->fc, op->c, r)) goto leave;
    if ((op->mode >> outcome(l, r)) & 1) {
        flag = true;
        JUMP_TO(op->target);
    }
    flag = false;
    NEXT();
}
TestConst:
    if ((op->mode >> outcome(uint32_t(fb[op->b]), uint32_t(op->c))) & 1) {
        flag = true;
        JUMP_TO(op->target);
    }
    flag = false;
    NEXT();
GotoIfFlag:
    if (!flag) NEXT();
    JUMP_TO(op->target);
Goto:
    JUMP_TO(op->target);
SetPointer:
PointTo:
    fb[op->a] = (uint64_t(fb + op->b - s) << 1) | 1;
    NEXT();
PointAs:
    fb[op->a] = fb[op->b];
    NEXT();
Skip:
    NEXT();
RealSet : {
    double v;
    if (!readReal(op->fb, op->kb, op->b, v) || !writeReal(op->fa, op->a, v)) goto leave;
    NEXT();
}
RealCalc : {
    // As the general operation: Double with Double in double precision, with an Integer or an
    // Extended in Extended and rounded once; a division by zero or a result that is not finite
    // is the records' to judge.
    double v, result;
    if (!readReal(op->fb, op->kb, op->b, v)) goto leave;
    if (op->kc == KindDouble) {
        double w;
        if (!readReal(op->fc, op->kc, op->c, w) || detail::CalcDoubleOperands(v, w, op->op, result) != ErNoError)
            goto leave;
    } else {
        Extended w, wide;
        if (!readExtended(op->fc, op->kc, op->c, w) || detail::CalcExtended(v, w, op->op, wide) != ErNoError)
            goto leave;
        result = static_cast<double>(wide);
    }
    if (!std::isfinite(result) || !writeReal(op->fa, op->a, result)) goto leave;
    NEXT();
}
RealCompare : {
    unsigned holds;
    if (!compareReal(holds)) goto leave;
    fb[op->a] = (op->mode >> holds) & 1;
    NEXT();
}
RealTest : {
    unsigned holds;
    if (!compareReal(holds)) goto leave;
    if ((op->mode >> holds) & 1) {
        flag = true;
        JUMP_TO(op->target);
    }
    flag = false;
    NEXT();
}
RealTestConst:
    if ((op->mode >> realOutcome(std::bit_cast<double>(fb[op->b]), std::bit_cast<double>(op->k))) & 1) {
        flag = true;
        JUMP_TO(op->target);
    }
    flag = false;
    NEXT();
RealAddConst : {
    const double result =
        static_cast<double>(Extended(std::bit_cast<double>(fb[op->b])) + Extended(std::bit_cast<double>(op->k)));
    if (!std::isfinite(result)) goto leave;
    fb[op->a] = std::bit_cast<uint64_t>(result);
    NEXT();
}
RealSetThrough:
    if (!writeReal(FormDeref, op->a, std::bit_cast<double>(fb[op->b]))) goto leave;
    NEXT();
RealAddThrough : {
    uint64_t bits;
    if (!loadBits(op->a, KindDouble, bits)) goto leave;
    const double result = std::bit_cast<double>(bits) + std::bit_cast<double>(fb[op->b]);
    if (!std::isfinite(result) || !writeReal(FormDeref, op->a, result)) goto leave;
    NEXT();
}
WideSet : {
    int64_t v;
    if (!readWide(op->fb, op->kb, op->b, v) || !writeWide(op->fa, op->a, v)) goto leave;
    NEXT();
}
WideCalc : {
    // As the general operation (Calc64); a division by zero is the records' to report.
    int64_t v, w, result;
    if (!readWide(op->fb, op->kb, op->b, v) || !readWide(op->fc, op->kc, op->c, w) ||
        detail::Calc64(v, w, op->op, result) != ErNoError || !writeWide(op->fa, op->a, result))
        goto leave;
    NEXT();
}
WideCompare : {
    int64_t l, r;
    if (!readWide(op->fb, op->kb, op->b, l) || !readWide(op->fc, op->kc, op->c, r)) goto leave;
    fb[op->a] = (op->mode >> wideOutcome(l, r)) & 1;
    NEXT();
}
WideTest : {
    int64_t l, r;
    if (!readWide(op->fb, op->kb, op->b, l) || !readWide(op->fc, op->kc, op->c, r)) goto leave;
    if ((op->mode >> wideOutcome(l, r)) & 1) {
        flag = true;
        JUMP_TO(op->target);
    }
    flag = false;
    NEXT();
}
Call : {
    TScalarCode* const next = op->callee ? op->callee : ScalarCallee(*op);
    const size_t calleeBase = size_t(fb - s) + 1 + op->height; // its return address's slot
    if (!next || calleeBase + 1 + next->maxLocals > limit || budget <= 1) goto leave;
    if (calleeBase + 2 + next->maxLocals > slotsRoom) [[unlikely]] {
        const size_t at = size_t(fb - s);
        slots.resize(std::max(slotsRoom * 2, calleeBase + 2 + next->maxLocals));
        slotsRoom = slots.size();
        s = slots.data();
        fb = s + at;
    }
    if (depth == framesRoom) [[unlikely]] {
        frames.resize(framesRoom * 2);
        framesRoom = frames.size();
        frame = frames.data() + depth - 1;
    }
    --budget;
    ++frame;
    ++depth;
    frame->code = next;
    frame->base = uint32_t(calleeBase);
    frame->back = uint32_t(op - ops) + 1;
    ops = next->ops.data();
    op = ops;
    fb = s + calleeBase;
    DISPATCH();
}
Ret : {
    if (depth == 1) {
        // Back to the loop's own caller, which makes the return's jump.
        if (code->writtenKinds) GiveBackParameters(run); // else the cells hold the values still
        handOver();
        ip = callIp + 1;
        return TScalarEnd::Returned;
    }
    if (budget <= 1) goto leave;
    --budget;
    const uint32_t back = frame->back;
    --frame;
    --depth;
    ops = frame->code->ops.data();
    op = ops + back;
    fb = s + frame->base;
    DISPATCH();
}
leave:
    handOver();
    run.depth = depth;
    return LeaveScalar(run, op, ip) ? TScalarEnd::Left : TScalarEnd::Failed;
#undef DISPATCH
#undef NEXT
#undef JUMP_TO
#pragma GCC diagnostic pop
}

// ==== the way back ==============================================================================

// Writes the Integer, Int64 and Double parameters of the run's first procedure back into their
// cells, which the caller pushed and the run took them in from.
void detail::TExecCore::GiveBackParameters(const TScalarRun& run) {
    const TScalarCode& first = *m_scalarFrames.front().code;
    for (uint32_t k = 1; k <= first.params; ++k) {
        const uint64_t value = m_scalarSlots[first.params - k];
        switch (KindIn(first.paramKinds, k)) {
        case KindInt: m_stack[run.entryHeight - k]->u32 = uint32_t(value); break;
        case KindDouble: m_stack[run.entryHeight - k]->dbl = std::bit_cast<double>(value); break;
        case KindWide: m_stack[run.entryHeight - k]->s64 = int64_t(value); break;
        default: break;
        }
    }
}

// Gives every frame of the run its cells, as the instructions would have left them before [at]
// in the top frame and at their calls below it, and makes the top frame's procedure current; [ip]
// is then the record to go on at. False when memory ran out: the stack is as the call found it,
// and the error is recorded.
bool detail::TExecCore::LeaveScalar(const TScalarRun& run, const TScalarOp* at, uint32_t& ip) {
    const std::vector<uint64_t>& slots = m_scalarSlots;
    const TScalarFrame* const frames = m_scalarFrames.data();
    GiveBackParameters(run);
    // The cell of a slot already made: a parameter of the first frame or a cell pushed below.
    auto cellOf = [&](uint64_t p) -> PQoVariant {
        if (!(p & 1)) return reinterpret_cast<PQoVariant>(p);
        return m_stack[run.base + (p >> 1)];
    };
    bool made = true;
    try {
        for (size_t f = 0; f < run.depth && made; ++f) {
            const TScalarFrame& frame = frames[f];
            assert(m_stack.size() == run.base + frame.base && "the frames lie on each other");
            // The return address.
            if (f == 0) {
                made = PushReturnAddress(m_currentProc, m_translated->records[run.callIp].end, m_frameBase,
                                         run.callIp + 1);
            } else {
                const TScalarFrame& caller = frames[f - 1];
                const TScalarOp& call = caller.code->ops[frame.back - 1];
                const TRecord& record = caller.code->proc->translated->records[call.first];
                made =
                    PushReturnAddress(caller.code->proc, record.end, uint32_t(run.base + caller.base), call.first + 1);
            }
            // The locals, at the operation the frame is at.
            const TScalarOp& op = f + 1 == run.depth ? *at : frame.code->ops[frames[f + 1].back - 1];
            for (uint32_t j = 0; j < op.height && made; ++j) {
                TQoTypeRec* const type = frame.code->types[op.types + j];
                const uint64_t value = slots[frame.base + 1 + j];
                const PQoVariant cell = NewStackCell(type, true); // a scalar's: no content
                if (!cell) {
                    made = false;
                    break;
                }
                switch (detail::ScalarKindOf(type->base)) {
                case KindInt: cell->u32 = uint32_t(value); break;
                case KindBool: cell->u8 = uint8_t(value); break;
                case KindDouble: cell->dbl = std::bit_cast<double>(value); break;
                case KindWide: cell->s64 = int64_t(value); break;
                case KindPointer:
                case KindRealPointer:
                case KindWidePointer:
                    if ((cell->target = cellOf(value))) ++cell->target->refCount;
                    break;
                case KindExtended:
                case KindNone: break;
                }
                m_stack.PushKept();
            }
        }
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        CutStack(run.entryHeight);
        Self().CMD_Err(erOutOfMemory);
        return false;
    }
    const TScalarFrame& top = frames[run.depth - 1];
    m_frameBase = uint32_t(run.base + top.base);
    EnterProc(top.code->proc);
    ip = at->first;
    return true;
}

} // namespace kelvory::vm
