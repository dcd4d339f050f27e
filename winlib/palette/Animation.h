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

namespace kelvory::winlib {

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
    QTimer* m_timer; // owned: deleted (later) in the destructor
};

// A control of class [Base] that animates on its own timer: it ticks every TickInterval() ms
// while it is visible, not being read from a form file and WantsTicks(); each tick is Step().
template<class Base>
class TAnimated : public Base {
public:
    using Base::Base;

    bool IsTicking() const { return m_timer.IsTicking(); }
    int RunningInterval() const { return m_timer.RunningInterval(); }
    // One animation step: what each tick of the timer does.
    virtual void Step() = 0;

    void Loaded() override {
        Base::Loaded();
        UpdateTimer();
    }

protected:
    void VisibleChanged() override {
        Base::VisibleChanged();
        UpdateTimer();
    }
    virtual bool WantsTicks() const = 0;
    virtual uint32_t TickInterval() const = 0;
    // Starts or stops the timer after anything WantsTicks or TickInterval read has changed.
    void UpdateTimer() {
        m_timer.Run(this->GetVisible() && !this->HasState(csLoading) && WantsTicks(), TickInterval());
    }

private:
    TAnimationTimer m_timer{[this] { Step(); }};
};

// A graphic control that animates while Active, every Interval ms (0 stops it).
class TAnimatedGraphicControl : public TAnimated<TGraphicControl> {
    WINLIB_OBJECT
public:
    TAnimatedGraphicControl(TComponent* owner, bool active, uint32_t interval);

    bool GetActive() const { return m_active; }
    void SetActive(bool value);
    uint32_t GetInterval() const { return m_interval; }
    void SetInterval(uint32_t value);

protected:
    bool WantsTicks() const override { return m_active && WantsMoreTicks(); }
    // Whether the animation wants ticks apart from being visible and Active.
    virtual bool WantsMoreTicks() const { return true; }
    uint32_t TickInterval() const override { return m_interval; }

private:
    bool m_active;
    uint32_t m_interval;
};

inline QColor QtColor(TColor color) { return QColor(ColorToQRgb(color)); }

} // namespace kelvory::winlib
