// ConsoleTest.cpp — the runtime console headless: runs, INPUT, keys, lifetime, start-up, the timed
// run, the file commands and Compile to EXE. Dialogs are answered by the scripted service; the
// console's program file is a name in a temporary folder, so F, N and B are the test's own.
#include "ConsoleFixture.h"
#include "WidgetTestSupport.h"

#include "winlib/ClassesErrors.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/FileSave.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>

namespace kelvory::player {
namespace {

using namespace winlib;
using test::ReadFile;
using test::TScopedScriptedDialogs;
using test::TTempFolder;
using test::TTestConsole;
using test::WriteFile;

// A loop long enough that only a stop ends it early; "end" is printed when it ran out.
constexpr const char* LongLoop = "application Loop;\nvar i: integer;\nstart\n  print('begin');\n  i := 0;\n"
                                 "  while i < 200000000 do i := i + 1;\n  print('end');\nstop.";

// Loops that never end by themselves: jumps only, calls of a script procedure with a var
// parameter, and calls of the library's text functions.
constexpr const char* EndlessLoops[] = {
    "application Loop;\nvar i: integer;\nstart\n  print('begin');\n  i := 0;\n"
    "  while true do i := (i + 1) mod 1000;\n  print('end');\nstop.",
    "application Loop;\nvar i: integer;\nprocedure Step(var k: integer);\nstart\n  k := (k + 1) mod 1000;\nstop;\n"
    "start\n  print('begin');\n  i := 0;\n  while i >= 0 do Step(i);\n  print('end');\nstop.",
    "application Loop;\nvar i: integer;\nstart\n  print('begin');\n  i := 0;\n"
    "  repeat i := Length(inttostr(i)) + Pos('1', inttostr(i)); until i < 0;\n  print('end');\nstop.",
};

class ConsoleFixture : public test::TConsoleFixture {
protected:
    // Runs [action] once the run's message pumping handles its first events.
    static void AtFirstPump(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }
};

// ==== Run ========================================================================================

TEST_F(ConsoleFixture, RunWritesTheConsolesLines) {
    const struct {
        const char* name;
        const char* script;
        std::vector<std::string> output;
    } cases[] = {
        {"printed lines, then one empty line",
         "application P;\nstart\n  print('one');\n  print('two');\nstop.",
         {"one", "two", ""}},
        {"nothing printed: one empty line", "application P;\nstart\nstop.", {""}},
        {"an unknown unit",
         "application P;\nuses Foo;\nstart\nstop.",
         {"Failed when compiling", "[Error] : Unknown identifier 'FOO'"}},
        // OpPushType (5 bytes), the assignment of a to the temporary (11), then the division (16),
        // which fails: the position after it is 32.
        {"a run-time error",
         "application P;\nvar a: Integer;\nstart\n  a := a div 0;\n  print('not here');\nstop.",
         {"[Runtime Error] : divide by Zero in 0 at 32"}},
        {"the constants", "application P;\nstart\n  print(FloatToStr(NegInfinity));\nstop.", {"-INF", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.script), c.output) << c.name;
}

TEST_F(ConsoleFixture, AFailedCompilePutsTheCaretAtTheFirstErrorsByte) {
    // "application T;\n" is bytes 0-14, "start\n" 15-20, "  print('é');\n" 21-35 (é is two bytes),
    // so y is byte 38.
    EXPECT_EQ(Run("application T;\nstart\n  print('\xC3\xA9');\n  y := 1;\nstop."),
              (std::vector<std::string>{"Failed when compiling", "[Error] : Unknown identifier 'y'"}));
    EXPECT_EQ(console->Memo1->GetSelStart(), 38);
}

TEST_F(ConsoleFixture, InputAsksWithTheConsolesCaptionAndCancelGivesTheEmptyText) {
    console->DoCreate(); // the caption becomes the program's full path
    const std::string script =
        "application P;\nvar s: string;\nstart\n  s := input('Name?');\n  print('[' + s + ']');\nstop.";
    dialogs->Answer("Ann");
    dialogs->Answer("<Cancel>");
    EXPECT_EQ(Run(script), (std::vector<std::string>{"[Ann]", ""}));
    EXPECT_EQ(Run(script), (std::vector<std::string>{"[]", ""}));
    ASSERT_EQ(dialogs->Transcript().size(), 2u);
    for (const TDialogRecord& r : dialogs->Transcript()) {
        EXPECT_EQ(r.Kind, "InputBox");
        EXPECT_EQ(r.Caption, folder / "prog");
        EXPECT_EQ(r.Text, "Name?");
    }
}

// ==== Keys =======================================================================================

TEST_F(ConsoleFixture, F9RunsThoughEveryMenuItemIsInvisible) {
    std::function<void(TMenuItem*)> expectInvisible = [&](TMenuItem* item) {
        for (int32_t i = 0; i < item->GetCount(); ++i) {
            EXPECT_FALSE(item->GetItem(i)->GetVisible()) << item->GetItem(i)->GetName();
            expectInvisible(item->GetItem(i));
        }
    };
    expectInvisible(console->MainMenu1->GetItems());
    console->Memo1->SetText("application P;\nstart\n  print('by key');\nstop.");
    winlib::test::SendKey(*console->Widget(), Qt::Key_F9);
    EXPECT_EQ(Output(), (std::vector<std::string>{"by key", ""}));
}

TEST_F(ConsoleFixture, CtrlF2StopsARunAndF9DuringTheRunDoesNothing) {
    console->Memo1->SetText(LongLoop);
    int pumped = 0;
    AtFirstPump([&] {
        ++pumped;
        EXPECT_TRUE(console->IsRunning());
        winlib::test::SendKey(*console->Widget(), Qt::Key_F9);
        winlib::test::SendKey(*console->Widget(), Qt::Key_F2, Qt::ControlModifier);
    });
    winlib::test::SendKey(*console->Widget(), Qt::Key_F9);
    EXPECT_EQ(pumped, 1);
    // One run only, stopped inside the loop: a stop is no error.
    EXPECT_EQ(Output(), (std::vector<std::string>{"begin", ""}));
    EXPECT_FALSE(console->IsRunning());
}

// The run goes at full speed between the times it lets the console process its messages: the key
// still reaches an endless loop of every kind.
TEST_F(ConsoleFixture, CtrlF2StopsEndlessLoops) {
    for (const char* script : EndlessLoops) {
        SCOPED_TRACE(script);
        console->Memo1->SetText(script);
        int pumped = 0;
        AtFirstPump([&] {
            ++pumped;
            winlib::test::SendKey(*console->Widget(), Qt::Key_F2, Qt::ControlModifier);
        });
        winlib::test::SendKey(*console->Widget(), Qt::Key_F9);
        EXPECT_EQ(pumped, 1);
        EXPECT_EQ(Output(), (std::vector<std::string>{"begin", ""}));
        EXPECT_FALSE(console->IsRunning());
    }
}

TEST_F(ConsoleFixture, CtrlF2WhileIdleDoesNothing) {
    winlib::test::SendKey(*console->Widget(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(console->Executor().expired());
    EXPECT_EQ(Run("application P;\nstart\n  print('after');\nstop."), (std::vector<std::string>{"after", ""}));
    winlib::test::SendKey(*console->Widget(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(Output(), (std::vector<std::string>{"after", ""}));
}

// ==== Lifetime ===================================================================================

TEST_F(ConsoleFixture, TheExecutorStaysAfterARunUntilTheNextRun) {
    Run("application P;\nstart\nstop.");
    const std::weak_ptr<const vm::TQuorExec> first = console->Executor();
    EXPECT_FALSE(first.expired());
    Run("application P;\nstart\nstop.");
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(console->Executor().expired());
    // A run that fails to compile makes no executor, and the last one is gone too.
    Run("application P;\nstart\n  x;\nstop.");
    EXPECT_TRUE(console->Executor().expired());
}

TEST_F(ConsoleFixture, ATerminationRequestStopsTheRun) {
    AtFirstPump([] { Application().Terminate(); });
    EXPECT_EQ(Run(LongLoop), (std::vector<std::string>{"begin", ""}));
}

// The console goes while its own run pumps messages: the run stops (the INPUT after the loop is
// never asked) and nothing touches the freed console.
TEST_F(ConsoleFixture, DestroyingTheConsoleDuringItsRunEndsTheRunCleanly) {
    const std::string script =
        std::string(LongLoop).replace(std::string(LongLoop).find("print('end')"), 12, "input('never')");
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "Release" : "delete");
        TTestConsole* doomed = new TTestConsole(folder / "prog");
        doomed->Memo1->SetText(script);
        AtFirstPump([doomed, release] {
            if (release)
                doomed->Release();
            else
                delete doomed;
        });
        doomed->Compile1Click(doomed);
        EXPECT_TRUE(dialogs->Transcript().empty());
    }
}

// ==== Start-up ===================================================================================

TEST_F(ConsoleFixture, StartUpRunsBesideTheProgramWithoutPumping) {
    WriteFile(folder / "prog.bin",
              "application S;\nvar i: integer;\nstart\n  i := 0;\n  while i < 3000000 do i := i + 1;\n"
              "  print('started');\nstop.\n");
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    console->DoCreate();
    EXPECT_FALSE(timerRan); // a start-up run handles no messages
    EXPECT_EQ(Output(), (std::vector<std::string>{"started", ""}));
    EXPECT_EQ(console->GetCaption(), folder / "prog");
    winlib::test::ProcessUntil([&] { return timerRan; });
}

TEST_F(ConsoleFixture, StartUpWithoutTheFileSaysSo) {
    console->DoCreate();
    const std::vector<std::string> lines = Output();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "prog.bin was not FOUND!");
    EXPECT_EQ(lines[1], "Please re-compile or repair errors!");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("Executed at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
        << lines[2];
    EXPECT_TRUE(console->Memo2->GetReadOnly());
    EXPECT_EQ(console->Memo1->GetText(), "");
}

// ==== The timed run ==============================================================================

TEST_F(ConsoleFixture, TheTimedRunAddsItsTimeOnlyAfterARun) {
    console->Memo1->SetText("application P;\nstart\n  print('x');\nstop.");
    console->CompilewithTimer1Click(console);
    std::vector<std::string> lines = Output();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "x");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("Time: \\d+\\.\\d{12} sec"))) << lines[2];

    console->Memo1->SetText("application P;\nstart\n  x;\nstop.");
    console->CompilewithTimer1Click(console);
    EXPECT_EQ(Output(), (std::vector<std::string>{"Failed when compiling", "[Error] : Unknown identifier 'x'"}));
}

// ==== Compile only ==============================================================================

TEST_F(ConsoleFixture, CompileOnlyShowsTheCompilesLinesAndRunsNothing) {
    console->Memo1->SetText("application P;\nvar n: integer;\nstart\n  print('x');\nstop.");
    console->CompileandDisassemble1Click(console);
    EXPECT_EQ(Output(), std::vector<std::string>{"[Hint] : Variable 'N' never used"});
    EXPECT_TRUE(console->Executor().expired());
    console->Memo1->SetText("application P;\nstart\n  x;\nstop.");
    console->CompileandDisassemble1Click(console);
    EXPECT_EQ(Output(), (std::vector<std::string>{"Failed when compiling", "[Error] : Unknown identifier 'x'"}));
}

// ==== File commands ==============================================================================

TEST_F(ConsoleFixture, NewGivesAProgramThatRuns) {
    console->Memo2->GetLines()->Add("old output");
    console->New1Click(console);
    EXPECT_EQ(console->Memo1->GetText(), "application NewProgram;\nstart\nstop.");
    EXPECT_EQ(console->CurrentFileName(), "");
    EXPECT_EQ(Output(), std::vector<std::string>{});
    winlib::test::SendKey(*console->Widget(), Qt::Key_F9);
    EXPECT_EQ(Output(), std::vector<std::string>{""});
}

TEST_F(ConsoleFixture, OpenSaveAndSaveAs) {
    WriteFile(folder / "a.kvq", "application A;\r\nstart\r\n  print('opened');\r\nstop.\r\n");
    dialogs->Answer(folder / "a.kvq");
    console->Open1Click(console);
    EXPECT_EQ(console->CurrentFileName(), folder / "a.kvq");
    EXPECT_FALSE(console->IsModified());
    EXPECT_EQ(console->Memo1->GetLines()->Get(2), "  print('opened');");
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "Open");
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Quick Kelvory Files (*.kvq)|*.kvq|*.anything|*.*");

