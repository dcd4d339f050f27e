// TranslatedTest.cpp — programs run on the translated records, against results worked out from
// their bytes. Each program runs three times on one executor: the first run translates, the
// later ones run the same records, and the state left by one run sends the next one down other
// paths (the fast path or the general one). The result, the error with the position where
// reading the instruction's bytes reached it, and the globals that tell the effect are checked.
#include "ElementImages.h"
#include "ImageBuilder.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A namespace of its own: its type numbers (T) differ from the interpreter tests' ones, and a test
// program's files may be compiled together as one.
namespace kelvory::vm::translated_test {

namespace {

using test::Code;
using test::ImageBuilder;
using Calc = TCalcOperator;
using Cmp = TCompareOperator;

enum T : uint32_t { S32, U8, Str, Dbl, Ptr, Var, Rec };
// Globals: 0..3 S32, 4 String, 5 Record (S32, String), 6 Variant, 7 U8, 8 Double.
constexpr uint32_t GStr = 4, GRec = 5, GVar = 6, GU8 = 7, GDbl = 8;

std::string Describe(const TQoVariant* c, int depth = 0) {
    if (!c) return "nil";
    switch (c->base) {
    case TBaseType::S32: return std::to_string(c->s32);
    case TBaseType::U8: return "u" + std::to_string(c->u8);
    case TBaseType::Double: return "d" + std::to_string(c->dbl);
    case TBaseType::String: return "'" + std::string(QoString::ViewOf(c->str)) + "'";
    case TBaseType::Variant: return "v(" + Describe(c->inner, depth + 1) + ")";
    case TBaseType::Record: {
        std::string s = "(";
        for (uint32_t i = 0; i < ElementCount(c); ++i) s += Describe(c->list->Items()[i], depth + 1) + ";";
        return s + ")";
    }
    default: return "base" + std::to_string(static_cast<int>(c->base));
    }
}

struct Outcome {
    bool result;
    TExecStatus status;
    TRunError error;
    int lines;
    std::string globals;
    size_t stack;
    std::vector<std::string> globalTexts;
};

std::string ToString(const Outcome& o) {
    return std::string(o.result ? "ok" : "failed") + " status " + std::to_string(int(o.status)) + " error " +
           std::to_string(o.error.code) + " '" + o.error.param + "' proc " + std::to_string(o.error.procNo) + " pos " +
           std::to_string(o.error.pos) + " start " + std::to_string(o.error.startPos) + " lines " +
           std::to_string(o.lines) + " stack " + std::to_string(o.stack) + " globals " + o.globals;
}

// What one run must give: the error code (ErNoError: the run succeeds), where it was recorded and
// where its instruction starts, and the text of some globals (as Describe writes them).
struct Expected {
    uint8_t code = ErNoError;
    uint32_t pos = NoPos;
    uint32_t start = NoPos;
    std::vector<std::pair<int, std::string>> globals = {};
    TExecStatus status = TExecStatus::Loaded;
    uint32_t procNo = 0;
};

struct TranslatedCase {
    const char* name;
    std::function<void(ImageBuilder&)> procs; // adds the procedures; the first is the main one
    std::vector<Expected> runs; // one per run, or one for all three
    std::function<void(TQuorExec&)> setup = {};
};

Expected Fails(uint8_t code, uint32_t pos, uint32_t start, std::vector<std::pair<int, std::string>> globals = {},
               uint32_t procNo = 0) {
    return {code, pos, start, std::move(globals), TExecStatus::Loaded, procNo};
}
Expected Succeeds(std::vector<std::pair<int, std::string>> globals = {}) {
    return {ErNoError, NoPos, NoPos, std::move(globals)};
}
Expected Paused(std::vector<std::pair<int, std::string>> globals) {
    return {ErNoError, NoPos, NoPos, std::move(globals), TExecStatus::Paused};
}
std::vector<Expected> All(Expected e) { return {std::move(e)}; }

// [hook]: with a line callback, which sees every instruction on its own; without one, the
// loop runs fused pairs of records straight through.
std::vector<Outcome> RunThrice(const TranslatedCase& c, bool hook) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Type(TBaseType::String);
    b.Type(TBaseType::Double);
    b.Type(TBaseType::Pointer);
    b.Type(TBaseType::Variant);
    b.RecordType({S32, Str});
    for (int i = 0; i < 4; ++i) b.Global(S32);
    b.Global(Str);
    b.Global(Rec);
    b.Global(Var);
    b.Global(U8);
    b.Global(Dbl);
    c.procs(b);
    TQuorExec exec;
    EXPECT_TRUE(exec.LoadData(b.Build(0)));
    int lines = 0;
    if (hook) exec.SetOnRunLine([](TQuorExec&, void* n) { ++*static_cast<int*>(n); }, &lines);
    if (c.setup) c.setup(exec);
    std::vector<Outcome> out;
    for (int run = 0; run < 3; ++run) {
        lines = 0;
        Outcome o{exec.RunScript(), exec.Status(), exec.Error(), lines, {}, exec.Stack().size(), {}};
        for (PQoVariant g : exec.Globals()) {
            o.globals += Describe(g) + " ";
            o.globalTexts.push_back(Describe(g));
        }
        out.push_back(o);
    }
    return out;
}

// A loop of [n] rounds around [body] (g3 counts the rounds and is reset first).
Code Looped(const Code& body, int n = 3) {
    Code c;
    c.Assign().Var(3).ConstS32(S32, 0);
    const size_t top = c.Here();
    c.Compare(Cmp::Less).Var(GU8).Var(3).ConstS32(S32, n);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(GU8);
    Code d;
    for (char ch : c.Bytes() + body.Bytes()) d.U8(static_cast<uint8_t>(ch));
    d.Calc(Calc::Add).Var(3).ConstS32(S32, 1);
    const size_t back = d.Jump(TOpcode::OpGoto);
    d.PatchJump(back, top);
    d.Patch(exit, d.Here(), exit + 4 + 5);
    d.Ret();
    return d;
}

// for g0 := [start] to g2 do [body], in the shape the compiler gives a FOR loop: the test at the top,
// the body, then the test for the last round, the step and the jump back.
Code ForLoop(const Code& body, int32_t start = 1) {
    Code c;
    c.Assign().Var(0).ConstS32(S32, start);
    const size_t top = c.Here();
    c.Compare(Cmp::LessEqual).Var(GU8).Var(0).Var(2);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(GU8);
    for (char ch : body.Bytes()) c.U8(static_cast<uint8_t>(ch));
    c.Compare(Cmp::NotEqual).Var(GU8).Var(0).Var(2);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(GU8).Calc(Calc::Add).Var(0).ConstS32(S32, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), top);
    c.Patch(exit1, c.Here(), exit1 + 9);
    c.Patch(exit2, c.Here(), exit2 + 9);
    return c.Ret();
}

// Factorial of parameter 2 into the result behind parameter 1 (recursive).
Code Factorial() {
    Code c;
    c.PushType(U8).Compare(Cmp::LessEqual).Local(0).Param(2).ConstS32(S32, 1);
    c.Op(TOpcode::OpSetFlag).Local(0).U8(1);
    const size_t elseJump = c.Jump(TOpcode::OpGotoIfFlag);
    c.Assign().Param(1).ConstS32(S32, 1).Ret();
    c.PatchJump(elseJump, c.Here());
    c.PushType(S32).PushType(S32).Assign().Local(2).Param(2).Calc(Calc::Subtract).Local(2).ConstS32(S32, 1);
    c.PushType(Ptr).Op(TOpcode::OpSetPointer).Local(3).Local(1).Call(1).Pop().Pop();
    c.Assign().Param(1).Local(1).Calc(Calc::Multiply).Param(1).Param(2).Ret();
    return c;
}

