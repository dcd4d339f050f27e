// Scanner.h — scanning one token of script text: the byte classes, the keyword search by name
// hash and ScanToken, which the compiler's tokenizer runs for every token and the syntax editor's
// highlighter runs to colour the text by the same rules.
// Inline, because the tokenizer's loop calls it for every token of every compile.
#pragma once

#include "common/EngineText.h"
#include "common/Keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kelvory {

// A word's first UpperNameSize bytes are upper-cased into the caller's buffer while it is scanned.
inline constexpr size_t UpperNameSize = 64;

namespace detail {

constexpr uint32_t KeywordHash(std::string_view upperText) {
    uint32_t h = 0;
    for (const char c : upperText) h = ((h << 7) | (h >> 25)) + static_cast<uint8_t>(c);
    return h;
}
constexpr size_t KeywordSlot(uint32_t hash) { return (hash ^ (hash >> 8) ^ (hash >> 17)) & 255; }

// NOTE: no name here may be one of Qt's keyword macros ("slots", "signals", "emit"): the
// syntax editor includes this header beside Qt's.

// The keywords by their name hash (the engine's MakeHash of the upper-case text), open
// addressing over 256 slots: an entry is the keyword's index + 1, 0 an empty slot.
constexpr std::array<uint8_t, 256> MakeKeywordSlots() {
    std::array<uint8_t, 256> table{};
    for (size_t i = 0; i < Keywords.size(); ++i) {
        size_t slot = KeywordSlot(KeywordHash(Keywords[i].text));
        while (table[slot] != 0) slot = (slot + 1) & 255;
        table[slot] = uint8_t(i + 1);
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> KeywordSlots = MakeKeywordSlots();

constexpr size_t LongestKeyword() {
    size_t longest = 0;
    for (const TKeyword& k : Keywords) longest = k.text.size() > longest ? k.text.size() : longest;
    return longest;
}

// The keyword [word] names, whatever the case of its letters, when [hash] is the MakeHash of
// its upper-case form; Identifier when it names none.
inline TokenId FindKeyword(std::string_view word, uint32_t hash) {
    if (word.size() > LongestKeyword()) return TokenId::Identifier;
    for (size_t slot = KeywordSlot(hash);; slot = (slot + 1) & 255) {
        const uint8_t entry = KeywordSlots[slot];
        if (entry == 0) return TokenId::Identifier;
        const std::string_view keyword = Keywords[entry - 1].text;
        if (keyword.size() != word.size()) continue;
        size_t k = 0;
        while (k < word.size() && UpperChar(word[k]) == keyword[k]) ++k;
        if (k == word.size()) return Keywords[entry - 1].id;
    }
}

// Each keyword as two little-endian 8-byte words of its text, zero-padded: a word of up to 16
// bytes, zero-padded the same way, is the keyword when both words are equal.
struct TKeywordWords {
    uint64_t low = 0, high = 0;
};
constexpr uint64_t WordOfBytes(std::string_view text, size_t from) {
    uint64_t word = 0;
    for (size_t k = 0; k < 8 && from + k < text.size(); ++k)
        word |= uint64_t(static_cast<uint8_t>(text[from + k])) << (8 * k);
    return word;
}
constexpr std::array<TKeywordWords, 64> MakeKeywordWords() {
    std::array<TKeywordWords, 64> words{};
    for (size_t i = 0; i < Keywords.size(); ++i)
        words[i] = {WordOfBytes(Keywords[i].text, 0), WordOfBytes(Keywords[i].text, 8)};
    return words;
}
inline constexpr std::array<TKeywordWords, 64> KeywordWords = MakeKeywordWords();
static_assert(LongestKeyword() <= 16);
static_assert(std::endian::native == std::endian::little);

// FindKeyword for a word already upper-cased, of 2 to LongestKeyword() bytes; [upper] may be
// read for 16 bytes.
inline TokenId FindUpperKeyword(const char* upper, size_t length, uint32_t hash) {
    uint64_t low, high;
    std::memcpy(&low, upper, 8);
    std::memcpy(&high, upper + 8, 8);
    // Only the word's own bytes count (the machine is little-endian, as the image format).
    if (length < 8) {
        low &= (uint64_t(1) << (8 * length)) - 1;
        high = 0;
    } else if (length == 8) {
        high = 0;
    } else {
        high &= length == 16 ? ~uint64_t(0) : (uint64_t(1) << (8 * (length - 8))) - 1;
    }
    for (size_t slot = KeywordSlot(hash);; slot = (slot + 1) & 255) {
        const uint8_t entry = KeywordSlots[slot];
        if (entry == 0) return TokenId::Identifier;
        const TKeywordWords& keyword = KeywordWords[entry - 1];
        if (keyword.low == low && keyword.high == high) return Keywords[entry - 1].id;
    }
}

// Byte classes, one table look per byte in the scanning loops.
inline constexpr uint8_t ClassLetter = 1, ClassDigit = 2, ClassBlank = 4, ClassHex = 8;
constexpr std::array<uint8_t, 256> MakeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        uint8_t k = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') k |= ClassLetter;
        if (c >= '0' && c <= '9') k |= ClassDigit | ClassHex;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= ClassHex;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= ClassBlank;
        classes[size_t(c)] = k;
    }
    return classes;
}
inline constexpr std::array<uint8_t, 256> ByteClasses = MakeByteClasses();
constexpr bool IsClass(char c, uint8_t k) { return (ByteClasses[static_cast<uint8_t>(c)] & k) != 0; }

constexpr bool IsLetter(char c) { return IsClass(c, ClassLetter); }
constexpr bool IsDigit(char c) { return IsClass(c, ClassDigit); }
constexpr bool IsHexDigit(char c) { return IsClass(c, ClassHex); }
constexpr bool IsBlank(char c) { return IsClass(c, ClassBlank); }
constexpr bool IsLetterOrDigit(char c) { return IsClass(c, ClassLetter | ClassDigit); }

// The upper-case form of each byte that continues a word (letters, digits, "_"), 0 for the rest:
// one table look both ends a word and upper-cases it.
constexpr std::array<uint8_t, 256> MakeWordBytes() {
    std::array<uint8_t, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        if (IsLetterOrDigit(char(c))) bytes[size_t(c)] = static_cast<uint8_t>(UpperChar(char(c)));
    return bytes;
}
inline constexpr std::array<uint8_t, 256> WordBytes = MakeWordBytes();

} // namespace detail

