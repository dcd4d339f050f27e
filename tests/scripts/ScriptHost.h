// ScriptHost.h — a headless host that runs a script the way the runtime console does: compile
// with a uses handler that declares print, input and the standard library, show the messages,
// load the image and the debug stream into a debugging executor, run, and report the error line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {
class TQuorPascalCompiler;
class TQuorCompileTimeClassesImporter;
} // namespace kelvory::compiler
namespace kelvory::vm {
class TQuorExec;
class TQuorRuntimeClassImporter;
} // namespace kelvory::vm

namespace kelvory::scripts {

// The uses handler of the console hosts: the product's console without windows (the unit SYSTEM
// declares print, input, the constants NaN, Infinity and NegInfinity and the standard library;
// any other unit is an error), the native function ImportTest and the host library's units.
// External declarations become library imports (DllExternalProc).
bool ConsoleUses(compiler::TQuorPascalCompiler& compiler, const std::string& unit);

// The host library's units in the console's order, both halves (streams on).
void DeclareHostUnits(compiler::TQuorCompileTimeClassesImporter& importer);
void RegisterHostUnits(vm::TQuorRuntimeClassImporter& importer);

// The executor a case runs on: the debugging executor (as the console runs it), a plain one, a
// plain one with an OnRunLine that does nothing, or the debugging executor with an attention
// handler that does nothing, called at every look at the clock (as the console's F9 runs go).
enum class TScriptExecutor { Debugger, Plain, Hook, Attention };

// Runs [text] and returns what the console's output pane would show, line by line: the compiler
// messages ("Failed when compiling" first when the compile fails), the printed lines, and
// "[Runtime Error] : <text> in <procedure> at <position>" when the run failed.
std::vector<std::string> RunScriptText(std::string_view text, TScriptExecutor executor = TScriptExecutor::Debugger);

// What a host adds to the console's own declarations and natives (host classes, for example).
struct TScriptHostOptions {
    // Called in the uses handler for SYSTEM after the console's declarations.
    std::function<bool(compiler::TQuorPascalCompiler& compiler)> declare;
    // Called before the program is loaded.
    std::function<void(vm::TQuorExec& exec)> registerRuntime;
    // Called after the program is loaded, before it runs (binding class variables).
    std::function<void(vm::TQuorExec& exec)> bind;
    // When set, receives the executor after the run instead of destroying it, as the console
    // keeps its executor for the event handlers a script left on host objects.
    std::unique_ptr<vm::TQuorExec>* keepExecutor = nullptr;
    // Where a kept executor prints after the run (nothing is printed when null).
    std::vector<std::string>* laterOutput = nullptr;
    TScriptExecutor executor = TScriptExecutor::Debugger;
    // Whether the console's host units are declared and registered; a host that declares its
    // own classes (the host library's bench) turns them off and declares them itself.
    bool hostUnits = true;
};
std::vector<std::string> RunScriptText(std::string_view text, const TScriptHostOptions& options);

// Every .kvl case under [root]/[folder], as its path relative to [root] ("language/x.kvl"),
// sorted; cases in the first-level folders named in [skip] are left out.
std::vector<std::string> ScriptCaseNames(const std::string& root, const std::string& folder,
                                         const std::vector<std::string>& skip = {});
// The text of case [name] under [root]; empty when it cannot be read.
std::string ReadScriptCase(const std::string& root, const std::string& name);
// The test name of a case: "language/try_except_finally.kvl" is "language_try_except_finally".
std::string ScriptCaseTestName(const std::string& name);

// The lines of a case's "// expect: <line>" comments, in order.
std::vector<std::string> ExpectedLines(const std::string& text);
// Expected and actual output side by side, the differing lines marked.
std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual);

} // namespace kelvory::scripts
