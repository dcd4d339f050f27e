// NativeImportTest.cpp — binding external procedures: the call cells found by the call flags,
// "dll:" import strings, and the libraries an executor loads and releases.
#include "CellFixture.h"

#include "vm/NativeImport.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <string>

namespace kelvory::vm::test {
namespace {

using namespace std::string_literals;

// Libraries the executor holds, newest first.
std::vector<std::string> Loaded(const TQuorExec& exec) {
    std::vector<std::string> names;
    int64_t cursor = std::numeric_limits<int64_t>::max();
    while (void* data = exec.FindProcResource2(DllFree, cursor)) names.push_back(static_cast<TLoadedDll*>(data)->name);
    return names;
}

std::string DllImport(const std::string& library, const std::string& function) {
    return "dll:" + library + '\0' + function + '\0' + '\0' + '\1';
}

TEST(DllImport, EachLibraryIsLoadedOncePerExecutorAndNameAndReleasedAtClear) {
    TQuorExec exec;
    struct Step {
        std::string importString;
        bool bound;
        std::vector<std::string> loaded; // afterwards, newest first
    };
    const Step steps[] = {
        {DllImport("kvform_lib", "kv_form_name"), true, {"kvform_lib"}},
        {DllImport("kvform_lib", "kv_form_name"), true, {"kvform_lib"}},
        // Names compare with their case: another resource, though the files are two as well.
        {DllImport("KVFORM_LIB", "kv_form_name"), true, {"KVFORM_LIB", "kvform_lib"}},
        // A missing function fails the binding; its library stays loaded.
        {DllImport("libm.so.6", "no_such_function"), false, {"libm.so.6", "KVFORM_LIB", "kvform_lib"}},
        {DllImport("no_such_library", "f"), false, {"libm.so.6", "KVFORM_LIB", "kvform_lib"}},
        {DllImport("libm.so.6", "cos"), true, {"libm.so.6", "KVFORM_LIB", "kvform_lib"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.importString.substr(4, step.importString.find('\0') - 4));
        TQoProcRec proc;
        proc.importString = step.importString;
        EXPECT_EQ(ProcessDllImport(exec, proc, nullptr), step.bound);
        EXPECT_EQ(proc.handler == DllProc, step.bound);
        EXPECT_EQ(proc.extra1 != 0, step.bound);
        EXPECT_EQ(Loaded(exec), step.loaded);
    }
    exec.Clear();
    EXPECT_TRUE(Loaded(exec).empty());
}

TEST(DllImport, MalformedImportStringsAreNotBound) {
    const std::string cases[] = {
        "dll:libm.so.6", // no separators at all
        "dll:libm.so.6"s + '\0' + "cos", // no end of the function name
        "dll:libm.so.6"s + '\0' + "cos" + '\0', // no convention, no result flag
        "dll:libm.so.6"s + '\0' + "cos" + '\0' + '\0',
        "dll:"s + '\0' + "cos" + '\0' + '\0' + '\1', // no library name
        "lib:libm.so.6"s + '\0' + "cos" + '\0' + '\0' + '\1',
    };
    for (const std::string& importString : cases) {
        TQuorExec exec;
        TQoProcRec proc;
        proc.importString = importString;
        EXPECT_FALSE(ProcessDllImport(exec, proc, nullptr)) << importString.size();
        EXPECT_EQ(proc.handler, nullptr);
        EXPECT_TRUE(Loaded(exec).empty());
    }
}

int32_t g_importCalls = 0;
int32_t CountedSubtract(int32_t a, int32_t* b) {
    ++g_importCalls;
    *b += 1;
    return a - *b;
}

class NativeFunctionCells : public CellFixture {
protected:
    PQoVariant Int(int32_t v) {
        PQoVariant c = exec.NewCell(tS32);
        if (!c) throw std::bad_alloc();
        c->s32 = v;
        m_cells.push_back(c);
        return c;
    }
};

// With the flags 1, 0, 1 (a result, a value and a VAR parameter) the result is the topmost cell,
// the first parameter below it and the VAR one lowest.
TEST_F(NativeFunctionCells, CallFlagsFindResultAndParametersOnTheStack) {
    RegisterNatikFunctionR(exec, reinterpret_cast<void*>(CountedSubtract), "SUB", 0);
    // The first registration of a name stays.
    RegisterNatikFunctionR(exec, nullptr, "SUB", 2);
    TQoProcRec proc;
    ASSERT_TRUE(exec.ImportProc("SUB", proc));
    proc.importString = "\1\0\1"s;
    PQoVariant variable = Int(4);
    // The stack's pointer cell to the VAR argument holds one count of it.
    PQoVariant reference = exec.NewCell(tPointer);
    ASSERT_NE(reference, nullptr);
    m_cells.push_back(reference);
    reference->target = variable;
    ++variable->refCount;
    PQoVariant value = Int(10);
    PQoVariant result = Int(0);
    PQoVariant below = Int(99);
    TCellList stack{below, reference, value, result};
    g_importCalls = 0;
    ASSERT_TRUE(NativeProc(exec, proc, exec.Globals(), stack));
    EXPECT_EQ(g_importCalls, 1);
    EXPECT_EQ(Show(variable), "5");
    EXPECT_EQ(Show(result), "5");
    EXPECT_FALSE(variable->HasVarMark());

    // Flags describing more cells than the stack holds: no call.
    TCellList shortStack{below, value};
    EXPECT_FALSE(NativeProc(exec, proc, exec.Globals(), shortStack));
    proc.importString.clear();
    EXPECT_FALSE(NativeProc(exec, proc, exec.Globals(), stack));
    EXPECT_EQ(g_importCalls, 1);
}

} // namespace
} // namespace kelvory::vm::test
