// vm_bench.cpp — timings of the interpreter loop on hand-assembled programs: an integer loop with
// mod and a temporary per step, recursive calls, and string building through a native function.
#include "ImageBuilder.h"

#include "vm/DebugExec.h"
#include "vm/StdLib.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvory;
using namespace kelvory::vm;
using test::Code;
using test::ImageBuilder;

// Type numbers given in the order AddTypes registers them, so S32 is 0, U8 is 1, Ptr is 2 and Str
// is 3; the two lists must stay in step.
enum Ty : uint32_t { S32, U8, Ptr, Str };

// The order of these calls fixes each type's number, which must match the Ty enum above.
void AddTypes(ImageBuilder& b) {
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Type(TBaseType::Pointer);
    b.Type(TBaseType::String);
}

// i := 0; s := 0; while i < n do begin s := s + i mod 7; i := i + 1 end
std::string LoopImage(int32_t n) {
    ImageBuilder b;
    AddTypes(b);
    // Var(0) is i, Var(1) is s and Var(2) holds the comparison that ends the loop.
    b.Global(S32); // i
    b.Global(S32); // s
    b.Global(U8); // comparison result
    Code c;
    c.Assign().Var(0).ConstS32(S32, 0).Assign().Var(1).ConstS32(S32, 0);
    const size_t top = c.Here();
    // Compare writes i < n into Var(2), and the flag set from it decides the OpGotoIfFlag below;
    // that jump's target is patched at the end, once the loop's end is known.
    c.Compare(TCompareOperator::Less).Var(2).Var(0).ConstS32(S32, n);
    c.Op(TOpcode::OpSetFlag).Var(2).U8(1);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFlag);
    // A pushed S32 becomes Local(0), a temporary for one step: it takes i, then i mod 7 in place,
    // then is added to s, and the Pop removes it so the stack is the same height at every step.
    c.PushType(S32)
        .Assign()
        .Local(0)
        .Var(0)
        .Calc(TCalcOperator::Mod)
        .Local(0)
        .ConstS32(S32, 7)
        .Calc(TCalcOperator::Add)
        .Var(1)
        .Local(0)
        .Pop();
    c.Calc(TCalcOperator::Add).Var(0).ConstS32(S32, 1);
    const size_t back = c.Jump(TOpcode::OpGoto);
    // The backward goto returns to the test at top; the exit jump lands on Ret just after it.
    c.PatchJump(back, top);
    c.PatchJump(exit, c.Here());
    c.Ret();
    b.Proc(c);
    return b.Build(0);
}

// function Fib(N): if N < 2 then result := N else result := Fib(N - 1) + Fib(N - 2)
std::string FibImage(int32_t n) {
    ImageBuilder b;
    AddTypes(b);
    // Var(0) receives Fib(n); proc 0 pushes n and a pointer to Var(0), then calls proc 1, the
    // function built below.
    b.Global(S32);
    b.Proc(Code()
               .PushType(S32)
               .Assign()
               .Local(0)
               .ConstS32(S32, n)
               .PushType(Ptr)
               .Op(TOpcode::OpSetPointer)
               .Local(1)
               .Var(0)
               .Call(1)
               .Pop()
               .Pop()
               .Ret());
    Code f;
    // Param(1) is the last value the caller pushed (the result pointer) and Param(2) is N;
    // Local(0) holds N < 2.
    f.PushType(U8).Compare(TCompareOperator::Less).Local(0).Param(2).ConstS32(S32, 2);
    f.Op(TOpcode::OpSetFlag).Local(0).U8(1);
    const size_t elseJump = f.Jump(TOpcode::OpGotoIfFlag);
    // Base case: the result is N itself.
    f.Assign().Param(1).Param(2).Ret();
    f.PatchJump(elseJump, f.Here());
    for (int k = 1; k <= 2; ++k) {
        // For each k, three locals are pushed: Local(1) takes the call's result, Local(2) is N - k
        // and Local(3) points at Local(1); after the call, the last two are popped.
        f.PushType(S32) // local 1 / 1: the call's result
            .PushType(S32)
            .Assign()
            .Local(2)
            .Param(2) // local 2: N - k
            .Calc(TCalcOperator::Subtract)
            .Local(2)
            .ConstS32(S32, k)
            .PushType(Ptr)
            .Op(TOpcode::OpSetPointer)
            .Local(3)
            .Local(1)
            .Call(1)
            .Pop()
            .Pop();
        // The first call's result is stored and the second's added, so the result is Fib(N - 1) +
        // Fib(N - 2) once both have returned.
        if (k == 1)
            f.Assign().Param(1).Local(1);
        else
            f.Calc(TCalcOperator::Add).Param(1).Local(1);
        f.Pop();
    }
    f.Ret();
    b.Proc(f);
    // For n = 25 this makes 2 * Fib(26) - 1 = 2 * 121393 - 1 = 242785 calls of proc 1, the steps
    // figure in BM_RecursiveFib25.
    return b.Build(0);
}

