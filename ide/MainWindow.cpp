// MainWindow.cpp — the main window, its palette and its project commands.
#include "ide/MainWindow.h"

#include "ide/AboutBox.h"
#include "ide/DesignForm.h"
#include "ide/EasterEgg.h"
#include "ide/Environment.h"
#include "ide/ExeBuilder.h"
#include "ide/Inspector.h"
#include "ide/Make_p.h"
#include "ide/Pictures.h"
#include "ide/ScriptHost.h"
#include "ide/Splash.h"

#include "designer/DsnPanel.h"
#include "designer/DsnRegister.h"
#include "designer/DsnStage.h"
#include "designer/DsnSwitch.h"
#include "shell/Paths.h"
#include "shell/Shell.h"

#include "winlib/ActnList.h"
#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/ClassesErrors.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Menus.h"
#include "winlib/QtText.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/Writer.h"

#include <QCursor>
#include <QToolTip>

namespace kelvory::ide {

using namespace winlib;

namespace {

constexpr int32_t PaletteGroup = 2301;
constexpr int32_t SwitchGroup = 2302;
// Showing a window's hint: the normal start (SW_SHOWNORMAL).
constexpr int ShowNormal = 1;

// Creates a menu item owned by the form and appends it to [parent]. Top-level menus pass no
// handler and get no OnClick. The click lambda holds the form by reference, and the form owns the
// item, so the form outlives every click.
TMenuItem* MakeItem(TForm1& form, TMenuItem* parent, const char* name, const char* caption,
                    void (TForm1::*handler)(TObject*) = nullptr) {
    auto* item = new TMenuItem(&form);
    item->SetName(name);
    item->SetCaption(caption);
    if (handler) item->OnClick = [&form, handler](TObject* s) { (form.*handler)(s); };
    parent->Add(item);
    return item;
}

// Every bar button is 33 high, whatever [width] is. The caption is emptied so only the glyph
// shows, and the hint is turned on. The button comes back as [T] so callers can set the fields
// that belong to that kind.
template<class T = TSpeedButton>
T* MakeBarButton(TForm1& form, TWinControl* parent, const std::string& name, int32_t left, int32_t top, int32_t width,
                 const std::string& hint) {
    auto* button = PlaceControl<T>(&form, parent, name.c_str(), left, top, width, 33);
    button->SetCaption("");
    button->SetHint(hint);
    button->SetShowHint(true);
    return button;
}

} // namespace

// Publishes the method under this name in the class's member table, so it can be found by name
// rather than through a direct pointer.
WINLIB_DEFINE_CLASS(TForm1, TForm, [](TClassMembers& m) {
    m.AddMethod(PublishMethod("Dpst_Tmorfit3dWorldAfterInitialize", &TForm1::Dpst_Tmorfit3dWorldAfterInitialize));
})

TForm1::TForm1(TComponent* owner) : TForm(owner) {
    SetName("Form1");
    SetCaption("Visual Kelvory 4.0 Professional");
    // Minimum and maximum height are both BarHeight, so the bar cannot be resized vertically; only
    // its width may grow past BarWidth.
    GetConstraints()->SetMinHeight(BarHeight);
    GetConstraints()->SetMaxHeight(BarHeight);
    GetConstraints()->SetMinWidth(BarWidth);
    SetBounds(229, 0, BarWidth, BarHeight);
    manifest = new TXPManifest(this);
    manifest->SetName("XPManifest1");

    // The design switch has its own group with AllowAllUp, so it can be pressed or released on its
    // own. Loaded runs only after its properties are set, as with the palette buttons below.
    designSwitch = MakeBarButton<designer::TDsnSwitch>(*this, this, "DsnSwitch1", 0, 0, 33, "Design Off/On");
    designSwitch->SetGroupIndex(SwitchGroup);
    designSwitch->SetAllowAllUp(true);
    designSwitch->SetDsnMessageFlg(false);
    designSwitch->SetDsnMessage("Now, Starting Design");
    designSwitch->GetGlyph()->SetImage(PaletteGlyph("TDesign"));
    designSwitch->Loaded();
    buildButton = MakeBarButton(*this, this, "SpeedButton1", 34, 0, 33, "Builds the Program");
    buildButton->GetGlyph()->SetImage(PaletteGlyph("TEXE"));
    // The build button and Project > Create EXE both end in SpeedButton1Click.
    buildButton->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    formCaptionLabel = PlaceControl<TLabel>(this, this, "Label1", 0, 40, 70, 13);
    formCaptionLabel->SetCaption("Form Caption:");
    UseFont(*formCaptionLabel, "Small Fonts", -9);
    formCaptionEdit = PlaceControl<TEdit>(this, this, "Edit1", 0, 56, 113, 21);
    formCaptionEdit->SetText("Form1");
    // Each change to this text retitles the design form at once.
    formCaptionEdit->OnChange = [this](TObject* s) { Edit1Change(s); };
    clickMeButton = PlaceControl<TSpeedButton>(this, this, "SpeedButton2", 8, 80, 41, 17);
    clickMeButton->SetCaption("Click Me!");
    UseFont(*clickMeButton, "Small Fonts", -8);
    // Stays hidden until Action1 (Shift+F10) shows it.
    clickMeButton->SetVisible(false);
    clickMeButton->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    MakePalette();
    MakeMenu();

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    // Open accepts both the 3.x and 4.x extensions, but Save As offers only kv3 and defaults to
    // it, so a kv4 project saved under a new name gets a kv3 name.
    OpenDialog1->SetFilter(
        "Visual Kelvory 3.x Programs (*.kv3)|*.kv3|Visual Kelvory 4.x Programs (*.kv4)|*.kv4|All Files|*.*");
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->SetDefaultExt("kv3");
    SaveDialog1->SetFilter("Visual Kelvory 3.x Programs (*.kv3)|*.kv3|All Files|*.*");

    actions = new TActionList(this);
    actions->SetName("ActionList1");
    clickButtonAction = new TAction(this);
    clickButtonAction->SetName("Action1");
    clickButtonAction->SetCaption("The Click-Button EGG");
    clickButtonAction->SetShortCut(ShortCut(VK_F10, ssShift));
    clickButtonAction->SetActionList(actions);
    clickButtonAction->OnExecute = [this](TObject* s) { Action1Execute(s); };
    newControlAction = new TAction(this);
    newControlAction->SetName("Action2");
    newControlAction->SetCaption("The New Control EGG");
    newControlAction->SetShortCut(ShortCut(VK_F10, ssShift | ssAlt));
    newControlAction->SetActionList(actions);
    newControlAction->OnExecute = [this](TObject* s) { Action2Execute(s); };
    // On show, the splash runs first and then a new project starts. Closing goes through the
    // unsaved-changes question.
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm1::MakePalette() {
    // The scroll box clips the palette panel at 577 pixels wide. Action2 later widens both to
    // reveal the hidden button.
    paletteScrollBox = PlaceControl<TScrollBox>(this, this, "ScrollBox1", 72, 0, 577, 99);
    paletteScrollBox->SetBorderStyle(TFormBorderStyle::bsNone);
    palettePanel = PlaceControl<designer::TDsnPanel>(this, paletteScrollBox, "DsnPanel1", 3, 0, 574, 99);
    palettePanel->SetCaption("");
    palettePanel->SetBevelOuter(TPanelBevel::bvNone);
    palettePanel->SetBtnWidth(33);
    palettePanel->SetBtnHeight(33);
    palettePanel->SetBtnCaption(false);
    pointerButton = MakeBarButton<designer::TArrowButton>(*this, palettePanel, "ArrowButton1", 0, 0, 33,
                                                          "Cursor - Just a temporary spot");
    pointerButton->SetGroupIndex(PaletteGroup);
    pointerButton->SetEnabled(false);
    pointerButton->GetGlyph()->SetImage(PaletteGlyph("T\xE2\x86\x96"));
    pointerButton->Loaded();
    // Placed at -100,-100, outside the window, because it only holds the prototypes.
    DsnDpstPanel = PlaceControl<TPanel>(this, this, "DsnDpstPanel", -100, -100, 50, 50);
    DsnDpstPanel->SetCaption("DsnDpstPanel");
    // The prototypes are never shown, only cloned: their widgets are made when something needs
    // them, not at start-up.
    DsnDpstPanel->SetChildWidgetsOnDemand(true);
    const auto& table = PaletteTable();
    // For entry i, this makes button "DsnButton<i+1>" (i = 0 gives "DsnButton1") and a prototype
    // named "Dpst_<ClassName>". The button's gene name is that same string, which ties the button
    // to its prototype by name.
    for (size_t i = 0; i < table.size(); ++i) {
        const TPaletteEntry& entry = table[i];
        auto* button =
            MakeBarButton<designer::TDsnButton>(*this, palettePanel, "DsnButton" + std::to_string(i + 1), entry.Left,
                                                entry.Top, entry.ButtonWidth, std::string(entry.Hint));
        button->SetGeneName("Dpst_" + std::string(entry.ClassName));
        button->SetGroupIndex(PaletteGroup);
        // Both the pointer button and every palette button start disabled.
        button->SetEnabled(false);
        button->GetGlyph()->SetImage(PaletteGlyph(entry.ClassName));
        // HiddenButton counts from 1: it is compared with i + 1 here and used as
        // DsnButtons[HiddenButton - 1] in Action2Execute.
        if (i + 1 == HiddenButton) {
            button->SetVisible(false);
            button->SetShowHint(false);
        }
        button->Loaded();
        DsnButtons[i] = button;
        // The prototype: a hidden control of the kind, named after it, with its presets.
        const TClass* cls = FindClass(entry.ClassName);
        auto* proto = cls ? dynamic_cast<TControl*>(cls->CreateComponent(this)) : nullptr;
        // An unknown class name, or a class that is not a control, still leaves its button in
        // place. The only thing skipped is the Prototypes entry for that index.
        if (!proto) continue;
        // Placed first: on the store its widget is held back, so what naming it sets (the
        // caption or text that follows the name) stays in its fields instead of making one.
        proto->SetParent(DsnDpstPanel);
        proto->SetName("Dpst_" + std::string(entry.ClassName));
        proto->SetBounds(entry.ProtoLeft, entry.ProtoTop, entry.ProtoWidth, entry.ProtoHeight);
        ApplyPresets(*proto, entry);
        Prototypes[i] = proto;
    }
}

void TForm1::MakeMenu() {
    MainMenu1 = new TMainMenu(this);
    MainMenu1->SetName("MainMenu1");
    // The four top-level menus have no handler. Only their submenu items react to clicks.
    TMenuItem* root = MainMenu1->GetItems();
    File1 = MakeItem(*this, root, "File1", "File");
    New1 = MakeItem(*this, File1, "New1", "New", &TForm1::New1Click);
    Open1 = MakeItem(*this, File1, "Open1", "Open", &TForm1::Open1Click);
    SaveAs1 = MakeItem(*this, File1, "SaveAs1", "Save As", &TForm1::SaveAs1Click);
    Exit1 = MakeItem(*this, File1, "Exit1", "Exit", &TForm1::Exit1Click);
    View1 = MakeItem(*this, root, "View1", "View");
    ObjectInspector1 = MakeItem(*this, View1, "ObjectInspector1", "Object Inspector", &TForm1::ObjectInspector1Click);
    DesignForm1 = MakeItem(*this, View1, "DesignForm1", "Design Form", &TForm1::DesignForm1Click);
    Scripter1 = MakeItem(*this, View1, "Scripter1", "Scripter", &TForm1::Scripter1Click);
    Project1 = MakeItem(*this, root, "Project1", "Project");
    Run1 = MakeItem(*this, Project1, "Run1", "Run", &TForm1::Run1Click);
    CreateDistributionSetup1 = MakeItem(*this, Project1, "CreateDistributionSetup1", "Create Distribution Setup...",
                                        &TForm1::CreateDistributionSetup1Click);
    CreateEXE1 = MakeItem(*this, Project1, "CreateEXE1", "Create EXE...", &TForm1::CreateEXE1Click);
    Help1 = MakeItem(*this, root, "Help1", "Help");
    About1 = MakeItem(*this, Help1, "About1", "About...", &TForm1::About1Click);
    SetMenu(MainMenu1);
}

void TForm1::DesignOn() { designSwitch->DesignOn(); }
void TForm1::DesignOff() { designSwitch->DesignOff(); }
bool TForm1::Designing() const {
    // Reports not designing when the switch has no register yet.
    return designSwitch->GetDsnRegister() && designSwitch->GetDsnRegister()->GetDesigning();
}

void TForm1::FormShow(TObject*) {
    // The splash is modal, so the new project starts only after it closes. On this first call
    // there is no saved baseline, so AskToSave does not ask.
    if (Splash) Splash->ShowModal();
    New1Click(this);
}

void TForm1::FormCloseQuery(TObject*, bool& canClose) {
    try {
        canClose = AskToSave();
    } catch (...) {
        // A save that failed keeps the program running with the work still in it.
        canClose = false;
        Application().HandleException(this);
    }
}

void TForm1::New1Click(TObject*) {
    // The windows are shown before the blank form is loaded into the stage. RememberSaved comes
    // last, so the blank project counts as the saved state and no question follows until something
    // changes.
    if (!AskToSave()) return;
    if (DesignForm) DesignForm->Show();
    if (Script) Script->Window()->Show();
    if (DesignForm) DesignForm->DsnStage1->LoadFromFile(EnvironmentFolder() + "newform.bin");
    if (Script) Script->EditorLines()->Clear();
    // The new project has no name yet: its first save or build asks for one.
    SaveDialog1->SetFileName("");
    OpenDialog1->SetFileName("");
    DesignOn();
    RememberSaved();
}

void TForm1::Open1Click(TObject*) {
    if (!AskToSave()) return;
    if (!OpenDialog1->Execute()) return;
    const std::string project = OpenDialog1->GetFileName();
    // Unlike New, this uses DesignForm without checking it for null.
    DesignForm->DsnStage1->LoadFromFile(project);
    DesignForm->Show();
    DesignOn();
    SaveDialog1->SetFileName(project);
    // The script beside the project: that exact name, else the same name in another case.
    const std::string script = shell::ChangeFileExt(project, ".KVL");
    const auto found = shell::FindFileInFolder(
        shell::ExtractFilePath(script).empty() ? "." : shell::ExtractFilePath(script), shell::ExtractFileName(script));
    if (Script) Script->EditorLines()->LoadFromFile(found.value_or(script));
    // The grid is emptied so that no rows of the previous project remain.
    if (Inspector) Inspector->JvInspector1->Clear(Inspector->JvInspector1->Root());
    RememberSaved();
}

void TForm1::SaveAs1Click(TObject*) { (void)SaveProjectAs(); }

std::string TForm1::ProjectFileName() const { return SaveDialog1->GetFileName(); }

bool TForm1::SaveProject() {
    // A project without a name takes the Save As path. The result is false only when that dialog
    // is cancelled; a failed write propagates as an exception.
    const std::string project = ProjectFileName();
    if (project.empty()) return SaveProjectAs();
    WriteProject(project);
    return true;
}

bool TForm1::SaveProjectAs() {
    // The name before the dialog is kept because Execute may replace it with the chosen name even
    // when the write then fails.
    const std::string previous = SaveDialog1->GetFileName();
    if (!SaveDialog1->Execute()) return false;
    try {
        WriteProject(SaveDialog1->GetFileName());
    } catch (...) {
        // The project keeps the name it had, not the one that could not be written.
        SaveDialog1->SetFileName(previous);
        throw;
    }
    return true;
}

void TForm1::WriteProject(const std::string& project) {
    // The design is written before the script. If either write throws, the names and the saved
    // baseline below are not updated.
    DesignForm->DsnStage1->SaveToFile(project);
    if (Script) shell::ReplaceFileBytes(shell::ChangeFileExt(project, ".KVL"), ScriptText());
    // Both dialogs get the name, so the next Save and the next Open start from this project.
    SaveDialog1->SetFileName(project);
    OpenDialog1->SetFileName(project);
    RememberSaved();
}

bool TForm1::AskToSave() {
    // True means the caller may go on. Yes goes on only if the save succeeded, while Cancel or
    // closing the box stops. Save errors propagate to the caller; FormCloseQuery catches them.
    if (!Modified()) return true;
    const std::string project = ProjectFileName();
    const std::string name = project.empty() ? std::string("Untitled") : shell::ExtractFileName(project);
    switch (DialogService().MessageBox("Save changes to " + name + "?", Application().GetTitle(),
                                       MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveProject();
    case IDNO: return true;
    default: return false;
    }
}

bool TForm1::Modified() const {
    // Without a baseline nothing counts as changed. A design that cannot be written now, or could
    // not be written when the baseline was taken, always counts as changed, so such a project is
    // always offered a save.
    if (!m_saved) return false;
    const std::optional<std::string> design = DesignBytes();
    return !design || !m_saved->Design || *design != *m_saved->Design || ScriptText() != m_saved->Script;
}

void TForm1::RememberSaved() { m_saved = TSavedProject{DesignBytes(), ScriptText()}; }

std::optional<std::string> TForm1::DesignBytes() const {
    // Without a design form the result is an empty string, not nullopt. Two such calls compare
    // equal, so the project does not count as changed.
    if (!DesignForm) return std::string();
    designer::TDsnStage* stage = DesignForm->DsnStage1;
    // The controls the form file holds: the selection's marks sit on the stage too, but belong
    // to no one.
    TComponent* root = stage->GetOwner();
    std::vector<TComponent*> controls;
    // Only controls owned by the form's root are kept, which leaves out the selection marks.
    for (TControl* control : stage->Controls())
        if (control->GetOwner() == root) controls.push_back(control);
    std::string bytes;
    try {
        // A write error becomes nullopt instead of propagating, which lets Modified treat it as a
        // change.
        TWriter(bytes, root).WriteComponents(controls);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return bytes;
}

// Without a script window the script text is empty, so it matches an empty saved script.
std::string TForm1::ScriptText() const { return Script ? Script->EditorLines()->GetTextStr() : std::string(); }

// Running is leaving design mode: the designed form then behaves as a live form.
void TForm1::Run1Click(TObject*) { DesignOff(); }

void TForm1::About1Click(TObject*) {
    if (AboutBox) AboutBox->ShowModal();
}

// Closing asks about unsaved changes (FormCloseQuery); Cancel keeps the program running.
void TForm1::Exit1Click(TObject*) { Close(); }

void TForm1::Edit1Change(TObject*) {
    if (DesignForm) DesignForm->SetCaption(formCaptionEdit->GetText());
}

void TForm1::SpeedButton1Click(TObject*) {
    if (ExeBuilder) ExeBuilder->ShowModal();
}

void TForm1::SpeedButton2Click(TObject*) {
    if (EasterEgg) EasterEgg->ShowModal();
}

void TForm1::Action1Execute(TObject*) { clickMeButton->SetVisible(true); }

void TForm1::Action2Execute(TObject*) {
    // The window grows to 695 and the palette area to 604, wide enough for the extra button. The
    // panel's width must grow with the scroll box, or the button would stay clipped.
    SetWidth(695);
    paletteScrollBox->SetWidth(604);
    palettePanel->SetWidth(604);
    TSpeedButton* button = DsnButtons[HiddenButton - 1];
    button->SetVisible(true);
    // The hint of whatever lies under the mouse, at once.
    if (!button->GetHint().empty()) QToolTip::showText(QCursor::pos(), ToQString(button->GetHint()));
}

void TForm1::CreateDistributionSetup1Click(TObject*) {
    // A missing builder shows nothing.
    (void)shell::ExecuteFile(EnvironmentFolder() + "tarnset", "", EnvironmentFolder(), ShowNormal);
}

void TForm1::CreateEXE1Click(TObject* sender) { SpeedButton1Click(sender); }

void TForm1::ObjectInspector1Click(TObject*) {
    if (Inspector) Inspector->Show();
}

void TForm1::DesignForm1Click(TObject*) {
    if (DesignForm) DesignForm->Show();
}

void TForm1::Scripter1Click(TObject*) {
    if (Script) Script->Window()->Show();
}

} // namespace kelvory::ide
