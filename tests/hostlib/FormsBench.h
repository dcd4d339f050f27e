// FormsBench.h — the script bench of the Forms and ExtCtrls units: the console's host units in
// its order, with a form bound as Self and the application as Application (both protected, as
// the console's are), and the dialog service answered by a script of answers.
#pragma once

#include "ScriptHost.h"

#include "compiler/ClassImporter.h"
#include "vm/ClassRuntime.h"
#include "winlib/Dialogs.h"
#include "winlib/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvory::hostlib::test {

class TFormsBench {
public:
    TFormsBench();
    ~TFormsBench();
    TFormsBench(const TFormsBench&) = delete;
    TFormsBench& operator=(const TFormsBench&) = delete;

    // Runs [text]; with [keep] the executor stays after the run, [later] receiving its later lines.
    std::vector<std::string> Run(std::string_view text, std::unique_ptr<vm::TQuorExec>* keep = nullptr,
                                 std::vector<std::string>* later = nullptr);

    winlib::TForm& Form() { return *m_form; }
    winlib::TScriptedDialogService& Dialogs() { return *m_dialogs; }
    vm::TQuorRuntimeClassImporter& Runtime() { return m_runtime; }

private:
    bool m_ready; // the QApplication exists
    vm::TQuorRuntimeClassImporter m_runtime;
    std::unique_ptr<winlib::TForm> m_form;
    winlib::TScriptedDialogService* m_dialogs;
    std::unique_ptr<winlib::TDialogService> m_previousDialogs;
};

} // namespace kelvory::hostlib::test
