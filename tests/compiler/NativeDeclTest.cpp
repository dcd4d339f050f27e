// NativeDeclTest.cpp — native function declarations from header text and the "dll:" imports that
// external declarations make.
#include "compiler/NativeDecl.h"
#include "CompileFixture.h"
#include "common/EngineText.h"

#include <gtest/gtest.h>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

// Each header is registered twice in the same uses handler: once through RegisterNatikFunctionC2
// for the record, and once through RegisterNatikFunctionC for the success flag. A refused header
// must give a null record and false. An accepted one must still be accepted when registered a
// second time under the same name.
TEST(NativeDecl, RegisterNatikFunctionRecords) {
    struct Case {
        const char* header;
        const char* name; // nullptr: refused
        // The expected importString has one byte more than the header has parameters, for example
        // three bytes for Add(A, B) and one byte for a procedure with none.
        std::string callFlags;
    };
    const Case cases[] = {
        {"procedure Foo;", "FOO", B({0})},
        {"procedure Foo();", "FOO", B({0})},
        {"function Add(A, B: Longint): Longint;", "ADD", B({1, 0, 0})},
        {"procedure P(const S: String; var N: Longint);", "P", B({0, 0, 1})},
        // VAR open arrays are told apart from other VAR parameters.
        {"function F(var A: array of Word; B: array of const; var C: Byte): String;", "F", B({1, 2, 0, 1})},
        {"procedure P(var A: array of const; var B: array of Variant; C: array of Byte);", "P", B({0, 3, 2, 0})},
        {"constructor Create(AOwner: TComponent);", nullptr, {}}, // no class to construct
        {"procedure P(A: array of Boolean);", nullptr, {}},
        {"function F;", nullptr, {}},
        // Procedural values do not cross to native code.
        {"procedure P(A: Longint; B: TNotify);", nullptr, {}},
        {"procedure P(var B: TNotify);", nullptr, {}},
    };
    for (const Case& test : cases) {
        // The script has no code of its own. The work happens in OnUses, which the compile calls
        // at a point where types can be declared, so TComponent and TNotify exist before each
        // header is read.
        const CompileRun run = RunCompile("START STOP.", {}, [&](TQuorPascalCompiler& compiler) {
            compiler.OnUses = [&](TQuorPascalCompiler& c, const std::string&) {
                c.AddType("TComponent", TBaseType::ResourcePointer);
                c.AddTypeS("TNotify", "procedure(Sender: Longint)");
                TQuorRegProc* proc = RegisterNatikFunctionC2(c, test.header);
                EXPECT_EQ(RegisterNatikFunctionC(c, test.header), test.name != nullptr) << test.header;
                if (!test.name) {
                    EXPECT_EQ(proc, nullptr) << test.header;
                    // Returning true even for a refused header keeps the compile going. The checks
                    // after the run then show that a refusal neither fails the compile nor adds a
                    // message.
                    return true;
                }
                EXPECT_NE(proc, nullptr) << test.header;
                if (!proc) return true;
                EXPECT_EQ(proc->name, test.name);
                // The stored hash must match MakeHash of the upper-cased name, not of the header's
                // own spelling.
                EXPECT_EQ(proc->nameHash, MakeHash(test.name));
                EXPECT_TRUE(proc->writeName);
                EXPECT_EQ(proc->importString, test.callFlags) << test.header;
                return true;
            };
        });
        EXPECT_TRUE(run.ok) << test.header;
        EXPECT_TRUE(run.messages.empty()) << test.header;
    }
    // CallFlags reads a declaration string of the shape ParseMethod produces: -1 for no result,
    // then a '!' or '@' before each parameter name, with numbers in place of type numbers. It
    // gives the bytes a registered header stores.
    EXPECT_EQ(CallFlags("-1"), B({0}));
    EXPECT_EQ(CallFlags("6 !A 6 @B 6"), B({1, 1, 0}));
}

// A script calls the declared native by name; the image carries its name and its call flags.
TEST(NativeDecl, DeclaredNativeIsCalledByName) {
    // Twice is registered from OnUses, so the name is known when the script calls it, and n is
    // passed as the var parameter B.
    const CompileRun run =
        RunCompile("var n: Longint; START n := Twice(3, n); STOP.", {}, [](TQuorPascalCompiler& compiler) {
            compiler.OnUses = [](TQuorPascalCompiler& c, const std::string&) {
                return RegisterNatikFunctionC(c, "function Twice(A: Longint; var B: Longint): Longint;");
            };
        });
    ASSERT_TRUE(run.ok);
    EXPECT_NE(run.image.find("TWICE"), std::string::npos);
    // These are the three flag bytes of a function with two parameters, stored behind their 32-bit
    // length 3, the same way the import strings of external declarations are stored.
    EXPECT_NE(run.image.find(U32(3) + B({1, 0, 1})), std::string::npos);
}

