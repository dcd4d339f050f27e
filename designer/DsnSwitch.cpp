// DsnSwitch.cpp — the design switch.
#include "designer/DsnSwitch.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"

namespace kelvory::designer {

using namespace winlib;

// The controller, the flag and the text of the message shown when design mode is switched on.
WINLIB_DEFINE_CLASS(TDsnSwitch, TSpeedButton, [](TClassMembers& m) {
    m.Add(Prop("DsnRegister", &TDsnSwitch::GetDsnRegister, &TDsnSwitch::SetDsnRegister));
    m.Add(Prop("DsnMessageFlg", &TDsnSwitch::GetDsnMessageFlg, &TDsnSwitch::SetDsnMessageFlg));
    m.Add(Prop("DsnMessage", &TDsnSwitch::GetDsnMessage, &TDsnSwitch::SetDsnMessage));
})

TDsnSwitch::TDsnSwitch(TComponent* owner) : TSpeedButton(owner) {
    // Giving the switch a group with AllowAllUp set lets a click toggle it up as well as down.
    SetGroupIndex(SwitchGroup);
    SetAllowAllUp(true);
}

TDsnSwitch::~TDsnSwitch() {
    if (m_register) m_register->RemoveFreeNotification(this);
}

// WatchComponent puts [value] into m_register.
void TDsnSwitch::SetDsnRegister(TDsnRegister* value) { WatchComponent(*this, m_register, value); }

void TDsnSwitch::Loaded() {
    TSpeedButton::Loaded();
    SetGroupIndex(SwitchGroup);
    SetAllowAllUp(true);
}

void TDsnSwitch::Click() {
    // With AllowAllUp set, a grouped switch flips. Without it, a click only pushes it down.
    if (GetGroupIndex() != 0) SetDown(GetAllowAllUp() ? !GetDown() : true);
    Switched();
}

void TDsnSwitch::Switched() {
    // ShowMessage and SetDesigning can run handlers that destroy this switch. The expired token
    // then stops any further use of members.
    const std::weak_ptr<const char> alive = LifeToken();
    // The message comes before any hook is made.
    if (GetDown() && m_messageFlg) ShowMessage(m_message);
    if (alive.expired()) return;
    if (m_register) m_register->SetDesigning(GetDown());
    if (alive.expired()) return;
    TGraphicControl::Click();
}

void TDsnSwitch::DesignOn() {
    // The switch does nothing only when both button and controller already show design mode. A
    // missing controller counts as agreeing.
    if (GetDown() && (!m_register || m_register->GetDesigning())) return;
    SetDown(true);
    Switched();
}

void TDsnSwitch::DesignOff() {
    if (!GetDown() && (!m_register || !m_register->GetDesigning())) return;
    SetDown(false);
    Switched();
}

void TDsnSwitch::Notification(TComponent* component, TOperation operation) {
    TSpeedButton::Notification(component, operation);
    // A destroyed controller is forgotten, so the switch never calls a freed one.
    if (operation == TOperation::opRemove && component == m_register) m_register = nullptr;
}

} // namespace kelvory::designer
