// StackCheck.cpp — the stack-depth walk over one procedure's code.
#include "compiler/StackCheck_p.h"

#include "common/ImageFormat.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace kelvory::compiler::detail {

namespace {

struct TDecoded {
    uint32_t next = 0;                 // position after the instruction
    TOpcode opcode = TOpcode::OpRet;
    uint32_t jumps[4] = {};            // offsets: jump, or the four TRY offsets
    int jumpCount = 0;
};

class TReader {
public:
    TReader(std::string_view code, std::span<const TBaseType> bases) : m_code(code), m_bases(bases) {}

    bool U8(uint32_t& pos, uint8_t& value) const {
        if (pos >= m_code.size()) return false;
        value = uint8_t(m_code[pos++]);
        return true;
    }
    bool U32(uint32_t& pos, uint32_t& value) const {
        if (m_code.size() < 4 || pos > m_code.size() - 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(m_code[pos + uint32_t(i)])) << (8 * i);
        pos += 4;
        return true;
    }
    bool Skip(uint32_t& pos, uint64_t count) const {
        if (count > m_code.size() - pos) return false;
        pos += uint32_t(count);
        return true;
    }
    bool Operand(uint32_t& pos) const {
        uint8_t kind = 0;
        uint32_t number = 0;
        if (!U8(pos, kind)) return false;
        switch (TOperandKind(kind)) {
        case TOperandKind::Var: return U32(pos, number);
        case TOperandKind::Indexed:
        case TOperandKind::IndexedVar: return U32(pos, number) && U32(pos, number);
        case TOperandKind::Const: {
            if (!U32(pos, number) || number >= m_bases.size()) return false;
            uint32_t length = 0;
            switch (m_bases[number]) {
            case TBaseType::U8: case TBaseType::S8: case TBaseType::Char: return Skip(pos, 1);
            case TBaseType::U16: case TBaseType::S16: case TBaseType::WideChar: return Skip(pos, 2);
            case TBaseType::U32: case TBaseType::S32: case TBaseType::Single: case TBaseType::ProcPtr:
                return Skip(pos, 4);
            case TBaseType::Double: case TBaseType::S64: return Skip(pos, 8);
            case TBaseType::Extended: return Skip(pos, ExtendedImageSize);
            case TBaseType::String: case TBaseType::PChar: return U32(pos, length) && Skip(pos, length);
            case TBaseType::WideString: return U32(pos, length) && Skip(pos, uint64_t(length) * 2);
            default: return true;
            }
        }
        }
        return false;
    }

    std::optional<TDecoded> Decode(uint32_t pos) const {
        TDecoded d;
        uint8_t byte = 0;
        if (!U8(pos, byte)) return std::nullopt;
        const TOpInfo* info = FindOpcode(byte);
        if (!info) return std::nullopt;
        d.opcode = info->code;
        uint32_t number = 0;
        uint8_t small = 0;
        bool ok = true;
        switch (info->layout) {
        case TOpLayout::None: break;
        case TOpLayout::Operand: ok = Operand(pos); break;
        case TOpLayout::DestSrc: ok = Operand(pos) && Operand(pos); break;
        case TOpLayout::CalcDestSrc: ok = U8(pos, small) && Operand(pos) && Operand(pos); break;
        case TOpLayout::CompareResult: ok = U8(pos, small) && Operand(pos) && Operand(pos) && Operand(pos); break;
        case TOpLayout::ProcNumber: case TOpLayout::TypeNumber: ok = U32(pos, number); break;
        case TOpLayout::Jump: ok = U32(pos, d.jumps[0]); d.jumpCount = 1; break;
        case TOpLayout::JumpOperand: ok = U32(pos, d.jumps[0]) && Operand(pos); d.jumpCount = 1; break;
        case TOpLayout::TypeAndSlot: ok = U32(pos, number) && U32(pos, number); break;
        case TOpLayout::OperandMode: ok = Operand(pos) && U8(pos, small); break;
        case TOpLayout::TryOffsets:
            for (uint32_t& offset : d.jumps) ok = ok && U32(pos, offset);
            d.jumpCount = 4;
            break;
        case TOpLayout::TryPart: ok = U8(pos, small); break;
        }
        if (!ok) return std::nullopt;
        d.next = pos;
        return d;
    }

private:
    std::string_view m_code;
    std::span<const TBaseType> m_bases;
};

std::string At(uint32_t position, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at %04x", what, position);
    return text;
}

int DepthChange(TOpcode opcode) {
    switch (opcode) {
    case TOpcode::OpPushType: case TOpcode::OpPushVar: case TOpcode::OpPush: return 1;
    case TOpcode::OpPop: return -1;
    default: return 0;
    }
}

} // namespace

