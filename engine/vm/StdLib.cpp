// StdLib.cpp — the standard functions: strings, numbers, variants, arrays and exceptions.
// Arguments lie on the stack: a function's result cell on top, the first parameter directly below
// it; a procedure's first parameter on top. Script-controlled lengths are capped, and a float
// function whose computation faults records "Floating Point Exception" and answers true.
#include "vm/StdLib.h"

#include "common/EngineText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace kelvory::vm {

namespace {

constexpr std::string_view FloatFault = "Floating Point Exception";
constexpr std::string_view OutOfStringRange = "Out Of String Range";

// Positions of the arguments of one call.
struct TArgs {
    const TCellList& stack;
    int64_t top;
    bool hasResult;
    int64_t Result() const { return top; }
    int64_t P(int n) const { return top - n + (hasResult ? 0 : 1); } // n from 1
    PQoVariant Cell(int64_t index) const {
        return index >= 0 && uint64_t(index) < stack.size() ? DerefCell(stack[size_t(index)]) : nullptr;
    }
};

bool IsStringCell(PQoVariant c) { return c && c->base == TBaseType::String; }

QoString StrOf(std::string_view s) { return QoString(s); }

// Float results: a NaN from a number, or an infinity from a finite number, is a fault.
bool FloatResult(TQuorExec& exec, const TArgs& a, Extended in, Extended out) {
    if ((std::isnan(out) && !std::isnan(in)) || (std::isinf(out) && std::isfinite(in))) {
        exec.CMD_Err2(erCustomError, FloatFault);
        return true;
    }
    LSetReal(a.stack, a.Result(), out);
    return true;
}

// Rounded or truncated value as 64 bits, of which the low 32 are stored.
bool IntResult(TQuorExec& exec, const TArgs& a, Extended r) {
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L)) { // NaN fails too
        exec.CMD_Err2(erCustomError, FloatFault);
        return true;
    }
    const auto v = static_cast<int64_t>(r);
    LSetInt(a.stack, a.Result(), static_cast<int32_t>(static_cast<uint32_t>(uint64_t(v))));
    return true;
}

// Cuts a script-supplied length; false (and erOutOfMemory) beyond the string limit.
bool CheckLength(TQuorExec& exec, int64_t length) {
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
    if (width <= s.Length()) {
        LSetStr(a.stack, a.Result(), s);
        return true;
    }
    std::string out(size_t(width - s.Length()), fill);
    if (left)
        out.append(s.ToView());
    else
        out.insert(0, s.ToView());
    LSetStr(a.stack, a.Result(), StrOf(out));
    return true;
}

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

