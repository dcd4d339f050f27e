// StdLib.cpp — the standard functions: strings, numbers, variants, arrays and exceptions.
// Arguments lie on the stack: a function's result cell on top, the first parameter directly below
// it; a procedure's first parameter on top. Script-controlled lengths are capped, and a float
// function whose computation faults records "Floating Point Exception" and answers true.
#include "vm/StdLib.h"

#include "common/EngineText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kelvory::vm {

namespace {

// Reported through CMD_Err2 with erCustomError by the float routines (FloatResult, IntResult,
// StdStrToFloat); the result cell is then left as it was.
constexpr std::string_view FloatFault = "Floating Point Exception";
constexpr std::string_view OutOfStringRange = "Out Of String Range";

// Positions of the arguments of one call.
struct TArgs {
    // The argument cells are reached only through this list and the indexes worked out below.
    const TCellList& stack;
    // Index of the top cell, the stack's size minus one as DefProcBody and the other handlers
    // build it.
    int64_t top;
    bool hasResult;
    int64_t Result() const { return top; }
    // With a result on top the first parameter sits one below it; without one the first parameter
    // is the top itself. Example: a stack of 5 cells gives top 4; for a function P(1) is 3 and
    // P(2) is 2, for a procedure P(1) is 4 and P(2) is 3.
    int64_t P(int n) const { return top - n + (hasResult ? 0 : 1); } // n from 1
    // An index outside the stack gives nullptr rather than a cell, so callers test the result
    // before reading its base.
    PQoVariant Cell(int64_t index) const {
        return index >= 0 && uint64_t(index) < stack.size() ? DerefCell(stack[size_t(index)]) : nullptr;
    }
};

// Tests the cell after Cell's DerefCell step, so a pointer to a String counts when DerefCell
// follows it.
bool IsStringCell(PQoVariant c) { return c && c->base == TBaseType::String; }

QoString StrOf(std::string_view s) { return QoString(s); }

// The text of argument [index] as LGetStr gives it. A string cell's text is read where it lies
// (the cell is not written during the call); any other cell's is converted into [keep].
std::string_view TextOf(const TArgs& a, int64_t index, QoString& keep) {
    // The returned view points into the cell's text or into [keep], so [keep] must outlive every
    // use of the view.
    const PQoVariant c = a.Cell(index);
    if (IsStringCell(c)) return QoString::ViewOf(c->str);
    keep = LGetStr(a.stack, index);
    return keep.ToView();
}

// Stores [text] into the result as LSetStr does, handing a string cell the text itself.
void SetResultText(const TArgs& a, QoString text) {
    // A String result cell takes the text by SetCellString; any other result type goes through
    // LSetStr's conversion.
    const PQoVariant c = a.Cell(a.Result());
    if (IsStringCell(c))
        SetCellString(c, std::move(text));
    else
        LSetStr(a.stack, a.Result(), text);
}

// Float results: a NaN from a number, or an infinity from a finite number, is a fault.
bool FloatResult(TQuorExec& exec, const TArgs& a, Extended in, Extended out) {
    // The input is passed so that a NaN or infinity already present in the argument is carried
    // through without a fault. Example: Sqrt(-4) gets NaN from SqrtOf from a non-NaN input and
    // faults; Sin(NaN) stores NaN quietly.
    if ((std::isnan(out) && !std::isnan(in)) || (std::isinf(out) && std::isfinite(in))) {
        exec.CMD_Err2(erCustomError, FloatFault);
        return true;
    }
    // Reached only without a fault: on a fault the result cell keeps its old value, and true is
    // still returned so the call itself does not fail.
    LSetReal(a.stack, a.Result(), out);
    return true;
}

// Rounded or truncated value as 64 bits, of which the low 32 are stored.
bool IntResult(TQuorExec& exec, const TArgs& a, Extended r) {
    // The range is [-2^63, 2^63), the values int64_t can hold; a NaN makes both comparisons false
    // and fails the same way.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) { // NaN fails too
        exec.CMD_Err2(erCustomError, FloatFault);
        return true;
    }
    const auto v = static_cast<int64_t>(r);
    // Only the low 32 bits are kept, wrapping as two's complement. Example: 3000000000 becomes
    // -1294967296 (3000000000 - 4294967296).
    LSetInt(a.stack, a.Result(), static_cast<int32_t>(static_cast<uint32_t>(uint64_t(v))));
    return true;
}

