// InterpreterTest.cpp — running hand-assembled programs: instructions, calls, TRY frames, errors,
// nested runs and the run states.
#include "ImageBuilder.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>

namespace kelvory::vm {
namespace {

using test::Code;
using test::ImageBuilder;
using Calc = TCalcOperator;
using Cmp = TCompareOperator;
using Part = TTryPart;

// Every program uses the same type table; the numbers are fixed here.
enum T : uint32_t { S32, U8, Str, Dbl, Ptr, S64, Var, ArrS32, Rec, Ext, U32, WStr };

// Fixture that gives every test one ImageBuilder with the type table of enum T and eight globals.
// A test adds procedures to b, calls Load, runs exec and reads the globals back. The Type calls
// must stay in the order of the enum, because each T value is used as the number of the type added
// at that position.
class Program : public testing::Test {
protected:
    Program() {
        b.Type(TBaseType::S32);
        b.Type(TBaseType::U8);
        b.Type(TBaseType::String);
        b.Type(TBaseType::Double);
        b.Type(TBaseType::Pointer);
        b.Type(TBaseType::S64);
        b.Type(TBaseType::Variant);
        // The array and record types refer to S32 and Str by number, so they rely on the base
        // types above keeping their places.
        b.ArrayType(S32);
        b.RecordType({S32, Str});
        b.Type(TBaseType::Extended);
        b.Type(TBaseType::U32);
        b.Type(TBaseType::WideString);
        // g7 is the U8 global that the tests use as a boolean for comparisons and SetFlag.
        for (int i = 0; i < 4; ++i) b.Global(S32); // globals 0..3: S32
        b.Global(Str); // global 4
        b.Global(Rec); // global 5
        b.Global(Var); // global 6
        b.Global(U8); // global 7
    }
    // Loads the program whose main procedure is [main]; the other procedures were added before.
    void Load(uint32_t main = 0) {
        // An ASSERT in a void helper ends only this helper, not the calling test, so the tests
        // that follow Load run on even after a failed load and report further failures.
        ASSERT_TRUE(exec.LoadData(b.Build(main))) << TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam());
    }
    // G reads the s32 field without looking at the cell's type, so it only gives a meaningful
    // value for the S32 globals g0..g3.
    int32_t G(uint32_t n) { return exec.GetVarNo(n)->s32; }
    // Text copies the string held by global n's cell into a std::string, so the result outlives
    // the cell.
    std::string Text(uint32_t n) { return std::string(QoString::ViewOf(exec.GetVarNo(n)->str)); }
    // Error gives the message for the current error code and parameter, and is used as the failure
    // text of EXPECT/ASSERT calls.
    std::string Error() { return TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()); }
    // ExpectCleanEnd checks that the run left status Loaded, an empty stack and no extra cells.
    // The 11 cells are the four S32 globals, the string, the record and its two field cells, the
    // variant and its inner cell, and the U8: 4 + 1 + 3 + 2 + 1 = 11.
    void ExpectCleanEnd() {
        EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
        EXPECT_TRUE(exec.Stack().empty());
        // Only the globals (and their inner cells) and the decoded constants remain.
        EXPECT_EQ(exec.Pool().UsedCells() - exec.ConstantCellCount(), 11u);
    }

    // b collects types, globals and procedures until Load builds the image and hands it to exec.
    ImageBuilder b;
    TQuorExec exec;
};

// An error left over from before the run must not survive it: RunScript resets the code, procedure
// number, positions and parameter, and an empty main returns true at once.
TEST_F(Program, EmptyMainEndsAtOnceWithClearedErrorFields) {
    b.Proc(Code().Ret());
    Load();
    // Plants an error so that the checks below show the run cleared it.
    exec.CMD_Err2(ErInternalError, "old");
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
    EXPECT_EQ(exec.ExceptionProcNo(), NoPos);
    EXPECT_EQ(exec.ExceptionPos(), NoPos);
    EXPECT_EQ(exec.ExceptionParam(), "");
    ExpectCleanEnd();
}

// With no LoadData call there is no program, so RunScript returns false and the status stays
// NotLoaded.
TEST_F(Program, RunScriptRefusesWhenNothingIsLoaded) {
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.Status(), TExecStatus::NotLoaded);
}

// Each Calc writes its result back into its first operand, so the globals are read after the run
// to see the width each cell wraps at.
TEST_F(Program, ArithmeticOnGlobalsWrapsAtTheCellWidth) {
    b.Proc(Code()
               .Assign()
               .Var(0)
               .ConstS32(S32, 10)
               .Calc(Calc::Add)
               .Var(0)
               .ConstS32(S32, 5)
               .Calc(Calc::Multiply)
               .Var(0)
               .ConstS32(S32, 3)
               .Assign()
               .Var(7)
               .ConstS32(S32, 250)
               .Calc(Calc::Add)
               .Var(7)
               .ConstS32(S32, 10)
               .Assign()
               .Var(1)
               .ConstS32(S32, INT32_MIN)
               .Calc(Calc::Divide)
               .Var(1)
               .ConstS32(S32, -1)
               .Assign()
               .Var(4)
               .ConstStr(Str, "ab")
               .Calc(Calc::Add)
               .Var(4)
               .ConstStr(Str, "cd")
               .Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    // g0 := 10, then 10 + 5 = 15, then 15 * 3 = 45.
    EXPECT_EQ(G(0), 45);
    // g7 is a U8: 250 + 10 = 260, which is stored as 260 - 256 = 4.
    EXPECT_EQ(exec.GetVarNo(7)->u8, 4);
    // INT32_MIN / -1 has no S32 result; it wraps back to INT32_MIN instead of raising an error.
    EXPECT_EQ(G(1), INT32_MIN);
    EXPECT_EQ(Text(4), "abcd");
    ExpectCleanEnd();
    // Clear unloads the program, so after it the pool must hold no cells at all.
    exec.Clear();
    EXPECT_EQ(exec.Pool().UsedCells(), 0u); // constants and globals go with the program
}

// Each pass pushes the string constant as a new stack cell, copies it into g4 and pops it, then
// counts the pass in g0.
TEST_F(Program, PushedConstantIsACopyEveryTime) {
    Code c;
    const size_t top = c.Here();
    c.Op(TOpcode::OpPush).ConstStr(Str, "k").Assign().Var(4).Local(0).Pop();
    c.Calc(Calc::Add).Var(0).ConstS32(S32, 1);
    c.Compare(Cmp::Less).Var(7).Var(0).ConstS32(S32, 3);
    // Mode 0 sets the flag while g7 is non-zero, that is while g0 < 3, so GotoIfFlag jumps back to
    // top after passes 1 and 2 and falls through at 3.
    c.Op(TOpcode::OpSetFlag).Var(7).U8(0);
    const size_t back = c.Jump(TOpcode::OpGotoIfFlag);
    c.PatchJump(back, top);
    c.Ret();
    b.Proc(c);
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 3);
    // g4 still reads "k" after three push and pop passes, and the cell count is unchanged, so
    // popping a pushed cell never touches the decoded constant.
    EXPECT_EQ(Text(4), "k");
    ExpectCleanEnd();
}

