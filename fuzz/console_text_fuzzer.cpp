// console_text_fuzzer.cpp — feeds arbitrary file bytes through the road of the runner: the
// console's script text, the compile with the console's SYSTEM unit, and the load.
// Beyond crashes and sanitizer reports it checks the script text's promises: no CR, valid UTF-8,
// a final LF after the last line's own, and that a compile succeeds exactly when it yields an
// image that the executor with the console's natives loads.
#include "player/ConsoleRun.h"

#include "common/EngineText.h"
#include "vm/Exec.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class TQuietIO final : public kelvory::player::TConsoleIO {
public:
    void Print(std::string_view) override {}
    std::string Input(std::string_view) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvory;
    const std::string text = player::ConsoleScriptText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.find('\r') != std::string::npos) __builtin_trap();
    if (text.size() < 1 || text.back() != '\n' || (text.size() > 1 && text[text.size() - 2] != '\n')) __builtin_trap();
    if (Utf16ToUtf8(Utf8ToUtf16(text)) != text) __builtin_trap();

    compiler::TQuorPascalCompiler compiler;
    compiler.OnUses = player::HeadlessConsoleUses;
    compiler.VerifyCode = true;
    player::TCompiledScript program;
    size_t lines = 0;
    const bool ok = player::CompileForConsole(
        compiler, text, [&lines](const std::string&) { ++lines; }, program);
    if (ok != !program.image.empty()) __builtin_trap();
    if (!ok && lines == 0) __builtin_trap(); // a failure always says why
    if (!ok) return 0;
    TQuietIO io;
    vm::TQuorExec exec;
    player::RegisterConsoleFunctions(exec, io);
    if (!exec.LoadData(program.image)) __builtin_trap(); // the console's natives cover its declarations
    return 0;
}
