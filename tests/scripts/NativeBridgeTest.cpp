// NativeBridgeTest.cpp — host routines declared from header text and called from scripts through
// the native call bridge: conventions, open arrays, arrays of const, objects through a functions
// record, and routines that fail.
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "vm/Exec.h"
#include "vm/NativeImport.h"
#include "vm/NativeValues.h"
#include "vm/ResourcePtrFuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvory::scripts {
namespace {

using vm::QoString;
using vm::TNativeVariant;
using vm::TNativeVarRec;

// What the host routines of one script saw, in call order.
std::vector<std::string> g_seen;

// One host routine: the header text the compiler declares, the name the runtime binds it under,
// its address and its convention code, 0 unless given.
struct THostRoutine {
    const char* header;
    const char* name; // as registered (upper case)
    void* address;
    uint8_t convention = 0;
};

// Turns a function pointer into the untyped address that registration takes.
void* Address(auto* function) { return reinterpret_cast<void*>(function); }

// Runs [script] with [routines] declared (RegisterNatikFunctionC) and registered
// (RegisterNatikFunctionR); the printed lines, then what the routines saw. The host type TObj
// holds objects (base ResourcePointer), TInts is an array of Longint.
std::vector<std::string> RunWithHost(std::string_view script, const std::vector<THostRoutine>& routines) {
    // Cleared first so that each run reports only the calls of its own script.
    g_seen.clear();
    TScriptHostOptions options;
    // Adds the host types TObj and TInts before the headers, because headers such as MakeObj's
    // name them; a header that fails to declare fails the test and names that header.
    options.declare = [&](compiler::TQuorPascalCompiler& c) {
        c.AddType("TObj", TBaseType::ResourcePointer);
        c.AddTypeS("TInts", "array of Longint");
        for (const THostRoutine& r : routines) EXPECT_TRUE(compiler::RegisterNatikFunctionC(c, r.header)) << r.header;
        return true;
    };
    // Binds each registered upper-case name to its address and convention code at run time.
    options.registerRuntime = [&](vm::TQuorExec& exec) {
        for (const THostRoutine& r : routines) vm::RegisterNatikFunctionR(exec, r.address, r.name, r.convention);
    };
    std::vector<std::string> out = RunScriptText(script, options);
    // The printed lines come first and every "seen: " line after them, so the expected vectors
    // list prints before calls.
    for (const std::string& s : g_seen) out.push_back("seen: " + s);
    return out;
}

// %Lg gives at most six significant digits and no trailing zeros: 1.5 prints "1.5" and -3 prints
// "-3".
std::string Text(const long double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%Lg", v);
    return text;
}

// ---- conventions ----
void OrderLast(int32_t a, int32_t b, QoString* result) {
    g_seen.push_back(std::to_string(a) + " " + std::to_string(b));
    *result = QoString(std::string("last"));
}
// Takes the result pointer before the arguments; the cases pair it with codes 2 and 3.
void OrderFirst(QoString* result, int32_t a, int32_t b) {
    g_seen.push_back(std::to_string(a) + " " + std::to_string(b));
    *result = QoString(std::string("first"));
}
// Would record "called" if run; the WideString case expects no "seen:" line at all, so it must
// never be called.
void* WideResult() {
    g_seen.push_back("called");
    return nullptr;
}

TEST(NativeBridge, HostRoutinesUnderEachConventionCode) {
    struct Case {
        uint8_t convention;
        void* routine;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {0, Address(OrderLast), {"last", "seen: 1 2"}},
        {1, Address(OrderLast), {"last", "seen: 1 2"}},
        {2, Address(OrderFirst), {"first", "seen: 1 2"}},
        {3, Address(OrderFirst), {"first", "seen: 1 2"}},
        // Codes above 3 never call: the script hears that the call failed.
        {7, Address(OrderLast), {"Could not call proc"}},
    };
    // The failed call raises a script exception, which the except block prints, so a refused
    // convention shows up as the line "Could not call proc".
    const char* script = R"(
        application Orders;
        start
          try
            print(Order(1, 2));
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
        stop.)";
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.convention));
        EXPECT_EQ(
            RunWithHost(script, {{"function Order(A, B: Longint): String;", "ORDER", test.routine, test.convention}}),
            test.out);
    }
    // A WideString result has no native form: the routine is not called.
    EXPECT_EQ(RunWithHost(R"(
        application WideResult;
        var w: WideString;
        start
          try
            w := Wide;
            print('returned');
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
        stop.)",
                          {{"function Wide: WideString;", "WIDE", Address(WideResult)}}),
              std::vector<std::string>{"Could not call proc"});
}

