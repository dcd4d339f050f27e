// LoaderTest.cpp — program image loading: every refusal with its error code, and what loads.
#include "ImageBuilder.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kelvory::vm {
namespace {

using test::Code;
using test::ImageBuilder;
using test::PutU32;

bool NoOp(TQuorExec&, TQoProcRec&, TCellList&, TCellList&) { return true; }

// Builds the fixed image header as seven little-endian words: magic, build, type count, procedure
// count, variable count, main procedure number, then a zero word. That makes 7 × 4 = 28 bytes,
// which is why the first refusal case cuts it to 27. The default build 19 is the top of the range
// the loader accepts.
std::string Header(uint32_t types, uint32_t procs, uint32_t vars, uint32_t main, uint32_t build = 19) {
    std::string h;
    PutU32(h, ImageMagic);
    PutU32(h, build);
    PutU32(h, types);
    PutU32(h, procs);
    PutU32(h, vars);
    PutU32(h, main);
    // The seventh word is always written as zero; it only completes the 28-byte header.
    PutU32(h, 0);
    return h;
}

// [v] as the image stores it: four bytes, least significant first.
std::string Le32(uint32_t v) {
    std::string s;
    PutU32(s, v);
    return s;
}

// A procedure entry with a given code offset and length, followed by a one-byte code block.
std::string ScriptProcImage(uint32_t offset, uint32_t length) {
    // Layout: the header fills bytes 0..27, the flags byte is at 28, the offset at 29..32, the
    // length at 33..36 and the single code byte at 37, so the image is 38 bytes long. Offset 37
    // with length 1 would fit exactly. The refusal cases move just past that: length 0 at 37,
    // offset 38, length 2 at 37, and 0x10 + 0xFFFFFFF8, which wraps to 8 in 32 bits.
    std::string img = Header(0, 1, 0, 0);
    // Flags byte 0 marks a script procedure, one that carries a code offset and length instead of
    // an external name.
    img.push_back(0);
    img += Le32(offset) + Le32(length);
    img.push_back(9);
    return img;
}

// One refusal case: its test name, a factory for the image bytes, the error code LoadData must
// record, and the expected error parameter, which is empty unless given.
struct LoadCase {
    const char* name;
    // A function rather than a string, so each image is built when the test runs and helpers such
    // as ImageBuilder stay out of static initialisation.
    std::function<std::string()> image;
    uint8_t code;
    std::string param = {};
};

// Every entry must make LoadData fail; the cases run in the order the loader meets the sections:
// header, types, procedures, variables, then the main procedure number.
const LoadCase LoadCases[] = {
    {"header shorter than 28 bytes", [] { return Header(0, 0, 0, NoProcedure).substr(0, 27); }, erInvalidHeader},
    {"wrong magic",
     [] {
         std::string h = Header(0, 0, 0, NoProcedure);
         // Only the first magic byte is changed; the rest of the header stays valid, so the magic
         // check alone refuses it.
         h[0] = 'X';
         return h;
     },
     erInvalidHeader},
    {"build 11", [] { return Header(0, 0, 0, NoProcedure, 11); }, erInvalidHeader},
    {"build 20", [] { return Header(0, 0, 0, NoProcedure, 20); }, erInvalidHeader},
    {"type section missing", [] { return Header(1, 0, 0, NoProcedure); }, erUnexpectedEof},
    {"huge type count without bytes", [] { return Header(0xFFFFFFFF, 0, 0, NoProcedure) + "\x06"; }, erUnexpectedEof},
    {"type code 0", [] { return Header(1, 0, 0, NoProcedure) + std::string(1, '\0'); }, erInvalidType},
    {"type code 22", [] { return Header(1, 0, 0, NoProcedure) + "\x16"; }, erInvalidType},
    {"record without field count", [] { return Header(1, 0, 0, NoProcedure) + "\x0B"; }, erUnexpectedEof},
    {"record with field count 0", [] { return Header(1, 0, 0, NoProcedure) + "\x0B" + Le32(0); }, erUnexpectedEof},
    {"record with missing field types", [] { return Header(2, 0, 0, NoProcedure) + "\x06\x0B" + Le32(3) + Le32(0); },
     erUnexpectedEof},
    {"record field names a later type",
     [] { return Header(2, 0, 0, NoProcedure) + "\x0B" + Le32(1) + Le32(1) + "\x06"; }, erInvalidType},
    {"array without element type", [] { return Header(1, 0, 0, NoProcedure) + "\x0C"; }, erUnexpectedEof},
    {"array element type = types loaded so far", [] { return Header(2, 0, 0, NoProcedure) + "\x06\x0C" + Le32(1); },
     ErTypeMismatch},
    {"array element type -1", [] { return Header(1, 0, 0, NoProcedure) + "\x0C" + Le32(0xFFFFFFFF); }, ErTypeMismatch},
    {"type name without length", [] { return Header(1, 0, 0, NoProcedure) + "\x86"; }, erUnexpectedEof},
    {"type name longer than 0x40000000", [] { return Header(1, 0, 0, NoProcedure) + "\x86" + Le32(0x40000001); },
     erInvalidType},
    {"type name cut off", [] { return Header(1, 0, 0, NoProcedure) + "\x86" + Le32(5) + "AB"; }, erUnexpectedEof},
    {"procedure flags missing", [] { return Header(0, 1, 0, 0); }, erUnexpectedEof},
    {"script procedure without code length", [] { return Header(0, 1, 0, 0) + std::string(1, '\0') + Le32(28); },
     erUnexpectedEof},
    {"code length 0", [] { return ScriptProcImage(37, 0); }, erUnexpectedEof},
    {"code offset at the image end", [] { return ScriptProcImage(38, 1); }, erUnexpectedEof},
    {"code passes the image end", [] { return ScriptProcImage(37, 2); }, erUnexpectedEof},
    {"offset + length wraps around 32 bits", [] { return ScriptProcImage(0x10, 0xFFFFFFF8); }, erUnexpectedEof},
    {"export name longer than 0x40000000",
     [] { return Header(0, 1, 0, 0) + "\x02" + Le32(41) + Le32(1) + Le32(0x40000001) + "\x09"; }, erUnexpectedEof},
    {"external name cut off", [] { return Header(0, 1, 0, NoProcedure) + "\x01\x05PR"; }, erUnexpectedEof},
    {"import string longer than the rest",
     [] { return Header(0, 1, 0, NoProcedure) + "\x03" + std::string(1, '\0') + Le32(10) + "dll:"; }, erUnexpectedEof},
    {"external procedure nothing binds",
     [] {
         // The test registers only PRINT2 and PRINT_, so an external named PRINT finds no handler
         // and its name becomes the error parameter.
         ImageBuilder b;
         b.External("PRINT");
         return b.Build(NoProcedure);
     },
     erCannotImport, "PRINT"},
    {"registered name compared exactly",
     [] {
         // "Print" differs from the registered names by case as well as by length, so exact
         // comparison finds nothing.
         ImageBuilder b;
         b.External("Print");
         return b.Build(NoProcedure);
     },
     erCannotImport, "Print"},
    {"nameless import names its import string",
     [] {
         // With an empty name the error parameter falls back to the import string.
         ImageBuilder b;
         b.External("", "dll:user32", true);
         return b.Build(NoProcedure);
     },
     erCannotImport, "dll:user32"},
    {"variable entry cut off", [] { return Header(1, 0, 1, NoProcedure) + "\x06" + Le32(0); }, erUnexpectedEof},
    {"variable type not below the type count",
     [] { return Header(1, 0, 1, NoProcedure) + "\x06" + Le32(1) + std::string(1, '\0'); }, erInvalidType},
    {"exported variable name cut off",
     [] { return Header(1, 0, 1, NoProcedure) + "\x06" + Le32(0) + "\x01" + Le32(9) + "AB"; }, erUnexpectedEof},
    {"main procedure number = procedure count",
     [] {
         // One procedure gives the valid numbers 0 only; main number 1 equals the count and is
         // refused.
         ImageBuilder b;
         b.Proc(Code().Ret());
         return b.Build(1);
     },
     erNoMainProc},
};

class LoadRefusal : public testing::TestWithParam<LoadCase> {};

// After any refusal the executor must be back to its empty state: NotLoaded, no types, procedures
// or globals, and no cells left in the pool. A partly read image must not leak into it.
TEST_P(LoadRefusal, RecordsItsCodeAndLeavesNothingLoaded) {
    const LoadCase& c = GetParam();
    TQuorExec exec;
    // Both registered names share the prefix PRINT, so a prefix or case-insensitive lookup would
    // wrongly bind PRINT or Print.
    exec.RegisterFunctionName("PRINT2", NoOp, 0, 0);
    exec.RegisterFunctionName("PRINT_", NoOp, 0, 0);
    EXPECT_FALSE(exec.LoadData(c.image()));
    // The error text is printed only when the code differs, to show which refusal happened
    // instead.
    EXPECT_EQ(exec.ExceptionCode(), c.code) << TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam());
    EXPECT_EQ(exec.ExceptionParam(), c.param);
    EXPECT_EQ(exec.Status(), TExecStatus::NotLoaded);
    EXPECT_EQ(exec.TypeCount(), 0u);
    EXPECT_EQ(exec.ProcCount(), 0u);
    EXPECT_TRUE(exec.Globals().empty());
    EXPECT_EQ(exec.Pool().UsedCells(), 0u);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_';
// "build 11" becomes build_11.
INSTANTIATE_TEST_SUITE_P(Loader, LoadRefusal, testing::ValuesIn(LoadCases),
                         [](const testing::TestParamInfo<LoadCase>& p) {
                             std::string n;
                             for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
                             return n;
                         });

// 12 and 19 are the two ends of the accepted build range; 11 and 20 are refused in the table. With
// no main procedure, RunScript returns false and leaves the status at Loaded.
TEST(Loader, AcceptsBuildsTwelveToNineteenAndNoMainProcedure) {
    for (uint32_t build : {12u, 19u}) {
        TQuorExec exec;
        EXPECT_TRUE(exec.LoadData(Header(0, 0, 0, NoProcedure, build))) << build;
        EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
        EXPECT_EQ(exec.MainProcNo(), NoProcedure);
        EXPECT_FALSE(exec.RunScript()); // nothing to run
        EXPECT_EQ(exec.Status(), TExecStatus::Loaded);
    }
}

// The outer record {rec, s32} with rec = {s32, str} flattens to three fields s32, str, s32, so
// field 1 is the String. Procedure 0 is the script procedure and procedure 1 is PRINT, bound with
// the extras 7 and 8. Globals 0..3 exist, so number 4 is null. Names match exactly, so Memo1 gives
// -1.
TEST(Loader, LoadsTypesProceduresAndExportedGlobals) {
    ImageBuilder b;
    const uint32_t s32 = b.Type(TBaseType::S32);
    const uint32_t str = b.Type(TBaseType::String);
    const uint32_t rec = b.RecordType({s32, str});
    const uint32_t outer = b.RecordType({rec, s32}); // a record field of record type is flattened
    const uint32_t arr = b.ArrayType(s32);
    const uint32_t named = b.Type(TBaseType::ResourcePointer, "TBUTTON");
    b.Proc(Code().Ret());
    b.External("PRINT");
    b.Global(s32, "MEMO1");
    b.Global(outer);
    b.Global(arr);
    b.Global(named);
    TQuorExec exec;
    exec.RegisterFunctionName("PRINT", NoOp, 7, 8);
    ASSERT_TRUE(exec.LoadData(b.Build(0))) << TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam());
    EXPECT_EQ(exec.TypeCount(), 6u);
    const TQoTypeRec* outerType = exec.GetTypeNo(outer);
    const TQoTypeRec* namedType = exec.GetTypeNo(named);
    const TQoProcRec* print = exec.GetProcNo(1);
    ASSERT_TRUE(outerType && namedType && print);
    ASSERT_EQ(outerType->fields.size(), 3u);
    EXPECT_EQ(outerType->fields[1]->base, TBaseType::String);
    EXPECT_EQ(namedType->exportName, "TBUTTON");
    EXPECT_EQ(print->extra1, 7u);
    EXPECT_EQ(print->extra2, 8u);
    EXPECT_TRUE(print->handler == &NoOp);
    EXPECT_EQ(exec.GetVar("MEMO1"), 0);
    EXPECT_EQ(exec.GetVar("Memo1"), -1);
    const PQoVariant record = exec.GetVarNo(1);
    ASSERT_TRUE(record);
    EXPECT_EQ(ElementCount(record), 3u);
    EXPECT_EQ(exec.GetVarNo(4), nullptr);
    // FindType searches from the start number given and writes the number of the type it found
    // into index.
    uint32_t index = 0;
    EXPECT_EQ(exec.FindType(0, TBaseType::Array, index), exec.GetTypeNo(arr));
    EXPECT_EQ(index, arr);
    // No Variant type was added, so the search finds nothing.
    EXPECT_EQ(exec.FindType2(TBaseType::Variant), nullptr);
}

