// CompExec.cpp — the compile-and-run component and its plug-ins.
#include "ide/CompExec.h"

#include "player/ConsoleRun.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "compiler/NativeDecl.h"
#include "hostlib/HostLib.h"
#include "vm/ClassRuntime.h"
#include "vm/DebugExec.h"
#include "vm/Errors.h"
#include "vm/NativeImport.h"
#include "vm/StdLib.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Strings.h"

#include <algorithm>

namespace kelvory::ide {

using namespace winlib;
using compiler::TQuorPascalCompiler;

const TTypeInfo& Quor3CompOptionsType() {
    static const TTypeInfo element =
        TTypeInfo::Enumeration("TQuor3CompOption", {"icAllowNoBegin", "icAllowUnit", "icAllowNoEnd"});
    static const TTypeInfo type = TTypeInfo::Set("TQuor3CompOptions", element);
    return type;
}

// ==== The component ==============================================================================

WINLIB_DEFINE_CLASS(TQuor3CompExec, TComponent, [](TClassMembers& m) {
    m.Add(Prop("About", &TQuor3CompExec::GetAbout));
    m.Add(Prop("Script", &TQuor3CompExec::GetScript, &TQuor3CompExec::SetScript));
    m.Add(Prop("CompilerOptions", &TQuor3CompExec::GetCompilerOptions, &TQuor3CompExec::SetCompilerOptions,
               Quor3CompOptionsType())
              .Default(0));
    m.Add(Prop("OnLine", &TQuor3CompExec::OnLine));
    m.Add(Prop("OnCompile", &TQuor3CompExec::OnCompile));
    m.Add(Prop("OnExecute", &TQuor3CompExec::OnExecute));
    m.Add(Prop("OnAfterExecute", &TQuor3CompExec::OnAfterExecute));
    m.Add(Prop("UseDebugInfo", &TQuor3CompExec::GetUseDebugInfo, &TQuor3CompExec::SetUseDebugInfo).Default(1));
})

TQuor3CompExec::TQuor3CompExec(TComponent* owner)
    : TComponent(owner),
      m_compiler(std::make_unique<TQuorPascalCompiler>()),
      m_exec(vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>()),
      m_script(std::make_unique<TStringList>()) {
    m_compiler->UserData = this;
    m_compiler->OnUses = [](TQuorPascalCompiler& sender, const std::string& unitName) {
        return static_cast<TQuor3CompExec*>(sender.UserData)->ScriptUses(sender, unitName);
    };
    m_exec->SetUserData(this);
}

TQuor3CompExec::~TQuor3CompExec() {
    m_alive.reset();
    // Freed during its own run (from a handler that the run's message pumping called): the run
    // stops after its current step and no longer calls back; it still holds the executor.
    if (m_running) {
        m_exec->SetOnRunLine(nullptr, nullptr);
        m_exec->SetOnAttention(nullptr, nullptr, {});
        m_exec->SetUserData(nullptr);
        m_exec->MarkDestroying();
        m_exec->Stop();
    }
    while (!m_plugins.empty()) m_plugins.back()->SetCompiler(nullptr);
}

void TQuor3CompExec::ExecOnLine(vm::TQuorExec&, void* context) {
    auto* self = static_cast<TQuor3CompExec*>(context);
    if (self->OnLine) self->OnLine(self);
}

void TQuor3CompExec::ExecOnAttention(vm::TQuorExec&, void* context) {
    auto* self = static_cast<TQuor3CompExec*>(context);
    if (self->OnAttention) self->OnAttention(self);
}

bool TQuor3CompExec::Compile() {
    // Clearing the executor under its own run would free the code being executed.
    if (m_running) return false;
    m_exec->Clear();
    m_exec->ClearFunctionList();
    vm::RegisterStandardLibrary_R(*m_exec);
    for (TQuor3Plugin* plugin : std::vector<TQuor3Plugin*>(m_plugins)) plugin->ExecOnUses(*this);
    m_compiling = true;
    // A plug-in detached since the last compile leaves no handler of its own behind.
    m_compiler->OnExternalProc = nullptr;
    m_compiler->AllowNoBegin = (m_compilerOptions & CompOptionBit(icAllowNoBegin)) != 0;
    m_compiler->AllowUnit = (m_compilerOptions & CompOptionBit(icAllowUnit)) != 0;
    m_compiler->AllowNoEnd = (m_compilerOptions & CompOptionBit(icAllowNoEnd)) != 0;
    // Every line followed by LF, as the editor holds it: positions agree with the editor's, and a
    // line comment on the last line is closed.
    if (!m_compiler->Compile(m_script->GetTextStr())) return false; // NOTE: the flag stays set
    m_compiling = false;
    LoadExec();
    return true;
}

void TQuor3CompExec::LoadExec() {
    std::string image;
    m_compiler->GetOutput(image);
    // A failed load leaves the executor unloaded; Execute then fails with its error code.
    m_exec->LoadData(image);
    if (!m_useDebugInfo) return;
    std::string debug;
    m_compiler->GetDebugOutput(debug);
    m_exec->LoadDebugData(debug);
}

bool TQuor3CompExec::Execute() {
    if (m_running) return false;
    const std::weak_ptr<char> alive = m_alive;
    // The run's own references: the executor and what the plug-ins registered on it stay until
    // RunScript has returned, even when the component goes during the run.
    const std::shared_ptr<vm::TQuorDebugExec> exec = m_exec;
    std::vector<std::shared_ptr<void>> kept;
    for (const TQuor3Plugin* plugin : m_plugins)
        if (std::shared_ptr<void> reference = plugin->RunReference()) kept.push_back(std::move(reference));
    if (OnExecute) OnExecute(this);
    if (alive.expired()) return false;
    // Line events only for a handler that follows every step: without one the run goes at full
    // speed, and a handler of OnAttention is called at its interval.
    exec->SetOnRunLine(OnLine ? &TQuor3CompExec::ExecOnLine : nullptr, this);
    exec->SetOnAttention(OnAttention ? &TQuor3CompExec::ExecOnAttention : nullptr, this, AttentionInterval);
    m_running = true;
    const bool ran = exec->RunScript();
    if (alive.expired()) return false;
    m_running = false;
    if (OnAfterExecute) OnAfterExecute(this);
    return ran && exec->ExceptionCode() == vm::ErNoError;
}

void TQuor3CompExec::Stop() {
    if (m_running) m_exec->Stop();
}

bool TQuor3CompExec::AddFunction(void* address, std::string_view header) { return AddFunctionEx(address, header, 0); }

bool TQuor3CompExec::AddFunctionEx(void* address, std::string_view header, uint8_t convention) {
    if (!m_compiling) return false;
    // Outside a compile (after a failed one) the compiler refuses and answers null.
    const compiler::TQuorRegProc* proc = compiler::RegisterNatikFunctionC2(*m_compiler, header);
    if (!proc) return false;
    vm::RegisterNatikFunctionR(*m_exec, address, proc->name, convention);
    return true;
}

bool TQuor3CompExec::AddRegisteredVariable(std::string_view name, std::string_view typeName) {
    if (!m_compiling) return false;
    compiler::TQuorVar* variable = m_compiler->AddUsedVariableN(name, typeName);
    if (!variable) return false;
    m_compiler->SetVarExportName(variable, variable->name);
    return true;
}

bool TQuor3CompExec::ScriptUses(TQuorPascalCompiler& compiler, const std::string& unitName) {
    if (unitName != "SYSTEM") return player::RefuseUnit(compiler, unitName);
    player::RegisterStandardLibrary_C(compiler);
    for (TQuor3Plugin* plugin : std::vector<TQuor3Plugin*>(m_plugins)) plugin->CompOnUses(*this);
    if (OnCompile) OnCompile(this);
    return true;
}

uint32_t TQuor3CompExec::GetCompMsgCount() const { return m_compiler->GetMsgCount(); }

const compiler::TQuorPascalCompilerMessage* TQuor3CompExec::GetCompMsg(uint32_t index) const {
    return m_compiler->GetMsg(index);
}

std::string TQuor3CompExec::CompilerErrorToStr(uint32_t index) const {
    const compiler::TQuorPascalCompilerMessage* message = m_compiler->GetMsg(index);
    return message ? compiler::QuorMessageToString(*message) : std::string();
}

std::string TQuor3CompExec::GetExecErrorString() const {
    return vm::TQoErrorToString(m_exec->ExceptionCode(), m_exec->ExceptionParam());
}

uint32_t TQuor3CompExec::GetExecErrorProcNo() const { return m_exec->ExceptionProcNo(); }

uint32_t TQuor3CompExec::GetExecErrorByteCodePosition() const { return m_exec->ExceptionPos(); }

uint32_t TQuor3CompExec::GetExecErrorPosition() const {
    return m_exec->TranslatePosition(m_exec->ExceptionProcNo(), m_exec->ExceptionStartPos());
}

std::string TQuor3CompExec::GetAbout() const { return vm::TQuorExec::About(); }

TStrings* TQuor3CompExec::GetScript() const { return m_script.get(); }

void TQuor3CompExec::SetScript(TStrings* value) { m_script->Assign(value); }

// ==== Plug-ins ===================================================================================

WINLIB_DEFINE_ABSTRACT_CLASS(TQuor3Plugin, TComponent, [](TClassMembers& m) {
    m.Add(Prop("CompExec", &TQuor3Plugin::GetCompExec, &TQuor3Plugin::SetCompExec));
})

TQuor3Plugin::~TQuor3Plugin() { SetCompiler(nullptr); }

void TQuor3Plugin::SetCompiler(TQuor3CompExec* value) {
    if (value == m_compExec) return;
    if (m_compExec) std::erase(m_compExec->m_plugins, this);
    m_compExec = value;
    if (m_compExec) m_compExec->m_plugins.push_back(this);
}

WINLIB_DEFINE_CLASS(TQuor3DllPlugin, TQuor3Plugin, nullptr)

void TQuor3DllPlugin::CompOnUses(TQuor3CompExec& sender) {
    sender.Compiler().OnExternalProc = compiler::DllExternalProc;
}

void TQuor3DllPlugin::ExecOnUses(TQuor3CompExec& sender) { vm::RegisterDLLRuntime(sender.Executor()); }

WINLIB_DEFINE_CLASS(TQuor3ClassesPlugin, TQuor3Plugin, [](TClassMembers& m) {
    m.Add(Prop("OnCompImport", &TQuor3ClassesPlugin::OnCompImport));
    m.Add(Prop("OnExecImport", &TQuor3ClassesPlugin::OnExecImport));
})

TQuor3ClassesPlugin::TQuor3ClassesPlugin(TComponent* owner) : TQuor3Plugin(owner) {
    // Host objects cross the native call bridge (routines with object parameters) checked.
    hostlib::InstallHostResourcePtrFuncs();
}

TQuor3ClassesPlugin::~TQuor3ClassesPlugin() = default;

void TQuor3ClassesPlugin::CompOnUses(TQuor3CompExec& sender) {
    compiler::TQuorCompileTimeClassesImporter* importer = compiler::TQuorCompileTimeClassesImporter::Create(
        sender.Compiler(), compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
    if (importer && OnCompImport) OnCompImport(this, importer);
}

void TQuor3ClassesPlugin::ExecOnUses(TQuor3CompExec& sender) {
    // The executor was cleared: no program refers to the previous importer any more (a run that
    // is still in progress elsewhere holds its own reference).
    m_runtimeImporter = std::make_shared<vm::TQuorRuntimeClassImporter>();
    if (OnExecImport) OnExecImport(this, m_runtimeImporter.get());
    vm::RegisterClassLibraryRuntime(sender.Executor(), *m_runtimeImporter);
}

} // namespace kelvory::ide
