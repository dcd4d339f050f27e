// loader_fuzzer.cpp — feeds arbitrary bytes to the program loader and runs what loads.
// The same bytes also go through the debug stream reader. A run gets a budget of executed
// instructions through the line callback, so every run ends.
#include "vm/DebugExec.h"
#include "vm/StdLib.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
constexpr int StepBudget = 20000;

void Budget(kelvory::vm::TQuorExec& exec, void* context) {
    int& steps = *static_cast<int*>(context);
    if (++steps > StepBudget) exec.Stop();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvory::vm;
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    TQuorDebugExec exec;
    RegisterStandardLibrary_R(exec);
    exec.SetStackLimit(1 << 16);
    int steps = 0;
    exec.SetOnRunLine(Budget, &steps);
    if (!exec.LoadData(image)) return 0;
    exec.LoadDebugData(image);
    exec.RunScript();
    if (exec.Status() == TExecStatus::Paused) exec.Stop();
    (void)exec.TranslatePosition(exec.ExceptionProcNo(), exec.ExceptionPos());
    if (exec.ProcCount() > 1) {
        steps = 0;
        exec.RunProc({}, 1);
    }
    return 0;
}