// A function of one Integer as the compiler gives it: parameter 2 is n, parameter 1 points at the
// result. At n = 0 [bottom] runs (from byte 39) and returns; else the result is the call's for
// n - 1, through the same pointer, plus n. Calls of it run on value slots without cells.
Code Recursion(const Code& bottom, uint32_t self = 1) {
    Code c;
    c.PushType(U8).Compare(Cmp::Equal).Local(0).Param(2).ConstS32(S32, 0); // 0..26
    c.Op(TOpcode::OpSetFlag).Local(0).U8(1).Pop(); // 26..34: the flag when n <> 0
    const size_t down = c.Jump(TOpcode::OpGotoIfFlag); // 34..39
    for (char ch : bottom.Bytes()) c.U8(static_cast<uint8_t>(ch));
    c.Ret();
    c.PatchJump(down, c.Here());
    c.PushType(S32).Assign().Local(0).Param(2).Calc(Calc::Subtract).Local(0).ConstS32(S32, 1);
    c.PushType(Ptr).Op(TOpcode::OpSetPointer).Local(1).Param(1);
    c.Call(self).Pop().Pop();
    return c.Calc(Calc::Add).Param(1).Param(2).Ret();
}

// The main procedure: g1 := g1 + 3, then g0 := the function of g1.
Code CallRecursion() {
    // One instruction to a line.
    // clang-format off
    return Code().Calc(Calc::Add).Var(1).ConstS32(S32, 3)
        .PushType(S32).Assign().Local(0).Var(1)
        .PushType(Ptr).Op(TOpcode::OpSetPointer).Local(1).Var(0)
        .Call(1).Pop().Pop().Ret();
    // clang-format on
}

