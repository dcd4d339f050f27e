// ScriptHost.cpp — the headless console host of the script tests.
#include "ScriptHost.h"

#include "player/ConsoleRun.h"

#include "compiler/ClassImporter.h"
#include "compiler/Compiler.h"
#include "compiler/NativeDecl.h"
#include "hostlib/HostLib.h"
#include "hostlib/HostUnits.h"
#include "vm/ClassRuntime.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace kelvory::scripts {

namespace {

// Printed lines join the output they point at (none: nothing is kept); there is no one to
// answer, so input gives the empty text.
class TCollectingIO final : public player::TConsoleIO {
public:
    // The sink may be null; Print then drops the text, which is how a kept executor stays quiet
    // when no later output was asked for.
    explicit TCollectingIO(std::vector<std::string>* out) : m_out(out) {}
    // Lets the sink move to another vector after the run, so a kept executor never writes into the
    // local vector that RunScriptText has already returned.
    void Retarget(std::vector<std::string>* out) { m_out = out; }
    void Print(std::string_view text) override {
        if (m_out) m_out->emplace_back(text);
    }
    std::string Input(std::string_view) override { return {}; }

private:
    std::vector<std::string>* m_out;
};

// Matches the void pointer handed to AddResource in RunScriptText, casting it back so the sink's
// own destructor runs when the executor lets its resources go.
void ReleaseIO(vm::TQuorExec&, void* io) { delete static_cast<TCollectingIO*>(io); }

// The console's SYSTEM unit, ImportTest included.
bool ConsoleRoutinesUses(compiler::TQuorPascalCompiler& sender, const std::string& unit) {
    return player::HeadlessConsoleUses(sender, unit);
}

// The run-time halves, registered once: every executor of the bench binds against them.
vm::TQuorRuntimeClassImporter& HostUnitsRuntime() {
    // One importer for the whole process; the static flag below runs RegisterHostUnits only on the
    // first call, and C++ initialises function statics once even across threads.
    static vm::TQuorRuntimeClassImporter importer;
    static const bool registered = (RegisterHostUnits(importer), true);
    (void)registered;
    return importer;
}

} // namespace

// The console's own lists, so the bench cannot drift from them.
void DeclareHostUnits(compiler::TQuorCompileTimeClassesImporter& importer) {
    hostlib::SIRegister_ConsoleUnits(importer);
}

void RegisterHostUnits(vm::TQuorRuntimeClassImporter& importer) { hostlib::RIRegister_ConsoleUnits(importer); }

bool ConsoleUses(compiler::TQuorPascalCompiler& sender, const std::string& unit) {
    // The console's own SYSTEM handling decides first; a unit it rejects never gets the host units
    // declared.
    if (!ConsoleRoutinesUses(sender, unit)) return false;
    auto* importer = compiler::TQuorCompileTimeClassesImporter::Create(
        sender, compiler::TQuorCompileTimeClassesImporter::TAutoFree::Yes);
    DeclareHostUnits(*importer);
    return true;
}

std::vector<std::string> RunScriptText(std::string_view text, TScriptExecutor executor) {
    TScriptHostOptions options;
    options.executor = executor;
    return RunScriptText(text, options);
}

