// ParseMethodTest.cpp — host procedure headers read into names and declaration strings, and the
// open-array types they make.
#include "compiler/ParseMethod.h"
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// Runs [body] inside the uses handler of a compile of «START STOP.», where types are declared.
void InCompile(const std::function<void(TQuorPascalCompiler&)>& body) {
    // The body runs during a live compile, because outside one ParseMethod refuses even a plain
    // header.
    const CompileRun run = RunCompile("START STOP.", {}, [&](TQuorPascalCompiler& compiler) {
        compiler.OnUses = [&](TQuorPascalCompiler& c, const std::string&) {
            body(c);
            return true;
        };
    });
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.messages.empty()); // ParseMethod reports nothing, success or failure
}

// [pattern] with every {NAME} replaced by the type number FindType gives for NAME.
std::string Numbered(TQuorPascalCompiler& c, std::string pattern) {
    // Each pass searches from the start again, since the previous replacement has removed its
    // braces. With LONGINT at number n, "x {LONGINT} y" becomes "x n y".
    for (size_t open = pattern.find('{'); open != std::string::npos; open = pattern.find('{')) {
        const size_t close = pattern.find('}', open);
        // Names may carry the '!' of open-array types, as in {!OPENARRAYOFU16}. FindType gives -1
        // for an undeclared name, which the next check catches.
        const int32_t typeNo = c.FindType(pattern.substr(open + 1, close - open - 1));
        EXPECT_GE(typeNo, 0) << pattern.substr(open + 1, close - open - 1);
        pattern.replace(open, close - open + 1, std::to_string(typeNo));
    }
    return pattern;
}

} // namespace

// A declaration string holds the result type number, or -1 for a procedure. Then, for each
// parameter, it holds '@' for a value or const parameter or '!' for a var parameter, the
// upper-cased name, and the type number. A missing trailing semicolon is allowed, and anything
// after the result type, such as a calling convention or even stray brackets, is ignored.
TEST(ParseMethod, Headers) {
    struct Case {
        const char* className;
        const char* header;
        const char* name;
        const char* declaration; // type names in braces stand for their numbers
        bool isConstructor;
    };
    const Case cases[] = {
        {"", "procedure Foo;", "FOO", "-1", false},
        {"", "procedure Foo();", "FOO", "-1", false},
        {"", "procedure Foo", "FOO", "-1", false},
        {"", "function Add(A, B: Longint): Longint;", "ADD", "{LONGINT} @A {LONGINT} @B {LONGINT}", false},
        {"", "procedure P(const S: String; var N: Longint);", "P", "-1 @S {STRING} !N {LONGINT}", false},
        {"", "PROCEDURE p(var a, b: byte; c: Integer)", "P", "-1 !A {BYTE} !B {BYTE} @C {INTEGER}", false},
        {"", "function F: Longint; stdcall;", "F", "{LONGINT}", false},
        {"", "function F: Longint cdecl whatever ( [", "F", "{LONGINT}", false},
        {"", "function F(): Variant", "F", "{VARIANT}", false},
        {"", "procedure P(A: array of Word);", "P", "-1 @A {!OPENARRAYOFU16}", false},
        {"", "procedure P(A: array of const);", "P", "-1 @A {!OPENARRAYOFCONST}", false},
        {"", "procedure P(var A: array of Integer);", "P", "-1 !A {!OPENARRAYOFS32}", false},
        {"TComponent", "constructor Create(AOwner: TComponent);", "CREATE", "{TCOMPONENT} @AOWNER {TCOMPONENT}", true},
        {"TComponent", "procedure Free;", "FREE", "-1", false},
        // Procedural parameters are read (the class importer takes them; native declarations refuse).
        {"", "procedure SetHandler(H: TNotify);", "SETHANDLER", "-1 @H {TNOTIFY}", false},
    };
    for (const Case& test : cases) {
        InCompile([&](TQuorPascalCompiler& c) {
            // TComponent stands in as a class type and TNotify as a procedural type, declared
            // again in each fresh compile.
            c.AddType("TComponent", TBaseType::ResourcePointer);
            c.AddTypeS("TNotify", "procedure(Sender: Longint)");
            std::string name, declaration;
            // The flag starts as the opposite of the expected value, so the check shows that
            // ParseMethod sets it both to true and to false rather than leaving it as it was.
            bool isConstructor = !test.isConstructor;
            ASSERT_TRUE(ParseMethod(c, test.className, test.header, name, declaration, isConstructor)) << test.header;
            EXPECT_EQ(name, test.name) << test.header;
            // For constructor Create, the result slot holds the number of the class type
            // TComponent.
            EXPECT_EQ(declaration, Numbered(c, test.declaration)) << test.header;
            EXPECT_EQ(isConstructor, test.isConstructor) << test.header;
        });
    }
}

