// DeclarationsTest.cpp — CONST, TYPE, VAR and LABEL sections and procedure declarations, end to end.
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// One script of the table with what it should produce. ok defaults to false, so cases meant to
// fail state only their messages. options matters only for the unit cases.
struct DeclCase {
    const char* name;
    std::string text;
    // Expected messages: text, then the marker whose [nth] occurrence in the script is the position.
    struct Expected {
        // Compared exactly, including the severity prefix and any empty text after it.
        std::string message;
        // Located with At. The search is case-sensitive and also matches inside longer words such
        // as START, which is why many cases pass nth.
        std::string marker;
        int nth = 1;
    };
    // The run's messages are compared as a whole vector, so order and count both matter.
    std::vector<Expected> messages;
    bool ok = false;
    // The unit cases pass {false, false, true}, which sets allowUnit only.
    CompileOptions options = {};
};

} // namespace

// Positions come from markers. In 'var A, B: Integer; var A: Byte;' the second 'A' is the
// redeclaration, at offset 23. Unused-variable hints point at the semicolon that ends their
// declaration group: A and B share the first ';', C gets the second and D the third. A local's
// hint is listed before the global's. With no external handler installed, an error with empty text
// is placed at the next token.
TEST(Declarations, Table) {
    const DeclCase cases[] = {
        {"forward then definition",
         "procedure P(A: Integer); forward; procedure P(A: Integer); start stop; START STOP.",
         {},
         true},
        {"forward with other parameter names",
         "procedure P(A: Integer); forward; procedure P(B: Integer); start stop; START STOP.",
         {{"[Error] : Forward Parameter Mismatch", "start"}}},
        {"forward with another result",
         "function F: Integer; forward; function F: Byte; start stop; START STOP.",
         {{"[Error] : Forward Parameter Mismatch", "start"}}},
        {"forward twice",
         "procedure P; forward; procedure P; forward; START STOP.",
         {{"[Error] : 'BEGIN' expected", "forward", 2}}},
        {"forward never defined", "procedure P; forward; START STOP.", {{"[Error] : Unsatisfied Forward P", "P"}}},
        {"forward needs a semicolon",
         "procedure P; forward START STOP.",
         {{"[Error] : Semicolon (';') expected", "START"}}},
        {"forward then external",
         "procedure P; forward; procedure P; external 'x';",
         {{"[Error] : 'BEGIN' expected", "external"}}},
        {"function result never used",
         "function F: Integer; start stop; START STOP.",
         {{"[Hint] : Variable 'RESULT' never used", "F"}},
         true},
        {"duplicate global",
         "var A, B: Integer; var A: Byte; START STOP.",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"duplicate global in one group, as written",
         "var Ab, aB: Integer;",
         {{"[Error] : Duplicate identifier 'aB'", "aB"}}},
        {"global named like a type", "var Integer: Byte;", {{"[Error] : Duplicate identifier 'Integer'", "Integer"}}},
        {"global named like a constant", "var True: Byte;", {{"[Error] : Duplicate identifier 'True'", "True"}}},
        {"global named RESULT", "var Result: Byte;", {{"[Error] : Duplicate identifier 'Result'", "Result"}}},
        {"global named like a procedure",
         "procedure P; start stop; var P: Byte;",
         {{"[Error] : Duplicate identifier 'P'", "P", 2}}},
        {"variable name not an identifier", "var A, 5: Integer;", {{"[Error] : Identifier expected", "5"}}},
        {"variable without colon", "var A Integer;", {{"[Error] : colon (':') expected", "Integer"}}},
        {"variable without semicolon", "var A: Integer START STOP.", {{"[Error] : Semicolon (';') expected", "START"}}},
        {"variable of unknown type", "var A: Foo;", {{"[Error] : Unknown type 'Foo'", "Foo"}}},
        {"several groups and sections",
         "var A, B: Integer; C: String; var D: Byte; START STOP.",
         {{"[Hint] : Variable 'A' never used", ";"},
          {"[Hint] : Variable 'B' never used", ";"},
          {"[Hint] : Variable 'C' never used", ";", 2},
          {"[Hint] : Variable 'D' never used", ";", 3}},
         true},
        {"duplicate parameters",
         "procedure P(A, A: Integer); start stop; START STOP.",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"parameter in another group",
         "procedure P(A: Integer; var A: Byte); start stop;",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"parameter named like its procedure",
         "procedure P(P: Integer); start stop;",
         {{"[Error] : Duplicate identifier 'P'", "P", 2}}},
        {"parameter named RESULT",
         "function F(Result: Integer): Byte; start stop;",
         {{"[Error] : Duplicate identifier 'Result'", "Result"}}},
        {"parameter named like a global",
         "var G: Byte; procedure P(G: Integer); start stop;",
         {{"[Error] : Duplicate identifier 'G'", "G", 2}}},
        {"CONST parameters are not accepted in scripts",
         "procedure P(const A: Integer); start stop;",
         {{"[Error] : Identifier expected", "const"}}},
        {"parameter without colon",
         "procedure P(A Integer); start stop;",
         {{"[Error] : colon (':') expected", "Integer"}}},
        {"parameter list without close",
         "procedure P(A: Integer start stop;",
         {{"[Error] : Semicolon (';') expected", "start"}}},
        {"header without semicolon", "procedure P start stop;", {{"[Error] : Semicolon (';') expected", "start"}}},
        {"function without result type",
         "function F(A: Integer) Integer; start stop;",
         {{"[Error] : colon (':') expected", "Integer", 2}}},
        {"procedure name missing", "procedure (A: Integer);", {{"[Error] : Identifier expected", "("}}},
        {"procedure named like a global",
         "var P: Byte; procedure P; start stop;",
         {{"[Error] : Duplicate identifier 'P'", "P", 2}}},
        {"body must start with START", "procedure P; begin end;", {{"[Error] : 'BEGIN' expected", "begin"}}},
        {"body ends with STOP semicolon",
         "procedure P; start stop START STOP.",
         {{"[Error] : Semicolon (';') expected", "START"}}},
        {"empty parameter list", "procedure P(); start stop; START STOP.", {}, true},
        {"local named like a parameter",
         "procedure P(A: Integer); var A: Byte; start stop; START STOP.",
         {{"[Hint] : Variable 'A' never used", ";", 2}},
         true},
        {"local named like a global",
         "var G: Byte; procedure P; var G: Integer; start stop; START STOP.",
         {{"[Hint] : Variable 'G' never used", ";", 3}, {"[Hint] : Variable 'G' never used", ";"}},
         true},
        {"duplicate local",
         "procedure P; var A: Byte; A: Integer; start stop;",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"exported procedure", "procedure P; export; start stop; START STOP.", {}, true},
        {"export needs a semicolon",
         "procedure P; export start stop;",
         {{"[Error] : Semicolon (';') expected", "start"}}},
        {"external without handler", "procedure P; external 'lib'; START STOP.", {{"[Error] : ", "START"}}},
        {"external needs a string", "procedure P; external lib;", {{"[Error] : String Expected", "lib"}}},
        {"external needs a semicolon",
         "procedure P; external 'lib' START",
         {{"[Error] : Semicolon (';') expected", "START"}}},
        {"label never set", "label L; start stop.", {{"[Error] : Label 'L' not set", "."}}},
        {"label never set in a procedure",
         "procedure P; label L; start stop; START STOP.",
         {{"[Error] : Label 'L' not set", "START"}}},
        {"labels need a separator", "label L1, L2 L3;", {{"[Error] : comma (',') expected", "L3"}}},
        {"label named RESULT", "label Result;", {{"[Error] : Duplicate identifier ''", "Result"}}},
        {"label named like a global", "var X: Byte; label X;", {{"[Error] : Duplicate identifier ''", "X", 2}}},
        {"label twice", "label L, L;", {{"[Error] : Duplicate identifier ''", "L", 2}}},
        {"label named like a parameter",
         "procedure P(A: Byte); label A; start stop;",
         {{"[Error] : Duplicate identifier ''", "A", 2}}},
        {"label named like a local",
         "procedure P; var A: Byte; label A; start stop;",
         {{"[Error] : Duplicate identifier ''", "A", 2}}},
        {"enumeration type",
         "type T = (A, B); var X: T; START STOP.",
         {{"[Hint] : Variable 'X' never used", ";", 2}},
         true},
        {"enumeration value in use", "var A: Byte; type T = (A, B);", {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"enumeration not closed", "type T = (A, B;", {{"[Error] : Close round expected", ";"}}},
        {"enumeration value not an identifier", "type T = (A, 1);", {{"[Error] : Identifier expected", "1"}}},
        {"unknown type", "type T = Foo;", {{"[Error] : Unknown type 'Foo'", "Foo"}}},
        {"type without equals", "type T Integer;", {{"[Error] : is ('=') expected", "Integer"}}},
        {"type without semicolon", "type T = Integer START STOP.", {{"[Error] : Semicolon (';') expected", "START"}}},
        {"duplicate type", "type T = Integer; T = Byte;", {{"[Error] : Duplicate identifier 'T'", "T", 2}}},
        {"type named like a standard type",
         "type Byte = Integer;",
         {{"[Error] : Duplicate identifier 'Byte'", "Byte", 1}}},
        {"array without OF", "var X: array Integer;", {{"[Error] : 'OF' expected", "Integer"}}},
        {"array of unknown type",
         "var X: array of Foo;",
         {{"[Error] : Unknown type 'Foo'", "Foo"}, {"[Error] : Unknown identifier ''", "Foo"}}},
        {"type not a type", "var X: 5;", {{"[Error] : Identifier expected", "5"}}},
        {"record with a field group twice",
         "type R = record A, A: Integer; stop;",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"record field twice",
         "type R = record A: Integer; a: Byte; stop;",
         {{"[Error] : Duplicate identifier 'a'", "a"}}},
        {"record group without semicolon",
         "type R = record A: Integer stop;",
         {{"[Error] : Semicolon (';') expected", "stop"}}},
        {"empty record", "type R = record stop;", {{"[Error] : Identifier expected", "stop"}}},
        {"record field without colon",
         "type R = record A Integer; stop;",
         {{"[Error] : colon (':') expected", "Integer"}}},
        {"procedural type",
         "type TP = procedure(A: Integer; var B: String); TF = function: Byte; START STOP.",
         {},
         true},
        {"procedural type with an inline type",
         "type TP = procedure(A: array of Byte);",
         {{"[Error] : Identifier expected", "array"}}},
        {"procedural type parameter of unknown type",
         "type TP = procedure(A: Foo);",
         {{"[Error] : Unknown identifier 'Foo'", "Foo"}}},
        {"procedural function without result", "type TF = function;", {{"[Error] : colon (':') expected", ";"}}},
        {"constants", "const A = 1; B = 'x'; C = A + 1; START STOP.", {}, true},
        {"duplicate constant", "const A = 1; A = 2;", {{"[Error] : Duplicate identifier ''", "A", 2}}},
        {"constant named like a type", "const Byte = 1;", {{"[Error] : Duplicate identifier ''", "Byte"}}},
        {"variable named like a constant",
         "const A = 1; var A: Byte;",
         {{"[Error] : Duplicate identifier 'A'", "A", 2}}},
        {"constant without equals", "const A 1;", {{"[Error] : is ('=') expected", "1"}}},
        {"constant without semicolon", "const A = 1, 2;", {{"[Error] : Semicolon (';') expected", ","}}},
        {"constant expression cut short", "const A = 1 START STOP.", {{"[Error] : Syntax error", "START"}}},
        {"unit interface header defined later",
         "UNIT U; INTERFACE procedure P; IMPLEMENTATION procedure P; start stop; STOP.",
         {},
         true,
         {false, false, true}},
        {"unit interface header never defined",
         "UNIT U; INTERFACE procedure P; IMPLEMENTATION STOP.",
         {{"[Error] : Unsatisfied Forward P", "P"}},
         false,
         {false, false, true}},
        {"a procedure calling itself", "procedure P; start P; stop; START STOP.", {}, true},
    };
    // At returns 0xFFFFFFFF for a marker that is not in the text, so a misspelt marker makes the
    // case fail instead of matching position 0.
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh compiler inside RunCompile, so declarations never carry over
        // from one case to the next.
        const CompileRun run = RunCompile(c.text, c.options);
        EXPECT_EQ(run.ok, c.ok);
        std::vector<Msg> expected;
        for (const auto& m : c.messages) expected.push_back({m.message, At(c.text, m.marker, m.nth)});
        EXPECT_EQ(run.messages, expected);
    }
}

