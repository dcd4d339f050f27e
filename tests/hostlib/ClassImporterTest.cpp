// ClassImporterTest.cpp — the compile-time class importer: which "class:" procedures a script's
// uses of host classes make (their import strings byte for byte, read back through the loader),
// the compiler errors of refused uses, class lookup by name, and an importer kept for two compiles.
#include "hostlib/UnitTable.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::hostlib::test {
namespace {

using namespace std::string_literals;
using compiler::TQuorCompileTimeClassesImporter;
using compiler::TQuorPascalCompiler;
using TKind = TUnitDeclaration::TKind;
// Short names for the three access modes a property row can carry; Rows gives one property of each
// mode.
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
constexpr auto WriteOnly = compiler::TQuorPropertyAccess::WriteOnly;

// The class table that every importer in this file is filled from; method, buffer and property
// rows belong to the class row above them. TPANEL redeclares Show, TBUTTON adds nothing, BROKEN
// and Bad name a type that no row declares, and TForm is named in mixed case for the lookup test.
constexpr TUnitDeclaration Rows[] = {
    {TKind::Class, "TOBJECT", ""},
    {TKind::Method, "", "constructor Create"},
    {TKind::Class, "TCONTROL", "TObject"},
    {TKind::Method, "", "procedure Show"},
    {TKind::Method, "", "function Width: Integer"},
    {TKind::Method, "", "function Find(const Name: string; var Index: Integer): Boolean;"},
    {TKind::Method, "", "procedure Fill(Buffer: string)"},
    {TKind::Buffer, "Buffer", ""},
    {TKind::Property, "CAPTION", "STRING", ReadWrite},
    {TKind::Property, "ITEMS", "STRING LONGINT", ReadOnly},
    {TKind::Property, "SECRET", "INTEGER", WriteOnly},
    {TKind::Property, "BROKEN", "NOSUCHTYPE", ReadWrite},
    {TKind::Method, "", "procedure Bad(X: NoSuchType)"},
    {TKind::Class, "TBUTTON", "TControl"},
    {TKind::Class, "TPANEL", "TControl"},
    {TKind::Method, "", "procedure Show"},
    {TKind::Class, "TForm", "TControl"},
};

// Prefixed to every compiled body, giving one variable of each class and scalar type that the case
// bodies use.
constexpr const char* Variables =
    "var o: TObject; c: TControl; b: TButton; p: TPanel; s: string; i: Integer; f: Boolean;\n";

// One compile's outcome: imports is filled only when ok is true, because only then is the image
// loaded.
struct TCompiled {
    bool ok = false;
    std::vector<std::string> messages;
    std::string image;
    std::vector<std::string> imports; // the "class:" import strings, in procedure order
};

// Handler of the "class" special import: it appends each procedure's import string to the vector
// passed as tag, in the order the loader offers them, and returns true so loading goes on.
bool RecordImport(vm::TQuorExec&, vm::TQoProcRec& proc, void* tag) {
    static_cast<std::vector<std::string>*>(tag)->push_back(proc.importString);
    return true;
}

// Loading alone triggers RecordImport; the script is never run.
void ReadImports(TCompiled& result) {
    vm::TQuorExec exec;
    exec.AddSpecialProcImport("class", RecordImport, &result.imports);
    exec.LoadData(result.image);
}

// Wraps body as "application T;\n" + Variables + "start\n" + body + "\nstop.", so "b.Show;"
// becomes a one-statement program. OnUses builds an importer that the compiler frees itself and
// declares Rows into it on each compile.
TCompiled Compile(const std::string& body) {
    TQuorPascalCompiler c;
    c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
        auto* importer =
            TQuorCompileTimeClassesImporter::Create(sender, TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        DeclareUnit(*importer, Rows);
        return true;
    };
    TCompiled result;
    result.ok = c.Compile(std::string("application T;\n") + Variables + "start\n" + body + "\nstop.");
    // Messages are kept even on success so that a failed assertion can print them.
    for (uint32_t i = 0; i < c.GetMsgCount(); ++i)
        result.messages.push_back(compiler::QuorMessageToString(*c.GetMsg(i)));
    c.GetOutput(result.image);
    if (result.ok) ReadImports(result);
    return result;
}

struct TImportCase {
    const char* name;
    const char* body;
    std::vector<std::string> imports;
};

// Each expected string is "class:", the declaring class, "|", the member name, "|", then flag
// bytes. The s suffix keeps the embedded \0 bytes, which would otherwise end the literal. The last
// case expects no procedure at all.
const TImportCase ImportCases[] = {
    {"method found through a descendant names the declaring class", "b.Show;", {"class:TCONTROL|SHOW|\0\0"s}},
    {"a descendant's own method hides the ancestor's", "p.Show;", {"class:TPANEL|SHOW|\0\0"s}},
    {"function: result flag, then one flag per parameter", "i := b.Width;", {"class:TCONTROL|WIDTH|\0\1"s}},
    {"VAR parameters are flagged", "f := c.Find('x', i);", {"class:TCONTROL|FIND|\0\1\0\1"s}},
    // convention 0, no result, one value parameter
    {"a buffer parameter keeps the value flag",
     "c.Fill(s); c.Fill('x'); c.Fill(s + s);",
     {"class:TCONTROL|FILL|\0\0\0"s}},
    {"property read: the count of types", "s := b.Caption;", {"class:TCONTROL|CAPTION|\1\0\0\0"s}},
    {"property write: the name marked with @", "b.Caption := s;", {"class:TCONTROL|CAPTION@|\1\0\0\0"s}},
    {"an index adds one to the count", "s := c.Items[3];", {"class:TCONTROL|ITEMS|\2\0\0\0"s}},
    {"two uses give one procedure", "b.Show; c.Show; b.Show;", {"class:TCONTROL|SHOW|\0\0"s}},
    {"constructor on a class name", "o := TObject.Create;", {"class:TOBJECT|CREATE|\0\1"s}},
    {"NIL store", "b := nil;", {"class:-"}},
    {"cast", "c := TControl(o);", {"class:+"}},
    {"one compare procedure per left-hand class", "f := b = c; f := b <> p; f := c = b;", {"class:*", "class:*"}},
    // NIL on the right is first stored into a temporary of the left's class.
    {"comparing with NIL", "f := b = c; f := b = nil;", {"class:*", "class:-"}},
    {"a descendant's value fits an ancestor's variable", "c := b; o := p;", {}},
};

// ASSERT_TRUE leaves the whole test on the first case that fails to compile, printing that
// compile's messages.
TEST(ClassImporter, ImportStringsOfEachUse) {
    for (const TImportCase& row : ImportCases) {
        SCOPED_TRACE(row.name);
        const TCompiled result = Compile(row.body);
        ASSERT_TRUE(result.ok) << testing::PrintToString(result.messages);
        EXPECT_EQ(result.imports, row.imports);
    }
}

struct TErrorCase {
    const char* name;
    const char* body;
    const char* message;
};

// Each case must produce exactly one message. Rows naming an undeclared type are dropped at
// declaration, so using them reports an unknown identifier rather than a type error.
const TErrorCase ErrorCases[] = {
    {"an ancestor's value does not fit a descendant's variable", "b := c;", "[Error] : Type mismatch"},
    {"write-only property read", "i := c.Secret;", "[Error] : Write-only property"},
    {"read-only property written", "c.Items[1] := s;", "[Error] : Read-only property"},
    {"a property of an undeclared type is skipped", "c.Broken := 1;", "[Error] : Unknown identifier 'Broken'"},
    {"a method naming an undeclared type is skipped", "c.Bad(1);", "[Error] : Unknown identifier 'Bad'"},
    {"a cast to an unrelated type", "i := Integer(c);", "[Error] : Type mismatch"},
};

TEST(ClassImporter, RefusedUsesAreCompilerErrors) {
    for (const TErrorCase& row : ErrorCases) {
        SCOPED_TRACE(row.name);
        const TCompiled result = Compile(row.body);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.messages, std::vector<std::string>{row.message});
    }
}

