// Utf8.h — the one conversion between the system's 8-bit text and 16-bit text.
// The engine and the window library both link this small base library, so neither depends on
// the other for it.
#pragma once

#include <string>
#include <string_view>

namespace kelvory {

// 8-bit text holds UTF-8 everywhere in the system (engine, window library, files). Conversion to
// 16-bit text decodes UTF-8, taking every byte that is not part of a valid UTF-8 sequence
// (overlong forms and encoded surrogates included) as the character with that code; the way back
// encodes UTF-8, an unpaired surrogate as U+FFFD, so the result is always valid UTF-8.
std::u16string Utf8ToUtf16(std::string_view text);
// The same into [out], which has room for text.size() units (never more are needed); returns the
// number written.
size_t Utf8ToUtf16(std::string_view text, char16_t* out);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace kelvory
