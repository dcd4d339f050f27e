// Interpreter.cpp — the instruction loop, operand decoding, calls, returns and TRY frames.
// The loop executes one instruction at a time from the current procedure's code bytes. An
// instruction either completes (the loop goes on, calling RunLine when a listener wants it) or
// stops. Errors are recorded through ExceptionProc, which marks an unwind as pending; after the
// instruction the loop looks for a script handler among the TRY frames of this run and, when it
// finds one, cuts the stack, re-enters the frame's procedure and continues at the handler.
#include "vm/Exec.h"

#include "common/ImageFormat.h"
#include "vm/Arith_p.h"
#include "vm/Decoded_p.h"

#include <bit>
#include <cstring>
#include <new>

namespace kelvory::vm {

// ==== code reading ==============================================================================

inline bool TQuorExec::ReadByte(uint8_t& value) {
    if (m_pos >= m_codeLength) return false;
    value = m_code[m_pos++];
    return true;
}

inline bool TQuorExec::ReadLong(uint32_t& value) {
    if (m_pos > m_codeLength || m_codeLength - m_pos < 4) return false;
    const uint8_t* p = m_code + m_pos;
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_pos += 4;
    return true;
}

void TQuorExec::EnterProc(TQoProcRec* proc) {
    m_currentProc = proc;
    m_code = proc ? proc->code.get() : nullptr;
    m_codeLength = proc ? proc->codeLength : 0;
    m_decodedAt = proc && proc->decoded ? proc->decoded->at.get() : DecodedTable(proc);
}

[[gnu::always_inline]] inline bool TQuorExec::PushCell(PQoVariant cell) {
    if (m_stack.size() >= m_stackLimit) [[unlikely]] {
        DisposeVariant(m_pool, cell);
        CMD_Err(erOutOfStackRange);
        return false;
    }
    m_stack.push_back(cell);
    return true;
}

void TQuorExec::CutStack(size_t count) {
    while (m_stack.size() > count) {
        PQoVariant top = m_stack.back();
        m_stack.pop_back();
        DisposeVariant(m_pool, top);
    }
}

bool TQuorExec::RefuseTemporary(const TOperand& operand) {
    if (!operand.temporary) return false;
    ReleaseTemporary(operand);
    CMD_Err(erInvalidOpcodeParameter);
    return true;
}

// ==== operand decoding ==========================================================================

bool TQuorExec::VariableCell(uint32_t varNo, PQoVariant& cell) {
    if (IsGlobalVar(varNo)) {
        if (varNo >= m_globals.size()) {
            CMD_Err(erOutOfGlobalVarsRange);
            return false;
        }
        cell = m_globals[varNo];
        return true;
    }
    // Stack slots are frame-relative; the arithmetic is 32-bit as the image defines it (the main
    // procedure's frame base is -1, so its first local 0x60000001 is stack index 0).
    const uint32_t index = m_frameBase + (varNo - FrameBaseVar);
    if (index >= m_stack.size()) {
        CMD_Err(erOutOfStackRange);
        return false;
    }
    cell = m_stack[index];
    return true;
}

bool TQuorExec::ReadConstant(uint32_t typeNo, TOperand& out) {
    TQoTypeRec* type = GetTypeNo(typeNo);
    if (!type) {
        CMD_Err(erInvalidType);
        return false;
    }
    PQoVariant c = CreateVariant(m_pool, type);
    if (!c) {
        CMD_Err(erOutOfMemory);
        return false;
    }
    auto fixed = [&](size_t n) {
        if (m_pos > m_codeLength || m_codeLength - m_pos < n) return false;
        std::memcpy(c->bytes, m_code + m_pos, n);
        m_pos += static_cast<uint32_t>(n);
        return true;
    };
    bool ok = true;
    uint8_t err = ErOutOfRange;
    switch (type->base) {
    case TBaseType::U8: case TBaseType::S8: case TBaseType::Char: ok = fixed(1); break;
    case TBaseType::U16: case TBaseType::S16: case TBaseType::WideChar: ok = fixed(2); break;
    case TBaseType::U32: case TBaseType::S32: case TBaseType::ProcPtr: case TBaseType::Single: ok = fixed(4); break;
    case TBaseType::Double: case TBaseType::S64: ok = fixed(8); break;
    case TBaseType::Extended: {
        // The 10 bytes of the 80-bit value; the padding of the in-memory long double stays zero.
        ok = fixed(ExtendedImageSize);
        break;
    }
    case TBaseType::String: case TBaseType::PChar: {
        uint32_t length;
        ok = ReadLong(length) && length <= m_codeLength - m_pos;
        if (ok && length) {
            c->str = QoString(std::string_view(reinterpret_cast<const char*>(m_code + m_pos), length)).Detach();
            m_pos += length;
        }
        break;
    }
    case TBaseType::WideString: {
        uint32_t length;
        ok = ReadLong(length) && uint64_t(length) * 2 <= m_codeLength - m_pos;
        if (ok && length) {
            QoWideString w = QoWideString::Zeroed(length);
            char16_t* d = w.MutableData();
            for (uint32_t i = 0; i < length; ++i)
                d[i] = static_cast<char16_t>(m_code[m_pos + 2 * i] | (m_code[m_pos + 2 * i + 1] << 8));
            c->wstr = w.Detach();
            m_pos += length * 2;
        }
        break;
    }
    default:
        ok = false;
        err = erInvalidType;
        break;
    }
    if (!ok) {
        DisposeVariant(m_pool, c);
        CMD_Err(err);
        return false;
    }
    out.cell = c;
    out.temporary = true;
    return true;
}

// Decodes one operand. [deref] follows a Pointer and then a Variant to the value's own cell.
// The common operands without a call: a plain variable whose cell needs no dereference, and a
// constant decoded before. Everything else, and every error, goes through ReadVariableSlow,
// which starts again from the same position.
[[gnu::always_inline]] inline bool TQuorExec::ReadVariable(TOperand& out, bool deref) {
    static_assert(std::endian::native == std::endian::little, "operands are read as little-endian words");
    if (m_pos < m_codeLength && m_codeLength - m_pos >= 5) [[likely]] {
        const uint8_t* p = m_code + m_pos;
        uint32_t number;
        std::memcpy(&number, p + 1, 4);
        if (p[0] == uint8_t(TOperandKind::Var)) {
            PQoVariant cell;
            if (number < FirstStackVar) {
                if (number >= m_globals.size()) return ReadVariableSlow(out, deref);
                cell = m_globals[number];
            } else {
                const uint32_t index = m_frameBase + (number - FrameBaseVar);
                if (index >= m_stack.size()) return ReadVariableSlow(out, deref);
                cell = m_stack[index];
            }
            if (deref && (cell->base == TBaseType::Pointer || cell->base == TBaseType::Variant))
                return ReadVariableSlow(out, deref);
            m_pos += 5;
            out.cell = cell;
            out.temporary = false;
            out.shared = false;
            return true;
        }
        if (p[0] == uint8_t(TOperandKind::Const)) {
            const TConstantSlot* slots = m_currentProc->constants.get();
            if (slots && slots[m_pos].cell) {
                out.cell = slots[m_pos].cell;
                out.temporary = true;
                out.shared = true;
                m_pos = slots[m_pos].end;
                return true;
            }
        }
    }
    return ReadVariableSlow(out, deref);
}

// Follows a Pointer cell to its target and a Variant to its content; records the error of a
// pointer to nothing or a Null variant.
bool TQuorExec::FollowReference(PQoVariant& cell) {
    if (cell->base == TBaseType::Pointer) {
        cell = cell->target;
        if (!cell) { CMD_Err(erNullPointerException); return false; }
    }
    if (cell->base == TBaseType::Variant) {
        cell = cell->inner;
        if (cell->base == BaseNull) { CMD_Err(erNullVariantError); return false; }
    }
    return true;
}

bool TQuorExec::ReadVariableSlow(TOperand& out, bool deref) {
    uint8_t kind;
    uint32_t number;
    if (!ReadByte(kind) || !ReadLong(number)) {
        CMD_Err(ErOutOfRange);
        return false;
    }
    out.temporary = false;
    out.shared = false;
    PQoVariant cell = nullptr;
    switch (static_cast<TOperandKind>(kind)) {
    case TOperandKind::Var:
        if (!VariableCell(number, cell)) return false;
        break;
    case TOperandKind::Const: {
        // Constants are never dereferenced; each is decoded once and its cell kept.
        const uint32_t at = m_pos - 5;
        TConstantSlot* slots = m_currentProc->constants.get();
        if (slots && slots[at].cell) {
            out.cell = slots[at].cell;
            out.temporary = true;
            out.shared = true;
            m_pos = slots[at].end;
            return true;
        }
        if (!ReadConstant(number, out)) return false;
        if (!slots) {
            m_currentProc->constants.reset(new (std::nothrow) TConstantSlot[m_codeLength]());
            slots = m_currentProc->constants.get();
        }
        if (slots) {
            slots[at] = {out.cell, m_pos};
            out.shared = true;
        }
        return true;
    }
    case TOperandKind::Indexed:
    case TOperandKind::IndexedVar: {
        if (!VariableCell(number, cell) || !FollowReference(cell)) return false;
        if (cell->base != TBaseType::Record && cell->base != TBaseType::Array) {
            CMD_Err(erInvalidType);
            return false;
        }
        uint32_t index;
        if (!ReadLong(index)) {
            CMD_Err(ErOutOfRange);
            return false;
        }
        if (static_cast<TOperandKind>(kind) == TOperandKind::IndexedVar) {
            PQoVariant iv;
            if (!VariableCell(index, iv)) return false;
            switch (iv->base) {
            case TBaseType::U8: index = iv->u8; break;
            case TBaseType::S8: index = static_cast<uint32_t>(int32_t(iv->s8)); break;
            case TBaseType::U16: index = iv->u16; break;
            case TBaseType::S16: index = static_cast<uint32_t>(int32_t(iv->s16)); break;
            case TBaseType::U32: case TBaseType::S32: case TBaseType::ProcPtr: index = iv->u32; break;
            default: CMD_Err(ErTypeMismatch); return false;
            }
        }
        if (index >= ElementCount(cell)) {
            CMD_Err(erOutofRecordRange);
            return false;
        }
        cell = cell->list->Items()[index];
        break;
    }
    default:
        CMD_Err(erInvalidOpcodeParameter);
        return false;
    }
    if (deref && !FollowReference(cell)) return false;
    out.cell = cell;
    return true;
}

[[gnu::always_inline]] inline bool TQuorExec::Truth(PQoVariant cell, bool& value) {
    switch (cell->base) {
    case TBaseType::U8: case TBaseType::S8: value = cell->u8 != 0; return true;
    case TBaseType::U16: case TBaseType::S16: value = cell->u16 != 0; return true;
    case TBaseType::U32: case TBaseType::S32: case TBaseType::ProcPtr: value = cell->u32 != 0; return true;
    default: CMD_Err(erInvalidType); return false;
    }
}

// ==== calls =====================================================================================

bool TQuorExec::CallNative(TQoProcRec* proc) {
    if (!proc->handler) {
        CMD_Err(erCouldNotCallProc);
        return false;
    }
    bool ok = false;
    try {
        ok = proc->handler(*this, *proc, m_globals, m_stack);
    } catch (...) {
        RecordHostException();
        ok = false;
    }
    // The handler may have run script code (RunProc), which restores the procedure it found.
    EnterProc(m_currentProc);
    if (!ok && m_error.code == ErNoError) CMD_Err(erCouldNotCallProc);
    return ok;
}

bool TQuorExec::CallProc(TQoProcRec* proc) {
    if (proc->external) return CallNative(proc);
    PQoVariant ret = CreateVariant(m_pool, &m_returnAddressType);
    if (!ret) {
        CMD_Err(erOutOfMemory);
        return false;
    }
    ret->ret.proc = m_currentProc;
    ret->ret.pos = m_pos;
    ret->ret.frameBase = m_frameBase;
    if (!PushCell(ret)) return false;
    m_frameBase = static_cast<uint32_t>(m_stack.size() - 1);
    EnterProc(proc);
    m_pos = 0;
    return true;
}

// OpRet: runs the returning procedure's pending finally blocks first, then returns.
bool TQuorExec::Return() {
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
            f.pendingReturn = retPos;   // the finally block's OpEndTry comes back here
            return true;
        }
        // A frame with no finally block left must not outlive its procedure.
        m_frames.pop_back();
    }
    if (m_frameBase == NoPos) {
        m_status = TExecStatus::Loaded;   // the main procedure ended: the run is over
        return false;
    }
    if (m_frameBase >= m_stack.size() || m_stack[m_frameBase]->base != TBaseType::ReturnAddress) {
        CMD_Err(erOutOfStackRange);
        return false;
    }
    CutStack(size_t(m_frameBase) + 1);
    PQoVariant ret = m_stack.back();
    m_stack.pop_back();
    TQoProcRec* proc = ret->ret.proc;
    m_pos = ret->ret.pos;
    m_frameBase = ret->ret.frameBase;
    DisposeVariant(m_pool, ret);
    EnterProc(proc);
    return proc != nullptr;   // nil: the return cell of RunProc, whose run ends here
}

