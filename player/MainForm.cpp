// MainForm.cpp — the runtime console: its window, its runs and its hidden file commands.
#include "player/MainForm.h"

#include "player/OutputFolder.h"
#include "shell/Paths.h"
#include "shell/Shell.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "hostlib/HostLib.h"
#include "hostlib/HostUnits.h"
#include "vm/ClassRuntime.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"
#include "vm/StdLib.h"

#include "winlib/ClassDefinition.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/Graphics.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace kelvory::player {

using namespace winlib;
using compiler::TQuorPascalCompiler;

namespace {

constexpr TFontCharset OemCharset = 255;
constexpr std::string_view DialogFilter = "Quick Kelvory Files (*.kvq)|*.kvq|*.anything|*.*";

TMemo* MakePane(TMainForm& form, const char* name, int32_t fontHeight) {
    auto* memo = new TMemo(&form);
    memo->SetName(name);
    memo->SetText(""); // naming a control gives it its name as text
    memo->SetParent(&form);
    memo->SetAlign(TAlign::alClient);
    memo->SetColor(clBlack);
    TFont* font = memo->GetFont();
    font->SetName("Terminal");
    font->SetCharset(OemCharset);
    font->SetHeight(fontHeight);
    font->SetColor(clSilver);
    return memo;
}

// An invisible menu item; the form owns it and its menu tree holds it under [parent].
TMenuItem* MakeItem(TMainForm& form, TMenuItem* parent, const char* name, const char* caption, TShortCut shortCut = 0) {
    auto* item = new TMenuItem(&form);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->SetVisible(false);
    parent->Add(item);
    return item;
}

// "YYYY-MM-DD HH:MM:SS" of now, local time, locale-free.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Clears the run-in-progress mark when the run's scope ends, unless the console went meanwhile.
class TRunMark {
public:
    TRunMark(bool& running, std::weak_ptr<const char> alive) : m_running(running), m_alive(std::move(alive)) {
        m_running = true;
    }
    TRunMark(const TRunMark&) = delete;
    TRunMark& operator=(const TRunMark&) = delete;
    ~TRunMark() {
        if (!m_alive.expired()) m_running = false;
    }

private:
    bool& m_running;
    std::weak_ptr<const char> m_alive;
};

} // namespace

// NOTE: the console's run-time class importer belongs here: made once for the program before any
// form exists, with the run-time halves Std, Classes (streams on), Graphics, Controls, StdCtrls,
// Forms and ExtCtrls in this order, freed at program end; each Run binds it to its executor.

// PRINT and INPUT of the console: both show the console first.
class TMainForm::TOutputIO final : public TConsoleIO {
public:
    explicit TOutputIO(TMainForm& form) : m_form(form) {}
    void Print(std::string_view text) override {
        m_form.Show();
        m_form.Outputtxt(std::string(text));
    }
    std::string Input(std::string_view question) override {
        m_form.Show();
        return DialogService().InputQuery(m_form.GetCaption(), question, "").value_or(std::string());
    }

private:
    TMainForm& m_form;
};

WINLIB_DEFINE_CLASS(TMainForm, TForm, nullptr)