// An import handler that binds the procedure to NoOp and stores its tag in extra1, so a test can
// tell which registration bound it.
bool Accept(TQuorExec&, TQoProcRec& proc, void* tag) {
    proc.handler = NoOp;
    proc.extra1 = reinterpret_cast<uintptr_t>(tag);
    return true;
}
// Declining leaves the procedure unbound, so the next matching handler is asked.
bool Decline(TQuorExec&, TQoProcRec&, void*) { return false; }

// The key "" matches both the prefixed "class:..." string and "nocolon", which has no colon at
// all. The "dll" handler matches neither string, so it is never asked and never declines.
TEST(Loader, SpecialImportWithoutNameMatchesEveryImportString) {
    ImageBuilder b;
    b.External("", "class:TBUTTON|CLICK", true);
    b.External("", "nocolon", true);
    TQuorExec exec;
    int any = 3;
    exec.AddSpecialProcImport("dll", Decline, nullptr);
    exec.AddSpecialProcImport("", Accept, &any);
    ASSERT_TRUE(exec.LoadData(b.Build(NoProcedure)));
    for (uint32_t p : {0u, 1u}) {
        const TQoProcRec* proc = exec.GetProcNo(p);
        ASSERT_TRUE(proc);
        EXPECT_EQ(proc->extra1, reinterpret_cast<uintptr_t>(&any));
    }
}

