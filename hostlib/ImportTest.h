// ImportTest.h — the console's demonstration native function, called through the native call bridge.
// Scripts declare it with ImportTestHeader (RegisterNatikFunctionC) and the host binds it with
// RegisterNatikFunctionR under ImportTestName and the register convention (code 0): parameters
// first, then the hidden String result.
#pragma once

#include "vm/QoString.h"

#include <cstdint>
#include <string_view>

namespace kelvory::compiler {
class TQuorPascalCompiler;
}
namespace kelvory::vm {
class TQuorExec;
}

namespace kelvory::hostlib {

inline constexpr std::string_view ImportTestHeader =
    "function ImportTest(S1: string; s2: Longint; s3: Byte; s4: word; var s5: string): string;";
inline constexpr std::string_view ImportTestName = "IMPORTTEST";

// Result: S1, s2, s3 and s4 joined by single blanks, then " - OK!"; s5 gets a blank, the result
// and " -   OK2!" appended.
void ImportTest(const char* s1, int32_t s2, uint8_t s3, uint16_t s4, vm::QoString* s5, vm::QoString* result);

// The two halves a host calls: the declaration in its uses handler (SYSTEM), the registration on
// the executor before loading.
bool RegisterImportTest_C(compiler::TQuorPascalCompiler& compiler);
void RegisterImportTest_R(vm::TQuorExec& exec);

} // namespace kelvory::hostlib
