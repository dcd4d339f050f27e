// CompExecTest.cpp — the compile-and-run component in-process, without a window: compile and run
// cycles, plug-ins, declarations inside and outside a compile, the error accessors, OnLine, and a
// component freed during its own run.
#include "ide/CompExec.h"

#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "hostlib/ImportTest.h"
#include "hostlib/StdUnit.h"
#include "vm/ClassRuntime.h"
#include "vm/DebugExec.h"
#include "vm/QoString.h"

#include "winlib/Property.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::ide {
namespace {

using winlib::TObject;

// What the test routine NOTE wrote, in order.
std::vector<std::string>& Notes() {
    static std::vector<std::string> notes;
    return notes;
}

void Note(const char* s) { Notes().emplace_back(vm::QoString::ViewOf(s)); }

constexpr const char* NoteHeader = "procedure NOTE(S: string);";

// A plug-in that records its calls as "<name>:comp" and "<name>:exec".
class TRecordingPlugin final : public TQuor3Plugin {
public:
    TRecordingPlugin(std::string name, std::vector<std::string>& calls)
        : TQuor3Plugin(nullptr), m_name(std::move(name)), m_calls(calls) {}
    void CompOnUses(TQuor3CompExec&) override { m_calls.push_back(m_name + ":comp"); }
    void ExecOnUses(TQuor3CompExec&) override { m_calls.push_back(m_name + ":exec"); }

private:
    std::string m_name;
    std::vector<std::string>& m_calls;
};

class CompExecFixture : public testing::Test {
protected:
    void SetUp() override {
        Notes().clear();
        comp = std::make_unique<TQuor3CompExec>(nullptr);
        comp->OnCompile = [](TQuor3CompExec* sender) {
            sender->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader);
        };
    }
    void SetText(const std::string& text) { comp->GetScript()->SetTextStr(text); }
    // Compiles and runs [text]; the notes it wrote, or the compiler's messages when it failed.
    std::vector<std::string> Run(const std::string& text) {
        Notes().clear();
        SetText(text);
        if (!comp->Compile()) {
            std::vector<std::string> messages;
            for (uint32_t i = 0; i < comp->GetCompMsgCount(); ++i) messages.push_back(comp->CompilerErrorToStr(i));
            return messages;
        }
        comp->Execute();
        return Notes();
    }

    std::unique_ptr<TQuor3CompExec> comp;
};

// "application P;\n" is bytes 0-14, "var a: Integer;\n" 15-30, "start\n" 31-36, so the statement
// "a := a div 0;" starts at byte 39. Its code: OpPushType (5 bytes), the assignment of a to the
// temporary (11), then the division at 16, which fails: the position after it is 32.
constexpr const char* DivisionScript =
    "application P;\nvar a: Integer;\nstart\n  a := a div 0;\n  note('not here');\nstop.";

TEST_F(CompExecFixture, CompileAndExecuteCycles) {
    struct TCase {
        const char* what;
        const char* script;
        std::vector<std::string> notes;
    };
    const TCase cases[] = {
        {"notes", "application P;\nstart\n  note('one');\n  note('two');\nstop.", {"one", "two"}},
        {"the standard library", "application P;\nstart\n  note(IntToStr(Length('abc') * 2));\nstop.", {"6"}},
        {"UTF-8 bytes pass unchanged",
         "application P;\nstart\n  note('\xC3\xA9t\xC3\xA9');\nstop.",
         {"\xC3\xA9t\xC3\xA9"}},
        {"nothing", "application P;\nstart\nstop.", {}},
        {"the one before left nothing behind", "application P;\nstart\n  note('again');\nstop.", {"again"}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Run(c.script), c.notes) << c.what;
        EXPECT_EQ(comp->GetExecErrorString(), "No Error") << c.what;
    }
}

TEST_F(CompExecFixture, CompilerOptionsReachTheCompiler) {
    const char* noBegin = "stop.";
    EXPECT_EQ(Run(noBegin), (std::vector<std::string>{"[Error] : 'BEGIN' expected"}));
    comp->SetCompilerOptions(CompOptionBit(icAllowNoBegin));
    EXPECT_EQ(Run(noBegin), (std::vector<std::string>{}));
}

