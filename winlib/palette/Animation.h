// Animation.h — the one timer each animated palette control owns, and drawing helpers the
// palette's custom-drawn controls share.
// Animations run on a timer of the GUI thread: Qt draws only there, so a control never draws
// from a thread of its own. Each tick is one call of the control's step function, which tests
// call directly instead of waiting for time.
#pragma once

#include "winlib/Colors.h"
#include "winlib/Controls.h"

#include <QColor>

#include <cstdint>
#include <functional>

class QTimer;

namespace winlib {

class TAnimationTimer {
public:
    // Intervals below this are raised to it, so no control can keep the GUI thread busy.
    static constexpr uint32_t MinimumInterval = 10;

    explicit TAnimationTimer(std::function<void()> tick);
    // The tick may free the control that owns this timer; the timer goes after Qt is done with it.
    ~TAnimationTimer();
    TAnimationTimer(const TAnimationTimer&) = delete;
    TAnimationTimer& operator=(const TAnimationTimer&) = delete;

    // Ticks every [interval] ms while [on]; an interval of 0 stops the timer.
    void Run(bool on, uint32_t interval);
    bool IsTicking() const;
    // The interval the timer runs at (0 while stopped).
    int RunningInterval() const;

private:
    QTimer* m_timer;   // owned: deleted (later) in the destructor
};

// A graphic control that animates on its own timer: it ticks while it is visible, Active and
// not being read from a form file, every Interval ms (0 stops it).
class TAnimatedGraphicControl : public TGraphicControl {
    WINLIB_OBJECT
public:
    TAnimatedGraphicControl(TComponent* owner, bool active, uint32_t interval);

    bool GetActive() const { return m_active; }
    void SetActive(bool value);
    uint32_t GetInterval() const { return m_interval; }
    void SetInterval(uint32_t value);
    bool IsTicking() const { return m_timer.IsTicking(); }
    int RunningInterval() const { return m_timer.RunningInterval(); }

    // One animation step: what each tick of the timer does.
    virtual void Step() = 0;

    void Loaded() override;

protected:
    void VisibleChanged() override;
    // Whether the animation wants ticks apart from being visible and Active.
    virtual bool WantsTicks() const { return true; }
    void UpdateTimer();

private:
    bool m_active;
    uint32_t m_interval;
    TAnimationTimer m_timer{[this] { Step(); }};
};

inline QColor QtColor(TColor color) { return QColor(ColorToQRgb(color)); }

}  // namespace winlib
