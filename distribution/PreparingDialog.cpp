// PreparingDialog.cpp — the setup wizard's preparing dialog.
#include "distribution/PreparingDialog.h"

#include "distribution/Layout_p.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"

#include <chrono>
#include <thread>

namespace kelvory::distribution {

using namespace winlib;
using winlib::PlaceControl;

// Registered with no published members.
WINLIB_DEFINE_CLASS(TPreparingDialog, TForm, nullptr)

TPreparingDialog::TPreparingDialog(TComponent* owner) : TForm(owner, 0) {
    SetName("Form2");
    SetCaption("Pandrel Wizard");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    SetClientWidth(376);
    SetClientHeight(117);
    // The 48×48 picture sits at the top left, and the label and bar start to its right at x = 68.
    layout::Picture(this, this, 8, 8, 48, 48);
    Label1 = layout::Text(this, this, "Label1", 68, 8, 300, 42,
                          "Setup is preparing the Pandrel\xC2\xAE Wizard, which will guide you through the rest of the "
                          "setup process. Please wait.");
    ProgressBar1 = PlaceControl<TProgressBar>(this, this, "ProgressBar1", 68, 56, 300, 16);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    // From 0 to 100 in steps of 5 takes 20 ticks of 100 ms each, about two seconds after the
    // pause.
    ProgressBar1->SetStep(5);
    Button1 = PlaceControl<TButton>(this, this, "Button1", 293, 84, 75, 25);
    Button1->SetCaption("Cancel");
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    // Ticks only while a message loop runs: in practice the dialog's own modal loop.
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(100);
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

// Any result other than mrCancel counts as done.
bool TPreparingDialog::Prepare() { return ShowModal() != mrCancel; }

void TPreparingDialog::FormShow(TObject*) {
    // The pause is part of what the user sees: the dialog stands still before it starts to move.
    std::this_thread::sleep_for(std::chrono::milliseconds(PauseMs));
}

void TPreparingDialog::Timer1Timer(TObject*) {
    ProgressBar1->StepIt();
    // After 20 ticks the position reaches 100, and the dialog closes with mrOk.
    if (ProgressBar1->GetPosition() >= 100) Finish(mrOk);
}

void TPreparingDialog::Button1Click(TObject*) { Finish(mrCancel); }

void TPreparingDialog::Finish(int32_t result) {
    // Stopping the timer first keeps a later tick from stepping the bar or calling Finish again
    // after the result is set.
    Timer1->SetEnabled(false);
    SetModalResult(result);
}

} // namespace kelvory::distribution
