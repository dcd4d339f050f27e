// Startup.h — how the environment starts: the designable classes are registered, the title is
// set, and the ten windows are made in their fixed order and linked to one another.
#pragma once

#include <memory>

namespace kelvory::winlib {
class TApplication;
}

namespace kelvory::ide {

class TAboutBox;
class TForm1;
class TForm2;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TfrmInspector;
class TForm9;
class TScriptHost;

inline constexpr const char* EnvironmentTitle = "Visual Kelvory 4.0";

struct TEnvironmentWindows {
    TForm1* Main = nullptr;
    TForm2* Design = nullptr;
    TAboutBox* About = nullptr;
    TForm4* StringEditor = nullptr;
    TForm5* EasterEgg = nullptr;
    TForm6* Splash = nullptr;
    TForm7* EmptyInspector = nullptr;
    TForm8* ExeBuilder = nullptr;
    TfrmInspector* Inspector = nullptr;
    TForm9* Script = nullptr;
    // How the other windows reach the script window; lives as long as the windows.
    std::shared_ptr<TScriptHost> ScriptLink;
};

// Registers the classes, sets the title and the themed look, and creates the windows owned by
// [app]; the first becomes the main form. Nothing is shown yet.
TEnvironmentWindows CreateEnvironment(winlib::TApplication& app);

// The program kelvory4: creates the environment and runs the message loop.
int RunEnvironment();

} // namespace kelvory::ide
