// SwitchAndDice.cpp — the on/off switch and the die.
#include "winlib/palette/SwitchAndDice.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ExtCtrls.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

namespace {
void DrawFocusFrame(QPainter& painter, const QRect& rect) {
    QPen pen(QtColor(clWindowText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the dotted outline inside [rect], because drawRect also covers
    // the right and bottom edge pixels.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}
} // namespace

// ==== TJvSwitch ===================================================================================

WINLIB_DEFINE_CLASS(TJvSwitch, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishCaption(m);
    PublishColor(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("StateOn", &TJvSwitch::GetStateOn, &TJvSwitch::SetStateOn).Default(0));
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
    m.Add(Prop("OnOff", &TJvSwitch::OnOff));
    m.Add(Prop("OnOn", &TJvSwitch::OnOn));
})

TJvSwitch::TJvSwitch(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 50, 60);
    SetTabStop(true);
    SetParentColor(true);
}

// Only stores and repaints. It fires neither OnOn nor OnOff, so loading a form does not trigger
// them.
void TJvSwitch::SetStateOn(bool value) {
    m_stateOn = value;
    Invalidate();
}

// The state has already changed when the handler runs: OnOn fires after switching on, and OnOff
// after switching off.
void TJvSwitch::Toggle() {
    SetStateOn(!m_stateOn);
    (m_stateOn ? OnOn : OnOff)(this);
}

void TJvSwitch::Click() {
    // A handler may destroy the switch. The life token then expires, and the base Click, which
    // fires OnClick, is skipped, so it never touches a freed control.
    const auto alive = LifeToken();
    Toggle();
    if (!alive.expired()) TCustomControl::Click();
}

bool TJvSwitch::KeyPress(char& key) {
    // The base class sees the key first. Only when it leaves the key unhandled does a space toggle
    // the switch, through Click, so OnClick fires as well.
    if (TCustomControl::KeyPress(key)) return true;
    if (key != ' ') return false;
    Click();
    return true;
}

void TJvSwitch::DoEnter() {
    // The focus frame is drawn only while focused, so entering and leaving need a repaint.
    Invalidate();
    TCustomControl::DoEnter();
}
void TJvSwitch::DoExit() {
    Invalidate();
    TCustomControl::DoExit();
}

void TJvSwitch::PaintControl(QPainter& painter) {
    const int w = GetWidth(), h = GetHeight();
    painter.fillRect(0, 0, w, h, QtColor(GetColor()));
    // The slot fills the upper part; the caption goes below it.
    const QFont font = GetFont()->ToQFont();
    const int textHeight = GetText().empty() ? 0 : QFontMetrics(font).height();
    // The slot is at most half as high as it is wide, and at least 4 by 4. For example, at 50 by
    // 60 with no caption, its height is min(56, 23) = 23.
    QRect slot(2, 2, std::max(w - 4, 4), std::max(std::min(h - 4 - textHeight, (w - 4) / 2), 4));
    QRect inner = slot;
    Frame3D(painter, inner, clBtnShadow, clBtnHighlight, 1);
    painter.fillRect(inner, QtColor(m_stateOn ? clLime : clGray));
    // The knob covers half of the slot: the left half when off, the right half when on.
    QRect knob(m_stateOn ? inner.center().x() : inner.left(), inner.top(), inner.width() / 2, inner.height());
    painter.fillRect(knob, QtColor(clBtnFace));
    Frame3D(painter, knob, clBtnHighlight, clBtnShadow, 1);
    if (textHeight > 0) {
        painter.setFont(font);
        // A disabled switch draws its caption in clGrayText instead of the font colour.
        painter.setPen(QtColor(GetEnabled() ? GetFont()->GetColor() : clGrayText));
        painter.drawText(QRect(0, slot.bottom() + 1, w, h - slot.bottom() - 1), Qt::AlignHCenter | Qt::AlignTop,
                         ToQString(GetText()));
    }
    if (Focused()) DrawFocusFrame(painter, QRect(0, 0, w, h));
}

// ==== TJvDice =====================================================================================

WINLIB_DEFINE_CLASS(TJvDice, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    PublishEnabled(m);
    m.Add(Prop("Interval", &TJvDice::GetInterval, &TJvDice::SetInterval).Default(60));
    PublishParentColor(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("Rotate", &TJvDice::GetRotate, &TJvDice::SetRotate).Default(0));
    m.Add(Prop("ShowFocus", &TJvDice::GetShowFocus, &TJvDice::SetShowFocus).Default(1));
    PublishShowHint(m);
    PublishTabs(m, true);
    m.Add(Prop("Value", &TJvDice::GetValue, &TJvDice::SetValue).Default(1));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TJvDice::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

TJvDice::TJvDice(TComponent* owner)
    : TAnimated<TCustomControl>(owner), m_random(QRandomGenerator::global()->generate()) {
    SetBounds(0, 0, 66, 66);
    SetTabStop(true);
    SetParentColor(true);
}

void TJvDice::SetValue(int32_t value) {
    // Out-of-range values are clamped, so 0 becomes 1 and 9 becomes 6. An unchanged value does not
    // repaint. SetValue never fires OnChange; only Roll does.
    value = std::clamp(value, 1, 6);
    if (value == m_value) return;
    m_value = value;
    Invalidate();
}

void TJvDice::SetRotate(bool value) {
    m_rotate = value;
    UpdateTimer();
}

void TJvDice::SetShowFocus(bool value) {
    m_showFocus = value;
    Invalidate();
}

void TJvDice::SetInterval(uint32_t value) {
    m_interval = value;
    UpdateTimer();
}

// A roll may give the same number again. It still repaints and fires OnChange on every call.
void TJvDice::Roll() {
    m_value = std::uniform_int_distribution<int32_t>(1, 6)(m_random);
    Invalidate();
    OnChange(this);
}

void TJvDice::DoEnter() {
    Invalidate();
    TAnimated<TCustomControl>::DoEnter();
}
void TJvDice::DoExit() {
    Invalidate();
    TAnimated<TCustomControl>::DoExit();
}

std::vector<QPoint> TJvDice::PipCentres(int32_t value, int32_t size) {
    // The pips sit on a 3 x 3 grid at a quarter, the half and three quarters of the face.
    const int32_t a = size / 4, b = size / 2, c = size - size / 4;
    switch (value) {
    case 1: return {{b, b}};
    case 2: return {{a, a}, {c, c}};
    case 3: return {{a, a}, {b, b}, {c, c}};
    case 4: return {{a, a}, {c, a}, {a, c}, {c, c}};
    case 5: return {{a, a}, {c, a}, {b, b}, {a, c}, {c, c}};
    case 6: return {{a, a}, {c, a}, {a, b}, {c, b}, {a, c}, {c, c}};
    // A value outside 1..6 gives no pips.
    default: return {};
    }
}

void TJvDice::PaintControl(QPainter& painter) {
    const int w = GetWidth(), h = GetHeight();
    painter.fillRect(0, 0, w, h, QtColor(GetColor()));
    // The face is the largest square inside the control less 4 pixels, centred, and at least 1. At
    // 66 by 66, this is 62 at (2, 2).
    const int size = std::max(std::min(w, h) - 4, 1);
    const QPoint origin((w - size) / 2, (h - size) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QtColor(clBlack));
    painter.setBrush(QtColor(clWhite));
    // The corner radius is one eighth of the side (7.75 at size 62), and the rectangle is shrunk
    // by one pixel so the outline stays inside the face.
    painter.drawRoundedRect(QRect(origin, QSize(size, size)).adjusted(0, 0, -1, -1), size / 8.0, size / 8.0);
    painter.setBrush(QtColor(clBlack));
    // The pip radius is a twelfth of the side (5 at size 62), and at least 1.
    const int radius = std::max(size / 12, 1);
    for (const QPoint& pip : PipCentres(m_value, size)) painter.drawEllipse(origin + pip, radius, radius);
    // Antialiasing is switched off again before the focus frame, which is drawn with the same
    // painter.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_showFocus && Focused()) DrawFocusFrame(painter, QRect(0, 0, w, h));
}

} // namespace kelvory::winlib
