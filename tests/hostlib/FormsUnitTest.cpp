// FormsUnitTest.cpp — the Forms and ExtCtrls units against their declarations: what compiles,
// what is refused, what every member resolves to, events whose VAR arguments come back, and
// handlers that outlive their run.
#include "FormsBench.h"

#include "hostlib/FormsUnit.h"
#include "hostlib/HostLib.h"
#include "hostlib/StdUnit.h"

#include "common/EngineText.h"
#include "compiler/Compiler.h"
#include "vm/Exec.h"
#include "winlib/ExtCtrls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kelvory::hostlib::test {
namespace {

// One statement in a program that has a variable of each class the statements name.
std::string Program(const std::string& statement) {
    // Every class named in Refusals has a variable here, so each statement fails only for its own
    // reason.
    return "application One;\nvar\n  f: TForm; sb: TControlScrollBar; box: TScrollBox; pb: TPaintBox; img: TImage;\n"
           "  s: TShape; p: TPanel; h: THeader; c: TCanvas; i: Integer; b: Boolean; str: string;\nstart\n  " +
           statement + "\nstop.\n";
}

// The statement is compiled alone inside Program; the error is the text expected after "[Error] :
// ".
struct TRefusal {
    const char* statement;
    const char* error;
};

const TRefusal Refusals[] = {
    // Read-only members.
    {"Self.ACTIVE := True;", "Read-only property"},
    {"Self.CANVAS := c;", "Read-only property"},
    {"Self.CLIENTHANDLE := 1;", "Read-only property"},
    {"Self.ACTIVEMDICHILD := f;", "Read-only property"},
    {"Self.MDICHILDCOUNT := 1;", "Read-only property"},
    {"Self.MDICHILDREN[0] := f;", "Read-only property"},
    {"sb.KIND := sbVertical;", "Read-only property"},
    {"sb.SCROLLPOS := 1;", "Read-only property"},
    {"Application.EXENAME := str;", "Read-only property"},
    {"Application.MAINFORM := f;", "Read-only property"},
    {"Application.ACTIVE := b;", "Read-only property"},
    {"Application.TERMINATED := b;", "Read-only property"},
    {"pb.CANVAS := c;", "Read-only property"},
    {"img.CANVAS := c;", "Read-only property"},
    // Members whose types no unit declares.
    {"i := Self.TILEMODE;", "Unknown identifier 'TILEMODE'"},
    {"Self.ICON := nil;", "Unknown identifier 'ICON'"},
    {"Self.MENU := nil;", "Unknown identifier 'MENU'"},
    {"Self.GETFORMIMAGE;", "Unknown identifier 'GETFORMIMAGE'"},
    {"Self.OLEFORMOBJECT := nil;", "Unknown identifier 'OLEFORMOBJECT'"},
    {"Self.OBJECTMENUITEM := nil;", "Unknown identifier 'OBJECTMENUITEM'"},
    {"Self.WINDOWMENU := nil;", "Unknown identifier 'WINDOWMENU'"},
    {"Self.POPUPMENU := nil;", "Unknown identifier 'POPUPMENU'"},
    {"i := sb.INCREMENT;", "Unknown identifier 'INCREMENT'"},
    {"i := box.DRAGCURSOR;", "Unknown identifier 'DRAGCURSOR'"},
    {"box.POPUPMENU := nil;", "Unknown identifier 'POPUPMENU'"},
    {"Application.HINTMOUSEMESSAGE(nil, i);", "Unknown identifier 'HINTMOUSEMESSAGE'"},
    {"Application.SHOWEXCEPTION(nil);", "Unknown identifier 'SHOWEXCEPTION'"},
    {"b := Application.HELPCONTEXT(1);", "Unknown identifier 'HELPCONTEXT'"},
    {"Application.HOOKMAINWINDOW(nil);", "Unknown identifier 'HOOKMAINWINDOW'"},
    {"Application.UNHOOKMAINWINDOW(nil);", "Unknown identifier 'UNHOOKMAINWINDOW'"},
    {"Application.ICON := nil;", "Unknown identifier 'ICON'"},
    {"s.ONSTARTDRAG := nil;", "Unknown identifier 'ONSTARTDRAG'"},
    {"pb.POPUPMENU := nil;", "Unknown identifier 'POPUPMENU'"},
    {"img.PICTURE := nil;", "Unknown identifier 'PICTURE'"},
    {"p.BORDERSTYLE := bsNone;", "Unknown identifier 'BORDERSTYLE'"},
    {"h.BORDERSTYLE := bsNone;", "Unknown identifier 'BORDERSTYLE'"},
};

// Each statement must give exactly two lines: the compile failure and its single error.
TEST(FormsUnit, ReadOnlyAndDroppedMembersAreRefusedByTheCompiler) {
    TFormsBench bench;
    for (const TRefusal& refusal : Refusals) {
        SCOPED_TRACE(refusal.statement);
        EXPECT_EQ(bench.Run(Program(refusal.statement)),
                  (std::vector<std::string>{"Failed when compiling", std::string("[Error] : ") + refusal.error}));
    }
}

// The members each Part drops, as "CLASS.MEMBER".
const std::set<std::string> DroppedMembers = {
    "TCONTROLSCROLLBAR.INCREMENT",
    "TSCROLLBOX.DRAGCURSOR",
    "TSCROLLBOX.POPUPMENU",
    "TFORM.GETFORMIMAGE",
    "TFORM.OLEFORMOBJECT",
    "TFORM.TILEMODE",
    "TFORM.ICON",
    "TFORM.MENU",
    "TFORM.OBJECTMENUITEM",
    "TFORM.WINDOWMENU",
    "TFORM.POPUPMENU",
    "TAPPLICATION.HINTMOUSEMESSAGE",
    "TAPPLICATION.SHOWEXCEPTION",
    "TAPPLICATION.HELPCONTEXT",
    "TAPPLICATION.HOOKMAINWINDOW",
    "TAPPLICATION.UNHOOKMAINWINDOW",
    "TAPPLICATION.ICON",
    "TSHAPE.ONSTARTDRAG",
    "TPAINTBOX.POPUPMENU",
    "TPAINTBOX.ONSTARTDRAG",
    "TIMAGE.PICTURE",
    "TIMAGE.POPUPMENU",
    "TIMAGE.ONSTARTDRAG",
    "TPANEL.BORDERSTYLE",
    "TPANEL.POPUPMENU",
    "TPANEL.ONSTARTDRAG",
    "TNOTEBOOK.POPUPMENU",
    "TNOTEBOOK.ONSTARTDRAG",
    "THEADER.BORDERSTYLE",
    "THEADER.POPUPMENU",
    "TRADIOGROUP.POPUPMENU",
    "TRADIOGROUP.ONSTARTDRAG",
};

// The class and member name, in the form the checks look them up, and the kind the member is
// looked up as.
struct TDeclaredMember {
    std::string cls;
    std::string name;
    compiler::TQuorClassItemKind kind;
};

// The rows are walked in order: a Class row sets the current class, and later Property and Method
// rows belong to it. A property's name is row.name. A method's name is cut from row.text: the
// first word is dropped, and the rest is cut at '(', ':', ';' or a space, so "function Foo(A:
// Integer): Boolean;" gives "FOO". Text starting with "constructor" gives a constructor. With no
// space in the text, find gives npos, npos + 1 is 0, and the whole text is kept.
std::vector<TDeclaredMember> DeclaredMembers(std::span<const TUnitDeclaration> rows) {
    std::vector<TDeclaredMember> members;
    std::string cls;
    for (const TUnitDeclaration& row : rows) {
        if (row.kind == TUnitDeclaration::TKind::Class) cls = std::string(row.name);
        if (row.kind == TUnitDeclaration::TKind::Property)
            members.push_back({cls, std::string(row.name), compiler::TQuorClassItemKind::Property});
        if (row.kind == TUnitDeclaration::TKind::Method) {
            std::string text(row.text);
            const bool isConstructor = text.starts_with("constructor");
            text = text.substr(text.find(' ') + 1);
            text = text.substr(0, text.find_first_of("(:; "));
            members.push_back(
                {cls, FastUpperCase(text),
                 isConstructor ? compiler::TQuorClassItemKind::Constructor : compiler::TQuorClassItemKind::Method});
        }
    }
    return members;
}

// Every member the compiler keeps is found at run time by its declaring class's entry or by a
// published property of that class's window-library class; the compiler drops exactly the
// members the units' types cannot name, in the console's order (ExtCtrls before Forms).
TEST(FormsUnit, EveryKeptMemberResolvesAndTheDroppedOnesAreExactlyTheListed) {
    TFormsBench bench;
    std::vector<TDeclaredMember> members = DeclaredMembers(FormsDeclarations());
    // Forms members come first, then ExtCtrls members; the checks below do not depend on this
    // order.
    for (const TDeclaredMember& m : DeclaredMembers(ExtCtrlsDeclarations())) members.push_back(m);
    std::set<std::string> dropped;
    std::set<std::string> unresolved;
    compiler::TQuorPascalCompiler compiler;
    // The checks run inside OnUses, against the importer just filled with the host units for this
    // compile. The expected dropped set can only match if OnUses ran during the compile below.
    compiler.OnUses = [&](compiler::TQuorPascalCompiler& sender, const std::string&) {
        auto* importer = compiler::TQuorCompileTimeClassesImporter::Create(
            sender, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        scripts::DeclareHostUnits(*importer);
        for (const TDeclaredMember& m : members) {
            const std::string name = m.cls + "." + m.name;
            const compiler::TQuorCompileTimeClass* declared = importer->FindClass(m.cls);
            // A member whose class or member the compile-time importer lacks counts as dropped,
            // and is not looked for at run time.
            if (!declared || declared->FindMember(m.name, m.kind) < 0) {
                dropped.insert(name);
                continue;
            }
            const vm::TQuorRuntimeClass* runtime = bench.Runtime().FindClass(m.cls);
            // A kept member resolves if its run-time class has an entry of that name. A property
            // also resolves if that class's window-library class publishes a property of that
            // name.
            const bool hasEntry = runtime && runtime->FindMember(m.name) != nullptr;
            const bool isPublished = runtime && m.kind == compiler::TQuorClassItemKind::Property &&
                                     WinClassOf(*runtime).FindProperty(m.name) != nullptr;
            if (!hasEntry && !isPublished) unresolved.insert(name);
        }
        return true;
    };
    // The minimal program has no statements; only the sets filled in OnUses are checked.
    ASSERT_TRUE(compiler.Compile("application Agreement; start stop."));
    EXPECT_EQ(unresolved, std::set<std::string>{});
    EXPECT_EQ(dropped, DroppedMembers);
}

// The names come back in the order the class lists its entries.
std::vector<std::string> EntryNames(const vm::TQuorRuntimeClass& cls) {
    std::vector<std::string> names;
    for (const auto& member : cls.Members()) names.push_back(member->name);
    return names;
}

TEST(FormsUnit, RunTimeEntriesFollowTheUnitsOrder) {
    TFormsBench bench; // the application object exists
    // A fresh importer holds only what the two calls below register, in their order: Forms' five
    // classes, then ExtCtrls' twelve.
    vm::TQuorRuntimeClassImporter importer;
    RIRegister_Forms(importer);
    RIRegister_ExtCtrls(importer);
    std::vector<std::string> classes;
    for (const auto& cls : importer.Classes()) classes.push_back(cls->ClassName());
    EXPECT_EQ(classes, (std::vector<std::string>{"TCONTROLSCROLLBAR", "TSCROLLBOX", "TSCROLLINGWINCONTROL", "TFORM",
                                                 "TAPPLICATION", "TSHAPE", "TPAINTBOX", "TIMAGE", "TBEVEL", "TTIMER",
                                                 "TCUSTOMPANEL", "TPANEL", "TPAGE", "TNOTEBOOK", "THEADER",
                                                 "TCUSTOMRADIOGROUP", "TRADIOGROUP"}));
    // The application's order differs from its declarations in the middle; members this
    // platform has no routine for (the window hook, the help context, the message and exception
    // forms, all dropped by the compiler) have no entry.
    EXPECT_EQ(EntryNames(*importer.FindClass("TAPPLICATION")),
              (std::vector<std::string>{
                  "BRINGTOFRONT", "MESSAGEBOX",  "MINIMIZE",          "PROCESSMESSAGES", "RESTORE",
                  "TERMINATE",    "ACTIVE",      "EXENAME",           "HANDLE",          "UPDATEFORMATSETTINGS",
                  "HINT",         "MAINFORM",    "SHOWHINT",          "SHOWMAINFORM",    "TERMINATED",
                  "TITLE",        "ONACTIVATE",  "ONDEACTIVATE",      "ONIDLE",          "ONHINT",
                  "ONMINIMIZE",   "ONRESTORE",   "CONTROLDESTROYED",  "CANCELHINT",      "DIALOGHANDLE",
                  "CREATEHANDLE", "HELPCOMMAND", "HELPJUMP",          "HANDLEEXCEPTION", "HANDLEMESSAGE",
                  "HIDEHINT",     "INITIALIZE",  "NORMALIZETOPMOSTS", "RESTORETOPMOSTS", "RUN",
                  "HELPFILE",     "HINTCOLOR",   "HINTPAUSE",         "HINTSHORTPAUSE",  "HINTHIDEPAUSE",
                  "ONHELP"}));
    EXPECT_EQ(EntryNames(*importer.FindClass("TFORM")), (std::vector<std::string>{"CREATENEW",
                                                                                  "CLOSE",
                                                                                  "HIDE",
                                                                                  "SHOW",
                                                                                  "SHOWMODAL",
                                                                                  "RELEASE",
                                                                                  "ACTIVE",
                                                                                  "ARRANGEICONS",
                                                                                  "PRINT",
                                                                                  "SENDCANCELMODE",
                                                                                  "ACTIVEOLECONTROL",
                                                                                  "CLIENTHANDLE",
                                                                                  "TILEMODE",
                                                                                  "CASCADE",
                                                                                  "CLOSEQUERY",
                                                                                  "DEFOCUSCONTROL",
                                                                                  "FOCUSCONTROL",
                                                                                  "NEXT",
                                                                                  "PREVIOUS",
                                                                                  "SETFOCUSEDCONTROL",
                                                                                  "TILE",
                                                                                  "ACTIVEMDICHILD",
                                                                                  "CANVAS",
                                                                                  "DROPTARGET",
                                                                                  "MODALRESULT",
                                                                                  "MDICHILDCOUNT",
                                                                                  "MDICHILDREN"}));
    // These four classes have exactly one run-time entry each.
    for (const char* name : {"TSHAPE", "TPAINTBOX", "TIMAGE", "THEADER"})
        EXPECT_EQ(importer.FindClass(name)->Members().size(), 1u) << name;
    // These classes have no entries, so by the test above every member the compiler keeps for them
    // must be a published property of their window-library class.
    for (const char* name : {"TBEVEL", "TTIMER", "TCUSTOMPANEL", "TPANEL", "TPAGE", "TNOTEBOOK", "TCUSTOMRADIOGROUP",
                             "TRADIOGROUP", "TSCROLLBOX"})
        EXPECT_TRUE(importer.FindClass(name)->Members().empty()) << name;
}

// A second registration of Forms on one importer: the newer entries are found and behave as the
// first.
TEST(FormsUnit, RegisteringFormsTwiceResolvesToTheNewerEntries) {
    TFormsBench bench;
    const vm::TQuorRuntimeClass* first = bench.Runtime().FindClass("TFORM");
    // Registering Forms again on the bench's importer makes FindClass return a different TFORM
    // class, the newer one.
    RIRegister_Forms(bench.Runtime());
    const vm::TQuorRuntimeClass* second = bench.Runtime().FindClass("TFORM");
    EXPECT_NE(first, second);
    // The run goes through the newer entries: ModalResult reads back 4 and is set to 0 again.
    // Terminated is false because the bench's constructor reset it.
    EXPECT_EQ(bench.Run("application Twice; start Self.ModalResult := 4; print(inttostr(Self.ModalResult)); "
                        "Self.ModalResult := 0; if not Application.Terminated then print('running'); stop."),
              (std::vector<std::string>{"4", "running"}));
}

} // namespace
} // namespace kelvory::hostlib::test