// Each external text is a name, '@', a library, and an optional calling-convention word after one
// blank. DllExternalProc turns it into "dll:" plus the library, a NUL, the function name and flag
// bytes. The word is matched in any case (stdcall, StdCall, PASCAL), and no word gives the same
// bytes as register.
TEST(NativeDecl, DllExternalProcImportStrings) {
    struct Case {
        const char* declaration; // written in the script before "external '...'"
        const char* externalText;
        std::string importString;
    };
    const Case cases[] = {
        {"function Beep(N: Longword): Longint", "MessageBeep@user32 stdcall",
         std::string("dll:user32") + '\0' + "MessageBeep" + B({0, 3, 1, 0})},
        {"procedure Beep", "Beep@kernel32", std::string("dll:kernel32") + '\0' + "Beep" + B({0, 0, 0})},
        {"procedure P(var A: Byte; B: Byte)", "MessageBoxA@user32 StdCall",
         std::string("dll:user32") + '\0' + "MessageBoxA" + B({0, 3, 0, 1, 0})},
        {"procedure P", "f@Lib.so.6 cdecl", std::string("dll:Lib.so.6") + '\0' + "f" + B({0, 2, 0})},
        {"procedure P", "f@lib register", std::string("dll:lib") + '\0' + "f" + B({0, 0, 0})},
        {"procedure P", "f@lib PASCAL", std::string("dll:lib") + '\0' + "f" + B({0, 1, 0})},
        {"procedure P", "@", std::string("dll:") + '\0' + B({0, 0, 0})},
    };
    for (const Case& test : cases) {
        // For example: "procedure Beep; external 'Beep@kernel32'; START STOP.".
        const std::string text = std::string(test.declaration) + "; external '" + test.externalText + "'; START STOP.";
        const CompileRun run = RunCompile(text, {}, [](TQuorPascalCompiler& c) { c.OnExternalProc = DllExternalProc; });
        EXPECT_TRUE(run.ok) << text;
        EXPECT_TRUE(run.messages.empty()) << text;
        // The image holds the import string behind its 32-bit length.
        EXPECT_NE(run.image.find(U32(uint32_t(test.importString.size())) + test.importString), std::string::npos)
            << text;
    }
}

// These texts are refused: a text with no '@', an empty text, a convention word that is unknown,
// empty or not after exactly one blank, and procedural parameters passed by value or by var.
TEST(NativeDecl, DllExternalProcErrors) {
    struct Case {
        const char* declaration;
        const char* externalText;
        const char* message;
    };
    const Case cases[] = {
        {"procedure P", "user32", "Invalid External"},
        {"procedure P", "", "Invalid External"},
        {"procedure P", "F@mylib  stdcall", "Invalid Calling Convention"}, // the word begins with a blank
        {"procedure P", "F@my lib stdcall", "Invalid Calling Convention"}, // the library ends at a blank
        {"procedure P", "F@mylib fastcall", "Invalid Calling Convention"},
        {"procedure P", "F@mylib ", "Invalid Calling Convention"},
        {"procedure P(A: TProc)", "F@mylib", "Procedural parameters are not supported in external declarations"},
        {"procedure P(var A: TProc)", "F@mylib cdecl",
         "Procedural parameters are not supported in external declarations"},
    };
    for (const Case& test : cases) {
        // TProc is declared first, so the procedural-parameter rows fail because the parameter is
        // procedural, not because its type is unknown.
        const std::string text = std::string("type TProc = procedure; ") + test.declaration + "; external '" +
                                 test.externalText + "'; START STOP.";
        const CompileRun run = RunCompile(text, {}, [](TQuorPascalCompiler& c) { c.OnExternalProc = DllExternalProc; });
        EXPECT_FALSE(run.ok) << text;
        // DllExternalProc's own error, then the compiler's for the refused declaration.
        const std::vector<Msg> expected = {{std::string("[Error] : ") + test.message, At(text, "START")},
                                           {"[Error] : ", At(text, "START")}};
        // Both messages carry the position of START, and the second has nothing after its "[Error]
        // : " prefix.
        EXPECT_EQ(run.messages, expected) << text;
    }
}
