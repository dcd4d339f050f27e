// ClassMembersTest.cpp — how designators and expressions use a class interface: methods,
// properties, class functions, casts, comparisons and NIL stores, through a small interface
// written here that answers with host functions of the compile.
#include "CodeShape.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::detail;
using namespace kelvory::compiler::testing;

namespace {

// Member declarations leave out the object (and a property's value and indexes): the code
// generator passes those as arguments of their own. Members: method FREE, property TAG (read and write), read-only property ID, write-only property
// NOTE, class function CREATE. Each answer is the number of a host function of that name.
class TTestClass final : public TQuorExternalClass {
public:
    TTestClass(TQuorPascalCompiler& compiler, std::string compare)
        : m_compiler(compiler), m_compare(std::move(compare)) {}
    bool ClassFunc_Find(const std::string& name, int32_t& member) override { return Find(name == "CREATE", 1, member); }
    bool ClassFunc_Call(int32_t, int32_t& procedure) override { return Lookup("OBJCREATE", procedure); }
    bool Func_Find(const std::string& name, int32_t& member) override { return Find(name == "FREE", 2, member); }
    bool Func_Call(int32_t, int32_t& procedure) override { return Lookup("OBJFREE", procedure); }
    bool Property_Find(const std::string& name, int32_t& member) override {
        return Find(name == "TAG", 3, member) || Find(name == "ID", 4, member) || Find(name == "NOTE", 5, member) ||
               Find(name == "ITEMS", 6, member);
    }
    bool Property_GetHeader(int32_t member, std::string& header) override {
        header = std::to_string(m_compiler.FindType(member == 5 ? "STRING" : "INTEGER"));
        if (member == 6) header += " " + std::to_string(m_compiler.FindType("BYTE")); // ITEMS[index: Byte]
        return true;
    }
    bool Property_Get(int32_t member, int32_t& procedure) override {
        return member != 5 && Lookup(member == 3 ? "OBJGETTAG" : member == 6 ? "OBJGETITEM" : "OBJGETID", procedure);
    }
    bool Property_Set(int32_t member, int32_t& procedure) override {
        return member != 4 && Lookup(member == 3 ? "OBJSETTAG" : member == 6 ? "OBJSETITEM" : "OBJSETNOTE", procedure);
    }
    bool IsCompatibleWith(TQuorExternalClass* other) override { return other == this; }
    bool SetNil(int32_t, int32_t& procedure) override { return Lookup("OBJNIL", procedure); }
    bool CompareClass(int32_t, int32_t& procedure) override { return Lookup(m_compare, procedure); }
    bool CastToType(int32_t, int32_t, int32_t& procedure) override { return Lookup("OBJCAST", procedure); }

private:
    static bool Find(bool found, int32_t id, int32_t& member) {
        if (found) member = id;
        return found;
    }
    bool Lookup(const std::string& name, int32_t& procedure) {
        procedure = m_compiler.GetSession()->LookupProcedure(name);
        return procedure >= 0;
    }
    TQuorPascalCompiler& m_compiler;
    std::string m_compare;
};

struct TUse {
    uint32_t index;
    std::string path;
    bool operator==(const TUse&) const = default;
};

std::vector<TUse>* g_uses = nullptr;

void DeclareClass(TQuorPascalCompiler& c) {
    c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
        auto type = std::make_unique<TQuorClassType>();
        type->classInterface = std::make_unique<TTestClass>(sender, "OBJEQUAL");
        sender.GetSession()->AddTypeObject(std::move(type), "TOBJ");
        // A class whose comparison has untyped operands, as when no TObject type was declared.
        auto bad = std::make_unique<TQuorClassType>();
        bad->classInterface = std::make_unique<TTestClass>(sender, "OBJEQUALBAD");
        sender.GetSession()->AddTypeObject(std::move(bad), "TBAD");
        if (TQuorRegProc* equalBad = sender.AddFunction("function ObjEqualBad: Boolean;"))
            equalBad->declaration += " !K -1 !J -1";
        sender.AddFunction("function ObjCreate: TObj;");
        sender.AddFunction("procedure ObjFree;");
        sender.AddFunction("function ObjGetTag: Integer;");
        sender.AddFunction("procedure ObjSetTag;");
        sender.AddFunction("function ObjGetId: Integer;");
        sender.AddFunction("procedure ObjSetNote;");
        sender.AddFunction("procedure ObjNil(var O: TObj);");
        sender.AddFunction("function ObjGetItem: Integer;");
        sender.AddFunction("procedure ObjCast;"); // a cast's type comes from the cast, not from here
        sender.AddFunction("procedure ObjSetItem;");
        sender.AddFunction("function ObjEqual(A, B: TObj): Boolean;");
        return true;
    };
    c.OnUseVariable = [](TQuorPascalCompiler&, TVarUseKind kind, uint32_t index, const std::string& name, uint32_t,
                         int32_t) {
        if (g_uses && kind == TVarUseKind::Global && !name.empty()) g_uses->push_back({index, name});
    };
}