// Cuts a script-supplied length; false (and erOutOfMemory) beyond the string limit.
bool CheckLength(TQuorExec& exec, int64_t length) {
    // Only the upper bound is checked: zero and negative lengths pass, and each caller handles
    // them itself.
    if (length > MaxStringLength) {
        exec.CMD_Err(erOutOfMemory);
        return false;
    }
    return true;
}

bool Pad(TQuorExec& exec, const TArgs& a, char fill, bool left) {
    const QoString s = LGetStr(a.stack, a.P(1));
    const int64_t width = LGetInt(a.stack, a.P(2));
    if (!CheckLength(exec, width)) return false;
    // A width that is not above the text's length, negative ones included, returns the text
    // unchanged: padding never shortens it.
    if (width <= s.Length()) {
        LSetStr(a.stack, a.Result(), s);
        return true;
    }
    // Example: Padl("ab", 5) builds three spaces and appends "ab" to get "   ab"; Padz("7", 3)
    // gives "007"; Padr inserts the text before the fill, giving "ab   ".
    std::string out(size_t(width - s.Length()), fill);
    if (left)
        out.append(s.ToView());
    else
        out.insert(0, s.ToView());
    LSetStr(a.stack, a.Result(), StrOf(out));
    return true;
}

// Writes [set] and answers true only for the bases it knows; any other base answers false, which
// makes StdAssigned fail the call.
bool AssignedValue(PQoVariant c, bool& set) {
    switch (c->base) {
    case TBaseType::U8:
    case TBaseType::S8: set = c->u8 != 0; return true;
    case TBaseType::U16:
    case TBaseType::S16: set = c->u16 != 0; return true;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: set = c->u32 != 0; return true;
    case TBaseType::String:
    case TBaseType::PChar: set = c->str != nullptr; return true;
    case TBaseType::Array: set = ElementCount(c) != 0; return true;
    case TBaseType::Pointer: set = c->target != nullptr; return true;
    case TBaseType::ResourcePointer: set = c->res.handler != nullptr; return true;
    default: return false;
    }
}

// ---- One function per routine of DefProc, named Std + its TStdFunction enumerator. [a] locates
// the arguments: a function's result on top, the first parameter below it.

bool StdIntToStr(TQuorExec&, TCellList& stack, const TArgs& a) {
    // The parameter is an Int64, so that a 64-bit value prints whole, not its low half.
    const PQoVariant value = a.Cell(a.P(1));
    if (value && value->base == TBaseType::S64) {
        // 24 bytes hold the longest int64 text, 20 characters for the most negative value.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value->s64).ptr;
        SetResultText(a, StrOf(std::string_view(buffer, size_t(end - buffer))));
    } else {
        // Any other cell is read through LGetInt and printed by IntToStr.
        SetResultText(a, StrOf(IntToStr(LGetInt(stack, a.P(1)))));
    }
    return true;
}

bool StdStrToInt(TQuorExec&, TCellList& stack, const TArgs& a) {
    QoString keep;
    LSetInt(stack, a.Result(), kelvory::StrToInt(TextOf(a, a.P(1), keep)));
    return true;
}

bool StdStrToIntDef(TQuorExec&, TCellList& stack, const TArgs& a) {
    // The second parameter is the default StrToIntDef gives back for text it cannot read.
    LSetInt(stack, a.Result(), kelvory::StrToIntDef(LGetStr(stack, a.P(1)).ToView(), LGetInt(stack, a.P(2))));
    return true;
}

