// main.cpp — runner: runs a Kelvory script from a terminal, the way the runtime console runs it.
//   runner [script]
// Without an argument it runs N.bin beside itself, N being its own file name, so a copy named
// "program" runs "program.bin". PRINT writes to stdout; INPUT asks on stderr and reads a line
// from stdin; every other line the console would show goes to stderr.
// Exit codes: 0 success, 1 compile or load failure, 2 run-time error, 3 script missing or unreadable.
#include "player/ConsoleRun.h"

#include "vm/Exec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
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

} // namespace

int main(int argc, char** argv) {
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

    player::TCompiledScript program;
    {
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = player::HeadlessConsoleUses;
        if (!player::CompileForConsole(compiler, player::ConsoleScriptText(*fileText), ErrorLine, program))
            return CompileFailed;
    }
    TTerminalIO io;
    vm::TQuorExec exec;
    player::RegisterConsoleFunctions(exec, io);
    if (!exec.LoadData(program.image)) {
        ErrorLine(player::LoadFailureLine(exec));
        return CompileFailed;
    }
    exec.RunScript();
    std::fflush(stdout);
    if (const std::optional<std::string> error = player::RunErrorLine(exec)) {
        ErrorLine(*error);
        return RunFailed;
    }
    return Success;
}
