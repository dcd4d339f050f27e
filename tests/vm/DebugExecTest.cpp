// DebugExecTest.cpp — the debug stream, position translation and the stepping run modes.
#include "ElementImages.h"
#include "ImageBuilder.h"

#include "vm/DebugExec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>

namespace kelvory::vm {
namespace {

using test::Code;
using test::ImageBuilder;
using test::PutU32;

// Builds a debug stream record by record.
class Stream {
public:
    Stream& Position(uint32_t proc, uint32_t code, uint32_t source) {
        m_s.push_back(4);
        PutU32(m_s, proc);
        PutU32(m_s, code);
        PutU32(m_s, source);
        return *this;
    }
    Stream& Names(uint8_t kind, std::initializer_list<const char*> names) {
        m_s.push_back(static_cast<char>(kind));
        return List(names);
    }
    Stream& ProcNames(uint8_t kind, uint32_t proc, std::initializer_list<const char*> names) {
        m_s.push_back(static_cast<char>(kind));
        PutU32(m_s, proc);
        return List(names);
    }
    Stream& Byte(uint8_t b) {
        m_s.push_back(static_cast<char>(b));
        return *this;
    }
    std::string Text() const { return m_s; }

private:
    Stream& List(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            m_s += n;
            m_s.push_back(1);
        }
        m_s.push_back(0);
        return *this;
    }
    std::string m_s;
};

class Debugger : public testing::Test {
protected:
    Debugger() {
        b.Type(TBaseType::S32);
        b.Global(0);
        // statement at 0: g0 := 1 (15 bytes); at 15: g0 := g0 div 0 (16 bytes); at 31: return
        main = b.Proc(Code().Assign().Var(0).ConstS32(0, 1).Calc(TCalcOperator::Divide).Var(0).ConstS32(0, 0).Ret());
        second = b.Proc(Code().Ret());
    }
    void Load() { ASSERT_TRUE(exec.LoadData(b.Build(main))); }

    ImageBuilder b;
    uint32_t main = 0, second = 0;
    TQuorDebugExec exec;
};

TEST_F(Debugger, StreamOfTheSmallestProgram) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 6).Names(0, {""}).Names(1, {}).Text());
    EXPECT_EQ(exec.ProcNames(), std::vector<std::string>{""});
    EXPECT_TRUE(exec.GlobalNames().empty());
    EXPECT_EQ(exec.TranslatePosition(0, 0), 6u);
}

TEST_F(Debugger, TranslationTakesTheExactEntryElseTheLastOneBelow) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 10).Position(0, 5, 20).Position(0, 9, 30).Position(0, 9, 35).Text());
    struct Row {
        uint32_t code, source;
    };
    for (const Row& r : {Row{7, 20}, Row{9, 30}, Row{100, 35}, Row{0, 10}}) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(exec.TranslatePosition(0, r.code), r.source);
    }
    EXPECT_EQ(exec.TranslatePosition(1, 0), 0u); // no debug record
    EXPECT_EQ(exec.TranslatePosition(7, 0), 0u); // no such procedure
}

TEST_F(Debugger, NamesOfParametersAndLocals) {
    Load();
    exec.LoadDebugData(Stream()
                           .ProcNames(2, 1, {"RESULT", "A", "B"})
                           .ProcNames(3, 1, {"X", "Y"})
                           .Names(0, {"", "F"})
                           .Names(1, {"G0"})
                           .Text());
    const TProcDebugInfo* info = exec.FindProcDebugInfo(exec.GetProcNo(1));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->paramNames, (std::vector<std::string>{"RESULT", "A", "B"}));
    EXPECT_EQ(info->localNames, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(exec.ProcNames(), (std::vector<std::string>{"", "F"}));
    EXPECT_EQ(exec.GlobalNames(), std::vector<std::string>{"G0"});
    EXPECT_EQ(exec.FindProcDebugInfo(exec.GetProcNo(0)), nullptr);
}

TEST_F(Debugger, MalformedStreams) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 10).Byte(7).Text());
    EXPECT_EQ(exec.TranslatePosition(0, 0), 0u); // unknown kind: nothing kept
    exec.LoadDebugData(Stream().Position(0, 0, 10).Position(9, 0, 1).Position(0, 5, 20).Text());
    EXPECT_EQ(exec.TranslatePosition(0, 5), 10u); // a bad procedure number ends reading
    exec.LoadDebugData(Stream().Position(0, 0, 10).Text() + std::string("\x04\x00\x00", 3));
    EXPECT_EQ(exec.TranslatePosition(0, 0), 10u); // a cut-off record keeps what came before
    exec.LoadDebugData(Stream().Names(0, {"A"}).Text() + std::string("\x00"
                                                                     "B",
                                                                     2));
    EXPECT_EQ(exec.ProcNames(), std::vector<std::string>{"A"});
    TQuorDebugExec empty;
    empty.LoadDebugData(Stream().Position(0, 0, 10).Text()); // no program loaded
    EXPECT_TRUE(empty.ProcNames().empty());
}

std::vector<uint32_t> s_lines;
void OnLine(TQuorDebugExec&, uint32_t source, void*) { s_lines.push_back(source); }

TEST_F(Debugger, RunFollowsStatementsAndErrorsMapToTheFailingStatement) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 100).Position(0, 15, 200).Position(0, 31, 300).Text());
    s_lines.clear();
    exec.SetOnSourceLine(OnLine, nullptr);
    EXPECT_FALSE(exec.RunScript());
    EXPECT_EQ(s_lines, (std::vector<uint32_t>{100, 200}));
    EXPECT_EQ(exec.ExceptionPos(), 31u);
    EXPECT_EQ(exec.TranslatePosition(exec.ExceptionProcNo(), exec.ExceptionPos()), 300u);
    EXPECT_EQ(exec.TranslatePosition(exec.ExceptionProcNo(), exec.ExceptionStartPos()), 200u);
}

TEST_F(Debugger, ProcedureWithoutDebugRecordHasNoSourcePosition) {
    b.Proc(Code().Ret());
    main = b.Proc(Code().Call(2).Ret());
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 100).Text());
    exec.RunScript();
    EXPECT_EQ(exec.CurrentSourcePos(), NoPos);
}

int s_idleCalls = 0;
void Idle(TQuorDebugExec& e, void*) {
    ++s_idleCalls;
    e.SetDebugMode(TDebugMode::Run); // the host's "continue"
}

TEST_F(Debugger, StepIntoPausesAtTheNextStatementAndIdles) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 100).Position(0, 15, 200).Text());
    s_idleCalls = 0;
    exec.SetOnIdle(Idle, nullptr);
    exec.SetDebugMode(TDebugMode::StepInto);
    exec.RunScript();
    EXPECT_EQ(s_idleCalls, 1);
    EXPECT_EQ(exec.DebugMode(), TDebugMode::Run);
}

void CloseWindow(TQuorDebugExec& e, void*) { e.MarkDestroying(); }

TEST_F(Debugger, ExecutorMarkedForDestructionInsideTheIdleLoopStops) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 100).Text());
    exec.SetOnIdle(CloseWindow, nullptr);
    exec.SetDebugMode(TDebugMode::StepInto);
    EXPECT_TRUE(exec.RunScript()); // stopped before the failing division
    EXPECT_TRUE(exec.IsDestroying());
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    EXPECT_EQ(exec.GetVarNo(0)->s32, 0);
}

std::vector<uint32_t> s_paused;
void RecordPause(TQuorDebugExec& e, void*) {
    s_paused.push_back(e.CurrentSourcePos());
    e.SetDebugMode(TDebugMode::StepOver); // keep stepping over from here
}

TEST_F(Debugger, StepOverPausesOnlyAtFrameBasesNotAboveTheChosenOne) {
    // main: statement at 0 calls procedure 1 (5 bytes), statement at 5 returns.
    b.Proc(Code().Assign().Var(0).ConstS32(0, 1).Ret());
    main = b.Proc(Code().Call(2).Ret());
    Load();
    exec.LoadDebugData(Stream().Position(3, 0, 100).Position(3, 5, 200).Position(2, 0, 300).Text());
    s_paused.clear();
    exec.SetOnIdle(RecordPause, nullptr);
    // The callee's frame base is 0, above nothing: with step-over base 0 it pauses there too;
    // the main procedure's frame base -1 is the highest and never pauses.
    exec.SetDebugMode(TDebugMode::StepOver);
    exec.SetStepOverFrameBase(0);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_paused, std::vector<uint32_t>{300});
}

TEST_F(Debugger, PauseWithoutIdleCallbackOnlyChangesTheMode) {
    Load();
    exec.Pause();
    EXPECT_EQ(exec.DebugMode(), TDebugMode::Paused);
    EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    exec.SetDebugMode(TDebugMode::Run);
    exec.Stop();
    EXPECT_EQ(exec.DebugMode(), TDebugMode::Run);
}

TEST_F(Debugger, ClearAndLoadDiscardTheDebugData) {
    Load();
    exec.LoadDebugData(Stream().Position(0, 0, 100).Names(0, {""}).Text());
    exec.SetDebugMode(TDebugMode::StepOver);
    Load();
    EXPECT_EQ(exec.DebugMode(), TDebugMode::Run);
    EXPECT_TRUE(exec.ProcNames().empty());
    EXPECT_EQ(exec.TranslatePosition(0, 0), 0u);
}

// ---- where RunLine comes ------------------------------------------------------------------------

// main (procedure 1): statement at 0: g0 := 1 (15 bytes); statement at 15: call procedure 0 (5);
// at 20 and 36 two additions (16 each) that start no statement; statement at 52: return.
// Procedure 0 is "PAUSEME" when [native], else a script procedure that returns at once.
std::string LineProgram(bool native) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    if (native)
        b.External("PAUSEME");
    else
        b.Proc(Code().Ret());
    b.Proc(Code()
               .Assign()
               .Var(0)
               .ConstS32(0, 1)
               .Call(0)
               .Calc(TCalcOperator::Add)
               .Var(0)
               .ConstS32(0, 1)
               .Calc(TCalcOperator::Add)
               .Var(0)
               .ConstS32(0, 1)
               .Ret());
    return b.Build(1);
}
const std::string LineStream = Stream().Position(1, 0, 100).Position(1, 15, 200).Position(1, 52, 300).Text();

std::vector<std::pair<uint32_t, uint32_t>> s_runLines; // (procedure, position) of each RunLine
void RecordRunLine(TQuorExec& e, void*) { s_runLines.emplace_back(e.CurrentProc()->number, e.CurrentPos()); }

TEST(LineEvents, DebuggerGetsThemAtStatementsCallsAndReturns) {
    TQuorDebugExec exec;
    ASSERT_TRUE(exec.LoadData(LineProgram(false)));
    exec.LoadDebugData(LineStream);
    s_runLines.clear();
    s_lines.clear();
    exec.SetOnRunLine(RecordRunLine, nullptr);
    exec.SetOnSourceLine(OnLine, nullptr);
    EXPECT_TRUE(exec.RunScript());
    // Not at 36, behind the first addition: no statement starts there.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 0}, {1, 15}, {0, 0}, {1, 20}, {1, 52}};
    EXPECT_EQ(s_runLines, expected);
    EXPECT_EQ(s_lines, (std::vector<uint32_t>{100, 200, 300}));
    EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
}

