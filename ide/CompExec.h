// CompExec.h — the compile-and-run component and its plug-ins.
// TQuor3CompExec keeps one compiler and one debugging executor for its whole life, so a form
// compiles and runs its script with two calls (Compile, Execute). Every Compile starts clean: the
// executor is cleared and its function list emptied, the standard library's run-time half is
// registered, and each attached plug-in registers its run-time half; the uses handler then
// declares the standard library, lets the plug-ins declare theirs and raises OnCompile, where the
// host declares its native routines (AddFunction declares and binds in one step) and its class
// variables (AddRegisteredVariable). Nothing is bound to those variables: they are nil in a run.
//
// Plug-ins (TQuor3DllPlugin: external library procedures; TQuor3ClassesPlugin: host classes)
// attach through their CompExec property; the component keeps them in attach order but does not
// own them.
//
// A run holds its own references to the executor and to what the plug-ins registered on it, so
// the component (or its form) may be freed from inside its own run: the run is stopped and the
// executor goes once RunScript has returned.
#pragma once

#include "winlib/Component.h"
#include "winlib/Event.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {
class TQuorPascalCompiler;
class TQuorCompileTimeClassesImporter;
struct TQuorPascalCompilerMessage;
} // namespace kelvory::compiler
namespace kelvory::vm {
class TQuorExec;
class TQuorDebugExec;
class TQuorRuntimeClassImporter;
} // namespace kelvory::vm
namespace kelvory::winlib {
class TStrings;
class TStringList;
} // namespace kelvory::winlib

namespace kelvory::ide {

class TQuor3CompExec;
class TQuor3Plugin;

// The compiler options of the component, one bit each (a set in the published property).
enum TQuor3CompOption : uint8_t { icAllowNoBegin, icAllowUnit, icAllowNoEnd };
using TQuor3CompOptions = uint8_t;
constexpr TQuor3CompOptions CompOptionBit(TQuor3CompOption option) { return TQuor3CompOptions(1u << option); }
const winlib::TTypeInfo& Quor3CompOptionsType();

using TQuor3CompExecEvent = winlib::TEvent<void(TQuor3CompExec* sender)>;
using TQuor3ClOnCompImport =
    winlib::TEvent<void(winlib::TObject* sender, compiler::TQuorCompileTimeClassesImporter* x)>;
using TQuor3ClOnExecImport = winlib::TEvent<void(winlib::TObject* sender, vm::TQuorRuntimeClassImporter* x)>;

class TQuor3CompExec : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TQuor3CompExec(winlib::TComponent* owner);
    ~TQuor3CompExec() override;

    // ---- Compiling and running.
    // Compiles Script; true when it compiled (the program is then loaded). Refused (false, nothing
    // changed) while this component's run is in progress.
    bool Compile();
    // Runs the loaded program; true when the run ended without error (a Stop is no error).
    bool Execute();
    // Loads the last compile's image (and the debug stream when UseDebugInfo) into the executor.
    void LoadExec();
    // Stops the run in progress after its current step; nothing when idle.
    void Stop();
    bool IsRunning() const { return m_running; }

    // ---- Declarations from OnCompile (only while a compile runs; False otherwise).
    // Declares the host routine at [address] from [header] and binds it by name, convention 0.
    bool AddFunction(void* address, std::string_view header);
    // [convention]: 0 register, 1 pascal, 2 cdecl, 3 stdcall.
    bool AddFunctionEx(void* address, std::string_view header, uint8_t convention);
    // Declares variable [name] of type [typeName] (no "never used" hint) and exports it by name;
    // False when the type is not declared.
    bool AddRegisteredVariable(std::string_view name, std::string_view typeName);

    // ---- Compiler messages of the last compile.
    uint32_t GetCompMsgCount() const;
    const compiler::TQuorPascalCompilerMessage* GetCompMsg(uint32_t index) const;
    std::string CompilerErrorToStr(uint32_t index) const;

    // ---- The last run's error.
    std::string GetExecErrorString() const;
    uint32_t GetExecErrorProcNo() const;
    uint32_t GetExecErrorByteCodePosition() const;
    // The source position of the failing instruction's start (0 without debug data).
    uint32_t GetExecErrorPosition() const;

    std::string GetAbout() const;

