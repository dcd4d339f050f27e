// StackCheck.cpp — the stack-depth walk over one procedure's code.
#include "compiler/StackCheck_p.h"

#include "common/ImageFormat.h"
#include "common/Instruction.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace kelvory::compiler::detail {

namespace {

// What the walk needs of one instruction: where the next one starts, its opcode, how it moves the
// stack depth and its jump offsets.
struct TDecoded {
    uint32_t next = 0; // position after the instruction
    TOpcode opcode = TOpcode::OpRet;
    int depthChange = 0;
    // Each offset is relative to [next]: the walk's target is next plus offset, so a zero offset
    // lands on the following instruction.
    uint32_t jumps[4] = {}; // offsets: jump, or the four TRY offsets
    int jumpCount = 0;
};

// The instruction at [pos]; nothing for one that does not decode, or that has a constant of a
// type the program does not have.
std::optional<TDecoded> Decode(std::string_view code, std::span<const TBaseType> bases, uint32_t pos) {
    TInstruction in;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(code.data()), code.size());
    if (!DecodeInstruction(bytes, pos, bases, in)) return std::nullopt;
    // An operand whose constant has a type missing from [bases] counts as undecodable, so the
    // caller reports it at this position.
    for (uint8_t i = 0; i < in.operandCount; ++i)
        if (in.operands[i].constant == TConstantFault::UnknownType) return std::nullopt;
    TDecoded d;
    d.next = in.end;
    d.opcode = in.Opcode();
    d.depthChange = in.info->stackEffect;
    const TOpLayout layout = in.info->layout;
    // Only jump-carrying layouts copy their words; for any other instruction jumpCount stays 0 and
    // the walk follows no jump from it.
    if (layout == TOpLayout::Jump || layout == TOpLayout::JumpOperand || layout == TOpLayout::TryOffsets) {
        d.jumpCount = in.wordCount;
        for (int i = 0; i < d.jumpCount; ++i) d.jumps[i] = in.words[i];
    }
    return d;
}

// Formats a problem with a four-digit hex position, e.g. At(26, "x") gives "x at 001a".
std::string At(uint32_t position, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at %04x", what, position);
    return text;
}

} // namespace

std::string VerifyStackDepth(std::string_view code, uint32_t declaredLocals, std::span<const TBaseType> constantBases) {
    const auto size = uint32_t(code.size());
    // The TRY regions, [after OpTry, end), for the depth a return inside them must have.
    struct TTryRegion {
        uint32_t tryPosition, start, end;
    };
    std::vector<TTryRegion> regions;
    // First pass, straight through the code: every instruction must decode in sequence, and each
    // OpTry with an end offset gives a region that the return check uses.
    for (uint32_t pos = 0; pos < size;) {
        const std::optional<TDecoded> d = Decode(code, constantBases, pos);
        if (!d) return At(pos, "undecodable instruction");
        if (d->opcode == TOpcode::OpTry && d->jumps[3] != TryPartAbsent)
            regions.push_back({pos, d->next, d->next + d->jumps[3]});
        pos = d->next;
    }
    // Depth on arrival at each position, -1 until first reached; the worklist holds each position
    // once, since reach queues a position only on its first arrival.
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
        const TDecoded d = *Decode(code, constantBases, pos);
        const int64_t depth = depthAt[pos] + d.depthChange;
        // The depth after the instruction; e.g. a pop at depth 0 gives -1 and fails.
        if (depth < 0) return At(pos, "pop of a cell that was never pushed");
        for (int i = 0; i < d.jumpCount; ++i)
            if (d.jumps[i] == JumpPlaceholder) return At(pos, "jump offset never patched");
        switch (d.opcode) {
        // A return ends its path and is checked only after the walk, because inside a TRY its
        // wanted depth is the depth at the OpTry, which the walk must have reached first.
        case TOpcode::OpRet: returns.emplace_back(pos, depth); continue;
        // An unconditional jump has no fall-through successor.
        case TOpcode::OpGoto:
            if (!reach(d.next + d.jumps[0], depth, problem)) return problem;
            continue;
        case TOpcode::OpGotoIfTrue:
        case TOpcode::OpGotoIfFalse:
        case TOpcode::OpGotoIfFlag:
            if (!reach(d.next + d.jumps[0], depth, problem)) return problem;
            break;
        // Every present part of the TRY, and its end, starts at the depth the OpTry leaves.
        case TOpcode::OpTry:
            for (const uint32_t offset : d.jumps)
                if (offset != TryPartAbsent && !reach(d.next + offset, depth, problem)) return problem;
            break;
        default: break;
        }
        if (!reach(d.next, depth, problem)) return problem;
    }
    // Among nested TRY regions around a return, the one with the largest start is the innermost
    // and sets the wanted depth; e.g. with 2 declared locals and a TRY opened at depth 3, a return
    // inside it wants depth 3.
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
