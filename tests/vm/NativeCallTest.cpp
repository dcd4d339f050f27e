// NativeCallTest.cpp — the native call bridge called directly: argument order per convention,
// calls it refuses, exceptions from routines, the var marks and write-backs of every path, the
// kept call description, and native variants both ways.
#include "CellFixture.h"

#include "vm/NativeCall.h"
#include "vm/NativeConvert_p.h"
#include "vm/NativeValues.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace kelvory::vm::test {
namespace {

// What the routines of a test saw, in call order.
std::vector<std::string> g_calls;

// Turns the instance pointer into "self" or "nil", so the log compares the same on every run
// whatever the address.
std::string Self(const void* instance) { return instance ? "self" : "nil"; }

// One routine per logical order: instance I, parameters a and b, hidden String result R.
void RegisterOrder(void* self, int32_t a, int32_t b, QoString* result) {
    g_calls.push_back(Self(self) + " " + std::to_string(a) + " " + std::to_string(b));
    *result = QoString(std::string("register"));
}
// Pascal order: the parameters left to right, then the hidden result, with the instance last.
void PascalOrder(int32_t a, int32_t b, QoString* result, void* self) {
    g_calls.push_back(Self(self) + " " + std::to_string(a) + " " + std::to_string(b));
    *result = QoString(std::string("pascal"));
}
// C order: the hidden result first, then the parameters, with the instance last.
void COrder(QoString* result, int32_t a, int32_t b, void* self) {
    g_calls.push_back(Self(self) + " " + std::to_string(a) + " " + std::to_string(b));
    *result = QoString(std::string("c"));
}

// An abbreviated template taking any function pointer, so the routines of every signature can be
// passed to the bridge as a plain address.
void* Address(auto* function) { return reinterpret_cast<void*>(function); }

class NativeCall : public CellFixture {
protected:
    NativeCall() { g_calls.clear(); }
    // Calls the bridge with the fixture's executor and default options; the last argument is
    // always nullptr here.
    bool Call(void* address, uint8_t convention, const TCellList& params, PQoVariant result, void* instance = nullptr) {
        return QuorvelCall(exec, instance, address, convention, params, result, nullptr);
    }
    // No cell of the call keeps the var mark.
    static bool Unmarked(const TCellList& cells) {
        for (PQoVariant c : cells)
            if (c->HasVarMark()) return false;
        return true;
    }
};

TEST_F(NativeCall, EachConventionPassesInstanceParametersAndResultInItsOrder) {
    struct Case {
        uint8_t convention;
        void* routine;
        const char* result;
    };
    // Conventions 2 and 3 share COrder, so both must lay out arguments in C order.
    const Case cases[] = {
        {0, Address(RegisterOrder), "register"},
        {1, Address(PascalOrder), "pascal"},
        {2, Address(COrder), "c"},
        {3, Address(COrder), "c"},
    };
    int instance = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.convention));
        g_calls.clear();
        // A String result cell makes the bridge pass the hidden result pointer that each routine
        // writes.
        PQoVariant result = Make(S(""));
        ASSERT_TRUE(Call(test.routine, test.convention, {Make(I(tS32, 1)), Make(I(tS32, -2))}, result, &instance));
        EXPECT_EQ(g_calls, std::vector<std::string>{"self 1 -2"});
        EXPECT_EQ(Show(result), std::string("'") + test.result + "'");
    }
}

void Nothing() { g_calls.push_back("called"); }
void TakesPointer(void*) { g_calls.push_back("called"); }
void TakesTwoPointers(void*, void*) { g_calls.push_back("called"); }
void* ReturnsPointer() {
    g_calls.push_back("called");
    return nullptr;
}

