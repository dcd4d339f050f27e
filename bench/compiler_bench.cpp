// compiler_bench.cpp — compile speed on large generated scripts.
// One script is mostly declarations (constant expressions, types, globals, procedure headers and
// locals); the other is mostly statements (expressions, IF, loops, CASE, calls), so the numbers
// cover the tokenizer, name lookups, folding, code generation, the image and the debug stream.
#include "compiler/Compiler.h"

#include <benchmark/benchmark.h>

#include <string>

using kelvory::compiler::TQuorPascalCompiler;

namespace {

std::string MakeScript(int units) {
    std::string text = "application Bench;\n";
    for (int i = 0; i < units; ++i) {
        const std::string n = std::to_string(i);
        text += "const C" + n + " = (" + n + " + 3) * 7 shl 2 - $FF xor " + n + "; S" + n + " = 'name'#13#10'" + n + "';\n";
        text += "type TE" + n + " = (E" + n + "a, E" + n + "b, E" + n + "c);\n";
        text += "  TR" + n + " = record A, B: Integer; C: record X: Byte; Y: String; stop; D: array of TE" + n + "; stop;\n";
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

void RunCompile(benchmark::State& state, const std::string& script) {
    TQuorPascalCompiler compiler;
    for (auto _ : state) {
        const bool ok = compiler.Compile(script);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("compile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
void BM_CompileDeclarations(benchmark::State& state) {
    RunCompile(state, MakeScript(int(state.range(0))));
}

void BM_CompileStatements(benchmark::State& state) {
    RunCompile(state, MakeStatementScript(int(state.range(0))));
}

BENCHMARK(BM_CompileStatements)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileDeclarations)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
