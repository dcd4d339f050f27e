// EngineText.cpp — name hash, word splitting, ASCII case mapping and integer text of the engine.
#include "common/EngineText.h"

#include <bit>
#include <charconv>

namespace kelvory {

// Worked example, "AB": h = 0 + 65 = 65, then rotl(65, 7) = 8320, plus 66 = 8386.
uint32_t MakeHash(std::string_view text) {
    uint32_t h = 0;
    for (const char c : text) h = std::rotl(h, 7) + static_cast<uint8_t>(c);
    return h;
}

// Two blanks in a row give an empty word: "A  B" yields "A" and leaves " B".
std::string GRFW(std::string& text) {
    const size_t blank = text.find(' ');
    std::string word;
    if (blank == std::string::npos) {
        // Swapping hands the whole text over and leaves [text] empty in one step.
        word.swap(text);
        return word;
    }
    word.assign(text, 0, blank);
    text.erase(0, blank + 1);
    return word;
}

// With no blank, find gives npos, and substr then takes the whole text.
std::string GetFirstWord(std::string_view text) { return std::string(text.substr(0, text.find(' '))); }

std::string FastUpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperChar(c);
    return result;
}

std::string FastLowerCase(std::string_view text) {
    std::string result(text);
    // Adding 32 maps 'A'..'Z' onto 'a'..'z', the inverse of UpperChar.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return result;
}

std::string IntToStr(int32_t value) {
    // 16 bytes hold the longest result, "-2147483648" (11 characters).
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

// Only leading blanks are skipped; a trailing blank fails as a non-digit, while a sign may come
// before a prefix ("-$10" gives -16).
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
        const int digit = base == 16 ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return false;
        magnitude = magnitude * base + unsigned(digit);
        // 0x80000000 is let through here, because "-2147483648" needs it.
        if (magnitude > 0x80000000ull) return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return false;
    // Negating in 64 bits keeps -2^31 exact before it is narrowed.
    value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

int32_t StrToInt(std::string_view text) { return StrToIntDef(text, -1); }

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

} // namespace kelvory