const std::string Vars = "var O, P: TObj; I: Integer; B: Boolean; ";

} // namespace

TEST(ClassMembers, PropertiesAndMethodsAreCalls) {
    // TObj is used type 15 and the Pointer type 16; host functions get numbers as they are reached.
    const CodeRun result = CompileCode(Vars + "START O.Tag := 5; I := O.Tag; O.Free; STOP.", "!MAIN", DeclareClass);
    EXPECT_TRUE(result.run.ok);
    for (const Msg& m : result.run.messages) EXPECT_NE(m.text.rfind("[Error]", 0), 0u) << m;
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{// ObjSetTag(O, 5)
                                        "OpPushType #6", "OpAssign l0, #6:5", "OpPushType #15", "OpAssign l1, g0",
                                        "OpCall 1", "OpPop", "OpPop",
                                        // I := ObjGetTag(O)
                                        "OpPushType #15", "OpAssign l0, g0", "OpPushType #16", "OpSetPointer l1, g2",
                                        "OpCall 2", "OpPop", "OpPop",
                                        // ObjFree(O)
                                        "OpPushType #15", "OpAssign l0, g0", "OpCall 3", "OpPop", "OpRet"}));
}

TEST(ClassMembers, IndexedProperties) {
    // Object, index (converted to the Byte of the header), then the value written.
    const CodeRun result =
        CompileCode(Vars + "START O.Items[1] := I; I := O.Items[I + 1]; STOP.", "!MAIN", DeclareClass);
    EXPECT_TRUE(result.run.ok);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"OpPushType #6",
                                                      "OpAssign l0, g2",
                                                      "OpPushType #14",
                                                      "OpAssign l1, #6:1",
                                                      "OpPushType #15",
                                                      "OpAssign l2, g0",
                                                      "OpCall 1",
                                                      "OpPop",
                                                      "OpPop",
                                                      "OpPop",
                                                      "OpPushType #14",
                                                      "OpAssign l0, g2",
                                                      "OpCalc add l0, #6:1",
                                                      "OpPushType #15",
                                                      "OpAssign l1, g0",
                                                      "OpPushType #16",
                                                      "OpSetPointer l2, g2",
                                                      "OpCall 2",
                                                      "OpPop",
                                                      "OpPop",
                                                      "OpPop",
                                                      "OpRet"}));
    struct Row {
        const char* body;
        const char* message;
    };
    const Row rows[] = {
        {"I := O.Items;", "[Error] : Open Block ('[') expected"},
        {"I := O.Items[1, 2];", "[Error] : Close block(']') expected"},
        {"I := O.Items[1;", "[Error] : Close block(']') expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const CompileRun run = RunCompile(Vars + "START " + row.body + " STOP.", {}, DeclareClass);
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages[0].text, row.message);
    }
}

TEST(ClassMembers, UsesOfPropertiesAreReported) {
    std::vector<TUse> uses;
    g_uses = &uses;
    const CompileRun run = RunCompile(Vars + "START O.Tag := O.Id; STOP.", {}, DeclareClass);
    g_uses = nullptr;
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(uses, (std::vector<TUse>{{0, "TAG"}, {0, "ID"}}));
}

