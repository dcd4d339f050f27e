// PlayerScriptProcessTest.cpp — a built program's script drives its loaded form through the host
// units: copied as Demo beside Demo.bin (a button and an edit) and Demo.kvl, each player runs
// headless; the script finds the edit through Application.MainForm, changes its text, writes
// what it saw with a string list (the host's form cannot be released) and ends the program with
// Application.Terminate.
#include "HeadlessProgram.h"
#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include "designer/DsnStage.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"
#include "winlib/palette/DesignableControls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvory::player {
namespace {

using namespace winlib;
using test::ReadFile;
using test::RunHeadless;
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
