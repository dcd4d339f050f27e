// ExeBuilder.h — the executable creation dialog: Write EXE runs the script once, rewrites the
// project file and fills F/OUTPUT/ with the chosen runtime build named N, N.bin and N.kvl, all
// three named after the project P.
#pragma once

#include "winlib/Forms.h"

#include <string>

namespace winlib {
class TButton;
class TLabel;
class TRadioButton;
class TSaveDialog;
} // namespace winlib

namespace designer {
class TDsnStage;
}

namespace kelvory::ide {

class TScriptHost;

class TForm8 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm8(winlib::TComponent* owner);

    winlib::TLabel* Label1 = nullptr;
    winlib::TRadioButton* RadioButton1 = nullptr; // "Classic": classic
    winlib::TRadioButton* RadioButton2 = nullptr; // "Modern": modern
    winlib::TRadioButton* RadioButton3 = nullptr; // "Legacy": legacy
    winlib::TButton* Button1 = nullptr; // "Write EXE"

    // What Write EXE works on: the main window's save dialog (its file name is the project P),
    // the design form's stage and the script window. Set at start-up.
    winlib::TSaveDialog* ProjectDialog = nullptr;
    designer::TDsnStage* Stage = nullptr;
    TScriptHost* Script = nullptr;

    void Button1Click(winlib::TObject* sender);
    // The runtime build the radio buttons choose: "classic", "modern" or "legacy".
    std::string ChosenBuild() const;
};

} // namespace kelvory::ide