bool StdPos(TQuorExec&, TCellList& stack, const TArgs& a) {
    QoString keepSub, keepText;
    const std::string_view sub = TextOf(a, a.P(1), keepSub);
    const std::string_view s = TextOf(a, a.P(2), keepText);
    // An empty search text is never found, so it answers 0 rather than 1.
    const size_t at = sub.empty() ? std::string_view::npos : s.find(sub);
    // Positions are 1-based and 0 means not found. Example: Pos("lo", "hello") finds offset 3 and
    // answers 4.
    LSetInt(stack, a.Result(), at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
    return true;
}

bool StdCopy(TQuorExec&, TCellList& stack, const TArgs& a) {
    QoString keep;
    const std::string_view s = TextOf(a, a.P(1), keep);
    int64_t from = LGetInt(stack, a.P(2));
    const int64_t count = LGetInt(stack, a.P(3));
    // A start below 1 is moved to 1 without shortening the count.
    if (from < 1) from = 1;
    if (uint64_t(from) > s.size() || count < 1) {
        SetResultText(a, QoString());
        return true;
    }
    // substr cuts the count at the end of the text. Example: Copy("hello", 2, 3) gives "ell";
    // Copy("hello", 4, 10) gives "lo".
    SetResultText(a, StrOf(s.substr(size_t(from - 1), size_t(count))));
    return true;
}

bool StdDelete(TQuorExec&, TCellList& stack, const TArgs& a) {
    PQoVariant target = a.Cell(a.P(1));
    // The first parameter is changed in place, so it must reach a String cell; anything else fails
    // the call.
    if (!IsStringCell(target)) return false;
    const int64_t from = LGetInt(stack, a.P(2));
    const int64_t count = LGetInt(stack, a.P(3));
    QoString s = QoString::Share(target->str);
    // A start outside 1..length or a count below 1 leaves the text as it is and still succeeds.
    if (from < 1 || from > s.Length() || count < 1) return true;
    std::string t(s.ToView());
    // erase cuts the count at the end of the text. Example: Delete on "hello" from 2, count 2,
    // leaves "hlo".
    t.erase(size_t(from - 1), size_t(count));
    SetCellString(target, StrOf(t));
    return true;
}

bool StdInsert(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    const QoString ins = LGetStr(stack, a.P(1));
    PQoVariant target = a.Cell(a.P(2));
    // The target is the second parameter and must be a String cell, as in StdDelete.
    if (!IsStringCell(target)) return false;
    int64_t at = LGetInt(stack, a.P(3));
    // An empty insertion changes nothing, so neither the length check nor the rebuild runs.
    if (ins.IsEmpty()) return true;
    QoString s = QoString::Share(target->str);
    // The combined length is checked before any string is built, so the limit holds for the
    // result.
    if (!CheckLength(exec, int64_t(s.Length()) + ins.Length())) return false;
    if (at < 1) at = 1;
    // The position is clamped into 1..length+1, where length+1 appends. Example: Insert("XY",
    // "abc", 2) gives "aXYbc"; a position of 99 gives "abcXY".
    if (at > s.Length()) at = s.Length() + 1;
    std::string t(s.ToView());
    t.insert(size_t(at - 1), ins.ToView());
    SetCellString(target, StrOf(t));
    return true;
}

bool StdStrGet(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    PQoVariant s = a.Cell(a.P(1));
    if (!IsStringCell(s)) return false;
    const int64_t i = LGetInt(stack, a.P(2));
    // Indexes are 1-based: 1 up to the text's length.
    if (i < 1 || i > QoString::LengthOf(s->str)) {
        exec.CMD_Err2(erCustomError, OutOfStringRange);
        return false;
    }
    // The byte is read as unsigned, so the result lies in 0..255.
    LSetInt(stack, a.Result(), static_cast<unsigned char>(s->str[i - 1]));
    return true;
}

bool StdStrSet(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    // The parameters come in reverse of StdStrGet: the string cell is P(3), the index P(2) and the
    // new character P(1).
    PQoVariant s = a.Cell(a.P(3));
    if (!IsStringCell(s)) {
        exec.CMD_Err2(erCustomError, "Invalid Type");
        return false;
    }
    const int64_t i = LGetInt(stack, a.P(2));
    // Unlike StdStrGet, an index out of range records the error yet answers true.
    if (i < 1 || i > QoString::LengthOf(s->str)) {
        exec.CMD_Err2(erCustomError, OutOfStringRange);
        return true;
    }
    QoString text = QoString::Share(s->str);
    // Only the low 8 bits of the integer are stored as the character.
    text.MutableData()[i - 1] = static_cast<char>(LGetInt(stack, a.P(1)));
    SetCellString(s, std::move(text));
    return true;
}

bool StdUpperCase(TQuorExec&, TCellList&, const TArgs& a) {
    QoString keep;
    SetResultText(a, StrOf(FastUpperCase(TextOf(a, a.P(1), keep))));
    return true;
}

bool StdLowerCase(TQuorExec&, TCellList&, const TArgs& a) {
    QoString keep;
    SetResultText(a, StrOf(FastLowerCase(TextOf(a, a.P(1), keep))));
    return true;
}

bool StdTrim(TQuorExec&, TCellList& stack, const TArgs& a) {
    const QoString s = LGetStr(stack, a.P(1));
    // Only the space character is trimmed, at both ends; tabs and other whitespace stay.
    std::string_view v = s.ToView();
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    LSetStr(stack, a.Result(), StrOf(v));
    return true;
}

bool StdLength(TQuorExec&, TCellList& stack, const TArgs& a) {
    // A string's length is in its header: no share of the text.
    const PQoVariant s = a.Cell(a.P(1));
    // Any other argument is converted with LGetStr only to measure it.
    const uint32_t length = IsStringCell(s) ? QoString::LengthOf(s->str) : LGetStr(stack, a.P(1)).Length();
    LSetInt(stack, a.Result(), static_cast<int32_t>(length));
    return true;
}

bool StdSetLength(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    PQoVariant s = a.Cell(a.P(1));
    if (!IsStringCell(s)) return false;
    int64_t length = LGetInt(stack, a.P(2));
    // A negative length means an empty text.
    if (length < 0) length = 0;
    if (!CheckLength(exec, length)) return false;
    QoString text = QoString::Share(s->str);
    text.Resize(static_cast<uint32_t>(length)); // added bytes are zero
    SetCellString(s, std::move(text));
    return true;
}

// A real function of one real parameter, its fault checked by FloatResult.
template<Extended (*Compute)(Extended)>
bool RealFunction(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    // The argument is read as Extended whatever the cell's type, and the same value is handed to
    // FloatResult as the input it compares against.
    const Extended x = LGetReal(stack, a.P(1));
    return FloatResult(exec, a, x, Compute(x));
}
Extended SinOf(Extended x) { return std::sin(x); }
Extended CosOf(Extended x) { return std::cos(x); }
// A negative argument gives NaN here, which FloatResult then reports as a fault since the input
// was not NaN.
Extended SqrtOf(Extended x) { return x < 0 ? std::numeric_limits<Extended>::quiet_NaN() : std::sqrt(x); }
Extended AbsOf(Extended x) { return std::fabs(x); }
Extended IntOf(Extended x) { return std::trunc(x); }
constexpr auto StdSin = RealFunction<SinOf>;
constexpr auto StdCos = RealFunction<CosOf>;
constexpr auto StdSqrt = RealFunction<SqrtOf>;
constexpr auto StdAbs = RealFunction<AbsOf>;
constexpr auto StdInt = RealFunction<IntOf>;

bool StdRound(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    // std::nearbyint rounds in the current rounding mode; under the default one 2.5 gives 2 and
    // 3.5 gives 4.
    return IntResult(exec, a, std::nearbyint(LGetReal(stack, a.P(1)))); // ties to even
}

bool StdTrunc(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    return IntResult(exec, a, std::trunc(LGetReal(stack, a.P(1))));
}

bool StdPi(TQuorExec&, TCellList& stack, const TArgs& a) {
    LSetReal(stack, a.Result(), 3.1415926535897932385L);
    return true;
}

bool StdStrToFloat(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    bool ok = true, overflow = false;
    // [ok] is not read: text that is not a number yields 0 with no error recorded.
    const Extended v = vm::StrToFloat(LGetStr(stack, a.P(1)).ToView(), ok, overflow);
    // Only an overflowing exponent is reported; an underflow already came back as 0 with no
    // overflow flag.
    if (overflow) {
        exec.CMD_Err2(erCustomError, FloatFault);
        return true;
    }
    LSetReal(stack, a.Result(), v);
    return true;
}

bool StdFloatToStr(TQuorExec&, TCellList& stack, const TArgs& a) {
    // FloatToStr always prints 12 decimals, as with 1234.5 becoming "1234.500000000000".
    LSetStr(stack, a.Result(), StrOf(vm::FloatToStr(LGetReal(stack, a.P(1)))));
    return true;
}

bool StdPadl(TQuorExec& exec, TCellList&, const TArgs& a) { return Pad(exec, a, ' ', true); }
bool StdPadr(TQuorExec& exec, TCellList&, const TArgs& a) { return Pad(exec, a, ' ', false); }
bool StdPadz(TQuorExec& exec, TCellList&, const TArgs& a) { return Pad(exec, a, '0', true); }

bool StdReplicate(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    // Only the low 8 bits of the integer are used as the repeated character.
    const char c = static_cast<char>(LGetInt(stack, a.P(1)));
    const int64_t n = LGetInt(stack, a.P(2));
    if (!CheckLength(exec, n)) return false;
    // A count of zero or below gives an empty text.
    LSetStr(stack, a.Result(), n < 1 ? QoString() : StrOf(std::string(size_t(n), c)));
    return true;
}

bool StdAssigned(TQuorExec&, TCellList& stack, const TArgs& a) {
    PQoVariant c = a.Cell(a.P(1));
    bool set = false;
    // A missing cell or a base AssignedValue does not know fails the call; the result is then left
    // unwritten.
    if (!c || !AssignedValue(c, set)) return false;
    LSetInt(stack, a.Result(), set ? 1 : 0);
    return true;
}

bool StdRaiseLastException(TQuorExec& exec, TCellList&, const TArgs&) {
    // The last recorded error is raised again with its procedure, position, parameter and code.
    const TRunError e = exec.Error();
    exec.ExceptionProc(e.procNo, e.pos, e.param, e.code);
    return true;
}

bool StdRaiseException(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    // The code is cut to 8 bits before it is recorded with the message.
    exec.CMD_Err2(static_cast<uint8_t>(LGetInt(stack, a.P(1))), LGetStr(stack, a.P(2)).ToView());
    return true;
}

bool StdExceptionType(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    LSetInt(stack, a.Result(), exec.ExceptionCode());
    return true;
}

bool StdExceptionParam(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    LSetStr(stack, a.Result(), StrOf(exec.ExceptionParam()));
    return true;
}

bool StdExceptionProc(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    LSetInt(stack, a.Result(), static_cast<int32_t>(exec.ExceptionProcNo()));
    return true;
}

bool StdExceptionPos(TQuorExec& exec, TCellList& stack, const TArgs& a) {
    LSetInt(stack, a.Result(), static_cast<int32_t>(exec.ExceptionPos()));
    return true;
}

bool StdExceptionToString(TQuorExec&, TCellList& stack, const TArgs& a) {
    LSetStr(stack, a.Result(), StrOf(TQoErrorToString(LGetUInt(stack, a.P(1)), LGetStr(stack, a.P(2)).ToView())));
    return true;
}

// ---- DefProc's table: its routines by Extra1, made from the rows of StdLib.def.

enum class TResult : uint8_t { Procedure, Function };
using TRoutineBody = bool (*)(TQuorExec& exec, TCellList& stack, const TArgs& a);
struct TRoutine {
    // The table has a slot for every Extra1 up to the largest, so numbers no row uses keep the
    // null body.
    TRoutineBody body = nullptr; // nullptr: no routine has this Extra1
    TResult result = TResult::Procedure;
};

// The length is the largest Extra1 of any STD_DEF row plus one, so each row's Extra1 indexes the
// table.
constexpr size_t RoutineCount = [] {
    size_t count = 0;
#define STD_DEF(name, extra1, runName, result, header, suffix) count = std::max<size_t>(count, extra1 + 1);
// These three stay defined as nothing through the next two includes, so only STD_DEF rows expand
// there; they are undefined once the static_assert rows are made.
#define STD_ALIAS(name, runName, header, suffix)
#define STD_OWN(handler, extra1, runName, header, suffix)
#define STD_TYPE(name, text)
#include "vm/StdLib.def"
#undef STD_DEF
    return count;
}();

constexpr std::array<TRoutine, RoutineCount> Routines = [] {
    std::array<TRoutine, RoutineCount> table{};
// Each STD_DEF row writes its body and kind at its Extra1; a later row with the same Extra1 would
// overwrite an earlier one, which the static_asserts below catch.
#define STD_DEF(name, extra1, runName, result, header, suffix) table[extra1] = {Std##name, TResult::result};
#include "vm/StdLib.def"
#undef STD_DEF
    return table;
}();

// Every enumerator reaches its own routine, and no two rows share an Extra1.
#define STD_DEF(name, extra1, runName, result, header, suffix)                                                         \
    static_assert(Routines[size_t(TStdFunction::name)].body == Std##name, "Extra1 " #extra1 " is taken twice");
#include "vm/StdLib.def"
#undef STD_DEF
#undef STD_ALIAS
#undef STD_OWN
#undef STD_TYPE

bool DefProcBody(TQuorExec& exec, TQoProcRec& proc, TCellList& stack) {
    // Both an Extra1 beyond the table and one inside a gap fail the call.
    if (proc.extra1 >= Routines.size() || !Routines[proc.extra1].body) return false; // 9 and above 36
    const TRoutine& routine = Routines[proc.extra1];
    // Whether a result cell sits on top comes from the routine's row, which decides where TArgs::P
    // looks.
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, routine.result == TResult::Function};
    return routine.body(exec, stack, a);
}

// Maps a cell's base to the type code VarGetType reports; bases not listed give vtNull.
TVarType VarTypeOf(const TQoVariant* c) {
    switch (c->base) {
    case TBaseType::U8: return TVarType::vtU8;
    case TBaseType::S8: return TVarType::vtS8;
    case TBaseType::U16: return TVarType::vtU16;
    case TBaseType::S16: return TVarType::vtS16;
    case TBaseType::U32: return TVarType::vtU32;
    case TBaseType::S32: return TVarType::vtS32;
    case TBaseType::Single: return TVarType::vtSingle;
    case TBaseType::Double: return TVarType::vtDouble;
    case TBaseType::Extended: return TVarType::vtExtended;
    case TBaseType::String:
    case TBaseType::PChar: return TVarType::vtString;
    case TBaseType::Record: return TVarType::vtRecord;
    case TBaseType::Array: return TVarType::vtArray;
    case TBaseType::ResourcePointer: return TVarType::vtResourcePointer;
    case TBaseType::S64: return TVarType::vtU64;
    case TBaseType::Char: return TVarType::vtChar;
    case TBaseType::WideString: return TVarType::vtWideString;
    case TBaseType::WideChar: return TVarType::vtWideChar;
    default: return TVarType::vtNull;
    }
}

// The registration rows: every row of StdLib.def but the types.
constexpr TStdLibRow Rows[] = {
#define STD_DEF(name, extra1, runName, result, header, suffix) {runName, DefProc, extra1},
#define STD_ALIAS(name, runName, header, suffix) {runName, DefProc, uintptr_t(TStdFunction::name)},
#define STD_OWN(handler, extra1, runName, header, suffix) {runName, handler, extra1},
#define STD_TYPE(name, text)
#include "vm/StdLib.def"
#undef STD_DEF
#undef STD_ALIAS
#undef STD_OWN
#undef STD_TYPE
};

} // namespace

