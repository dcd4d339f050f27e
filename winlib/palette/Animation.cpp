// Animation.cpp — the animated palette controls' timer.
#include "winlib/palette/Animation.h"

#include "winlib/ClassDefinition.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace kelvory::winlib {

TAnimationTimer::TAnimationTimer(std::function<void()> tick) : m_timer(new QTimer) {
    // Qt keeps the slot alive while it runs, so a tick that frees the owner (and this timer)
    // returns into a live closure.
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [tick = std::move(tick)] { CallSafely(tick); });
}

TAnimationTimer::~TAnimationTimer() {
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    m_timer->stop();
    m_timer->deleteLater();
}

void TAnimationTimer::Run(bool on, uint32_t interval) {
    if (!on || interval == 0) {
        m_timer->stop();
        return;
    }
    const int ms = static_cast<int>(std::clamp<uint32_t>(interval, MinimumInterval, INT_MAX));
    if (m_timer->isActive() && m_timer->interval() == ms) return;
    m_timer->start(ms);
}

bool TAnimationTimer::IsTicking() const { return m_timer->isActive(); }

int TAnimationTimer::RunningInterval() const { return m_timer->isActive() ? m_timer->interval() : 0; }

// ==== TAnimatedGraphicControl =====================================================================

WINLIB_DEFINE_ABSTRACT_CLASS(TAnimatedGraphicControl, TGraphicControl, nullptr)

TAnimatedGraphicControl::TAnimatedGraphicControl(TComponent* owner, bool active, uint32_t interval)
    : TAnimated<TGraphicControl>(owner), m_active(active), m_interval(interval) {
    // NOTE: the derived class's state is not there yet; it calls UpdateTimer at the end of its
    // own constructor.
}

void TAnimatedGraphicControl::SetActive(bool value) {
    m_active = value;
    UpdateTimer();
}

void TAnimatedGraphicControl::SetInterval(uint32_t value) {
    m_interval = value;
    UpdateTimer();
}

} // namespace kelvory::winlib
