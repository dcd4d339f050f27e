// EnvironmentFixture.h — the whole environment for each test, created as the program creates it:
// dialogs are answered by the scripted service, and the environment's folder F is a temporary
// folder holding stand-in runtime builds and newform.bin.
#pragma once

#include "WidgetTestSupport.h"

#include "designer/DsnPanel.h"
#include "ide/AboutBox.h"
#include "ide/DesignForm.h"
#include "ide/EasterEgg.h"
#include "ide/Environment.h"
#include "ide/ExeBuilder.h"
#include "ide/Inspector.h"
#include "ide/MainWindow.h"
#include "ide/ScriptWindow.h"
#include "ide/Splash.h"
#include "ide/Startup.h"

#include "winlib/Dialogs.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kelvory::ide::test {

// Returns the file's bytes unchanged; a file that cannot be opened reads as an empty string, which
// the tests compare against on purpose.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Truncates or creates the file, then sets its mode; the default is owner read and write, so
// callers pass owner_all for anything Write EXE must copy as an executable.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::permissions(path, perms);
}

class EnvironmentFixture : public testing::Test {
protected:
    // The folder name joins the process id and the test's name, so concurrent test processes and
    // tests never share a folder, and remove_all clears what an earlier aborted run left.
    void SetUp() override {
        namespace fs = std::filesystem;
        winlib::test::EnsureApplication();
        folder = fs::temp_directory_path() / ("kelvory-ide-" + std::to_string(::getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto exec = fs::perms::owner_all;
        for (const char* build : {"classic", "modern", "legacy"})
            WriteFile(folder / build, std::string("#!runtime ") + build + "\n", exec);
        // A single zero byte is the empty design that New loads; tests compare saved empty forms
        // against this same one-byte string.
        WriteFile(folder / "newform.bin", std::string(1, '\0'));
        SetEnvironmentFolder(folder.string());
        auto service = std::make_unique<winlib::TScriptedDialogService>();
        // The raw pointer is kept before ownership moves to the dialog layer; it stays valid until
        // TearDown hands the previous service back.
        dialogs = service.get();
        previous = winlib::SetDialogService(std::move(service));
        // The application object outlives each test, so a terminated flag set by an earlier test
        // (the easter egg ends the program) is cleared before the environment is made.
        winlib::Application().ResetTerminated();
        w = CreateEnvironment(winlib::Application());
    }
    // The ten windows are deleted before the earlier dialog service returns, and the folder goes
    // last, after the environment folder setting is cleared.
    void TearDown() override {
        using winlib::TCustomForm;
        for (TCustomForm* form : {static_cast<TCustomForm*>(w.Script), static_cast<TCustomForm*>(w.Inspector),
                                  static_cast<TCustomForm*>(w.ExeBuilder), static_cast<TCustomForm*>(w.EmptyInspector),
                                  static_cast<TCustomForm*>(w.Splash), static_cast<TCustomForm*>(w.EasterEgg),
                                  static_cast<TCustomForm*>(w.StringEditor), static_cast<TCustomForm*>(w.About),
                                  static_cast<TCustomForm*>(w.Design), static_cast<TCustomForm*>(w.Main)})
            delete form;
        winlib::SetDialogService(std::move(previous));
        SetEnvironmentFolder("");
        SetBeepHook(nullptr);
        std::filesystem::remove_all(folder);
    }
    // New without the splash: what the main window's showing does once the splash closed.
    void StartNew() {
        // The answer is queued first because Show opens the splash modally and would otherwise
        // wait for it.
        dialogs->Answer("modal 1"); // the splash
        w.Main->Show();
        w.Main->New1Click(nullptr);
    }
    // Chooses the palette's TButton and draws a new button from [from] to [to] on the design
    // surface; it is named [name] (Button<n>).
    winlib::TButton* DropButton(QPoint from, QPoint to, const char* name) {
        // The first palette button is the TButton tool; press, move and release draw its
        // rectangle.
        w.Main->DsnButtons[0]->Click();
        QWidget& stage = *w.Design->DsnStage1->Widget();
        winlib::test::SendMouse(stage, QEvent::MouseButtonPress, from);
        winlib::test::SendMouse(stage, QEvent::MouseMove, to);
        winlib::test::SendMouse(stage, QEvent::MouseButtonRelease, to);
        // Null when no component has that name or it is not a button.
        return dynamic_cast<winlib::TButton*>(w.Design->FindComponent(name));
    }
    std::vector<std::string> Texts(const char* kind) const {
        // Texts of the given dialog kind, in the order they were shown.
        std::vector<std::string> texts;
        for (const winlib::TDialogRecord& r : dialogs->Transcript())
            if (r.Kind == kind) texts.push_back(r.Text);
        return texts;
    }

    std::filesystem::path folder;
    winlib::TScriptedDialogService* dialogs = nullptr;
    std::unique_ptr<winlib::TDialogService> previous;
    TEnvironmentWindows w;
};

} // namespace kelvory::ide::test
