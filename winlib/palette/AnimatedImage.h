// AnimatedImage.h — an image that shows the frames of a glyph strip in turn.
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/Picture.h"

#include <memory>

namespace kelvory::winlib {

// The frames are the NumGlyphs equal-width cells of Glyph, side by side; GlyphNum is the frame
// shown. While Active, each tick shows the next frame and comes round after the last. Pixels of
// TransparentColor are not drawn; clNone draws every pixel.
class TJvAnimatedImage : public TAnimatedGraphicControl {
    WINLIB_OBJECT
public:
    explicit TJvAnimatedImage(TComponent* owner);
    ~TJvAnimatedImage() override;

    TBitmap* GetGlyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    // The frame shown; a value outside the frames shows frame 0 and is kept as given.
    int32_t GetGlyphNum() const { return m_glyphNum; }
    void SetGlyphNum(int32_t value);
    int32_t GetNumGlyphs() const { return m_numGlyphs; }
    // Fewer than one frame counts as one.
    void SetNumGlyphs(int32_t value);
    TColor GetTransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(TColor value);
    // The frame shown now, always within 0 .. NumGlyphs - 1.
    int32_t CurrentFrame() const;
    // The cell of the glyph the current frame takes (empty when the cells are under a pixel wide).
    QRect FrameRect() const;
    void Step() override;
    void PaintControl(QPainter& painter) override;

private:
    std::unique_ptr<TBitmap> m_glyph;
    int32_t m_glyphNum = 0;
    int32_t m_numGlyphs = 1;
    TColor m_transparentColor = clOlive;
};

} // namespace kelvory::winlib
