// Interpreter.cpp — the instruction loop, operand lookup, calls, returns and TRY frames.
// The loop runs the current procedure's records (Translated_p.h). An instruction either completes
// (the loop goes on, calling RunLine when a listener wants it) or stops. Errors are recorded
// through ExceptionProc, which marks an unwind as pending; after the instruction the loop looks
// for a script handler among the TRY frames of this run and, when it finds one, cuts the stack,
// re-enters the frame's procedure and continues at the handler.
//
// The common instructions run inline in the loop on the records' resolved operands. Anything
// unusual (a missing variable, a nil pointer, a Null variant, an index out of range, a constant
// where a variable belongs, a malformed instruction) goes to ExecuteRecord before anything has
// changed; it reads the operands in byte order with every check, so each error is recorded with
// the position where reading the instruction's bytes reached it.
#include "vm/Exec.h"

#include "common/ImageFormat.h"
#include "common/Instruction.h"
#include "vm/Arith_p.h"
#include "vm/BoundOps_p.h"
#include "vm/ElementOps_p.h"
#include "vm/FusedOps_p.h"
#include "vm/ScalarPath_p.h"
#include "vm/StackOps_p.h"
#include "vm/Translated_p.h"
#include "vm/WideOps_p.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace kelvory::vm {

using detail::NoIndex;
using detail::TOperandClass;
using detail::TRecord;
using detail::TRecordOperand;

void detail::TExecCore::EnterProc(TQoProcRec* proc) {
    m_currentProc = proc;
    m_translated = proc && proc->translated ? proc->translated.get() : Translation(proc);
}

// Pushes a cell that is not the one kept at that height (a copy, a variable's own cell, a
// caller's parameter): the kept cell goes back to the pool. std::bad_alloc when the stack's
// storage cannot grow; nothing has changed then.
void detail::TExecCore::PushOther(PQoVariant cell) {
    m_stack.MakeRoom();
    TakeSlot(cell);
    m_stack.PushKept();
}

// Puts [cell] into the slot of the next push, which has room: the cell kept there goes back to
// the pool.
void detail::TExecCore::TakeSlot(PQoVariant cell) {
    if (const PQoVariant kept = m_stack.Kept()) m_pool.DisposeItem(kept);
    m_stack.Place(cell);
}

// NewStackCell where no kept cell will do: a new cell takes the slot (std::bad_alloc when the
// stack's storage cannot grow, before anything is made).
PQoVariant detail::TExecCore::PlaceNewStackCell(TQoTypeRec* type) {
    m_stack.MakeRoom();
    const PQoVariant cell = CreateVariant(m_pool, type);
    if (!cell) return nullptr;
    TakeSlot(cell);
    return cell;
}

// Releases the cells on the stack and empties it (the stack's end, when a run or the program ends).
void detail::TExecCore::ReleaseStack() {
    for (PQoVariant cell : m_stack) DisposeVariant(m_pool, cell);
    m_stack.DropTo(0);
}

// Gives the kept cells back to the pool (the end of a run, the program's release).
void detail::TExecCore::ReleaseKeptCells() {
    m_stack.ReleaseKept([this](PQoVariant cell) { m_pool.DisposeItem(cell); });
}

bool detail::TExecCore::RefuseTemporary(const TOperand& operand) {
    if (!operand.temporary) return false;
    ReleaseTemporary(operand);
    Self().CMD_Err(erInvalidOpcodeParameter);
    return true;
}

// ==== operand decoding ==========================================================================

bool detail::TExecCore::VariableCell(uint32_t varNo, PQoVariant& cell) {
    if (IsGlobalVar(varNo)) {
        if (varNo >= m_globals.size()) {
            Self().CMD_Err(erOutOfGlobalVarsRange);
            return false;
        }
        cell = m_globals[varNo];
        return true;
    }
    // Stack slots are frame-relative; the arithmetic is 32-bit as the image defines it (the main
    // procedure's frame base is -1, so its first local 0x60000001 is stack index 0).
    const uint32_t index = m_frameBase + (varNo - FrameBaseVar);
    if (index >= m_stack.size()) {
        Self().CMD_Err(erOutOfStackRange);
        return false;
    }
    cell = m_stack[index];
    return true;
}

// Follows a Pointer cell to its target and a Variant to its content; records the error of a
// pointer to nothing or a Null variant.
bool detail::TExecCore::FollowReference(PQoVariant& cell) {
    if (cell->base == TBaseType::Pointer) {
        cell = cell->target;
        if (!cell) {
            Self().CMD_Err(erNullPointerException);
            return false;
        }
    }
    if (cell->base == TBaseType::Variant) {
        cell = cell->inner;
        if (cell->base == BaseNull) {
            Self().CMD_Err(erNullVariantError);
            return false;
        }
    }
    return true;
}

// Finds the cell of [o] as reading its bytes would, recording each error at the position the
// reading had reached. [deref] follows a Pointer and then a Variant to the value's own cell.
bool detail::TExecCore::ReadOperand(const TRecordOperand& o, TOperand& out, bool deref) {
    out.temporary = false;
    out.shared = false;
    PQoVariant cell = nullptr;
    switch (o.cls) {
    case TOperandClass::Fault:
        m_pos = o.faultPos;
        Self().CMD_Err(o.faultCode);
        return false;
    case TOperandClass::Const:
        // Constants are never dereferenced.
        m_pos = o.end;
        out.cell = o.constant;
        out.temporary = true;
        out.shared = true;
        return true;
    case TOperandClass::Global:
    case TOperandClass::Stack:
    case TOperandClass::MissingGlobal:
        m_pos = o.start + 5;
        if (!VariableCell(o.number, cell)) return false;
        break;
    case TOperandClass::Element:
    case TOperandClass::ElementByVar: {
        m_pos = o.start + 5;
        if (!VariableCell(o.number, cell) || !FollowReference(cell)) return false;
        if (cell->base != TBaseType::Record && cell->base != TBaseType::Array) {
            Self().CMD_Err(erInvalidType);
            return false;
        }
        if (o.faultCode) { // the index bytes are missing
            m_pos = o.faultPos;
            Self().CMD_Err(o.faultCode);
            return false;
        }
        m_pos = o.start + 9;
        uint32_t index = o.index;
        if (o.cls == TOperandClass::ElementByVar) {
            PQoVariant iv;
            if (!VariableCell(index, iv)) return false;
            switch (iv->base) {
            case TBaseType::U8: index = iv->u8; break;
            case TBaseType::S8: index = static_cast<uint32_t>(int32_t(iv->s8)); break;
            case TBaseType::U16: index = iv->u16; break;
            case TBaseType::S16: index = static_cast<uint32_t>(int32_t(iv->s16)); break;
            case TBaseType::U32:
            case TBaseType::S32:
            case TBaseType::ProcPtr: index = iv->u32; break;
            default: Self().CMD_Err(ErTypeMismatch); return false;
            }
        }
        if (index >= ElementCount(cell)) {
            Self().CMD_Err(erOutofRecordRange);
            return false;
        }
        if (cell->list->IsPacked()) {
            cell = HoldElementCell(cell, index);
            if (!cell) return false;
        } else {
            cell = cell->list->Items()[index];
        }
        break;
    }
    }
    if (deref && !FollowReference(cell)) return false;
    out.cell = cell;
    return true;
}

[[gnu::always_inline]] inline bool detail::TExecCore::Truth(PQoVariant cell, bool& value) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8: value = cell->u8 != 0; return true;
    case TBaseType::U16:
    case TBaseType::S16: value = cell->u16 != 0; return true;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: value = cell->u32 != 0; return true;
    default: Self().CMD_Err(erInvalidType); return false;
    }
}

// ==== calls =====================================================================================

bool detail::TExecCore::CallNative(TQoProcRec* proc) {
    if (!proc->handler) {
        Self().CMD_Err(erCouldNotCallProc);
        return false;
    }
    bool ok = false;
    m_inNative = true; // a nested run (RunProc) keeps its own and gives this one back
    try {
        ok = proc->handler(Self(), *proc, m_globals, m_stack);
    } catch (...) {
        Self().RecordHostException();
        ok = false;
    }
    m_inNative = false;
    // The handler may have run script code (RunProc), which restores the procedure it found.
    EnterProc(m_currentProc);
    if (!ok && m_error.code == ErNoError) Self().CMD_Err(erCouldNotCallProc);
    return ok;
}

bool detail::TExecCore::CallProc(TQoProcRec* proc) {
    if (proc->external) return CallNative(proc);
    return EnterScriptProc(proc, NoIndex);
}

// ObjectCall's property read [r] (the record of the object's push, with CallResult's members, the
// call of a read helper and two OpPops behind it), the object a copy of [source] to be pushed at
// [height]: the read helper's routine called without the two cells when the object lives and the
// members would run plainly (Refused, nothing done, when not). Done: the call's place taken,
// nothing due, on behind the pops. Should the call fail, or leave anything due, the cells are made
// after it as the members would have left them: Failed, the error recorded; Left, on as behind the
// call. [into] (ReadCalc): the cell of the caller's own that receives the result in place of the
// new temporary below the object's, which is then made with that value where the cells are made;
// with [owner] (a String read whose length is all that is taken), the cell of the caller's own
// stands for the empty receiver [owner], which takes the text over where the cells are made.
detail::TExecCore::TCallEnd detail::TExecCore::ReadProperty(const TRecord* r, PQoVariant source, size_t height,
                                                            PQoVariant into, PQoVariant owner) {
    const TRecord* const call = r + 4;
    const uint32_t count = r->groupStep;
    void* const object = source->res.data;
    // The result's pointer would be made at height + 1 (FuseCalls: the slot above the object's).
    if (height + 1 >= m_stackLimit || height < m_stackFloor || height + 1 < count || !object ||
        source->res.handler != DummyResourceFree)
        return TCallEnd::Refused;
    const TQuorRuntimeMember& member = DirectReadMember(*m_procs[call->words[0]]);
    if (!member.owner->HostClass().Accepts(object, reinterpret_cast<uint64_t>(source->res.extra)))
        return TCallEnd::Refused;
    PQoVariant receiver = into;
    if (!into) {
        receiver = ResolveOperand(r[3].b, false);
        if (!receiver) return TCallEnd::Refused;
        if (receiver->base == TBaseType::Pointer) receiver = receiver->target; // a nil source points nowhere
    }
    const TResourceValue held = source->res;
    const TTranslatedCode* const translated = m_translated;
    TakePlace(call);
    bool failed = false;
    m_inNative = true;
    try {
        TQuorCallFrame frame(Self());
        frame.self = object;
        frame.result = receiver;
        for (uint32_t i = 1; i < count; ++i) frame.args.push_back(DerefCell(m_stack[height - i]));
        failed = !member.routine(frame); // as CallNative takes a handler's false
    } catch (...) {
        Self().RecordHostException();
        failed = true;
    }
    m_inNative = false;
    EnterProc(m_currentProc);
    if (!failed && m_translated == translated && !m_attention && m_pos == call->end && m_jumpsLeft > 1 &&
        m_translated->statementsVersion == m_statementsVersion) [[likely]] {
        --m_jumpsLeft; // the call's, as behind any call
        return TCallEnd::Done;
    }
    if (owner) {
        // The text goes to the receiver the members name, as if written there (after a failure
        // the cell may still hold an earlier read's text, which is dropped).
        if (!failed) owner->str = std::exchange(into->str, nullptr);
        receiver = owner;
    } else if (into) {
        // The temporary the result went into, as the members would have made it (an Integer).
        receiver = PushNewCell(into->type);
        if (!receiver) return TCallEnd::Failed;
        std::memcpy(receiver->bytes, into->bytes, sizeof receiver->bytes);
    }
    if (!PushCallCells(r->type, held, r[2].type, receiver)) return TCallEnd::Failed;
    if (!failed) return TCallEnd::Left;
    if (m_error.code == ErNoError) Self().CMD_Err(erCouldNotCallProc);
    return TCallEnd::Failed;
}

// A new cell of [type] pushed on the stack; null, with erOutOfMemory recorded, when memory ran
// out (where OpPushType stops).
PQoVariant detail::TExecCore::PushNewCell(TQoTypeRec* type) {
    const PQoVariant cell = NewStackCell(type, true);
    if (!cell) {
        Self().CMD_Err(erOutOfMemory);
        return nullptr;
    }
    m_stack.PushKept();
    return cell;
}

// Pushes the two cells that ObjectCall and CallResult make for a member call (a copy of the object's
// reference [held] and a pointer to [receiver]) after the call went without them, as the members
// would have left them. False, the error recorded, when memory ran out.
bool detail::TExecCore::PushCallCells(TQoTypeRec* objectType, const TResourceValue& held, TQoTypeRec* pointerType,
                                      PQoVariant receiver) {
    const PQoVariant object = PushNewCell(objectType);
    if (!object) return false;
    if (held.handler) object->res = held;
    const PQoVariant pointer = PushNewCell(pointerType);
    if (!pointer) return false;
    if (receiver) ++receiver->refCount;
    pointer->target = receiver;
    return true;
}

// Pushes the return address of a call of script procedure [proc] (the caller's position is
// m_pos, its record there [returnRecord]) and enters [proc] at its start. The return address
// reuses the cell kept at its height: a call allocates nothing once its depth has been reached.
[[gnu::always_inline]] inline bool detail::TExecCore::EnterScriptProc(TQoProcRec* proc, uint32_t returnRecord) {
    const size_t height = m_stack.size();
    if (!PushReturnAddress(m_currentProc, m_pos, m_frameBase, returnRecord)) return false;
    m_frameBase = static_cast<uint32_t>(height);
    EnterProc(proc);
    m_pos = 0;
    return true;
}

// The part of OpRet for an open TRY frame of the returning procedure: its pending finally block
// runs first (true: control is there now); frames without one left are dropped.
bool detail::TExecCore::ReturnThroughFinally() {
    const uint32_t retPos = m_instrStart;
    while (m_frames.size() > m_frameFloor) {
        TExceptionFrame& f = m_frames.back();
        const bool mine = f.frameBase == m_frameBase || (f.frameBase > m_frameBase && f.frameBase != NoPos);
        if (!mine) break;
        if (f.finallyPos != NoPos || f.secondFinallyPos != NoPos) {
            CutStack(f.stackCount);
            m_frameBase = f.frameBase;
            EnterProc(f.proc);
            uint32_t& part = f.finallyPos != NoPos ? f.finallyPos : f.secondFinallyPos;
            m_pos = part;
            part = NoPos;
            f.pendingReturn = retPos; // the finally block's OpEndTry comes back here
            return true;
        }
        // A frame with no finally block left must not outlive its procedure.
        m_frames.pop_back();
    }
    return false;
}

// OpRet: runs the returning procedure's pending finally blocks first, then returns. [record] is
// the caller's record to go on at when known (else NoIndex: the record at m_pos).
[[gnu::always_inline]] inline bool detail::TExecCore::Return(uint32_t& record) {
    record = NoIndex;
    if (!m_frames.empty() && m_frames.size() > m_frameFloor && ReturnThroughFinally()) [[unlikely]]
        return true;
    if (m_frameBase == NoPos) {
        m_status = TExecStatus::Loaded; // the main procedure ended: the run is over
        return false;
    }
    if (m_frameBase >= m_stack.size() || m_stack[m_frameBase]->base != TBaseType::ReturnAddress) {
        Self().CMD_Err(erOutOfStackRange);
        return false;
    }
    CutStack(size_t(m_frameBase) + 1);
    const PQoVariant ret = m_stack.back();
    TQoProcRec* proc = ret->ret.proc;
    m_pos = ret->ret.pos;
    m_frameBase = ret->ret.frameBase;
    record = ret->ret.record;
    // The return address owns nothing: unless something refers to it, it stays for the next
    // call at this height. (PopStackCell would also test what a return address never is, an
    // element's cell or a pointer: 8 machine instructions more per call.)
    if (ret->refCount == 0) [[likely]] {
        m_stack.PopKeeping();
    } else {
        m_stack.PopEmptying();
        DisposeVariant(m_pool, ret);
    }
    EnterProc(proc);
    return proc != nullptr; // nil: the return cell of RunProc, whose run ends here
}

