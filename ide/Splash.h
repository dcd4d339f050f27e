// Splash.h — the splash window shown while the environment starts: its picture, a progress bar
// that a 40 ms timer steps from 0 to 100, and the window closes itself at 100 (about 4 seconds).
#pragma once

#include "winlib/Forms.h"

namespace kelvory::winlib {
class TImage;
class TLabel;
class TPanel;
class TProgressBar;
class TTimer;
} // namespace kelvory::winlib

namespace kelvory::ide {

class TForm6 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm6(winlib::TComponent* owner);

    winlib::TPanel* Panel1 = nullptr;
    winlib::TImage* Image1 = nullptr;
    winlib::TLabel* Label1 = nullptr;
    winlib::TProgressBar* ProgressBar1 = nullptr;
    winlib::TPanel* Panel2 = nullptr; // the frame: top, white
    winlib::TPanel* Panel3 = nullptr; // left, white
    winlib::TPanel* Panel4 = nullptr; // right, dark grey
    winlib::TPanel* Panel5 = nullptr; // bottom, dark grey
    winlib::TTimer* Timer1 = nullptr;

    void Timer1Timer(winlib::TObject* sender);
};

} // namespace kelvory::ide