    // ---- Properties.
    winlib::TStrings* GetScript() const;
    void SetScript(winlib::TStrings* value);
    TQuor3CompOptions GetCompilerOptions() const { return m_compilerOptions; }
    void SetCompilerOptions(TQuor3CompOptions value) { m_compilerOptions = value; }
    bool GetUseDebugInfo() const { return m_useDebugInfo; }
    void SetUseDebugInfo(bool value) { m_useDebugInfo = value; }

    // The uses handler: SYSTEM gets the standard library, the plug-ins' declarations and
    // OnCompile; any other unit is an error naming it.
    bool ScriptUses(compiler::TQuorPascalCompiler& compiler, const std::string& unitName);

    compiler::TQuorPascalCompiler& Compiler() const { return *m_compiler; }
    vm::TQuorDebugExec& Executor() const { return *m_exec; }
    const std::vector<TQuor3Plugin*>& Plugins() const { return m_plugins; }

    // Raised for every step of a run (a host that follows the run line by line); the run then
    // pays for an event per statement.
    winlib::TNotifyEvent OnLine;
    // Raised between two steps once AttentionInterval has passed: for a host that only processes
    // its messages and watches for a stop request, at full speed. Not published.
    winlib::TNotifyEvent OnAttention;
    std::chrono::milliseconds AttentionInterval{5};
    TQuor3CompExecEvent OnCompile;
    TQuor3CompExecEvent OnExecute;
    TQuor3CompExecEvent OnAfterExecute;

private:
    friend class TQuor3Plugin;
    static void ExecOnLine(vm::TQuorExec& exec, void* context);
    static void ExecOnAttention(vm::TQuorExec& exec, void* context);

    bool m_compiling = false;
    std::unique_ptr<compiler::TQuorPascalCompiler> m_compiler;
    TQuor3CompOptions m_compilerOptions = 0;
    // Shared with a run in progress, which keeps it until RunScript returns.
    std::shared_ptr<vm::TQuorDebugExec> m_exec;
    std::unique_ptr<winlib::TStringList> m_script;
    std::vector<TQuor3Plugin*> m_plugins;
    bool m_useDebugInfo = true;
    bool m_running = false;
    std::shared_ptr<char> m_alive = std::make_shared<char>(); // expires when the component goes
};

// A plug-in contributes declarations to a compile and registrations to the executor.
class TQuor3Plugin : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TQuor3Plugin(winlib::TComponent* owner) : winlib::TComponent(owner) {}
    ~TQuor3Plugin() override;

    TQuor3CompExec* GetCompExec() const { return m_compExec; }
    // Detaches from the current component and attaches to [value] (nil: attached to none).
    virtual void SetCompiler(TQuor3CompExec* value);
    void SetCompExec(TQuor3CompExec* value) { SetCompiler(value); }

    // Called by the component's uses handler for SYSTEM.
    virtual void CompOnUses(TQuor3CompExec& sender) = 0;
    // Called by Compile on the cleared executor, before the compile.
    virtual void ExecOnUses(TQuor3CompExec& sender) = 0;
    // What a run must keep alive while it lasts, even if the plug-in goes meanwhile.
    virtual std::shared_ptr<void> RunReference() const { return nullptr; }

private:
    friend class TQuor3CompExec;
    TQuor3CompExec* m_compExec = nullptr;
};

// External library procedures ("external 'Function@library convention'").
class TQuor3DllPlugin : public TQuor3Plugin {
    WINLIB_OBJECT
public:
    explicit TQuor3DllPlugin(winlib::TComponent* owner) : TQuor3Plugin(owner) {}
    void CompOnUses(TQuor3CompExec& sender) override;
    void ExecOnUses(TQuor3CompExec& sender) override;
};

// Host classes through the two class importers; the handlers register the units.
class TQuor3ClassesPlugin : public TQuor3Plugin {
    WINLIB_OBJECT
public:
    explicit TQuor3ClassesPlugin(winlib::TComponent* owner);
    ~TQuor3ClassesPlugin() override;
    void CompOnUses(TQuor3CompExec& sender) override;
    void ExecOnUses(TQuor3CompExec& sender) override;
    std::shared_ptr<void> RunReference() const override { return m_runtimeImporter; }
    // The run-time importer of the last compile; null before the first.
    vm::TQuorRuntimeClassImporter* RuntimeImporter() const { return m_runtimeImporter.get(); }

    TQuor3ClOnCompImport OnCompImport;
    TQuor3ClOnExecImport OnExecImport;

private:
    std::shared_ptr<vm::TQuorRuntimeClassImporter> m_runtimeImporter;
};

} // namespace kelvory::ide