TEST_F(Program, DivisionByZeroStopsTheRunAtTheInstruction) {
    // Assign: 1 + 5 + 9 = 15 bytes; Calc: 1 + 1 + 5 + 9 = 16 bytes.
    b.Proc(Code()
               .Assign()
               .Var(0)
               .ConstS32(S32, 1)
               .Calc(Calc::Divide)
               .Var(0)
               .ConstS32(S32, 0)
               .Assign()
               .Var(1)
               .ConstS32(S32, 9)
               .Ret());
    Load();
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
    EXPECT_EQ(Error(), "divide by Zero");
    EXPECT_EQ(exec.ExceptionProcNo(), 0u);
    // 31 = 15 + 16 is the offset just past the failing Calc, and the start position 15 is where
    // that Calc began, right after the first Assign.
    EXPECT_EQ(exec.ExceptionPos(), 31u);
    EXPECT_EQ(exec.ExceptionStartPos(), 15u);
    // The run stops at the failing Calc, so the Assign behind it never writes g1.
    EXPECT_EQ(G(1), 0);
    ExpectCleanEnd();
}

// if not ((g0 < 5) or (g0 > 7)) then ..., the IF's flag set in either mode: g1 := 1 where the
// jump does not go, past it. IfZero jumps where the negation is false, so where the test holds
// (0 and 9), IfNonZero where it does not (6).
TEST_F(Program, NegatedCompoundTestSetsTheFlagInEitherMode) {
    // One row per run: the SetFlag mode, the value given to g0, and the g1 expected afterwards.
    struct Case {
        TSetFlagMode mode;
        int32_t g0, g1;
    };
    const Case cases[] = {
        {TSetFlagMode::IfZero, 0, 0},    {TSetFlagMode::IfZero, 6, 1},    {TSetFlagMode::IfZero, 9, 0},
        {TSetFlagMode::IfNonZero, 0, 1}, {TSetFlagMode::IfNonZero, 6, 0}, {TSetFlagMode::IfNonZero, 9, 1},
    };
    // Each case builds its own image and executor with only S32 and U8 types and four globals, so
    // the fixture's b and exec stay unused here.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << ", g0 " << k.g0);
        ImageBuilder image;
        image.Type(TBaseType::S32);
        image.Type(TBaseType::U8);
        for (int i = 0; i < 4; ++i) image.Global(S32);
        Code c;
        c.Assign().Var(0).ConstS32(S32, k.g0);
        // Two pushed U8 locals take the comparison results. Calc Or leaves their Or in local 0,
        // and Pop then drops local 1.
        c.PushType(U8).Compare(Cmp::Less).Local(0).Var(0).ConstS32(S32, 5);
        c.PushType(U8).Compare(Cmp::Greater).Local(1).Var(0).ConstS32(S32, 7);
        c.Calc(Calc::Or).Local(0).Local(1).Pop();
        c.Op(TOpcode::OpBooleanNot).Local(0);
        // SetFlag reads local 0 before that cell is popped; the flag stays set after the Pop for
        // the GotoIfFlag that follows.
        c.Op(TOpcode::OpSetFlag).Local(0).U8(uint8_t(k.mode)).Pop();
        const size_t past = c.Jump(TOpcode::OpGotoIfFlag);
        c.Assign().Var(1).ConstS32(S32, 1);
        c.PatchJump(past, c.Here());
        image.Proc(c.Ret());
        TQuorExec run;
        ASSERT_TRUE(run.LoadData(image.Build(0)));
        ASSERT_TRUE(run.RunScript());
        // Trace for g0 = 6: 6 < 5 is 0 and 6 > 7 is 0, so the Or is 0 and the not gives 1. IfZero
        // then sets no flag, no jump is taken, and g1 := 1 runs.
        EXPECT_EQ(run.GetVarNo(1)->s32, k.g1);
    }
}

TEST_F(Program, LoopWithCompareFlagAndJumps) {
    // i := 1; sum := 0; while i <= 100 do begin sum := sum + i; i := i + 1 end
    Code c;
    c.Assign().Var(0).ConstS32(S32, 1).Assign().Var(1).ConstS32(S32, 0);
    const size_t top = c.Here();
    // g7 := (i <= 100). Mode 1 sets the flag when g7 is zero, so the jump leaves the loop once i
    // has reached 101.
    c.Compare(Cmp::LessEqual).Var(7).Var(0).ConstS32(S32, 100);
    c.Op(TOpcode::OpSetFlag).Var(7).U8(1);
    const size_t exitJump = c.Jump(TOpcode::OpGotoIfFlag);
    c.Calc(Calc::Add).Var(1).Var(0).Calc(Calc::Add).Var(0).ConstS32(S32, 1);
    // The unconditional jump back to the test goes in before the exit target is known; both
    // placeholders are filled by PatchJump once the positions exist.
    const size_t back = c.Jump(TOpcode::OpGoto);
    c.PatchJump(back, top);
    c.PatchJump(exitJump, c.Here());
    c.Ret();
    b.Proc(c);
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050, and i ends one past the bound.
    EXPECT_EQ(G(1), 5050);
    EXPECT_EQ(G(0), 101);
    ExpectCleanEnd();
}

// function Twice(A: Integer): Integer; result := A * 2 — called as g0 := Twice(21).
TEST_F(Program, CallPassesParametersAndAResultReference) {
    // Main sets up the call: local 0 is the argument 21, and local 1 is a pointer to g0 that
    // receives the result. Both are popped after the Call, so the stack ends empty.
    b.Proc(Code()
               .PushType(S32)
               .Assign()
               .Local(0)
               .ConstS32(S32, 21)
               .PushType(Ptr)
               .Op(TOpcode::OpSetPointer)
               .Local(1)
               .Var(0)
               .Call(1)
               .Pop()
               .Pop()
               .Ret());
    // Inside the callee, Param numbers count back from the caller's last push: Param(1) is the
    // result pointer and Param(2) the argument. Writing Param(1) therefore writes g0: first 21,
    // then 21 * 2 = 42.
    b.Proc(Code().Assign().Param(1).Param(2).Calc(Calc::Multiply).Param(1).ConstS32(S32, 2).Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 42);
    ExpectCleanEnd();
}

// function Fact(N): if N <= 1 then result := 1 else result := N * Fact(N - 1).
Code FactorialCode() {
    Code c;
    // Local 0 is a U8 that holds N <= 1. Mode 1 sets the flag when it is zero, that is when N > 1,
    // and the jump then goes to the recursive branch.
    c.PushType(U8).Compare(Cmp::LessEqual).Local(0).Param(2).ConstS32(S32, 1);
    c.Op(TOpcode::OpSetFlag).Local(0).U8(1);
    const size_t elseJump = c.Jump(TOpcode::OpGotoIfFlag);
    // Base case: writes 1 through the result pointer and returns at once, leaving local 0 to the
    // return.
    c.Assign().Param(1).ConstS32(S32, 1).Ret();
    c.PatchJump(elseJump, c.Here());
    // The recursive branch pushes locals 1-3 after the flag in local 0: the result slot, the
    // argument N - 1, and a pointer to local 1, which the callee sees as its Param(1). Param(2)
    // still means N here even after these pushes. After the two Pops, local 1 holds Fact(N - 1).
    c.PushType(S32) // local 1: Fact(N - 1)
        .PushType(S32)
        .Assign()
        .Local(2)
        .Param(2) // local 2: the argument N - 1
        .Calc(Calc::Subtract)
        .Local(2)
        .ConstS32(S32, 1)
        .PushType(Ptr)
        .Op(TOpcode::OpSetPointer)
        .Local(3)
        .Local(1)
        .Call(1)
        .Pop()
        .Pop()
        .Assign()
        .Param(1)
        .Local(1)
        .Calc(Calc::Multiply)
        .Param(1)
        .Param(2)
        .Ret();
    return c;
}

