// ScriptWindow.h — the script window: the project's script in a syntax editor, run inside the
// environment with its output in the pane below, or compiled into the OUTPUT folder beside a copy
// of the runner.
// Its compile-and-run component declares PRINT, INPUT and ImportTest (native routines called
// through the native call bridge) and the class variables Application, Self, Memo1 and Memo2,
// which stay nil: scripts written for the runtime console compile here. A run pumps messages, so
// the invisible Project > Stop item (Ctrl+F2) can stop it; while it runs, Run, Compile, Open and
// New do nothing, and a request to end the program stops it.
#pragma once

#include "ide/CompExec.h"

#include "winlib/Forms.h"

#include "player/RunPump.h"

#include <cstdint>
#include <string>

namespace kelvory::winlib {
class TJvHLEditor;
class TMainMenu;
class TMenuItem;
class TMemo;
class TOpenDialog;
class TSaveDialog;
class TSplitter;
} // namespace kelvory::winlib

namespace kelvory::ide {

class TJvHLEdPropDlg;

class TForm9 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm9(winlib::TComponent* owner);
    ~TForm9() override;

    // ---- Components.
    winlib::TJvHLEditor* Memo1 = nullptr; // the script
    winlib::TSplitter* Splitter1 = nullptr;
    winlib::TMemo* Memo2 = nullptr; // the output pane
    TQuor3CompExec* Quor3CompExec1 = nullptr;
    TQuor3DllPlugin* Quor3DllPlugin1 = nullptr;
    TQuor3ClassesPlugin* Quor3ClassesPlugin1 = nullptr;
    winlib::TMainMenu* JvMainMenu1 = nullptr;
    winlib::TMenuItem* File1 = nullptr;
    winlib::TMenuItem* New1 = nullptr;
    winlib::TMenuItem* Open1 = nullptr;
    winlib::TMenuItem* SaveAs1 = nullptr;
    winlib::TMenuItem* Exit1 = nullptr;
    winlib::TMenuItem* Project1 = nullptr;
    winlib::TMenuItem* Run1 = nullptr;
    winlib::TMenuItem* Compile1 = nullptr;
    winlib::TMenuItem* Option1 = nullptr;
    winlib::TMenuItem* Stop1 = nullptr; // invisible; Ctrl+F2
    winlib::TMenuItem* FormWizard1 = nullptr;
    winlib::TMenuItem* Help1 = nullptr;
    winlib::TMenuItem* About1 = nullptr;
    TJvHLEdPropDlg* JvHLEdPropDlg1 = nullptr;
    winlib::TOpenDialog* OpenDialog1 = nullptr;
    winlib::TSaveDialog* SaveDialog1 = nullptr;

    // ---- Handlers. Run1Click is also called with [sender] null by the executable creation.
    void FormCreate(winlib::TObject* sender);
    void New1Click(winlib::TObject* sender);
    void Open1Click(winlib::TObject* sender);
    void SaveAs1Click(winlib::TObject* sender);
    void Exit1Click(winlib::TObject* sender);
    void Run1Click(winlib::TObject* sender);
    void Compile1Click(winlib::TObject* sender);
    void Option1Click(winlib::TObject* sender);
    void Stop1Click(winlib::TObject* sender);
    void Quor3CompExec1Compile(TQuor3CompExec* sender);
    void Quor3CompExec1Attention(winlib::TObject* sender);
    void Quor3ClassesPlugin1CompImport(winlib::TObject* sender, compiler::TQuorCompileTimeClassesImporter* x);
    void Quor3ClassesPlugin1ExecImport(winlib::TObject* sender, vm::TQuorRuntimeClassImporter* x);

    // Writes "Compiler: " and each compiler message; the first error places the caret.
    void OutputMessages();
    // Appends one line to the output pane.
    void Outputtxt(const std::string& text);

    bool IsRunning() const { return m_running; }
    // F: the environment's folder with its trailing "/", where OUTPUT and runner are. By default
    // the folder of the running program.
    std::string EnvironmentFolder() const;
    void SetEnvironmentFolder(std::string folder) { m_folder = std::move(folder); }

private:
    // Moves the editor's caret to byte [position], clamped to the text.
    void PlaceCaret(uint32_t position);

    bool m_running = false;
    std::string m_folder;
};

} // namespace kelvory::ide