// ---- open arrays ----
void Extendeds(const long double* a, int32_t high) {
    // high is the last index, so the loop runs to high inclusive: three elements arrive as high 2.
    std::string text = "high " + std::to_string(high) + ":";
    for (int32_t i = 0; i <= high; ++i) text += " " + Text(a[i]);
    g_seen.push_back(text);
}
// Changes each element in place; through the VAR array the script then reads 7 * 10 = 70 and 65 *
// 10 = 650. For an empty array high is -1, so it reports "words 0" and the loop does nothing.
void Words(uint16_t* a, int32_t high) {
    g_seen.push_back("words " + std::to_string(high + 1));
    for (int32_t i = 0; i <= high; ++i) a[i] = uint16_t(a[i] * 10);
}
// t[1] is never assigned and reaches the routine as an empty string, printed as "[]".
void Texts(const QoString* a, int32_t high) {
    std::string text = "texts";
    for (int32_t i = 0; i <= high; ++i) text += " [" + std::string(a[i].ToView()) + "]";
    g_seen.push_back(text);
}
// Reports each element's type code; v[2] is never assigned and arrives as code 1.
void Variants(const TNativeVariant* a, int32_t high) {
    std::string text = "variants";
    for (int32_t i = 0; i <= high; ++i) text += " " + std::to_string(a[i].vt);
    g_seen.push_back(text);
}
// a[1] is cleared before it is overwritten so that whatever it held is released; the script then
// reads 42 back. v[0] holds an object, arrives as code 0 and keeps its value because the routine
// leaves it alone.
void VarVariants(TNativeVariant* a, int32_t high) {
    std::string text = "var variants";
    for (int32_t i = 0; i <= high; ++i) text += " " + std::to_string(a[i].vt);
    g_seen.push_back(text);
    vm::NativeVariantClear(a[1]);
    a[1].vt = vm::NvInteger;
    a[1].i32 = 42;
}
// A null element is printed as empty, as the unset p[1] is.
void PChars(const char* const* a, int32_t high) {
    std::string text = "pchars";
    for (int32_t i = 0; i <= high; ++i) text += std::string(" [") + (a[i] ? a[i] : "") + "]";
    g_seen.push_back(text);
}
// Reports each record as its kind code and value; Extended, Int64 and Variant are read through
// pointers.
void Consts(const TNativeVarRec* a, int32_t high) {
    std::string text = "consts";
    for (int32_t i = 0; i <= high; ++i) {
        const TNativeVarRec& e = a[i];
        text += " " + std::to_string(e.kind) + ":";
        switch (e.kind) {
        case vm::VrInteger: text += std::to_string(e.integer); break;
        case vm::VrChar: text += e.character; break;
        case vm::VrExtended: text += Text(*e.extended); break;
        case vm::VrAnsiString: text += QoString::ViewOf(e.string); break;
        case vm::VrInt64: text += std::to_string(*e.int64); break;
        case vm::VrVariant: text += std::to_string(e.variant->vt); break;
        case vm::VrWideString: text += std::to_string(vm::QoWideString::LengthOf(e.wideString)); break;
        default: text += "?"; break; // objects: their pointers differ from run to run
        }
    }
    g_seen.push_back(text);
}