// The import string holds an embedded NUL, so it is built with its explicit length of 10. In the
// first block "dll" is newer than "" and binds first. "class" is newest but its key does not
// match.
TEST(Loader, SpecialImportsAreAskedNewestFirst) {
    ImageBuilder b;
    b.External("", std::string("dll:lib\0fn", 10), true);
    int first = 1, second = 2;
    {
        TQuorExec exec;
        exec.AddSpecialProcImport("", Accept, &first); // matches every import string
        exec.AddSpecialProcImport("dll", Accept, &second);
        exec.AddSpecialProcImport("class", Accept, nullptr); // another key never matches
        ASSERT_TRUE(exec.LoadData(b.Build(NoProcedure)));
        EXPECT_EQ(exec.GetProcNo(0)->extra1, reinterpret_cast<uintptr_t>(&second));
    }
    {
        // The newest "dll" replaces the older one; it declines, so the catch-all binds.
        TQuorExec exec;
        exec.AddSpecialProcImport("", Accept, &first);
        exec.AddSpecialProcImport("dll", Accept, &second);
        exec.AddSpecialProcImport("dll", Decline, nullptr);
        ASSERT_TRUE(exec.LoadData(b.Build(NoProcedure)));
        EXPECT_EQ(exec.GetProcNo(0)->extra1, reinterpret_cast<uintptr_t>(&first));
    }
}

