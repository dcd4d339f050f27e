// DsnPanel.h — the palette: a panel of speed buttons, each naming a hidden prototype control that
// the next creation drag on the stage clones, and the pointer button that picks no prototype.
// The controller sees only the abstract palette (TCustomCmpPlt).
#pragma once

#include "winlib/Controls.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/Panels.h"

namespace designer {

class TArrowButton;

// The palette as the controller sees it: a panel with a designing flag and the template that the
// next creation drag clones.
class TCustomCmpPlt : public winlib::TPanel {
    WINLIB_OBJECT
public:
    explicit TCustomCmpPlt(winlib::TComponent* owner) : TPanel(owner) {}
    bool IsDesigning() const { return m_designing; }

    virtual void SetDesigning(bool on) = 0;
    virtual winlib::TComponent* GetTemplate() = 0;
    virtual void SetTemplate(winlib::TComponent* component) = 0;
    virtual void SetArrowButton(TArrowButton* button) = 0;
    virtual void EndCreating() = 0;

protected:
    bool m_designing = false;
};

// The palette's pointer button.
class TArrowButton : public winlib::TSpeedButton {
    WINLIB_OBJECT
public:
    explicit TArrowButton(winlib::TComponent* owner) : TSpeedButton(owner) {}
    void SetDsnPanel(TCustomCmpPlt* palette) {
        if (palette) m_palette = palette;
    }
    TCustomCmpPlt* GetDsnPanel() const { return m_palette; }

private:
    TCustomCmpPlt* m_palette = nullptr;
};

} // namespace designer