// FindClass matches "tcontrol" as well as "TControl", yet "TForm" is found in neither spelling,
// because its row was not declared in upper case.
TEST(ClassImporter, ClassesAreFoundByUpperCaseNamesOnly) {
    TQuorPascalCompiler c;
    std::vector<bool> found;
    c.OnUses = [&found](TQuorPascalCompiler& sender, const std::string&) {
        auto* importer =
            TQuorCompileTimeClassesImporter::Create(sender, TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        DeclareUnit(*importer, Rows);
        found = {importer->FindClass("tcontrol") != nullptr, importer->FindClass("TControl") != nullptr,
                 importer->FindClass("TForm") != nullptr, importer->FindClass("TFORM") != nullptr};
        // A second class of a name is added again; the first stays the one found.
        compiler::TQuorCompileTimeClass* first = importer->FindClass("TBUTTON");
        // Add2 is given no class object here, only the duplicate name.
        importer->Add2(nullptr, "TBUTTON");
        found.push_back(importer->FindClass("TBUTTON") == first);
        return true;
    };
    // The script uses no class, yet OnUses still runs; an empty found would fail the check below.
    ASSERT_TRUE(c.Compile("application T; start stop."));
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, false, true}));
}

// The importer is created without auto-free and handed to kept. The first compile declares Rows,
// and the second only calls BeginCompile. Both images must equal the image from a fresh importer,
// so nothing left from the first compile may change the second.
TEST(ClassImporter, AnImporterKeptForTwoCompilesGivesTheImagesOfFreshOnes) {
    const std::string script = std::string("application T;\n") + Variables +
                               "start b.Show; s := c.Items[1]; f := b = c; o := TObject.Create; b := nil; stop.";
    // Declared before the compiler, so it is destroyed after the compiler is.
    std::unique_ptr<TQuorCompileTimeClassesImporter> kept;
    TQuorPascalCompiler c;
    c.OnUses = [&kept](TQuorPascalCompiler& sender, const std::string&) {
        if (!kept) {
            TQuorCompileTimeClassesImporter::Create(sender, TQuorCompileTimeClassesImporter::TAutoFree::No, &kept);
            DeclareUnit(*kept, Rows);
        } else {
            kept->BeginCompile();
        }
        return true;
    };
    std::string firstImage, secondImage;
    ASSERT_TRUE(c.Compile(script));
    c.GetOutput(firstImage);
    ASSERT_TRUE(c.Compile(script));
    c.GetOutput(secondImage);
    // The same statements as script, compiled through a fresh auto-freed importer to serve as the
    // reference image.
    TCompiled fresh = Compile("b.Show; s := c.Items[1]; f := b = c; o := TObject.Create; b := nil;");
    ASSERT_TRUE(fresh.ok);
    EXPECT_EQ(firstImage, fresh.image);
    EXPECT_EQ(secondImage, fresh.image);
}

} // namespace
} // namespace kelvory::hostlib::test
