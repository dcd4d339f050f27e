// AnimatedImage.cpp — the glyph-strip animation.
#include "winlib/palette/AnimatedImage.h"

#include "winlib/ClassDefinition.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

// The Default values match the constructor's state (inactive, 200 ms, one glyph, clOlive), so a
// property left at its start value is not written out.
WINLIB_DEFINE_CLASS(TJvAnimatedImage, TAnimatedGraphicControl, [](TClassMembers& m) {
    m.Add(Prop("Active", &TAnimatedGraphicControl::GetActive, &TAnimatedGraphicControl::SetActive).Default(0));
    PublishAlign(m);
    m.Add(Prop("Glyph", &TJvAnimatedImage::GetGlyph, &TJvAnimatedImage::SetGlyph));
    m.Add(Prop("GlyphNum", &TJvAnimatedImage::GetGlyphNum, &TJvAnimatedImage::SetGlyphNum).Default(0));
    m.Add(Prop("Interval", &TAnimatedGraphicControl::GetInterval, &TAnimatedGraphicControl::SetInterval).Default(200));
    m.Add(Prop("NumGlyphs", &TJvAnimatedImage::GetNumGlyphs, &TJvAnimatedImage::SetNumGlyphs).Default(1));
    PublishParentShowHint(m);
    PublishShowHint(m);
    m.Add(Prop("TransparentColor", &TJvAnimatedImage::GetTransparentColor, &TJvAnimatedImage::SetTransparentColor,
               ColorPropertyType())
              .Default(clOlive));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TJvAnimatedImage::TJvAnimatedImage(TComponent* owner)
    : TAnimatedGraphicControl(owner, false, 200), m_glyph(std::make_unique<TBitmap>()) {
    // New images start 105 by 105.
    SetBounds(0, 0, 105, 105);
    // Any change to the bitmap, including Assign from SetGlyph, repaints the control.
    m_glyph->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
    // Starts the timer only now, once this class's members exist; with Active false it stays
    // stopped.
    UpdateTimer();
}

TJvAnimatedImage::~TJvAnimatedImage() = default;

void TJvAnimatedImage::SetGlyph(TBitmap* value) {
    // A null source is ignored; Assign copies into the owned bitmap, so GetGlyph keeps returning
    // the same object.
    if (value) m_glyph->Assign(value);
}

void TJvAnimatedImage::SetGlyphNum(int32_t value) {
    m_glyphNum = value;
    Invalidate();
}

void TJvAnimatedImage::SetNumGlyphs(int32_t value) {
    // The floor of one keeps the division in FrameRect and the modulo in Step away from zero:
    // SetNumGlyphs(0) stores 1.
    m_numGlyphs = std::max(value, 1);
    Invalidate();
}

void TJvAnimatedImage::SetTransparentColor(TColor value) {
    m_transparentColor = value;
    Invalidate();
}

// An out-of-range GlyphNum is kept but read as 0: with 4 glyphs, 7 and -1 both give frame 0.
int32_t TJvAnimatedImage::CurrentFrame() const { return m_glyphNum >= 0 && m_glyphNum < m_numGlyphs ? m_glyphNum : 0; }

QRect TJvAnimatedImage::FrameRect() const {
    // A 100-pixel-wide glyph with 4 frames gives 25-pixel cells, and frame 2 starts at x = 50; a
    // 3-pixel-wide glyph with 4 frames gives 0, so nothing is drawn.
    const int32_t cellWidth = m_glyph->GetWidth() / m_numGlyphs;
    if (cellWidth <= 0) return {};
    return QRect(CurrentFrame() * cellWidth, 0, cellWidth, m_glyph->GetHeight());
}

void TJvAnimatedImage::Step() {
    // Going through CurrentFrame brings an out-of-range GlyphNum back into range: with 4 frames,
    // GlyphNum 7 counts as 0, so the step gives 1, and frame 3 comes round to 0.
    m_glyphNum = (CurrentFrame() + 1) % m_numGlyphs;
    Invalidate();
}

void TJvAnimatedImage::PaintControl(QPainter& painter) {
    const QRect cell = FrameRect();
    if (cell.isEmpty()) return;
    // Converting to ARGB32 lets each scan line be read as QRgb values below.
    QImage frame = m_glyph->ToImage().copy(cell).convertToFormat(QImage::Format_ARGB32);
    if (m_transparentColor != clNone) {
        // Both the key and each pixel are forced to full alpha before comparing, so only the
        // colour channels must match; a matching pixel becomes 0, fully transparent.
        const QRgb key = ColorToQRgb(m_transparentColor) | 0xFF000000u;
        for (int y = 0; y < frame.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    // The frame is centred in the control.
    painter.drawImage((GetWidth() - frame.width()) / 2, (GetHeight() - frame.height()) / 2, frame);
}

} // namespace kelvory::winlib
