// Tokenizer.h — TQoPascalParser, the tokenizer of Kelvory script text.
// The tokenizer works on 8-bit text (the engine's UTF-8 bytes; it never decodes them), matches
// identifiers and keywords case-insensitively, and reports a lexical error once through its
// error handler; after an error the current token reads as end of text at the offending offset.
// Positions and lengths are byte offsets from the start of the text.
#pragma once

#include "common/Keywords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvory::compiler {

// The token ids, the keyword table and CheckReserved are the language's own (common/Keywords.h);
// the compiler reads them under its own names.
using kelvory::CheckReserved;
using kelvory::Keywords;
using kelvory::LexError;
using kelvory::TKeyword;
using kelvory::TokenId;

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
