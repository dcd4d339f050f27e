// PalettePanel.h — the main window's palette as the design controller sees it: a panel of speed
// buttons in one group, each choosing the prototype that the next creation drag on the design
// surface clones, and the pointer button, which chooses none. The buttons are enabled only while
// design mode is on.
#pragma once

#include "designer/DsnPanel.h"

#include <unordered_map>

namespace kelvory::ide {

class TPalettePanel : public designer::TCustomCmpPlt {
    WINLIB_OBJECT
public:
    explicit TPalettePanel(winlib::TComponent* owner) : TCustomCmpPlt(owner) {}

    // Makes [button] choose [prototype] when pressed.
    void AddButton(winlib::TSpeedButton* button, winlib::TComponent* prototype);
    // The prototype [button] chooses; null for none.
    winlib::TComponent* PrototypeOf(const winlib::TSpeedButton* button) const;

    void SetDesigning(bool on) override;
    winlib::TComponent* GetTemplate() override { return m_template; }
    void SetTemplate(winlib::TComponent* component) override { m_template = component; }
    void SetArrowButton(designer::TArrowButton* button) override { m_arrow = button; }
    // A creation ended: the pointer button is down again.
    void EndCreating() override;

    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

private:
    std::unordered_map<const winlib::TSpeedButton*, winlib::TComponent*> m_prototypes;
    winlib::TComponent* m_template = nullptr; // observes
    designer::TArrowButton* m_arrow = nullptr; // observes
};

} // namespace kelvory::ide
