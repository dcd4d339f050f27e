// ConstantsTest.cpp — constant expressions of CONST declarations: literals, precedence, folding
// per operand type, and the errors of folding.
#include "CompileFixture.h"
#include "compiler/CompileSession_p.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// Outcome of one Evaluate call. ok and messages come from the whole compile. value is set only if
// the export hook found a constant named X, so it stays empty when the declaration was rejected.
struct Evaluated {
    bool ok = false;
    std::optional<TQuorValue> value;
    std::vector<Msg> messages;
};

// Compiles «const X = <expression>; START STOP.» (the expression starts at offset 10) with a few
// typed host constants, and reads the value of X while the compile still runs.
Evaluated Evaluate(const std::string& expression) {
    // The hooks below fill this in while Compile runs, and it is returned after RunCompile. The
    // lambdas capture it by reference, which holds because the compiler storing them is a local of
    // RunCompile and is destroyed before this function returns.
    Evaluated result;
    const CompileRun run = RunCompile("const X = " + expression + "; START STOP.", {}, [&](TQuorPascalCompiler& c) {
        // The host constants sit at the edges of their types so that folding shows wrap-around. SB
        // is the ShortInt minimum, so SB / -1 gives 128, which wraps back to -128. W is the Word
        // maximum, so W + 1 gives 0. B200 lets Byte sums pass 255: 200 + 100 = 300 is kept as 44.
        c.OnUses = [](TQuorPascalCompiler& compiler, const std::string&) {
            compiler.AddConstantN("SB", "ShortInt")->value.SetInt(-128);
            compiler.AddConstantN("B200", "Byte")->value.SetInt(200);
            compiler.AddConstantN("W", "Word")->value.SetInt(65535);
            // DBIG is near the top of Double, so DBIG * 10 overflows. FBIG = 3e38 fits Single, but
            // FBIG * 2 = 6e38 does not. I64MIN / -1 has no Int64 result. Each of these is expected
            // to give Math Error.
            compiler.AddConstantN("DBIG", "Double")->value.SetReal(1e308);
            compiler.AddConstantN("SMALL", "Single")->value.SetReal(1.5);
            compiler.AddConstantN("FBIG", "Single")->value.SetReal(3e38);
            compiler.AddConstantN("I64MIN", "Int64")->value.SetInt(std::numeric_limits<int64_t>::min());
            return true;
        };
        // FindConstant returns a negative index when X is not declared, which leaves result.value
        // empty. The tests check the optional before reading it.
        c.OnExportCheck = [&](TQuorPascalCompiler& compiler, TQuorInternalProcedure&, const std::string&) {
            detail::CompileSession& s = *compiler.GetSession();
            const int32_t index = s.FindConstant("X");
            // The cast to size_t comes only after the non-negative check, so a missing constant
            // never turns into a huge index.
            if (index >= 0) result.value = s.constants[size_t(index)]->value;
            return true;
        };
    });
    // Only success and messages are taken from the run. Image and debug output are not looked at
    // here.
    result.ok = run.ok;
    result.messages = run.messages;
    return result;
}

using BT = TBaseType;
// Type numbers of the standard types.
constexpr uint32_t Boolean = 1, LongInt = 8, String = 12, Int64 = 13, ExtendedType = 16, Char = 2, WideChar = 3,
                   WideString = 4, Byte = 0, ShortInt = 5, Word = 6, Single = 14;

// Expected outcome for an integer, Boolean or character-code result: base type, standard type
// number and the folded intValue. Boolean results are held as 0 or 1 in that field.
struct IntCase {
    const char* expression;
    BT base;
    uint32_t type;
    int64_t value;
};
// realValue is compared with exact equality. Each expected value is therefore written as a long
// double expression that rounds the same way, such as 0.1L + 0.2L.
struct RealCase {
    const char* expression;
    BT base;
    uint32_t type;
    long double value;
};
// All three fields are checked: text for narrow strings, wide for wide strings and code for a
// single character. The unused ones are expected to be empty or 0.
struct TextCase {
    const char* expression;
    BT base;
    uint32_t type;
    std::string text;
    std::u16string wide;
    int64_t code;
};
// position is absolute in the script, that is 10 plus the offset inside the expression.
struct ErrorCase {
    const char* expression;
    std::string message;
    uint32_t position;
};

} // namespace

