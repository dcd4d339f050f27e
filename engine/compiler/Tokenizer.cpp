// Tokenizer.cpp — scanning one token at a time and the keyword search.
#include "compiler/Tokenizer.h"

#include "common/EngineText.h"

#include <algorithm>

namespace kelvory::compiler {

static_assert(std::ranges::is_sorted(Keywords, {}, &TKeyword::text),
              "the keyword search of CheckReserved needs the keywords in byte order");

namespace {

// The keywords by first letter: in byte order, those starting with one letter are one run.
struct TLetterRun {
    uint8_t first = 0;
    uint8_t end = 0;
};

constexpr std::array<TLetterRun, 26> MakeLetterRuns() {
    std::array<TLetterRun, 26> runs{};
    for (size_t i = Keywords.size(); i-- > 0;) {
        const char c = Keywords[i].text[0];
        if (c < 'A' || c > 'Z') continue;
        TLetterRun& run = runs[size_t(c - 'A')];
        if (run.end == 0) run.end = uint8_t(i + 1);
        run.first = uint8_t(i);
    }
    return runs;
}
constexpr std::array<TLetterRun, 26> LetterRuns = MakeLetterRuns();

constexpr bool KeywordsStartWithLetters() {
    for (const TKeyword& k : Keywords)
        if (k.text.empty() || k.text[0] < 'A' || k.text[0] > 'Z') return false;
    return true;
}
static_assert(KeywordsStartWithLetters(), "CheckReserved finds keywords by their first letter");

} // namespace

// Each identifier is looked up here: only the few keywords of its first letter are compared,
// the length first.
TokenId CheckReserved(std::string_view upperText) {
    if (upperText.empty() || upperText[0] < 'A' || upperText[0] > 'Z') return TokenId::Identifier;
    const TLetterRun run = LetterRuns[size_t(upperText[0] - 'A')];
    for (size_t i = run.first; i < run.end; ++i)
        if (Keywords[i].text == upperText) return Keywords[i].id;
    return TokenId::Identifier;
}

namespace {

constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

void TQoPascalParser::SetText(std::string_view text) {
    m_text.assign(text);
    m_tokenPos = 0;
    m_tokenLength = 0;
    m_tokenId = TokenId::EndOfText;
    m_stopped = false;
    ApplicationIsIdentifier = false; // a new text starts with its header
    Next();
}

void TQoPascalParser::Next() {
    if (m_text.empty()) {
        m_tokenPos = 0;
        m_tokenLength = 0;
        m_tokenId = TokenId::EndOfText;
        m_token.clear();
        m_originalToken.clear();
        return;
    }
    if (m_stopped) return; // after a lexical error the stream stays at its end, reported once
    for (;;) {
        m_tokenPos += m_tokenLength;
        const LexError error = Scan();
        if (error != LexError::None) {
            m_tokenLength = 0;
            m_tokenId = TokenId::EndOfText;
            m_token.clear();
            m_originalToken.clear();
            m_stopped = true;
            if (OnParserError) OnParserError(*this, error, m_tokenPos);
            return;
        }
        if ((m_tokenId == TokenId::Comment && !KeepComments) || (m_tokenId == TokenId::Blank && !KeepBlanks)) continue;
        break;
    }
    if (m_tokenId == TokenId::Application && ApplicationIsIdentifier) m_tokenId = TokenId::Identifier;
    switch (m_tokenId) {
    case TokenId::Comment:
    case TokenId::Blank:
    case TokenId::Integer:
    case TokenId::Real:
    case TokenId::String:
    case TokenId::Char:
    case TokenId::HexInt:
        m_originalToken.assign(m_text, m_tokenPos, m_tokenLength);
        m_token = m_originalToken;
        break;
    case TokenId::Identifier:
        // Both copies reuse their buffers from token to token.
        m_originalToken.assign(m_text, m_tokenPos, m_tokenLength);
        m_token = m_originalToken;
        for (char& ch : m_token) ch = UpperChar(ch);
        break;
    default:
        m_token.clear();
        m_originalToken.clear();
        break;
    }
}

LexError TQoPascalParser::Scan() {
    const char* const text = m_text.data();
    const size_t size = m_text.size();
    const size_t start = m_tokenPos;
    // Every look at a byte goes through at(): past the end it reads as NUL, the end-of-text mark.
    auto at = [&](size_t i) -> char { return i < size ? text[i] : '\0'; };
    auto finish = [&](TokenId id, size_t end) {
        m_tokenId = id;
        m_tokenLength = uint32_t(end - start);
        return LexError::None;
    };
    auto fail = [&](LexError kind) {
        m_tokenLength = 0;
        return kind;
    };

    if (start >= size) return finish(TokenId::EndOfText, start);
    const char c = text[start];
    size_t i = start + 1;
    switch (c) {
    case '\0':
        // A NUL byte before the end of the text is no token: silently ending here would drop
        // everything after it.
        return fail(LexError::BadCharacter);
    case '\t':
    case '\n':
    case '\r':
    case ' ':
        while (i < size && IsBlank(text[i])) ++i;
        return finish(TokenId::Blank, i);
    case '$':
        while (i < size && IsHexDigit(text[i])) ++i;
        return finish(TokenId::HexInt, i);
    case '#':
        if (at(i) == '$') {
            ++i;
            while (i < size && IsHexDigit(text[i])) ++i;
        } else {
            while (i < size && IsDigit(text[i])) ++i;
            if (IsLetter(at(i))) return fail(LexError::BadCharLiteral);
        }
        return finish(TokenId::Char, i);
    case '\'':
        for (;; ++i) {
            const char d = at(i);
            if (d == '\'') return finish(TokenId::String, i + 1);
            if (d == '\0' || d == '\r' || d == '\n') return fail(LexError::StringNotClosed);
        }
    case '{':
        for (;; ++i) {
            const char d = at(i);
            if (d == '}') return finish(TokenId::Comment, i + 1);
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case '(':
        if (at(i) != '*') return finish(TokenId::OpenRound, i);
        // The search for "*)" starts at the "*" of "(*", so "(*)" is a whole comment.
        for (;; ++i) {
            const char d = at(i);
            if (d == '*' && at(i + 1) == ')') return finish(TokenId::Comment, i + 2);
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case '/':
        if (at(i) != '/') return finish(TokenId::Divide, i);
        for (++i;; ++i) {
            const char d = at(i);
            if (d == '\r' || d == '\n') {
                ++i;
                if (at(i) == '\r' || at(i) == '\n') ++i;
                return finish(TokenId::Comment, i);
            }
            if (d == '\0') return fail(LexError::CommentNotClosed);
        }
    case ':': return at(i) == '=' ? finish(TokenId::Assignment, i + 1) : finish(TokenId::Colon, i);
    case '<':
        if (at(i) == '=') return finish(TokenId::LessEqual, i + 1);
        if (at(i) == '>') return finish(TokenId::NotEqual, i + 1);
        return finish(TokenId::Less, i);
    case '>': return at(i) == '=' ? finish(TokenId::GreaterEqual, i + 1) : finish(TokenId::Greater, i);
    case ')': return finish(TokenId::CloseRound, i);
    case '[': return finish(TokenId::OpenBlock, i);
    case ']': return finish(TokenId::CloseBlock, i);
    case ',': return finish(TokenId::Comma, i);
    case '.': return finish(TokenId::Period, i);
    case ';': return finish(TokenId::Semicolon, i);
    case '=': return finish(TokenId::Equal, i);
    case '+': return finish(TokenId::Plus, i);
    case '-': return finish(TokenId::Minus, i);
    case '*': return finish(TokenId::Multiply, i);
    case '@': return finish(TokenId::AddressOf, i);
    case '^': return finish(TokenId::Dereference, i);
    default: break;
    }
    if (IsLetter(c)) {
        while (i < size && (IsLetter(text[i]) || IsDigit(text[i]))) ++i;
        char upper[16];
        const size_t length = i - start;
        // No keyword is longer than 14 bytes, so longer words are identifiers without a search.
        if (length > sizeof upper) return finish(TokenId::Identifier, i);
        for (size_t k = 0; k < length; ++k) upper[k] = UpperChar(text[start + k]);
        return finish(CheckReserved(std::string_view(upper, length)), i);
    }
    if (IsDigit(c)) {
        while (i < size && IsDigit(text[i])) ++i;
        if (at(i) == '.' && at(i + 1) != '.') {
            ++i;
            while (i < size && IsDigit(text[i])) ++i;
            return finish(TokenId::Real, i);
        }
        return finish(TokenId::Integer, i);
    }
    return fail(LexError::BadCharacter);
}

} // namespace kelvory::compiler
