// ImageTest.cpp — byte-exact compiled program images and debug streams of small scripts.
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

std::string Header(uint32_t types, uint32_t procedures, uint32_t globals, uint32_t main) {
    return "Quor" + U32(19) + U32(types) + U32(procedures) + U32(globals) + U32(main) + U32(0);
}

// The 15 standard types that every program uses, in used type order (BOOLEAN is written as U8).
const std::string StandardTypes = B({9, 8, 7, 17, 10, 5, 6, 4, 3, 2, 19, 20, 18, 1, 1});

} // namespace

TEST(Image, EmptyProgram) {
    const CompileRun run = RunCompile("START STOP.");
    ASSERT_TRUE(run.ok);
    // header 28 + types 15 + one procedure entry 9: the code starts at 52.
    const std::string expected = Header(15, 1, 0, 0) + StandardTypes + B({0}) + U32(52) + U32(1) + B({9});
    EXPECT_EQ(run.image, expected);
    // One position record at STOP (offset 6), then the procedure names (the empty name of the
    // main procedure) and the empty global list.
    const std::string debug = B({4}) + U32(0) + U32(0) + U32(6) + B({0, 1, 0}) + B({1, 0});
    EXPECT_EQ(run.debug, debug);
}

TEST(Image, EmptyMainProcedureGetsAReturn) {
    const CompileRun run = RunCompile("STOP.", {true, false, false});
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.image, Header(15, 1, 0, 0) + StandardTypes + B({0}) + U32(52) + U32(1) + B({9}));
    EXPECT_EQ(run.debug, B({0, 1, 0, 1, 0}));
}

TEST(Image, PositionRecordsCanBeDeclined) {
    std::vector<uint32_t> asked;
    const CompileRun run = RunCompile("START STOP.", {}, [&](TQuorPascalCompiler& c) {
        c.OnWriteLine = [&](TQuorPascalCompiler&, uint32_t position) {
            asked.push_back(position);
            return false;
        };
    });
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(asked, std::vector<uint32_t>{6});
    EXPECT_EQ(run.debug, B({0, 1, 0, 1, 0}));
}

TEST(Image, OneGlobalWithItsHint) {
    const std::string text = "var X: Byte; START STOP.";
    const CompileRun run = RunCompile(text);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.messages, (std::vector<Msg>{{"[Hint] : Variable 'X' never used", 11}}));
    // header 28 + types 15 + procedure 9 + variable 5: the code starts at 57. BYTE is used type 14.
    EXPECT_EQ(run.image, Header(15, 1, 1, 0) + StandardTypes + B({0}) + U32(57) + U32(1) + U32(14) + B({0}) + B({9}));
    EXPECT_EQ(run.debug, B({4}) + U32(0) + U32(0) + U32(19) + B({0, 1, 0}) + B({1}) + "X" + B({1, 0}));
}

TEST(Image, ExportedProcedureAndParameterRecords) {
    const std::string text = "procedure P; export; start stop; START STOP.";
    const CompileRun run = RunCompile(text);
    ASSERT_TRUE(run.ok);
    // Entries: main (9 bytes) at 43, P (9 + name 5 + empty declaration 4 = 18) at 52; code at 70.
    const std::string expected = Header(15, 2, 0, 0) + StandardTypes + B({0}) + U32(70) + U32(1) + B({2}) + U32(71) +
                                 U32(1) + U32(1) + "P" + U32(0) + B({9}) + B({9});
    EXPECT_EQ(run.image, expected);
    // P's body: its parameter and local records (empty), its position record at its STOP; then
    // the main block's record, the procedure names ("" and "P") and the empty globals.
    const std::string debug = B({2}) + U32(1) + B({0}) + B({3}) + U32(1) + B({0}) + B({4}) + U32(1) + U32(0) +
                              U32(At(text, "stop")) + B({4}) + U32(0) + U32(0) + U32(At(text, "STOP")) + B({0, 1}) +
                              "P" + B({1, 0}) + B({1, 0});
    EXPECT_EQ(run.debug, debug);
}

TEST(Image, ExportedWithDeclarationAndDebugNames) {
    const std::string text = "function F(A: Byte; var S: String): Integer; var X, Y: Word; start stop; START STOP.";
    const CompileRun run = RunCompile(text, {}, [](TQuorPascalCompiler& c) {
        c.OnExportCheck = [](TQuorPascalCompiler&, TQuorInternalProcedure& proc, const std::string&) {
            if (proc.GetName() == "F") proc.exportMode = ExportMode::NameAndDeclaration;
            return true;
        };
    });
    ASSERT_TRUE(run.ok);
    // F's declaration in used type numbers: LONGINT 6, BYTE 14, STRING 4; exported without names.
    const std::string exportDecl = "6 @14 !4";
    // F: 9 + name 5 + declaration 4 + 8 = 26 bytes at 52; code at 78. F's code pushes its two
    // locals (WORD, used type 8) and returns.
    const std::string fCode = B({11}) + U32(8) + B({11}) + U32(8) + B({9});
    const std::string expected = Header(15, 2, 0, 0) + StandardTypes + B({0}) + U32(78) + U32(1) + B({2}) + U32(79) +
                                 U32(uint32_t(fCode.size())) + U32(1) + "F" + U32(8) + exportDecl + B({9}) + fCode;
    EXPECT_EQ(run.image, expected);
    const std::string debug = B({2}) + U32(1) + "RESULT" + B({1}) + "A" + B({1}) + "S" + B({1, 0}) + B({3}) + U32(1) +
                              "X" + B({1}) + "Y" + B({1, 0}) + B({4}) + U32(1) + U32(10) + U32(At(text, "stop")) +
                              B({4}) + U32(0) + U32(0) + U32(At(text, "STOP")) + B({0, 1}) + "F" + B({1, 0}) +
                              B({1, 0});
    EXPECT_EQ(run.debug, debug);
}

