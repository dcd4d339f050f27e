// Canvas.cpp — TCanvas: its drawing objects, handles, text and the figures it draws through the
// rasteriser of Raster.cpp.
#include "winlib/Canvas.h"
#include "winlib/Raster_p.h"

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

namespace kelvory::winlib {

// Registers the published properties. CopyMode defaults to cmSrcCopy.
WINLIB_DEFINE_CLASS(TCanvas, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Brush", &TCanvas::GetBrush, &TCanvas::SetBrush));
    m.Add(Prop("CopyMode", &TCanvas::GetCopyMode, &TCanvas::SetCopyMode).Default(cmSrcCopy));
    m.Add(Prop("Font", &TCanvas::GetFont, &TCanvas::SetFont));
    m.Add(Prop("Pen", &TCanvas::GetPen, &TCanvas::SetPen));
})

using namespace detail;

namespace {

// Living canvases by handle, as for fonts.
struct CanvasHandles {
    // Canvases enter this map lazily through GetHandle and leave it in the destructor. Handles
    // come from a counter that only increases, so 0 is never issued and keeps meaning "no handle".
    std::unordered_map<int32_t, TCanvas*> byHandle;
    int32_t next = 0x00C00001;
};

// The registry is a function-local static, so it is created on first use.
CanvasHandles& Handles() {
    static CanvasHandles handles;
    return handles;
}

// Text measurement and drawing go through Qt fonts only when a Qt GUI application object exists.
// Without one, text calls draw nothing and measure 0.
bool TextEngineReady() { return QGuiApplication::instance() != nullptr; }

} // namespace

// ===== TCanvas =====

TCanvas::TCanvas()
    : m_font(std::make_unique<TFont>()), m_pen(std::make_unique<TPen>()), m_brush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() {
    if (m_handle != 0) Handles().byHandle.erase(m_handle);
}

// Targets that are not RGB32 or ARGB32 are converted in place, so the caller's shared image
// changes too. This lets pixel access treat every scanline as QRgb.
void TCanvas::SetTarget(const std::shared_ptr<QImage>& image) {
    if (image && !image->isNull() && image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32) {
        *image = image->convertToFormat(QImage::Format_RGB32);
    }
    // The target is read back with lock(), so the canvas does not keep the image alive.
    m_target = image;
}

// Each setter copies properties into the canvas's own object through Assign, so the argument stays
// owned by the caller.
void TCanvas::SetFont(TFont* font) { m_font->Assign(font); }
void TCanvas::SetPen(TPen* pen) { m_pen->Assign(pen); }
void TCanvas::SetBrush(TBrush* brush) { m_brush->Assign(brush); }

// Allocates a handle on first request and registers the canvas under it. The const_cast lets a
// const canvas register itself.
int32_t TCanvas::GetHandle() const {
    if (m_handle == 0) {
        CanvasHandles& handles = Handles();
        m_handle = handles.next++;
        handles.byHandle[m_handle] = const_cast<TCanvas*>(this);
    }
    return m_handle;
}

// Adopting a known handle shares that canvas's target. Zero, this canvas's own handle and unknown
// handles change nothing, and m_handle itself is never reassigned.
void TCanvas::SetHandle(int32_t handle) {
    if (handle == 0 || handle == m_handle) return;
    const auto& byHandle = Handles().byHandle;
    const auto it = byHandle.find(handle);
    if (it != byHandle.end()) m_target = it->second->m_target;
}

// The locked pointer is kept in the caller's holder, so the image stays alive for the whole
// drawing call. A destroyed or null target raises EInvalidOperation.
QImage& TCanvas::RequireTarget(std::shared_ptr<QImage>& holder) const {
    holder = m_target.lock();
    if (!holder || holder->isNull()) throw EInvalidOperation("Canvas does not allow drawing");
    return *holder;
}

void TCanvas::MoveTo(int32_t x, int32_t y) { m_penPos = TPoint{x, y}; }

