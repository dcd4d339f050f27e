// FirstProgramTest.cpp — the README's "Your first program" followed in the environment, up to the
// built output folder: the three controls from the palette get the names the script looks up,
// the script (read from the README itself) compiles and stops in the script window where the
// README says, and Write EXE leaves the program, its form and that script in OUTPUT.
#include "EnvironmentFixture.h"

#include "designer/DsnStage.h"
#include "winlib/palette/HLEditor.h"

#include <fstream>

namespace kelvory::ide::test {
namespace {

using namespace winlib;
namespace fs = std::filesystem;

// The script of the README's section: the first block of lines indented by eight blanks after
// the section's heading, without that indent.
std::string ReadmeScript() {
    std::ifstream readme(std::string(KELVORY_SCRIPT_DIR) + "/../../README.md");
    std::string line, script;
    bool inSection = false, inBlock = false;
    while (std::getline(readme, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Your first program";
        if (!inSection) continue;
        if (line.rfind("        ", 0) == 0) {
            inBlock = true;
            script += line.substr(8) + "\n";
        } else if (inBlock && !line.empty()) {
            break;
        } else if (inBlock) {
            script += "\n";
        }
    }
    while (script.size() >= 2 && script.substr(script.size() - 2) == "\n\n") script.pop_back();
    return script;
}

TEST_F(EnvironmentFixture, TheReadmesFirstProgramBuildsAsItSays) {
    const std::string script = ReadmeScript();
    ASSERT_EQ(script.rfind("application First;\n", 0), 0u) << script;
    StartNew();
    // Palette buttons 1, 2 and 3: a button, an edit box and a label, each drawn on the form.
    QWidget& stage = *w.Design->DsnStage1->Widget();
    for (int i = 0; i < 3; ++i) {
        w.Main->DsnButtons[static_cast<size_t>(i)]->Click();
        const int top = 10 + 40 * i;
        winlib::test::SendMouse(stage, QEvent::MouseButtonPress, QPoint(20, top));
        winlib::test::SendMouse(stage, QEvent::MouseMove, QPoint(140, top + 25));
        winlib::test::SendMouse(stage, QEvent::MouseButtonRelease, QPoint(140, top + 25));
    }
    EXPECT_NE(dynamic_cast<TButton*>(w.Design->FindComponent("Button1")), nullptr);
    EXPECT_NE(dynamic_cast<TEdit*>(w.Design->FindComponent("Edit1")), nullptr);
    EXPECT_NE(dynamic_cast<TLabel*>(w.Design->FindComponent("Label1")), nullptr);

    // Step 4: a run in the script window has no form, so the script stops at Application.
    w.Script->Memo1->GetLines()->SetTextStr(script);
    w.Script->Run1Click(nullptr);
    const std::string ran = w.Script->Memo2->GetLines()->GetText();
    EXPECT_NE(ran.find("Compiled succesfully\n********************\nCould not call proc at 0.94\n"), std::string::npos)
        << ran;

    // Steps 5 and 6: Save As, then Write EXE with the look left as it is.
    fs::create_directories(folder / "work");
    const std::string project = (folder / "work" / "First.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    EXPECT_EQ(ReadFile(folder / "work" / "First.KVL"), script);
    w.ExeBuilder->Button1Click(nullptr);
    const fs::path out = folder / "OUTPUT";
    EXPECT_EQ(Texts("MessageBox").back(), "Successfully Compiled in: " + out.string() + "/");
    EXPECT_EQ(ReadFile(out / "First"), ReadFile(folder / "modern"));
    EXPECT_EQ(ReadFile(out / "First.bin"), ReadFile(project));
    EXPECT_EQ(ReadFile(out / "First.kvl"), script);
}

} // namespace
} // namespace kelvory::ide::test
