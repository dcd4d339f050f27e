// EasterEgg.h — the easter-egg dialog behind the main window's hidden "Click Me!" button. Its
// "No" button runs from the mouse; clicking it anyway ends the program.
#pragma once

#include "winlib/Forms.h"

#include <array>
#include <cstdint>
#include <random>

namespace kelvory::winlib {
class TButton;
class TImage;
class TLabel;
class TSpeedButton;
} // namespace kelvory::winlib

namespace kelvory::ide {

class TForm5 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm5(winlib::TComponent* owner);

    winlib::TImage* Image1 = nullptr; // the background
    winlib::TImage* Image2 = nullptr; // the title
    std::array<winlib::TImage*, 6> Pictures{};
    std::array<winlib::TLabel*, 6> Lines{};
    winlib::TLabel* Label1 = nullptr; // the question
    winlib::TSpeedButton* SpeedButton1 = nullptr; // "No"
    winlib::TButton* Button1 = nullptr; // "Yes"
    // The main window's "Click Me!" button, hidden again when the dialog closes.
    winlib::TControl* ClickMe = nullptr;

    void Button1Click(winlib::TObject* sender);
    void SpeedButton1Click(winlib::TObject* sender);
    void SpeedButton1MouseMove(winlib::TObject* sender, uint8_t shift, int32_t x, int32_t y);
    void SpeedButton1MouseDown(winlib::TObject* sender, uint8_t button, uint8_t shift, int32_t x, int32_t y);
    void FormClose(winlib::TObject* sender, winlib::TCloseAction& action);

    // The numbers the "No" button's jumps draw; seeded at start, a test may seed it again.
    std::mt19937& Random() { return m_random; }

private:
    std::mt19937 m_random;
};

} // namespace kelvory::ide
