// HintDefaults.h — puts the process's application back to its hint settings after a test that
// changed them (the application object lives as long as the test program).
#pragma once

#include "winlib/Forms.h"

namespace kelvory::winlib::test {

inline void RestoreHintDefaults() {
    TApplication& app = Application();
    app.CancelHint();
    app.SetHintPause(500);
    app.SetHintShortPause(50);
    app.SetHintHidePause(2500);
    app.SetHintColor(clInfoBk);
    app.SetShowHint(true);
}

} // namespace kelvory::winlib::test
