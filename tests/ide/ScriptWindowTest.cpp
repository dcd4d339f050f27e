// ScriptWindowTest.cpp — the script window headless: Run and its output lines, the caret at
// errors, INPUT, the Compile command, the file menu, completion, the editor properties dialog,
// Stop during a run, and the old look. Dialogs are answered by the scripted service; the
// environment's folder is a temporary folder of the test's own.
#include "ide/ScriptWindow.h"
#include "ScriptWindowFixture.h"
#include "ide/EditorPropertiesDialog.h"

#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "winlib/ClassesErrors.h"
#include "winlib/ComCtrls.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/Graphics.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <gtest/gtest.h>

// The editor's header uses Qt's keywords, which this target turns off.
#define signals Q_SIGNALS
// Both Qt keywords are mapped to their macro forms only around the QScintilla headers and
// undefined right after them, so the rest of this file still compiles with the keywords turned
// off.
#define slots Q_SLOTS
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

namespace kelvory::ide {
namespace {

using namespace winlib;
using player::test::ReadFile;
using player::test::TScopedScriptedDialogs;
using player::test::TTempFolder;
using player::test::WriteFile;
using test::Lines;

using test::Stars;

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

using test::ScriptWindowFixture;
using test::Succeeded;

// ==== Run ========================================================================================

TEST_F(ScriptWindowFixture, RunWithTheInitialText) {
    // A freshly made window already holds this four-line program, so Run needs no SetText first.
    EXPECT_EQ(window->Memo1->GetText(), "application Test;\nstart\n  print('Hello World!');\nstop.");
    window->Run1->Click();
    EXPECT_EQ(Output(), Succeeded({"Hello World!"}));
    // A second run clears the pane first.
    window->Run1->Click();
    // Succeeded wraps the one printed line into seven pane lines; had the second run appended
    // instead of clearing, the pane would hold fourteen and this comparison would fail.
    EXPECT_EQ(Output(), Succeeded({"Hello World!"}));
}

TEST_F(ScriptWindowFixture, RunWritesItsLines) {
    struct TCase {
        const char* what;
        const char* script;
        Lines output;
    };
    // In the hint case the script prints nothing, so the two Stars lines that bracket a run's own
    // output stand next to each other.
    const TCase cases[] = {
        {"only the compiler options make this compile", "stop.", Succeeded({})},
        {"no main block at all", "procedure P;\nstart\nstop;", Succeeded({})},
        {"a unit header", "unit U;\nstart\n  print('unit');\nstop.", Succeeded({"unit"})},
        {"ImportTest",
         "application P;\nvar s: string;\nstart\n  s := 'v';\n  print(ImportTest('a', -1, 255, 65535, s));\n"
         "  print(s);\nstop.",
         Succeeded({"a -1 255 65535 - OK!", "v a -1 255 65535 - OK! -   OK2!"})},
        {"the console's constants are not declared here",
         "application P;\nstart\n  print(FloatToStr(Infinity));\nstop.",
         {"Compiling", Stars, "Compiler: [Error] : Unknown identifier 'Infinity'", "Compiling failed"}},
        {"hints are written before the end of the compile",
         "application P;\nvar unused: Integer;\nstart\nstop.",
         {"Compiling", Stars, "Compiler: [Hint] : Variable 'UNUSED' never used", "Compiled succesfully", Stars, Stars,
          "Succesfully executed"}},
    };
    // The what text goes into the failure report, naming the case that failed.
    for (const TCase& c : cases) EXPECT_EQ(Run(c.script), c.output) << c.what;
}

TEST_F(ScriptWindowFixture, AnUnknownUnitFailsWithTheCaretInItsLine) {
    const std::string script = "uses Foo;\nstart\n  print('x');\nstop.";
    // The caret starts at the text's end, so a caret found in the first line afterwards shows that
    // the error moved it.
    window->Memo1->SetSelStart(int32_t(script.size()));
    EXPECT_EQ(Run(script),
              (Lines{"Compiling", Stars, "Compiler: [Error] : Unknown identifier 'FOO'", "Compiling failed"}));
    // The first line, "uses Foo;", is 9 bytes long, so a position of 9 or less lies within it.
    EXPECT_LE(window->Memo1->GetSelStart(), 9);
}

TEST_F(ScriptWindowFixture, AnErrorAtTheEndOfTheTextPutsTheCaretAtItsEnd) {
    // The compiled text has one line feed more than the editor holds: the error found there
    // stands beyond the editor's text, and the caret goes to the text's end.
    const std::string script = "application P;\nstart\n  print('x');";
    // With no closing "stop." the compile fails, and the failure is the pane's last line.
    EXPECT_EQ(Run(script).back(), "Compiling failed");
    // Here the script is 34 bytes long, so the caret stands at 34, just past its last character.
    EXPECT_EQ(window->Memo1->GetSelStart(), int32_t(script.size()));
}

// The division is the first statement, so its code is that of the console's case: OpPushType
// (5 bytes), the assignment of a to the temporary (11), then the division at 16, which fails: the
// position after it is 32. The caret goes to the statement's first byte in the editor.
TEST_F(ScriptWindowFixture, ARunTimeErrorPutsTheCaretAtTheFailingStatement) {
    // Both cases share this tail, so the failing statement and its code are the same in each.
    const std::string tail = "var a: Integer;\nstart\n  a := a div 0;\n  print('not here');\nstop.";
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"ASCII only", "application P;\n" + tail},
        {"UTF-8 letters before it",
         "application P;\n{ Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC }\nconst G = '\xC3\xA9t\xC3\xA9';\n// \xC3\xA4\n" +
             tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases expect the same 0.32: the comments and the constant ahead of the main block
        // add no code before the division.
        EXPECT_EQ(Run(c.script), (Lines{"Compiling", Stars, "Compiled succesfully", Stars, "divide by Zero at 0.32"}));
        // The expected value is a byte offset from find, so in the UTF-8 case the caret position
        // counts bytes, not characters.
        EXPECT_EQ(window->Memo1->GetSelStart(), int32_t(c.script.find("a := a div")));
    }
}

TEST_F(ScriptWindowFixture, AScriptOpenedWithCrLfLineEndsHasTheSameCaretPositions) {
    const std::string lf = "application P;\n// \xC3\xA9\nvar a: Integer;\nstart\n  a := a div 0;\nstop.";
    const std::string crlf =
        "application P;\r\n// \xC3\xA9\r\nvar a: Integer;\r\nstart\r\n  a := a div 0;\r\nstop.\r\n";
    // The file ends with a line break, and CR LF ends each of its lines.
    WriteFile(folder / "crlf.kvx", crlf);
    dialogs->Answer(folder / "crlf.kvx");
    window->Open1->Click();
    EXPECT_EQ(window->Memo1->GetText(), lf + "\n"); // the file's last line end is kept
    window->Run1->Click();
    // The caret is checked against the LF text, so the CR bytes dropped on opening must not shift
    // it.
    EXPECT_EQ(window->Memo1->GetSelStart(), int32_t(lf.find("a := a div")));
    // A compile error too.
    const std::string bad = "application P;\r\n// \xC3\xA9\r\nstart\r\n  y := 1;\r\nstop.";
    WriteFile(folder / "bad.kvx", bad);
    dialogs->Answer(folder / "bad.kvx");
    window->Open1->Click();
    window->Run1->Click();
    EXPECT_EQ(Output().back(), "Compiling failed");
    // The caret lands at the start of "y := 1;": 15 bytes for the first line, 6 for the comment
    // line (its letter takes 2), 6 for "start" and its line feed, and 2 for the indent, 29 in all.
    EXPECT_EQ(window->Memo1->GetSelStart(), int32_t(std::string("application P;\n// \xC3\xA9\nstart\n  ").size()));
}

TEST_F(ScriptWindowFixture, InputAsksWithTheQuestionAsCaptionAndCancelGivesTheEmptyText) {
    const std::string script =
        "application P;\nvar s: string;\nstart\n  s := input('Your name?');\n  print('[' + s + ']');\nstop.";
    // Answers are used in order: the first run receives the name, the second the cancel.
    dialogs->Answer("Zo\xC3\xAB");
    dialogs->Answer("<Cancel>");
    EXPECT_EQ(Run(script), Succeeded({"[Zo\xC3\xAB]"}));
    EXPECT_EQ(Run(script), Succeeded({"[]"}));
    ASSERT_EQ(dialogs->Transcript().size(), 2u);
    for (const TDialogRecord& r : dialogs->Transcript()) {
        EXPECT_EQ(r.Kind, "InputBox");
        EXPECT_EQ(r.Caption, "Your name?");
        // Each of the two asks is recorded as an InputBox whose caption is the question and whose
        // Text is empty.
        EXPECT_EQ(r.Text, "");
    }
}

// ==== Compile ====================================================================================

TEST_F(ScriptWindowFixture, CompileWritesTheScriptBesideACopyOfTheRunner) {
    // The runner is a small shell script, so its copy can be compared byte for byte.
    const std::string runner = "#!/bin/sh\necho runner\n";
    WriteFile(folder / "runner", runner);
    // The execute bits set here are what the check on the copy's st_mode expects to find.
    ASSERT_EQ(::chmod((folder / "runner").c_str(), 0755), 0);
    window->Compile1->Click();
    // The script is written with a line feed added after the editor's last line.
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program.bin"), "application Test;\nstart\n  print('Hello World!');\nstop.\n");
    EXPECT_EQ(ReadFile(folder / "OUTPUT/program"), runner);
    struct stat st;
    ASSERT_EQ(::stat((folder / "OUTPUT/program").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Successfully compiled in: \n" + folder / "OUTPUT/" +
                                                 "\n\nOpen 'program' to execute the program run-time!");
    EXPECT_EQ(Output(), Lines{}); // Compile writes nothing into the pane
}

TEST_F(ScriptWindowFixture, AFailingScriptCompilesToNothing) {
    // A runner is present, so only the compile failure can keep the OUTPUT folder from being made.
    WriteFile(folder / "runner", "runner");
    window->Memo1->SetText("application P;\nstart\n  x;\nstop.");
    window->Compile1->Click();
    EXPECT_FALSE(std::filesystem::exists(folder / "OUTPUT"));
    EXPECT_TRUE(dialogs->Transcript().empty());
}

TEST_F(ScriptWindowFixture, CompileWithoutARunnerRaisesTheCopyError) {
    try {
        // Called directly rather than through the menu, the copy error reaches the test as an
        // exception.
        window->Compile1Click(window->Compile1);
        ADD_FAILURE() << "no exception";
    } catch (const EFOpenError& e) {
        // The exception's own message ends without a full stop; the box shown through the menu
        // adds one.
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + folder / "runner");
    }
    EXPECT_TRUE(dialogs->Transcript().empty());
    // Chosen from the menu, the error reaches the application's handler, which shows it.
    auto* bar = window->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* compile = nullptr;
    // Looks for the Compile item under the Project menu of the real Qt menu bar; captions are
    // compared with their accelerator marks removed.
    for (QAction* menu : bar->actions())
        if (menu->menu() && menu->text().remove('&') == "Project")
            for (QAction* item : menu->menu()->actions())
                if (item->text().remove('&') == "Compile") compile = item;
    ASSERT_NE(compile, nullptr);
    // Triggering the QAction goes through the event entry point, so the error reaches the
    // Application handler set up by the fixture.
    compile->trigger();
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "MessageBox");
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Cannot open file " + folder / "runner" + ".");
}