bool DefProcBody(TQuorExec& exec, TQoProcRec& proc, TCellList& stack) {
    const int64_t top = static_cast<int64_t>(stack.size()) - 1;
    auto fn = [&](bool result) { return TArgs{stack, top, result}; };
    switch (static_cast<TStdFunction>(proc.extra1)) {
    case TStdFunction::IntToStr: {
        const TArgs a = fn(true);
        // The parameter is an Int64, so that a 64-bit value prints whole, not its low half.
        const PQoVariant value = a.Cell(a.P(1));
        if (value && value->base == TBaseType::S64) {
            char buffer[24];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value->s64).ptr;
            LSetStr(stack, a.Result(), StrOf(std::string_view(buffer, size_t(end - buffer))));
        } else {
            LSetStr(stack, a.Result(), StrOf(IntToStr(LGetInt(stack, a.P(1)))));
        }
        return true;
    }
    case TStdFunction::StrToInt: {
        const TArgs a = fn(true);
        LSetInt(stack, a.Result(), kelvory::StrToInt(LGetStr(stack, a.P(1)).ToView()));
        return true;
    }
    case TStdFunction::StrToIntDef: {
        const TArgs a = fn(true);
        LSetInt(stack, a.Result(), kelvory::StrToIntDef(LGetStr(stack, a.P(1)).ToView(), LGetInt(stack, a.P(2))));
        return true;
    }
    case TStdFunction::Pos: {
        const TArgs a = fn(true);
        const QoString sub = LGetStr(stack, a.P(1));
        const QoString s = LGetStr(stack, a.P(2));
        const size_t at = sub.IsEmpty() ? std::string_view::npos : s.ToView().find(sub.ToView());
        LSetInt(stack, a.Result(), at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
        return true;
    }
    case TStdFunction::Copy: {
        const TArgs a = fn(true);
        const QoString s = LGetStr(stack, a.P(1));
        int64_t from = LGetInt(stack, a.P(2));
        const int64_t count = LGetInt(stack, a.P(3));
        if (from < 1) from = 1;
        if (from > s.Length() || count < 1) {
            LSetStr(stack, a.Result(), QoString());
            return true;
        }
        LSetStr(stack, a.Result(), StrOf(s.ToView().substr(size_t(from - 1), size_t(count))));
        return true;
    }
    case TStdFunction::Delete: {
        const TArgs a = fn(false);
        PQoVariant target = a.Cell(a.P(1));
        if (!IsStringCell(target)) return false;
        const int64_t from = LGetInt(stack, a.P(2));
        const int64_t count = LGetInt(stack, a.P(3));
        QoString s = QoString::Share(target->str);
        if (from < 1 || from > s.Length() || count < 1) return true;
        std::string t(s.ToView());
        t.erase(size_t(from - 1), size_t(count));
        SetCellString(target, StrOf(t));
        return true;
    }
    case TStdFunction::Insert: {
        const TArgs a = fn(false);
        const QoString ins = LGetStr(stack, a.P(1));
        PQoVariant target = a.Cell(a.P(2));
        if (!IsStringCell(target)) return false;
        int64_t at = LGetInt(stack, a.P(3));
        if (ins.IsEmpty()) return true;
        QoString s = QoString::Share(target->str);
        if (!CheckLength(exec, int64_t(s.Length()) + ins.Length())) return false;
        if (at < 1) at = 1;
        if (at > s.Length()) at = s.Length() + 1;
        std::string t(s.ToView());
        t.insert(size_t(at - 1), ins.ToView());
        SetCellString(target, StrOf(t));
        return true;
    }
    case TStdFunction::StrGet: {
        const TArgs a = fn(true);
        PQoVariant s = a.Cell(a.P(1));
        if (!IsStringCell(s)) return false;
        const int64_t i = LGetInt(stack, a.P(2));
        if (i < 1 || i > QoString::LengthOf(s->str)) {
            exec.CMD_Err2(erCustomError, OutOfStringRange);
            return false;
        }
        LSetInt(stack, a.Result(), static_cast<unsigned char>(s->str[i - 1]));
        return true;
    }
    case TStdFunction::StrSet: {
        const TArgs a = fn(false);
        PQoVariant s = a.Cell(a.P(3));
        if (!IsStringCell(s)) {
            exec.CMD_Err2(erCustomError, "Invalid Type");
            return false;
        }
        const int64_t i = LGetInt(stack, a.P(2));
        if (i < 1 || i > QoString::LengthOf(s->str)) {
            exec.CMD_Err2(erCustomError, OutOfStringRange);
            return true;
        }
        QoString text = QoString::Share(s->str);
        text.MutableData()[i - 1] = static_cast<char>(LGetInt(stack, a.P(1)));
        SetCellString(s, std::move(text));
        return true;
    }
    case TStdFunction::UpperCase: {
        const TArgs a = fn(true);
        LSetStr(stack, a.Result(), StrOf(FastUpperCase(LGetStr(stack, a.P(1)).ToView())));
        return true;
    }
    case TStdFunction::LowerCase: {
        const TArgs a = fn(true);
        LSetStr(stack, a.Result(), StrOf(FastLowerCase(LGetStr(stack, a.P(1)).ToView())));
        return true;
    }
    case TStdFunction::Trim: {
        const TArgs a = fn(true);
        const QoString s = LGetStr(stack, a.P(1));
        std::string_view v = s.ToView();
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        LSetStr(stack, a.Result(), StrOf(v));
        return true;
    }
    case TStdFunction::Length: {
        const TArgs a = fn(true);
        LSetInt(stack, a.Result(), static_cast<int32_t>(LGetStr(stack, a.P(1)).Length()));
        return true;
    }
    case TStdFunction::SetLength: {
        const TArgs a = fn(false);
        PQoVariant s = a.Cell(a.P(1));
        if (!IsStringCell(s)) return false;
        int64_t length = LGetInt(stack, a.P(2));
        if (length < 0) length = 0;
        if (!CheckLength(exec, length)) return false;
        QoString text = QoString::Share(s->str);
        text.Resize(static_cast<uint32_t>(length)); // added bytes are zero
        SetCellString(s, std::move(text));
        return true;
    }
    case TStdFunction::Sin:
    case TStdFunction::Cos:
    case TStdFunction::Sqrt:
    case TStdFunction::Abs:
    case TStdFunction::Int: {
        const TArgs a = fn(true);
        const Extended x = LGetReal(stack, a.P(1));
        Extended r;
        switch (static_cast<TStdFunction>(proc.extra1)) {
        case TStdFunction::Sin: r = std::sin(x); break;
        case TStdFunction::Cos: r = std::cos(x); break;
        case TStdFunction::Sqrt: r = x < 0 ? std::numeric_limits<Extended>::quiet_NaN() : std::sqrt(x); break;
        case TStdFunction::Abs: r = std::fabs(x); break;
        default: r = std::trunc(x); break;
        }
        return FloatResult(exec, a, x, r);
    }
    case TStdFunction::Round: {
        const TArgs a = fn(true);
        return IntResult(exec, a, std::nearbyint(LGetReal(stack, a.P(1)))); // ties to even
    }
    case TStdFunction::Trunc: {
        const TArgs a = fn(true);
        return IntResult(exec, a, std::trunc(LGetReal(stack, a.P(1))));
    }
    case TStdFunction::Pi: {
        const TArgs a = fn(true);
        LSetReal(stack, a.Result(), 3.1415926535897932385L);
        return true;
    }
    case TStdFunction::StrToFloat: {
        const TArgs a = fn(true);
        bool ok = true, overflow = false;
        const Extended v = vm::StrToFloat(LGetStr(stack, a.P(1)).ToView(), ok, overflow);
        if (overflow) {
            exec.CMD_Err2(erCustomError, FloatFault);
            return true;
        }
        LSetReal(stack, a.Result(), v);
        return true;
    }
    case TStdFunction::FloatToStr: {
        const TArgs a = fn(true);
        LSetStr(stack, a.Result(), StrOf(vm::FloatToStr(LGetReal(stack, a.P(1)))));
        return true;
    }
    case TStdFunction::Padl: return Pad(exec, fn(true), ' ', true);
    case TStdFunction::Padr: return Pad(exec, fn(true), ' ', false);
    case TStdFunction::Padz: return Pad(exec, fn(true), '0', true);
    case TStdFunction::Replicate: {
        const TArgs a = fn(true);
        const char c = static_cast<char>(LGetInt(stack, a.P(1)));
        const int64_t n = LGetInt(stack, a.P(2));
        if (!CheckLength(exec, n)) return false;
        LSetStr(stack, a.Result(), n < 1 ? QoString() : StrOf(std::string(size_t(n), c)));
        return true;
    }
    case TStdFunction::Assigned: {
        const TArgs a = fn(true);
        PQoVariant c = a.Cell(a.P(1));
        bool set = false;
        if (!c || !AssignedValue(c, set)) return false;
        LSetInt(stack, a.Result(), set ? 1 : 0);
        return true;
    }
    case TStdFunction::RaiseLastException: {
        const TRunError e = exec.Error();
        exec.ExceptionProc(e.procNo, e.pos, e.param, e.code);
        return true;
    }
    case TStdFunction::RaiseException: {
        const TArgs a = fn(false);
        exec.CMD_Err2(static_cast<uint8_t>(LGetInt(stack, a.P(1))), LGetStr(stack, a.P(2)).ToView());
        return true;
    }
    case TStdFunction::ExceptionType: LSetInt(stack, fn(true).Result(), exec.ExceptionCode()); return true;
    case TStdFunction::ExceptionParam: LSetStr(stack, fn(true).Result(), StrOf(exec.ExceptionParam())); return true;
    case TStdFunction::ExceptionProc:
        LSetInt(stack, fn(true).Result(), static_cast<int32_t>(exec.ExceptionProcNo()));
        return true;
    case TStdFunction::ExceptionPos:
        LSetInt(stack, fn(true).Result(), static_cast<int32_t>(exec.ExceptionPos()));
        return true;
    case TStdFunction::ExceptionToString: {
        const TArgs a = fn(true);
        LSetStr(stack, a.Result(), StrOf(TQoErrorToString(LGetUInt(stack, a.P(1)), LGetStr(stack, a.P(2)).ToView())));
        return true;
    }
    default: return false; // 9 and everything above 36
    }
}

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