// One program run under the debugger with statements starting at [statements] of procedure 0.
struct StatementCase {
    std::vector<uint32_t> statements;
    std::vector<std::pair<uint32_t, uint32_t>> runLines; // the RunLine events expected
};
// Runs [image] once per case, after [setup] of the loaded program when given, checks its line
// events and leaves the executor to [check].
void ExpectLineEvents(const std::string& image, std::span<const StatementCase> cases,
                      const std::function<void(TQuorDebugExec&)>& check,
                      const std::function<void(TQuorDebugExec&)>& setup = {}) {
    for (const StatementCase& k : cases) {
        TQuorDebugExec exec;
        ASSERT_TRUE(exec.LoadData(image));
        Stream stream;
        for (uint32_t i = 0; i < k.statements.size(); ++i) stream.Position(0, k.statements[i], 10 * (i + 1));
        exec.LoadDebugData(stream.Text());
        if (setup) setup(exec);
        s_runLines.clear();
        exec.SetOnRunLine(RecordRunLine, nullptr);
        EXPECT_TRUE(exec.RunScript());
        EXPECT_EQ(s_runLines, k.runLines) << k.statements.size() << " statements";
        check(exec);
    }
}

// for g0 := 1 to 3 do g2 := g2 + g0, in the shape the compiler gives a FOR loop:
//   0 g0 := 1 | 15 g1 := g0 <= 3 | 36 if not g1 goto 110 | 46 g2 := g2 + g0 | 58 g1 := g0 <> 3
//   | 79 if not g1 goto 110 | 89 g0 := g0 + 1 | 105 goto 15 | 110 return
// With [native], the body first calls the native procedure READPOSITION (procedure 0; the loop's
// is 1), and the positions from 51 on are 5 further.
std::string ForLoopImage(bool native) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Global(0);
    b.Global(1);
    b.Global(0);
    if (native) b.External("READPOSITION");
    const size_t end = native ? 115 : 110;
    Code c;
    c.Assign().Var(0).ConstS32(0, 1);
    c.Compare(TCompareOperator::LessEqual).Var(1).Var(0).ConstS32(0, 3);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    if (native) c.Call(0);
    c.Calc(TCalcOperator::Add).Var(2).Var(0);
    c.Compare(TCompareOperator::NotEqual).Var(1).Var(0).ConstS32(0, 3);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1).Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    EXPECT_EQ(c.Here(), end);
    c.Patch(exit1, end, exit1 + 9);
    c.Patch(exit2, end, exit2 + 9);
    b.Proc(c.Ret());
    return b.Build(native ? 1 : 0);
}

// Line events come at the statement starts, one inside the loop's end, at its top or neither.
TEST(LineEvents, DebuggerGetsThemAtStatementsInsideAForLoop) {
    const StatementCase cases[] = {
        {{0, 46, 110}, {{0, 0}, {0, 46}, {0, 46}, {0, 46}, {0, 110}}},
        {{0, 46, 89, 110}, {{0, 0}, {0, 46}, {0, 89}, {0, 46}, {0, 89}, {0, 46}, {0, 110}}},
        // The loop's own statement at its test: each round ends there.
        {{0, 15, 46, 110}, {{0, 0}, {0, 15}, {0, 46}, {0, 15}, {0, 46}, {0, 15}, {0, 46}, {0, 110}}},
    };
    ExpectLineEvents(ForLoopImage(false), cases, [](TQuorDebugExec& exec) {
        EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
        EXPECT_EQ(exec.GetVarNo(2)->s32, 6);
    });
}

// g1 := g0 + 1 through a temporary, as the compiler gives it:
//   0 push Integer | 5 l0 := g0 | 16 l0 := l0 + 1 | 32 g1 := l0 | 43 pop | 44 return
// A statement that starts inside the group still gets its line event.
TEST(LineEvents, DebuggerGetsThemAtStatementsInsideATemporarysExpression) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.Global(0);
    b.Proc(Code()
               .PushType(0)
               .Assign()
               .Local(0)
               .Var(0)
               .Calc(TCalcOperator::Add)
               .Local(0)
               .ConstS32(0, 1)
               .Assign()
               .Var(1)
               .Local(0)
               .Pop()
               .Ret());
    const StatementCase cases[] = {
        {{0, 44}, {{0, 0}, {0, 44}}},
        {{0, 16, 44}, {{0, 0}, {0, 16}, {0, 44}}},
        {{0, 43}, {{0, 0}, {0, 43}}},
    };
    ExpectLineEvents(b.Build(0), cases, [](TQuorDebugExec& exec) { EXPECT_EQ(exec.GetVarNo(1)->s32, 1); });
}

// g1 := 3; g2 := g0 + g1 * 2; g0 := g0 + 1, the second with nested temporaries:
//   0 g1 := 3 | 15 push Integer | 20 l0 := g0 | 31 push Integer | 36 l1 := g1 | 47 l1 := l1 * 2
//   | 63 l0 := l0 + l1 | 75 pop | 76 g2 := l0 | 87 pop | 88 g0 := g0 + 1 | 104 return
// Statements that start between its parts or inside one each get their line event.
TEST(LineEvents, DebuggerGetsThemAtStatementsInsideNestedTemporaries) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.Global(0);
    b.Global(0);
    Code c;
    c.Assign().Var(1).ConstS32(0, 3);
    c.PushType(0).Assign().Local(0).Var(0);
    c.PushType(0).Assign().Local(1).Var(1).Calc(TCalcOperator::Multiply).Local(1).ConstS32(0, 2);
    c.Calc(TCalcOperator::Add).Local(0).Local(1).Pop();
    c.Assign().Var(2).Local(0).Pop();
    c.Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1);
    ASSERT_EQ(c.Here(), 104u);
    b.Proc(c.Ret());
    const StatementCase cases[] = {
        {{0, 15, 104}, {{0, 0}, {0, 15}, {0, 104}}},
        {{0, 15, 88, 104}, {{0, 0}, {0, 15}, {0, 88}, {0, 104}}},
        {{0, 15, 47, 104}, {{0, 0}, {0, 15}, {0, 47}, {0, 104}}},
        {{0, 15, 31, 88, 104}, {{0, 0}, {0, 15}, {0, 31}, {0, 88}, {0, 104}}},
        {{0, 75, 104}, {{0, 0}, {0, 75}, {0, 104}}},
    };
    ExpectLineEvents(b.Build(0), cases, [](TQuorDebugExec& exec) {
        EXPECT_EQ(exec.GetVarNo(0)->s32, 1);
        EXPECT_EQ(exec.GetVarNo(2)->s32, 6);
    });
}

// g1 := g0[(g2 + 1) div 2] through a pointer and a Cardinal index, as the compiler gives an element
// read at an index that is an expression; g0 an array of Integer:
//   0 push Pointer | 5 l0 -> g0 | 16 push Cardinal | 21 l1 := g2 | 32 l1 := l1 + 1 | 48 l1 := l1 div 2
//   | 64 l0 -> l0[l1] | 79 pop | 80 g1 := l0 | 91 pop | 92 return
// A statement that starts among its members still gets its line event.
TEST(LineEvents, DebuggerGetsThemAtStatementsInsideAnElementReadAtAnExpression) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U32);
    b.Type(TBaseType::Pointer);
    b.ArrayType(0);
    b.Global(3);
    b.Global(0);
    b.Global(0);
    Code c;
    c.PushType(2).Op(TOpcode::OpSetPointer).Local(0).Var(0);
    c.PushType(1).Assign().Local(1).Var(2);
    c.Calc(TCalcOperator::Add).Local(1).ConstS32(0, 1).Calc(TCalcOperator::Divide).Local(1).ConstS32(0, 2);
    c.Op(TOpcode::OpSetPointer).Local(0).IndexedVar(FrameBaseVar + 1, FrameBaseVar + 2).Pop();
    c.Assign().Var(1).Local(0).Pop();
    ASSERT_EQ(c.Here(), 92u);
    b.Proc(c.Ret());
    const StatementCase cases[] = {
        {{0, 92}, {{0, 0}, {0, 92}}},
        {{0, 48, 92}, {{0, 0}, {0, 48}, {0, 92}}},
        {{0, 80, 92}, {{0, 0}, {0, 80}, {0, 92}}},
    };
    ExpectLineEvents(
        b.Build(0), cases, [](TQuorDebugExec& exec) { EXPECT_EQ(exec.GetVarNo(1)->s32, 9); },
        [](TQuorDebugExec& exec) {
            test::SetScannedArray(exec, {7, 8, 9});
            exec.GetVarNo(2)->s32 = 4; // the index (4 + 1) div 2
        });
}

class CountingExec : public TQuorExec {
public:
    bool WantsRunLine() const override { return true; }
    void RunLine() override { ++lines; }
    int lines = 0;
};

// Two pops in a row, as a call leaves its pointer and argument:
//   0 push Integer | 5 push Integer | 10 pop | 11 pop | 12 g0 := g0 + 1 | 28 return
// A statement at the second pop is heard there.
TEST(LineEvents, DebuggerGetsThemAtTheSecondOfTwoPops) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.Proc(Code().PushType(0).PushType(0).Pop().Pop().Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1).Ret());
    const StatementCase cases[] = {
        {{0, 11}, {{0, 0}, {0, 11}}},
        {{0, 10, 12}, {{0, 0}, {0, 10}, {0, 12}}},
        {{0, 11, 28}, {{0, 0}, {0, 11}, {0, 28}}},
    };
    ExpectLineEvents(b.Build(0), cases, [](TQuorDebugExec& exec) { EXPECT_EQ(exec.GetVarNo(0)->s32, 1); });
}

// The line events of `if <test> then g1 := g1 + 1` over the Integer globals g0 and g1, whose test
// [test] writes up to its branch at [branch] (the flag set, its Booleans popped): the body is the
// branch's 5 bytes on, the return 16 bytes behind it. Run with g0 set to each start of [runs]:
// with a statement at the body, it is heard when the test does not jump; with a statement at the
// return too, that is heard whichever way the test went. g1 ends as 1 where the body ran, else 0.
void ExpectIfEvents(const std::function<void(Code&)>& test, uint32_t branch,
                    std::initializer_list<std::pair<int32_t, bool>> runs) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Global(0);
    b.Global(0);
    Code c;
    test(c);
    ASSERT_EQ(c.Here(), branch);
    const size_t jump = c.Jump(TOpcode::OpGotoIfFlag);
    const uint32_t body = branch + 5, end = body + 16;
    c.Calc(TCalcOperator::Add).Var(1).ConstS32(0, 1);
    ASSERT_EQ(c.Here(), end);
    c.PatchJump(jump, end);
    const std::string image = b.Build(b.Proc(c.Ret()));
    using Events = std::vector<std::pair<uint32_t, uint32_t>>;
    for (const auto& [g0, jumps] : runs) {
        SCOPED_TRACE(g0);
        const StatementCase cases[] = {
            {{0, body}, jumps ? Events{{0, 0}} : Events{{0, 0}, {0, body}}},
            {{0, body, end}, jumps ? Events{{0, 0}, {0, end}} : Events{{0, 0}, {0, body}, {0, end}}},
        };
        ExpectLineEvents(
            image, cases, [&](TQuorDebugExec& exec) { EXPECT_EQ(exec.GetVarNo(1)->s32, jumps ? 0 : 1); },
            [&](TQuorDebugExec& exec) { exec.GetVarNo(0)->s32 = g0; });
    }
}

