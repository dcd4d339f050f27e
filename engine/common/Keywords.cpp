// Keywords.cpp — the keyword search for a text already upper-cased.
#include "common/Keywords.h"

#include "common/Scanner.h"

namespace kelvory {

TokenId CheckReserved(std::string_view upperText) {
    // Only an upper-case text names a keyword here, as before: "and" is no keyword.
    for (const char c : upperText)
        if (c >= 'a' && c <= 'z') return TokenId::Identifier;
    return detail::FindKeyword(upperText, detail::KeywordHash(upperText));
}

} // namespace kelvory