// ==== File menu ==================================================================================

TEST_F(ScriptWindowFixture, NewOpenSaveAsAndExit) {
    window->New1->Click();
    EXPECT_EQ(window->Memo1->GetText(), "");

    // Each line here ends differently (CR, CR LF, LF); opening the file turns all of them into LF.
    WriteFile(folder / "mixed.kvx", "application M;\rstart\r\n  print('m');\nstop.");
    dialogs->Answer(folder / "mixed.kvx");
    window->Open1->Click();
    EXPECT_EQ(window->Memo1->GetText(), "application M;\nstart\n  print('m');\nstop.");
    // "<Cancel>" makes the scripted dialog return as cancelled.
    dialogs->Answer("<Cancel>");
    window->Open1->Click(); // cancelled: the text stays
    EXPECT_EQ(window->Memo1->GetText(), "application M;\nstart\n  print('m');\nstop.");

    dialogs->Answer(folder / "saved.kvx");
    window->SaveAs1->Click();
    // Save As adds a line feed after the last line, as Compile does.
    EXPECT_EQ(ReadFile(folder / "saved.kvx"), "application M;\nstart\n  print('m');\nstop.\n");

    const std::string filter = "Professional Kelvory Scripts (*.kvx)|*.kvx|All Files|*.*";
    // The three records are the Open, the cancelled Open at index 1, and the Save.
    ASSERT_EQ(dialogs->Transcript().size(), 3u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "Open");
    EXPECT_EQ(dialogs->Transcript()[2].Kind, "Save");
    // Each file dialog's record carries the same filter string as its Text.
    for (const TDialogRecord& r : dialogs->Transcript()) EXPECT_EQ(r.Text, filter);

    window->Show();
    window->Exit1->Click();
    EXPECT_FALSE(window->GetVisible()); // hidden, not freed
    EXPECT_EQ(window->Memo1->GetText(), "application M;\nstart\n  print('m');\nstop.");
}