// Pens of width 1 use ThinLine and wider pens use WideLine. The pen position moves to the end
// point even when the pen is invisible.
void TCanvas::LineTo(int32_t x, int32_t y) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    Raster raster(image, *m_pen, *m_brush);
    if (raster.PenVisible()) {
        if (raster.PenWidth() == 1)
            ThinLine(raster, m_penPos.X, m_penPos.Y, x, y);
        else
            WideLine(raster, m_penPos.X, m_penPos.Y, x, y);
    }
    m_penPos = TPoint{x, y};
    Changed();
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    // The strict comparisons exclude the box edges from the interior.
    const InsideTest inside = [box](double x, double y) {
        return x > box.left && x < box.right && y > box.top && y < box.bottom;
    };
    // The outline's dash steps come from the ellipse geometry of the same box, as for Ellipse and
    // RoundRect.
    const EllipseGeometry around(box);
    DrawFigure(raster, box, inside, Figure::Filled, nullptr, [&](double x, double y) { return around.DashStep(x, y); });
    Changed();
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    DrawFigure(
        raster, box, [&](double x, double y) { return e.Inside(x, y); }, Figure::Filled, nullptr,
        [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    // The corner radii are half of |x3| and |y3|, capped at the box size. For example, a box 100
    // wide with x3 = 40 gives a = 20.
    const double a = std::min(std::abs(static_cast<double>(x3)), static_cast<double>(box.right - box.left)) / 2;
    const double b = std::min(std::abs(static_cast<double>(y3)), static_cast<double>(box.bottom - box.top)) / 2;
    const InsideTest inside = [box, a, b](double x, double y) {
        if (!(x > box.left && x < box.right && y > box.top && y < box.bottom)) return false;
        // A zero radius leaves a plain rectangle.
        if (a <= 0 || b <= 0) return true;
        // A point is tested against the ellipse around the nearest point of the inner rectangle
        // that is shrunk by the radii. In the straight middle parts dx or dy is 0, so those points
        // are always inside.
        const double ex = std::clamp(x, box.left + a, box.right - a);
        const double ey = std::clamp(y, box.top + b, box.bottom - b);
        const double dx = (x - ex) / a;
        const double dy = (y - ey) / b;
        return dx * dx + dy * dy <= 1.0;
    };
    const EllipseGeometry around(box);
    DrawFigure(raster, box, inside, Figure::Filled, nullptr, [&](double x, double y) { return around.DashStep(x, y); });
    Changed();
}

void TCanvas::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    // With an invisible pen an arc draws nothing, and Changed is not called.
    if (!raster.PenVisible()) return;
    const Box box = PenBox(raster, NormalBox(x1, y1, x2, y2));
    const EllipseGeometry e(box);
    const Sweep sweep = SweepOf(e, x3, y3, x4, y4);
    // Only the outline is drawn, limited to points whose angle lies in the sweep from (x3,y3) to
    // (x4,y4).
    DrawFigure(
        raster, box, [&](double x, double y) { return e.Inside(x, y); }, Figure::OutlineOnly,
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
    // side is the cross product of the chord direction with the point. Its sign tells which side
    // of the chord a point lies on.
    const auto side = [=](double x, double y) { return (ex - sx) * (y - sy) - (ey - sy) * (x - sx); };
    // The arc's midpoint fixes which side of the chord belongs to the figure.
    const double arcSide = side(mx, my);
    const bool whole = sweep.extent >= TwoPi;
    const InsideTest inside = [&](double x, double y) {
        if (!e.Inside(x, y)) return false;
        if (whole) return true;
        const double s = side(x, y);
        // Points exactly on the chord count as inside.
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
    // A pie is the part of the ellipse whose angle from the centre falls in the sweep.
    const InsideTest inside = [&](double x, double y) { return e.Inside(x, y) && sweep.Contains(e.AngleOf(x, y)); };
    DrawFigure(raster, box, inside, Figure::Filled, nullptr, [&](double x, double y) { return e.DashStep(x, y); });
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    // The target is required before the empty check, so an empty polygon still raises when there
    // is no target.
    if (points.empty()) return;
    if (raster.BrushVisible() && points.size() >= 3) {
        int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
        for (const TPoint& p : points) {
            left = std::min<int64_t>(left, p.X);
            top = std::min<int64_t>(top, p.Y);
            right = std::max<int64_t>(right, p.X);
            bottom = std::max<int64_t>(bottom, p.Y);
        }
        // The fill box is clipped to the image, and its right and bottom edges are exclusive.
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
                // An edge counts only if its endpoints lie on opposite sides of the row centre.
                // This skips horizontal edges and counts a shared vertex once.
                if ((a.Y <= cy) == (b.Y <= cy)) continue;
                crossings.push_back(a.X +
                                    (cy - a.Y) * (static_cast<double>(b.X) - a.X) / (static_cast<double>(b.Y) - a.Y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                // A pixel is filled when its centre lies between a pair of crossings. A left
                // crossing at 2.3 starts at pixel 2 (centre 2.5), and a right crossing at 5.5
                // stops before pixel 5.
                const int64_t from = std::max<int64_t>(x0, static_cast<int64_t>(std::ceil(crossings[k] - 0.5)));
                const int64_t to = std::min<int64_t>(x1, static_cast<int64_t>(std::ceil(crossings[k + 1] - 0.5)));
                for (int64_t x = from; x < to; ++x) raster.PutBrush(x, y);
            }
        }
    }
    if (raster.PenVisible()) {
        for (size_t i = 0; i < points.size(); ++i) {
            const TPoint& a = points[i];
            // The modulo closes the outline from the last point back to the first. The pen
            // position is not changed.
            const TPoint& b = points[(i + 1) % points.size()];
            if (raster.PenWidth() == 1)
                ThinLine(raster, a.X, a.Y, b.X, b.Y);
            else
                WideLine(raster, a.X, a.Y, b.X, b.Y);
        }
    }
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    if (points.empty()) return;
    if (raster.PenVisible()) {
        // A single point draws no segment but still moves the pen position to it.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const TPoint& a = points[i];
            const TPoint& b = points[i + 1];
            if (raster.PenWidth() == 1)
                ThinLine(raster, a.X, a.Y, b.X, b.Y);
            else
                WideLine(raster, a.X, a.Y, b.X, b.Y);
        }
    }
    m_penPos = points.back();
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    std::shared_ptr<QImage> holder;
    Raster raster(RequireTarget(holder), *m_pen, *m_brush);
    // FillRect and FrameRect always paint in copy mode. The rectangle excludes its right and
    // bottom edges.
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
    // The frame is 1 pixel wide, inside the rectangle, in the brush colour.
    const uint32_t pixel = PixelOf(m_brush->GetColor());
    // Loop ranges stop one pixel beyond the image, so a huge rectangle does not walk through
    // millions of coordinates that lie off the image.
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
    // Colours are compared on red, green and blue only, since pixelAt masks off alpha.
    const uint32_t target = PixelOf(color);
    const auto pixelAt = [&](int px, int py) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(py))[px] & 0xFFFFFFu;
    };
    const auto matches = [&](int px, int py) {
        const bool same = pixelAt(px, py) == target;
        // With fsBorder, the fill spreads over every pixel that is not [color], so [color] acts as
        // the border. Otherwise it spreads over pixels equal to [color].
        return fillStyle == fsBorder ? !same : same;
    };
    // A start pixel that does not match paints nothing and does not call Changed.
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
        // Each popped seed grows into the widest matching run on its row, and the run is marked.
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
                // In each neighbouring row, one seed is pushed per unmarked run under the current
                // run. This keeps the stack near the number of runs rather than pixels.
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
    // Coordinates within 2^20 of the image still draw, while those farther away are skipped.
    constexpr int32_t Reach = 1 << 20;
    return x > -Reach && y > -Reach && x < image.width() + Reach && y < image.height() + Reach;
}

