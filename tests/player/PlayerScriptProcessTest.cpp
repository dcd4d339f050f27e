// PlayerScriptProcessTest.cpp — a built program's script drives its loaded form through the host
// units: copied as Demo beside Demo.bin (a button and an edit) and Demo.kvl, each player runs
// headless; the script finds the edit through Application.MainForm, changes its text, writes
// what it saw with a string list (the host's form cannot be released) and ends the program with
// Application.Terminate.
#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include "designer/DsnStage.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"
#include "winlib/palette/DesignableControls.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvory::player {
namespace {

using namespace winlib;
using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

// The form file of a stage holding button B1 and edit E1.
void WriteDemoForm(const std::string& path) {
    winlib::test::EnsureApplication();
    RegisterDesignableControls(TControlOrder::Runtime);
    TForm host(nullptr, 0);
    auto* stage = new designer::TDsnStage(&host);
    stage->SetParent(&host);
    auto* button = new TButton(&host);
    button->SetName("B1");
    button->SetParent(stage);
    auto* edit = new TEdit(&host);
    edit->SetName("E1");
    edit->SetParent(stage);
    edit->SetText("typed");
    stage->SaveToFile(path);
}

// Runs [program] headless from [folder]; gives its exit status (128 + signal when killed).
int RunHeadless(const std::string& program, const std::string& folder) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("KELVORY_TEST_", 0) != 0 &&
            entry.rfind("LSAN_OPTIONS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // In the sanitizer build: fontconfig, which Qt's font database loads with the first widget,
    // keeps a cache that it never frees.
    WriteFile(folder + "/lsan.supp", "leak:libfontconfig.so\n");
    env.push_back("LSAN_OPTIONS=suppressions=" + folder + "/lsan.supp");
    env.push_back("KELVORY_TEST_LOG=" + folder + "/dialogs.log");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(PlayerScript, TheScriptDrivesTheLoadedFormAndEndsTheProgram) {
    TTempFolder home;
    std::filesystem::create_directory(home / "app");
    WriteDemoForm(home / "app/Demo.bin");
    const std::string evidence = home / "evidence.txt";
    WriteFile(home / "app/Demo.kvl",
              "application Demo;\nvar\n  e: TEdit;\n  l: TStringList;\nstart\n"
              "  e := TEdit(Application.MainForm.FindComponent('E1'));\n"
              "  l := TStringList.Create;\n"
              "  l.Add('before ' + e.Text);\n"
              "  e.Text := 'changed';\n"
              "  l.Add('after ' + e.Text);\n"
              "  try\n    Application.MainForm.Release;\n  except\n    l.Add(ExceptionParam);\n  stop;\n"
              "  l.SaveToFile('" +
                  evidence +
                  "');\n"
                  "  l.Free;\n"
                  "  Application.Terminate;\n"
                  "stop.\n");
    for (const char* player : {KELVORY_CLASSIC, KELVORY_MODERN, KELVORY_LEGACY}) {
        SCOPED_TRACE(player);
        std::filesystem::remove(evidence);
        std::filesystem::remove(home / "app/Demo");
        std::filesystem::copy_file(player, home / "app/Demo");
        EXPECT_EQ(RunHeadless(home / "app/Demo", home / "."), 0);
        // Lines a string list writes are joined with LF.
        EXPECT_EQ(ReadFile(evidence), "before typed\nafter changed\nCannot free a host object\n");
    }
}

} // namespace
} // namespace kelvory::player
