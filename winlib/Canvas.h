// Canvas.h — TCanvas, drawing on a QImage with the classic canvas rules.
// Shapes are given by their bounding box, whose right and bottom edges are excluded; LineTo does
// not draw its end pixel; the pen mode combines pen (and brush) colours with the pixels below
// (all sixteen binary raster operations); hatched brushes leave their gaps untouched; a solid
// brush gives TextOut an opaque background and fills the gaps of dashed lines. Pixels are drawn
// by our own rasteriser (text by Qt), so the result is the same on every machine.
//
// The canvas draws on a target image it does not own (a control's backing store, a bitmap); it
// holds the image only weakly, so a canvas that outlives its target just stops drawing. A canvas
// without a target raises EInvalidOperation "Canvas does not allow drawing".
#pragma once

#include "winlib/Event.h"
#include "winlib/Graphics.h"
#include "winlib/Persistent.h"
#include "winlib/Rect.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kelvory::winlib {

class TGraphic;

// FloodFill: fill the area of the given colour, or up to a border of the given colour.
enum TFillStyle : uint8_t { fsSurface, fsBorder };

// Raster-operation codes of CopyMode (stored, as scripts set them).
inline constexpr int32_t cmSrcCopy = 0x00CC0020;

class TCanvas : public TPersistent {
    WINLIB_OBJECT
public:
    TCanvas();
    ~TCanvas() override;

    // The image drawn on. It is converted to 32-bit RGB when it has another format.
    void SetTarget(const std::shared_ptr<QImage>& image);
    std::shared_ptr<QImage> GetTarget() const { return m_target.lock(); }
    bool HasTarget() const { return !m_target.expired(); }

    // The canvas's own drawing objects; the setters copy from the given object.
    TFont* GetFont() const { return m_font.get(); }
    void SetFont(TFont* font);
    TPen* GetPen() const { return m_pen.get(); }
    void SetPen(TPen* pen);
    TBrush* GetBrush() const { return m_brush.get(); }
    void SetBrush(TBrush* brush);
    int32_t GetCopyMode() const { return m_copyMode; }
    void SetCopyMode(int32_t copyMode) { m_copyMode = copyMode; }
    TPoint GetPenPos() const { return m_penPos; }
    void SetPenPos(TPoint position) { m_penPos = position; }

    // An opaque id of this canvas; writing the id of another living canvas makes this one draw
    // on that canvas's image, any other value is ignored.
    int32_t GetHandle() const;
    void SetHandle(int32_t handle);

    // ----- drawing -----
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Corners are quarter ellipses [x3] wide and [y3] high.
    void RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    // Elliptic arc, chord and pie in the box (x1,y1)-(x2,y2), counter-clockwise from the ray
    // through (x3,y3) to the ray through (x4,y4); equal rays give the whole ellipse.
    void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    void Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    void Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
    // Closed polygon: filled (even-odd rule) with the brush, outlined with the pen.
    void Polygon(std::span<const TPoint> points);
    // Connected lines through [points]; the last point's pixel is left out, as with LineTo.
    void Polyline(std::span<const TPoint> points);
    // Fills the rectangle with the brush (no pen, no pen mode); FrameRect draws its one-pixel
    // border with the brush colour.
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    // Fills the area around (x, y): of [color] (fsSurface) or bounded by [color] (fsBorder).
    void FloodFill(int32_t x, int32_t y, TColor color, TFillStyle fillStyle);
    // Text with its top-left corner at (x, y); moves the pen position to its end.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    // Text clipped to [rect], with the rectangle filled first when the brush is solid.
    void TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;
    // A graphic at its own size, or stretched into [rect].
    void Draw(int32_t x, int32_t y, const TGraphic* graphic);
    void StretchDraw(const TRect& rect, const TGraphic* graphic);
    // Copies the [source] rectangle of [canvas]'s image, scaled, into [dest] of this one.
    void CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source);
    // Draws [image] scaled into [rect] (graphics use this to paint themselves).
    void DrawImage(const TRect& rect, const QImage& image);
    void Refresh() {}

    // The colour of a pixel as $00BBGGRR; -1 outside the image. Writes outside are ignored.
    TColor GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, TColor color);

    // Fired after every drawing operation (controls repaint from it).
    TNotifyEvent OnChange;

private:
    QImage& RequireTarget(std::shared_ptr<QImage>& holder) const;
    void Changed() { OnChange(this); }

    std::weak_ptr<QImage> m_target;
    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TPen> m_pen;
    std::unique_ptr<TBrush> m_brush;
    int32_t m_copyMode = cmSrcCopy;
    TPoint m_penPos;
    mutable int32_t m_handle = 0;
};

} // namespace kelvory::winlib
