// Disassembler.cpp — instruction text over the opcode table.
#include "common/Disassembler.h"

#include "common/ImageFormat.h"
#include "common/Instruction.h"

#include <charconv>
#include <cstring>

namespace kelvory {

namespace {

// Names in TCalcOperator order, so the operator byte indexes the table directly;
// DisassembleInstruction checks the byte against LastCalcOperator before indexing.
constexpr const char* CalcNames[] = {"add", "sub", "mul", "div", "mod", "shl", "shr", "and", "or", "xor"};
// Names in TCompareOperator order (GreaterEqual = 0 .. Equal = 5), indexed the same way after a
// check against LastCompareOperator.
constexpr const char* CompareNames[] = {">=", "<=", ">", "<", "<>", "="};

// Lower-case hexadecimal, left-padded with zeros to [width] but never cut: 0x23 gives "0023",
// 0x12345 gives "12345".
std::string Hex(uint32_t v, int width = 4) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// Maps a variable number onto the ranges of ImageFormat.h: 7 gives "g7", 0x60000003 gives "l2",
// 0x5FFFFFFE gives "p2".
std::string VarName(uint32_t n) {
    if (IsGlobalVar(n)) return "g" + std::to_string(n);
    if (n == FrameBaseVar) return "base";
    if (n > FrameBaseVar) return "l" + std::to_string(n - FrameBaseVar - 1);
    return "p" + std::to_string(FrameBaseVar - n);
}

// Gives "#<type number>:<value>", or "#<type number>:?" when the operand carries a constant fault;
// the value bytes are the part of [code] between o.value and o.end.
std::string ConstantText(std::string_view code, const TOperandField& o, std::span<const TBaseType> types) {
    std::string out = "#" + std::to_string(o.number) + ":";
    if (o.constant != TConstantFault::None) return out + "?";
    const std::string_view b = code.substr(o.value, o.Kind() == TOperandKind::Const ? o.end - o.value : 0);
    auto number = [&](bool isSigned) {
        const size_t size = b.size();
        uint64_t v = 0;
        // Reads the bytes little-endian, from the last byte down: bytes 34 12 give 0x1234.
        for (size_t i = size; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
        // Sign-extends narrow values: two bytes FE FF give 0xFFFE, whose bit 15 is set, so the
        // high bits are filled and the text is "-2"; eight-byte values need no extension, and the
        // size check also keeps the shift below 64.
        if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t(0) << (8 * size);
        out += isSigned ? std::to_string(static_cast<int64_t>(v)) : std::to_string(v);
    };
    char buf[64];
    // The constant's type number selects, through the caller's type table, how its value bytes are
    // read.
    switch (types[o.number]) {
    case TBaseType::U8:
    case TBaseType::Char:
    case TBaseType::U16:
    case TBaseType::WideChar:
    case TBaseType::U32:
    case TBaseType::ProcPtr: number(false); break;
    case TBaseType::S8:
    case TBaseType::S16:
    case TBaseType::S32:
    case TBaseType::S64: number(true); break;
    case TBaseType::Single: {
        float f;
        std::memcpy(&f, b.data(), 4);
        out.append(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
        break;
    }
    case TBaseType::Double: {
        double d;
        std::memcpy(&d, b.data(), 8);
        out.append(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        break;
    }
    case TBaseType::Extended: {
        // Zero-initialised because only ExtendedImageSize bytes are copied into a long double that
        // may be wider in memory.
        Extended e = 0;
        std::memcpy(&e, b.data(), ExtendedImageSize);
        out.append(buf, std::to_chars(buf, buf + sizeof buf, e).ptr);
        break;
    }
    case TBaseType::String:
    // String and PChar bytes are shown raw between quotes, without escaping.
    case TBaseType::PChar: out += "'" + std::string(b) + "'"; break;
    // Only the character count of a wide string is shown, not its characters.
    case TBaseType::WideString: out += "w'" + std::to_string(o.count) + "'"; break;
    default: out += "?"; break;
    }
    return out;
}

// A constant index prints as a number and a variable index as that variable's name.
std::string OperandText(std::string_view code, const TOperandField& o, std::span<const TBaseType> types) {
    switch (o.Kind()) {
    case TOperandKind::Var: return VarName(o.number);
    case TOperandKind::Const: return ConstantText(code, o, types);
    case TOperandKind::Indexed: return VarName(o.number) + "[" + std::to_string(o.index) + "]";
    case TOperandKind::IndexedVar: return VarName(o.number) + "[" + VarName(o.index) + "]";
    }
    return "?"; // no operand kind: the decoder refuses the instruction before this
}

} // namespace

std::string DisassembleInstruction(std::string_view code, uint32_t& pos, std::span<const TBaseType> types) {
    TInstruction in;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(code.data()), code.size());
    if (!DecodeInstruction(bytes, pos, types, in)) {
        pos = static_cast<uint32_t>(code.size());
        return "??";
    }
    std::string text = in.info->name;
    std::string a, b, c;
    // Only the operands the instruction has are rendered; the others stay empty, and the layout
    // switch below uses only the ones its layout names.
    if (in.operandCount > 0) a = OperandText(code, in.operands[0], types);
    if (in.operandCount > 1) b = OperandText(code, in.operands[1], types);
    if (in.operandCount > 2) c = OperandText(code, in.operands[2], types);
    const uint8_t u8 = in.small;
    const uint32_t* w = in.words;
    // Offsets count from the end of the instruction and wrap in 32 bits: an end of 0x14 with
    // offset 0xFFFFFFEC gives target "0000".
    auto target = [&](uint32_t offset) { return Hex(in.end + offset); }; // relative to the end
    switch (in.info->layout) {
    case TOpLayout::None: break;
    case TOpLayout::Operand: text += " " + a; break;
    case TOpLayout::DestSrc: text += " " + a + ", " + b; break;
    case TOpLayout::CalcDestSrc:
        text += std::string(" ") + (u8 <= LastCalcOperator ? CalcNames[u8] : "?op") + " " + a + ", " + b;
        break;
    case TOpLayout::CompareResult:
        text += " " + a + " := " + b + " " + (u8 <= LastCompareOperator ? CompareNames[u8] : "?op") + " " + c;
        break;
    case TOpLayout::ProcNumber: text += " " + std::to_string(w[0]); break;
    case TOpLayout::Jump: text += " -> " + target(w[0]); break;
    case TOpLayout::JumpOperand: text += " " + a + " -> " + target(w[0]); break;
    // The stack offset is shown as a frame variable: offset 1 becomes FrameBaseVar + 1, printed
    // "l0".
    case TOpLayout::TypeAndSlot: text += " #" + std::to_string(w[0]) + ", " + VarName(FrameBaseVar + w[1]); break;
    case TOpLayout::TypeNumber: text += " #" + std::to_string(w[0]); break;
    case TOpLayout::OperandMode: text += " " + a + ", " + std::to_string(u8); break;
    case TOpLayout::TryOffsets: {
        const char* names[] = {"finally", "except", "second", "end"};
        // Each of the four try parts shows its target, or "-" when its offset is TryPartAbsent.
        for (int i = 0; i < 4; ++i)
            text += std::string(" ") + names[i] + " " + (w[i] == TryPartAbsent ? "-" : target(w[i]));
        break;
    }
    case TOpLayout::TryPart: text += " " + std::to_string(u8); break;
    }
    pos = in.end;
    return text;
}

// Each line starts with the instruction's start position, saved before DisassembleInstruction
// advances [pos].
std::string Disassemble(std::string_view code, std::span<const TBaseType> types) {
    std::string out;
    uint32_t pos = 0;
    while (pos < code.size()) {
        const uint32_t at = pos;
        out += Hex(at) + ": " + DisassembleInstruction(code, pos, types) + "\n";
    }
    return out;
}

} // namespace kelvory
