// hostunits_bench.cpp — what every run of a console script pays for its host units: declaring
// Std, Classes, Graphics, Controls, StdCtrls, ExtCtrls and Forms to a compiler (inside the compile
// of an empty script), and registering their run-time halves on a fresh importer.
#include "ScriptHost.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "vm/ClassRuntime.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvory;

void DeclareForOneCompile(benchmark::State& state) {
    for (auto _ : state) {
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = [](compiler::TQuorPascalCompiler& sender, const std::string&) {
            scripts::DeclareHostUnits(*compiler::TQuorCompileTimeClassesImporter::Create(
                sender, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes));
            return true;
        };
        benchmark::DoNotOptimize(compiler.Compile("application Empty;\nstart\nstop.\n"));
    }
}
BENCHMARK(DeclareForOneCompile)->Unit(benchmark::kMicrosecond);

void CompileWithoutUnits(benchmark::State& state) {
    for (auto _ : state) {
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = [](compiler::TQuorPascalCompiler&, const std::string&) { return true; };
        benchmark::DoNotOptimize(compiler.Compile("application Empty;\nstart\nstop.\n"));
    }
}
BENCHMARK(CompileWithoutUnits)->Unit(benchmark::kMicrosecond);

void RegisterForOneLoad(benchmark::State& state) {
    for (auto _ : state) {
        vm::TQuorRuntimeClassImporter importer;
        scripts::RegisterHostUnits(importer);
        benchmark::DoNotOptimize(importer.Classes().size());
    }
}
BENCHMARK(RegisterForOneLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
