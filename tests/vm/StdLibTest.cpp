// StdLibTest.cpp — the standard functions called the way the interpreter calls them: parameters
// and result cell on a stack, the first parameter directly below the result.
#include "CellFixture.h"

#include "vm/StdLib.h"

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvory::vm {
namespace {

using namespace test;
using F = TStdFunction;

// Test fixture that calls library handlers directly, without the interpreter. It builds the stack
// of cells a handler expects and reads back the executor's exception state, so each test can check
// both the returned flag and any fault the handler recorded.
class StdLib : public CellFixture {
protected:
    // Calls a DefProc function with [params] in declaration order; [result] nullptr for procedures.
    bool Call(TNativeHandler handler, uintptr_t extra, const std::vector<PQoVariant>& params, PQoVariant result) {
        // Parameters are pushed last to first, so the first parameter ends up highest. For
        // example, params {a, b, c} with result r give the stack {c, b, a, r}, and with no result
        // the stack is {c, b, a}.
        TCellList stack;
        for (auto it = params.rbegin(); it != params.rend(); ++it) stack.push_back(*it);
        if (result) stack.push_back(result);
        TQoProcRec proc;
        // Extra1 is the only field of the record that is set. It selects the routine inside a
        // shared handler such as DefProc, VarProc or the array length handlers.
        proc.extra1 = extra;
        // The handler's return value is passed straight back. A true return can still come with a
        // recorded fault, so callers check ExceptionCode separately.
        return handler(exec, proc, exec.Globals(), stack);
    }
    // Convenience overload for DefProc. It turns each value into a fresh cell and passes the
    // function's enumerator as Extra1, which is the number the registry test pairs with each
    // run-time name.
    bool Call(F fn, const std::vector<Val>& params, PQoVariant result) {
        std::vector<PQoVariant> cells;
        for (const Val& v : params) cells.push_back(Make(v));
        return Call(DefProc, static_cast<uintptr_t>(fn), cells, result);
    }
};

// One row of the table-driven DefProc test: the parameter values, the type of the result cell, and
// the expected return flag, exception code and printed result.
struct FnCase {
    const char* name;
    F fn;
    std::vector<Val> params;
    Ty result;
    // The handler's return value. Several rows expect true together with erCustomError: the
    // handler records the fault but returns true. Rows with false also expect the result cell to
    // stay at its initial zero.
    bool ok;
    uint8_t code;
    // Printed with Show, so strings appear quoted and chars as '#' with their code.
    const char* shown; // the result cell afterwards
};

// Counts of MaxInt check that start plus count does not wrap around. Padl and Replicate must
// refuse such sizes with erOutOfMemory instead of trying to allocate them.
const int32_t MaxInt = std::numeric_limits<int32_t>::max();

// Worked rows: Round of 4294967297 (2^32 + 1) keeps the low 32 bits and gives 1. Copy from 0 takes
// the same characters as Copy from 1. Extra1 9 falls in the gap between STRSET (8) and UPPERCASE
// (10), and 37 lies past EXCEPTIONTOSTRING (36), so both return false.
const FnCase FnCases[] = {
    {"IntToStr", F::IntToStr, {I(tS32, -12)}, tString, true, ErNoError, "'-12'"},
    {"StrToInt of 12a is -1", F::StrToInt, {S("12a")}, tS32, true, ErNoError, "-1"},
    {"StrToInt hex", F::StrToInt, {S("$1F")}, tS32, true, ErNoError, "31"},
    {"StrToIntDef of 12a", F::StrToIntDef, {S("12a"), I(tS32, 5)}, tS32, true, ErNoError, "5"},
    {"Pos found", F::Pos, {S("c"), S("abcabc")}, tS32, true, ErNoError, "3"},
    {"Pos of empty is 0", F::Pos, {S(""), S("abc")}, tS32, true, ErNoError, "0"},
    {"Pos absent", F::Pos, {S("x"), S("abc")}, tS32, true, ErNoError, "0"},
    {"Copy from 0 counts as 1", F::Copy, {S("abcdef"), I(tS32, 0), I(tS32, 2)}, tString, true, ErNoError, "'ab'"},
    {"Copy beyond the end", F::Copy, {S("abc"), I(tS32, 4), I(tS32, 1)}, tString, true, ErNoError, "''"},
    {"Copy more than is left", F::Copy, {S("abc"), I(tS32, 2), I(tS32, 10)}, tString, true, ErNoError, "'bc'"},
    {"Copy with MaxInt count", F::Copy, {S("abc"), I(tS32, 2), I(tS32, MaxInt)}, tString, true, ErNoError, "'bc'"},
    {"Copy with count 0", F::Copy, {S("abc"), I(tS32, 1), I(tS32, 0)}, tString, true, ErNoError, "''"},
    {"UpperCase is ASCII only", F::UpperCase, {S("ab\xC3\xA9z1")}, tString, true, ErNoError, "'AB\xC3\xA9Z1'"},
    {"LowerCase", F::LowerCase, {S("AbZ")}, tString, true, ErNoError, "'abz'"},
    {"Trim blanks only", F::Trim, {S("  \ta b  ")}, tString, true, ErNoError, "'\ta b'"},
    {"Length counts bytes", F::Length, {S("h\xC3\xA9llo")}, tS32, true, ErNoError, "6"},
    {"StrGet", F::StrGet, {S("abc"), I(tS32, 2)}, tChar, true, ErNoError, "#98"},
    {"StrGet out of range stops", F::StrGet, {S("abc"), I(tS32, 4)}, tChar, false, erCustomError, "#0"},
    {"Round half to even", F::Round, {R(tExtended, 2.5L)}, tS32, true, ErNoError, "2"},
    {"Round 3.5", F::Round, {R(tExtended, 3.5L)}, tS32, true, ErNoError, "4"},
    {"Round -2.5", F::Round, {R(tExtended, -2.5L)}, tS32, true, ErNoError, "-2"},
    {"Round keeps the low 32 bits", F::Round, {R(tExtended, 4294967297.0L)}, tS32, true, ErNoError, "1"},
    {"Round beyond 64 bits faults", F::Round, {R(tExtended, 1e30L)}, tS32, true, erCustomError, "0"},
    {"Trunc -2.7", F::Trunc, {R(tExtended, -2.7L)}, tS32, true, ErNoError, "-2"},
    {"Trunc of NaN faults", F::Trunc, {R(tExtended, NaN)}, tS32, true, erCustomError, "0"},
    {"Int -2.7", F::Int, {R(tExtended, -2.7L)}, tExtended, true, ErNoError, "-2"},
    {"Abs", F::Abs, {R(tExtended, -3)}, tExtended, true, ErNoError, "3"},
    {"Sqrt", F::Sqrt, {R(tExtended, 16)}, tExtended, true, ErNoError, "4"},
    {"Sqrt of -1 faults", F::Sqrt, {R(tExtended, -1)}, tExtended, true, erCustomError, "0"},
    {"Sin of infinity faults", F::Sin, {R(tExtended, Inf)}, tExtended, true, erCustomError, "0"},
    {"Cos 0", F::Cos, {R(tExtended, 0)}, tDouble, true, ErNoError, "1"},
    {"Pi into a Double", F::Pi, {}, tDouble, true, ErNoError, "3.141592653589793"},
    {"FloatToStr 2", F::FloatToStr, {R(tExtended, 2)}, tString, true, ErNoError, "'2.000000000000'"},
    {"FloatToStr 1.5", F::FloatToStr, {R(tExtended, 1.5L)}, tString, true, ErNoError, "'1.500000000000'"},
    {"FloatToStr negative", F::FloatToStr, {R(tExtended, -0.25L)}, tString, true, ErNoError, "'-0.250000000000'"},
    {"FloatToStr 1/3", F::FloatToStr, {R(tExtended, 1.0L / 3)}, tString, true, ErNoError, "'0.333333333333'"},
    {"FloatToStr 2/3 rounds up", F::FloatToStr, {R(tExtended, 2.0L / 3)}, tString, true, ErNoError, "'0.666666666667'"},
    {"FloatToStr carries into a new digit",
     F::FloatToStr,
     {R(tExtended, 9.9999999999999L)},
     tString,
     true,
     ErNoError,
     "'10.000000000000'"},
    {"FloatToStr 18 significant digits",
     F::FloatToStr,
     {R(tExtended, 1.2345678901234567e30L)},
     tString,
     true,
     ErNoError,
     "'1234567890123456700000000000000.000000000000'"},
    {"FloatToStr tiny", F::FloatToStr, {R(tExtended, 1e-20L)}, tString, true, ErNoError, "'0.000000000000'"},
    {"FloatToStr NaN", F::FloatToStr, {R(tExtended, NaN)}, tString, true, ErNoError, "'NAN'"},
    {"FloatToStr -INF", F::FloatToStr, {R(tExtended, -Inf)}, tString, true, ErNoError, "'-INF'"},
    {"StrToFloat", F::StrToFloat, {S("  -2.5e1")}, tExtended, true, ErNoError, "-25"},
    {"StrToFloat point first", F::StrToFloat, {S(".5")}, tExtended, true, ErNoError, "0.5"},
    {"StrToFloat point last", F::StrToFloat, {S("5.")}, tExtended, true, ErNoError, "5"},
    {"StrToFloat partial number is 0", F::StrToFloat, {S("12abc")}, tExtended, true, ErNoError, "0"},
    {"StrToFloat trailing blank is 0", F::StrToFloat, {S("12 ")}, tExtended, true, ErNoError, "0"},
    {"StrToFloat empty is 0", F::StrToFloat, {S("")}, tExtended, true, ErNoError, "0"},
    {"StrToFloat overflow faults", F::StrToFloat, {S("1e99999")}, tExtended, true, erCustomError, "0"},
    {"Padl", F::Padl, {S("ab"), I(tS32, 5)}, tString, true, ErNoError, "'   ab'"},
    {"Padr", F::Padr, {S("ab"), I(tS32, 4)}, tString, true, ErNoError, "'ab  '"},
    {"Padr of a longer text", F::Padr, {S("abcdef"), I(tS32, 3)}, tString, true, ErNoError, "'abcdef'"},
    {"Padz", F::Padz, {S("7"), I(tS32, 3)}, tString, true, ErNoError, "'007'"},
    {"Padl beyond the string limit", F::Padl, {S("a"), I(tS32, MaxInt)}, tString, false, erOutOfMemory, "''"},
    {"Replicate 0", F::Replicate, {I(tChar, 'x'), I(tS32, 0)}, tString, true, ErNoError, "''"},
    {"Replicate", F::Replicate, {I(tChar, 'x'), I(tS32, 3)}, tString, true, ErNoError, "'xxx'"},
    {"Replicate two billion", F::Replicate, {I(tChar, 'x'), I(tS32, 2000000000)}, tString, false, erOutOfMemory, "''"},
    {"Assigned of 0", F::Assigned, {I(tS32, 0)}, tU8, true, ErNoError, "0"},
    {"Assigned of text", F::Assigned, {S("a")}, tU8, true, ErNoError, "1"},
    {"Assigned of a procedural value", F::Assigned, {I(tProcPtr, 3)}, tU8, true, ErNoError, "1"},
    {"Assigned of a Double fails", F::Assigned, {R(tDouble, 1)}, tU8, false, ErNoError, "0"},
    {"ExceptionToString",
     F::ExceptionToString,
     {I(tU8, erCannotImport), S("X")},
     tString,
     true,
     ErNoError,
     "'Cannot Import X'"},
    {"Extra1 9 is not a function", static_cast<F>(9), {}, tS32, false, ErNoError, "0"},
    {"Extra1 37 is not a function", static_cast<F>(37), {}, tS32, false, ErNoError, "0"},
};

// Joins the fixture with gtest's parameter support so that each FnCases row becomes its own test.
class StdFunction : public StdLib, public testing::WithParamInterface<FnCase> {};

TEST_P(StdFunction, ComputesItsResult) {
    const FnCase& c = GetParam();
    // The result cell is created with the row's result type and value zero. When the handler
    // writes nothing, Show therefore prints that zero.
    PQoVariant result = Make(I(c.result, 0));
    EXPECT_EQ(Call(c.fn, c.params, result), c.ok);
    // The exception text is printed only if the code differs, to show which fault was raised.
    EXPECT_EQ(exec.ExceptionCode(), c.code) << exec.ExceptionParam();
    EXPECT_EQ(Show(result), c.shown);
}

// gtest accepts only letters, digits and underscores in test names, so every other character
// becomes '_'. For example, "Copy from 0 counts as 1" becomes Copy_from_0_counts_as_1. Two rows
// that map to the same name would clash, so names must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(StdLib, StdFunction, testing::ValuesIn(FnCases), [](const testing::TestParamInfo<FnCase>& p) {
    std::string n;
    for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
    return n;
});

