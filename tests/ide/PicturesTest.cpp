// PicturesTest.cpp — the environment's stored pictures come out of the program whole: sizes,
// colours where the pictures are plain, a glyph for every palette button.
#include "ide/Pictures.h"
#include "ide/PaletteTable.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstdlib>
#include <string>

namespace kelvory::ide {
namespace {

// Within 2 of each channel: gradients are drawn through a table of colours.
testing::AssertionResult Near(QRgb actual, QColor expected) {
    const QColor a(actual);
    if (std::abs(a.red() - expected.red()) <= 2 && std::abs(a.green() - expected.green()) <= 2 &&
        std::abs(a.blue() - expected.blue()) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not near "
                                       << expected.name().toStdString();
}

TEST(StoredPictures, KeepTheirSizeAndTheirPlainAreas) {
    const QImage splash = SplashPicture();
    ASSERT_EQ(splash.size(), QSize(482, 292));
    // The gradient runs from (0, 32, 96) at the top to (40, 120, 200) at the bottom; the corners
    // carry no text.
    EXPECT_TRUE(Near(splash.pixel(0, 0), QColor(0, 32, 96)));
    EXPECT_TRUE(Near(splash.pixel(481, 0), QColor(0, 32, 96)));
    EXPECT_TRUE(Near(splash.pixel(0, 291), QColor(40, 120, 200)));
    EXPECT_TRUE(Near(splash.pixel(481, 291), QColor(40, 120, 200)));
    // Halfway down: halfway between.
    EXPECT_TRUE(Near(splash.pixel(5, 146), QColor(20, 76, 148)));
    // The name in white across the middle of the band at 40..100.
    int white = 0;
    for (int x = 0; x < 482; ++x) white += splash.pixel(x, 70) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 10);

    const QImage title = EasterTitle();
    ASSERT_EQ(title.size(), QSize(300, 60));
    EXPECT_EQ(title.pixel(0, 0), qRgb(40, 0, 80));
    EXPECT_EQ(title.pixel(299, 59), qRgb(40, 0, 80));
    int gold = 0;
    for (int x = 0; x < 300; ++x) gold += title.pixel(x, 30) == qRgb(255, 200, 0) ? 1 : 0;
    EXPECT_GT(gold, 5);
}

TEST(StoredPictures, EveryPaletteButtonHasAGlyphOfItsOwn) {
    const QImage empty = EmptyPaletteGlyph();
    ASSERT_EQ(empty.size(), QSize(24, 24));
    EXPECT_EQ(empty.pixel(0, 0), qRgb(0, 0, 128));
    EXPECT_EQ(empty.pixel(23, 23), qRgb(0, 0, 128));
    EXPECT_EQ(empty.pixel(1, 1), qRgb(236, 236, 228));
    EXPECT_EQ(empty.pixel(12, 12), qRgb(236, 236, 228));

    std::vector<std::string> names = {"TDesign", "TEXE", "T\xE2\x86\x96"};
    for (const TPaletteEntry& entry : PaletteTable()) names.emplace_back(entry.ClassName);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QImage glyph = PaletteGlyph(name);
        ASSERT_EQ(glyph.size(), QSize(24, 24));
        // The frame and face of the empty glyph, with letters (or the arrow) on it.
        EXPECT_EQ(glyph.pixel(0, 0), qRgb(0, 0, 128));
        EXPECT_EQ(glyph.pixel(0, 23), qRgb(0, 0, 128));
        EXPECT_EQ(glyph.pixel(23, 0), qRgb(0, 0, 128));
        EXPECT_EQ(glyph.pixel(1, 1), qRgb(236, 236, 228));
        EXPECT_NE(glyph, empty);
    }
    // Inside the frame no pixel has the frame's navy: a button takes that colour as transparent,
    // and would cut it out of the picture.
    for (const std::string& name : names) {
        const QImage glyph = PaletteGlyph(name);
        int cut = 0;
        for (int y = 1; y < 23; ++y)
            for (int x = 1; x < 23; ++x) cut += glyph.pixel(x, y) == qRgb(0, 0, 128) ? 1 : 0;
        EXPECT_EQ(cut, 0) << name;
    }
    // Each picture is one of its own: any two differ in a good part of their face (the first
    // palette told buttons apart by three letters, and several read the same).
    for (size_t a = 0; a < names.size(); ++a) {
        const QImage first = PaletteGlyph(names[a]);
        for (size_t b = a + 1; b < names.size(); ++b) {
            const QImage second = PaletteGlyph(names[b]);
            int differing = 0;
            for (int y = 1; y < 23; ++y)
                for (int x = 1; x < 23; ++x) differing += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
            EXPECT_GE(differing, 40) << names[a] << " and " << names[b];
        }
    }
    // A class the palette does not hold: the empty face.
    EXPECT_EQ(PaletteGlyph("TNoSuchControl"), empty);
    EXPECT_EQ(PaletteGlyph(""), empty);
}

} // namespace
} // namespace kelvory::ide
