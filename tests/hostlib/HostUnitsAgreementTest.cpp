// HostUnitsAgreementTest.cpp — the two halves of each host unit agree name for name: every member
// the compile-time half keeps resolves, as the loader resolves it, to a run-time entry of its
// declaring class or to a published property, of a fitting kind; and the members the skip rule
// drops are exactly the ones no unit can declare.
#include "ScriptHost.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "hostlib/HostUnits.h"
#include "hostlib/StdUnit.h"
#include "vm/ClassRuntime.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvory::hostlib {
namespace {

using compiler::TQuorClassItemKind;
using compiler::TQuorCompileTimeClassesImporter;
using TKind = TUnitDeclaration::TKind;

// "CLASS.MEMBER" for each member row of [rows], with the member name as the compiler stores it.
std::vector<std::string> MemberRows(const std::vector<TUnitDeclaration>& rows) {
    // cls holds the most recent Class or ForwardClass row's name, so each following member row is
    // prefixed with it.
    std::vector<std::string> members;
    std::string cls;
    for (const TUnitDeclaration& row : rows) {
        if (row.kind == TKind::Class || row.kind == TKind::ForwardClass) cls = std::string(row.name);
        // Property rows already carry the stored name, so only method rows need their name parsed
        // from the header text.
        if (row.kind == TKind::Property) members.push_back(cls + "." + std::string(row.name));
        if (row.kind != TKind::Method) continue;
        // The header's second word: "function READ(BUFFER:STRING..." gives READ.
        std::string_view text = row.text;
        // With no space, find gives npos and npos + 1 wraps to 0, so the whole text is kept.
        text.remove_prefix(text.find(' ') + 1);
        while (!text.empty() && text[0] == ' ') text.remove_prefix(1);
        std::string name;
        for (const char c : text) {
            // The name ends at the first character that cannot be in an identifier: "procedure
            // Shout(Text: string)" stops at '(' and gives SHOUT.
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') break;
            name += char(std::toupper(static_cast<unsigned char>(c)));
        }
        members.push_back(cls + "." + name);
    }
    return members;
}

// Declares the host units with [streams] inside a compile and calls [inspect] with the importer.
void WithDeclaredUnits(bool streams, const std::function<void(TQuorCompileTimeClassesImporter&)>& inspect) {
    // The importer is local to the OnUses callback, so [inspect] has to run there, while the
    // importer still exists.
    compiler::TQuorPascalCompiler c;
    c.OnUses = [&](compiler::TQuorPascalCompiler& sender, const std::string&) {
        TQuorCompileTimeClassesImporter importer(sender);
        SIRegister_Std(importer);
        SIRegister_Classes(importer, streams);
        SIRegister_Graphics(importer);
        SIRegister_Controls(importer);
        SIRegister_StdCtrls(importer);
        inspect(importer);
        return true;
    };
    ASSERT_TRUE(c.Compile("application A;\nstart\nstop.\n"));
}

// One host unit's rows checked against both halves; [dropped] lists the members the rows declare
// but the compile-time half leaves out.
struct TUnitCase {
    const char* unit;
    bool streams;
    std::vector<TUnitDeclaration> rows;
    std::set<std::string> dropped; // as the Parts list them
};

std::vector<TUnitCase> UnitCases() {
    const std::set<std::string> classesDropped = {"TRESOURCESTREAM.CREATE", "TRESOURCESTREAM.CREATEFROMID",
                                                  "TCOLLECTION.CREATE", "TCOLLECTION.ITEMCLASS",
                                                  "TOWNEDCOLLECTION.CREATE"};
    // Seven fixed entries plus POPUPMENU and ONSTARTDRAG for each of the ten classes below: 27 in
    // all.
    std::set<std::string> stdCtrlsDropped = {
        "TSCROLLBAR.KIND",   "TSCROLLBAR.LARGECHANGE", "TSCROLLBAR.SMALLCHANGE", "TCUSTOMLISTBOX.ITEMATPOS",
        "TEDIT.BORDERSTYLE", "TMEMO.BORDERSTYLE",      "TLISTBOX.BORDERSTYLE"};
    for (const char* cls : {"TGROUPBOX", "TLABEL", "TEDIT", "TMEMO", "TCOMBOBOX", "TBUTTON", "TCHECKBOX",
                            "TRADIOBUTTON", "TLISTBOX", "TSCROLLBAR"}) {
        stdCtrlsDropped.insert(std::string(cls) + ".POPUPMENU");
        stdCtrlsDropped.insert(std::string(cls) + ".ONSTARTDRAG");
    }
    // The two Classes cases differ: with streams, the TResourceStream constructors are dropped;
    // without streams, two TParser members are dropped in their place.
    return {
        {"Classes", true, ClassesDeclarations(true), classesDropped},
        {"Classes without streams",
         false,
         ClassesDeclarations(false),
         {"TCOLLECTION.CREATE", "TCOLLECTION.ITEMCLASS", "TOWNEDCOLLECTION.CREATE", "TPARSER.CREATE",
          "TPARSER.HEXTOBINARY"}},
        {"Graphics", true, GraphicsDeclarations(), {"TCANVAS.DRAW"}},
        {"Controls",
         true,
         ControlsDeclarations(),
         {"TCONTROL.CLIENTTOSCREEN", "TCONTROL.SCREENTOCLIENT", "TCONTROL.CURSOR"}},
        {"StdCtrls", true, StdCtrlsDeclarations(), stdCtrlsDropped},
    };
}

// The run-time kinds that stand for a property; any other kind counts as a method.
bool IsPropertyEntry(vm::TQuorMemberKind kind) {
    return kind == vm::TQuorMemberKind::PropertyHelper || kind == vm::TQuorMemberKind::EventPropertyHelper;
}

TEST(HostUnitsAgreement, EveryKeptMemberResolvesAndTheDroppedOnesAreThePartsList) {
    for (const TUnitCase& unit : UnitCases()) {
        SCOPED_TRACE(unit.unit);
        // All five units are registered for each case, so inherited classes resolve, but only
        // [unit.rows] are checked.
        vm::TQuorRuntimeClassImporter runtime;
        RIRegister_Std(runtime);
        RIRegister_Classes(runtime, unit.streams);
        RIRegister_Graphics(runtime);
        RIRegister_Controls(runtime);
        RIRegister_stdctrls(runtime);
        WithDeclaredUnits(unit.streams, [&](TQuorCompileTimeClassesImporter& importer) {
            std::set<std::string> dropped;
            for (const std::string& member : MemberRows(unit.rows)) {
                const std::string cls = member.substr(0, member.find('.'));
                const std::string name = member.substr(member.find('.') + 1);
                const compiler::TQuorCompileTimeClass* declared = importer.FindClass(cls);
                ASSERT_NE(declared, nullptr) << cls;
                const compiler::TQuorClassItem* item = nullptr;
                // If several items share the name, the last one found wins.
                for (const int32_t number : declared->Members())
                    if (importer.Item(number)->name == name) item = importer.Item(number);
                if (!item) {
                    dropped.insert(member);
                    continue;
                }
                const vm::TQuorRuntimeClass* rt = runtime.FindClass(cls);
                ASSERT_NE(rt, nullptr) << cls;
                const vm::TQuorRuntimeMember* entry = rt->FindMember(name);
                // With no registered entry, the member must be a compile-time property that the
                // run-time class publishes.
                if (!entry) {
                    EXPECT_EQ(item->kind, TQuorClassItemKind::Property) << member << " has no run-time entry";
                    EXPECT_NE(rt->FindPublished(name), nullptr) << member << " is neither registered nor published";
                    continue;
                }
                // The check works both ways: a property needs a helper entry, and a method must
                // not have one.
                EXPECT_EQ(item->kind == TQuorClassItemKind::Property, IsPropertyEntry(entry->kind))
                    << member << ": a property and a method do not meet";
            }
            // An exact comparison, so a dropped member missing from the list and a listed member
            // that is kept both fail.
            EXPECT_EQ(dropped, unit.dropped);
        });
    }
}

// Builds both halves without streams: the six stream classes must be absent from each, and
// TSTRINGS must lack its file and stream methods, shown as -1 at compile time and as null at run
// time.
TEST(HostUnitsAgreement, WithoutStreamsNeitherHalfHasTheStreamClassesOrTheFileMembers) {
    vm::TQuorRuntimeClassImporter runtime;
    RIRegister_Std(runtime);
    RIRegister_Classes(runtime, false);
    WithDeclaredUnits(false, [&](TQuorCompileTimeClassesImporter& importer) {
        for (const char* cls :
             {"TSTREAM", "THANDLESTREAM", "TCUSTOMMEMORYSTREAM", "TMEMORYSTREAM", "TFILESTREAM", "TRESOURCESTREAM"}) {
            EXPECT_EQ(importer.FindClass(cls), nullptr) << cls;
            EXPECT_EQ(runtime.FindClass(cls), nullptr) << cls;
        }
        const compiler::TQuorCompileTimeClass* strings = importer.FindClass("TSTRINGS");
        ASSERT_NE(strings, nullptr);
        for (const char* member : {"LOADFROMFILE", "SAVETOFILE", "LOADFROMSTREAM", "SAVETOSTREAM"}) {
            EXPECT_EQ(strings->FindMember(member, TQuorClassItemKind::Method), -1) << member;
            EXPECT_EQ(runtime.FindClass("TSTRINGS")->FindMember(member), nullptr) << member;
        }
    });
}

} // namespace
} // namespace kelvory::hostlib
