// StdLib.h — the standard function library: its rows for the compiler and for the executor.
// RegisterStandardLibrary_R registers one native handler per standard function under the
// upper-case name the compiler writes into the image; most functions share DefProc, which picks
// the function by the procedure record's Extra1. Every list here comes from the rows of
// StdLib.def.
#pragma once

#include "vm/Exec.h"

#include <span>
#include <string>
#include <string_view>

namespace kelvory::vm {

// DefProc's routines by their Extra1 (StdLib.def); 9 names none.
enum class TStdFunction : uint8_t {
#define STD_DEF(name, extra1, runName, result, header, suffix) name = extra1,
#define STD_ALIAS(name, runName, header, suffix)
#define STD_OWN(handler, extra1, runName, header, suffix)
#define STD_TYPE(name, text)
#include "vm/StdLib.def"
#undef STD_DEF
#undef STD_ALIAS
#undef STD_OWN
#undef STD_TYPE
};

// The variant type codes that VarGetType answers (the script's TVarType).
enum class TVarType : uint8_t {
    vtNull,
    vtString,
    vtU64,
    vtS32,
    vtU32,
    vtS16,
    vtU16,
    vtS8,
    vtU8,
    vtSingle,
    vtDouble,
    vtExtended,
    vtResourcePointer,
    vtArray,
    vtRecord,
    vtChar,
    vtWideString,
    vtWideChar,
};

struct TStdLibRow {
    const char* name;
    TNativeHandler handler;
    uintptr_t extra1;
};

bool DefProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool VarProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool GetArrayLength(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool SetArrayLength(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);

// The registered rows, in registration order (the rows of StdLib.def).
std::span<const TStdLibRow> StandardLibraryRows();

// What the compile-time half declares to the compiler, in this order (the compiler side walks the
// list: a type goes to AddTypeS with its name, a function header to AddFunction; [suffix] is
// appended to the declaration string the header produced, where "%INTEGER%" stands for the
// number of the type INTEGER).
struct TStdLibDeclaration {
    enum class TKind : uint8_t { Function, Type };
    TKind kind;
    const char* name; // types: the type's name
    const char* text; // functions: the Pascal header; types: the type text
    const char* suffix; // appended to a function's declaration string, or nullptr
};
std::span<const TStdLibDeclaration> StandardLibraryDeclarations();
void RegisterStandardLibrary_R(TQuorExec& exec);

// The number texts of the library, locale-free.
// Fixed notation with 12 decimals of [value] rounded to 18 significant digits; "NAN", "INF", "-INF".
std::string FloatToStr(Extended value);
// [text] after leading blanks must be a whole decimal real (sign, digits, point and fraction,
// exponent); otherwise the answer is 0 and [ok] false. A value beyond the range sets [overflow].
Extended StrToFloat(std::string_view text, bool& ok, bool& overflow);

} // namespace kelvory::vm
