// FilerText_p.h — text conversions of the component stream.
// 8-bit strings hold UTF-8; a byte that is not part of valid UTF-8 stands for the character of
// that code (so a lone 0xE9 is 'é'). The stream's wide strings are UTF-16LE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace winlib::detail {

// The characters of [text], reading invalid UTF-8 bytes as the character of their code.
std::vector<char32_t> DecodeText(std::string_view text);
std::string EncodeUtf8(const std::vector<char32_t>& characters);
size_t Utf16Length(const std::vector<char32_t>& characters);
std::u16string EncodeUtf16(const std::vector<char32_t>& characters);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
bool IsAscii(std::string_view text);

} // namespace winlib::detail
