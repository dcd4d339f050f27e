// Panels.h — panels with their 3-D bevels, and the frame drawing other controls share.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TPanelBevel, bvNone, bvLowered, bvRaised)

// Draws a 3-D frame of [width] pixels inside [rect] and shrinks [rect] by it.
void Frame3D(QPainter& painter, QRect& rect, TColor topLeft, TColor bottomRight, int width);

// The frames of the controls that draw themselves (panels, bevels, speed buttons, headers), each
// in the look of the control: the plain look's 3-D lines, the themed look's own frames and
// buttons, the old look's single dark line.
// The look a control is drawn in: its own, or its parent's for a graphic control.
TLook LookOfControl(const TControl& control);
// A raised or lowered bevel of [width] pixels inside [rect]; shrinks [rect] by it.
void DrawLookBevel(QPainter& painter, QRect& rect, TLook look, bool raised, int width);
// A dividing line from [from] to [to]; the plain look draws it 3-D, two pixels wide.
void DrawLookLine(QPainter& painter, QPoint from, QPoint to, TLook look, bool lowered);
// A button face over [rect]: pressed ([down]), latched down ([latched]), or up. A flat button
// that is up has no frame.
void DrawLookButton(QPainter& painter, const QRect& rect, TLook look, bool down, bool latched, bool flat);
// One section of a header over [rect].
void DrawLookHeaderSection(QPainter& painter, const QRect& rect, TLook look);

class TCustomPanel : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TCustomPanel(TComponent* owner);

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TPanelBevel GetBevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel GetBevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    int32_t GetBevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int32_t value);
    int32_t GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int32_t value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetLocked() const { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    bool AcceptsControls() const override { return true; }

    void PaintControl(QPainter& painter) override;

private:
    TAlignment m_alignment = TAlignment::taCenter;
    TPanelBevel m_bevelInner = TPanelBevel::bvNone;
    TPanelBevel m_bevelOuter = TPanelBevel::bvRaised;
    int32_t m_bevelWidth = 1;
    int32_t m_borderWidth = 0;
    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
    bool m_locked = false;
};

class TPanel : public TCustomPanel {
    WINLIB_OBJECT
public:
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

} // namespace kelvory::winlib
