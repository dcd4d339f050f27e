// Gradient.h — a gradient fill for presentation backgrounds.
#pragma once

#include "winlib/palette/Animation.h"

#include <cstdint>

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TGradientDirection, gdTopToBottom, gdBottomToTop, gdLeftToRight, gdRightToLeft)

// Fills its bounds from StartColor to EndColor along Direction: the first line has the start
// colour, the last the end colour, the lines between step evenly.
class TEsGradient : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TEsGradient(TComponent* owner);

    TColor GetStartColor() const { return m_startColor; }
    void SetStartColor(TColor value);
    TColor GetEndColor() const { return m_endColor; }
    void SetEndColor(TColor value);
    TGradientDirection GetDirection() const { return m_direction; }
    void SetDirection(TGradientDirection value);
    void PaintControl(QPainter& painter) override;

private:
    TColor m_startColor = clBlue;
    TColor m_endColor = clBlack;
    TGradientDirection m_direction = TGradientDirection::gdTopToBottom;
};

} // namespace kelvory::winlib