    // Save writes LF lines to the current file without asking.
    console->Memo1->GetLines()->Add("// more");
    EXPECT_TRUE(console->IsModified());
    console->Save1Click(console);
    EXPECT_FALSE(console->IsModified());
    EXPECT_EQ(ReadFile(folder / "a.kvq"), "application A;\nstart\n  print('opened');\nstop.\n// more\n");
    EXPECT_EQ(dialogs->Transcript().size(), 1u);

    // Save As takes the chosen name, with the default extension added.
    dialogs->Answer(folder / "b");
    console->SaveAs1Click(console);
    EXPECT_EQ(console->CurrentFileName(), folder / "b.kvq");
    EXPECT_EQ(ReadFile(folder / "b.kvq"), ReadFile(folder / "a.kvq"));
    EXPECT_EQ(dialogs->Transcript().back().Kind, "Save");
    EXPECT_EQ(console->SaveDialog1->GetFileName(), folder / "b.kvq");
}

// The console's saves and Compile to EXE, each with a write that fails midway (a full disk): the
// old file is whole, the text stays unsaved, and no temporary file is left beside the file.
TEST_F(ConsoleFixture, SavesAndCompileFailingMidwayKeepTheOldFiles) {
    const auto entries = [](const std::string& dir) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    };
    const std::string old = "application A;\nstart\n  print('kept');\nstop.\n";
    WriteFile(folder / "a.kvq", old);
    dialogs->Answer(folder / "a.kvq");
    console->Open1Click(console);
    const std::set<std::string> before = entries(folder.Path());

