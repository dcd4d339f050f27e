// SetupProcessTest.cpp — the two setup programs end to end as a user meets them: the built
// builder, copied with the wizard it ships into a scratch folder, packs a folder of files; the
// wizard it wrote into OUTPUT installs them. A real X server (Xvfb) shows the windows, and
// xdotool clicks and types where a user would; the dialogs are answered through
// KELVORY_TEST_DIALOGS and written down through KELVORY_TEST_LOG.
#include "ArchiveSupport.h"

#include <cstdio>

namespace archive_test {
namespace {

#if defined(KELVORY_TARNSET_PROGRAM)

bool OnPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The output of [command] (standard output only).
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

TEST(SetupPrograms, TheBuilderPacksAFolderAndTheWizardItShipsInstallsIt) {
    if (!OnPath("xvfb-run") || !OnPath("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    TScratch scratch;
    const std::string dist = scratch / "dist", src = scratch / "files", dest = scratch / "installed";
    fs::create_directories(dist);
    const std::string builtFolder = fs::path(KELVORY_TARNSET_PROGRAM).parent_path().string();
    fs::copy_file(KELVORY_TARNSET_PROGRAM, dist + "/tarnset");
    fs::copy_file(builtFolder + "/SETUP.B32", dist + "/SETUP.B32");
    const std::map<std::string, std::string> files = {
        {"hello", "#!/bin/sh\necho installed and running\n"},
        {"data.bin", RandomBytes(70000, 3)},
        {"Read Me.txt", TextBytes(5000)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : files) WriteFile(src + "/" + name, bytes);
    fs::permissions(src + "/hello", fs::perms(0755));
    WriteFile(scratch / "terms.txt", "Use it well.\n");
    WriteFile(scratch / "builder-answers", scratch / "terms.txt" + "\nOK\n");
    WriteFile(scratch / "wizard-answers", "modal 1\n");
    // In the sanitizer build: fontconfig keeps a cache that it never frees.
    WriteFile(scratch / "lsan.supp", "leak:libfontconfig.so\n");

    // The user: every click and key goes to the window under the pointer, in order, so each one
    // is handled after the work the one before it started.
    const std::string user = R"(set -e
export LSAN_OPTIONS=suppressions=$S/lsan.supp
unset QT_QPA_PLATFORM
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
cd "$S/files"
KELVORY_TEST_DIALOGS=$S/builder-answers KELVORY_TEST_LOG=$S/builder-log "$S/dist/tarnset" &
builder=$!
w=$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name '^Pandrel Beta')
click $w 60 34; xdotool type 'Demo App'
click $w 60 78; xdotool type "$S/installed"
click $w 168 132
click $w 74 310
click $w 218 310
timeout 120 tail --pid=$builder -f /dev/null
cd /
KELVORY_TEST_DIALOGS=$S/wizard-answers KELVORY_TEST_LOG=$S/wizard-log "$S/dist/OUTPUT/setup" &
wizard=$!
w=$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name '^Pandrel Wizard')
click $w 358 336
click $w 34 248
click $w 358 336
click $w 358 336
timeout 120 tail --pid=$wizard -f /dev/null
)";
    WriteFile(scratch / "user.sh", user);
    const std::string command = "S='" + scratch.Path() + "' timeout 300 xvfb-run -a bash '" + scratch / "user.sh" +
                                "' >'" + scratch / "user.out" + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(scratch / "user.out");

    EXPECT_EQ(ReadFile(scratch / "builder-log"),
              "Open||Text Files (*.txt)\\|*.txt\\|All Files\\|*.*|" + scratch / "terms.txt" +
                  "\nMessageBox|tarnset|Successfully Created in: " + dist + "/OUTPUT|OK\n");
    EXPECT_EQ(ReadFile(scratch / "wizard-log"), "ShowModal|Pandrel Wizard||1\n");
    EXPECT_EQ(ReadFile(dist + "/OUTPUT/LICENSE.TXT"), "Use it well.\n");
    EXPECT_EQ(ReadFile(dist + "/setup1.tmp"), "[Setup]\nApp101=Demo App\nDestDir102=" + dest + "\nLicense=Yes\n");
    EXPECT_EQ(Tree(dest), files);
    EXPECT_EQ(Output("'" + dest + "/hello'"), "installed and running\n");
}

#endif

} // namespace
} // namespace archive_test
