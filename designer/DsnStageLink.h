// DsnStageLink.h — what the design controller asks of its design surface, and the abstract palette.
// The controller does not know the surface's class: it calls the few operations below, which the
// design surface implements (and a plain panel stands in for in tests). The surface in turn hands
// the controller its posted hook-death message (TDsnRegister::ClientDeath) and its keys.
#pragma once

#include "winlib/Colors.h"
#include "winlib/Controls.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/Panels.h"

#include <cstdint>

namespace designer {

class TDsnRegister;

// What the surface's OnSelectQuery may allow for a component.
using TSelectActions = uint8_t;
inline constexpr TSelectActions saCreate = 1;
inline constexpr TSelectActions saMove = 2;

// The surface's OnCoverQuery answer: hook the control, leave it alone, or hook only its children.
enum class TCoverAccept : uint8_t { caAllAccept, caNoAccept, caChildrenAccept };

// The surface's Rubberband settings: grid steps, band colour and pen width.
struct TRubberbandValues {
    int32_t MoveWidth = 8;
    int32_t MoveHeight = 8;
    winlib::TColor Color = winlib::clGray;
    int32_t PenWidth = 2;
};

class TDsnStageLink {
public:
    virtual ~TDsnStageLink() = default;
    // The surface as a control (a component owned by the designed form's owner).
    virtual winlib::TWinControl& StageControl() = 0;
    virtual TRubberbandValues Rubberband() const = 0;
    // The controller link (null clears it).
    virtual void SetController(TDsnRegister* controller) = 0;
    virtual void SetDesignig(bool designing) = 0;
    // The surface's events; an unassigned event leaves the preset answer alone.
    virtual void SelectQuery(winlib::TComponent* component, TSelectActions& canSelect) {
        (void)component;
        (void)canSelect;
    }
    virtual void DeleteQuery(winlib::TComponent* component, bool& canDelete) {
        (void)component;
        (void)canDelete;
    }
    virtual void CoverQuery(winlib::TControl* control, TCoverAccept& canCover) {
        (void)control;
        (void)canCover;
    }
    virtual void ControlCreate(winlib::TControl* control) { (void)control; }
    virtual void CoverDblClick(winlib::TComponent* component) { (void)component; }
};

class TArrowButton;

// The palette as the controller sees it: a panel with a designing flag and the template that the
// next creation drag clones.
class TCustomCmpPlt : public winlib::TPanel {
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