// A second registration under "dll" drops the first, so the Accept handler tagged &first is gone.
TEST(Loader, ASpecialImportRegisteredAgainReplacesTheOldEntry) {
    ImageBuilder b;
    b.External("", std::string("dll:lib\0fn", 10), true);
    int first = 1, second = 2;
    TQuorExec exec;
    exec.AddSpecialProcImport("dll", Accept, &first);
    exec.AddSpecialProcImport("dll", Decline, &second);
    // Only the newer entry is left: it declines and nothing else is asked.
    EXPECT_FALSE(exec.LoadData(b.Build(NoProcedure)));
    EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
}

bool ThrowingImport(TQuorExec&, TQoProcRec&, void*) { throw std::runtime_error("library broken"); }

// A handler's std::exception becomes erCustomError with its what() text, and the load is unwound
// to NotLoaded.
TEST(Loader, ExceptionFromAnImportHandlerFailsTheLoad) {
    ImageBuilder b;
    b.External("", "dll:lib", true);
    TQuorExec exec;
    exec.AddSpecialProcImport("dll", ThrowingImport, nullptr);
    EXPECT_FALSE(exec.LoadData(b.Build(NoProcedure)));
    EXPECT_EQ(exec.ExceptionCode(), erCustomError);
    EXPECT_EQ(exec.ExceptionParam(), "library broken");
    EXPECT_EQ(exec.Status(), TExecStatus::NotLoaded);
}