// for i := 1 to n do s := s + IntToStr(i), through the standard library
std::string StringImage(int32_t n) {
    ImageBuilder b;
    AddTypes(b);
    b.Global(S32);
    b.Global(Str);
    b.Global(U8);
    Code c;
    c.Assign().Var(0).ConstS32(S32, 0);
    const size_t top = c.Here();
    // i runs from 0 while i < n, so there are n steps, each appending IntToStr(i) to s.
    c.Compare(TCompareOperator::Less).Var(2).Var(0).ConstS32(S32, n);
    c.Op(TOpcode::OpSetFlag).Var(2).U8(1);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFlag);
    // Local(0) takes the string result, Local(1) is i and Local(2) points at Local(0); Call(1)
    // names the external added below.
    c.PushType(Str)
        .PushType(S32)
        .Assign()
        .Local(1)
        .Var(0)
        .PushType(Ptr)
        .Op(TOpcode::OpSetPointer)
        .Local(2)
        .Local(0)
        .Call(1)
        .Pop()
        .Pop()
        .Calc(TCalcOperator::Add)
        .Var(1)
        .Local(0)
        .Pop();
    c.Calc(TCalcOperator::Add).Var(0).ConstS32(S32, 1);
    const size_t back = c.Jump(TOpcode::OpGoto);
    c.PatchJump(back, top);
    c.PatchJump(exit, c.Here());
    c.Ret();
    b.Proc(c);
    // Added after the one Proc, so it is proc number 1, the number the Call above uses.
    b.External("INTTOSTR");
    return b.Build(0);
}

template<typename Exec>
void Run(benchmark::State& state, const std::string& image, int64_t steps, bool withHook) {
    Exec exec;
    // The standard library is registered before LoadData, in the order the image's external
    // INTTOSTR needs.
    RegisterStandardLibrary_R(exec);
    // An empty line callback, so the figure shows only the cost of calling it.
    if (withHook) exec.SetOnRunLine([](TQuorExec&, void*) {}, nullptr);
    if (!exec.LoadData(image)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        if (!exec.RunScript()) state.SkipWithError("run failed");
    }
    // Items are the script's steps, so rates are per loop step or call: 1,000,000 per iteration
    // for the integer loop.
    state.SetItemsProcessed(state.iterations() * steps);
}

void BM_IntegerLoop(benchmark::State& state) { Run<TQuorExec>(state, LoopImage(1000000), 1000000, false); }
void BM_IntegerLoopWithLineHook(benchmark::State& state) { Run<TQuorExec>(state, LoopImage(1000000), 1000000, true); }
void BM_IntegerLoopDebugExec(benchmark::State& state) {
    Run<TQuorDebugExec>(state, LoopImage(1000000), 1000000, false);
}
void BM_RecursiveFib25(benchmark::State& state) { Run<TQuorExec>(state, FibImage(25), 242785, false); }
void BM_IntToStrConcat(benchmark::State& state) { Run<TQuorExec>(state, StringImage(100000), 100000, false); }

BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoopWithLineHook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegerLoopDebugExec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecursiveFib25)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntToStrConcat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
