// ExeBuilder.cpp — the executable creation dialog.
#include "ide/ExeBuilder.h"

#include "ide/Environment.h"
#include "ide/ScriptHost.h"

#include "shell/Paths.h"
#include "shell/Shell.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <sys/stat.h>

#include <cerrno>

namespace kelvory::ide {

using namespace winlib;

namespace {

// The three builds by their looks, as the README names them.
constexpr const char* Explanation = "Visual Kelvory writes programs in 3 looks:\n"
                                    "Classic - plain controls\n"
                                    "Modern - themed controls\n"
                                    "Legacy - old flat controls\n"
                                    "\n"
                                    "(NOTE: In all three, the console and the windows made after it look flat.)";

TRadioButton* MakeChoice(TForm8& form, const char* name, const char* caption, int32_t top) {
    auto* button = new TRadioButton(&form);
    button->SetName(name);
    button->SetParent(&form);
    button->SetBounds(24, top, 200, 17);
    button->SetCaption(caption);
    return button;
}

} // namespace

WINLIB_DEFINE_CLASS(TForm8, TForm, nullptr)

TForm8::TForm8(TComponent* owner) : TForm(owner) {
    // Hidden until asked for: the dialog's widgets are made when it first shows.
    SetWidgetsOnDemand(true);
    SetName("Form8");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption("Executable Creation");
    SetClientWidth(278);
    SetClientHeight(218);
    SetPosition(TPosition::poScreenCenter);
    Label1 = new TLabel(this);
    Label1->SetName("Label1");
    Label1->SetParent(this);
    Label1->SetAutoSize(false);
    Label1->SetWordWrap(true);
    Label1->SetBounds(8, 8, 265, 105);
    Label1->SetCaption(Explanation);
    RadioButton1 = MakeChoice(*this, "RadioButton1", "Classic", 120);
    RadioButton2 = MakeChoice(*this, "RadioButton2", "Modern", 140);
    RadioButton3 = MakeChoice(*this, "RadioButton3", "Legacy", 160);
    RadioButton2->SetChecked(true);
    Button1 = new TButton(this);
    Button1->SetName("Button1");
    Button1->SetParent(this);
    Button1->SetBounds(96, 186, 89, 25);
    Button1->SetCaption("Write EXE");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
}

std::string TForm8::ChosenBuild() const {
    if (RadioButton1->GetChecked()) return "classic";
    if (RadioButton3->GetChecked()) return "legacy";
    return "modern";
}

void TForm8::Button1Click(TObject*) {
    // A script run in progress is left alone: a second run must not start inside it.
    if (Script && Script->IsRunning()) return;
    if (Script) Script->Run(nullptr);
    // Building saves the project first, so the project always holds what the program is built
    // from; a project without a name gets one through the save dialog, never the last one's.
    if (!SaveProject || !SaveProject()) {
        DialogService().MessageBox("You must open or save a file!", Application().GetTitle(), MB_OK);
        return;
    }
    const std::string project = ProjectDialog ? ProjectDialog->GetFileName() : std::string();
    if (project.empty()) return;
    const std::string output = EnvironmentFolder() + "OUTPUT/";
    if (::mkdir(output.c_str(), 0777) != 0 && errno != EEXIST)
        throw EStreamError("Unable to create directory " + output);
    // Every name derives from the project's, so the built program finds its form and script.
    const std::string name = shell::ChangeFileExt(shell::ExtractFileName(project), "");
    if (Script) shell::ReplaceFileBytes(output + name + ".kvl", Script->EditorLines()->GetTextStr());
    shell::CopyFile(EnvironmentFolder() + ChosenBuild(), output + name);
    shell::CopyFile(project, output + name + ".bin");
    DialogService().MessageBox("Successfully Compiled in: " + output, Application().GetTitle(), MB_OK);
}

} // namespace kelvory::ide
