// CodeShape.h — the code of one compiled procedure as instruction lines, for shape tests.
// Each line is the disassembler's text of one instruction; jump targets are written as "@k", the
// index of the instruction they land on, so expected code reads without byte offsets.
#pragma once

#include "CompileFixture.h"
#include "compiler/CompileSession_p.h"

#include "common/Disassembler.h"

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace kelvory::compiler::testing {

struct CodeRun {
    CompileRun run;
    std::vector<std::string> lines;
};

inline std::vector<std::string> CodeLines(const std::string& code, std::span<const TBaseType> layout) {
    std::vector<std::pair<uint32_t, std::string>> raw;
    for (uint32_t pos = 0; pos < code.size();) {
        const uint32_t at = pos;
        raw.emplace_back(at, DisassembleInstruction(code, pos, layout));
    }
    std::map<uint32_t, size_t> index;
    for (size_t i = 0; i < raw.size(); ++i) index[raw[i].first] = i;
    static const std::regex target("(-> |finally |except |second |end )([0-9a-f]{4,8})");
    std::vector<std::string> lines;
    for (const auto& [at, text] : raw) {
        std::string out;
        auto begin = std::sregex_iterator(text.begin(), text.end(), target);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            out += text.substr(last, size_t(it->position()) - last);
            const uint32_t position = uint32_t(std::stoul((*it)[2].str(), nullptr, 16));
            const auto found = index.find(position);
            out += (*it)[1].str() + (found == index.end() ? "?" + (*it)[2].str() : "@" + std::to_string(found->second));
            last = size_t(it->position() + it->length());
        }
        out += text.substr(last);
        lines.push_back(out);
    }
    return lines;
}

// Compiles [text] and takes the code of the procedure named [procedure] ("!MAIN" for the body).
inline CodeRun CompileCode(const std::string& text, const std::string& procedure = "!MAIN",
                           const std::function<void(TQuorPascalCompiler&)>& setup = {}) {
    CodeRun result;
    result.run = RunCompile(text, {}, [&](TQuorPascalCompiler& c) {
        if (setup) setup(c);
        c.OnExportCheck = [&](TQuorPascalCompiler& compiler, TQuorInternalProcedure& p, const std::string&) {
            if (p.GetName() == procedure) {
                const std::vector<TBaseType> layout = compiler.GetSession()->ConstantLayout();
                result.lines = CodeLines(p.code, layout);
            }
            return true;
        };
    });
    return result;
}

} // namespace kelvory::compiler::testing
