// ScriptTests.cpp — runs every script case under tests/scripts and compares its output.
// A case is a .kvl script whose expected output is written in the script itself, one
// "// expect: <line>" comment per line of output (the printed lines, then the compiler messages
// or the run-time error line). Each case is a test of its own, named after its path; a failing
// case shows both outputs side by side.
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "vm/DebugExec.h"
#include "vm/StdLib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvory::scripts {
namespace {

namespace fs = std::filesystem;

// Every case outside hostlib/, whose cases need the host library's classes (its own tests run
// them).
std::vector<std::string> ScriptCases() { return ScriptCaseNames(KELVORY_SCRIPT_DIR, "", {"hostlib", "forms"}); }

std::string CaseName(const testing::TestParamInfo<std::string>& info) { return ScriptCaseTestName(info.param); }

class ScriptCase : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCase, GivesItsExpectedOutput) {
    const std::string text = ReadScriptCase(KELVORY_SCRIPT_DIR, GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    const std::vector<std::string> expected = ExpectedLines(text);
    // The console's debugging executor, a plain one, a plain one with a line callback, and the
    // debugging executor with an attention handler.
    for (const TScriptExecutor executor :
         {TScriptExecutor::Debugger, TScriptExecutor::Plain, TScriptExecutor::Hook, TScriptExecutor::Attention}) {
        SCOPED_TRACE("executor " + std::to_string(int(executor)));
        TScriptHostOptions options;
        options.executor = executor;
        std::unique_ptr<vm::TQuorExec> exec;
        options.keepExecutor = &exec;
        const std::vector<std::string> actual = RunScriptText(text, options);
        EXPECT_EQ(expected, actual) << DiffLines(expected, actual);
        // Every cell the program and its runs took goes back with the program.
        if (exec) {
            exec->Clear();
            EXPECT_EQ(exec->Pool().UsedCells(), 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, testing::ValuesIn(ScriptCases()), CaseName);

TEST(Scripts, TheScriptFolderHasCases) { EXPECT_FALSE(ScriptCases().empty()); }

std::string Repeat(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

TEST(Scripts, LongChainsGiveTheirValueUnderEveryExecutor) {
    struct Row {
        const char* name;
        std::string text;
        std::string output;
    };
    // x0 = C, xk = (xk-1 = C): with C False every odd step is True, every even one False. The
    // chains with variables are shorter than the folded ones only because the loader takes
    // longer over them; each is far beyond any nesting limit.
    const Row rows[] = {
        {"a folded sum", "var I: Integer; start I := 0" + Repeat(" + 1", 100000) + "; print(inttostr(I)); stop.",
         "100000"},
        {"a folded sum computed in the real it is stored into",
         "var D: Double; start D := 1 / 4" + Repeat(" + 1", 100000) + "; print(floattostr(D)); stop.",
         "100000.250000000000"},
        {"a sum with a variable",
         "var I, J: Integer; start J := 1; I := J" + Repeat(" + 1", 2000) + "; print(inttostr(I)); stop.", "2001"},
        {"an even chain of comparisons",
         "var B, C: Boolean; start C := False; B := C" + Repeat(" = C", 2000) +
             "; if B then print('True') else print('False'); stop.",
         "False"},
        {"an odd chain of comparisons",
         "var B, C: Boolean; start C := False; B := C" + Repeat(" = C", 1999) +
             "; if B then print('True') else print('False'); stop.",
         "True"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const TScriptExecutor executor :
             {TScriptExecutor::Debugger, TScriptExecutor::Plain, TScriptExecutor::Hook})
            EXPECT_EQ(RunScriptText("application Chains; " + row.text, executor), std::vector<std::string>{row.output})
                << "executor " << int(executor);
    }
}

TEST(Scripts, LongProceduresRunRightUnderEveryExecutor) {
    // 20,001 rounds of two statements, 40,002 in one block with no jump: one straight run of
    // expressions, as long as a script can make it, translated at once. A counts the rounds;
    // B adds 2 * (A mod 3), and A mod 3 goes 1, 2, 0, so 6,667 whole cycles of 3 make 2 * 20,001.
    const std::string rounds = Repeat(" A := A + 1; B := B + (A mod 3) * 2;", 20001);
    const std::string shown = " print(inttostr(A) + ' ' + inttostr(B));";
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"in a procedure, on its locals",
         "procedure Work; var A, B: Integer; start A := 0; B := 0;" + rounds + shown + " stop; start Work; stop."},
        {"in the main block, on globals", "var A, B: Integer; start A := 0; B := 0;" + rounds + shown + " stop."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const TScriptExecutor executor :
             {TScriptExecutor::Debugger, TScriptExecutor::Plain, TScriptExecutor::Hook, TScriptExecutor::Attention})
            EXPECT_EQ(RunScriptText("application Long; " + row.text, executor), std::vector<std::string>{"20001 40002"})
                << "executor " << int(executor);
    }
}

bool Quiet(vm::TQuorExec&, vm::TQoProcRec&, vm::TCellList&, vm::TCellList&) { return true; }

TEST(Scripts, RepeatedLoadRunClearCyclesLeaveNothingBehind) {
    std::ifstream file(fs::path(KELVORY_SCRIPT_DIR) / "language" / "recursion_and_arrays.kvl", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    compiler::TQuorPascalCompiler c;
    c.OnUses = ConsoleUses;
    ASSERT_TRUE(c.Compile(text.str()));
    vm::TQuorDebugExec exec;
    exec.RegisterFunctionName("PRINT", Quiet, 0, 0);
    exec.RegisterFunctionName("INPUT", Quiet, 0, 0);
    vm::RegisterStandardLibrary_R(exec);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(exec.LoadData(c.Output()));
        exec.LoadDebugData(c.DebugOutput());
        EXPECT_TRUE(exec.RunScript());
        exec.Clear();
        ASSERT_EQ(exec.Pool().UsedCells(), 0u);
    }
}

} // namespace
} // namespace kelvory::scripts
