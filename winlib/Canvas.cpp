// Canvas.cpp — the canvas rasteriser: shapes from pixel-centre tests, pen modes, hatches, dashes.
#include "winlib/Canvas.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Picture.h"
#include "winlib/QtText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace winlib {

WINLIB_DEFINE_CLASS(TCanvas, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Brush", &TCanvas::GetBrush, &TCanvas::SetBrush));
    m.Add(Prop("CopyMode", &TCanvas::GetCopyMode, &TCanvas::SetCopyMode).Default(cmSrcCopy));
    m.Add(Prop("Font", &TCanvas::GetFont, &TCanvas::SetFont));
    m.Add(Prop("Pen", &TCanvas::GetPen, &TCanvas::SetPen));
})

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;
// Wider pens draw as this wide: the outline band is computed over the image plus a margin of the
// pen's width, so the width bounds the work and memory of every figure.
constexpr int MaxPenWidth = 512;

// $00BBGGRR -> $00RRGGBB, the pixel layout of a 32-bit QImage.
uint32_t PixelOf(TColor color) {
    const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

TColor ColorOfPixel(uint32_t pixel) {
    return static_cast<TColor>(((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu));
}

// The sixteen binary raster operations of the pen modes, on 24-bit pixels.
uint32_t RasterOp(uint8_t mode, uint32_t pen, uint32_t dst) {
    switch (mode) {
    case pmBlack: return 0;
    case pmWhite: return 0xFFFFFF;
    case pmNop: return dst;
    case pmNot: return ~dst;
    case pmCopy: return pen;
    case pmNotCopy: return ~pen;
    case pmMergePenNot: return pen | ~dst;
    case pmMaskPenNot: return pen & ~dst;
    case pmMergeNotPen: return ~pen | dst;
    case pmMaskNotPen: return ~pen & dst;
    case pmMerge: return pen | dst;
    case pmNotMerge: return ~(pen | dst);
    case pmMask: return pen & dst;
    case pmNotMask: return ~(pen & dst);
    case pmXor: return pen ^ dst;
    case pmNotXor: return ~(pen ^ dst);
    default: return pen;
    }
}

// On/off run lengths of the dashed pen styles, in pixels (even entries on, odd entries off).
struct DashPattern {
    int runs[6];
    int count;
};

const DashPattern* DashOf(TPenStyle style) {
    static const DashPattern dash{{18, 6}, 2};
    static const DashPattern dot{{3, 3}, 2};
    static const DashPattern dashDot{{9, 6, 3, 6}, 4};
    static const DashPattern dashDotDot{{9, 3, 3, 3, 3, 3}, 6};
    switch (style) {
    case psDash: return &dash;
    case psDot: return &dot;
    case psDashDot: return &dashDot;
    case psDashDotDot: return &dashDotDot;
    default: return nullptr;
    }
}

bool DashOn(const DashPattern* pattern, int64_t step) {
    if (!pattern) return true;
    int period = 0;
    for (int i = 0; i < pattern->count; ++i) period += pattern->runs[i];
    int64_t at = step % period;
    if (at < 0) at += period;
    for (int i = 0; i < pattern->count; ++i) {
        if (at < pattern->runs[i]) return i % 2 == 0;
        at -= pattern->runs[i];
    }
    return true;
}

// The hatch patterns repeat every 8 pixels from the image origin.
bool HatchHit(TBrushStyle style, int x, int y) {
    const int hx = x & 7;
    const int hy = y & 7;
    const bool horizontal = hy == 0;
    const bool vertical = hx == 0;
    const bool forward = ((hx - hy) & 7) == 0;     // '\'
    const bool backward = ((hx + hy) & 7) == 7;    // '/'
    switch (style) {
    case bsHorizontal: return horizontal;
    case bsVertical: return vertical;
    case bsFDiagonal: return forward;
    case bsBDiagonal: return backward;
    case bsCross: return horizontal || vertical;
    case bsDiagCross: return forward || backward;
    default: return false;
    }
}

// The state of one drawing operation: target pixels, pen and brush.
class Raster {
public:
    Raster(QImage& image, const TPen& pen, const TBrush& brush)
        : m_image(image), m_width(image.width()), m_height(image.height()),
          m_mode(static_cast<uint8_t>(pen.GetMode())), m_pen(PixelOf(pen.GetColor())),
          m_brush(PixelOf(brush.GetColor())), m_brushStyle(brush.GetStyle()), m_penStyle(pen.GetStyle()),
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
    int64_t left, top, right, bottom;  // right and bottom excluded
};

Box NormalBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Box{std::min<int64_t>(x1, x2), std::min<int64_t>(y1, y2), std::max<int64_t>(x1, x2),
               std::max<int64_t>(y1, y2)};
}

// Wide pens straddle the figure's edge unless they are inside-frame pens.
Box PenBox(const Raster& raster, Box box) {
    if (!raster.PenVisible() || raster.InsideFrame() || raster.PenWidth() == 1) return box;
    const int64_t grow = raster.PenWidth() / 2;
    return Box{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
}

// What a closed figure draws.
enum class Figure { Filled, OutlineOnly };

// Draws the figure whose pixels are those with their centre inside [inside], within [box]: the
// outline (a band PenWidth pixels deep along the edge) with the pen, the rest with the brush.
// [onOutline] may restrict the outline (arcs); [dashAt] gives a dash position per outline pixel.
void DrawFigure(Raster& raster, const Box& box, const InsideTest& inside, Figure figure,
                const std::function<bool(double, double)>& onOutline, const std::function<int64_t(double, double)>& dashAt) {
    const int64_t margin = raster.PenWidth() + 1;
    const int64_t x0 = std::max(box.left, -margin);
    const int64_t y0 = std::max(box.top, -margin);
    const int64_t x1 = std::min(box.right, raster.Width() + margin);
    const int64_t y1 = std::min(box.bottom, raster.Height() + margin);
    if (x0 >= x1 || y0 >= y1) return;
    const auto w = static_cast<size_t>(x1 - x0);
    const auto h = static_cast<size_t>(y1 - y0);
    std::vector<uint8_t> in(w * h);
    for (size_t j = 0; j < h; ++j) {
        const double cy = static_cast<double>(y0 + static_cast<int64_t>(j)) + 0.5;
        for (size_t i = 0; i < w; ++i) {
            in[j * w + i] = inside(static_cast<double>(x0 + static_cast<int64_t>(i)) + 0.5, cy) ? 1 : 0;
        }
    }
    const auto at = [&](int64_t i, int64_t j) -> bool {
        if (i < 0 || j < 0 || i >= static_cast<int64_t>(w) || j >= static_cast<int64_t>(h)) {
            return inside(static_cast<double>(x0 + i) + 0.5, static_cast<double>(y0 + j) + 0.5);
        }
        return in[static_cast<size_t>(j) * w + static_cast<size_t>(i)] != 0;
    };
    // Outline band: a one-pixel pen takes the pixels with a 4-neighbour outside; a wider pen
    // those with an outside pixel within PenWidth (square distance), found with prefix sums.
    std::vector<uint8_t> edge(w * h, 0);
    if (raster.PenVisible()) {
        const int pw = raster.PenWidth();
        if (pw == 1) {
            for (size_t j = 0; j < h; ++j) {
                for (size_t i = 0; i < w; ++i) {
                    if (!in[j * w + i]) continue;
                    const auto ii = static_cast<int64_t>(i);
                    const auto jj = static_cast<int64_t>(j);
                    edge[j * w + i] = !at(ii - 1, jj) || !at(ii + 1, jj) || !at(ii, jj - 1) || !at(ii, jj + 1);
                }
            }
        } else {
            std::vector<uint8_t> nearRow(w * h, 0);
            std::vector<int64_t> prefix(w + 1);
            for (size_t j = 0; j < h; ++j) {
                prefix[0] = 0;
                for (size_t i = 0; i < w; ++i) prefix[i + 1] = prefix[i] + (in[j * w + i] ? 0 : 1);
                for (size_t i = 0; i < w; ++i) {
                    const int64_t lo = static_cast<int64_t>(i) - pw;
                    const int64_t hi = static_cast<int64_t>(i) + pw;
                    if (lo < 0 || hi >= static_cast<int64_t>(w)) {
                        nearRow[j * w + i] = 1;
                        continue;
                    }
                    nearRow[j * w + i] = prefix[static_cast<size_t>(hi) + 1] - prefix[static_cast<size_t>(lo)] > 0;
                }
            }
            std::vector<int64_t> column(h + 1);
            for (size_t i = 0; i < w; ++i) {
                column[0] = 0;
                for (size_t j = 0; j < h; ++j) column[j + 1] = column[j] + nearRow[j * w + i];
                for (size_t j = 0; j < h; ++j) {
                    if (!in[j * w + i]) continue;
                    const int64_t lo = static_cast<int64_t>(j) - pw;
                    const int64_t hi = static_cast<int64_t>(j) + pw;
                    edge[j * w + i] = lo < 0 || hi >= static_cast<int64_t>(h) ||
                                      column[static_cast<size_t>(hi) + 1] - column[static_cast<size_t>(lo)] > 0;
                }
            }
        }
    }
    const DashPattern* dash = raster.Dash();
    const int64_t ix0 = std::max<int64_t>(x0, 0);
    const int64_t iy0 = std::max<int64_t>(y0, 0);
    const int64_t ix1 = std::min<int64_t>(x1, raster.Width());
    const int64_t iy1 = std::min<int64_t>(y1, raster.Height());
    for (int64_t y = iy0; y < iy1; ++y) {
        const auto j = static_cast<size_t>(y - y0);
        for (int64_t x = ix0; x < ix1; ++x) {
            const auto i = static_cast<size_t>(x - x0);
            const double cx = static_cast<double>(x) + 0.5;
            const double cy = static_cast<double>(y) + 0.5;
            if (edge[j * w + i] && (!onOutline || onOutline(cx, cy))) {
                if (DashOn(dash, dash ? dashAt(cx, cy) : 0)) raster.PutPen(x, y);
                else if (figure == Figure::Filled) raster.PutBrush(x, y);
                else raster.PutGap(x, y);
            } else if (figure == Figure::Filled && in[j * w + i] && !edge[j * w + i] && raster.BrushVisible()) {
                raster.PutBrush(x, y);
            }
        }
    }
}

// The ellipse inscribed in a box, with the helpers the curved figures need.
struct EllipseGeometry {
    double cx, cy, rx, ry;

    explicit EllipseGeometry(const Box& box)
        : cx(static_cast<double>(box.left + box.right) / 2), cy(static_cast<double>(box.top + box.bottom) / 2),
          rx(static_cast<double>(box.right - box.left) / 2), ry(static_cast<double>(box.bottom - box.top) / 2) {}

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
    int64_t DashStep(double x, double y) const {
        return static_cast<int64_t>(AngleOf(x, y) * (rx + ry) / 2);
    }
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

Sweep SweepOf(const EllipseGeometry& e, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    const double a3 = e.AngleOf(x3, y3);
    const double a4 = e.AngleOf(x4, y4);
    double extent = std::fmod(a4 - a3, TwoPi);
    if (extent <= 0) extent += TwoPi;
    return Sweep{a3, extent};
}

// Liang-Barsky clipping of a segment to [xmin,xmax]x[ymin,ymax]; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax,
                 double ymax, bool& endClipped) {
    double t0 = 0;
    double t1 = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    endClipped = t1 < 1;
    const double nx0 = x0 + t0 * dx;
    const double ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// One-pixel line from (x0,y0) towards (x1,y1), the end pixel left out.
void ThinLine(Raster& raster, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    bool endClipped = false;
    const bool hugeCoords = std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) > 0x10000;
    if (hugeCoords) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        if (!ClipSegment(fx0, fy0, fx1, fy1, -2, -2, raster.Width() + 2, raster.Height() + 2, endClipped)) return;
        x0 = std::llround(fx0);
        y0 = std::llround(fy0);
        x1 = std::llround(fx1);
        y1 = std::llround(fy1);
    }
    const DashPattern* dash = raster.Dash();
    const int64_t dx = std::abs(x1 - x0);
    const int64_t dy = std::abs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    const int64_t steps = std::max(dx, dy) + (endClipped ? 1 : 0);
    int64_t err = dx - dy;
    int64_t x = x0;
    int64_t y = y0;
    for (int64_t step = 0; step < steps; ++step) {
        if (DashOn(dash, step)) raster.PutPen(x, y);
        else raster.PutGap(x, y);
        const int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// A pen wider than one pixel: every pixel whose centre lies within half the width of the segment.
void WideLine(Raster& raster, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const double half = raster.PenWidth() / 2.0;
    const double ax = static_cast<double>(x0) + 0.5, ay = static_cast<double>(y0) + 0.5;
    const double bx = static_cast<double>(x1) + 0.5, by = static_cast<double>(y1) + 0.5;
    const double vx = bx - ax, vy = by - ay;
    const double length2 = vx * vx + vy * vy;
    const auto reach = static_cast<int64_t>(std::ceil(half)) + 1;
    const int64_t left = std::max<int64_t>(std::min(x0, x1) - reach, 0);
    const int64_t right = std::min<int64_t>(std::max(x0, x1) + reach, raster.Width() - 1);
    const int64_t top = std::max<int64_t>(std::min(y0, y1) - reach, 0);
    const int64_t bottom = std::min<int64_t>(std::max(y0, y1) + reach, raster.Height() - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        for (int64_t x = left; x <= right; ++x) {
            const double px = static_cast<double>(x) + 0.5 - ax;
            const double py = static_cast<double>(y) + 0.5 - ay;
            double t = length2 > 0 ? (px * vx + py * vy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double dx = px - t * vx;
            const double dy = py - t * vy;
            if (dx * dx + dy * dy <= half * half) raster.PutPen(x, y);
        }
    }
}

// Living canvases by handle, as for fonts.
struct CanvasHandles {
    std::unordered_map<int32_t, TCanvas*> byHandle;
    int32_t next = 0x00C00001;
};

CanvasHandles& Handles() {
    static CanvasHandles handles;
    return handles;
}

bool TextEngineReady() { return QGuiApplication::instance() != nullptr; }

}  // namespace

// ===== TCanvas =====

TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>()), m_pen(std::make_unique<TPen>()), m_brush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() {
    if (m_handle != 0) Handles().byHandle.erase(m_handle);
}

void TCanvas::SetTarget(const std::shared_ptr<QImage>& image) {
    if (image && !image->isNull() && image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32) {
        *image = image->convertToFormat(QImage::Format_RGB32);
    }
    m_target = image;
}

void TCanvas::SetFont(TFont* font) { m_font->Assign(font); }
void TCanvas::SetPen(TPen* pen) { m_pen->Assign(pen); }
void TCanvas::SetBrush(TBrush* brush) { m_brush->Assign(brush); }

int32_t TCanvas::GetHandle() const {
    if (m_handle == 0) {
        CanvasHandles& handles = Handles();
        m_handle = handles.next++;
        handles.byHandle[m_handle] = const_cast<TCanvas*>(this);
    }
    return m_handle;
}

void TCanvas::SetHandle(int32_t handle) {
    if (handle == 0 || handle == m_handle) return;
    const auto& byHandle = Handles().byHandle;
    const auto it = byHandle.find(handle);
    if (it != byHandle.end()) m_target = it->second->m_target;
}

QImage& TCanvas::RequireTarget(std::shared_ptr<QImage>& holder) const {
    holder = m_target.lock();
    if (!holder || holder->isNull()) throw EInvalidOperation("Canvas does not allow drawing");
    return *holder;
}

void TCanvas::MoveTo(int32_t x, int32_t y) { m_penPos = TPoint{x, y}; }

void TCanvas::LineTo(int32_t x, int32_t y) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    Raster raster(image, *m_pen, *m_brush);
    if (raster.PenVisible()) {
        if (raster.PenWidth() == 1) ThinLine(raster, m_penPos.X, m_penPos.Y, x, y);
        else WideLine(raster, m_penPos.X, m_penPos.Y, x, y);
    }
    m_penPos = TPoint{x, y};
    Changed();
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const InsideTest inside = [box](double x, double y) {
        return x > box.left && x < box.right && y > box.top && y < box.bottom;
    };
    const EllipseGeometry around(box);
    DrawFigure(raster, box, inside, Figure::Filled, nullptr,
               [&](double x, double y) { return around.DashStep(x, y); });
    Changed();
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    DrawFigure(raster, box, [&](double x, double y) { return e.Inside(x, y); }, Figure::Filled, nullptr,
               [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const double a = std::min(std::abs(static_cast<double>(x3)), static_cast<double>(box.right - box.left)) / 2;
    const double b = std::min(std::abs(static_cast<double>(y3)), static_cast<double>(box.bottom - box.top)) / 2;
    const InsideTest inside = [box, a, b](double x, double y) {
        if (!(x > box.left && x < box.right && y > box.top && y < box.bottom)) return false;
        if (a <= 0 || b <= 0) return true;
        const double ex = std::clamp(x, box.left + a, box.right - a);
        const double ey = std::clamp(y, box.top + b, box.bottom - b);
        const double dx = (x - ex) / a;
        const double dy = (y - ey) / b;
        return dx * dx + dy * dy <= 1.0;
    };
    const EllipseGeometry around(box);
    DrawFigure(raster, box, inside, Figure::Filled, nullptr,
               [&](double x, double y) { return around.DashStep(x, y); });
    Changed();
}

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    if (!raster.PenVisible()) return;
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    const Sweep sweep = SweepOf(e, x3, y3, x4, y4);
    DrawFigure(raster, box, [&](double x, double y) { return e.Inside(x, y); }, Figure::OutlineOnly,
               [&](double x, double y) { return sweep.Contains(e.AngleOf(x, y)); },
               [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    const Sweep sweep = SweepOf(e, x3, y3, x4, y4);
    double sx = 0, sy = 0, ex = 0, ey = 0, mx = 0, my = 0;
    e.PointAt(sweep.start, sx, sy);
    e.PointAt(sweep.start + sweep.extent, ex, ey);
    e.PointAt(sweep.start + sweep.extent / 2, mx, my);
    const auto side = [=](double x, double y) { return (ex - sx) * (y - sy) - (ey - sy) * (x - sx); };
    const double arcSide = side(mx, my);
    const bool whole = sweep.extent >= TwoPi;
    const InsideTest inside = [&](double x, double y) {
        if (!e.Inside(x, y)) return false;
        if (whole) return true;
        const double s = side(x, y);
        return s == 0 || (s > 0) == (arcSide > 0);
    };
    DrawFigure(raster, box, inside, Figure::Filled, nullptr, [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    const Sweep sweep = SweepOf(e, x3, y3, x4, y4);
    const InsideTest inside = [&](double x, double y) {
        return e.Inside(x, y) && sweep.Contains(e.AngleOf(x, y));
    };
    DrawFigure(raster, box, inside, Figure::Filled, nullptr, [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    if (points.empty()) return;
    if (raster.BrushVisible() && points.size() >= 3) {
        int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        for (const TPoint& p : points) {
            left = std::min<int64_t>(left, p.X);
            top = std::min<int64_t>(top, p.Y);
            right = std::max<int64_t>(right, p.X);
            bottom = std::max<int64_t>(bottom, p.Y);
        }
        const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, raster.Width());
        const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, raster.Height());
        std::vector<double> crossings;
        for (int64_t y = y0; y < y1; ++y) {
            // Even-odd rule on the pixel centres of this row: the edges' crossings pair up.
            const double cy = static_cast<double>(y) + 0.5;
            crossings.clear();
            for (size_t i = 0; i < points.size(); ++i) {
                const TPoint& a = points[i];
                const TPoint& b = points[(i + 1) % points.size()];
                if ((a.Y <= cy) == (b.Y <= cy)) continue;
                crossings.push_back(a.X + (cy - a.Y) * (static_cast<double>(b.X) - a.X) / (static_cast<double>(b.Y) - a.Y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                const int64_t from = std::max<int64_t>(x0, static_cast<int64_t>(std::ceil(crossings[k] - 0.5)));
                const int64_t to = std::min<int64_t>(x1, static_cast<int64_t>(std::ceil(crossings[k + 1] - 0.5)));
                for (int64_t x = from; x < to; ++x) raster.PutBrush(x, y);
            }
        }
    }
    if (raster.PenVisible()) {
        for (size_t i = 0; i < points.size(); ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[(i + 1) % points.size()];
            if (raster.PenWidth() == 1) ThinLine(raster, a.X, a.Y, b.X, b.Y);
            else WideLine(raster, a.X, a.Y, b.X, b.Y);
        }
    }
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    if (points.empty()) return;
    if (raster.PenVisible()) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[i + 1];
            if (raster.PenWidth() == 1) ThinLine(raster, a.X, a.Y, b.X, b.Y);
            else WideLine(raster, a.X, a.Y, b.X, b.Y);
        }
    }
    m_penPos = points.back();
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    raster.SetMode(pmCopy);
    if (!raster.BrushVisible()) return;
    const Box box = NormalBox(rect.Left, rect.Top, rect.Right, rect.Bottom);
    const int64_t x0 = std::max<int64_t>(box.left, 0), x1 = std::min<int64_t>(box.right, raster.Width());
    const int64_t y0 = std::max<int64_t>(box.top, 0), y1 = std::min<int64_t>(box.bottom, raster.Height());
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) raster.PutBrush(x, y);
    }
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    raster.SetMode(pmCopy);
    const Box box = NormalBox(rect.Left, rect.Top, rect.Right, rect.Bottom);
    if (box.left >= box.right || box.top >= box.bottom) return;
    const uint32_t pixel = PixelOf(m_brush->GetColor());
    const int64_t x0 = std::max<int64_t>(box.left, -1), x1 = std::min<int64_t>(box.right, raster.Width() + 1);
    const int64_t y0 = std::max<int64_t>(box.top, -1), y1 = std::min<int64_t>(box.bottom, raster.Height() + 1);
    for (int64_t x = x0; x < x1; ++x) {
        raster.Put(x, box.top, pixel);
        raster.Put(x, box.bottom - 1, pixel);
    }
    for (int64_t y = y0; y < y1; ++y) {
        raster.Put(box.left, y, pixel);
        raster.Put(box.right - 1, y, pixel);
    }
    Changed();
}

void TCanvas::FloodFill(int32_t x, int32_t y, TColor color, TFillStyle fillStyle) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    Raster raster(image, *m_pen, *m_brush);
    raster.SetMode(pmCopy);
    const int width = image.width();
    const int height = image.height();
    if (x < 0 || y < 0 || x >= width || y >= height || !raster.BrushVisible()) return;
    const uint32_t target = PixelOf(color);
    const auto pixelAt = [&](int px, int py) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(py))[px] & 0xFFFFFFu;
    };
    const auto matches = [&](int px, int py) {
        const bool same = pixelAt(px, py) == target;
        return fillStyle == fsBorder ? !same : same;
    };
    if (!matches(x, y)) return;
    // Find the whole area first, then paint it: a hatched brush leaves pixels that still match,
    // so painting while searching could revisit them forever.
    std::vector<uint8_t> area(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        const size_t row = static_cast<size_t>(sy) * static_cast<size_t>(width);
        if (area[row + static_cast<size_t>(sx)] || !matches(sx, sy)) continue;
        int left = sx;
        while (left > 0 && !area[row + static_cast<size_t>(left - 1)] && matches(left - 1, sy)) --left;
        int right = sx;
        while (right + 1 < width && !area[row + static_cast<size_t>(right + 1)] && matches(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) area[row + static_cast<size_t>(px)] = 1;
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= height) continue;
            const size_t nrow = static_cast<size_t>(ny) * static_cast<size_t>(width);
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool open = !area[nrow + static_cast<size_t>(px)] && matches(px, ny);
                if (open && !inRun) stack.emplace_back(px, ny);
                inRun = open;
            }
        }
    }
    for (int py = 0; py < height; ++py) {
        const size_t row = static_cast<size_t>(py) * static_cast<size_t>(width);
        for (int px = 0; px < width; ++px) {
            if (area[row + static_cast<size_t>(px)]) raster.PutBrush(px, py);
        }
    }
    Changed();
}