// ==== exceptions ================================================================================

inline void detail::TExecCore::ClearErrors() { Self().ExceptionProc(NoPos, NoPos, {}, ErNoError); }

bool detail::TExecCore::EndTry(uint8_t part) {
    if (m_frames.size() <= m_frameFloor || m_frames.back().frameBase != m_frameBase) {
        Self().CMD_Err(ErOutOfRange);
        return false;
    }
    TExceptionFrame& f = m_frames.back();
    auto enter = [&](uint32_t& position) {
        m_pos = position;
        position = NoPos;
    };
    bool finish = false;
    switch (static_cast<TTryPart>(part)) {
    case TTryPart::Body:
        if (f.finallyPos != NoPos)
            enter(f.finallyPos);
        else if (f.secondFinallyPos != NoPos) {
            enter(f.secondFinallyPos);
            f.exceptPos = NoPos; // the body ended: its except block no longer applies
        } else
            finish = true;
        break;
    case TTryPart::Finally:
        if (m_error.code != ErNoError && f.exceptPos != NoPos)
            enter(f.exceptPos);
        else if (f.secondFinallyPos == NoPos)
            finish = true;
        else
            enter(f.secondFinallyPos);
        break;
    case TTryPart::Except:
        ClearErrors(); // the exception is handled
        if (f.secondFinallyPos == NoPos)
            finish = true;
        else
            enter(f.secondFinallyPos);
        break;
    case TTryPart::SecondFinally: finish = true; break;
    default: break;
    }
    if (!finish) return true;
    const uint32_t endPos = f.endPos;
    const uint32_t pending = f.pendingReturn;
    m_frames.pop_back();
    if (m_error.code != ErNoError) {
        // Pass the error on to the next frame, keeping where it happened.
        const TRunError e = m_error;
        Self().ExceptionProc(e.procNo, e.pos, e.param, e.code);
        m_error.startPos = e.startPos;
    } else {
        m_pos = pending != NoPos ? pending : endPos;
    }
    return true;
}

// Moves control to the innermost handler of this run: the frames above it go, the stack is cut
// to the frame's height and the frame's procedure becomes current. False when no frame of this
// run has a handler left (then nothing changes).
bool detail::TExecCore::Unwind() {
    size_t i = m_frames.size();
    while (i > m_frameFloor) {
        const TExceptionFrame& f = m_frames[i - 1];
        if (f.finallyPos != NoPos || f.exceptPos != NoPos || f.secondFinallyPos != NoPos) break;
        --i;
    }
    if (i == m_frameFloor) return false;
    m_frames.resize(i);
    TExceptionFrame& f = m_frames.back();
    CutStack(f.stackCount);
    m_frameBase = f.frameBase;
    EnterProc(f.proc);
    uint32_t& part = f.finallyPos != NoPos ? f.finallyPos : f.exceptPos != NoPos ? f.exceptPos : f.secondFinallyPos;
    m_pos = part;
    part = NoPos;
    return true;
}

// ==== instructions ==============================================================================

// The value steps of OpAssign, OpCalc and OpCompare once their operands are found: the common type
// pairs inline, everything else (and every error) through the general value operations.
[[gnu::always_inline]] inline bool detail::TExecCore::AssignValue(PQoVariant d, PQoVariant s) {
    return detail::AssignCommon(d, s) || detail::AssignWide(d, s) || Self().SetVariantValue(d, s);
}

[[gnu::always_inline]] inline bool detail::TExecCore::CalcValue(PQoVariant dest, PQoVariant src, uint8_t op) {
    // Division by zero and bad operators take the general route, which records the error.
    return detail::CalcCommon(dest, src, op) || detail::CalcWide(dest, src, op) || Self().DoCalc(dest, src, op);
}

[[gnu::always_inline]] inline void detail::TExecCore::CompareValues(PQoVariant l, PQoVariant r, PQoVariant result,
                                                                    uint8_t op) {
    if (!detail::CompareCommon(l, r, result, op)) Self().DoBooleanCalc(l, r, result, op);
}

// ==== the records' fast path ====================================================================

// The cell of variable [number]; nullptr when it does not exist (the general path reports it).
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::VarCell(uint32_t number) const {
    if (number < FirstStackVar) return number < m_globals.size() ? m_globals[number] : nullptr;
    const uint32_t index = m_frameBase + (number - FrameBaseVar);
    return index < m_stack.size() ? m_stack[index] : nullptr;
}

// The cell of a Global or Stack operand before any reference is followed, as ResolveOperand
// finds it; nullptr for a stack cell that does not exist.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::VariableCell(const TRecordOperand& o) const {
    if (o.cls == TOperandClass::Global) return *o.global;
    const uint32_t index = m_frameBase + o.slot;
    return index < m_stack.size() ? m_stack[index] : nullptr;
}

// The cells of a FOR round to an end `v op k`, when they are as the fused round takes them: a
// Boolean result, an Integer loop variable, and an Integer v (a var parameter followed to its
// target) that is not the loop variable itself, with the end's temporary, which [load] makes,
// due on top of the stack. Otherwise the round is left to the ordinary records.
[[gnu::always_inline]] inline bool detail::TExecCore::ExpressionRoundCells(const TRecordOperand& result,
                                                                           const TRecordOperand& var,
                                                                           const TRecord& load,
                                                                           TExpressionRound& cells) const {
    const size_t height = m_stack.size();
    cells.result = VariableCell(result);
    cells.var = VariableCell(var);
    cells.source = VariableCell(load.b);
    if (m_frameBase + load.a.slot != height || height >= m_stackLimit || !cells.result || !cells.var || !cells.source)
        return false;
    if (cells.source->base == TBaseType::Pointer && !(cells.source = cells.source->target)) return false;
    return (cells.result->base == TBaseType::U8 || cells.result->base == TBaseType::S8) &&
           cells.var->base == TBaseType::S32 && cells.source->base == TBaseType::S32 && cells.source != cells.var;
}

// The cell of an operand, found as ReadOperand finds it; nullptr wherever ReadOperand would
// record an error, so that the general path can record it.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::ResolveOperand(const TRecordOperand& o, bool deref) const {
    PQoVariant cell;
    if (o.cls == TOperandClass::Global) [[likely]] {
        cell = *o.global;
    } else if (o.cls == TOperandClass::Stack) [[likely]] {
        const uint32_t index = m_frameBase + o.slot;
        if (index >= m_stack.size()) return nullptr;
        cell = m_stack[index];
    } else if (o.cls == TOperandClass::Const) {
        return o.constant; // constants are never dereferenced
    } else {
        cell = ResolveElement(o);
        if (!cell) return nullptr;
    }
    if (deref && (cell->base == TBaseType::Pointer || cell->base == TBaseType::Variant)) {
        if (cell->base == TBaseType::Pointer) {
            cell = cell->target;
            if (!cell) return nullptr;
        }
        if (cell->base == TBaseType::Variant) {
            cell = cell->inner;
            if (cell->base == BaseNull) return nullptr;
        }
    }
    return cell;
}

// An operand's cell with a Pointer followed (detail::Followed), where a fast form reads or writes a
// variable's value in place.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::ResolveFollowed(const TRecordOperand& o) const {
    return detail::Followed(ResolveOperand(o, false));
}

// The cell operand [o] names (a Pointer followed) when it holds a host object or none, as
// ObjectCall and ReadCalc read it: a ResourcePointer with no handler or DummyResourceFree's; null
// for anything else.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::HostObjectSource(const TRecordOperand& o) const {
    const PQoVariant source = ResolveFollowed(o);
    if (!source || source->base != TBaseType::ResourcePointer ||
        (source->res.handler && source->res.handler != DummyResourceFree))
        return nullptr;
    return source;
}

// The element operand kinds (and a missing global or a faulty operand) for ResolveOperand. An
// element of a packed array has a cell only while something refers to it; without one the general
// path (or ExecuteElements) takes the instruction.
PQoVariant detail::TExecCore::ResolveElement(const TRecordOperand& o) const {
    uint32_t index;
    if (o.viewSlot != detail::NoView && o.elementVars) {
        // A bare packed value read: its copy, found through the array's and the index's slots.
        if (const TQoPackedList* list = BarePacked(o, index)) {
            TQoVariant& copy = m_elementCopies[o.viewSlot];
            LoadCopy(list, index, copy);
            return &copy;
        }
    }
    const PQoVariant container = ElementContainer(o, index);
    if (!container) return nullptr;
    if (!container->list->IsPacked()) [[likely]]
        return container->list->Items()[index];
    const TQoPackedList* list = AsPacked(container->list);
    if (PQoVariant cell = m_pool.FindElementCell(list, index)) return cell;
    if (o.viewSlot == detail::NoView) return nullptr;
    // An operand only read: a copy of the value will do (its counts and marks stay 0).
    TQoVariant& copy = m_elementCopies[o.viewSlot];
    LoadCopy(list, index, copy);
    return &copy;
}

// [copy] gets the type and the value of element [index] of [list].
[[gnu::always_inline]] inline void detail::TExecCore::LoadCopy(const TQoPackedList* list, uint32_t index,
                                                               TQoVariant& copy) {
    copy.type = list->elementType;
    copy.base = list->packedBase;
    std::memset(copy.bytes, 0, 16); // what any reader of a scalar reads (an Extended its 16 bytes)
    LoadPacked(list, index, &copy);
}

// The record or array of an element operand with the element's index, checked against its count;
// nullptr wherever ReadOperand would record an error.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::ElementContainer(const TRecordOperand& o,
                                                                             uint32_t& elementIndex) const {
    if (o.cls != TOperandClass::Element && o.cls != TOperandClass::ElementByVar) return nullptr;
    if (o.faultCode) return nullptr;
    PQoVariant cell = VarCell(o.number);
    if (!cell) return nullptr;
    if (cell->base == TBaseType::Pointer) {
        cell = cell->target;
        if (!cell) return nullptr;
    }
    if (cell->base == TBaseType::Variant) {
        cell = cell->inner;
        if (cell->base == BaseNull) return nullptr;
    }
    if (cell->base != TBaseType::Record && cell->base != TBaseType::Array) return nullptr;
    uint32_t index = o.index;
    if (o.cls == TOperandClass::ElementByVar) {
        const TQoVariant* iv = VarCell(o.index);
        if (!iv) return nullptr;
        switch (iv->base) {
        case TBaseType::U8: index = iv->u8; break;
        case TBaseType::S8: index = static_cast<uint32_t>(int32_t(iv->s8)); break;
        case TBaseType::U16: index = iv->u16; break;
        case TBaseType::S16: index = static_cast<uint32_t>(int32_t(iv->s16)); break;
        case TBaseType::U32:
        case TBaseType::S32:
        case TBaseType::ProcPtr: index = iv->u32; break;
        default: return nullptr;
        }
    }
    if (index >= ElementCount(cell)) return nullptr;
    elementIndex = index;
    return cell;
}

// ==== instructions with element operands ========================================================
//
// An element of a packed array (TQoPackedList) has no cell of its own while nothing refers to it.
// The common instructions with an element operand run here on a copy of its value, stored back
// when the instruction writes it; taking an element's address (OpSetPointer) gives the element a
// cell, which returns its value to the array when the last reference goes. Everything unusual
// goes to the general path before anything has changed, as from the inline handlers.

// The cell of [o], an operand written (and maybe read), as ResolveOperand finds it; an element of a
// packed array without a cell of its own as a copy of its value in [view], which Store puts back.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::ResolveWritten(const TRecordOperand& o, bool deref,
                                                                           TElementView& view) {
    if (o.cls != TOperandClass::Element && o.cls != TOperandClass::ElementByVar) return ResolveOperand(o, deref);
    uint32_t index;
    const PQoVariant container = ElementContainer(o, index);
    if (!container) return nullptr;
    if (!container->list->IsPacked()) {
        PQoVariant cell = container->list->Items()[index];
        if (deref && cell->base == TBaseType::Pointer && !(cell = cell->target)) return nullptr;
        if (deref && cell->base == TBaseType::Variant && (cell = cell->inner)->base == BaseNull) return nullptr;
        return cell;
    }
    TQoPackedList* list = AsPacked(container->list);
    if (PQoVariant cell = m_pool.FindElementCell(list, index)) return cell; // a scalar: nothing to follow
    view.list = list;
    view.index = index;
    view.copy.refCount = 0;
    view.copy.varMark = 0;
    view.copy.elementSlot = 0;
    LoadCopy(list, index, view.copy);
    return &view.copy;
}

detail::TExecCore::TElementStep detail::TExecCore::ExecuteElements(const TRecord& r) {
    TElementView dest;
    switch (static_cast<TOpcode>(r.opcode)) {
    case TOpcode::OpAssign: {
        // The common case first: a value of a packed element's own type goes in as its bytes.
        uint32_t index;
        if (const PQoVariant container = ElementContainer(r.a, index); container && container->list->IsPacked()) {
            TQoPackedList* list = AsPacked(container->list);
            const PQoVariant s = ResolveFollowed(r.b);
            if (s && s->base == list->packedBase && detail::RawScalar(s->base) &&
                !m_pool.FindElementCell(list, index)) {
                StorePacked(list, index, s);
                return TElementStep::Done;
            }
        }
        PQoVariant d = ResolveWritten(r.a, false, dest);
        if (!d || (d->base == TBaseType::Pointer && !(d = d->target))) return TElementStep::General;
        PQoVariant s = ResolveOperand(r.b, false);
        if (!s || (s->base == TBaseType::Pointer && !(s = s->target))) return TElementStep::General;
        const bool ok = AssignValue(d, s);
        dest.Store();
        return ok ? TElementStep::Done : TElementStep::Failed;
    }
    case TOpcode::OpCalc: {
        PQoVariant d = ResolveWritten(r.a, true, dest);
        if (!d) return TElementStep::General;
        PQoVariant s = ResolveOperand(r.b, true);
        if (!s) return TElementStep::General;
        const bool ok = CalcValue(d, s, r.op);
        dest.Store();
        return ok ? TElementStep::Done : TElementStep::Failed;
    }
    case TOpcode::OpCompare: {
        PQoVariant result = ResolveWritten(r.a, true, dest);
        PQoVariant l = ResolveOperand(r.b, false);
        PQoVariant rr = ResolveOperand(r.c, false);
        if (!result || !l || !rr) return TElementStep::General;
        if (l->base == TBaseType::Pointer && !(l = l->target)) return TElementStep::General;
        if (rr->base == TBaseType::Pointer && !(rr = rr->target)) return TElementStep::General;
        if (l->base == TBaseType::Variant) l = l->inner;
        if (rr->base == TBaseType::Variant) rr = rr->inner;
        CompareValues(l, rr, result, r.op);
        dest.Store();
        return TElementStep::Done;
    }
    case TOpcode::OpSetPointer: {
        const PQoVariant d = ResolveOperand(r.a, false);
        if (!d || d->base != TBaseType::Pointer) return TElementStep::General;
        // The target is referred to: an element of a packed array gets its cell.
        PQoVariant target;
        uint32_t index;
        if (const PQoVariant container = ElementContainer(r.b, index); container && container->list->IsPacked())
            target = m_pool.ElementCell(AsPacked(container->list), index);
        else
            target = ResolveOperand(r.b, false);
        if (!target) return TElementStep::General;
        if (target->base == TBaseType::Pointer) target = target->target; // a nil source points nowhere
        // The new target is held before the old one is released: they may be the same cell.
        if (target) ++target->refCount;
        PQoVariant old = d->target;
        d->target = target;
        DisposeVariant(m_pool, old);
        return TElementStep::Done;
    }
    default: return TElementStep::General;
    }
}