// Main calls Fact(10) with its result going to g0. Ten levels of script calls give 10! = 3628800,
// and the clean-end check shows each level's locals were released on return.
TEST_F(Program, RecursionWithoutHostRecursion) {
    b.Proc(Code()
               .PushType(S32)
               .Assign()
               .Local(0)
               .ConstS32(S32, 10)
               .PushType(Ptr)
               .Op(TOpcode::OpSetPointer)
               .Local(1)
               .Var(0)
               .Call(1)
               .Pop()
               .Pop()
               .Ret());
    b.Proc(FactorialCode());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 3628800);
    ExpectCleanEnd();
}

// Procedure 1 pushes a cell and calls itself with no end. Once the stack limit set below is
// reached, the run ends with erOutOfStackRange, and ExpectCleanEnd shows every frame's cells were
// given back.
TEST_F(Program, EndlessRecursionEndsAtTheStackLimit) {
    b.Proc(Code().Call(1).Ret());
    b.Proc(Code().PushType(S32).Call(1).Ret());
    Load();
    // The limit is set after Load and before the run it is meant to bound.
    exec.SetStackLimit(1000);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erOutOfStackRange);
    ExpectCleanEnd();
}

// Programs of a few instructions and the value they leave in a global (shown as text).
struct Effect {
    // name also becomes the test name, with every character that is not a letter or digit turned
    // into '_'.
    const char* name;
    Code code; // the main procedure; a Ret is appended
    uint32_t global; // the global to look at afterwards
    // shown is the text ShowGlobal must produce for the global once the run has ended.
    const char* shown;
};

// ShowGlobal renders a global as text for comparison with Effect::shown. Integers appear plain and
// strings in quotes. A variant is shown by its inner cell with a "v:" prefix: an array by its
// element count, a null inner as "v:null". Any other type gives "?", which fails the comparison.
std::string ShowGlobal(TQuorExec& exec, uint32_t n) {
    PQoVariant c = exec.GetVarNo(n);
    switch (c->base) {
    case TBaseType::S32: return std::to_string(c->s32);
    case TBaseType::U8: return std::to_string(c->u8);
    case TBaseType::String: return "'" + std::string(QoString::ViewOf(c->str)) + "'";
    case TBaseType::Variant:
        if (c->inner->base == TBaseType::Array) return "v:array " + std::to_string(ElementCount(c->inner));
        if (c->inner->base == TBaseType::S64) return "v:" + std::to_string(c->inner->s64);
        if (c->inner->base == TBaseType::Extended) {
            char buf[64];
            // std::to_chars without a format writes the shortest text that reads back to the same
            // value, so 2.5 appears as "2.5".
            const auto r = std::to_chars(buf, buf + sizeof buf, c->inner->GetExtended());
            return "v:" + std::string(buf, r.ptr);
        }
        if (c->inner->base == TBaseType::String) return "v:'" + std::string(QoString::ViewOf(c->inner->str)) + "'";
        return c->inner->base == BaseNull ? "v:null" : "v:?";
    default: return "?";
    }
}

// Parameterised fixture: the Program setup plus one Effect row per instance.
class InstructionEffect : public Program, public testing::WithParamInterface<Effect> {};

TEST_P(InstructionEffect, LeavesTheExpectedValue) {
    // The row is copied because appending Ret must not change the shared table entry that GetParam
    // returns by const reference.
    Code c = GetParam().code;
    c.Ret();
    b.Proc(c);
    Load();
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(ShowGlobal(exec, GetParam().global), GetParam().shown);
}

// IfTrue builds: g7 := flagValue; the conditional jump op with a placeholder target and g7 as its
// operand; then g0 := 1. A taken jump skips that assignment, so g0 stays 0 when it jumps and
// becomes 1 when it falls through.
Code IfTrue(TOpcode op, uint8_t flagValue) {
    // g7 := flagValue; if (jump condition) skip "g0 := 1"; g1 := 2
    Code c;
    c.Assign().Var(7).ConstU8(U8, flagValue);
    c.Op(op);
    const size_t field = c.Here();
    c.U32(JumpPlaceholder).Var(7);
    const size_t end = c.Here();
    c.Assign().Var(0).ConstS32(S32, 1);
    // Patch writes the position after g0 := 1 into the placeholder field; end is the position
    // right after the jump instruction.
    c.Patch(field, c.Here(), end);
    return c;
}

// Worked values for some rows. Integer not of 0 gives -1, with all bits set. -(1 << 40) =
// -1099511627776. The array row copies an empty ArrS32 local into the variant, pops it, then
// pushes an S32 at the same stack position; the variant still holds 0 elements. In the push row,
// the pushed copy becomes 5 while g0 stays 4.
const Effect Effects[] = {
    {"goto-if-true jumps on non-zero", IfTrue(TOpcode::OpGotoIfTrue, 1), 0, "0"},
    {"goto-if-true falls through on zero", IfTrue(TOpcode::OpGotoIfTrue, 0), 0, "1"},
    {"goto-if-false jumps on zero", IfTrue(TOpcode::OpGotoIfFalse, 0), 0, "0"},
    {"goto-if-false falls through on non-zero", IfTrue(TOpcode::OpGotoIfFalse, 2), 0, "1"},
    {"unary minus in place", Code().Assign().Var(0).ConstS32(S32, 5).Op(TOpcode::OpMinus).Var(0), 0, "-5"},
    {"boolean not in place", Code().Assign().Var(7).ConstU8(U8, 0).Op(TOpcode::OpBooleanNot).Var(7), 7, "1"},
    {"integer not in place", Code().Assign().Var(0).ConstS32(S32, 0).Op(TOpcode::OpIntegerNot).Var(0), 0, "-1"},
    {"Int64 constant into a variant", Code().Assign().Var(6).ConstS64(S64, -(int64_t(1) << 40)), 6, "v:-1099511627776"},
    {"Extended constant into a variant", Code().Assign().Var(6).ConstExtended(Ext, 2.5L), 6, "v:2.5"},
    {"WideString constant into a String",
     Code().Assign().Var(4).Const(WStr, std::string("\x02\0\0\0\xE9\0"
                                                    "a\0",
                                                    8)),
     4,
     "'\xC3\xA9"
     "a'"},
    {"record field by constant index", Code().Assign().Indexed(5, 0).ConstS32(S32, 9).Assign().Var(0).Indexed(5, 0), 0,
     "9"},
    {"record field by variable index",
     Code().Assign().Var(7).ConstU8(U8, 1).Assign().IndexedVar(5, 7).ConstStr(Str, "f").Assign().Var(4).Indexed(5, 1),
     4, "'f'"},
    {"array length and elements through a variant",
     Code().PushType(ArrS32).Assign().Var(6).Local(0).Pop().PushType(S32).Assign().Local(0).ConstS32(S32, 3).Pop(), 6,
     "v:array 0"},
    {"compare into an S32 result", Code().Compare(Cmp::GreaterEqual).Var(0).ConstS32(S32, 4).ConstS32(S32, 4), 0, "1"},
    {"string compare", Code().Compare(Cmp::Less).Var(7).ConstStr(Str, "abc").ConstStr(Str, "abd"), 7, "1"},
    {"pointer chain assignment",
     Code()
         .PushType(Ptr)
         .Op(TOpcode::OpSetPointer)
         .Local(0)
         .Var(1)
         .Assign()
         .Local(0)
         .ConstS32(S32, 12)
         .Calc(Calc::Add)
         .Local(0)
         .ConstS32(S32, 1),
     1, "13"},
    {"element pointer into a record field",
     Code()
         .PushType(Ptr)
         .Op(TOpcode::OpSetPointer)
         .Local(0)
         .Indexed(5, 1)
         .Assign()
         .Local(0)
         .ConstStr(Str, "via")
         .Assign()
         .Var(4)
         .Indexed(5, 1),
     4, "'via'"},
    {"push of a variable copies it",
     Code()
         .Assign()
         .Var(0)
         .ConstS32(S32, 4)
         .Op(TOpcode::OpPush)
         .Var(0)
         .Calc(Calc::Add)
         .Local(0)
         .ConstS32(S32, 1)
         .Assign()
         .Var(1)
         .Local(0),
     0, "4"},
};