namespace {

// Text far outside any image draws nothing; this keeps Qt's int geometry from overflowing.
bool TextOnImage(const QImage& image, int32_t x, int32_t y) {
    constexpr int32_t Reach = 1 << 20;
    return x > -Reach && y > -Reach && x < image.width() + Reach && y < image.height() + Reach;
}

int32_t SaturatedAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    const int32_t width = TextWidth(text);
    if (TextEngineReady() && TextOnImage(image, x, y)) {
        const QFont font = m_font->ToQFont();
        const QFontMetrics metrics(font);
        QPainter painter(&image);
        if (m_brush->GetStyle() == bsSolid) {
            painter.fillRect(x, y, width, metrics.height(), QColor(ColorToQRgb(m_brush->GetColor())));
        }
        painter.setFont(font);
        painter.setPen(QColor(ColorToQRgb(m_font->GetColor())));
        painter.drawText(x, y + metrics.ascent(), ToQString(text));
    }
    m_penPos = TPoint{SaturatedAdd(x, width), y};
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int32_t x, int32_t y, const std::string& text) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    if (TextEngineReady() && TextOnImage(image, rect.Left, rect.Top) && TextOnImage(image, x, y)) {
        const QFont font = m_font->ToQFont();
        const QFontMetrics metrics(font);
        QPainter painter(&image);
        const QRect clip(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
        painter.setClipRect(clip);
        if (m_brush->GetStyle() == bsSolid) painter.fillRect(clip, QColor(ColorToQRgb(m_brush->GetColor())));
        painter.setFont(font);
        painter.setPen(QColor(ColorToQRgb(m_font->GetColor())));
        painter.drawText(x, y + metrics.ascent(), ToQString(text));
    }
    Changed();
}

