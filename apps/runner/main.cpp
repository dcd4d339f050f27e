// main.cpp — runner: runs a Kelvory script from a terminal, the way the runtime console runs it.
//   runner [script]      runner -h | --help
// Without an argument it runs N.bin beside itself, N being its own file name, so a copy named
// "program" runs "program.bin". PRINT writes to stdout; INPUT asks on stderr and reads a line
// from stdin; every other line the console would show goes to stderr, compiler messages and the
// run-time error naming the file, line and column ("hello.kvl:4:7: [Error] Syntax error").
// Exit codes: 0 success, 1 compile or load failure, 2 run-time error, 3 script missing or unreadable.
#include "player/ConsoleRun.h"

#include "compiler/NativeDecl.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace kelvory;

enum TExitCode : int { Success = 0, CompileFailed = 1, RunFailed = 2, ScriptMissing = 3 };

void ErrorLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

class TTerminalIO final : public player::TConsoleIO {
public:
    void Print(std::string_view text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    // End of input answers the empty text, as a cancelled input box does.
    std::string Input(std::string_view question) override {
        std::fflush(stdout);
        ErrorLine(std::string(question));
        std::string answer;
        if (!std::getline(std::cin, answer)) return {};
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        return answer;
    }
};

// The whole file, or nothing when it cannot be read (a folder cannot).
std::optional<std::string> ReadScript(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

void PrintUsage() {
    std::string name = player::ProgramBaseName(player::OwnExecutable());
    if (name.empty()) name = "runner";
    const char* const program = name.c_str();
    std::printf("Usage: %s [SCRIPT]\n"
                "Runs a Kelvory script from a terminal, the way the runtime console runs it.\n"
                "\n"
                "  SCRIPT      the script file to run; without it, %s.bin beside the program\n"
                "  -h, --help  show this text and end\n"
                "\n"
                "print writes a line to standard output; input asks on standard error and reads one line\n"
                "from standard input. Compiler messages and the run-time error go to standard error as\n"
                "FILE:LINE:COLUMN: [Error] TEXT.\n"
                "\n"
                "Exit codes: 0 the script ran, 1 it does not compile or load, 2 it stopped with a run-time\n"
                "error, 3 the script file is missing or unreadable.\n",
                program, program);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        PrintUsage();
        return Success;
    }
    std::string script;
    std::string shownName;
    if (argc > 1) {
        script = argv[1];
        shownName = script;
    } else {
        const std::string self = player::OwnExecutable();
        shownName = player::ProgramBaseName(self) + ".bin";
        script = self.substr(0, self.rfind('/') + 1) + shownName;
    }
    const std::optional<std::string> fileText = ReadScript(script);
    if (!fileText) {
        ErrorLine(player::NotFoundLine(shownName));
        ErrorLine(std::string(player::RepairLine));
        return ScriptMissing;
    }

    const std::string text = player::ConsoleScriptText(*fileText);
    player::TCompiledScript program;
    {
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = player::HeadlessConsoleUses;
        compiler.OnExternalProc = compiler::DllExternalProc;
        const auto format = [&](const compiler::TQuorPascalCompilerMessage& message) {
            return player::TerminalMessageLine(shownName, text, message);
        };
        if (!player::CompileForConsole(compiler, text, ErrorLine, program, format)) return CompileFailed;
    }
    // The console's executor: its debug data gives the run-time error's line and column.
    TTerminalIO io;
    const std::unique_ptr<vm::TQuorDebugExec> exec = vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>();
    vm::RegisterDLLRuntime(*exec);
    player::RegisterConsoleFunctions(*exec, io);
    if (!exec->LoadData(program.image)) {
        ErrorLine(player::LoadFailureLine(*exec));
        return CompileFailed;
    }
    exec->LoadDebugData(program.debug);
    exec->RunScript();
    std::fflush(stdout);
    if (const std::optional<std::string> error = player::TerminalRunErrorLine(shownName, text, *exec)) {
        ErrorLine(*error);
        return RunFailed;
    }
    return Success;
}
