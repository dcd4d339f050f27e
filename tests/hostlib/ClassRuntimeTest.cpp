// ClassRuntimeTest.cpp — the run-time class importer: what SpecImport binds each "class:" import
// to, which class and member it finds, the published fallback, the objects a call accepts, every
// Std member reachable at run time, and a host that rebuilds its importer before each run.
#include "HostBench.h"

#include "hostlib/HostLib.h"
#include "hostlib/StdUnit.h"
#include "hostlib/Thunks.h"

#include "compiler/Compiler.h"
#include "vm/DebugExec.h"
#include "winlib/Persistent.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kelvory::hostlib::test {
namespace {

using namespace std::string_literals;
using vm::TQoProcRec;
using vm::TQuorRuntimeClassImporter;

bool Succeed(vm::TQuorCallFrame&) { return true; }
bool SucceedToo(vm::TQuorCallFrame&) { return true; }

// TCOMPONENT with a member of every kind; TPERSISTENT with one member TCOMPONENT lacks; a second,
// newer TCOMPONENT with a member of its own.
class Binding : public testing::Test {
protected:
    Binding() {
        vm::TQuorRuntimeClass& persistent = importer.Add(HostClass(winlib::TPersistent::StaticClass()));
        persistent.RegisterMethod(Succeed, "ONLYANCESTOR");
        vm::TQuorRuntimeClass& older = importer.Add(HostClass(winlib::TComponent::StaticClass()));
        older.RegisterMethod(Succeed, "OLDERONLY");
        vm::TQuorRuntimeClass& cls = importer.Add(HostClass(winlib::TComponent::StaticClass()));
        cls.RegisterMethod(Succeed, "M0");
        cls.RegisterVirtualMethod(Succeed, "M1");
        cls.RegisterPropertyHelper(Succeed, Succeed, "P3");
        cls.RegisterPropertyHelper(Succeed, nullptr, "READONLY");
        cls.RegisterPropertyHelper(nullptr, Succeed, "WRITEONLY");
        cls.RegisterConstructor(Succeed, "C4");
        cls.RegisterVirtualConstructor(Succeed, "C5");
        cls.RegisterEventPropertyHelper(Succeed, Succeed, "E6");
        cls.RegisterMethod(Succeed, "TWICE");
        cls.RegisterMethod(SucceedToo, "TWICE");
        newest = &cls;
    }

    // Binds a procedure with [importString]; its handler is null when SpecImport refused.
    TQoProcRec Bind(const std::string& importString) {
        TQoProcRec proc;
        proc.importString = importString;
        if (!vm::SpecImport(exec, proc, &importer)) proc.handler = nullptr;
        return proc;
    }

