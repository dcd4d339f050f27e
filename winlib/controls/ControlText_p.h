// ControlText_p.h — what the text and list controls share: list index errors, ASCII case of an
// edit's CharCase, and the conversion between byte offsets of UTF-8 text (what scripts see) and
// character offsets of Qt text (what the widgets use).
#pragma once

#include "winlib/Exception.h"
#include "winlib/QtText.h"
#include "winlib/controls/Edits.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace kelvory::winlib::detail {

[[noreturn]] inline void IndexError(int32_t index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

inline std::string AsciiCase(std::string text, TEditCharCase charCase) {
    for (char& c : text) {
        if (charCase == TEditCharCase::ecUpperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (charCase == TEditCharCase::ecLowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

// Byte offsets of the UTF-8 text and character offsets of its Qt text convert both ways.
inline int32_t ByteOffset(const QString& text, int characterOffset) {
    characterOffset = std::clamp(characterOffset, 0, static_cast<int>(text.size()));
    return static_cast<int32_t>(FromQString(text.left(characterOffset)).size());
}

inline int CharacterOffset(const QString& text, int32_t byteOffset) {
    if (byteOffset <= 0) return 0;
    const std::string bytes = FromQString(text);
    const auto limit = std::min<size_t>(static_cast<size_t>(byteOffset), bytes.size());
    return static_cast<int>(ToQString(std::string_view(bytes).substr(0, limit)).size());
}

// The character offset where a selection of [lengthBytes] bytes from character offset [start]
// ends; a length past the end of the text (a script may give any number) ends at the end.
inline int SelectionEnd(const QString& text, int start, int32_t lengthBytes) {
    const int64_t end = int64_t{ByteOffset(text, start)} + std::max(lengthBytes, 0);
    return CharacterOffset(text, static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max())));
}

} // namespace kelvory::winlib::detail
