// Raster_p.h — the canvas's own rasteriser: shapes from pixel-centre tests, pen modes, hatches
// and dashes, so a drawing gives the same pixels on every machine. TCanvas (Canvas.cpp) is its
// one user.
#pragma once

#include "winlib/Colors.h"
#include "winlib/Graphics.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace kelvory::winlib::detail {

constexpr double TwoPi = 2 * std::numbers::pi;
// Wider pens draw as this wide: the outline band is computed over the image plus a margin of the
// pen's width, so the width bounds the work and memory of every figure.
constexpr int MaxPenWidth = 512;

// $00BBGGRR -> $00RRGGBB, the pixel layout of a 32-bit QImage.
inline uint32_t PixelOf(TColor color) {
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

inline TColor ColorOfPixel(uint32_t pixel) {
    return static_cast<TColor>(((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu));
}

// The sixteen binary raster operations of the pen modes, on 24-bit pixels.
uint32_t RasterOp(uint8_t mode, uint32_t pen, uint32_t dst);

// On/off run lengths of the dashed pen styles, in pixels (even entries on, odd entries off).
struct DashPattern {
    int runs[6];
    int count;
};
const DashPattern* DashOf(TPenStyle style);
// Whether [step] pixels along a line falls on a dash of [pattern]; a null pattern is solid.
bool DashOn(const DashPattern* pattern, int64_t step);

// The hatch patterns repeat every 8 pixels from the image origin.
bool HatchHit(TBrushStyle style, int x, int y);

// The state of one drawing operation: target pixels, pen and brush.
class Raster {
public:
    Raster(QImage& image, const TPen& pen, const TBrush& brush)
        : m_image(image),
          m_width(image.width()),
          m_height(image.height()),
          m_mode(static_cast<uint8_t>(pen.GetMode())),
          m_pen(PixelOf(pen.GetColor())),
          m_brush(PixelOf(brush.GetColor())),
          m_brushStyle(brush.GetStyle()),
          m_penStyle(pen.GetStyle()),
          m_penWidth(std::clamp(pen.GetWidth(), 1, MaxPenWidth)) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int PenWidth() const { return m_penWidth; }
    bool PenVisible() const { return m_penStyle != psClear; }
    bool InsideFrame() const { return m_penStyle == psInsideFrame; }
    bool BrushVisible() const { return m_brushStyle != bsClear; }
    bool BrushSolid() const { return m_brushStyle == bsSolid; }
    // Dashes apply to one-pixel pens only; wider pens always draw solid.
    const DashPattern* Dash() const { return m_penWidth == 1 ? DashOf(m_penStyle) : nullptr; }
    void SetMode(uint8_t mode) { m_mode = mode; }

    void Put(int64_t x, int64_t y, uint32_t pixel) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(static_cast<int>(y)));
        QRgb& target = line[x];
        target = 0xFF000000u | (RasterOp(m_mode, pixel, target & 0xFFFFFFu) & 0xFFFFFFu);
    }
    void PutPen(int64_t x, int64_t y) { Put(x, y, m_pen); }
    void PutBrush(int64_t x, int64_t y) {
        if (m_brushStyle == bsSolid || HatchHit(m_brushStyle, static_cast<int>(x), static_cast<int>(y))) {
            Put(x, y, m_brush);
        }
    }
    // A pixel of a dashed pen's gap: a solid brush fills it, any other leaves it.
    void PutGap(int64_t x, int64_t y) {
        if (m_brushStyle == bsSolid) Put(x, y, m_brush);
    }

private:
    QImage& m_image;
    int m_width;
    int m_height;
    uint8_t m_mode;
    uint32_t m_pen;
    uint32_t m_brush;
    TBrushStyle m_brushStyle;
    TPenStyle m_penStyle;
    int m_penWidth;
};

using InsideTest = std::function<bool(double x, double y)>;

struct Box {
    int64_t left, top, right, bottom; // right and bottom excluded
};

inline Box NormalBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Box{std::min<int64_t>(x1, x2), std::min<int64_t>(y1, y2), std::max<int64_t>(x1, x2),
               std::max<int64_t>(y1, y2)};
}

// Wide pens straddle the figure's edge unless they are inside-frame pens.
Box PenBox(const Raster& raster, Box box);

// What a closed figure draws.
enum class Figure { Filled, OutlineOnly };

// Draws the figure whose pixels are those with their centre inside [inside], within [box]: the
// outline (a band PenWidth pixels deep along the edge) with the pen, the rest with the brush.
// [onOutline] may restrict the outline (arcs); [dashAt] gives a dash position per outline pixel.
void DrawFigure(Raster& raster, const Box& box, const InsideTest& inside, Figure figure,
                const std::function<bool(double, double)>& onOutline,
                const std::function<int64_t(double, double)>& dashAt);

// The ellipse inscribed in a box, with the helpers the curved figures need.
struct EllipseGeometry {
    double cx, cy, rx, ry;

    explicit EllipseGeometry(const Box& box)
        : cx(static_cast<double>(box.left + box.right) / 2),
          cy(static_cast<double>(box.top + box.bottom) / 2),
          rx(static_cast<double>(box.right - box.left) / 2),
          ry(static_cast<double>(box.bottom - box.top) / 2) {}

    bool Inside(double x, double y) const {
        if (rx <= 0 || ry <= 0) return false;
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
    // Counter-clockwise angle of the ray from the centre through (x, y), in [0, 2pi).
    double AngleOf(double x, double y) const {
        double a = std::atan2(cy - y, x - cx);
        if (a < 0) a += TwoPi;
        return a;
    }
    // Where the ray at angle [a] meets the ellipse.
    void PointAt(double a, double& x, double& y) const {
        const double dx = std::cos(a);
        const double dy = -std::sin(a);
        const double qx = rx > 0 ? dx / rx : 0;
        const double qy = ry > 0 ? dy / ry : 0;
        const double q = std::sqrt(qx * qx + qy * qy);
        const double t = q > 0 ? 1.0 / q : 0;
        x = cx + t * dx;
        y = cy + t * dy;
    }
    // Dash position along the outline: angle times the mean radius.
    int64_t DashStep(double x, double y) const { return static_cast<int64_t>(AngleOf(x, y) * (rx + ry) / 2); }
};

// Start angle and counter-clockwise sweep (0, 2pi] from the two radial points.
struct Sweep {
    double start;
    double extent;
    bool Contains(double angle) const {
        if (extent >= TwoPi) return true;
        double d = std::fmod(angle - start, TwoPi);
        if (d < 0) d += TwoPi;
        return d <= extent;
    }
};

// The start angle and sweep of an arc from its two radial points.
Sweep SweepOf(const EllipseGeometry& e, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
// Liang-Barsky clipping of a segment to [xmin,xmax]x[ymin,ymax]; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax,
                 bool& endClipped);

// One-pixel line from (x0,y0) towards (x1,y1), the end pixel left out.
void ThinLine(Raster& raster, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

// A pen wider than one pixel: every pixel whose centre lies within half the width of the segment.
void WideLine(Raster& raster, int64_t x0, int64_t y0, int64_t x1, int64_t y1);

} // namespace kelvory::winlib::detail
