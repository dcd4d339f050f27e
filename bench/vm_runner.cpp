// vm_runner.cpp — compiles and runs one script file headless, printing what it prints; the
// benchmark script bench/run times it against Lua on the same programs.
//   vm_runner <file.kvl>
// A plain executor without line callback runs the program, as a console run started without
// message pumping would.
#include "ScriptHost.h"

#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "vm/Exec.h"
#include "vm/StdLib.h"

#include <cstdio>
#include <fstream>
#include <sstream>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: vm_runner <script>\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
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
    vm::TQuorExec exec;
    exec.RegisterFunctionName("PRINT", Print, 0, 0);
    exec.RegisterFunctionName("INPUT", Input, 0, 0);
    vm::RegisterStandardLibrary_R(exec);
    if (!exec.LoadData(c.Output())) {
        std::fprintf(stderr, "[Error] : Could not load data: %s\n",
                     vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()).c_str());
        return 1;
    }
    if (!exec.RunScript()) {
        std::printf("[Runtime Error] : %s in %u at %u\n",
                    vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()).c_str(),
                    exec.ExceptionProcNo(), exec.ExceptionPos());
        return 1;
    }
    return 0;
}
