// FormsEventsTest.cpp — the form, application and ExtCtrls event types with script handlers,
// fired from the host after the run: VAR arguments and results come back to the caller; and the
// application's message box, program name and OLE control as a script sees them.
#include "FormsBench.h"

#include "winlib/ExtCtrls.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace kelvory::hostlib::test {
namespace {

using namespace winlib;

// The script assigns handlers to the form's OnClose and OnCloseQuery, the application's OnIdle and
// OnHelp, a header's OnSizing and OnSized (both Sizing), and a radio group's OnClick. Its main
// block prints nothing; each handler prints one line when fired.
constexpr const char* VarEventsScript = R"(application VarEvents;
var
  h: THeader;
  rg: TRadioGroup;

procedure Closing(Sender: TObject; var Action: TCloseAction);
start
  print('close ' + inttostr(ord(Action)));
  Action := caMinimize;
stop;

procedure Query(Sender: TObject; var CanClose: Boolean);
start
  if CanClose then print('query true');
  CanClose := False;
stop;

procedure IdleStep(Sender: TObject; var Done: Boolean);
start
  if Done then print('idle done');
  Done := False;
stop;

function Helper(Command: Word; Data: Longint; var CallHelp: Boolean): Boolean;
start
  print('help ' + inttostr(Command) + ' ' + inttostr(Data));
  CallHelp := False;
  result := Data = 9;
stop;

procedure Sizing(Sender: TObject; ASection, AWidth: Integer);
start
  print('section ' + inttostr(ASection) + ' ' + inttostr(AWidth));
stop;

procedure Clicked(Sender: TObject);
start
  print('clicked ' + inttostr(rg.ItemIndex));
stop;

start
  Self.OnClose := @Closing;
  Self.OnCloseQuery := @Query;
  Application.OnIdle := @IdleStep;
  Application.OnHelp := @Helper;
  h := THeader.Create(Self);
  h.Name := 'Hdr';
  h.OnSizing := @Sizing;
  h.OnSized := @Sizing;
  rg := TRadioGroup.Create(Self);
  rg.Name := 'Radio';
  rg.Items.Add('a');
  rg.Items.Add('b');
  rg.ItemIndex := 1;
  rg.OnClick := @Clicked;
stop.)";

TEST(FormsEvents, VarArgumentsAndResultsComeBackFromScriptHandlers) {
    TFormsBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later;
    // The run must print nothing; exec keeps the handlers callable and later gets what they print.
    ASSERT_EQ(bench.Run(VarEventsScript, &exec, &later), std::vector<std::string>{});
    TForm& form = bench.Form();
    // The components are found by the Name the script gave them on the bench's form, which was
    // their owner Self.
    auto* header = dynamic_cast<THeader*>(form.FindComponent("Hdr"));
    auto* radio = dynamic_cast<TRadioGroup*>(form.FindComponent("Radio"));
    ASSERT_TRUE(header && radio);

    // Each case fires one event and checks the values written back; line is the single line its
    // handler must print.
    const struct {
        const char* name;
        std::function<bool()> fire; // fires the event; true when the values came back as expected
        const char* line;
    } cases[] = {
        {"TCloseEvent Action",
         [&] {
             // The expected "close 1" shows the handler saw caHide as ord 1; it must write
             // caMinimize back.
             TCloseAction action = TCloseAction::caHide;
             form.OnClose(&form, action);
             return action == TCloseAction::caMinimize;
         },
         "close 1"},
        {"TCloseQueryEvent CanClose",
         [&] {
             bool canClose = true;
             form.OnCloseQuery(&form, canClose);
             return !canClose;
         },
         "query true"},
        {"TIdleEvent Done",
         [&] {
             bool done = true;
             Application().OnIdle(&Application(), done);
             return !done;
         },
         "idle done"},
        {"THelpEvent result and CallHelp",
         [&] {
             bool callHelp = true;
             // Helper returns Data = 9, so 9 gives true, and it clears CallHelp.
             const bool result = Application().OnHelp(3, 9, callHelp);
             return result && !callHelp;
         },
         "help 3 9"},
        {"HelpCommand through OnHelp", [&] { return !Application().HelpCommand(65540, 2); }, "help 4 2"},
        {"TSectionEvent OnSizing",
         [&] {
             header->OnSizing(header, 1, 50);
             return true;
         },
         "section 1 50"},
        {"TSectionEvent OnSized",
         [&] {
             header->OnSized(header, 0, 7);
             return true;
         },
         "section 0 7"},
        {"a radio group's OnClick",
         [&] {
             // Clicked reads rg.ItemIndex, which the script set to 1.
             radio->Click();
             return true;
         },
         "clicked 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each case is compared only with its own line.
        later.clear();
        EXPECT_TRUE(c.fire());
        EXPECT_EQ(later, std::vector<std::string>{c.line});
    }
    // The bench and executor end with this test, but Application() stays for the whole process, so
    // its two script handlers are cleared. The form's handlers go with the bench's form.
    Application().OnIdle.Clear();
    Application().OnHelp.Clear();
}

TEST(FormsApplication, MessageBoxGoesThroughTheDialogService) {
    TFormsBench bench;
    // The answer is queued before the run; the message box the script opens takes it.
    bench.Dialogs().Answer("No");
    // MB_YESNO (4) answered No: IDNO (7).
    EXPECT_EQ(bench.Run("application Box;\nstart\n  print(inttostr(Application.MessageBox('Save changes?', "
                        "'Demo', 4)));\nstop."),
              std::vector<std::string>{"7"});
    // Exactly one dialog went through the service, with the caption and text the script passed.
    ASSERT_EQ(bench.Dialogs().Transcript().size(), 1u);
    const TDialogRecord& record = bench.Dialogs().Transcript()[0];
    EXPECT_EQ(record.Kind, "MessageBox");
    EXPECT_EQ(record.Caption, "Demo");
    EXPECT_EQ(record.Text, "Save changes?");
    EXPECT_EQ(record.Answer, "No");
}

TEST(FormsApplication, ExeNameIsTheProgramFileAndMainFormIsReadOnly) {
    TFormsBench bench;
    // On Linux, /proc/self/exe links to the running program's file, which ExeName must print.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(bench.Run("application Exe;\nstart\n  print(Application.ExeName);\nstop."),
              std::vector<std::string>{self});
}

