// AttentionTest.cpp — a host's attention at an interval (SetOnAttention) instead of a line event
// per instruction: endless loops of jumps and of calls reach the handler and stop there, under
// the plain and the debugging executor; the jump budget ends a run at the same jump with or
// without a handler; a handler that turns itself off, one whose interval has not passed, one that
// runs a script procedure in between and one that throws.
#include "ImageBuilder.h"

#include "vm/DebugExec.h"
#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace kelvory::vm {

namespace {

using test::Code;
using test::ImageBuilder;
using Calc = TCalcOperator;
using namespace std::chrono_literals;

// Globals: g0 counts the rounds of the main loop, g1 the runs of procedure 1.
// Procedure 0 (main): g0 := g0 + 1; [call 1;] goto 0 — forever.
// Procedure 1: g1 := g1 + 1; return.
std::string EndlessLoop(bool calls) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.Global(0);
    Code main;
    main.Calc(Calc::Add).Var(0).ConstS32(0, 1);
    if (calls) main.Call(1);
    main.PatchJump(main.Jump(TOpcode::OpGoto), 0);
    b.Proc(main);
    b.Proc(Code().Calc(Calc::Add).Var(1).ConstS32(0, 1).Ret());
    return b.Build(0);
}

std::unique_ptr<TQuorExec> MakeExec(bool debugger) {
    if (debugger) return std::make_unique<TQuorDebugExec>();
    return std::make_unique<TQuorExec>();
}

// What a handler does on each of its calls.
struct THandler {
    int calls = 0;
    std::function<void(TQuorExec&, int call)> act;
    static void Call(TQuorExec& exec, void* context) {
        auto* self = static_cast<THandler*>(context);
        ++self->calls;
        if (self->act) self->act(exec, self->calls);
    }
};

} // namespace

TEST(AttentionInterval, EndlessLoopsReachTheHandlerWhichStopsThem) {
    struct Case {
        const char* name;
        bool debugger;
        bool calls;
    };
    for (const Case& k : {Case{"plain, jumps", false, false}, Case{"plain, calls", false, true},
                          Case{"debugger, jumps", true, false}, Case{"debugger, calls", true, true}}) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TQuorExec> exec = MakeExec(k.debugger);
        ASSERT_TRUE(exec->LoadData(EndlessLoop(k.calls)));
        THandler handler;
        handler.act = [](TQuorExec& e, int call) {
            if (call == 3) e.Stop();
        };
        exec->SetOnAttention(&THandler::Call, &handler, 0ms);
        // A stop is no error; the program is loaded again and its stack is empty.
        EXPECT_TRUE(exec->RunScript());
        EXPECT_EQ(handler.calls, 3);
        EXPECT_EQ(exec->Status(), TExecStatus::Loaded);
        EXPECT_EQ(exec->Stack().size(), 0u);
        EXPECT_GT(exec->GetVarNo(0)->s32, 0);
        // Each round calls procedure 1 once, and the handler comes only between two instructions:
        // between the round's addition and its call at the most.
        if (k.calls) {
            EXPECT_LE(exec->GetVarNo(0)->s32 - exec->GetVarNo(1)->s32, 1);
        }
        // The next run starts afresh and reaches the handler again.
        handler.calls = 0;
        EXPECT_TRUE(exec->RunScript());
        EXPECT_EQ(handler.calls, 3);
    }
}

// The budget counts the same jumps whether the loop looks at the clock in between or not: a run
// of B jumps adds B times (the B-th jump stops it after its round's addition).
TEST(AttentionInterval, TheJumpBudgetEndsTheRunAtTheSameJump) {
    for (const uint64_t budget : {1u, 100u, 5000u, 300000u})
        for (const bool attention : {false, true}) {
            SCOPED_TRACE(testing::Message() << budget << (attention ? " with" : " without") << " attention");
            TQuorExec exec;
            ASSERT_TRUE(exec.LoadData(EndlessLoop(false)));
            THandler handler;
            if (attention) exec.SetOnAttention(&THandler::Call, &handler, 0ms);
            exec.SetJumpBudget(budget);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(exec.GetVarNo(0)->s32, int32_t(budget));
            // The first look comes only after about a thousand jumps.
            if (budget >= 300000u && attention) {
                EXPECT_GT(handler.calls, 0);
            }
        }
}

TEST(AttentionInterval, AHandlerThatTurnsItselfOffIsNotCalledAgain) {
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(EndlessLoop(false)));
    THandler handler;
    handler.act = [](TQuorExec& e, int) { e.SetOnAttention(nullptr, nullptr, 0ms); };
    exec.SetOnAttention(&THandler::Call, &handler, 0ms);
    exec.SetJumpBudget(2000000);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(handler.calls, 1);
    // The rest of the budget was counted on without looks at the clock.
    EXPECT_EQ(exec.GetVarNo(0)->s32, 2000000);
}

TEST(AttentionInterval, NoCallBeforeTheIntervalHasPassed) {
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(EndlessLoop(false)));
    THandler handler;
    exec.SetOnAttention(&THandler::Call, &handler, std::chrono::hours(1));
    exec.SetJumpBudget(2000000);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(handler.calls, 0);
    EXPECT_EQ(exec.GetVarNo(0)->s32, 2000000);
}

// Between two instructions the host may process messages whose handlers run script procedures
// on the same executor; the interrupted run then goes on where it was.
TEST(AttentionInterval, TheHandlerMayRunAScriptProcedure) {
    for (const bool debugger : {false, true}) {
        SCOPED_TRACE(debugger ? "debugger" : "plain");
        std::unique_ptr<TQuorExec> exec = MakeExec(debugger);
        ASSERT_TRUE(exec->LoadData(EndlessLoop(false)));
        THandler handler;
        handler.act = [](TQuorExec& e, int call) {
            EXPECT_TRUE(e.RunProc({}, 1));
            if (call == 4) e.Stop();
        };
        exec->SetOnAttention(&THandler::Call, &handler, 0ms);
        EXPECT_TRUE(exec->RunScript());
        EXPECT_EQ(handler.calls, 4);
        EXPECT_EQ(exec->GetVarNo(1)->s32, 4);
        EXPECT_EQ(exec->Stack().size(), 0u);
        EXPECT_EQ(exec->Status(), TExecStatus::Loaded);
    }
}

// An exception from the host's handler ends the run as an error with its text; none escapes.
TEST(AttentionInterval, AnExceptionFromTheHandlerEndsTheRunWithItsText) {
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(EndlessLoop(true)));
    THandler handler;
    handler.act = [](TQuorExec&, int) { throw std::runtime_error("host failed"); };
    exec.SetOnAttention(&THandler::Call, &handler, 0ms);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(exec.ExceptionParam(), "host failed");
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
}

} // namespace kelvory::vm
