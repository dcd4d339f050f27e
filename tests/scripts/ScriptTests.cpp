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

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvory::scripts {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ExpectedLines(const std::string& text) {
    static const std::string marker = "// expect:";
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + marker.size());
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        lines.push_back(rest);
    }
    return lines;
}

std::string Diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string out;
    const size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string* e = i < expected.size() ? &expected[i] : nullptr;
        const std::string* a = i < actual.size() ? &actual[i] : nullptr;
        const bool same = e && a && *e == *a;
        out += same ? "    " : " >> ";
        out += "expected: " + (e ? "\"" + *e + "\"" : std::string("(none)"));
        if (!same) out += "\n    actual:   " + (a ? "\"" + *a + "\"" : std::string("(none)"));
        out += "\n";
    }
    return out;
}

// Every .kvl file under the script folder, by its path relative to the folder, in sorted order.
std::vector<std::string> ScriptCases() {
    std::vector<std::string> cases;
    for (const auto& entry : fs::recursive_directory_iterator(KELVORY_SCRIPT_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".kvl")
            cases.push_back(entry.path().lexically_relative(KELVORY_SCRIPT_DIR).generic_string());
    std::sort(cases.begin(), cases.end());
    return cases;
}

// "language/try_except_finally.kvl" is the test "language_try_except_finally".
std::string CaseName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.size() - std::string_view(".kvl").size());
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class ScriptCase : public testing::TestWithParam<std::string> {};

TEST_P(ScriptCase, GivesItsExpectedOutput) {
    std::ifstream file(fs::path(KELVORY_SCRIPT_DIR) / GetParam(), std::ios::binary);
    ASSERT_TRUE(file) << GetParam();
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    const std::vector<std::string> expected = ExpectedLines(text);
    // The console's debugging executor, a plain one, and a plain one with a line callback.
    for (const TScriptExecutor executor : {TScriptExecutor::Debugger, TScriptExecutor::Plain, TScriptExecutor::Hook}) {
        SCOPED_TRACE("executor " + std::to_string(int(executor)));
        const std::vector<std::string> actual = RunScriptText(text, executor);
        EXPECT_EQ(expected, actual) << Diff(expected, actual);
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, testing::ValuesIn(ScriptCases()), CaseName);

TEST(Scripts, TheScriptFolderHasCases) {
    EXPECT_FALSE(ScriptCases().empty());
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
