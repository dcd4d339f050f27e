// Pictures.cpp — the environment's pictures.
#include "ide/Pictures.h"

#include "ide/PaletteTable.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvory::ide {

// The PNG files of ide/pictures as the build packed them (pack_pictures): the size, and the pixels
// as runs.
namespace stored {
extern const int SplashWidth, SplashHeight, EasterTitleWidth, EasterTitleHeight, PaletteGlyphsWidth,
    PaletteGlyphsHeight;
extern const uint32_t Splash[], EasterTitle[], PaletteGlyphs[];
extern const size_t SplashSize, EasterTitleSize, PaletteGlyphsSize;
} // namespace stored

namespace {

// Format_RGB32 keeps every pixel as one 32-bit word and its rows need no padding, so Stored can
// treat bits() as width × height words in a row; white shows wherever fewer pixels are unpacked.
QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Unpacks a stored picture: a word n < 0x80000000 and one pixel for n, or 0x80000000 + n and n
// pixels. Packed words that would reach past the picture are left out.
QImage Stored(int width, int height, const uint32_t* words, size_t count) {
    QImage image = Blank(width, height);
    auto* pixels = reinterpret_cast<uint32_t*>(image.bits());
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t at = 0;
    // Example: words {3, C, 0x80000002, A, B} give three pixels of C, then A and B, five pixels in
    // all. The loop ends once every pixel is filled or fewer than two words remain.
    for (size_t i = 0; i + 1 < count && at < total;) {
        const uint32_t word = words[i++];
        const size_t n = std::min<size_t>(word & 0x7fffffffu, total - at);
        if (word & 0x80000000u) {
            // A literal run may name more words than the array still holds: only those present are
            // copied, and i still skips the whole n, which ends the loop.
            const size_t available = std::min(n, count - i);
            std::copy_n(words + i, available, pixels + at);
            i += n;
            at += available;
        } else {
            std::fill_n(pixels + at, n, words[i++]);
            at += n;
        }
    }
    return image;
}

} // namespace

QImage SplashPicture() {
    // The splash and the about box show the same picture: read once, shared.
    static const QImage picture = Stored(stored::SplashWidth, stored::SplashHeight, stored::Splash, stored::SplashSize);
    return picture;
}

QSize SplashPictureSize() { return {stored::SplashWidth, stored::SplashHeight}; }
QSize EasterBackgroundSize() { return {607, 471}; }
QSize EasterTitleSize() { return {stored::EasterTitleWidth, stored::EasterTitleHeight}; }
QSize EasterSmallSize() { return {32, 32}; }

QImage EasterBackground() {
    QImage image = Blank(EasterBackgroundSize().width(), EasterBackgroundSize().height());
    QPainter p(&image);
    // Centred at (303, 235), about the middle of 607 × 471; the corners lie about 383 pixels away,
    // inside the radius 400, so they come out nearly but not fully black.
    QRadialGradient glow(303, 235, 400);
    glow.setColorAt(0, QColor(40, 0, 80));
    glow.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(image.rect(), glow);
    return image;
}

QImage EasterTitle() {
    return Stored(stored::EasterTitleWidth, stored::EasterTitleHeight, stored::EasterTitle, stored::EasterTitleSize);
}

QImage EasterSmall(int index) {
    static const std::array<QColor, 6> colours = {QColor(255, 80, 80), QColor(255, 180, 0),  QColor(240, 240, 60),
                                                  QColor(80, 220, 80), QColor(80, 160, 255), QColor(200, 100, 255)};
    QImage image = Blank(EasterSmallSize().width(), EasterSmallSize().height());
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 0, 80));
    p.setRenderHint(QPainter::Antialiasing);
    // The index wraps every six colours: 8 takes colours[2], the yellow.
    p.setBrush(colours.at(static_cast<size_t>(index % 6)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(6, 2, 20, 28));
    return image;
}

QImage EmptyPaletteGlyph() {
    QImage image = Blank(PaletteGlyphSize, PaletteGlyphSize);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(236, 236, 228));
    p.setPen(QColor(0, 0, 128));
    // Width and height 23 put the one-pixel outline on the outermost pixels of the 24 × 24 image,
    // so the bottom-left pixel a button reads is navy.
    p.drawRect(0, 0, PaletteGlyphSize - 1, PaletteGlyphSize - 1);
    return image;
}

const std::vector<std::string_view>& PaletteGlyphNames() {
    static const std::vector<std::string_view> names = [] {
        // The three fixed names come first, then the 49 palette classes: 52 names, each name's
        // position being its glyph's column on the sheet.
        std::vector<std::string_view> list = {"TDesign", "TEXE", "T\xE2\x86\x96"};
        for (const TPaletteEntry& entry : PaletteTable()) list.push_back(entry.ClassName);
        return list;
    }();
    return names;
}

QImage PaletteGlyph(std::string_view className) {
    static const QImage sheet = Stored(stored::PaletteGlyphsWidth, stored::PaletteGlyphsHeight, stored::PaletteGlyphs,
                                       stored::PaletteGlyphsSize);
    const auto& names = PaletteGlyphNames();
    const auto found = std::find(names.begin(), names.end(), className);
    const int index = static_cast<int>(found - names.begin());
    // Glyph n sits at x = 24 × n, so the sheet must be at least 24 × (n + 1) wide: index 3 needs a
    // 96-pixel sheet and is copied from x = 72. An unknown name, or one past the sheet's end, gets
    // the empty face.
    if (found == names.end() || sheet.width() < PaletteGlyphSize * (index + 1)) return EmptyPaletteGlyph();
    return sheet.copy(PaletteGlyphSize * index, 0, PaletteGlyphSize, PaletteGlyphSize);
}

QImage OutlineLeaf() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 96, 0));
    p.setBrush(QColor(96, 176, 64));
    // The half-pixel offsets put the antialiased one-pixel pen on pixel centres; the stem runs
    // from inside the leaf to below its bottom edge at 13.5.
    p.drawEllipse(QRectF(3.5, 1.5, 9, 12));
    p.drawLine(QPointF(8, 4), QPointF(8, 15));
    return image;
}

} // namespace kelvory::ide
