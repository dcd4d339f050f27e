// Parser.h — TParser, a tokenizer over the text of a stream.
// Tokens: identifiers (toSymbol), quoted strings with #nn character codes (toString), integers
// with an optional sign or a $ hex form (toInteger), numbers with a fraction or an exponent
// (toFloat), and any other byte as a token of its own (the byte itself); toEOF at the end.
// Errors raise EParserError with "<message> on line <n>".
#pragma once

#include "winlib/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::winlib {

class TStream;

inline constexpr char toEOF = 0;
inline constexpr char toSymbol = 1;
inline constexpr char toString = 2;
inline constexpr char toInteger = 3;
inline constexpr char toFloat = 4;

class TParser : public TObject {
    WINLIB_OBJECT
public:
    // Reads the text from [stream]'s position to its end; the parser keeps no reference to it.
    explicit TParser(TStream& stream);
    // The script constructor: a null stream raises EParserError.
    explicit TParser(TStream* stream);
    explicit TParser(std::string text);

    // Scans the next token and returns its kind.
    char NextToken();
    char GetToken() const { return m_token; }
    int32_t GetSourceLine() const { return m_tokenLine; }
    // Byte offset of the current token in the stream it was read from.
    int64_t SourcePos() const { return m_origin + static_cast<int64_t>(m_tokenStart); }

    // The decoded text of a string token; the token's own text for every other kind.
    std::string TokenString() const;
    int64_t TokenInt() const;
    long double TokenFloat() const;
    // For a float token written with a type letter (s, c or d), that letter; else 0.
    char FloatType() const { return m_floatType; }
    bool TokenSymbolIs(std::string_view s) const;
    // The current symbol and any ".name" parts that follow it directly, as one dotted name.
    std::string TokenComponentIdent();

    void CheckToken(char token) const;
    void CheckTokenSymbol(std::string_view s) const;
    [[noreturn]] void ErrorStr(const std::string& message) const;
    // The number becomes the message: "Parser error <n> on line <line>".
    [[noreturn]] void Error(int32_t ident) const;

    // Decodes the hex digit pairs that follow a '{' token up to the closing '}' into [stream],
    // then scans the next token. Anything else there raises "Invalid binary value".
    void HexToBinary(TStream& stream);

private:
    void SkipBlanks();
    char ScanString();
    char ScanNumber();

    std::string m_text;
    int64_t m_origin = 0;
    size_t m_pos = 0; // scan position: just after the current token
    size_t m_tokenStart = 0;
    int32_t m_line = 1; // line of the scan position
    int32_t m_tokenLine = 1;
    char m_token = toEOF;
    char m_floatType = 0;
    std::string m_stringValue; // decoded value of a string token
};

} // namespace kelvory::winlib
