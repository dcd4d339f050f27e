// NonVisual.h — components without a window: the timer, and the themed-controls marker of form files.
#pragma once

#include "winlib/Component.h"
#include "winlib/Event.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace kelvory::winlib {

class TTimer : public TComponent {
    WINLIB_OBJECT
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value);
    uint32_t GetInterval() const { return m_interval; }
    void SetInterval(uint32_t value);
    // Whether the timer is ticking now (enabled, with an interval, not being read or designed).
    bool IsTicking() const;

    TNotifyEvent OnTimer;

    void Loaded() override;

private:
    void Update();

    QTimer* m_timer; // owned: deleted (later) in ~TTimer
    bool m_enabled = true;
    uint32_t m_interval = 1000;
};

// Stands in form files for the component that asked for themed controls. It does nothing here:
// a program's look is chosen once for the whole process (see Looks.h).
class TXPManifest : public TComponent {
    WINLIB_OBJECT
public:
    explicit TXPManifest(TComponent* owner) : TComponent(owner) {}
};

} // namespace kelvory::winlib
