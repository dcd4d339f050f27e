// TestConsole.h — the console as the tests drive it: its program file is a name the test
// chooses, and its dialogs are answered by a scripted service installed for the test's scope.
#pragma once

#include "player/MainForm.h"

#include "winlib/Dialogs.h"

#include <memory>
#include <string>

namespace kelvory::player::test {

// A console whose program file (and so F, N and B) is [programFile].
class TTestConsole final : public TMainForm {
public:
    explicit TTestConsole(std::string programFile) : TMainForm(nullptr), m_programFile(std::move(programFile)) {}

protected:
    std::string ProgramFile() const override { return m_programFile; }

private:
    std::string m_programFile;
};

// Installs a scripted dialog service while it lives and puts the previous service back after.
class TScopedScriptedDialogs {
public:
    TScopedScriptedDialogs() {
        auto service = std::make_unique<winlib::TScriptedDialogService>();
        m_service = service.get();
        m_previous = winlib::SetDialogService(std::move(service));
    }
    TScopedScriptedDialogs(const TScopedScriptedDialogs&) = delete;
    TScopedScriptedDialogs& operator=(const TScopedScriptedDialogs&) = delete;
    ~TScopedScriptedDialogs() { winlib::SetDialogService(std::move(m_previous)); }
    winlib::TScriptedDialogService* operator->() const { return m_service; }

private:
    winlib::TScriptedDialogService* m_service = nullptr;
    std::unique_ptr<winlib::TDialogService> m_previous;
};

} // namespace kelvory::player::test
