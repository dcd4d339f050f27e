// ScriptWindowFixture.h — a script window for each test, in a temporary environment folder, with
// scripted dialogs; the script is typed into the editor and run as Run runs it.
#pragma once

#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "ide/ScriptWindow.h"

#include "winlib/Forms.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace kelvory::ide::test {

using Lines = std::vector<std::string>;

inline const std::string Stars = "********************";

class ScriptWindowFixture : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        winlib::Application(); // as in the program: errors reaching an event entry point go to its handler
        newStyleControls = winlib::NewStyleControls();
        window = new TForm9(nullptr);
        window->SetEnvironmentFolder(folder.Path() + "/");
    }
    void TearDown() override {
        delete window;
        winlib::Application().ResetTerminated();
        winlib::SetNewStyleControls(newStyleControls);
    }

    Lines Output() const {
        Lines lines;
        winlib::TStrings* l = window->Memo2->GetLines();
        for (int32_t i = 0; i < l->GetCount(); ++i) lines.push_back(l->Get(i));
        return lines;
    }
    Lines Run(const std::string& script) {
        window->Memo1->SetText(script);
        window->Run1Click(window->Run1);
        return Output();
    }
    // Runs [action] once the run's message pumping handles its first events.
    static void AtFirstPump(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }
    void PressCtrlF2() { winlib::test::SendKey(*window->Widget(), Qt::Key_F2, Qt::ControlModifier); }

    player::test::TTempFolder folder;
    player::test::TScopedScriptedDialogs dialogs;
    TForm9* window = nullptr;
    bool newStyleControls = true;
};

// The lines of a successful run around the script's own.
inline Lines Succeeded(const Lines& printed) {
    Lines lines{"Compiling", Stars, "Compiled succesfully", Stars};
    lines.insert(lines.end(), printed.begin(), printed.end());
    lines.push_back(Stars);
    lines.push_back("Succesfully executed");
    return lines;
}

} // namespace kelvory::ide::test
