// compiler_bench.cpp — compile speed on large generated scripts.
// One script is mostly declarations (constant expressions, types, globals, procedure headers and
// locals); the other is mostly statements (expressions, IF, loops, CASE, calls), so the numbers
// cover the tokenizer, name lookups, folding, code generation, the image and the debug stream.
//   compiler_bench [benchmark options]   the benchmarks
//   compiler_bench --kvl <units>         prints the statement script of <units> procedures
//   compiler_bench --declarations <units>  prints the declaration script of <units> units
//   compiler_bench --lua <units>         prints the same program in Lua (for bench/compile)
//   compiler_bench --lines <units> <n>   compiles the statement script n times, prints lines/s
#include "compiler/Compiler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using kelvory::compiler::TQuorPascalCompiler;

namespace {

std::string MakeScript(int units) {
    std::string text = "application Bench;\n";
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        text +=
            "const C" + n + " = (" + n + " + 3) * 7 shl 2 - $FF xor " + n + "; S" + n + " = 'name'#13#10'" + n + "';\n";
        text += "type TE" + n + " = (E" + n + "a, E" + n + "b, E" + n + "c);\n";
        text += "  TR" + n + " = record A, B: Integer; C: record X: Byte; Y: String; stop; D: array of TE" + n +
                "; stop;\n";
        text += "var V" + n + ": TR" + n + "; W" + n + ": array of Integer;\n";
        text += "function F" + n + "(A: Integer; var B: String; C: TR" + n + "): Byte;\n";
        text += "var L1, L2: Integer; L3: TE" + n + ";\nstart\n  ;\nstop;\n";
    }
    text += "start stop.\n";
    return text;
}

// Procedures whose bodies hold the common statement forms: assignments with arithmetic and
// string expressions, IF, FOR, WHILE, REPEAT and CASE, and calls of other script procedures.
std::string MakeStatementScript(int units) {
    std::string text = "application Bench;\nvar G: Integer; S: String;\n";
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        text += "function P" + n + "(A, B: Integer; var T: String): Integer;\n";
        text += "var I, K: Integer; D: Double;\nstart\n";
        text += "  K := A * 3 + B div 2 - (A mod 7) shl 1;\n";
        text += "  if (K > 10) and (A <> B) then T := T + 'x' else T := 'y' + T;\n";
        text += "  for I := 1 to A do K := K + I * 2;\n";
        text += "  while K > 100 do K := K - 17;\n";
        text += "  repeat K := K + 1; D := K / 3; until K >= 50;\n";
        text += "  case K mod 4 of 0: K := 1; 1: K := 2; else K := 3; stop;\n";
        if (i > 0) text += "  K := K + P" + std::to_string(i - 1) + "(K, A, T);\n";
        text += "  Result := K;\nstop;\n";
    }
    text += "start\n  S := '';\n  G := P" + std::to_string(units - 1) + "(1, 2, S);\nstop.\n";
    return text;
}

// The program of MakeStatementScript in Lua, statement for statement, for comparing with Lua's
// load(): procedures become global functions (a var parameter comes back as a second result).
std::string MakeLuaStatementScript(int units) {
    std::string text = "-- Bench\nlocal G, S\n";
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        text += "function P" + n + "(A, B, T)\n";
        text += "  local I, K, D\n";
        text += "  K = A * 3 + B // 2 - (A % 7) << 1\n";
        text += "  if (K > 10) and (A ~= B) then T = T .. 'x' else T = 'y' .. T end\n";
        text += "  for I = 1, A do K = K + I * 2 end\n";
        text += "  while K > 100 do K = K - 17 end\n";
        text += "  repeat K = K + 1; D = K / 3; until K >= 50\n";
        text += "  local m = K % 4; if m == 0 then K = 1 elseif m == 1 then K = 2 else K = 3 end\n";
        if (i > 0) text += "  local r; r, T = P" + std::to_string(i - 1) + "(K, A, T); K = K + r\n";
        text += "  return K, T\nend\n";
    }
    text += "S = ''\nG, S = P" + std::to_string(units - 1) + "(1, 2, S)\n";
    return text;
}

int64_t LineCount(const std::string& text) { return int64_t(std::count(text.begin(), text.end(), '\n')); }

void RunCompile(benchmark::State& state, const std::string& script) {
    TQuorPascalCompiler compiler;
    for (auto _ : state) {
        const bool ok = compiler.Compile(script);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("compile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
    state.counters["lines"] =
        benchmark::Counter(double(int64_t(state.iterations()) * LineCount(script)), benchmark::Counter::kIsRate);
}
void BM_CompileDeclarations(benchmark::State& state) { RunCompile(state, MakeScript(int(state.range(0)))); }

void BM_CompileStatements(benchmark::State& state) { RunCompile(state, MakeStatementScript(int(state.range(0)))); }

BENCHMARK(BM_CompileStatements)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileDeclarations)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && (std::strcmp(argv[1], "--kvl") == 0 || std::strcmp(argv[1], "--lua") == 0 ||
                      std::strcmp(argv[1], "--declarations") == 0)) {
        const int units = std::max(1, std::atoi(argv[2]));
        const std::string text = argv[1][2] == 'k'   ? MakeStatementScript(units)
                                 : argv[1][2] == 'l' ? MakeLuaStatementScript(units)
                                                     : MakeScript(units);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--lines") == 0) {
        const std::string text = MakeStatementScript(std::max(1, std::atoi(argv[2])));
        const int rounds = std::max(1, std::atoi(argv[3]));
        TQuorPascalCompiler compiler;
        double best = 1e300;
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!compiler.Compile(text)) return 1;
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("%.0f\n", double(LineCount(text)) / best);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
