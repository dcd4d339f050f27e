// MessageBoxKeysTest.cpp — the Qt message boxes end with Escape and with the window's close
// button, answering what the button set gives for them. These run real Qt boxes (offscreen).
#include "winlib/Dialogs.h"
#include "winlib/Forms.h"
#include "winlib/Looks.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace kelvory::winlib {
namespace {

// Ends the box once it is up with [end], and returns what the box answered.
int Answer(const std::function<int()>& show, const std::function<void(QWidget& box)>& end) {
    // Set only inside the poll, so if it is still false after show() returns, the box was never
    // seen as the active modal widget.
    bool ended = false;
    std::function<void()> poll;
    // The lambda captures itself by reference so it can re-arm. show() runs the box's own modal
    // event loop, and these timers fire inside it. Until the box is the active modal widget, the
    // poll tries again a millisecond later.
    poll = [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ended = true;
            end(*box);
            return;
        }
        QTimer::singleShot(1, poll);
    };
    // The first poll is queued before show() is called, because show() does not return until the
    // box has ended.
    QTimer::singleShot(0, poll);
    const int answer = show();
    EXPECT_TRUE(ended);
    return answer;
}

void PressEscape(QWidget& box) { test::SendKey(box, Qt::Key_Escape); }
void CloseWindow(QWidget& box) { box.close(); }

TEST(MessageBoxKeys, EscapeAndCloseGiveTheSetsCancelAnswer) {
    test::EnsureApplication();
    struct Row {
        const char* name;
        uint32_t flags;
        int expected;
    };
    // A set with a Cancel button answers Cancel both ways. A set without one answers with one of
    // its own buttons: OK alone gives IDOK, Abort/Retry/Ignore gives IDABORT, and Yes/No gives
    // IDNO.
    const Row rows[] = {
        {"OK", MB_OK, IDOK},
        {"OK/Cancel", MB_OKCANCEL, IDCANCEL},
        {"Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, IDABORT},
        {"Yes/No/Cancel", MB_YESNOCANCEL, IDCANCEL},
        {"Yes/No", MB_YESNO, IDNO},
        {"Retry/Cancel", MB_RETRYCANCEL, IDCANCEL},
    };
    TQtDialogService service;
    for (const Row& row : rows) {
        // Every row runs twice, once ended by Escape and once by closing the window, and both runs
        // must give the row's answer.
        for (const auto& [how, end] : {std::pair{"Escape", &PressEscape}, std::pair{"close button", &CloseWindow}}) {
            SCOPED_TRACE(std::string(row.name) + " by " + how);
            EXPECT_EQ(Answer([&] { return service.MessageBox("Text", "Caption", row.flags); }, end), row.expected);
        }
    }
}

TEST(MessageBoxKeys, MessageDialogsEndTheSameWay) {
    test::EnsureApplication();
    struct Row {
        const char* name;
        TMsgDlgButtons buttons;
        int expected;
    };
    // MessageDlg keeps the same rule in its own result codes: Yes/No ends as mrNo, a set with
    // Cancel ends as mrCancel, and OK alone ends as mrOk.
    const Row rows[] = {
        {"Yes/No", mbYes | mbNo, mrNo},
        {"Yes/No/Cancel", mbYes | mbNo | mbCancel, mrCancel},
        {"Abort/Retry/Ignore", mbAbort | mbRetry | mbIgnore, mrAbort},
        {"OK", mbOK, mrOk},
    };
    TQtDialogService service;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            Answer([&] { return service.MessageDlg("Text", TMsgDlgType::mtConfirmation, row.buttons); }, PressEscape),
            row.expected);
    }
}

// A box opens over the active form, and takes the look of the windows made now.
TEST(MessageBoxKeys, ABoxOpensOverTheActiveFormInTheProcesssLook) {
    test::EnsureApplication();
    const TLook saved = CurrentLook();
    // The look is set before the box is made, since the box is expected to take the look current
    // at that moment.
    SetLook(TLook::Old);
    TForm form(nullptr);
    form.Show();
    form.Widget()->activateWindow();
    // The box is expected to sit over the active window, so the test waits until the form really
    // is active before it shows the box.
    ASSERT_TRUE(test::ProcessUntil([&] { return QApplication::activeWindow() == form.Widget(); }));
    QWidget* parent = nullptr;
    QStyle* style = nullptr;
    TQtDialogService service;
    // Parent and style are read inside the end callback, while the box still exists, and only then
    // does Escape end it.
    Answer([&] { return service.MessageBox("Text", "Caption", MB_OKCANCEL); },
           [&](QWidget& box) {
               parent = box.parentWidget();
               style = box.style();
               PressEscape(box);
           });
    // The saved look is put back before the checks, so the tests that follow see the look this
    // test found.
    SetLook(saved);
    EXPECT_EQ(parent, form.Widget());
    EXPECT_EQ(style, StyleForLook(TLook::Old));
}

} // namespace
} // namespace kelvory::winlib
