// Disassembler.cpp — instruction text over the opcode table.
#include "common/Disassembler.h"

#include "common/ImageFormat.h"

#include <charconv>
#include <cstring>

namespace kelvory {

namespace {

constexpr const char* CalcNames[] = {"add", "sub", "mul", "div", "mod", "shl", "shr", "and", "or", "xor"};
constexpr const char* CompareNames[] = {">=", "<=", ">", "<", "<>", "="};

class TCodeReader {
public:
    TCodeReader(std::string_view code, uint32_t pos) : m_code(code), m_pos(pos) {}
    bool Byte(uint8_t& v) {
        if (m_pos >= m_code.size()) return false;
        v = static_cast<uint8_t>(m_code[m_pos++]);
        return true;
    }
    bool Long(uint32_t& v) {
        if (m_pos > m_code.size() || m_code.size() - m_pos < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_code.data() + m_pos);
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Bytes(size_t n, std::string_view& out) {
        if (m_pos > m_code.size() || m_code.size() - m_pos < n) return false;
        out = m_code.substr(m_pos, n);
        m_pos += static_cast<uint32_t>(n);
        return true;
    }
    uint32_t Pos() const { return m_pos; }

private:
    std::string_view m_code;
    uint32_t m_pos;
};

std::string Hex(uint32_t v, int width = 4) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

std::string VarName(uint32_t n) {
    if (IsGlobalVar(n)) return "g" + std::to_string(n);
    if (n == FrameBaseVar) return "base";
    if (n > FrameBaseVar) return "l" + std::to_string(n - FrameBaseVar - 1);
    return "p" + std::to_string(FrameBaseVar - n);
}

bool Constant(TCodeReader& in, uint32_t type, std::span<const TBaseType> types, std::string& out) {
    out = "#" + std::to_string(type) + ":";
    if (type >= types.size()) { out += "?"; return true; }
    auto number = [&](size_t size, bool isSigned) {
        std::string_view b;
        if (!in.Bytes(size, b)) return false;
        uint64_t v = 0;
        for (size_t i = size; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
        if (isSigned && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t(0) << (8 * size);
        out += isSigned ? std::to_string(static_cast<int64_t>(v)) : std::to_string(v);
        return true;
    };
    std::string_view b;
    uint32_t length;
    switch (types[type]) {
    case TBaseType::U8: case TBaseType::Char: return number(1, false);
    case TBaseType::S8: return number(1, true);
    case TBaseType::U16: case TBaseType::WideChar: return number(2, false);
    case TBaseType::S16: return number(2, true);
    case TBaseType::U32: case TBaseType::ProcPtr: return number(4, false);
    case TBaseType::S32: return number(4, true);
    case TBaseType::S64: return number(8, true);
    case TBaseType::Single: {
        if (!in.Bytes(4, b)) return false;
        float f;
        std::memcpy(&f, b.data(), 4);
        char buf[32];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, f).ptr);
        return true;
    }
    case TBaseType::Double: {
        if (!in.Bytes(8, b)) return false;
        double d;
        std::memcpy(&d, b.data(), 8);
        char buf[32];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
        return true;
    }
    case TBaseType::Extended: {
        if (!in.Bytes(ExtendedImageSize, b)) return false;
        Extended e = 0;
        std::memcpy(&e, b.data(), ExtendedImageSize);
        char buf[64];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, e).ptr);
        return true;
    }
    case TBaseType::String: case TBaseType::PChar:
        if (!in.Long(length) || !in.Bytes(length, b)) return false;
        out += "'" + std::string(b) + "'";
        return true;
    case TBaseType::WideString:
        if (!in.Long(length) || !in.Bytes(size_t(length) * 2, b)) return false;
        out += "w'" + std::to_string(length) + "'";
        return true;
    default:
        out += "?";
        return true;
    }
}

bool Operand(TCodeReader& in, std::span<const TBaseType> types, std::string& out) {
    uint8_t kind;
    uint32_t number, second;
    if (!in.Byte(kind) || !in.Long(number)) return false;
    switch (static_cast<TOperandKind>(kind)) {
    case TOperandKind::Var: out = VarName(number); return true;
    case TOperandKind::Const: return Constant(in, number, types, out);
    case TOperandKind::Indexed:
        if (!in.Long(second)) return false;
        out = VarName(number) + "[" + std::to_string(second) + "]";
        return true;
    case TOperandKind::IndexedVar:
        if (!in.Long(second)) return false;
        out = VarName(number) + "[" + VarName(second) + "]";
        return true;
    }
    out = "?kind" + std::to_string(kind);
    return true;
}

} // namespace