TMainForm::TMainForm(TComponent* owner) : TForm(owner), m_io(std::make_unique<TOutputIO>(*this)) {
    SetName("MainForm");
    SetBounds(0, 0, 357, 208);
    SetPosition(TPosition::poScreenCenter);

    Memo1 = MakePane(*this, "Memo1", -13);
    Memo1->SetVisible(false);
    Memo1->SetScrollBars(TScrollStyle::ssVertical);
    Memo1->OnChange = [this](TObject*) { m_modified = true; };
    Memo2 = MakePane(*this, "Memo2", -12);
    Memo2->SetReadOnly(true);
    // The panes are the script's Memo1 and Memo2: it may use them, never free them.
    hostlib::ProtectHostObject(Memo1);
    hostlib::ProtectHostObject(Memo2);
    // So are the console itself and the application, bound to Self and Application.
    hostlib::ProtectHostObject(this);
    hostlib::ProtectHostObject(&Application());

    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    TMenuItem* root = MainMenu1->GetItems();
    File1 = MakeItem(*this, root, "File1", "&File");
    New1 = MakeItem(*this, File1, "New1", "&New");
    Open1 = MakeItem(*this, File1, "Open1", "&Open...");
    Save1 = MakeItem(*this, File1, "Save1", "&Save");
    SaveAs1 = MakeItem(*this, File1, "SaveAs1", "Save &As...");
    Exit1 = MakeItem(*this, File1, "Exit1", "E&xit");
    Toosl1 = MakeItem(*this, root, "Toosl1", "&Project");
    Compile1 = MakeItem(*this, Toosl1, "Compile1", "&Run", ShortCut(VK_F9, 0));
    CompilewithTimer1 = MakeItem(*this, Toosl1, "CompilewithTimer1", "Run with &Timer");
    Compile2 = MakeItem(*this, Toosl1, "Compile2", "&Compile to EXE");
    Stop1 = MakeItem(*this, Toosl1, "Stop1", "&Stop", ShortCut(VK_F2, ssCtrl));
    CompileandDisassemble1 = MakeItem(*this, Toosl1, "CompileandDisassemble1", "Run and &Disassemble");
    Help1 = MakeItem(*this, root, "Help1", "Help");
    About1 = MakeItem(*this, Help1, "About1", "About...");
    SetMenu(MainMenu1);

    New1->OnClick = [this](TObject* s) { New1Click(s); };
    Open1->OnClick = [this](TObject* s) { Open1Click(s); };
    Save1->OnClick = [this](TObject* s) { Save1Click(s); };
    SaveAs1->OnClick = [this](TObject* s) { SaveAs1Click(s); };
    Exit1->OnClick = [this](TObject* s) { Exit1Click(s); };
    Compile1->OnClick = [this](TObject* s) { Compile1Click(s); };
    CompilewithTimer1->OnClick = [this](TObject* s) { CompilewithTimer1Click(s); };
    Compile2->OnClick = [this](TObject* s) { Compile2Click(s); };
    Stop1->OnClick = [this](TObject* s) { Stop1Click(s); };
    CompileandDisassemble1->OnClick = [this](TObject* s) { CompileandDisassemble1Click(s); };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetDefaultExt("kvq");
    OpenDialog1->SetFilter(std::string(DialogFilter));
    OpenDialog1->SetOptions(OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofPathMustExist) |
                            OpenOptionBit(ofFileMustExist));
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetDefaultExt("kvq");
    SaveDialog1->SetFileName("*.kvq");
    SaveDialog1->SetFilter(std::string(DialogFilter));
    SaveDialog1->SetOptions(OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofPathMustExist));

    OnCreate = [this](TObject* s) { FormCreate(s); };
}

TMainForm::~TMainForm() {
    hostlib::UnprotectHostObject(Memo1);
    hostlib::UnprotectHostObject(Memo2);
    hostlib::UnprotectHostObject(this);
    // Destroyed during its own run (from a handler that the run's message pumping called): the
    // run stops after its current instruction and no longer calls back into this console; the
    // run's own reference frees the executor once RunScript has returned.
    if (m_running && m_exec) {
        m_exec->SetOnAttention(nullptr, nullptr, {});
        if (auto* debug = dynamic_cast<vm::TQuorDebugExec*>(m_exec.get())) debug->MarkDestroying();
        m_exec->Stop();
    }
}

std::string TMainForm::ProgramFile() const { return Application().GetExeName(); }

std::string TMainForm::ProgramFolder() const { return shell::ExtractFilePath(ProgramFile()); }

// ==== The host library ==========================================================================