TEST(Image, ExternalProcedureEntries) {
    struct Row {
        const char* name;
        std::string importString;
        bool writeName;
        std::string entry;
    };
    const Row rows[] = {
        {"with an import string and its name", "dll:x", true, B({3, 4}) + "BEEP" + U32(5) + "dll:x"},
        {"with an import string, no name", "dll:x", false, B({3, 0}) + U32(5) + "dll:x"},
        {"bound by name", "", true, B({1, 4}) + "BEEP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CompileRun run = RunCompile("procedure Beep; external 'x'; START STOP.", {}, [&](TQuorPascalCompiler& c) {
            c.OnExternalProc = [&](TQuorPascalCompiler&, const std::string& name, const std::string& declaration,
                                   const std::string&) {
                auto proc = std::make_unique<TQuorRegProc>();
                proc->SetName(name);
                proc->declaration = declaration;
                proc->importString = row.importString;
                proc->writeName = row.writeName;
                return proc;
            };
        });
        ASSERT_TRUE(run.ok);
        const auto codeOffset = uint32_t(28 + 15 + 9 + row.entry.size());
        EXPECT_EQ(run.image,
                  Header(15, 2, 0, 0) + StandardTypes + B({0}) + U32(codeOffset) + U32(1) + row.entry + B({9}));
        // The external procedure is listed under its registered name.
        EXPECT_EQ(run.debug.substr(13), B({0, 1}) + "BEEP" + B({1, 0}) + B({1, 0}));
    }
}

TEST(Image, HostTypesAndVariables) {
    const CompileRun run = RunCompile("START STOP.", {}, [](TQuorPascalCompiler& c) {
        c.OnUses = [](TQuorPascalCompiler& compiler, const std::string&) {
            TQuorType* named = compiler.AddType("TFoo", kelvory::TBaseType::U32);
            named->exportName = true;
            TQuorVar* v = compiler.AddUsedVariableN("V", "TFoo");
            compiler.SetVarExportName(v, "Vee");
            compiler.AddType("TEmpty", kelvory::TBaseType::Record);
            compiler.AddUsedVariableN("E", "TEmpty");
            TQuorExternalProcedure* external = nullptr;
            // Declared before the main procedure exists, so it takes number 0.
            EXPECT_EQ(compiler.AddUsedFunction2(external), 0);
            external->regProc->SetName("HOSTPROC");
            return true;
        };
    });
    ASSERT_TRUE(run.ok);
    // Types 15 "TFOO" (U32 + 128, name) and 16 (empty record: no cells).
    const std::string types = StandardTypes + B({5 + 128}) + U32(4) + "TFOO" + B({11}) + U32(0);
    const std::string procs = B({1, 8}) + "HOSTPROC" + B({0}) + U32(0) + U32(1);
    const std::string vars = U32(15) + B({1}) + U32(3) + "Vee" + U32(16) + B({0});
    const auto codeOffset = uint32_t(28 + types.size() + procs.size() + vars.size());
    EXPECT_EQ(run.image,
              Header(17, 2, 2, 1) + types + B({1, 8}) + "HOSTPROC" + B({0}) + U32(codeOffset) + U32(1) + vars + B({9}));
}

TEST(Image, RecordsArraysAndEnumerations) {
    std::string values256, values257;
    for (int i = 0; i < 257; ++i) {
        if (i < 256) values256 += (i ? ", A" : "A") + std::to_string(i);
        values257 += (i ? ", B" : "B") + std::to_string(i);
    }
    const std::string text = "type R = record A: Byte; B: record X, Y: Longint; stop; C: String; stop;"
                             " E1 = (" +
                             values256 + "); E2 = (" + values257 +
                             ");"
                             " var V: R; L: array of Integer; M: E1; N: E2; START STOP.";
    const CompileRun run = RunCompile(text);
    ASSERT_TRUE(run.ok) << (run.messages.empty() ? "" : run.messages[0].text);
    // 15 inner record (2 x LONGINT), 16 R flattened (BYTE, LONGINT, LONGINT, STRING), 17 array of
    // LONGINT, 18 E1 (highest ordinal 255: U8), 19 E2 (highest ordinal 256: U16).
    const std::string types = StandardTypes + B({11}) + U32(2) + U32(6) + U32(6) + B({11}) + U32(4) + U32(14) + U32(6) +
                              U32(6) + U32(4) + B({12}) + U32(6) + B({1}) + B({3});
    EXPECT_EQ(run.image.substr(0, 28 + types.size()), Header(20, 1, 4, 0) + types);
}
