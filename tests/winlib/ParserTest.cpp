// ParserTest.cpp — TParser tokens, values, positions and error texts.
#include "winlib/Parser.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// kind holds the token type as the parser reports it: a to* constant, or the character itself for
// a single-character token.
struct Token {
    char kind;
    std::string text;
    bool operator==(const Token&) const = default;
};

std::vector<Token> Tokens(const std::string& source) {
    // The constructor already reads the first token, so the loop starts with it.
    TParser parser(source);
    std::vector<Token> tokens;
    // GetToken returns the current token without moving; NextToken moves on. The loop stops at
    // toEOF, which is never collected.
    while (parser.GetToken() != toEOF) {
        tokens.push_back({parser.GetToken(), parser.TokenString()});
        parser.NextToken();
    }
    return tokens;
}

TEST(Parser, TokenKindsAndTexts) {
    // For strings the text is the decoded value. Doubled quotes become one quote, #n codes join
    // the quoted parts into a single token, and codes above 255 come out as UTF-8. A '-' before a
    // number joins it, while a lone '-' or '$' stays a character. A float may end in a suffix
    // letter such as "7s", and a NUL byte ends the text.
    const struct {
        const char* name;
        std::string source;
        std::vector<Token> tokens;
    } cases[] = {
        {"empty", "", {}},
        {"blanks only", " \t\r\n", {}},
        {"symbols",
         "object Form1: TForm1",
         {{toSymbol, "object"}, {toSymbol, "Form1"}, {':', ":"}, {toSymbol, "TForm1"}}},
        {"underscore ident", "_a1 b_2", {{toSymbol, "_a1"}, {toSymbol, "b_2"}}},
        {"integers", "12 -7 $1F", {{toInteger, "12"}, {toInteger, "-7"}, {toInteger, "$1F"}}},
        {"floats", "1.5 -2e3 3.25E-2 7s", {{toFloat, "1.5"}, {toFloat, "-2e3"}, {toFloat, "3.25E-2"}, {toFloat, "7s"}}},
        {"string", "'it''s'", {{toString, "it's"}}},
        {"char codes",
         "'a'#13#10'b'#$41",
         {{toString, "a\r\nb"
                     "A"}}},
        {"code above 255",
         "#233#8364",
         {{toString, "\xE9"
                     "\xE2\x82\xAC"}}},
        {"empty string", "''", {{toString, ""}}},
        {"single chars",
         "= ( ) [ ] < > - .",
         {{'=', "="}, {'(', "("}, {')', ")"}, {'[', "["}, {']', "]"}, {'<', "<"}, {'>', ">"}, {'-', "-"}, {'.', "."}}},
        {"lone dollar", "$ x", {{'$', "$"}, {toSymbol, "x"}}},
        {"nul ends text", std::string("a\0b", 3), {{toSymbol, "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.source), c.tokens);
    }
}

TEST(Parser, NumericValues) {
    // "$FFFFFFFFFFFFFFFF" is the 64-bit all-ones pattern read as the signed value -1. Hex values
    // read as floats as well.
    TParser parser("42 -9 $FF $FFFFFFFFFFFFFFFF 2.5 1e2 9223372036854775807");
    EXPECT_EQ(parser.TokenInt(), 42);
    parser.NextToken();
    EXPECT_EQ(parser.TokenInt(), -9);
    parser.NextToken();
    EXPECT_EQ(parser.TokenInt(), 255);
    EXPECT_EQ(parser.TokenFloat(), 255.0L);
    parser.NextToken();
    EXPECT_EQ(parser.TokenInt(), -1);
    parser.NextToken();
    EXPECT_EQ(parser.TokenFloat(), 2.5L);
    parser.NextToken();
    EXPECT_EQ(parser.TokenFloat(), 100.0L);
    parser.NextToken();
    EXPECT_EQ(parser.TokenInt(), INT64_MAX);
    // Twenty digits go beyond INT64_MAX, so TokenInt throws.
    TParser overflow("99999999999999999999");
    EXPECT_THROW((void)overflow.TokenInt(), EParserError);
    TParser suffix("1.5d");
    // The suffix letter is reported apart from the value.
    EXPECT_EQ(suffix.FloatType(), 'd');
    EXPECT_EQ(suffix.TokenFloat(), 1.5L);
}

TEST(Parser, LinesAndPositions) {
    TMemoryStream stream;
    stream.WriteBuffer("xx\na\r\nb\rc\n\n  d", 14);
    stream.SetPosition(2);
    TParser parser(stream);
    const struct {
        const char* text;
        int32_t line;
        int64_t pos;
    } expected[] = {{"a", 2, 3}, {"b", 3, 6}, {"c", 4, 8}, {"d", 6, 13}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(parser.TokenString(), e.text);
        EXPECT_EQ(parser.GetSourceLine(), e.line);
        EXPECT_EQ(parser.SourcePos(), e.pos);
        parser.NextToken();
    }
    EXPECT_EQ(parser.GetToken(), toEOF);
    // At the end, NextToken keeps returning toEOF.
    EXPECT_EQ(parser.NextToken(), toEOF);
}

TEST(Parser, SymbolChecksAndComponentIdents) {
    TParser parser("Object form1.Button1.Font = 3");
    // TokenSymbolIs compares the whole symbol, ignoring case.
    EXPECT_TRUE(parser.TokenSymbolIs("OBJECT"));
    EXPECT_FALSE(parser.TokenSymbolIs("OBJ"));
    parser.CheckTokenSymbol("object");
    parser.NextToken();
    // TokenComponentIdent reads a dotted name across the '.' tokens into one string.
    EXPECT_EQ(parser.TokenComponentIdent(), "form1.Button1.Font");
    parser.NextToken();
    parser.CheckToken('=');
    // '=' is a character token, not a symbol, so the symbol check is false.
    EXPECT_FALSE(parser.TokenSymbolIs("="));
    parser.NextToken();
    parser.CheckToken(toInteger);
}

TEST(Parser, ErrorTextsNameTheLine) {
    const struct {
        const char* what;
        std::string source;
        std::function<void(TParser&)> call;
        const char* message;
    } cases[] = {
        {"identifier", "\n1", [](TParser& p) { p.CheckToken(toSymbol); }, "Identifier expected on line 2"},
        {"string", "x", [](TParser& p) { p.CheckToken(toString); }, "String expected on line 1"},
        {"number", "x", [](TParser& p) { p.CheckToken(toFloat); }, "Number expected on line 1"},
        {"char", "x", [](TParser& p) { p.CheckToken('='); }, "'=' expected on line 1"},
        {"symbol", "x", [](TParser& p) { p.CheckTokenSymbol("end"); }, "end expected on line 1"},
        {"message", "\n\n\nx", [](TParser& p) { p.ErrorStr("Bad thing"); }, "Bad thing on line 4"},
        {"number error", "x", [](TParser& p) { p.Error(17); }, "Parser error 17 on line 1"},
        {"int of symbol", "x", [](TParser& p) { (void)p.TokenInt(); }, "Invalid integer value on line 1"},
        {"float of symbol", "x", [](TParser& p) { (void)p.TokenFloat(); }, "Invalid floating point value on line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TParser parser(c.source);
        try {
            c.call(parser);
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    const struct {
        const char* what;
        std::string source;
    } badStrings[] = {
        {"unterminated", "'abc"},
        {"line break", "'ab\ncd'"},
        {"hash alone", "#"},
        {"huge code", "#99999999999"},
    };
    for (const auto& c : badStrings) {
        SCOPED_TRACE(c.what);
        try {
            // These fail while the constructor reads the first token, so the parser is made inside
            // the try.
            TParser parser(c.source);
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_STREQ(e.what(), "Invalid string constant on line 1");
        }
    }
}

TEST(Parser, HexToBinary) {
    TParser parser("Data = {\n 0A ff\n10 } next");
    // The two NextToken calls pass "Data" and "=", leaving '{' as the current token.
    parser.NextToken();
    parser.NextToken();
    parser.CheckToken('{');
    TMemoryStream out;
    // Pairs of hex digits become bytes up to '}', and the whitespace and line breaks between them
    // are skipped.
    parser.HexToBinary(out);
    EXPECT_EQ(out.GetBytes(), "\x0A\xFF\x10");
    EXPECT_TRUE(parser.TokenSymbolIs("next"));
    EXPECT_EQ(parser.GetSourceLine(), 3);
    // A lone digit, a non-hex character, a missing '}' and a non-hex pair each throw.
    for (const char* bad : {"{ 0 }", "{ 0G }", "{ 00", "{ 00 zz }"}) {
        SCOPED_TRACE(bad);
        TParser p(bad);
        TMemoryStream sink;
        EXPECT_THROW(p.HexToBinary(sink), EParserError);
    }
}

} // namespace
} // namespace kelvory::winlib