constexpr TStdLibRow Rows[] = {
    {"INTTOSTR", DefProc, 0},
    {"STRTOINT", DefProc, 1},
    {"STRTOINTDEF", DefProc, 2},
    {"POS", DefProc, 3},
    {"COPY", DefProc, 4},
    {"DELETE", DefProc, 5},
    {"INSERT", DefProc, 6},
    {"STRGET", DefProc, 7},
    {"STRSET", DefProc, 8},
    {"UPPERCASE", DefProc, 10},
    {"LOWERCASE", DefProc, 11},
    {"TRIM", DefProc, 12},
    {"LENGTH", DefProc, 13},
    {"SETLENGTH", DefProc, 14},
    {"SIN", DefProc, 15},
    {"COS", DefProc, 16},
    {"SQRT", DefProc, 17},
    {"ROUND", DefProc, 18},
    {"TRUNC", DefProc, 19},
    {"INT", DefProc, 20},
    {"PI", DefProc, 21},
    {"ABS", DefProc, 22},
    {"STRTOFLOAT", DefProc, 23},
    {"FLOATTOSTR", DefProc, 24},
    {"PADL", DefProc, 25},
    {"PADR", DefProc, 26},
    {"PADZ", DefProc, 27},
    {"REPLICATE", DefProc, 28},
    {"STRINGOFCHAR", DefProc, 28},
    {"!ASSIGNED", DefProc, 29},
    {"VARGETTYPE", VarProc, 0},
    {"NULL", VarProc, 1},
    {"GETARRAYLENGTH", GetArrayLength, 0},
    {"SETARRAYLENGTH", SetArrayLength, 0},
    {"RAISELASTEXCEPTION", DefProc, 30},
    {"RAISEEXCEPTION", DefProc, 31},
    {"EXCEPTIONTYPE", DefProc, 32},
    {"EXCEPTIONPARAM", DefProc, 33},
    {"EXCEPTIONPROC", DefProc, 34},
    {"EXCEPTIONPOS", DefProc, 35},
    {"EXCEPTIONTOSTRING", DefProc, 36},
};

} // namespace