// The test of an IF, as the compiler gives it (if g0 < 5 then g1 := g1 + 1):
//   0 push Boolean | 5 l0 := g0 < 5 | 26 flag := not l0 | 33 pop | 34 if flag goto 55
//   | 39 g1 := g1 + 1 | 55 return
// A statement behind the branch is heard there when the test does not jump (g0 = 0), and the
// one at the target when it does (g0 = 9).
TEST(LineEvents, DebuggerGetsThemBehindTheTestOfAnIfAndAtItsTarget) {
    ExpectIfEvents(
        [](Code& c) {
            c.PushType(1).Compare(TCompareOperator::Less).Local(0).Var(0).ConstS32(0, 5);
            c.Op(TOpcode::OpSetFlag).Local(0).U8(uint8_t(TSetFlagMode::IfZero)).Pop();
        },
        34, {{0, false}, {9, true}});
}

// The same for a compound test worked out in one piece (if (g0 < 5) or (g0 > 7) then
// g1 := g1 + 1): 0 push Boolean | 5 l0 := g0 < 5 | 26 push Boolean | 31 l1 := g0 > 7
// | 52 l0 := l0 or l1 | 64 pop | 65 flag := not l0 | 72 pop | 73 if flag goto 94 | 78 g1 := g1 + 1
// | 94 return. The jump (g0 = 6) is heard at its target; with no statement there, not at all.
TEST(LineEvents, DebuggerGetsThemBehindACompoundTestOfAnIfAndAtItsTarget) {
    ExpectIfEvents(
        [](Code& c) {
            c.PushType(1).Compare(TCompareOperator::Less).Local(0).Var(0).ConstS32(0, 5);
            c.PushType(1).Compare(TCompareOperator::Greater).Local(1).Var(0).ConstS32(0, 7);
            c.Calc(TCalcOperator::Or).Local(0).Local(1).Pop();
            c.Op(TOpcode::OpSetFlag).Local(0).U8(uint8_t(TSetFlagMode::IfZero)).Pop();
        },
        73, {{0, false}, {6, true}, {9, false}});
}

TEST(LineEvents, HostThatDoesNotOptInGetsThemAfterEveryInstruction) {
    CountingExec exec;
    ASSERT_TRUE(exec.LoadData(LineProgram(false)));
    EXPECT_TRUE(exec.RunScript());
    // Once before the first instruction, then after assign, call, return, add, add (the last
    // return ends the run).
    EXPECT_EQ(exec.lines, 6);
}

std::vector<uint32_t> s_idlePositions;
void IdleAndGoOn(TQuorDebugExec& e, void*) {
    s_idlePositions.push_back(e.CurrentPos());
    e.SetDebugMode(TDebugMode::Run);
}
// Runs LineProgram with its debug data in [exec], with [native] as the procedure it calls at 15
// and IdleAndGoOn holding a paused run; the lines and idle positions heard start empty.
void RunLineProgram(TQuorDebugExec& exec, TNativeHandler native) {
    exec.RegisterFunctionName("PAUSEME", native, 0, 0);
    ASSERT_TRUE(exec.LoadData(LineProgram(true)));
    exec.LoadDebugData(LineStream);
    exec.SetOnIdle(IdleAndGoOn, nullptr);
    s_lines.clear();
    s_idlePositions.clear();
    EXPECT_TRUE(exec.RunScript());
}
bool PauseMe(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    e.Pause();
    return true;
}

TEST(LineEvents, PauseFromANativeCallHoldsRightAfterIt) {
    TQuorDebugExec exec;
    exec.RegisterFunctionName("PAUSEME", PauseMe, 0, 0);
    ASSERT_TRUE(exec.LoadData(LineProgram(true)));
    exec.LoadDebugData(LineStream);
    s_idlePositions.clear();
    exec.SetOnIdle(IdleAndGoOn, nullptr);
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_idlePositions, std::vector<uint32_t>{20});
    EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
}

// Nothing listens to the debugger at first: the statement starts are only noted, and what a
// native call of the statement at 15 then reads or changes holds as if every line event had come.
enum class NativeDoes { ReadPosition, Listen, StepInto };
NativeDoes s_nativeDoes = NativeDoes::ReadPosition;
uint32_t s_readPosition = 0;
bool SteerDebugger(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    auto& d = static_cast<TQuorDebugExec&>(e);
    s_readPosition = d.CurrentSourcePos();
    if (s_nativeDoes == NativeDoes::Listen) d.SetOnSourceLine(OnLine, nullptr);
    if (s_nativeDoes == NativeDoes::StepInto) d.SetDebugMode(TDebugMode::StepInto);
    return true;
}

TEST(LineEvents, QuietDebuggerKeepsTheSourcePositionAndWakesWhenAsked) {
    struct Case {
        NativeDoes does;
        std::vector<uint32_t> sourceLines; // OnSourceLine after the native call
        std::vector<uint32_t> idleAt; // positions where the run is held
    };
    const Case cases[] = {
        {NativeDoes::ReadPosition, {}, {}},
        {NativeDoes::Listen, {300}, {}},
        {NativeDoes::StepInto, {}, {52}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.does));
        TQuorDebugExec exec;
        s_nativeDoes = k.does;
        RunLineProgram(exec, SteerDebugger);
        EXPECT_EQ(s_readPosition, 200u);
        EXPECT_EQ(s_lines, k.sourceLines);
        EXPECT_EQ(s_idlePositions, k.idleAt);
        EXPECT_EQ(exec.CurrentSourcePos(), 300u);
        EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
    }
}

// A debugger that nothing follows takes no line event at all: it runs as the plain executor
// does. Once the native call of LineProgram (at 15) steps, listens or pauses, the line events
// come from the instruction behind it (20) on, the statement at 52 among them, and they stop
// again once the host continues the run (SetDebugMode(Run) in the idle handler) with nothing
// listening: the return at 52 is held or heard, and nothing after it.
class RunLineRecordingDebugger : public TQuorDebugExec {
public:
    void RunLine() override {
        positions.push_back(CurrentPos());
        TQuorDebugExec::RunLine();
    }
    std::vector<uint32_t> positions;
};
enum class NativeSteers { Nothing, StepInto, Listen, Pause };
NativeSteers s_nativeSteers = NativeSteers::Nothing;
bool SteerFromNative(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    auto& d = static_cast<TQuorDebugExec&>(e);
    switch (s_nativeSteers) {
    case NativeSteers::Nothing: break;
    case NativeSteers::StepInto: d.SetDebugMode(TDebugMode::StepInto); break;
    case NativeSteers::Listen: d.SetOnSourceLine(OnLine, nullptr); break;
    case NativeSteers::Pause: d.Pause(); break;
    }
    return true;
}

TEST(LineEvents, QuietDebuggerTakesNoLineEventsUntilSomethingFollowsTheRun) {
    struct Case {
        NativeSteers steers;
        std::vector<uint32_t> runLines; // the positions of RunLine
        std::vector<uint32_t> idleAt;
        std::vector<uint32_t> sourceLines;
    };
    const Case cases[] = {
        {NativeSteers::Nothing, {}, {}, {}},
        {NativeSteers::StepInto, {20, 52}, {52}, {}},
        {NativeSteers::Listen, {20, 52}, {}, {300}},
        {NativeSteers::Pause, {20}, {20}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.steers));
        RunLineRecordingDebugger exec;
        s_nativeSteers = k.steers;
        RunLineProgram(exec, SteerFromNative);
        EXPECT_EQ(exec.positions, k.runLines);
        EXPECT_EQ(s_idlePositions, k.idleAt);
        EXPECT_EQ(s_lines, k.sourceLines);
        EXPECT_EQ(exec.GetVarNo(0)->s32, 3);
        EXPECT_EQ(exec.CurrentSourcePos(), 300u);
    }
}

// The source position a native call reads is the statement its calling instruction belongs to,
// in the procedure that calls it, whether nothing follows the run or something listens.
// main (procedure 2): 0 call P | 5 call READPOS | 10 return; P (procedure 1): 0 g0 := 1
// | 15 call READPOS | 20 return. Neither native call starts a statement: the one in P reads P's
// statement at 0 (no position at all for a P without debug record), the one in main the
// statement of main it lies in, the one at 0 or one starting at 5.
std::vector<uint32_t> s_readPositions;
bool ReadPosition(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    s_readPositions.push_back(static_cast<TQuorDebugExec&>(e).CurrentSourcePos());
    return true;
}
void Listen(TQuorExec&, void*) {}

// [exec] with READPOS registered, [image] loaded with the debug data [stream], nothing read yet.
void LoadReadingPositions(TQuorDebugExec& exec, const std::string& image, const Stream& stream) {
    exec.RegisterFunctionName("READPOS", ReadPosition, 0, 0);
    ASSERT_TRUE(exec.LoadData(image));
    exec.LoadDebugData(stream.Text());
    s_readPositions.clear();
    s_lines.clear();
}

TEST(LineEvents, ANativeCallReadsTheStatementOfTheProcedureThatCallsIt) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.External("READPOS");
    b.Proc(Code().Assign().Var(0).ConstS32(0, 1).Call(0).Ret());
    b.Proc(Code().Call(1).Call(0).Ret());
    const std::string image = b.Build(2);
    struct Case {
        bool calleeRecord; // P has debug data: a statement at 0
        bool mainAt5; // a statement of main starts at 5, where P returns to
        std::vector<uint32_t> reads;
    };
    const Case cases[] = {
        {true, false, {500, 100}},
        {true, true, {500, 200}},
        {false, false, {NoPos, 100}},
        {false, true, {NoPos, 200}},
    };
    for (const Case& k : cases)
        for (const bool listening : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.calleeRecord << k.mainAt5 << listening);
            Stream stream;
            stream.Position(2, 0, 100);
            if (k.mainAt5) stream.Position(2, 5, 200);
            stream.Position(2, 10, 300);
            if (k.calleeRecord) stream.Position(1, 0, 500);
            TQuorDebugExec exec;
            LoadReadingPositions(exec, image, stream);
            if (listening) exec.SetOnRunLine(Listen, nullptr);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(s_readPositions, k.reads);
            EXPECT_EQ(exec.CurrentSourcePos(), 300u);
            EXPECT_EQ(exec.GetVarNo(0)->s32, 1);
        }
}

// A native call that runs a script procedure (RunProc) with a native call of its own: each reads
// the statement of its own calling instruction, the outer one before and after the nested run.
//   READPOS (procedure 0), NESTED (1), P (2): 0 call READPOS | 5 return;
//   main (3): 0 g0 := 1 | 15 call NESTED | 20 return
// with statements at main's 0, 15 and 20 (100, 200, 300) and at P's 0 (500).
bool ReadAroundANestedRun(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    ReadPosition(e, *e.GetProcNo(0), e.Globals(), e.Stack());
    const bool ran = e.RunProc({}, 2);
    ReadPosition(e, *e.GetProcNo(0), e.Globals(), e.Stack());
    return ran;
}

