// ConsoleFixture.h — a console for each test, in a temporary folder, with scripted dialogs; the
// script is typed into the editor and run as F9 runs it, and the output pane read back.
#pragma once

#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvory::player::test {

class TConsoleFixture : public testing::Test {
protected:
    void SetUp() override {
        winlib::test::EnsureApplication();
        console = new TTestConsole(folder / "prog");
    }
    void TearDown() override {
        delete console;
        winlib::Application().ResetTerminated();
    }

    // The lines of the output pane.
    std::vector<std::string> Output() const {
        std::vector<std::string> lines;
        winlib::TStrings* l = console->Memo2->GetLines();
        for (int32_t i = 0; i < l->GetCount(); ++i) lines.push_back(l->Get(i));
        return lines;
    }
    // Runs [script] as the console's script; the output pane afterwards.
    std::vector<std::string> Run(const std::string& script) {
        console->Memo1->SetText(script);
        console->Compile1Click(console);
        return Output();
    }

    TTempFolder folder;
    TScopedScriptedDialogs dialogs;
    TTestConsole* console = nullptr;
};

} // namespace kelvory::player::test