TEST(NativeBridge, OpenArrays) {
    const std::vector<THostRoutine> routines = {
        {"procedure Extendeds(A: array of Extended);", "EXTENDEDS", Address(Extendeds)},
        {"procedure Words(var A: array of Word);", "WORDS", Address(Words)},
        {"procedure Texts(A: array of String);", "TEXTS", Address(Texts)},
        {"procedure Variants(A: array of Variant);", "VARIANTS", Address(Variants)},
        {"procedure Consts(A: array of const);", "CONSTS", Address(Consts)},
        {"procedure PChars(A: array of PChar);", "PCHARS", Address(PChars)},
        {"procedure VarVariants(var A: array of Variant);", "VARVARIANTS", Address(VarVariants)},
    };
    // Extended elements are 16 bytes apart; the VAR array of Word comes back changed.
    EXPECT_EQ(RunWithHost(R"(
        application OpenArrays;
        var
          e: array of Extended;
          w: array of Word;
          t: array of String;
          v: array of Variant;
          x: Int64;
          empty: array of Word;
          p: array of PChar;
          nothing: Variant;
          o: TObj;
          n: Longint;
        start
          SetArrayLength(e, 3);
          e[0] := 1.5;
          e[1] := 2.5;
          e[2] := -3;
          Extendeds(e);
          SetArrayLength(w, 2);
          w[0] := 7;
          w[1] := 65;
          Words(w);
          print(inttostr(w[0]) + ' ' + inttostr(w[1]));
          Words(empty);
          SetArrayLength(t, 2);
          t[0] := 'one';
          Texts(t);
          print(t[0]);
          SetArrayLength(v, 3);
          v[0] := 5;
          v[1] := 'text';
          Variants(v);
          x := 4294967296;
          // An element holding nothing is a Null variant of its own (code 1).
          Consts([5, 2.5, 'abc', x, nothing]);
          // PChar elements are the strings' own characters, neither counted nor released.
          SetArrayLength(p, 2);
          p[0] := 'first';
          PChars(p);
          PChars(p);
          print(p[0]);
          // An element without a native form reaches the routine empty and, left so, keeps its
          // value (vtResourcePointer = 12).
          SetArrayLength(v, 2);
          v[0] := o;
          v[1] := 1;
          VarVariants(v);
          n := v[1];
          print(inttostr(ord(VarGetType(v[0]))) + ' ' + inttostr(n));
        stop.)",
                          routines),
              (std::vector<std::string>{"70 650", "one", "first", "12 42", "seen: high 2: 1.5 2.5 -3", "seen: words 2",
                                        "seen: words 0", "seen: texts [one] []", "seen: variants 3 256 1",
                                        "seen: consts 0:5 3:2.5 11:abc 16:4294967296 13:1", "seen: pchars [first] []",
                                        "seen: pchars [first] []", "seen: var variants 0 3"}));
}

// ---- objects ----
struct TTestObject {
    // Ten static objects whose value equals their index, so a returned pointer shows which object
    // came back.
    int32_t value;
};
TTestObject g_objects[10] = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}};

// Resource handler of the test's objects: they are not owned, a copy shares the pointer.
bool ObjectHandler(int mode, vm::PQoVariant cell, vm::PQoVariant other) {
    // On a copy the other cell gets the same pointer; every other mode does nothing, and every
    // mode reports success.
    if (mode == vm::ResourceCopy) other->res = cell->res;
    return true;
}

// The test's own functions record: a cell's object is the pointer in its resource value.
class TTestFuncs final : public vm::TResourcePtrFuncs {
public:
    // resultInRegister tells the bridge whether an object result is the return value or written
    // through a hidden pointer; the test pairs false with MakeObjectHidden.
    explicit TTestFuncs(bool inRegister) { resultInRegister = inRegister; }
    // The bytes passed are the pointer value itself; refusing nil is what makes ObjValue(none)
    // fail with "Could not call proc".
    bool ResourcePtrToStr(vm::TQuorExec&, vm::PQoVariant cell, std::string& bytes) const override {
        if (!cell->res.data) return false; // no nil objects for host code
        bytes.assign(reinterpret_cast<const char*>(&cell->res.data), sizeof(void*));
        return true;
    }
    // Passes the address of the cell's data slot, so SwapObject writes straight into the script's
    // variable and o then holds object 9.
    bool VarResourcePtrToStr(vm::TQuorExec&, vm::PQoVariant cell, std::string& bytes) const override {
        void* at = &cell->res.data;
        bytes.assign(reinterpret_cast<const char*>(&at), sizeof at);
        return true;
    }
    // The returned pointer becomes the cell's object, with ObjectHandler to manage its copies.
    bool ResultToResourcePtr(vm::TQuorExec&, void* value, vm::PQoVariant result) const override {
        result->res.data = value;
        result->res.handler = ObjectHandler;
        return true;
    }
};

// Installs a functions record for one test and puts the one before it back.
class TInstalledFuncs {
public:
    // InstallResourcePtrFuncs returns the record installed before; the destructor puts it back, so
    // the last part of the test runs with no record installed.
    explicit TInstalledFuncs(const vm::TResourcePtrFuncs* funcs) : m_previous(vm::InstallResourcePtrFuncs(funcs)) {}
    ~TInstalledFuncs() { vm::InstallResourcePtrFuncs(m_previous); }
    TInstalledFuncs(const TInstalledFuncs&) = delete;
    TInstalledFuncs& operator=(const TInstalledFuncs&) = delete;

private:
    const vm::TResourcePtrFuncs* m_previous;
};

void* MakeObject(int32_t n) { return &g_objects[n]; }
void MakeObjectHidden(int32_t n, void** result) { *result = &g_objects[n]; }
int32_t ObjectValue(const TTestObject* object) {
    g_seen.push_back("value of " + std::to_string(object->value));
    return object->value;
}
void SwapObject(TTestObject** object) { *object = &g_objects[9]; }

