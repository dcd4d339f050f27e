// PreparingDialog.h — TPreparingDialog, the setup wizard's first dialog: after a short pause its
// bar fills in steps of 5 every 100 ms and the dialog closes itself at 100 (about two seconds in
// all). Cancel ends it with mrCancel, and the wizard then ends the program.
#pragma once

#include "winlib/ComCtrls.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <cstdint>

namespace kelvory::distribution {

class TPreparingDialog : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TPreparingDialog(winlib::TComponent* owner);

    // Runs the dialog modally; false when the user cancelled it.
    bool Prepare();

    // ---- Handlers.
    void FormShow(winlib::TObject* sender);
    void Timer1Timer(winlib::TObject* sender);
    void Button1Click(winlib::TObject* sender); // Cancel

    // The pause before the bar starts to move, in milliseconds.
    static constexpr int32_t PauseMs = 700;

    winlib::TLabel* Label1 = nullptr;
    winlib::TProgressBar* ProgressBar1 = nullptr;
    winlib::TButton* Button1 = nullptr;
    winlib::TTimer* Timer1 = nullptr;

private:
    // Ends the modal loop with [result]; the timer stops with it.
    void Finish(int32_t result);
};

} // namespace kelvory::distribution
