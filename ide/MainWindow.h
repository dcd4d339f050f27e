// MainWindow.h — the environment's main window: a narrow bar at the top of the screen with the
// menu, the design switch, the build button, the form-caption box and the palette of 49 control
// kinds, whose prototypes wait outside the window on DsnDpstPanel. It owns the project commands
// (New, Open, Save As); the two file dialogs together hold the project's name P.
//
// The main window never lets the user's work go unasked: it remembers the design and the script
// as they were last saved or opened, and New, Open and closing the window (Exit) ask "Save changes
// to <name>?" when either differs. New leaves the project without a name, so the next save or
// build asks for one instead of writing over the project that was open before.
#pragma once

#include "ide/PaletteTable.h"

#include "winlib/Forms.h"

#include <array>
#include <optional>
#include <string>

namespace kelvory::winlib {
class TAction;
class TActionList;
class TEdit;
class TLabel;
class TMainMenu;
class TMenuItem;
class TOpenDialog;
class TPanel;
class TSaveDialog;
class TSpeedButton;
class TXPManifest;
} // namespace kelvory::winlib

namespace kelvory::designer {
class TArrowButton;
class TDsnButton;
class TDsnPanel;
class TDsnSwitch;
} // namespace kelvory::designer

namespace kelvory::ide {

class TAboutBox;
class TForm2;
class TForm5;
class TForm6;
class TForm8;
class TfrmInspector;
class TScriptHost;

class TForm1 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm1(winlib::TComponent* owner);

    static constexpr int32_t BarHeight = 156;
    static constexpr int32_t BarWidth = 660;

    // The bar's components by their role; each keeps its streamed name (the comment), which its
    // handlers are named after.
    winlib::TXPManifest* manifest = nullptr; // XPManifest1
    designer::TDsnSwitch* designSwitch = nullptr; // DsnSwitch1; start-up links the design controller
    winlib::TSpeedButton* buildButton = nullptr; // SpeedButton1: builds the program
    winlib::TLabel* formCaptionLabel = nullptr; // Label1
    winlib::TEdit* formCaptionEdit = nullptr; // Edit1: the design form's caption
    winlib::TSpeedButton* clickMeButton = nullptr; // SpeedButton2, "Click Me!"
    winlib::TScrollBox* paletteScrollBox = nullptr; // ScrollBox1
    designer::TDsnPanel* palettePanel = nullptr; // DsnPanel1: the palette's buttons
    designer::TArrowButton* pointerButton = nullptr; // ArrowButton1: no control kind chosen
    std::array<designer::TDsnButton*, PaletteCount> DsnButtons{}; // DsnButton1 .. DsnButton49
    winlib::TPanel* DsnDpstPanel = nullptr;
    std::array<winlib::TControl*, PaletteCount> Prototypes{}; // Dpst_<class>, by button
    winlib::TMainMenu* MainMenu1 = nullptr;
    winlib::TMenuItem *File1 = nullptr, *New1 = nullptr, *Open1 = nullptr, *SaveAs1 = nullptr, *Exit1 = nullptr;
    winlib::TMenuItem *View1 = nullptr, *ObjectInspector1 = nullptr, *DesignForm1 = nullptr, *Scripter1 = nullptr;
    winlib::TMenuItem *Project1 = nullptr, *Run1 = nullptr, *CreateDistributionSetup1 = nullptr, *CreateEXE1 = nullptr;
    winlib::TMenuItem *Help1 = nullptr, *About1 = nullptr;
    winlib::TOpenDialog* OpenDialog1 = nullptr;
    winlib::TSaveDialog* SaveDialog1 = nullptr;
    winlib::TActionList* actions = nullptr; // ActionList1
    winlib::TAction* clickButtonAction = nullptr; // Action1, Shift+F10: the Click-Button extra
    winlib::TAction* newControlAction = nullptr; // Action2, Shift+Alt+F10: the New Control extra

    // The other windows, set at start-up.
    TForm2* DesignForm = nullptr;
    TfrmInspector* Inspector = nullptr;
    TScriptHost* Script = nullptr;
    TForm8* ExeBuilder = nullptr;
    TAboutBox* AboutBox = nullptr;
    TForm5* EasterEgg = nullptr;
    TForm6* Splash = nullptr;

    void FormShow(winlib::TObject* sender);
    // Closing the window (Exit, the close button): asks about unsaved changes; Cancel keeps it.
    void FormCloseQuery(winlib::TObject* sender, bool& canClose);
    void New1Click(winlib::TObject* sender);
    void Open1Click(winlib::TObject* sender);
    void SaveAs1Click(winlib::TObject* sender);
    void Run1Click(winlib::TObject* sender);
    void About1Click(winlib::TObject* sender);
    void Exit1Click(winlib::TObject* sender);
    void Edit1Change(winlib::TObject* sender);
    void SpeedButton1Click(winlib::TObject* sender);
    void SpeedButton2Click(winlib::TObject* sender);
    void Action1Execute(winlib::TObject* sender);
    void Action2Execute(winlib::TObject* sender);
    void CreateDistributionSetup1Click(winlib::TObject* sender);
    void CreateEXE1Click(winlib::TObject* sender);
    void ObjectInspector1Click(winlib::TObject* sender);
    void DesignForm1Click(winlib::TObject* sender);
    void Scripter1Click(winlib::TObject* sender);
    // There is no 3-D engine on this platform to start.
    void Dpst_Tmorfit3dWorldAfterInitialize(winlib::TObject* sender) { (void)sender; }

    // Design mode, through the design switch.
    void DesignOn();
    void DesignOff();
    bool Designing() const;

    // ---- The project.
    // P, the project's form file; empty after New until the project is saved.
    std::string ProjectFileName() const;
    // Writes the design to P and the script beside it (P with ".KVL"); without a name, asks for
    // one through the save dialog first. False when the user cancelled that dialog.
    bool SaveProject();
    // True when the design or the script differs from what was last saved or opened.
    bool Modified() const;
    // Asks "Save changes to <name>?" when the project was modified: Yes saves (false when that
    // save was cancelled), No goes on without saving, Cancel answers false. True when unmodified.
    bool AskToSave();

private:
    void MakePalette();
    void MakeMenu();
    // The Save As dialog and, on a choice, WriteProject; false when cancelled.
    bool SaveProjectAs();
    void WriteProject(const std::string& project);
    // What the design and the script are now become what Modified compares with.
    void RememberSaved();
    // The design as its form file's bytes; nothing when a value cannot be written.
    std::optional<std::string> DesignBytes() const;
    std::string ScriptText() const;

    struct TSavedProject {
        std::optional<std::string> Design;
        std::string Script;
    };
    // Nothing before the first New or Open: there is nothing of the user's to lose yet.
    std::optional<TSavedProject> m_saved;
};

} // namespace kelvory::ide
