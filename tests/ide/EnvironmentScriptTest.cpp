// EnvironmentScriptTest.cpp — the script window inside the whole environment, with every unit the
// environment has: what it refuses that the runtime console accepts, the class variables that
// stay nil, and a script's event handler left on a form after the next compile.
#include "EnvironmentFixture.h"
#include "ScriptHost.h"

#include "winlib/Controls.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <string>
#include <vector>

namespace kelvory::ide {
namespace {

using namespace winlib;
using test::EnvironmentFixture;
using Lines = std::vector<std::string>;

const std::string StarLine(20, '*');

class EnvironmentScript : public EnvironmentFixture {
protected:
    Lines Output() const {
        Lines lines;
        TStrings* pane = w.Script->Memo2->GetLines();
        for (int32_t i = 0; i < pane->GetCount(); ++i) lines.push_back(pane->Get(i));
        return lines;
    }
    // Types [script] into the environment's script window and runs it as Run does.
    Lines Run(const std::string& script) {
        w.Script->Memo1->SetText(script);
        w.Script->Run1Click(nullptr);
        return Output();
    }
    // A form a run left, found on the screen by its caption.
    static TCustomForm* ScriptForm(const std::string& caption) {
        for (int32_t i = 0; i < Screen().GetFormCount(); ++i)
            if (TCustomForm* form = Screen().GetForm(i); form && form->GetCaption() == caption) return form;
        return nullptr;
    }
};

TEST_F(EnvironmentScript, RefusesWhatOnlyTheConsoleDeclares) {
    struct Case {
        const char* what;
        const char* script;
        Lines console; // the runtime console's output lines
        const char* error; // the script window's compiler message
    };
    const Case cases[] = {
        {"the constant Infinity",
         "application P;\nstart\n  print(FloatToStr(Infinity));\nstop.",
         {"INF"},
         "Compiler: [Error] : Unknown identifier 'Infinity'"},
        {"an extended control",
         "application P;\nvar t: TTimer;\nstart\n  t := TTimer.Create(nil);\n  t.Interval := 250;\n"
         "  print(IntToStr(t.Interval));\n  t.Free;\nstop.",
         {"250"},
         "Compiler: [Error] : Unknown type 'TTimer'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scripts::RunScriptText(c.script), c.console);
        EXPECT_EQ(Run(c.script), (Lines{"Compiling", StarLine, c.error, "Compiling failed"}));
    }
}

TEST_F(EnvironmentScript, SelfIsDeclaredButNilSoItsCaptionStopsTheRun) {
    const Lines out = Run("application P;\nstart\n  print(Self.Caption);\n  print('not here');\nstop.");
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 4), (Lines{"Compiling", StarLine, "Compiled succesfully", StarLine}));
    // The executor's error, " at ", the procedure number, ".", the code position: a class call
    // whose object is nil cannot be made.
    EXPECT_EQ(out[4].rfind("Could not call proc at 0.", 0), 0u) << out[4];
    // The caret stands where the failing statement starts.
    EXPECT_EQ(w.Script->Memo1->GetSelStart(), static_cast<int32_t>(std::string("application P;\nstart\n  ").size()));
}

TEST_F(EnvironmentScript, AHandlerLeftOnAScriptsFormDoesNothingAfterTheNextCompile) {
    test::WriteFile(folder / "runner", "#!runner\n", std::filesystem::perms::owner_all);
    const std::string script = "application P;\nvar f: TForm; b: TButton;\n"
                               "procedure Clicked(Sender: TObject);\nstart\n  print('clicked');\nstop;\n"
                               "start\n  f := TForm.CreateNew(nil, 0);\n  f.Caption := 'Made by a script';\n"
                               "  b := TButton.Create(f);\n  b.Parent := f;\n  b.Caption := 'Go';\n"
                               "  b.OnClick := @Clicked;\nstop.";
    ASSERT_EQ(Run(script).back(), "Succesfully executed");
    TCustomForm* form = ScriptForm("Made by a script");
    ASSERT_NE(form, nullptr);
    auto* button = dynamic_cast<TButton*>(form->GetControl(0));
    ASSERT_NE(button, nullptr);
    // Until the next compile the handler runs, and prints below the run's lines.
    button->Click();
    EXPECT_EQ(Output().back(), "clicked");
    // The Compile command compiles the script again: the handler's program is gone, and a click
    // prints nothing, raises nothing, and leaves the form and the button as they were.
    dialogs->Answer("1"); // the "Successfully compiled in" box
    w.Script->Compile1Click(nullptr);
    ASSERT_TRUE(std::filesystem::exists(folder / "OUTPUT" / "program"));
    const size_t lines = Output().size();
    const size_t boxes = Texts("MessageBox").size();
    button->Click();
    EXPECT_EQ(Output().size(), lines);
    EXPECT_EQ(Texts("MessageBox").size(), boxes);
    EXPECT_EQ(button->GetCaption(), "Go");
    // Another run leaves it as dead: the click belongs to no program.
    EXPECT_EQ(Run("application Q;\nstart\n  print('second');\nstop.").back(), "Succesfully executed");
    const size_t after = Output().size();
    button->Click();
    EXPECT_EQ(Output().size(), after);
    delete form;
}

} // namespace
} // namespace kelvory::ide
