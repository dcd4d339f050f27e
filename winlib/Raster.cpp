// Raster.cpp — the canvas rasteriser: figures, lines, pen modes, hatches and dashes.
#include "winlib/Raster_p.h"

#include <vector>

namespace kelvory::winlib::detail {

// The sixteen binary raster operations of the pen modes, on 24-bit pixels.
uint32_t RasterOp(uint8_t mode, uint32_t pen, uint32_t dst) {
    // Unknown modes fall to the default and act like pmCopy. Results may set bits above the 24
    // colour bits, for example pmNot on 0x000000 gives 0xFFFFFFFF; Raster::Put masks the result
    // back to 0xFFFFFF.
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

// Each pattern lists its runs in pixels, and count says how many entries of runs are used. The
// periods are 24 pixels for dash, dash-dot and dash-dot-dot, and 6 for dot.
const DashPattern* DashOf(TPenStyle style) {
    static const DashPattern dash{{18, 6}, 2};
    static const DashPattern dot{{3, 3}, 2};
    static const DashPattern dashDot{{9, 6, 3, 6}, 4};
    static const DashPattern dashDotDot{{9, 3, 3, 3, 3, 3}, 6};
    // Styles without a pattern (solid, clear, inside-frame) return null, which DashOn treats as a
    // solid line.
    switch (style) {
    case psDash: return &dash;
    case psDot: return &dot;
    case psDashDot: return &dashDot;
    case psDashDotDot: return &dashDotDot;
    default: return nullptr;
    }
}

// The step is reduced modulo the pattern's period, and then the runs are walked until the one
// holding it. An even run index means on. For example, dash-dot (9,6,3,6) at step 40 gives 40 % 24
// = 16; subtracting 9 leaves 7 and subtracting 6 leaves 1, which falls in run 2 and so is on.
bool DashOn(const DashPattern* pattern, int64_t step) {
    if (!pattern) return true;
    int period = 0;
    for (int i = 0; i < pattern->count; ++i) period += pattern->runs[i];
    int64_t at = step % period;
    // The C++ % keeps the sign of the step, so negative steps are shifted into [0, period) here.
    if (at < 0) at += period;
    for (int i = 0; i < pattern->count; ++i) {
        if (at < pattern->runs[i]) return i % 2 == 0;
        at -= pattern->runs[i];
    }
    return true;
}

// The hatch patterns repeat every 8 pixels from the image origin.
bool HatchHit(TBrushStyle style, int x, int y) {
    // The & 7 yields 0..7 for negative coordinates too, so the hatch stays continuous across the
    // image origin.
    const int hx = x & 7;
    const int hy = y & 7;
    const bool horizontal = hy == 0;
    const bool vertical = hx == 0;
    // For example, (3,3) lies on the '\' diagonal because hx - hy = 0, and (3,4) lies on the '/'
    // diagonal because hx + hy = 7.
    const bool forward = ((hx - hy) & 7) == 0; // '\'
    const bool backward = ((hx + hy) & 7) == 7; // '/'
    switch (style) {
    case bsHorizontal: return horizontal;
    case bsVertical: return vertical;
    case bsFDiagonal: return forward;
    case bsBDiagonal: return backward;
    case bsCross: return horizontal || vertical;
    case bsDiagCross: return forward || backward;
    // Solid and clear brushes hit nothing here; PutBrush tests bsSolid itself before calling this.
    default: return false;
    }
}

// Wide pens straddle the figure's edge unless they are inside-frame pens.
Box PenBox(const Raster& raster, Box box) {
    // The box is left as it is for a clear pen, an inside-frame pen or a one-pixel pen.
    if (!raster.PenVisible() || raster.InsideFrame() || raster.PenWidth() == 1) return box;
    // Integer halving: a pen 5 wide grows each side by 2, so a box 10 pixels wide becomes 14.
    const int64_t grow = raster.PenWidth() / 2;
    return Box{box.left - grow, box.top - grow, box.right + grow, box.bottom + grow};
}

// Draws the figure whose pixels are those with their centre inside [inside], within [box]: the
// outline (a band PenWidth pixels deep along the edge) with the pen, the rest with the brush.
// [onOutline] may restrict the outline (arcs); [dashAt] gives a dash position per outline pixel.
void DrawFigure(Raster& raster, const Box& box, const InsideTest& inside, Figure figure,
                const std::function<bool(double, double)>& onOutline,
                const std::function<int64_t(double, double)>& dashAt) {
    // The pixel grid is the box clipped to the image plus a margin of PenWidth + 1. That keeps the
    // work bounded for huge figures while still seeing the outside pixels that put on-image pixels
    // into the outline band.
    const int64_t margin = raster.PenWidth() + 1;
    const int64_t x0 = std::max(box.left, -margin);
    const int64_t y0 = std::max(box.top, -margin);
    const int64_t x1 = std::min(box.right, raster.Width() + margin);
    const int64_t y1 = std::min(box.bottom, raster.Height() + margin);
    // Nothing is drawn when the clipped grid is empty, either because the box lies entirely off
    // the image area or because it has no width or height.
    if (x0 >= x1 || y0 >= y1) return;
    const auto w = static_cast<size_t>(x1 - x0);
    const auto h = static_cast<size_t>(y1 - y0);
    // One byte per grid pixel, set when that pixel's centre passes the inside test.
    std::vector<uint8_t> in(w * h);
    for (size_t j = 0; j < h; ++j) {
        const double cy = static_cast<double>(y0 + static_cast<int64_t>(j)) + 0.5;
        for (size_t i = 0; i < w; ++i) {
            in[j * w + i] = inside(static_cast<double>(x0 + static_cast<int64_t>(i)) + 0.5, cy) ? 1 : 0;
        }
    }
    // Queries outside the grid call the inside test directly, so the one-pixel neighbour test
    // stays exact on the grid's border.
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
            // The band is computed separably. A row pass marks pixels with an outside pixel within
            // pw columns, then a column pass marks inside pixels with such a mark within pw rows,
            // giving a (2pw+1)-square neighbourhood. With an outside pixel at i = 0 and pw = 3,
            // the inside pixels 1, 2 and 3 form the band.
            std::vector<uint8_t> nearRow(w * h, 0);
            std::vector<int64_t> prefix(w + 1);
            for (size_t j = 0; j < h; ++j) {
                prefix[0] = 0;
                // prefix[k] counts the outside pixels among the first k of the row, so
                // prefix[hi+1] - prefix[lo] counts those in [lo, hi].
                for (size_t i = 0; i < w; ++i) prefix[i + 1] = prefix[i] + (in[j * w + i] ? 0 : 1);
                for (size_t i = 0; i < w; ++i) {
                    const int64_t lo = static_cast<int64_t>(i) - pw;
                    const int64_t hi = static_cast<int64_t>(i) + pw;
                    // A window that leaves the grid counts as touching the outside. Where the grid
                    // was cut at the image plus margin, on-image pixels never reach this case, so
                    // only the box's own edge does.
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
                    // Only inside pixels can become outline; outside ones keep edge = 0.
                    if (!in[j * w + i]) continue;
                    const int64_t lo = static_cast<int64_t>(j) - pw;
                    const int64_t hi = static_cast<int64_t>(j) + pw;
                    edge[j * w + i] = lo < 0 || hi >= static_cast<int64_t>(h) ||
                                      column[static_cast<size_t>(hi) + 1] - column[static_cast<size_t>(lo)] > 0;
                }
            }
        }
    }
    // The dash is null for wider pens, so their outline is always drawn solid.
    const DashPattern* dash = raster.Dash();
    // The grid may extend past the image, but only pixels on the image are written.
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
            // An outline pixel rejected by onOutline also fails the !edge test below, so it gets
            // neither pen nor brush.
            if (edge[j * w + i] && (!onOutline || onOutline(cx, cy))) {
                // dashAt is consulted only for dashed pens. A gap pixel takes the brush (hatch
                // included) in a filled figure; in an outline-only figure it goes to PutGap, which
                // fills it only with a solid brush.
                if (DashOn(dash, dash ? dashAt(cx, cy) : 0))
                    raster.PutPen(x, y);
                else if (figure == Figure::Filled)
                    raster.PutBrush(x, y);
                else
                    raster.PutGap(x, y);
            } else if (figure == Figure::Filled && in[j * w + i] && !edge[j * w + i] && raster.BrushVisible()) {
                raster.PutBrush(x, y);
            }
        }
    }
}

