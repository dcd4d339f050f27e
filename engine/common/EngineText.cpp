// EngineText.cpp — name hash, word splitting, ASCII case mapping and integer text of the engine.
#include "common/EngineText.h"

#include <bit>
#include <charconv>

namespace kelvory {

uint32_t MakeHash(std::string_view text) {
    uint32_t h = 0;
    for (const char c : text) h = std::rotl(h, 7) + static_cast<uint8_t>(c);
    return h;
}

std::string GRFW(std::string& text) {
    const size_t blank = text.find(' ');
    std::string word;
    if (blank == std::string::npos) {
        word.swap(text);
        return word;
    }
    word.assign(text, 0, blank);
    text.erase(0, blank + 1);
    return word;
}

std::string GetFirstWord(std::string_view text) {
    return std::string(text.substr(0, text.find(' ')));
}

std::string FastUpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar(c);
    return result;
}

std::string FastLowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return result;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string result;
    result.reserve(text.size());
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
                codePoint = lead & (0x7F >> length);
                for (size_t k = 1; k < length; ++k) codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
                // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
                const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
                valid = codePoint >= minimum && codePoint <= 0x10FFFF &&
                        !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
            }
            if (!valid) {
                codePoint = lead;
                length = 1;
            }
        }
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            result.push_back(char16_t(0xD800 + (codePoint >> 10)));
            result.push_back(char16_t(0xDC00 + (codePoint & 0x3FF)));
        } else {
            result.push_back(char16_t(codePoint));
        }
        i += length;
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t codePoint = text[i];
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (codePoint >= 0xD800 && codePoint < 0xE000) {
            codePoint = 0xFFFD;   // an unpaired surrogate has no UTF-8 form
        }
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

std::string IntToStr(int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return false;
    // The magnitude is gathered in 64 bits; anything beyond 2^31 fails at once, so it never wraps.
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = base == 16 ? HexDigitValue(text[i])
                                     : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;
        magnitude = magnitude * base + unsigned(digit);
        if (magnitude > 0x80000000ull) return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return false;
    value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

int32_t StrToInt(std::string_view text) { return StrToIntDef(text, -1); }

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

} // namespace kelvory