// Every row must make ParseMethod return false. The rows cover an empty header, a missing or
// digit-led name, a function without a usable result type, malformed parameter lists, out
// parameters, default values, inline records, and open arrays of enumerations, classes, unknown
// types or nested arrays.
TEST(ParseMethod, RefusedHeaders) {
    struct Case {
        const char* className;
        const char* header;
    };
    const Case cases[] = {
        {"", "constructor Create(AOwner: TComponent);"}, // a constructor needs its class
        {"TUnknownClass", "constructor Create;"}, // ... and the class must be a type
        {"", "destructor Destroy;"},
        {"", "Foo;"},
        {"", ""},
        {"", "procedure;"},
        {"", "procedure 1X;"},
        {"", "function F;"}, // a function needs ": type"
        {"", "function F: ;"},
        {"", "function F: Nothing;"},
        {"", "procedure P(A: Nothing);"},
        {"", "procedure P(A Longint);"},
        {"", "procedure P(A: Longint"},
        {"", "procedure P(A: Longint, B: Byte);"},
        {"", "procedure P(A: Longint;);"},
        {"", "procedure P(out A: Longint);"},
        {"", "procedure P(A: Longint = 1);"},
        {"", "procedure P(A: record X: Byte; stop);"},
        {"", "procedure P(A: array of Boolean);"}, // enumerations have no open-array form
        {"", "procedure P(A: array of TComponent);"},
        {"", "procedure P(A: array of TVariantArray);"},
        {"", "procedure P(A: array of Nothing);"},
        {"", "procedure P(A: array Byte);"},
        {"", "procedure P(A: array of array of Byte);"},
        {"", "procedure P(A: String; 'x');"},
    };
    for (const Case& test : cases) {
        InCompile([&](TQuorPascalCompiler& c) {
            // TComponent is declared here so that the array-of-class row fails because of its
            // element kind rather than an unknown name.
            c.AddType("TComponent", TBaseType::ResourcePointer);
            std::string name, declaration;
            bool isConstructor = false;
            EXPECT_FALSE(ParseMethod(c, test.className, test.header, name, declaration, isConstructor)) << test.header;
        });
    }
}

// For each element type, the "!OPENARRAYOF..." type does not exist until a header first needs it.
// ParseMethod then declares it with exportName set and the listed element base type, and a later
// header in another spelling finds the same type number. "array of const" and "array of Variant"
// both have a Variant element but are separate types.
TEST(ParseMethod, OpenArrayTypesAreMadeOncePerCompileAndExportTheirNames) {
    struct Case {
        const char* element;
        const char* typeName;
        TBaseType elementBase;
    };
    const Case cases[] = {
        {"const", "!OPENARRAYOFCONST", TBaseType::Variant},
        {"Byte", "!OPENARRAYOFU8", TBaseType::U8},
        {"ShortInt", "!OPENARRAYOFS8", TBaseType::S8},
        {"Word", "!OPENARRAYOFU16", TBaseType::U16},
        {"SmallInt", "!OPENARRAYOFS16", TBaseType::S16},
        {"Cardinal", "!OPENARRAYOFU32", TBaseType::U32},
        {"Longint", "!OPENARRAYOFS32", TBaseType::S32},
        {"Single", "!OPENARRAYOFSINGLE", TBaseType::Single},
        {"Double", "!OPENARRAYOFDOUBLE", TBaseType::Double},
        {"Extended", "!OPENARRAYOFEXTENDED", TBaseType::Extended},
        {"String", "!OPENARRAYOFSTRING", TBaseType::String},
        {"PChar", "!OPENARRAYOFPCHAR", TBaseType::PChar},
        {"Variant", "!OPENARRAYOFVARIANT", TBaseType::Variant},
        {"Int64", "!OPENARRAYOFS64", TBaseType::S64},
        {"Char", "!OPENARRAYOFCHAR", TBaseType::Char},
        {"WideString", "!OPENARRAYOFWIDESTRING", TBaseType::WideString},
        {"WideChar", "!OPENARRAYOFWIDECHAR", TBaseType::WideChar},
    };
    for (const Case& test : cases) {
        InCompile([&](TQuorPascalCompiler& c) {
            const std::string header = std::string("procedure P(A: array of ") + test.element + ");";
            std::string name, first, second;
            bool isConstructor = false;
            // -1 is FindType's answer for a name not yet declared.
            EXPECT_EQ(c.FindType(test.typeName), -1);
            ASSERT_TRUE(ParseMethod(c, "", header, name, first, isConstructor)) << header;
            const int32_t typeNo = c.FindType(test.typeName);
            ASSERT_GE(typeNo, 0) << test.typeName;
            EXPECT_EQ(first, "-1 @A " + std::to_string(typeNo));
            // TypeAs gives null when the type is not an array type.
            const auto* array = TypeAs<TQuorArrayType>(c.GetAvailableType(typeNo));
            ASSERT_NE(array, nullptr) << test.typeName;
            EXPECT_TRUE(array->exportName) << test.typeName;
            TQuorType* element = c.GetAvailableType(array->elementType);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->GetBaseType(), test.elementBase) << test.typeName;
            // A second header, written differently, reuses the type instead of making another.
            const std::string again = std::string("PROCEDURE Q(VAR B: ARRAY OF ") + test.element + ")";
            ASSERT_TRUE(ParseMethod(c, "", again, name, second, isConstructor)) << again;
            EXPECT_EQ(second, "-1 !B " + std::to_string(typeNo));
            // No type exists past the open-array type's number, so the second ParseMethod declared
            // nothing new.
            EXPECT_EQ(c.GetAvailableType(typeNo + 1), nullptr) << test.typeName;
        });
    }
}

// A compiler that has not started a compile gives false even for the simplest header.
TEST(ParseMethod, RefusedOutsideACompile) {
    TQuorPascalCompiler compiler;
    std::string name, declaration;
    bool isConstructor = false;
    EXPECT_FALSE(ParseMethod(compiler, "", "procedure Foo;", name, declaration, isConstructor));
}