// gtest parameter names may hold only letters, digits and underscores, so each row's name is
// mapped character by character.
INSTANTIATE_TEST_SUITE_P(Interpreter, InstructionEffect, testing::ValuesIn(Effects),
                         [](const testing::TestParamInfo<Effect>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// Double arithmetic and comparison in running code, faults included, as the value operations
// define them (the interpreter has a shortcut for Double cells that must agree).
TEST(DoubleCode, ArithmeticFaultsAndComparisons) {
    // One Double operation per row: the two operands, the operator, the error expected, and the
    // value g0 must hold afterwards. A faulting operation leaves g0 at its first operand.
    struct Row {
        const char* name;
        double a;
        double b;
        TCalcOperator op;
        uint8_t error;
        double after;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 1.5 + 2.25 = 3.75. The divide result is worked out in long double and rounded to double, and
    // either source must give exactly that. 1e300 * 1e300 is beyond double range, so it fails with
    // ErMathError.
    const Row rows[] = {
        {"add", 1.5, 2.25, TCalcOperator::Add, ErNoError, 3.75},
        {"divide", 1.0, 3.0, TCalcOperator::Divide, ErNoError, double(1.0L / 3.0L)},
        {"divide by zero", 1.0, 0.0, TCalcOperator::Divide, ErDivideByZero, 1.0},
        {"overflow", 1e300, 1e300, TCalcOperator::Multiply, ErMathError, 1e300},
        {"infinity operand is no fault", inf, 1.0, TCalcOperator::Add, ErNoError, inf},
    };
    // Every row runs twice, once with the right operand a Double constant and once an Extended
    // one, so the result must not depend on the source type.
    for (const bool extendedSource : {false, true})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (extendedSource ? " (Extended source)" : ""));
            ImageBuilder b;
            const uint32_t dbl = b.Type(TBaseType::Double);
            const uint32_t u8 = b.Type(TBaseType::U8);
            const uint32_t ext = b.Type(TBaseType::Extended);
            b.Global(dbl);
            b.Global(u8);
            Code c;
            c.Assign().Var(0).ConstDouble(dbl, r.a).Op(TOpcode::OpCalc).U8(uint8_t(r.op)).Var(0);
            if (extendedSource)
                c.ConstExtended(ext, r.b);
            else
                c.ConstDouble(dbl, r.b);
            b.Proc(c.Ret());
            TQuorExec exec;
            ASSERT_TRUE(exec.LoadData(b.Build(0)));
            // RunScript returns true exactly when the row expects no error, and a faulting
            // operation leaves the error code set after the run.
            EXPECT_EQ(exec.RunScript(), r.error == ErNoError);
            EXPECT_EQ(exec.ExceptionCode(), r.error);
            // EXPECT_EQ compares the doubles exactly; an infinity result equals the inf constant.
            EXPECT_EQ(exec.GetVarNo(0)->dbl, r.after);
        }
    // NaN compares unordered: only <> holds.
    for (uint8_t op = 0; op <= LastCompareOperator; ++op) {
        ImageBuilder b;
        const uint32_t dbl = b.Type(TBaseType::Double);
        const uint32_t u8 = b.Type(TBaseType::U8);
        b.Global(dbl);
        b.Global(u8);
        b.Proc(Code()
                   .Assign()
                   .Var(0)
                   .ConstDouble(dbl, std::numeric_limits<double>::quiet_NaN())
                   .Op(TOpcode::OpCompare)
                   .U8(op)
                   .Var(1)
                   .Var(0)
                   .ConstDouble(dbl, 1.0)
                   .Ret());
        TQuorExec exec;
        ASSERT_TRUE(exec.LoadData(b.Build(0)));
        EXPECT_TRUE(exec.RunScript());
        EXPECT_EQ(exec.GetVarNo(1)->u8, op == uint8_t(TCompareOperator::NotEqual) ? 1 : 0) << int(op);
    }
}

// Local 0 starts as a U8 and is given a fresh S32 cell. 70000 survives only because of that
// change, since a U8 would hold 70000 - 273 * 256 = 112.
TEST_F(Program, SetStackTypeGivesALocalAFreshCellOfAnotherType) {
    b.Proc(Code()
               .PushType(U8)
               .Assign()
               .Local(0)
               .ConstS32(S32, 7)
               .Op(TOpcode::OpSetStackType)
               .U32(S32)
               .U32(1)
               .Assign()
               .Local(0)
               .ConstS32(S32, 70000)
               .Assign()
               .Var(0)
               .Local(0)
               .Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 70000);
    ExpectCleanEnd();
}

// The loop pushes a string cell and jumps back without popping, so the stack grows until the
// pool's cell limit is hit. The run then ends with erOutOfMemory, and every pushed cell is given
// back.
TEST_F(Program, RunningOutOfCellsEndsTheRunWithOutOfMemory) {
    Code c;
    const size_t top = c.Here();
    c.PushType(Str);
    // Jump returns the position of its placeholder, which is patched at once to point back to top.
    c.PatchJump(c.Jump(TOpcode::OpGoto), top);
    b.Proc(c);
    Load();
    exec.Pool().SetCellLimit(1000);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erOutOfMemory);
    ExpectCleanEnd();
}

// LastTryField gives the TRY's field of part positions. PatchTry(field, k, pos) fills part k; as
// the comments below use it, 0 is finally, 1 except, 2 the second finally and 3 the end.
TEST_F(Program, ErrorInsideTryEntersTheExceptBlock) {
    Code c;
    const size_t afterTry = c.Try();
    const size_t tryField = c.LastTryField();
    (void)afterTry;
    // The division by zero in the body skips the rest of the body, so g1 := 2 never runs.
    c.Assign().Var(0).ConstS32(S32, 1).Calc(Calc::Divide).Var(0).ConstS32(S32, 0).Assign().Var(1).ConstS32(S32, 2);
    c.EndTry(Part::Body);
    c.PatchTry(tryField, 1, c.Here()); // except
    c.Assign().Var(2).ConstS32(S32, 7).EndTry(Part::Except);
    c.PatchTry(tryField, 3, c.Here()); // end
    c.Assign().Var(3).ConstS32(S32, 8).Ret();
    b.Proc(c);
    Load();
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(1), 0);
    EXPECT_EQ(G(2), 7);
    EXPECT_EQ(G(3), 8);
    // A handled error is cleared, so RunScript returns true and the code reads ErNoError again.
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
    ExpectCleanEnd();
}

TEST_F(Program, UnhandledErrorRunsTheFinallyBlockAndEndsTheRun) {
    Code c;
    c.Try();
    const size_t tryField = c.LastTryField();
    c.Calc(Calc::Divide).Var(0).ConstS32(S32, 0).EndTry(Part::Body);
    c.PatchTry(tryField, 0, c.Here()); // finally
    c.Assign().Var(1).ConstS32(S32, 5).EndTry(Part::Finally);
    c.PatchTry(tryField, 3, c.Here()); // end
    c.Assign().Var(2).ConstS32(S32, 9).Ret();
    b.Proc(c);
    Load();
    // With no except part, the error outlives the finally block: the finally still writes g1, but
    // nothing after the TRY runs and the run fails.
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
    EXPECT_EQ(G(1), 5);
    EXPECT_EQ(G(2), 0);
    ExpectCleanEnd();
}

