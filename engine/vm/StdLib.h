// StdLib.h — the run-time half of the standard function library.
// RegisterStandardLibrary_R registers one native handler per standard function under the
// upper-case name the compiler writes into the image; most functions share DefProc, which picks
// the function by the procedure record's Extra1.
#pragma once

#include "vm/Exec.h"

#include <span>
#include <string>
#include <string_view>

namespace kelvory::vm {

enum class TStdFunction : uint8_t {
    IntToStr = 0,
    StrToInt = 1,
    StrToIntDef = 2,
    Pos = 3,
    Copy = 4,
    Delete = 5,
    Insert = 6,
    StrGet = 7,
    StrSet = 8,
    UpperCase = 10,
    LowerCase = 11,
    Trim = 12,
    Length = 13,
    SetLength = 14,
    Sin = 15,
    Cos = 16,
    Sqrt = 17,
    Round = 18,
    Trunc = 19,
    Int = 20,
    Pi = 21,
    Abs = 22,
    StrToFloat = 23,
    FloatToStr = 24,
    Padl = 25,
    Padr = 26,
    Padz = 27,
    Replicate = 28,
    Assigned = 29,
    RaiseLastException = 30,
    RaiseException = 31,
    ExceptionType = 32,
    ExceptionParam = 33,
    ExceptionProc = 34,
    ExceptionPos = 35,
    ExceptionToString = 36,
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

// The registered rows, in registration order.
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