// 'type T = ' and each 'array of ' are both 9 characters long. The nth ARRAY therefore starts at 9
// + (n - 1) * 9, and the 257th at 9 + 256 * 9 = 2313.
TEST(Declarations, DeepTypeNestingIsLimited) {
    std::string text = "type T = ";
    // Each step adds one more level of nesting, 300 in all.
    for (int i = 0; i < 300; ++i) text += "array of ";
    text += "Byte;";
    const CompileRun run = RunCompile(text);
    EXPECT_FALSE(run.ok);
    // Only the first message is pinned; this assertion keeps messages[0] from being read on an
    // empty vector.
    ASSERT_FALSE(run.messages.empty());
    // The 257th ARRAY is the one that goes too deep.
    EXPECT_EQ(run.messages[0], (Msg{"[Error] : Nested too deeply", uint32_t(9 + 256 * 9)}));
    // One hundred levels in a VAR declaration compile without error.
    std::string fine = "var X: ";
    for (int i = 0; i < 100; ++i) fine += "array of ";
    EXPECT_TRUE(RunCompile(fine + "Byte; START STOP.").ok);
}

TEST(Declarations, RecordsOfRecordsHaveABoundedSize) {
    // Records are flattened: R0 has 2 cells and each Rn of two Rn-1 fields twice as many, so R19
    // holds 2^20 cells, the most a record may hold, and R20 one level more is refused at its STOP.
    std::string text = "type R0 = record A, B: Integer; stop;";
    // Each Rn has fields A and B of type Rn-1, doubling the cell count: R1 has 4 cells, R2 has 8,
    // and R19 has 2^20 = 1048576.
    for (int i = 1; i <= 19; ++i)
        text += " R" + std::to_string(i) + " = record A, B: R" + std::to_string(i - 1) + "; stop;";
    std::string field = "V";
    // Nineteen '.A' steps lead from R19 down to R0, whose B is an Integer, so the assignment
    // reaches the deepest level.
    for (int i = 19; i >= 1; --i) field += ".A"; // down to R0
    const CompileRun fits = RunCompile(text + " var V: R19; START " + field + ".B := 1; STOP.");
    EXPECT_TRUE(fits.ok);
    // Any message at all, hints included, fails the test. V is assigned, so no unused-variable
    // hint is expected.
    for (const Msg& m : fits.messages) ADD_FAILURE() << m;
    // R20 would hold 2^21 cells. The first 'stop; START' in this text is the STOP closing R20,
    // where the error is expected.
    const std::string tooLarge = text + " R20 = record A, B: R19; stop; START STOP.";
    const CompileRun refused = RunCompile(tooLarge);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.messages, (std::vector<Msg>{{"[Error] : Record too large", At(tooLarge, "stop; START")}}));
    // A refused record leaves the output image empty.
    EXPECT_TRUE(refused.image.empty());
    // One cell more in a second field group is one too many as well.
    const std::string oneMore = text + " W = record A: R19; B: Byte; stop; START STOP.";
    const CompileRun refusedToo = RunCompile(oneMore);
    EXPECT_FALSE(refusedToo.ok);
    EXPECT_EQ(refusedToo.messages, (std::vector<Msg>{{"[Error] : Record too large", At(oneMore, "stop; START")}}));
}