// The fault texts come from the library itself. Sqrt of a negative number and StrGet at index 0
// each set their own message, and the message is checked right after each call because a later
// call can overwrite it.
TEST_F(StdLib, FaultTextsAreTheLibrarysOwn) {
    Call(F::Sqrt, {R(tExtended, -1)}, Make(I(tExtended, 0)));
    EXPECT_EQ(exec.ExceptionParam(), "Floating Point Exception");
    Call(F::StrGet, {S("abc"), I(tS32, 0)}, Make(I(tChar, 0)));
    EXPECT_EQ(exec.ExceptionParam(), "Out Of String Range");
}

// One row for the procedures that change a string passed by reference. They have no result cell,
// so what the test checks is the string afterwards.
struct VarCase {
    const char* name;
    F fn;
    std::vector<Val> before; // P1 is the var string, the others follow in declaration order
    // Index into before. Delete and SetLength take the string first, Insert second (after the text
    // to insert), and StrSet third (after the char and the index).
    int varIndex; // which parameter is the var string
    bool ok;
    uint8_t code;
    const char* shown; // the var string afterwards
};

// Positions are 1-based, as in the FnCases rows. Insert at 0 prepends, while an index past the end
// appends. StrSet out of range records erCustomError but still returns true, and leaves the string
// unchanged.
const VarCase VarCases[] = {
    {"Delete 2 for 3", F::Delete, {S("abcdef"), I(tS32, 2), I(tS32, 3)}, 0, true, ErNoError, "'aef'"},
    {"Delete from 0 changes nothing", F::Delete, {S("abcdef"), I(tS32, 0), I(tS32, 3)}, 0, true, ErNoError, "'abcdef'"},
    {"Delete MaxInt", F::Delete, {S("abc"), I(tS32, 2), I(tS32, MaxInt)}, 0, true, ErNoError, "'a'"},
    {"Insert at 0", F::Insert, {S("X"), S("ab"), I(tS32, 0)}, 1, true, ErNoError, "'Xab'"},
    {"Insert beyond the end appends", F::Insert, {S("X"), S("ab"), I(tS32, 10)}, 1, true, ErNoError, "'abX'"},
    {"Insert in the middle", F::Insert, {S("XY"), S("ab"), I(tS32, 2)}, 1, true, ErNoError, "'aXYb'"},
    {"StrSet", F::StrSet, {I(tChar, 'z'), I(tS32, 2), S("abc")}, 2, true, ErNoError, "'azc'"},
    {"StrSet out of range goes on", F::StrSet, {I(tChar, 'z'), I(tS32, 4), S("abc")}, 2, true, erCustomError, "'abc'"},
    {"SetLength cuts", F::SetLength, {S("abc"), I(tS32, 1)}, 0, true, ErNoError, "'a'"},
    {"SetLength negative empties", F::SetLength, {S("abc"), I(tS32, -1)}, 0, true, ErNoError, "''"},
    {"SetLength beyond the limit", F::SetLength, {S("abc"), I(tS32, MaxInt)}, 0, false, erOutOfMemory, "'abc'"},
};