TEST_F(CompExecFixture, AUnitOtherThanSystemIsOneErrorNamingIt) {
    SetText("application P;\nuses Foo;\nstart\nstop.");
    EXPECT_FALSE(comp->Compile());
    ASSERT_EQ(comp->GetCompMsgCount(), 1u);
    EXPECT_EQ(comp->CompilerErrorToStr(0), "[Error] : Unknown identifier 'FOO'");
    EXPECT_EQ(comp->GetCompMsg(0)->kind, uint8_t(compiler::TQuorMessageKind::Error));
    EXPECT_EQ(comp->CompilerErrorToStr(1), ""); // out of range
}

TEST_F(CompExecFixture, DeclarationsOutsideACompileAnswerFalse) {
    const auto declareAll = [this] {
        return std::vector<bool>{comp->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader),
                                 comp->AddFunctionEx(reinterpret_cast<void*>(&Note), NoteHeader, 2),
                                 comp->AddRegisteredVariable("X", "Integer")};
    };
    const std::vector<bool> refused(3, false);
    EXPECT_EQ(declareAll(), refused) << "before any compile";
    ASSERT_EQ(Run("application P;\nstart\nstop."), (std::vector<std::string>{}));
    EXPECT_EQ(declareAll(), refused) << "after a compile";
    // After a failed compile the component still counts itself compiling; the compiler is not.
    SetText("application P;\nstart\n  x;\nstop.");
    ASSERT_FALSE(comp->Compile());
    EXPECT_EQ(declareAll(), refused) << "after a failed compile";
    // And the next compile is as good as ever.
    EXPECT_EQ(Run("application P;\nstart\n  note('fine');\nstop."), (std::vector<std::string>{"fine"}));
}

TEST_F(CompExecFixture, RegisteredVariablesAreNilAndUnknownTypesAnswerFalse) {
    std::vector<bool> answers;
    comp->OnCompile = [&answers](TQuor3CompExec* sender) {
        sender->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader);
        answers.push_back(sender->AddRegisteredVariable("Counter", "Integer"));
        answers.push_back(sender->AddRegisteredVariable("Thing", "TNoSuchType"));
    };
    // No "never used" hint for Counter: the compile has no message at all.
    EXPECT_EQ(Run("application P;\nstart\n  note(IntToStr(Counter));\nstop."), (std::vector<std::string>{"0"}));
    EXPECT_EQ(comp->GetCompMsgCount(), 0u);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_GE(comp->Executor().GetVar("COUNTER"), 0); // exported by name
}

TEST_F(CompExecFixture, AClassVariableIsNilAndUsingItsMembersIsARunTimeError) {
    TQuor3ClassesPlugin classes(nullptr);
    classes.SetCompExec(comp.get());
    classes.OnCompImport = [](TObject*, compiler::TQuorCompileTimeClassesImporter* x) { hostlib::SIRegister_Std(*x); };
    classes.OnExecImport = [](TObject*, vm::TQuorRuntimeClassImporter* x) { hostlib::RIRegister_Std(*x); };
    comp->OnCompile = [](TQuor3CompExec* sender) {
        sender->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader);
        EXPECT_TRUE(sender->AddRegisteredVariable("Owner1", "TComponent"));
    };
    EXPECT_EQ(Run("application P;\nstart\n  if Owner1 = nil then note('nil');\n  note(Owner1.Name);\n"
                  "  note('not here');\nstop."),
              (std::vector<std::string>{"nil"}));
    EXPECT_NE(comp->GetExecErrorString(), "No Error");
}

TEST_F(CompExecFixture, RunTimeErrorAccessors) {
    EXPECT_EQ(Run(DivisionScript), (std::vector<std::string>{}));
    EXPECT_FALSE(comp->Execute()); // the same program fails again
    EXPECT_EQ(comp->GetExecErrorString(), "divide by Zero");
    EXPECT_EQ(comp->GetExecErrorProcNo(), 0u);
    EXPECT_EQ(comp->GetExecErrorByteCodePosition(), 32u);
    EXPECT_EQ(comp->GetExecErrorPosition(), 39u);
}

TEST_F(CompExecFixture, WithoutDebugInfoScriptsRunAndTheSourcePositionIsZero) {
    comp->SetUseDebugInfo(false);
    EXPECT_EQ(Run("application P;\nstart\n  note('ran');\nstop."), (std::vector<std::string>{"ran"}));
    Run(DivisionScript);
    EXPECT_EQ(comp->GetExecErrorString(), "divide by Zero");
    EXPECT_EQ(comp->GetExecErrorByteCodePosition(), 32u);
    EXPECT_EQ(comp->GetExecErrorPosition(), 0u);
}