const TranslatedCase Cases[] = {
    {"integer loop", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Calc(Calc::Add).Var(0).Var(3).Calc(Calc::Mod).Var(0).ConstS32(S32, 7)
                           .Calc(Calc::Shl).Var(1).ConstS32(S32, 33).Calc(Calc::Add).Var(1).ConstS32(S32, 1), 100));
     }, All(Succeeds({{3, "100"}}))},
    {"division by zero in a later run", [](ImageBuilder& b) {
         // g2 := g2 + 1; g1 := 12 div (g2 - 2): the divisor is -1, 0, 1 in the three runs.
         b.Proc(Code().Calc(Calc::Add).Var(2).ConstS32(S32, 1)
                    .PushType(S32).Assign().Local(0).Var(2).Calc(Calc::Subtract).Local(0).ConstS32(S32, 2)
                    .Assign().Var(1).ConstS32(S32, 12).Calc(Calc::Divide).Var(1).Local(0).Pop().Ret());
     }, {Succeeds({{1, "-12"}, {2, "1"}}), Fails(ErDivideByZero, 75, 63, {{1, "12"}, {2, "2"}}), Succeeds({{1, "12"}, {2, "3"}})}},
    {"element index moves out of range", [](ImageBuilder& b) {
         // Field g2 - 1 of the record gets 7: field 0, then the text field, then no field.
         b.Proc(Code().Calc(Calc::Add).Var(2).ConstS32(S32, 1)
                    .PushType(S32).Assign().Local(0).Var(2).Calc(Calc::Subtract).Local(0).ConstS32(S32, 1)
                    .Assign().IndexedVar(GRec, FrameBaseVar + 1).ConstS32(S32, 7)
                    .Assign().Indexed(GRec, 1).ConstStr(Str, "x").Calc(Calc::Add).Indexed(GRec, 1).Indexed(GRec, 1)
                    .Pop().Ret());
     }, {Succeeds({{5, "(7;'xx';)"}}), Fails(ErTypeMismatch, 67, 48), Fails(erOutofRecordRange, 58, 48)}},
    {"pointer to a global", [](ImageBuilder& b) {
         b.Proc(Looped(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Var(0)
                           .Assign().Local(0).ConstS32(S32, 5).Calc(Calc::Add).Local(0).Var(3)
                           .Compare(Cmp::Equal).Var(GU8).Local(0).ConstS32(S32, 6)
                           .Op(TOpcode::OpSetPointer).Local(0).Local(0).Pop()));
     }, All(Succeeds({{0, "7"}, {3, "3"}}))},
    {"nil pointer destination", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Assign().Local(0).ConstS32(S32, 5).Pop().Ret());
     }, All(Fails(erNullPointerException, 11, 5))},
    {"nil pointer in a comparison continues", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Compare(Cmp::Equal).Var(GU8).Local(0).ConstS32(S32, 5)
                    .Calc(Calc::Add).Var(0).ConstS32(S32, 1).Pop().Ret());
     }, {Fails(erNullPointerException, 26, 5, {{0, "1"}}), Fails(erNullPointerException, 26, 5, {{0, "2"}}), Fails(erNullPointerException, 26, 5, {{0, "3"}})}},
    {"variant values", [](ImageBuilder& b) {
         b.Proc(Code().Compare(Cmp::Equal).Var(GU8).Var(GVar).ConstS32(S32, 5)
                    .Compare(Cmp::Less).Var(1).Var(GVar).ConstS32(S32, 5)
                    .Assign().Var(GVar).ConstS32(S32, 5).Calc(Calc::Add).Var(GVar).ConstS32(S32, 1)
                    .Compare(Cmp::Equal).Var(GU8).Var(GVar).ConstS32(S32, 6)
                    .Assign().Var(0).Var(GVar).Ret());
     }, {Fails(ErTypeMismatch, 42, 21, {{0, "6"}, {6, "v(6)"}, {7, "u1"}}), Succeeds({{0, "6"}, {7, "u1"}}), Succeeds({{0, "6"}, {7, "u1"}})}},
    {"Null variant in arithmetic", [](ImageBuilder& b) {
         b.Proc(Code().Calc(Calc::Add).Var(GVar).ConstS32(S32, 1).Ret());
     }, All(Fails(erNullVariantError, 7, 0))},
    {"texts", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Calc(Calc::Add).Var(GStr).ConstStr(Str, "ab")
                           .Compare(Cmp::Less).Var(GU8).Var(GStr).ConstStr(Str, "abb")
                           .Assign().Var(1).Var(GU8).Assign().Var(GRec).Var(GRec)
                           .Calc(Calc::Multiply).Var(GStr).ConstS32(S32, 2)));
     }, {Fails(ErTypeMismatch, 126, 110, {{4, "'ab'"}}), Fails(ErTypeMismatch, 126, 110, {{4, "'abab'"}}), Fails(ErTypeMismatch, 126, 110, {{4, "'ababab'"}})}},
    {"text into an integer", [](ImageBuilder& b) {
         b.Proc(Code().Assign().Var(0).ConstStr(Str, "A").Assign().Var(0).ConstStr(Str, "AB").Ret());
     }, All(Fails(ErTypeMismatch, 33, 16, {{0, "65"}}))},
    {"doubles", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Assign().Var(GDbl).ConstDouble(Dbl, 1.5).Calc(Calc::Multiply).Var(GDbl).Var(3)
                           .Calc(Calc::Add).Var(GDbl).ConstS32(S32, 1).Compare(Cmp::Less).Var(GU8).Var(GDbl).ConstDouble(Dbl, 3.0)
                           .Assign().Var(1).Var(GU8).Calc(Calc::Divide).Var(GDbl).Var(3)));
     }, All(Fails(ErDivideByZero, 141, 129, {{1, "1"}, {8, "d1.000000"}}))},
    {"jumps on truth and on a text", [](ImageBuilder& b) {
         Code c;
         c.Assign().Var(GU8).ConstU8(U8, 1);
         const size_t j1 = c.Jump(TOpcode::OpGotoIfTrue);
         c.Var(GU8).Assign().Var(0).ConstS32(S32, 99);
         c.Patch(j1, c.Here(), j1 + 9);
         const size_t j2 = c.Jump(TOpcode::OpGotoIfFalse);
         c.Var(GU8).Calc(Calc::Add).Var(1).ConstS32(S32, 1);
         c.Patch(j2, c.Here(), j2 + 9);
         const size_t j3 = c.Jump(TOpcode::OpGotoIfTrue);
         c.Var(GStr);
         c.Patch(j3, c.Here(), j3 + 9);
         c.Ret();
         b.Proc(c);
     }, {Fails(erInvalidType, 73, 63, {{0, "0"}, {1, "1"}}), Fails(erInvalidType, 73, 63, {{0, "0"}, {1, "2"}}), Fails(erInvalidType, 73, 63, {{0, "0"}, {1, "3"}})}},
    {"flag of a text", [](ImageBuilder& b) { b.Proc(Code().Op(TOpcode::OpSetFlag).Var(GStr).U8(0).Ret()); }, All(Fails(erInvalidType, 7, 0))},
    {"jump on a constant", [](ImageBuilder& b) {
         Code c;
         const size_t j = c.Jump(TOpcode::OpGotoIfTrue);
         c.ConstU8(U8, 1);
         c.Patch(j, c.Here(), c.Here());
         b.Proc(c.Ret());
     }, All(Fails(erInvalidOpcodeParameter, 11, 0))},
    {"recursion", [](ImageBuilder& b) {
         b.Proc(Code().Calc(Calc::Add).Var(1).ConstS32(S32, 3)
                    .PushType(S32).Assign().Local(0).Var(1)
                    .PushType(Ptr).Op(TOpcode::OpSetPointer).Local(1).Var(0)
                    .Call(1).Pop().Pop().Ret());
         b.Proc(Factorial());
     }, {Succeeds({{0, "6"}, {1, "3"}}), Succeeds({{0, "720"}, {1, "6"}}), Succeeds({{0, "362880"}, {1, "9"}})}},
    {"two pops with one cell on the stack", [](ImageBuilder& b) {
         b.Proc(Code().PushType(S32).Pop().Pop().Ret());
     }, All(Fails(erOutOfStackRange, 7, 6))},
    {"recursion to the stack limit", [](ImageBuilder& b) {
         b.Proc(Code().Call(1).Ret());
         b.Proc(Code().PushType(S32).Call(1).Ret());
     }, All(Fails(erOutOfStackRange, 10, 5, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(500); }},
    // A function's calls: the result pointer is pushed at odd heights and the return address at
    // even ones (the main procedure's pointer at 0), so the limit stops one or the other.
    {"function recursion to the stack limit at the result pointer", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Var(0).Call(1).Pop().Ret());
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Param(1).Call(1).Pop().Ret());
     }, All(Fails(erOutOfStackRange, 5, 0, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(500); }},
    {"function recursion to the stack limit at the return address", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Var(0).Call(1).Pop().Ret());
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Param(1).Call(1).Pop().Ret());
     }, All(Fails(erOutOfStackRange, 21, 16, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(501); }},
    // An argument worked out from a variable (n - 1) and an IF's test against a constant make
    // their cell, or stand for it, at the limit as the plain instructions would: each level
    // pushes its argument at an odd height and its return address at an even one.
    {"argument worked out at the stack limit", [](ImageBuilder& b) {
         b.Proc(Code().Call(1).Ret());
         b.Proc(Code().PushType(S32).Assign().Local(0).Var(1).Calc(Calc::Subtract).Local(0).ConstS32(S32, 1)
                    .Call(1).Ret());
     }, All(Fails(erOutOfStackRange, 5, 0, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(501); }},
    {"call behind an argument at the stack limit", [](ImageBuilder& b) {
         b.Proc(Code().Call(1).Ret());
         b.Proc(Code().PushType(S32).Assign().Local(0).Var(1).Calc(Calc::Subtract).Local(0).ConstS32(S32, 1)
                    .Call(1).Ret());
     }, All(Fails(erOutOfStackRange, 37, 32, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(500); }},
    {"test against a constant at the stack limit", [](ImageBuilder& b) {
         b.Proc(Code().Call(1).Ret());
         Code c;
         c.PushType(U8).Compare(Cmp::Less).Local(0).Var(1).ConstS32(S32, 5);
         c.Op(TOpcode::OpSetFlag).Local(0).U8(1).Pop();
         const size_t next = c.Jump(TOpcode::OpGotoIfFlag);
         c.PatchJump(next, c.Here());
         b.Proc(c.Call(1).Ret());
     }, All(Fails(erOutOfStackRange, 5, 0, {}, 1)), [](TQuorExec& exec) { exec.SetStackLimit(500); }},
    {"function call whose receiver is missing", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Local(5).Call(1).Pop().Ret());
         b.Proc(Code().Assign().Param(1).ConstS32(S32, 7).Ret());
     }, All(Fails(erOutOfStackRange, 16, 5))},
    {"function result written through the pointer", [](ImageBuilder& b) {
         b.Proc(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Var(2).Call(1).Pop().Ret());
         b.Proc(Code().Calc(Calc::Add).Var(1).ConstS32(S32, 1).Assign().Param(1).Var(1).Ret());
     }, {Succeeds({{1, "1"}, {2, "1"}}), Succeeds({{1, "2"}, {2, "2"}}), Succeeds({{1, "3"}, {2, "3"}})}},
    {"return to the end of the caller's code", [](ImageBuilder& b) {
         b.Proc(Code().Call(1));
         b.Proc(Code().Calc(Calc::Add).Var(1).ConstS32(S32, 1).Ret());
     }, {Fails(ErOutOfRange, 5, 5, {{1, "1"}}), Fails(ErOutOfRange, 5, 5, {{1, "2"}}), Fails(ErOutOfRange, 5, 5, {{1, "3"}})}},
    {"out of cells", [](ImageBuilder& b) {
         b.Proc(Looped(Code().PushType(S32).PushType(Rec).PushType(Var).Pop().Pop().Pop()));
     }, {Fails(erOutOfMemory, 61, 56), Succeeds({{3, "3"}}), Succeeds({{3, "3"}})}, [](TQuorExec& exec) { exec.Pool().FailAllocAfter(7); }},
    {"stop and pause from the line callback", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Calc(Calc::Add).Var(0).Var(3).PushType(S32).Pop(), 50));
     }, {Succeeds({{0, "15"}, {3, "5"}}), Paused({{0, "21"}, {3, "4"}}), Succeeds({{0, "1240"}, {3, "50"}})}, [](TQuorExec& exec) {
         // The 40th line stops the first run, the 30th pauses the second, which the third resumes.
         exec.SetOnRunLine([](TQuorExec& e, void*) {
             auto* n = static_cast<uintptr_t*>(e.UserData());
             ++*n;
             if (*n == 40) e.Stop();
             if (*n == 70) e.Pause();
         }, nullptr);
         static uintptr_t count;
         count = 0;
         exec.SetUserData(&count);
     }},
    {"unary operators", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Op(TOpcode::OpBooleanNot).Var(GU8).Op(TOpcode::OpMinus).Var(0)
                           .Op(TOpcode::OpIntegerNot).Var(1).Op(TOpcode::OpMinus).Var(GDbl)
                           .Op(TOpcode::OpBooleanNot).Var(2).Calc(Calc::Add).Var(2).ConstS32(S32, 2)
                           .Assign().Var(GVar).ConstS32(S32, 3).Op(TOpcode::OpMinus).Var(GVar)
                           .Op(TOpcode::OpIntegerNot).Var(GStr)));
     }, {Fails(ErTypeMismatch, 119, 113, {{1, "-1"}, {6, "v(-3)"}}), Fails(ErTypeMismatch, 119, 113, {{1, "0"}}), Fails(ErTypeMismatch, 119, 113, {{1, "-1"}})}},
    {"unary operator on a constant", [](ImageBuilder& b) { b.Proc(Code().Op(TOpcode::OpMinus).ConstS32(S32, 1).Ret()); }, All(Fails(erInvalidOpcodeParameter, 10, 0))},
    {"unary operator on a Null variant", [](ImageBuilder& b) { b.Proc(Code().Op(TOpcode::OpBooleanNot).Var(GVar).Ret()); }, All(Fails(erNullVariantError, 6, 0))},
    {"pushed values are copies", [](ImageBuilder& b) {
         b.Proc(Looped(Code().Op(TOpcode::OpPush).Var(0).Calc(Calc::Add).Local(0).ConstS32(S32, 5)
                           .Assign().Var(1).Local(0).Pop()
                           .Op(TOpcode::OpPush).ConstStr(Str, "ab").Calc(Calc::Add).Local(0).ConstStr(Str, "c")
                           .Calc(Calc::Add).Var(GStr).Local(0).Pop()
                           .Assign().Var(GVar).ConstStr(Str, "v").Op(TOpcode::OpPush).Var(GVar).Pop()
                           .Op(TOpcode::OpPush).Var(GRec).Assign().Var(GRec).Local(0).Pop()));
     }, {Succeeds({{0, "0"}, {1, "5"}, {4, "'abcabcabc'"}, {6, "v('v')"}}), Succeeds({{4, "'abcabcabcabcabcabc'"}}), Succeeds({{4, "'abcabcabcabcabcabcabcabcabc'"}})}},
    {"push of a Null variant", [](ImageBuilder& b) { b.Proc(Code().Op(TOpcode::OpPush).Var(GVar).Pop().Ret()); }, All(Fails(erNullVariantError, 6, 0))},
    {"pop of an empty stack", [](ImageBuilder& b) { b.Proc(Code().Pop().Ret()); }, All(Fails(erOutOfStackRange, 1, 0))},
    {"missing global", [](ImageBuilder& b) { b.Proc(Code().Calc(Calc::Add).Var(100).ConstS32(S32, 1).Ret()); }, All(Fails(erOutOfGlobalVarsRange, 7, 0))},
    {"missing stack slot", [](ImageBuilder& b) { b.Proc(Code().Assign().Var(0).Local(4).Ret()); }, All(Fails(erOutOfStackRange, 11, 0))},
    {"constant destination", [](ImageBuilder& b) { b.Proc(Code().Calc(Calc::Add).ConstS32(S32, 1).Var(0).Ret()); }, All(Fails(erInvalidOpcodeParameter, 11, 0))},
    {"bad operators", [](ImageBuilder& b) {
         b.Proc(Code().Compare(static_cast<Cmp>(6)).Var(GU8).Var(0).Var(1)
                    .Calc(static_cast<Calc>(10)).Var(0).ConstS32(S32, 1).Ret());
     }, All(Fails(erInvalidOpcodeParameter, 33, 17))},
    {"set pointer into a non-pointer", [](ImageBuilder& b) { b.Proc(Code().Op(TOpcode::OpSetPointer).Var(0).Var(1).Ret()); }, All(Fails(erInvalidOpcodeParameter, 6, 0))},
    {"call of a missing procedure", [](ImageBuilder& b) { b.Proc(Code().Call(9).Ret()); }, All(Fails(erOutOfProcRange, 5, 0))},
    {"push of an unknown type", [](ImageBuilder& b) { b.Proc(Code().PushType(99).Ret()); }, All(Fails(erInvalidType, 5, 0))},
    {"code cut off in an operand", [](ImageBuilder& b) { b.Proc(Code().Calc(Calc::Add).Var(0).ConstS32(S32, 1).Assign().Var(0).U8(1)); }, {Fails(ErOutOfRange, 23, 16, {{0, "1"}}), Fails(ErOutOfRange, 23, 16, {{0, "2"}}), Fails(ErOutOfRange, 23, 16, {{0, "3"}})}},
    {"fused pairs", [](ImageBuilder& b) {
         // The loop's test and step are pairs; in the body g0 := g3 * g3 is one, and so are the
         // comparisons with their branches: g1 counts the rounds with g8 = g3 >= 1.5, g2 the
         // rounds where the empty text equals '' (a comparison of texts, off the inline types).
         Code body;
         body.Assign().Var(0).Var(3).Calc(Calc::Multiply).Var(0).Var(3);
         body.Assign().Var(GDbl).Var(3).Compare(Cmp::Less).Var(GU8).Var(GDbl).ConstDouble(Dbl, 1.5);
         size_t j = body.Jump(TOpcode::OpGotoIfTrue);
         body.Var(GU8).Calc(Calc::Add).Var(1).ConstS32(S32, 1);
         body.Patch(j, body.Here(), j + 9);
         body.Compare(Cmp::Equal).Var(GU8).Var(GStr).ConstStr(Str, "");
         j = body.Jump(TOpcode::OpGotoIfFalse);
         body.Var(GU8).Calc(Calc::Add).Var(2).ConstS32(S32, 10);
         body.Patch(j, body.Here(), j + 9);
         b.Proc(Looped(body));
     }, {Succeeds({{0, "4"}, {1, "1"}, {2, "30"}, {3, "3"}, {7, "u0"}, {8, "d2.000000"}}), Succeeds({{1, "2"}, {2, "60"}}),
         Succeeds({{1, "3"}, {2, "90"}})}},
    {"jump to the second member of a pair", [](ImageBuilder& b) {
         // g1 := 1; g7 := 1; goto L; g7 := g0 = 0; L: if not g7 goto E; g1 := g1 + 1; E:
         // The comparison is skipped, so g7 stays true and g1 grows.
         Code c;
         c.Assign().Var(0).ConstS32(S32, 1).Assign().Var(GU8).ConstU8(U8, 1);
         const size_t toL = c.Jump(TOpcode::OpGoto);
         c.Compare(Cmp::Equal).Var(GU8).Var(0).ConstS32(S32, 0);
         c.PatchJump(toL, c.Here());
         const size_t toE = c.Jump(TOpcode::OpGotoIfFalse);
         c.Var(GU8).Calc(Calc::Add).Var(1).ConstS32(S32, 1);
         c.Patch(toE, c.Here(), toE + 9);
         b.Proc(c.Ret());
     }, {Succeeds({{1, "1"}, {7, "u1"}}), Succeeds({{1, "2"}}), Succeeds({{1, "3"}})}},
    {"FOR loop whose end value changes", [](ImageBuilder& b) {
         // g1 := 0; g2 := 5; for g0 := 1 to g2 do begin g1 := g1 + g0; g2 := g2 - 2 end:
         // the end value is read for every test: round 1 (g2 becomes 3), 1 <> 3, round 2
         // (g2 becomes 1), 2 <> 1, the step to 3, and the test at the top, 3 <= 1, ends it.
         Code c;
         c.Assign().Var(1).ConstS32(S32, 0).Assign().Var(2).ConstS32(S32, 5);
         const Code loop = ForLoop(Code().Calc(Calc::Add).Var(1).Var(0).Calc(Calc::Subtract).Var(2).ConstS32(S32, 2));
         for (char ch : loop.Bytes()) c.U8(static_cast<uint8_t>(ch));
         b.Proc(c);
     }, All(Succeeds({{0, "3"}, {1, "3"}, {2, "1"}, {7, "u0"}}))},
    {"FOR loop up to the largest Integer", [](ImageBuilder& b) {
         // for g0 := 2147483646 to 2147483647: two rounds, no step past the end.
         Code c;
         c.Assign().Var(1).ConstS32(S32, 0).Assign().Var(2).ConstS32(S32, 2147483647);
         const Code loop = ForLoop(Code().Calc(Calc::Add).Var(1).ConstS32(S32, 1), 2147483646);
         for (char ch : loop.Bytes()) c.U8(static_cast<uint8_t>(ch));
         b.Proc(c);
     }, All(Succeeds({{0, "2147483647"}, {1, "2"}}))},
    {"temporary of one expression, its divisor reaching zero", [](ImageBuilder& b) {
         // g2 := g2 + 1; g1 := g2 - 2; g0 := 12 div g1 + g2 through a temporary: the divisor is
         // -1, 0, 1 in the three runs. Offsets: PushType 43, Assign 48, div 63, add 75, Assign 87.
         b.Proc(Code().Calc(Calc::Add).Var(2).ConstS32(S32, 1)
                    .Assign().Var(1).Var(2).Calc(Calc::Subtract).Var(1).ConstS32(S32, 2)
                    .PushType(S32).Assign().Local(0).ConstS32(S32, 12).Calc(Calc::Divide).Local(0).Var(1)
                    .Calc(Calc::Add).Local(0).Var(2).Assign().Var(0).Local(0).Pop().Ret());
     }, {Succeeds({{0, "-11"}, {1, "-1"}, {2, "1"}}), Fails(ErDivideByZero, 75, 63, {{0, "-11"}, {1, "0"}, {2, "2"}}),
         Succeeds({{0, "15"}, {1, "1"}, {2, "3"}})}},
    {"nested temporaries, the inner divisor reaching zero", [](ImageBuilder& b) {
         // g2 := g2 + 1; g1 := g2 - 2; g0 := (g2 + 12 div g1) * 2: the divisor is -1, 0, 1 in
         // the three runs. Offsets: PushType 43, 59, Assign 48, 64, div 79, add 91, Pop 103,
         // mul 104, Assign 120, Pop 131.
         b.Proc(Code().Calc(Calc::Add).Var(2).ConstS32(S32, 1)
                    .Assign().Var(1).Var(2).Calc(Calc::Subtract).Var(1).ConstS32(S32, 2)
                    .PushType(S32).Assign().Local(0).Var(2)
                    .PushType(S32).Assign().Local(1).ConstS32(S32, 12).Calc(Calc::Divide).Local(1).Var(1)
                    .Calc(Calc::Add).Local(0).Local(1).Pop()
                    .Calc(Calc::Multiply).Local(0).ConstS32(S32, 2).Assign().Var(0).Local(0).Pop().Ret());
     }, {Succeeds({{0, "-22"}, {1, "-1"}, {2, "1"}}), Fails(ErDivideByZero, 91, 79, {{0, "-22"}, {1, "0"}, {2, "2"}}),
         Succeeds({{0, "30"}, {1, "1"}, {2, "3"}})}},
    {"nested temporaries with a value of another type", [](ImageBuilder& b) {
         // g1 := g1 + 1; g0 := (g7 + g1 * 3) - g1, with g7 a Byte (the members one by one), then
         // g2 := (g1 * g1 + g1) div 2, the common case.
         b.Proc(Code().Calc(Calc::Add).Var(1).ConstS32(S32, 1)
                    .PushType(S32).Assign().Local(0).Var(GU8)
                    .PushType(S32).Assign().Local(1).Var(1).Calc(Calc::Multiply).Local(1).ConstS32(S32, 3)
                    .Calc(Calc::Add).Local(0).Local(1).Pop().Calc(Calc::Subtract).Local(0).Var(1)
                    .Assign().Var(0).Local(0).Pop()
                    .PushType(S32).Assign().Local(0).Var(1)
                    .PushType(S32).Assign().Local(1).Var(1).Calc(Calc::Multiply).Local(1).Var(1)
                    .Calc(Calc::Add).Local(1).Var(1).Calc(Calc::Divide).Local(1).ConstS32(S32, 2)
                    .Assign().Var(2).Local(1).Pop().Pop().Ret());
     }, {Succeeds({{0, "2"}, {2, "1"}}), Succeeds({{0, "4"}, {2, "3"}}), Succeeds({{0, "6"}, {2, "6"}})}},
    {"nested Double temporaries into a comparison", [](ImageBuilder& b) {
         // g8 := 1.5; g7 := (g8 * g8 + g8 * 2 <= 5.25) and (g0 < 2); g0 := g0 + 1: 2.25 + 3 = 5.25
         // holds, and g0 < 2 in the first two runs.
         b.Proc(Code().Assign().Var(GDbl).ConstS32(S32, 3).Calc(Calc::Divide).Var(GDbl).ConstS32(S32, 2)
                    .Compare(Cmp::Less).Var(GU8).Var(0).ConstS32(S32, 2)
                    .PushType(U8).PushType(Dbl).Assign().Local(1).Var(GDbl).Calc(Calc::Multiply).Local(1).Var(GDbl)
                    .PushType(Dbl).Assign().Local(2).Var(GDbl).Calc(Calc::Multiply).Local(2).ConstS32(S32, 2)
                    .Calc(Calc::Add).Local(1).Local(2).Pop()
                    .Compare(Cmp::LessEqual).Local(0).Local(1).ConstDouble(Dbl, 5.25).Pop()
                    .Calc(Calc::And).Var(GU8).Local(0).Pop()
                    .Calc(Calc::Add).Var(0).ConstS32(S32, 1).Ret());
     }, {Succeeds({{0, "1"}, {GU8, "u1"}}), Succeeds({{0, "2"}, {GU8, "u1"}}), Succeeds({{0, "3"}, {GU8, "u0"}})}},
    {"temporary of Doubles added into a variable", [](ImageBuilder& b) {
         // g8 := 3; g8 := g8 + g8 * g8 through a temporary.
         b.Proc(Code().Assign().Var(GDbl).ConstS32(S32, 3)
                    .PushType(Dbl).Assign().Local(0).Var(GDbl).Calc(Calc::Multiply).Local(0).Var(GDbl)
                    .Calc(Calc::Add).Var(GDbl).Local(0).Pop().Ret());
     }, All(Succeeds({{GDbl, "d12.000000"}}))},
    {"temporary below the new cell", [](ImageBuilder& b) {
         // The members name the first of two new cells, not the one just pushed: g1 := g0 + 5.
         b.Proc(Code().Calc(Calc::Add).Var(0).ConstS32(S32, 1).PushType(S32)
                    .PushType(S32).Assign().Local(0).Var(0).Calc(Calc::Add).Local(0).ConstS32(S32, 5)
                    .Assign().Var(1).Local(0).Pop().Pop().Ret());
     }, {Succeeds({{0, "1"}, {1, "6"}}), Succeeds({{0, "2"}, {1, "7"}}), Succeeds({{0, "3"}, {1, "8"}})}},
    {"tests of IFs through a Boolean temporary", [](ImageBuilder& b) {
         // g0 := g0 + 1; if g0 < 2 then g1 := g1 + 10; if not (g8 < g0) then g2 := g2 + 1 (a Double
         // against an Integer: the members one by one).
         Code c;
         c.Calc(Calc::Add).Var(0).ConstS32(S32, 1);
         c.PushType(U8).Compare(Cmp::Less).Local(0).Var(0).ConstS32(S32, 2).Op(TOpcode::OpSetFlag).Local(0).U8(1).Pop();
         const size_t skip1 = c.Jump(TOpcode::OpGotoIfFlag);
         c.Calc(Calc::Add).Var(1).ConstS32(S32, 10);
         c.PatchJump(skip1, c.Here());
         c.PushType(U8).Compare(Cmp::Less).Local(0).Var(GDbl).Var(0).Op(TOpcode::OpSetFlag).Local(0).U8(0).Pop();
         const size_t skip2 = c.Jump(TOpcode::OpGotoIfFlag);
         c.Calc(Calc::Add).Var(2).ConstS32(S32, 1);
         c.PatchJump(skip2, c.Here());
         b.Proc(c.Ret());
     }, {Succeeds({{0, "1"}, {1, "10"}, {2, "0"}}), Succeeds({{0, "2"}, {1, "10"}, {2, "0"}}),
         Succeeds({{0, "3"}, {1, "10"}, {2, "0"}})}},
    {"jump past the end", [](ImageBuilder& b) {
         Code c;
         c.PatchJump(c.Jump(TOpcode::OpGoto), 105);
         b.Proc(c.Ret());
     }, All(Fails(ErOutOfRange, 105, 105))},
    {"jump into an operand", [](ImageBuilder& b) {
         // At 6 the bytes 00 | 00 00 00 00 01 read as OpAssign of global 0x01000000, which is missing.
         Code c;
         c.PatchJump(c.Jump(TOpcode::OpGoto), 6);
         b.Proc(c.Assign().Var(0).ConstS32(S32, 5).Ret());
     }, All(Fails(erOutOfGlobalVarsRange, 12, 6))},
    // Recursions on value slots, left to the records where they cannot go on: every level gets
    // its cells and the run goes on or fails exactly as it would have.
    {"recursion on values to its result", [](ImageBuilder& b) {
         b.Proc(CallRecursion());
         b.Proc(Recursion(Code().Assign().Param(1).ConstS32(S32, 100)));
     }, {Succeeds({{0, "106"}}), Succeeds({{0, "121"}}), Succeeds({{0, "145"}})}},
    {"division by zero at the bottom of a recursion on values", [](ImageBuilder& b) {
         // *p1 := 12 (39..54), then *p1 := *p1 div n (54..66) with n = 0.
         b.Proc(CallRecursion());
         b.Proc(Recursion(Code().Assign().Param(1).ConstS32(S32, 12).Calc(Calc::Divide).Param(1).Param(2)));
     }, All(Fails(ErDivideByZero, 66, 54, {{0, "12"}}, 1))},
    {"recursion on values that calls a procedure on cells", [](ImageBuilder& b) {
         // At the bottom procedure 2, which has a String local, gives 5 through the pointer.
         b.Proc(CallRecursion());
         b.Proc(Recursion(Code().PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Param(1).Call(2).Pop()));
         b.Proc(Code().PushType(Str).Assign().Param(1).ConstS32(S32, 5).Pop().Ret());
     }, {Succeeds({{0, "11"}}), Succeeds({{0, "26"}}), Succeeds({{0, "50"}})}},
    {"parameter changed on values before a call on cells", [](ImageBuilder& b) {
         // n := n - 1, then procedure 2 (a String local) gives 10 through the pointer, then
         // *p1 := *p1 + n: the records see the n the values left.
         b.Proc(CallRecursion());
         b.Proc(Code().Calc(Calc::Subtract).Param(2).ConstS32(S32, 1)
                    .PushType(Ptr).Op(TOpcode::OpSetPointer).Local(0).Param(1).Call(2).Pop()
                    .Calc(Calc::Add).Param(1).Param(2).Ret());
         b.Proc(Code().PushType(Str).Assign().Param(1).ConstS32(S32, 10).Pop().Ret());
     }, {Succeeds({{0, "12"}}), Succeeds({{0, "15"}}), Succeeds({{0, "18"}})}},
    {"result through a nil pointer", [](ImageBuilder& b) {
         // The reading of operand 1 (at 1) follows the pointer after its 5 bytes.
         b.Proc(Code().PushType(Ptr).Call(1).Pop().Ret());
         b.Proc(Code().Assign().Param(1).ConstS32(S32, 7).Ret());
     }, All(Fails(erNullPointerException, 6, 0, {}, 1))},
};