// For every refused call the routine must not run, no run-time error is recorded, and any var mark
// set before the call must be cleared again.
TEST_F(NativeCall, RefusedCallsNeverEnterTheRoutine) {
    struct Case {
        const char* what;
        uint8_t convention;
        void* routine;
        std::vector<Val> params; // the first parameter carries the var mark when byReference
        bool byReference;
        Ty result;
    };
    const Case cases[] = {
        {"convention 7", 7, Address(Nothing), {}, false, tNone},
        {"convention 4", 4, Address(Nothing), {}, false, tNone},
        {"nil address", 0, nullptr, {}, false, tNone},
        {"WideString result", 0, Address(ReturnsPointer), {}, false, tWideString},
        {"array result", 0, Address(ReturnsPointer), {}, false, tArrayS32},
        {"pointer result", 0, Address(ReturnsPointer), {}, false, tPointer},
        {"procedural result", 0, Address(ReturnsPointer), {}, false, tProcPtr},
        {"object result without functions record", 0, Address(ReturnsPointer), {}, false, tResource},
        {"procedural parameter", 0, Address(TakesPointer), {I(tProcPtr, 1)}, false, tNone},
        {"object parameter without functions record", 0, Address(TakesPointer), {I(tResource, 0)}, false, tNone},
        {"VAR Char", 0, Address(TakesPointer), {I(tChar, 65)}, true, tNone},
        {"VAR PChar", 0, Address(TakesPointer), {S("x")}, true, tNone},
        {"VAR WideString", 0, Address(TakesPointer), {W("x")}, true, tNone},
        {"VAR WideChar", 0, Address(TakesPointer), {I(tWideChar, 65)}, true, tNone},
        {"VAR procedural", 0, Address(TakesPointer), {I(tProcPtr, 1)}, true, tNone},
        {"second parameter refused", 0, Address(TakesTwoPointers), {S("x"), I(tProcPtr, 1)}, false, tNone},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        g_calls.clear();
        TCellList params;
        for (const Val& v : test.params) params.push_back(Make(v));
        // S("x") yields a String value, so this case rebuilds the cell as a PChar holding "x".
        if (std::string_view(test.what) == "VAR PChar") params[0] = Make(Val{tPChar, 0, 0, "x"});
        if (test.byReference) params[0]->SetVarMark();
        // tNone means the call has no result, so no result cell is passed.
        PQoVariant result = test.result == tNone ? nullptr : Make(Val{test.result, 0, 0, {}});
        EXPECT_FALSE(Call(test.routine, test.convention, params, result));
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(exec.ExceptionCode(), ErNoError);
        EXPECT_TRUE(Unmarked(params));
    }
}

// Both var parameters change before the throw. kind picks a std::exception, std::bad_alloc, or an
// int that is no std::exception at all.
void IncrementThenThrow(int32_t* n, QoString* s, int kind) {
    *n += 1;
    *s = QoString(std::string("changed"));
    switch (kind) {
    case 0: throw std::runtime_error("M");
    case 1: throw std::bad_alloc();
    default: throw 42;
    }
}

// runtime_error maps to erCustomError with its message, bad_alloc to erOutOfMemory, and anything
// else to erException, both with an empty parameter. n goes from 1 to 2 and s to 'changed' even
// though the call fails.
TEST_F(NativeCall, ExceptionsBecomeRunTimeErrorsAfterTheWriteBack) {
    struct Case {
        int kind;
        uint8_t code;
        const char* param;
    };
    const Case cases[] = {{0, erCustomError, "M"}, {1, erOutOfMemory, ""}, {2, erException, ""}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        PQoVariant n = Make(I(tS32, 1));
        PQoVariant s = Make(S("abc"));
        PQoVariant kind = Make(I(tS32, test.kind));
        n->SetVarMark();
        s->SetVarMark();
        EXPECT_FALSE(Call(Address(IncrementThenThrow), 0, {n, s, kind}, nullptr));
        EXPECT_EQ(exec.ExceptionCode(), test.code);
        EXPECT_EQ(exec.ExceptionParam(), test.param);
        // What the routine changed before it threw still reached the variables.
        EXPECT_EQ(Show(n), "2");
        EXPECT_EQ(Show(s), "'changed'");
        EXPECT_TRUE(Unmarked({n, s, kind}));
        // Resets the recorded error so the next case starts from ErNoError.
        exec.CMD_Err(ErNoError);
    }
}

int32_t TwiceInt(int32_t v) { return v * 2; }
double TwiceDouble(double v) { return v * 2; }
long double TwiceExtended(long double v) { return v * 2; }

// PreparedCall returns the same description for the same procedure, so every call below shares
// one. It switches from int to double to long double and back to int, and each result must still
// be right: 21 → 42, 1.25 → 2.5, 0.75 → 1.5.
TEST_F(NativeCall, AKeptDescriptionFollowsTheArgumentTypes) {
    TQoProcRec proc;
    detail::TPreparedCall* prepared = detail::PreparedCall(proc);
    ASSERT_EQ(prepared, detail::PreparedCall(proc));
    struct Case {
        void* routine;
        Val argument;
        Ty result;
        const char* expected;
    };
    const Case cases[] = {
        {Address(TwiceInt), I(tS32, 21), tS32, "42"},
        {Address(TwiceInt), I(tS32, -4), tS32, "-8"},
        {Address(TwiceDouble), R(tDouble, 1.25), tDouble, "2.5"},
        {Address(TwiceExtended), R(tExtended, 0.75L), tExtended, "1.5"},
        {Address(TwiceInt), I(tS32, 5), tS32, "10"},
    };
    for (const Case& test : cases) {
        PQoVariant result = Make(Val{test.result, 0, 0, {}});
        TNativeCallOptions options;
        options.prepared = prepared;
        ASSERT_TRUE(QuorvelCall(exec, nullptr, test.routine, 0, {Make(test.argument)}, result, nullptr, options));
        EXPECT_EQ(Show(result), test.expected);
    }
}