TEST_F(CompExecFixture, EventsInTheirOrderAndOnLineIsRaised) {
    std::vector<std::string> events;
    int lines = 0;
    comp->OnCompile = [&events](TQuor3CompExec* sender) {
        events.push_back("compile");
        sender->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader);
    };
    comp->OnExecute = [&events](TQuor3CompExec*) { events.push_back("execute"); };
    comp->OnAfterExecute = [&events](TQuor3CompExec*) { events.push_back("after"); };
    comp->OnLine = [&lines, this](TObject* sender) {
        EXPECT_EQ(sender, comp.get());
        ++lines;
    };
    Run("application P;\nvar i: Integer;\nstart\n  for i := 1 to 3 do note('x');\nstop.");
    EXPECT_EQ(events, (std::vector<std::string>{"compile", "execute", "after"}));
    EXPECT_GE(lines, 3);
}

// Without a handler of OnLine the run reports no steps; a handler of OnAttention is called at its
// interval, here at every look the run takes, and can stop a loop that never ends.
TEST_F(CompExecFixture, OnAttentionIsRaisedAtItsIntervalAndCanStopTheRun) {
    int calls = 0;
    comp->AttentionInterval = std::chrono::milliseconds(0);
    comp->OnAttention = [&calls, this](TObject* sender) {
        EXPECT_EQ(sender, comp.get());
        EXPECT_TRUE(comp->IsRunning());
        if (++calls == 2) comp->Stop();
    };
    SetText("application P;\nvar i: Integer;\nstart\n  note('begin');\n  while true do i := (i + 1) mod 7;\nstop.");
    ASSERT_TRUE(comp->Compile());
    Notes().clear();
    EXPECT_TRUE(comp->Execute()); // a stop is no error
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"begin"}));
    EXPECT_FALSE(comp->IsRunning());
    // A handler of OnLine is raised for every step as before, with OnAttention beside it.
    int lines = 0;
    comp->OnLine = [&lines](TObject*) { ++lines; };
    comp->OnAttention.Clear();
    Run("application P;\nvar i: Integer;\nstart\n  for i := 1 to 3 do note('x');\nstop.");
    EXPECT_GE(lines, 3);
}

TEST_F(CompExecFixture, PluginsAttachAndDetachInOrder) {
    std::vector<std::string> calls;
    TRecordingPlugin a("a", calls), b("b", calls), c("c", calls);
    a.SetCompExec(comp.get());
    b.SetCompExec(comp.get());
    c.SetCompExec(comp.get());
    b.SetCompExec(nullptr);
    b.SetCompExec(comp.get()); // to the end again
    c.SetCompExec(comp.get()); // already there: nothing changes
    EXPECT_EQ(comp->Plugins(), (std::vector<TQuor3Plugin*>{&a, &c, &b}));
    ASSERT_EQ(Run("application P;\nstart\nstop."), (std::vector<std::string>{}));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:exec", "c:exec", "b:exec", "a:comp", "c:comp", "b:comp"}));
    {
        TRecordingPlugin d("d", calls);
        d.SetCompExec(comp.get());
    } // a plug-in that goes detaches itself
    EXPECT_EQ(comp->Plugins().size(), 3u);
    comp.reset(); // the component detaches every plug-in
    EXPECT_EQ(a.GetCompExec(), nullptr);
    EXPECT_EQ(b.GetCompExec(), nullptr);
    EXPECT_EQ(c.GetCompExec(), nullptr);
}

TEST_F(CompExecFixture, WithoutTheDllPluginExternalDeclarationsDoNotCompile) {
    const std::string script = "application P;\nprocedure Nap; external 'nap@libkelvory_none_such.so';\nstart\nstop.";
    SetText(script);
    EXPECT_FALSE(comp->Compile());
    TQuor3DllPlugin dll(nullptr);
    dll.SetCompExec(comp.get());
    // Compiled now; the library cannot be loaded, so the load fails, and Execute says so
    // instead of running an unloaded program.
    SetText(script);
    ASSERT_TRUE(comp->Compile());
    EXPECT_FALSE(comp->Execute());
    EXPECT_NE(comp->GetExecErrorString(), "");
    // Detached again: such declarations no longer compile.
    dll.SetCompExec(nullptr);
    SetText(script);
    EXPECT_FALSE(comp->Compile());
}

