// HostScriptTests.cpp — runs the script cases under tests/scripts/hostlib with the host library's
// Std unit and the test classes, and the host's components bound as Host and HostChild.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace kelvory::hostlib::test {
namespace {

std::vector<std::string> HostCases() { return scripts::ScriptCaseNames(KELVORY_SCRIPT_DIR, "hostlib"); }

class HostScriptCase : public testing::TestWithParam<std::string> {};

TEST_P(HostScriptCase, GivesItsExpectedOutput) {
    const std::string text = scripts::ReadScriptCase(KELVORY_SCRIPT_DIR, GetParam());
    ASSERT_FALSE(text.empty()) << GetParam();
    winlib::test::EnsureApplication(); // the cases make controls, headless
    // A fresh host component per case: the host's own objects, bound and protected.
    winlib::TComponent host(nullptr);
    host.SetName("HostForm");
    auto* child = new winlib::TComponent(&host); // freed by its owner
    child->SetName("Child");
    THostBench bench;
    bench.Bind("Host", "TComponent", &host);
    bench.Bind("HostChild", "TComponent", child);
    const std::vector<std::string> expected = scripts::ExpectedLines(text);
    const std::vector<std::string> actual = bench.Run(text);
    EXPECT_EQ(expected, actual) << scripts::DiffLines(expected, actual);
}

std::string CaseName(const testing::TestParamInfo<std::string>& param) {
    return scripts::ScriptCaseTestName(param.param);
}

INSTANTIATE_TEST_SUITE_P(HostScripts, HostScriptCase, testing::ValuesIn(HostCases()), CaseName);

TEST(HostScripts, TheFolderHasCases) { EXPECT_FALSE(HostCases().empty()); }

} // namespace
} // namespace kelvory::hostlib::test