bool DefProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    try {
        // Memory failures thrown by std::string and similar containers inside a routine become
        // erOutOfMemory here, so nothing is thrown back to the caller.
        return DefProcBody(exec, proc, stack);
    } catch (const std::bad_alloc&) {
        exec.CMD_Err(erOutOfMemory);
        return false;
    }
}

bool VarProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, true};
    // Only Extra1 0 and 1 are handled; any other number fails the call.
    if (proc.extra1 == 0) { // VarGetType
        PQoVariant v = a.Cell(a.P(1));
        if (!v || v->base != TBaseType::Variant) return false;
        LSetInt(stack, a.Result(), static_cast<int32_t>(VarTypeOf(v->inner)));
        return true;
    }
    if (proc.extra1 == 1) { // Null
        // Null works on the result cell itself, which must be a Variant; the inner value's type is
        // changed to nullptr through the pool.
        PQoVariant r = a.Cell(a.Result());
        if (!r || r->base != TBaseType::Variant) return false;
        ChangeVariantType(exec.Pool(), r->inner, nullptr);
        return true;
    }
    return false;
}

bool GetArrayLength(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList& stack) {
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, true};
    LSetInt(stack, a.Result(), static_cast<int32_t>(GetQuorArrayLength(exec, a.Cell(a.P(1)))));
    return true;
}

