// StageHost.h — the runtime player's main form: a stage that loads the form file beside the
// player, and the start of a player program.
// A player named N in folder F loads F + N + ".bin" into its stage when the form is created and
// runs F + N + ".kvl" in the console each time the form is shown. Both names are found exactly
// first, then ignoring case (the environment saves scripts as ".KVL").
#pragma once

#include "winlib/Forms.h"

#include <string>

namespace kelvory::designer {
class TDsnStage;
}
namespace kelvory::winlib {
class TXPManifest;
}

namespace kelvory::player {

class TMainForm;

// What the three player programs differ in.
enum class TPlayerBuild : uint8_t {
    Classic, // plain controls; only windows made after the console take the old look
    Modern, // themed controls from the start
    Legacy, // the loaded form already takes the old look
};

class TForm1 : public winlib::TForm {
    WINLIB_OBJECT
public:
    // Made for the build chosen with SetPlayerBuild.
    explicit TForm1(winlib::TComponent* owner);
    ~TForm1() override;

    designer::TDsnStage* DsnStage1 = nullptr;
    winlib::TXPManifest* XPManifest1 = nullptr; // the modern build only
    // The console the script runs in; set by the start-up once the console exists.
    TMainForm* Console = nullptr;

    void FormCreate(winlib::TObject* sender);
    void FormShow(winlib::TObject* sender);

protected:
    // The program's full path; F and N are taken from it.
    virtual std::string ProgramFile() const;

private:
    TPlayerBuild m_build = TPlayerBuild::Classic;
};

// The build of this process, chosen once by the program before any form exists.
void SetPlayerBuild(TPlayerBuild build);
TPlayerBuild PlayerBuild();

// The whole start of a player program: registration, the stage host as main form, the console,
// the message loop. Needs the QApplication to exist.
int RunPlayer(TPlayerBuild build);

} // namespace kelvory::player
