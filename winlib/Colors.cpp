// Colors.cpp — the fixed system colour table and the identifier maps.
#include "winlib/Colors.h"

#include "winlib/Object.h"

#include <QPalette>

#include <charconv>
#include <cstdio>
#include <iterator>
#include <vector>

namespace kelvory::winlib {

namespace {

// Packs red into the low byte, green into the next and blue into the third, giving $00BBGGRR. For
// example, Rgb(16, 132, 208) = 0x10 | 0x8400 | 0xD00000 = 0xD08410.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The system colours every window and canvas draws with, by system colour index.
constexpr int32_t SystemColors[SystemColorCount] = {
    Rgb(200, 200, 200), //  0 scroll bar
    Rgb(0, 128, 128), //  1 desktop background
    Rgb(0, 0, 128), //  2 active caption
    Rgb(128, 128, 128), //  3 inactive caption
    Rgb(192, 192, 192), //  4 menu
    Rgb(255, 255, 255), //  5 window
    Rgb(0, 0, 0), //  6 window frame
    Rgb(0, 0, 0), //  7 menu text
    Rgb(0, 0, 0), //  8 window text
    Rgb(255, 255, 255), //  9 caption text
    Rgb(192, 192, 192), // 10 active border
    Rgb(192, 192, 192), // 11 inactive border
    Rgb(128, 128, 128), // 12 application workspace
    Rgb(0, 0, 128), // 13 highlight
    Rgb(255, 255, 255), // 14 highlighted text
    Rgb(192, 192, 192), // 15 button face
    Rgb(128, 128, 128), // 16 button shadow
    Rgb(128, 128, 128), // 17 grey text
    Rgb(0, 0, 0), // 18 button text
    Rgb(192, 192, 192), // 19 inactive caption text
    Rgb(255, 255, 255), // 20 button highlight
    Rgb(0, 0, 0), // 21 3D dark shadow
    Rgb(223, 223, 223), // 22 3D light
    Rgb(0, 0, 0), // 23 tooltip text
    Rgb(255, 255, 225), // 24 tooltip background
    Rgb(0, 0, 0), // 25 (unused)
    Rgb(0, 0, 255), // 26 hot-tracked item
    Rgb(16, 132, 208), // 27 active caption gradient
    Rgb(181, 181, 181), // 28 inactive caption gradient
    Rgb(0, 0, 128), // 29 menu highlight
    Rgb(192, 192, 192), // 30 menu bar
};

// IntToIdent returns the first entry with a matching value, so the order here decides the name
// that is written. 0xC0C0C0 comes out as "clSilver" rather than "clLtGray", and 0x808080 as
// "clGray" rather than "clDkGray". Reading either name back still gives the same value.
constexpr TIdentEntry ColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

// The values are the font character-set bytes, all within 0..255. That is why CharsetType declares
// them as U8.
constexpr TIdentEntry CharsetIdents[] = {
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},    {77, "MAC_CHARSET"},
    {128, "SHIFTJIS_CHARSET"},    {129, "HANGEUL_CHARSET"},    {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},
    {136, "CHINESEBIG5_CHARSET"}, {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"}, {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},      {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},  {204, "RUSSIAN_CHARSET"},
    {222, "THAI_CHARSET"},        {238, "EASTEUROPE_CHARSET"}, {255, "OEM_CHARSET"},
};

} // namespace

// Every system colour $FF0000nn has its top bit set, so the sign test alone picks the table path.
// For example, clBtnFace = 0xFF00000F is negative, its index is 15, and it resolves to Rgb(192,
// 192, 192) = 0xC0C0C0.
int32_t ColorToRGB(TColor color) {
    if (color < 0) {
        // Only the low byte is read, so any negative value is treated as a system colour. For
        // example, -1 gives index 255, which is past the 31 entries and falls through to 0
        // (black).
        const int index = color & 0xFF;
        return index < SystemColorCount ? SystemColors[index] : 0;
    }
    // Non-negative values lose their top byte. clNone 0x1FFFFFFF therefore draws as 0xFFFFFF and
    // clDefault 0x20000000 draws as 0.
    return color & 0xFFFFFF;
}

QRgb ColorToQRgb(TColor color) {
    const int32_t rgb = ColorToRGB(color);
    // Swaps byte order: TColor keeps red in the low byte, while QRgb keeps red in bits 16..23.
    // qRgb also sets alpha to 255.
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The alpha channel is dropped and the result is never negative. A colour read back from Qt is
// therefore never a system colour, even if its RGB equals one.
TColor QRgbToColor(QRgb rgb) { return Rgb(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

namespace {

// First sets every role in every colour group, then overrides a few entries in the Disabled and
// Inactive groups. The overrides must come after the loop, or the loop would overwrite them.
QPalette MakeSystemPalette() {
    // Goes through ColorToQRgb, so system colours resolve through the fixed table rather than the
    // platform's colours.
    const auto c = [](TColor color) { return QColor(ColorToQRgb(color)); };
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        TColor color;
    } roles[] = {
        {QPalette::Window, clBtnFace},      {QPalette::WindowText, clWindowText},
        {QPalette::Base, clWindow},         {QPalette::AlternateBase, clBtnFace},
        {QPalette::Text, clWindowText},     {QPalette::Button, clBtnFace},
        {QPalette::ButtonText, clBtnText},  {QPalette::Light, clBtnHighlight},
        {QPalette::Midlight, cl3DLight},    {QPalette::Dark, clBtnShadow},
        {QPalette::Mid, clBtnShadow},       {QPalette::Shadow, cl3DDkShadow},
        {QPalette::Highlight, clHighlight}, {QPalette::HighlightedText, clHighlightText},
        {QPalette::ToolTipBase, clInfoBk},  {QPalette::ToolTipText, clInfoText},
        {QPalette::BrightText, clWhite},    {QPalette::Link, clHotLight},
    };
    // setColor without a group sets the role for the Active, Inactive and Disabled groups at once.
    for (const auto& r : roles) palette.setColor(r.role, c(r.color));
    // Disabled text of every kind draws in clGrayText, which resolves to 128,128,128.
    palette.setColor(QPalette::Disabled, QPalette::Text, c(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c(clGrayText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c(clGrayText));
    // The selection in an inactive window takes the inactive caption colours instead of
    // clHighlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, c(clInactiveCaption));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, c(clInactiveCaptionText));
    return palette;
}

} // namespace

QPalette SystemPalette() {
    // The system colours never change, so every caller shares one palette: styles that keep
    // what they drew by the palette's key (a themed button's face) then draw each size once.
    static const QPalette palette = MakeSystemPalette();
    return palette;
}

const TTypeInfo& ColorType() {
    // Built once on first call; C++ makes this static initialisation thread-safe. S32 is needed
    // because system colours are negative.
    static const TTypeInfo type = TTypeInfo::Integer(
        "TColor", TOrdType::S32, std::vector<TIdentEntry>(std::begin(ColorIdents), std::end(ColorIdents)));
    return type;
}

const TTypeInfo& CharsetType() {
    // U8 matches the range of the charset values in CharsetIdents.
    static const TTypeInfo type = TTypeInfo::Integer(
        "TFontCharset", TOrdType::U8, std::vector<TIdentEntry>(std::begin(CharsetIdents), std::end(CharsetIdents)));
    return type;
}

// The spans view the static arrays, so they stay valid for the whole run.
std::span<const TIdentEntry> ColorIdentMap() { return ColorIdents; }
std::span<const TIdentEntry> CharsetIdentMap() { return CharsetIdents; }

// A linear scan in which the first match wins. On false, ident is left as the caller passed it.
bool IntToIdent(int32_t value, std::string& ident, std::span<const TIdentEntry> map) {
    for (const TIdentEntry& entry : map) {
        if (entry.Value == value) {
            ident = entry.Name;
            return true;
        }
    }
    return false;
}

// The first entry whose name matches wins. On false, value is left unchanged.
bool IdentToInt(std::string_view ident, int32_t& value, std::span<const TIdentEntry> map) {
    for (const TIdentEntry& entry : map) {
        if (SameText(entry.Name, ident)) {
            value = entry.Value;
            return true;
        }
    }
    return false;
}

bool ColorToIdent(TColor color, std::string& ident) { return IntToIdent(color, ident, ColorIdents); }

bool IdentToColor(std::string_view ident, TColor& color) { return IdentToInt(ident, color, ColorIdents); }

// The hex form covers any colour without a name. The cast to uint32_t prints negatives as their
// bit pattern, so system index 25, which has no identifier, becomes "$FF000019", and 5 becomes
// "$00000005". The buffer needs 10 of its 16 bytes.
std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%.8X", static_cast<uint32_t>(color));
    return buffer;
}

bool StringToColor(std::string_view text, TColor& color) {
    // Identifiers are tried first, so "clRed" is never read as a number. Every name in the table
    // is non-empty, so an empty string always reaches the next check and fails.
    if (IdentToColor(text, color)) return true;
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (text[0] == '$') {
        uint32_t value = 0;
        // Base 16 from_chars accepts neither a sign nor a "0x" prefix. "$FF00000F" gives
        // 0xFF00000F, which the cast turns into clBtnFace. More than eight significant hex digits
        // overflow uint32_t and fail.
        const auto [p, ec] = std::from_chars(begin + 1, end, value, 16);
        // Trailing characters such as "$12G" leave p short of end and are rejected, as is a lone
        // "$".
        if (ec != std::errc() || p != end || text.size() == 1) return false;
        color = static_cast<TColor>(value);
        return true;
    }
    int32_t value = 0;
    // The signed parse accepts a leading '-' but not '+'. "-16777201" gives clBtnFace, and
    // anything outside the int32_t range fails.
    const auto [p, ec] = std::from_chars(begin, end, value, 10);
    if (ec != std::errc() || p != end) return false;
    color = value;
    return true;
}

} // namespace kelvory::winlib
