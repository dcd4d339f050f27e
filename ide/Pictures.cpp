// Pictures.cpp — the environment's pictures.
#include "ide/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace kelvory::ide {

namespace {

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

QImage DrawSplashPicture() {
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
    p.drawText(QRect(0, 150, 482, 20), Qt::AlignHCenter,
               QStringLiteral("design \u00b7 script \u00b7 run \u00b7 build"));
    return image;
}

} // namespace

QImage SplashPicture() {
    // The splash and the about box show the same picture: drawn once, shared.
    static const QImage picture = DrawSplashPicture();
    return picture;
}

QImage EasterBackground() {
    QImage image = Blank(607, 471);
    QPainter p(&image);
    QRadialGradient glow(303, 235, 400);
    glow.setColorAt(0, QColor(40, 0, 80));
    glow.setColorAt(1, QColor(0, 0, 0));
    p.fillRect(image.rect(), glow);
    return image;
}

QImage EasterTitle() {
    QImage image = Blank(300, 60);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 0, 80));
    p.setPen(QColor(255, 200, 0));
    p.setFont(Face(32, true));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Easter Egg"));
    return image;
}

QImage EasterSmall(int index) {
    static const std::array<QColor, 6> colours = {QColor(255, 80, 80), QColor(255, 180, 0),  QColor(240, 240, 60),
                                                  QColor(80, 220, 80), QColor(80, 160, 255), QColor(200, 100, 255)};
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 0, 80));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours.at(static_cast<size_t>(index % 6)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(6, 2, 20, 28));
    return image;
}

QImage PaletteGlyph(std::string_view className) {
    QImage image = Blank(24, 24);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(236, 236, 228));
    p.setPen(QColor(0, 0, 128));
    p.drawRect(0, 0, 23, 23);
    // The base name without the class letter and the makers' prefixes, three letters of it.
    std::string_view base = className.substr(className.empty() ? 0 : 1);
    for (std::string_view prefix : {"Jvx", "Jv", "LMD", "Es", "morfit3d", "html"})
        if (base.size() > prefix.size() && base.substr(0, prefix.size()) == prefix) {
            base.remove_prefix(prefix.size());
            break;
        }
    p.setFont(Face(9, true));
    QString text = QString::fromUtf8(base.data(), static_cast<qsizetype>(base.size()));
    p.drawText(image.rect(), Qt::AlignCenter, text.left(3));
    return image;
}

QImage OutlineLeaf() {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 96, 0));
    p.setBrush(QColor(96, 176, 64));
    p.drawEllipse(QRectF(3.5, 1.5, 9, 12));
    p.drawLine(QPointF(8, 4), QPointF(8, 15));
    return image;
}

} // namespace kelvory::ide
