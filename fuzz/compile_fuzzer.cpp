// compile_fuzzer.cpp — feeds arbitrary bytes to the script compiler.
// The first byte selects the compiler options (bit 0 AllowNoBegin, bit 1 AllowNoEnd, bit 2
// AllowUnit); the rest is the script text. A host declares a few functions, types and variables
// in its uses handler and accepts EXTERNAL declarations, so those paths are reached too.
// Beyond crashes and sanitizer reports, the fuzzer checks that a compile reports success exactly
// when it produced an image and added no error message.
#include "compiler/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace kelvory::compiler;

namespace {

bool DeclareHost(TQuorPascalCompiler& compiler, const std::string& unit) {
    if (unit != "SYSTEM") return unit == "EXTRA";
    compiler.AddFunction("procedure Print(const S: String);");
    compiler.AddFunction("function Twice(N: Integer): Integer;");
    compiler.AddTypeS("TColor", "(clRed, clGreen, clBlue)");
    compiler.AddTypeS("TPoint", "record X, Y: Integer; stop");
    compiler.AddTypeS("TNotify", "procedure(var Sender: Integer)");
    compiler.AddVariableN("Counter", "Integer");
    compiler.AddUsedVariableN("Self", "Integer");
    if (TQuorConstant* constant = compiler.AddConstantN("MaxCount", "Integer")) constant->value.SetInt(100);
    return true;
}

std::unique_ptr<TQuorRegProc> ExternalProc(TQuorPascalCompiler&, const std::string& name, const std::string& declaration,
                                           const std::string& text) {
    if (text.empty()) return nullptr;
    auto proc = std::make_unique<TQuorRegProc>();
    proc->SetName(name);
    proc->declaration = declaration;
    proc->importString = "dll:" + text;
    return proc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TQuorPascalCompiler compiler;
    compiler.AllowNoBegin = (data[0] & 1) != 0;
    compiler.AllowNoEnd = (data[0] & 2) != 0;
    compiler.AllowUnit = (data[0] & 4) != 0;
    compiler.OnUses = DeclareHost;
    compiler.OnExternalProc = ExternalProc;
    const bool ok = compiler.Compile(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    std::string image;
    if (ok != compiler.GetOutput(image)) __builtin_trap();
    if (ok && compiler.HasErrors()) __builtin_trap();
    if (ok && (image.size() < 28 || image.compare(0, 4, "Quor") != 0)) __builtin_trap();
    std::string debug;
    if (!ok && compiler.GetDebugOutput(debug)) __builtin_trap();
    if (compiler.IsCompiling()) __builtin_trap();
    return 0;
}