// The cell of element [index] of [container]'s packed list for the general path, made when the
// element has none and held until the instruction ends (ExecuteRecord), when a value written into
// it goes back into the array. nullptr (and the error recorded) when memory ran out.
PQoVariant detail::TExecCore::HoldElementCell(PQoVariant container, uint32_t index) {
    m_heldCells.push_back(nullptr); // the room first: holding the cell cannot fail then
    if (PQoVariant cell = m_pool.ElementCell(AsPacked(container->list), index)) {
        ++cell->refCount;
        m_heldCells.back() = cell;
        return cell;
    }
    m_heldCells.pop_back();
    // No cell could be made (memory, or the most element cells the pool keeps track of): the
    // array keeps cells for all its elements from now on.
    if (UnpackElements(m_pool, container)) return container->list->Items()[index];
    Self().CMD_Err(erOutOfMemory);
    return nullptr;
}

void detail::TExecCore::ReleaseHeldCells(size_t keep) {
    while (m_heldCells.size() > keep) {
        PQoVariant cell = m_heldCells.back();
        m_heldCells.pop_back();
        DisposeVariant(m_pool, cell);
    }
}

// ==== the general path ==========================================================================

// True (and the error recorded where reading stopped) when field [field] of [r] could not be read.
bool detail::TExecCore::FieldFault(const TRecord& r, uint8_t field, uint8_t code) {
    if (r.faultField != field) return false;
    m_pos = r.faultPos;
    Self().CMD_Err(code);
    return true;
}

// Executes [r] with every check, reading its fields in byte order; false when it stops the run.
// NOTE: a native call may translate more of the current procedure and so move the records:
// nothing here touches [r] after a call.
bool detail::TExecCore::ExecuteRecord(const TRecord& r) {
    // Element cells held for this instruction go when it ends, however it ends.
    struct THeld {
        TExecCore& exec;
        size_t keep;
        ~THeld() { exec.ReleaseHeldCells(keep); }
    } held{*this, m_heldCells.size()};
    if (r.noOpcode) {
        m_pos = r.faultPos;
        Self().CMD_Err(ErOutOfRange);
        return false;
    }
    m_pos = r.start + 1;
    if (r.unknownOpcode) {
        Self().CMD_Err(erInvalidOpcode);
        return true;
    }
    const uint32_t afterByte = r.start + 2;
    switch (static_cast<TOpcode>(r.opcode)) {
    case TOpcode::OpAssign: {
        TOperand dest, src;
        if (!ReadOperand(r.a, dest, false) || RefuseTemporary(dest)) return false;
        PQoVariant d = dest.cell;
        if (d->base == TBaseType::Pointer) {
            d = d->target;
            if (!d) {
                Self().CMD_Err(erNullPointerException);
                return false;
            }
        }
        if (!ReadOperand(r.b, src, false)) return false;
        PQoVariant s = src.cell;
        if (s->base == TBaseType::Pointer) {
            s = s->target;
            if (!s) {
                Self().CMD_Err(erNullPointerException);
                return false;
            }
        }
        return AssignValue(d, s);
    }
    case TOpcode::OpCalc: {
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = afterByte;
        TOperand dest, src;
        if (!ReadOperand(r.a, dest, true) || RefuseTemporary(dest)) return false;
        if (!ReadOperand(r.b, src, true)) return false;
        return CalcValue(dest.cell, src.cell, r.op);
    }
    case TOpcode::OpPush: {
        TOperand v;
        if (!ReadOperand(r.a, v, true)) return false;
        PQoVariant copy = v.cell->type ? NewStackCell(v.cell->type) : nullptr;
        if (!copy) {
            Self().CMD_Err(erOutOfMemory);
            return false;
        }
        Self().SetVariantValue(copy, v.cell);
        return PushCell(copy);
    }
    case TOpcode::OpPushVar: {
        TOperand v;
        if (!ReadOperand(r.a, v, false)) return false;
        PQoVariant c = v.cell;
        if (c->base == TBaseType::Pointer) {
            c = c->target;
            if (!c) {
                Self().CMD_Err(erNullPointerException);
                return false;
            }
        } else if (RefuseTemporary(v)) {
            return false;
        }
        if (m_stack.size() >= m_stackLimit) {
            Self().CMD_Err(erOutOfStackRange);
            return false;
        }
        ++c->refCount;
        PushOther(c);
        return true;
    }
    case TOpcode::OpPop: {
        if (m_stack.size() <= m_stackFloor) {
            Self().CMD_Err(erOutOfStackRange);
            return false;
        }
        PopStackCell();
        return true;
    }
    case TOpcode::OpCall: {
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.end;
        const uint32_t procNo = r.words[0];
        if (procNo >= m_procs.size()) {
            Self().CMD_Err(erOutOfProcRange);
            return false;
        }
        return CallProc(m_procs[procNo].get());
    }
    case TOpcode::OpGoto:
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.target;
        return true;
    case TOpcode::OpGotoIfTrue:
    case TOpcode::OpGotoIfFalse: {
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.start + 5;
        TOperand v;
        if (!ReadOperand(r.a, v, true) || RefuseTemporary(v)) return false;
        bool truth;
        if (!Truth(v.cell, truth)) return false;
        if (truth == (static_cast<TOpcode>(r.opcode) == TOpcode::OpGotoIfTrue)) m_pos = r.target;
        return true;
    }
    case TOpcode::OpRet: {
        uint32_t record;
        return Return(record);
    }
    case TOpcode::OpSetStackType: {
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.start + 5;
        if (FieldFault(r, 1, ErOutOfRange)) return false;
        m_pos = r.end;
        const uint32_t typeNo = r.words[0];
        const uint32_t index = m_frameBase + r.words[1];
        if (typeNo >= m_types.size()) {
            Self().CMD_Err(erInvalidType);
            return false;
        }
        // Cells below the floor belong to an outer run or are the caller's RunProc parameters.
        if (index >= m_stack.size() || index < m_stackFloor) {
            Self().CMD_Err(erOutOfStackRange);
            return false;
        }
        if (m_stack[index]->base == TBaseType::ReturnAddress) {
            Self().CMD_Err(erInvalidType);
            return false;
        }
        PQoVariant fresh = Self().NewCell(typeNo);
        if (!fresh) {
            Self().CMD_Err(erOutOfMemory);
            return false;
        }
        DisposeVariant(m_pool, m_stack[index]);
        m_stack[index] = fresh;
        return true;
    }
    case TOpcode::OpPushType: {
        if (FieldFault(r, 0, erInvalidType)) return false;
        m_pos = r.end;
        if (r.words[0] >= m_types.size()) {
            Self().CMD_Err(erInvalidType);
            return false;
        }
        PQoVariant c = NewStackCell(m_types[r.words[0]].get());
        if (!c) {
            Self().CMD_Err(erOutOfMemory);
            return false;
        }
        return PushCell(c);
    }
    case TOpcode::OpCompare: {
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = afterByte;
        TOperand result, left, right;
        if (!ReadOperand(r.a, result, true) || RefuseTemporary(result)) return false;
        if (!ReadOperand(r.b, left, false)) return false;
        if (!ReadOperand(r.c, right, false)) return false;
        auto operand = [&](PQoVariant c) -> PQoVariant {
            if (c->base == TBaseType::Pointer) {
                c = c->target;
                if (!c) return nullptr;
            }
            return c->base == TBaseType::Variant ? c->inner : c;
        };
        PQoVariant l = operand(left.cell), rr = operand(right.cell);
        if (!l || !rr)
            Self().CMD_Err(erNullPointerException);
        else
            CompareValues(l, rr, result.cell, r.op);
        return true;
    }
    case TOpcode::OpCallVar: {
        TOperand v;
        if (!ReadOperand(r.a, v, true)) return false;
        const TBaseType b = v.cell->base;
        if (b != TBaseType::U32 && b != TBaseType::S32 && b != TBaseType::ProcPtr) {
            Self().CMD_Err(ErTypeMismatch);
            return false;
        }
        const uint32_t procNo = v.cell->u32;
        if (procNo >= m_procs.size() || procNo == m_mainProc) {
            Self().CMD_Err(erOutOfProcRange);
            return false;
        }
        TQoProcRec* proc = m_procs[procNo].get();
        if (!proc->external) return CallProc(proc);
        CallNative(proc);
        return true; // a failed native call through a variable is recorded, the run goes on
    }
    case TOpcode::OpSetPointer: {
        TOperand dest, src;
        if (!ReadOperand(r.a, dest, false)) return false;
        if (dest.temporary || dest.cell->base != TBaseType::Pointer) {
            Self().CMD_Err(erInvalidOpcodeParameter);
            return false;
        }
        if (!ReadOperand(r.b, src, false) || RefuseTemporary(src)) return false;
        PQoVariant target = src.cell;
        if (target->base == TBaseType::Pointer) target = target->target; // a nil source points nowhere
        // The new target is held before the old one is released: they may be the same cell.
        if (target) ++target->refCount;
        PQoVariant old = dest.cell->target;
        dest.cell->target = target;
        DisposeVariant(m_pool, old);
        return true;
    }
    case TOpcode::OpBooleanNot:
    case TOpcode::OpMinus:
    case TOpcode::OpIntegerNot: {
        TOperand v;
        if (!ReadOperand(r.a, v, true) || RefuseTemporary(v)) return false;
        if (static_cast<TOpcode>(r.opcode) == TOpcode::OpBooleanNot)
            Self().DoBooleanNot(v.cell);
        else if (static_cast<TOpcode>(r.opcode) == TOpcode::OpMinus)
            Self().DoMinus(v.cell);
        else
            Self().DoIntegerNot(v.cell);
        return true;
    }
    case TOpcode::OpSetFlag: {
        TOperand v;
        if (!ReadOperand(r.a, v, true) || RefuseTemporary(v)) return false;
        if (FieldFault(r, 1, ErOutOfRange)) return false;
        m_pos = r.end;
        bool truth;
        if (!Truth(v.cell, truth)) return false;
        m_flag = r.op == uint8_t(TSetFlagMode::IfNonZero) ? truth : !truth;
        return true;
    }
    case TOpcode::OpGotoIfFlag:
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.end;
        if (m_flag) m_pos = r.target;
        return true;
    case TOpcode::OpTry: {
        for (uint8_t k = 0; k < 4; ++k) {
            if (FieldFault(r, k, ErOutOfRange)) return false;
            m_pos = r.start + 5 + 4u * k;
        }
        uint32_t offsets[4];
        for (int k = 0; k < 4; ++k) {
            offsets[k] = r.words[k];
            if (offsets[k] == TryPartAbsent) {
                offsets[k] = NoPos;
                continue;
            }
            offsets[k] += m_pos;
            if (offsets[k] >= m_currentProc->codeLength) {
                Self().CMD_Err(ErOutOfRange);
                return false;
            }
        }
        m_frames.push_back({m_frameBase, static_cast<uint32_t>(m_stack.size()), offsets[0], offsets[1], offsets[2],
                            offsets[3], m_currentProc, NoPos});
        return true;
    }
    case TOpcode::OpEndTry:
        if (FieldFault(r, 0, ErOutOfRange)) return false;
        m_pos = r.end;
        return EndTry(r.op);
    }
    Self().CMD_Err(erInvalidOpcode);
    return true;
}

void detail::TBoundRoundsDeleter::operator()(TBoundRounds* rounds) const { delete rounds; }

