// Pictures.h — the environment's own pictures: the splash and about picture, the easter egg's
// background, title and small pictures, the palette's glyphs and the outline's leaf. The pictures
// with text are stored in the program as PNG files (ide/pictures, made by make_pictures), the
// others are drawn once in code.
#pragma once

#include <QImage>

#include <string_view>
#include <vector>

namespace kelvory::ide {

// 482 x 292: the product's name over a blue gradient.
QImage SplashPicture();
// The easter egg's pictures: the background (607 x 471), the title (300 x 60) and the small
// picture [index] (0-5) of the column (32 x 32).
QImage EasterBackground();
QImage EasterTitle();
QImage EasterSmall(int index);
// The sizes of those pictures, known without drawing them.
QSize SplashPictureSize();
QSize EasterBackgroundSize();
QSize EasterTitleSize();
QSize EasterSmallSize();

inline constexpr int PaletteGlyphSize = 24;
// A palette glyph (24 x 24): a small picture of the control kind on a light face, one of its own
// for every kind. A name that has no stored glyph gets the empty face.
QImage PaletteGlyph(std::string_view className);
// The empty face of a glyph: light, with a navy frame. A button takes the frame's navy (its
// bottom-left pixel) as the glyph's transparent colour, so no picture uses that colour.
QImage EmptyPaletteGlyph();
// The names that have a glyph, in the order of the stored glyphs: the design switch ("TDesign"),
// the build button ("TEXE"), the pointer button and the palette's classes in button order.
const std::vector<std::string_view>& PaletteGlyphNames();

// The directory outline prototype's leaf picture (16 x 16): a green leaf.
QImage OutlineLeaf();

} // namespace kelvory::ide