bool SetArrayLength(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList& stack) {
    // A procedure: the array is P(1), the top cell, and the new length is P(2) below it.
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, false};
    const int64_t n = LGetInt(stack, a.P(2));
    // The length is checked against MaxArrayLength before the array is touched.
    if (n > MaxArrayLength) {
        exec.CMD_Err(erOutOfMemory);
        return false;
    }
    PQoVariant cell = a.Cell(a.P(1));
    if (SetQuorArrayLength(exec, cell, n)) return true;
    // A failure is turned into erOutOfMemory only when a positive length left an Array, reached
    // directly or inside a Variant, still empty; other failures answer false with nothing recorded
    // here.
    if (n > 0 && GetQuorArrayLength(exec, cell) == 0) {
        // An array cell that could not grow: memory ran out.
        PQoVariant arr = DerefCell(cell);
        if (arr && arr->base == TBaseType::Variant) arr = arr->inner;
        if (arr && arr->base == TBaseType::Array) exec.CMD_Err(erOutOfMemory);
    }
    return false;
}

std::span<const TStdLibRow> StandardLibraryRows() { return Rows; }

namespace {
using D = TStdLibDeclaration;
// The header goes into the same field that a type's text uses, so both are tested alike when the
// declarations are filtered.
constexpr D Fn(const char* header, const char* suffix = nullptr) {
    return {D::TKind::Function, nullptr, header, suffix};
}
constexpr D Type(const char* name, const char* text) { return {D::TKind::Type, name, text, nullptr}; }

// The declarations: every row of StdLib.def with a header, and the types.
constexpr TStdLibDeclaration AllRows[] = {
#define STD_DEF(name, extra1, runName, result, header, suffix) Fn(header, suffix),
#define STD_ALIAS(name, runName, header, suffix) Fn(header, suffix),
#define STD_OWN(handler, extra1, runName, header, suffix) Fn(header, suffix),
#define STD_TYPE(name, text) Type(#name, text),
#include "vm/StdLib.def"
#undef STD_DEF
#undef STD_ALIAS
#undef STD_OWN
#undef STD_TYPE
};
// Rows whose header is null are not counted and so are left out of the declarations.
constexpr size_t DeclarationCount =
    size_t(std::ranges::count_if(AllRows, [](const TStdLibDeclaration& d) { return d.text != nullptr; }));
// copy_if keeps the rows in the order StdLib.def gives them.
constexpr std::array<TStdLibDeclaration, DeclarationCount> Declarations = [] {
    std::array<TStdLibDeclaration, DeclarationCount> declarations{};
    std::ranges::copy_if(AllRows, declarations.begin(), [](const TStdLibDeclaration& d) { return d.text != nullptr; });
    return declarations;
}();
} // namespace