// Re-registering a name returns nullptr and keeps the first entry, so extra1 stays 1.
TEST(Loader, RegistryKeepsTheFirstOfTwoNames) {
    TQuorExec exec;
    EXPECT_NE(exec.RegisterFunctionName("PRINT", NoOp, 1, 0), nullptr);
    EXPECT_EQ(exec.RegisterFunctionName("PRINT", NoOp, 2, 0), nullptr);
    ImageBuilder b;
    b.External("PRINT");
    ASSERT_TRUE(exec.LoadData(b.Build(NoProcedure)));
    const TQoProcRec* proc = exec.GetProcNo(0);
    ASSERT_TRUE(proc);
    EXPECT_EQ(proc->extra1, 1u);
    // Registrations outlive Clear and LoadData.
    exec.Clear();
    EXPECT_TRUE(exec.LoadData(b.Build(NoProcedure)));
    // Only ClearFunctionList drops registrations, after which PRINT can no longer be imported.
    exec.ClearFunctionList();
    EXPECT_FALSE(exec.LoadData(b.Build(NoProcedure)));
    EXPECT_EQ(exec.ExceptionCode(), erCannotImport);
}

// Sum of the values handed to CountRelease, so one number shows which resources were released.
int s_released = 0;
void CountRelease(TQuorExec&, void* data) { s_released += *static_cast<int*>(data); }

// The cursor is the index to search downward from. 1000, past the end, still starts at the newest
// entry c (index 2) and becomes 1. Entry b has no release function, so it does not match, and a at
// 0 is found with the cursor then -1. Clear releases a and c, 1 + 100 = 101, and skips b. A second
// Clear adds nothing, so the list was emptied.
TEST(Loader, ResourcesAreFoundNewestFirstAndReleasedOnClear) {
    TQuorExec exec;
    int a = 1, b = 10, c = 100;
    exec.AddResource(CountRelease, &a);
    exec.AddResource(nullptr, &b);
    exec.AddResource(CountRelease, &c);
    int64_t cursor = 1000;
    EXPECT_EQ(exec.FindProcResource2(CountRelease, cursor), &c);
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(exec.FindProcResource2(CountRelease, cursor), &a);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(exec.FindProcResource2(CountRelease, cursor), nullptr);
    EXPECT_EQ(cursor, -1);
    s_released = 0;
    const uint32_t generation = exec.Generation();
    exec.Clear();
    EXPECT_EQ(s_released, 101);
    EXPECT_NE(exec.Generation(), generation);
    exec.Clear();
    EXPECT_EQ(s_released, 101);
}

TEST(Errors, TextsFollowTheCodeTable) {
    // The parameter is cut at its embedded NUL, so only "dll:user32" appears in the text.
    EXPECT_EQ(TQoErrorToString(erCannotImport, std::string("dll:user32\0MessageBoxA", 22)), "Cannot Import dll:user32");
    EXPECT_EQ(TQoErrorToString(erException, "boom"), "Exception: boom");
    EXPECT_EQ(TQoErrorToString(erCustomError, "mine"), "mine");
    EXPECT_EQ(TQoErrorToString(24, "x"), "Unknown error");
    EXPECT_EQ(TQoErrorToString(128 + 5, ""), "Invalid Opcode");
    EXPECT_EQ(TQoErrorToString(ErNoError, ""), "No Error");
    EXPECT_EQ(TQoErrorToString(erOutofRecordRange, ""), "Out of Record Fields Range");
    EXPECT_EQ(TQoErrorToString(ErDivideByZero, ""), "divide by Zero");
    // The literal is split so that \x01 ends there; written as "ab\x01cd" the escape would swallow
    // cd. SafeStr stops at the byte 0x01, leaving "ab".
    EXPECT_EQ(SafeStr("ab\x01"
                      "cd"),
              "ab");
    EXPECT_EQ(ErrorName(erCustomError), "erCustomError");
}

} // namespace
} // namespace kelvory::vm
