// Splash.cpp — the splash window.
#include "ide/Splash.h"

#include "ide/Make_p.h"
#include "ide/Pictures.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ComCtrls.h"
#include "winlib/ExtCtrls.h"

namespace kelvory::ide {

using namespace winlib;

namespace {

// Adds a flat, captionless panel of one colour inside Panel1; the constructor uses it for the four
// two-pixel strips that frame the window along its edges.
TPanel* FramePanel(TForm6& form, const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                   TColor colour) {
    auto* panel = PlaceControl<TPanel>(&form, form.Panel1, name, left, top, width, height);
    panel->SetCaption("");
    panel->SetBevelOuter(TPanelBevel::bvNone);
    panel->SetColor(colour);
    return panel;
}

} // namespace

WINLIB_DEFINE_CLASS(TForm6, TForm, nullptr)

TForm6::TForm6(TComponent* owner) : TForm(owner) {
    // Hidden until asked for: the splash's widgets are made when it first shows.
    SetWidgetsOnDemand(true);
    SetName("Form6");
    SetCaption("thesplash");
    SetBorderStyle(TFormBorderStyle::bsNone);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(482);
    SetClientHeight(292);
    // Panel1 fills the client area and carries every other control, so their positions are
    // relative to it; the frame strips are placed on it last, along its edges.
    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 0, 0, 482, 292);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetCaption("");
    Panel1->SetColor(clWhite);
    Panel1->SetBevelInner(TPanelBevel::bvLowered);
    Panel1->SetBevelOuter(TPanelBevel::bvRaised);
    // The picture goes at the panel's corner with its stored size; make_pictures draws it 482 by
    // 292, the same as the client area.
    Image1 = MakeImage(this, Panel1, "Image1", 0, 0, SplashPictureSize(), SplashPicture);
    Label1 = PlaceControl<TLabel>(this, Panel1, "Label1", 192, 251, 130, 13);
    Label1->SetTransparent(true);
    Label1->SetCaption("Loading... Please Wait...");
    Label1->GetFont()->SetColor(clWhite);
    ProgressBar1 = PlaceControl<TProgressBar>(this, Panel1, "ProgressBar1", 184, 192, 289, 15);
    ProgressBar1->SetMin(0);
    ProgressBar1->SetMax(100);
    ProgressBar1->SetStep(1);
    ProgressBar1->SetSmooth(true);
    Panel2 = FramePanel(*this, "Panel2", 0, 0, 482, 2, clWhite);
    Panel3 = FramePanel(*this, "Panel3", 0, 0, 2, 292, clWhite);
    // The right and bottom strips start at 480 and 290 (482 − 2 and 292 − 2), so each ends flush
    // with the far edge of the client area.
    Panel4 = FramePanel(*this, "Panel4", 480, 0, 2, 292, TColor(0x787878));
    Panel5 = FramePanel(*this, "Panel5", 0, 290, 482, 2, TColor(0x747474));
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetInterval(40);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// Each tick steps the bar by 1 and returns while it is below 100; starting from 0, the hundredth
// tick reaches 100, disables the timer so no later tick closes again, and closes the form.
void TForm6::Timer1Timer(TObject*) {
    ProgressBar1->StepIt();
    if (ProgressBar1->GetPosition() < 100) return;
    Timer1->SetEnabled(false);
    Close();
}

} // namespace kelvory::ide
