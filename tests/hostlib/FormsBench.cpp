// FormsBench.cpp — the Forms bench's declarations, run-time classes and script runs.
#include "FormsBench.h"

#include "hostlib/FormsUnit.h"
#include "hostlib/HostLib.h"
#include "hostlib/StdUnit.h"
#include "hostlib/Thunks.h"
#include "hostlib/UnitTable.h"

#include "common/EngineText.h"
#include "compiler/Compiler.h"
#include "winlib/Canvas.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Graphics.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <QApplication>

namespace kelvory::hostlib::test {

namespace {

using TKind = TUnitDeclaration::TKind;
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// What Classes, Graphics, Controls and StdCtrls give these units, as far as the cases use it;
// properties without a run-time entry below resolve to the published ones.
constexpr TUnitDeclaration PrerequisiteRows[] = {
    {TKind::Type, "TNotifyEvent", "procedure(Sender: TObject)"},
    {TKind::Type, "THelpEvent", "function(Command: Word; Data: Longint; var CallHelp: Boolean): Boolean"},
    {TKind::Type, "TColor", "Longint"},
    {TKind::Type, "TAlignment", "(taLeftJustify, taRightJustify, taCenter)"},
    {TKind::Type, "TAlign", "(alNone, alTop, alBottom, alLeft, alRight, alClient)"},
    {TKind::Type, "TDragMode", "(dmManual, dmAutomatic)"},
    {TKind::Type, "TMouseButton", "(mbLeft, mbRight, mbMiddle)"},
    {TKind::Type, "TShiftState", "Byte"},
    {TKind::Type, "TMouseEvent",
     "procedure(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer)"},
    {TKind::Type, "TMouseMoveEvent", "procedure(Sender: TObject; Shift: TShiftState; X, Y: Integer)"},
    {TKind::Type, "TKeyEvent", "procedure(Sender: TObject; var Key: Word; Shift: TShiftState)"},
    {TKind::Type, "TKeyPressEvent", "procedure(Sender: TObject; var Key: Char)"},
    {TKind::Type, "TDragDropEvent", "procedure(Sender, Source: TObject; X, Y: Integer)"},
    {TKind::Type, "TDragOverEvent",
     "procedure(Sender, Source: TObject; X, Y: Integer; State: Byte; var Accept: Boolean)"},
    {TKind::Type, "TEndDragEvent", "procedure(Sender, Target: TObject; X, Y: Integer)"},
    {TKind::Class, "TSTRINGS", "TPERSISTENT"},
    {TKind::Method, "", "function ADD(S: STRING): INTEGER"},
    {TKind::Property, "COUNT", "INTEGER", ReadOnly},
    {TKind::Property, "STRINGS", "STRING INTEGER", ReadWrite},
    {TKind::Class, "TFONT", "TPERSISTENT"},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Class, "TBRUSH", "TPERSISTENT"},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Class, "TPEN", "TPERSISTENT"},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "WIDTH", "INTEGER", ReadWrite},
    {TKind::Class, "TCANVAS", "TPERSISTENT"},
    {TKind::Method, "", "procedure RECTANGLE(X1, Y1, X2, Y2: INTEGER)"},
    {TKind::Property, "PIXELS", "TCOLOR INTEGER INTEGER", ReadWrite},
    {TKind::Property, "BRUSH", "TBRUSH", ReadWrite},
    {TKind::Property, "PEN", "TPEN", ReadWrite},
    {TKind::Class, "TCONTROL", "TCOMPONENT"},
    {TKind::Property, "LEFT", "INTEGER", ReadWrite},
    {TKind::Property, "TOP", "INTEGER", ReadWrite},
    {TKind::Property, "WIDTH", "INTEGER", ReadWrite},
    {TKind::Property, "HEIGHT", "INTEGER", ReadWrite},
    {TKind::Property, "ALIGN", "TALIGN", ReadWrite},
    {TKind::Property, "VISIBLE", "BOOLEAN", ReadWrite},
    {TKind::Method, "", "procedure CLICK"},
    {TKind::Class, "TWINCONTROL", "TCONTROL"},
    {TKind::Property, "CONTROLCOUNT", "INTEGER", ReadOnly},
    {TKind::Property, "CONTROLS", "TCONTROL INTEGER", ReadOnly},
    {TKind::ForwardClass, "TCONTROL", ""},
    {TKind::Property, "PARENT", "TWINCONTROL", ReadWrite},
    {TKind::Class, "TGRAPHICCONTROL", "TCONTROL"},
    {TKind::Class, "TCUSTOMCONTROL", "TWINCONTROL"},
    {TKind::Class, "TCUSTOMGROUPBOX", "TCUSTOMCONTROL"},
    {TKind::Class, "TBUTTON", "TWINCONTROL"},
    {TKind::Property, "MODALRESULT", "LONGINT", ReadWrite},
    {TKind::Property, "ONCLICK", "TNOTIFYEVENT", ReadWrite},
    {TKind::Class, "TEDIT", "TWINCONTROL"},
    {TKind::Property, "TEXT", "STRING", ReadWrite},
};

} // namespace

void DeclareFormsPrerequisites(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, PrerequisiteRows);
}