std::vector<std::string> RunScriptText(std::string_view text, const TScriptHostOptions& options) {
    const TScriptExecutor executor = options.executor;
    std::vector<std::string> out;
    const auto line = [&out](const std::string& s) { out.push_back(s); };
    compiler::TQuorPascalCompiler c;
    c.OnUses = options.hostUnits ? ConsoleUses : ConsoleRoutinesUses;
    c.OnExternalProc = compiler::DllExternalProc;
    if (options.declare) {
        // Captures options by reference, which holds because the compiler c dies at the end of
        // this function. The && skips declare whenever the console handler rejected the unit.
        c.OnUses = [&options](compiler::TQuorPascalCompiler& sender, const std::string& unit) {
            const bool declared = options.hostUnits ? ConsoleUses(sender, unit) : ConsoleRoutinesUses(sender, unit);
            return declared && options.declare(sender);
        };
    }
    c.VerifyCode = true; // every script case also has its stack discipline checked
    player::TCompiledScript program;
    // On a failed compile the compiler messages are already in out through line, so they are the
    // whole result.
    if (!player::CompileForConsole(c, text, line, program)) return out;

    auto io = std::make_unique<TCollectingIO>(&out);
    // Declared after io, so on every early return the executor is destroyed before the sink it
    // prints to.
    std::unique_ptr<vm::TQuorExec> exec;
    // Only Debugger builds the debugging executor; every other value gets a plain one.
    if (executor == TScriptExecutor::Debugger)
        exec = vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>();
    else
        exec = std::make_unique<vm::TQuorExec>();
    if (executor == TScriptExecutor::Hook) exec->SetOnRunLine([](vm::TQuorExec&, void*) {}, nullptr);
    player::RegisterConsoleFunctions(*exec, *io);
    vm::RegisterDLLRuntime(*exec);
    if (options.hostUnits) vm::RegisterClassLibraryRuntime(*exec, HostUnitsRuntime());
    if (options.registerRuntime) options.registerRuntime(*exec);
    if (!exec->LoadData(program.image)) {
        out.push_back(player::LoadFailureLine(*exec));
        return out;
    }
    // From here the executor owns the output sink: it goes with the program, so a kept
    // executor's later PRINTs still find it.
    TCollectingIO* sink = io.get();
    exec->AddResource(ReleaseIO, io.release());
    // Only after LoadData, and only on the debugging executor the cast relies on.
    if (executor == TScriptExecutor::Debugger) static_cast<vm::TQuorDebugExec&>(*exec).LoadDebugData(program.debug);
    if (options.bind) options.bind(*exec);
    exec->RunScript();
    // Appended after the printed lines, so a failed run shows its output first and the error last.
    if (const std::optional<std::string> error = player::RunErrorLine(*exec)) out.push_back(*error);
    // Without keepExecutor, exec is destroyed on return, and the sink with it.
    if (options.keepExecutor) {
        sink->Retarget(options.laterOutput); // the lines of this run go out with the result
        *options.keepExecutor = std::move(exec);
    }
    return out;
}

std::vector<std::string> ScriptCaseNames(const std::string& root, const std::string& folder,
                                         const std::vector<std::string>& skip) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    // The throwing iterator: a missing folder raises std::filesystem::filesystem_error rather than
    // giving no cases.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(root) / folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kvl") continue;
        const fs::path relative = entry.path().lexically_relative(root);
        // The first component of the relative path is the top folder, so "hostlib/a.kvl" is
        // skipped when "hostlib" is in skip.
        if (std::find(skip.begin(), skip.end(), relative.begin()->string()) != skip.end()) continue;
        names.push_back(relative.generic_string());
    }
    // Directory order is unspecified, so sorting keeps the test list and its names stable from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadScriptCase(const std::string& root, const std::string& name) {
    std::ifstream file(std::filesystem::path(root) / name, std::ios::binary);
    std::stringstream text;
    // A file that failed to open gives no characters, so the result is the empty text.
    text << file.rdbuf();
    return text.str();
}

std::string ScriptCaseTestName(const std::string& name) {
    // Cuts the last four characters without checking the extension; "language/a-b.kvl" becomes
    // "language/a-b" and then "language_a_b".
    std::string test = name.substr(0, name.size() - std::string_view(".kvl").size());
    for (char& c : test)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return test;
}

std::vector<std::string> ExpectedLines(const std::string& text) {
    static const std::string marker = "// expect:";
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The marker may follow code on the same line; at most one expectation is taken from each
        // line.
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + marker.size());
        // Drops only the one separating space, so "//expect:  x" keeps " x".
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        lines.push_back(rest);
    }
    return lines;
}

std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string out;
    // Runs to the longer list, so extra or missing lines show as "(none)".
    const size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string* e = i < expected.size() ? &expected[i] : nullptr;
        const std::string* a = i < actual.size() ? &actual[i] : nullptr;
        // A line missing on either side never counts as the same, even against an empty expected
        // line.
        const bool same = e && a && *e == *a;
        out += same ? "    " : " >> ";
        out += "expected: " + (e ? "\"" + *e + "\"" : std::string("(none)"));
        if (!same) out += "\n    actual:   " + (a ? "\"" + *a + "\"" : std::string("(none)"));
        out += "\n";
    }
    return out;
}

} // namespace kelvory::scripts