TEST(LineEvents, ANativeCallReadsItsOwnStatementAroundANestedRun) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.External("READPOS");
    b.External("NESTED");
    b.Proc(Code().Call(0).Ret());
    b.Proc(Code().Assign().Var(0).ConstS32(0, 1).Call(1).Ret());
    const std::string image = b.Build(3);
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening);
        TQuorDebugExec exec;
        exec.RegisterFunctionName("NESTED", ReadAroundANestedRun, 0, 0);
        LoadReadingPositions(
            exec, image, Stream().Position(3, 0, 100).Position(3, 15, 200).Position(3, 20, 300).Position(2, 0, 500));
        if (listening) exec.SetOnRunLine(Listen, nullptr);
        EXPECT_TRUE(exec.RunScript());
        EXPECT_EQ(s_readPositions, (std::vector<uint32_t>{200, 500, 200}));
        EXPECT_EQ(exec.CurrentSourcePos(), 300u);
    }
}

// The loop of ElementScanImage, with READPOS behind it at 105 (no statement of its own), reads
// the statement that 105 lies in: the pop behind the loop (at 104) when that is one, else the
// loop's body (at 55), however many rounds ran and whether the loop's test (at 20) is a
// statement; the same whether nothing follows the run or something listens, which hears each
// statement start the run passes.
TEST(LineEvents, AScanOverAnArrayReadsTheStatementItsCallerLiesIn) {
    struct Case {
        bool testIsStatement;
        bool popIsStatement;
        std::vector<int32_t> values;
        uint32_t read;
        int32_t index;
        std::vector<uint32_t> heard; // by a listener: each statement start passed
    };
    const Case cases[] = {
        {false, false, {1, 2, 7}, 200, 2, {100, 200, 200}},
        {true, false, {1, 2, 7}, 200, 2, {100, 300, 200, 300, 200, 300}},
        {false, false, {7, 1}, 200, 0, {100}},
        {true, false, {7, 1}, 200, 0, {100, 300}},
        {false, true, {1, 2, 7}, 400, 2, {100, 200, 200, 400}},
    };
    const std::string image = test::ElementScanImage(true);
    for (const Case& k : cases)
        for (const bool listening : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.testIsStatement << k.popIsStatement << k.read << listening);
            Stream stream;
            stream.Position(1, 0, 100);
            if (k.testIsStatement) stream.Position(1, 20, 300);
            stream.Position(1, 55, 200);
            if (k.popIsStatement) stream.Position(1, 104, 400);
            TQuorDebugExec exec;
            LoadReadingPositions(exec, image, stream);
            test::SetScannedArray(exec, k.values);
            if (listening) exec.SetOnSourceLine(OnLine, nullptr);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(s_readPositions, std::vector<uint32_t>{k.read});
            EXPECT_EQ(s_lines, listening ? k.heard : std::vector<uint32_t>{});
            EXPECT_EQ(exec.GetVarNo(1)->s32, k.index);
        }
}

// The exchange of ElementSwapImage, with READPOS behind it, reads the last of its statements that
// starts one, whether the debugger only notes statements or something listens (and then hears
// each of them).
TEST(LineEvents, AnExchangeOfElementsLeavesTheSourcePositionOfItsLastStatement) {
    struct Case {
        std::vector<uint32_t> statements; // code positions; source position = 100 * (n + 1)
        uint32_t read;
    };
    const Case cases[] = {
        {{0, 30}, 200},
        {{0, 30, 45}, 300},
        {{0, 30, 64}, 300},
        {{0, 30, 45, 64}, 400},
    };
    const std::string image = test::ElementSwapImage();
    for (const Case& k : cases)
        for (const bool listening : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.statements.size() << ' ' << k.read << listening);
            Stream stream;
            uint32_t source = 100;
            for (const uint32_t at : k.statements) {
                stream.Position(1, at, source);
                source += 100;
            }
            TQuorDebugExec exec;
            LoadReadingPositions(exec, image, stream);
            test::SetScannedArray(exec, {5, 9});
            if (listening) exec.SetOnSourceLine(OnLine, nullptr);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(s_readPositions, std::vector<uint32_t>{k.read});
            EXPECT_EQ(s_lines.size(), listening ? k.statements.size() : 0u);
            const TQoPackedList* list = AsPacked(exec.GetVarNo(0)->list);
            int32_t values[2];
            std::memcpy(values, list->At(0), 8);
            EXPECT_EQ(values[0], 9);
            EXPECT_EQ(values[1], 5);
            EXPECT_EQ(exec.GetVarNo(3)->s32, 5);
        }
}

// The FOR loop with the native call in its body (ForLoopImage), with the loop's own statement at
// its test, run with nothing listening at first. Each round starts at the loop's statement: the
// native call, which is no statement of its own, reads that position in every round, not the
// body's statement before it. Once the native call listens, every statement start gets its
// event, the loop's test in each round.
std::vector<uint32_t> s_positionsRead;
bool s_listenFromNative = false;
bool ReadPositionInLoop(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    auto& d = static_cast<TQuorDebugExec&>(e);
    s_positionsRead.push_back(d.CurrentSourcePos());
    if (s_listenFromNative) d.SetOnSourceLine(OnLine, nullptr);
    return true;
}

TEST(LineEvents, QuietDebuggerNotesEachRoundOfAForLoopAtItsTest) {
    const std::string image = ForLoopImage(true);
    const std::string stream =
        Stream().Position(1, 0, 100).Position(1, 15, 200).Position(1, 51, 300).Position(1, 115, 400).Text();
    struct Case {
        bool listen;
        std::vector<uint32_t> sourceLines; // OnSourceLine after the first native call
    };
    const Case cases[] = {
        {false, {}},
        {true, {300, 200, 300, 200, 300, 400}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.listen);
        TQuorDebugExec exec;
        exec.RegisterFunctionName("READPOSITION", ReadPositionInLoop, 0, 0);
        ASSERT_TRUE(exec.LoadData(image));
        exec.LoadDebugData(stream);
        s_listenFromNative = k.listen;
        s_positionsRead.clear();
        s_lines.clear();
        EXPECT_TRUE(exec.RunScript());
        EXPECT_EQ(s_positionsRead, (std::vector<uint32_t>{200, 200, 200}));
        EXPECT_EQ(s_lines, k.sourceLines);
        EXPECT_EQ(exec.CurrentSourcePos(), 400u);
        EXPECT_EQ(exec.GetVarNo(2)->s32, 6);
    }
}

// The same loop with the native call as a statement of its own, the body's first: each round
// goes on from the loop's test into the body, and the call reads its own statement.
TEST(LineEvents, QuietDebuggerNotesTheBodysFirstStatementInEachRoundOfAForLoop) {
    TQuorDebugExec exec;
    exec.RegisterFunctionName("READPOSITION", ReadPositionInLoop, 0, 0);
    ASSERT_TRUE(exec.LoadData(ForLoopImage(true)));
    exec.LoadDebugData(
        Stream().Position(1, 0, 100).Position(1, 15, 200).Position(1, 46, 250).Position(1, 115, 400).Text());
    s_listenFromNative = false;
    s_positionsRead.clear();
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_positionsRead, (std::vector<uint32_t>{250, 250, 250}));
    EXPECT_EQ(exec.CurrentSourcePos(), 400u);
}

// Statements in a row that write globals straight, run by the loop as one piece, then a native
// call that is no statement of its own (procedure 1; READPOSITION is 0):
//   0 g0 := 1 | 15 g1 := g0 | 26 g1 := g1 + 2 | 42 g2 := g1 | 53 g2 := g2 div [divisor] | 69 call 0
//   | 74 return
// with statements at 0, 15, 42 and 74, and in one case at 53. Run with nothing listening, the
// native call reads the last statement passed; a division by zero fails in its statement, and the
// error maps to that.
TEST(LineEvents, QuietDebuggerNotesTheLastStatementOfARowRunAsOnePiece) {
    struct Case {
        int32_t divisor;
        bool divisionStarts; // a statement starts at 53 (source 350)
        uint32_t failsIn; // the source position of the failing statement; 0: none fails
    };
    const Case cases[] = {{1, false, 0}, {0, false, 300}, {0, true, 350}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.divisor);
        SCOPED_TRACE(k.divisionStarts);
        ImageBuilder b;
        b.Type(TBaseType::S32);
        for (int i = 0; i < 3; ++i) b.Global(0);
        b.External("READPOSITION");
        Code c;
        c.Assign().Var(0).ConstS32(0, 1).Assign().Var(1).Var(0).Calc(TCalcOperator::Add).Var(1).ConstS32(0, 2);
        c.Assign().Var(2).Var(1).Calc(TCalcOperator::Divide).Var(2).ConstS32(0, k.divisor).Call(0);
        ASSERT_EQ(c.Here(), 74u);
        b.Proc(c.Ret());
        Stream stream;
        stream.Position(1, 0, 100).Position(1, 15, 200).Position(1, 42, 300).Position(1, 74, 400);
        if (k.divisionStarts) stream.Position(1, 53, 350);
        TQuorDebugExec exec;
        exec.RegisterFunctionName("READPOSITION", ReadPositionInLoop, 0, 0);
        ASSERT_TRUE(exec.LoadData(b.Build(1)));
        exec.LoadDebugData(stream.Text());
        s_listenFromNative = false;
        s_positionsRead.clear();
        EXPECT_EQ(exec.RunScript(), k.failsIn == 0);
        if (k.failsIn == 0) {
            EXPECT_EQ(s_positionsRead, std::vector<uint32_t>{300});
            EXPECT_EQ(exec.CurrentSourcePos(), 400u);
            EXPECT_EQ(exec.GetVarNo(2)->s32, 3);
        } else {
            EXPECT_TRUE(s_positionsRead.empty());
            EXPECT_EQ(exec.ExceptionPos(), 69u);
            EXPECT_EQ(exec.CurrentSourcePos(), k.failsIn);
        }
    }
}
// A function of one Integer called twice, first with 3 and then with 0 (procedure 1: parameter 2
// is n, parameter 1 points at the result):
//   0 if n = 0 (source 100) | bottom (200): *p1 := 100 [; *p1 := *p1 div n (250)] | return
//   | the call for n - 1 through the same pointer | *p1 := *p1 + n (350) | return
// with one statement in the main procedure, at its start (10).
// Its calls below the first run on value slots, and the second call entirely. A debugger that
// nothing follows ends at the statement where the run ended: main's only one, around its return,
// or the failing division in the first call.
TEST(LineEvents, QuietDebuggerEndsAtTheStatementOfARecursionOnValuesWhereTheRunEnded) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        ImageBuilder b;
        b.Type(TBaseType::S32);
        b.Type(TBaseType::U8);
        b.Type(TBaseType::Pointer);
        b.Global(0);
        b.Global(0);
        Code main;
        // One instruction to a line.
        // clang-format off
        for (uint32_t call = 0; call < 2; ++call)
            main.PushType(0).Assign().Local(0).ConstS32(0, call == 0 ? 3 : 0)
                .PushType(2).Op(TOpcode::OpSetPointer).Local(1).Var(call)
                .Call(1).Pop().Pop();
        // clang-format on
        b.Proc(main.Ret());
        Code c;
        c.PushType(1).Compare(TCompareOperator::Equal).Local(0).Param(2).ConstS32(0, 0);
        c.Op(TOpcode::OpSetFlag).Local(0).U8(1).Pop();
        const size_t down = c.Jump(TOpcode::OpGotoIfFlag);
        const uint32_t bottom = uint32_t(c.Here());
        c.Assign().Param(1).ConstS32(0, 100);
        const uint32_t division = uint32_t(c.Here());
        if (fails) c.Calc(TCalcOperator::Divide).Param(1).Param(2);
        c.Ret();
        c.PatchJump(down, c.Here());
        c.PushType(0).Assign().Local(0).Param(2).Calc(TCalcOperator::Subtract).Local(0).ConstS32(0, 1);
        c.PushType(2).Op(TOpcode::OpSetPointer).Local(1).Param(1).Call(1).Pop().Pop();
        const uint32_t add = uint32_t(c.Here());
        c.Calc(TCalcOperator::Add).Param(1).Param(2).Ret();
        b.Proc(c);
        Stream stream;
        stream.Position(0, 0, 10).Position(1, 0, 100).Position(1, bottom, 200).Position(1, add, 350);
        if (fails) stream.Position(1, division, 250);
        TQuorDebugExec exec;
        ASSERT_TRUE(exec.LoadData(b.Build(0)));
        exec.LoadDebugData(stream.Text());
        EXPECT_EQ(exec.RunScript(), !fails);
        if (fails) {
            EXPECT_EQ(exec.ExceptionCode(), ErDivideByZero);
            EXPECT_EQ(exec.CurrentSourcePos(), 250u);
        } else {
            EXPECT_EQ(exec.GetVarNo(0)->s32, 106);
            EXPECT_EQ(exec.GetVarNo(1)->s32, 100);
            EXPECT_EQ(exec.CurrentSourcePos(), 10u);
        }
    }
}

