// FormsScriptTests.cpp — runs the script cases under tests/scripts/forms on the Forms bench: the
// console's units and order, a form bound as Self and the application as Application.
#include "FormsBench.h"

#include <gtest/gtest.h>

namespace kelvory::hostlib::test {
namespace {

std::vector<std::string> FormsCases() { return scripts::ScriptCaseNames(KELVORY_SCRIPT_DIR, "forms"); }

class FormsScriptCase : public testing::TestWithParam<std::string> {};

TEST_P(FormsScriptCase, GivesItsExpectedOutput) {
    const std::string text = scripts::ReadScriptCase(KELVORY_SCRIPT_DIR, GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    TFormsBench bench;
    const std::vector<std::string> expected = scripts::ExpectedLines(text);
    const std::vector<std::string> actual = bench.Run(text);
    EXPECT_EQ(expected, actual) << scripts::DiffLines(expected, actual);
}

std::string FormsCaseName(const testing::TestParamInfo<std::string>& param) {
    return scripts::ScriptCaseTestName(param.param);
}

INSTANTIATE_TEST_SUITE_P(FormsScripts, FormsScriptCase, testing::ValuesIn(FormsCases()), FormsCaseName);

} // namespace
} // namespace kelvory::hostlib::test
