// Instruction.cpp — decoding one instruction over the opcode table.
#include "common/Instruction.h"

namespace kelvory {

// Fixed widths go by the value's size in bytes. String and PChar are counted in bytes. WideString
// is counted in two-byte characters. Any base type not listed has no value bytes, so ReadOperand
// flags such a constant instead of skipping bytes.
TConstantLayout ConstantLayoutOf(TBaseType base) {
    switch (base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::Char: return {TConstantBytes::Fixed, 1};
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: return {TConstantBytes::Fixed, 2};
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr:
    case TBaseType::Single: return {TConstantBytes::Fixed, 4};
    case TBaseType::Double:
    case TBaseType::S64: return {TConstantBytes::Fixed, 8};
    case TBaseType::Extended: return {TConstantBytes::Fixed, ExtendedImageSize};
    case TBaseType::String:
    case TBaseType::PChar: return {TConstantBytes::Counted8, 0};
    case TBaseType::WideString: return {TConstantBytes::Counted16, 0};
    default: return {TConstantBytes::NoValue, 0};
    }
}

// The arrays are static, so the returned span stays valid after the call. Each array lists the
// fields in byte order. For example, CalcDestSrc is the operator byte, then the destination
// operand, then the source operand.
std::span<const TFieldKind> LayoutFields(TOpLayout layout) {
    using F = TFieldKind;
    static constexpr F operand[] = {F::Operand};
    static constexpr F destSrc[] = {F::Operand, F::Operand};
    static constexpr F calc[] = {F::Byte, F::Operand, F::Operand};
    static constexpr F compare[] = {F::Byte, F::Operand, F::Operand, F::Operand};
    static constexpr F word[] = {F::Word};
    static constexpr F jumpOperand[] = {F::Word, F::Operand};
    static constexpr F twoWords[] = {F::Word, F::Word};
    static constexpr F operandMode[] = {F::Operand, F::Byte};
    static constexpr F fourWords[] = {F::Word, F::Word, F::Word, F::Word};
    static constexpr F byte[] = {F::Byte};
    switch (layout) {
    case TOpLayout::None: return {};
    case TOpLayout::Operand: return operand;
    case TOpLayout::DestSrc: return destSrc;
    case TOpLayout::CalcDestSrc: return calc;
    case TOpLayout::CompareResult: return compare;
    case TOpLayout::ProcNumber:
    case TOpLayout::Jump:
    case TOpLayout::TypeNumber: return word;
    case TOpLayout::JumpOperand: return jumpOperand;
    case TOpLayout::TypeAndSlot: return twoWords;
    case TOpLayout::OperandMode: return operandMode;
    case TOpLayout::TryOffsets: return fourWords;
    case TOpLayout::TryPart: return byte;
    }
    // Reached only for a value outside the enumerators. It yields no fields, so DecodeInstruction
    // reads just the opcode.
    return {};
}

namespace {

// A bounded cursor over the code. Each read checks that all of a field's bytes are there before it
// moves. A failed read therefore leaves Pos() at the start of that field.
class TReader {
public:
    TReader(std::span<const uint8_t> code, uint32_t pos) : m_code(code), m_pos(pos) {}
    bool Byte(uint8_t& v) {
        if (m_pos >= m_code.size()) return false;
        v = m_code[m_pos++];
        return true;
    }
    bool Word(uint32_t& v) {
        // The remaining byte count is compared, rather than m_pos + 4, so the sum cannot wrap. The
        // first test keeps size - m_pos from underflowing. For example, with size 10 and m_pos 8
        // only 2 bytes remain, so the read fails and m_pos stays 8.
        if (m_pos > m_code.size() || m_code.size() - m_pos < 4) return false;
        const uint8_t* p = m_code.data() + m_pos;
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Skip(uint64_t n) {
        // n is 64-bit because a Counted16 length is count * 2. Once n is no more than the
        // remaining bytes, it fits the uint32_t cast.
        if (m_pos > m_code.size() || m_code.size() - m_pos < n) return false;
        m_pos += static_cast<uint32_t>(n);
        return true;
    }
    uint32_t Pos() const { return m_pos; }

private:
    std::span<const uint8_t> m_code;
    uint32_t m_pos;
};

// Reads one operand; on a fault [faultPos] is where reading stopped.
TDecodeFault ReadOperand(TReader& in, std::span<const TBaseType> bases, TOperandField& o, uint32_t& faultPos) {
    o.start = in.Pos();
    // If the kind byte was read but the number is short, faultPos is where the number begins.
    if (!in.Byte(o.kindByte) || !in.Word(o.number)) {
        faultPos = in.Pos();
        return TDecodeFault::CutOff;
    }
    // This is set before the kind is checked, so a BadOperandKind operand still reports its
    // number.
    o.numberRead = true;
    switch (o.Kind()) {
    case TOperandKind::Var: break;
    case TOperandKind::Indexed:
    case TOperandKind::IndexedVar:
        if (!in.Word(o.index)) {
            faultPos = in.Pos();
            return TDecodeFault::CutOff;
        }
        break;
    case TOperandKind::Const: {
        // An unknown type number or a value-less base is only flagged, and decoding goes on. No
        // value bytes are skipped, and the operand ends right after its number.
        if (o.number >= bases.size()) {
            o.constant = TConstantFault::UnknownType;
            break;
        }
        const TConstantLayout layout = ConstantLayoutOf(bases[o.number]);
        uint64_t bytes = layout.size;
        if (layout.kind == TConstantBytes::NoValue) {
            o.constant = TConstantFault::NoValueBytes;
            break;
        }
        if (layout.kind != TConstantBytes::Fixed) {
            if (!in.Word(o.count)) {
                faultPos = in.Pos();
                return TDecodeFault::CutOff;
            }
            // For example, a WideString count of 3 skips 6 bytes. The 64-bit product cannot wrap.
            bytes = layout.kind == TConstantBytes::Counted8 ? uint64_t(o.count) : uint64_t(o.count) * 2;
        } else {
            // For a fixed value, count holds its byte size, for example 4 for S32.
            o.count = layout.size;
        }
        o.value = in.Pos();
        if (!in.Skip(bytes)) {
            faultPos = in.Pos();
            return TDecodeFault::CutOff;
        }
        break;
    }
    default: faultPos = in.Pos(); return TDecodeFault::BadOperandKind;
    }
    o.end = in.Pos();
    return TDecodeFault::None;
}

} // namespace

bool DecodeInstruction(std::span<const uint8_t> code, uint32_t pos, std::span<const TBaseType> constantBases,
                       TInstruction& out) {
    // Resetting first keeps fields from an earlier decode from surviving into this one.
    out = TInstruction{};
    out.start = pos;
    TReader in(code, pos);
    auto fail = [&](TDecodeFault fault, uint32_t at) {
        out.fault = fault;
        out.faultPos = at;
        return false;
    };
    if (!in.Byte(out.opcodeByte)) return fail(TDecodeFault::CutOff, in.Pos());
    out.info = FindOpcode(out.opcodeByte);
    // end is set one byte on, so a caller can step over the unknown opcode byte.
    if (!out.info) {
        out.end = in.Pos();
        return fail(TDecodeFault::UnknownOpcode, in.Pos());
    }
    for (const TFieldKind field : LayoutFields(out.info->layout)) {
        switch (field) {
        case TFieldKind::Byte:
            if (!in.Byte(out.small)) return fail(TDecodeFault::CutOff, in.Pos());
            break;
        case TFieldKind::Word:
            // No layout has more than four words or three operands, which matches words[4] and
            // operands[3].
            if (!in.Word(out.words[out.wordCount])) return fail(TDecodeFault::CutOff, in.Pos());
            ++out.wordCount;
            break;
        case TFieldKind::Operand: {
            uint32_t faultPos = 0;
            const TDecodeFault fault = ReadOperand(in, constantBases, out.operands[out.operandCount], faultPos);
            if (fault != TDecodeFault::None) return fail(fault, faultPos);
            ++out.operandCount;
            break;
        }
        }
        // This is incremented only after a field is read whole. On a fault, fieldCount is
        // therefore the index of the field that failed.
        ++out.fieldCount;
    }
    out.end = in.Pos();
    return true;
}

} // namespace kelvory