// Integer folding truncates toward zero and keeps the left operand's type. -7 / 2 gives -3 and -7
// mod 2 gives -1. 1 + 3000000000 stays LongInt, so 3000000001 is cut to 32 bits and reads as
// -1294967295. A decimal literal above 2147483647 becomes Int64.
TEST(Constants, IntegerAndBooleanResults) {
    const IntCase cases[] = {
        {"2 + 3 * 4", BT::S32, LongInt, 14},
        {"(2 + 3) * 4", BT::S32, LongInt, 20},
        {"2 * 3 + 4 * 5 - 6", BT::S32, LongInt, 20},
        {"100 - 10 - 1", BT::S32, LongInt, 89},
        {"1 - 2 * 3 - 4 * 5 + 6", BT::S32, LongInt, -19}, // levels interleaved, each left to right
        {"20 / 2 / 5 * 3 mod 4", BT::S32, LongInt, 2}, // ((20 / 2) / 5 * 3) mod 4 = 6 mod 4
        {"1 + 2 < 4 = True", BT::Enumeration, Boolean, 1}, // (3 < 4) = True
        {"-5", BT::S32, LongInt, -5},
        {"-(2 + 3)", BT::S32, LongInt, -5},
        {"10 / 4", BT::S32, LongInt, 2},
        {"-7 / 2", BT::S32, LongInt, -3},
        {"-7 mod 2", BT::S32, LongInt, -1},
        {"7 mod -2", BT::S32, LongInt, 1},
        {"3000000000", BT::S64, Int64, 3000000000},
        {"2147483647", BT::S32, LongInt, 2147483647},
        {"2147483648", BT::S64, Int64, 2147483648},
        {"$FF", BT::S32, LongInt, 255},
        {"$7FFFFFFFFFFFFFFF", BT::S64, Int64, 0x7FFFFFFFFFFFFFFF},
        {"2147483647 + 1", BT::S32, LongInt, -2147483648LL}, // wraps in the left width
        {"$7FFFFFFFFFFFFFFF + 1", BT::S64, Int64, std::numeric_limits<int64_t>::min()},
        {"1 + 3000000000", BT::S32, LongInt, int64_t(int32_t(uint32_t(3000000001u)))},
        {"3000000000 + 1", BT::S64, Int64, 3000000001},
        {"not 0", BT::S32, LongInt, -1}, // bitwise, as at run time
        {"not 5", BT::S32, LongInt, -6},
        {"-(-5)", BT::S32, LongInt, 5},
        {"1 shl 33", BT::S32, LongInt, 2}, // the count is taken modulo 32
        {"1 shl 31", BT::S32, LongInt, -2147483648LL},
        {"-1 shr 28", BT::S32, LongInt, 15}, // zeros shift in
        {"$7FFFFFFFFFFFFFFF shl 64", BT::S64, Int64, 0}, // 64-bit shifts by 64 leave nothing
        {"3000000000 shl 1", BT::S64, Int64, 6000000000},
        {"6 and 3", BT::S32, LongInt, 2},
        {"6 or 3", BT::S32, LongInt, 7},
        {"6 xor 3", BT::S32, LongInt, 5},
        {"1 + 2 and 3", BT::S32, LongInt, 3}, // AND binds like *
        {"SB shr 1", BT::S8, ShortInt, -64},
        {"SB / -1", BT::S8, ShortInt, -128}, // 128 wraps in 8 bits
        {"SB - 1", BT::S8, ShortInt, 127},
        {"-SB", BT::S8, ShortInt, -128},
        {"B200 + 100", BT::U8, Byte, 44},
        {"B200 - 201", BT::U8, Byte, 255},
        {"W + 1", BT::U16, Word, 0},
        {"not B200", BT::U8, Byte, 55},
        {"1 + 'a'", BT::S32, LongInt, 98}, // a character reads as its code
        {"1 < 2", BT::Enumeration, Boolean, 1},
        {"2 <= 1", BT::Enumeration, Boolean, 0},
        {"3 = 3.0", BT::Enumeration, Boolean, 1},
        {"1 + 2 = 3", BT::Enumeration, Boolean, 1},
        {"2.5 > 2", BT::Enumeration, Boolean, 1},
        {"3000000000 <> 3000000000", BT::Enumeration, Boolean, 0},
        {"not True", BT::Enumeration, Boolean, 0},
        {"not False", BT::Enumeration, Boolean, 1},
        {"True and False", BT::Enumeration, Boolean, 0},
        {"True or False", BT::Enumeration, Boolean, 1},
        {"True xor True", BT::Enumeration, Boolean, 0},
        {"True = True", BT::Enumeration, Boolean, 1},
        {"False < True", BT::Enumeration, Boolean, 1},
        {"True >= False", BT::Enumeration, Boolean, 1},
        {"'abc' = 'abc'", BT::Enumeration, Boolean, 1},
        {"'abc' < 'abd'", BT::Enumeration, Boolean, 1},
        {"'b' > 'abc'", BT::Enumeration, Boolean, 1}, // byte order
        {"'ab' < 'abc'", BT::Enumeration, Boolean, 1},
        {"'a' <> 'a'", BT::Enumeration, Boolean, 0},
        {"#200 > 'z'", BT::Enumeration, Boolean, 1}, // bytes compare unsigned
        {"#$263A = #$263A", BT::Enumeration, Boolean, 1},
        {"#$263A > 'z'", BT::Enumeration, Boolean, 1},
    };
    // ASSERT_TRUE returns from the whole test, so the first case that fails to compile ends the
    // loop. The second assertion keeps the empty optional from being dereferenced.
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const Evaluated e = Evaluate(c.expression);
        ASSERT_TRUE(e.ok);
        ASSERT_TRUE(e.value);
        EXPECT_EQ(e.value->baseType, c.base);
        EXPECT_EQ(e.value->typeNo, c.type);
        EXPECT_EQ(e.value->intValue, c.value);
    }
}

