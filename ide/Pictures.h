// Pictures.h — the environment's own pictures, drawn once in code: the splash and about picture,
// the easter egg's background, title and small pictures, the palette's glyphs and the outline's
// leaf.
#pragma once

#include <QImage>

#include <string_view>

namespace kelvory::ide {

// 482 x 292: the product's name over a blue gradient.
QImage SplashPicture();
// The easter egg's pictures: the background (607 x 471), the title (300 x 60) and the small
// picture [index] (0-5) of the column (32 x 32).
QImage EasterBackground();
QImage EasterTitle();
QImage EasterSmall(int index);
// A palette glyph (24 x 24): the class's base name, shortened, on a light face.
QImage PaletteGlyph(std::string_view className);
// The directory outline prototype's leaf picture (16 x 16): a green leaf.
QImage OutlineLeaf();

} // namespace kelvory::ide
