// Tokenizer.h — TQoPascalParser, the tokenizer of Kelvory script text, and its keyword table.
// The tokenizer works on 8-bit text (the engine's UTF-8 bytes; it never decodes them), matches
// identifiers and keywords case-insensitively, and reports a lexical error once through its
// error handler; after an error the current token reads as end of text at the offending offset.
// Positions and lengths are byte offsets from the start of the text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvory::compiler {

// Token ids. The compiler and every header reader compare against these numbers.
enum class TokenId : uint8_t {
    EndOfText = 0,
    Comment = 1,
    Blank = 2,
    Identifier = 3,
    Semicolon = 4,
    Comma = 5,
    Period = 6,
    Colon = 7,
    OpenRound = 8,
    CloseRound = 9,
    OpenBlock = 10,
    CloseBlock = 11,
    Assignment = 12,
    Equal = 13,
    NotEqual = 14,
    Greater = 15,
    GreaterEqual = 16,
    Less = 17,
    LessEqual = 18,
    Plus = 19,
    Minus = 20,
    Divide = 21,
    Multiply = 22,
    Integer = 23,
    Real = 24,
    String = 25,
    Char = 26,
    HexInt = 27,
    AddressOf = 28,
    Dereference = 29,
    // Keywords, 30..93.
    And = 30,
    Array = 31,
    Start = 32,
    Case = 33,
    Const = 34,
    Div = 35,
    Do = 36,
    DownTo = 37,
    Else = 38,
    Stop = 39,
    For = 40,
    Function = 41,
    If = 42,
    In = 43,
    Mod = 44,
    Not = 45,
    Of = 46,
    Or = 47,
    Procedure = 48,
    Application = 49,
    Repeat = 50,
    Record = 51,
    Set = 52,
    Shl = 53,
    Shr = 54,
    Then = 55,
    To = 56,
    Type = 57,
    Until = 58,
    Uses = 59,
    Var = 60,
    While = 61,
    With = 62,
    Xor = 63,
    Exit = 64,
    Break = 65,
    Class = 66,
    Constructor = 67,
    Destructor = 68,
    Inherited = 69,
    Private = 70,
    Public = 71,
    Published = 72,
    Protected = 73,
    Property = 74,
    Virtual = 75,
    Override = 76,
    As = 77,
    Is = 78,
    Unit = 79,
    Continue = 80,
    Try = 81,
    Except = 82,
    Finally = 83,
    External = 84,
    Forward = 85,
    Export = 86,
    Label = 87,
    Goto = 88,
    Chr = 89,
    Ord = 90,
    Interface = 91,
    Implementation = 92,
    Out = 93,
};

// Lexical error kinds handed to the error handler.
enum class LexError : uint8_t {
    None = 0,
    CommentNotClosed = 1,
    StringNotClosed = 2,
    BadCharLiteral = 3,
    BadCharacter = 4, // a byte that begins no token (also a NUL before the end of the text)
};

struct TKeyword {
    std::string_view text;
    TokenId id;
};

// The 64 keywords in byte order of their text.
inline constexpr std::array<TKeyword, 64> Keywords = {{
    {"AND", TokenId::And},
    {"APPLICATION", TokenId::Application},
    {"ARRAY", TokenId::Array},
    {"AS", TokenId::As},
    {"BREAK", TokenId::Break},
    {"CASE", TokenId::Case},
    {"CHR", TokenId::Chr},
    {"CLASS", TokenId::Class},
    {"CONST", TokenId::Const},
    {"CONSTRUCTOR", TokenId::Constructor},
    {"CONTINUE", TokenId::Continue},
    {"DESTRUCTOR", TokenId::Destructor},
    {"DIV", TokenId::Div},
    {"DO", TokenId::Do},
    {"DOWNTO", TokenId::DownTo},
    {"ELSE", TokenId::Else},
    {"EXCEPT", TokenId::Except},
    {"EXIT", TokenId::Exit},
    {"EXPORT", TokenId::Export},
    {"EXTERNAL", TokenId::External},
    {"FINALLY", TokenId::Finally},
    {"FOR", TokenId::For},
    {"FORWARD", TokenId::Forward},
    {"FUNCTION", TokenId::Function},
    {"GOTO", TokenId::Goto},
    {"IF", TokenId::If},
    {"IMPLEMENTATION", TokenId::Implementation},
    {"IN", TokenId::In},
    {"INHERITED", TokenId::Inherited},
    {"INTERFACE", TokenId::Interface},
    {"IS", TokenId::Is},
    {"LABEL", TokenId::Label},
    {"MOD", TokenId::Mod},
    {"NOT", TokenId::Not},
    {"OF", TokenId::Of},
    {"OR", TokenId::Or},
    {"ORD", TokenId::Ord},
    {"OUT", TokenId::Out},
    {"OVERRIDE", TokenId::Override},
    {"PRIVATE", TokenId::Private},
    {"PROCEDURE", TokenId::Procedure},
    {"PROPERTY", TokenId::Property},
    {"PROTECTED", TokenId::Protected},
    {"PUBLIC", TokenId::Public},
    {"PUBLISHED", TokenId::Published},
    {"RECORD", TokenId::Record},
    {"REPEAT", TokenId::Repeat},
    {"SET", TokenId::Set},
    {"SHL", TokenId::Shl},
    {"SHR", TokenId::Shr},
    {"START", TokenId::Start},
    {"STOP", TokenId::Stop},
    {"THEN", TokenId::Then},
    {"TO", TokenId::To},
    {"TRY", TokenId::Try},
    {"TYPE", TokenId::Type},
    {"UNIT", TokenId::Unit},
    {"UNTIL", TokenId::Until},
    {"USES", TokenId::Uses},
    {"VAR", TokenId::Var},
    {"VIRTUAL", TokenId::Virtual},
    {"WHILE", TokenId::While},
    {"WITH", TokenId::With},
    {"XOR", TokenId::Xor},
}};