TEST_F(CompExecFixture, TwoCompilesGetAFreshClassImporterAndNoDuplicates) {
    TQuor3ClassesPlugin classes(nullptr);
    classes.SetCompExec(comp.get());
    int compImports = 0;
    std::vector<size_t> runtimeClasses;
    classes.OnCompImport = [&compImports](TObject* sender, compiler::TQuorCompileTimeClassesImporter* x) {
        EXPECT_NE(dynamic_cast<TQuor3ClassesPlugin*>(sender), nullptr);
        hostlib::SIRegister_Std(*x);
        ++compImports;
    };
    classes.OnExecImport = [&runtimeClasses](TObject*, vm::TQuorRuntimeClassImporter* x) {
        EXPECT_TRUE(x->Classes().empty()); // a new importer each time
        hostlib::RIRegister_Std(*x);
        runtimeClasses.push_back(x->Classes().size());
    };
    comp->OnCompile = [](TQuor3CompExec* sender) {
        sender->AddFunction(reinterpret_cast<void*>(&Note), NoteHeader);
        sender->AddFunction(reinterpret_cast<void*>(&hostlib::ImportTest), hostlib::ImportTestHeader);
    };
    // ImportTest's result: S1, s2, s3, s4 joined by blanks and " - OK!"; s5 gets a blank, the
    // result and " -   OK2!" appended.
    const std::string script =
        "application P;\nvar s: string;\n    o: TObject;\nstart\n  s := 'x';\n"
        "  note(ImportTest('a', 1, 2, 3, s));\n  note(s);\n"
        "  o := TComponent.Create(nil);\n  TComponent(o).Name := 'Abc';\n  note(TComponent(o).Name);\n"
        "  o.Free;\nstop.";
    const std::vector<std::string> expected{"a 1 2 3 - OK!", "x a 1 2 3 - OK! -   OK2!", "Abc"};
    EXPECT_EQ(Run(script), expected);
    const vm::TQuorRuntimeClassImporter* first = classes.RuntimeImporter();
    EXPECT_EQ(Run(script), expected);
    EXPECT_NE(classes.RuntimeImporter(), first);
    EXPECT_EQ(compImports, 2);
    ASSERT_EQ(runtimeClasses.size(), 2u);
    EXPECT_EQ(runtimeClasses[0], runtimeClasses[1]);
    EXPECT_EQ(classes.RuntimeImporter()->Classes().size(), runtimeClasses[0]);
}

TEST_F(CompExecFixture, ACompileDuringTheRunIsRefusedAndTheRunGoesOn) {
    int lines = 0;
    comp->OnLine = [&lines, this](TObject*) {
        if (++lines == 2) {
            EXPECT_FALSE(comp->Compile());
        }
    };
    EXPECT_EQ(Run("application P;\nstart\n  note('one');\n  note('two');\nstop."),
              (std::vector<std::string>{"one", "two"}));
}

TEST_F(CompExecFixture, FreedDuringItsOwnRunTheRunStops) {
    TQuor3ClassesPlugin classes(nullptr);
    classes.SetCompExec(comp.get());
    TQuor3CompExec* raw = comp.get();
    int lines = 0;
    raw->OnLine = [&lines, this](TObject*) {
        if (++lines == 3) comp.reset();
    };
    SetText("application P;\nvar i: Integer;\nstart\n  for i := 1 to 100000 do note('x');\nstop.");
    ASSERT_TRUE(raw->Compile());
    Notes().clear();
    EXPECT_FALSE(raw->Execute());
    EXPECT_EQ(comp, nullptr);
    EXPECT_LT(Notes().size(), 5u);
    EXPECT_EQ(classes.GetCompExec(), nullptr);
}

TEST_F(CompExecFixture, PublishedPropertiesInTheirOrder) {
    std::vector<std::string> names;
    for (const winlib::TPropInfo* p : TQuor3CompExec::StaticClass().Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "About", "Script", "CompilerOptions", "OnLine",
                                               "OnCompile", "OnExecute", "OnAfterExecute", "UseDebugInfo"}));
    const winlib::TPropInfo* about = TQuor3CompExec::StaticClass().FindProperty("About");
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->IsWritable());
    EXPECT_EQ(comp->GetAbout(), vm::TQuorExec::About());
}

} // namespace
} // namespace kelvory::ide
