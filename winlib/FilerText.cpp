// FilerText.cpp — text conversions of the component stream.
#include "winlib/FilerText_p.h"

namespace winlib::detail {

// Walks the bytes once. An ASCII byte is its own character. A 2-, 3- or 4-byte lead starts a
// sequence that is kept only if every continuation byte has the form 10xxxxxx and the result is
// neither overlong, above U+10FFFF nor a surrogate. In any other case only the lead byte is taken,
// as the character of its code, and the walk resumes at the next byte. So "\xC3\xA9" gives U+00E9,
// while a lone "\xC3" at the end gives U+00C3.
std::vector<char32_t> DecodeText(std::string_view text)
{
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = byteAt(i);
        size_t length = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) { length = 2; cp = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { length = 3; cp = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { length = 4; cp = b & 0x07; min = 0x10000; }
        // A sequence cut off by the end of the text is invalid, and so is a byte that opens none
        // of the three forms (a stray continuation byte, or 0xF8 and up), since length stays 0.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char c = byteAt(i + k);
            if ((c & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // The min bound rejects overlong forms. For "\xC0\x80", cp comes out as 0, which is below
        // 0x80, so 0xC0 and then 0x80 are each taken alone.
        if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.push_back(cp);
            i += length;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

// One byte is reserved per character, which is exact for ASCII. Code points of 0x80 and up take
// two, three or four bytes, chosen by the ranges below.
std::string EncodeUtf8(const std::vector<char32_t>& characters)
{
    std::string out;
    out.reserve(characters.size());
    for (const char32_t cp : characters) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Counts the units EncodeUtf16 produces for the same characters: one per character, plus one more
// for each character at U+10000 or above, which needs a surrogate pair.
size_t Utf16Length(const std::vector<char32_t>& characters)
{
    size_t n = 0;
    for (const char32_t cp : characters) n += cp >= 0x10000 ? 2 : 1;
    return n;
}

std::u16string EncodeUtf16(const std::vector<char32_t>& characters)
{
    std::u16string out;
    out.reserve(characters.size());
    for (const char32_t cp : characters) {
        // Splits the value into a surrogate pair. For U+1F600, v is 0xF600, giving 0xD800 + 0x3D =
        // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::vector<char32_t> characters;
    characters.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A high surrogate directly followed by a low one becomes one character, and the low unit
        // is skipped. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            characters.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            characters.push_back(0xFFFD);
        } else {
            characters.push_back(u);
        }
    }
    return EncodeUtf8(characters);
}

// Empty text counts as ASCII.
bool IsAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace winlib::detail