bool DefProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    try {
        return DefProcBody(exec, proc, stack);
    } catch (const std::bad_alloc&) {
        exec.CMD_Err(erOutOfMemory);
        return false;
    }
}

bool VarProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, true};
    if (proc.extra1 == 0) { // VarGetType
        PQoVariant v = a.Cell(a.P(1));
        if (!v || v->base != TBaseType::Variant) return false;
        LSetInt(stack, a.Result(), static_cast<int32_t>(VarTypeOf(v->inner)));
        return true;
    }
    if (proc.extra1 == 1) { // Null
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
    const TArgs a{stack, static_cast<int64_t>(stack.size()) - 1, false};
    const int64_t n = LGetInt(stack, a.P(2));
    if (n > MaxArrayLength) {
        exec.CMD_Err(erOutOfMemory);
        return false;
    }
    PQoVariant cell = a.Cell(a.P(1));
    if (SetQuorArrayLength(exec, cell, n)) return true;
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
constexpr D Fn(const char* header, const char* suffix = nullptr) {
    return {D::TKind::Function, nullptr, header, suffix};
}
constexpr D Type(const char* name, const char* text) { return {D::TKind::Type, name, text, nullptr}; }

constexpr TStdLibDeclaration Declarations[] = {
    Fn("function inttostr(i: Int64): string;"),
    Fn("function strtoint(s: string): Longint;"),
    Fn("function strtointdef(s: string; def: Longint): Longint;"),
    Fn("function copy(s: string; ifrom, icount: Longint): string;"),
    Fn("function pos(substr, s: string): Longint;"),
    Fn("procedure delete(var s: string; ifrom, icount: Longint);"),
    Fn("procedure insert(s: string; var s2: string; ipos: Longint);"),
    Fn("function getarraylength: integer;", " !V -1"),
    Fn("procedure setarraylength;", " !V -1 @LENGTH %INTEGER%"),
    Fn("Function StrGet(var S : String; I : Integer) : Char;"),
    Fn("procedure StrSet(c : Char; I : Integer; var s : String);"),
    Fn("Function Uppercase(s : string) : string;"),
    Fn("Function Lowercase(s : string) : string;"),
    Fn("Function Trim(s : string) : string;"),
    Fn("Function Length(s : String) : Longint;"),
    Fn("procedure SetLength(var S: String; L: Longint);"),
    Fn("Function Sin(e : Extended) : Extended;"),
    Fn("Function Cos(e : Extended) : Extended;"),
    Fn("Function Sqrt(e : Extended) : Extended;"),
    Fn("Function Round(e : Extended) : Longint;"),
    Fn("Function Trunc(e : Extended) : Longint;"),
    Fn("Function Int(e : Extended) : Extended;"),
    Fn("Function Pi : Extended;"),
    Fn("Function Abs(e : Extended) : Extended;"),
    Fn("function StrToFloat(s: string): Extended;"),
    Fn("Function FloatToStr(e : Extended) : String;"),
    Fn("Function Padl(s : string;I : longInt) : string;"),
    Fn("Function Padr(s : string;I : longInt) : string;"),
    Fn("Function Padz(s : string;I : longInt) : string;"),
    Fn("Function Replicate(c : char;I : longInt) : string;"),
    Fn("Function StringOfChar(c : char;I : longInt) : string;"),
    Type("TVarType", "(vtNull, vtString, vtU64, vtS32, vtU32, vtS16, vtU16, vtS8, vtU8, vtSingle, vtDouble, "
                     "vtExtended, vtResourcePointer, vtArray, vtRecord, vtChar, vtWideString, vtWideChar)"),
    Fn("function VarGetType(x: Variant): TVarType;"),
    Fn("function Null: Variant;"),
    Type("TQoException",
         "(ErNoError, erCannotImport, erInvalidType, ErInternalError, erInvalidHeader, erInvalidOpcode, "
         "erInvalidOpcodeParameter, erNoMainProc, erOutOfGlobalVarsRange, erOutOfProcRange, ErOutOfRange, "
         "erOutOfStackRange, ErTypeMismatch, erUnexpectedEof, erVersionError, ErDivideByZero, "
         "ErMathError,erCouldNotCallProc, erOutofRecordRange, erOutOfMemory, erException, "
         "erNullPointerException, erNullVariantError, erCustomError)"),
    Fn("procedure RaiseLastException;"),
    Fn("procedure RaiseException(Ex: TQoException; Param: string);"),
    Fn("function ExceptionType: TQoException;"),
    Fn("function ExceptionParam: string;"),
    Fn("function ExceptionProc: Cardinal;"),
    Fn("function ExceptionPos: Cardinal;"),
    Fn("function ExceptionToString(er: TQoException; Param: string): string;"),
};
} // namespace