std::string VerifyStackDepth(std::string_view code, uint32_t declaredLocals, std::span<const TBaseType> constantBases) {
    const TReader reader(code, constantBases);
    const auto size = uint32_t(code.size());
    // The TRY regions, [after OpTry, end), for the depth a return inside them must have.
    struct TTryRegion {
        uint32_t tryPosition, start, end;
    };
    std::vector<TTryRegion> regions;
    for (uint32_t pos = 0; pos < size;) {
        const std::optional<TDecoded> d = reader.Decode(pos);
        if (!d) return At(pos, "undecodable instruction");
        if (d->opcode == TOpcode::OpTry && d->jumps[3] != TryPartAbsent)
            regions.push_back({pos, d->next, d->next + d->jumps[3]});
        pos = d->next;
    }
    std::vector<int64_t> depthAt(size_t(size) + 1, -1);
    std::vector<uint32_t> work;
    std::vector<std::pair<uint32_t, int64_t>> returns;
    auto reach = [&](uint32_t target, int64_t depth, std::string& problem) {
        if (target >= size) {
            problem = At(target, "jump or path beyond the end of the code");
            return false;
        }
        if (depthAt[target] < 0) {
            depthAt[target] = depth;
            work.push_back(target);
        } else if (depthAt[target] != depth) {
            problem = At(target, "code reached with two stack depths");
            return false;
        }
        return true;
    };
    std::string problem;
    if (size == 0) return "empty code";
    if (!reach(0, 0, problem)) return problem;
    while (!work.empty()) {
        const uint32_t pos = work.back();
        work.pop_back();
        const TDecoded d = *reader.Decode(pos);
        const int64_t depth = depthAt[pos] + DepthChange(d.opcode);
        if (depth < 0) return At(pos, "pop of a cell that was never pushed");
        for (int i = 0; i < d.jumpCount; ++i)
            if (d.jumps[i] == JumpPlaceholder) return At(pos, "jump offset never patched");
        switch (d.opcode) {
        case TOpcode::OpRet:
            returns.emplace_back(pos, depth);
            continue;
        case TOpcode::OpGoto:
            if (!reach(d.next + d.jumps[0], depth, problem)) return problem;
            continue;
        case TOpcode::OpGotoIfTrue: case TOpcode::OpGotoIfFalse: case TOpcode::OpGotoIfFlag:
            if (!reach(d.next + d.jumps[0], depth, problem)) return problem;
            break;
        case TOpcode::OpTry:
            for (const uint32_t offset : d.jumps)
                if (offset != TryPartAbsent && !reach(d.next + offset, depth, problem)) return problem;
            break;
        default:
            break;
        }
        if (!reach(d.next, depth, problem)) return problem;
    }
    for (const auto& [pos, depth] : returns) {
        int64_t wanted = declaredLocals;
        uint32_t innermost = 0;
        for (const TTryRegion& region : regions)
            if (pos >= region.start && pos < region.end && region.start >= innermost) {
                innermost = region.start;
                wanted = depthAt[region.tryPosition];
            }
        if (depth != wanted) return At(pos, "return with temporaries left on the stack");
    }
    return {};
}

} // namespace kelvory::compiler::detail
