// ColorGrids.cpp — the colour grid, drawn on its own surface.
#include "winlib/controls/ColorGrids.h"

#include "winlib/ClassDefinition.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

WINLIB_DEFINE_CLASS(TColorGrid, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BackgroundEnabled", &TColorGrid::GetBackgroundEnabled, &TColorGrid::SetBackgroundEnabled).Default(1));
    // Default 15 and the ForegroundIndex default 0 match the field initialisers, so an untouched
    // grid stores neither index.
    m.Add(Prop("BackgroundIndex", &TColorGrid::GetBackgroundIndex, &TColorGrid::SetBackgroundIndex).Default(15));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ForegroundEnabled", &TColorGrid::GetForegroundEnabled, &TColorGrid::SetForegroundEnabled).Default(1));
    m.Add(Prop("ForegroundIndex", &TColorGrid::GetForegroundIndex, &TColorGrid::SetForegroundIndex).Default(0));
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("OnChange", &TColorGrid::OnChange));
    PublishClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

const std::array<TColor, TColorGrid::CellCount>& TColorGrid::StandardColors() {
    // Sixteen colours to match CellCount; cell i of CellRect takes colour i.
    static constexpr std::array<TColor, CellCount> colors = {clBlack, clMaroon,  clGreen,  clOlive, clNavy, clPurple,
                                                             clTeal,  clGray,    clSilver, clRed,   clLime, clYellow,
                                                             clBlue,  clFuchsia, clAqua,   clWhite};
    return colors;
}

TColorGrid::TColorGrid(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 100, 100);
    SetTabStop(true);
}

// Out-of-range values are clamped rather than rejected, so -5 becomes 0 and 99 becomes 15; a value
// equal to the current one fires nothing.
void TColorGrid::Choose(int32_t& index, int32_t value) {
    value = std::clamp(value, 0, CellCount - 1);
    if (value == index) return;
    index = value;
    // The repaint is queued before OnChange, so a handler already reads the new index.
    Invalidate();
    OnChange(this);
}

void TColorGrid::SetForegroundIndex(int32_t value) { Choose(m_foregroundIndex, value); }
void TColorGrid::SetBackgroundIndex(int32_t value) { Choose(m_backgroundIndex, value); }
// Turning a marker on or off only repaints; the index is kept and OnChange does not fire.
void TColorGrid::SetForegroundEnabled(bool value) {
    m_foregroundEnabled = value;
    Invalidate();
}
void TColorGrid::SetBackgroundEnabled(bool value) {
    m_backgroundEnabled = value;
    Invalidate();
}

QRect TColorGrid::CellRect(int32_t index) const {
    const int32_t w = GetClientWidth(), h = GetClientHeight();
    const int32_t col = index % 4, row = index / 4;
    // Edges come from integer division of the full width, so the cells tile with no gap: at width
    // 10 the column edges are 0, 2, 5, 7, 10, giving widths 2, 3, 2, 3.
    const int32_t left = w * col / 4, top = h * row / 4;
    return QRect(left, top, w * (col + 1) / 4 - left, h * (row + 1) / 4 - top);
}

int32_t TColorGrid::CellAt(int32_t x, int32_t y) const {
    // Also returns -1 on an empty client area, where no point passes this test.
    if (x < 0 || y < 0 || x >= GetClientWidth() || y >= GetClientHeight()) return -1;
    for (int32_t i = 0; i < CellCount; ++i)
        if (CellRect(i).contains(x, y)) return i;
    return -1;
}

void TColorGrid::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // The base handler can run user code that destroys the control; the token shows whether this
    // object still exists before any field is touched.
    const auto alive = LifeToken();
    TCustomControl::MouseDown(button, shift, x, y);
    if (alive.expired() || !GetEnabled()) return;
    const int32_t cell = CellAt(x, y);
    if (cell < 0) return;
    // Only the left and right buttons choose, and only for an enabled marker; other buttons and a
    // disabled marker leave both indexes alone.
    if (button == TMouseButton::mbLeft && m_foregroundEnabled)
        Choose(m_foregroundIndex, cell);
    else if (button == TMouseButton::mbRight && m_backgroundEnabled)
        Choose(m_backgroundIndex, cell);
}

void TColorGrid::PaintControl(QPainter& painter) {
    QFont font = GetFont()->ToQFont();
    // Text is a tenth of the shorter side with a floor of 6 pixels: a 100 x 80 grid gives 8.
    font.setPixelSize(std::max(std::min(GetClientWidth(), GetClientHeight()) / 10, 6));
    painter.setFont(font);
    for (int32_t i = 0; i < CellCount; ++i) {
        const QRect r = CellRect(i);
        const TColor color = StandardColors()[static_cast<size_t>(i)];
        painter.fillRect(r, QColor(ColorToQRgb(color)));
        painter.setPen(QColor(ColorToQRgb(clBtnShadow)));
        // The border is pulled in by one pixel so it lies inside the cell and does not spill onto
        // the next one.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        const bool fg = m_foregroundEnabled && i == m_foregroundIndex;
        const bool bg = m_backgroundEnabled && i == m_backgroundIndex;
        if (!fg && !bg) continue;
        // The mark is drawn in the colour that stands out on the cell.
        const QColor cell(ColorToQRgb(color));
        // Cells with lightness above 128 get black text and darker ones white, so the mark stays
        // readable on every colour.
        painter.setPen(cell.lightness() > 128 ? Qt::black : Qt::white);
        painter.drawText(r, Qt::AlignCenter,
                         fg && bg ? QStringLiteral("FB")
                         : fg     ? QStringLiteral("FG")
                                  : QStringLiteral("BG"));
        // A second, inner frame marks the chosen cell apart from the plain border drawn for every
        // cell.
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }
    TCustomControl::PaintControl(painter);
}

} // namespace kelvory::winlib