// A loop over globals g0 to g3 whose run every executor must see as its members give it: the
// plain one, a debugger that only notes statements, one whose callback follows statements that
// all start outside the loop ([outside]), and one whose callback follows every statement
// ([statements], source positions 10, 20, ...), which hears [round] in each round.
struct LoopImage {
    std::string image;
    int32_t g2 = 0; // at the start
    std::vector<uint32_t> statements, outside, round;
    uint32_t failsAt = 0; // where a division by zero in the body is recorded
};
struct LoopRun {
    int32_t g3; // at the start
    uint64_t budget;
    bool ok;
    int32_t g0, g2, g3After;
    uint32_t noted; // the source position a debugger that only notes statements ends at
    int rounds; // the rounds heard in full by the callback that follows every statement
    std::vector<uint32_t> after; // what it hears after those rounds
};
// The builder of such a loop's image: g0 an Integer, g1 a Boolean, g2 and g3 Integers.
ImageBuilder LoopGlobals() {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Global(0);
    b.Global(1);
    b.Global(0);
    b.Global(0);
    return b;
}
void ExpectLoopRuns(const LoopImage& loop, std::span<const LoopRun> cases) {
    enum Executor { Plain, Noting, Following, FollowingInside };
    for (const LoopRun& k : cases)
        for (const Executor e : {Plain, Noting, Following, FollowingInside}) {
            SCOPED_TRACE(testing::Message() << k.g3 << ' ' << k.budget << " executor " << int(e));
            std::unique_ptr<TQuorExec> exec =
                e == Plain ? std::make_unique<TQuorExec>() : std::make_unique<TQuorDebugExec>();
            ASSERT_TRUE(exec->LoadData(loop.image));
            auto* const debug = e == Plain ? nullptr : static_cast<TQuorDebugExec*>(exec.get());
            const std::vector<uint32_t>& statements = e == Following ? loop.outside : loop.statements;
            if (e != Plain) {
                Stream stream;
                for (uint32_t i = 0; i < statements.size(); ++i) stream.Position(0, statements[i], 10 * (i + 1));
                debug->LoadDebugData(stream.Text());
            }
            s_runLines.clear();
            if (e == Following || e == FollowingInside) exec->SetOnRunLine(RecordRunLine, nullptr);
            exec->GetVarNo(2)->s32 = loop.g2;
            exec->GetVarNo(3)->s32 = k.g3;
            exec->SetJumpBudget(k.budget);
            EXPECT_EQ(exec->RunScript(), k.ok);
            EXPECT_EQ(exec->ExceptionCode(), k.ok ? ErNoError : ErDivideByZero);
            if (!k.ok) {
                EXPECT_EQ(exec->ExceptionPos(), loop.failsAt);
            }
            EXPECT_EQ(exec->GetVarNo(0)->s32, k.g0);
            EXPECT_EQ(exec->GetVarNo(2)->s32, k.g2);
            EXPECT_EQ(exec->GetVarNo(3)->s32, k.g3After);
            if (e == Noting) {
                EXPECT_EQ(debug->CurrentSourcePos(), k.noted);
            }
            std::vector<std::pair<uint32_t, uint32_t>> expected{{0, 0}};
            if (e == Following && k.ok && k.budget == UINT64_MAX) expected.emplace_back(0, loop.outside.back());
            if (e == FollowingInside) {
                for (int round = 0; round < k.rounds; ++round)
                    for (const uint32_t at : loop.round) expected.emplace_back(0, at);
                for (const uint32_t at : k.after) expected.emplace_back(0, at);
            }
            if (e == Following || e == FollowingInside) {
                EXPECT_EQ(s_runLines, expected);
            }
        }
}