void RegisterFormsPrerequisites(vm::TQuorRuntimeClassImporter& importer) {
    using namespace winlib;
    vm::TQuorRuntimeClass& strings = importer.Add(HostClass(TStrings::StaticClass()));
    strings.RegisterMethod(Method<&TStrings::Add>(), "ADD");
    strings.RegisterPropertyHelper(Reader<&TStrings::GetCount>(), nullptr, "COUNT");
    strings.RegisterPropertyHelper(Reader<&TStrings::Get>(), Writer<&TStrings::Put>(), "STRINGS");
    importer.Add(HostClass(TFont::StaticClass()));
    importer.Add(HostClass(TBrush::StaticClass()));
    importer.Add(HostClass(TPen::StaticClass()));
    vm::TQuorRuntimeClass& canvas = importer.Add(HostClass(TCanvas::StaticClass()));
    canvas.RegisterMethod(Method<&TCanvas::Rectangle>(), "RECTANGLE");
    canvas.RegisterPropertyHelper(Reader<&TCanvas::GetPixel>(), Writer<&TCanvas::SetPixel>(), "PIXELS");
    vm::TQuorRuntimeClass& control = importer.Add(HostClass(TControl::StaticClass()));
    control.RegisterPropertyHelper(Reader<&TControl::GetParent>(), Writer<&TControl::SetParent>(), "PARENT");
    control.RegisterVirtualMethod(Method<&TControl::Click>(), "CLICK");
    vm::TQuorRuntimeClass& winControl = importer.Add(HostClass(TWinControl::StaticClass()));
    winControl.RegisterPropertyHelper(Reader<&TWinControl::GetControlCount>(), nullptr, "CONTROLCOUNT");
    winControl.RegisterPropertyHelper(Reader<&TWinControl::GetControl>(), nullptr, "CONTROLS");
    importer.Add(HostClass(TGraphicControl::StaticClass()));
    importer.Add(HostClass(TCustomControl::StaticClass()));
    importer.Add(HostClass(TCustomGroupBox::StaticClass()));
    control.RegisterPropertyHelper(Reader<&TControl::GetAlign>(), Writer<&TControl::SetAlign>(), "ALIGN");
    control.RegisterPropertyHelper(Reader<&TControl::GetVisible>(), Writer<&TControl::SetVisible>(), "VISIBLE");
    importer.Add(HostClass(TButton::StaticClass()));
    importer.Add(HostClass(TEdit::StaticClass()));
}

namespace {

// Forms, timers and message boxes need the process's one QApplication; made on first use and
// kept until the process ends (destroyed at exit it would outlive the platform it was made on).
bool EnsureApplication() {
    if (QCoreApplication::instance()) return true;
    static int argc = 1;
    static char name[] = "hostlib_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app != nullptr;
}

} // namespace

TFormsBench::TFormsBench() : m_ready(EnsureApplication()), m_form(std::make_unique<winlib::TForm>(nullptr, 0)) {
    auto dialogs = std::make_unique<winlib::TScriptedDialogService>();
    m_dialogs = dialogs.get();
    m_previousDialogs = winlib::SetDialogService(std::move(dialogs));
    m_form->SetName("BenchForm");
    InstallHostResourcePtrFuncs();
    RIRegister_Std(m_runtime);
    RegisterFormsPrerequisites(m_runtime);
    // The console's order of registration: Forms, then ExtCtrls.
    RIRegister_Forms(m_runtime);
    RIRegister_ExtCtrls(m_runtime);
    ProtectHostObject(m_form.get());
    ProtectHostObject(&winlib::Application());
    winlib::Application().ResetTerminated();
}

TFormsBench::~TFormsBench() {
    UnprotectHostObject(m_form.get());
    UnprotectHostObject(&winlib::Application());
    m_form.reset();
    winlib::SetDialogService(std::move(m_previousDialogs));
}

std::vector<std::string> TFormsBench::Run(std::string_view text, std::unique_ptr<vm::TQuorExec>* keep,
                                          std::vector<std::string>* later) {
    scripts::TScriptHostOptions options;
    options.declare = [](compiler::TQuorPascalCompiler& compiler) {
        auto* importer = compiler::TQuorCompileTimeClassesImporter::Create(
            compiler, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        SIRegister_Std(*importer);
        DeclareFormsPrerequisites(*importer);
        // The console's order of declaration: ExtCtrls, then Forms.
        SIRegister_ExtCtrls(*importer);
        SIRegister_Forms(*importer);
        compiler::AddImportedClassVariable(compiler, "Self", "TForm");
        compiler::AddImportedClassVariable(compiler, "Application", "TApplication");
        return true;
    };
    options.registerRuntime = [this](vm::TQuorExec& exec) { vm::RegisterClassLibraryRuntime(exec, m_runtime); };
    options.bind = [this](vm::TQuorExec& exec) {
        const auto bind = [&exec](const char* name, winlib::TObject* object) {
            const int64_t varNo = exec.GetVar(name);
            if (varNo >= 0) SetVariantToClass(exec.GetVarNo(uint32_t(varNo)), object);
        };
        bind("SELF", m_form.get());
        bind("APPLICATION", &winlib::Application());
    };
    options.keepExecutor = keep;
    options.laterOutput = later;
    return scripts::RunScriptText(text, options);
}

} // namespace kelvory::hostlib::test
