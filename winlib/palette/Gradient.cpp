// Gradient.cpp — the gradient fill.
#include "winlib/palette/Gradient.h"

#include "winlib/ClassDefinition.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>

namespace kelvory::winlib {

using namespace detail;

// Direction is published by ordinal, so its default of 0 is gdTopToBottom, matching the member's
// initial value; the colour defaults likewise match the initial StartColor and EndColor.
WINLIB_DEFINE_CLASS(TEsGradient, TGraphicControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("Direction", &TEsGradient::GetDirection, &TEsGradient::SetDirection).Default(0));
    m.Add(Prop("EndColor", &TEsGradient::GetEndColor, &TEsGradient::SetEndColor, ColorPropertyType()).Default(clBlack));
    PublishParentShowHint(m);
    PublishShowHint(m);
    m.Add(Prop("StartColor", &TEsGradient::GetStartColor, &TEsGradient::SetStartColor, ColorPropertyType())
              .Default(clBlue));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TEsGradient::TEsGradient(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 100); }

void TEsGradient::SetStartColor(TColor value) {
    m_startColor = value;
    Invalidate();
}
void TEsGradient::SetEndColor(TColor value) {
    m_endColor = value;
    Invalidate();
}

void TEsGradient::SetDirection(TGradientDirection value) {
    // The ordinal is checked against the number of TGradientDirection names before the member
    // changes.
    CheckEnumValue("Direction", static_cast<size_t>(value), TEnumNames<TGradientDirection>::Names.size());
    m_direction = value;
    Invalidate();
}

void TEsGradient::PaintControl(QPainter& painter) {
    const int w = GetWidth(), h = GetHeight();
    const bool vertical =
        m_direction == TGradientDirection::gdTopToBottom || m_direction == TGradientDirection::gdBottomToTop;
    const bool reversed =
        m_direction == TGradientDirection::gdBottomToTop || m_direction == TGradientDirection::gdRightToLeft;
    // The fill is one-pixel lines: one per row for the two vertical directions, one per column
    // otherwise. A control with no height or width paints nothing.
    const int lines = vertical ? h : w;
    if (lines <= 0) return;
    // The reversed directions only swap the two colours and still paint from the top or the left,
    // so one loop serves all four directions.
    const QColor from = QtColor(reversed ? m_endColor : m_startColor);
    const QColor to = QtColor(reversed ? m_startColor : m_endColor);
    // Line i gets from + (to - from) * i / (lines - 1), rounded: both ends are exact.
    const int last = std::max(lines - 1, 1);
    auto mix = [last](int a, int b, int i) { return a + ((b - a) * i * 2 + (b >= a ? last : -last)) / (2 * last); };
    for (int i = 0; i < lines; ++i) {
        const QColor c(mix(from.red(), to.red(), i), mix(from.green(), to.green(), i), mix(from.blue(), to.blue(), i));
        if (vertical)
            painter.fillRect(0, i, w, 1, c);
        else
            painter.fillRect(i, 0, 1, h, c);
    }
}

} // namespace kelvory::winlib
