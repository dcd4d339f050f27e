// QtText.cpp — the library's 8-bit UTF-8 strings to and from Qt's 16-bit text.
// Both directions use the system's one UTF-8 rule (stray bytes keep their own character codes).
#include "winlib/QtText.h"

#include "base/Utf8.h"

namespace kelvory::winlib {

QString ToQString(std::string_view utf8) {
    // Straight into the string's own buffer: a long text is not held twice on the way.
    QString text(static_cast<qsizetype>(utf8.size()), Qt::Uninitialized);
    const size_t units = kelvory::Utf8ToUtf16(utf8, reinterpret_cast<char16_t*>(text.data()));
    text.truncate(static_cast<qsizetype>(units));
    if (units < utf8.size() / 2) text.squeeze();
    return text;
}

std::string FromQString(const QString& text) {
    return kelvory::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

} // namespace kelvory::winlib
