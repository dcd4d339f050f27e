// SwitchAndDice.h — two small controls that take the focus and keys: an on/off switch and a die.
#pragma once

#include "winlib/palette/Animation.h"

#include <cstdint>
#include <random>

namespace kelvory::winlib {

// A switch drawn as a slot with a knob at its left (off) or right (on) end, its caption beside
// it. A click or the Space key turns it over and fires OnOn or OnOff, then OnClick.
class TJvSwitch : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TJvSwitch(TComponent* owner);

    bool GetStateOn() const { return m_stateOn; }
    // Setting the state fires no event.
    void SetStateOn(bool value);
    // Turns the switch over, as a click does.
    void Toggle();
    void Click() override;
    void PaintControl(QPainter& painter) override;

    TNotifyEvent OnOn;
    TNotifyEvent OnOff;

protected:
    bool KeyPress(char& key) override;
    void DoEnter() override;
    void DoExit() override;

private:
    bool m_stateOn = false;
};

// A die showing Value (1..6) as pips. While Rotate is on it rolls on every tick of its timer;
// each roll picks 1..6 from the die's own generator (tests seed it) and fires OnChange. With
// ShowFocus it draws a focus frame while it has the focus.
class TJvDice : public TAnimated<TCustomControl> {
    WINLIB_OBJECT
public:
    explicit TJvDice(TComponent* owner);

    int32_t GetValue() const { return m_value; }
    // Values outside 1..6 are brought to the nearer end.
    void SetValue(int32_t value);
    bool GetRotate() const { return m_rotate; }
    void SetRotate(bool value);
    bool GetShowFocus() const { return m_showFocus; }
    void SetShowFocus(bool value);
    uint32_t GetInterval() const { return m_interval; }
    void SetInterval(uint32_t value);
    void Seed(uint32_t seed) { m_random.seed(seed); }
    // Picks a new value.
    void Roll();
    // What each tick does while Rotate is on.
    void Step() override { Roll(); }
    // The centres of the pips of [value] on a face [size] pixels wide, in face coordinates.
    static std::vector<QPoint> PipCentres(int32_t value, int32_t size);
    void PaintControl(QPainter& painter) override;

    TNotifyEvent OnChange;

protected:
    bool WantsTicks() const override { return m_rotate; }
    uint32_t TickInterval() const override { return m_interval; }
    void DoEnter() override;
    void DoExit() override;

private:
    int32_t m_value = 1;
    bool m_rotate = false;
    bool m_showFocus = true;
    uint32_t m_interval = 60;
    std::minstd_rand m_random;
};

} // namespace kelvory::winlib
