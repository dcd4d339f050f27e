// EngineTextTest.cpp — name hash, word splitting, ASCII case mapping and integer text.
#include "common/EngineText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kelvory;

// The hash starts at 0 and, for each byte, rotates left by 7 and adds the byte. For "AB" that is
// rotl(65, 7) = 8320, plus 66, giving 8386. Bytes are added as unsigned values: the 0xFF row adds
// 255 first, which a signed -1 would turn into 0xFFFFFFFF.
TEST(EngineText, MakeHash) {
    struct Row {
        std::string text;
        uint32_t hash;
    };
    const Row rows[] = {
        {"", 0},
        {"A", 65},
        {"AB", 8386}, // rotl(65, 7) + 66
        {"ABC", (8386u << 7) + 67}, // 1073475
        // The fifth step rotates the top bits of 0x1FE04081 round to the bottom:
        // rotl(0x1FE04081, 7) = 0xF020408F, + 1.
        {"\xFF\x01\x01\x01\x01", 0xF0204090u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(MakeHash(row.text), row.hash);
    }
}

// GetFirstWord returns the text up to the first space. GRFW returns the same word and also cuts
// the word and exactly one following space from the text. So "a  b" keeps " b", and a leading
// space gives an empty word with the space removed.
TEST(EngineText, GRFWAndGetFirstWord) {
    struct Row {
        std::string text;
        std::string word;
        std::string rest;
    };
    const Row rows[] = {
        {"a b", "a", "b"},         {"abc", "abc", ""}, {" x", "", "x"},
        {"1 @A 10", "1", "@A 10"}, {"", "", ""},       {"a  b", "a", " b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GetFirstWord(row.text), row.word);
        std::string text = row.text;
        EXPECT_EQ(GRFW(text), row.word);
        EXPECT_EQ(text, row.rest);
    }
}

// Only a-z and A-Z change case. Neighbours such as '{', '`', '[' and '@', and every byte above
// 127, pass through, so UTF-8 letters keep their case.
TEST(EngineText, CaseMappingIsAsciiOnly) {
    EXPECT_EQ(FastUpperCase("abc_XYZ09 z{`"), "ABC_XYZ09 Z{`");
    EXPECT_EQ(FastLowerCase("ABC_xyz09 Z[@"), "abc_xyz09 z[@");
    // UTF-8 bytes of "é" and bytes above 127 stay unchanged.
    EXPECT_EQ(FastUpperCase("\xC3\xA9\xFF"), "\xC3\xA9\xFF");
    EXPECT_EQ(FastLowerCase("\xC3\x89\xE0"), "\xC3\x89\xE0");
}

TEST(EngineText, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
    // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int before it is negated.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

// StrToInt returns -1 on failure, so it cannot tell a failure from the valid text "-1".
// StrToIntDef returns its default instead, and TryStrToInt leaves its output untouched, which the
// 1234 check confirms. Leading spaces are accepted, but trailing spaces and tabs are not. $, x, X
// and 0x mark hex, a leading 0 stays decimal, and any value outside int32 fails.
TEST(EngineText, StrToIntAcceptsExactlyTheIntegerSyntax) {
    struct Row {
        std::string text;
        bool valid;
        int32_t value;
    };
    const Row rows[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"  12", true, 12},
        {"+7", true, 7},
        {"-7", true, -7},
        {"-1", true, -1},
        {"$1F", true, 31},
        {"$1f", true, 31},
        {"x1F", true, 31},
        {"X10", true, 16},
        {"0x10", true, 16},
        {"-$10", true, -16},
        {"010", true, 10}, // no octal
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"$7FFFFFFF", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$FFFFFFFF", false, 0}, // above the signed range: a failure, not -1
        {"99999999999999999999", false, 0},
        {"12x", false, 0},
        {"12 ", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"1.5", false, 0},
        {"\t5", false, 0},
        {"$G", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(StrToInt(row.text), row.valid ? row.value : -1);
        EXPECT_EQ(StrToIntDef(row.text, 5), row.valid ? row.value : 5);
        int32_t value = 1234;
        EXPECT_EQ(TryStrToInt(row.text, value), row.valid);
        EXPECT_EQ(value, row.valid ? row.value : 1234);
    }
}
