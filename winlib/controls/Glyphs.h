// Glyphs.h — button glyphs: the transparent colour of a glyph bitmap, and the stock glyphs of the
// bit-button kinds, which are drawn here by our own code (no picture is taken from anywhere).
#pragma once

#include "winlib/controls/Buttons.h"

#include <QImage>

namespace kelvory::winlib {

// [image] with every pixel of its bottom-left pixel's colour made transparent: a glyph bitmap
// marks its background with that colour.
QImage TransparentGlyph(const QImage& image);

// The disabled form of a transparent glyph: its dark pixels in the button shadow's colour over
// their copy one pixel down and right in the highlight's colour, as if pressed into the face; the
// light pixels and the colours are gone. Every look draws a disabled speed button's glyph so.
QImage DisabledGlyph(const QImage& glyph);

inline constexpr int StockGlyphSize = 18;
// The glyph of [kind] (StockGlyphSize square, transparent background); null for bkCustom.
QImage StockGlyph(TBitBtnKind kind);

} // namespace kelvory::winlib