// for g0 := 1 to 5 do start g3 := g3 - 1; g2 := g2 div g3 stop, its body a row of statements
// that runs as one piece:
//   0 g0 := 1 | 15 g1 := g0 <= 5 | 36 if not g1 goto 126 | 46 g3 := g3 - 1 | 62 g2 := g2 div g3
//   | 74 g1 := g0 <> 5 | 95 if not g1 goto 126 | 105 g0 := g0 + 1 | 121 goto 15 | 126 return
// with g2 = 30240 and g3 = [counter] at the start. From the second round on the loop runs its
// rounds without leaving the record; every executor must see the run the members give: the
// values, the division by zero in the round where g3 reaches 0 (at 74, behind the division), the
// jump budget ending the run at its jump back, and the statements each executor is told of.
TEST(LineEvents, ACountedLoopOverARowEndsAsItsMembersWouldUnderEveryExecutor) {
    ImageBuilder b = LoopGlobals();
    Code c;
    c.Assign().Var(0).ConstS32(0, 1);
    ASSERT_EQ(c.Here(), 15u);
    c.Compare(TCompareOperator::LessEqual).Var(1).Var(0).ConstS32(0, 5);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    ASSERT_EQ(c.Here(), 46u);
    c.Calc(TCalcOperator::Subtract).Var(3).ConstS32(0, 1).Calc(TCalcOperator::Divide).Var(2).Var(3);
    ASSERT_EQ(c.Here(), 74u);
    c.Compare(TCompareOperator::NotEqual).Var(1).Var(0).ConstS32(0, 5);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1).Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    ASSERT_EQ(c.Here(), 126u);
    c.Patch(exit1, 126, exit1 + 9);
    c.Patch(exit2, 126, exit2 + 9);
    b.Proc(c.Ret());
    // 30240 / 10 / 9 / 8 / 7 / 6 = 1; 30240 / 2 / 1 = 15120, then 1 - 1 = 0 divides in the
    // third round; two jumps back are two rounds: 30240 / 10 / 9 = 336 with g0 stepped to 3, and
    // the jump that spends the budget still arrives at the loop's test, whose statement is heard
    // (or noted) before the run stops.
    const LoopRun cases[] = {
        {11, UINT64_MAX, true, 5, 1, 6, 50, 5, {126}},
        {3, UINT64_MAX, false, 3, 15120, 0, 40, 3, {}},
        {11, 2, true, 3, 336, 9, 20, 2, {15}},
    };
    ExpectLoopRuns({b.Build(0), 30240, {0, 15, 46, 62, 126}, {0, 126}, {15, 46, 62}, 74}, cases);
}
// for g0 := 1 to 5 do start g3 := g3 - 1; g2 := (g2 + g0 * 2) div g3 stop, its body a group whose
// second statement works in two Integer temporaries, in the shape the compiler gives it:
//   0 g0 := 1 | 15 g1 := g0 <= 5 | 36 if not g1 goto 199 | 46 g3 := g3 - 1 | 62 push Integer
//   | 67 l0 := g2 | 78 push Integer | 83 l1 := g0 | 94 l1 := l1 * 2 | 110 l0 := l0 + l1 | 122 pop
//   | 123 l0 := l0 div g3 | 135 g2 := l0 | 146 pop | 147 g1 := g0 <> 5 | 168 if not g1 goto 199
//   | 178 g0 := g0 + 1 | 194 goto 15 | 199 return
// with g2 = 1000 and g3 = [counter] at the start. The loop's rounds run the group as Integer
// operations on cells tested once; every executor must see the run the members give, the
// division by zero recorded behind the division (at 135) with the first statement of its round
// kept.
TEST(LineEvents, ACountedLoopOverIntegerTemporariesEndsAsItsMembersWouldUnderEveryExecutor) {
    ImageBuilder b = LoopGlobals();
    Code c;
    c.Assign().Var(0).ConstS32(0, 1);
    c.Compare(TCompareOperator::LessEqual).Var(1).Var(0).ConstS32(0, 5);
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    ASSERT_EQ(c.Here(), 46u);
    c.Calc(TCalcOperator::Subtract).Var(3).ConstS32(0, 1);
    ASSERT_EQ(c.Here(), 62u);
    c.PushType(0).Assign().Local(0).Var(2).PushType(0).Assign().Local(1).Var(0);
    c.Calc(TCalcOperator::Multiply).Local(1).ConstS32(0, 2).Calc(TCalcOperator::Add).Local(0).Local(1).Pop();
    c.Calc(TCalcOperator::Divide).Local(0).Var(3);
    ASSERT_EQ(c.Here(), 135u);
    c.Assign().Var(2).Local(0).Pop();
    ASSERT_EQ(c.Here(), 147u);
    c.Compare(TCompareOperator::NotEqual).Var(1).Var(0).ConstS32(0, 5);
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1).Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    ASSERT_EQ(c.Here(), 199u);
    c.Patch(exit1, 199, exit1 + 9);
    c.Patch(exit2, 199, exit2 + 9);
    b.Proc(c.Ret());
    // g3 from 11: (1000 + 2) div 10 = 100, (100 + 4) div 9 = 11, (11 + 6) div 8 = 2,
    // (2 + 8) div 7 = 1, (1 + 10) div 6 = 1. From 3: 1002 div 2 = 501, 505 div 1 = 505, then
    // g3 reaches 0 in the third round, whose first statement has run. Two jumps back are two
    // rounds: 11, with g0 stepped to 3 and g3 at 9.
    const LoopRun cases[] = {
        {11, UINT64_MAX, true, 5, 1, 6, 50, 5, {199}},
        {3, UINT64_MAX, false, 3, 505, 0, 40, 3, {}},
        {11, 2, true, 3, 11, 9, 20, 2, {15}},
    };
    ExpectLoopRuns({b.Build(0), 1000, {0, 15, 46, 62, 199}, {0, 199}, {15, 46, 62}, 135}, cases);
}
// for g0 := 1 to g3 - 1 do start g3 := g3 - 1; g2 := g2 div g3 stop, its end an expression the
// body moves, worked out in an Integer temporary at each test, in the shape the compiler gives it:
//   0 g0 := 1 | 15 push Integer | 20 l0 := g3 | 31 l0 := l0 - 1 | 47 g1 := g0 <= l0 | 64 pop
//   | 65 if not g1 goto 184 | 75 g3 := g3 - 1 | 91 g2 := g2 div g3 | 103 push Integer
//   | 108 l0 := g3 | 119 l0 := l0 - 1 | 135 g1 := g0 <> l0 | 152 pop | 153 if not g1 goto 184
//   | 163 g0 := g0 + 1 | 179 goto 15 | 184 return
// with g2 = 720720 and g3 = 20 at the start. Each round makes g3 smaller by one, so the end comes
// nearer from both sides: ten rounds, the last one's step to 11 is past the end 9 at the top.
TEST(LineEvents, ACountedLoopUpToAnExpressionEndsAsItsMembersWouldUnderEveryExecutor) {
    ImageBuilder b = LoopGlobals();
    Code c;
    c.Assign().Var(0).ConstS32(0, 1);
    ASSERT_EQ(c.Here(), 15u);
    c.PushType(0).Assign().Local(0).Var(3).Calc(TCalcOperator::Subtract).Local(0).ConstS32(0, 1);
    c.Compare(TCompareOperator::LessEqual).Var(1).Var(0).Local(0).Pop();
    const size_t exit1 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    ASSERT_EQ(c.Here(), 75u);
    c.Calc(TCalcOperator::Subtract).Var(3).ConstS32(0, 1).Calc(TCalcOperator::Divide).Var(2).Var(3);
    ASSERT_EQ(c.Here(), 103u);
    c.PushType(0).Assign().Local(0).Var(3).Calc(TCalcOperator::Subtract).Local(0).ConstS32(0, 1);
    c.Compare(TCompareOperator::NotEqual).Var(1).Var(0).Local(0).Pop();
    const size_t exit2 = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1).Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1);
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    ASSERT_EQ(c.Here(), 184u);
    c.Patch(exit1, 184, exit1 + 9);
    c.Patch(exit2, 184, exit2 + 9);
    b.Proc(c.Ret());
    // 720720 / 19 = 37932, / 18 = 2107, / 17 = 123, / 16 = 7, / 15 = 0, with g3 down to 10 after
    // ten rounds; the jump back that ends the run at the top is heard (or noted) there. Two jumps
    // back are two rounds: 2107, with g0 stepped to 3 and g3 at 18.
    const LoopRun cases[] = {
        {20, UINT64_MAX, true, 11, 0, 10, 50, 10, {15, 184}},
        {20, 2, true, 3, 2107, 18, 20, 2, {15}},
    };
    ExpectLoopRuns({b.Build(0), 720720, {0, 15, 75, 91, 184}, {0, 184}, {15, 75, 91}, 0}, cases);
}
// while (g0 < 5) and (g2 + g0 < 1000000000) do start g3 := g3 - 1; g2 := g2 div g3;
// g0 := g0 + 1 stop, its test and its body each a group, in the shape the compiler gives it:
//   0 g0 := 0 | 15 g1 := g0 < 5 | 36 push Boolean | 41 push Integer | 46 l1 := g2 | 57 l1 := l1 + g0
//   | 69 l0 := l1 < 1000000000 | 90 pop | 91 g1 := g1 and l0 | 103 pop | 104 if not g1 goto 191
//   | 114 g3 := g3 - 1 | 130 g2 := g2 div g3 | 142 push Integer | 147 l0 := g0 | 158 l0 := l0 + 1
//   | 174 g0 := l0 | 185 pop | 186 goto 15 | 191 return
// with g2 = 720720 and g3 = [divisor] at the start. From the jump back on the loop runs its
// rounds in that record; every executor must see the run the members give.
TEST(LineEvents, AWhileLoopOverGroupsEndsAsItsMembersWouldUnderEveryExecutor) {
    ImageBuilder b = LoopGlobals();
    Code c;
    c.Assign().Var(0).ConstS32(0, 0);
    c.Compare(TCompareOperator::Less).Var(1).Var(0).ConstS32(0, 5);
    c.PushType(1).PushType(0).Assign().Local(1).Var(2).Calc(TCalcOperator::Add).Local(1).Var(0);
    c.Compare(TCompareOperator::Less).Local(0).Local(1).ConstS32(0, 1000000000).Pop();
    c.Calc(TCalcOperator::And).Var(1).Local(0).Pop();
    ASSERT_EQ(c.Here(), 104u);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    ASSERT_EQ(c.Here(), 114u);
    c.Calc(TCalcOperator::Subtract).Var(3).ConstS32(0, 1).Calc(TCalcOperator::Divide).Var(2).Var(3);
    c.PushType(0).Assign().Local(0).Var(0).Calc(TCalcOperator::Add).Local(0).ConstS32(0, 1);
    c.Assign().Var(0).Local(0).Pop();
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    ASSERT_EQ(c.Here(), 191u);
    c.Patch(exit, 191, exit + 9);
    b.Proc(c.Ret());
    // 720720 / 7 / 6 / 5 / 4 / 3 = 286 when g0 reaches 5; 720720 / 2 / 1 = 360360, then 1 - 1 = 0
    // divides in the third round; two jumps back are two rounds, 720720 / 7 / 6 = 17160, and the
    // jump that spends the budget still arrives at the test, whose statement is heard (or noted).
    const LoopRun cases[] = {
        {8, UINT64_MAX, true, 5, 286, 3, 60, 5, {15, 191}},
        {3, UINT64_MAX, false, 2, 360360, 0, 40, 2, {15, 114, 130}},
        {8, 2, true, 2, 17160, 6, 20, 2, {15}},
    };
    ExpectLoopRuns({b.Build(0), 720720, {0, 15, 114, 130, 142, 191}, {0, 191}, {15, 114, 130, 142}, 142}, cases);
}

// while (g0 < 9) and (g3 + g3 >= 0) do start g3 := g2 * g2; g2 := g2 * g4; g0 := g0 + 1 stop
// over Doubles g2, g3 and g4 (g0 an Integer, g1 a Boolean), its test and its body each a group:
//   0 g0 := 0 | 15 g1 := g0 < 9 | 36 push Boolean | 41 push Double | 46 l1 := g3 | 57 l1 := l1 + g3
//   | 69 l0 := l1 >= 0 | 94 pop | 95 g1 := g1 and l0 | 107 pop | 108 if not g1 goto 230
//   | 118 g3 := g2 | 129 g3 := g3 * g2 | 141 push Double | 146 l0 := g2 | 157 l0 := l0 * g4
//   | 169 g2 := l0 | 180 pop | 181 push Integer | 186 l0 := g0 | 197 l0 := l0 + 1 | 213 g0 := l0
//   | 224 pop | 225 goto 15 | 230 return
// with g2 = 1e100 and g4 = 1e10: g2 is about 1e160 in the seventh round, whose square overflows
// (a Math error at 141, behind the multiplication) after g3 := g2 made by its own member. Every
// executor must see the run the members give: the values, the error, and the statements heard
// or noted (statements at 0, 15, 118, 141, 181 and 230, source positions 10 to 60).
TEST(LineEvents, AWhileLoopOverDoublesFailsAsItsMembersWouldUnderEveryExecutor) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.Type(TBaseType::Double);
    b.Global(0);
    b.Global(1);
    b.Global(2);
    b.Global(2);
    b.Global(2);
    Code c;
    c.Assign().Var(0).ConstS32(0, 0);
    ASSERT_EQ(c.Here(), 15u);
    c.Compare(TCompareOperator::Less).Var(1).Var(0).ConstS32(0, 9);
    c.PushType(1).PushType(2).Assign().Local(1).Var(3).Calc(TCalcOperator::Add).Local(1).Var(3);
    c.Compare(TCompareOperator::GreaterEqual).Local(0).Local(1).ConstDouble(2, 0).Pop();
    c.Calc(TCalcOperator::And).Var(1).Local(0).Pop();
    ASSERT_EQ(c.Here(), 108u);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFalse);
    c.Var(1);
    ASSERT_EQ(c.Here(), 118u);
    c.Assign().Var(3).Var(2).Calc(TCalcOperator::Multiply).Var(3).Var(2);
    ASSERT_EQ(c.Here(), 141u);
    c.PushType(2).Assign().Local(0).Var(2).Calc(TCalcOperator::Multiply).Local(0).Var(4).Assign().Var(2).Local(0).Pop();
    ASSERT_EQ(c.Here(), 181u);
    c.PushType(0).Assign().Local(0).Var(0).Calc(TCalcOperator::Add).Local(0).ConstS32(0, 1);
    c.Assign().Var(0).Local(0).Pop();
    c.PatchJump(c.Jump(TOpcode::OpGoto), 15);
    ASSERT_EQ(c.Here(), 230u);
    c.Patch(exit, 230, exit + 9);
    b.Proc(c.Ret());
    const std::string image = b.Build(0);
    const std::vector<uint32_t> statements{0, 15, 118, 141, 181, 230};
    enum Executor { Plain, Noting, Following };
    for (const Executor e : {Plain, Noting, Following}) {
        SCOPED_TRACE(int(e));
        std::unique_ptr<TQuorExec> exec =
            e == Plain ? std::make_unique<TQuorExec>() : std::make_unique<TQuorDebugExec>();
        ASSERT_TRUE(exec->LoadData(image));
        auto* const debug = e == Plain ? nullptr : static_cast<TQuorDebugExec*>(exec.get());
        if (debug) {
            Stream stream;
            for (uint32_t i = 0; i < statements.size(); ++i) stream.Position(0, statements[i], 10 * (i + 1));
            debug->LoadDebugData(stream.Text());
        }
        s_runLines.clear();
        if (e == Following) exec->SetOnRunLine(RecordRunLine, nullptr);
        exec->GetVarNo(2)->dbl = 1e100;
        exec->GetVarNo(4)->dbl = 1e10;
        EXPECT_FALSE(exec->RunScript());
        EXPECT_EQ(exec->ExceptionCode(), ErMathError);
        EXPECT_EQ(exec->ExceptionPos(), 141u);
        EXPECT_EQ(exec->GetVarNo(0)->s32, 6);
        EXPECT_GT(exec->GetVarNo(2)->dbl, 1e159);
        EXPECT_EQ(exec->GetVarNo(3)->dbl, exec->GetVarNo(2)->dbl);
        if (e == Noting) {
            EXPECT_EQ(debug->CurrentSourcePos(), 30u);
        }
        if (e == Following) {
            std::vector<std::pair<uint32_t, uint32_t>> expected{{0, 0}};
            for (int round = 0; round < 6; ++round)
                for (const uint32_t at : {15u, 118u, 141u, 181u}) expected.emplace_back(0, at);
            expected.emplace_back(0, 15);
            expected.emplace_back(0, 118);
            EXPECT_EQ(s_runLines, expected);
        }
    }
}

