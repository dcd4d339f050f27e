// QtText.h — the one conversion between the library's 8-bit strings and Qt's 16-bit text.
// Strings hold UTF-8 bytes. A byte that is not part of a valid UTF-8 sequence is taken as the
// character with that code (so a lone 0xE9 shows as 'é'); the way back always writes UTF-8.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kelvory::winlib {

QString ToQString(std::string_view utf8);
std::string FromQString(const QString& text);

} // namespace kelvory::winlib