TEST_F(NativeCall, ScriptValuesAsNativeVariants) {
    struct Case {
        const char* what;
        PQoVariant cell;
        uint16_t code; // 0xFFFF: refused
        uint64_t payload;
    };
    PQoVariant array = Make(Val{tArrayS32, 0, 0, {}});
    SetQuorArrayLength(exec, array, 2);
    PQoVariant nested = Make(Val{tArrayVariant, 0, 0, {}});
    SetQuorArrayLength(exec, nested, 1);
    // Gives the only element of the variant array the type array of S32, which makes nested an
    // array of arrays.
    ChangeVariantType(exec.Pool(), nested->list->Items()[0]->inner, exec.GetTypeNo(tArrayS32));
    const Case cases[] = {
        {"U8", Make(I(tU8, 200)), NvByte, 200},
        {"S8", Make(I(tS8, -1)), NvShortInt, 0xFF},
        {"U16", Make(I(tU16, 65535)), NvWord, 65535},
        {"S16", Make(I(tS16, -2)), NvSmallint, 0xFFFE},
        {"U32 keeps its high values", Make(I(tU32, 4000000000u)), NvLongWord, 4000000000u},
        {"S32", Make(I(tS32, -3)), NvInteger, 0xFFFFFFFD},
        {"S64", Make(I(tS64, 1ll << 40)), NvInt64, 1ull << 40},
        {"WideChar", Make(I(tWideChar, 0x263A)), NvWord, 0x263A},
        {"Null", MakeVariant(Null()), NvNull, 0},
        {"variant holding a Word", MakeVariant(I(tU16, 9)), NvWord, 9},
        {"record", Make(Val{tRecord, 0, 0, {}}), 0xFFFF, 0},
        {"object", Make(Val{tResource, 0, 0, {}}), 0xFFFF, 0},
        {"array of arrays", nested, 0xFFFF, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TNativeVariant v{};
        const bool ok = detail::PQoVariantToVariant(exec, test.cell, v);
        EXPECT_EQ(ok, test.code != 0xFFFF);
        if (ok) {
            EXPECT_EQ(v.vt, test.code);
            uint64_t payload = 0;
            // Only the bytes the type code uses are compared: 1 for Byte and ShortInt, 2 for Word
            // and Smallint, 8 for Int64, 4 otherwise. So S8 -1 is 0xFF and S16 -2 is 0xFFFE,
            // whatever the rest of raw holds.
            const size_t width = test.code == NvByte || test.code == NvShortInt   ? 1
                                 : test.code == NvWord || test.code == NvSmallint ? 2
                                 : test.code == NvInt64                           ? 8
                                                                                  : 4;
            std::memcpy(&payload, &v.raw, width);
            if (test.code != NvNull) {
                EXPECT_EQ(payload, test.payload);
            }
        }
        // Clearing releases anything the conversion referenced before the next case.
        NativeVariantClear(v);
    }
    // Reals as doubles, texts as counted references to the same characters.
    TNativeVariant v{};
    ASSERT_TRUE(detail::PQoVariantToVariant(exec, Make(R(tExtended, 0.5L)), v));
    EXPECT_EQ(v.vt, NvDouble);
    EXPECT_EQ(v.d, 0.5);
    PQoVariant text = Make(S("abc"));
    ASSERT_TRUE(detail::PQoVariantToVariant(exec, text, v));
    EXPECT_EQ(v.vt, NvString);
    EXPECT_EQ(v.str, text->str);
    ASSERT_TRUE(detail::PQoVariantToVariant(exec, Make(I(tChar, 'q')), v));
    EXPECT_STREQ(v.str, "q");
    ASSERT_TRUE(detail::PQoVariantToVariant(exec, Make(W("w")), v));
    EXPECT_EQ(v.vt, NvOleStr);
    EXPECT_EQ(v.wstr[0], u'w');
    // Two S32 elements give bounds 0..1, and each element becomes a native Integer.
    ASSERT_TRUE(detail::PQoVariantToVariant(exec, array, v));
    EXPECT_EQ(v.vt, NvArray | NvVariant);
    EXPECT_EQ(NativeVarArrayLow(v), 0);
    EXPECT_EQ(NativeVarArrayHigh(v), 1);
    EXPECT_EQ(v.array->elements[1].vt, NvInteger);
    NativeVariantClear(v);
}

// Each case converts into a Variant cell that holds S32 7, so a successful case must replace that
// value. Empty and Null both give null. Currency 25000 / 10000 is 2.5, Boolean 0xFFFF reads as 1,
// and 0xFF is -1 as ShortInt but 255 as Byte.
TEST_F(NativeCall, NativeVariantsBackIntoAScriptVariant) {
    struct Case {
        const char* what;
        TNativeVariant v;
        std::string shown; // empty: refused
    };
    // Builds a native variant from a type code and the raw bits of its payload.
    auto make = [](uint16_t code, uint64_t raw) {
        TNativeVariant v{};
        v.vt = code;
        v.raw = raw;
        return v;
    };
    // The bit patterns of 0.5 and 0.25f let the Single, Double and Date cases carry real floating
    // values in raw.
    double half = 0.5;
    uint64_t halfBits;
    std::memcpy(&halfBits, &half, 8);
    float quarter = 0.25f;
    uint32_t quarterBits;
    std::memcpy(&quarterBits, &quarter, 4);
    const Case cases[] = {
        {"empty", make(NvEmpty, 0), "v:null"},
        {"Null", make(NvNull, 0), "v:null"},
        {"smallint", make(NvSmallint, 0xFFFE), "v:-2"},
        {"integer", make(NvInteger, 0xFFFFFFFD), "v:-3"},
        {"single", make(NvSingle, quarterBits), "v:0.25"},
        {"double", make(NvDouble, halfBits), "v:0.5"},
        {"date", make(NvDate, halfBits), "v:0.5"},
        {"currency is its value over 10000", make(NvCurrency, 25000), "v:2.5"},
        {"boolean true", make(NvBoolean, 0xFFFF), "v:1"},
        {"boolean false", make(NvBoolean, 0), "v:0"},
        {"shortint", make(NvShortInt, 0xFF), "v:-1"},
        {"byte", make(NvByte, 0xFF), "v:255"},
        {"longword", make(NvLongWord, 4000000000u), "v:4000000000"},
        {"int64", make(NvInt64, uint64_t(-5)), "v:-5"},
        {"unknown code", make(99, 0), ""},
        {"array of another element type", make(NvArray | NvInteger, 0), ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        PQoVariant target = MakeVariant(I(tS32, 7));
        EXPECT_EQ(detail::VariantToPQoVariant(exec, test.v, target), !test.shown.empty());
        if (!test.shown.empty()) {
            EXPECT_EQ(Show(target), test.shown);
        }
    }
    // Only a Variant cell takes a native variant.
    EXPECT_FALSE(detail::VariantToPQoVariant(exec, make(NvInteger, 1), Make(I(tS32, 0))));
    // Texts: the cell shares the native reference.
    TNativeVariant wide{};
    wide.vt = NvOleStr;
    // Detach hands the string's reference to wstr, so the native variant owns it until
    // NativeVariantClear.
    wide.wstr = QoWideString(std::u16string_view(u"hi")).Detach();
    PQoVariant target = MakeVariant(Null());
    ASSERT_TRUE(detail::VariantToPQoVariant(exec, wide, target));
    EXPECT_EQ(Show(target), "v:'hi'");
    NativeVariantClear(wide);
    // The cell took its own reference, so it still shows 'hi' after the native variant is cleared.
    EXPECT_EQ(Show(target), "v:'hi'");
}

// Growing a native array fills the new slots with empty values, and shrinking releases the dropped
// ones. Freeing sets the pointer to nullptr, whose length reads as 0.
TEST(NativeArrays, LengthSetterKeepsElementsAndFinalizesDroppedOnes) {
    QoString* strings = nullptr;
    SetNativeArrayLength(strings, 3);
    EXPECT_EQ(NativeArrayLength(strings), 3);
    EXPECT_TRUE(strings[2].IsEmpty());
    strings[0] = QoString(std::string("a"));
    strings[2] = QoString(std::string("c"));
    SetNativeArrayLength(strings, 1); // "c" is released here (ASan would see a leak)
    SetNativeArrayLength(strings, 4);
    EXPECT_EQ(strings[0].ToView(), "a");
    EXPECT_TRUE(strings[1].IsEmpty() && strings[3].IsEmpty());
    // The element storage must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(strings) % 16, 0u);
    FreeNativeArray(strings);
    EXPECT_EQ(strings, nullptr);
    EXPECT_EQ(NativeArrayLength(strings), 0);

    TNativeVariant* variants = nullptr;
    SetNativeArrayLength(variants, 2);
    // Low bound 5 with 3 elements gives high bound 5 + 3 - 1 = 7.
    NativeVarArrayCreate(variants[1], 5, 3);
    EXPECT_EQ(NativeVarArrayLow(variants[1]), 5);
    EXPECT_EQ(NativeVarArrayHigh(variants[1]), 7);
    TNativeVariant copy{};
    NativeVariantCopy(copy, variants[1]);
    // The copy must keep its bounds after the array holding the source is freed.
    FreeNativeArray(variants);
    EXPECT_EQ(NativeVarArrayHigh(copy), 7);
    NativeVariantClear(copy);
    EXPECT_EQ(copy.vt, NvEmpty);
}

} // namespace
} // namespace kelvory::vm::test
