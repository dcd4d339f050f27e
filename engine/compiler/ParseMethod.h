// ParseMethod.h — reads a host's Pascal-style procedure header into a name and a declaration.
// Native function declarations and the compile-time class importer both describe host routines
// with header text such as "function Add(A, B: Longint): Longint;". ParseMethod turns that text
// into the upper-case name and the declaration string (in compile-time type numbers) the
// compiler keeps for every procedure. A parameter written ARRAY OF type or ARRAY OF CONST gets a
// named open-array type ("!OPENARRAYOF..."), made once per compile; the name goes into the image
// so the virtual machine's call bridge can recognise open arrays.
#pragma once

#include <string>
#include <string_view>

namespace kelvory::compiler {

class TQuorPascalCompiler;

// Works only while [compiler] compiles (types are found with FindType). [className] may be empty;
// it is needed only for CONSTRUCTOR headers, whose result is the class's type. On success [name]
// (upper-case), [declaration] and [isConstructor] are set; on failure they are unspecified. No
// compiler message is made either way: the result alone tells.
bool ParseMethod(TQuorPascalCompiler& compiler, std::string_view className, std::string_view header, std::string& name,
                 std::string& declaration, bool& isConstructor);

// The name prefix the virtual machine recognises open-array parameters by.
inline constexpr std::string_view OpenArrayPrefix = "!OPENARRAY";

} // namespace kelvory::compiler