class TranslatedRecords : public testing::TestWithParam<TranslatedCase> {};

TEST_P(TranslatedRecords, GiveTheResultsOfTheirBytes) {
    const TranslatedCase& c = GetParam();
    for (const bool hook : {true, false}) {
        const std::vector<Outcome> outcomes = RunThrice(c, hook);
        ASSERT_EQ(outcomes.size(), 3u);
        for (size_t run = 0; run < outcomes.size(); ++run) {
            SCOPED_TRACE(std::string(hook ? "with" : "without") + " a line callback, run " + std::to_string(run + 1) +
                         ": " + ToString(outcomes[run]));
            const Expected& e = c.runs[c.runs.size() == 1 ? 0 : run];
            const Outcome& o = outcomes[run];
            EXPECT_EQ(o.result, e.code == ErNoError);
            EXPECT_EQ(int(o.status), int(e.status));
            EXPECT_EQ(int(o.error.code), int(e.code));
            EXPECT_EQ(o.error.pos, e.pos);
            EXPECT_EQ(o.error.startPos, e.start);
            if (e.code != ErNoError) {
                EXPECT_EQ(o.error.procNo, e.procNo);
            }
            EXPECT_EQ(o.stack, 0u);
            for (const auto& [index, text] : e.globals)
                EXPECT_EQ(o.globalTexts[size_t(index)], text) << "global " << index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Interpreter, TranslatedRecords, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TranslatedCase>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

TEST(JumpBudget, EndsAnEndlessLoopWithoutALineCallback) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    // g0 := g0 + 1; goto 0 — forever, but for the budget: the 100th jump, after the 100th
    // addition, stops the run.
    Code c;
    c.Calc(Calc::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), 0);
    b.Proc(c);
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(b.Build(0)));
    exec.SetJumpBudget(100);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    EXPECT_EQ(exec.GetVarNo(0)->s32, 100);
}

