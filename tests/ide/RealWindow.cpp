// RealWindow.cpp — the script window as a real window on an X server (run under xvfb-run with
// QT_QPA_PLATFORM=xcb): keys typed through the X server with xdotool, Run chosen from the menu
// bar with the mouse, the output pane checked. Screenshots of the highlighted text, the
// completion list and an error with its caret go to the folder KELVORY_SHOTS names (test
// artefacts, looked at by people; nothing compares them).
#include "ide/ScriptWindow.h"

#include "WidgetTestSupport.h"

#include "winlib/Dialogs.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libxcb\nleak:libX11\n";
}

namespace kelvory::ide {
namespace {

using namespace winlib;
using Lines = std::vector<std::string>;

// Runs xdotool with [arguments] and handles events until it has finished.
bool XDoTool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForStarted(5000)) return false;
    winlib::test::ProcessUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
    // Let the server's events reach the window.
    winlib::test::ProcessUntil([] { return false; }, std::chrono::milliseconds(200));
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool MouseClick(QPoint global) {
    return XDoTool({"mousemove", QString::number(global.x()), QString::number(global.y())}) && XDoTool({"click", "1"});
}

QAction* ActionOf(const QWidget& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text().remove('&') == text) return action;
    return nullptr;
}

void Shot(const char* name) {
    const char* folder = std::getenv("KELVORY_SHOTS");
    if (!folder) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPixmap shot = screen->grabWindow(0);
    EXPECT_TRUE(shot.save(QString::fromUtf8(folder) + "/" + name + ".png")) << name;
}

Lines Output(const TForm9& window) {
    Lines lines;
    TStrings* l = window.Memo2->GetLines();
    for (int32_t i = 0; i < l->GetCount(); ++i) lines.push_back(l->Get(i));
    return lines;
}

TEST(RealWindow, TypedScriptRunsFromTheMenu) {
    winlib::test::EnsureApplication();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server (xvfb-run)";
    winlib::SetDialogService(std::make_unique<TScriptedDialogService>());
    TForm9 window(nullptr);
    window.SetBounds(20, 20, 537, 428);
    window.New1->Click();
    window.Show();
    QWidget* top = window.Widget();
    ASSERT_TRUE(winlib::test::ProcessUntil([top] { return top->isVisible() && top->windowHandle()->isExposed(); }));
    QWidget* editor = window.Memo1->Widget();
    // Without a window manager the keyboard follows the pointer: point at the editor.
    ASSERT_TRUE(MouseClick(editor->mapToGlobal(editor->rect().center())));
    window.Memo1->SetFocus();

    // Line by line: xdotool types a line feed as a key that no editor takes for Return.
    const QStringList typed = {"application Typed;",
                               "// greeting",
                               "var n: Integer;",
                               "start",
                               "  n := 40 + 2;",
                               "  print('typed ' + IntToStr(n));",
                               "stop."};
    for (const QString& line : typed) {
        ASSERT_TRUE(XDoTool({"type", "--delay", "10", line}));
        if (&line != &typed.back()) {
            ASSERT_TRUE(XDoTool({"key", "Return"}));
        }
    }
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return window.Memo1->GetText().find("stop.") != std::string::npos; }));
    Shot("script-window-highlighted");
    // The editor holds what was typed (an indenting editor may add blanks after a line break).
    EXPECT_NE(window.Memo1->GetText().find("print('typed ' + IntToStr(n));"), std::string::npos);

    // Project > Run, with the mouse.
    auto* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* project = ActionOf(*bar, "Project");
    ASSERT_NE(project, nullptr);
    ASSERT_TRUE(MouseClick(bar->mapToGlobal(bar->actionGeometry(project).center())));
    ASSERT_TRUE(winlib::test::ProcessUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* run = ActionOf(*menu, "Run");
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(MouseClick(menu->mapToGlobal(menu->actionGeometry(run).center())));
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return Output(window).size() >= 7; }));
    const std::string stars = "********************";
    EXPECT_EQ(Output(window),
              (Lines{"Compiling", stars, "Compiled succesfully", stars, "typed 42", stars, "Succesfully executed"}));

    // The completion list, opened by its key.
    ASSERT_TRUE(MouseClick(editor->mapToGlobal(editor->rect().center())));
    ASSERT_TRUE(XDoTool({"key", "ctrl+End", "Return", "ctrl+space"}));
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return window.Memo1->IsCompletionShown(); }));
    Shot("script-window-completion");
    ASSERT_TRUE(XDoTool({"key", "Escape"}));

    // A run-time error: the caret at the failing statement.
    const std::string failing = "application Fails;\nvar a: Integer;\nstart\n  print('before');\n  a := a div 0;\n"
                                "  print('after');\nstop.";
    window.Memo1->SetText(failing);
    window.Run1->Click();
    EXPECT_EQ(Output(window).back().substr(0, 18), "divide by Zero at ");
    EXPECT_EQ(window.Memo1->GetSelStart(), int32_t(failing.find("a := a div")));
    window.Memo1->SetFocus();
    winlib::test::ProcessUntil([] { return false; }, std::chrono::milliseconds(300));
    Shot("script-window-error-caret");
}

} // namespace
} // namespace kelvory::ide
