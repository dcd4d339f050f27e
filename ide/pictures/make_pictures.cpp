// make_pictures.cpp — draws the environment's stored pictures and writes them as the PNG files the
// environment keeps in its program (splash.png, easter_title.png, palette_glyphs.png). Some carry
// text, and drawing text needs fonts, which cost more at start than reading a stored picture; the
// palette's 52 glyphs are stored for the same reason of start-up time.
// Run it (offscreen) only to change a picture or the palette:
//   cmake --build build --target make_pictures && QT_QPA_PLATFORM=offscreen build/ide/make_pictures ide/pictures
#include "ide/Pictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

using kelvory::ide::PaletteGlyphSize;

// RGB32 has no alpha channel, so the saved PNG is opaque; anything a drawing leaves unpainted
// stays white.
QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The family is requested by a generic name plus a sans-serif style hint, so font matching can
// fall back to any installed sans face. Sizes are in pixels, not points, so the text's size in the
// picture does not depend on the screen's resolution.
QFont Face(int pixels, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// 482 x 292: the product's name over a blue gradient.
QImage Splash() {
    // The picture is the same size as the splash form's client area, so the image placed at its
    // corner covers it exactly.
    QImage image = Blank(482, 292);
    QPainter p(&image);
    // The gradient is vertical, from dark navy at y 0 to a lighter blue at y 292, and fills the
    // whole picture before any text.
    QLinearGradient sky(0, 0, 0, 292);
    sky.setColorAt(0, QColor(0, 32, 96));
    sky.setColorAt(1, QColor(40, 120, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(QColor(255, 255, 255));
    p.setFont(Face(40, true));
    // Each line of text is centred across the full width in its own band (y 40–100, 100–140,
    // 150–170). The bands don't overlap, so the lines never collide.
    p.drawText(QRect(0, 40, 482, 60), Qt::AlignHCenter, QStringLiteral("Visual Kelvory"));
    p.setFont(Face(22, false));
    p.setPen(QColor(255, 210, 80));
    p.drawText(QRect(0, 100, 482, 40), Qt::AlignHCenter, QStringLiteral("4.0 Professional"));
    p.setPen(QColor(200, 220, 255));
    p.setFont(Face(12, false));
    p.drawText(QRect(0, 150, 482, 20), Qt::AlignHCenter,
               QStringLiteral("design \u00b7 script \u00b7 run \u00b7 build"));
    return image;
}

// 300 x 60: the easter egg's title.
QImage EasterTitle() {
    // A dark purple fill covers the whole image, and the title is centred both ways on it.
    QImage image = Blank(300, 60);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 0, 80));
    p.setPen(QColor(255, 200, 0));
    p.setFont(Face(32, true));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Easter Egg"));
    return image;
}

// ==== Palette glyphs ==============================================================================
//
// One small picture per control kind, drawn on the empty face (22 x 22 inside its frame). The
// frame's navy is the glyph's transparent colour on the buttons, so the pictures never use it.

const QColor Ink(40, 40, 40);
const QColor Grey(160, 160, 160);
const QColor DarkGrey(100, 100, 100);
const QColor LightGrey(212, 208, 200);
const QColor White(255, 255, 255);
const QColor Blue(20, 90, 200);
const QColor Sky(120, 180, 240);
const QColor Red(200, 30, 30);
const QColor Green(30, 140, 50);
const QColor Yellow(250, 210, 50);
const QColor Folder(235, 190, 70);

// Box leaves its pen and brush set on the painter, and so do Polygon and Letter. Later strokes
// inside the same glyph inherit them unless they set their own. With antialiasing off, a 1-pixel
// outline of QRect(2, 2, 19, 19) covers pixels 2 to 21 on each axis, one more than the width.
void Box(QPainter& p, const QRectF& r, const QColor& fill, const QColor& line = Ink) {
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawRect(r);
}

// A raised 3-D rectangle: light above and left, dark below and right.
void Raised(QPainter& p, const QRect& r, const QColor& fill = LightGrey) {
    p.fillRect(r, fill);
    p.setPen(White);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(DarkGrey);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Sunken is Raised with the colours swapped and no fill, so whatever is already inside stays as it
// was.
void Sunken(QPainter& p, const QRect& r) {
    p.setPen(DarkGrey);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(White);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Lines of text: short dark strokes at [rows], from [left] to [right].
void TextLines(QPainter& p, int left, int right, std::initializer_list<int> rows, const QColor& colour = Ink) {
    // Every second row (odd index) stops 3 pixels short, which makes the strokes look like ragged
    // text. For example, rows {11, 12} from 7 to 16 draw 7–16 and then 7–13.
    p.setPen(QPen(colour, 1));
    int n = 0;
    for (int y : rows) p.drawLine(left, y, right - (n++ % 2) * 3, y);
}

// An initializer_list keeps its elements contiguous, so its begin pointer and size can go straight
// to drawPolygon, which closes the outline back to the first point.
void Polygon(QPainter& p, std::initializer_list<QPointF> points, const QColor& fill, const QColor& line = Ink) {
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawPolygon(points.begin(), static_cast<int>(points.size()));
}

// The serif style hint is chosen only when the family is exactly "Serif"; any other family gets
// the sans-serif hint. The text is centred in r, and the font and pen stay set afterwards.
void Letter(QPainter& p, const QRect& r, const QString& text, int pixels, const QColor& colour, bool bold = true,
            bool italic = false, const char* family = "Sans Serif") {
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(std::string_view(family) == "Serif" ? QFont::Serif : QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

// A filled triangle 5 pixels wide, from cy − 1 down to its point at cy + 2, centred on cx.
void DownArrow(QPainter& p, int cx, int cy) {
    Polygon(p, {{cx - 2.5, cy - 1.0}, {cx + 2.5, cy - 1.0}, {cx + 0.0, cy + 2.0}}, Ink, Ink);
}

// The tab runs along the top from x to x + 3 at y + 1, then steps down to the full-width body at y
// + 2, which reaches y + h. The default size is 9 by 7.
void FolderIcon(QPainter& p, double x, double y, double w = 9, double h = 7) {
    Polygon(p, {{x, y + 1}, {x + 3, y + 1}, {x + 4, y + 2}, {x + w, y + 2}, {x + w, y + h}, {x, y + h}}, Folder,
            QColor(150, 110, 20));
}

// A sheet 6 by 8 with its top-right corner cut off by 2 pixels.
void PageIcon(QPainter& p, double x, double y) {
    Polygon(p, {{x, y}, {x + 4, y}, {x + 6, y + 2}, {x + 6, y + 8}, {x, y + 8}}, QColor(255, 255, 215), Ink);
}

// The name is compared with each control kind in turn; a name that matches none leaves the face
// empty. Antialiasing starts off so axis-aligned 1-pixel lines land on whole pixels, and branches
// turn it on only for diagonals and curves. Every state change here is undone by the caller's
// restore.
void DrawGlyph(QPainter& p, std::string_view name) {
    p.setRenderHint(QPainter::Antialiasing, false);
    if (name == "TDesign") { // a set square and a pencil
        Polygon(p, {{3, 20}, {3, 6}, {17, 20}}, QColor(120, 200, 120), Green);
        Polygon(p, {{6, 17}, {6, 12}, {11, 17}}, QColor(236, 236, 228), Green);
        p.setRenderHint(QPainter::Antialiasing, true);
        // A 3-pixel flat-capped pen gives the pencil a thick body that ends squarely at (11, 13);
        // the 1-pixel ink line from (9.5, 14.5) adds the point.
        p.setPen(QPen(QColor(230, 150, 20), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(9.5, 14.5), QPointF(11, 13));
    } else if (name == "TEXE") { // a program window with a green start arrow
        Box(p, QRect(2, 3, 19, 17), White);
        p.fillRect(QRect(3, 4, 18, 3), Blue);
        p.setRenderHint(QPainter::Antialiasing, true);
        Polygon(p, {{8, 9}, {8, 18}, {16, 13.5}}, QColor(60, 190, 60), Green);
    } else if (name == "T\xE2\x86\x96") { // the mouse pointer
        p.setRenderHint(QPainter::Antialiasing, true);
        Polygon(p, {{7, 3}, {7, 18}, {10.5, 14.5}, {13, 20}, {15, 19}, {12.5, 13.5}, {17, 13.5}}, White, Ink);
    } else if (name == "TButton") {
        Raised(p, QRect(2, 6, 19, 11));
        p.setPen(Ink);
        // Widened by one pixel on each side to QRect(1, 5, 21, 13), so the dark outline lies just
        // outside the raised face instead of over its bevel.
        p.drawRect(QRect(2, 6, 19, 11).adjusted(-1, -1, 1, 1));
        TextLines(p, 7, 16, {11, 12});
    } else if (name == "TEdit") {
        Box(p, QRect(2, 7, 19, 9), White);
        Letter(p, QRect(3, 7, 12, 10), QStringLiteral("ab"), 8, Ink);
        p.setPen(Blue);
        // A text caret after the letters: a vertical stroke at x 16 from 9 to 14, with short bars
        // at both ends.
        p.drawLine(16, 9, 16, 14);
        p.drawLine(15, 9, 17, 9);
        p.drawLine(15, 14, 17, 14);
    } else if (name == "TLabel") {
        Letter(p, QRect(1, 1, 22, 22), QStringLiteral("A"), 18, Ink);
    } else if (name == "TPanel") {
        Raised(p, QRect(2, 4, 19, 15));
        // The second raised rectangle, inset by one pixel, gives a double bevel.
        Raised(p, QRect(3, 5, 17, 13));
    } else if (name == "TMemo") {
        Box(p, QRect(2, 2, 19, 19), White);
        p.fillRect(QRect(17, 3, 4, 18), LightGrey);
        // A scroll track along columns 17–20, with a darker thumb over rows 6–10.
        p.fillRect(QRect(17, 6, 4, 5), Grey);
        TextLines(p, 4, 15, {5, 8, 11, 14, 17});
    } else if (name == "TCheckBox") {
        Box(p, QRect(2, 7, 8, 8), White);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Ink, 1.6));
        // The temporary array lives until the end of the full expression, so the pointer
        // drawPolyline receives stays valid.
        p.drawPolyline(std::array<QPointF, 3>{QPointF(4, 11), QPointF(5.8, 13.2), QPointF(9, 8.6)}.data(), 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        TextLines(p, 13, 21, {11});
    } else if (name == "TRadioButton") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Ink);
        p.setBrush(White);
        p.drawEllipse(QPointF(6.5, 11.5), 4.5, 4.5);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(6.5, 11.5), 1.6, 1.6);
        p.setRenderHint(QPainter::Antialiasing, false);
        TextLines(p, 13, 21, {11});
    } else if (name == "TListBox") {
        Box(p, QRect(2, 2, 19, 19), White);
        // The selected row is a blue band over rows 8–11; the white stroke on row 10 is its text.
        p.fillRect(QRect(3, 8, 18, 4), Blue);
        TextLines(p, 5, 18, {5, 16, 19});
        p.setPen(White);
        p.drawLine(5, 10, 16, 10);
    } else if (name == "TComboBox") {
        // A closed box with its drop button on top, and the dropped-down list below it with one
        // blue highlighted item.
        Box(p, QRect(2, 3, 19, 7), White);
        Raised(p, QRect(15, 4, 5, 5));
        DownArrow(p, 17, 6);
        TextLines(p, 4, 12, {6});
        Box(p, QRect(2, 10, 15, 10), White);
        p.fillRect(QRect(3, 13, 14, 3), Blue);
        TextLines(p, 4, 14, {12, 18});
    } else if (name == "TScrollBar") {
        p.fillRect(QRect(1, 8, 22, 7), QColor(230, 230, 230));
        Raised(p, QRect(1, 8, 6, 7));
        Raised(p, QRect(16, 8, 6, 7));
        // The arrow buttons sit at both ends with the thumb between them; the two triangles point
        // outwards at x 3 and x 20.
        Raised(p, QRect(9, 8, 5, 7));
        Polygon(p, {{5, 9.5}, {5, 13.5}, {3, 11.5}}, Ink, Ink);
        Polygon(p, {{18, 9.5}, {18, 13.5}, {20, 11.5}}, Ink, Ink);
    } else if (name == "TBitBtn") {
        Raised(p, QRect(2, 6, 19, 11));
        p.setPen(Ink);
        p.drawRect(QRect(1, 5, 21, 13));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Green, 2));
        p.drawPolyline(std::array<QPointF, 3>{QPointF(4, 11), QPointF(6, 13.5), QPointF(10, 8.5)}.data(), 3);
        p.setRenderHint(QPainter::Antialiasing, false);
        TextLines(p, 12, 19, {11, 12});
    } else if (name == "TSpeedButton") {
        Raised(p, QRect(4, 4, 15, 15));
        p.setPen(Ink);
        p.drawRect(QRect(3, 3, 17, 17));
        p.setRenderHint(QPainter::Antialiasing, true);
        Polygon(p, {{13, 5}, {7, 12.5}, {11, 12.5}, {9, 18}, {16, 10}, {12, 10}}, Yellow, QColor(160, 110, 0));
    } else if (name == "TStringGrid") {
        Box(p, QRect(2, 2, 19, 19), White);
        // The fixed row and column are filled light grey before the grid lines, so the lines are
        // drawn across them.
        p.fillRect(QRect(3, 3, 18, 4), LightGrey);
        p.fillRect(QRect(3, 3, 5, 18), LightGrey);
        p.setPen(Grey);
        for (int x : {8, 13, 17}) p.drawLine(x, 3, x, 20);
        for (int y : {7, 11, 15, 19}) p.drawLine(3, y, 20, y);
        TextLines(p, 9, 12, {9, 13}, Blue);
    } else if (name == "TImage") {
        Box(p, QRect(2, 3, 19, 17), Sky);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The hill uses the same colour for fill and outline; the sun is drawn with no pen, so it
        // has no edge.
        Polygon(p, {{3, 19.5}, {9, 10}, {13, 15}, {16, 12}, {20.5, 19.5}}, QColor(60, 150, 60), QColor(60, 150, 60));
        p.setPen(Qt::NoPen);
        p.setBrush(Yellow);
        p.drawEllipse(QPointF(16.5, 7), 2.5, 2.5);
    } else if (name == "TShape") {
        p.setRenderHint(QPainter::Antialiasing, true);
        Box(p, QRectF(2.5, 2.5, 10, 10), Sky, Blue);
        p.setPen(QPen(Red, 1));
        p.setBrush(QColor(240, 120, 120));
        // The circle is drawn after the square, so it covers the square's lower-right corner.
        p.drawEllipse(QPointF(14, 14), 6.5, 6.5);
    } else if (name == "TBevel") {
        Sunken(p, QRect(3, 3, 17, 17));
        Sunken(p, QRect(4, 4, 15, 15).adjusted(0, 0, 0, 0));
        p.setPen(DarkGrey);
        p.drawLine(6, 11, 17, 11);
        p.setPen(White);
        p.drawLine(6, 12, 17, 12);
    } else if (name == "TSplitter") {
        Box(p, QRect(2, 3, 7, 17), White);
        Box(p, QRect(14, 3, 7, 17), White);
        p.fillRect(QRect(10, 3, 3, 18), Grey);
        p.setRenderHint(QPainter::Antialiasing, true);
        Polygon(p, {{4, 11.5}, {7, 9}, {7, 14}}, Red, Red);
        Polygon(p, {{19, 11.5}, {16, 9}, {16, 14}}, Red, Red);
    } else if (name == "TPageControl") {
        Box(p, QRect(2, 7, 19, 13), LightGrey);
        Box(p, QRect(2, 3, 8, 4), LightGrey);
        Box(p, QRect(10, 4, 7, 3), QColor(190, 190, 190));
        p.setPen(LightGrey);
        p.drawLine(3, 7, 9, 7);
        TextLines(p, 5, 17, {11, 14, 17});
    } else if (name == "TRichEdit") {
        Box(p, QRect(2, 2, 19, 19), White);
        Letter(p, QRect(3, 3, 9, 10), QStringLiteral("A"), 10, Red);
        TextLines(p, 12, 19, {6, 9}, Blue);
        TextLines(p, 4, 19, {14}, Green);
        TextLines(p, 4, 16, {17}, Ink);
    } else if (name == "TTrackBar") {
        Sunken(p, QRect(2, 9, 19, 3));
        p.setPen(Ink);
        for (int x = 3; x <= 20; x += 4) p.drawLine(x, 16, x, 18);
        Polygon(p, {{9, 5}, {14, 5}, {14, 13}, {11.5, 15.5}, {9, 13}}, LightGrey, Ink);
    } else if (name == "TProgressBar") {
        Box(p, QRect(1, 7, 21, 9), White);
        // Blocks start at x 3, 7 and 11 (the loop stops before 15), leaving the right part of the
        // bar empty.
        for (int x = 3; x < 15; x += 4) p.fillRect(QRect(x, 9, 3, 6), Blue);
    } else if (name == "TUpDown") {
        Raised(p, QRect(6, 2, 11, 9));
        Raised(p, QRect(6, 12, 11, 9));
        Polygon(p, {{8.5, 8.5}, {14.5, 8.5}, {11.5, 4.5}}, Ink, Ink);
        Polygon(p, {{8.5, 14.5}, {14.5, 14.5}, {11.5, 18.5}}, Ink, Ink);
    } else if (name == "TMonthCalendar") {
        Box(p, QRect(2, 3, 19, 17), White);
        p.fillRect(QRect(3, 4, 18, 4), Red);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 5; ++col) p.fillRect(QRect(4 + col * 4, 10 + row * 3, 2, 1), Ink);
        p.fillRect(QRect(11, 12, 4, 3), Blue);
    } else if (name == "TTreeView") {
        Box(p, QRect(2, 2, 19, 19), White);
        p.setPen(QPen(Grey, 1, Qt::DotLine));
        p.drawLine(6, 7, 6, 18);
        p.drawLine(6, 12, 10, 12);
        p.drawLine(6, 18, 10, 18);
        Box(p, QRect(4, 4, 4, 4), White, DarkGrey);
        // Each triple is x, y and length of a text stroke: a root line at (10, 5) and two child
        // lines at (12, 12) and (12, 18).
        for (const auto& [x, y, w] : {std::array<int, 3>{10, 5, 9}, {12, 12, 7}, {12, 18, 5}})
            TextLines(p, x, x + w, {y}, Ink);
        p.fillRect(QRect(10, 11, 2, 3), Green);
        p.fillRect(QRect(10, 17, 2, 3), Green);
    } else if (name == "TListView") {
        Box(p, QRect(2, 2, 19, 19), White);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                const int x = 5 + col * 9, y = 4 + row * 9;
                // Icons on the diagonal (row equals col) are blue and the others green; each has a
                // dark caption stroke 2 pixels below it.
                p.fillRect(QRect(x, y, 5, 4), row == col ? Blue : Green);
                p.fillRect(QRect(x - 1, y + 6, 7, 1), DarkGrey);
            }
    } else if (name == "TMediaPlayer") {
        // Three raised buttons, 7 pixels wide at x 1, 8 and 15, carry a play triangle, a stop
        // square and two pause bars.
        for (int i = 0; i < 3; ++i) Raised(p, QRect(1 + i * 7, 7, 7, 10));
        Polygon(p, {{3, 9.5}, {3, 14.5}, {6, 12}}, Green, Green);
        p.fillRect(QRect(10, 10, 4, 4), Ink);
        p.fillRect(QRect(17, 10, 1, 5), Red);
        p.fillRect(QRect(19, 10, 1, 5), Red);
    } else if (name == "TOleContainer") {
        Box(p, QRect(2, 2, 19, 19), White);
        p.setPen(QPen(DarkGrey, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(5, 8, 13, 10));
        p.fillRect(QRect(7, 13, 2, 4), Red);
        p.fillRect(QRect(10, 10, 2, 7), Blue);
        p.fillRect(QRect(13, 12, 2, 5), Green);
        TextLines(p, 4, 19, {5}, Ink);
    } else if (name == "TColorGrid") {
        const QColor colours[] = {Red,
                                  Yellow,
                                  Green,
                                  Blue,
                                  QColor(255, 140, 0),
                                  QColor(140, 60, 200),
                                  QColor(0, 180, 180),
                                  Ink,
                                  White,
                                  Grey,
                                  QColor(250, 120, 180),
                                  QColor(120, 70, 20),
                                  Sky,
                                  QColor(160, 220, 90),
                                  QColor(255, 240, 160),
                                  QColor(80, 0, 40)};
        // The 16 colours fill a 4 by 4 grid of 4-pixel cells on a 5-pixel pitch. Cell i sits at
        // column i % 4 and row i / 4, so i = 6 lands at (12, 7).
        for (int i = 0; i < 16; ++i) {
            const QRect cell(2 + (i % 4) * 5, 2 + (i / 4) * 5, 4, 4);
            p.fillRect(cell, colours[i]);
        }
    } else if (name == "TDirectoryOutline") {
        p.setPen(QPen(Grey, 1, Qt::DotLine));
        p.drawLine(5, 10, 5, 19);
        p.drawLine(5, 14, 9, 14);
        p.drawLine(5, 19, 9, 19);
        FolderIcon(p, 2, 2);
        FolderIcon(p, 9, 10.5, 8, 6);
        FolderIcon(p, 9, 15.5, 8, 6);
    } else if (name == "TShellListView") {
        FolderIcon(p, 2, 2, 9, 8);
        PageIcon(p, 14, 2);
        PageIcon(p, 3, 13);
        FolderIcon(p, 12, 13, 9, 8);
    } else if (name == "TValueListEditor") {
        Box(p, QRect(2, 2, 19, 19), White);
        p.fillRect(QRect(3, 3, 18, 4), LightGrey);
        p.setPen(Grey);
        p.drawLine(11, 3, 11, 20);
        for (int y : {7, 11, 15}) p.drawLine(3, y, 20, y);
        TextLines(p, 4, 9, {9, 13, 17}, Ink);
        TextLines(p, 13, 19, {9, 13, 17}, Red);
    } else if (name == "TDirectoryListBox") {
        Box(p, QRect(2, 2, 19, 19), White);
        FolderIcon(p, 4, 3, 7, 5);
        FolderIcon(p, 7, 9, 7, 5);
        FolderIcon(p, 10, 15, 7, 5);
        // The highlight band is painted over the third folder, which is then drawn again so it
        // shows on top of the band.
        p.fillRect(QRect(3, 15, 18, 6), QColor(200, 220, 250));
        FolderIcon(p, 10, 15, 7, 5);
    } else if (name == "TFileListBox") {
        Box(p, QRect(2, 2, 19, 19), White);
        PageIcon(p, 4, 3);
        PageIcon(p, 4, 12);
        TextLines(p, 12, 19, {7, 16}, Ink);
    } else if (name == "TDriveComboBox") {
        Box(p, QRect(1, 6, 21, 11), White);
        Raised(p, QRect(16, 7, 5, 9));
        DownArrow(p, 18, 11);
        // A grey drive body with a small green light, next to the drop button.
        Box(p, QRect(3, 9, 10, 5), Grey, Ink);
        p.fillRect(QRect(10, 11, 2, 2), QColor(40, 220, 40));
    } else if (name == "ThtmlLite") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Blue, 1));
        p.setBrush(Sky);
        p.drawEllipse(QPointF(11.5, 11.5), 9, 9);
        p.setBrush(Qt::NoBrush);
        // A narrow ellipse forms the meridian, with the equator, the vertical axis and two
        // parallels crossing the globe.
        p.drawEllipse(QPointF(11.5, 11.5), 4, 9);
        p.drawLine(QPointF(2.5, 11.5), QPointF(20.5, 11.5));
        p.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 20.5));
        p.drawLine(QPointF(4, 7), QPointF(19, 7));
        p.drawLine(QPointF(4, 16), QPointF(19, 16));
    } else if (name == "TLMDGraphicLabel") {
        Letter(p, QRect(3, 3, 20, 20), QStringLiteral("A"), 18, Grey);
        // A grey copy offset 2 pixels down and right is drawn first, so the coloured letter gets a
        // drop shadow.
        Letter(p, QRect(1, 1, 20, 20), QStringLiteral("A"), 18, QColor(220, 90, 0));
    } else if (name == "TEsCalculator") {
        Box(p, QRect(3, 1, 17, 21), LightGrey);
        Box(p, QRect(5, 3, 13, 4), White);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) p.fillRect(QRect(5 + col * 5, 9 + row * 4, 3, 2), col == 2 ? Red : Blue);
    } else if (name == "TEsLabel") {
        Letter(p, QRect(1, 1, 22, 22), QStringLiteral("Aa"), 13, Grey, false, true, "Serif");
    } else if (name == "TEsGradient") {
        // The gradient runs horizontally over x 2–22, dark blue fading to near white.
        QLinearGradient fade(2, 0, 22, 0);
        fade.setColorAt(0, QColor(10, 40, 160));
        fade.setColorAt(1, QColor(250, 250, 255));
        p.fillRect(QRect(2, 2, 20, 20), fade);
    } else if (name == "Tmorfit3dWorld") {
        p.setRenderHint(QPainter::Antialiasing, true);
        // The top face and right face are drawn first, then the front square over their shared
        // edge.
        Polygon(p, {{3.5, 8.5}, {8.5, 3.5}, {20.5, 3.5}, {15.5, 8.5}}, QColor(150, 190, 240), Blue);
        Polygon(p, {{15.5, 8.5}, {20.5, 3.5}, {20.5, 15.5}, {15.5, 20.5}}, QColor(60, 110, 200), Blue);
        Box(p, QRectF(3.5, 8.5, 12, 12), Sky, Blue);
    } else if (name == "TJvHLEditor") {
        Box(p, QRect(2, 2, 19, 19), White);
        p.fillRect(QRect(3, 3, 4, 18), LightGrey);
        TextLines(p, 9, 15, {5}, Blue);
        TextLines(p, 11, 19, {8}, Ink);
        TextLines(p, 11, 18, {11}, QColor(150, 0, 150));
        TextLines(p, 9, 17, {14}, Red);
        TextLines(p, 9, 14, {17}, Blue);
    } else if (name == "TJvScrollingLabel") {
        Letter(p, QRect(6, 2, 17, 14), QStringLiteral("abc"), 9, Ink);
        p.setPen(QPen(Blue, 2));
        p.drawLine(6, 18, 20, 18);
        Polygon(p, {{2, 18}, {6.5, 14.5}, {6.5, 21.5}}, Blue, Blue);
    } else if (name == "TJvBouncingLabel") {
        Letter(p, QRect(7, 1, 14, 12), QStringLiteral("A"), 11, Ink);
        p.setRenderHint(QPainter::Antialiasing, true);
        // A dashed two-segment quadratic path traces the bounce trail; the grey fill on row 20 is
        // the ground.
        p.setPen(QPen(Red, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(2, 6);
        path.quadTo(4, 22, 7, 21);
        path.quadTo(10, 20, 12, 12);
        p.drawPath(path);
        p.fillRect(QRect(2, 20, 20, 1), DarkGrey);
    } else if (name == "TJvAppearingLabel") {
        // Three letters step 6 pixels to the right from light to dark. The first starts at x −3,
        // and the clip keeps it inside the frame.
        Letter(p, QRect(-3, 0, 14, 22), QStringLiteral("A"), 12, QColor(220, 220, 220));
        Letter(p, QRect(3, 0, 14, 22), QStringLiteral("A"), 12, Grey);
        Letter(p, QRect(9, 0, 14, 22), QStringLiteral("A"), 12, Ink);
    } else if (name == "TJvStarfield") {
        p.fillRect(QRect(2, 2, 20, 20), QColor(10, 10, 30));
        // Eight single-pixel white stars, plus two larger 2-pixel stars in colour.
        for (const QPoint& star : {QPoint(4, 5), QPoint(15, 3), QPoint(9, 10), QPoint(19, 12), QPoint(5, 17),
                                   QPoint(13, 19), QPoint(20, 20), QPoint(11, 4)})
            p.fillRect(QRect(star, QSize(1, 1)), White);
        p.fillRect(QRect(14, 14, 2, 2), Yellow);
        p.fillRect(QRect(6, 11, 2, 2), Sky);
    } else if (name == "TJvxClock") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(White);
        p.drawEllipse(QPointF(11.5, 11.5), 9, 9);
        p.setPen(QPen(Ink, 1.6));
        // A thick hand straight up and a thinner red hand towards the lower right, both from the
        // centre.
        p.drawLine(QPointF(11.5, 11.5), QPointF(11.5, 5));
        p.setPen(QPen(Red, 1.2));
        p.drawLine(QPointF(11.5, 11.5), QPointF(16, 14));
    } else if (name == "TJvAnimatedImage") {
        p.fillRect(QRect(2, 4, 20, 16), Ink);
        // Sprocket holes every 3 pixels along the top and bottom of the strip, framing two picture
        // frames.
        for (int x = 3; x < 22; x += 3) {
            p.fillRect(QRect(x, 5, 2, 2), White);
            p.fillRect(QRect(x, 17, 2, 2), White);
        }
        p.fillRect(QRect(3, 8, 8, 8), Sky);
        p.fillRect(QRect(13, 8, 8, 8), QColor(150, 200, 250));
        p.fillRect(QRect(5, 11, 3, 3), Red);
        p.fillRect(QRect(16, 10, 3, 3), Red);
    } else if (name == "TJvSwitch") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(90, 200, 90));
        // A rounded green track with the white knob drawn at its right-hand end.
        p.drawRoundedRect(QRectF(2.5, 7.5, 18, 9), 4.5, 4.5);
        p.setBrush(White);
        p.drawEllipse(QPointF(15.5, 12), 3.5, 3.5);
    } else if (name == "TJvDice") {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Ink, 1));
        p.setBrush(White);
        p.drawRoundedRect(QRectF(3.5, 3.5, 16, 16), 3, 3);
        p.setBrush(Red);
        p.setPen(Qt::NoPen);
        // Five pips: four corners and the centre.
        for (const QPointF& pip :
             {QPointF(7.5, 7.5), QPointF(15.5, 7.5), QPointF(11.5, 11.5), QPointF(7.5, 15.5), QPointF(15.5, 15.5)})
            p.drawEllipse(pip, 1.5, 1.5);
    }
}

