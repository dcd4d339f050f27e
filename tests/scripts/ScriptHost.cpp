// ScriptHost.cpp — the headless console host of the script tests.
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "compiler/NativeDecl.h"
#include "compiler/Procedures.h"
#include "hostlib/ImportTest.h"
#include "vm/DebugExec.h"
#include "vm/NativeImport.h"
#include "vm/StdLib.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace kelvory::scripts {

namespace {

using compiler::TQuorPascalCompiler;
using namespace vm;

// The compile-time half of the standard library: its declarations, in order.
void DeclareStandardLibrary(TQuorPascalCompiler& c) {
    for (const TStdLibDeclaration& d : StandardLibraryDeclarations()) {
        if (d.kind == TStdLibDeclaration::TKind::Type) {
            c.AddTypeS(d.name, d.text);
            continue;
        }
        compiler::TQuorRegProc* proc = c.AddFunction(d.text);
        if (!proc || !d.suffix) continue;
        std::string suffix = d.suffix;
        const std::string marker = "%INTEGER%";
        if (const size_t at = suffix.find(marker); at != std::string::npos)
            suffix.replace(at, marker.size(), std::to_string(c.FindType("INTEGER")));
        proc->declaration += suffix;
    }
}

bool Print(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList& stack) {
    auto* out = static_cast<std::vector<std::string>*>(exec.UserData());
    if (!out) return true;
    out->emplace_back(LGetStr(stack, static_cast<int64_t>(stack.size()) - 1).ToView());
    return true;
}

// There is no one to answer: input gives the empty text.
bool Input(TQuorExec&, TQoProcRec&, TCellList&, TCellList& stack) {
    LSetStr(stack, static_cast<int64_t>(stack.size()) - 1, QoString());
    return true;
}

} // namespace

bool ConsoleUses(TQuorPascalCompiler& sender, const std::string& unit) {
    if (unit != "SYSTEM") {
        sender.MakeError("", compiler::TQuorErrorCode(0), unit);
        return false;
    }
    sender.AddFunction("procedure print(s: string);");
    sender.AddFunction("function input(question: string): string;");
    hostlib::RegisterImportTest_C(sender);
    DeclareStandardLibrary(sender);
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
    TQuorPascalCompiler c;
    c.OnUses = ConsoleUses;
    c.OnExternalProc = compiler::DllExternalProc;
    if (options.declare) {
        c.OnUses = [&options](TQuorPascalCompiler& sender, const std::string& unit) {
            return ConsoleUses(sender, unit) && options.declare(sender);
        };
    }
    c.VerifyCode = true;   // every script case also has its stack discipline checked
    const bool compiled = c.Compile(text);
    if (!compiled) out.emplace_back("Failed when compiling");
    for (uint32_t i = 0; i < c.GetMsgCount(); ++i) out.push_back(compiler::QuorMessageToString(*c.GetMsg(i)));
    if (!compiled) return out;
    std::string image, debug;
    if (!c.GetOutput(image)) {
        out.emplace_back("[Error] : Could not get data");
        return out;
    }
    c.GetDebugOutput(debug);

    std::unique_ptr<TQuorExec> exec;
    if (executor == TScriptExecutor::Debugger) exec = TQuorCustomDebugExec::Create<TQuorDebugExec>();
    else exec = std::make_unique<TQuorExec>();
    if (executor == TScriptExecutor::Hook) exec->SetOnRunLine([](TQuorExec&, void*) {}, nullptr);
    exec->SetUserData(&out);
    exec->RegisterFunctionName("PRINT", Print, 0, 0);
    exec->RegisterFunctionName("INPUT", Input, 0, 0);
    hostlib::RegisterImportTest_R(*exec);
    RegisterStandardLibrary_R(*exec);
    RegisterDLLRuntime(*exec);
    if (options.registerRuntime) options.registerRuntime(*exec);
    if (!exec->LoadData(image)) {
        out.push_back("[Error] : Could not load data: " + TQoErrorToString(exec->ExceptionCode(), exec->ExceptionParam()));
        return out;
    }
    if (executor == TScriptExecutor::Debugger) static_cast<TQuorDebugExec&>(*exec).LoadDebugData(debug);
    if (options.bind) options.bind(*exec);
    exec->RunScript();
    if (exec->ExceptionCode() != ErNoError) {
        out.push_back("[Runtime Error] : " + TQoErrorToString(exec->ExceptionCode(), exec->ExceptionParam()) + " in " +
                      std::to_string(exec->ExceptionProcNo()) + " at " + std::to_string(exec->ExceptionPos()));
    }
    if (options.keepExecutor) {
        exec->SetUserData(options.laterOutput);   // the lines of this run go out with the result
        *options.keepExecutor = std::move(exec);
    }
    return out;
}

std::vector<std::string> ScriptCaseNames(const std::string& root, const std::string& folder,
                                         const std::vector<std::string>& skip) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(root) / folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kvl") continue;
        const fs::path relative = entry.path().lexically_relative(root);
        if (std::find(skip.begin(), skip.end(), relative.begin()->string()) != skip.end()) continue;
        names.push_back(relative.generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadScriptCase(const std::string& root, const std::string& name) {
    std::ifstream file(std::filesystem::path(root) / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ScriptCaseTestName(const std::string& name) {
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
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + marker.size());
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        lines.push_back(rest);
    }
    return lines;
}

std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string out;
    const size_t n = std::max(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string* e = i < expected.size() ? &expected[i] : nullptr;
        const std::string* a = i < actual.size() ? &actual[i] : nullptr;
        const bool same = e && a && *e == *a;
        out += same ? "    " : " >> ";
        out += "expected: " + (e ? "\"" + *e + "\"" : std::string("(none)"));
        if (!same) out += "\n    actual:   " + (a ? "\"" + *a + "\"" : std::string("(none)"));
        out += "\n";
    }
    return out;
}

} // namespace kelvory::scripts