TEST_F(Program, ExitInsideTryRunsTheFinallyBlockThenReturns) {
    b.Proc(Code().Call(1).Assign().Var(1).ConstS32(S32, 5).Ret());
    Code p;
    p.PushType(S32).Try();
    const size_t tryField = p.LastTryField();
    // The Ret inside the body is the EXIT; the g0 := 99 behind it is never reached.
    p.Assign().Var(0).ConstS32(S32, 1).Ret().Assign().Var(0).ConstS32(S32, 99).EndTry(Part::Body);
    p.PatchTry(tryField, 0, p.Here());
    p.Calc(Calc::Add).Var(0).ConstS32(S32, 10).EndTry(Part::Finally);
    p.PatchTry(tryField, 3, p.Here());
    p.Assign().Var(2).ConstS32(S32, 3).Ret();
    b.Proc(p);
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    // g0 := 1 in the body, then 1 + 10 = 11 in the finally block that the EXIT passes through.
    EXPECT_EQ(G(0), 11);
    // After the postponed return, control is back in main right after its Call.
    EXPECT_EQ(G(1), 5);
    EXPECT_EQ(G(2), 0); // the code after the TRY is skipped by the postponed return
    ExpectCleanEnd();
}

// The callee's division by zero is caught by main's TRY. The callee's g1 := 1 never runs, and the
// callee's local and main's two pushed cells are all released, as ExpectCleanEnd checks.
TEST_F(Program, ErrorInACalleeReachesTheCallersHandler) {
    Code c;
    c.Try();
    const size_t tryField = c.LastTryField();
    c.PushType(S32).PushType(S32).Call(1).Pop().Pop().EndTry(Part::Body);
    c.PatchTry(tryField, 1, c.Here());
    c.Assign().Var(0).ConstS32(S32, 7).EndTry(Part::Except);
    c.PatchTry(tryField, 3, c.Here());
    c.Calc(Calc::Add).Var(0).ConstS32(S32, 1).Ret();
    b.Proc(c);
    b.Proc(Code().PushType(S32).Calc(Calc::Divide).Local(0).ConstS32(S32, 0).Assign().Var(1).ConstS32(S32, 1).Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 8); // the handler ran in the caller's code, then the code after the TRY
    EXPECT_EQ(G(1), 0);
    ExpectCleanEnd();
}

TEST_F(Program, ProcedureCalledInAFinallyBlockKeepsThePostponedReturn) {
    b.Proc(Code().Call(1).Ret());
    Code p;
    p.Try();
    const size_t tryField = p.LastTryField();
    p.Ret().EndTry(Part::Body); // EXIT inside the body
    p.PatchTry(tryField, 0, p.Here());
    // The procedure called from the finally block returns with its own Ret, and that must neither
    // end the postponed EXIT early nor drop it.
    p.Call(2).EndTry(Part::Finally); // the finally block calls a procedure
    p.PatchTry(tryField, 3, p.Here());
    p.Assign().Var(0).ConstS32(S32, 99).Ret(); // behind the TRY: skipped by the EXIT
    b.Proc(p);
    b.Proc(Code().Assign().Var(1).ConstS32(S32, 1).Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(1), 1);
    EXPECT_EQ(G(0), 0);
    ExpectCleanEnd();
}

// Each cycle stores a string, pushes a record and sets its field, copies the string into the
// variant, then fails on a division by zero with the record still on the stack. Clear must free
// all of it. ASSERT stops the loop at the first cycle that leaves cells behind.
TEST_F(Program, LoadRunClearCyclesLeaveNothingBehind) {
    b.Proc(Code()
               .Assign()
               .Var(4)
               .ConstStr(Str, "text")
               .PushType(Rec)
               .Assign()
               .Indexed(5, 1)
               .Var(4)
               .Assign()
               .Var(6)
               .Var(4)
               .Calc(Calc::Divide)
               .Var(0)
               .ConstS32(S32, 0)
               .Ret());
    // The image is built once; each of the 100 loads decodes the same bytes again.
    const std::string image = b.Build(0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(exec.LoadData(image));
        EXPECT_FALSE(exec.RunScript());
        exec.Clear();
        ASSERT_EQ(exec.Pool().UsedCells(), 0u);
    }
}

// Procedure 1 leaves its TRY through the Ret, so its frame must go with the return. main's later
// mod by zero then has no handler: the except block (g0 := 50) never runs and the run fails.
TEST_F(Program, FramesOfAReturnedProcedureCatchNothingLater) {
    Code p;
    p.Try();
    const size_t tryField = p.LastTryField();
    p.Ret().EndTry(Part::Body);
    p.PatchTry(tryField, 1, p.Here());
    p.Assign().Var(0).ConstS32(S32, 50).EndTry(Part::Except);
    p.PatchTry(tryField, 3, p.Here());
    p.Ret();
    b.Proc(Code().Call(1).Calc(Calc::Mod).Var(1).ConstS32(S32, 0).Ret());
    b.Proc(p);
    Load();
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
    EXPECT_EQ(G(0), 0);
    ExpectCleanEnd();
}

// ---- natives ------------------------------------------------------------------------------------

struct Seen {
    // The error code the capturing native last saw.
    uint8_t code = 0;
    std::string param;
    // How often Capture ran, so a test can tell that the native was reached exactly once.
    int calls = 0;
};
// Natives are plain functions, so they report through this global; tests reset it before a run.
Seen s_seen;

// Sets erCustomError with parameter "E1" and still returns true, so the call itself counts as done
// and the error goes on to the TRY logic.
bool RaiseE1(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList&) {
    exec.CMD_Err2(erCustomError, "E1");
    return true;
}
// Capture records the executor's current error, so inside an except block it sees the error being
// handled.
bool Capture(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList&) {
    s_seen.code = exec.ExceptionCode();
    s_seen.param = exec.ExceptionParam();
    ++s_seen.calls;
    return true;
}
// Returning false reports a failed call, which ends up as erCouldNotCallProc.
bool Fails(TQuorExec&, TQoProcRec&, TCellList&, TCellList&) { return false; }
// The std::runtime_error leaves the native; the executor turns it into erCustomError with the
// what() text as parameter.
bool Throws(TQuorExec&, TQoProcRec&, TCellList&, TCellList&) { throw std::runtime_error("host failed"); }
bool StopIt(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList&) {
    exec.Stop();
    return true;
}
bool PauseIt(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList&) {
    exec.Pause();
    return true;
}

// Procedure numbers: 0 is main, 1 the script procedure, 2 the external added after them. OpCallVar
// takes the number from its operand, first g2 (set to 1 through a U32 constant), then a constant 2
// that names the native.
TEST_F(Program, CallThroughAVariableReachesScriptAndNativeProcedures) {
    exec.RegisterFunctionName("CAPTURE", Capture, 0, 0);
    b.Proc(Code()
               .Assign()
               .Var(2)
               .ConstS32(U32, 1)
               .Op(TOpcode::OpCallVar)
               .Var(2) // script procedure 1
               .Op(TOpcode::OpCallVar)
               .ConstS32(U32, 2) // the native
               .Ret());
    b.Proc(Code().Assign().Var(0).ConstS32(S32, 21).Ret());
    b.External("CAPTURE");
    Load();
    s_seen = {};
    ASSERT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 21);
    EXPECT_EQ(s_seen.calls, 1);
    ExpectCleanEnd();
}

