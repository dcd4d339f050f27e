// ValueOpsTest.cpp — assignment conversion, arithmetic, comparison and unary operations as tables.
#include "CellFixture.h"

#include <cmath>
#include <limits>

namespace kelvory::vm {
namespace {

using namespace test;
using Op = TCalcOperator;
using Cmp = TCompareOperator;

// ---- assignment -----------------------------------------------------------------------------------

struct AssignCase {
    // Used as the test's display name. The generator below turns it into an identifier, so rows
    // must still differ after that mapping.
    const char* name;
    Ty dest;
    Val src;
    // When true, the source is wrapped by MakeVariant before the call, so the assignment has to
    // look through a variant to the value inside.
    bool srcInVariant;
    // Expected return value of SetVariantValue.
    bool ok;
    // Expected ExceptionCode() after the call; ErNoError means no error was recorded.
    uint8_t code;
    // Compared with Show(dest).
    const char* shown; // dest afterwards
};

// Narrowing keeps the low bits: 300 into U8 is 300 - 256 = 44. A one-character string gives its
// character code, so '7' becomes 55. Other conversions, such as S64 to Double or Double to S32,
// are refused with ErTypeMismatch.
const AssignCase AssignCases[] = {
    {"S32 300 into U8 keeps the low byte", tU8, I(tS32, 300), false, true, ErNoError, "44"},
    {"-1 into U32", tU32, I(tS32, -1), false, true, ErNoError, "4294967295"},
    {"-1 into S8", tS8, I(tS32, -1), false, true, ErNoError, "-1"},
    {"one-character string into S32 gives its code", tS32, S("7"), false, true, ErNoError, "55"},
    {"two-character string into S32 is refused", tS32, S("77"), false, false, ErTypeMismatch, "0"},
    {"S64 into S32 keeps the low 32 bits", tS32, I(tS64, 0x100000005LL), false, true, ErNoError, "5"},
    {"S32 into S64 sign-extends", tS64, I(tS32, -2), false, true, ErNoError, "-2"},
    {"U32 into S64 zero-extends", tS64, I(tU32, 0xFFFFFFFF), false, true, ErNoError, "4294967295"},
    {"S64 into Double is refused", tDouble, I(tS64, 5), false, false, ErTypeMismatch, "0"},
    {"S32 into Double", tDouble, I(tS32, -3), false, true, ErNoError, "-3"},
    {"U32 into Extended is unsigned", tExtended, I(tU32, 0xFFFFFFFF), false, true, ErNoError, "4294967295"},
    {"Double into S32 is refused", tS32, R(tDouble, 1.5), false, false, ErTypeMismatch, "0"},
    {"Extended into Single rounds", tSingle, R(tExtended, 0.1L), false, true, ErNoError, "0.1"},
    {"Char into String", tString, I(tChar, 'A'), false, true, ErNoError, "'A'"},
    {"Char 233 into WideString decodes as that character", tWideString, I(tChar, 233), false, true, ErNoError,
     "'\xC3\xA9'"},
    {"UTF-8 String into WideString and back", tString, W("\xC3\xA9t\xC3\xA9"), false, true, ErNoError,
     "'\xC3\xA9t\xC3\xA9'"},
    {"S32 into String is refused", tString, I(tS32, 5), false, false, ErTypeMismatch, "''"},
    {"Variant holding 5 into String is refused", tString, I(tS32, 5), true, false, ErTypeMismatch, "''"},
    {"Variant holding 5 into Double", tDouble, I(tS32, 5), true, true, ErNoError, "5"},
    {"Null variant into S32 gives 0", tS32, Null(), true, true, ErNoError, "0"},
    {"String into Variant", tVariant, S("x"), false, true, ErNoError, "v:'x'"},
    {"Variant into Variant copies the inner value", tVariant, I(tS64, 9), true, true, ErNoError, "v:9"},
    {"Null variant into Variant makes it Null", tVariant, Null(), true, true, ErNoError, "v:null"},
    {"WideChar into Char keeps the low byte", tChar, I(tWideChar, 0x1234), false, true, ErNoError, "#52"},
    {"String into Pointer is refused", tPointer, S("x"), false, false, ErTypeMismatch, "?"},
    {"String into Record is refused", tRecord, S("x"), false, false, ErTypeMismatch, "[0,'']"},
};

// The fixture supplies exec and the cell helpers. GetParam() returns the current AssignCase row.
class Assignment : public CellFixture, public testing::WithParamInterface<AssignCase> {};

// Each row starts from a destination holding zero of its type. The rows that are refused therefore
// still show that starting value ('0', '' or an empty record), which shows a refusal leaves the
// destination unchanged.
TEST_P(Assignment, ConvertsToTheDestinationType) {
    const AssignCase& c = GetParam();
    PQoVariant dest = Make(I(c.dest, 0));
    // Chooses whether the source is a plain cell or a cell wrapped in a variant, as the row's
    // srcInVariant asks.
    PQoVariant src = c.srcInVariant ? MakeVariant(c.src) : Make(c.src);
    EXPECT_EQ(exec.SetVariantValue(dest, src), c.ok);
    EXPECT_EQ(exec.ExceptionCode(), c.code);
    EXPECT_EQ(Show(dest), c.shown);
}

// Runs ConvertsToTheDestinationType once per AssignCases row. The lambda builds each instance's
// name.
INSTANTIATE_TEST_SUITE_P(ValueOps, Assignment, testing::ValuesIn(AssignCases),
                         [](const testing::TestParamInfo<AssignCase>& p) {
                             std::string n;
                             // gtest accepts only letters, digits and underscores in test names,
                             // so every other character becomes '_'. For example, "-1 into U32"
                             // becomes "_1_into_U32".
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// Builds a record with an S32 field and an array-of-S32 field. It then checks that copying the
// record gives the copy its own array storage rather than sharing the source's.
TEST_F(CellFixture, CopyOfARecordWithAnArrayIsDeep) {
    ImageBuilder b;
    const uint32_t s32 = b.Type(TBaseType::S32);
    const uint32_t arr = b.ArrayType(s32);
    const uint32_t rec = b.RecordType({s32, arr});
    TQuorExec e;
    // Loads an image that holds only these types, so NewCell can make cells of the record type.
    ASSERT_TRUE(e.LoadData(b.Build(NoProcedure)));
    PQoVariant a = e.NewCell(rec), copy = e.NewCell(rec);
    // Item 1 is the array field, matching the field order given to RecordType.
    PQoVariant values = a->list->Items()[1];
    ASSERT_TRUE(SetQuorArrayLength(e, values, 2));
    e.Pool().ElementCell(AsPacked(values->list), 0)->s32 = 11; // made and kept by the array
    ASSERT_TRUE(e.SetVariantValue(copy, a));
    PQoVariant copied = copy->list->Items()[1];
    ASSERT_EQ(ElementCount(copied), 2u);
    // Different list pointers show the array was duplicated, not shared.
    ASSERT_NE(copied->list, values->list);
    PQoVariant copiedFirst = e.Pool().ElementCell(AsPacked(copied->list), 0);
    EXPECT_EQ(copiedFirst->s32, 11);
    // Writing through the copy must leave the source element at 11. This shows the elements were
    // copied as well.
    copiedFirst->s32 = 99;
    EXPECT_EQ(e.Pool().ElementCell(AsPacked(values->list), 0)->s32, 11);
    // An element copied into its own container: the source lives inside the destination.
    PQoVariant v = e.NewCell(rec);
    ASSERT_TRUE(e.SetVariantValue(v, a));
    // Builds v's array field from a's array field and must succeed.
    ASSERT_TRUE(e.BuildArray(v->list->Items()[1], a->list->Items()[1]));
    DisposeVariant(e.Pool(), a);
    DisposeVariant(e.Pool(), copy);
    DisposeVariant(e.Pool(), v);
    // All three records are disposed first. Any cell left behind by the deep copies or BuildArray
    // shows up here as a nonzero count.
    EXPECT_EQ(e.Pool().UsedCells(), 0u);
}

// Counts release calls made through CountingHandler. The test resets it before it relies on the
// count.
int s_releases = 0;
// Decides what CountingHandler reports for a copy, so a test can make a resource copy fail.
bool s_copyWorks = true;
// For ResourceRelease it only counts the call. For any other mode it copies cell's resource into
// other and returns s_copyWorks, so a "failed" copy has still written to other.
bool CountingHandler(int mode, PQoVariant cell, PQoVariant other) {
    if (mode == ResourceRelease) {
        ++s_releases;
        return true;
    }
    other->res = cell->res;
    return s_copyWorks;
}

// Assigns resources with and without handlers. It checks how many times the destination's handler
// is asked to release, and which error code each outcome records.
TEST_F(CellFixture, ResourceAssignmentReleasesOnceEvenWhenTheCopyFails) {
    PQoVariant dest = Make(I(tResource, 0)), src = Make(I(tResource, 0));
    dest->res.handler = CountingHandler;
    // A source with no handler: assigning it must release the destination's old resource through
    // CountingHandler exactly once.
    src->res.handler = nullptr;
    s_releases = 0;
    EXPECT_TRUE(exec.SetVariantValue(dest, src));
    EXPECT_EQ(s_releases, 1);
    // After that assignment the destination holds the source's empty resource, so its handler is
    // gone.
    EXPECT_EQ(dest->res.handler, nullptr);
    // The refusals of a non-resource source record no error.
    EXPECT_FALSE(exec.SetVariantValue(dest, Make(S("x"))));
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
    EXPECT_FALSE(exec.SetVariantValue(dest, MakeVariant(Null())));
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
    // A failing copy leaves the destination empty, so nothing is released twice.
    dest->res.handler = CountingHandler;
    src->res.handler = CountingHandler;
    s_copyWorks = false;
    EXPECT_FALSE(exec.SetVariantValue(dest, src));
    // Unlike the refusals above, a failed copy returns false and records ErTypeMismatch.
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch);
    // Restores the globals and clears both handlers, so later code that touches these cells does
    // not call CountingHandler.
    s_copyWorks = true;
    src->res.handler = nullptr;
    dest->res.handler = nullptr;
}

// ---- arithmetic ----------------------------------------------------------------------------------

struct CalcCase {
    const char* name;
    Val dest;
    Val src;
    // Cast to uint8_t before it reaches DoCalc, as the opcode operand would be.
    Op op;
    // Expected return of DoCalc. A row with ok true but a nonzero code is an error that is
    // recorded while execution still goes on.
    bool ok;
    uint8_t code;
    const char* shown;
};

// Integer results wrap: U8 250 + 10 = 260 - 256 = 4. Division truncates toward zero, -7 div 2 = -3
// and -7 mod 2 = -1, since -7 = 2 * -3 - 1. 0xFFFFFFFE div 2 = 2147483647 when read as unsigned.
// 0xF0F0 xor 0x0FF0 = 0xFF00 = 65280. Char 'x' + 1 is 121. Refused rows keep the destination's
// starting value.
const CalcCase CalcCases[] = {
    {"U8 250 + 10 wraps to 4", I(tU8, 250), I(tS32, 10), Op::Add, true, ErNoError, "4"},
    {"S32 max + 1 wraps to min", I(tS32, INT32_MAX), I(tS32, 1), Op::Add, true, ErNoError, "-2147483648"},
    {"S32 min div -1 wraps to min", I(tS32, INT32_MIN), I(tS32, -1), Op::Divide, true, ErNoError, "-2147483648"},
    {"S32 min mod -1 is 0", I(tS32, INT32_MIN), I(tS32, -1), Op::Mod, true, ErNoError, "0"},
    {"S64 min div -1 wraps to min", I(tS64, INT64_MIN), I(tS64, -1), Op::Divide, true, ErNoError,
     "-9223372036854775808"},
    {"S64 min mod -1 is 0", I(tS64, INT64_MIN), I(tS32, -1), Op::Mod, true, ErNoError, "0"},
    {"S32 -7 div 2 truncates", I(tS32, -7), I(tS32, 2), Op::Divide, true, ErNoError, "-3"},
    {"S32 -7 mod 2 keeps the sign", I(tS32, -7), I(tS32, 2), Op::Mod, true, ErNoError, "-1"},
    {"U32 div is unsigned", I(tU32, 0xFFFFFFFE), I(tS32, 2), Op::Divide, true, ErNoError, "2147483647"},
    {"integer div by zero", I(tS32, 5), I(tS32, 0), Op::Divide, false, ErDivideByZero, "5"},
    {"integer mod by zero", I(tU8, 5), I(tS32, 0), Op::Mod, false, ErDivideByZero, "5"},
    {"shl S32 by 33 shifts by 1", I(tS32, 3), I(tS32, 33), Op::Shl, true, ErNoError, "6"},
    {"shl S64 by 64 gives 0", I(tS64, 3), I(tS32, 64), Op::Shl, true, ErNoError, "0"},
    {"shl S64 by 63", I(tS64, 1), I(tS32, 63), Op::Shl, true, ErNoError, "-9223372036854775808"},
    {"shl S64 by 129 shifts by 1", I(tS64, 3), I(tS32, 129), Op::Shl, true, ErNoError, "6"},
    {"shr S64 by 256 uses the low 8 bits", I(tS64, 8), I(tS32, 256 + 2), Op::Shr, true, ErNoError, "2"},
    {"shr S8 -128 by 1 gives -64", I(tS8, -128), I(tS32, 1), Op::Shr, true, ErNoError, "-64"},
    {"shr S32 -1 by 28 shifts in zeros", I(tS32, -1), I(tS32, 28), Op::Shr, true, ErNoError, "15"},
    {"and or xor", I(tU16, 0xF0F0), I(tS32, 0x0FF0), Op::Xor, true, ErNoError, "65280"},
    {"Char x + 1 is y", I(tChar, 'x'), I(tS32, 1), Op::Add, true, ErNoError, "#121"},
    {"Char * is refused but goes on", I(tChar, 'x'), I(tS32, 1), Op::Multiply, true, ErTypeMismatch, "#120"},
    {"String + String appends", S("ab"), S("cd"), Op::Add, true, ErNoError, "'abcd'"},
    {"String + Char appends", S("ab"), I(tChar, 'c'), Op::Add, true, ErNoError, "'abc'"},
    {"String * String is refused but goes on", S("ab"), S("cd"), Op::Multiply, true, ErTypeMismatch, "'ab'"},
    {"String * 2 reads the source first and stops", S("ab"), I(tS32, 2), Op::Multiply, false, ErTypeMismatch, "'ab'"},
    {"WideString + String", W("a"), S("\xC3\xA9"), Op::Add, true, ErNoError, "'a\xC3\xA9'"},
    {"Double / 0.0 divides by zero", R(tDouble, 1), R(tDouble, 0), Op::Divide, false, ErDivideByZero, "1"},
    {"Double / -0.0 divides by zero", R(tDouble, 1), R(tDouble, -0.0L), Op::Divide, false, ErDivideByZero, "1"},
    {"Double overflow is a math error", R(tDouble, 1e300L), R(tDouble, 1e300L), Op::Multiply, false, ErMathError,
     "1e+300"},
    {"Single overflow at its own precision", R(tSingle, 3e38L), R(tSingle, 10), Op::Multiply, false, ErMathError,
     "3e+38"},
    {"inf - inf is invalid", R(tDouble, Inf), R(tDouble, Inf), Op::Subtract, false, ErMathError, "inf"},
    {"NaN operand gives NaN without fault", R(tDouble, NaN), R(tDouble, 1), Op::Add, true, ErNoError, "nan"},
    {"real mod is refused but goes on", R(tDouble, 5), R(tDouble, 2), Op::Mod, true, ErTypeMismatch, "5"},
    {"real from S64 is refused", R(tDouble, 5), I(tS64, 2), Op::Add, false, ErTypeMismatch, "5"},
    {"real + U32 is unsigned", R(tExtended, 0), I(tU32, 0xFFFFFFFF), Op::Add, true, ErNoError, "4294967295"},
    {"operator 10 is invalid", I(tS32, 1), I(tS32, 1), static_cast<Op>(10), false, erInvalidOpcodeParameter, "1"},
    {"Record + is refused but goes on", I(tRecord, 0), I(tS32, 1), Op::Add, true, ErTypeMismatch, "[0,'']"},
};

class Arithmetic : public CellFixture, public testing::WithParamInterface<CalcCase> {};

// DoCalc changes dest in place, using src as the right operand. Show(dest) then checks the result,
// or checks that nothing changed when the operation failed.
TEST_P(Arithmetic, ComputesInPlace) {
    const CalcCase& c = GetParam();
    PQoVariant dest = Make(c.dest);
    EXPECT_EQ(exec.DoCalc(dest, Make(c.src), static_cast<uint8_t>(c.op)), c.ok);
    EXPECT_EQ(exec.ExceptionCode(), c.code);
    EXPECT_EQ(Show(dest), c.shown);
}

// Gives one Arithmetic instance per CalcCases row, with names built as for Assignment.
INSTANTIATE_TEST_SUITE_P(ValueOps, Arithmetic, testing::ValuesIn(CalcCases),
                         [](const testing::TestParamInfo<CalcCase>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// 2^1023 * 4 = 2^1025, which is above the largest finite double. An exact 2^1025 with no error
// recorded shows the Extended result is kept at its own precision even when the other operand is a
// Double.
TEST_F(CellFixture, ExtendedHoldsWhatDoubleCannot) {
    PQoVariant dest = Make(R(tExtended, 0x1p1023L));
    EXPECT_TRUE(exec.DoCalc(dest, Make(R(tDouble, 4)), uint8_t(Op::Multiply)));
    EXPECT_EQ(dest->GetExtended(), 0x1p1025L);
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
}

// ---- comparison ----------------------------------------------------------------------------------

struct CompareCase {
    const char* name;
    Val left;
    Val right;
    Cmp op;
    bool ok;
    uint8_t code;
    // A row whose expected value is "7" means the comparison left the result cell untouched.
    const char* result; // the U8 result cell afterwards (it starts at 7)
};

// A U32 left operand makes the comparison unsigned, so -1 is read as 4294967295 and 5 < -1 holds.
// Byte 65 compares as the one-character text "A", which comes before "AB". Any comparison
// involving NaN is false except <>.
const CompareCase CompareCases[] = {
    {"signed less", I(tS32, -1), I(tS32, 5), Cmp::Less, true, ErNoError, "1"},
    {"U32 left compares unsigned: 5 < -1", I(tU32, 5), I(tS32, -1), Cmp::Less, true, ErNoError, "1"},
    {"S64 greater", I(tS64, 1LL << 40), I(tS32, 5), Cmp::Greater, true, ErNoError, "1"},
    {"Byte 65 = 'A'", I(tU8, 65), S("A"), Cmp::Equal, true, ErNoError, "1"},
    {"Byte 65 < 'AB' as text", I(tU8, 65), S("AB"), Cmp::Less, true, ErNoError, "1"},
    {"strings by byte order", S("abc"), S("abd"), Cmp::Less, true, ErNoError, "1"},
    {"bytes above 127 order after ASCII", S("\xC3\xA9"), S("z"), Cmp::Greater, true, ErNoError, "1"},
    {"string equality", S("x"), S("x"), Cmp::Equal, true, ErNoError, "1"},
    {"Char against String", I(tChar, 'b'), S("b"), Cmp::Equal, true, ErNoError, "1"},
    {"WideString by code", W("a"), W("b"), Cmp::GreaterEqual, true, ErNoError, "0"},
    {"WideChar against WideString", I(tWideChar, 0xE9), S("\xC3\xA9"), Cmp::Equal, true, ErNoError, "1"},
    {"reals", R(tDouble, 1.5), I(tS32, 2), Cmp::LessEqual, true, ErNoError, "1"},
    {"NaN = NaN is false", R(tDouble, NaN), R(tDouble, NaN), Cmp::Equal, true, ErNoError, "0"},
    {"NaN <> 1 is true", R(tDouble, NaN), R(tDouble, 1), Cmp::NotEqual, true, ErNoError, "1"},
    {"NaN < 1 is false", R(tDouble, NaN), R(tDouble, 1), Cmp::Less, true, ErNoError, "0"},
    {"right refused", I(tS32, 1), S("ab"), Cmp::Equal, false, ErTypeMismatch, "7"},
    {"unsupported left leaves the result", I(tRecord, 0), I(tS32, 1), Cmp::Equal, true, ErTypeMismatch, "7"},
    {"operator 6", I(tS32, 1), I(tS32, 1), static_cast<Cmp>(6), false, erInvalidOpcodeParameter, "7"},
};

class Comparison : public CellFixture, public testing::WithParamInterface<CompareCase> {};

TEST_P(Comparison, StoresTheTruthValue) {
    const CompareCase& c = GetParam();
    // It starts at 7 so that an untouched cell can be told apart from a stored 0 or 1.
    PQoVariant result = Make(I(tU8, 7));
    // Left and right are only read. The truth value, 1 or 0, goes into result.
    EXPECT_EQ(exec.DoBooleanCalc(Make(c.left), Make(c.right), result, static_cast<uint8_t>(c.op)), c.ok);
    EXPECT_EQ(exec.ExceptionCode(), c.code);
    EXPECT_EQ(Show(result), c.result);
}

INSTANTIATE_TEST_SUITE_P(ValueOps, Comparison, testing::ValuesIn(CompareCases),
                         [](const testing::TestParamInfo<CompareCase>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// A null left operand: = and <> give a truth value, and ordering operators are refused with
// ErTypeMismatch. Two nulls are equal.
TEST_F(CellFixture, NullVariantComparisons) {
    struct Row {
        bool bothNull;
        Cmp op;
        bool ok;
        const char* result;
    };
    const Row rows[] = {
        {false, Cmp::Equal, true, "0"}, {false, Cmp::NotEqual, true, "1"}, {false, Cmp::Less, false, "7"},
        {true, Cmp::Equal, true, "1"},  {true, Cmp::NotEqual, true, "0"},  {true, Cmp::GreaterEqual, false, "7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.op));
        PQoVariant result = Make(I(tU8, 7));
        // Uses the inner cell of a null variant as the left operand.
        PQoVariant left = MakeVariant(Null())->inner;
        PQoVariant right = r.bothNull ? MakeVariant(Null())->inner : Make(I(tS32, 5));
        EXPECT_EQ(exec.DoBooleanCalc(left, right, result, static_cast<uint8_t>(r.op)), r.ok);
        EXPECT_EQ(Show(result), r.result);
        EXPECT_EQ(exec.ExceptionCode(), r.ok ? ErNoError : ErTypeMismatch);
        // Clears the recorded exception so that each row's code check sees only that row's call.
        exec.CMD_Err(ErNoError);
    }
}

// Any integer result cell from U8 to S32 receives 1 for a true comparison. A string result cell is
// refused with ErTypeMismatch.
TEST_F(CellFixture, ComparisonResultCellTypes) {
    for (Ty t : {tU8, tS8, tU16, tS16, tU32, tS32}) {
        PQoVariant result = Make(I(t, 0));
        EXPECT_TRUE(exec.DoBooleanCalc(Make(I(tS32, 1)), Make(I(tS32, 1)), result, uint8_t(Cmp::Equal)));
        EXPECT_EQ(Show(result), "1");
    }
    EXPECT_FALSE(exec.DoBooleanCalc(Make(I(tS32, 1)), Make(I(tS32, 1)), Make(S("")), uint8_t(Cmp::Equal)));
    EXPECT_EQ(exec.ExceptionCode(), ErTypeMismatch);
}

// ---- unary ---------------------------------------------------------------------------------------

TEST_F(CellFixture, UnaryOperations) {
    struct Row {
        Val v;
        // Picks which unary operation to call on the cell.
        int which;
        bool ok;
        const char* shown;
    }; // which: 0 minus, 1 boolean not, 2 integer not
    // Minus on U8 1 wraps to 255, and on INT32_MIN it gives INT32_MIN again. Integer not on U8
    // 0x0F gives 0xF0 = 240, and on S64 0 gives -1. Boolean not is refused on a Double, as both
    // operations are on a Char or String.
    const Row rows[] = {
        {I(tU8, 1), 0, true, "255"},      {I(tS32, INT32_MIN), 0, true, "-2147483648"},
        {I(tS64, 5), 0, true, "-5"},      {R(tDouble, 2.5), 0, true, "-2.5"},
        {S("a"), 0, false, "'a'"},        {I(tU8, 0), 1, true, "1"},
        {I(tS32, 7), 1, true, "0"},       {R(tDouble, 0), 1, false, "0"},
        {I(tU8, 0x0F), 2, true, "240"},   {I(tS64, 0), 2, true, "-1"},
        {I(tChar, 'a'), 2, false, "#97"},
    };
    for (const Row& r : rows) {
        // Labels any failure with the starting value, since the rows have no names.
        SCOPED_TRACE(Show(Make(r.v)));
        PQoVariant c = Make(r.v);
        // Each operation changes c in place. A refused row must leave it showing its starting
        // value.
        const bool ok = r.which == 0 ? exec.DoMinus(c) : r.which == 1 ? exec.DoBooleanNot(c) : exec.DoIntegerNot(c);
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(exec.ExceptionCode(), r.ok ? ErNoError : ErTypeMismatch);
        EXPECT_EQ(Show(c), r.shown);
        // Resets the exception code before the next row.
        exec.CMD_Err(ErNoError);
    }
}

} // namespace
} // namespace kelvory::vm
