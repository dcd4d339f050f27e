// EasterEgg.cpp — the easter-egg dialog.
#include "ide/EasterEgg.h"

#include "ide/Environment.h"
#include "ide/Make_p.h"
#include "ide/Pictures.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/StdCtrls.h"

namespace kelvory::ide {

using namespace winlib;

namespace {

// The six row captions, from top to bottom; the constructor gives entry i to the label Lines[i].
constexpr std::array<const char*, 6> ColumnText = {
    "Drop a control.", "Set its properties.", "Write the script.", "Run it.", "Build the program.", "Smile.",
};

// Every message box of the dialog is titled with the application's title and has only an OK
// button.
void Message(const char* text) { DialogService().MessageBox(text, Application().GetTitle(), MB_OK); }

// Colour and weight as one change of the label's font: the label measures itself once.
void SetBoldColour(TLabel& label, TColor colour) {
    // The new font starts as a full copy of the label's font, so only colour and style change;
    // SetStyle replaces the whole style with bold alone, so italic or underline on the label do
    // not survive.
    TFont font;
    font.Assign(label.GetFont());
    font.SetColor(colour);
    font.SetStyle(FontStyleBit(fsBold));
    label.GetFont()->Assign(&font);
}

} // namespace

WINLIB_DEFINE_CLASS(TForm5, TForm, nullptr)

TForm5::TForm5(TComponent* owner) : TForm(owner), m_random(std::random_device{}()) {
    // Hidden until asked for: the dialog's widgets are made when it first shows.
    SetWidgetsOnDemand(true);
    SetName("Form5");
    SetCaption("Easter Egg");
    SetBounds(0, 0, 607, 471);
    SetPosition(TPosition::poScreenCenter);
    Image1 = MakeImage(this, this, "Image1", 0, 0, EasterBackgroundSize(), EasterBackground);
    Image1->SetAlign(TAlign::alClient);
    Image1->SetStretch(true);
    Image2 = MakeImage(this, this, "Image2", 150, 8, EasterTitleSize(), EasterTitle);
    static constexpr std::array<const char*, 6> pictureNames = {"Image3", "Image4", "Image5",
                                                                "Image6", "Image7", "Image8"};
    static constexpr std::array<const char*, 6> lineNames = {"Label2", "Label3", "Label4",
                                                             "Label5", "Label6", "Label7"};
    // Rows are 44 pixels apart from 84: row 0 at 84, row 5 at 84 + 5*44 = 304, with each label 8
    // lower. The picture lambda captures i by value, so each picture asks EasterSmall for its own
    // index.
    for (size_t i = 0; i < Pictures.size(); ++i) {
        const int32_t top = 84 + static_cast<int32_t>(i) * 44;
        Pictures[i] = MakeImage(this, this, pictureNames[i], 16, top, EasterSmallSize(),
                                [i] { return EasterSmall(static_cast<int>(i)); });
        Lines[i] = PlaceControl<TLabel>(this, this, lineNames[i], 60, top + 8, 300, 16);
        Lines[i]->SetTransparent(true);
        Lines[i]->SetCaption(ColumnText[i]);
        SetBoldColour(*Lines[i], clAqua);
    }
    Label1 = PlaceControl<TLabel>(this, this, "Label1", 112, 356, 300, 16);
    Label1->SetTransparent(true);
    Label1->SetCaption("Do you like Visual Kelvory?");
    SetBoldColour(*Label1, clWhite);
    Button1 = PlaceControl<TButton>(this, this, "Button1", 112, 384, 81, 25);
    Button1->SetCaption("Yes");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    SpeedButton1 = PlaceControl<TSpeedButton>(this, this, "SpeedButton1", 200, 384, 81, 25);
    SpeedButton1->SetCaption("No");
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton1->OnMouseMove = [this](TObject* s, uint8_t sh, int32_t x, int32_t y) {
        SpeedButton1MouseMove(s, sh, x, y);
    };
    SpeedButton1->OnMouseDown = [this](TObject* s, uint8_t b, uint8_t sh, int32_t x, int32_t y) {
        SpeedButton1MouseDown(s, b, sh, x, y);
    };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TForm5::Button1Click(TObject*) { Message("I sure think so!!!"); }

// One draw of the generator picks the jump. The unsigned draw is cast to int32_t, so draws above
// INT32_MAX come out negative and take the second branch. A draw of exactly 2 leaves the button
// where it is.
void TForm5::SpeedButton1MouseMove(TObject*, uint8_t, int32_t x, int32_t y) {
    const auto number = static_cast<int32_t>(m_random());
    if (number > 2) {
        SpeedButton1->SetLeft(x - 4);
        SpeedButton1->SetTop(y - 7);
    } else if (number < 2) {
        SpeedButton1->SetLeft(x + 6);
        SpeedButton1->SetTop(y + 8);
    }
}

// A press moves the button 9 pixels right and down of the press point, so a plain click rarely
// lands.
void TForm5::SpeedButton1MouseDown(TObject*, uint8_t, uint8_t, int32_t x, int32_t y) {
    SpeedButton1->SetLeft(x + 9);
    SpeedButton1->SetTop(y + 9);
}

// The three messages are modal and follow one another; Terminate is asked for only after the last
// one is closed.
void TForm5::SpeedButton1Click(TObject*) {
    Beep();
    Message("Runtime Error: 315.FQ-QAA92-FF0.F3-XJ5L.6.6");
    Message("Program will now Terminate...");
    Message("Goodbye!");
    Application().Terminate();
}

// The hidden button is only hidden again when ClickMe has been set by its owner.
void TForm5::FormClose(TObject*, TCloseAction&) {
    if (ClickMe) ClickMe->SetVisible(false);
}

} // namespace kelvory::ide
