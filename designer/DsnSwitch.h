// DsnSwitch.h — the design switch: a speed button that turns its controller's design mode on
// (down) and off (up).
#pragma once

#include "designer/DsnRegister.h"

#include "winlib/controls/Buttons.h"

#include <string>

namespace kelvory::designer {

class TDsnSwitch : public winlib::TSpeedButton {
    WINLIB_OBJECT
public:
    explicit TDsnSwitch(winlib::TComponent* owner);
    ~TDsnSwitch() override;

    TDsnRegister* GetDsnRegister() const { return m_register; }
    void SetDsnRegister(TDsnRegister* value);
    bool GetDsnMessageFlg() const { return m_messageFlg; }
    void SetDsnMessageFlg(bool value) { m_messageFlg = value; }
    const std::string& GetDsnMessage() const { return m_message; }
    void SetDsnMessage(const std::string& value) { m_message = value; }

    // Switches design mode on unless the switch is down and the controller is designing already;
    // a switch left down by a failed load therefore still switches design mode back on.
    void DesignOn();
    // Switches design mode off unless the switch is up and the controller is not designing.
    void DesignOff();

    // Group 2302, and the switch may be up, whatever the form stored.
    void Loaded() override;
    // The speed-button toggle, then the design-mode switch, then OnClick.
    void Click() override;
    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

private:
    // What a click does once the button shows its new state.
    void Switched();

    TDsnRegister* m_register = nullptr;
    bool m_messageFlg = false;
    std::string m_message = "Now, Starting Design";
};

} // namespace kelvory::designer