// A recursion on values that counts its levels through a pointer to g0, from n = 1000 down:
//   *p1 := *p1 + 1; if n = 0 then return; the call for n - 1 through the same pointer; return.
// The main procedure's call is the first jump and each level's call the next: budget B ends the
// run at the B-th call, before its level counts.
TEST(JumpBudget, EndsARecursionOnValuesAtTheSameCall) {
    for (const uint64_t budget : {2u, 3u, 10u, 500u})
        for (const bool hook : {false, true}) {
            SCOPED_TRACE(testing::Message() << budget << (hook ? " with" : " without") << " a line callback");
            ImageBuilder b;
            b.Type(TBaseType::S32);
            b.Type(TBaseType::U8);
            b.Type(TBaseType::Pointer);
            b.Global(0);
            // clang-format off
            b.Proc(Code().PushType(0).Assign().Local(0).ConstS32(0, 1000)
                       .PushType(2).Op(TOpcode::OpSetPointer).Local(1).Var(0)
                       .Call(1).Pop().Pop().Ret());
            // clang-format on
            Code c;
            c.Calc(Calc::Add).Param(1).ConstS32(0, 1);
            c.PushType(1).Compare(Cmp::Equal).Local(0).Param(2).ConstS32(0, 0);
            c.Op(TOpcode::OpSetFlag).Local(0).U8(0).Pop();
            const size_t end = c.Jump(TOpcode::OpGotoIfFlag);
            c.PushType(0).Assign().Local(0).Param(2).Calc(Calc::Subtract).Local(0).ConstS32(0, 1);
            c.PushType(2).Op(TOpcode::OpSetPointer).Local(1).Param(1).Call(1).Pop().Pop();
            c.PatchJump(end, c.Here());
            b.Proc(c.Ret());
            TQuorExec exec;
            ASSERT_TRUE(exec.LoadData(b.Build(0)));
            if (hook) exec.SetOnRunLine([](TQuorExec&, void*) {}, nullptr);
            exec.SetJumpBudget(budget);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
            EXPECT_EQ(exec.GetVarNo(0)->s32, int32_t(budget) - 1);
            EXPECT_EQ(exec.Stack().size(), 0u);
        }
}