TEST(FormsApplication, ShowModalEndsWithTheModalResultOfTheButtonPressed) {
    TFormsBench bench;
    // Once the modal loop turns, the dialog's OK button is pressed.
    QTimer::singleShot(0, [] {
        // The dialog has Application as owner, so it is found among Application's components.
        // Clicking OkButton, whose ModalResult is 1, ends ShowModal with 1. If either lookup
        // fails, nothing is clicked.
        if (auto* dialog = dynamic_cast<TForm*>(Application().FindComponent("Dialog1")))
            if (auto* button = dynamic_cast<TButton*>(dialog->FindComponent("OkButton"))) button->Click();
    });
    EXPECT_EQ(bench.Run(R"(application Modal;
var
  f: TForm;
  b: TButton;
start
  f := TForm.CreateNew(Application, 0);
  f.Name := 'Dialog1';
  b := TButton.Create(f);
  b.Name := 'OkButton';
  b.Parent := f;
  b.ModalResult := 1;
  print(inttostr(f.ShowModal));
  f.Free;
stop.)"),
              std::vector<std::string>{"1"});
}

TEST(FormsApplication, TheActiveOleControlIsNilOnceItsControlIsFreed) {
    TFormsBench bench;
    // The edit has no owner; once it is freed, the form's ActiveOleControl must read nil.
    EXPECT_EQ(bench.Run(R"(application Ole;
var
  e: TEdit;
start
  e := TEdit.Create(nil);
  Self.ActiveOleControl := e;
  if Self.ActiveOleControl = e then print('set');
  e.Free;
  if Self.ActiveOleControl = nil then print('cleared');
stop.)"),
              (std::vector<std::string>{"set", "cleared"}));
}

} // namespace
} // namespace kelvory::hostlib::test

namespace kelvory::hostlib::test {
namespace {

// With KeyPreview on, the form's OnKeyDown sees a key meant for its edit first.
TEST(FormsKeys, KeyPreviewGivesTheFormTheKeyFirst) {
    TFormsBench bench;
    std::unique_ptr<vm::TQuorExec> exec;
    std::vector<std::string> later;
    ASSERT_EQ(bench.Run(R"(application Keys;
var
  e: TEdit;

procedure FormKey(Sender: TObject; var Key: Word; Shift: Byte);
start
  print('form ' + inttostr(Key));
stop;

procedure EditKey(Sender: TObject; var Key: Word; Shift: Byte);
start
  print('edit ' + inttostr(Key));
stop;

start
  Self.KeyPreview := True;
  Self.OnKeyDown := @FormKey;
  e := TEdit.Create(Self);
  e.Name := 'Ed';
  e.Parent := Self;
  e.OnKeyDown := @EditKey;
  Self.Show;
stop.)",
                        &exec, &later),
              std::vector<std::string>{});
    auto* edit = dynamic_cast<TEdit*>(bench.Form().FindComponent("Ed"));
    ASSERT_NE(edit, nullptr);
    // The event goes to the edit's widget, not the form's. With KeyPreview on, FormKey must print
    // before EditKey, both with 65 for key A.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit->Widget(), &press);
    EXPECT_EQ(later, (std::vector<std::string>{"form 65", "edit 65"}));
    // The script showed the form; it is hidden before the bench is destroyed.
    bench.Form().Hide();
}

} // namespace
} // namespace kelvory::hostlib::test
