// ScriptWindow.cpp — the script window: editor, output pane, run, compile and file commands.
#include "ide/ScriptWindow.h"

#include "ide/EditorPropertiesDialog.h"

#include "player/ConsoleRun.h"
#include "player/OutputFolder.h"
#include "shell/Paths.h"

#include "compiler/ClassImporter.h"
#include "compiler/Messages.h"
#include "hostlib/FormsUnit.h"
#include "hostlib/HostUnits.h"
#include "hostlib/ImportTest.h"
#include "hostlib/StdUnit.h"
#include "vm/ClassRuntime.h"
#include "vm/QoString.h"

#include "winlib/ClassDefinition.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Graphics.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <algorithm>
#include <string_view>

namespace kelvory::ide {

using namespace winlib;

namespace {

// Framing line written after "Compiling", after the compile's success message and before the run's
// success message.
constexpr std::string_view Stars = "********************";
// Pairs of description and pattern separated by bars, shared by the open and save dialogs.
constexpr std::string_view DialogFilter = "Professional Kelvory Scripts (*.kvx)|*.kvx|All Files|*.*";

// Each entry: the inserted text, the separator "." and a description.
constexpr std::string_view CompletionEntries[] = {
    "print('string'); .Print text on the screen",
    "input(V); .Input text as variable V",
    "start .Place a Start block",
    "stop; .End a Start block to here",
    "application MyProgram; .Start an Application",
    "var .Define a Variable block",
    "const .Define a Constant block",
    "string .Define a String",
    "integer .Define an Integer",
    ":= String; .is equal to a string",
    ": Integer; .is equal to an integer",
    ": String; .is equal to a string",
    ": Boolean .is equal to a boolean",
    "else .Else",
    "and .X variable AND Y variable",
    "array .Array of [number1...number2]",
    "as .That as This",
    "break .Break",
    ": chr .is equal to a character",
    "constructor .Contructor TComponent.create(AComponent: TControl);",
    "destructor .Destructor TComponent.destroy(acomponent: tcontrol);",
    "function .Function myfunc: boolean;",
    "procedure .Procedure subtract(n1: integer; n2: integer);",
};

// The window whose run PRINT writes to: the last one that ran (handlers a script left behind
// print there too), until it goes.
TForm9* s_printTarget = nullptr;

// ---- Host routines, called through the native call bridge (register convention: the
// parameters, then the hidden String result).

void MyWriteln(const char* s) {
    // With no window to print to, the text is dropped; the script's string is viewed and then
    // copied before it reaches the output pane.
    if (s_printTarget) s_printTarget->Outputtxt(std::string(vm::QoString::ViewOf(s)));
}

// Whatever InputBox returns, an empty string included, is stored into the script's result string.
void MyReadln(const char* question, vm::QoString* result) {
    *result = vm::QoString(InputBox(vm::QoString::ViewOf(question), "", ""));
}

void SetCourierFont(TFont& font) {
    // Name and height as one change, so the control lays out its text once, in the final font.
    TFont courier;
    // Copying the whole font first keeps its colour, style and other settings; only the name and
    // height change.
    courier.Assign(&font);
    courier.SetName("Courier New");
    courier.SetHeight(-13);
    font.Assign(&courier);
}

TMenuItem* MakeItem(TForm9& form, TMenuItem* parent, const char* name, const char* caption,
                    void (TForm9::*handler)(TObject*) = nullptr) {
    // Owned by the form, so the form frees every item; the click lambda holds the form by
    // reference for that reason. Items given no handler, such as menu headers, get no OnClick.
    auto* item = new TMenuItem(&form);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    if (handler) item->OnClick = [&form, handler](TObject* sender) { (form.*handler)(sender); };
    return item;
}

void SetUpEditor(TJvHLEditor& editor) {
    editor.SetAlign(TAlign::alClient);
    // Every new window starts with this four-line hello-world script.
    editor.GetLines()->SetTextStr("application Test;\nstart\n  print('Hello World!');\nstop.");
    editor.SetGutterWidth(30);
    editor.SetRightMarginColor(clSilver);
    editor.SetTabStops("3 5");
    editor.SetBackspaceUnindents(false);
    // The editor highlights the Kelvory language whatever this value names.
    editor.SetHighlighter(THighlighter::hlCBuilder);
    SetCourierFont(*editor.GetFont());
    struct TKindColour {
        TTokenKind kind;
        TColor fore;
        TFontStyles style;
    };
    // Comments are red italic, reserved words and statements bold, every other kind plain.
    static constexpr TKindColour Colours[] = {
        {TTokenKind::Comment, clRed, FontStyleBit(fsItalic)},
        {TTokenKind::Number, clNavy, 0},
        {TTokenKind::Strings, clPurple, 0},
        {TTokenKind::Symbol, clBlue, 0},
        {TTokenKind::Reserved, clWindowText, FontStyleBit(fsBold)},
        {TTokenKind::Preproc, clGreen, 0},
        {TTokenKind::Statement, clWindowText, FontStyleBit(fsBold)},
        {TTokenKind::PlainText, clWindowText, 0},
    };
    // Set aside and given in one step: the editor restyles its text once per kind, not once per
    // setting.
    TEditorColors colours;
    // Every kind gets the window background, so only foreground colour and style tell the kinds
    // apart.
    for (const TKindColour& c : Colours) {
        TSymbolColor* colour = colours.Get(c.kind);
        colour->SetForeColor(c.fore);
        colour->SetBackColor(clWindow);
        colour->SetStyle(c.style);
    }
    editor.GetColors()->Assign(&colours);
    TCompletionSettings* completion = editor.GetCompletion();
    // Both the identifier list and the template list are emptied and then filled with the same
    // entries.
    for (TStrings* list : {completion->GetIdentifiers(), completion->GetTemplates()}) {
        list->Clear();
        for (const std::string_view entry : CompletionEntries) list->Add(std::string(entry));
    }
    completion->SetItemHeight(13);
    completion->SetInterval(500);
    completion->SetListBoxStyle(TListBoxStyle::lbStandard);
    // The same '.' serves as caret character, line break and separator, matching the '.' between
    // text and description in each entry.
    completion->SetCaretChar('.');
    completion->SetLineBreak(".");
    completion->SetSeparator(".");
}

} // namespace

WINLIB_DEFINE_CLASS(TForm9, TForm, nullptr)

TForm9::TForm9(TComponent* owner) : TForm(owner) {
    SetName("Form9");
    SetCaption("Script");
    SetBounds(0, 0, 537, 428);

    Memo2 = new TMemo(this);
    Memo2->SetName("Memo2");
    Memo2->SetText(""); // naming a control gives it its name as text
    Memo2->SetParent(this);
    Memo2->SetAlign(TAlign::alBottom);
    Memo2->SetHeight(89);
    Memo2->SetScrollBars(TScrollStyle::ssVertical);
    // The output pane uses the same Courier font as the editor.
    SetCourierFont(*Memo2->GetFont());

    Splitter1 = new TSplitter(this);
    Splitter1->SetName("Splitter1");
    Splitter1->SetParent(this);
    Splitter1->SetAlign(TAlign::alBottom);
    Splitter1->SetHeight(3);

    Memo1 = new TJvHLEditor(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    SetUpEditor(*Memo1);

    Quor3CompExec1 = new TQuor3CompExec(this);
    Quor3CompExec1->SetName("Quor3CompExec1");
    // The option bits are combined with bitwise OR into one set.
    Quor3CompExec1->SetCompilerOptions(CompOptionBit(icAllowNoBegin) | CompOptionBit(icAllowUnit) |
                                       CompOptionBit(icAllowNoEnd));
    // OnCompile fires during each Compile; that is where the host routines and variables get
    // declared.
    Quor3CompExec1->OnCompile = [this](TQuor3CompExec* sender) { Quor3CompExec1Compile(sender); };
    // Messages are pumped at an interval, not after every step: the run goes at full speed.
    Quor3CompExec1->OnAttention = [this](TObject* sender) { Quor3CompExec1Attention(sender); };
    Quor3CompExec1->AttentionInterval = player::TRunPump::Interval;
    Quor3DllPlugin1 = new TQuor3DllPlugin(this);
    Quor3DllPlugin1->SetName("Quor3DllPlugin1");
    // Both plugins attach to the same compiler-runner, so their imports apply to every compile and
    // run it does.
    Quor3DllPlugin1->SetCompExec(Quor3CompExec1);
    Quor3ClassesPlugin1 = new TQuor3ClassesPlugin(this);
    Quor3ClassesPlugin1->SetName("Quor3ClassesPlugin1");
    Quor3ClassesPlugin1->SetCompExec(Quor3CompExec1);
    Quor3ClassesPlugin1->OnCompImport = [this](TObject* sender, compiler::TQuorCompileTimeClassesImporter* x) {
        Quor3ClassesPlugin1CompImport(sender, x);
    };
    Quor3ClassesPlugin1->OnExecImport = [this](TObject* sender, vm::TQuorRuntimeClassImporter* x) {
        Quor3ClassesPlugin1ExecImport(sender, x);
    };

    JvMainMenu1 = new TMainMenu(this);
    JvMainMenu1->SetName("JvMainMenu1");
    TMenuItem* root = JvMainMenu1->GetItems();
    File1 = MakeItem(*this, root, "File1", "File");
    New1 = MakeItem(*this, File1, "New1", "New", &TForm9::New1Click);
    Open1 = MakeItem(*this, File1, "Open1", "Open", &TForm9::Open1Click);
    SaveAs1 = MakeItem(*this, File1, "SaveAs1", "Save As...", &TForm9::SaveAs1Click);
    Exit1 = MakeItem(*this, File1, "Exit1", "Exit", &TForm9::Exit1Click);
    Project1 = MakeItem(*this, root, "Project1", "Project");
    Run1 = MakeItem(*this, Project1, "Run1", "Run", &TForm9::Run1Click);
    Compile1 = MakeItem(*this, Project1, "Compile1", "Compile", &TForm9::Compile1Click);
    Option1 = MakeItem(*this, Project1, "Option1", "Option", &TForm9::Option1Click);
    // A run pumps messages, so this key can end a script that does not end by itself.
    Stop1 = MakeItem(*this, Project1, "Stop1", "Stop", &TForm9::Stop1Click);
    Stop1->SetShortCut(ShortCut(VK_F2, ssCtrl));
    Stop1->SetVisible(false);
    // Form Wizard and About... are given no handler, so choosing them does nothing.
    FormWizard1 = MakeItem(*this, root, "FormWizard1", "Form Wizard");
    Help1 = MakeItem(*this, root, "Help1", "Help");
    About1 = MakeItem(*this, Help1, "About1", "About...");
    SetMenu(JvMainMenu1);

    JvHLEdPropDlg1 = new TJvHLEdPropDlg(this);
    JvHLEdPropDlg1->SetName("JvHLEdPropDlg1");
    // The properties dialog edits Memo1's settings; Option1 opens it.
    JvHLEdPropDlg1->SetJvHLEditor(Memo1);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetFilter(std::string(DialogFilter));
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetFilter(std::string(DialogFilter));

    // FormCreate switches the controls made afterwards to the old look.
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

TForm9::~TForm9() {
    // Clearing the print target means a PRINT from a handler a script left behind cannot write
    // into a freed window.
    if (s_printTarget == this) s_printTarget = nullptr;
    // Freed during its own run (from a handler its message pumping called): the run stops after
    // its current step and no longer calls back into this window.
    if (m_running) {
        Quor3CompExec1->OnAttention.Clear();
        Quor3CompExec1->Stop();
    }
}

void TForm9::FormCreate(TObject*) { SetNewStyleControls(false); }

std::string TForm9::EnvironmentFolder() const {
    // An empty m_folder falls back to the folder holding the running executable.
    return m_folder.empty() ? shell::ExtractFilePath(Application().GetExeName()) : m_folder;
}

void TForm9::Outputtxt(const std::string& text) { Memo2->GetLines()->Add(text); }

void TForm9::PlaceCaret(uint32_t position) {
    // Positions past the end are clamped: with 40 characters of text, position 100 puts the caret
    // at 40.
    const size_t length = Memo1->GetText().size();
    Memo1->SetSelStart(int32_t(std::min<size_t>(position, length)));
}

// ==== Compile-time declarations ==================================================================

void TForm9::Quor3CompExec1Compile(TQuor3CompExec* sender) {
    // Each routine is bound by address to the declaration the script sees, so each declaration's
    // parameter list has to fit the routine under the register convention.
    sender->AddFunction(reinterpret_cast<void*>(&MyWriteln), "procedure PRINT(S: string);");
    sender->AddFunction(reinterpret_cast<void*>(&MyReadln), "function INPUT(question: string): string;");
    sender->AddFunction(reinterpret_cast<void*>(&hostlib::ImportTest), hostlib::ImportTestHeader);
    // Declared so scripts written for the runtime console compile here; nothing is bound to them.
    sender->AddRegisteredVariable("Application", "TApplication");
    sender->AddRegisteredVariable("Self", "TForm");
    sender->AddRegisteredVariable("Memo1", "TMemo");
    sender->AddRegisteredVariable("Memo2", "TMemo");
}

// The host library's units in their order; the extended-controls unit is not imported here.
void TForm9::Quor3ClassesPlugin1CompImport(TObject*, compiler::TQuorCompileTimeClassesImporter* x) {
    // The same units in the same order as the runtime registrations in the next handler, both with
    // the Classes flag set to true.
    hostlib::SIRegister_Std(*x);
    hostlib::SIRegister_Classes(*x, true);
    hostlib::SIRegister_Graphics(*x);
    hostlib::SIRegister_Controls(*x);
    hostlib::SIRegister_StdCtrls(*x);
    hostlib::SIRegister_Forms(*x);
}

void TForm9::Quor3ClassesPlugin1ExecImport(TObject*, vm::TQuorRuntimeClassImporter* x) {
    hostlib::RIRegister_Std(*x);
    hostlib::RIRegister_Classes(*x, true);
    hostlib::RIRegister_Graphics(*x);
    hostlib::RIRegister_Controls(*x);
    hostlib::RIRegister_stdctrls(*x);
    hostlib::RIRegister_Forms(*x);
}

// ==== Run ========================================================================================

void TForm9::OutputMessages() {
    bool caretPlaced = false;
    // Every message is printed, but the caret moves only to the first error; messages of any other
    // kind leave it where it is.
    for (uint32_t i = 0; i < Quor3CompExec1->GetCompMsgCount(); ++i) {
        Outputtxt("Compiler: " + Quor3CompExec1->CompilerErrorToStr(i));
        const compiler::TQuorPascalCompilerMessage* message = Quor3CompExec1->GetCompMsg(i);
        if (!caretPlaced && message->kind == uint8_t(compiler::TQuorMessageKind::Error)) {
            PlaceCaret(message->position);
            caretPlaced = true;
        }
    }
}

void TForm9::Quor3CompExec1Attention(TObject*) {
    // Called at the interval while Execute runs; outside a run it does nothing. The pump gets the
    // window's life token, and a StopRun result asks the runner to stop.
    if (!m_running) return;
    if (player::TRunPump::Pump(LifeToken()) == player::TPumpResult::StopRun) Quor3CompExec1->Stop();
}

void TForm9::Run1Click(TObject*) {
    if (m_running) return;
    // Taking over PRINT before compiling, so the output of this run lands in this window even if
    // another window ran before it.
    s_printTarget = this;
    Memo2->Clear();
    Quor3CompExec1->SetScript(Memo1->GetLines());
    Outputtxt("Compiling");
    Outputtxt(std::string(Stars));
    if (!Quor3CompExec1->Compile()) {
        // Messages are written on both paths, so a successful compile still shows any messages it
        // produced.
        OutputMessages();
        Outputtxt("Compiling failed");
        return;
    }
    OutputMessages();
    Outputtxt("Compiled succesfully");
    Outputtxt(std::string(Stars));
    // The token is taken before Execute because a handler reached through message pumping may free
    // this window; an expired token means its members are gone, so the method returns without
    // touching them.
    const auto alive = LifeToken();
    m_running = true;
    const bool ok = Quor3CompExec1->Execute();
    if (alive.expired()) return;
    m_running = false;
    if (ok) {
        Outputtxt(std::string(Stars));
        Outputtxt("Succesfully executed");
        return;
    }
    // Example: an error in procedure 3 at byte offset 120 ends the line with " at 3.120"; the
    // caret goes to the error's place in the editor.
    PlaceCaret(Quor3CompExec1->GetExecErrorPosition());
    Outputtxt(Quor3CompExec1->GetExecErrorString() + " at " + std::to_string(Quor3CompExec1->GetExecErrorProcNo()) +
              "." + std::to_string(Quor3CompExec1->GetExecErrorByteCodePosition()));
}

void TForm9::Stop1Click(TObject*) {
    // Stopping is asked for only while a run is in progress; otherwise the click does nothing.
    if (m_running) Quor3CompExec1->Stop();
}

void TForm9::Compile1Click(TObject*) {
    if (m_running) return;
    Quor3CompExec1->SetScript(Memo1->GetLines());
    // A failed compile writes nothing and shows no messages here; a successful one passes the
    // editor's lines, not the compiled image, to the output folder.
    if (!Quor3CompExec1->Compile()) return;
    player::WriteProgramToOutput(EnvironmentFolder(), *Memo1->GetLines());
}

// ==== File commands ==============================================================================

void TForm9::New1Click(TObject*) {
    // The editor cannot be cleared or replaced during a run, while Save As stays available because
    // saving leaves the script unchanged.
    if (m_running) return;
    Memo1->GetLines()->Clear();
}

void TForm9::Open1Click(TObject*) {
    // Cancelling the dialog leaves the editor as it was.
    if (m_running || !OpenDialog1->Execute()) return;
    Memo1->GetLines()->LoadFromFile(OpenDialog1->GetFileName());
}

void TForm9::SaveAs1Click(TObject*) {
    if (!SaveDialog1->Execute()) return;
    Memo1->GetLines()->SaveToFile(SaveDialog1->GetFileName());
}

void TForm9::Exit1Click(TObject*) { Close(); }

void TForm9::Option1Click(TObject*) { JvHLEdPropDlg1->Execute(); }

} // namespace kelvory::ide