TEST(JumpBudget, EndsAFusedForLoopAtTheSameJump) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    for (int i = 0; i < 3; ++i) b.Global(0);
    b.Global(1);
    // for g0 := 1 to 1000000 do g1 := g1 + g0; the 10th jump back, after ten rounds, stops it.
    Code c;
    c.Assign().Var(0).ConstS32(0, 1);
    const size_t top = c.Here();
    c.Compare(Cmp::LessEqual).Var(3).Var(0).ConstS32(0, 1000000);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(3).Calc(Calc::Add).Var(1).Var(0);
    c.Compare(Cmp::NotEqual).Var(3).Var(0).ConstS32(0, 1000000);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(3).Calc(Calc::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), top);
    c.Patch(exit1, c.Here(), exit1 + 9);
    c.Patch(exit2, c.Here(), exit2 + 9);
    b.Proc(c.Ret());
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(b.Build(0)));
    exec.SetJumpBudget(10);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    EXPECT_EQ(exec.GetVarNo(0)->s32, 11);
    EXPECT_EQ(exec.GetVarNo(1)->s32, 55);
}

// for g0 := 1 to 3 do g1 := t0 + t1 with t0 := g1, t1 := t0, t0 := t0 + 5, t1 := t1 * 2: the loop
// runs its rounds as Integer operations, where a temporary calculated from a copy of a value takes
// the value itself; neither copy here may be skipped, since the copy of t0 is read before t0 is
// calculated, and t0 changes before its copy t1 is. Each round makes g1 three times itself plus 5:
// 1, 8, 29, 92.
TEST(IntegerGroups, ACopiedTemporaryKeepsTheValueItWasCopiedWith) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    for (int i = 0; i < 3; ++i) b.Global(0);
    b.Global(1);
    Code c;
    c.Assign().Var(0).ConstS32(0, 1).Assign().Var(1).ConstS32(0, 1);
    const size_t top = c.Here();
    c.Compare(Cmp::LessEqual).Var(3).Var(0).ConstS32(0, 3);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(3);
    c.PushType(0).Assign().Local(0).Var(1).PushType(0).Assign().Local(1).Local(0);
    c.Calc(Calc::Add).Local(0).ConstS32(0, 5).Calc(Calc::Multiply).Local(1).ConstS32(0, 2);
    c.Calc(Calc::Add).Local(0).Local(1).Pop().Assign().Var(1).Local(0).Pop();
    c.Compare(Cmp::NotEqual).Var(3).Var(0).ConstS32(0, 3);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(3).Calc(Calc::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), top);
    c.Patch(exit1, c.Here(), exit1 + 9);
    c.Patch(exit2, c.Here(), exit2 + 9);
    b.Proc(c.Ret());
    TQuorExec exec;
    ASSERT_TRUE(exec.LoadData(b.Build(0)));
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
    EXPECT_EQ(exec.GetVarNo(1)->s32, 92);
}