TEST(ClassMembers, ClassFunctionsComparisonsAndNil) {
    const CodeRun result = CompileCode(
        Vars + "START O := TObj.Create; B := O = nil; B := nil <> O; P := O; O := nil; STOP.", "!MAIN", DeclareClass);
    EXPECT_TRUE(result.run.ok);
    for (const Msg& m : result.run.messages) EXPECT_NE(m.text.rfind("[Error]", 0), 0u) << m;
    EXPECT_EQ(result.lines,
              (std::vector<std::string>{
                  // O := ObjCreate(15): the call has the class type, O receives it directly.
                  "OpPushType #5", "OpAssign l0, #5:15", "OpPushType #16", "OpSetPointer l1, g0", "OpCall 1", "OpPop",
                  "OpPop",
                  // B := ObjEqual(O, nil): NIL becomes a TObj cell through ObjNil first.
                  "OpPushType #15", "OpPushType #15", "OpPushType #16", "OpSetPointer l2, l1", "OpCall 3", "OpPop",
                  "OpAssign l0, l1", "OpPop", "OpPushType #15", "OpAssign l1, g0", "OpPushType #16",
                  "OpSetPointer l2, g3", "OpCall 2", "OpPop", "OpPop", "OpPop",
                  // B := NOT ObjEqual(O, nil): the operands are exchanged, NOT applied once.
                  "OpPushType #15", "OpPushType #15", "OpPushType #16", "OpSetPointer l2, l1", "OpCall 3", "OpPop",
                  "OpAssign l0, l1", "OpPop", "OpPushType #15", "OpAssign l1, g0", "OpPushType #16",
                  "OpSetPointer l2, g3", "OpCall 2", "OpPop", "OpPop", "OpPop", "OpBooleanNot g3",
                  // P := O; O := nil: a TObj cell made NIL by ObjNil, then stored into O.
                  "OpAssign g1, g0", "OpPushType #15", "OpPushType #16", "OpSetPointer l1, l0", "OpCall 3", "OpPop",
                  "OpAssign g0, l0", "OpPop", "OpRet"}));
}

TEST(ClassMembers, Refusals) {
    struct Row {
        const char* name;
        std::string body;
        std::string message;
    };
    const Row rows[] = {
        {"unknown member", "I := O.Size;", "[Error] : Unknown identifier 'Size'"},
        {"member name missing", "I := O.1;", "[Error] : Identifier expected"},
        {"read-only property written", "O.Id := 1;", "[Error] : Read-only property"},
        {"write-only property read", "I := O.Note;", "[Error] : Write-only property"},
        {"unknown class function", "O := TObj.Make;", "[Error] : Unknown identifier 'Make'"},
        // A number or a text has no class to compare by.
        {"number compared with an object", "B := 5 = O;", "[Error] : Type mismatch"},
        {"object compared with a text", "B := O <> 'x';", "[Error] : Type mismatch"},
        {"object into an integer", "I := O;", "[Error] : Type mismatch"},
        {"comparison without operand types", "B := Z = nil;", "[Error] : Type mismatch"},
        {"property as a var argument", "Swap(O.Tag);", "[Error] : Variable Expected"},
        {"property as a FOR variable", "for O.Tag := 1 to 3 do ;", "[Error] : Variable Expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CompileRun run =
            RunCompile(Vars + "Z: TBad; procedure Swap(var K: Integer); start stop; START " + row.body + " STOP.", {},
                       DeclareClass);
        EXPECT_FALSE(run.ok);
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages[0].text, row.message);
    }
}

TEST(ClassMembers, ClassCastHasTheTargetType) {
    // TObj(Z): a call of the cast procedure whose result type is TObj though its declaration has
    // none; the value and the target's type number are its arguments.
    const CodeRun stored = CompileCode(Vars + "Z: TBad; START O := TObj(Z); STOP.", "!MAIN", DeclareClass);
    EXPECT_TRUE(stored.run.ok);
    EXPECT_EQ(stored.lines, (std::vector<std::string>{"OpPushType #5", "OpAssign l0, #5:15", "OpPushType #16",
                                                      "OpAssign l1, g4", "OpPushType #17", "OpSetPointer l2, g0",
                                                      "OpCall 1", "OpPop", "OpPop", "OpPop", "OpRet"}));
    // As an operand it is computed into a temporary of the target type, never of type -1.
    const CodeRun compared = CompileCode(Vars + "Z: TBad; START B := TObj(Z) = O; STOP.", "!MAIN", DeclareClass);
    EXPECT_TRUE(compared.run.ok);
    for (const std::string& line : compared.lines) EXPECT_EQ(line.find("4294967295"), std::string::npos) << line;
    EXPECT_EQ(std::count(compared.lines.begin(), compared.lines.end(), "OpPushType #15"), 2);
}