TEST_F(ScriptWindowFixture, MenusAndComponents) {
    struct TItem {
        TMenuItem* item;
        const char* caption;
    };
    const TItem items[] = {
        {window->File1, "File"},     {window->New1, "New"},
        {window->Open1, "Open"},     {window->SaveAs1, "Save As..."},
        {window->Exit1, "Exit"},     {window->Project1, "Project"},
        {window->Run1, "Run"},       {window->Compile1, "Compile"},
        {window->Option1, "Option"}, {window->FormWizard1, "Form Wizard"},
        {window->Help1, "Help"},     {window->About1, "About..."},
    };
    for (const TItem& i : items) EXPECT_EQ(i.item->GetCaption(), i.caption) << i.item->GetName();
    // The Form Wizard item holds no sub-items.
    EXPECT_EQ(window->FormWizard1->GetCount(), 0);
    // Stop is hidden while no run is going on.
    EXPECT_FALSE(window->Stop1->GetVisible());
    window->About1->Click(); // does nothing
    EXPECT_EQ(window->GetCaption(), "Script");
    // Both the plugins and their order are checked.
    EXPECT_EQ(window->Quor3CompExec1->Plugins(),
              (std::vector<TQuor3Plugin*>{window->Quor3DllPlugin1, window->Quor3ClassesPlugin1}));
    // These three option bits are what let scripts without a main block or without a closing
    // "stop." compile.
    EXPECT_EQ(window->Quor3CompExec1->GetCompilerOptions(),
              CompOptionBit(icAllowNoBegin) | CompOptionBit(icAllowUnit) | CompOptionBit(icAllowNoEnd));
}

