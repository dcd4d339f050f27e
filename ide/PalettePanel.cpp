// PalettePanel.cpp — the main window's palette.
#include "ide/PalettePanel.h"

#include "winlib/ClassDefinition.h"

namespace kelvory::ide {

using namespace winlib;

WINLIB_DEFINE_CLASS(TPalettePanel, designer::TCustomCmpPlt, nullptr)

void TPalettePanel::AddButton(TSpeedButton* button, TComponent* prototype) {
    // Adding a button that is already registered replaces its prototype. Both objects ask to be
    // told when they are freed, so that Notification can drop the pointers this panel keeps to
    // them.
    m_prototypes[button] = prototype;
    if (prototype) prototype->FreeNotification(this);
    button->FreeNotification(this);
    // Outside design mode a click chooses nothing. While designing, a button left down chooses its
    // prototype and a button released chooses none. A button that has lost its prototype also
    // chooses none, through PrototypeOf.
    button->OnClick = [this, button](TObject*) {
        if (!m_designing) return;
        m_template = button->GetDown() ? PrototypeOf(button) : nullptr;
    };
}

TComponent* TPalettePanel::PrototypeOf(const TSpeedButton* button) const {
    const auto it = m_prototypes.find(button);
    return it == m_prototypes.end() ? nullptr : it->second;
}

void TPalettePanel::SetDesigning(bool on) {
    m_designing = on;
    // The map's keys are const pointers, so enabling a button needs the cast.
    for (const auto& [button, prototype] : m_prototypes) const_cast<TSpeedButton*>(button)->SetEnabled(on);
    if (m_arrow) {
        m_arrow->SetEnabled(on);
        m_arrow->SetDown(on);
    }
    // Leaving design mode drops any chosen prototype, so a later creation drag starts from none.
    if (!on) m_template = nullptr;
}

void TPalettePanel::EndCreating() {
    m_template = nullptr;
    if (m_arrow) m_arrow->SetDown(true);
}

void TPalettePanel::Notification(TComponent* component, TOperation operation) {
    TCustomCmpPlt::Notification(component, operation);
    // Only removals matter. Every pointer the panel holds to the removed component is cleared. A
    // removed button loses its entry, while a removed prototype stays in the map as null.
    if (operation != TOperation::opRemove) return;
    if (component == m_template) m_template = nullptr;
    if (component == m_arrow) m_arrow = nullptr;
    if (auto* button = component->As<TSpeedButton>()) m_prototypes.erase(button);
    for (auto& [button, prototype] : m_prototypes)
        if (prototype == component) prototype = nullptr;
}

} // namespace kelvory::ide