// For example, INT32_MAX - 5 plus 10 gives INT32_MAX instead of wrapping.
int32_t SaturatedAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

} // namespace

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    // The width is measured even when nothing is drawn, so the pen position still advances.
    const int32_t width = TextWidth(text);
    if (TextEngineReady() && TextOnImage(image, x, y)) {
        const QFont font = m_font->ToQFont();
        const QFontMetrics metrics(font);
        QPainter painter(&image);
        if (m_brush->GetStyle() == bsSolid) {
            // A solid brush paints the background box, one text width by one font height, starting
            // at (x, y).
            painter.fillRect(x, y, width, metrics.height(), QColor(ColorToQRgb(m_brush->GetColor())));
        }
        painter.setFont(font);
        painter.setPen(QColor(ColorToQRgb(m_font->GetColor())));
        // The baseline is placed at y plus the ascent, so [y] is the top of the text.
        painter.drawText(x, y + metrics.ascent(), m_font->ToQText(text));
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
        // QRect corners are inclusive, hence the - 1. The clip then covers rect without its right
        // and bottom edges. The pen position is not moved.
        const QRect clip(QPoint(rect.Left, rect.Top), QPoint(rect.Right - 1, rect.Bottom - 1));
        painter.setClipRect(clip);
        if (m_brush->GetStyle() == bsSolid) painter.fillRect(clip, QColor(ColorToQRgb(m_brush->GetColor())));
        painter.setFont(font);
        painter.setPen(QColor(ColorToQRgb(m_font->GetColor())));
        painter.drawText(x, y + metrics.ascent(), m_font->ToQText(text));
    }
    Changed();
}