// Registers six natives by name and adds them as externals 1..6 behind a placeholder procedure 0.
// Each test adds its main as the next procedure and passes that number to Load.
class NativeProgram : public Program {
protected:
    NativeProgram() {
        s_seen = {};
        exec.RegisterFunctionName("RAISE", RaiseE1, 0, 0);
        exec.RegisterFunctionName("CAPTURE", Capture, 0, 0);
        exec.RegisterFunctionName("FAILS", Fails, 0, 0);
        exec.RegisterFunctionName("THROWS", Throws, 0, 0);
        exec.RegisterFunctionName("STOP", StopIt, 0, 0);
        exec.RegisterFunctionName("PAUSE", PauseIt, 0, 0);
        b.Proc(Code().Ret()); // procedure 0: replaced by each test's main at the end
        raise = b.External("RAISE");
        capture = b.External("CAPTURE");
        fails = b.External("FAILS");
        throws = b.External("THROWS");
        stop = b.External("STOP");
        pause = b.External("PAUSE");
    }
    // Procedure numbers of the six externals, as returned by b.External.
    uint32_t raise, capture, fails, throws, stop, pause;
};

TEST_F(NativeProgram, ErrorRaisedByANativeEntersTheExceptBlock) {
    Code c;
    c.Try();
    const size_t tryField = c.LastTryField();
    c.Call(raise).Assign().Var(0).ConstS32(S32, 1).EndTry(Part::Body);
    c.PatchTry(tryField, 1, c.Here());
    c.Call(capture).EndTry(Part::Except);
    c.PatchTry(tryField, 3, c.Here());
    c.Ret();
    const uint32_t main = b.Proc(c);
    Load(main);
    EXPECT_TRUE(exec.RunScript()) << Error();
    // Capture runs in the except block and sees the native's error with its parameter.
    EXPECT_EQ(s_seen.code, erCustomError);
    EXPECT_EQ(s_seen.param, "E1");
    // The error skips the rest of the body, so g0 := 1 never runs.
    EXPECT_EQ(G(0), 0);
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
}

TEST_F(NativeProgram, ErrorInsideAnExceptBlockRunsTheSecondFinallyAndPassesOn) {
    // try raise except raise; g3 := 1 finally g1 := 5 end; g2 := 6
    Code c;
    c.Try();
    const size_t tryField = c.LastTryField();
    c.Call(raise).EndTry(Part::Body);
    c.PatchTry(tryField, 1, c.Here());
    c.Call(raise).Assign().Var(3).ConstS32(S32, 1).EndTry(Part::Except);
    c.PatchTry(tryField, 2, c.Here());
    c.Assign().Var(1).ConstS32(S32, 5).EndTry(Part::SecondFinally);
    c.PatchTry(tryField, 3, c.Here());
    c.Assign().Var(2).ConstS32(S32, 6).Ret();
    const uint32_t main = b.Proc(c);
    Load(main);
    // The raise in the except block leaves the TRY unhandled, so the run reports failure with that
    // error.
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    // The second raise skips the rest of the except block.
    EXPECT_EQ(G(3), 0);
    EXPECT_EQ(G(1), 5);
    EXPECT_EQ(G(2), 6); // a native's error without handler lets the run go on
}

// Unlike a script error, an unhandled native error does not stop the run: g0 := 3 still runs.
// RunScript still returns false, and Error() gives the native's parameter "E1".
TEST_F(NativeProgram, ErrorRaisedByANativeWithoutHandlerLetsTheRunGoOnAndFail) {
    const uint32_t main = b.Proc(Code().Call(raise).Assign().Var(0).ConstS32(S32, 3).Ret());
    Load(main);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(Error(), "E1");
    EXPECT_EQ(G(0), 3);
}

// The same executor loads two programs in turn; each LoadData replaces the one before.
TEST_F(NativeProgram, FailingAndThrowingNatives) {
    const uint32_t first = b.Proc(Code().Call(fails).Ret());
    const uint32_t second = b.Proc(Code().Call(throws).Ret());
    Load(first);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erCouldNotCallProc);
    Load(second);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(exec.ExceptionParam(), "host failed");
}

// Stop from a native ends the run after the Call. RunScript still returns true, g0 := 1 is never
// reached, and the pushed S32 is released.
TEST_F(NativeProgram, StopEndsTheRunAfterTheCurrentInstruction) {
    const uint32_t main = b.Proc(Code().PushType(S32).Call(stop).Assign().Var(0).ConstS32(S32, 1).Ret());
    Load(main);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(G(0), 0);
    ExpectCleanEnd();
}

// Pause from a native makes RunScript return true with status Paused and the pushed S32 still on
// the stack. The next RunScript resumes right after the Call, so g0 := 1 runs and the stack
// empties.
TEST_F(NativeProgram, PausedRunResumesAndEndsLoaded) {
    const uint32_t main = b.Proc(Code().PushType(S32).Call(pause).Assign().Var(0).ConstS32(S32, 1).Ret());
    Load(main);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(exec.Status(), TExecStatus::Paused);
    EXPECT_EQ(exec.Stack().size(), 1u);
    EXPECT_EQ(G(0), 0);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(G(0), 1);
    ExpectCleanEnd();
    EXPECT_TRUE(exec.RunScript()); // a finished run starts again from the beginning
}

// Stop from the host while paused ends the run: the one pushed cell is released and the status
// goes back to Loaded.
TEST_F(NativeProgram, StopWhilePausedReleasesTheStack) {
    const uint32_t main = b.Proc(Code().PushType(S32).Call(pause).Ret());
    Load(main);
    EXPECT_TRUE(exec.RunScript());
    exec.Stop();
    ExpectCleanEnd();
}

// ---- malformed code -----------------------------------------------------------------------------

struct BadCode {
    const char* name;
    Code code;
    uint8_t error;
};

class MalformedCode : public Program, public testing::WithParamInterface<BadCode> {};

// Each row is main procedure 0 with a plain-return procedure 1 behind it. The run must fail with
// the row's error code and still end Loaded, with an empty stack and no leftover cells.
TEST_P(MalformedCode, RecordsAnErrorAndNeverCrashes) {
    b.Proc(GetParam().code);
    b.Proc(Code().Ret());
    Load();
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), GetParam().error) << Error();
    ExpectCleanEnd();
}