// A real literal on either side makes the result Extended, while a Single host constant on the
// left keeps Single. SMALL / 3 = 1.5 / 3 = 0.5 is compared after rounding to float.
TEST(Constants, RealResults) {
    const RealCase cases[] = {
        {"10.0 / 4", BT::Extended, ExtendedType, 2.5L},
        {"10 / 4.0", BT::Extended, ExtendedType, 2.5L},
        {"1 + 2.5", BT::Extended, ExtendedType, 3.5L},
        {"3.14", BT::Extended, ExtendedType, 3.14L},
        {"7.", BT::Extended, ExtendedType, 7.0L},
        {"-1.5 * 2", BT::Extended, ExtendedType, -3.0L},
        {"0.1 + 0.2", BT::Extended, ExtendedType, 0.1L + 0.2L},
        {"SMALL * 3", BT::Single, Single, 4.5L},
        {"SMALL / 3", BT::Single, Single, static_cast<float>(0.5L)},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const Evaluated e = Evaluate(c.expression);
        ASSERT_TRUE(e.ok);
        ASSERT_TRUE(e.value);
        EXPECT_EQ(e.value->baseType, c.base);
        EXPECT_EQ(e.value->typeNo, c.type);
        EXPECT_EQ(e.value->realValue, c.value);
    }
}

