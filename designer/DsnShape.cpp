// DsnShape.cpp — rubber band outlines shown through the window overlay.
#include "designer/DsnShape.h"

#include "winlib/Overlay.h"

#include <algorithm>

namespace kelvory::designer {

using namespace winlib;

// The window's life token lets the outline find out later whether the window still exists before
// it touches the window's overlay.
TFundamentalShape::TFundamentalShape(TWinControl* window, TColor color, int32_t penWidth, bool dotted)
    : m_window(window),
      m_windowAlive(window ? window->LifeToken() : std::weak_ptr<const char>()),
      m_color(color),
      m_penWidth(penWidth),
      m_dotted(dotted) {}

TFundamentalShape::~TFundamentalShape() { Hide(); }

void TFundamentalShape::Hide() {
    // An outline id of 0 means nothing is shown; when the window is gone, the id is just dropped.
    if (m_outline != 0 && !m_windowAlive.expired()) TWindowOverlay::Of(*m_window).RemoveOutline(m_outline);
    m_outline = 0;
}

void TFundamentalShape::Show() {
    if (m_windowAlive.expired()) return;
    // Taking min and max keeps the rectangle valid even when Right or Bottom lies left of or above
    // the start.
    const QRect rect = QRect(QPoint(std::min(Left, Right), std::min(Top, Bottom)),
                             QPoint(std::max(Left, Right), std::max(Top, Bottom)));
    TWindowOverlay& overlay = TWindowOverlay::Of(*m_window);
    // The first call adds an outline to the overlay and keeps its id; later calls move that same
    // outline.
    if (m_outline != 0) {
        overlay.UpdateOutline(m_outline, rect);
    } else {
        m_outline = overlay.AddOutline(TOverlayOutline{rect, m_color, m_penWidth, m_dotted});
    }
}

void TFundamentalShape::SetBounds(int32_t x, int32_t y) {
    // An outline marked to be erased only is hidden and keeps the last rectangle it recorded.
    if (State >= EraseOnly) {
        Hide();
        return;
    }
    Left = x + OffsetX;
    Top = y + OffsetY;
    Right = Left + Width;
    Bottom = Top + Height;
    // The outline is updated in place, which is what erasing and drawing again amounts to.
    Show();
    State = Drawn;
}

TMultiShape::TMultiShape(TWinControl& window) : m_window(&window) {}

TMultiShape::~TMultiShape() = default;

std::unique_ptr<TFundamentalShape> TMultiShape::CreateAddShape() {
    // Each outline takes the shape's current colour, pen width and dotted setting, so these must
    // be set before outlines are added.
    return std::make_unique<TFundamentalShape>(m_window, Color, PenWidth, Dotted);
}

std::unique_ptr<TFundamentalShape> TMultiShape::CreateAddNewShape() { return CreateAddShape(); }

void TMultiShape::Add(TControl* control) {
    if (!control) return;
    auto shape = CreateAddShape();
    shape->Width = control->GetWidth();
    shape->Height = control->GetHeight();
    const QPoint corner = control->ClientToScreen(QPoint(0, 0));
    // The offset is relative to the origin, so drawing at OriginX, OriginY puts the outline
    // exactly over the control; the origin must therefore be set before Add.
    shape->OffsetX = corner.x() - OriginX;
    shape->OffsetY = corner.y() - OriginY;
    m_shapes.push_back(std::move(shape));
}

void TMultiShape::AddNew() {
    // Replaces every outline with a single new one of zero size.
    m_shapes.clear();
    m_shapes.push_back(CreateAddNewShape());
}

void TMultiShape::SetWidth(int32_t value) {
    if (!m_shapes.empty()) m_shapes.front()->Width = value;
}

void TMultiShape::SetHeight(int32_t value) {
    if (!m_shapes.empty()) m_shapes.front()->Height = value;
}

void TMultiShape::Drow(int32_t x, int32_t y) {
    for (auto& shape : m_shapes) shape->SetBounds(x, y);
}

void TMultiShape::DrowOn(TControl& control) {
    // The rectangle is the control's client area placed at its screen position.
    const QRect rect(control.ClientToScreen(QPoint(0, 0)), QSize(control.GetWidth(), control.GetHeight()));
    ClipCursor(&rect);
}

void TMultiShape::DrowUp() {
    ClipCursor(nullptr);
    for (auto& shape : m_shapes) {
        // Marking each outline to be erased only makes the following SetBounds hide it instead of
        // drawing it again.
        shape->State = TFundamentalShape::EraseOnly;
        shape->SetBounds(0, 0);
    }
}

} // namespace kelvory::designer