// The scan of ElementScanImage (with READPOS behind it) over 100 zeros: without a budget it runs
// off the end of the array; with one, the jump back that ends it stops the run with the index at
// the budget. Over [1, 7] the loop's last jump is the branch out of it: a budget of 2 ends there,
// before READPOS; one of 3 does not.
int s_calls = 0;
bool CountCall(TQuorExec&, TQoProcRec&, TCellList&, TCellList&) {
    ++s_calls;
    return true;
}

TEST(JumpBudget, EndsAnElementScanAtTheSameJump) {
    struct Case {
        std::vector<int32_t> values;
        uint64_t budget;
        bool ok;
        int32_t index;
        int calls;
    };
    const Case cases[] = {
        {std::vector<int32_t>(100, 0), 10, true, 10, 0},
        {std::vector<int32_t>(100, 0), 1, true, 1, 0},
        {std::vector<int32_t>(100, 0), UINT64_MAX, false, 100, 0},
        {{1, 7}, 2, true, 1, 0},
        {{1, 7}, 3, true, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.values.size() << ' ' << k.budget);
        TQuorExec exec;
        exec.RegisterFunctionName("READPOS", CountCall, 0, 0);
        ASSERT_TRUE(exec.LoadData(test::ElementScanImage(true)));
        test::SetScannedArray(exec, k.values);
        exec.SetJumpBudget(k.budget);
        s_calls = 0;
        EXPECT_EQ(exec.RunScript(), k.ok);
        EXPECT_EQ(exec.ExceptionCode(), k.ok ? ErNoError : erOutofRecordRange);
        EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
        EXPECT_EQ(exec.GetVarNo(1)->s32, k.index);
        EXPECT_EQ(s_calls, k.calls);
    }
}

// The scan of ElementScanImage over [1, 7] ends in its rounds, without the loop's Boolean ever
// made: the fewest cells that run needs are all a run over [1, 2, 3] gets. That one runs off the
// end, goes back to the loop's start to report it, and finds no memory for the Boolean, as the
// loop's first member would have found: the index is still 0, as before the loop.
TEST(ElementScan, FailingAtTheLoopsBooleanLeavesTheIndexAsBeforeTheLoop) {
    auto run = [](const std::vector<int32_t>& values, int successes, TQuorExec& exec) {
        EXPECT_TRUE(exec.LoadData(test::ElementScanImage(false)));
        test::SetScannedArray(exec, values);
        exec.Pool().FailAllocAfter(successes);
        return exec.RunScript();
    };
    int cells = 0;
    for (;; ++cells) {
        ASSERT_LT(cells, 10);
        TQuorExec exec;
        if (run({1, 7}, cells, exec)) {
            EXPECT_EQ(exec.GetVarNo(1)->s32, 1);
            break;
        }
    }
    TQuorExec exec;
    EXPECT_FALSE(run({1, 2, 3}, cells, exec));
    EXPECT_EQ(exec.ExceptionCode(), erOutOfMemory);
    EXPECT_EQ(exec.GetVarNo(1)->s32, 0);
}