std::string DisassembleInstruction(std::string_view code, uint32_t& pos, std::span<const TBaseType> types) {
    TCodeReader in(code, pos);
    auto fail = [&] {
        pos = static_cast<uint32_t>(code.size());
        return std::string("??");
    };
    uint8_t opcode;
    if (!in.Byte(opcode)) return fail();
    const TOpInfo* info = FindOpcode(opcode);
    if (!info) return fail();
    std::string text = info->name;
    std::string a, b, c;
    uint8_t u8;
    uint32_t u32, u32b;
    auto target = [&](uint32_t offset) { return Hex(in.Pos() + offset); };   // relative to the end so far
    switch (info->layout) {
    case TOpLayout::None: break;
    case TOpLayout::Operand:
        if (!Operand(in, types, a)) return fail();
        text += " " + a;
        break;
    case TOpLayout::DestSrc:
        if (!Operand(in, types, a) || !Operand(in, types, b)) return fail();
        text += " " + a + ", " + b;
        break;
    case TOpLayout::CalcDestSrc:
        if (!in.Byte(u8) || !Operand(in, types, a) || !Operand(in, types, b)) return fail();
        text += std::string(" ") + (u8 <= LastCalcOperator ? CalcNames[u8] : "?op") + " " + a + ", " + b;
        break;
    case TOpLayout::CompareResult:
        if (!in.Byte(u8) || !Operand(in, types, a) || !Operand(in, types, b) || !Operand(in, types, c)) return fail();
        text += " " + a + " := " + b + " " + (u8 <= LastCompareOperator ? CompareNames[u8] : "?op") + " " + c;
        break;
    case TOpLayout::ProcNumber:
        if (!in.Long(u32)) return fail();
        text += " " + std::to_string(u32);
        break;
    case TOpLayout::Jump:
        if (!in.Long(u32)) return fail();
        text += " -> " + target(u32);
        break;
    case TOpLayout::JumpOperand:
        if (!in.Long(u32) || !Operand(in, types, a)) return fail();
        text += " " + a + " -> " + target(u32);
        break;
    case TOpLayout::TypeAndSlot:
        if (!in.Long(u32) || !in.Long(u32b)) return fail();
        text += " #" + std::to_string(u32) + ", " + VarName(FrameBaseVar + u32b);
        break;
    case TOpLayout::TypeNumber:
        if (!in.Long(u32)) return fail();
        text += " #" + std::to_string(u32);
        break;
    case TOpLayout::OperandMode:
        if (!Operand(in, types, a) || !in.Byte(u8)) return fail();
        text += " " + a + ", " + std::to_string(u8);
        break;
    case TOpLayout::TryOffsets: {
        uint32_t o[4];
        for (uint32_t& x : o)
            if (!in.Long(x)) return fail();
        const char* names[] = {"finally", "except", "second", "end"};
        for (int i = 0; i < 4; ++i) text += std::string(" ") + names[i] + " " + (o[i] == TryPartAbsent ? "-" : target(o[i]));
        break;
    }
    case TOpLayout::TryPart:
        if (!in.Byte(u8)) return fail();
        text += " " + std::to_string(u8);
        break;
    }
    pos = in.Pos();
    return text;
}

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
