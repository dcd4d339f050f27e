// MainForm.h — the runtime console, the player's host of the script engine.
// The console compiles the text of its hidden script pane (Memo1), runs it in a debugging
// executor and writes every result line into its visible output pane (Memo2). Its menu is
// invisible; only Run (F9) and Stop (Ctrl+F2) are reachable, by key.
//
// The executor of the last run is kept until the next run starts or the console goes, so script
// procedures bound to events stay callable after the main block ended; handlers hold it weakly.
// A run holds its own reference too: when the console is destroyed during its run, the run is
// stopped and the executor freed once RunScript has returned.
#pragma once

#include "player/ConsoleRun.h"
#include "player/RunPump.h"

#include "winlib/Forms.h"

#include <memory>
#include <string>

namespace kelvory::winlib {
class TMainMenu;
class TMenuItem;
class TMemo;
class TOpenDialog;
class TSaveDialog;
} // namespace kelvory::winlib

namespace kelvory::player {

class TMainForm : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TMainForm(winlib::TComponent* owner);
    ~TMainForm() override;

    // ---- Components.
    winlib::TMemo* Memo1 = nullptr; // the script pane (invisible)
    winlib::TMemo* Memo2 = nullptr; // the output pane
    winlib::TMainMenu* MainMenu1 = nullptr;
    winlib::TMenuItem* File1 = nullptr;
    winlib::TMenuItem* New1 = nullptr;
    winlib::TMenuItem* Open1 = nullptr;
    winlib::TMenuItem* Save1 = nullptr;
    winlib::TMenuItem* SaveAs1 = nullptr;
    winlib::TMenuItem* Exit1 = nullptr;
    winlib::TMenuItem* Toosl1 = nullptr;
    winlib::TMenuItem* Compile1 = nullptr;
    winlib::TMenuItem* CompilewithTimer1 = nullptr;
    winlib::TMenuItem* Compile2 = nullptr;
    winlib::TMenuItem* Stop1 = nullptr;
    winlib::TMenuItem* CompileandDisassemble1 = nullptr;
    winlib::TMenuItem* Help1 = nullptr;
    winlib::TMenuItem* About1 = nullptr;
    winlib::TOpenDialog* OpenDialog1 = nullptr;
    winlib::TSaveDialog* SaveDialog1 = nullptr;

    // ---- Commands. [sender] null means a start-up run: no message pumping, no stop.
    void FormCreate(winlib::TObject* sender);
    void Compile1Click(winlib::TObject* sender); // Run
    void CompilewithTimer1Click(winlib::TObject* sender); // Run with Timer
    void Compile2Click(winlib::TObject* sender); // Compile to EXE
    void Stop1Click(winlib::TObject* sender);
    void CompileandDisassemble1Click(winlib::TObject* sender); // compile only
    void New1Click(winlib::TObject* sender);
    void Open1Click(winlib::TObject* sender);
    void Save1Click(winlib::TObject* sender);
    void SaveAs1Click(winlib::TObject* sender);
    void Exit1Click(winlib::TObject* sender);
    // Whether unsaved script text may be dropped (asks when it is modified).
    bool SaveTest();

    // Appends one line to the output pane.
    void Outputtxt(const std::string& text);

    // ---- State.
    bool IsRunning() const { return m_running; }
    // The executor of the run in progress or of the last run; expired before the first run and
    // once the next run has started.
    std::weak_ptr<const vm::TQuorExec> Executor() const { return m_exec; }
    const std::string& CurrentFileName() const { return m_fileName; }
    bool IsModified() const { return m_modified; }
    // The console's uses handler.
    bool MyOnUses(compiler::TQuorPascalCompiler& compiler, const std::string& unit);

protected:
    // The program's full path; F, N and B are taken from it.
    virtual std::string ProgramFile() const;

private:
    class TOutputIO;
    // The folder of the program, with its "/".
    std::string ProgramFolder() const;
    // Compiles the script pane and writes the compile's lines; false when there is nothing to run.
    bool CompileScriptPane(compiler::TQuorPascalCompiler& compiler, TCompiledScript& program);
    static void Attend(vm::TQuorExec& exec, void* context);
    void PumpMessages(vm::TQuorExec& exec);
    void SaveTo(const std::string& fileName);

    std::unique_ptr<TOutputIO> m_io;
    std::shared_ptr<vm::TQuorExec> m_exec;
    bool m_running = false;
    std::string m_fileName;
    bool m_modified = false;
};

} // namespace kelvory::player