// Debug data loaded after a run: the next run has its line events at the new statements.
TEST(LineEvents, DebugDataLoadedBetweenRunsMovesThem) {
    TQuorDebugExec exec;
    ASSERT_TRUE(exec.LoadData(LineProgram(false)));
    exec.LoadDebugData(Stream().Position(1, 0, 100).Text());
    exec.SetOnRunLine(RecordRunLine, nullptr);
    s_runLines.clear();
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_runLines, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {0, 0}, {1, 20}}));
    exec.LoadDebugData(Stream().Position(1, 0, 100).Position(1, 36, 200).Text());
    s_runLines.clear();
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_runLines, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {0, 0}, {1, 20}, {1, 36}}));
    exec.ClearDebug();
    s_runLines.clear();
    EXPECT_TRUE(exec.RunScript());
    EXPECT_EQ(s_runLines, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {0, 0}, {1, 20}}));
}

// Ten calls of a procedure that counts them: each call and each return is a transfer of control.
// The budget's last transfer stops the run right behind it, a call before the callee's first
// instruction, a return before the caller goes on; the same under a debugger that nothing
// follows, each call of main a statement (source 100 + i for the i-th) and the callee's start one
// (200): the run is where the transfer that stopped it went, the callee or the next call, and a
// run that ended is at main's return, which belongs to its last call's statement.
TEST(JumpBudget, EndsAtTheCallOrTheReturnThatSpendsIt) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    Code main;
    for (int i = 0; i < 10; ++i) main.Call(1);
    b.Proc(main.Ret());
    b.Proc(Code().Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1).Ret());
    const std::string image = b.Build(0);
    const struct {
        uint64_t budget;
        int32_t count;
        uint32_t source; // under the debugger
    } cases[] = {{1, 0, 200},  {2, 1, 101},   {3, 1, 200},           {4, 2, 102},
                 {19, 9, 200}, {20, 10, 109}, {UINT64_MAX, 10, 109}, {18, 9, 109}};
    for (const bool debugger : {false, true})
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << debugger << ' ' << k.budget);
            std::unique_ptr<TQuorExec> exec;
            if (debugger) {
                auto debugExec = std::make_unique<TQuorDebugExec>();
                ASSERT_TRUE(debugExec->LoadData(image));
                Stream stream;
                for (uint32_t i = 0; i < 10; ++i) stream.Position(0, 5 * i, 100 + i);
                debugExec->LoadDebugData(stream.Position(1, 0, 200).Text());
                exec = std::move(debugExec);
            } else {
                exec = std::make_unique<TQuorExec>();
                ASSERT_TRUE(exec->LoadData(image));
            }
            exec->SetJumpBudget(k.budget);
            EXPECT_TRUE(exec->RunScript());
            EXPECT_EQ(exec->Status(), TExecStatus::Loaded);
            EXPECT_EQ(exec->GetVarNo(0)->s32, k.count);
            if (debugger) {
                EXPECT_EQ(static_cast<TQuorDebugExec&>(*exec).CurrentSourcePos(), k.source);
            }
        }
}

// The source position a native reads under the debugger; NoPos under the plain executor.
std::vector<uint32_t> s_sourcesRead;
bool ReadSource(TQuorExec& e, TQoProcRec&, TCellList&, TCellList&) {
    auto* debugger = dynamic_cast<TQuorDebugExec*>(&e);
    s_sourcesRead.push_back(debugger ? debugger->CurrentSourcePos() : NoPos);
    return true;
}

// A jump straight to a return, as the compiler gives the end of an IF's THEN part:
//   P (procedure 0): 0 g0 := g0 + 1 | 16 g1 := 7 | 31 goto 52 | 36 g0 := g0 + 100 | 52 return
//   main (procedure 2): 0 call P | 5 call P | 10 call READSOURCE (procedure 1) | 15 return
// Under the debugger P's statements are at 0 (200) and at its return (300), main's at 0, 5 and 15
// (100, 101, 103). The jumps are the calls, the jumps to the return, the returns and the native
// call, in that order; the one that spends the budget stops the run right behind it, the jump to
// the return before the return. READSOURCE, behind the second return (no statement there), reads
// the statement of main it lies in, the one at 5. A listener hears the statements, the calls and
// the returns, P's return statement each time.
TEST(JumpBudget, AJumpToAReturnSpendsItAndTheReturnsStatementIsPassed) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Global(0);
    b.Global(0);
    Code p;
    p.Calc(TCalcOperator::Add).Var(0).ConstS32(0, 1).Assign().Var(1).ConstS32(0, 7);
    const size_t jump = p.Jump(TOpcode::OpGoto);
    p.Calc(TCalcOperator::Add).Var(0).ConstS32(0, 100);
    ASSERT_EQ(p.Here(), 52u);
    p.PatchJump(jump, 52);
    b.Proc(p.Ret());
    b.External("READSOURCE");
    b.Proc(Code().Call(0).Call(0).Call(1).Ret());
    const std::string image = b.Build(2);
    const struct {
        uint64_t budget;
        int32_t count;
        uint32_t source; // under the debugger where the run ended
        std::vector<uint32_t> read; // under the debugger
    } cases[] = {
        {1, 0, 200, {}}, {2, 1, 300, {}}, {3, 1, 101, {}}, {5, 2, 300, {}}, {UINT64_MAX, 2, 103, {101}},
    };
    for (const int executor : {0, 1, 2}) // plain, quiet debugger, debugger with a listener
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << executor << ' ' << k.budget);
            std::unique_ptr<TQuorExec> exec;
            if (executor) {
                auto debugExec = std::make_unique<TQuorDebugExec>();
                debugExec->RegisterFunctionName("READSOURCE", ReadSource, 0, 0);
                ASSERT_TRUE(debugExec->LoadData(image));
                debugExec->LoadDebugData(Stream()
                                             .Position(0, 0, 200)
                                             .Position(0, 52, 300)
                                             .Position(2, 0, 100)
                                             .Position(2, 5, 101)
                                             .Position(2, 15, 103)
                                             .Text());
                if (executor == 2) debugExec->SetOnRunLine(RecordRunLine, nullptr);
                exec = std::move(debugExec);
            } else {
                exec = std::make_unique<TQuorExec>();
                exec->RegisterFunctionName("READSOURCE", ReadSource, 0, 0);
                ASSERT_TRUE(exec->LoadData(image));
            }
            s_sourcesRead.clear();
            s_runLines.clear();
            exec->SetJumpBudget(k.budget);
            EXPECT_TRUE(exec->RunScript());
            EXPECT_EQ(exec->Status(), TExecStatus::Loaded);
            EXPECT_EQ(exec->GetVarNo(0)->s32, k.count);
            if (executor) {
                EXPECT_EQ(static_cast<TQuorDebugExec&>(*exec).CurrentSourcePos(), k.source);
                EXPECT_EQ(s_sourcesRead, k.read);
                if (executor == 2 && k.budget == UINT64_MAX) {
                    const std::vector<std::pair<uint32_t, uint32_t>> heard = {{2, 0}, {0, 0},  {0, 52}, {2, 5},
                                                                              {0, 0}, {0, 52}, {2, 10}, {2, 15}};
                    EXPECT_EQ(s_runLines, heard);
                }
            } else {
                EXPECT_EQ(s_sourcesRead,
                          k.budget == UINT64_MAX ? std::vector<uint32_t>{NoPos} : std::vector<uint32_t>{});
            }
        }
}

// ---- Stop and Pause from host code inside an instruction ----------------------------------------

// Releasing a resource runs host code in the middle of an ordinary instruction (no native call,
// no line event): a Stop or Pause made there acts right after that instruction, whatever the
// executor and wherever statements start.
TQuorExec* s_steered = nullptr;
bool s_pauseOnRelease = false;
bool SteerOnRelease(int mode, PQoVariant, PQoVariant) {
    if (mode == ResourceRelease) {
        if (s_pauseOnRelease)
            s_steered->Pause();
        else
            s_steered->Stop();
    }
    return true;
}

enum class Executor { Plain, Hook, Debugger };
struct SteerCase {
    const char* name;
    Executor executor;
    bool pause;
    TExecStatus status; // after the first run
    std::vector<uint32_t> idleAt; // the debugger's pauses (positions)
};

// An executor of [k]'s kind over [image] (the debugger reads [stream] and goes on from each
// pause), global 1's resource steering through [steer], run once, its status and the debugger's
// pauses checked against [k]. Null when the image does not load.
std::unique_ptr<TQuorExec> RunSteered(const std::string& image, const std::string& stream, const SteerCase& k,
                                      TResourceHandler steer) {
    std::unique_ptr<TQuorExec> exec;
    if (k.executor == Executor::Debugger) {
        auto debugger = std::make_unique<TQuorDebugExec>();
        if (!debugger->LoadData(image)) return nullptr;
        debugger->LoadDebugData(stream);
        debugger->SetOnIdle(IdleAndGoOn, nullptr);
        exec = std::move(debugger);
    } else {
        exec = std::make_unique<TQuorExec>();
        if (!exec->LoadData(image)) return nullptr;
        if (k.executor == Executor::Hook) exec->SetOnRunLine([](TQuorExec&, void*) {}, nullptr);
    }
    exec->GetVarNo(1)->res.handler = steer;
    s_steered = exec.get();
    s_pauseOnRelease = k.pause;
    s_idlePositions.clear();
    EXPECT_TRUE(exec->RunScript());
    EXPECT_EQ(exec->Status(), k.status);
    EXPECT_EQ(s_idlePositions, k.idleAt);
    return exec;
}

TEST(Attention, StopOrPauseFromAReleaseActsAfterThatInstruction) {
    // 0: g1 := g2 (the release of g1's resource steers) | 11: g0 := 1 | 26: g0 := g0 + 1 | 42: return
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::ResourcePointer);
    b.Global(0);
    b.Global(1);
    b.Global(1);
    b.Proc(Code()
               .Assign()
               .Var(1)
               .Var(2)
               .Assign()
               .Var(0)
               .ConstS32(0, 1)
               .Calc(TCalcOperator::Add)
               .Var(0)
               .ConstS32(0, 1)
               .Ret());
    const std::string image = b.Build(0);
    // The debugger holds a pause at its next line event: statement starts at 0 and 26 only.
    const std::string stream = Stream().Position(0, 0, 100).Position(0, 26, 200).Text();
    const SteerCase cases[] = {
        {"plain stop", Executor::Plain, false, TExecStatus::Loaded, {}},
        {"plain pause", Executor::Plain, true, TExecStatus::Paused, {}},
        {"hook stop", Executor::Hook, false, TExecStatus::Loaded, {}},
        {"hook pause", Executor::Hook, true, TExecStatus::Paused, {}},
        {"debugger stop", Executor::Debugger, false, TExecStatus::Loaded, {}},
        {"debugger pause", Executor::Debugger, true, TExecStatus::Loaded, {26}},
    };
    for (const SteerCase& k : cases) {
        SCOPED_TRACE(k.name);
        const std::unique_ptr<TQuorExec> owned = RunSteered(image, stream, k, SteerOnRelease);
        ASSERT_TRUE(owned);
        TQuorExec& exec = *owned;
        if (k.executor == Executor::Debugger && k.pause) {
            EXPECT_EQ(exec.GetVarNo(0)->s32, 2); // the run went on from the pause
            continue;
        }
        EXPECT_EQ(exec.GetVarNo(0)->s32, 0); // g0 := 1 never ran
        if (k.pause) {
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(exec.GetVarNo(0)->s32, 2);
            EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
        }
    }
}