std::span<const TStdLibDeclaration> StandardLibraryDeclarations() { return Declarations; }

void RegisterStandardLibrary_R(TQuorExec& exec) {
    // Each row is registered under its run name with its handler and Extra1, aliases included.
    for (const TStdLibRow& row : Rows) exec.RegisterFunctionName(row.name, row.handler, row.extra1, 0);
}

// ==== number texts ==============================================================================

std::string FloatToStr(Extended value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Zero prints its twelve decimals directly, which also keeps the scientific path below from
    // meeting it.
    if (value == 0) return "0.000000000000";
    // 18 significant digits: d.ddddddddddddddddde[+-]x
    char buf[64];
    // 17 digits after the point give 18 significant digits. Example: 1234.5 gives
    // "1.23450000000000000e+03".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    std::string_view sci(buf, size_t(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // from_chars does not accept a leading '+', so it is stepped over; a '-' is parsed as part of
    // the number.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    // The value is 0.digits * 10^(exponent + 1). Keep the digits up to the 12th decimal.
    const int pointAt = exponent + 1; // digits before the decimal point
    // Example: 1234.5 has exponent 3, so pointAt is 4 and keep is 16, the index just past the 12th
    // decimal; digit 16 is '0', so nothing rounds.
    const int keep = pointAt + 12;
    // A value too small to reach the 12th decimal keeps no digits, and every place below prints as
    // a zero.
    if (keep < 0)
        digits.clear();
    else if (size_t(keep) < digits.size()) {
        // Only the first dropped digit is looked at to decide the rounding.
        const bool up = digits[size_t(keep)] >= '5'; // halves round away from zero
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            // Trailing nines turn to zeros as the carry moves left; if none is left, the whole
            // value is printed again as 10^pointAt.
            for (; i >= 0 && digits[size_t(i)] == '9'; --i) digits[size_t(i)] = '0';
            // All nines carried over: the value is the next power of ten.
            if (i < 0) return FloatToStr(negative ? -std::pow(10.0L, pointAt) : std::pow(10.0L, pointAt));
            ++digits[size_t(i)];
        }
    }
    std::string intPart, fracPart;
    // Places past the kept digits, as for large exponents, are filled with zeros.
    for (int i = 0; i < pointAt; ++i) intPart.push_back(size_t(i) < digits.size() ? digits[size_t(i)] : '0');
    // Example: 0.5 has pointAt 0, so no integer digit is taken and "0" stands in; the fraction
    // then gives "500000000000".
    if (intPart.empty()) intPart = "0";
    // A negative pointAt makes the first places leading zeros of the fraction.
    for (int i = pointAt; i < pointAt + 12; ++i)
        fracPart.push_back(i >= 0 && size_t(i) < digits.size() ? digits[size_t(i)] : '0');
    return (negative ? "-" : "") + intPart + "." + fracPart;
}

Extended StrToFloat(std::string_view text, bool& ok, bool& overflow) {
    ok = false;
    overflow = false;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    bool negative = false;
    // The sign is recorded and left out of the text given to from_chars, which starts at
    // numberStart.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t numberStart = i;
    size_t intDigits = 0, fracDigits = 0;
    while (digit(i)) {
        ++i;
        ++intDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++fracDigits;
        }
    }
    // At least one digit is needed before or after the point: "", "." and "e5" give 0 with [ok]
    // false.
    if (intDigits + fracDigits == 0) return 0;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        // An exponent mark needs at least one digit after its optional sign.
        if (!digit(i)) return 0;
        while (digit(i)) ++i;
    }
    // Anything left over, a trailing space included, rejects the whole text.
    if (i != text.size()) return 0;
    Extended v = 0;
    const auto res = std::from_chars(text.data() + numberStart, text.data() + i, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // An underflow comes back as 0 with [ok] false and no overflow flag.
        if (negativeExponent) return 0; // too small: zero
        overflow = true;
        return 0;
    }
    if (res.ec != std::errc() || res.ptr != text.data() + i) return 0;
    ok = true;
    return negative ? -v : v;
}

} // namespace kelvory::vm
