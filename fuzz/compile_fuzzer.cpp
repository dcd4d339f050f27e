// compile_fuzzer.cpp — feeds arbitrary bytes to the script compiler.
// The first byte selects the compiler options (bit 0 AllowNoBegin, bit 1 AllowNoEnd, bit 2
// AllowUnit) and, with bit 3, takes the first line of the rest as a native function header
// that the host declares (RegisterNatikFunctionC2, and ParseMethod as a constructor of TObj); the
// rest is the script text. A host declares a few functions, types, variables and native functions
// in its uses handler, the console's host units (so the class importer answers the code
// generator) with two class variables, and turns EXTERNAL declarations into library imports
// (DllExternalProc; nothing is loaded), so those paths are reached too.
// Beyond crashes and sanitizer reports, the fuzzer checks that a compile reports success exactly
// when it produced an image and added no error message, and that no compiled procedure breaks
// the stack discipline (the compiler's own code check).
#include "CompileFuzzHost.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kelvory::compiler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TQuorPascalCompiler compiler;
    const std::string_view text = fuzzhost::PrepareCompile(
        compiler, data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const bool ok = compiler.Compile(text);
    std::string image;
    if (ok != compiler.GetOutput(image)) __builtin_trap();
    if (ok && compiler.HasErrors()) __builtin_trap();
    // The stack check reports through an internal error "0002F": any such message is a bug.
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i)
        if (compiler.GetMsg(i)->parameter.rfind("0002F", 0) == 0) __builtin_trap();
    if (ok && (image.size() < 28 || image.compare(0, 4, "Quor") != 0)) __builtin_trap();
    std::string debug;
    if (!ok && compiler.GetDebugOutput(debug)) __builtin_trap();
    if (compiler.IsCompiling()) __builtin_trap();
    return 0;
}
