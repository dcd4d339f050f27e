// SetupErrorProcessTest.cpp — the built wizard as a process over setup folders that are damaged,
// or hold a folder or a named pipe where a setup file should be: each box names the file and what
// is wrong with it, no half-written file stays in the destination, and the window still answers
// Cancel. A real X server (Xvfb) shows the windows and xdotool clicks Next, Next and Cancel where
// a user would; the dialogs are answered through KELVORY_TEST_DIALOGS and written down through
// KELVORY_TEST_LOG.
#include "ArchiveSupport.h"

#include "distribution/IniText.h"
#include "distribution/SetupInfo.h"

#include "winlib/Streams.h"

#include <functional>

namespace archive_test {
namespace {

#if defined(KELVORY_SETUP_PROGRAM)

// The packed setup information of an application "Demo" without a licence that installs into [dest].
std::string PackedInfo(const std::string& dest) {
    kelvory::distribution::TIniText ini;
    ini.WriteString("Setup", "App101", "Demo");
    ini.WriteString("Setup", "DestDir102", dest);
    ini.WriteString("Setup", "License", "No");
    const std::string text = ini.GetText();
    kelvory::winlib::TMemoryStream source, packed;
    source.Write(text.data(), static_cast<int64_t>(text.size()));
    source.SetPosition(0);
    kelvory::distribution::PackSetupInfo(source, packed);
    return std::string(packed.GetBytes());
}

const std::string ReadMe = "Read me.\n";
const uint32_t Date = Dos(2021, 6, 1, 12, 0, 0);

// An archive of the one file "readme.txt" (9 bytes) whose entry ends with [segment].
std::string ReadMeArchive(const std::string& storedName, const TBytes& segment) {
    return TBytes().Header("", 9, 1).Name(storedName).I32(Date).Data() + segment.Data();
}

struct TRow {
    const char* what;
    // Damages the setup folder [w] (SETUP.INS and SETUP.Z in place) and its destination [dest].
    std::function<void(const std::string& w, const std::string& dest)> damage;
    bool clicks; // the user goes to the progress page and then cancels; else the wizard ends itself
    std::function<std::string(const std::string& w, const std::string& dest)> box; // the box's text as logged
};

TEST(SetupWizardProgram, EveryErrorNamesTheFileAndTheCause) {
    if (!OnPath("xvfb-run") || !OnPath("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
    const std::string name300(300, 'n');
    const TRow rows[] = {
        {"the archive is a folder",
         [](const std::string& w, const std::string&) {
             fs::remove(w + "/SETUP.Z");
             fs::create_directory(w + "/SETUP.Z");
         },
         true,
         [](const std::string& w, const std::string&) {
             return "Cannot read archive " + w + "/SETUP.Z: it is a folder, not a file.";
         }},
        {"the archive is a named pipe",
         [](const std::string& w, const std::string&) {
             fs::remove(w + "/SETUP.Z");
             ASSERT_EQ(::mkfifo((w + "/SETUP.Z").c_str(), 0600), 0);
         },
         true,
         [](const std::string& w, const std::string&) {
             return "Cannot read archive " + w + "/SETUP.Z: it is a named pipe, not a file.";
         }},
        {"a stored name over 255 bytes",
         [&](const std::string& w, const std::string&) {
             WriteFile(w + "/SETUP.Z",
                       ReadMeArchive("/src/" + name300, TBytes().Signature().Stored(ReadMe).I32(0).I32(0)));
         },
         true,
         [&](const std::string&, const std::string& dest) {
             return "Cannot read file " + dest + "/" + name300 + ": its name is longer than 255 bytes";
         }},
        {"a destination that is a file",
         [](const std::string&, const std::string& dest) { WriteFile(dest, "a file\n"); }, true,
         [](const std::string&, const std::string& dest) {
             return "Cannot read file " + dest + "/readme.txt: the destination " + dest + " is a file, not a folder";
         }},
        {"a damaged segment signature",
         [](const std::string& w, const std::string&) {
             WriteFile(w + "/SETUP.Z",
                       ReadMeArchive("/src/readme.txt",
                                     TBytes().Raw(std::string_view("EC3\0", 4)).Stored(ReadMe).I32(0).I32(0)));
         },
         true,
         [](const std::string&, const std::string& dest) {
             return "Cannot read file " + dest +
                    "/readme.txt: its data in the archive is damaged (no segment signature)";
         }},
        {"a block length out of range",
         [](const std::string& w, const std::string&) {
             WriteFile(w + "/SETUP.Z", ReadMeArchive("/src/readme.txt", TBytes().Signature().I32(16385).Raw(ReadMe)));
         },
         true,
         [](const std::string&, const std::string& dest) {
             return "Cannot read file " + dest +
                    "/readme.txt: its data in the archive is damaged (block length 16385 is out of range)";
         }},
        // Its 9 bytes were written before the archive ended: they go with it.
        {"an archive cut inside the file",
         [](const std::string& w, const std::string&) {
             WriteFile(w + "/SETUP.Z", ReadMeArchive("/src/readme.txt", TBytes().Signature().Stored(ReadMe)));
         },
         true,
         [](const std::string&, const std::string& dest) {
             return "Cannot read file " + dest + "/readme.txt: the archive ends inside it";
         }},
        {"empty setup information", [](const std::string& w, const std::string&) { WriteFile(w + "/SETUP.INS", ""); },
         false,
         [](const std::string& w, const std::string&) { return "Setup is corrupt!\\n" + w + "/SETUP.INS is empty"; }},
        {"setup information not packed",
         [](const std::string& w, const std::string& dest) {
             WriteFile(w + "/SETUP.INS", "[Setup]\nApp101=Demo\nDestDir102=" + dest + "\nLicense=No\n");
         },
         false,
         [](const std::string& w, const std::string&) {
             return "Setup is corrupt!\\n" + w + "/SETUP.INS is damaged or not packed";
         }},
        {"setup information that is a named pipe",
         [](const std::string& w, const std::string&) {
             fs::remove(w + "/SETUP.INS");
             ASSERT_EQ(::mkfifo((w + "/SETUP.INS").c_str(), 0600), 0);
         },
         false,
         [](const std::string& w, const std::string&) {
             return "Setup is corrupt!\\n" + w + "/SETUP.INS: it is a named pipe, not a file";
         }},
    };

    TScratch scratch;
    WriteFile(scratch / "answers", "modal 1\n");
    // In the sanitizer build: fontconfig keeps a cache that it never frees.
    WriteFile(scratch / "lsan.supp", "leak:libfontconfig.so\n");
    // The user, once per row: waits for the wizard's window and clicks Next, Next and Cancel when
    // the row says so; a wizard that has not ended a minute later is stuck and is ended here.
    std::string user = R"(export LSAN_OPTIONS=suppressions=$S/lsan.supp
unset QT_QPA_PLATFORM
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
run() {
  cd /
  KELVORY_TEST_DIALOGS=$S/answers KELVORY_TEST_LOG=$S/$1/log "$S/$1/OUTPUT/setup" 2>/dev/null &
  wizard=$!
  if [ "$2" = clicks ]; then
    w=$(timeout 60 xdotool search --sync --onlyvisible --limit 1 --name '^Pandrel Wizard')
    click $w 358 336
    click $w 358 336
    click $w 445 336
  fi
  timeout 60 tail --pid=$wizard -f /dev/null || { kill -9 $wizard; echo "$1 did not end" >>"$S/stuck"; }
}
)";
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::string row = "row" + std::to_string(i);
        const std::string w = scratch / (row + "/OUTPUT"), dest = scratch / (row + "/installed");
        fs::create_directories(w);
        fs::copy_file(KELVORY_SETUP_PROGRAM, w + "/setup");
        WriteFile(w + "/SETUP.INS", PackedInfo(dest));
        WriteFile(w + "/SETUP.Z", ReadMeArchive("/src/readme.txt", TBytes().Signature().Stored(ReadMe).I32(0).I32(0)));
        rows[i].damage(w, dest);
        user += "run " + row + (rows[i].clicks ? " clicks\n" : " alone\n");
    }
    WriteFile(scratch / "user.sh", user);
    const std::string command = UserScriptCommand(scratch, 900);
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(scratch / "user.out");
    EXPECT_EQ(ReadFile(scratch / "stuck"), "");

    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        const std::string row = "row" + std::to_string(i);
        const std::string w = scratch / (row + "/OUTPUT"), dest = scratch / (row + "/installed");
        EXPECT_EQ(ReadFile(scratch / (row + "/log")),
                  "ShowModal|Pandrel Wizard||1\nMessageBox|setup|" + rows[i].box(w, dest) + "|OK\n");
        if (fs::is_directory(dest)) {
            EXPECT_TRUE(Tree(dest).empty()) << "a half-written file stayed";
        }
    }
    EXPECT_EQ(ReadFile(scratch / "row3/installed"), "a file\n");
}

#endif

} // namespace
} // namespace archive_test
