// ScriptHost.cpp — the headless console host of the script tests.
#include "ScriptHost.h"

#include "player/ConsoleRun.h"

#include "compiler/Compiler.h"
#include "vm/DebugExec.h"

#include <memory>

namespace kelvory::scripts {

namespace {

// Printed lines join the output; there is no one to answer, so input gives the empty text.
class TCollectingIO final : public player::TConsoleIO {
public:
    explicit TCollectingIO(std::vector<std::string>& out) : m_out(out) {}
    void Print(std::string_view text) override { m_out.emplace_back(text); }
    std::string Input(std::string_view) override { return {}; }

private:
    std::vector<std::string>& m_out;
};

} // namespace

bool ConsoleUses(compiler::TQuorPascalCompiler& sender, const std::string& unit) {
    return player::HeadlessConsoleUses(sender, unit);
}

std::vector<std::string> RunScriptText(std::string_view text, TScriptExecutor executor) {
    std::vector<std::string> out;
    const auto line = [&out](const std::string& s) { out.push_back(s); };
    compiler::TQuorPascalCompiler c;
    c.OnUses = ConsoleUses;
    c.VerifyCode = true;   // every script case also has its stack discipline checked
    player::TCompiledScript program;
    if (!player::CompileForConsole(c, text, line, program)) return out;

    TCollectingIO io(out);
    std::unique_ptr<vm::TQuorExec> exec;
    if (executor == TScriptExecutor::Debugger) exec = vm::TQuorCustomDebugExec::Create<vm::TQuorDebugExec>();
    else exec = std::make_unique<vm::TQuorExec>();
    if (executor == TScriptExecutor::Hook) exec->SetOnRunLine([](vm::TQuorExec&, void*) {}, nullptr);
    player::RegisterConsoleFunctions(*exec, io);
    if (!exec->LoadData(program.image)) {
        out.push_back(player::LoadFailureLine(*exec));
        return out;
    }
    if (executor == TScriptExecutor::Debugger) static_cast<vm::TQuorDebugExec&>(*exec).LoadDebugData(program.debug);
    exec->RunScript();
    if (const std::optional<std::string> error = player::RunErrorLine(*exec)) out.push_back(*error);
    return out;
}

} // namespace kelvory::scripts
