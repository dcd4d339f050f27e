// ImportTest.cpp — the console's demonstration native function.
#include "hostlib/ImportTest.h"

#include "compiler/NativeDecl.h"
#include "vm/NativeImport.h"

#include <string>

namespace kelvory::hostlib {

void ImportTest(const char* s1, int32_t s2, uint8_t s3, uint16_t s4, vm::QoString* s5, vm::QoString* result) {
    // A null S1 counts as empty, so the result then begins with the blank before s2.
    std::string text = s1 ? s1 : "";
    text += ' ' + std::to_string(s2) + ' ' + std::to_string(s3) + ' ' + std::to_string(s4) + " - OK!";
    *result = vm::QoString(text);
    // s5 is read before it is overwritten: with S1 "a", 1, 2, 3 and s5 "x", the result is "a 1 2 3
    // - OK!" and s5 becomes "x a 1 2 3 - OK! -   OK2!".
    std::string changed(s5->ToView());
    changed += ' ' + text + " -   OK2!";
    *s5 = vm::QoString(changed);
}

bool RegisterImportTest_C(compiler::TQuorPascalCompiler& compiler) {
    return compiler::RegisterNatikFunctionC(compiler, ImportTestHeader);
}

void RegisterImportTest_R(vm::TQuorExec& exec) {
    vm::RegisterNatikFunctionR(exec, reinterpret_cast<void*>(ImportTest), ImportTestName, 0);
}

} // namespace kelvory::hostlib
