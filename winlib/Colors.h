// Colors.h — TColor values, the system colour table and the colour and charset identifier maps.
// A TColor is a 32-bit value $00BBGGRR; a negative value $FF0000nn names system colour nn and is
// resolved only when something is drawn, through one fixed table, so drawing is the same on every
// machine and in headless tests. Reading a colour property back gives the value stored (clBtnFace
// stays -16777201).
#pragma once

#include "winlib/TypeInfo.h"

#include <QRgb>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class QPalette;

namespace kelvory::winlib {

using TColor = int32_t;

// System colours: $FF000000 + the system colour index.
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

// Fixed colours.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// Number of entries of the system colour table (indexes 0..30).
inline constexpr int SystemColorCount = 31;

// The RGB value ($00BBGGRR) a colour draws as: system colours through the fixed table (an index
// beyond it gives black), every other value its low 24 bits.
int32_t ColorToRGB(TColor color);
QRgb ColorToQRgb(TColor color);
TColor QRgbToColor(QRgb rgb);

// The fixed application palette built from the system colour table.
QPalette SystemPalette();

// Colour identifiers; where two names share a value the first listed is the one written.
std::span<const TIdentEntry> ColorIdentMap();
// Character-set identifiers (DEFAULT_CHARSET ...).
std::span<const TIdentEntry> CharsetIdentMap();

// The property types of colours and character sets, with their identifier maps.
const TTypeInfo& ColorType();
const TTypeInfo& CharsetType();

// Lookups in an identifier map: names compare without regard to ASCII case.
bool IntToIdent(int32_t value, std::string& ident, std::span<const TIdentEntry> map);
bool IdentToInt(std::string_view ident, int32_t& value, std::span<const TIdentEntry> map);

bool ColorToIdent(TColor color, std::string& ident);
bool IdentToColor(std::string_view ident, TColor& color);
// The identifier, or "$" and eight hex digits.
std::string ColorToString(TColor color);
// An identifier or a number ($hex or decimal); false for anything else.
bool StringToColor(std::string_view text, TColor& color);

} // namespace kelvory::winlib
