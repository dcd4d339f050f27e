// FormsBench.cpp — the Forms bench's declarations, run-time classes and script runs.
#include "FormsBench.h"

#include "hostlib/HostLib.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"

#include "WidgetTestSupport.h"

namespace kelvory::hostlib::test {

// Forms, timers and message boxes need the process's one QApplication.
TFormsBench::TFormsBench()
    : m_ready((winlib::test::EnsureApplication(), true)), m_form(std::make_unique<winlib::TForm>(nullptr, 0)) {
    // The bench keeps a raw pointer for Dialogs() and moves ownership of the scripted service into
    // SetDialogService. SetDialogService returns the previous service, which is kept for the
    // destructor.
    auto dialogs = std::make_unique<winlib::TScriptedDialogService>();
    m_dialogs = dialogs.get();
    m_previousDialogs = winlib::SetDialogService(std::move(dialogs));
    m_form->SetName("BenchForm");
    InstallHostResourcePtrFuncs();
    scripts::RegisterHostUnits(m_runtime);
    // The form and the process's application are protected before any script runs; the destructor
    // unprotects both.
    ProtectHostObject(m_form.get());
    ProtectHostObject(&winlib::Application());
    // Application() is shared by every bench in the process, so its terminated flag is reset here.
    // A script then sees Application.Terminated as false at its start.
    winlib::Application().ResetTerminated();
}

// The destructor undoes the constructor: it unprotects both objects, frees the form, then puts the
// previous dialog service back.
TFormsBench::~TFormsBench() {
    UnprotectHostObject(m_form.get());
    UnprotectHostObject(&winlib::Application());
    m_form.reset();
    winlib::SetDialogService(std::move(m_previousDialogs));
}

std::vector<std::string> TFormsBench::Run(std::string_view text, std::unique_ptr<vm::TQuorExec>* keep,
                                          std::vector<std::string>* later) {
    scripts::TScriptHostOptions options;
    // The host units are declared on an importer created with TAutoFree::Yes. Then Self is added
    // as a TForm variable and Application as a TApplication variable, the names that bind looks
    // up.
    options.declare = [](compiler::TQuorPascalCompiler& compiler) {
        auto* importer = compiler::TQuorCompileTimeClassesImporter::Create(
            compiler, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
        scripts::DeclareHostUnits(*importer);
        compiler::AddImportedClassVariable(compiler, "Self", "TForm");
        compiler::AddImportedClassVariable(compiler, "Application", "TApplication");
        return true;
    };
    options.registerRuntime = [this](vm::TQuorExec& exec) { vm::RegisterClassLibraryRuntime(exec, m_runtime); };
    // The variables are looked up by their upper-case names. A negative number means the compiled
    // program has no such variable, and it is left unbound.
    options.bind = [this](vm::TQuorExec& exec) {
        const auto bind = [&exec](const char* name, winlib::TObject* object) {
            const int64_t varNo = exec.GetVar(name);
            if (varNo >= 0) SetVariantToClass(exec.GetVarNo(uint32_t(varNo)), object);
        };
        bind("SELF", m_form.get());
        bind("APPLICATION", &winlib::Application());
    };
    options.hostUnits = false; // declared above, registered on the bench's own importer
    // Both pointers pass straight through: with keep set the executor outlives the run, and later
    // gets the lines of handlers fired afterwards.
    options.keepExecutor = keep;
    options.laterOutput = later;
    return scripts::RunScriptText(text, options);
}

} // namespace kelvory::hostlib::test
