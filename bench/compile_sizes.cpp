// compile_sizes.cpp — compile-and-load time by the size of a procedure, for bench/sizes.
// A program of <statements> statements in procedures of <per> statements each (one procedure
// when <per> is <statements>), called once each from the main block. The statements are of the
// common forms (assignments with arithmetic, IF, FOR, WHILE, REPEAT, CASE), or with "straight"
// all "X := X + 1", one run of expressions as long as the procedure.
// Its time is taken in two steps, as a host goes: the compile (text to image and debug stream),
// and the load (the image into an executor and the run, which translates each procedure on its
// first entry; every statement runs once), with a plain executor or with the console's debugging
// executor, which loads the debug stream too. One compile and one load per process, as a program
// that runs a script does them: a second load in the same process would find the memory of the
// first one ready. CPU time of the process (steadier than wall time on a busy machine).
//   compile_sizes --kvl <statements> <per> [straight]   prints the script
//   compile_sizes --lua <statements> <per> [straight]   prints the same program in Lua
//   compile_sizes --run <statements> <per> [straight]   runs the script, prints what it prints
//   compile_sizes --plain|--debug <statements> <per> [straight]
//       prints "<compile> <load>" in seconds, the load with that executor
#include "player/ConsoleRun.h"

#include "compiler/Compiler.h"
#include "vm/DebugExec.h"
#include "vm/Exec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace kelvory;

// One round of statements in both languages; a program holds as many rounds as it needs, the
// last one cut to the count. Lua's FOR is a WHILE here: each FOR's hidden locals count against
// the 32,767 locals of one Lua function, which the longest procedures would pass.
// clang-format off
constexpr std::string_view KvlRound[] = {
    "  K := A * 3 + B div 2 - (A mod 7) shl 1;\n",
    "  if (K > 10) and (A <> B) then T := 'x' else T := 'y';\n",
    "  for I := 1 to 3 do K := K + I * 2;\n",
    "  while K > 100 do K := K - 17;\n",
    "  repeat K := K + 1; D := K / 3; until K >= 50;\n",
    "  case K mod 4 of 0: K := 1; 1: K := 2; else K := 3; stop;\n",
    "  X := X + K;\n",
    "  X := X + 1;\n",
};
constexpr std::string_view LuaRound[] = {
    "  K = A * 3 + B // 2 - ((A % 7) << 1)\n",
    "  if (K > 10) and (A ~= B) then T = 'x' else T = 'y' end\n",
    "  I = 1; while I <= 3 do K = K + I * 2; I = I + 1 end\n",
    "  while K > 100 do K = K - 17 end\n",
    "  repeat K = K + 1; D = K / 3; until K >= 50\n",
    "  if K % 4 == 0 then K = 1 elseif K % 4 == 1 then K = 2 else K = 3 end\n",
    "  X = X + K\n",
    "  X = X + 1\n",
};
// clang-format on
constexpr size_t RoundLength = std::size(KvlRound);
constexpr std::string_view KvlStraight = "  X := X + 1;\n";
constexpr std::string_view LuaStraight = "  X = X + 1\n";

// The statements of procedure [p] of a program of [statements] in procedures of [per].
size_t StatementsOf(size_t p, size_t statements, size_t per) { return std::min(per, statements - p * per); }

size_t ProcedureCount(size_t statements, size_t per) { return (statements + per - 1) / per; }

std::string KvlScript(size_t statements, size_t per, bool straight) {
    std::string text = "application Sizes;\nvar K, A, B, I, X: Integer; D: Double; T: String;\n";
    for (size_t p = 0; p < ProcedureCount(statements, per); ++p) {
        text += "procedure P" + std::to_string(p) + ";\nstart\n";
        for (size_t s = 0; s < StatementsOf(p, statements, per); ++s)
            text += straight ? KvlStraight : KvlRound[s % RoundLength];
        text += "stop;\n";
    }
    text += "start\n  A := 5; B := 7; K := 0; X := 0; T := '';\n";
    for (size_t p = 0; p < ProcedureCount(statements, per); ++p) text += "  P" + std::to_string(p) + ";\n";
    text += "  print(IntToStr(X) + ' ' + IntToStr(K) + ' ' + T);\nstop.\n";
    return text;
}

