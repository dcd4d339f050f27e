// ExeBuilder.h — the executable creation dialog: Write EXE runs the script once, saves the
// project (its form file P and the script beside it, asking for a name when the project has none)
// and fills F/OUTPUT/ with the chosen runtime build named N, N.bin and N.kvl, all three named
// after P. Each of the three is written under a fresh name in OUTPUT and renamed over the old
// one, so a build made while the previous one still runs succeeds and the running copy keeps its
// own files.
#pragma once

#include "winlib/Forms.h"

#include <functional>
#include <string>

namespace kelvory::winlib {
class TButton;
class TLabel;
class TRadioButton;
class TSaveDialog;
} // namespace kelvory::winlib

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
    // the main window's saving of the project (false when the project still has no name after
    // asking for one) and the script window. Set at start-up.
    winlib::TSaveDialog* ProjectDialog = nullptr;
    std::function<bool()> SaveProject;
    TScriptHost* Script = nullptr;

    void Button1Click(winlib::TObject* sender);
    // The runtime build the radio buttons choose: "classic", "modern" or "legacy".
    std::string ChosenBuild() const;
};

} // namespace kelvory::ide
