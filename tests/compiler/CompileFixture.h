// CompileFixture.h — compiles a script text and collects the result, messages and outputs.
#pragma once

#include "compiler/Compiler.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kelvory::compiler::testing {

struct Msg {
    std::string text;
    uint32_t position;
    bool operator==(const Msg&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Msg& m) { return os << "«" << m.text << "» @" << m.position; }

struct CompileOptions {
    bool allowNoBegin = false;
    bool allowNoEnd = false;
    bool allowUnit = false;
};

struct CompileRun {
    bool ok = false;
    std::vector<Msg> messages;
    std::string image;
    std::string debug;
    bool isUnit = false;
};

// [setup] runs on the compiler before Compile (to install callbacks).
inline CompileRun RunCompile(std::string_view text, CompileOptions options = {},
                             const std::function<void(TQuorPascalCompiler&)>& setup = {}) {
    TQuorPascalCompiler compiler;
    compiler.AllowNoBegin = options.allowNoBegin;
    compiler.AllowNoEnd = options.allowNoEnd;
    compiler.AllowUnit = options.allowUnit;
    compiler.VerifyCode = true; // every script a test compiles has its stack discipline checked
    if (setup) setup(compiler);
    CompileRun run;
    run.ok = compiler.Compile(text);
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i)
        run.messages.push_back({QuorMessageToString(*compiler.GetMsg(i)), compiler.GetMsg(i)->position});
    compiler.GetOutput(run.image);
    compiler.GetDebugOutput(run.debug);
    run.isUnit = compiler.IsUnit();
    return run;
}

// Little-endian bytes for expected images.
inline std::string U32(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}
inline std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (const int b : bytes) s.push_back(char(b));
    return s;
}

} // namespace kelvory::compiler::testing

namespace kelvory::compiler::testing {

// Byte offset of the [nth] occurrence (from 1) of [what] in [text]: message positions are written
// as "where in the script" rather than as bare numbers.
inline uint32_t At(const std::string& text, const std::string& what, int nth = 1) {
    size_t position = std::string::npos;
    for (int i = 0; i < nth; ++i) position = text.find(what, position == std::string::npos ? 0 : position + 1);
    return position == std::string::npos ? 0xFFFFFFFF : uint32_t(position);
}

} // namespace kelvory::compiler::testing
