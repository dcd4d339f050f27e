// make_pictures.cpp — draws the environment's pictures that carry text and writes them as the PNG
// files the environment keeps in its program (splash.png, easter_title.png, palette_glyphs.png).
// Drawing text needs fonts, and loading a font costs more at start than reading a stored picture.
// Run it (offscreen) only to change a picture or the palette:
//   cmake --build build --target make_pictures && QT_QPA_PLATFORM=offscreen build/ide/make_pictures ide/pictures
#include "ide/Pictures.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>
#include <string>

namespace {

using kelvory::ide::PaletteGlyphSize;

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QFont Face(int pixels, bool bold) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// 482 x 292: the product's name over a blue gradient.
QImage Splash() {
    QImage image = Blank(482, 292);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 292);
    sky.setColorAt(0, QColor(0, 32, 96));
    sky.setColorAt(1, QColor(40, 120, 200));
    p.fillRect(image.rect(), sky);
    p.setPen(QColor(255, 255, 255));
    p.setFont(Face(40, true));
    p.drawText(QRect(0, 40, 482, 60), Qt::AlignHCenter, QStringLiteral("Visual Kelvory"));
    p.setFont(Face(22, false));
    p.setPen(QColor(255, 210, 80));
    p.drawText(QRect(0, 100, 482, 40), Qt::AlignHCenter, QStringLiteral("4.0 Professional"));
    p.setPen(QColor(200, 220, 255));
    p.setFont(Face(12, false));
    p.drawText(QRect(0, 150, 482, 20), Qt::AlignHCenter, QStringLiteral("design \u00b7 script \u00b7 run \u00b7 build"));
    return image;
}

// 300 x 60: the easter egg's title.
QImage EasterTitle() {
    QImage image = Blank(300, 60);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 0, 80));
    p.setPen(QColor(255, 200, 0));
    p.setFont(Face(32, true));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Easter Egg"));
    return image;
}

// The glyphs side by side, in the order of PaletteGlyphNames: on the empty face, three letters
// of the class's base name, without the class letter and the makers' prefixes.
QImage PaletteGlyphs() {
    const auto& names = kelvory::ide::PaletteGlyphNames();
    QImage sheet = Blank(PaletteGlyphSize * static_cast<int>(names.size()), PaletteGlyphSize);
    QPainter p(&sheet);
    for (size_t i = 0; i < names.size(); ++i) {
        const int left = PaletteGlyphSize * static_cast<int>(i);
        const QRect glyph(left, 0, PaletteGlyphSize, PaletteGlyphSize);
        p.setClipRect(glyph); // each glyph is a picture of its own
        p.drawImage(left, 0, kelvory::ide::EmptyPaletteGlyph());
        std::string_view base = names[i].substr(names[i].empty() ? 0 : 1);
        for (std::string_view prefix : {"Jvx", "Jv", "LMD", "Es", "morfit3d", "html"})
            if (base.size() > prefix.size() && base.substr(0, prefix.size()) == prefix) {
                base.remove_prefix(prefix.size());
                break;
            }
        p.setPen(QColor(0, 0, 128));
        p.setFont(Face(9, true));
        const QString text = QString::fromUtf8(base.data(), static_cast<qsizetype>(base.size()));
        p.drawText(glyph, Qt::AlignCenter, text.left(3));
    }
    return sheet;
}

bool Write(const QImage& image, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    if (image.save(QString::fromStdString(path), "PNG")) return true;
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool written = Write(Splash(), folder, "splash.png") && Write(EasterTitle(), folder, "easter_title.png") &&
                         Write(PaletteGlyphs(), folder, "palette_glyphs.png");
    return written ? 0 : 1;
}