// ==== Editor =====================================================================================

TEST_F(ScriptWindowFixture, EditorSettings) {
    TJvHLEditor& editor = *window->Memo1;
    EXPECT_EQ(editor.GetGutterWidth(), 30);
    EXPECT_EQ(editor.GetRightMarginColor(), clSilver);
    EXPECT_EQ(editor.GetTabStops(), "3 5");
    EXPECT_FALSE(editor.GetBackspaceUnindents());
    EXPECT_EQ(editor.GetHighlighter(), THighlighter::hlCBuilder);
    for (TFont* font : {editor.GetFont(), window->Memo2->GetFont()}) {
        EXPECT_EQ(font->GetName(), "Courier New");
        EXPECT_EQ(font->GetHeight(), -13);
    }
    EXPECT_EQ(editor.GetColors()->GetComment()->GetForeColor(), clRed);
    EXPECT_EQ(editor.GetColors()->GetComment()->GetStyle(), FontStyleBit(fsItalic));
    EXPECT_EQ(editor.GetColors()->GetReserved()->GetStyle(), FontStyleBit(fsBold));
    // The Kelvory language is highlighted whatever the highlighter value names.
    editor.SetText("start // note\nstop.");
    // Offset 0 lies inside "start", a reserved word.
    EXPECT_EQ(editor.TokenKindAt(0), TTokenKind::Reserved);
    // Offset 8 is the blank after "//", which begins at offset 6, so it falls inside the comment.
    EXPECT_EQ(editor.TokenKindAt(8), TTokenKind::Comment);
    // The output pane's height is checked as well.
    EXPECT_EQ(window->Memo2->GetHeight(), 89);
}

// What the user sees when the window first shows: each kind of token in the colour and weight the
// window gave it (Scintilla colours read 0xBBGGRR).
TEST_F(ScriptWindowFixture, EditorShowsEachKindInItsColourAndWeight) {
    const struct {
        TTokenKind Kind;
        long Colour;
        bool Bold, Italic;
    } kinds[] = {
        {TTokenKind::Comment, 0x0000FF, false, true},   {TTokenKind::Number, 0x800000, false, false},
        {TTokenKind::Strings, 0x800080, false, false},  {TTokenKind::Symbol, 0xFF0000, false, false},
        {TTokenKind::Reserved, 0x000000, true, false},  {TTokenKind::Preproc, 0x008000, false, false},
        {TTokenKind::Statement, 0x000000, true, false}, {TTokenKind::PlainText, 0x000000, false, false},
    };
    // The window is shown first because these checks concern what a user sees when it first
    // appears.
    window->Show();
    QsciScintilla* sci = window->Memo1->Editor();
    ASSERT_NE(sci, nullptr);
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.Kind));
        // Each token kind's number is also its Scintilla style number.
        const auto style = static_cast<unsigned long>(k.Kind);
        // Read as BBGGRR, 0x0000FF is pure red, which matches the editor's clRed for comments;
        // 0xFF0000 is pure blue, for symbols.
        EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style), k.Colour);
        ASSERT_NE(sci->lexer(), nullptr);
        const QFont font = sci->lexer()->font(static_cast<int>(k.Kind));
        EXPECT_EQ(font.bold(), k.Bold);
        EXPECT_EQ(font.italic(), k.Italic);
        // Every style has a white background.
        EXPECT_EQ(sci->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, style), 0xFFFFFF);
    }
}

