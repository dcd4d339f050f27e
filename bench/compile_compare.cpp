// compile_compare.cpp — prints what the compiler makes of each of many inputs, one line per
// compile, so that two builds of the compiler can be compared byte for byte (bench/compile_compare
// runs two of them and compares). Not a test: it runs the compiler tens of thousands of times.
//   compile_compare <file>...        one line per compile: its name and a hash of everything
//                                    the compile showed (result, image, debug stream, messages,
//                                    the host callbacks' calls)
//   compile_compare --show <name> <file>...   everything the named compile showed, in full
// Each file is compiled as it is, cut short at 48 places and with one byte changed at 96 places
// (deterministic, from the file's length). Files under a folder named compile_fuzzer are fuzzer
// inputs (the first byte sets the options, see fuzz/CompileFuzzHost.h); every other file is
// compiled with the console's uses handler, as the script cases are.
#include "CompileFuzzHost.h"
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "compiler/Messages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kelvory::compiler::TQuorPascalCompiler;

// Everything one compile showed to its host, as text.
std::string CompileRecord(const std::string& input, bool fuzzerInput) {
    TQuorPascalCompiler compiler;
    std::string text = input;
    std::string log;
    if (fuzzerInput) {
        if (input.empty()) return "empty input\n";
        text = std::string(kelvory::compiler::fuzzhost::PrepareCompile(compiler, uint8_t(input[0]),
                                                                       std::string_view(input).substr(1)));
    } else {
        compiler.OnUses = kelvory::scripts::ConsoleUses;
        compiler.OnExternalProc = kelvory::compiler::DllExternalProc;
        compiler.VerifyCode = true;
    }
    compiler.OnUseVariable = [&log](TQuorPascalCompiler&, kelvory::compiler::TVarUseKind kind, uint32_t index,
                                    const std::string& name, uint32_t position, int32_t procedureNumber) {
        log += "use " + std::to_string(int(kind)) + " " + std::to_string(index) + " " + name + " " +
               std::to_string(position) + " " + std::to_string(procedureNumber) + "\n";
    };
    compiler.OnExportCheck = [&log](TQuorPascalCompiler&, kelvory::compiler::TQuorInternalProcedure& procedure,
                                    const std::string& readable) {
        log += "export " + procedure.GetName() + " " + readable + "\n";
        return true;
    };
    compiler.OnWriteLine = [&log](TQuorPascalCompiler&, uint32_t position) {
        log += "line " + std::to_string(position) + "\n";
        return position % 7 != 3; // some declined, so both paths are compared
    };
    const bool ok = compiler.Compile(text);
    std::string record = ok ? "ok\n" : "failed\n";
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i) {
        const auto* message = compiler.GetMsg(i);
        record += "message " + std::to_string(message->kind) + " " + std::to_string(message->code) + " " +
                  std::to_string(message->position) + " [" + message->module + "] " +
                  kelvory::compiler::QuorMessageToString(*message) + "\n";
    }
    record += log;
    record += "image " + std::to_string(compiler.Output().size()) + "\n" + compiler.Output() + "\n";
    record += "debug " + std::to_string(compiler.DebugOutput().size()) + "\n" + compiler.DebugOutput() + "\n";
    return record;
}

uint64_t Fnv1a(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

// The variants of one file's text: itself, cut short, and with one byte changed.
std::vector<std::pair<std::string, std::string>> Variants(const std::string& text, bool fuzzerInput) {
    std::vector<std::pair<std::string, std::string>> variants;
    variants.emplace_back("whole", text);
    const size_t first = fuzzerInput ? 1 : 0; // the options byte stays
    if (text.size() <= first) return variants;
    const size_t span = text.size() - first;
    for (size_t k = 1; k <= 48; ++k) {
        const size_t cut = first + span * k / 49;
        variants.emplace_back("cut" + std::to_string(cut), text.substr(0, cut));
    }
    static const char Replacements[] = {' ', ';', '(', ')', 'x', '0', '\'', '.', '\n', '\0', '[', ':', '{', '-', 'E'};
    uint32_t state = uint32_t(text.size()) * 2654435761u + 1;
    for (size_t k = 0; k < 96; ++k) {
        state = state * 1664525u + 1013904223u;
        const size_t at = first + (state >> 8) % span;
        const char replacement = Replacements[(state >> 3) % sizeof Replacements];
        std::string changed = text;
        changed[at] = replacement;
        variants.emplace_back("set" + std::to_string(at) + "=" + std::to_string(uint8_t(replacement)), changed);
    }
    return variants;
}

bool ReadFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::string show;
    if (argc > 2 && std::strcmp(argv[1], "--show") == 0) {
        show = argv[2];
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        std::string text;
        if (!ReadFile(argv[i], text)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 2;
        }
        const bool fuzzerInput = std::strstr(argv[i], "compile_fuzzer/") != nullptr;
        for (const auto& [label, variant] : Variants(text, fuzzerInput)) {
            const std::string name = std::string(argv[i]) + ":" + label;
            if (!show.empty()) {
                if (name != show) continue;
                const std::string record = CompileRecord(variant, fuzzerInput);
                std::fwrite(record.data(), 1, record.size(), stdout);
                return 0;
            }
            std::printf("%s %016llx\n", name.c_str(),
                        static_cast<unsigned long long>(Fnv1a(CompileRecord(variant, fuzzerInput))));
        }
    }
    return show.empty() ? 0 : 1;
}