// A steering resource that hands its steering on to its copies.
bool SteerOnReleaseOfACopy(int mode, PQoVariant cell, PQoVariant other) {
    if (mode == ResourceCopy) {
        other->res.handler = SteerOnReleaseOfACopy;
        return true;
    }
    return SteerOnRelease(mode, cell, other);
}

// Runs [image] under each of [cases] with global 1's resource handing its steering on to its
// copies. A paused run holds at [pausedAt] in the procedure [pausedIn] gives (any procedure when
// null) with [pausedStack] cells on the stack and g0 still 0, and goes on to the end when run
// again; at the end g0 is 1 after a pause and 0 after a stop.
void ExpectSteeredByACopy(const std::string& image, const std::string& stream, std::span<const SteerCase> cases,
                          TQoProcRec* (*pausedIn)(TQuorExec&), uint32_t pausedAt, size_t pausedStack) {
    for (const SteerCase& k : cases) {
        SCOPED_TRACE(k.name);
        const std::unique_ptr<TQuorExec> owned = RunSteered(image, stream, k, SteerOnReleaseOfACopy);
        ASSERT_TRUE(owned);
        TQuorExec& exec = *owned;
        if (k.status == TExecStatus::Paused) {
            if (pausedIn) {
                EXPECT_EQ(exec.CurrentProc(), pausedIn(exec));
            }
            EXPECT_EQ(exec.CurrentPos(), pausedAt);
            EXPECT_EQ(exec.Stack().size(), pausedStack);
            EXPECT_EQ(exec.GetVarNo(0)->s32, 0);
            s_pauseOnRelease = false;
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
        }
        EXPECT_EQ(exec.GetVarNo(0)->s32, k.pause ? 1 : 0);
        exec.GetVarNo(1)->res.handler = nullptr;
    }
}

// Two pops in a row, the first releasing a resource that steers:
//   0 push Integer | 5 push ResourcePointer | 10 l1 := g1 | 21 pop | 22 pop | 23 g0 := 1 | 38 return
// The run stops or pauses behind the first pop, with the Integer still on the stack; a pause
// goes on from the second pop. The debugger (statements at 0 and 23) holds its pause at 23.
TEST(Attention, StopOrPauseFromTheFirstOfTwoPopsActsBeforeTheSecond) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::ResourcePointer);
    b.Global(0);
    b.Global(1);
    b.Proc(Code().PushType(0).PushType(1).Assign().Local(1).Var(1).Pop().Pop().Assign().Var(0).ConstS32(0, 1).Ret());
    const std::string image = b.Build(0);
    const std::string stream = Stream().Position(0, 0, 100).Position(0, 23, 200).Text();
    const SteerCase cases[] = {
        {"plain stop", Executor::Plain, false, TExecStatus::Loaded, {}},
        {"plain pause", Executor::Plain, true, TExecStatus::Paused, {}},
        {"hook pause", Executor::Hook, true, TExecStatus::Paused, {}},
        {"debugger pause", Executor::Debugger, true, TExecStatus::Loaded, {23}},
    };
    ExpectSteeredByACopy(image, stream, cases, nullptr, 22, 1);
}

// A steering resource released by a pop right before a return, or by the first of the caller's two
// pops right after one, stops or pauses the run behind that pop, before the return or the second
// pop; released by the return itself, behind the return. Procedure 0 is called by procedure 1,
// which then sets g0 := 1:
//   before: P = 0 push Integer | 5 push ResourcePointer | 10 l1 := g1 | 21 pop | 22 pop | 23 return
//           main = 0 call P | 5 g0 := 1 | 20 return
//   behind: P = 0 return
//           main = 0 call P | 5 push Integer | 10 push ResourcePointer | 15 l1 := g1 | 26 call P
//           | 31 pop | 32 pop | 33 g0 := 1 | 48 return
//           (the second call returns to a caller whose record behind the call is known)
//   by the return: P = 0 push ResourcePointer | 5 if not g2 goto 26 | 15 l0 := g1 | 26 return
//           main = 0 call P | 5 g2 := 1 | 20 call P | 25 g0 := 1 | 40 return
//           (the first call leaves the local without a value, the second returns to a caller
//           whose record behind the call is known)
// A pause goes on from there. The debugger (statements of main at 0 and at the assignment) holds
// its pause at the return into main or at the assignment.
TEST(Attention, StopOrPauseFromAPopAroundAReturnActsBehindThatPop) {
    struct Program {
        const char* name;
        Code callee, main;
        uint32_t assignAt; // of g0 := 1 in main
        TQoProcRec* (*pausedIn)(TQuorExec&); // where a pause holds, at [pausedAt]
        uint32_t pausedAt;
        size_t pausedStack; // cells on the stack then
        uint32_t debuggerHoldsAt;
    };
    auto steeringLocal = [] { return Code().PushType(0).PushType(1).Assign().Local(1).Var(1); };
    const Program programs[] = {
        {"pops before a return", steeringLocal().Pop().Pop().Ret(), Code().Call(0).Assign().Var(0).ConstS32(0, 1).Ret(),
         5, [](TQuorExec& e) { return e.GetProcNo(0); }, 22, 2, 5},
        {"pops behind a return", Code().Ret(),
         Code()
             .Call(0)
             .PushType(0)
             .PushType(1)
             .Assign()
             .Local(1)
             .Var(1)
             .Call(0)
             .Pop()
             .Pop()
             .Assign()
             .Var(0)
             .ConstS32(0, 1)
             .Ret(),
         33, [](TQuorExec& e) { return e.GetProcNo(1); }, 32, 1, 33},
        {"cut by a return",
         [] {
             Code c;
             c.PushType(1);
             const size_t skip = c.Jump(TOpcode::OpGotoIfFalse);
             c.Var(2).Assign().Local(0).Var(1);
             c.Patch(skip, c.Here(), skip + 9);
             return c.Ret();
         }(),
         Code().Call(0).Assign().Var(2).ConstS32(0, 1).Call(0).Assign().Var(0).ConstS32(0, 1).Ret(), 25,
         [](TQuorExec& e) { return e.GetProcNo(1); }, 25, 0, 25},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        ImageBuilder b;
        b.Type(TBaseType::S32);
        b.Type(TBaseType::ResourcePointer);
        b.Global(0);
        b.Global(1);
        b.Global(0);
        b.Proc(p.callee);
        b.Proc(p.main);
        const std::string image = b.Build(1);
        const std::string stream = Stream().Position(1, 0, 100).Position(1, p.assignAt, 200).Text();
        const SteerCase cases[] = {
            {"plain stop", Executor::Plain, false, TExecStatus::Loaded, {}},
            {"plain pause", Executor::Plain, true, TExecStatus::Paused, {}},
            {"hook pause", Executor::Hook, true, TExecStatus::Paused, {}},
            {"debugger stop", Executor::Debugger, false, TExecStatus::Loaded, {}},
            {"debugger pause", Executor::Debugger, true, TExecStatus::Loaded, {p.debuggerHoldsAt}},
        };
        ExpectSteeredByACopy(image, stream, cases, p.pausedIn, p.pausedAt, p.pausedStack);
    }
}

// Pops right before a return in P, and the caller's two pops right behind the call (the second
// call, whose record behind it is known since P was translated at the first):
//   P = 0 push Integer | 5 push Integer | 10 pop | 11 pop | 12 return
//   main = 0 call P | 5 push Integer | 10 push Integer | 15 call P | 20 pop | 21 pop
//          | 22 call READPOS | 27 return
// A statement at the second pop or at the return of P, or at either pop of main, is heard there
// by a debugger that listens; READPOS, at 22 of main, reads main's statement it lies in (at 0,
// or one at either pop), whether something listens or not.
TEST(LineEvents, StatementsAtThePopsAroundAReturn) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.External("READPOS");
    b.Proc(Code().PushType(0).PushType(0).Pop().Pop().Ret());
    b.Proc(Code().Call(1).PushType(0).PushType(0).Call(1).Pop().Pop().Call(0).Ret());
    const std::string image = b.Build(2);
    struct Case {
        std::vector<uint32_t> inP, inMain; // statement starts besides each procedure's first
        std::vector<std::pair<uint32_t, uint32_t>> heard;
        uint32_t read;
    };
    // Source positions: 500 + n for P's statement at n, 200 + n for main's.
    const Case cases[] = {
        {{}, {}, {{2, 0}, {1, 0}, {2, 5}, {1, 0}, {2, 20}, {2, 27}}, 200},
        {{11}, {}, {{2, 0}, {1, 0}, {1, 11}, {2, 5}, {1, 0}, {1, 11}, {2, 20}, {2, 27}}, 200},
        {{12}, {}, {{2, 0}, {1, 0}, {1, 12}, {2, 5}, {1, 0}, {1, 12}, {2, 20}, {2, 27}}, 200},
        {{10}, {}, {{2, 0}, {1, 0}, {1, 10}, {2, 5}, {1, 0}, {1, 10}, {2, 20}, {2, 27}}, 200},
        {{}, {21}, {{2, 0}, {1, 0}, {2, 5}, {1, 0}, {2, 20}, {2, 21}, {2, 27}}, 221},
        {{}, {20}, {{2, 0}, {1, 0}, {2, 5}, {1, 0}, {2, 20}, {2, 27}}, 220},
    };
    for (const Case& k : cases)
        for (const bool listening : {false, true}) {
            SCOPED_TRACE(testing::Message() << k.read << listening);
            Stream stream;
            stream.Position(1, 0, 500);
            for (const uint32_t at : k.inP) stream.Position(1, at, 500 + at);
            stream.Position(2, 0, 200);
            for (const uint32_t at : k.inMain) stream.Position(2, at, 200 + at);
            TQuorDebugExec exec;
            LoadReadingPositions(exec, image, stream);
            s_runLines.clear();
            if (listening) exec.SetOnRunLine(RecordRunLine, nullptr);
            EXPECT_TRUE(exec.RunScript());
            EXPECT_EQ(s_readPositions, std::vector<uint32_t>{k.read});
            if (listening) {
                EXPECT_EQ(s_runLines, k.heard);
            }
        }
}

TEST(DebugExecFactory, MakesTheRequestedClass) {
    auto e = TQuorCustomDebugExec::Create<TQuorDebugExec>();
    EXPECT_EQ(e->CurrentSourcePos(), NoPos);
    EXPECT_EQ(e->DebugMode(), TDebugMode::Run);
}

} // namespace
} // namespace kelvory::vm
