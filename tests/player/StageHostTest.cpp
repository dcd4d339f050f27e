// StageHostTest.cpp — the stage host form in-process: the look each build gives the loaded form,
// and every designable class through a stage's form file and back.
#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include "designer/DsnStage.h"
#include "player/MainForm.h"
#include "player/StageHost.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Looks.h"
#include "winlib/StdCtrls.h"
#include "winlib/controls/NonVisual.h"
#include "winlib/palette/DesignableControls.h"

#include <gtest/gtest.h>

namespace kelvory::player {
namespace {

using namespace winlib;
using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

// Builds a name as the form file stores it: one byte holding the length, then the characters, so
// Str("B1") is "\x02B1"; the length fits in that byte only for names shorter than 256 characters.
std::string Str(const std::string& s) { return static_cast<char>(s.size()) + s; }

// A TForm1 whose program path is chosen by the test; the tests write the form file as that path
// plus ".bin", so the host reads a file inside the test's own folder.
class TTestHost : public TForm1 {
public:
    TTestHost(std::string program) : TForm1(nullptr), m_program(std::move(program)) {}

protected:
    std::string ProgramFile() const override { return m_program; }

private:
    std::string m_program;
};

class StageHost : public testing::Test {
protected:
    // The application must exist before any form or control is made, and the designable classes
    // are registered so that a class name read from a form file, such as TButton, can be made
    // again.
    void SetUp() override {
        winlib::test::EnsureApplication();
        RegisterDesignableControls(TControlOrder::Runtime);
    }
    // Each case changes these process-wide look switches, and the console clears the new-style
    // flag, so they are put back to Classic defaults before the next test.
    void TearDown() override {
        SetThemedControls(false);
        SetNewStyleControls(true);
        SetPlayerBuild(TPlayerBuild::Classic);
    }
    TTempFolder folder;
};

TEST_F(StageHost, EachBuildGivesTheLoadedFormItsLook) {
    struct Case {
        TPlayerBuild build;
        TLook loaded;
        bool manifest;
    };
    // Only the Modern build gets an XPManifest1 component and the Themed look; Classic and Legacy
    // have no manifest.
    const Case cases[] = {
        {TPlayerBuild::Classic, TLook::Plain, false},
        {TPlayerBuild::Modern, TLook::Themed, true},
        {TPlayerBuild::Legacy, TLook::Old, false},
    };
    // A form file holding one TButton named B1; the host's program path is this file's name
    // without ".bin".
    WriteFile(folder / "Demo.bin", "TPF0" + Str("TButton") + Str("B1") + std::string(3, '\0'));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.build));
        // The switches are set as each build sets them before its form is made, because the loaded
        // button takes its look from them.
        SetThemedControls(c.build == TPlayerBuild::Modern);
        SetNewStyleControls(true);
        SetPlayerBuild(c.build);
        TTestHost host(folder / "Demo");
        // FormCreate loads the form file; the caption is the program's file name without its
        // folder.
        host.FormCreate(nullptr);
        EXPECT_EQ(host.GetCaption(), "Demo");
        EXPECT_EQ(host.XPManifest1 != nullptr, c.manifest);
        EXPECT_EQ(host.FindComponent("XPManifest1") != nullptr, c.manifest);
        auto* button = host.FindComponent("B1") ? host.FindComponent("B1")->As<TButton>() : nullptr;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetParent(), host.DsnStage1);
        EXPECT_EQ(LookOf(*button->Widget()), c.loaded);

        // The console clears the new-style flag when it is made: later windows are Old.
        TMainForm console(nullptr);
        console.FormCreate(nullptr);
        TButton later(nullptr);
        EXPECT_EQ(LookOf(*later.Widget()), TLook::Old);
    }
}

// No FormCreate is called: these are the stage's settings from construction alone.
TEST_F(StageHost, TheStageFillsTheFormWithoutBevelOrController) {
    TTestHost host(folder / "Demo");
    designer::TDsnStage* stage = host.DsnStage1;
    EXPECT_EQ(stage->GetAlign(), TAlign::alClient);
    EXPECT_EQ(stage->GetBevelOuter(), TPanelBevel::bvNone);
    EXPECT_EQ(stage->GetController(), nullptr);
    EXPECT_EQ(stage->TargetsCount(), -1);
    EXPECT_EQ(stage->GetRubberband()->GetColor(), clGray);
    EXPECT_FALSE(stage->GetFixPosition());
    EXPECT_FALSE(stage->GetFixSize());
    EXPECT_EQ(host.GetWidth(), 412);
    EXPECT_EQ(host.GetHeight(), 254);
}

TEST_F(StageHost, EveryDesignableClassSurvivesTheFormFile) {
    // Registering again returns the registered classes, 49 of them, in runtime order.
    const std::vector<const TClass*> classes = RegisterDesignableControls(TControlOrder::Runtime);
    EXPECT_EQ(classes.size(), 49u);
    for (const TClass* cls : classes) {
        SCOPED_TRACE(cls->ClassName());
        TTestHost host(folder / "Demo");
        // The control is owned by the host, placed on the stage, named and sized so that the saved
        // file holds a non-empty, known control.
        TComponent* made = cls->CreateComponent(&host);
        auto* control = made->As<TControl>();
        ASSERT_NE(control, nullptr);
        control->SetParent(host.DsnStage1);
        made->SetName("Made1");
        control->SetBounds(8, 16, 120, 60);
        const auto madeId = made->InstanceId();
        const std::string first = folder / "first.bin", second = folder / "second.bin";
        host.DsnStage1->SaveToFile(first);
        // Loading makes a new instance, with a new InstanceId, that carries the saved name.
        host.DsnStage1->LoadFromFile(first);
        ASSERT_EQ(host.DsnStage1->Controls().size(), 1u);
        EXPECT_NE(host.DsnStage1->Controls()[0]->InstanceId(), madeId);
        EXPECT_EQ(host.DsnStage1->Controls()[0]->GetName(), "Made1");
        host.DsnStage1->SaveToFile(second);
        // Saving the loaded stage again must give the same bytes, so a save and load neither loses
        // nor adds anything.
        EXPECT_EQ(ReadFile(second), ReadFile(first));
        // The file starts with "TPF0" and the control's class name; for TButton that is 4 + 1 + 7
        // = 12 bytes.
        EXPECT_EQ(ReadFile(first).substr(0, 4 + 1 + cls->ClassName().size()), "TPF0" + Str(cls->ClassName()));
    }
}

} // namespace
} // namespace kelvory::player
