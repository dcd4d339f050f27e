// TokenizerTest.cpp — token kinds, positions, keyword search and lexical errors of TQoPascalParser.
#include "compiler/Tokenizer.h"

#include "common/EngineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvory::compiler;

namespace {

// This holds one scanned token as the getters report it. The defaulted equality lets a whole
// expected stream be compared at once; token text is empty for punctuation, keywords and end of
// text.
struct Tok {
    TokenId id;
    uint32_t position;
    uint32_t length;
    std::string token; // GetToken()
    bool operator==(const Tok&) const = default;
};

struct Scan {
    std::vector<Tok> tokens; // up to and including the first EndOfText
    // Each LexError is paired with the offset OnParserError reported for it.
    std::vector<std::pair<LexError, uint32_t>> errors;
};

// Scans text up to the first EndOfText and records what the parser reports at each step. keep
// turns on both KeepComments and KeepBlanks, so comment and blank tokens appear in the stream.
Scan Tokenize(const std::string& text, bool keep = false) {
    Scan scan;
    TQoPascalParser parser;
    parser.KeepComments = keep;
    parser.KeepBlanks = keep;
    // The handler only records; what the tests examine is how the token stream behaves after the
    // error.
    parser.OnParserError = [&](TQoPascalParser&, LexError kind, uint32_t position) {
        scan.errors.emplace_back(kind, position);
    };
    // SetText already loads the first token, so the loop records it before calling Next.
    parser.SetText(text);
    // The bound stops a scan that never reaches EndOfText from looping forever; no case comes near
    // 1000 tokens.
    for (int guard = 0; guard < 1000; ++guard) {
        scan.tokens.push_back({parser.GetTokenId(), parser.GetTokenPos(), parser.GetTokenLength(), parser.GetToken()});
        if (parser.GetTokenId() == TokenId::EndOfText) break;
        parser.Next();
    }
    return scan;
}

// Lets gtest print a Tok in a failed comparison. It is in the same namespace as Tok, so
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Tok& t) {
    return os << "{" << int(t.id) << " @" << t.position << " len " << t.length << " '" << t.token << "'}";
}

using T = TokenId;

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<Tok> tokens;
    bool keep = false;
};

} // namespace

