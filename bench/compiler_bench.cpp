// compiler_bench.cpp — compile speed on a large generated script.
// The script holds what the compiler builds today: constant expressions, types, globals and
// procedures with their headers, locals and (empty) bodies, so the numbers cover the tokenizer,
// name lookups, type reading and folding, the image and the debug stream.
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

void BM_CompileDeclarations(benchmark::State& state) {
    const std::string script = MakeScript(int(state.range(0)));
    TQuorPascalCompiler compiler;
    for (auto _ : state) {
        const bool ok = compiler.Compile(script);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("compile failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size()));
}
BENCHMARK(BM_CompileDeclarations)->Arg(100)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