// Expected: 5, then 9 after the swap, then Consts sees the object as kind 7; passing the nil
// object fails, and its message is printed before the seen lines.
TEST(NativeBridge, ObjectsCrossThroughTheInstalledFunctionsRecord) {
    const char* script = R"(
        application Objects;
        var
          o, none: TObj;
        start
          try
            o := MakeObj(5);
            print(inttostr(ObjValue(o)));
            SwapObj(o);
            print(inttostr(ObjValue(o)));
            Consts([o, 1]);
            ObjValue(none);
            print('nil passed');
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
        stop.)";
    auto routines = [](bool hidden) {
        return std::vector<THostRoutine>{
            {"function MakeObj(N: Longint): TObj;", "MAKEOBJ",
             hidden ? Address(MakeObjectHidden) : Address(MakeObject)},
            {"function ObjValue(O: TObj): Longint;", "OBJVALUE", Address(ObjectValue)},
            {"procedure SwapObj(var O: TObj);", "SWAPOBJ", Address(SwapObject)},
            {"procedure Consts(A: array of const);", "CONSTS", Address(Consts)},
        };
    };
    const std::vector<std::string> expected = {
        "5", "9", "Could not call proc", "seen: value of 5", "seen: value of 9", "seen: consts 7:? 0:1"};
    // Both ways of returning an object must give the same lines.
    for (const bool inRegister : {true, false}) {
        SCOPED_TRACE(inRegister ? "object results in a register" : "object results through a hidden pointer");
        const TTestFuncs funcs(inRegister);
        const TInstalledFuncs installed(&funcs);
        EXPECT_EQ(RunWithHost(script, routines(!inRegister)), expected);
    }
    // Without a functions record no object reaches host code, nor comes back from it.
    EXPECT_EQ(RunWithHost(script, routines(false)), std::vector<std::string>{"Could not call proc"});
    // An object inside an array of const needs the record too.
    EXPECT_EQ(RunWithHost(R"(
        application ObjectInConsts;
        var
          o: TObj;
        start
          try
            Consts([1, o]);
            print('called');
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
        stop.)",
                          routines(false)),
              std::vector<std::string>{"Could not call proc"});
}

// ---- failures ----
// A routine that sets a length no script array can have, without the memory for it.
void ClaimHugeLength(int32_t** a) { (reinterpret_cast<vm::TNativeArrayHeader*>(*a) - 1)->length = (1 << 26) + 1; }

// The routine sets the length in the header just before the elements to (1 << 26) + 1 = 67108865;
// the call fails, and the array keeps its length 2 and its value 7.
TEST(NativeBridge, ANativeArrayLengthBeyondScriptArraysFailsTheCall) {
    EXPECT_EQ(RunWithHost(R"(
        application HugeLength;
        var
          a: TInts;
        start
          SetArrayLength(a, 2);
          a[1] := 7;
          try
            Claim(a);
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
          print(inttostr(GetArrayLength(a)) + ' ' + inttostr(a[1]));
        stop.)",
                          {{"procedure Claim(var A: TInts);", "CLAIM", Address(ClaimHugeLength)}}),
              (std::vector<std::string>{"Could not call proc", "2 7"}));
}

// The VAR parameters are written before the throw, so the test shows that changes made before an
// exception still reach the script: it prints "5 changed".
void Throws(int32_t kind, int32_t* n, QoString* s) {
    *n = 5;
    *s = QoString(std::string("changed"));
    if (kind == 0) throw std::runtime_error("M");
    throw std::bad_alloc();
}

// A runtime_error's message becomes the exception's text ("M"), and bad_alloc becomes "Out Of
// Memory".
TEST(NativeBridge, ExceptionsOfHostRoutinesAreScriptErrors) {
    EXPECT_EQ(
        RunWithHost(R"(
        application Failures;
        var
          n: Longint;
          s: string;
        start
          n := 1;
          s := 'kept';
          try
            Throws(0, n, s);
            print('not here');
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
          print(inttostr(n) + ' ' + s);
          try
            Throws(1, n, s);
          except
            print(ExceptionToString(ExceptionType, ExceptionParam));
          stop;
        stop.)",
                    {{"procedure Throws(Kind: Longint; var N: Longint; var S: String);", "THROWS", Address(Throws)}}),
        (std::vector<std::string>{"M", "5 changed", "Out Of Memory"}));
}

} // namespace
} // namespace kelvory::scripts
