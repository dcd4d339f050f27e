// EngineText.h — the engine's name hash and its small 8-bit text and number routines.
// Every named thing of the engine (types, procedures, variables, constants, fields, classes,
// members) is stored upper-cased with FastUpperCase and found by MakeHash first and by the
// name bytes second. All routines work on byte strings: no locale, ASCII-only case mapping.
#pragma once

#include "base/Utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory {

// h := rotl(h, 7) + byte, over the bytes in order, in wrapping 32-bit arithmetic; "" hashes to 0.
uint32_t MakeHash(std::string_view text);

// Get and remove the first word: the bytes before the first blank (code 32). [text] loses them
// and that blank; without a blank the whole text is the word and [text] becomes empty.
std::string GRFW(std::string& text);
// The bytes before the first blank of [text], or all of it; [text] is unchanged.
std::string GetFirstWord(std::string_view text);

// Copies in which only a..z (resp. A..Z) are mapped; every other byte, including those above
// 127, stays as it is.
std::string FastUpperCase(std::string_view text);
std::string FastLowerCase(std::string_view text);
constexpr char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Decimal text of a signed 32-bit value ("-" for negatives, no leading zeros).
std::string IntToStr(int32_t value);

// Parses a whole signed 32-bit integer: leading blanks, an optional sign, then decimal digits
// or hexadecimal digits after "$", "x", "X" or "0x". Anything else, an empty text or a value
// outside the signed 32-bit range fails (false, [value] untouched).
bool TryStrToInt(std::string_view text, int32_t& value);
// TryStrToInt's value, or -1 on failure (so -1 is also the answer for "-1").
int32_t StrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

} // namespace kelvory