// ==== exceptions ================================================================================

bool TQuorExec::EndTry(uint8_t part) {
    if (m_frames.size() <= m_frameFloor || m_frames.back().frameBase != m_frameBase) {
        CMD_Err(ErOutOfRange);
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
        if (f.finallyPos != NoPos) enter(f.finallyPos);
        else if (f.secondFinallyPos != NoPos) {
            enter(f.secondFinallyPos);
            f.exceptPos = NoPos;   // the body ended: its except block no longer applies
        } else finish = true;
        break;
    case TTryPart::Finally:
        if (m_error.code != ErNoError && f.exceptPos != NoPos) enter(f.exceptPos);
        else if (f.secondFinallyPos == NoPos) finish = true;
        else enter(f.secondFinallyPos);
        break;
    case TTryPart::Except:
        ClearErrors();   // the exception is handled
        if (f.secondFinallyPos == NoPos) finish = true;
        else enter(f.secondFinallyPos);
        break;
    case TTryPart::SecondFinally:
        finish = true;
        break;
    default:
        break;
    }
    if (!finish) return true;
    const uint32_t endPos = f.endPos;
    const uint32_t pending = f.pendingReturn;
    m_frames.pop_back();
    if (m_error.code != ErNoError) {
        // Pass the error on to the next frame, keeping where it happened.
        const TRunError e = m_error;
        ExceptionProc(e.procNo, e.pos, e.param, e.code);
        m_error.startPos = e.startPos;
    } else {
        m_pos = pending != NoPos ? pending : endPos;
    }
    return true;
}

