// vm_runner.cpp — compiles and runs one script file headless, printing what it prints; the
// benchmark script bench/run times it against Lua on the same programs.
//   vm_runner [plain|hook|debug|attn|dis] <file.kvl>
// plain: a plain executor without line callback, as a console run started without message
// pumping; hook: the same with an OnRunLine that does nothing; debug: the debugging executor
// with the script's debug data, as the runtime console and the script window create it; attn: the
// same with an attention handler that does nothing every 5 ms, as the console's F9 runs and the
// script window's runs go (they pump their messages there); dis: prints
// each script procedure's instructions instead of running (to see what a benchmark's loops become).
#include "ScriptHost.h"

#include "common/Disassembler.h"
#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "vm/ClassRuntime.h"
#include "vm/DebugExec.h"
#include "vm/Exec.h"
#include "vm/StdLib.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kelvory;

bool Print(vm::TQuorExec&, vm::TQoProcRec&, vm::TCellList&, vm::TCellList& stack) {
    const vm::QoString s = vm::LGetStr(stack, static_cast<int64_t>(stack.size()) - 1);
    std::fwrite(s.Data() ? s.Data() : "", 1, s.Length(), stdout);
    std::fputc('\n', stdout);
    return true;
}

bool Input(vm::TQuorExec&, vm::TQoProcRec&, vm::TCellList&, vm::TCellList& stack) {
    vm::LSetStr(stack, static_cast<int64_t>(stack.size()) - 1, vm::QoString());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[1] : "plain";
    if ((argc != 2 && argc != 3) ||
        (mode != "plain" && mode != "hook" && mode != "debug" && mode != "attn" && mode != "dis")) {
        std::fprintf(stderr, "usage: vm_runner [plain|hook|debug|attn|dis] <script>\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    compiler::TQuorPascalCompiler c;
    c.OnUses = scripts::ConsoleUses;
    const bool compiled = c.Compile(text.str());
    for (uint32_t i = 0; i < c.GetMsgCount(); ++i)
        std::fprintf(stderr, "%s\n", compiler::QuorMessageToString(*c.GetMsg(i)).c_str());
    if (!compiled) return 1;
    // The host library's run-time half, as the console registers it, for programs that use host
    // objects; it outlives the executor that binds against it.
    vm::TQuorRuntimeClassImporter importer;
    scripts::RegisterHostUnits(importer);
    std::unique_ptr<vm::TQuorExec> run;
    const bool debugger = mode == "debug" || mode == "attn";
    if (debugger)
        run = std::make_unique<vm::TQuorDebugExec>();
    else
        run = std::make_unique<vm::TQuorExec>();
    vm::TQuorExec& exec = *run;
    if (mode == "hook") exec.SetOnRunLine([](vm::TQuorExec&, void*) {}, nullptr);
    if (mode == "attn") exec.SetOnAttention([](vm::TQuorExec&, void*) {}, nullptr, std::chrono::milliseconds(5));
    exec.RegisterFunctionName("PRINT", Print, 0, 0);
    exec.RegisterFunctionName("INPUT", Input, 0, 0);
    vm::RegisterStandardLibrary_R(exec);
    vm::RegisterClassLibraryRuntime(exec, importer);
    if (!exec.LoadData(c.Output())) {
        std::fprintf(stderr, "[Error] : Could not load data: %s\n",
                     vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()).c_str());
        return 1;
    }
    if (mode == "dis") {
        std::vector<TBaseType> types;
        for (uint32_t t = 0; t < exec.TypeCount(); ++t)
            if (const vm::TQoTypeRec* type = exec.GetTypeNo(t)) types.push_back(type->base);
        for (uint32_t p = 0; p < exec.ProcCount(); ++p) {
            const vm::TQoProcRec* proc = exec.GetProcNo(p);
            if (!proc || proc->external) continue;
            std::printf(
                "proc %u:\n%s", p,
                Disassemble({reinterpret_cast<const char*>(proc->code.get()), proc->codeLength}, types).c_str());
        }
        return 0;
    }
    if (debugger) static_cast<vm::TQuorDebugExec&>(exec).LoadDebugData(c.DebugOutput());
    if (!exec.RunScript()) {
        std::printf("[Runtime Error] : %s in %u at %u\n",
                    vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()).c_str(), exec.ExceptionProcNo(),
                    exec.ExceptionPos());
        return 1;
    }
    return 0;
}