namespace {

// The run-time halves of the host units, registered once, in the console's order: every run's
// executor binds against them, and a kept executor's handlers still find them after the run.
vm::TQuorRuntimeClassImporter& ConsoleClasses() {
    static vm::TQuorRuntimeClassImporter classes;
    static const bool registered = (hostlib::RIRegister_ConsoleUnits(classes), true);
    (void)registered;
    return classes;
}

void BindClassVariable(vm::TQuorExec& exec, const std::string& name, winlib::TObject* object) {
    const int64_t varNo = exec.GetVar(name);
    if (varNo >= 0) hostlib::SetVariantToClass(exec.GetVarNo(uint32_t(varNo)), object);
}

} // namespace

// ==== Start-up ===================================================================================

void TMainForm::FormCreate(TObject*) {
    SetNewStyleControls(false);
    SetCaption(ProgramFile());
    m_fileName.clear();
    m_modified = false;
    const std::string b = ProgramBaseName(ProgramFile()) + ".bin";
    const std::string path = ProgramFolder() + b;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        Memo1->GetLines()->LoadFromFile(path);
        Compile1Click(nullptr);
        return;
    }
    Memo2->SetReadOnly(false);
    Outputtxt(NotFoundLine(b));
    Outputtxt(std::string(RepairLine));
    Outputtxt("Executed at " + NowText());
    Memo2->SetReadOnly(true);
}

// ==== Compiling ==================================================================================