TEST_F(ScriptWindowFixture, CompletionListsTheEntriesAndInsertsTheTextBeforeTheSeparator) {
    TCompletionSettings& completion = *window->Memo1->GetCompletion();
    for (TStrings* list : {completion.GetIdentifiers(), completion.GetTemplates()}) {
        // Both lists hold the same 23 entries.
        ASSERT_EQ(list->GetCount(), 23);
        EXPECT_EQ(list->Get(0), "print('string'); .Print text on the screen");
        EXPECT_EQ(list->Get(15), "array .Array of [number1...number2]");
        EXPECT_EQ(list->Get(22), "procedure .Procedure subtract(n1: integer; n2: integer);");
    }
    // An entry's description is the text after the " ." separator.
    EXPECT_EQ(completion.Description(completion.GetIdentifiers()->Get(15)), "Array of [number1...number2]");
    const struct {
        TCompletionList list;
        int32_t index;
        const char* inserted;
    } cases[] = {
        {TCompletionList::Identifiers, 0, "print('string'); "},
        {TCompletionList::Identifiers, 9, ":= String; "},
        {TCompletionList::Templates, 15, "array "},
    };
    // Only the text before the separator is inserted: entry 0, "print('string'); .Print text on
    // the screen", inserts "print('string'); ", keeping the blank.
    for (const auto& c : cases) {
        // With the editor emptied first, the whole text equals what the choice inserted.
        window->Memo1->SetText("");
        window->Memo1->ChooseCompletion(c.list, c.index);
        EXPECT_EQ(window->Memo1->GetText(), c.inserted);
    }
    window->Show();
    window->Memo1->SetFocus();
    // Ctrl+Space reaches the editor only once the window is shown and the editor has the focus.
    winlib::test::SendKey(*window->Memo1->Widget(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(window->Memo1->IsCompletionShown());
}

TEST_F(ScriptWindowFixture, TheEditorPropertiesDialogChangesTheFontAndAColour) {
    int shown = 0;
    // Option1 runs the dialog modally, so a zero-delay timer is the way to act inside it; the
    // timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        TEditorPropertiesForm* form = window->JvHLEdPropDlg1->Form();
        ASSERT_NE(form, nullptr);
        ++shown;
        EXPECT_EQ(form->Pages->GetPage(0)->GetCaption(), "editor");
        EXPECT_EQ(form->Pages->GetPage(1)->GetCaption(), "colours");
        EXPECT_EQ(form->FontName->GetText(), "Courier New");
        form->FontName->SetText("Monospace");
        form->FontHeight->SetText("-16");
        // Selecting a kind and calling OnClick by hand loads that kind's settings into the fields,
        // which the clPurple check bears out.
        form->Kinds->SetItemIndex(2); // Strings
        form->Kinds->OnClick(form->Kinds);
        EXPECT_EQ(form->ForeColor->GetText(), "clPurple");
        form->ForeColor->SetText("clMaroon");
        form->Bold->SetChecked(true);
        form->OkButton->Click();
    });
    window->Option1->Click();
    // The count shows the timer fired once, while the dialog was open.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window->Memo1->GetFont()->GetName(), "Monospace");
    EXPECT_EQ(window->Memo1->GetFont()->GetHeight(), -16);
    EXPECT_EQ(window->Memo1->GetColors()->GetStrings()->GetForeColor(), clMaroon);
    EXPECT_EQ(window->Memo1->GetColors()->GetStrings()->GetStyle(), FontStyleBit(fsBold));
    EXPECT_EQ(window->Memo1->GetColors()->GetComment()->GetForeColor(), clRed); // untouched

    // Cancel applies nothing.
    QTimer::singleShot(0, [&] {
        // The font name is changed but never applied, since the dialog is cancelled.
        window->JvHLEdPropDlg1->Form()->FontName->SetText("Serif");
        window->JvHLEdPropDlg1->Form()->CancelButton->Click();
    });
    window->Option1->Click();
    EXPECT_EQ(window->Memo1->GetFont()->GetName(), "Monospace");
}