    console->Memo1->GetLines()->Add("// a change of more than the few bytes that reach the disk");
    winlib::InjectSaveWriteError(8, ENOSPC);
    try {
        console->Save1Click(console);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + folder / "a.kvq" + "\". No space left on device");
    }
    EXPECT_TRUE(console->IsModified());
    EXPECT_EQ(ReadFile(folder / "a.kvq"), old);
    EXPECT_EQ(entries(folder.Path()), before);

    // Save As onto an existing file fails the same way.
    WriteFile(folder / "b.kvq", old);
    dialogs->Answer(folder / "b.kvq");
    EXPECT_THROW(console->SaveAs1Click(console), EFCreateError);
    EXPECT_EQ(ReadFile(folder / "b.kvq"), old);
    winlib::InjectSaveWriteError(0, 0);

    WriteFile(folder / "runner", "#!/bin/sh\necho runner\n");
    ASSERT_EQ(::chmod((folder / "runner").c_str(), 0755), 0);
    console->Memo1->SetText("application P;\nstart\nstop.");
    console->Compile2Click(console);
    console->Memo1->SetText("application Q;\nstart\n  print('not written');\nstop.");
    winlib::InjectSaveWriteError(8, ENOSPC);
    EXPECT_THROW(console->Compile2Click(console), EFCreateError);
    winlib::InjectSaveWriteError(0, 0);
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program.bin"), "application P;\nstart\nstop.\n");
    EXPECT_EQ(entries(folder / "OUTPUT"), (std::set<std::string>{"program", "program.bin"}));
}