// Each case lists the whole expected stream. Identifiers come out upper-cased, while strings keep
// their case and quotes. Numbers carry no sign or exponent, and 'it''s' reads as two string
// tokens. A line comment runs through its first line-break byte and the byte after it, so
// "//a\n\n" is one comment, while after "\r\n" the next line break is a separate blank.
TEST(Tokenizer, TokenTable) {
    const TokenCase cases[] = {
        {"empty text", "", {{T::EndOfText, 0, 0, ""}}},
        {"assignment",
         "a := 1;",
         {{T::Identifier, 0, 1, "A"},
          {T::Assignment, 2, 2, ""},
          {T::Integer, 5, 1, "1"},
          {T::Semicolon, 6, 1, ""},
          {T::EndOfText, 7, 0, ""}}},
        {"begin end program are identifiers",
         "begin End PROGRAM",
         {{T::Identifier, 0, 5, "BEGIN"},
          {T::Identifier, 6, 3, "END"},
          {T::Identifier, 10, 7, "PROGRAM"},
          {T::EndOfText, 17, 0, ""}}},
        {"keywords any case",
         "Start sToP application",
         {{T::Start, 0, 5, ""}, {T::Stop, 6, 4, ""}, {T::Application, 11, 11, ""}, {T::EndOfText, 22, 0, ""}}},
        {"identifier with digits and underscore",
         "_a1B_2",
         {{T::Identifier, 0, 6, "_A1B_2"}, {T::EndOfText, 6, 0, ""}}},
        {"punctuation",
         ",.:()[]=+-*/@^;",
         {{T::Comma, 0, 1, ""},
          {T::Period, 1, 1, ""},
          {T::Colon, 2, 1, ""},
          {T::OpenRound, 3, 1, ""},
          {T::CloseRound, 4, 1, ""},
          {T::OpenBlock, 5, 1, ""},
          {T::CloseBlock, 6, 1, ""},
          {T::Equal, 7, 1, ""},
          {T::Plus, 8, 1, ""},
          {T::Minus, 9, 1, ""},
          {T::Multiply, 10, 1, ""},
          {T::Divide, 11, 1, ""},
          {T::AddressOf, 12, 1, ""},
          {T::Dereference, 13, 1, ""},
          {T::Semicolon, 14, 1, ""},
          {T::EndOfText, 15, 0, ""}}},
        {"two-character operators",
         "<><=>=:=< >",
         {{T::NotEqual, 0, 2, ""},
          {T::LessEqual, 2, 2, ""},
          {T::GreaterEqual, 4, 2, ""},
          {T::Assignment, 6, 2, ""},
          {T::Less, 8, 1, ""},
          {T::Greater, 10, 1, ""},
          {T::EndOfText, 11, 0, ""}}},
        {"real", "3.14", {{T::Real, 0, 4, "3.14"}, {T::EndOfText, 4, 0, ""}}},
        {"range is integer, two periods, integer",
         "1..5",
         {{T::Integer, 0, 1, "1"},
          {T::Period, 1, 1, ""},
          {T::Period, 2, 1, ""},
          {T::Integer, 3, 1, "5"},
          {T::EndOfText, 4, 0, ""}}},
        {"no exponent form", "1e5", {{T::Integer, 0, 1, "1"}, {T::Identifier, 1, 2, "E5"}, {T::EndOfText, 3, 0, ""}}},
        {"real without fraction digits",
         "1.x",
         {{T::Real, 0, 2, "1."}, {T::Identifier, 2, 1, "X"}, {T::EndOfText, 3, 0, ""}}},
        {"real at end of text", "7.", {{T::Real, 0, 2, "7."}, {T::EndOfText, 2, 0, ""}}},
        {"second period ends the number",
         "1.5.3",
         {{T::Real, 0, 3, "1.5"}, {T::Period, 3, 1, ""}, {T::Integer, 4, 1, "3"}, {T::EndOfText, 5, 0, ""}}},
        {"signs are separate tokens", "-5", {{T::Minus, 0, 1, ""}, {T::Integer, 1, 1, "5"}, {T::EndOfText, 2, 0, ""}}},
        {"hexadecimal", "$FF $", {{T::HexInt, 0, 3, "$FF"}, {T::HexInt, 4, 1, "$"}, {T::EndOfText, 5, 0, ""}}},
        {"character literals",
         "#65#$4F#",
         {{T::Char, 0, 3, "#65"}, {T::Char, 3, 4, "#$4F"}, {T::Char, 7, 1, "#"}, {T::EndOfText, 8, 0, ""}}},
        {"hex char literal takes no letter test",
         "#$4Fg",
         {{T::Char, 0, 4, "#$4F"}, {T::Identifier, 4, 1, "G"}, {T::EndOfText, 5, 0, ""}}},
        {"doubled quote is two strings",
         "'it''s'",
         {{T::String, 0, 4, "'it'"}, {T::String, 4, 3, "'s'"}, {T::EndOfText, 7, 0, ""}}},
        {"string keeps its case", "'aBc'", {{T::String, 0, 5, "'aBc'"}, {T::EndOfText, 5, 0, ""}}},
        {"comments and blanks skipped",
         "{x} (* y *) // z\n\t a",
         {{T::Identifier, 19, 1, "A"}, {T::EndOfText, 20, 0, ""}}},
        {"(*) is one whole comment", "(*)a", {{T::Identifier, 3, 1, "A"}, {T::EndOfText, 4, 0, ""}}},
        {"kept comments and blanks",
         "{c} x // d\r\n\r\ny",
         {{T::Comment, 0, 3, "{c}"},
          {T::Blank, 3, 1, " "},
          {T::Identifier, 4, 1, "X"},
          {T::Blank, 5, 1, " "},
          {T::Comment, 6, 6, "// d\r\n"},
          {T::Blank, 12, 2, "\r\n"},
          {T::Identifier, 14, 1, "Y"},
          {T::EndOfText, 15, 0, ""}},
         true},
        {"line comment takes one more line break",
         "//a\n\nb",
         {{T::Comment, 0, 5, "//a\n\n"}, {T::Identifier, 5, 1, "B"}, {T::EndOfText, 6, 0, ""}},
         true},
        {"line comment then CR LF",
         "//a\r\nb",
         {{T::Comment, 0, 5, "//a\r\n"}, {T::Identifier, 5, 1, "B"}, {T::EndOfText, 6, 0, ""}},
         true},
        {"round alone", "(", {{T::OpenRound, 0, 1, ""}, {T::EndOfText, 1, 0, ""}}},
        {"divide alone", "/", {{T::Divide, 0, 1, ""}, {T::EndOfText, 1, 0, ""}}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan scan = Tokenize(c.text, c.keep);
        // None of these texts may raise a lexical error.
        EXPECT_TRUE(scan.errors.empty());
        EXPECT_EQ(scan.tokens, c.tokens);
    }
}

// Every lookahead at the end of the text stays inside the text.
TEST(Tokenizer, LookaheadAtEndOfText) {
    // Each text ends exactly where a scanner would look one byte further: ':' before '=', '<'
    // before '>' or '=', '(' before '*', '/' before '/', '1.' before digits, and '#$' before hex
    // digits.
    struct Row {
        std::string text;
        TokenId id;
        uint32_t length;
    };
    const Row rows[] = {
        {":", T::Colon, 1},   {"<", T::Less, 1},  {">", T::Greater, 1}, {"(", T::OpenRound, 1}, {"/", T::Divide, 1},
        {"1", T::Integer, 1}, {"1.", T::Real, 2}, {"#", T::Char, 1},    {"#$", T::Char, 2},     {"$", T::HexInt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A copy whose buffer ends right after the text, so a read past it shows under ASan.
        const std::string text(row.text.begin(), row.text.end());
        const Scan scan = Tokenize(text);
        // Only the token itself and EndOfText, nothing more.
        ASSERT_EQ(scan.tokens.size(), 2u);
        EXPECT_EQ(scan.tokens[0].id, row.id);
        EXPECT_EQ(scan.tokens[0].length, row.length);
        EXPECT_TRUE(scan.errors.empty());
    }
}

// Each bad text gives exactly one error. It lies at the offending byte, or at the start of the
// unclosed comment or string, and the tokens before it come out unchanged. A NUL inside the text
// is a bad character on its own and leaves an enclosing string or comment unclosed.
TEST(Tokenizer, LexicalErrors) {
    struct Row {
        const char* name;
        std::string text;
        LexError kind;
        uint32_t position;
        std::vector<TokenId> before;
    };
    const Row rows[] = {
        {"unclosed brace comment", "a {x", LexError::CommentNotClosed, 2, {T::Identifier}},
        {"unclosed round comment", "(* x", LexError::CommentNotClosed, 0, {}},
        {"round comment with one star", "(*", LexError::CommentNotClosed, 0, {}},
        {"line comment at end of text", "x // note", LexError::CommentNotClosed, 2, {T::Identifier}},
        {"line comment alone", "//", LexError::CommentNotClosed, 0, {}},
        {"string ends at line break", "'abc\nx'", LexError::StringNotClosed, 0, {}},
        {"string ends at carriage return", "'abc\r", LexError::StringNotClosed, 0, {}},
        {"string ends at end of text", "x 'abc", LexError::StringNotClosed, 2, {T::Identifier}},
        {"char literal followed by letter", "#12a", LexError::BadCharLiteral, 0, {}},
        {"char literal followed by underscore", "#1_", LexError::BadCharLiteral, 0, {}},
        {"exclamation mark", "x!", LexError::BadCharacter, 1, {T::Identifier}},
        {"byte above 127 ends identifier", "ab\xC3\xA9", LexError::BadCharacter, 2, {T::Identifier}},
        {"double quote", "\"", LexError::BadCharacter, 0, {}},
        {"closing brace alone", "}", LexError::BadCharacter, 0, {}},
        {"control character", "\x01", LexError::BadCharacter, 0, {}},
        {"NUL before the end of the text", std::string("a\0b", 3), LexError::BadCharacter, 1, {T::Identifier}},
        {"NUL inside a string", std::string("'a\0'", 4), LexError::StringNotClosed, 0, {}},
        {"NUL inside a comment", std::string("{a\0}", 4), LexError::CommentNotClosed, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Scan scan = Tokenize(row.text);
        ASSERT_EQ(scan.errors.size(), 1u);
        EXPECT_EQ(scan.errors[0].first, row.kind);
        EXPECT_EQ(scan.errors[0].second, row.position);
        ASSERT_EQ(scan.tokens.size(), row.before.size() + 1);
        for (size_t i = 0; i < row.before.size(); ++i) EXPECT_EQ(scan.tokens[i].id, row.before[i]);
        // The stream ends at the offending offset, reading as end of text.
        EXPECT_EQ(scan.tokens.back(), (Tok{T::EndOfText, row.position, 0, ""}));
    }
}

// After the error at '!' (offset 2), the parser stays at EndOfText on that offset however often
// Next is called, and the handler is called only once.
TEST(Tokenizer, ErrorIsReportedOnceAndStreamStays) {
    int reports = 0;
    TQoPascalParser parser;
    parser.OnParserError = [&](TQoPascalParser&, LexError, uint32_t) { ++reports; };
    parser.SetText("x !y");
    parser.Next();
    EXPECT_EQ(parser.GetTokenId(), T::EndOfText);
    EXPECT_EQ(parser.GetTokenPos(), 2u);
    parser.Next();
    parser.Next();
    EXPECT_EQ(parser.GetTokenId(), T::EndOfText);
    EXPECT_EQ(parser.GetTokenPos(), 2u);
    EXPECT_EQ(reports, 1);
    // Without a handler the error is silent; SetText starts afresh.
    parser.OnParserError = nullptr;
    // With no handler set, '!' still ends the stream at once.
    parser.SetText("!");
    EXPECT_EQ(parser.GetTokenId(), T::EndOfText);
    // A new text clears the stopped state, and "ok" then reads as the identifier OK.
    parser.SetText("ok");
    EXPECT_EQ(parser.GetToken(), "OK");
}

// Keywords has 64 entries whose ids cover 30 through 93. Each is found by CheckReserved and scans
// as its keyword in upper, lower and alternating case, with empty token text.
TEST(Tokenizer, AllKeywordsFoundInAnyCase) {
    ASSERT_EQ(Keywords.size(), 64u);
    // Sized so that 93, the highest keyword id, is a valid index.
    std::vector<bool> seen(94, false);
    for (const TKeyword& keyword : Keywords) {
        SCOPED_TRACE(std::string(keyword.text));
        EXPECT_EQ(CheckReserved(keyword.text), keyword.id);
        std::string lower(keyword.text);
        for (char& c : lower) c = char(c + 32); // keywords are all letters
        std::string mixed(keyword.text);
        // Lowers every other letter from the first, so FUNCTION becomes fUnCtIoN.
        for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = char(mixed[i] + 32);
        for (const std::string& text : {lower, mixed, std::string(keyword.text)}) {
            const Scan scan = Tokenize(text);
            ASSERT_EQ(scan.tokens.size(), 2u);
            EXPECT_EQ(scan.tokens[0].id, keyword.id);
            EXPECT_EQ(scan.tokens[0].token, "");
        }
        seen[size_t(keyword.id)] = true;
    }
    // With 64 entries and all 64 ids from 30 to 93 seen, each id belongs to exactly one keyword.
    for (int i = 30; i < 94; ++i) EXPECT_TRUE(seen[size_t(i)]) << i;
    // Near misses are identifiers.
    for (const char* word : {"A", "ANDX", "AN", "STARTS", "ZZZ", "OUTS", "BEGIN", "END", "PROGRAM", "THENX"})
        EXPECT_EQ(CheckReserved(word), T::Identifier) << word;
}

// byId[i] must have id 30 + i, so the list follows the TokenId order exactly.
TEST(Tokenizer, KeywordIdsInIdOrder) {
    // The id-order list: 30 AND ... 93 OUT.
    const char* byId[] = {
        "AND",       "ARRAY",     "START",       "CASE",       "CONST",     "DIV",         "DO",
        "DOWNTO",    "ELSE",      "STOP",        "FOR",        "FUNCTION",  "IF",          "IN",
        "MOD",       "NOT",       "OF",          "OR",         "PROCEDURE", "APPLICATION", "REPEAT",
        "RECORD",    "SET",       "SHL",         "SHR",        "THEN",      "TO",          "TYPE",
        "UNTIL",     "USES",      "VAR",         "WHILE",      "WITH",      "XOR",         "EXIT",
        "BREAK",     "CLASS",     "CONSTRUCTOR", "DESTRUCTOR", "INHERITED", "PRIVATE",     "PUBLIC",
        "PUBLISHED", "PROTECTED", "PROPERTY",    "VIRTUAL",    "OVERRIDE",  "AS",          "IS",
        "UNIT",      "CONTINUE",  "TRY",         "EXCEPT",     "FINALLY",   "EXTERNAL",    "FORWARD",
        "EXPORT",    "LABEL",     "GOTO",        "CHR",        "ORD",       "INTERFACE",   "IMPLEMENTATION",
        "OUT"};
    for (int i = 0; i < 64; ++i) EXPECT_EQ(int(CheckReserved(byId[i])), 30 + i) << byId[i];
}

TEST(Tokenizer, IdentifierTextHashAndOriginal) {
    // The name lookups rely on GetTokenHash being the engine's hash of the upper-case name, also
    // for names longer than any keyword and for the header keyword read as a name.
    TQoPascalParser parser;
    // 70 bytes, longer than any keyword and longer than the 64 upper-cased bytes the scanner
    // keeps.
    const std::string longName(70, 'q');
    parser.SetText("application App; xAb1_ " + longName + " 'Hi There' Application");
    // The first token is read during SetText, before ApplicationIsIdentifier is set, so it is
    // still the keyword.
    EXPECT_EQ(parser.GetTokenId(), T::Application);
    // From here on the word reads as an identifier, as the last expected token shows.
    parser.ApplicationIsIdentifier = true;
    parser.Next();
    struct Expected {
        TokenId id;
        std::string token;
        std::string original;
    };
    const Expected expected[] = {{T::Identifier, "APP", "App"},
                                 {T::Semicolon, "", ""},
                                 {T::Identifier, "XAB1_", "xAb1_"},
                                 {T::Identifier, std::string(70, 'Q'), longName},
                                 {T::String, "'Hi There'", "'Hi There'"},
                                 {T::Identifier, "APPLICATION", "Application"},
                                 {T::EndOfText, "", ""}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.original);
        EXPECT_EQ(parser.GetTokenId(), e.id);
        EXPECT_EQ(parser.GetToken(), e.token);
        if (e.id == T::Identifier) {
            // The hash is taken from the upper-case text, so "App" and "APP" hash alike.
            EXPECT_EQ(parser.GetTokenHash(), kelvory::MakeHash(e.token));
        }
        // The original keeps the source spelling; for punctuation and end of text it is empty,
        // like the token.
        EXPECT_EQ(parser.GetOriginalToken(), e.original);
        EXPECT_EQ(parser.GetOriginalToken(), e.original); // asked twice: the same text
        parser.Next();
    }
}

TEST(Tokenizer, WordsNearKeywordsAndAtTheNameBufferEdgeScanAsIdentifiers) {
    // The scanner matches keywords by their upper-case bytes in two 8-byte words and keeps the
    // first 64 bytes of a name upper-cased as it reads: words one letter off a keyword, across
    // the 8- and 16-byte edges, and names of 64 and 65 bytes must come out whole.
    struct Case {
        std::string text;
        TokenId id;
        std::string token; // GetToken()
    };
    // 64 bytes, so its last letter sits at the very edge of the upper-cased name buffer.
    const std::string name64 = std::string(63, 'a') + "Z";
    // 65 bytes, one past the buffer, so the trailing digit must still come out in the token.
    const std::string name65 = std::string(64, 'b') + "9";
    const Case cases[] = {
        {"an", T::Identifier, "AN"},
        {"andx", T::Identifier, "ANDX"},
        {"Starts", T::Identifier, "STARTS"},
        {"outs", T::Identifier, "OUTS"},
        {"functio", T::Identifier, "FUNCTIO"}, // 7 bytes, FUNCTION less its last letter
        {"Function", T::Function, ""}, // 8 bytes
        {"functionx", T::Identifier, "FUNCTIONX"}, // 9 bytes, FUNCTION and one more
        {"procedur", T::Identifier, "PROCEDUR"}, // 8 bytes, PROCEDURE less its last letter
        {"PROCEDURE", T::Procedure, ""}, // 9 bytes
        {"implementatio", T::Identifier, "IMPLEMENTATIO"},
        {"Implementation", T::Implementation, ""}, // the longest keyword, 14 bytes
        {"implementations", T::Identifier, "IMPLEMENTATIONS"}, // 15 bytes
        {"implementationsx", T::Identifier, "IMPLEMENTATIONSX"}, // 16 bytes
        {"implementationsxy", T::Identifier, "IMPLEMENTATIONSXY"}, // 17 bytes
        {name64, T::Identifier, std::string(63, 'A') + "Z"},
        {name65, T::Identifier, std::string(64, 'B') + "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TQoPascalParser parser;
        parser.SetText(c.text + ";");
        EXPECT_EQ(parser.GetTokenId(), c.id);
        // The length counts the source bytes, whether the word is a keyword or not.
        EXPECT_EQ(parser.GetTokenLength(), c.text.size());
        EXPECT_EQ(parser.GetTokenText(), c.token);
        EXPECT_EQ(parser.GetToken(), c.token);
        // Only identifiers give their original text; keywords give an empty one.
        EXPECT_EQ(parser.GetOriginalToken(), c.id == T::Identifier ? c.text : "");
        if (c.id == T::Identifier) {
            EXPECT_EQ(parser.GetTokenHash(), kelvory::MakeHash(c.token));
        }
        parser.Next();
        EXPECT_EQ(parser.GetTokenId(), T::Semicolon);
        EXPECT_EQ(parser.GetToken(), ""); // the name's text is gone with its token
    }
}