bool TMainForm::MyOnUses(TQuorPascalCompiler& compiler, const std::string& unit) {
    if (unit != "SYSTEM") return RefuseUnit(compiler, unit);
    DeclareConsoleRoutines(compiler);
    DeclareConsoleConstants(compiler);
    // The host units in the console's order, on one compile-time importer.
    auto* classes = compiler::TQuorCompileTimeClassesImporter::Create(
        compiler, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
    hostlib::SIRegister_ConsoleUnits(*classes);
    // The class variables: Memo1 and Memo2 (TMemo), Self (TForm) and Application (TApplication).
    compiler::AddImportedClassVariable(compiler, "Memo1", "TMemo");
    compiler::AddImportedClassVariable(compiler, "Memo2", "TMemo");
    compiler::AddImportedClassVariable(compiler, "Self", "TForm");
    compiler::AddImportedClassVariable(compiler, "Application", "TApplication");
    RegisterStandardLibrary_C(compiler);
    return true;
}

void TMainForm::Outputtxt(const std::string& text) { Memo2->GetLines()->Add(text); }

bool TMainForm::CompileScriptPane(TQuorPascalCompiler& compiler, TCompiledScript& program) {
    compiler.OnUses = [this](TQuorPascalCompiler& c, const std::string& unit) { return MyOnUses(c, unit); };
    compiler.OnExternalProc = compiler::DllExternalProc;
    const bool ok = CompileForConsole(
        compiler, Memo1->GetText() + "\n", [this](const std::string& line) { Outputtxt(line); }, program);
    if (const std::optional<uint32_t> at = FirstErrorPosition(compiler)) Memo1->SetSelStart(int32_t(*at));
    return ok;
}

// ==== Runs =======================================================================================

void TMainForm::Attend(vm::TQuorExec& exec, void* context) { static_cast<TMainForm*>(context)->PumpMessages(exec); }

void TMainForm::PumpMessages(vm::TQuorExec& exec) {
    if (TRunPump::Pump(LifeToken()) == TPumpResult::StopRun) exec.Stop();
}

void TMainForm::Compile1Click(TObject* sender) {
    if (m_running) return;
    const auto alive = LifeToken();
    TRunMark mark(m_running, alive);
    m_exec.reset(); // the last run's executor goes now; handlers it gave out do nothing from here
    Memo2->Clear();
    TCompiledScript program;
    {
        TQuorPascalCompiler compiler;
        if (!CompileScriptPane(compiler, program)) return;
    }
    std::shared_ptr<vm::TQuorDebugExec> exec = vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>();
    vm::RegisterDLLRuntime(*exec);
    vm::RegisterClassLibraryRuntime(*exec, ConsoleClasses());
    m_exec = exec;
    // Messages are pumped at an interval, not after every instruction: the run goes at full speed.
    if (sender) exec->SetOnAttention(&TMainForm::Attend, this, TRunPump::Interval);
    RegisterConsoleFunctions(*exec, *m_io);
    if (!exec->LoadData(program.image)) {
        Outputtxt(LoadFailureLine(*exec));
        return;
    }
    exec->LoadDebugData(program.debug);
    // The class variables, in this order: MEMO1, MEMO2, SELF and APPLICATION.
    BindClassVariable(*exec, "MEMO1", Memo1);
    BindClassVariable(*exec, "MEMO2", Memo2);
    BindClassVariable(*exec, "SELF", this);
    BindClassVariable(*exec, "APPLICATION", &Application());
    exec->RunScript();
    if (alive.expired()) return;
    Outputtxt(RunErrorLine(*exec).value_or(std::string()));
}

void TMainForm::CompilewithTimer1Click(TObject*) {
    if (m_running) return;
    if constexpr (!std::chrono::steady_clock::is_steady) {
        DialogService().MessageBox("Your computer does not support Performance Timers!", GetCaption(), MB_OK);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto alive = LifeToken();
    TRunMark mark(m_running, alive);
    m_exec.reset();
    Memo2->Clear();
    TCompiledScript program;
    {
        TQuorPascalCompiler compiler;
        compiler.AllowUnit = true;
        if (!CompileScriptPane(compiler, program)) return;
    }
    auto exec = std::make_shared<vm::TQuorExec>();
    m_exec = exec;
    // The timed run registers no class library.
    vm::RegisterDLLRuntime(*exec);
    RegisterConsoleFunctions(*exec, *m_io);
    if (!exec->LoadData(program.image)) {
        Outputtxt("[Error] : Could not load data");
        return;
    }
    exec->RunScript();
    if (alive.expired()) return;
    Outputtxt(RunErrorLine(*exec).value_or(std::string()));
    const std::chrono::duration<long double> elapsed = std::chrono::steady_clock::now() - start;
    Outputtxt("Time: " + vm::FloatToStr(elapsed.count()) + " sec");
}

void TMainForm::CompileandDisassemble1Click(TObject*) {
    if (m_running) return;
    TRunMark mark(m_running, LifeToken());
    Memo2->Clear();
    TQuorPascalCompiler compiler;
    TCompiledScript program;
    CompileScriptPane(compiler, program);
}

void TMainForm::Stop1Click(TObject*) {
    if (m_running && m_exec) m_exec->Stop();
}

void TMainForm::Compile2Click(TObject*) { WriteProgramToOutput(ProgramFolder(), *Memo1->GetLines()); }

// ==== File commands ==============================================================================

bool TMainForm::SaveTest() {
    if (!m_modified) return true;
    switch (winlib::MessageDlg("File is not saved, save now?", TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel)) {
    case mrYes: Save1Click(this); return !m_modified;
    case mrNo: return true;
    default: return false;
    }
}

void TMainForm::New1Click(TObject*) {
    if (!SaveTest()) return;
    // The language's program, block-open and block-close words, so New followed by Run runs.
    Memo1->SetText("application NewProgram;\nstart\nstop.");
    Memo2->Clear();
    m_fileName.clear();
}

void TMainForm::Open1Click(TObject*) {
    if (!SaveTest() || !OpenDialog1->Execute()) return;
    Memo1->GetLines()->LoadFromFile(OpenDialog1->GetFileName());
    m_modified = false;
    Memo2->Clear();
    m_fileName = OpenDialog1->GetFileName();
}

void TMainForm::SaveTo(const std::string& fileName) {
    Memo1->GetLines()->SaveToFile(fileName);
    m_modified = false;
}

void TMainForm::Save1Click(TObject* sender) {
    if (m_fileName.empty()) {
        SaveAs1Click(sender);
        return;
    }
    SaveTo(m_fileName);
}

void TMainForm::SaveAs1Click(TObject*) {
    SaveDialog1->SetFileName("");
    if (!SaveDialog1->Execute()) return;
    m_fileName = SaveDialog1->GetFileName();
    SaveTo(m_fileName);
}

void TMainForm::Exit1Click(TObject*) { Close(); }

} // namespace kelvory::player