int32_t TCanvas::TextWidth(const std::string& text) const {
    if (!TextEngineReady()) return 0;
    return QFontMetrics(m_font->ToQFont()).horizontalAdvance(ToQString(text));
}

int32_t TCanvas::TextHeight(const std::string&) const {
    if (!TextEngineReady()) return 0;
    return QFontMetrics(m_font->ToQFont()).height();
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(TRect{x, y, SaturatedAdd(x, graphic->GetWidth()), SaturatedAdd(y, graphic->GetHeight())}, graphic);
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic) {
    std::shared_ptr<QImage> holder;
    RequireTarget(holder);
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, rect);
}

void TCanvas::DrawImage(const TRect& rect, const QImage& source) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    if (source.isNull() || rect.IsEmpty() || !TextOnImage(image, rect.Left, rect.Top) ||
        !TextOnImage(image, rect.Right, rect.Bottom)) {
        return;
    }
    QPainter painter(&image);
    painter.drawImage(QRect(rect.Left, rect.Top, static_cast<int>(rect.Width()), static_cast<int>(rect.Height())),
                      source);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& canvas, const TRect& source) {
    std::shared_ptr<QImage> from;
    const QImage& sourceImage = canvas.RequireTarget(from);
    if (source.IsEmpty() || !TextOnImage(sourceImage, source.Left, source.Top) ||
        !TextOnImage(sourceImage, source.Right, source.Bottom)) {
        return;
    }
    // Copy first: the source may be this very image.
    const QImage part = sourceImage.copy(source.Left, source.Top, static_cast<int>(source.Width()),
                                         static_cast<int>(source.Height()));
    DrawImage(dest, part);
}

TColor TCanvas::GetPixel(int32_t x, int32_t y) const {
    std::shared_ptr<QImage> holder;
    const QImage& image = RequireTarget(holder);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
    return ColorOfPixel(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | PixelOf(color);
    Changed();
}

}  // namespace winlib