// Scans the token at [start] of [text]: its id and end, or the error that stops the text there.
// A word's id is its keyword or Identifier, and [hash] the MakeHash of its upper-case form.
// The first UpperNameSize bytes of a word go upper-cased into [upperName].
// NOTE: text[size] is readable and NUL (the text is a std::string), and NUL ends every run of
// blanks, digits or word bytes: those runs need no bounds check.
static_assert(detail::LongestKeyword() <= UpperNameSize && UpperNameSize >= 16);
static_assert(std::ranges::none_of(Keywords, [](const TKeyword& k) { return k.text.size() < 2; }));
inline LexError ScanToken(const char* const text, const size_t size, const size_t start, TokenId& tokenId,
                          size_t& tokenEnd, uint32_t& hash, char* upperName) {
    using namespace detail;
    // Every look at a byte goes through at(): past the end it reads as NUL, the end-of-text mark.
    auto at = [&](size_t i) -> char { return i < size ? text[i] : '\0'; };
    auto finish = [&](TokenId id, size_t end) {
        tokenId = id;
        tokenEnd = end;
        return LexError::None;
    };
    auto fail = [&](LexError kind) { return kind; };

    if (start >= size) return finish(TokenId::EndOfText, start);
    const char c = text[start];
    size_t i = start + 1;
    switch (c) {
    case '\0':
        // A NUL byte before the end of the text is no token: silently ending here would drop
        // everything after it.
        return fail(LexError::BadCharacter);
    case '\t':
    case '\n':
    case '\r':
    case ' ':
        while (IsBlank(text[i])) ++i;
        return finish(TokenId::Blank, i);
    case '$':
        while (i < size && IsHexDigit(text[i])) ++i;
        return finish(TokenId::HexInt, i);
    case '#':
        if (at(i) == '$') {
            ++i;
            while (i < size && IsHexDigit(text[i])) ++i;
        } else {
            while (i < size && IsDigit(text[i])) ++i;
            if (IsLetter(at(i))) return fail(LexError::BadCharLiteral);
        }
        return finish(TokenId::Char, i);
    case '\'':
        for (;; ++i) {
            const char d = at(i);
            if (d == '\'') return finish(TokenId::String, i + 1);
            if (d == '\0' || d == '\r' || d == '\n') return fail(LexError::StringNotClosed);
        }
    case '{':
        for (;; ++i) {
            const char d = at(i);
            if (d == '}') return finish(TokenId::Comment, i + 1);
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case '(':
        if (at(i) != '*') return finish(TokenId::OpenRound, i);
        // The search for "*)" starts at the "*" of "(*", so "(*)" is a whole comment.
        for (;; ++i) {
            const char d = at(i);
            if (d == '*' && at(i + 1) == ')') return finish(TokenId::Comment, i + 2);
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case '/':
        if (at(i) != '/') return finish(TokenId::Divide, i);
        for (++i;; ++i) {
            const char d = at(i);
            if (d == '\r' || d == '\n') {
                ++i;
                if (at(i) == '\r' || at(i) == '\n') ++i;
                return finish(TokenId::Comment, i);
            }
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case ':': return at(i) == '=' ? finish(TokenId::Assignment, i + 1) : finish(TokenId::Colon, i);
    case '<':
        if (at(i) == '=') return finish(TokenId::LessEqual, i + 1);
        if (at(i) == '>') return finish(TokenId::NotEqual, i + 1);
        return finish(TokenId::Less, i);
    case '>': return at(i) == '=' ? finish(TokenId::GreaterEqual, i + 1) : finish(TokenId::Greater, i);
    case ')': return finish(TokenId::CloseRound, i);
    case '[': return finish(TokenId::OpenBlock, i);
    case ']': return finish(TokenId::CloseBlock, i);
    case ',': return finish(TokenId::Comma, i);
    case '.': return finish(TokenId::Period, i);
    case ';': return finish(TokenId::Semicolon, i);
    case '=': return finish(TokenId::Equal, i);
    case '+': return finish(TokenId::Plus, i);
    case '-': return finish(TokenId::Minus, i);
    case '*': return finish(TokenId::Multiply, i);
    case '@': return finish(TokenId::AddressOf, i);
    case '^': return finish(TokenId::Dereference, i);
    default: break;
    }
    if (IsLetter(c)) {
        // The upper-case name's hash, made while reading the name, finds a keyword.
        char u = UpperChar(c);
        uint32_t h = static_cast<uint8_t>(u);
        upperName[0] = u;
        const size_t named = start + UpperNameSize; // bytes from here on are not kept in [upperName]
        for (;; ++i) {
            const uint8_t w = WordBytes[static_cast<uint8_t>(text[i])];
            if (w == 0) break;
            h = std::rotl(h, 7) + w;
            if (i == named) {
                for (++i;; ++i) { // a long word: the rest only for its end and hash
                    const uint8_t more = WordBytes[static_cast<uint8_t>(text[i])];
                    if (more == 0) break;
                    h = std::rotl(h, 7) + more;
                }
                break;
            }
            upperName[i - start] = char(w);
        }
        hash = h;
        // Every keyword has two letters at least and is shorter than UpperNameSize, so a word
        // that may be one is whole in [upperName], already upper-cased.
        const size_t length = i - start;
        const TokenId id =
            length < 2 || length > LongestKeyword() ? TokenId::Identifier : FindUpperKeyword(upperName, length, h);
        return finish(id, i);
    }
    if (IsDigit(c)) {
        while (IsDigit(text[i])) ++i;
        if (at(i) == '.' && at(i + 1) != '.') {
            ++i;
            while (IsDigit(text[i])) ++i;
            return finish(TokenId::Real, i);
        }
        return finish(TokenId::Integer, i);
    }
    return fail(LexError::BadCharacter);
}

} // namespace kelvory
