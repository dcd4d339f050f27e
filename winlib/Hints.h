// Hints.h — when a control's hint shows and when it goes.
// The mouse coming onto a control that shows a hint starts a pause: the application's HintPause,
// or HintShortPause when it comes from another control whose hint is showing. When the pause is
// over the hint shows beside the mouse on the application's HintColor, and HintHidePause later it
// goes. The scheduler keeps the next step and its delay as plain values and one Qt timer carries
// them out through Step, so what is scheduled can be read without waiting on the clock.
#pragma once

#include "winlib/Forward.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class QWidget;

namespace kelvory::winlib {

class THintScheduler {
public:
    enum class TStep : uint8_t { None, Show, Hide };

    THintScheduler();
    ~THintScheduler();
    THintScheduler(const THintScheduler&) = delete;
    THintScheduler& operator=(const THintScheduler&) = delete;

    // The mouse is over [control] at the screen point [global]; null, or a control that shows no
    // hint, is a place without one. Moving on within the same control changes nothing.
    void MouseOver(TControl* control, QPoint global);
    // The hint goes at once and nothing is pending (a click, the mouse leaving, CancelHint).
    void Cancel();
    // Carries out the pending step; the timer calls it once the delay is over.
    void Step();
    // The application's hint colour changed: a shown hint takes it.
    void ColorChanged();

    TStep PendingStep() const { return m_step; }
    // The delay of the pending step in milliseconds.
    int32_t PendingDelay() const { return m_delay; }
    // The control whose hint is pending or showing; null when none (or it was freed).
    TControl* HintControl() const;
    // The window showing the hint, null while none shows.
    const QWidget* HintWindow() const;

private:
    void Schedule(TStep step, int32_t delay);
    void ShowWindow();
    void HideWindow();

    TControl* m_control = nullptr; // observes; valid while m_alive holds
    std::weak_ptr<const char> m_alive;
    QPoint m_at;
    TStep m_step = TStep::None;
    int32_t m_delay = 0;
    std::unique_ptr<QTimer> m_timer; // made on first use
    std::unique_ptr<QLabel> m_window; // made on first show
};

} // namespace kelvory::winlib