// With +, the left operand chooses narrow or wide. 'a' + #$263A stays String and gets the
// character as UTF-8 bytes, while #$263A + 'b' becomes WideString. Written side by side without +,
// a wide character such as #$263A makes the whole literal a WideString, and the narrow part is
// read as UTF-8.
TEST(Constants, TextResults) {
    const TextCase cases[] = {
        {"'a' + 'bc'", BT::String, String, "abc", u"", 0},
        {"'it''s'", BT::String, String, "it's", u"", 0},
        {"'it' 's'", BT::String, String, "it's", u"", 0}, // kept: any two strings join with a quote
        {"'a'#13#10", BT::String, String, "a\r\n", u"", 0},
        {"''", BT::String, String, "", u"", 0},
        {"'x'", BT::Char, Char, "", u"", 'x'},
        {"#65", BT::Char, Char, "", u"", 65},
        {"#$41", BT::Char, Char, "", u"", 65},
        {"#233", BT::Char, Char, "", u"", 233},
        {"'a' + 'b'", BT::String, String, "ab", u"", 0}, // two characters join
        {"'a' + 'b' + 'c'", BT::String, String, "abc", u"", 0},
        {"'\xC3\xA9'", BT::String, String, "\xC3\xA9", u"", 0}, // UTF-8 bytes as written
        {"#$263A", BT::WideChar, WideChar, "", u"", 0x263A},
        {"#$263A#65", BT::WideString, WideString, "", u"\u263AA", 0},
        {"'\xC3\xA9'#$263A", BT::WideString, WideString, "", u"\u00E9\u263A", 0}, // UTF-8 decoded
        {"#$263A + #$263B", BT::WideString, WideString, "", u"\u263A\u263B", 0},
        {"#$263A + 'b'", BT::WideString, WideString, "", u"\u263Ab", 0},
        {"'a' + #$263A", BT::String, String, "a\xE2\x98\xBA", u"", 0}, // UTF-8 encoded
        {"'a' + #233", BT::String, String, "a\xE9", u"", 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const Evaluated e = Evaluate(c.expression);
        ASSERT_TRUE(e.ok);
        ASSERT_TRUE(e.value);
        EXPECT_EQ(e.value->baseType, c.base);
        EXPECT_EQ(e.value->typeNo, c.type);
        EXPECT_EQ(e.value->text, c.text);
        EXPECT_TRUE(e.value->wideText == c.wide);
        EXPECT_EQ(e.value->intValue, c.code);
    }
}

// A binary operator's error is placed at its right operand: 5 / 0 at 10 + 4 = 14, DBIG * 10 at 10
// + 7 = 17. A unary operator's error is placed at the operator itself (-'x' at 10). A bad
// literal's error is placed at its first character, e.g. '#' of #65536 at 13. In (-2147483647 - 1)
// / -1 the divisor starts 20 characters in, giving 30. $FFFFFFFFFFFFFFFF is above the Int64
// maximum, hence Math Error.
TEST(Constants, Errors) {
    // The expression starts at offset 10.
    const ErrorCase cases[] = {
        {"5 / 0", "[Error] : Divide by Zero", 14},
        {"5 mod 0", "[Error] : Divide by Zero", 16},
        {"1.0 / 0", "[Error] : Divide by Zero", 16},
        {"1 / 0.0", "[Error] : Divide by Zero", 14},
        {"(-2147483647 - 1) / -1", "[Error] : Math Error", 30},
        {"(-2147483647 - 1) mod -1", "[Error] : Math Error", 32},
        {"I64MIN / -1", "[Error] : Math Error", 19},
        {"DBIG * 10", "[Error] : Math Error", 17},
        {"FBIG * 2", "[Error] : Math Error", 17}, // beyond Single's range, though an Extended holds it
        {"'a' + 1", "[Error] : Type mismatch", 16},
        {"'abc' - 'b'", "[Error] : Type mismatch", 18},
        {"'abc' * 2", "[Error] : Type mismatch", 18},
        {"True + 1", "[Error] : Type mismatch", 17},
        {"True or 2", "[Error] : Type mismatch", 18},
        {"1.5 mod 2", "[Error] : Type mismatch", 18},
        {"1.5 shl 2", "[Error] : Type mismatch", 18},
        {"1 + 'ab'", "[Error] : Type mismatch", 14},
        {"-'x'", "[Error] : Type mismatch", 10},
        {"not 'x'", "[Error] : Type mismatch", 10},
        {"not 1.5", "[Error] : Type mismatch", 10},
        {"-True", "[Error] : Type mismatch", 10},
        {"1 div 2", "[Error] : Syntax error", 12},
        {"1e5", "[Error] : Syntax error", 11},
        {"1 2", "[Error] : Syntax error", 12},
        {"*", "[Error] : Syntax error", 10},
        {"1 +", "[Error] : Syntax error", 13},
        {"NOSUCH", "[Error] : Unknown identifier ''", 10},
        {"(1", "[Error] : Close round expected", 12},
        {"99999999999999999999", "[Error] : Math Error", 10},
        {"$", "[Error] : Math Error", 10},
        {"$FFFFFFFFFFFFFFFF", "[Error] : Math Error", 10},
        {"$10000000000000000", "[Error] : Math Error", 10},
        {"#", "[Error] : Char error", 10},
        {"#$", "[Error] : Char error", 10},
        {"#70000", "[Error] : Char error", 10},
        {"'a'#65536", "[Error] : Char error", 13},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.expression);
        const Evaluated e = Evaluate(c.expression);
        // Every case expects exactly one message, so evaluation must stop at the first error
        // instead of reporting follow-on ones.
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.messages, (std::vector<Msg>{{c.message, c.position}}));
    }
}

// The error is placed at the 257th open parenthesis, offset 256 inside the expression and 266 in
// the script. Two hundred levels still fold to 7.
TEST(Constants, NestingDepthIsLimited) {
    const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
    const Evaluated e = Evaluate(deep);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.messages, (std::vector<Msg>{{"[Error] : Nested too deeply", 10 + 256}}));
    const std::string fine = std::string(200, '(') + "7" + std::string(200, ')');
    const Evaluated f = Evaluate(fine);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.value->intValue, 7);
}

// Each repetition adds 2 * 3 - 5 = 1, so 50000 repetitions give 1 + 50000, in an expression of
// 600001 characters.
TEST(Constants, LongRunsOfOperatorsFold) {
    // 100000 additions between products: every product folds first, then the sums from the left.
    std::string run = "1";
    for (int i = 0; i < 50000; ++i) run += " + 2 * 3 - 5";
    const Evaluated e = Evaluate(run);
    ASSERT_TRUE(e.ok);
    ASSERT_TRUE(e.value);
    EXPECT_EQ(e.value->intValue, 1 + 50000);
}

// The first compile only checks that A = 2, B = A * 3 and C = B + A are accepted; Evaluate reads
// only X, so their values are not inspected. MAXINT is expected to be unknown, while True resolves
// to the Boolean constant with intValue 1.
TEST(Constants, ConstantsReferToEarlierConstants) {
    const CompileRun run = RunCompile("const A = 2; B = A * 3; C = B + A; START STOP.");
    EXPECT_TRUE(run.ok);
    const Evaluated e = Evaluate("MAXINT");
    EXPECT_FALSE(e.ok);
    const Evaluated t = Evaluate("True");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.value->typeNo, Boolean);
    EXPECT_EQ(t.value->intValue, 1);
}
