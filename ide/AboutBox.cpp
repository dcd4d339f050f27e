// AboutBox.cpp — the about box.
#include "ide/AboutBox.h"

#include "ide/Make_p.h"
#include "ide/Pictures.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/StdCtrls.h"

namespace kelvory::ide {

using namespace winlib;

namespace {

// The fold button's two characters in the "Wingdings" font: down (folded) and up (unfolded).
constexpr const char* FoldDown = "\xE6";
// Only these two characters are ever shown on the fold button; Panel2Click picks one from the
// window height.
constexpr const char* FoldUp = "\xEC";

// Shown word-wrapped in Label1 inside Panel3, so it can only be seen once the box is unfolded.
constexpr const char* AboutText =
    "You are using the Professional Version of Visual Kelvory which allows you to create programs with a "
    "built-in runtime environment. NO VMs are REQUIRED! There is NO LIMITATION on the programs created. Happy "
    "Programming!\n                            - Mirthwell";

} // namespace

WINLIB_DEFINE_CLASS(TAboutBox, TForm, nullptr)

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner) {
    // Hidden until asked for: the box's widgets are made when it first shows.
    SetWidgetsOnDemand(true);
    SetName("AboutBox");
    SetCaption("About");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu);
    SetPosition(TPosition::poScreenCenter);
    // The client area ends at 341, so Panel3, placed at top 344, lies outside it until the timer
    // grows the window.
    SetClientWidth(501);
    SetClientHeight(341);
    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 8, 8, 486, 296);
    Panel1->SetCaption("");
    Panel1->SetBevelInner(TPanelBevel::bvLowered);
    Panel1->SetBevelOuter(TPanelBevel::bvRaised);
    ProgramIcon = MakeImage(this, Panel1, "ProgramIcon", 2, 2, SplashPictureSize(), SplashPicture);
    OKButton = PlaceControl<TButton>(this, this, "OKButton", 213, 308, 75, 25);
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
    // Panel2 serves as the fold button: a bordered, flat panel whose caption is one bold Wingdings
    // character, with its pressed and released looks set by its mouse handlers.
    Panel2 = PlaceControl<TPanel>(this, this, "Panel2", 8, 312, 25, 25);
    Panel2->SetBorderStyle(TBorderStyle::bsSingle);
    Panel2->SetBevelOuter(TPanelBevel::bvNone);
    UseFont(*Panel2, "Wingdings", -13);
    Panel2->GetFont()->SetStyle(FontStyleBit(fsBold));
    Panel2->SetCaption(FoldDown);
    Panel2->OnMouseDown = [this](TObject* s, uint8_t b, uint8_t sh, int32_t x, int32_t y) {
        Panel2MouseDown(s, b, sh, x, y);
    };
    Panel2->OnMouseUp = [this](TObject* s, uint8_t b, uint8_t sh, int32_t x, int32_t y) {
        Panel2MouseUp(s, b, sh, x, y);
    };
    Panel2->OnClick = [this](TObject* s) { Panel2Click(s); };
    Panel3 = PlaceControl<TPanel>(this, this, "Panel3", 8, 344, 489, 105);
    Panel3->SetCaption("");
    Panel3->SetBevelInner(TPanelBevel::bvLowered);
    Panel3->SetBevelOuter(TPanelBevel::bvRaised);
    Label1 = PlaceControl<TLabel>(this, Panel3, "Label1", 8, 8, 473, 89);
    Label1->SetAutoSize(false);
    Label1->SetWordWrap(true);
    Label1->SetCaption(AboutText);
    Image1 = MakeImage(this, Panel3, "Image1", 449, 65, EasterSmallSize(), [] { return EasterSmall(4); });
    // Created disabled; only Panel2Click turns it on, and every tick turns it off again.
    Timer1 = new TTimer(this);
    Timer1->SetName("Timer1");
    Timer1->SetEnabled(false);
    // The whole fold happens inside one tick, so the 10 ms interval only delays its start.
    Timer1->SetInterval(10);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// Setting the modal result ends the modal showing of the box with mrOk.
void TAboutBox::OKButtonClick(TObject*) { SetModalResult(mrOk); }

// Lowering both bevels makes the panel look pressed while the mouse button is held.
void TAboutBox::Panel2MouseDown(TObject*, uint8_t, uint8_t, int32_t, int32_t) {
    Panel2->SetBevelInner(TPanelBevel::bvLowered);
    Panel2->SetBevelOuter(TPanelBevel::bvLowered);
}

void TAboutBox::Panel2MouseUp(TObject*, uint8_t, uint8_t, int32_t, int32_t) {
    Panel2->SetBevelOuter(TPanelBevel::bvRaised);
    Panel2->SetBevelInner(TPanelBevel::bvNone);
}

void TAboutBox::Panel2Click(TObject*) {
    Timer1->SetEnabled(true);
    // The caption shows the next move, read from the height before the timer has run: at 485
    // (unfolded, above 380) it becomes FoldDown because the tick will fold, and at 373 it becomes
    // FoldUp; at exactly 380 it is left as it was.
    if (GetHeight() > 380)
        Panel2->SetCaption(FoldDown);
    else if (GetHeight() < 380)
        Panel2->SetCaption(FoldUp);
}

void TAboutBox::Timer1Timer(TObject*) {
    // The two heights differ by 112, an even number, so steps of 2 land exactly on the target:
    // from 485 the loop runs 56 times to reach 373, and the same count applies in reverse.
    if (GetHeight() == UnfoldedHeight) {
        while (GetHeight() != FoldedHeight) SetHeight(GetHeight() - 2);
    } else if (GetHeight() == FoldedHeight) {
        while (GetHeight() != UnfoldedHeight) SetHeight(GetHeight() + 2);
    }
    // At any other height there is nothing to fold: the timer stops all the same.
    Timer1->SetEnabled(false);
}

} // namespace kelvory::ide