// ==== Stop =======================================================================================

TEST_F(ScriptWindowFixture, CtrlF2StopsARunAndCommandsDuringTheRunDoNothing) {
    // With a runner in place, a Compile that acted during the run would leave an OUTPUT folder;
    // the check below finds none.
    WriteFile(folder / "runner", "runner");
    int pumped = 0;
    AtFirstPump([&] {
        ++pumped;
        EXPECT_TRUE(window->IsRunning());
        // Run, Compile, Open and New are each ignored during a run; no dialog, output or text
        // change follows.
        window->Run1->Click();
        window->Compile1->Click();
        window->Open1->Click();
        window->New1->Click();
        // Ctrl+F2 is pressed last, so the commands above are tried while the loop is still going.
        PressCtrlF2();
    });
    EXPECT_EQ(Run(LongLoop), Succeeded({"begin"})); // a stop is no error
    EXPECT_EQ(pumped, 1);
    EXPECT_FALSE(window->IsRunning());
    EXPECT_TRUE(dialogs->Transcript().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "OUTPUT"));
    // New during the run left the editor's text alone.
    EXPECT_EQ(window->Memo1->GetText(), LongLoop);
    // Idle, the key does nothing.
    PressCtrlF2();
    EXPECT_EQ(Output(), Succeeded({"begin"}));
}

// The run goes at full speed between the times it lets the window process its messages: the key
// still reaches an endless loop of every kind.
TEST_F(ScriptWindowFixture, CtrlF2StopsEndlessLoops) {
    // Each script queues a fresh timer; the earlier one has already fired during the earlier run.
    for (const char* script : EndlessLoops) {
        SCOPED_TRACE(script);
        int pumped = 0;
        AtFirstPump([&] {
            ++pumped;
            PressCtrlF2();
        });
        // Only "begin" is printed, so the loop was left by the stop and never ran out.
        EXPECT_EQ(Run(script), Succeeded({"begin"}));
        EXPECT_EQ(pumped, 1);
        EXPECT_FALSE(window->IsRunning());
    }
}

TEST_F(ScriptWindowFixture, EndingTheProgramStopsTheRun) {
    // Ending the application ends the run as a stop does; the fixture's TearDown resets the
    // terminated flag for later tests.
    AtFirstPump([] { Application().Terminate(); });
    EXPECT_EQ(Run(LongLoop), Succeeded({"begin"}));
}

TEST_F(ScriptWindowFixture, FreedDuringItsOwnRunTheRunEndsCleanly) {
    // The 12 characters of "print('end')" become an input call, so a run that got past the loop
    // would ask a dialog and leave a record in the transcript.
    const std::string script =
        std::string(LongLoop).replace(std::string(LongLoop).find("print('end')"), 12, "input('never')");
    // The window is freed once by Release and once by delete, each time during its own run.
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "Release" : "delete");
        auto* doomed = new TForm9(nullptr);
        doomed->Memo1->SetText(script);
        AtFirstPump([doomed, release] {
            if (release)
                doomed->Release();
            else
                delete doomed;
        });
        // The handler is called directly, and its sender is nullptr.
        doomed->Run1Click(nullptr);
        // An empty transcript means the run ended before it reached the input call.
        EXPECT_TRUE(dialogs->Transcript().empty());
    }
    // PRINT after its window went writes nowhere.
    EXPECT_EQ(Run("application P;\nstart\n  print('still');\nstop."), Succeeded({"still"}));
}

// ==== Look =======================================================================================

TEST_F(ScriptWindowFixture, WindowsMadeAfterTheScriptWindowTakeTheOldLook) {
    // With new-style controls switched on, DoCreate still sets the old look, and TearDown restores
    // the earlier setting.
    SetNewStyleControls(true);
    window->DoCreate();
    EXPECT_EQ(CurrentLook(), TLook::Old);
    TForm later(nullptr);
    TButton button(&later);
    button.SetParent(&later);
    // Both the form made later and the button placed on it take the old look.
    EXPECT_EQ(LookOf(*later.Widget()), TLook::Old);
    EXPECT_EQ(LookOf(*button.Widget()), TLook::Old);
}

} // namespace
} // namespace kelvory::ide
