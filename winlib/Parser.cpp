// Parser.cpp — the tokenizer behind TParser.
#include "winlib/Parser.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Streams.h"

#include <charconv>

namespace kelvory::winlib {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
constexpr int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
constexpr bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

void AppendCodePoint(std::string& out, uint32_t cp) {
    // Codes up to 255 are single bytes, as 8-bit strings hold them; larger codes become UTF-8.
    if (cp < 0x100) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: 0xE9 stays one byte, 0x20AC becomes the three bytes E2 82 AC, and only codes
        // from 0x10000 up take four bytes.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Registers TParser under TObject and publishes its TStream* constructor, which
// CreateWith<TStream*> looks up.
WINLIB_DEFINE_CLASS(TParser, TObject, [](TClassMembers& m) { m.AddConstructor<TParser, TStream*>(); })

namespace {

TStream& CheckedStream(TStream* stream) {
    // Checked before delegating, so a null stream fails before anything is read.
    if (!stream) throw EParserError("Parser needs a stream");
    return *stream;
}

} // namespace

TParser::TParser(TStream* stream) : TParser(CheckedStream(stream)) {}

// The start position is kept so SourcePos can give offsets in the stream. The rest of the stream
// is read at once, and the first token is scanned so GetToken is valid right after construction.
TParser::TParser(TStream& stream) : m_origin(stream.GetPosition()) {
    m_text = stream.ReadRest();
    NextToken();
}

TParser::TParser(std::string text) : m_text(std::move(text)) { NextToken(); }

void TParser::SkipBlanks() {
    while (m_pos < m_text.size()) {
        const auto c = static_cast<unsigned char>(m_text[m_pos]);
        // Every byte from 1 to space counts as blank; a NUL stops the skip, and NextToken treats
        // it as the end of the text.
        if (c == 0 || c > ' ') return;
        // A lone CR counts only when no LF follows it, so CR LF adds one line, at its LF.
        ++m_pos;
        // CR, LF and CR LF each end one line.
        if (c == '\n' || (c == '\r' && (m_pos >= m_text.size() || m_text[m_pos] != '\n'))) ++m_line;
    }
}

char TParser::NextToken() {
    SkipBlanks();
    m_tokenStart = m_pos;
    m_tokenLine = m_line;
    m_floatType = 0;
    m_stringValue.clear();
    if (m_pos >= m_text.size() || m_text[m_pos] == '\0') {
        m_token = toEOF;
        return m_token;
    }
    const char c = m_text[m_pos];
    if (IsIdentStart(c)) {
        while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos])) ++m_pos;
        m_token = toSymbol;
    } else if (c == '\'' || c == '#') {
        m_token = ScanString();
    } else if (c == '$') {
        ++m_pos;
        while (m_pos < m_text.size() && IsHexDigit(m_text[m_pos])) ++m_pos;
        // A $ with no hex digits after it becomes the one-byte token '$', like any other byte.
        m_token = m_pos - m_tokenStart > 1 ? toInteger : '$';
        if (m_token == '$') m_pos = m_tokenStart + 1;
    } else if (IsDigit(c) || (c == '-' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]))) {
        m_token = ScanNumber();
    } else {
        ++m_pos;
        m_token = c;
    }
    return m_token;
}

char TParser::ScanString() {
    // One string token may join several parts with nothing between them, so 'ab'#13'cd' yields ab,
    // byte 13, cd; any other byte, a blank included, ends the token.
    for (;;) {
        if (m_pos >= m_text.size()) break;
        const char c = m_text[m_pos];
        if (c == '\'') {
            ++m_pos;
            for (;;) {
                // A quoted part must close on its own line; reaching the end of the text or a line
                // break inside it raises an error.
                if (m_pos >= m_text.size() || m_text[m_pos] == '\r' || m_text[m_pos] == '\n') {
                    ErrorStr("Invalid string constant");
                }
                if (m_text[m_pos] == '\'') {
                    // Two quotes in a row stand for one quote character and do not end the part.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
                        m_stringValue += '\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                m_stringValue += m_text[m_pos++];
            }
        } else if (c == '#') {
            ++m_pos;
            uint32_t code = 0;
            size_t digits = 0;
            if (m_pos < m_text.size() && m_text[m_pos] == '$') {
                ++m_pos;
                while (m_pos < m_text.size() && IsHexDigit(m_text[m_pos])) {
                    code = code * 16 + static_cast<uint32_t>(HexValue(m_text[m_pos++]));
                    // Checked after every digit, so a long run of digits fails before the code can
                    // overflow uint32_t.
                    if (code > 0x10FFFF) ErrorStr("Invalid string constant");
                    ++digits;
                }
            } else {
                while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) {
                    code = code * 10 + static_cast<uint32_t>(m_text[m_pos++] - '0');
                    if (code > 0x10FFFF) ErrorStr("Invalid string constant");
                    ++digits;
                }
            }
            // A # with no digits after it, or #$ with no hex digits, is an error.
            if (digits == 0) ErrorStr("Invalid string constant");
            AppendCodePoint(m_stringValue, code);
        } else {
            break;
        }
    }
    return toString;
}

