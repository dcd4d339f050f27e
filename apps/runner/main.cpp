// main.cpp — runner: runs a Kelvory script from a terminal, the way the runtime console runs it.
//   runner [script]      runner -h | --help
// Without an argument it runs N.bin beside itself, N being its own file name, so a copy named
// "program" runs "program.bin". PRINT writes to stdout; INPUT asks on stderr and reads a line
// from stdin; every other line the console would show goes to stderr, compiler messages and the
// run-time error naming the file, line and column ("hello.kvl:4:7: [Error] Syntax error").
// Exit codes: 0 success, 1 compile or load failure, 2 run-time error, 3 script missing, unreadable, not a
// regular file or larger than 64 MiB.
#include "player/ConsoleRun.h"

#include "base/FileKind.h"

#include "compiler/NativeDecl.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

// The largest script read. Real scripts are far below it (a big project's script is a few MB);
// the compiler keeps the text, its tokens and the code, several times the file's size, so a
// limit of 64 MiB leaves room for any script written by hand or by a generator while a file that
// never ends (or a disk image given by mistake) is refused before it fills the memory.
constexpr int64_t MaxScriptSize = int64_t{64} << 20;

// The whole script file, or the lines that say why it cannot be one.
struct TScriptFile {
    std::optional<std::string> text;
    std::vector<std::string> errorLines;
};

TScriptFile ReadScript(const std::string& path, const std::string& shownName) {
    TScriptFile result;
    const auto failWith = [&](std::string line) {
        result.errorLines.push_back(std::move(line));
        return result;
    };
    // O_NONBLOCK: opening a named pipe nobody writes to must not wait; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            result.errorLines = {player::NotFoundLine(shownName), std::string(player::RepairLine)};
            return result;
        }
        return failWith(shownName + " cannot be read: " + std::generic_category().message(error));
    }
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failWith(shownName + " cannot be read: " + std::generic_category().message(errno));
    if (!S_ISREG(info.st_mode)) {
        return failWith(shownName + " is " + kelvory::NonFileKind(info) + ", not a script file!");
    }
    const std::string tooLarge = shownName + " is too large for a script (more than 64 MiB)!";
    if (info.st_size > MaxScriptSize) return failWith(tooLarge);
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failWith(shownName + " cannot be read: " + std::generic_category().message(errno));
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<int64_t>(text.size()) + n > MaxScriptSize) return failWith(tooLarge);
        text.append(buffer, static_cast<size_t>(n));
    }
    result.text = std::move(text);
    return result;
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
    const TScriptFile file = ReadScript(script, shownName);
    if (!file.text) {
        for (const std::string& line : file.errorLines) ErrorLine(line);
        return ScriptMissing;
    }
    const std::optional<std::string>& fileText = file.text;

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