int32_t TCanvas::TextWidth(const std::string& text) const {
    if (!TextEngineReady()) return 0;
    return QFontMetrics(m_font->ToQFont()).horizontalAdvance(ToQString(text));
}

// The height depends only on the font, not on [text].
int32_t TCanvas::TextHeight(const std::string&) const {
    if (!TextEngineReady()) return 0;
    return QFontMetrics(m_font->ToQFont()).height();
}

void TCanvas::Draw(int32_t x, int32_t y, const TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    // The graphic is drawn at its natural size. Saturation keeps the far corner from wrapping near
    // the int32 limits.
    StretchDraw(TRect{x, y, SaturatedAdd(x, graphic->GetWidth()), SaturatedAdd(y, graphic->GetHeight())}, graphic);
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic) {
    std::shared_ptr<QImage> holder;
    // The target is checked before the graphic, so a canvas without a target raises even for an
    // empty graphic.
    RequireTarget(holder);
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, rect);
}

void TCanvas::DrawImage(const TRect& rect, const QImage& source) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    // Empty rectangles and rectangles with a corner far off the image draw nothing and skip
    // Changed. The source is scaled to fill rect.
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
    // The source canvas must have a target, and DrawImage then requires this canvas's target too.
    const QImage& sourceImage = canvas.RequireTarget(from);
    if (source.IsEmpty() || !TextOnImage(sourceImage, source.Left, source.Top) ||
        !TextOnImage(sourceImage, source.Right, source.Bottom)) {
        return;
    }
    // Copy first: the source may be this very image.
    const QImage part =
        sourceImage.copy(source.Left, source.Top, static_cast<int>(source.Width()), static_cast<int>(source.Height()));
    DrawImage(dest, part);
}

TColor TCanvas::GetPixel(int32_t x, int32_t y) const {
    std::shared_ptr<QImage> holder;
    const QImage& image = RequireTarget(holder);
    // Positions outside the image return -1.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return -1;
    return ColorOfPixel(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
}

void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
    std::shared_ptr<QImage> holder;
    QImage& image = RequireTarget(holder);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    // The written pixel is always fully opaque.
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = 0xFF000000u | PixelOf(color);
    Changed();
}

} // namespace kelvory::winlib