char TParser::ScanNumber() {
    char kind = toInteger;
    // The sign stays in the token text, and TokenInt and TokenFloat parse it along with the
    // digits.
    if (m_text[m_pos] == '-') ++m_pos;
    const auto digits = [&] {
        size_t n = 0;
        while (m_pos < m_text.size() && IsDigit(m_text[m_pos])) {
            ++m_pos;
            ++n;
        }
        return n;
    };
    digits();
    // A dot counts only when a digit follows it: "1." stays integer 1, and the dot becomes the
    // next token.
    if (m_pos + 1 < m_text.size() && m_text[m_pos] == '.' && IsDigit(m_text[m_pos + 1])) {
        ++m_pos;
        digits();
        kind = toFloat;
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        // The exponent is taken only when digits follow the optional sign; otherwise "2e" scans as
        // integer 2 followed by the symbol e.
        size_t p = m_pos + 1;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) ++p;
        if (p < m_text.size() && IsDigit(m_text[p])) {
            m_pos = p;
            digits();
            kind = toFloat;
        }
    }
    if (m_pos < m_text.size()) {
        const char suffix = m_text[m_pos];
        if (suffix == 's' || suffix == 'S' || suffix == 'c' || suffix == 'C' || suffix == 'd' || suffix == 'D') {
            // A type letter counts only when no identifier character follows it: "12d" is float 12
            // with type d, while "12do" is integer 12 followed by the symbol do. With a letter,
            // even a whole number becomes a float.
            if (m_pos + 1 >= m_text.size() || !IsIdentChar(m_text[m_pos + 1])) {
                m_floatType = suffix;
                ++m_pos;
                kind = toFloat;
            }
        }
    }
    return kind;
}

std::string TParser::TokenString() const {
    if (m_token == toString) return m_stringValue;
    // Every other kind returns its raw text, with any sign or $ included.
    return m_text.substr(m_tokenStart, m_pos - m_tokenStart);
}

int64_t TParser::TokenInt() const {
    const std::string_view text = std::string_view(m_text).substr(m_tokenStart, m_pos - m_tokenStart);
    if (m_token == toInteger && !text.empty() && text[0] == '$') {
        uint64_t value = 0;
        // Hex is parsed as unsigned and then cast, so sixteen F digits give -1 rather than an
        // error.
        const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
        if (ec != std::errc() || end != text.data() + text.size()) ErrorStr("Invalid integer value");
        return static_cast<int64_t>(value);
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // from_chars reports a value outside int64_t, or trailing text, as an error; a float token
    // such as 1.5 stops at the dot and fails.
    if (m_token != toInteger || ec != std::errc() || end != text.data() + text.size()) {
        ErrorStr("Invalid integer value");
    }
    return value;
}

long double TParser::TokenFloat() const {
    // Integer tokens go through TokenInt, so $ hex values convert as well.
    if (m_token == toInteger) return static_cast<long double>(TokenInt());
    std::string_view text = std::string_view(m_text).substr(m_tokenStart, m_pos - m_tokenStart);
    // The type letter is dropped before parsing; a float token without a letter is parsed whole.
    if (m_floatType != 0) text.remove_suffix(1);
    long double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (m_token != toFloat || ec != std::errc() || end != text.data() + text.size()) {
        ErrorStr("Invalid floating point value");
    }
    return value;
}

bool TParser::TokenSymbolIs(std::string_view s) const {
    if (m_token != toSymbol) return false;
    return SameText(std::string_view(m_text).substr(m_tokenStart, m_pos - m_tokenStart), s);
}

std::string TParser::TokenComponentIdent() {
    CheckToken(toSymbol);
    // Moves the scan position past each ".name" that follows with no blanks, so the token text
    // grows to "Form1.Button1.Caption" and the next NextToken resumes after it; "a.1" stops before
    // the dot.
    while (m_pos + 1 < m_text.size() && m_text[m_pos] == '.' && IsIdentStart(m_text[m_pos + 1])) {
        ++m_pos;
        while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos])) ++m_pos;
    }
    return TokenString();
}

void TParser::CheckToken(char token) const {
    if (m_token == token) return;
    switch (token) {
    // ErrorStr never returns, so no case falls through into the next.
    case toSymbol: ErrorStr("Identifier expected");
    case toString: ErrorStr("String expected");
    case toInteger:
    case toFloat: ErrorStr("Number expected");
    default: ErrorStr(std::string("'") + token + "' expected");
    }
}

void TParser::CheckTokenSymbol(std::string_view s) const {
    if (!TokenSymbolIs(s)) ErrorStr(std::string(s) + " expected");
}

void TParser::ErrorStr(const std::string& message) const {
    // Reports the line where the current token starts, not the line of the scan position.
    throw EParserError(message + " on line " + std::to_string(m_tokenLine));
}

void TParser::Error(int32_t ident) const { ErrorStr("Parser error " + std::to_string(ident)); }

void TParser::HexToBinary(TStream& stream) {
    std::string bytes;
    for (;;) {
        SkipBlanks();
        // Runs from just after the '{' token. Blanks may sit between digit pairs but not inside
        // one, and reaching the end of the text before '}' is an error.
        if (m_pos >= m_text.size()) ErrorStr("Invalid binary value");
        const char c = m_text[m_pos];
        if (c == '}') {
            ++m_pos;
            break;
        }
        if (!IsHexDigit(c) || m_pos + 1 >= m_text.size() || !IsHexDigit(m_text[m_pos + 1])) {
            ErrorStr("Invalid binary value");
        }
        // Example: "{ 0A ff }" collects the bytes 0x0A and 0xFF.
        bytes += static_cast<char>(HexValue(c) * 16 + HexValue(m_text[m_pos + 1]));
        m_pos += 2;
    }
    // The bytes reach the stream in one write, and only after the closing brace, so a malformed
    // value writes nothing.
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    NextToken();
}

} // namespace kelvory::winlib
