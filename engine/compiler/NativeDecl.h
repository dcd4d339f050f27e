// NativeDecl.h — declaring native host functions and external library procedures to scripts.
// A host declares a routine of its own from a header text (RegisterNatikFunctionC/C2); a script
// declares a library function with EXTERNAL 'Function@library convention', which the compiler
// hands to DllExternalProc when a host installs it as OnExternalProc. Both end as a registered
// procedure whose import string tells the virtual machine which stack cells are the result and
// the VAR parameters (the call flags); a library procedure's import string also names the
// library, the function and the calling convention ("dll:" import).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelvory::compiler {

class TQuorPascalCompiler;
struct TQuorRegProc;

// Calling convention codes of native routines.
enum class TCallingConvention : uint8_t { Register = 0, Pascal = 1, CDecl = 2, StdCall = 3 };

// One byte 1 or 0 for "has a result", then one byte per parameter: 1 for VAR, else 0.
std::string CallFlags(const std::string& declaration);
// Host routines' VAR open arrays have flags of their own: at run time such an argument is the
// caller's array variable, whose type does not tell that the routine takes an open array.
inline constexpr char VarOpenArrayFlag = 2; // VAR A: ARRAY OF type
inline constexpr char VarArrayOfConstFlag = 3; // VAR A: ARRAY OF CONST

// Declares the host routine described by [header] (only while a compile runs); the new record,
// bound by its upper-case name at load time, or nullptr when the header is not understood. No
// compiler message is made.
TQuorRegProc* RegisterNatikFunctionC2(TQuorPascalCompiler& compiler, std::string_view header);
bool RegisterNatikFunctionC(TQuorPascalCompiler& compiler, std::string_view header);

// The OnExternalProc handler for library procedures: reads "Function@library [convention]" and
// makes the "dll:" import. Errors are compiler error 36 ("Invalid External", "Invalid Calling
// Convention", or a procedural parameter) and nullptr.
std::unique_ptr<TQuorRegProc> DllExternalProc(TQuorPascalCompiler& compiler, const std::string& name,
                                              const std::string& declaration, const std::string& externalText);

} // namespace kelvory::compiler
