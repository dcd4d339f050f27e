// AboutBox.h — the about box with its fold-out text panel. The fold button (a panel showing a
// "Wingdings" arrow) starts a 10 ms timer whose one tick moves the window height between 373
// (folded) and 485 (unfolded) in steps of 2.
#pragma once

#include "winlib/Forms.h"

#include <cstdint>

namespace kelvory::winlib {
class TButton;
class TImage;
class TLabel;
class TPanel;
class TTimer;
} // namespace kelvory::winlib

namespace kelvory::ide {

class TAboutBox : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TAboutBox(winlib::TComponent* owner);

    static constexpr int32_t FoldedHeight = 373;
    static constexpr int32_t UnfoldedHeight = 485;

    winlib::TPanel* Panel1 = nullptr;
    winlib::TImage* ProgramIcon = nullptr;
    winlib::TButton* OKButton = nullptr;
    winlib::TPanel* Panel2 = nullptr; // the fold button
    winlib::TPanel* Panel3 = nullptr; // the text panel below the client area until unfolded
    winlib::TLabel* Label1 = nullptr;
    winlib::TImage* Image1 = nullptr;
    winlib::TTimer* Timer1 = nullptr;

    void OKButtonClick(winlib::TObject* sender);
    void Panel2MouseDown(winlib::TObject* sender, uint8_t button, uint8_t shift, int32_t x, int32_t y);
    void Panel2MouseUp(winlib::TObject* sender, uint8_t button, uint8_t shift, int32_t x, int32_t y);
    void Panel2Click(winlib::TObject* sender);
    void Timer1Timer(winlib::TObject* sender);
};

} // namespace kelvory::ide
