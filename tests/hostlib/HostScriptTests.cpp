// HostScriptTests.cpp — runs the script cases under tests/scripts/hostlib with the host library's
// Std unit and the test classes, and the host's components bound as Host and HostChild.
#include "HostBench.h"

#include <gtest/gtest.h>

namespace kelvory::hostlib::test {
namespace {

TEST(HostScripts, EveryCaseGivesItsExpectedOutput) {
    const std::vector<scripts::TScriptCase> cases = scripts::ScriptCases(KELVORY_SCRIPT_DIR, "hostlib");
    ASSERT_FALSE(cases.empty());
    for (const scripts::TScriptCase& scriptCase : cases) {
        SCOPED_TRACE(scriptCase.name);
        // A fresh host component per case: the host's own object, bound and protected.
        winlib::TComponent host(nullptr);
        host.SetName("HostForm");
        auto* child = new winlib::TComponent(&host);   // freed by its owner
        child->SetName("Child");
        THostBench bench;
        bench.Bind("Host", "TComponent", &host);
        bench.Bind("HostChild", "TComponent", child);
        const std::vector<std::string> expected = scripts::ExpectedLines(scriptCase.text);
        const std::vector<std::string> actual = bench.Run(scriptCase.text);
        EXPECT_EQ(expected, actual) << scripts::DiffLines(expected, actual);
    }
}

} // namespace
} // namespace kelvory::hostlib::test