// "missing stack slot" uses local 3 on an empty stack. "slot below the main frame" asks for
// Param(1), though main has no caller's cells. "call through the main procedure number" shows that
// OpCallVar refuses procedure 0 even though it exists. "pop of an empty stack" pops before any
// push.
const BadCode BadCodes[] = {
    {"opcode above 21", Code().U8(99).Ret(), erInvalidOpcode},
    {"code ends without return", Code().Assign().Var(0).ConstS32(S32, 1), ErOutOfRange},
    {"operand cut off", Code().Assign().Var(0).U8(0).U8(1), ErOutOfRange},
    {"operand kind 7", Code().Assign().U8(7).U32(0).ConstS32(S32, 1).Ret(), erInvalidOpcodeParameter},
    {"missing global", Code().Assign().Var(100).ConstS32(S32, 1).Ret(), erOutOfGlobalVarsRange},
    {"missing stack slot", Code().Assign().Local(3).ConstS32(S32, 1).Ret(), erOutOfStackRange},
    {"slot below the main frame", Code().Assign().Param(1).ConstS32(S32, 1).Ret(), erOutOfStackRange},
    {"constant as destination", Code().Assign().ConstS32(S32, 1).ConstS32(S32, 1).Ret(), erInvalidOpcodeParameter},
    {"constant of an unknown type", Code().Assign().Var(0).Const(200, "").Ret(), erInvalidType},
    {"constant of record type", Code().Assign().Var(0).Const(Rec, "").Ret(), erInvalidType},
    {"string constant longer than the code",
     Code()
         .Assign()
         .Var(4)
         .Const(Str, "\xff\xff\xff\x7f"
                     "ab")
         .Ret(),
     ErOutOfRange},
    {"pop of an empty stack", Code().Pop().Ret(), erOutOfStackRange},
    {"call of a missing procedure", Code().Call(7).Ret(), erOutOfProcRange},
    {"call through the main procedure number", Code().Op(TOpcode::OpCallVar).ConstS32(S32, 0).Ret(), erOutOfProcRange},
    {"call through a string", Code().Op(TOpcode::OpCallVar).ConstStr(Str, "x").Ret(), ErTypeMismatch},
    {"push of an unknown type", Code().PushType(99).Ret(), erInvalidType},
    {"set stack type beyond the stack", Code().Op(TOpcode::OpSetStackType).U32(S32).U32(5).Ret(), erOutOfStackRange},
    {"try part beyond the code", Code().Op(TOpcode::OpTry).U32(100).U32(TryPartAbsent).U32(TryPartAbsent).U32(0).Ret(),
     ErOutOfRange},
    {"end of try without a frame", Code().EndTry(Part::Body).Ret(), ErOutOfRange},
    {"truth of a string", Code().Op(TOpcode::OpSetFlag).Var(4).U8(1).Ret(), erInvalidType},
    {"element of a non-record", Code().Assign().Indexed(0, 0).ConstS32(S32, 1).Ret(), erInvalidType},
    {"record field out of range", Code().Assign().Indexed(5, 2).ConstS32(S32, 1).Ret(), erOutofRecordRange},
    {"index variable of string type", Code().Assign().IndexedVar(5, 4).ConstS32(S32, 1).Ret(), ErTypeMismatch},
    {"element of a Null variant", Code().Assign().Indexed(6, 0).ConstS32(S32, 1).Ret(), erNullVariantError},
    {"value of a Null variant", Code().Calc(Calc::Add).Var(6).ConstS32(S32, 1).Ret(), erNullVariantError},
    {"set pointer into a non-pointer", Code().Op(TOpcode::OpSetPointer).Var(0).Var(1).Ret(), erInvalidOpcodeParameter},
    {"bad calc operator", Code().Calc(static_cast<Calc>(10)).Var(0).ConstS32(S32, 1).Ret(), erInvalidOpcodeParameter},
    {"bad compare operator continues", Code().Compare(static_cast<Cmp>(6)).Var(7).Var(0).Var(1).Ret(),
     erInvalidOpcodeParameter},
    {"comparison type mismatch continues", Code().Compare(Cmp::Less).Var(7).Var(0).ConstStr(Str, "ab").Ret(),
     ErTypeMismatch},
    {"assignment type mismatch", Code().Assign().Var(0).ConstStr(Str, "ab").Ret(), ErTypeMismatch},
};