Sweep SweepOf(const EllipseGeometry& e, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
    // Both radial points become angles about the ellipse centre. The extent wraps into (0, 2pi],
    // so equal angles give a full turn: for a3 = 3pi/2 and a4 = pi/2 the fmod gives -pi, which
    // becomes pi.
    const double a3 = e.AngleOf(x3, y3);
    const double a4 = e.AngleOf(x4, y4);
    double extent = std::fmod(a4 - a3, TwoPi);
    if (extent <= 0) extent += TwoPi;
    return Sweep{a3, extent};
}

// Liang-Barsky clipping of a segment to [xmin,xmax]x[ymin,ymax]; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax,
                 bool& endClipped) {
    // The segment is taken as x0 + t*dx for t in [0,1]. Each of the four sides narrows [t0, t1]:
    // entering sides (p < 0) raise t0 and leaving sides (p > 0) lower t1.
    double t0 = 0;
    double t1 = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int k = 0; k < 4; ++k) {
        // A segment parallel to a side is rejected outright when it lies outside that side (q <
        // 0); otherwise that side imposes nothing.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // Set when the far end was cut off, so the caller knows the clipped end is not the true end.
    endClipped = t1 < 1;
    // The new start is held in locals because the new end must still be computed from the original
    // x0 and y0.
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
    // Coordinates beyond 65536 are first clipped to the image plus a 2-pixel border, so the step
    // count stays near the image size instead of following the full length.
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
    // The end pixel is normally left out, but a clipped end is not the real end, so one more step
    // draws through it.
    const int64_t steps = std::max(dx, dy) + (endClipped ? 1 : 0);
    // This is the Bresenham error term. For (0,0) to (3,1) it visits (0,0), (1,0) and (2,1), then
    // stops before (3,1).
    int64_t err = dx - dy;
    int64_t x = x0;
    int64_t y = y0;
    for (int64_t step = 0; step < steps; ++step) {
        // The dash position counts steps from this line's start, so each line restarts its
        // pattern.
        if (DashOn(dash, step))
            raster.PutPen(x, y);
        else
            raster.PutGap(x, y);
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
    // Pixel centres are tested against the segment between the endpoint pixel centres, and the end
    // pixel is included here, unlike in ThinLine.
    const double half = raster.PenWidth() / 2.0;
    const double ax = static_cast<double>(x0) + 0.5, ay = static_cast<double>(y0) + 0.5;
    const double bx = static_cast<double>(x1) + 0.5, by = static_cast<double>(y1) + 0.5;
    const double vx = bx - ax, vy = by - ay;
    const double length2 = vx * vx + vy * vy;
    // The scan box is the segment's bounds grown by ceil(half) + 1 and clipped to the image.
    const auto reach = static_cast<int64_t>(std::ceil(half)) + 1;
    const int64_t left = std::max<int64_t>(std::min(x0, x1) - reach, 0);
    const int64_t right = std::min<int64_t>(std::max(x0, x1) + reach, raster.Width() - 1);
    const int64_t top = std::max<int64_t>(std::min(y0, y1) - reach, 0);
    const int64_t bottom = std::min<int64_t>(std::max(y0, y1) + reach, raster.Height() - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        for (int64_t x = left; x <= right; ++x) {
            const double px = static_cast<double>(x) + 0.5 - ax;
            const double py = static_cast<double>(y) + 0.5 - ay;
            // The projection is clamped to [0,1], so distances past the ends are measured to the
            // endpoints, giving round caps. A zero-length segment measures from its single point
            // and draws a disc.
            double t = length2 > 0 ? (px * vx + py * vy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double dx = px - t * vx;
            const double dy = py - t * vy;
            // For a pen 3 wide (half 1.5), a centre at distance 1 or about 1.41 from the segment
            // is drawn, one at distance 2 is not.
            if (dx * dx + dy * dy <= half * half) raster.PutPen(x, y);
        }
    }
}

} // namespace kelvory::winlib::detail