// Every declared global, parameter and local is reported exactly once, in source order. Globals
// come with procedure -1, F's parameters and locals with procedure 1, and P's parameter with
// procedure 2. F's result is not among the reports.
TEST(Declarations, UseVariableReportsEveryDeclaredName) {
    struct Use {
        TVarUseKind kind;
        uint32_t index;
        int32_t procedure;
        bool operator==(const Use&) const = default;
    };
    // Calls are appended in order, so the expected vector also pins the order of reports.
    std::vector<Use> uses;
    const CompileRun run =
        RunCompile("var G1, G2: Byte; function F(A: Byte; var B: String): Byte; var L1, L2: Integer; start stop;"
                   "procedure P(X: Byte); start stop; START STOP.",
                   {}, [&](TQuorPascalCompiler& c) {
                       // The name argument is expected to be empty, and the unnamed uint32_t
                       // argument is ignored.
                       c.OnUseVariable = [&](TQuorPascalCompiler&, TVarUseKind kind, uint32_t index,
                                             const std::string& name, uint32_t, int32_t procedure) {
                           EXPECT_EQ(name, "");
                           uses.push_back({kind, index, procedure});
                       };
                   });
    EXPECT_TRUE(run.ok);
    const std::vector<Use> expected = {
        {TVarUseKind::Global, 0, -1},   {TVarUseKind::Global, 1, -1},
        {TVarUseKind::Parameter, 1, 1}, {TVarUseKind::Parameter, 2, 1}, // functions count from 1
        {TVarUseKind::Local, 0, 1},     {TVarUseKind::Local, 1, 1},
        {TVarUseKind::Parameter, 0, 2}, // procedures from 0
    };
    EXPECT_EQ(uses, expected);
}