    vm::TQuorExec exec;
    TQuorRuntimeClassImporter importer;
    const vm::TQuorRuntimeClass* newest = nullptr;
};

struct TBindCase {
    const char* name;
    std::string importString;
    vm::TNativeHandler handler; // null: refused
    std::string tail; // the import string left for the handler
};

TEST_F(Binding, EachKindBindsItsHandler) {
    const TBindCase cases[] = {
        {"method", "class:TCOMPONENT|M0|\0\0"s, vm::ClassCallProcMethod, "\0\0"s},
        {"virtual method", "class:TCOMPONENT|M1|\0\1"s, vm::ClassCallProcMethod, "\0\1"s},
        {"property read", "class:TCOMPONENT|P3|\1\0\0\0"s, vm::ClassCallProcPropertyHelper, "\1\0\0\0"s},
        {"property write", "class:TCOMPONENT|P3@|\2\0\0\0"s, vm::ClassCallProcPropertyHelper, "\2\0\0\0"s},
        {"constructor", "class:TCOMPONENT|C4|\0\1"s, vm::ClassCallProcConstructor, "\0\1"s},
        {"virtual constructor", "class:TCOMPONENT|C5|\0\1\0"s, vm::ClassCallProcVirtualConstructor, "\0\1\0"s},
        {"event property", "class:TCOMPONENT|E6|\1\0\0\0"s, vm::ClassCallProcEventPropertyHelper, "\1\0\0\0"s},
        {"published property", "class:TCOMPONENT|Name|\1\0\0\0"s, vm::ClassCallProcProperty, "\1\0\0\0"s},
        {"published property in any case", "class:TCOMPONENT|TAG@|\1\0\0\0"s, vm::ClassCallProcProperty, "\1\0\0\0"s},
        {"NIL", "class:-", vm::NilProc, "class:-"},
        {"cast", "class:+", vm::CastProc, "class:+"},
        {"compare", "class:*", vm::CompareProc, "class:*"},
        {"unknown class", "class:TNOTHING|M0|\0\0"s, nullptr, ""},
        {"unknown member", "class:TCOMPONENT|NOTHING|\0\0"s, nullptr, ""},
        {"an ancestor's member does not serve", "class:TCOMPONENT|ONLYANCESTOR|\0\0"s, nullptr, ""},
        {"only the newest class of a name is searched", "class:TCOMPONENT|OLDERONLY|\0\0"s, nullptr, ""},
        {"a read needs a read helper", "class:TCOMPONENT|WRITEONLY|\1\0\0\0"s, nullptr, ""},
        {"a write needs a write helper", "class:TCOMPONENT|READONLY@|\1\0\0\0"s, nullptr, ""},
        {"no member part", "class:TCOMPONENT", nullptr, ""},
    };
    for (const TBindCase& row : cases) {
        SCOPED_TRACE(row.name);
        const TQoProcRec proc = Bind(row.importString);
        EXPECT_EQ(proc.handler, row.handler);
        if (row.handler) {
            EXPECT_EQ(proc.importString, row.tail);
        }
    }
}

TEST_F(Binding, TheNewestMemberOfANameIsBound) {
    const TQoProcRec proc = Bind("class:TCOMPONENT|TWICE|\0\0"s);
    ASSERT_EQ(proc.handler, vm::ClassCallProcMethod);
    const auto* member = reinterpret_cast<const vm::TQuorRuntimeMember*>(proc.extra1);
    EXPECT_EQ(member, newest->Members().back().get());
}

TEST(HostObjects, OnlyAResourcePointerCellTakesAnObject) {
    vm::TQoVariantMemoryManager pool;
    vm::TQoTypeRec u32, resource;
    u32.base = TBaseType::U32;
    resource.base = TBaseType::ResourcePointer;
    vm::PQoVariant number = vm::CreateVariant(pool, &u32);
    vm::PQoVariant cell = vm::CreateVariant(pool, &resource);
    number->u32 = 5;
    winlib::TComponent object(nullptr);
    EXPECT_EQ(SetVariantToClass(number, &object), nullptr);
    EXPECT_EQ(number->u32, 5u);
    EXPECT_EQ(SetVariantToClass(cell, &object), cell);
    EXPECT_EQ(vm::HostObjectOf(cell), &object);
    EXPECT_EQ(vm::HostObjectId(cell), object.InstanceId());
    EXPECT_EQ(SetVariantToClass(cell, nullptr), cell);
    EXPECT_EQ(cell->res.handler, nullptr);
    vm::DisposeVariant(pool, number);
    vm::DisposeVariant(pool, cell);
}

TEST(HostObjects, AProtectedObjectFreedByItsHostProtectsNothingAfterIt) {
    auto* first = new winlib::TComponent(nullptr);
    ProtectHostObject(first);
    EXPECT_TRUE(IsProtectedHostObject(first));
    EXPECT_THROW(CheckFreeable(first), winlib::Exception);
    delete first; // the host forgot to unprotect it
    // Whatever object comes next, at that address or another, is the script's to free.
    winlib::TComponent next(nullptr);
    EXPECT_FALSE(IsProtectedHostObject(&next));
    EXPECT_NO_THROW(CheckFreeable(&next));
    UnprotectHostObject(first);
}

TEST(HostObjects, AnObjectOfAForeignClassIsRefusedWithTheCheckText) {
    TPlain stranger;
    THostBench bench;
    bench.Bind("Stranger", "TComponent", &stranger);
    const std::vector<std::string> out = bench.Run(R"(
application Foreign;
start
  try
    print(Stranger.Name);
  except
    print(ExceptionParam);
  stop;
  try
    Stranger.DestroyComponents;
  except
    print(ExceptionParam);
  stop;
stop.)");
    EXPECT_EQ(out, (std::vector<std::string>{"Object of class TPlain is not a TComponent",
                                             "Object of class TPlain is not a TComponent"}));
}

// A call's argument list keeps its cells in order whether they fit in place or not, and so does
// a copy of it with one more cell (a write helper's list: the indexes, then the value).
TEST(CallArgs, KeepTheirOrderInPlaceAndOnTheHeap) {
    vm::TQoVariant cells[14] = {};
    for (const size_t count : {size_t(0), size_t(1), size_t(5), size_t(6), size_t(7), size_t(13)}) {
        SCOPED_TRACE(count);
        vm::TQuorCallArgs args;
        if (count > 8) args.reserve(count);
        for (size_t i = 0; i < count; ++i) args.push_back(&cells[i]);
        ASSERT_EQ(args.size(), count);
        EXPECT_EQ(args.empty(), count == 0);
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(args[i], &cells[i]) << i;
        vm::TQuorCallArgs more = args;
        more.push_back(&cells[13]);
        ASSERT_EQ(more.size(), count + 1);
        size_t at = 0;
        for (const vm::PQoVariant cell : more) EXPECT_EQ(cell, at < count ? &cells[at++] : &cells[13]);
        EXPECT_EQ(args.size(), count); // the copy's cell is its own
    }
}

// One statement per member the Std unit declares; the table test below checks that every
// declared member has one, so a declaration without a registration cannot slip through.
const std::map<std::string, std::string> StdUses = {
    {"TOBJECT.CREATE", "o := TObject.Create;"},
    {"TOBJECT.FREE", "o.Free;"},
    {"TPERSISTENT.ASSIGN", "p.Assign(p);"},
    {"TCOMPONENT.FINDCOMPONENT", "c := c.FindComponent('x');"},
    {"TCOMPONENT.CREATE", "c := TComponent.Create(nil);"},
    {"TCOMPONENT.OWNER", "c := c.Owner;"},
    {"TCOMPONENT.DESTROYCOMPONENTS", "c.DestroyComponents;"},
    {"TCOMPONENT.DESTROYING", "c.Destroying;"},
    {"TCOMPONENT.FREENOTIFICATION", "c.FreeNotification(c);"},
    {"TCOMPONENT.INSERTCOMPONENT", "c.InsertComponent(nil);"},
    {"TCOMPONENT.REMOVECOMPONENT", "c.RemoveComponent(nil);"},
    {"TCOMPONENT.COMPONENTS", "c := c.Components[0];"},
    {"TCOMPONENT.COMPONENTCOUNT", "i := c.ComponentCount;"},
    {"TCOMPONENT.COMPONENTINDEX", "c.ComponentIndex := c.ComponentIndex;"},
    {"TCOMPONENT.COMPONENTSTATE", "i := c.ComponentState;"},
    {"TCOMPONENT.DESIGNINFO", "c.DesignInfo := c.DesignInfo;"},
    {"TCOMPONENT.NAME", "c.Name := c.Name;"},
    {"TCOMPONENT.TAG", "c.Tag := c.Tag;"},
};

// The member names of the Std unit's rows, as "CLASS.MEMBER" (methods by their header's name).
std::set<std::string> DeclaredStdMembers() {
    std::set<std::string> names;
    std::string cls;
    for (const TUnitDeclaration& row : StdDeclarations()) {
        if (row.kind == TUnitDeclaration::TKind::Class) cls = std::string(row.name);
        if (row.kind == TUnitDeclaration::TKind::Property) names.insert(cls + "." + std::string(row.name));
        if (row.kind == TUnitDeclaration::TKind::Method) {
            std::string text(row.text);
            text = text.substr(text.find(' ') + 1);
            text = text.substr(0, text.find_first_of("(:; "));
            names.insert(cls + "." + FastUpperCase(text));
        }
    }
    return names;
}

TEST(StdUnit, EveryDeclaredMemberIsReachableAtRunTime) {
    std::set<std::string> used;
    for (const auto& [name, statement] : StdUses) used.insert(name);
    EXPECT_EQ(DeclaredStdMembers(), used);
    for (const auto& [name, statement] : StdUses) {
        SCOPED_TRACE(name);
        THostBench bench;
        const std::vector<std::string> out =
            bench.Run("application Reach; var o: TObject; p: TPersistent; c: TComponent; i: Integer;\nstart\n"
                      "  c := TComponent.Create(nil); p := c; o := c; i := 0;\n  try\n    " +
                      statement + "\n  except\n  stop;\nstop.");
        // Loaded and run: no compile message, no load error.
        EXPECT_EQ(out, std::vector<std::string>{});
    }
}

TEST(StdUnit, AHostThatRebuildsItsImporterForEachRunKeepsOneEntry) {
    compiler::TQuorPascalCompiler compiler;
    compiler.OnUses = [](compiler::TQuorPascalCompiler& sender, const std::string&) {
        SIRegister_Std(*compiler::TQuorCompileTimeClassesImporter::Create(
            sender, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes));
        return true;
    };
    ASSERT_TRUE(compiler.Compile("application R; var c: TComponent; start c := TComponent.Create(nil); c.Tag := 3; "
                                 "if c.Tag = 3 then c.Free; stop."));
    std::string image;
    compiler.GetOutput(image);
    vm::TQuorDebugExec exec;
    std::unique_ptr<TQuorRuntimeClassImporter> current;
    for (int run = 0; run < 20; ++run) {
        auto fresh = std::make_unique<TQuorRuntimeClassImporter>();
        RIRegister_Std(*fresh);
        vm::RegisterClassLibraryRuntime(exec, *fresh);
        current = std::move(fresh); // the previous importer is freed here
        ASSERT_TRUE(exec.LoadData(image)) << run;
        ASSERT_TRUE(exec.RunScript()) << run;
    }
    exec.Clear();
}

} // namespace
} // namespace kelvory::hostlib::test