// Moves control to the innermost handler of this run: the frames above it go, the stack is cut
// to the frame's height and the frame's procedure becomes current. False when no frame of this
// run has a handler left (then nothing changes).
bool TQuorExec::Unwind() {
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
[[gnu::always_inline]] inline bool TQuorExec::AssignValue(PQoVariant d, PQoVariant s) {
    if ((d->base == TBaseType::S32 || d->base == TBaseType::U32) && (s->base == TBaseType::S32 || s->base == TBaseType::U32)) {
        d->u32 = s->u32;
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
    return SetVariantValue(d, s);
}

[[gnu::always_inline]] inline bool TQuorExec::CalcValue(PQoVariant dest, PQoVariant src, uint8_t op) {
    // Division by zero and bad operators take the general route, which records the error.
    uint32_t result;
    double real;
    if (dest->base == TBaseType::S32 && src->base == TBaseType::S32 && op <= LastCalcOperator &&
        detail::Calc32(dest->u32, src->u32, op, true, result) == ErNoError) {
        dest->u32 = result;
        return true;
    }
    if (dest->base == TBaseType::Double && detail::CalcDouble(dest->dbl, src, op, real)) {
        dest->dbl = real;
        return true;
    }
    // Boolean AND, OR and XOR.
    if (dest->base == TBaseType::U8 && src->base == TBaseType::U8 && op >= uint8_t(TCalcOperator::And) &&
        op <= uint8_t(TCalcOperator::Xor)) {
        const uint8_t a = dest->u8, b = src->u8;
        dest->u8 = op == uint8_t(TCalcOperator::And) ? a & b : op == uint8_t(TCalcOperator::Or) ? a | b : a ^ b;
        return true;
    }
    return DoCalc(dest, src, op);
}

[[gnu::always_inline]] inline void TQuorExec::CompareValues(PQoVariant l, PQoVariant r, PQoVariant result, uint8_t op) {
    const bool byteResult = result->base == TBaseType::U8 || result->base == TBaseType::S8;
    if (l->base == TBaseType::S32 && r->base == TBaseType::S32 && op <= LastCompareOperator && byteResult) {
        result->u8 = detail::Holds(l->s32, r->s32, op) ? 1 : 0;
    } else if (Extended a, b; op <= LastCompareOperator && byteResult && detail::RealValue(l, a) && detail::RealValue(r, b)) {
        result->u8 = detail::Holds(a, b, op) ? 1 : 0;   // NaN: only <> holds
    } else {
        DoBooleanCalc(l, r, result, op);
    }
}

// ==== decoded instructions ======================================================================

void detail::TDecodedCodeDeleter::operator()(TDecodedCode* code) const { delete code; }

namespace {

inline uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Decodes the operand at [pos]. Later: a constant whose cell the byte interpreter has not made
// yet (it makes it on this execution); Never: the operand does not decode.
TQuorExec::TDecodeResult TQuorExec::DecodeOperand(uint32_t& pos, detail::TDecodedOperand& out) const {
    if (pos > m_codeLength || m_codeLength - pos < 5) return TDecodeResult::Never;
    const uint32_t number = LoadU32(m_code + pos + 1);
    switch (static_cast<TOperandKind>(m_code[pos])) {
    case TOperandKind::Var:
        out.number = number;
        if (!IsGlobalVar(number)) {
            out.kind = detail::TDecodedKind::Stack;
            out.number = number - FrameBaseVar;
        } else if (number < m_globals.size()) {
            out.kind = detail::TDecodedKind::Global;
            out.global = const_cast<PQoVariant*>(&m_globals[number]);
        } else {
            out.kind = detail::TDecodedKind::Var;
        }
        pos += 5;
        return TDecodeResult::Ok;
    case TOperandKind::Const: {
        const TConstantSlot* slots = m_currentProc->constants.get();
        if (!slots || !slots[pos].cell) return TDecodeResult::Later;
        out.kind = detail::TDecodedKind::Const;
        out.constant = slots[pos].cell;
        pos = slots[pos].end;
        return TDecodeResult::Ok;
    }
    case TOperandKind::Indexed:
    case TOperandKind::IndexedVar:
        if (m_codeLength - pos < 9) return TDecodeResult::Never;
        out.kind = m_code[pos] == uint8_t(TOperandKind::Indexed) ? detail::TDecodedKind::Element
                                                                  : detail::TDecodedKind::ElementByVar;
        out.number = number;
        out.index = LoadU32(m_code + pos + 5);
        pos += 9;
        return TDecodeResult::Ok;
    }
    return TDecodeResult::Never;
}

// Decodes the instruction at [at] and files the result; nullptr when it runs byte by byte (for
// now or for good).
const detail::TDecodedInstr* TQuorExec::Decode(uint32_t at) {
    detail::TDecodedCode& code = *m_currentProc->decoded;
    detail::TDecodedInstr d;
    uint32_t pos = at;
    d.opcode = m_code[pos++];
    TDecodeResult operands = TDecodeResult::Ok;
    auto operand = [&](detail::TDecodedOperand& o) {
        operands = DecodeOperand(pos, o);
        return operands == TDecodeResult::Ok;
    };
    auto byte = [&](uint8_t& v) {
        if (pos >= m_codeLength) return false;
        v = m_code[pos++];
        return true;
    };
    auto word = [&](uint32_t& v) {
        if (pos > m_codeLength || m_codeLength - pos < 4) return false;
        v = LoadU32(m_code + pos);
        pos += 4;
        return true;
    };
    // Instructions whose operand the byte interpreter refuses as a temporary always run there.
    auto variable = [](const detail::TDecodedOperand& o) { return o.kind != detail::TDecodedKind::Const; };
    uint32_t offset = 0;
    bool ok = false;
    switch (static_cast<TOpcode>(d.opcode)) {
    case TOpcode::OpAssign: ok = operand(d.a) && variable(d.a) && operand(d.b); break;
    case TOpcode::OpCalc: ok = byte(d.op) && operand(d.a) && variable(d.a) && operand(d.b); break;
    case TOpcode::OpCompare: ok = byte(d.op) && operand(d.a) && variable(d.a) && operand(d.b) && operand(d.c); break;
    case TOpcode::OpGoto:
    case TOpcode::OpGotoIfFlag: ok = word(offset); break;
    case TOpcode::OpGotoIfTrue:
    case TOpcode::OpGotoIfFalse: ok = word(offset) && operand(d.a) && variable(d.a); break;
    case TOpcode::OpSetFlag: ok = operand(d.a) && variable(d.a) && byte(d.op); break;
    case TOpcode::OpSetPointer: ok = operand(d.a) && variable(d.a) && operand(d.b) && variable(d.b); break;
    case TOpcode::OpBooleanNot:
    case TOpcode::OpMinus:
    case TOpcode::OpIntegerNot: ok = operand(d.a) && variable(d.a); break;
    case TOpcode::OpPush: ok = operand(d.a); break;
    case TOpcode::OpPushType: {
        uint32_t typeNo;
        ok = word(typeNo) && typeNo < m_types.size();
        if (ok) d.type = m_types[typeNo].get();
        break;
    }
    case TOpcode::OpPop:
    case TOpcode::OpRet: ok = true; break;
    case TOpcode::OpCall: ok = word(d.number) && d.number < m_procs.size(); break;
    default: break;
    }
    if (!ok) {
        if (operands != TDecodeResult::Later) code.at[at].state = detail::SlotByteCode;
        return nullptr;
    }
    d.end = pos;
    d.target = pos + offset;
    try {
        code.records.push_back(d);
    } catch (const std::bad_alloc&) {
        return nullptr;   // runs byte by byte
    }
    code.at[at] = {&code.records.back(), d.end, static_cast<uint8_t>(detail::SlotFirstOpcode + d.opcode)};
    return &code.records.back();
}

// The table of decoded instructions of [proc], made on its first entry; nullptr when the
// procedure runs byte by byte (no code, no memory for the table, or switched off).
detail::TDecodedSlot* TQuorExec::DecodedTable(TQoProcRec* proc) const {
    if (!proc || !m_useDecoded || proc->codeLength == 0) return nullptr;
    if (!proc->decoded) [[unlikely]] {
        auto fresh = std::unique_ptr<detail::TDecodedCode, detail::TDecodedCodeDeleter>(new (std::nothrow) detail::TDecodedCode);
        if (!fresh) return nullptr;
        fresh->at.reset(new (std::nothrow) detail::TDecodedSlot[proc->codeLength]());
        if (!fresh->at) return nullptr;
        proc->decoded = std::move(fresh);
    }
    return proc->decoded->at.get();
}


// The cell of variable [number]; nullptr when it does not exist (the byte interpreter reports it).
[[gnu::always_inline]] inline PQoVariant TQuorExec::DecodedVar(uint32_t number) const {
    if (number < FirstStackVar) return number < m_globals.size() ? m_globals[number] : nullptr;
    const uint32_t index = m_frameBase + (number - FrameBaseVar);
    return index < m_stack.size() ? m_stack[index] : nullptr;
}

// The cell of a decoded operand, found as ReadVariable finds it; nullptr wherever ReadVariable
// would record an error, so that the byte interpreter can record it.
[[gnu::always_inline]] inline PQoVariant TQuorExec::ResolveOperand(const detail::TDecodedOperand& o, bool deref) const {
    PQoVariant cell;
    if (o.kind == detail::TDecodedKind::Global) [[likely]] {
        cell = *o.global;
    } else if (o.kind == detail::TDecodedKind::Stack) [[likely]] {
        const uint32_t index = m_frameBase + o.number;
        if (index >= m_stack.size()) return nullptr;
        cell = m_stack[index];
    } else if (o.kind == detail::TDecodedKind::Const) {
        return o.constant;   // constants are never dereferenced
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

// The element operand kinds (and a missing global) for ResolveOperand.
PQoVariant TQuorExec::ResolveElement(const detail::TDecodedOperand& o) const {
    if (o.kind != detail::TDecodedKind::Element && o.kind != detail::TDecodedKind::ElementByVar) return nullptr;
    PQoVariant cell = DecodedVar(o.number);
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
    if (o.kind == detail::TDecodedKind::ElementByVar) {
        const TQoVariant* iv = DecodedVar(o.index);
        if (!iv) return nullptr;
        switch (iv->base) {
        case TBaseType::U8: index = iv->u8; break;
        case TBaseType::S8: index = static_cast<uint32_t>(int32_t(iv->s8)); break;
        case TBaseType::U16: index = iv->u16; break;
        case TBaseType::S16: index = static_cast<uint32_t>(int32_t(iv->s16)); break;
        case TBaseType::U32: case TBaseType::S32: case TBaseType::ProcPtr: index = iv->u32; break;
        default: return nullptr;
        }
    }
    if (index >= ElementCount(cell)) return nullptr;
    return cell->list->Items()[index];
}

// Truth of a cell for the decoded jumps: -1 for a type the byte interpreter must refuse.
[[gnu::always_inline]] inline int DecodedTruth(const TQoVariant* cell) {
    switch (cell->base) {
    case TBaseType::U8: case TBaseType::S8: return cell->u8 != 0;
    case TBaseType::U16: case TBaseType::S16: return cell->u16 != 0;
    case TBaseType::U32: case TBaseType::S32: case TBaseType::ProcPtr: return cell->u32 != 0;
    default: return -1;
    }
}

// Runs a decoded instruction. Every error is recorded at the end of the instruction, where the
// byte interpreter records it too; Fallback means nothing has changed and the byte interpreter
// must run the instruction from its first byte.
[[gnu::always_inline]] inline TQuorExec::TStep TQuorExec::ExecuteDecoded(uint8_t opcode, uint32_t end, const detail::TDecodedInstr& d) {
    auto step = [](bool completed) { return completed ? TStep::Complete : TStep::Stop; };
    m_pos = end;
    switch (static_cast<TOpcode>(opcode)) {
    case TOpcode::OpAssign: {
        PQoVariant dest = ResolveOperand(d.a, false);
        if (!dest) break;
        if (dest->base == TBaseType::Pointer && !(dest = dest->target)) break;
        PQoVariant src = ResolveOperand(d.b, false);
        if (!src) break;
        if (src->base == TBaseType::Pointer && !(src = src->target)) break;
        return step(AssignValue(dest, src));
    }
    case TOpcode::OpCalc: {
        PQoVariant dest = ResolveOperand(d.a, true);
        if (!dest) break;
        PQoVariant src = ResolveOperand(d.b, true);
        if (!src) break;
        return step(CalcValue(dest, src, d.op));
    }
    case TOpcode::OpCompare: {
        PQoVariant result = ResolveOperand(d.a, true);
        PQoVariant l = ResolveOperand(d.b, false);
        PQoVariant r = ResolveOperand(d.c, false);
        if (!result || !l || !r) break;
        if (l->base == TBaseType::Pointer && !(l = l->target)) break;
        if (r->base == TBaseType::Pointer && !(r = r->target)) break;
        if (l->base == TBaseType::Variant) l = l->inner;
        if (r->base == TBaseType::Variant) r = r->inner;
        CompareValues(l, r, result, d.op);
        return TStep::Complete;
    }
    case TOpcode::OpGoto:
        m_pos = d.target;
        return TStep::Complete;
    case TOpcode::OpGotoIfFlag:
        if (m_flag) m_pos = d.target;
        return TStep::Complete;
    case TOpcode::OpGotoIfTrue:
    case TOpcode::OpGotoIfFalse: {
        const PQoVariant v = ResolveOperand(d.a, true);
        if (!v) break;
        const int truth = DecodedTruth(v);
        if (truth < 0) break;
        if ((truth != 0) == (static_cast<TOpcode>(opcode) == TOpcode::OpGotoIfTrue)) m_pos = d.target;
        return TStep::Complete;
    }
    case TOpcode::OpSetFlag: {
        const PQoVariant v = ResolveOperand(d.a, true);
        if (!v) break;
        const int truth = DecodedTruth(v);
        if (truth < 0) break;
        m_flag = d.op == uint8_t(TSetFlagMode::IfNonZero) ? truth != 0 : truth == 0;
        return TStep::Complete;
    }
    case TOpcode::OpSetPointer: {
        const PQoVariant dest = ResolveOperand(d.a, false);
        if (!dest || dest->base != TBaseType::Pointer) break;
        PQoVariant target = ResolveOperand(d.b, false);
        if (!target) break;
        if (target->base == TBaseType::Pointer) target = target->target;   // a nil source points nowhere
        // The new target is held before the old one is released: they may be the same cell.
        if (target) ++target->refCount;
        PQoVariant old = dest->target;
        dest->target = target;
        DisposeVariant(m_pool, old);
        return TStep::Complete;
    }
    case TOpcode::OpBooleanNot: {
        const PQoVariant v = ResolveOperand(d.a, true);
        if (!v) break;
        if (v->base == TBaseType::U8) v->u8 = v->u8 == 0 ? 1 : 0;
        else DoBooleanNot(v);
        return TStep::Complete;
    }
    case TOpcode::OpMinus:
    case TOpcode::OpIntegerNot: {
        const PQoVariant v = ResolveOperand(d.a, true);
        if (!v) break;
        if (static_cast<TOpcode>(opcode) == TOpcode::OpMinus) DoMinus(v);
        else DoIntegerNot(v);
        return TStep::Complete;
    }
    case TOpcode::OpPush: {
        // A variable and a shared constant alike are pushed as a copy.
        const PQoVariant v = ResolveOperand(d.a, true);
        if (!v) break;
        PQoVariant copy = CreateVariant(m_pool, v->type);
        if (!copy) {
            CMD_Err(erOutOfMemory);
            return TStep::Stop;
        }
        SetVariantValue(copy, v);
        return step(PushCell(copy));
    }
    case TOpcode::OpPushType: {
        PQoVariant c = CreateVariant(m_pool, d.type);
        if (!c) {
            CMD_Err(erOutOfMemory);
            return TStep::Stop;
        }
        return step(PushCell(c));
    }
    case TOpcode::OpPop: {
        if (m_stack.size() <= m_stackFloor) break;
        PQoVariant top = m_stack.back();
        m_stack.pop_back();
        DisposeVariant(m_pool, top);
        return TStep::Complete;
    }
    case TOpcode::OpCall:
        return step(CallProc(m_procs[d.number].get()));
    case TOpcode::OpRet:
        return step(Return());
    default:
        break;
    }
    m_pos = m_instrStart;
    return TStep::Fallback;
}

// Executes one instruction; false when it stops the run. Inlined into the loop.
[[gnu::always_inline]] inline bool TQuorExec::ExecuteInstruction() {
    if (m_pos < m_codeLength && m_decodedAt) [[likely]] {
        const detail::TDecodedSlot slot = m_decodedAt[m_pos];
        const detail::TDecodedInstr* d = slot.record;
        uint32_t end = slot.end;
        uint8_t state = slot.state;
        if (state == detail::SlotNotTried) [[unlikely]] {
            d = Decode(m_pos);
            state = d ? static_cast<uint8_t>(detail::SlotFirstOpcode + d->opcode) : detail::SlotByteCode;
            end = d ? d->end : 0;
        }
        if (state != detail::SlotByteCode) [[likely]] {
            const TStep step = ExecuteDecoded(static_cast<uint8_t>(state - detail::SlotFirstOpcode), end, *d);
            if (step != TStep::Fallback) return step == TStep::Complete;
        }
    }
    uint8_t opcode;
    if (!ReadByte(opcode)) {
        CMD_Err(ErOutOfRange);
        return false;
    }
    switch (static_cast<TOpcode>(opcode)) {
    case TOpcode::OpAssign: {
        TOperand dest, src;
        if (!ReadVariable(dest, false) || RefuseTemporary(dest)) return false;
        PQoVariant d = dest.cell;
        if (d->base == TBaseType::Pointer) {
            d = d->target;
            if (!d) { CMD_Err(erNullPointerException); return false; }
        }
        if (!ReadVariable(src, false)) return false;
        PQoVariant s = src.cell;
        if (s->base == TBaseType::Pointer) {
            s = s->target;
            if (!s) { ReleaseTemporary(src); CMD_Err(erNullPointerException); return false; }
        }
        const bool ok = AssignValue(d, s);
        ReleaseTemporary(src);
        return ok;
    }
    case TOpcode::OpCalc: {
        uint8_t op;
        if (!ReadByte(op)) { CMD_Err(ErOutOfRange); return false; }
        TOperand dest, src;
        if (!ReadVariable(dest, true) || RefuseTemporary(dest)) return false;
        if (!ReadVariable(src, true)) return false;
        const bool ok = CalcValue(dest.cell, src.cell, op);
        ReleaseTemporary(src);
        return ok;
    }
    case TOpcode::OpPush: {
        TOperand v;
        if (!ReadVariable(v, true)) return false;
        if (v.temporary && !v.shared) return PushCell(v.cell);
        PQoVariant copy = CreateVariant(m_pool, v.cell->type);
        if (!copy) { CMD_Err(erOutOfMemory); return false; }
        SetVariantValue(copy, v.cell);
        return PushCell(copy);
    }
    case TOpcode::OpPushVar: {
        TOperand v;
        if (!ReadVariable(v, false)) return false;
        PQoVariant c = v.cell;
        if (c->base == TBaseType::Pointer) {
            c = c->target;
            if (!c) { CMD_Err(erNullPointerException); return false; }
        } else if (RefuseTemporary(v)) {
            return false;
        }
        if (m_stack.size() >= m_stackLimit) { CMD_Err(erOutOfStackRange); return false; }
        ++c->refCount;
        m_stack.push_back(c);
        return true;
    }
    case TOpcode::OpPop: {
        if (m_stack.size() <= m_stackFloor) { CMD_Err(erOutOfStackRange); return false; }
        PQoVariant top = m_stack.back();
        m_stack.pop_back();
        DisposeVariant(m_pool, top);
        return true;
    }
    case TOpcode::OpCall: {
        uint32_t procNo;
        if (!ReadLong(procNo)) { CMD_Err(ErOutOfRange); return false; }
        if (procNo >= m_procs.size()) { CMD_Err(erOutOfProcRange); return false; }
        return CallProc(m_procs[procNo].get());
    }
    case TOpcode::OpGoto: {
        uint32_t offset;
        if (!ReadLong(offset)) { CMD_Err(ErOutOfRange); return false; }
        m_pos += offset;
        return true;
    }
    case TOpcode::OpGotoIfTrue:
    case TOpcode::OpGotoIfFalse: {
        uint32_t offset;
        if (!ReadLong(offset)) { CMD_Err(ErOutOfRange); return false; }
        TOperand v;
        if (!ReadVariable(v, true) || RefuseTemporary(v)) return false;
        bool truth;
        if (!Truth(v.cell, truth)) return false;
        if (truth == (static_cast<TOpcode>(opcode) == TOpcode::OpGotoIfTrue)) m_pos += offset;
        return true;
    }
    case TOpcode::OpRet:
        return Return();
    case TOpcode::OpSetStackType: {
        uint32_t typeNo, slot;
        if (!ReadLong(typeNo) || !ReadLong(slot)) { CMD_Err(ErOutOfRange); return false; }
        const uint32_t index = m_frameBase + slot;
        if (typeNo >= m_types.size()) { CMD_Err(erInvalidType); return false; }
        // Cells below the floor belong to an outer run or are the caller's RunProc parameters.
        if (index >= m_stack.size() || index < m_stackFloor) { CMD_Err(erOutOfStackRange); return false; }
        if (m_stack[index]->base == TBaseType::ReturnAddress) { CMD_Err(erInvalidType); return false; }
        PQoVariant fresh = NewCell(typeNo);
        if (!fresh) { CMD_Err(erOutOfMemory); return false; }
        DisposeVariant(m_pool, m_stack[index]);
        m_stack[index] = fresh;
        return true;
    }
    case TOpcode::OpPushType: {
        uint32_t typeNo;
        if (!ReadLong(typeNo) || typeNo >= m_types.size()) { CMD_Err(erInvalidType); return false; }
        PQoVariant c = NewCell(typeNo);
        if (!c) { CMD_Err(erOutOfMemory); return false; }
        return PushCell(c);
    }
    case TOpcode::OpCompare: {
        uint8_t op;
        if (!ReadByte(op)) { CMD_Err(ErOutOfRange); return false; }
        TOperand result, left, right;
        if (!ReadVariable(result, true) || RefuseTemporary(result)) return false;
        if (!ReadVariable(left, false)) return false;
        if (!ReadVariable(right, false)) { ReleaseTemporary(left); return false; }
        auto operand = [&](PQoVariant c) -> PQoVariant {
            if (c->base == TBaseType::Pointer) {
                c = c->target;
                if (!c) return nullptr;
            }
            return c->base == TBaseType::Variant ? c->inner : c;
        };
        PQoVariant l = operand(left.cell), r = operand(right.cell);
        if (!l || !r) CMD_Err(erNullPointerException);
        else CompareValues(l, r, result.cell, op);
        ReleaseTemporary(right);
        ReleaseTemporary(left);
        return true;
    }
    case TOpcode::OpCallVar: {
        TOperand v;
        if (!ReadVariable(v, true)) return false;
        const TBaseType b = v.cell->base;
        if (b != TBaseType::U32 && b != TBaseType::S32 && b != TBaseType::ProcPtr) {
            ReleaseTemporary(v);
            CMD_Err(ErTypeMismatch);
            return false;
        }
        const uint32_t procNo = v.cell->u32;
        ReleaseTemporary(v);
        if (procNo >= m_procs.size() || procNo == m_mainProc) { CMD_Err(erOutOfProcRange); return false; }
        TQoProcRec* proc = m_procs[procNo].get();
        if (!proc->external) return CallProc(proc);
        CallNative(proc);
        return true;   // a failed native call through a variable is recorded, the run goes on
    }
    case TOpcode::OpSetPointer: {
        TOperand dest, src;
        if (!ReadVariable(dest, false)) return false;
        if (dest.temporary || dest.cell->base != TBaseType::Pointer) {
            ReleaseTemporary(dest);
            CMD_Err(erInvalidOpcodeParameter);
            return false;
        }
        if (!ReadVariable(src, false) || RefuseTemporary(src)) return false;
        PQoVariant target = src.cell;
        if (target->base == TBaseType::Pointer) target = target->target;   // a nil source points nowhere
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
        if (!ReadVariable(v, true) || RefuseTemporary(v)) return false;
        if (static_cast<TOpcode>(opcode) == TOpcode::OpBooleanNot) DoBooleanNot(v.cell);
        else if (static_cast<TOpcode>(opcode) == TOpcode::OpMinus) DoMinus(v.cell);
        else DoIntegerNot(v.cell);
        return true;
    }
    case TOpcode::OpSetFlag: {
        TOperand v;
        if (!ReadVariable(v, true) || RefuseTemporary(v)) return false;
        uint8_t mode;
        if (!ReadByte(mode)) { CMD_Err(ErOutOfRange); return false; }
        bool truth;
        if (!Truth(v.cell, truth)) return false;
        m_flag = mode == uint8_t(TSetFlagMode::IfNonZero) ? truth : !truth;
        return true;
    }
    case TOpcode::OpGotoIfFlag: {
        uint32_t offset;
        if (!ReadLong(offset)) { CMD_Err(ErOutOfRange); return false; }
        if (m_flag) m_pos += offset;
        return true;
    }
    case TOpcode::OpTry: {
        uint32_t offsets[4];
        for (uint32_t& o : offsets)
            if (!ReadLong(o)) { CMD_Err(ErOutOfRange); return false; }
        for (uint32_t& o : offsets) {
            if (o == TryPartAbsent) { o = NoPos; continue; }
            o += m_pos;
            if (o >= m_codeLength) { CMD_Err(ErOutOfRange); return false; }
        }
        m_frames.push_back({m_frameBase, static_cast<uint32_t>(m_stack.size()), offsets[0], offsets[1], offsets[2],
                            offsets[3], m_currentProc, NoPos});
        return true;
    }
    case TOpcode::OpEndTry: {
        uint8_t part;
        if (!ReadByte(part)) { CMD_Err(ErOutOfRange); return false; }
        return EndTry(part);
    }
    default:
        CMD_Err(erInvalidOpcode);
        return true;
    }
}


// ==== the loop ==================================================================================

void TQuorExec::RunLoop() {
    while (m_status == TExecStatus::Running) {
        m_instrStart = m_pos;
        bool completed;
        try {
            completed = ExecuteInstruction();
        } catch (...) {
            RecordHostException();
            completed = false;
        }
        if (m_unwindPending) [[unlikely]] {
            m_unwindPending = false;
            if (!completed && m_error.code != ErNoError) m_fatalError = true;
            if (m_error.code != ErNoError) {
                // An error inside a TRY continues in the script's handler; one that stopped an
                // instruction and finds no handler (also after passing through finally blocks)
                // ends the run.
                if (Unwind()) completed = true;
                else if (m_fatalError) completed = false;
            }
        }
        if (!completed) break;
        if (m_callRunLine) CallRunLine();
    }
}

// Turns an exception that reached the loop into a run-time error; none leaves the engine.
void TQuorExec::RecordHostException() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        CMD_Err(erOutOfMemory);
    } catch (const std::exception& e) {
        CMD_Err2(erCustomError, e.what());
    } catch (...) {
        CMD_Err(erException);
    }
}

void TQuorExec::CallRunLine() {
    try {
        RunLine();
    } catch (...) {
        RecordHostException();
        Stop();
    }
}

// The end of the outermost run: a program that is not paused is over, its stack goes.
void TQuorExec::EndRun() {
    if (m_status == TExecStatus::Running) m_status = TExecStatus::Loaded;
    if (m_status == TExecStatus::Loaded) {
        for (PQoVariant cell : m_stack) DisposeVariant(m_pool, cell);
        m_stack.clear();
        m_frames.clear();
        if (m_resetGlobals) Cleanup();
    }
}

bool TQuorExec::RunScript() {
    // The status is tested first: a refused call leaves a running program's error alone.
    if (m_status != TExecStatus::Loaded && m_status != TExecStatus::Paused) return false;
    if (m_runDepth > 0) return false;   // a paused nested run cannot be resumed from inside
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
            CMD_Err(erNoMainProc);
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
    ++m_runDepth;
    m_callRunLine = WantsRunLine();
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
    const size_t savedFrameFloor = m_frameFloor;
    const size_t savedStackFloor = m_stackFloor;
    const size_t savedFrames = m_frames.size();
    const size_t height = m_stack.size();
    TRunError savedError = m_error;

    PQoVariant ret = CreateVariant(m_pool, &m_returnAddressType);
    if (!ret) return false;
    for (PQoVariant p : params) m_stack.push_back(p);
    ret->ret.proc = nullptr;
    ret->ret.pos = m_pos;
    ret->ret.frameBase = m_frameBase;
    m_stack.push_back(ret);
    const size_t retIndex = m_stack.size() - 1;
    m_frameBase = static_cast<uint32_t>(retIndex);
    m_frameFloor = m_frames.size();
    m_stackFloor = retIndex + 1;
    EnterProc(m_procs[procNo].get());
    m_pos = 0;
    m_instrStart = 0;
    m_status = TExecStatus::Running;
    m_unwindPending = false;
    ClearErrors();
    m_unwindPending = false;

    ++m_runDepth;
    m_callRunLine = WantsRunLine();
    if (m_callRunLine) CallRunLine();
    RunLoop();
    --m_runDepth;

    // Back to the surrounding run: cells above the parameters go (the return cell among them),
    // the parameters are removed without being released (they belong to the caller).
    if (m_stack.size() > height + params.size()) CutStack(height + params.size());
    m_stack.resize(std::min(m_stack.size(), height));
    m_frames.resize(std::min(m_frames.size(), savedFrames));
    const bool result = m_error.code == ErNoError;
    m_procError = m_error;
    m_error = std::move(savedError);
    m_unwindPending = savedUnwind;
    m_frameFloor = savedFrameFloor;
    m_stackFloor = savedStackFloor;
    m_frameBase = savedFrameBase;
    m_pos = savedPos;
    m_instrStart = savedInstr;
    m_flag = savedFlag;
    m_callRunLine = WantsRunLine();
    EnterProc(savedProc);
    m_status = savedStatus;
    if (m_stopRequested && (savedStatus == TExecStatus::Running || savedStatus == TExecStatus::Paused)) {
        // Stop during the nested run ends the surrounding one too; only the outermost run
        // releases the stack, so a stopped paused program is released here.
        m_status = TExecStatus::Loaded;
        if (m_runDepth == 0) EndRun();
    }
    return result;
}

// ==== steering ==================================================================================

void TQuorExec::RunLine() {
    if (m_onRunLine) m_onRunLine(*this, m_onRunLineContext);
}

void TQuorExec::Stop() {
    if (m_status == TExecStatus::Running) {
        m_status = TExecStatus::Loaded;
        m_stopRequested = true;
    } else if (m_status == TExecStatus::Paused) {
        m_status = TExecStatus::Loaded;
        m_stopRequested = true;
        if (m_runDepth == 0) {
            for (PQoVariant cell : m_stack) DisposeVariant(m_pool, cell);
            m_stack.clear();
            m_frames.clear();
        }
    }
}

void TQuorExec::Pause() {
    if (m_status == TExecStatus::Running) m_status = TExecStatus::Paused;
}

} // namespace kelvory::vm