std::string LuaScript(size_t statements, size_t per, bool straight) {
    std::string text = "local K, A, B, I, X, D, T\n";
    for (size_t p = 0; p < ProcedureCount(statements, per); ++p) {
        text += "function P" + std::to_string(p) + "()\n";
        for (size_t s = 0; s < StatementsOf(p, statements, per); ++s)
            text += straight ? LuaStraight : LuaRound[s % RoundLength];
        text += "end\n";
    }
    text += "A = 5; B = 7; K = 0; X = 0; T = ''\n";
    for (size_t p = 0; p < ProcedureCount(statements, per); ++p) text += "P" + std::to_string(p) + "()\n";
    text += "print(X .. ' ' .. K .. ' ' .. T)\n";
    return text;
}

class TKeptIO final : public player::TConsoleIO {
public:
    void Print(std::string_view text) override {
        m_text += text;
        m_text += '\n';
    }
    std::string Input(std::string_view) override { return {}; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Compiles [text] into [out]; false (the messages on stderr) when it does not compile.
bool Compile(const std::string& text, player::TCompiledScript& out) {
    compiler::TQuorPascalCompiler c;
    c.OnUses = player::HeadlessConsoleUses;
    std::string messages;
    const bool compiled = player::CompileForConsole(
        c, text, [&](const std::string& line) { messages += line + '\n'; }, out);
    if (!compiled) std::fputs(messages.c_str(), stderr);
    return compiled;
}

// Loads and runs [program]: with the debugging executor (and the debug stream) when [debugger].
// False (the reason on stderr) when it does not load or run.
bool LoadAndRun(const player::TCompiledScript& program, bool debugger, TKeptIO& io, double* seconds = nullptr) {
    std::unique_ptr<vm::TQuorExec> exec;
    if (debugger)
        exec = vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>();
    else
        exec = std::make_unique<vm::TQuorExec>();
    player::RegisterConsoleFunctions(*exec, io);
    const double start = CpuSeconds();
    bool ok = exec->LoadData(program.image);
    if (ok && debugger) static_cast<vm::TQuorDebugExec&>(*exec).LoadDebugData(program.debug);
    ok = ok && exec->RunScript();
    if (seconds) *seconds = CpuSeconds() - start;
    if (!ok) {
        const std::optional<std::string> error = player::RunErrorLine(*exec);
        std::fprintf(stderr, "%s\n", error ? error->c_str() : player::LoadFailureLine(*exec).c_str());
    }
    return ok;
}

int Usage() {
    std::fprintf(stderr, "usage: compile_sizes --kvl|--lua|--run|--plain|--debug <statements> <per> [straight]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return Usage();
    const std::string_view mode = argv[1];
    const size_t statements = std::strtoul(argv[2], nullptr, 10);
    const size_t per = std::strtoul(argv[3], nullptr, 10);
    const bool straight = argc == 5 && std::string_view(argv[4]) == "straight";
    if (statements == 0 || per == 0 || (argc == 5 && !straight)) return Usage();
    if (mode == "--kvl" || mode == "--lua") {
        const std::string text =
            mode == "--kvl" ? KvlScript(statements, per, straight) : LuaScript(statements, per, straight);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (mode != "--run" && mode != "--plain" && mode != "--debug") return Usage();
    const std::string text = KvlScript(statements, per, straight);
    player::TCompiledScript program;
    TKeptIO io;
    const double start = CpuSeconds();
    if (!Compile(text, program)) return 1;
    const double compiled = CpuSeconds() - start;
    double load = 0;
    if (!LoadAndRun(program, mode == "--debug", io, &load)) return 1;
    if (mode == "--run")
        std::fputs(io.Text().c_str(), stdout);
    else
        std::printf("%.4f %.4f\n", compiled, load);
    return 0;
}
