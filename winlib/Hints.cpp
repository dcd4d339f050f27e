// Hints.cpp — the hint pause, the hint window and its hiding.
#include "winlib/Hints.h"

#include "winlib/Colors.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"

#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <algorithm>

namespace kelvory::winlib {

THintScheduler::THintScheduler() = default;
THintScheduler::~THintScheduler() = default;

// m_control is handed out only while the life token the control gave has not expired, so a
// destroyed control reads as null here rather than as a dangling pointer; Step relies on this to
// drop a Show whose control died during the pause.
TControl* THintScheduler::HintControl() const { return m_alive.expired() ? nullptr : m_control; }

const QWidget* THintScheduler::HintWindow() const {
    // The label exists from its first show on and is only hidden afterwards, so visibility, not
    // existence, decides whether a hint is showing.
    return m_window && m_window->isVisible() ? static_cast<const QWidget*>(m_window.get()) : nullptr;
}

void THintScheduler::MouseOver(TControl* control, QPoint global) {
    const TApplication& app = Application();
    // A control whose hint would not show (hints off in the application, the control hiding its
    // hint, or an empty hint text) is handled exactly like null.
    if (control && (!app.GetShowHint() || !control->HintShown() || control->GetHint().empty())) control = nullptr;
    // Returning before any hiding or scheduling keeps the running pause or shown hint untouched;
    // it also means a hint hidden by its Hide step stays hidden while the mouse remains on that
    // control.
    if (control && control == HintControl()) return; // still on the same control: its pause runs on
    // Read before HideWindow, which would make it false.
    const bool wasShowing = HintWindow() != nullptr;
    HideWindow();
    m_control = control;
    // The token lets later reads of m_control tell whether the control still lives.
    m_alive = control ? control->LifeToken() : std::weak_ptr<const char>();
    m_at = global;
    if (!control) {
        Schedule(TStep::None, 0);
        return;
    }
    // From one hint straight to the next: the short pause.
    Schedule(TStep::Show, wasShowing ? app.GetHintShortPause() : app.GetHintPause());
}

void THintScheduler::Cancel() {
    HideWindow();
    m_control = nullptr;
    m_alive.reset();
    Schedule(TStep::None, 0);
}

void THintScheduler::Step() {
    // The step is copied first because Schedule(None) overwrites m_step and stops the timer, so
    // each scheduled step runs once even if Step is called directly.
    const TStep step = m_step;
    Schedule(TStep::None, 0);
    if (step == TStep::Show) {
        if (!HintControl()) return; // freed during the pause
        ShowWindow();
        // This Hide is replaced by whatever a later MouseOver or Cancel schedules.
        Schedule(TStep::Hide, Application().GetHintHidePause());
    } else if (step == TStep::Hide) {
        // The control stays the hint's control: the hint shows again only once the mouse has
        // been somewhere else.
        HideWindow();
    }
}

void THintScheduler::ColorChanged() {
    if (!m_window) return;
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, QColor(ColorToQRgb(Application().GetHintColor())));
    palette.setColor(QPalette::WindowText, QColor(ColorToQRgb(clInfoText)));
    m_window->setPalette(palette);
}

void THintScheduler::Schedule(TStep step, int32_t delay) {
    m_step = step;
    // None always carries delay 0, and a negative delay becomes 0: Schedule(Show, -5) starts the
    // timer with 0.
    m_delay = step == TStep::None ? 0 : std::max(delay, 0);
    if (!m_timer) {
        // No timer is made just to stop it.
        if (step == TStep::None) return;
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        // The timer is the connection's context and is owned by the scheduler, so the lambda's
        // this never outlives it; exceptions from Step go to HandleCurrentException instead of
        // through Qt's event loop.
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            try {
                Step();
            } catch (...) {
                HandleCurrentException();
            }
        });
    }
    if (step == TStep::None)
        m_timer->stop();
    else
        m_timer->start(m_delay);
}

void THintScheduler::ShowWindow() {
    if (!m_window) {
        // Without a parent the label is its own tool-tip window; the unique_ptr owns it.
        m_window = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_window->setAutoFillBackground(true);
        m_window->setFrameShape(QFrame::Box);
        m_window->setMargin(2);
    }
    // Colours are applied on every show, so a HintColor change made while no hint showed is picked
    // up here.
    ColorChanged();
    // Reached only from Step after HintControl confirmed the control lives.
    m_window->setText(ToQString(m_control->GetHint()));
    m_window->adjustSize();
    // m_at is the point recorded when the mouse came onto the control; moving within the control
    // does not update it.
    m_window->move(m_at + QPoint(0, 20)); // below the mouse cursor
    m_window->show();
}

void THintScheduler::HideWindow() {
    if (m_window) m_window->hide();
}

} // namespace kelvory::winlib