// The glyphs side by side, in the order of PaletteGlyphNames, each on the empty face.
QImage PaletteGlyphs() {
    // The sheet is one row of slots, PaletteGlyphSize wide each, so 52 names make it 52 slots
    // wide. Slot i starts at x = PaletteGlyphSize × i.
    const auto& names = kelvory::ide::PaletteGlyphNames();
    QImage sheet = Blank(PaletteGlyphSize * static_cast<int>(names.size()), PaletteGlyphSize);
    QPainter p(&sheet);
    for (size_t i = 0; i < names.size(); ++i) {
        const int left = PaletteGlyphSize * static_cast<int>(i);
        p.drawImage(left, 0, kelvory::ide::EmptyPaletteGlyph());
        // Save and translate let DrawGlyph use coordinates local to the slot. The matching restore
        // undoes the translation, clip, pen, brush, font and render hints, so every glyph starts
        // from the same state.
        p.save();
        p.translate(left, 0);
        // Inside the frame only: the frame stays the glyph's transparent colour.
        p.setClipRect(QRect(1, 1, PaletteGlyphSize - 2, PaletteGlyphSize - 2));
        DrawGlyph(p, names[i]);
        p.restore();
    }
    return sheet;
}

// Joins folder and name with "/" and saves as PNG. On failure it reports the full path on stderr
// and returns false.
bool Write(const QImage& image, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    if (image.save(QString::fromStdString(path), "PNG")) return true;
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Text drawing needs a QGuiApplication to exist, so it is made before any picture, even before
    // the argument check.
    QGuiApplication app(argc, argv);
    // The exit code is 2 for a wrong argument count, 1 if any write fails, and 0 when all three
    // files are written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The && chain short-circuits, so once a write fails the pictures after it are neither drawn
    // nor written.
    const bool written = Write(Splash(), folder, "splash.png") && Write(EasterTitle(), folder, "easter_title.png") &&
                         Write(PaletteGlyphs(), folder, "palette_glyphs.png");
    return written ? 0 : 1;
}