// ---- the inline type pairs against the general value operations --------------------------------

// One value operation on two globals, run as an instruction (inline pairs) and through the
// general routine on fresh cells; the destination's value and the error code must agree.
struct PairCase {
    TOpcode opcode; // OpCalc, OpCompare or OpAssign
    uint8_t op;
    TBaseType destBase;
    long double dest;
    TBaseType srcBase;
    long double src;
};

void SetValue(PQoVariant c, long double v) {
    switch (c->base) {
    case TBaseType::S32: c->s32 = static_cast<int32_t>(v); break;
    case TBaseType::U32: c->u32 = static_cast<uint32_t>(static_cast<int64_t>(v)); break;
    case TBaseType::U8: c->u8 = static_cast<uint8_t>(v); break;
    case TBaseType::Double: c->dbl = static_cast<double>(v); break;
    case TBaseType::Extended: c->SetExtended(v); break;
    default: break;
    }
}

std::string Bits(const TQoVariant* c) {
    std::string s;
    for (int i = 0; i < 10; ++i) s += std::to_string(c->bytes[i]) + ".";
    return s;
}

void CheckPair(const PairCase& c) {
    const TBaseType bases[] = {TBaseType::S32, TBaseType::U32, TBaseType::U8, TBaseType::Double, TBaseType::Extended};
    ImageBuilder b;
    for (TBaseType base : bases) b.Type(base);
    auto typeOf = [&](TBaseType base) {
        return uint32_t(std::find(std::begin(bases), std::end(bases), base) - std::begin(bases));
    };
    b.Global(typeOf(c.destBase));
    b.Global(typeOf(c.srcBase));
    b.Global(typeOf(TBaseType::U8)); // comparison result
    Code code;
    if (c.opcode == TOpcode::OpCompare)
        code.Op(c.opcode).U8(c.op).Var(2).Var(0).Var(1);
    else if (c.opcode == TOpcode::OpCalc)
        code.Op(c.opcode).U8(c.op).Var(0).Var(1);
    else
        code.Op(c.opcode).Var(0).Var(1);
    // Twice, so that the second execution runs decoded.
    code.Assign().Var(0).Var(0);
    b.Proc(code.Ret());
    const std::string image = b.Build(0);

    TQuorExec run;
    ASSERT_TRUE(run.LoadData(image));
    for (int round = 0; round < 2; ++round) {
        SetValue(run.GetVarNo(0), c.dest);
        SetValue(run.GetVarNo(1), c.src);
        PQoVariant r = run.GetVarNo(2);
        ASSERT_TRUE(r);
        r->u8 = 7;
        run.RunScript();
    }

    TQuorExec reference;
    ASSERT_TRUE(reference.LoadData(image));
    PQoVariant dest = reference.NewCell(typeOf(c.destBase));
    PQoVariant src = reference.NewCell(typeOf(c.srcBase));
    PQoVariant result = reference.NewCell(typeOf(TBaseType::U8));
    ASSERT_TRUE(dest && src && result);
    SetValue(dest, c.dest);
    SetValue(src, c.src);
    result->u8 = 7;
    if (c.opcode == TOpcode::OpCompare)
        reference.DoBooleanCalc(dest, src, result, c.op);
    else if (c.opcode == TOpcode::OpCalc)
        reference.DoCalc(dest, src, c.op);
    else
        reference.SetVariantValue(dest, src);

    EXPECT_EQ(run.ExceptionCode(), reference.ExceptionCode());
    EXPECT_EQ(Bits(run.GetVarNo(0)), Bits(dest));
    EXPECT_EQ(int(run.GetVarNo(2)->u8), int(result->u8));
    for (PQoVariant cell : {dest, src, result}) DisposeVariant(reference.Pool(), cell);
}

std::vector<PairCase> MakePairCases() {
    std::vector<PairCase> cases;
    const long double ints[] = {0, 1, -1, 7, -7, 2147483647.0L, -2147483648.0L, 33};
    for (uint8_t op = 0; op <= LastCalcOperator + 1; ++op)
        for (long double a : ints)
            for (long double b : ints) cases.push_back({TOpcode::OpCalc, op, TBaseType::S32, a, TBaseType::S32, b});
    const long double bytes[] = {0, 1, 2, 255};
    for (uint8_t op = 0; op <= LastCalcOperator; ++op)
        for (long double a : bytes)
            for (long double b : bytes) cases.push_back({TOpcode::OpCalc, op, TBaseType::U8, a, TBaseType::U8, b});
    const long double reals[] = {0.0L, 1.5L, -2.25L, 1e308L, 3.0L};
    for (uint8_t op = 0; op <= 4; ++op)
        for (long double a : reals)
            for (long double b : reals) {
                cases.push_back({TOpcode::OpCalc, op, TBaseType::Double, a, TBaseType::Double, b});
                cases.push_back({TOpcode::OpCalc, op, TBaseType::Double, a, TBaseType::Extended, b * 1e10L});
                cases.push_back({TOpcode::OpCalc, op, TBaseType::Double, a, TBaseType::S32, 7});
            }
    for (uint8_t op = 0; op <= LastCompareOperator + 1; ++op) {
        for (long double a : ints)
            for (long double b : ints) cases.push_back({TOpcode::OpCompare, op, TBaseType::S32, a, TBaseType::S32, b});
        for (long double a : reals)
            for (long double b : reals) {
                cases.push_back({TOpcode::OpCompare, op, TBaseType::Double, a, TBaseType::Double, b});
                cases.push_back({TOpcode::OpCompare, op, TBaseType::Extended, a, TBaseType::Double, b});
            }
    }
    for (long double a : ints) {
        cases.push_back({TOpcode::OpAssign, 0, TBaseType::S32, 5, TBaseType::U32, a});
        cases.push_back({TOpcode::OpAssign, 0, TBaseType::U32, 5, TBaseType::S32, a});
        cases.push_back({TOpcode::OpAssign, 0, TBaseType::U8, 5, TBaseType::U8, a});
    }
    for (long double a : reals) {
        cases.push_back({TOpcode::OpAssign, 0, TBaseType::Double, 5, TBaseType::Double, a});
        cases.push_back({TOpcode::OpAssign, 0, TBaseType::Double, 5, TBaseType::Extended, a * 1e300L});
    }
    return cases;
}

// One test over the whole table (some two thousand rows), each row traced.
TEST(InlinePairs, AgreeWithTheGeneralRoutine) {
    for (const PairCase& c : MakePairCases()) {
        SCOPED_TRACE("opcode " + std::to_string(int(c.opcode)) + " op " + std::to_string(c.op) + " dest base " +
                     std::to_string(int(c.destBase)) + " = " + std::to_string(double(c.dest)) + ", src base " +
                     std::to_string(int(c.srcBase)) + " = " + std::to_string(double(c.src)));
        CheckPair(c);
    }
}

} // namespace
} // namespace kelvory::vm::translated_test
