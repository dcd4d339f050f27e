// WidgetTestSupport.h — the one QApplication of the window-library tests, and synthetic input.
// Widgets need a QApplication; it is made on first use and kept until the process ends. Input is
// sent through QApplication::sendEvent, so it takes the same road as a real event of that widget.
// A Qt warning about painting fails the test during which it was printed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <chrono>
#include <functional>

namespace kelvory::winlib::test {

inline QtMessageHandler& PreviousMessageHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

// A painter on a device that is not being painted, or a paint engine asked for outside a paint
// event, is a fault of ours even though Qt only warns.
inline void FailOnPaintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("QPainter")) || message.startsWith(QLatin1String("QWidget::paintEngine")) ||
         message.startsWith(QLatin1String("QWidget::repaint"))))
        ADD_FAILURE() << "Qt warning while painting: " << message.toStdString();
    if (QtMessageHandler previous = PreviousMessageHandler()) previous(type, context, message);
}

inline QApplication& EnsureApplication() {
    static QApplication* app = [] {
        PreviousMessageHandler() = qInstallMessageHandler(FailOnPaintWarnings);
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        static int argc = 1;
        static char name[] = "winlib_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Qt::MouseButtons buttons = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
                                   ? button
                                   : (type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::NoButton);
    const QPointF local(pos);
    const QPointF global(widget.mapToGlobal(pos));
    QMouseEvent event(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      modifiers);
    QApplication::sendEvent(&widget, &event);
}

inline void Click(QWidget& widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendMouse(widget, QEvent::MouseButtonPress, pos, button, modifiers);
    SendMouse(widget, QEvent::MouseButtonRelease, pos, button, modifiers);
}

inline void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
}

// Processes events until [condition] holds or [limit] has passed; the condition's last value.
inline bool ProcessUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace kelvory::winlib::test