std::span<const TStdLibDeclaration> StandardLibraryDeclarations() { return Declarations; }

void RegisterStandardLibrary_R(TQuorExec& exec) {
    for (const TStdLibRow& row : Rows) exec.RegisterFunctionName(row.name, row.handler, row.extra1, 0);
}

// ==== number texts ==============================================================================

std::string FloatToStr(Extended value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0.000000000000";
    // 18 significant digits: d.ddddddddddddddddde[+-]x
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    std::string_view sci(buf, size_t(res.ptr - buf));
    const bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    // The value is 0.digits * 10^(exponent + 1). Keep the digits up to the 12th decimal.
    const int pointAt = exponent + 1; // digits before the decimal point
    const int keep = pointAt + 12;
    if (keep < 0)
        digits.clear();
    else if (size_t(keep) < digits.size()) {
        const bool up = digits[size_t(keep)] >= '5'; // halves round away from zero
        digits.resize(size_t(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[size_t(i)] == '9'; --i) digits[size_t(i)] = '0';
            // All nines carried over: the value is the next power of ten.
            if (i < 0) return FloatToStr(negative ? -std::pow(10.0L, pointAt) : std::pow(10.0L, pointAt));
            ++digits[size_t(i)];
        }
    }
    std::string intPart, fracPart;
    for (int i = 0; i < pointAt; ++i) intPart.push_back(size_t(i) < digits.size() ? digits[size_t(i)] : '0');
    if (intPart.empty()) intPart = "0";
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
    if (intDigits + fracDigits == 0) return 0;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (!digit(i)) return 0;
        while (digit(i)) ++i;
    }
    if (i != text.size()) return 0;
    Extended v = 0;
    const auto res = std::from_chars(text.data() + numberStart, text.data() + i, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        if (negativeExponent) return 0; // too small: zero
        overflow = true;
        return 0;
    }
    if (res.ec != std::errc() || res.ptr != text.data() + i) return 0;
    ok = true;
    return negative ? -v : v;
}

} // namespace kelvory::vm