// The handler receives the procedure name in upper case, a declaration string built from the
// header, and the quoted text after EXTERNAL unchanged. Returning a TQuorRegProc carrying that
// name and declaration lets the compile succeed.
TEST(Declarations, ExternalProcedures) {
    std::vector<std::string> calls;
    const CompileRun run =
        RunCompile("function Beep(N: Integer; var S: String): Byte; external 'MessageBeep@user32.dll'; START STOP.", {},
                   [&](TQuorPascalCompiler& c) {
                       c.OnExternalProc = [&](TQuorPascalCompiler&, const std::string& name,
                                              const std::string& declaration, const std::string& text) {
                           calls.push_back(name + "|" + declaration + "|" + text);
                           auto proc = std::make_unique<TQuorRegProc>();
                           proc->SetName(name);
                           proc->declaration = declaration;
                           return proc;
                       };
                   });
    EXPECT_TRUE(run.ok);
    // The declaration string is compared as a whole, so any change in how the header is encoded
    // shows up here.
    EXPECT_EQ(calls, std::vector<std::string>{"BEEP|14 @N 6 !S 4|MessageBeep@user32.dll"});

    // Each row installs a handler that fails in its own way, and each is expected to give one
    // error placed at START, the token after the external declaration. A thrown exception's text
    // becomes the message.
    struct Row {
        const char* name;
        TQuorPascalCompiler::TExternalProcEvent handler;
        std::string message;
    };
    const Row rows[] = {
        {"refused",
         [](TQuorPascalCompiler&, const std::string&, const std::string&, const std::string&) {
             // An empty pointer gives an error with empty text, the same message the table expects
             // when no handler is installed at all.
             return std::unique_ptr<TQuorRegProc>();
         },
         "[Error] : "},
        {"throws",
         [](TQuorPascalCompiler&, const std::string&, const std::string&,
            const std::string&) -> std::unique_ptr<TQuorRegProc> { throw std::runtime_error("no such library"); },
         "[Error] : no such library"},
        {"name too long for the image",
         [](TQuorPascalCompiler&, const std::string&, const std::string&, const std::string&) {
             auto proc = std::make_unique<TQuorRegProc>();
             // A 256-character name is refused, and the full name is quoted in the message.
             proc->SetName(std::string(256, 'N'));
             return proc;
         },
         "[Error] : External name too long: " + std::string(256, 'N')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = "procedure P; external 'x'; START STOP.";
        // The row's handler is copied into a fresh compiler for this run only.
        const CompileRun failed = RunCompile(text, {}, [&](TQuorPascalCompiler& c) { c.OnExternalProc = row.handler; });
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.messages, (std::vector<Msg>{{row.message, At(text, "START")}}));
    }
}
