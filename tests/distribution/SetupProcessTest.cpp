// SetupProcessTest.cpp — the two setup programs end to end as a user meets them: the built
// builder, copied with the wizard it ships into a scratch folder, packs a folder of files; the
// wizard it wrote into OUTPUT installs them. A real X server (Xvfb) shows the windows, and
// xdotool clicks and types where a user would; the dialogs are answered through
// KELVORY_TEST_DIALOGS and written down through KELVORY_TEST_LOG.
#include "ArchiveSupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace archive_test {
namespace {

#if defined(KELVORY_TARNSET_PROGRAM)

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
    const std::string command = UserScriptCommand(scratch, 300);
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

// The builder's saves under a file-size limit (set in the child, SIGXFSZ ignored so a write past
// it fails instead of killing the program): each file it could not write whole is the old one,
// whole, and no temporary file is left beside it.
TEST(SetupPrograms, TheBuildersSavesLeaveTheOldFilesWholeWhenAWriteFails) {
    if (!OnPath("xvfb-run") || !OnPath("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    TScratch scratch;
    const std::string dist = scratch / "dist";
    fs::create_directories(dist);
    const std::string builtFolder = fs::path(KELVORY_TARNSET_PROGRAM).parent_path().string();
    fs::copy_file(KELVORY_TARNSET_PROGRAM, dist + "/tarnset");
    fs::copy_file(builtFolder + "/SETUP.B32", dist + "/SETUP.B32");
    ASSERT_GT(fs::file_size(dist + "/SETUP.B32"), 100u * 1024) << "the copy of the wizard is to pass the limit";
    // Random bytes do not compress: the archive passes 100 KiB.
    WriteFile(scratch / "files/data.bin", RandomBytes(300000, 11));
    WriteFile(scratch / "answers", "");
    WriteFile(scratch / "lsan.supp", "leak:libfontconfig.so\n");
    const std::string user = R"(export LSAN_OPTIONS=suppressions=$S/lsan.supp
unset QT_QPA_PLATFORM
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
deploy() {  # log, application name, file-size limit in KiB
  cd "$S/files"
  (
    [ "$3" = none ] || ulimit -f "$3"
    trap '' XFSZ
    KELVORY_TEST_DIALOGS=$S/answers KELVORY_TEST_LOG=$S/$1 exec "$S/dist/tarnset" 2>/dev/null
  ) &
  builder=$!
  w=$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name '^Pandrel Beta')
  click $w 60 34; xdotool type "$2"
  click $w 60 78; xdotool type '/opt/demo'
  click $w 74 310
  click $w 218 310
  timeout 120 tail --pid=$builder -f /dev/null || { kill -9 $builder; echo "$1 did not end" >>"$S/stuck"; }
}
deploy first Demo none
cp -p "$S/dist/setup1.tmp" "$S/setup1.first"
cp -p "$S/dist/OUTPUT/SETUP.Z" "$S/SETUP.Z.first"
deploy second Second 100
cp -p "$S/dist/setup1.tmp" "$S/setup1.second"
printf '[Notes]\nText=%03000d\n' 0 >>"$S/dist/setup1.tmp"
cp -p "$S/dist/setup1.tmp" "$S/setup1.grown"
deploy third Third 1
)";
    WriteFile(scratch / "user.sh", user);
    const std::string command = UserScriptCommand(scratch, 600);
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(scratch / "user.out");
    EXPECT_EQ(ReadFile(scratch / "stuck"), "");

    const std::string output = dist + "/OUTPUT";
    EXPECT_EQ(ReadFile(scratch / "first"), "MessageBox|tarnset|Successfully Created in: " + output + "|OK\n");
    EXPECT_EQ(ReadFile(scratch / "setup1.first"), "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=No\n");
    // The setup information fits under 100 KiB; the archive and the wizard's copy do not.
    EXPECT_EQ(ReadFile(scratch / "second"), "MessageBox|tarnset|Cannot write to archive " + output +
                                                "/SETUP.Z: File too large|OK\nMessageBox|tarnset|Cannot write file " +
                                                output + "/setup.|OK\n");
    EXPECT_EQ(ReadFile(scratch / "setup1.second"), "[Setup]\nApp101=Second\nDestDir102=/opt/demo\nLicense=No\n");
    // Under 1 KiB the grown setup1.tmp cannot be written either: the deploy stops there.
    EXPECT_EQ(ReadFile(scratch / "third"),
              "MessageBox|tarnset|Cannot create file \"" + dist + "/setup1.tmp\". File too large.|OK\n");
    EXPECT_EQ(ReadFile(dist + "/setup1.tmp"), ReadFile(scratch / "setup1.grown"));
    EXPECT_EQ(ReadFile(output + "/SETUP.Z"), ReadFile(scratch / "SETUP.Z.first"));
    EXPECT_EQ(ReadFile(output + "/setup"), ReadFile(dist + "/SETUP.B32"));
    // Nothing else in either folder: no temporary file stayed behind.
    std::vector<std::string> names;
    for (const std::string& folder : {dist, output})
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OUTPUT", "SETUP.B32", "SETUP.INS", "SETUP.INS", "SETUP.Z", "setup",
                                               "setup1.tmp", "tarnset"}));
}

#endif

} // namespace
} // namespace archive_test