// Parameterized suite over VarCases, built on the same fixture as StdFunction.
class StdVarFunction : public StdLib, public testing::WithParamInterface<VarCase> {};

TEST_P(StdVarFunction, ChangesItsVarString) {
    const VarCase& c = GetParam();
    std::vector<PQoVariant> cells;
    for (const Val& v : c.before) cells.push_back(Make(v));
    // The var string arrives as a pointer cell, as the interpreter passes it.
    PQoVariant target = cells[size_t(c.varIndex)];
    PQoVariant pointer = Make(I(tPointer, 0));
    pointer->target = target;
    // The pointer cell holds a reference to its target, so the count is raised to match, just as
    // the interpreter does when it passes a VAR argument.
    ++target->refCount;
    cells[size_t(c.varIndex)] = pointer;
    // Called with a nullptr result because these routines are procedures, so the first parameter
    // sits at the top of the stack.
    EXPECT_EQ(Call(DefProc, static_cast<uintptr_t>(c.fn), cells, nullptr), c.ok);
    EXPECT_EQ(exec.ExceptionCode(), c.code);
    EXPECT_EQ(Show(target), c.shown);
}

// Same name mapping as for FnCases: characters that are not letters or digits become '_'.
INSTANTIATE_TEST_SUITE_P(StdLib, StdVarFunction, testing::ValuesIn(VarCases),
                         [](const testing::TestParamInfo<VarCase>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// Growing a string pads it with zero bytes. The comparison uses an explicit length of 4, because a
// C string literal would stop at the first NUL.
TEST_F(StdLib, SetLengthAddsZeroBytes) {
    PQoVariant s = Make(S("ab"));
    EXPECT_TRUE(Call(DefProc, uintptr_t(F::SetLength), {s, Make(I(tS32, 4))}, nullptr));
    EXPECT_EQ(QoString::ViewOf(s->str), std::string_view("ab\0\0", 4));
}

// Each call passes an integer cell where the routine expects its string by reference, and each
// must return false. Only the last call's message is checked, and it must read "Invalid Type".
TEST_F(StdLib, StringFunctionsRefuseNonStringVarParameters) {
    for (F fn : {F::Delete, F::SetLength}) {
        EXPECT_FALSE(Call(DefProc, uintptr_t(fn), {Make(I(tS32, 1)), Make(I(tS32, 1)), Make(I(tS32, 1))}, nullptr));
    }
    EXPECT_FALSE(Call(DefProc, uintptr_t(F::Insert), {Make(S("x")), Make(I(tS32, 1)), Make(I(tS32, 1))}, nullptr));
    EXPECT_FALSE(
        Call(DefProc, uintptr_t(F::StrSet), {Make(I(tChar, 'x')), Make(I(tS32, 1)), Make(I(tS32, 1))}, nullptr));
    EXPECT_EQ(exec.ExceptionParam(), "Invalid Type");
}

// SetVariantValue lets two cells share one string buffer, which the pointer equality shows. StrSet
// through b must copy that buffer before it writes 'z' at index 1, so a still reads 'abc'.
TEST_F(StdLib, StringsAreSharedButNeverChangedThroughAnotherCell) {
    PQoVariant a = Make(S("abc"));
    PQoVariant b = Make(S(""));
    ASSERT_TRUE(exec.SetVariantValue(b, a));
    EXPECT_EQ(a->str, b->str); // one buffer ...
    EXPECT_TRUE(Call(DefProc, uintptr_t(F::StrSet), {Make(I(tChar, 'z')), Make(I(tS32, 1)), b}, nullptr));
    EXPECT_EQ(Show(a), "'abc'"); // ... copied before the change
    EXPECT_EQ(Show(b), "'zbc'");
}

// For VarProc, Extra1 0 is VarGetType and Extra1 1 is Null, as the registry table pairs them. A
// variant holding the 64-bit value 5 reports vtU64, and a plain integer cell is refused.
TEST_F(StdLib, VariantFunctions) {
    PQoVariant v = MakeVariant(I(tS64, 5));
    PQoVariant type = Make(I(tU8, 99));
    EXPECT_TRUE(Call(VarProc, 0, {v}, type));
    EXPECT_EQ(type->u8, uint8_t(TVarType::vtU64));
    EXPECT_TRUE(Call(VarProc, 0, {MakeVariant(Null())}, type));
    EXPECT_EQ(type->u8, uint8_t(TVarType::vtNull));
    EXPECT_TRUE(Call(VarProc, 0, {MakeVariant(S("a"))}, type));
    EXPECT_EQ(type->u8, uint8_t(TVarType::vtString));
    EXPECT_FALSE(Call(VarProc, 0, {Make(I(tS32, 1))}, type));
    // Null writes into the variant result cell, which prints as "v:null". A non-variant result
    // cell makes the call fail.
    EXPECT_TRUE(Call(VarProc, 1, {}, v)); // Null
    EXPECT_EQ(Show(v), "v:null");
    EXPECT_FALSE(Call(VarProc, 1, {}, Make(I(tS32, 1))));
}

// Array lengths can be set directly on an array cell or through a variant that holds one. Failed
// resizes leave the old length in place, and only the oversized request records erOutOfMemory.
TEST_F(StdLib, ArrayLengthFunctions) {
    PQoVariant a = Make(I(tArrayS32, 0));
    PQoVariant n = Make(I(tS32, 0));
    EXPECT_TRUE(Call(SetArrayLength, 0, {a, Make(I(tS32, 3))}, nullptr));
    EXPECT_TRUE(Call(GetArrayLength, 0, {a}, n));
    EXPECT_EQ(n->s32, 3);
    EXPECT_FALSE(Call(SetArrayLength, 0, {a, Make(I(tS32, -1))}, nullptr));
    EXPECT_EQ(ElementCount(a), 3u); // a negative length leaves the array as it was
    EXPECT_FALSE(Call(SetArrayLength, 0, {a, Make(I(tS32, 2000000000))}, nullptr));
    EXPECT_EQ(exec.ExceptionCode(), erOutOfMemory);
    EXPECT_FALSE(Call(SetArrayLength, 0, {Make(S("x")), Make(I(tS32, 1))}, nullptr));
    // Through a variant that holds an array.
    PQoVariant v = MakeVariant(I(tArrayS32, 0));
    EXPECT_TRUE(Call(SetArrayLength, 0, {v, Make(I(tS32, 2))}, nullptr));
    EXPECT_TRUE(Call(GetArrayLength, 0, {v}, n));
    EXPECT_EQ(n->s32, 2);
    // A Null variant holds no array, and its length reads as 0 rather than failing.
    EXPECT_TRUE(Call(GetArrayLength, 0, {MakeVariant(Null())}, n));
    EXPECT_EQ(n->s32, 0);
}

// RaiseException stores a code and a text and returns true. ExceptionType and ExceptionParam read
// them back into result cells, and RaiseLastException raises the pending one again.
TEST_F(StdLib, ExceptionFunctions) {
    EXPECT_TRUE(Call(F::RaiseException, {I(tU8, erCustomError), S("E1")}, nullptr));
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(exec.ExceptionParam(), "E1");
    PQoVariant code = Make(I(tU8, 0));
    PQoVariant param = Make(S(""));
    EXPECT_TRUE(Call(F::ExceptionType, {}, code));
    EXPECT_TRUE(Call(F::ExceptionParam, {}, param));
    EXPECT_EQ(code->u8, erCustomError);
    EXPECT_EQ(Show(param), "'E1'");
    EXPECT_TRUE(Call(F::RaiseLastException, {}, nullptr));
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    // Raising code 0 clears the pending error.
    EXPECT_TRUE(Call(F::RaiseException, {I(tU8, ErNoError), S("")}, nullptr));
    EXPECT_EQ(exec.ExceptionCode(), ErNoError);
}

// Each function or procedure declaration must have a run-time row of the same name.
TEST(StdLibRegistry, EveryDeclaredFunctionHasARunTimeRow) {
    // The compiler writes each used function under its upper-case name; the loader binds it by
    // that name, so both halves must agree name for name.
    std::set<std::string> rows;
    for (const TStdLibRow& row : StandardLibraryRows()) rows.insert(row.name);
    size_t functions = 0;
    for (const TStdLibDeclaration& d : StandardLibraryDeclarations()) {
        if (d.kind != TStdLibDeclaration::TKind::Function) continue;
        ++functions;
        std::string header = d.text;
        // Drops the leading keyword ("function" or "procedure"). The name is then the letters and
        // digits that follow, upper-cased with ASCII arithmetic. For example, "function
        // inttostr..." gives INTTOSTR.
        header = header.substr(header.find(' ') + 1);
        std::string name;
        for (char c : header) {
            if (!test::IsAsciiAlnum(c)) break;
            name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
        EXPECT_TRUE(rows.count(name)) << name;
    }
    // With 40 routine declarations and the compiler's own !ASSIGNED, this gives the 41 rows
    // checked below.
    EXPECT_EQ(functions + 1, rows.size()); // !ASSIGNED is the compiler's own declaration
}

TEST(StdLibRegistry, RegistersEveryRowUnderItsUpperCaseName) {
    TQuorExec exec;
    RegisterStandardLibrary_R(exec);
    EXPECT_EQ(StandardLibraryRows().size(), 41u);
    for (const TStdLibRow& row : StandardLibraryRows()) {
        SCOPED_TRACE(row.name);
        // A nullptr return means the name was already present, so every row must have been
        // registered by RegisterStandardLibrary_R beforehand.
        EXPECT_EQ(exec.RegisterFunctionName(row.name, row.handler, 0, 0), nullptr); // already there
    }
}

// The rows that StdLib.def generates, against the library's table written out by hand: every
// run-time name with its handler and Extra1, and the compile-time declarations in their order
// (the order fixes the numbers the compiler gives the library's types and functions).
TEST(StdLibRegistry, GeneratedRowsMatchTheLibrarysTable) {
    // The expected pairing of a run-time name with its handler and Extra1. REPLICATE and
    // STRINGOFCHAR share routine 28, and no name uses 9.
    struct TRowCase {
        const char* name;
        TNativeHandler handler;
        uintptr_t extra1;
    };
    const TRowCase expected[] = {
        {"INTTOSTR", DefProc, 0},
        {"STRTOINT", DefProc, 1},
        {"STRTOINTDEF", DefProc, 2},
        {"POS", DefProc, 3},
        {"COPY", DefProc, 4},
        {"DELETE", DefProc, 5},
        {"INSERT", DefProc, 6},
        {"STRGET", DefProc, 7},
        {"STRSET", DefProc, 8},
        {"UPPERCASE", DefProc, 10},
        {"LOWERCASE", DefProc, 11},
        {"TRIM", DefProc, 12},
        {"LENGTH", DefProc, 13},
        {"SETLENGTH", DefProc, 14},
        {"SIN", DefProc, 15},
        {"COS", DefProc, 16},
        {"SQRT", DefProc, 17},
        {"ROUND", DefProc, 18},
        {"TRUNC", DefProc, 19},
        {"INT", DefProc, 20},
        {"PI", DefProc, 21},
        {"ABS", DefProc, 22},
        {"STRTOFLOAT", DefProc, 23},
        {"FLOATTOSTR", DefProc, 24},
        {"PADL", DefProc, 25},
        {"PADR", DefProc, 26},
        {"PADZ", DefProc, 27},
        {"REPLICATE", DefProc, 28},
        {"STRINGOFCHAR", DefProc, 28},
        {"!ASSIGNED", DefProc, 29},
        {"VARGETTYPE", VarProc, 0},
        {"NULL", VarProc, 1},
        {"GETARRAYLENGTH", GetArrayLength, 0},
        {"SETARRAYLENGTH", SetArrayLength, 0},
        {"RAISELASTEXCEPTION", DefProc, 30},
        {"RAISEEXCEPTION", DefProc, 31},
        {"EXCEPTIONTYPE", DefProc, 32},
        {"EXCEPTIONPARAM", DefProc, 33},
        {"EXCEPTIONPROC", DefProc, 34},
        {"EXCEPTIONPOS", DefProc, 35},
        {"EXCEPTIONTOSTRING", DefProc, 36},
    };
    // Keyed by name, so the size check below also fails if two rows share a name.
    std::map<std::string, const TStdLibRow*> rows;
    for (const TStdLibRow& row : StandardLibraryRows()) rows[row.name] = &row;
    EXPECT_EQ(rows.size(), std::size(expected));
    for (const TRowCase& want : expected) {
        SCOPED_TRACE(want.name);
        ASSERT_TRUE(rows.count(want.name));
        EXPECT_EQ(rows[want.name]->handler, want.handler);
        EXPECT_EQ(rows[want.name]->extra1, want.extra1);
    }

    // Types by their name, functions by the first word after "function" or "procedure".
    const char* const declared[] = {
        "inttostr",
        "strtoint",
        "strtointdef",
        "copy",
        "pos",
        "delete",
        "insert",
        "getarraylength",
        "setarraylength",
        "StrGet",
        "StrSet",
        "Uppercase",
        "Lowercase",
        "Trim",
        "Length",
        "SetLength",
        "Sin",
        "Cos",
        "Sqrt",
        "Round",
        "Trunc",
        "Int",
        "Pi",
        "Abs",
        "StrToFloat",
        "FloatToStr",
        "Padl",
        "Padr",
        "Padz",
        "Replicate",
        "StringOfChar",
        "type TVarType",
        "VarGetType",
        "Null",
        "type TQoException",
        "RaiseLastException",
        "RaiseException",
        "ExceptionType",
        "ExceptionParam",
        "ExceptionProc",
        "ExceptionPos",
        "ExceptionToString",
    };
    // Types are listed as "type " plus their name. Routines are listed by the text after the first
    // space, up to the first space, '(', ':' or ';'. For example, "function getarraylength:
    // integer;" gives "getarraylength".
    std::vector<std::string> names;
    for (const TStdLibDeclaration& d : StandardLibraryDeclarations()) {
        if (d.kind == TStdLibDeclaration::TKind::Type) {
            names.push_back(std::string("type ") + d.name);
            continue;
        }
        std::string header = d.text;
        header = header.substr(header.find(' ') + 1);
        names.push_back(header.substr(0, header.find_first_of(" (:;")));
    }
    EXPECT_EQ(names, std::vector<std::string>(std::begin(declared), std::end(declared)));
    // The suffixes of the two array routines, the only ones the library appends.
    for (const TStdLibDeclaration& d : StandardLibraryDeclarations()) {
        const std::string text = d.text;
        if (text == "function getarraylength: integer;")
            EXPECT_STREQ(d.suffix, " !V -1");
        else if (text == "procedure setarraylength;")
            EXPECT_STREQ(d.suffix, " !V -1 @LENGTH %INTEGER%");
        else
            EXPECT_EQ(d.suffix, nullptr) << text;
    }
}

// Extra1 values past the last routine of DefProc name none (the gap 9 is a row of FnCases).
TEST_F(StdLib, DefProcRefusesExtra1PastItsRoutines) {
    // 37 is the first Extra1 after EXCEPTIONTOSTRING (36), and 255 lies further out. Both must
    // return false even with an empty stack.
    for (const uintptr_t extra : {uintptr_t(37), uintptr_t(255)}) {
        SCOPED_TRACE(extra);
        EXPECT_FALSE(Call(DefProc, extra, {}, nullptr));
    }
}

} // namespace
} // namespace kelvory::vm
