// Glyphs.cpp — glyph transparency and the stock glyphs of bit buttons.
#include "winlib/controls/Glyphs.h"

#include "winlib/Colors.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvory::winlib {

// Returns a null image as it is. The key is the full 32-bit value, alpha included, read after
// conversion to ARGB32, so only pixels equal to it in every channel are cleared. A pixel of the
// same colour with a different alpha stays.
QImage TransparentGlyph(const QImage& image) {
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        // In ARGB32 each pixel is one 32-bit QRgb, so a scan line can be walked as a QRgb array.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

// Works in two passes over the ARGB32 copy onto a fully transparent image of the same size. A null
// glyph is returned unchanged.
QImage DisabledGlyph(const QImage& glyph) {
    if (glyph.isNull()) return glyph;
    const QImage in = glyph.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // Half-covered and light pixels (a face, a pale fill) leave no mark: a greyed glyph keeps only
    // its outline and dark parts, which is what tells a disabled button from an enabled one.
    const auto ink = [&in](int x, int y) {
        const QRgb pixel = in.pixel(x, y);
        // For example, alpha 200 with grey 100 counts as ink; alpha 255 with grey 220, or alpha
        // 100 with any grey, does not.
        return qAlpha(pixel) >= 128 && qGray(pixel) < 192;
    };
    const QRgb highlight = ColorToQRgb(clBtnHighlight);
    const QRgb shadow = ColorToQRgb(clBtnShadow);
    // The loops stop one short of each edge so that x + 1 and y + 1 stay inside the image. Ink in
    // the last column or row therefore gets no highlight copy.
    for (int y = 0; y + 1 < in.height(); ++y)
        for (int x = 0; x + 1 < in.width(); ++x)
            if (ink(x, y)) out.setPixel(x + 1, y + 1, highlight);
    // Runs after the highlight pass, so where an ink pixel sits just below and right of another,
    // the shadow colour overwrites the highlight there.
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            if (ink(x, y)) out.setPixel(x, y, shadow);
    return out;
}

namespace {

// Shapes on a grid of 18 x 18 units.
void CheckMark(QPainter& p, const QColor& color, qreal dx = 0) {
    // dx moves the whole stroke sideways. bkAll draws it twice, at -2 and +2, to get two
    // overlapping marks.
    QPainterPath path;
    path.moveTo(3 + dx, 9);
    path.lineTo(7 + dx, 13);
    path.lineTo(15 + dx, 4);
    // Round caps and joins keep the ends of the 2.5-wide stroke from poking out as square corners
    // at this small size.
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void Cross(QPainter& p, const QColor& color) {
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(14, 14));
    p.drawLine(QPointF(14, 4), QPointF(4, 14));
}

void Letter(QPainter& p, const QColor& color, const QString& text) {
    QFont font;
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    // The text is centred in the whole glyph square, so its position follows the font's metrics,
    // not the grid.
    p.drawText(QRectF(0, 0, StockGlyphSize, StockGlyphSize), Qt::AlignCenter, text);
}

} // namespace

QImage StockGlyph(TBitBtnKind kind) {
    // Nothing is drawn for bkCustom; the caller gets a null QImage.
    if (kind == TBitBtnKind::bkCustom) return {};
    // Filled transparent first, so every pixel no case paints stays see-through.
    QImage image(StockGlyphSize, StockGlyphSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Antialiasing is on because the shapes use fractional coordinates and 2.2 to 2.5 wide pens on
    // an 18-pixel image.
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green(0, 128, 0), red(192, 0, 0), navy(0, 0, 128), olive(128, 128, 0);
    switch (kind) {
    case TBitBtnKind::bkOK: CheckMark(p, green); break;
    case TBitBtnKind::bkCancel: Cross(p, red); break;
    case TBitBtnKind::bkHelp: Letter(p, navy, QStringLiteral("?")); break;
    // bkYes reuses the same green check mark as bkOK.
    case TBitBtnKind::bkYes: CheckMark(p, green); break;
    case TBitBtnKind::bkNo:
        // A circle struck through.
        p.setPen(QPen(red, 2.2));
        p.drawEllipse(QRectF(3, 3, 12, 12));
        p.drawLine(QPointF(5, 13), QPointF(13, 5));
        break;
    case TBitBtnKind::bkClose: {
        // A door standing open.
        p.setPen(QPen(olive, 1.5));
        p.drawRect(QRectF(4, 2, 10, 14));
        QPainterPath door;
        door.moveTo(4, 2);
        door.lineTo(10, 4);
        door.lineTo(10, 17);
        door.lineTo(4, 16);
        door.closeSubpath();
        p.fillPath(door, olive);
        break;
    }
    case TBitBtnKind::bkAbort:
        p.setPen(Qt::NoPen);
        // The disk is filled with no outline. Cross then sets its own white pen; the red brush
        // left set does not affect its lines.
        p.setBrush(red);
        p.drawEllipse(QRectF(2, 2, 14, 14));
        Cross(p, Qt::white);
        break;
    case TBitBtnKind::bkRetry: {
        // An arrow turning back on itself.
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at the top (90) and sweeps 270
        // counterclockwise. That leaves the top-right quarter open, and the head fills part of it
        // at x 9..13, y 0.5..5.5.
        p.drawArc(QRectF(3, 3, 12, 12), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(9, 0.5);
        head.lineTo(13, 3);
        head.lineTo(9, 5.5);
        head.closeSubpath();
        p.fillPath(head, green);
        break;
    }
    case TBitBtnKind::bkIgnore:
        // A figure walking past: a head and a stride.
        p.setPen(QPen(navy, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(8, 1, 4, 4));
        p.drawLine(QPointF(10, 6), QPointF(9, 11));
        p.drawLine(QPointF(9, 11), QPointF(5, 16));
        p.drawLine(QPointF(9, 11), QPointF(13, 16));
        p.drawLine(QPointF(5, 8), QPointF(14, 8));
        break;
    case TBitBtnKind::bkAll:
        CheckMark(p, green, -2);
        CheckMark(p, green, 2);
        break;
    case TBitBtnKind::bkCustom: break;
    }
    return image;
}

} // namespace kelvory::winlib
