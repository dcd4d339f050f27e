// Utf8.cpp — conversion between UTF-8 bytes and UTF-16 text.
#include "base/Utf8.h"

namespace kelvory {

// Each lead byte from 0xC2 to 0xF4 claims a 2-, 3- or 4-byte sequence; every other byte, and every
// sequence that fails a check, is written as one unit with the byte's own value. For example, "é"
// as C3 A9 gives length 2, then 0xC3 & 0x1F = 0x03 and (0x03 << 6) | 0x29 = 0xE9, which is at
// least 0x80 and so is kept. A 4-byte sequence writes two units, so the output never has more
// units than the input has bytes.
size_t Utf8ToUtf16(std::string_view text, char16_t* out) {
    char16_t* const start = out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        uint32_t codePoint = lead;
        size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xF4) {
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            bool valid = i + length <= size;
            for (size_t k = 1; valid && k < length; ++k) valid = (bytes[i + k] & 0xC0) == 0x80;
            if (valid) {
                // 0x7F >> length keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07
                // for 4.
                codePoint = lead & (0x7F >> length);
                for (size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
                // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
                const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
                valid = codePoint >= minimum && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
            }
            // Only the lead byte is used up, so the following bytes are tried again as starts of
            // their own.
            if (!valid) {
                codePoint = lead;
                length = 1;
            }
        }
        // Split into a surrogate pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 &
        // 0x3FF = 0x200 gives DE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            *out++ = char16_t(0xD800 + (codePoint >> 10));
            *out++ = char16_t(0xDC00 + (codePoint & 0x3FF));
        } else {
            *out++ = char16_t(codePoint);
        }
        i += length;
    }
    return static_cast<size_t>(out - start);
}

// Sized to the byte count, which is always enough, then shrunk to the units actually written.
std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string result(text.size(), u'\0');
    result.resize(Utf8ToUtf16(text, result.data()));
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t codePoint = text[i];
        // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600.
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint < 0xE000) {
            codePoint = 0xFFFD; // an unpaired surrogate has no UTF-8 form
        }
        // One to four bytes, chosen by the code point's range; the lead byte's high bits give the
        // length.
        if (codePoint < 0x80) {
            result.push_back(char(codePoint));
        } else if (codePoint < 0x800) {
            result.push_back(char(0xC0 | (codePoint >> 6)));
            result.push_back(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            result.push_back(char(0xE0 | (codePoint >> 12)));
            result.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            result.push_back(char(0x80 | (codePoint & 0x3F)));
        } else {
            result.push_back(char(0xF0 | (codePoint >> 18)));
            result.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
            result.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            result.push_back(char(0x80 | (codePoint & 0x3F)));
        }
    }
    return result;
}

} // namespace kelvory
