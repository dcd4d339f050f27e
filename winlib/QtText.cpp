// QtText.cpp — UTF-8 decoding with stray bytes kept as their own character codes.
#include "winlib/QtText.h"

namespace winlib {

namespace {

// Length of the valid UTF-8 sequence at [s], or 0 when the byte there does not start one
// (overlong forms, surrogates and values above U+10FFFF are not valid).
size_t ValidSequence(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n;
    char32_t min;
    if (c < 0x80) { cp = c; return 1; }
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1Fu; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0Fu; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07u; min = 0x10000; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

QString ToQString(std::string_view utf8) {
    QString out;
    out.reserve(static_cast<qsizetype>(utf8.size()));
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = ValidSequence(utf8, i, cp);
        if (n == 0) {
            out.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(utf8[i]))));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out.append(QChar(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10))));
            out.append(QChar(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += n;
    }
    return out;
}

std::string FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace winlib
