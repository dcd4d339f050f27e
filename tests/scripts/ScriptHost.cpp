// ScriptHost.cpp — the headless console host of the script tests.
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "compiler/Procedures.h"
#include "vm/DebugExec.h"
#include "vm/StdLib.h"

#include <memory>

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
    DeclareStandardLibrary(sender);
    return true;
}

std::vector<std::string> RunScriptText(std::string_view text, TScriptExecutor executor) {
    std::vector<std::string> out;
    TQuorPascalCompiler c;
    c.OnUses = ConsoleUses;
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
    RegisterStandardLibrary_R(*exec);
    if (!exec->LoadData(image)) {
        out.push_back("[Error] : Could not load data: " + TQoErrorToString(exec->ExceptionCode(), exec->ExceptionParam()));
        return out;
    }
    if (executor == TScriptExecutor::Debugger) static_cast<TQuorDebugExec&>(*exec).LoadDebugData(debug);
    exec->RunScript();
    if (exec->ExceptionCode() != ErNoError) {
        out.push_back("[Runtime Error] : " + TQoErrorToString(exec->ExceptionCode(), exec->ExceptionParam()) + " in " +
                      std::to_string(exec->ExceptionProcNo()) + " at " + std::to_string(exec->ExceptionPos()));
    }
    return out;
}

} // namespace kelvory::scripts
