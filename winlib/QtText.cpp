// QtText.cpp — the library's 8-bit UTF-8 strings to and from Qt's 16-bit text.
// Both directions use the system's one UTF-8 rule (stray bytes keep their own character codes).
#include "winlib/QtText.h"

#include "base/Utf8.h"

namespace kelvory::winlib {

QString ToQString(std::string_view utf8) { return QString::fromStdU16String(kelvory::Utf8ToUtf16(utf8)); }

std::string FromQString(const QString& text) {
    return kelvory::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

} // namespace kelvory::winlib
