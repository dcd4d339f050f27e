// HostBench.cpp — the bench's host classes and its Std-aware script runs.
#include "HostBench.h"
#include "WidgetTestSupport.h"

#include "hostlib/HostLib.h"
#include "hostlib/StdUnit.h"
#include "hostlib/Thunks.h"
#include "hostlib/UnitTable.h"

#include "common/EngineText.h"
#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"
#include "winlib/ClassDefinition.h"

namespace kelvory::hostlib::test {

using winlib::Prop;
using winlib::TClassMembers;

// Publishes each event field under its property name; these published entries are what the
// script's ON... properties reach at run time, while HELPEREVENT reaches OnNotify through the
// helper pair registered in RegisterTestClasses instead.
WINLIB_DEFINE_CLASS(TEventSource, winlib::TComponent, [](TClassMembers& m) {
    m.Add(Prop("OnNotify", &TEventSource::OnNotify));
    m.Add(Prop("OnMouse", &TEventSource::OnMouse));
    m.Add(Prop("OnKey", &TEventSource::OnKey));
    m.Add(Prop("OnKeyPress", &TEventSource::OnKeyPress));
    m.Add(Prop("OnClose", &TEventSource::OnClose));
    m.Add(Prop("OnIdle", &TEventSource::OnIdle));
    m.Add(Prop("OnException", &TEventSource::OnException));
    m.Add(Prop("OnDrawItem", &TEventSource::OnDrawItem));
    m.Add(Prop("OnMeasure", &TEventSource::OnMeasure));
    m.Add(Prop("OnHelp", &TEventSource::OnHelp));
})
WINLIB_DEFINE_CLASS(TShapeBase, winlib::TComponent, nullptr)
WINLIB_DEFINE_CLASS(TShapeDerived, TShapeBase, nullptr)
WINLIB_DEFINE_CLASS(TPlain, winlib::TPersistent, nullptr)
WINLIB_DEFINE_CLASS(TAbstractThing, winlib::TComponent, nullptr)

namespace {

using TKind = TUnitDeclaration::TKind;
// Every event property row below uses this access.
constexpr auto Writable = compiler::TQuorPropertyAccess::ReadWrite;

// Order matters: each Class row opens a class, and the Method, Property and Buffer rows after it
// belong to that class until the next Class row. The Type rows come first so the event property
// rows can name TCloseEvent, TIdleEvent and TExceptionEvent. Class and member names are upper case
// to match the names RegisterTestClasses gives the run-time half.
constexpr TUnitDeclaration TestRows[] = {
    {TKind::Type, "TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
    {TKind::Type, "TCloseEvent", "procedure(Sender: TObject; var Action: TCloseAction)"},
    {TKind::Type, "TIdleEvent", "procedure(Sender: TObject; var Done: Boolean)"},
    {TKind::Type, "TExceptionEvent", "procedure(Sender: TObject; Msg: string)"},

    {TKind::Class, "TEVENTSOURCE", "TComponent"},
    {TKind::Method, "", "procedure FireNotify"},
    {TKind::Property, "ONNOTIFY", "TNotifyEvent", Writable},
    {TKind::Property, "ONMOUSE", "TMouseEvent", Writable},
    {TKind::Property, "ONKEY", "TKeyEvent", Writable},
    {TKind::Property, "ONKEYPRESS", "TKeyPressEvent", Writable},
    {TKind::Property, "ONCLOSE", "TCloseEvent", Writable},
    {TKind::Property, "ONIDLE", "TIdleEvent", Writable},
    {TKind::Property, "ONEXCEPTION", "TExceptionEvent", Writable},
    {TKind::Property, "ONDRAWITEM", "TDrawItemEvent", Writable},
    {TKind::Property, "ONMEASURE", "TMeasureItemEvent", Writable},
    {TKind::Property, "ONHELP", "THelpEvent", Writable},
    {TKind::Property, "HELPEREVENT", "TNotifyEvent", Writable},

    {TKind::Class, "TSHAPEBASE", "TComponent"},
    {TKind::Method, "", "function Describe: string"},
    {TKind::Method, "", "procedure Missing"},
    {TKind::Method, "", "procedure Shout(Text: string)"},
    {TKind::Buffer, "Text", ""},
    {TKind::Class, "TSHAPEDERIVED", "TShapeBase"},
    {TKind::Class, "TPLAIN", "TPersistent"},
    {TKind::Class, "TABSTRACTTHING", "TComponent"},
    {TKind::Class, "TORPHAN", "TUndeclared"},
    {TKind::Class, "TTWICE", "TComponent"},
    {TKind::Property, "SIZE", "INTEGER", compiler::TQuorPropertyAccess::ReadWrite},
    {TKind::Property, "SIZE", "INTEGER", compiler::TQuorPropertyAccess::ReadOnly},
};

} // namespace

// The rows name TComponent, TPersistent and the TNotifyEvent family, so this runs after the host
// units are declared on the same importer, as Run's declare hook does.
void DeclareTestClasses(compiler::TQuorCompileTimeClassesImporter& importer) { DeclareUnit(importer, TestRows); }

void RegisterTestClasses(vm::TQuorRuntimeClassImporter& importer) {
    // FIRENOTIFY is the upper-case form of the FireNotify row, the name under which a script call
    // is matched to this method.
    importer.Add(HostClass(TEventSource::StaticClass()))
        .RegisterMethod(Method<&TEventSource::FireNotify>(), "FIRENOTIFY");
    // OnNotify again, through event property helpers instead of the published route.
    importer.FindClass("TEVENTSOURCE")
        ->RegisterEventPropertyHelper(EventReader<&TEventSource::OnNotify>(), EventWriter<&TEventSource::OnNotify>(),
                                      "HELPEREVENT");
    // Describe is registered once, as virtual, on the base; TShapeDerived registers no members, so
    // a call on a TShapeDerived object dispatches to its override and yields "derived".
    importer.Add(HostClass(TShapeBase::StaticClass()))
        .RegisterVirtualMethod(Method<&TShapeBase::Describe>(), "DESCRIBE");
    // Shout is added through FindClass after the chained call; its row is followed by the Text
    // Buffer row. The Missing row gets no run-time registration here.
    importer.FindClass("TSHAPEBASE")->RegisterMethod(Method<&TShapeBase::Shout>(), "SHOUT");
    // These three classes carry no members of their own on the run-time side, only their
    // ancestors'.
    importer.Add(HostClass(TShapeDerived::StaticClass()));
    importer.Add(HostClass(TPlain::StaticClass()));
    importer.Add(HostClass(TAbstractThing::StaticClass()));
}

// The form's client point goes to screen coordinates through ClientToScreen, then back into the
// window's own coordinates through mapFromGlobal, so the point lands correctly even when the
// client area is offset inside the window.
void SendMouseOnForm(winlib::TForm& form, QEvent::Type type, int32_t x, int32_t y, Qt::MouseButton pressed) {
    QWidget* window = form.Widget();
    winlib::test::SendMouse(*window, type, window->mapFromGlobal(form.ClientToScreen(QPoint(x, y))), pressed);
}

// A linear search by export name, compared exactly, so [name] must already be upper case; null
// procedure slots are skipped.
uint32_t ProcNumber(const vm::TQuorExec& exec, const std::string& name) {
    for (uint32_t i = 0; i < exec.ProcCount(); ++i)
        if (const vm::TQoProcRec* proc = exec.GetProcNo(i); proc && proc->exportName == name) return i;
    return 0;
}

namespace {

// Native routines of the host that take and give host objects.
int32_t HostTagOf(winlib::TComponent* component) { return component->GetTag(); }
// Both natives dereference [component] without a check.
winlib::TComponent* HostOwnerOf(winlib::TComponent* component) { return component->GetOwner(); }

} // namespace

// The resource hooks are installed first, then the host units go into m_runtime, then the test
// classes, whose ancestors come from those units.
THostBench::THostBench() {
    InstallHostResourcePtrFuncs();
    scripts::RegisterHostUnits(m_runtime);
    RegisterTestClasses(m_runtime);
}

// Undoes each Bind's protection; the bench never frees the objects, which stay owned by the
// caller.
THostBench::~THostBench() {
    for (const TBoundObject& bound : m_bound) UnprotectHostObject(bound.object);
}

// The object stays protected until the bench is destroyed; binding the same name twice keeps both
// entries.
void THostBench::Bind(std::string name, std::string className, winlib::TObject* object) {
    ProtectHostObject(object);
    m_bound.push_back({std::move(name), std::move(className), object});
}

std::vector<std::string> THostBench::Run(std::string_view text, std::unique_ptr<vm::TQuorExec>* keep,
                                         std::vector<std::string>* later) {
    scripts::TScriptHostOptions options;
    // Runs inside the compile: host units, then the test rows, then one class variable per bound
    // object, then the two native headers, whose names the runtime hook registers in upper case.
    options.declare = [this](compiler::TQuorPascalCompiler& compiler) {
        auto* importer = compiler::TQuorCompileTimeClassesImporter::Create(
            compiler, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        scripts::DeclareHostUnits(*importer);
        DeclareTestClasses(*importer);
        for (const TBoundObject& bound : m_bound)
            compiler::AddImportedClassVariable(compiler, bound.name, bound.className);
        compiler::RegisterNatikFunctionC(compiler, "function HostTagOf(C: TComponent): Longint;");
        compiler::RegisterNatikFunctionC(compiler, "function HostOwnerOf(C: TComponent): TComponent;");
        return true;
    };
    // The class library comes from m_runtime, filled in the constructor; native names are the
    // upper-case forms of the headers declared in the compile hook.
    options.registerRuntime = [this](vm::TQuorExec& exec) {
        vm::RegisterClassLibraryRuntime(exec, m_runtime);
        vm::RegisterNatikFunctionR(exec, reinterpret_cast<void*>(&HostTagOf), "HOSTTAGOF", 2);
        vm::RegisterNatikFunctionR(exec, reinterpret_cast<void*>(&HostOwnerOf), "HOSTOWNEROF", 2);
    };
    // After loading, each bound object is written into its variable, looked up by its upper-case
    // name; a negative number means the program has no such variable, and that object is skipped.
    options.bind = [this](vm::TQuorExec& exec) {
        for (const TBoundObject& bound : m_bound) {
            const int64_t varNo = exec.GetVar(FastUpperCase(bound.name));
            if (varNo >= 0) SetVariantToClass(exec.GetVarNo(uint32_t(varNo)), bound.object);
        }
    };
    // The declare hook and the constructor already cover the host units, so the script host adds
    // none of its own.
    options.hostUnits = false; // declared above with the test classes, on the bench's importers
    // Both stay null unless the caller passes them, as the header's defaults do.
    options.keepExecutor = keep;
    options.laterOutput = later;
    return scripts::RunScriptText(text, options);
}

} // namespace kelvory::hostlib::test
