// Clock.h — a digital clock.
#pragma once

#include "winlib/palette/Animation.h"

#include <QTime>

#include <functional>
#include <string>

namespace kelvory::winlib {

// Shows the time as "HH:MM:SS" (or "HH:MM" without ShowSeconds), read every second from its
// time source: the system clock unless one is set (tests set their own).
class TJvxClock : public TAnimated<TCustomControl> {
    WINLIB_OBJECT
public:
    using TTimeSource = std::function<QTime()>;

    explicit TJvxClock(TComponent* owner);

    bool GetShowSeconds() const { return m_showSeconds; }
    void SetShowSeconds(bool value);
    // An empty source goes back to the system clock.
    void SetTimeSource(TTimeSource source);
    // The text shown now.
    const std::string& DisplayText() const { return m_display; }
    // Reads the time again (what each tick of the one-second timer does).
    void Step() override;
    void PaintControl(QPainter& painter) override;

protected:
    bool WantsTicks() const override { return true; }
    uint32_t TickInterval() const override { return 1000; }

private:
    bool m_showSeconds = true;
    TTimeSource m_source;
    std::string m_display;
};

} // namespace kelvory::winlib