// The keyword [upperText] (upper case) in Keywords: its id, or Identifier when it is none.
TokenId CheckReserved(std::string_view upperText);

class TQoPascalParser {
public:
    using TErrorHandler = std::function<void(TQoPascalParser& parser, LexError kind, uint32_t position)>;

    // Stores a copy of [text] and makes its first token current.
    void SetText(std::string_view text);
    // Advances to the next token the caller is to see (comments and blanks are skipped unless
    // kept). At the end of the text the token is EndOfText with length 0 at the text's end.
    void Next();

    TokenId GetTokenId() const { return m_tokenId; }
    uint32_t GetTokenPos() const { return m_tokenPos; }
    uint32_t GetTokenLength() const { return m_tokenLength; }
    // Identifiers: upper-cased. Literals (and kept comments and blanks): as written. Else empty.
    // A view, valid until the next token: no copy is made for it.
    std::string_view GetTokenText() const {
        switch (m_textSource) {
        case TextSource::Script: return {m_text.data() + m_tokenPos, m_tokenLength};
        case TextSource::UpperName: return {m_upperName, m_tokenLength};
        case TextSource::LongName: return m_longName;
        default: return {};
        }
    }
    // GetTokenText() as a string, made on the first call for a token.
    const std::string& GetToken() const {
        if (m_tokenStale) {
            m_token.assign(GetTokenText());
            m_tokenStale = false;
        }
        return m_token;
    }
    // As written for identifiers, literals and kept comments and blanks; else empty.
    const std::string& GetOriginalToken() const;
    // Identifiers: MakeHash of GetToken(), computed while scanning. Else unspecified.
    uint32_t GetTokenHash() const { return m_tokenHash; }
    const std::string& GetText() const { return m_text; }

    TErrorHandler OnParserError;
    // Past a script's header the word APPLICATION names the host's predeclared Application
    // object: it then comes as an identifier rather than the header keyword.
    bool ApplicationIsIdentifier = false;
    bool KeepComments = false;
    bool KeepBlanks = false;

    // A word's first UpperNameSize bytes are upper-cased while it is scanned; a longer word is
    // upper-cased as a whole afterwards.
    static constexpr size_t UpperNameSize = 64;

private:
    // Ends the token stream at [position] after lexical error [error], which is reported once.
    [[gnu::noinline, gnu::cold]] void Stop(LexError error, size_t position);

    std::string m_text;
    uint32_t m_tokenPos = 0;
    uint32_t m_tokenLength = 0;
    TokenId m_tokenId = TokenId::EndOfText;
    // Where GetTokenText() is: nowhere (a keyword or a sign), the script text (literals, kept
    // comments and blanks) or an upper-cased word.
    enum class TextSource : uint8_t { None, Script, UpperName, LongName };
    TextSource m_textSource = TextSource::None;
    mutable bool m_tokenStale = false; // m_token is not yet the current token's
    mutable bool m_originalStale = false; // m_originalToken is not yet the current token's
    bool m_stopped = false; // a lexical error ended the token stream
    uint32_t m_tokenHash = 0;
    mutable std::string m_token; // made from GetTokenText() on demand
    mutable std::string m_originalToken; // made from the text on demand
    std::string m_longName; // an upper-cased word longer than UpperNameSize
    char m_upperName[UpperNameSize] = {};
};

} // namespace kelvory::compiler
