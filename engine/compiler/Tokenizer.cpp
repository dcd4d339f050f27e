// Tokenizer.cpp — the token stream over one script text; each token is scanned by ScanToken.
#include "compiler/Tokenizer.h"

#include "common/EngineText.h"
#include "common/Scanner.h"

namespace kelvory::compiler {

using kelvory::detail::IsBlank;
static_assert(TQoPascalParser::UpperNameSize == kelvory::UpperNameSize);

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
    if (m_stopped) return; // after a lexical error the stream stays at its end, reported once
    const char* const text = m_text.data();
    const size_t size = m_text.size();
    size_t start = m_tokenPos + m_tokenLength;
    size_t end = start;
    TokenId id = TokenId::EndOfText;
    uint32_t hash = 0;
    const bool keepBlanks = KeepBlanks, keepComments = KeepComments;
    for (;; start = end) {
        if (!keepBlanks) // blanks between tokens are stepped over, not made into tokens first
            while (IsBlank(text[start])) ++start;
        const LexError error = ScanToken(text, size, start, id, end, hash, m_upperName);
        if (error != LexError::None) [[unlikely]] {
            Stop(error, start);
            return;
        }
        if ((id == TokenId::Comment && !keepComments) || (id == TokenId::Blank && !keepBlanks)) continue;
        break;
    }
    if (id == TokenId::Application && ApplicationIsIdentifier) id = TokenId::Identifier; // the host's object
    m_tokenPos = uint32_t(start);
    m_tokenLength = uint32_t(end - start);
    m_tokenId = id;
    m_tokenStale = true;
    m_originalStale = true;
    switch (id) {
    case TokenId::Identifier:
        // The name upper-cased; the text as written is copied only when asked for
        // (GetOriginalToken), which is mostly for messages.
        if (end - start <= UpperNameSize) {
            m_textSource = TextSource::UpperName;
        } else {
            m_longName.assign(text + start, end - start);
            for (char& ch : m_longName) ch = UpperChar(ch);
            m_textSource = TextSource::LongName;
        }
        m_tokenHash = hash;
        break;
    case TokenId::Comment:
    case TokenId::Blank:
    case TokenId::Integer:
    case TokenId::Real:
    case TokenId::String:
    case TokenId::Char:
    case TokenId::HexInt: m_textSource = TextSource::Script; break;
    default: m_textSource = TextSource::None; break;
    }
}

void TQoPascalParser::Stop(LexError error, size_t position) {
    m_tokenPos = uint32_t(position);
    m_tokenLength = 0;
    m_tokenId = TokenId::EndOfText;
    m_textSource = TextSource::None;
    m_tokenStale = true;
    m_originalStale = true;
    m_stopped = true;
    if (OnParserError) OnParserError(*this, error, m_tokenPos);
}

const std::string& TQoPascalParser::GetOriginalToken() const {
    if (m_originalStale) {
        if (m_textSource == TextSource::None)
            m_originalToken.clear();
        else
            m_originalToken.assign(m_text, m_tokenPos, m_tokenLength);
        m_originalStale = false;
    }
    return m_originalToken;
}

} // namespace kelvory::compiler
