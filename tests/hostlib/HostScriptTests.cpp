// HostScriptTests.cpp — runs the script cases under tests/scripts/hostlib with the host library's
// Std unit and the test classes, and the host's components bound as Host and HostChild.
#include "HostBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvory::hostlib::test {
namespace {

namespace fs = std::filesystem;

TEST(HostScripts, EveryCaseGivesItsExpectedOutput) {
    std::vector<fs::path> cases;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVORY_SCRIPT_DIR) / "hostlib"))
        if (entry.is_regular_file() && entry.path().extension() == ".kvl") cases.push_back(entry.path());
    std::sort(cases.begin(), cases.end());
    ASSERT_FALSE(cases.empty());
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.lexically_relative(KELVORY_SCRIPT_DIR).string());
        std::ifstream file(path, std::ios::binary);
        std::stringstream buffer;
        buffer << file.rdbuf();
        // A fresh host component per case: the host's own object, bound and protected.
        winlib::TComponent host(nullptr);
        host.SetName("HostForm");
        auto* child = new winlib::TComponent(&host);   // freed by its owner
        child->SetName("Child");
        THostBench bench;
        bench.Bind("Host", "TComponent", &host);
        bench.Bind("HostChild", "TComponent", child);
        const std::vector<std::string> expected = scripts::ExpectedLines(buffer.str());
        const std::vector<std::string> actual = bench.Run(buffer.str());
        EXPECT_EQ(expected, actual) << scripts::DiffLines(expected, actual);
    }
}

} // namespace
} // namespace kelvory::hostlib::test