TEST_F(ConsoleFixture, SaveTestAsksOnlyForModifiedText) {
    EXPECT_TRUE(console->SaveTest());
    EXPECT_TRUE(dialogs->Transcript().empty());

    const struct {
        const char* answer;
        bool result;
        bool saved;
    } cases[] = {
        {"Yes", true, true},
        {"No", true, false},
        {"Cancel", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto fresh = std::make_unique<TTestConsole>(folder / "prog");
        const std::string file = folder / (std::string(c.answer) + ".kvq");
        WriteFile(file, "before\n");
        dialogs->Answer(file);
        fresh->Open1Click(fresh.get()); // nothing modified yet: no question
        fresh->Memo1->SetText("after");
        dialogs->Answer(c.answer);
        EXPECT_EQ(fresh->SaveTest(), c.result);
        EXPECT_EQ(dialogs->Transcript().back().Kind, "MessageDlg");
        EXPECT_EQ(dialogs->Transcript().back().Text, "File is not saved, save now?");
        EXPECT_EQ(ReadFile(file), c.saved ? "after\n" : "before\n");
        EXPECT_EQ(fresh->IsModified(), !c.saved);
    }
    // Yes without a file name goes through Save As; cancelling it keeps the text unsaved.
    console->Memo1->SetText("unsaved");
    dialogs->Answer("Yes");
    dialogs->Answer("<Cancel>");
    EXPECT_FALSE(console->SaveTest());
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
    EXPECT_TRUE(console->IsModified());
}

// ==== Compile to EXE =============================================================================

TEST_F(ConsoleFixture, CompileToExeWritesTheScriptBesideACopyOfTheRunner) {
    WriteFile(folder / "runner", "#!/bin/sh\necho runner\n");
    ASSERT_EQ(::chmod((folder / "runner").c_str(), 0755), 0);
    console->Memo1->SetText("application P;\nstart\nstop.");
    console->Compile2Click(console);
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program.bin"), "application P;\nstart\nstop.\n");
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program"), "#!/bin/sh\necho runner\n");
    struct stat st;
    ASSERT_EQ(::stat((folder / "OUTPUT/program").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Successfully compiled in: \n" + folder / "OUTPUT/" +
                                                 "\n\nOpen 'program' to execute the program run-time!");
    // A second compile writes over the first.
    console->Memo1->SetText("application Q;\nstart\nstop.");
    console->Compile2Click(console);
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program.bin"), "application Q;\nstart\nstop.\n");
}

TEST_F(ConsoleFixture, CompileToExeWithoutARunnerRaisesTheCopyError) {
    try {
        console->Compile2Click(console);
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + folder / "runner");
    }
    EXPECT_TRUE(dialogs->Transcript().empty());
}

// ==== The host units ===============================================================================

TEST_F(ConsoleFixture, ScriptsReachThePanesAsMemo1AndMemo2) {
    // The script pane holds this text (15 lines); a line added to the output pane stands among
    // the printed lines in order. Neither pane nor its lines can be freed.
    const char* script = R"(application P;
start
  print('one');
  Memo2.Lines.Add('two: ' + inttostr(Memo1.Lines.Count));
  try
    Memo2.Lines.Free;
  except
    print(ExceptionParam);
  stop;
  try
    Memo1.Free;
  except
    print(ExceptionParam);
  stop;
stop.)";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"one", "two: 15", "Cannot free a host object",
                                                     "Cannot free a host object", ""}));
}

TEST_F(ConsoleFixture, AHandlerLeftOnAControlRunsAfterTheRunUntilTheNextRun) {
    const char* script = R"(application P;
procedure Clicked(Sender: TObject);
start
  print('clicked');
stop;
var b: TButton;
start
  b := TButton.Create(nil);
  b.Parent := Memo2;
  b.OnClick := @Clicked;
  print('made');
stop.)";
    EXPECT_EQ(Run(script), (std::vector<std::string>{"made", ""}));
    ASSERT_EQ(console->Memo2->GetControlCount(), 1);
    auto* button = dynamic_cast<TButton*>(console->Memo2->GetControl(0));
    ASSERT_NE(button, nullptr);
    button->Click();
    EXPECT_EQ(Output(), (std::vector<std::string>{"made", "", "clicked"}));
    // The next run replaces the executor: the old handler does nothing, and nothing crashes.
    Run("application P;\nstart\nstop.");
    button->Click();
    EXPECT_EQ(Output(), (std::vector<std::string>{""}));
    delete button;
}

} // namespace
} // namespace kelvory::player