// Same mapping of row names to gtest names as for the instruction effects.
INSTANTIATE_TEST_SUITE_P(Interpreter, MalformedCode, testing::ValuesIn(BadCodes),
                         [](const testing::TestParamInfo<BadCode>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// Local 0 first points to g0. It is then set from the still-nil local 1, and local 1 is set from
// itself. The run must end without an error and with no cells left over.
TEST_F(Program, NilPointerSourceMakesTheDestinationPointNowhere) {
    // global 0 as a pointer would need another type table; use locals.
    b.Proc(Code()
               .PushType(Ptr)
               .PushType(Ptr)
               .Op(TOpcode::OpSetPointer)
               .Local(0)
               .Var(0)
               .Op(TOpcode::OpSetPointer)
               .Local(0)
               .Local(1) // from a nil pointer
               .Op(TOpcode::OpSetPointer)
               .Local(1)
               .Local(1) // onto itself
               .Ret());
    Load();
    EXPECT_TRUE(exec.RunScript()) << Error();
    ExpectCleanEnd();
}

// Assigning the record and the variant to themselves must keep their contents; the checks below
// read the second record field and the variant's inner string.
TEST_F(Program, AssigningAValueToItselfKeepsIt) {
    b.Proc(Code()
               .Assign()
               .Indexed(5, 1)
               .ConstStr(Str, "keep")
               .Assign()
               .Var(5)
               .Var(5) // record := itself
               .Assign()
               .Var(6)
               .ConstStr(Str, "v")
               .Assign()
               .Var(6)
               .Var(6) // variant := itself
               .Ret());
    Load();
    ASSERT_TRUE(exec.RunScript()) << Error();
    PQoVariant rec = exec.GetVarNo(5);
    // Items()[1] is the record's second field, the Str one, set to "keep" before the
    // self-assignment.
    EXPECT_EQ(QoString::ViewOf(rec->list->Items()[1]->str), "keep");
    PQoVariant v = exec.GetVarNo(6);
    ASSERT_EQ(v->inner->base, TBaseType::String);
    EXPECT_EQ(QoString::ViewOf(v->inner->str), "v");
}

// Counts run-line callbacks; reset by the test that uses it because it outlives each test.
int s_lineEvents = 0;
void CountLines(TQuorExec&, void*) { ++s_lineEvents; }

// The callback is a captureless lambda. Position 0, before the first instruction, passes; the call
// after the first Assign throws. That exception's text becomes the error parameter, and g1 := 2
// never runs.
TEST_F(Program, ExceptionFromTheLineCallbackStopsTheRunWithItsText) {
    b.Proc(Code().Assign().Var(0).ConstS32(S32, 1).Assign().Var(1).ConstS32(S32, 2).Ret());
    Load();
    exec.SetOnRunLine(
        [](TQuorExec& e, void*) {
            if (e.CurrentPos() > 0) throw std::runtime_error("host callback failed");
        },
        nullptr);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(exec.ExceptionParam(), "host callback failed");
    EXPECT_EQ(G(1), 0);
    ExpectCleanEnd();
}

TEST_F(Program, RunLineIsCalledBeforeTheFirstAndAfterEveryCompletedInstruction) {
    b.Proc(Code().Assign().Var(0).ConstS32(S32, 1).Assign().Var(0).ConstS32(S32, 2).Ret());
    Load();
    // Reset here because the counter is a static shared by the tests.
    s_lineEvents = 0;
    exec.SetOnRunLine(CountLines, nullptr);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_lineEvents, 3); // before, after each Assign; the final return stops
}

// ---- RunProc --------------------------------------------------------------------------------------

TEST_F(Program, RunProcRunsOneProcedureWithTheCallersCells) {
    // RunScript runs the empty main first. RunProc then runs procedure 1 on its own, with arg as
    // its only parameter.
    b.Proc(Code().Ret());
    // g0 := Param(1) gives 41, then Param(1) + 1 = 42 is written into arg itself.
    b.Proc(Code().Assign().Var(0).Param(1).Calc(Calc::Add).Param(1).ConstS32(S32, 1).Ret());
    Load();
    EXPECT_TRUE(exec.RunScript());
    PQoVariant arg = exec.NewCell(S32);
    arg->s32 = 41;
    const size_t before = exec.Stack().size();
    EXPECT_TRUE(exec.RunProc({arg}, 1));
    EXPECT_EQ(G(0), 41);
    EXPECT_EQ(arg->s32, 42); // the same cell, not a copy
    // RunProc leaves the stack as it found it and the status at Loaded.
    EXPECT_EQ(exec.Stack().size(), before);
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    // A null parameter is refused, and so is procedure 5, since only procedures 0 and 1 exist.
    EXPECT_FALSE(exec.RunProc({nullptr}, 1));
    EXPECT_FALSE(exec.RunProc({arg}, 0 + 5));
    // The host made arg with NewCell, so the host gives it back to the pool.
    DisposeVariant(exec.Pool(), arg);
}

bool s_nestedResult = true;
uint32_t s_nestedProc = 0;
// Runs s_nestedProc with no parameters and keeps RunProc's result. It returns true, so the outer
// call succeeds whatever the nested run did.
bool RunNested(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList&) {
    s_nestedResult = exec.RunProc({}, s_nestedProc);
    return true;
}

TEST_F(Program, NestedRunKeepsTheOuterFlagErrorAndStack) {
    exec.RegisterFunctionName("NESTED", RunNested, 0, 0);
    // main: flag := (g0 = 0); call NESTED (its procedure sets the flag the other way and fails);
    // then the outer IF still sees its own flag.
    Code m;
    m.Op(TOpcode::OpSetFlag).Var(7).U8(1); // g7 = 0, mode 1: flag set
    m.PushType(S32).Call(2).Pop();
    const size_t j = m.Jump(TOpcode::OpGotoIfFlag);
    m.Assign().Var(1).ConstS32(S32, 99); // skipped when the flag survived
    m.PatchJump(j, m.Here());
    m.Assign().Var(2).ConstS32(S32, 5).Ret();
    b.Proc(m);
    // The nested procedure: SetFlag mode 0 on g7 = 0 sets no flag, then it divides g0 by zero.
    b.Proc(Code().Op(TOpcode::OpSetFlag).Var(7).U8(0).Calc(Calc::Divide).Var(0).ConstS32(S32, 0).Ret());
    b.External("NESTED");
    Load();
    s_nestedProc = 1;
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_FALSE(s_nestedResult);
    // The nested failure is kept in ProcRunError with its procedure number, apart from the outer
    // run's own error fields.
    EXPECT_EQ(exec.ProcRunError().code, ErDivideByZero);
    EXPECT_EQ(exec.ProcRunError().procNo, 1u);
    // The outer flag set before the call survived the nested SetFlag, so the jump skipped g1 :=
    // 99.
    EXPECT_EQ(G(1), 0);
    EXPECT_EQ(G(2), 5);
    ExpectCleanEnd();
}

TEST_F(Program, ErrorOfANestedRunNeverReachesTheOuterRunsHandler) {
    exec.RegisterFunctionName("NESTED", RunNested, 0, 0);
    Code m;
    m.Try();
    const size_t tryField = m.LastTryField();
    m.PushType(S32).PushType(S32).Call(2).Pop().Pop().EndTry(Part::Body);
    m.PatchTry(tryField, 1, m.Here());
    m.Assign().Var(1).ConstS32(S32, 7).EndTry(Part::Except);
    m.PatchTry(tryField, 3, m.Here());
    m.Assign().Var(2).ConstS32(S32, 5).Ret();
    b.Proc(m);
    // The nested procedure fails on a division by zero while the outer TRY is active.
    b.Proc(Code().PushType(S32).Calc(Calc::Divide).Local(0).ConstS32(S32, 0).Ret());
    b.External("NESTED");
    Load();
    s_nestedProc = 1;
    // The outer run succeeds, since the nested error was never passed up to it.
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_FALSE(s_nestedResult);
    EXPECT_EQ(G(1), 0); // the outer except block did not run
    EXPECT_EQ(G(2), 5);
    ExpectCleanEnd();
}

// Procedure numbers: 0 main, 1 the nested target, 2 NESTED, 3 STOP. A Stop inside the nested run
// ends it and the outer run, so neither assignment after a Call runs.
TEST_F(Program, StopDuringANestedRunEndsTheOuterRunToo) {
    exec.RegisterFunctionName("NESTED", RunNested, 0, 0);
    exec.RegisterFunctionName("STOP", StopIt, 0, 0);
    b.Proc(Code().PushType(S32).Call(2).Assign().Var(0).ConstS32(S32, 1).Ret());
    b.Proc(Code().PushType(S32).Call(3).Assign().Var(1).ConstS32(S32, 1).Ret());
    b.External("NESTED");
    b.External("STOP");
    Load();
    s_nestedProc = 1;
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 0);
    EXPECT_EQ(G(1), 0);
    ExpectCleanEnd();
}

TEST_F(Program, ClearAndLoadAreRefusedWhileRunning) {
    // Statics, because the native is a captureless lambda turned into a function pointer, which
    // cannot capture exec or the result.
    static TQuorExec* s_exec = nullptr;
    static bool s_loadResult = true;
    s_exec = &exec;
    exec.RegisterFunctionName(
        "CLEAR",
        [](TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
            // Both calls are refused while running: Clear leaves the program loaded, and LoadData
            // returns false.
            e.Clear();
            s_loadResult = e.LoadData("junk");
            return true;
        },
        0, 0);
    b.Proc(Code().PushType(S32).Call(1).Assign().Local(0).ConstS32(S32, 3).Ret());
    b.External("CLEAR");
    Load();
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_FALSE(s_loadResult);
    // The run ended normally, with the program still loaded.
    EXPECT_EQ(s_exec->Status(), TExecStatus::Loaded);
}

// Without the flag, globals keep their values between runs: g0 is 1, then 2. With
// SetResetGlobals(true) the reset comes after the run, so g0 goes from 2 to 3 during the run and
// reads 0 afterwards.
TEST_F(Program, ResetGlobalsFlagGivesFreshGlobalsAfterARun) {
    b.Proc(Code().Calc(Calc::Add).Var(0).ConstS32(S32, 1).Ret());
    Load();
    EXPECT_TRUE(exec.RunScript());
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(G(0), 2);
    exec.SetResetGlobals(true);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(G(0), 0);
}

// The globals' fresh cells after a reset are the ones the next run's expressions work on, also
// where those expressions were bound to the first cells in an earlier run.
TEST_F(Program, ExpressionsAfterAResetWorkOnTheFreshGlobals) {
    // g0 += 1, then g1 += g0. Two runs give (1, 1), then (2, 1 + 2 = 3).
    b.Proc(Code().Calc(Calc::Add).Var(0).ConstS32(S32, 1).Calc(Calc::Add).Var(1).Var(0).Ret());
    Load();
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_TRUE(exec.RunScript()) << Error();
    EXPECT_EQ(G(0), 2);
    EXPECT_EQ(G(1), 3);
    exec.SetResetGlobals(true);
    EXPECT_TRUE(exec.RunScript()) << Error();
    // With reset on, the values after the run are the fresh zeros.
    EXPECT_EQ(G(1), 0);
    exec.SetResetGlobals(false);
    EXPECT_TRUE(exec.RunScript()) << Error();
    // Starting from the fresh cells: g0 = 0 + 1 = 1 and g1 = 0 + 1 = 1. This shows the expressions
    // now write the new cells, not the ones from the earlier runs.
    EXPECT_EQ(G(0), 1);
    EXPECT_EQ(G(1), 1);
    EXPECT_TRUE(exec.RunScript()) << Error();
    // The next run goes on from those values: g0 = 2 and g1 = 1 + 2 = 3.
    EXPECT_EQ(G(0), 2);
    EXPECT_EQ(G(1), 3);
}

} // namespace
} // namespace kelvory::vm