namespace {

detail::TBoundRounds* MakeBoundRounds(detail::TTranslatedCode& code, uint32_t ip);

// The bound group or loop at [record], record [ip] (TRecord::rounds), made on first use; nullptr
// without memory for it.
[[gnu::always_inline]] inline detail::TBoundRounds* BoundRoundsOf(detail::TTranslatedCode& code,
                                                                  const detail::TRecord& record, uint32_t ip) {
    const uint32_t at = record.rounds;
    if (at != NoIndex) [[likely]]
        return code.boundRounds[at].get();
    return MakeBoundRounds(code, ip);
}

[[gnu::noinline]] detail::TBoundRounds* MakeBoundRounds(detail::TTranslatedCode& code, uint32_t ip) {
    uint32_t& at = code.records[ip].rounds;
    try {
        std::unique_ptr<detail::TBoundRounds, detail::TBoundRoundsDeleter> rounds(new detail::TBoundRounds);
        code.boundRounds.push_back(std::move(rounds));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    at = uint32_t(code.boundRounds.size() - 1);
    return code.boundRounds.back().get();
}

} // namespace

// The record a jump of record [ip] goes to, kept in the record once known.
uint32_t detail::TExecCore::JumpTarget(uint32_t ip) {
    const uint32_t index = RecordAt(m_translated->records[ip].target);
    m_translated->records[ip].targetIndex = index;
    return index;
}

[[gnu::always_inline]] inline void detail::TExecCore::CallRunLine() {
    try {
        Self().RunLine();
    } catch (...) {
        Self().RecordHostException();
        Self().Stop();
    }
}

// The members of TempCalcCompare [r] at once: the temporary worked out and compared, the result
// written; false, with nothing written, where the stack, a type or a calculation is not the common
// one.
bool detail::TExecCore::CompareTemporary(const TRecord* r) {
    const TRecord* const assign = r + 1;
    const TRecord* const compare = assign + 1 + r->calcCount;
    const size_t height = m_stack.size();
    if (m_frameBase + assign->a.slot != height || height >= m_stackLimit) return false;
    PQoVariant x = ResolveOperand(assign->b, false);
    if (!x || (x->base == TBaseType::Pointer && !(x = x->target)) ||
        (x->base != TBaseType::S32 && x->base != TBaseType::U32))
        return false;
    uint32_t v = x->u32;
    for (const TRecord* c = assign + 1; c != compare; ++c) {
        const PQoVariant y = ResolveOperand(c->b, true);
        if (!y || y->base != TBaseType::S32 || c->op > LastCalcOperator ||
            detail::Calc32(v, y->u32, c->op, true, v) != ErNoError)
            return false;
    }
    const bool tempLeft = compare->b.cls == TOperandClass::Stack && compare->b.number == assign->a.number;
    const PQoVariant result = ResolveOperand(compare->a, true);
    const PQoVariant other = ResolveOperand(tempLeft ? compare->c : compare->b, false);
    if (!result || !other || (result->base != TBaseType::U8 && result->base != TBaseType::S8) ||
        other->base != TBaseType::S32 || compare->op > LastCompareOperator)
        return false;
    const int32_t value = static_cast<int32_t>(v);
    const bool holds =
        tempLeft ? detail::Holds(value, other->s32, compare->op) : detail::Holds(other->s32, value, compare->op);
    result->u8 = holds ? 1 : 0;
    return true;
}

// ==== the loop ==================================================================================
//
// The loop keeps the record index in a local and dispatches on each record's handler with
// computed gotos (GCC and Clang, the compilers the engine is built with): each handler jumps
// straight to the next record's. A handler that completes plainly goes on at once unless the record
// it goes on to is due for attention (one test of its marks against m_attention: an error, Stop
// or Pause, a changed setting, a line event before it); everything else (an error, a transfer of
// control, a line event, Stop or Pause) passes through the epilogue, which unwinds to a script
// handler, calls RunLine, finds the record at the new position and works out anew what needs
// attention. The records are fetched afresh for each instruction: a release of a value may run
// host code, which may run script code that translates more of the same procedure.

// The places of record [r]'s instruction: its start and the position behind it, read and written
// together, as they lie side by side in both.
[[gnu::always_inline]] inline void detail::TExecCore::TakePlace(const detail::TRecord* r) {
    static_assert(offsetof(TRecord, end) == offsetof(TRecord, start) + 4 && offsetof(TRecord, start) % 4 == 0);
    uint64_t place;
    std::memcpy(&place, &r->start, sizeof place);
    m_instrStart = uint32_t(place);
    m_pos = uint32_t(place >> 32);
}

namespace {
// x and, or, xor y on a condition's bytes.
[[gnu::always_inline]] inline uint8_t CombineBytes(uint8_t x, uint8_t y, uint8_t op) {
    return op == uint8_t(TCalcOperator::And) ? x & y : op == uint8_t(TCalcOperator::Or) ? x | y : x ^ y;
}
} // namespace

void detail::TExecCore::RunLoop() {
    using detail::DueAlways;
    using detail::DueStatement;
    uint32_t ip = m_translated ? RecordAt(m_pos) : NoIndex;
    const bool everyInstruction = Self().LineEvents() == TLineEvents::EveryInstruction;
    // The current procedure's records carry the statement starts of the host's present tables.
    auto followProcedure = [&] {
        if (m_translated && m_translated->statementsVersion != m_statementsVersion)
            MarkRecords(*m_translated, 0, m_currentProc);
    };
    // What stops the loop before a record from now on: anything pending stops it before every
    // record, and a line callback before every record or before statement starts.
    auto attend = [&] {
        const bool pending = m_unwindPending || m_status != TExecStatus::Running;
        m_attention =
            uint8_t((pending ? DueAlways : 0) | (m_callRunLine ? (everyInstruction ? DueAlways : DueStatement) : 0));
    };
    // The tables of the bound steps' code (TBoundStep::code) for a loop bound anew: a WHILE
    // loop's, and a counted FOR loop's.
    auto boundCodes = [this] {
        const void* const* codes = nullptr;
        RunBoundSteps<false>(nullptr, nullptr, nullptr, &codes);
        return codes;
    };
    auto countedCodes = [this] {
        const void* const* codes = nullptr;
        RunBoundSteps<true>(nullptr, nullptr, nullptr, &codes);
        return codes;
    };
    // Whether expression group [g] finds the stack [height] as its translation saw it, with room
    // for its temporaries.
    auto groupStackHolds = [&](const TRecord* g, size_t height) {
        return !g->calcCount || (uint32_t(m_frameBase + g->target) == height && height >= m_stackFloor &&
                                 height + g->calcCount <= m_stackLimit);
    };
    // The frame's cells a group is bound to, with [height] cells on the stack.
    auto frameCells = [&](size_t height) -> detail::TFrameCells {
        return {m_stack.data(), height, m_frameBase, m_globalCells, m_globals.data()};
    };
    followProcedure();
    attend();
    bool completed = true;
    bool holds = false; // the comparison of a CompareBranch pair
    // The value a TempCalc group's temporary keeps on the stack, as the bytes of its cell's value
    // (an Integer zero-extended, a Double's bits).
    uint64_t keptValue = 0;
    // A FOR loop's round that goes on (ForRound): its step record (OpCalc of the step, then the
    // jump back), the branch of the test at the top, and the test's Boolean.
    const TRecord* roundStep = nullptr;
    uint32_t roundTopBranch = 0;
    PQoVariant roundResult = nullptr;
    uint32_t groupPart = NoIndex; // where an expression group stopped (RunBoundSteps)
    uint32_t next = NoIndex; // behind the instruction: its record, or NoIndex for the one at m_pos
    const TRecord* r = nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
    // One label per opcode (Opcodes.def) and per handler (RecordHandlers_p.def), in their order.
    void* const table[detail::HandlerCount] = {
#define X(name, ...) &&name,
#include "common/Opcodes.def"
#undef X
#define X(name) &&name,
#include "vm/RecordHandlers_p.def"
#undef X
    };
    // Each plain completion dispatches the next record itself: one shared indirect jump for every
    // record would be predicted only from the jump's own last target, a jump per completion site
    // from the record that completed there.
#define DISPATCH_HERE()                                                                                                \
    do {                                                                                                               \
        TakePlace(r);                                                                                                  \
        goto* table[r->handler];                                                                                       \
    } while (0)
    // Plain completion: straight on to record [index] unless something is due before it; then
    // [placeBefore] runs first (writing the place where the record before [index] ended, when that
    // was left to the dispatch). [r] is record [ip] here, so the next one is found from it: the
    // following record is the one after it (the distance a constant), without a look into the list.
#define CONTINUE_TO(index, placeBefore)                                                                                \
    do {                                                                                                               \
        assert(r == &m_translated->records[ip] && "the record in hand is the one at ip");                              \
        const uint32_t goesTo = (index);                                                                               \
        r += int32_t(goesTo - ip);                                                                                     \
        ip = goesTo;                                                                                                   \
        if (r->due & m_attention) [[unlikely]] {                                                                       \
            placeBefore;                                                                                               \
            next = ip;                                                                                                 \
            goto epilogue;                                                                                             \
        }                                                                                                              \
        DISPATCH_HERE();                                                                                               \
    } while (0)
#define CONTINUE_AT(index) CONTINUE_TO(index, (void)0)
// A fused record's members end at the conditional jump [r], which jumps: straight on to its
// target, with the jump's place written only where something is due there, as its label would;
// the jumps' count running out and a target not yet translated go through the label [label].
#define JUMP_TAKEN(label)                                                                                              \
    do {                                                                                                               \
        if (r->targetIndex != NoIndex && m_jumpsLeft > 1) [[likely]] {                                                 \
            --m_jumpsLeft;                                                                                             \
            const uint32_t jumpStart = r->start, jumpTarget = r->target;                                               \
            CONTINUE_TO(r->targetIndex, (m_instrStart = jumpStart, m_pos = jumpTarget));                               \
        }                                                                                                              \
        TakePlace(r);                                                                                                  \
        goto label;                                                                                                    \
    } while (0)
// A fused record's members completed plainly up to record [last]: on to the record behind it,
// with [last]'s place written only where something is due there (the next record's dispatch
// writes its own).
#define CONTINUE_BEHIND(last) CONTINUE_TO((last) + 1, (m_instrStart = r[-1].start, m_pos = r[-1].end))
#define FINISH(index)                                                                                                  \
    do {                                                                                                               \
        next = (index);                                                                                                \
        goto epilogue;                                                                                                 \
    } while (0)
// A fused record's first member completed plainly: on to the second member's work at [label]
// unless something is due between them, exactly as if it were dispatched on its own.
#define ENTER_SECOND(label)                                                                                            \
    do {                                                                                                               \
        assert(r == &m_translated->records[ip] && "the record in hand is the one at ip");                              \
        ++ip;                                                                                                          \
        ++r;                                                                                                           \
        if (r->due & m_attention) [[unlikely]] {                                                                       \
            next = ip;                                                                                                 \
            goto epilogue;                                                                                             \
        }                                                                                                              \
        TakePlace(r);                                                                                                  \
        goto label;                                                                                                    \
    } while (0)

    for (;;) {
        try {
        resume:
            if (m_status != TExecStatus::Running) break;
            if (ip == NoIndex) [[unlikely]] {
                Self().CMD_Err(erOutOfMemory); // no memory to translate the code
                break;
            }
        dispatch:
            r = &m_translated->records[ip];
        dispatched:
            TakePlace(r);
            goto* table[r->handler];
        Link:
            // No instruction: the position stays, no line event.
            ip = r->target;
            goto dispatch;
        CompareBranch : {
            // The common case runs here: two Integers or two Doubles into a Boolean; anything else
            // (and every error) takes the comparison's own path and the branch on its own.
            PQoVariant result = ResolveOperand(r->a, true);
            PQoVariant l = ResolveOperand(r->b, false);
            PQoVariant rr = ResolveOperand(r->c, false);
            if (!result || !l || !rr || r->op > LastCompareOperator ||
                (result->base != TBaseType::U8 && result->base != TBaseType::S8))
                goto OpCompare;
            if (l->base == TBaseType::S32 && rr->base == TBaseType::S32)
                holds = detail::Holds(l->s32, rr->s32, r->op);
            else if (l->base == TBaseType::Double && rr->base == TBaseType::Double)
                holds = detail::Holds(l->dbl, rr->dbl, r->op);
            else
                goto OpCompare;
            result->u8 = holds ? 1 : 0;
            ENTER_SECOND(BranchOnHolds);
        }
        CaseJump : {
            // The chain of tests one by one when a line event falls inside it, the jump budget may
            // end in it, or the cells are not a Boolean and a selector the table holds: a Char for
            // Char constants, a whole number of at most 32 bits that the general comparison takes
            // by its value for Integer constants. Else the result and the jump budget as the tests
            // would leave them, and on at the arm.
            using detail::TCaseTable;
            const uint32_t* t;
            uint32_t tests, key;
            PQoVariant result;
            if (r->opcode == uint8_t(TOpcode::OpPushType)) {
                // From the selector's copy (Translate.cpp): the copy and the tests' Boolean pushed at
                // once when an Integer variable is copied, the stack has room for both and the
                // chain will not be left for its jumps; else the copy as TempCalc.
                const size_t height = m_stack.size();
                // The head and the chain's first test name the same table.
                t = &m_translated->caseTables[r->groupStep];
                tests = t[TCaseTable::Tests];
                if ((r->groupDue & m_attention) || m_jumpsLeft <= tests + 1 || m_frameBase + r[1].a.slot != height ||
                    height + 2 > m_stackLimit)
                    goto TempCalc;
                const PQoVariant x = ResolveFollowed(r[1].b);
                if (!x || x->base != TBaseType::S32) goto TempCalc;
                PQoVariant pushed = PushNewCell(r->type); // an Integer
                if (!pushed) { // as OpPushType would stop
                    completed = false;
                    FINISH(ip + 1);
                }
                const int32_t value = x->s32;
                pushed->s32 = value;
                ip += 2;
                r += 2;
                pushed = NewStackCell(r->type, true); // a Boolean
                if (!pushed) {
                    TakePlace(r);
                    Self().CMD_Err(erOutOfMemory);
                    completed = false;
                    FINISH(ip + 1);
                }
                m_stack.PushKept();
                ++ip;
                ++r;
                // The head's marks and the budget looked at above cover the tests' own; the cells
                // are the ones just made: an Integer table takes the copy's value at once.
                if (!t[TCaseTable::Chars]) {
                    result = pushed;
                    key = uint32_t(value);
                    goto caseArm;
                }
                TakePlace(r);
            }
            t = &m_translated->caseTables[r->groupStep];
            tests = t[TCaseTable::Tests];
            if ((r->groupDue & m_attention) || m_jumpsLeft <= tests + 1) goto CompareBranch;
            {
                result = ResolveOperand(r->a, true);
                const PQoVariant selector = ResolveOperand(t[TCaseTable::SelectorLeft] ? r->b : r->c, false);
                if (!result || !selector || result == selector ||
                    (result->base != TBaseType::U8 && result->base != TBaseType::S8))
                    goto CompareBranch;
                if (t[TCaseTable::Chars]) {
                    if (selector->base != TBaseType::Char) goto CompareBranch;
                    key = selector->u8;
                } else {
                    switch (selector->base) {
                    case TBaseType::S32: key = uint32_t(selector->s32); break;
                    case TBaseType::U8: key = selector->u8; break;
                    case TBaseType::S8: key = uint32_t(int32_t(selector->s8)); break;
                    case TBaseType::U16: key = selector->u16; break;
                    case TBaseType::S16: key = uint32_t(int32_t(selector->s16)); break;
                    default: goto CompareBranch;
                    }
                }
            }
        caseArm:
            const uint32_t value = key - t[TCaseTable::Low];
            const uint32_t k = value < t[TCaseTable::Size] ? t[TCaseTable::Arms + tests + 1 + value] : tests;
            result->u8 = k < tests ? 1 : 0;
            m_jumpsLeft -= k; // each test before the matching one jumped to the next
            const uint32_t arm = t[TCaseTable::Arms + k];
            // The place of the test (record [ip] here) and the arm's start as the position,
            // written only where something is due at the arm.
            const uint32_t testStart = r->start;
            CONTINUE_TO(arm, (m_instrStart = testStart, m_pos = r->start));
        }
        BranchOnHolds : {
            // The branch of a CompareBranch pair on the result just written: a Boolean's truth
            // is its byte.
            if (holds != (r->opcode == uint8_t(TOpcode::OpGotoIfTrue))) CONTINUE_AT(ip + 1);
            m_pos = r->target;
            if (--m_jumpsLeft == 0) [[unlikely]]
                JumpsSpent();
            if (r->targetIndex == NoIndex) FINISH(JumpTarget(ip));
            CONTINUE_AT(r->targetIndex);
        }
        ForStep : {
            // Members one by one when a line event falls between them (at the top excepted), the
            // jump budget ends here, this is the last round, or the values are not the common
            // Integers (Translated_p.h).
            if ((r->groupDue & m_attention) || m_jumpsLeft <= 1) goto CompareBranch;
            const TRecord* const step = r + 2;
            const TRecord* const top = &m_translated->records[step[1].targetIndex];
            PQoVariant result, var;
            if (r->forDelta) {
                // A counted loop: only the cells' types are left to test.
                result = VariableCell(r->a);
                var = VariableCell(r->b);
                int32_t last;
                if (r->c.cls == TOperandClass::Const) {
                    last = r->c.constant->s32;
                } else {
                    const PQoVariant end = VariableCell(r->c);
                    if (!end || end->base != TBaseType::S32) goto CompareBranch;
                    last = end->s32;
                }
                // The last round (also every round of a loop whose end is its variable) leaves
                // the loop through the members.
                if (!result || !var || (result->base != TBaseType::U8 && result->base != TBaseType::S8) ||
                    var->base != TBaseType::S32 || var->s32 == last)
                    goto CompareBranch;
                holds = detail::StepCounted(var->s32, r->forDelta, last);
            } else {
                // The test at the top names the same result and end as this one (Translate.cpp),
                // and only the step runs between the two: the end read here is the end it reads,
                // unless it is the loop's variable itself.
                result = ResolveOperand(r->a, true);
                var = ResolveOperand(r->b, false);
                const PQoVariant last = ResolveOperand(r->c, false);
                if (!result || !var || !last || var == last ||
                    (result->base != TBaseType::U8 && result->base != TBaseType::S8) || var->base != TBaseType::S32 ||
                    last->base != TBaseType::S32 || step->b.constant->base != TBaseType::S32 ||
                    (r->op | top->op) > LastCompareOperator || step->op > LastCalcOperator)
                    goto CompareBranch;
                uint32_t stepped;
                if (!detail::Holds(var->s32, last->s32, r->op) ||
                    detail::Calc32(var->u32, step->b.constant->u32, step->op, true, stepped) != ErNoError)
                    goto CompareBranch;
                var->u32 = stepped;
                holds = detail::Holds(var->s32, last->s32, top->op);
            }
            roundStep = step;
            roundTopBranch = step[1].targetIndex + 1;
            roundResult = result;
            goto ForRound;
        }
        ForStepToExpression : {
            // As ForStep, the end worked out at each test (Translated_p.h); anything else is
            // TempCalcCompare's, the stack as it needs it included.
            if ((r->groupDue & m_attention) || m_jumpsLeft <= 1) goto TempCalcCompare;
            TExpressionRound cells;
            if (!ExpressionRoundCells(r[3].a, r[3].b, r[1], cells)) goto TempCalcCompare;
            const int32_t last = detail::CountedEnd(cells.source->s32, r[2].op, r[2].b.constant->u32);
            // The last round leaves the loop through the members.
            if (cells.var->s32 == last) goto TempCalcCompare;
            holds = detail::StepCounted(cells.var->s32, r->forDelta, last);
            roundStep = r + 6;
            roundTopBranch = r[7].targetIndex + 5;
            roundResult = cells.result;
            goto ForRound;
        }
        ForBranchToExpression : {
            // As ForStepToExpression, its test worked out before its branch (Translated_p.h):
            // anything else, and a test that ends the loop, is the branch's.
            if ((r->groupDue & m_attention) || m_jumpsLeft <= 1) goto OpGotoIfFalse;
            const TRecord* const top = &m_translated->records[r[2].targetIndex];
            TExpressionRound cells;
            if (!ExpressionRoundCells(r->a, r[1].a, top[1], cells) || !cells.result->u8) goto OpGotoIfFalse;
            const int32_t last = detail::CountedEnd(cells.source->s32, top[2].op, top[2].b.constant->u32);
            holds = detail::StepCounted(cells.var->s32, r->forDelta, last);
            roundStep = r + 1;
            roundTopBranch = r[2].targetIndex + 5;
            roundResult = cells.result;
            goto ForRound;
        }
        ForRound : {
            // The round of ForStep [r] goes on: the test's result, the step, the jump back and the
            // test at the top, whose result is [holds].
            const TRecord* const top = &m_translated->records[roundStep[1].targetIndex];
            --m_jumpsLeft;
            if (top->due & m_attention) {
                // A line event falls at the top: the round stops there, behind the jump back, as
                // the members would.
                roundResult->u8 = 1;
                ip = uint32_t(roundStep + 1 - m_translated->records.data());
                r = roundStep + 1;
                m_instrStart = r->start;
                m_pos = r->target;
                CONTINUE_AT(r->targetIndex);
            }
            roundResult->u8 = holds ? 1 : 0;
            ip = roundTopBranch;
            if (holds) [[likely]] {
                // The top's branch (OpGotoIfFalse, Translate.cpp) goes on into the body: straight
                // there, with the branch's place written only where something is due.
                const TRecord* const body = &m_translated->records[ip + 1];
                if (!(body->due & m_attention)) [[likely]] {
                    const uint32_t forIp = uint32_t(r - m_translated->records.data());
                    ++ip;
                    r = body;
                    if (body->handler == uint8_t(detail::THandler::Group) && body->targetIndex == forIp) goto ForRounds;
                    goto dispatched;
                }
            }
            r = &m_translated->records[ip];
            TakePlace(r);
            goto BranchOnHolds;
        }
        TempCalc : {
            // The members one by one when a line event may fall between them, the new cell would
            // not be the one the members name, the stack is full or a value is not the common
            // one; nothing is written before the last check.
            const TRecord* const assign = r + 1;
            const TRecord* const use = assign + 1 + r->calcCount; // the use, or behind the group
            const size_t height = m_stack.size();
            if (m_frameBase + assign->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            PQoVariant x = ResolveOperand(assign->b, false);
            if (!x || (x->base == TBaseType::Pointer && !(x = x->target))) goto OpPushType;
            const bool integer = r->type->base == TBaseType::S32;
            uint32_t vi = 0;
            double vd = 0;
            if (integer) {
                if (x->base != TBaseType::S32 && x->base != TBaseType::U32) goto OpPushType;
                vi = x->u32;
                for (const TRecord* c = assign + 1; c != use; ++c) {
                    const PQoVariant y = ResolveOperand(c->b, true);
                    if (!y || y->base != TBaseType::S32 || c->op > LastCalcOperator ||
                        detail::Calc32(vi, y->u32, c->op, true, vi) != ErNoError)
                        goto OpPushType;
                }
            } else {
                if (x->base == TBaseType::Double)
                    vd = x->dbl;
                else if (x->base == TBaseType::Extended)
                    vd = static_cast<double>(x->GetExtended());
                else
                    goto OpPushType;
                for (const TRecord* c = assign + 1; c != use; ++c) {
                    const PQoVariant y = ResolveOperand(c->b, true);
                    if (!y || !detail::CalcDouble(vd, y, c->op, vd)) goto OpPushType;
                }
            }
            if (!r->tempUsed) {
                keptValue = integer ? vi : std::bit_cast<uint64_t>(vd);
                goto TempKept;
            }
            if (use->opcode == uint8_t(TOpcode::OpAssign)) {
                PQoVariant z = ResolveOperand(use->a, false);
                if (!z || (z->base == TBaseType::Pointer && !(z = z->target))) goto OpPushType;
                if (integer && (z->base == TBaseType::S32 || z->base == TBaseType::U32))
                    z->u32 = vi;
                else if (!integer && z->base == TBaseType::Double)
                    z->dbl = vd;
                else
                    goto OpPushType;
            } else {
                const PQoVariant z = ResolveOperand(use->a, true);
                if (!z) goto OpPushType;
                if (integer) {
                    uint32_t result;
                    if (z->base != TBaseType::S32 || use->op > LastCalcOperator ||
                        detail::Calc32(z->u32, vi, use->op, true, result) != ErNoError)
                        goto OpPushType;
                    z->u32 = result;
                } else {
                    TQoVariant temp{};
                    temp.type = r->type;
                    temp.base = TBaseType::Double;
                    temp.dbl = vd;
                    double result;
                    if (z->base != TBaseType::Double || !detail::CalcDouble(z->dbl, &temp, use->op, result))
                        goto OpPushType;
                    z->dbl = result;
                }
            }
            // Behind the group's OpPop, as if its members had run one by one.
            CONTINUE_BEHIND(ip + r->calcCount + 3);
        }
        TempKept : {
            // The temporary of group [r] stays on the stack (an argument): a new cell, zeroed,
            // gets the value's bytes.
            PQoVariant cell = PushNewCell(r->type); // an Integer or a Double
            if (!cell) { // as OpPushType would stop
                completed = false;
                FINISH(ip + 1);
            }
            std::memcpy(cell->bytes, &keptValue, sizeof keptValue);
            CONTINUE_BEHIND(ip + r->calcCount + 1); // the group's last OpCalc (or its OpAssign)
        }
        TempArgument : {
            // As TempCalc, for its one common argument shape: an Integer variable and one
            // operator with an Integer constant, known from translation.
            const TRecord* const assign = r + 1;
            const TRecord* const calc = r + 2;
            const size_t height = m_stack.size();
            if (m_frameBase + assign->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            PQoVariant x = VariableCell(assign->b);
            if (!x || (x->base == TBaseType::Pointer && !(x = x->target)) ||
                (x->base != TBaseType::S32 && x->base != TBaseType::U32))
                goto OpPushType;
            uint32_t value;
            if (detail::Calc32(x->u32, calc->b.constant->u32, calc->op, true, value) != ErNoError) goto OpPushType;
            keptValue = value;
            goto TempKept;
        }
        TempCalcInto : {
            // As TempCalc, for an Integer temporary used at once, with the operands' kinds settled
            // at translation: a variable that is not an Integer, or a calculation that fails,
            // leaves the record to TempCalc, nothing written.
            const TRecord* const assign = r + 1;
            const TRecord* const use = assign + 1 + r->calcCount;
            const size_t height = m_stack.size();
            if (m_frameBase + assign->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            // A constant is an Integer (translation took no other); a variable's cell is tested.
            auto integerOf = [&](const TRecordOperand& o) -> PQoVariant {
                if (o.cls == TOperandClass::Const) return o.constant;
                const PQoVariant cell = VariableCell(o);
                return cell && cell->base == TBaseType::S32 ? cell : nullptr;
            };
            const PQoVariant x = integerOf(assign->b);
            const PQoVariant first = integerOf(assign[1].b);
            if (!x || !first) goto TempCalc;
            // There is one calculation at least and three at most (FuseTemporaries).
            uint32_t vi;
            if (detail::Calc32(x->u32, first->u32, assign[1].op, true, vi) != ErNoError) goto TempCalc;
            if (r->calcCount > 1) {
                const PQoVariant y = integerOf(assign[2].b);
                if (!y || detail::Calc32(vi, y->u32, assign[2].op, true, vi) != ErNoError) goto TempCalc;
                if (r->calcCount > 2) {
                    const PQoVariant w = integerOf(assign[3].b);
                    if (!w || detail::Calc32(vi, w->u32, assign[3].op, true, vi) != ErNoError) goto TempCalc;
                }
            }
            // v := v op ...: the variable's cell is the one found first.
            const PQoVariant z = r->intoFirst ? x : integerOf(use->a);
            if (!z) goto TempCalc;
            if (use->opcode == uint8_t(TOpcode::OpAssign)) {
                z->u32 = vi;
            } else {
                uint32_t result;
                if (detail::Calc32(z->u32, vi, use->op, true, result) != ErNoError) goto TempCalc;
                z->u32 = result;
            }
            // A jump right behind the group's OpPop (a CASE arm's way to the common end) is taken
            // here while the budget lasts and nothing is due at it, as OpGoto would take it.
            const TRecord* const jump = use + 2;
            if (jump->handler == uint8_t(TOpcode::OpGoto) && jump->targetIndex != NoIndex && m_jumpsLeft > 1 &&
                !(jump->due & m_attention)) {
                --m_jumpsLeft;
                ip += r->calcCount + 4;
                r = jump;
                CONTINUE_TO(jump->targetIndex, (m_instrStart = jump->start, m_pos = jump->target));
            }
            // Behind the group's OpPop, as if its members had run one by one.
            CONTINUE_BEHIND(ip + r->calcCount + 3);
        }
        TempCalcCompare : {
            // As TempCalc, the use a comparison into a Boolean of an Integer variable or constant
            // with the temporary (Translated_p.h); anything else is TempCalc's, which gives the
            // value its cell for the members behind it.
            if ((r->groupDue & m_attention) || !CompareTemporary(r)) goto TempCalc;
            // Behind the OpPop, as if the members had run one by one.
            CONTINUE_BEHIND(ip + r->calcCount + 3);
        }
        TempCalcWide : {
            // As TempCalc, for an Int64 or a Cardinal temporary.
            const size_t height = m_stack.size();
            int64_t value;
            if (m_frameBase + r[1].a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention) ||
                !WideTemporary(r, value))
                goto OpPushType;
            if (!r->tempUsed) {
                // The value stays on the stack (an argument): the new cell gets it.
                const PQoVariant cell = PushNewCell(r->type); // an Int64 or a Cardinal
                if (!cell) { // as the group's OpPushType would stop
                    completed = false;
                    FINISH(ip + 1);
                }
                if (r->type->base == TBaseType::S64)
                    cell->s64 = value;
                else
                    cell->u32 = static_cast<uint32_t>(value);
                ip += r->calcCount + 1; // the group's last OpCalc (or its OpAssign)
            } else {
                if (!UseWideTemporary(r, value)) goto OpPushType;
                ip += r->calcCount + 3; // the group's OpPop
            }
            r = &m_translated->records[ip];
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        }
        TempCompare : {
            // As TempCalc: the members one by one unless the common case holds; then the flag is
            // set and control is at the group's OpGotoIfFlag, as if the members had run.
            const TRecord* const compare = r + 1;
            const size_t height = m_stack.size();
            if (m_frameBase + compare->a.slot != height || height >= m_stackLimit ||
                compare->op > LastCompareOperator || (r->groupDue & m_attention))
                goto OpPushType;
            PQoVariant l = ResolveOperand(compare->b, false);
            PQoVariant rr = ResolveOperand(compare->c, false);
            if (!l || !rr || (l->base == TBaseType::Pointer && !(l = l->target)) ||
                (rr->base == TBaseType::Pointer && !(rr = rr->target)))
                goto OpPushType;
            if (l->base == TBaseType::S32 && rr->base == TBaseType::S32)
                holds = detail::Holds(l->s32, rr->s32, compare->op);
            else if (l->base == TBaseType::Double && rr->base == TBaseType::Double)
                holds = detail::Holds(l->dbl, rr->dbl, compare->op);
            else if (l->base == TBaseType::Double && rr->base == TBaseType::S32) // exact, as CompareCommon
                holds = detail::Holds(l->dbl, static_cast<double>(rr->s32), compare->op);
            else if (l->base == rr->base && (l->base == TBaseType::Char || l->base == TBaseType::U8))
                holds = detail::Holds(l->u8, rr->u8, compare->op); // as CompareCommon
            else
                goto OpPushType;
        }
        TempHolds:
            // [holds] is the comparison of the group at [r]: the flag is set from it and control is
            // on at the group's OpGotoIfFlag, as if the members had run; when it does not jump,
            // straight behind it.
            m_flag = r[2].op == uint8_t(TSetFlagMode::IfNonZero) ? holds : !holds;
            if (!m_flag) CONTINUE_BEHIND(ip + 4);
            ip += 4;
            r += 4;
            JUMP_TAKEN(OpGotoIfFlag);
        TempTest : {
            // As TempCompare, for an Integer variable compared with an Integer constant.
            const TRecord* const compare = r + 1;
            const size_t height = m_stack.size();
            if (m_frameBase + compare->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            PQoVariant l = VariableCell(compare->b);
            if (!l || (l->base == TBaseType::Pointer && !(l = l->target)) || l->base != TBaseType::S32)
                goto TempCompare;
            holds = detail::Holds(l->s32, compare->c.constant->s32, compare->op);
            goto TempHolds;
        }
        StringChar : {
            // A string's character into a variable (Translated_p.h) when nothing is due inside the
            // members, the stack has room for their three temporaries where they would make them
            // and the values are the common ones; else the members, with StrGet's every check.
            const size_t height = m_stack.size();
            if ((r->groupDue & m_attention) || m_frameBase + r[1].a.slot != height || height + 3 > m_stackLimit)
                goto OpPushType;
            if (!detail::StringCharInto(ResolveFollowed(r[5].b), ResolveFollowed(r[3].b), ResolveFollowed(r[1].b)))
                goto OpPushType;
            CONTINUE_BEHIND(ip + 9);
        }
        StringLength : {
            // Length of a string variable (RecordHandlers_p.def) when nothing is due inside the members,
            // the stack has room for their three temporaries where they would make them and the
            // variable holds a String; else the members, with the copy's conversions and errors.
            const size_t height = m_stack.size();
            if (r->type->base == TBaseType::Pointer) {
                // The other form: the string is the temporary on top, the Integer below it receives
                // the length, and the string's pop ends the call.
                if ((r->groupDue & m_attention) || m_frameBase + r[1].a.slot != height || height >= m_stackLimit ||
                    height <= m_stackFloor)
                    goto OpPushType;
                const PQoVariant text = m_stack[height - 1];
                const PQoVariant receiver = m_stack[height - 2];
                if (text->base != TBaseType::String || receiver->base != TBaseType::S32) goto OpPushType;
                receiver->s32 = static_cast<int32_t>(QoString::LengthOf(text->str));
                PopStackCell();
                CONTINUE_BEHIND(ip + 4);
            }
            if ((r->groupDue & m_attention) || m_frameBase + r[4].b.slot != height || height + 3 > m_stackLimit)
                goto OpPushType;
            const PQoVariant text = ResolveFollowed(r[2].b);
            if (!text || text->base != TBaseType::String) goto OpPushType;
            if (r->tempUsed) {
                // The length compared at once into a Boolean with an Integer, as OpCompare would
                // compare the two Integers; any other cells take the members.
                const TRecord& compare = r[8];
                const bool leftTemp = compare.b.cls == TOperandClass::Stack && compare.b.slot == r[4].b.slot;
                const PQoVariant result = ResolveFollowed(compare.a);
                const PQoVariant x = ResolveFollowed(leftTemp ? compare.c : compare.b);
                if (result && x && x->base == TBaseType::S32 &&
                    (result->base == TBaseType::U8 || result->base == TBaseType::S8)) {
                    const int32_t length = static_cast<int32_t>(QoString::LengthOf(text->str));
                    if (r->forDelta && x->s32 != length && m_jumpsLeft > 1) {
                        // The test of a FOR loop's round that goes on (Translate.cpp): the step,
                        // and the test at the top, of the same length, since only the step runs
                        // between the two and the loop's variable is not the string.
                        holds = detail::StepCounted(x->s32, r->forDelta, length);
                        roundStep = r + 11;
                        roundTopBranch = r[12].targetIndex + 10;
                        roundResult = result;
                        goto ForRound;
                    }
                    result->u8 = (leftTemp ? detail::Holds(length, x->s32, compare.op)
                                           : detail::Holds(x->s32, length, compare.op))
                                     ? 1
                                     : 0;
                    CONTINUE_BEHIND(ip + 9);
                }
            }
            const PQoVariant length = PushNewCell(r->type); // an Integer
            if (!length) { // as OpPushType would stop
                completed = false;
                FINISH(ip + 1);
            }
            length->s32 = static_cast<int32_t>(QoString::LengthOf(text->str));
            CONTINUE_BEHIND(ip + 7);
        }
        StringAppend : {
            // s := s + x with the variable's text grown in place (RecordHandlers_p.def) when
            // nothing is due inside the members and the temporary still holds the variable's text;
            // else the members, the first of which copies the shared text.
            const bool popsAdded = r[1].opcode == uint8_t(TOpcode::OpPop);
            const TRecord* const store = r + 1 + popsAdded;
            const size_t height = m_stack.size();
            if ((r->groupDue & m_attention) || m_frameBase + r->a.slot + 1 + popsAdded != height) goto OpCalc;
            const PQoVariant temp = m_stack[height - 1 - popsAdded];
            const PQoVariant text = ResolveFollowed(store->a);
            PQoVariant added = ResolveOperand(r->b, true);
            if (!text || !added || temp->base != TBaseType::String || text->base != TBaseType::String ||
                temp->refCount != 0 || !temp->str || temp->str != text->str || added == temp ||
                (added->base != TBaseType::String && added->base != TBaseType::Char))
                goto OpCalc;
            QoString::Release(std::exchange(temp->str, nullptr));
            if (!CalcValue(text, added, r->op)) {
                // The variable kept its text; the temporary takes its share back.
                QoString::AddRef(text->str);
                temp->str = text->str;
                completed = false;
                FINISH(ip + 1);
            }
            if (popsAdded) PopStackCell();
            PopStackCell();
            CONTINUE_BEHIND(ip + 2 + popsAdded);
        }
        ConditionChain : {
            // The condition's steps on bytes (Translated_p.h) when nothing is due inside it and the
            // stack holds the temporaries' place; any value that is not a common one runs the
            // members one by one, which nothing here has changed.
            const size_t height = m_stack.size();
            if ((r->groupDue & m_attention) || !groupStackHolds(r, height)) goto GroupMember;
            const TRecord* const records = m_translated->records.data();
            const detail::TChainStep* step = m_translated->chainSteps.data() + r->groupStep;
            // The chain's own Boolean variable (a loop's Boolean, or the one it assigns), worked on
            // as its last byte and written at the end; a value read from its cell by another way
            // (a var parameter) is left to the members.
            PQoVariant own = nullptr;
            uint8_t t[detail::MaxChainTemps + 1];
            if (step->kind == detail::TChainStep::Own) {
                own = ResolveFollowed(records[step->record].a);
                if (!own || own->base != TBaseType::U8) goto GroupMember;
                t[detail::MaxChainTemps] = own->u8;
                ++step;
            }
            for (;; ++step) {
                switch (step->kind) {
                case detail::TChainStep::Clear: t[step->t] = 0; continue;
                case detail::TChainStep::CompareConst: {
                    const TRecord& m = records[step->record];
                    const PQoVariant v = Followed(VariableCell(step->u ? m.b : m.c));
                    if (!v || v == own) goto GroupMember;
                    uint8_t truth;
                    if (v->base != step->constBase) {
                        TQoVariant result;
                        result.base = TBaseType::U8;
                        if (!detail::CompareCommon(step->u ? v : m.b.constant, step->u ? m.c.constant : v, &result,
                                                   step->op))
                            goto GroupMember;
                        truth = result.u8;
                    } else {
                        const uint32_t x = v->base == TBaseType::Char ? v->u8 : v->u32;
                        truth = uint8_t((x - step->constant <= step->span) != step->negate);
                    }
                    t[step->t] = step->combine == detail::TChainStep::NoCombine
                                     ? truth
                                     : CombineBytes(t[step->t], truth, step->combine);
                    continue;
                }
                case detail::TChainStep::CharSet: {
                    const TRecord& m = records[step->record];
                    const PQoVariant v = Followed(VariableCell(step->u ? m.b : m.c));
                    if (!v || v->base != TBaseType::Char) goto GroupMember; // never the Boolean own
                    const uint64_t word = m_translated->charSets[step->constant + (v->u8 >> 6)];
                    t[step->t] = uint8_t((word >> (v->u8 & 63)) & 1);
                    continue;
                }
                case detail::TChainStep::Compare: {
                    const TRecord& m = records[step->record];
                    const PQoVariant l = ResolveFollowed(m.b);
                    const PQoVariant rr = l ? ResolveFollowed(m.c) : nullptr;
                    TQoVariant result;
                    result.base = TBaseType::U8;
                    if (!rr || l == own || rr == own || !detail::CompareCommon(l, rr, &result, step->op))
                        goto GroupMember;
                    t[step->t] = step->combine == detail::TChainStep::NoCombine
                                     ? result.u8
                                     : CombineBytes(t[step->t], result.u8, step->combine);
                    continue;
                }
                case detail::TChainStep::FieldCompare: {
                    const TRecord* const f = records + step->record;
                    const PQoVariant field = FieldOf(f);
                    const PQoVariant other = field ? ResolveFollowed(step->u ? f[7].c : f[7].b) : nullptr;
                    TQoVariant result;
                    result.base = TBaseType::U8;
                    if (!other || field == own || other == own ||
                        !(step->u ? detail::CompareCommon(field, other, &result, step->op)
                                  : detail::CompareCommon(other, field, &result, step->op)))
                        goto GroupMember;
                    t[step->t] = result.u8;
                    continue;
                }
                case detail::TChainStep::Load: {
                    const PQoVariant v = ResolveFollowed(records[step->record].b);
                    if (!v || v == own || v->base != TBaseType::U8) goto GroupMember;
                    t[step->t] = v->u8;
                    continue;
                }
                case detail::TChainStep::Move: t[step->t] = t[step->u]; continue;
                case detail::TChainStep::Not: t[step->t] = t[step->t] == 0 ? 1 : 0; continue;
                case detail::TChainStep::Combine: t[step->t] = CombineBytes(t[step->t], t[step->u], step->op); continue;
                case detail::TChainStep::CombineValue: {
                    const PQoVariant v = ResolveFollowed(records[step->record].b);
                    if (!v || v == own || v->base != TBaseType::U8) goto GroupMember;
                    t[step->t] = CombineBytes(t[step->t], v->u8, step->op);
                    continue;
                }
                case detail::TChainStep::Flag: break;
                case detail::TChainStep::Store:
                    if (own) own->u8 = t[detail::MaxChainTemps]; // as the members leave it
                    CONTINUE_BEHIND(step->record);
                case detail::TChainStep::Branch:
                    if (own) own->u8 = t[detail::MaxChainTemps];
                    ip = step->record;
                    r = records + ip;
                    TakePlace(r);
                    goto OpGotoIfFalse;
                case detail::TChainStep::Own: goto GroupMember; // only ever the first step
                }
                break;
            }
            if (own) own->u8 = t[detail::MaxChainTemps];
            // On at the OpGotoIfFlag, as if the members had run; when it does not jump, behind it.
            m_flag = (t[step->t] != 0) != step->negate;
            if (!m_flag) {
                if (step->u) {
                    // The body, v := v op k, when the stack has room for its temporary where it would
                    // make it, v is an Integer and the calculation completes; else its records.
                    const TRecord* const body = records + step->record + 1;
                    const size_t h = m_stack.size();
                    const PQoVariant v = ResolveFollowed(body[1].b);
                    uint32_t value;
                    if (!(body->due & m_attention) && m_frameBase + body[1].a.slot == h && h < m_stackLimit && v &&
                        v->base == TBaseType::S32 &&
                        detail::Calc32(v->u32, body[2].b.constant->u32, body[2].op, true, value) == ErNoError) {
                        v->u32 = value;
                        CONTINUE_BEHIND(step->record + 5);
                    }
                }
                CONTINUE_BEHIND(step->record);
            }
            ip = step->record;
            r = records + ip;
            JUMP_TAKEN(OpGotoIfFlag);
        }
        Group : {
            // The group from this part on to its end, bound to the cells its variables hold now
            // (BoundOps_p.h). Where the values are not the common ones, that part runs one
            // instruction at a time.
            if (!groupStackHolds(r, m_stack.size())) goto GroupMember;
            // A callback that follows statements: the members one by one while a statement
            // starts further on in the group (every member with a callback for each).
            if (m_callRunLine && (everyInstruction || r->groupStop != r->targetIndex)) [[unlikely]]
                goto GroupMember;
            // The record in hand is the group's head: its bound rounds are found from it.
            // Bound to fixed globals only, it holds as it is until the globals' cells are replaced;
            // the frame's cells are gathered only for the others.
            detail::TBoundRounds* const bound = BoundRoundsOf(*m_translated, *r, ip);
            if (!bound) [[unlikely]]
                goto GroupMember;
            if (!detail::HeldAsBound(*bound, m_globalCells)) [[unlikely]] {
                if (!detail::BindRounds(*bound, m_translated->records.data(), NoIndex, ip, frameCells(m_stack.size()),
                                        boundCodes))
                    goto GroupMember;
            }
            if (const uint32_t stopped = RunBound<false>(bound->body, nullptr); stopped != NoIndex) [[unlikely]] {
                groupPart = stopped;
                goto GroupStopped;
            }
        }
        GroupRan : {
            // Group [r] (record [ip]) ran to its end: on as if the members had run one by one; their
            // last one's place is needed only where something is due.
            CONTINUE_TO(r->targetIndex, TakePlace(r - 1));
        }
        GroupStopped : {
            // Group [r] stopped at the part starting at record [groupPart]: that part runs one
            // instruction at a time.
            const TRecord* const records = m_translated->records.data();
            ip = groupPart;
            r = records + groupPart;
            TakePlace(r);
            goto GroupMember;
        }
        ForRounds : {
            // A counted FOR loop whose body is one expression group [r] ending at the loop's step
            // record: its rounds run here, the group and the step in turn, while each goes on into
            // the body. Nothing a group runs changes the stack, a cell's type or what is due, so
            // what is checked here once holds in every round (the attention is looked at again in
            // each); a round that does not simply go on is left to the step record.
            TakePlace(r);
            const TRecord* const records = m_translated->records.data();
            const TRecord* const forStep = records + r->targetIndex;
            // ForStep, or ForBranchToExpression: the test in the group, the step and the jump back
            // behind it, the end v op k worked out at the top. (A body group never ends at
            // ForStepToExpression's record: it would have taken its test in.)
            const bool behind = forStep->handler == uint8_t(detail::THandler::ForBranchToExpression);
            const TRecord* const back = behind ? forStep + 2 : forStep + 3;
            const TRecord* const top = records + back->targetIndex;
            const uint8_t attention = m_attention;
            if ((!behind && forStep->handler != uint8_t(detail::THandler::ForStep)) || !forStep->forDelta ||
                (forStep->groupDue & attention) || ((r->due | top->due | forStep->due) & attention) ||
                (m_callRunLine && r->groupStop != r->targetIndex) || !groupStackHolds(r, m_stack.size()))
                goto Group;
            const PQoVariant result = VariableCell(forStep->a);
            const PQoVariant var = VariableCell(behind ? forStep[1].a : forStep->b);
            PQoVariant end = behind                                   ? VariableCell(top[1].b)
                             : forStep->c.cls == TOperandClass::Const ? forStep->c.constant
                                                                      : VariableCell(forStep->c);
            if (behind && end && end->base == TBaseType::Pointer) end = end->target;
            if (!result || !var || !end || (result->base != TBaseType::U8 && result->base != TBaseType::S8) ||
                var->base != TBaseType::S32 || end->base != TBaseType::S32 ||
                (behind &&
                 (end == var || m_frameBase + top[1].a.slot != m_stack.size() || m_stack.size() >= m_stackLimit)))
                goto Group;
            const int32_t delta = forStep->forDelta;
            const uint8_t endOp = behind ? top[2].op : 0;
            const uint32_t endK = behind ? top[2].b.constant->u32 : 0;
            const detail::TBoundCount count{&var->s32, &end->s32, &result->u8, attention, endOp, endK};
            using K = detail::TBoundStep;
            const K::TKind counted =
                behind ? (delta > 0 ? K::CountUpTo : K::CountDownTo) : (delta > 0 ? K::CountUp : K::CountDown);
            // The group bound to its cells (BoundOps_p.h), kept with the step record: the rounds
            // run the bound steps, the counted step the last of them.
            detail::TBoundRounds* const bound = BoundRoundsOf(*m_translated, *forStep, r->targetIndex);
            if (!bound ||
                !detail::BindRounds(*bound, records, NoIndex, ip, frameCells(m_stack.size()), countedCodes, counted))
                goto Group;
            groupPart = RunBound<true>(bound->body, &count);
            if (groupPart == NoIndex) goto GroupRan;
            goto GroupStopped;
        }
        WhileRounds : {
            // The rounds of a WHILE loop over two groups (Translated_p.h), from its jump back.
            // As for a FOR loop's rounds, what is checked here holds in every round; the test's
            // Boolean cell keeps its type, only its value changes.
            const TRecord* const records = m_translated->records.data();
            const TRecord* const test = records + r->targetIndex;
            const TRecord* const branch = records + test->targetIndex;
            const TRecord* const body = branch + 1;
            const uint8_t attention = m_attention;
            const size_t height = m_stack.size();
            auto wholeGroup = [&](const TRecord* g) {
                return !(m_callRunLine && g->groupStop != g->targetIndex) && groupStackHolds(g, height);
            };
            if (m_jumpsLeft <= 1 || ((test->due | branch->due | body->due | r->due) & attention) || !wholeGroup(test) ||
                !wholeGroup(body))
                goto OpGoto;
            const PQoVariant flag = VariableCell(branch->a);
            if (!flag || (flag->base != TBaseType::U8 && flag->base != TBaseType::S8)) goto OpGoto;
            const bool goesOnIf = branch->opcode == uint8_t(TOpcode::OpGotoIfFalse);
            // Both groups bound to their cells (BoundOps_p.h), kept with the loop's record.
            detail::TBoundRounds* const boundRounds = BoundRoundsOf(*m_translated, *r, ip);
            if (!boundRounds || !detail::BindRounds(*boundRounds, records, uint32_t(test - records),
                                                    uint32_t(body - records), frameCells(height), boundCodes))
                goto OpGoto;
            // The rounds: 0 when the body's group stops, 1 when the test's group stops, 2 when
            // the test ends the loop (or it is the test's turn to decide something unusual), 3
            // when the body ran and the jump back is left to its record.
            auto rounds = [&]() -> int {
                for (;;) {
                    --m_jumpsLeft; // the jump back, which cannot spend the budget (above)
                    groupPart = RunBound<false>(boundRounds->test, nullptr);
                    if (groupPart != NoIndex) [[unlikely]]
                        return 1;
                    if ((flag->u8 == 0) == goesOnIf) return 2;
                    groupPart = RunBound<false>(boundRounds->body, nullptr);
                    if (groupPart != NoIndex) [[unlikely]]
                        return 0;
                    if (m_attention != attention || m_jumpsLeft <= 1) return 3;
                }
            };
            const int ended = rounds();
            r = ended == 0 || ended == 3 ? body : test;
            if (ended <= 1) goto GroupStopped;
            ip = uint32_t(r - records);
            goto GroupRan;
        }
        GroupMember:
            // A member of a group on its own, as its instruction.
            switch (static_cast<TOpcode>(r->opcode)) {
            case TOpcode::OpPushType: goto OpPushType;
            case TOpcode::OpPop: goto OpPop;
            case TOpcode::OpAssign:
                if (r->a.cls == TOperandClass::ElementByVar) goto ElementStore; // a[i] := x
                goto OpAssign;
            case TOpcode::OpCalc: goto OpCalc;
            case TOpcode::OpCompare: goto OpCompare;
            case TOpcode::OpSetFlag: goto OpSetFlag;
            default: goto Slow;
            }
            // OpAssign and OpCalc alone and as the first member of a pair: one body each, with its
            // own way on, so that the single instructions pay no test for the pairs.
#define ASSIGN_THEN(goOn)                                                                                              \
    {                                                                                                                  \
        PQoVariant dest = ResolveOperand(r->a, false);                                                                 \
        if (!dest) goto Slow;                                                                                          \
        if (dest->base == TBaseType::Pointer && !(dest = dest->target)) goto Slow;                                     \
        PQoVariant src = ResolveOperand(r->b, false);                                                                  \
        if (!src) goto Slow;                                                                                           \
        if (src->base == TBaseType::Pointer && !(src = src->target)) goto Slow;                                        \
        if (!AssignValue(dest, src)) {                                                                                 \
            completed = false;                                                                                         \
            FINISH(ip + 1);                                                                                            \
        }                                                                                                              \
        goOn;                                                                                                          \
    }
#define CALC_THEN(goOn)                                                                                                \
    {                                                                                                                  \
        PQoVariant dest = ResolveOperand(r->a, true);                                                                  \
        if (!dest) goto Slow;                                                                                          \
        PQoVariant src = ResolveOperand(r->b, true);                                                                   \
        if (!src) goto Slow;                                                                                           \
        if (!CalcValue(dest, src, r->op)) {                                                                            \
            completed = false;                                                                                         \
            FINISH(ip + 1);                                                                                            \
        }                                                                                                              \
        goOn;                                                                                                          \
    }
        AssignString : {
            // A Char constant into a String: its text made at translation, shared.
            const PQoVariant dest = ResolveFollowed(r->a);
            if (!dest || dest->base != TBaseType::String) goto OpAssign;
            if (!Self().SetVariantValue(dest, r->c.constant)) {
                completed = false;
                FINISH(ip + 1);
            }
            CONTINUE_AT(ip + 1);
        }
        OpAssign:
            ASSIGN_THEN(CONTINUE_AT(ip + 1))
        AssignCalc:
            ASSIGN_THEN(ENTER_SECOND(OpCalc))
        OpCalc:
            CALC_THEN(CONTINUE_AT(ip + 1))
        CalcGoto:
            CALC_THEN(ENTER_SECOND(OpGoto))
#undef ASSIGN_THEN
#undef CALC_THEN
        OpCompare : {
            PQoVariant result = ResolveOperand(r->a, true);
            PQoVariant l = ResolveOperand(r->b, false);
            PQoVariant rr = ResolveOperand(r->c, false);
            if (!result || !l || !rr) goto Slow;
            if (l->base == TBaseType::Pointer && !(l = l->target)) goto Slow;
            if (rr->base == TBaseType::Pointer && !(rr = rr->target)) goto Slow;
            if (l->base == TBaseType::Variant) l = l->inner;
            if (rr->base == TBaseType::Variant) rr = rr->inner;
            CompareValues(l, rr, result, r->op);
            CONTINUE_AT(ip + 1);
        }
        OpGoto:
            m_pos = r->target;
            if (--m_jumpsLeft == 0) [[unlikely]]
                JumpsSpent();
            if (r->targetIndex == NoIndex) FINISH(JumpTarget(ip));
            CONTINUE_AT(r->targetIndex);
        OpGotoIfFlag:
            if (!m_flag) CONTINUE_AT(ip + 1);
            m_pos = r->target;
            if (--m_jumpsLeft == 0) [[unlikely]]
                JumpsSpent();
            if (r->targetIndex == NoIndex) FINISH(JumpTarget(ip));
            CONTINUE_AT(r->targetIndex);
        OpGotoIfTrue:
        OpGotoIfFalse : {
            const PQoVariant v = ResolveOperand(r->a, true);
            if (!v) goto Slow;
            const int truth = detail::CommonTruth(v);
            if (truth < 0) goto Slow;
            if ((truth != 0) != (r->opcode == uint8_t(TOpcode::OpGotoIfTrue))) CONTINUE_AT(ip + 1);
            m_pos = r->target;
            if (--m_jumpsLeft == 0) [[unlikely]]
                JumpsSpent();
            if (r->targetIndex == NoIndex) FINISH(JumpTarget(ip));
            CONTINUE_AT(r->targetIndex);
        }
        OpSetFlag : {
            const PQoVariant v = ResolveOperand(r->a, true);
            if (!v) goto Slow;
            const int truth = detail::CommonTruth(v);
            if (truth < 0) goto Slow;
            m_flag = r->op == uint8_t(TSetFlagMode::IfNonZero) ? truth != 0 : truth == 0;
            CONTINUE_AT(ip + 1);
        }
        OpSetPointer : {
            const PQoVariant dest = ResolveOperand(r->a, false);
            if (!dest || dest->base != TBaseType::Pointer) goto Slow;
            PQoVariant target = ResolveOperand(r->b, false);
            if (!target) goto Slow;
            if (target->base == TBaseType::Pointer) target = target->target; // a nil source points nowhere
            // The new target is held before the old one is released: they may be the same cell.
            if (target) ++target->refCount;
            PQoVariant old = dest->target;
            dest->target = target;
            DisposeVariant(m_pool, old);
            CONTINUE_AT(ip + 1);
        }
        OpBooleanNot : {
            const PQoVariant v = ResolveOperand(r->a, true);
            if (!v) goto Slow;
            if (v->base == TBaseType::U8)
                v->u8 = v->u8 == 0 ? 1 : 0;
            else
                Self().DoBooleanNot(v);
            CONTINUE_AT(ip + 1);
        }
        OpMinus:
        OpIntegerNot : {
            const PQoVariant v = ResolveOperand(r->a, true);
            if (!v) goto Slow;
            if (r->opcode == uint8_t(TOpcode::OpMinus))
                Self().DoMinus(v);
            else
                Self().DoIntegerNot(v);
            CONTINUE_AT(ip + 1);
        }
        OpPush : {
            // A variable and a constant alike are pushed as a copy.
            const PQoVariant v = ResolveOperand(r->a, true);
            if (!v) goto Slow;
            PQoVariant copy = v->type ? NewStackCell(v->type) : nullptr;
            if (!copy) {
                Self().CMD_Err(erOutOfMemory);
                completed = false;
                FINISH(ip + 1);
            }
            Self().SetVariantValue(copy, v);
            if (!PushCell(copy)) {
                completed = false;
                FINISH(ip + 1);
            }
            CONTINUE_AT(ip + 1);
        }
        OpPushType : {
            PQoVariant c = NewStackCell(r->type);
            if (!c) {
                Self().CMD_Err(erOutOfMemory);
                completed = false;
                FINISH(ip + 1);
            }
            if (!PushCell(c)) {
                completed = false;
                FINISH(ip + 1);
            }
            CONTINUE_AT(ip + 1);
        }
        OpPop : {
            if (m_stack.size() <= m_stackFloor) goto Slow;
            PopStackCell();
            CONTINUE_AT(ip + 1);
        }
        PopPair : {
            // Both pops; nothing is due at the second, so only a release that raises attention
            // can stop the record, behind the first pop.
            if ((r->groupDue & m_attention) || m_stack.size() < m_stackFloor + 2) goto OpPop;
            PopStackCell();
            if (m_attention & DueAlways) [[unlikely]]
                CONTINUE_AT(ip + 1);
            PopStackCell();
            CONTINUE_BEHIND(ip + 1);
        }
        GotoReturn : {
            // A jump to a return: spent here and the return taken at once, as OpGoto and the
            // return's dispatch would.
            const TRecord* const ret = &m_translated->records[r->targetIndex];
            if (m_jumpsLeft <= 1 || (ret->due & m_attention)) goto OpGoto;
            --m_jumpsLeft;
            ip = r->targetIndex;
            r = ret;
            TakePlace(r);
            goto OpRet;
        }
        // Bare packed elements read and written in place; anything else as the record's own
        // handler would run it.
        ElementLoad:
            if (!LoadElement(*r)) goto OpAssign;
            CONTINUE_AT(ip + 1);
        ElementLoadCalc:
            if (!LoadElement(*r)) goto AssignCalc;
            ENTER_SECOND(OpCalc);
        CalcByElement:
            if (!CalcByElementValue(*r)) goto OpCalc;
            CONTINUE_AT(ip + 1);
        ElementCompareBranch:
            if (!CompareElements(*r, holds)) goto CompareBranch;
            ENTER_SECOND(BranchOnHolds);
        ElementRefLoad:
            // The members one by one when a line event falls between them or anything is unusual.
            if ((r->groupDue & m_attention) || !LoadElementByRef(r)) goto Elements;
            ip += 3;
            r += 3;
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        FieldRef : {
            // The members one by one when a line event falls between them or anything is unusual.
            if (r->groupDue & m_attention) goto OpPushType;
            const PQoVariant field = FieldCell(r);
            if (!field) goto OpPushType;
            if (r->tempUsed && UseField(r, field)) {
                ip += 8; // the pop of the pointer
                r += 8;
                TakePlace(r);
                CONTINUE_AT(ip + 1);
            }
            if (!PointField(r, field)) goto OpPushType;
            ip += 6;
            r += 6;
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        }
        ElementExpressionLoad : {
            // The members one by one when a line event falls between them or anything is unusual.
            if ((r->groupDue & m_attention) || !LoadElementByExpression(r)) goto OpPushType;
            ip += 7 + r[2].calcCount; // the pop of the pointer
            r = &m_translated->records[ip];
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        }
        ElementSwap:
            // The three assignments one by one when a line event falls before the second or the
            // third.
            if (m_attention && ((r->groupDue | r[1].due | r[2].due) & m_attention)) [[unlikely]]
                goto ElementLoad;
            if (!SwapElements(r)) goto ElementLoad;
            ip += 2;
            r += 2;
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        ElementScan : {
            // The rounds one by one when a line event may fall between the members; the loop's end
            // at the branch, as from the comparison.
            if (m_attention && ((r->groupDue | r->due | r[2].due) & m_attention)) [[unlikely]]
                goto ElementCompareBranch;
            PQoVariant result = VariableCell(r->a);
            uint64_t rounds;
            if (!result || (result->base != TBaseType::U8 && result->base != TBaseType::S8) ||
                ScanElements(r, m_stack.size(), VariableCell(r[3].b), holds, rounds) != TScanEnd::Left)
                goto ElementCompareBranch;
            result->u8 = holds ? 1 : 0;
            ENTER_SECOND(BranchOnHolds);
        }
        ElementScanLoop : {
            // As ElementScan, behind the loop's Boolean that is not made. A loop the rounds do not
            // end runs from the start as OpPushType and the members, with what the rounds changed
            // taken back, so that it fails (out of memory) exactly as they would.
            const TRecord* const test = r + 1;
            const TRecord* const pop = r + 9;
            const size_t height = m_stack.size();
            if (m_frameBase + test->a.slot != height || height < m_stackFloor) goto OpPushType;
            if (m_attention && ((r->groupDue | test->due | test[2].due | pop->due) & m_attention)) [[unlikely]]
                goto OpPushType;
            const PQoVariant index = VariableCell(test[3].b);
            if (!index) goto OpPushType;
            const uint32_t first = index->u32;
            uint64_t rounds = 0;
            const TScanEnd end = ScanElements(test, height + 1, index, holds, rounds);
            if (end != TScanEnd::Left || m_jumpsLeft <= 1) {
                index->u32 = first;
                m_jumpsLeft += rounds;
                goto OpPushType;
            }
            // The branch out of the loop, to the pop.
            --m_jumpsLeft;
            ip += 9;
            r = pop;
            TakePlace(r);
            CONTINUE_AT(ip + 1);
        }
#define ELEMENT_STEP(step)                                                                                             \
    do {                                                                                                               \
        switch (step) {                                                                                                \
        case TElementStep::Done: CONTINUE_AT(ip + 1);                                                                  \
        case TElementStep::Failed: completed = false; FINISH(ip + 1);                                                  \
        case TElementStep::General: goto Elements;                                                                     \
        }                                                                                                              \
        goto Elements;                                                                                                 \
    } while (0)
        ElementStore:
            ELEMENT_STEP(StoreElement(*r));
        ElementCalc:
            ELEMENT_STEP(CalcElement(*r));
#undef ELEMENT_STEP
        Elements:
            switch (ExecuteElements(*r)) {
            case TElementStep::Done: CONTINUE_AT(ip + 1);
            case TElementStep::Failed: completed = false; FINISH(ip + 1);
            case TElementStep::General: goto Slow;
            }
            goto Slow;
        ObjectCall : {
            // The members one by one when a line event may fall between them, the new cell would
            // not be the one OpAssign names, the stack is full or the variable holds anything but
            // a host object or none; nothing is changed before the last check. The reference is
            // copied as OpAssign would copy it (DummyResourceFree's copy), and the call goes on.
            const TRecord* const assign = r + 1;
            const size_t height = m_stack.size();
            if (m_frameBase + assign->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            const PQoVariant source = HostObjectSource(assign->b);
            if (!source) goto OpPushType;
            if (r->tempUsed) {
                if (r->forDelta) {
                    // A String read whose length only is taken (Length(sl.Strings[i])): the text
                    // goes into a cell of the record's own, the length into the Integer below the
                    // empty receiver, and the indexes and the receiver are popped.
                    const uint32_t indexes = r->groupStep - 1;
                    const PQoVariant text =
                        height >= m_stackFloor + indexes + 2 ? m_stack[height - indexes - 1] : nullptr;
                    const PQoVariant length = text ? m_stack[height - indexes - 2] : nullptr;
                    if (text && text->base == TBaseType::String && !text->str && length->base == TBaseType::S32) {
                        TQoVariant measured;
                        ResetCell(&measured, text->type);
                        measured.str = std::exchange(m_measuredText, nullptr);
                        const TCallEnd end = ReadProperty(r, source, height, &measured, text);
                        if (end == TCallEnd::Done) length->s32 = static_cast<int32_t>(QoString::LengthOf(measured.str));
                        QoString::Release(m_measuredText); // one a nested read kept meanwhile
                        m_measuredText = std::exchange(measured.str, nullptr);
                        switch (end) {
                        case TCallEnd::Refused: break;
                        case TCallEnd::Done:
                            for (uint32_t k = 0; k <= indexes; ++k) PopStackCell();
                            CONTINUE_BEHIND(ip + 11 + indexes);
                        case TCallEnd::Left: ip += 5; goto transferred;
                        case TCallEnd::Failed: completed = false; FINISH(NoIndex);
                        }
                    }
                }
                // A property read whose two cells are popped behind it (ReadProperty).
                switch (ReadProperty(r, source, height)) {
                case TCallEnd::Refused: break;
                case TCallEnd::Done: CONTINUE_BEHIND(ip + 6);
                case TCallEnd::Left: ip += 5; goto transferred;
                case TCallEnd::Failed: completed = false; FINISH(NoIndex);
                }
            }
            const PQoVariant object = PushNewCell(r->type); // a ResourcePointer
            if (!object) { // as OpPushType would stop
                completed = false;
                FINISH(ip + 1);
            }
            if (source->res.handler) {
                object->res.data = source->res.data;
                object->res.extra = source->res.extra;
                object->res.handler = source->res.handler;
            }
            ip += 2;
            r += 2;
            TakePlace(r);
            if (r->handler == uint8_t(detail::THandler::CallResult)) goto CallResult;
            goto OpCall;
        }
        ReadCalc : {
            // ObjectCall's read into a cell of the record's own, then OpCalc of the variable by it
            // (RecordHandlers_p.def); the members one by one when a line event may fall between
            // them, the temporaries would not be where the members name them, the stack has no
            // cell kept for the temporary or ObjectCall's checks fail, nothing changed before.
            const TRecord* const assign = r + 2;
            const TRecord* const calc = r + 8;
            const size_t height = m_stack.size();
            if ((r->groupDue & m_attention) || m_frameBase + assign->a.slot != height + 1 ||
                height + 1 >= m_stackLimit || !m_stack.Kept())
                goto OpPushType;
            const PQoVariant source = HostObjectSource(assign->b);
            if (!source) goto OpPushType;
            TQoVariant result;
            ResetCell(&result, r->type);
            switch (ReadProperty(r + 1, source, height + 1, &result)) {
            case TCallEnd::Refused: goto OpPushType;
            case TCallEnd::Done: break;
            case TCallEnd::Left: ip += 6; goto transferred;
            case TCallEnd::Failed: completed = false; FINISH(NoIndex);
            }
            const PQoVariant dest = ResolveOperand(calc->a, true);
            if (dest && detail::CalcCommon(dest, &result, calc->op)) CONTINUE_BEHIND(ip + 9);
            // Any other calculation runs as its own record, on the temporary the members leave.
            const PQoVariant made = PushNewCell(r->type);
            if (!made) {
                completed = false;
                FINISH(NoIndex);
            }
            std::memcpy(made->bytes, result.bytes, sizeof made->bytes);
            CONTINUE_BEHIND(ip + 7);
        }
        CallResult : {
            // The members one by one when a line event may fall between them, the new cell would
            // not be the one OpSetPointer names, the stack is full or the receiver is not there;
            // nothing is changed before the last check. Between the members nothing else can be
            // due: making a cell and pointing a fresh pointer run no host code.
            const TRecord* const setPointer = r + 1;
            const size_t height = m_stack.size();
            if (m_frameBase + setPointer->a.slot != height || height >= m_stackLimit || (r->groupDue & m_attention))
                goto OpPushType;
            PQoVariant target = ResolveOperand(setPointer->b, false);
            if (!target) goto OpPushType;
            PQoVariant pointer = PushNewCell(r->type); // a Pointer
            if (!pointer) { // as OpPushType would stop
                completed = false;
                FINISH(ip + 1);
            }
            if (target->base == TBaseType::Pointer) target = target->target; // a nil source points nowhere
            if (target) ++target->refCount;
            pointer->target = target;
            ip += 2;
            r += 2;
            TakePlace(r);
            goto OpCall;
        }
        // A call of a script procedure and a return go straight on at their new place unless a
        // line callback listens or an error waits; so does a native call, since whatever it
        // changed (an error, Stop, a setting) raised the attention (RaiseAttention).
        OpCall : {
            TQoProcRec* const proc = m_procs[r->words[0]].get();
            if (proc->external || !proc->translated) [[unlikely]] {
                completed = proc->external ? CallNative(proc) : CallProc(proc);
                if (!completed) FINISH(NoIndex);
                // A native call goes on behind itself as a call of a script procedure goes on at
                // its start: whatever it changed (an error, Stop, a setting) raised the attention.
                ip = proc->external ? ip + 1 : NoIndex;
                goto transferred;
            }
            if (!m_callRunLine && proc->translated->scalarState != detail::TScalarState::Refused) {
                // A procedure of whole numbers, called where no line event is called for: its run
                // and the runs of its calls on value slots.
                uint32_t at = NoIndex;
                switch (EnterScalar(proc, ip, at)) {
                case TScalarEnd::NotEntered: break;
                case TScalarEnd::Returned: ip = at; goto transferred;
                case TScalarEnd::Left:
                    ip = at;
                    r = &m_translated->records[ip];
                    goto handedOver;
                case TScalarEnd::Failed: completed = false; FINISH(NoIndex);
                }
            }
            completed = EnterScriptProc(proc, ip + 1);
            if (!completed) FINISH(NoIndex);
            // The callee's first record is its first position's: its translation began there.
            ip = 0;
            if (m_attention) [[unlikely]]
                FINISH(NoIndex);
            r = m_translated->records.data();
            goto entered;
        }
        OpRet:
            completed = Return(ip);
            if (!completed) FINISH(NoIndex);
        transferred:
            // [ip]: the record at the new position when it is known, else NoIndex.
            if (!m_translated) FINISH(NoIndex);
            if (m_attention) [[unlikely]]
                FINISH(NoIndex);
            if (ip >= m_translated->records.size() || (r = &m_translated->records[ip])->start != m_pos) [[unlikely]] {
                ip = RecordAt(m_pos);
                goto enteredAnywhere;
            }
        entered:
            // Nothing is due, [ip] is the record at the new position, [r] that record: straight
            // there unless the jump budget ends or the procedure's statement marks are out of date.
            if (m_jumpsLeft > 1 && m_translated->statementsVersion == m_statementsVersion) [[likely]] {
                --m_jumpsLeft;
                goto dispatched;
            }
        enteredAnywhere:
            if (--m_jumpsLeft == 0) [[unlikely]]
                JumpsSpent();
            followProcedure();
            if (ip == NoIndex || m_status != TExecStatus::Running) [[unlikely]]
                goto resume;
            goto dispatch;
        handedOver:
            // The scalar path left record [ip], [r], to the records, with every cell made: on there
            // as if control had come to it from the record before.
            m_pos = r->start;
            CONTINUE_AT(ip);
        // The opcodes that have no handler of their own in the loop take the general path.
        OpPushVar:
        OpSetStackType:
        OpCallVar:
        OpTry:
        OpEndTry:
        Slow:
            completed = ExecuteRecord(*r);
            FINISH(NoIndex);

        epilogue:
            if (m_unwindPending) [[unlikely]] {
                m_unwindPending = false;
                if (!completed && m_error.code != ErNoError) m_fatalError = true;
                if (m_error.code != ErNoError) {
                    // An error inside a TRY continues in the script's handler; one that stopped an
                    // instruction and finds no handler (also after passing through finally blocks)
                    // ends the run.
                    if (Unwind()) {
                        completed = true;
                        next = NoIndex;
                    } else if (m_fatalError) {
                        completed = false;
                    }
                }
            }
            if (!completed) break;
            if (next == NoIndex) {
                if (--m_jumpsLeft == 0) [[unlikely]]
                    JumpsSpent();
                followProcedure();
            }
            if (m_attentionDue) [[unlikely]]
                CallAttention();
            if (m_callRunLine &&
                (everyInstruction || next == NoIndex || (m_translated->records[next].due & DueStatement)))
                CallRunLine();
            ip = next != NoIndex ? next : m_translated ? RecordAt(m_pos) : NoIndex;
            // Every change raises the whole mask; a mask without DueAlways (following statements,
            // nothing pending) holds as it is.
            if (m_attention & DueAlways) attend();
            goto resume;
        } catch (...) {
            Self().RecordHostException();
        }
        // An exception ended the instruction: it failed, as an instruction that records an error.
        m_unwindPending = false;
        if (m_error.code != ErNoError) m_fatalError = true;
        if (!Unwind()) break;
        completed = true;
        followProcedure();
        if (m_callRunLine) CallRunLine();
        ip = m_translated ? RecordAt(m_pos) : NoIndex;
        attend();
    }
#undef JUMP_TAKEN
#undef CONTINUE_AT
#undef CONTINUE_BEHIND
#undef CONTINUE_TO
#undef FINISH
#undef ENTER_SECOND
#undef DISPATCH_HERE
#pragma GCC diagnostic pop
}

// Turns an exception that reached the loop into a run-time error; none leaves the engine.
void TQuorExec::RecordHostException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Self().CMD_Err(erOutOfMemory);
    } catch (const std::exception& e) {
        Self().CMD_Err2(erCustomError, e.what());
    } catch (...) {
        Self().CMD_Err(erException);
    }
}

// The end of the outermost run: a program that is not paused is over, its stack goes.
void detail::TExecCore::EndRun() {
    if (m_status == TExecStatus::Running) m_status = TExecStatus::Loaded;
    if (m_status == TExecStatus::Loaded) {
        ReleaseStack();
        m_frames.clear();
        if (m_resetGlobals) Self().Cleanup();
    }
    ReleaseKeptCells();
    // The value slots of a deep recursion go with the run, as its kept cells do.
    if (m_scalarSlots.size() > ScalarSlotsKept) {
        std::vector<uint64_t>().swap(m_scalarSlots);
        std::vector<TScalarFrame>().swap(m_scalarFrames);
    }
}

bool TQuorExec::RunScript() {
    // The status is tested first: a refused call leaves a running program's error alone.
    if (m_status != TExecStatus::Loaded && m_status != TExecStatus::Paused) return false;
    if (m_runDepth > 0) return false; // a paused nested run cannot be resumed from inside
    if (m_status == TExecStatus::Loaded) {
        m_frames.clear();
        m_frameFloor = 0;
        m_stackFloor = 0;
    }
    ClearErrors();
    m_unwindPending = false;
    if (m_status == TExecStatus::Loaded) {
        if (m_mainProc == NoProcedure) return false;
        TQoProcRec* main = m_procs[m_mainProc].get();
        if (main->external) {
            Self().CMD_Err(erNoMainProc);
            m_unwindPending = false;
            return false;
        }
        m_status = TExecStatus::Running;
        EnterProc(main);
        m_frameBase = NoPos;
        m_pos = 0;
        m_instrStart = 0;
    } else {
        m_status = TExecStatus::Running;
        EnterProc(m_currentProc);
    }
    m_stopRequested = false;
    m_attentionDue = false;
    m_lastAttention = m_lastLook = std::chrono::steady_clock::now();
    SplitJumpBudget();
    ++m_runDepth;
    m_callRunLine = Self().WantsRunLine();
    if (m_callRunLine) CallRunLine();
    RunLoop();
    --m_runDepth;
    // A run that ended (normally, by an error or by Stop) is over; only a paused one stays.
    if (m_status == TExecStatus::Running) m_status = TExecStatus::Loaded;
    EndRun();
    return m_error.code == ErNoError;
}

bool TQuorExec::RunProc(const TCellList& params, uint32_t procNo) {
    if (m_status == TExecStatus::NotLoaded || procNo >= m_procs.size() || m_procs[procNo]->external) return false;
    for (PQoVariant p : params)
        if (!p) return false;
    if (m_runDepth >= MaxRunProcDepth) return false;
    if (m_runDepth == 0) m_stopRequested = false;
    if (m_stack.size() + params.size() + 1 > m_stackLimit) return false;

    // Everything of the surrounding run that the nested one may change.
    const TExecStatus savedStatus = m_status;
    TQoProcRec* const savedProc = m_currentProc;
    const uint32_t savedPos = m_pos;
    const uint32_t savedInstr = m_instrStart;
    const uint32_t savedFrameBase = m_frameBase;
    const bool savedFlag = m_flag;
    const bool savedUnwind = m_unwindPending;
    const bool savedInNative = m_inNative;
    const size_t savedFrameFloor = m_frameFloor;
    const size_t savedStackFloor = m_stackFloor;
    const size_t savedFrames = m_frames.size();
    const size_t height = m_stack.size();
    TRunError savedError = m_error;

    PQoVariant ret = CreateVariant(m_pool, &m_returnAddressType);
    if (!ret) return false;
    for (PQoVariant p : params) PushOther(p);
    ret->ret.proc = nullptr;
    ret->ret.pos = m_pos;
    ret->ret.frameBase = m_frameBase;
    ret->ret.record = NoIndex;
    PushOther(ret);
    const size_t retIndex = m_stack.size() - 1;
    m_frameBase = static_cast<uint32_t>(retIndex);
    m_frameFloor = m_frames.size();
    m_stackFloor = retIndex + 1;
    EnterProc(m_procs[procNo].get());
    m_pos = 0;
    m_instrStart = 0;
    m_status = TExecStatus::Running;
    m_unwindPending = false;
    m_inNative = false;
    ClearErrors();
    m_unwindPending = false;

    ++m_runDepth;
    m_callRunLine = Self().WantsRunLine();
    if (m_callRunLine) CallRunLine();
    RunLoop();
    --m_runDepth;

    // Back to the surrounding run: cells above the parameters go (the return cell among them),
    // the parameters are removed without being released (they belong to the caller).
    if (m_stack.size() > height + params.size()) CutStack(height + params.size());
    m_stack.DropTo(std::min(m_stack.size(), height)); // never kept: they are the caller's
    m_frames.resize(std::min(m_frames.size(), savedFrames));
    const bool result = m_error.code == ErNoError;
    m_procError = m_error;
    m_error = std::move(savedError);
    m_unwindPending = savedUnwind;
    m_inNative = savedInNative;
    m_frameFloor = savedFrameFloor;
    m_stackFloor = savedStackFloor;
    m_frameBase = savedFrameBase;
    m_pos = savedPos;
    m_instrStart = savedInstr;
    m_flag = savedFlag;
    m_callRunLine = Self().WantsRunLine();
    RaiseAttention(); // the surrounding loop looks at the restored state
    EnterProc(savedProc);
    m_status = savedStatus;
    if (m_runDepth == 0) ReleaseKeptCells();
    if (m_stopRequested && (savedStatus == TExecStatus::Running || savedStatus == TExecStatus::Paused)) {
        // Stop during the nested run ends the surrounding one too; only the outermost run
        // releases the stack, so a stopped paused program is released here.
        m_status = TExecStatus::Loaded;
        if (m_runDepth == 0) EndRun();
    }
    return result;
}

// ==== steering ==================================================================================

void TQuorExec::Stop() {
    RaiseAttention();
    if (m_status == TExecStatus::Running) {
        m_status = TExecStatus::Loaded;
        m_stopRequested = true;
    } else if (m_status == TExecStatus::Paused) {
        m_status = TExecStatus::Loaded;
        m_stopRequested = true;
        if (m_runDepth == 0) {
            ReleaseStack();
            m_frames.clear();
        }
    }
}

// ==== Attention at an interval ==================================================================
//
// A host that only pumps its messages and watches for a stop request asks for attention at an
// interval instead of a line event per instruction. The loop already counts its jumps and calls
// against the jump budget (m_jumpsLeft) wherever it takes them, the fast paths included; with an
// attention handler that count runs only to the next look at the clock and the rest of the budget
// waits in m_jumpsBehind, so nothing is added to the loop but the look when the count runs out.

namespace {

// How often the loop aims to look at the clock; the jumps between two looks follow from it.
constexpr std::chrono::steady_clock::duration LookTime = std::chrono::milliseconds(1);
constexpr uint64_t MinJumpsPerLook = 16;
constexpr uint64_t MaxJumpsPerLook = uint64_t(1) << 20;

} // namespace

void TQuorExec::SetOnAttention(TRunLineHandler handler, void* context, std::chrono::milliseconds interval) {
    m_onAttention = handler;
    m_onAttentionContext = context;
    m_attentionInterval = interval;
    m_lastAttention = m_lastLook = std::chrono::steady_clock::now();
    SplitJumpBudget();
}

// Takes the count to the next look out of the jump budget (SetJumpBudget); without a handler the
// whole budget is counted down again.
void detail::TExecCore::SplitJumpBudget() {
    const uint64_t total = m_jumpsLeft + m_jumpsBehind; // one budget split in two: no overflow
    m_jumpsLeft = m_onAttention ? std::min(total, m_jumpsPerLook) : total;
    m_jumpsBehind = total - m_jumpsLeft;
}

// m_jumpsLeft ran out: the jump budget is spent (the run stops), or the count to the next look at
// the clock is, and the loop takes the handler before its next record once the interval passed.
[[gnu::cold]] void detail::TExecCore::JumpsSpent() {
    if (m_jumpsBehind == 0) {
        Self().Stop();
        return;
    }
    if (m_onAttention) {
        const auto now = std::chrono::steady_clock::now();
        const auto since = now - m_lastLook;
        m_lastLook = now;
        // More jumps between looks while they pass quickly; as many fewer at once as the last
        // ones took too long, so a loop whose rounds turn slow is caught after one late look.
        if (since < LookTime / 2)
            m_jumpsPerLook = std::min(m_jumpsPerLook * 2, MaxJumpsPerLook);
        else if (since > LookTime * 2)
            m_jumpsPerLook =
                std::max(MinJumpsPerLook, m_jumpsPerLook * uint64_t(LookTime.count()) / uint64_t(since.count()));
        if (now - m_lastAttention >= m_attentionInterval) {
            m_attentionDue = true;
            RaiseAttention();
        }
    }
    SplitJumpBudget();
}

// Between two records, where a line event would be taken: the host may process its messages,
// which may stop the run, start a nested one (RunProc) or change any setting.
[[gnu::cold]] void detail::TExecCore::CallAttention() {
    m_attentionDue = false;
    if (m_onAttention) {
        try {
            m_onAttention(Self(), m_onAttentionContext);
        } catch (...) {
            Self().RecordHostException();
            Self().Stop();
        }
    }
    // The time the handler took is neither the interval's nor the count's.
    m_lastAttention = m_lastLook = std::chrono::steady_clock::now();
}

void TQuorExec::Pause() {
    RaiseAttention();
    if (m_status == TExecStatus::Running) m_status = TExecStatus::Paused;
}

} // namespace kelvory::vm
