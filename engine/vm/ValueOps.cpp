// ValueOps.cpp — assignment conversion, arithmetic, comparison and unary operations on cells.
// Integer arithmetic wraps at the cell's width and is done in unsigned types, so no operand can
// cause undefined behaviour; real arithmetic is done in Extended (Double op Double into a Double in
// double precision) and faults are detected from the operands and the result (no floating-point
// traps).
#include "vm/Exec.h"

#include "common/ImageFormat.h"
#include "vm/Arith_p.h"
#include "vm/WideOps_p.h"

#include <cmath>
#include <new>
#include <utility>

namespace kelvory::vm {

namespace {
// Assignment, compound arithmetic, comparison and the unary operations work on cells here. The
// TQuorExec entry points wrap the TExecCore copy workers or do the work themselves. They turn
// std::bad_alloc into erOutOfMemory, record errors through CMD_Err, and return false when the
// operation did not take effect. The helpers at the top read a cell's integer as 32 bits and its
// real as Extended, so each operation computes at one width and stores back at the cell's own
// width. Refused passes from the copy workers up to the wrappers as a failure that records
// nothing.
constexpr uint8_t Refused = 0xFF; // a refusal that records no error (resource pointers)

// The cell's integer as 32 bits: signed types sign-extended, unsigned ones zero-extended.
uint32_t Int32Of(const TQoVariant* c) {
    // Any base not listed, such as U32, S32 or ProcPtr, is read whole from u32. For example, an S8
    // holding -1 gives 0xFFFFFFFF and a U8 holding 255 gives 0x000000FF.
    switch (c->base) {
    case TBaseType::U8:
    case TBaseType::Char: return c->u8;
    case TBaseType::S8: return static_cast<uint32_t>(int32_t(c->s8));
    case TBaseType::U16:
    case TBaseType::WideChar: return c->u16;
    case TBaseType::S16: return static_cast<uint32_t>(int32_t(c->s16));
    default: return c->u32;
    }
}

// Only the low bits that fit the cell's width are kept, so signed and unsigned types of one width
// share a store. Storing 0x1FF into a U8 keeps 0xFF.
void StoreInt32(PQoVariant c, uint32_t v) {
    switch (c->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::Char: c->u8 = static_cast<uint8_t>(v); break;
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: c->u16 = static_cast<uint16_t>(v); break;
    default: c->u32 = v; break;
    }
}

// Only the signed types of 32 bits or fewer count here; S64 takes its own path in every caller.
bool IsSigned32(TBaseType b) { return b == TBaseType::S8 || b == TBaseType::S16 || b == TBaseType::S32; }

// The real value of a Single, Double or Extended cell.
Extended RealOf(const TQoVariant* c) {
    // Any base other than Single and Double is read as Extended, so callers pass only real cells.
    switch (c->base) {
    case TBaseType::Single: return c->single;
    case TBaseType::Double: return c->dbl;
    default: return c->GetExtended();
    }
}

// Follows the reference, then one level of Variant; a Variant nested in a Variant is not unwrapped
// further, and a null from DerefCell is passed on.
PQoVariant Unwrap(PQoVariant c) {
    c = DerefCell(c);
    if (c && c->base == TBaseType::Variant) c = c->inner;
    return c;
}
} // namespace

// ==== assignment ================================================================================

bool TQuorExec::SetVariantValue(PQoVariant dest, PQoVariant src) {
    uint8_t r;
    try {
        r = CopyValue(dest, src, 0);
    } catch (const std::bad_alloc&) {
        r = erOutOfMemory;
    }
    if (r == ErNoError) return true;
    // Refused means the copy was declined without an error, such as a resource pointer given a
    // source that is not one: nothing is recorded, yet false still reports that nothing was
    // assigned.
    if (r != Refused) Self().CMD_Err(r);
    return false;
}

bool TQuorExec::BuildArray(PQoVariant dest, PQoVariant src) {
    uint8_t r;
    try {
        // Goes straight to CopyArray, so dest must be a Record or Array cell whose list may be
        // replaced.
        r = CopyArray(dest, src, 0);
    } catch (const std::bad_alloc&) {
        r = erOutOfMemory;
    }
    if (r == ErNoError) return true;
    if (r != Refused) Self().CMD_Err(r);
    return false;
}

// dest := src converted to dest's type. Returns ErNoError or the code to record. The new content
// is built completely before the old one is released, so a source that lives inside the
// destination's old content (v := v, a := a, v := v[0]) is read while it still exists.
uint8_t detail::TExecCore::CopyValue(PQoVariant dest, PQoVariant src, int depth) {
    // Besides saving work, this keeps the Variant and array paths from releasing content they are
    // about to read from.
    if (dest == src) return ErNoError;
    // Nesting of records, arrays and Variants deeper than MaxCopyDepth is reported as
    // erOutOfMemory, not as a code of its own.
    if (depth > MaxCopyDepth) return erOutOfMemory;
    bool ok = true;
    switch (dest->base) {
    case TBaseType::U8:
    case TBaseType::U16:
    case TBaseType::U32:
    case TBaseType::ProcPtr:
    case TBaseType::Char:
    case TBaseType::WideChar: {
        // The source is converted unsigned and StoreInt32 then cuts it to the width: 300 into a U8
        // stores 44.
        const uint32_t v = GetUInt(src, ok);
        if (!ok) return ErTypeMismatch;
        StoreInt32(dest, v);
        return ErNoError;
    }
    case TBaseType::S8:
    case TBaseType::S16:
    case TBaseType::S32: {
        // -1 into an S8 stores the byte 0xFF; into an S32 it stores all 32 bits set.
        const int32_t v = GetInt(src, ok);
        if (!ok) return ErTypeMismatch;
        StoreInt32(dest, static_cast<uint32_t>(v));
        return ErNoError;
    }
    case TBaseType::S64: {
        const int64_t v = GetInt64(src, ok);
        if (!ok) return ErTypeMismatch;
        dest->s64 = v;
        return ErNoError;
    }
    case TBaseType::Single:
    case TBaseType::Double:
    case TBaseType::Extended: {
        const Extended v = GetReal(src, ok);
        if (!ok) return ErTypeMismatch;
        StoreReal(dest, v);
        return ErNoError;
    }
    case TBaseType::String:
    case TBaseType::PChar: {
        QoString v = GetString(src, ok);
        if (!ok) return ErTypeMismatch;
        SetCellString(dest, std::move(v));
        return ErNoError;
    }
    case TBaseType::WideString: {
        QoWideString v = GetWideString(src, ok);
        if (!ok) return ErTypeMismatch;
        SetCellWideString(dest, std::move(v));
        return ErNoError;
    }
    case TBaseType::Record:
    case TBaseType::Array: return CopyArray(dest, src, depth + 1);
    case TBaseType::Variant: {
        // The new inner cell takes the source's type, or is a null cell when the source is null or
        // untyped. The value is copied into it before the old inner cell is disposed. If the copy
        // fails, only the new cell is disposed and dest keeps its old value.
        PQoVariant s = Unwrap(src);
        if (s == dest->inner) return ErNoError;
        PQoVariant fresh = (s && s->type) ? CreateVariant(m_pool, s->type) : CreateNullCell(m_pool);
        if (!fresh) return erOutOfMemory;
        if (fresh->type) {
            const uint8_t r = CopyValue(fresh, s, depth + 1);
            if (r != ErNoError) {
                DisposeVariant(m_pool, fresh);
                return r;
            }
        }
        PQoVariant old = dest->inner;
        dest->inner = fresh;
        DisposeVariant(m_pool, old);
        return ErNoError;
    }
    case TBaseType::ResourcePointer: {
        PQoVariant s = Unwrap(src);
        // Only another resource pointer may be assigned; anything else is declined as Refused,
        // which the wrappers do not record.
        if (!s || s->base != TBaseType::ResourcePointer) return Refused;
        if (s == dest) return ErNoError;
        // The old resource is released before the copy, so dest never holds two resources at once.
        if (dest->res.handler) dest->res.handler(ResourceRelease, dest, nullptr);
        // The released resource must never be released a second time, whatever the copy does.
        dest->res.data = nullptr;
        dest->res.extra = nullptr;
        dest->res.handler = nullptr;
        // The source's handler copies the resource into dest and returns whether it did; if it did
        // not, dest is left empty and a type mismatch is recorded. A source with no handler leaves
        // dest empty.
        if (s->res.handler) return s->res.handler(ResourceCopy, s, dest) ? ErNoError : ErTypeMismatch;
        return ErNoError;
    }
    default: return ErTypeMismatch;
    }
}

uint8_t detail::TExecCore::CopyArray(PQoVariant dest, PQoVariant src, int depth) {
    if (depth > MaxCopyDepth) return erOutOfMemory;
    PQoVariant s = DerefCell(src);
    // A Variant source is unwrapped only when it holds an Array, so a Variant holding a Record is
    // rejected below.
    if (s && s->base == TBaseType::Variant && s->inner && s->inner->base == TBaseType::Array) s = s->inner;
    if (!s || (s->base != TBaseType::Record && s->base != TBaseType::Array)) return ErTypeMismatch;
    if (s == dest) return ErNoError;
    // On failure dest's old list is freed too, so a failed copy leaves dest empty rather than half
    // old and half new.
    auto fail = [&](uint8_t code) {
        FreeRecord(m_pool, dest->list);
        dest->list = nullptr;
        return code;
    };
    const uint32_t count = ElementCount(s);
    TQoElementList* fresh = nullptr;
    // Packed storage is kept only for an Array destination; a Record made from a packed array
    // takes the cell path below.
    if (count && s->list->IsPacked() && dest->base == TBaseType::Array) {
        // Packed values copy as they are; a record made from them gets cells.
        fresh = CopyPackedList(m_pool, AsPacked(s->list));
        if (!fresh) return fail(erOutOfMemory);
    } else if (count) {
        // With count 0, fresh stays null, so dest ends with no list and its old one is freed.
        fresh = AllocElementList(count);
        if (!fresh) return fail(erOutOfMemory);
        PQoVariant* items = fresh->Items();
        // Filling from the last element down means that, at a failure at i, the slots i to count -
        // 1 are exactly the ones set, which is the range the cleanup disposes.
        for (uint32_t i = count; i-- > 0;) {
            uint8_t r = ErNoError;
            TElementRef from(m_pool, s, i);
            items[i] = CreateVariant(m_pool, from.Cell()->type);
            if (!items[i])
                r = erOutOfMemory;
            else
                r = CopyValue(items[i], from.Cell(), depth + 1);
            if (r != ErNoError) {
                for (uint32_t k = i; k < count; ++k) DisposeVariant(m_pool, items[k]);
                FreeElementList(fresh);
                // A resource copy declined inside an element is recorded as a type mismatch,
                // unlike a declined top-level copy.
                return fail(r == Refused ? uint8_t(ErTypeMismatch) : r);
            }
        }
    }
    TQoElementList* old = dest->list;
    dest->list = fresh;
    FreeRecord(m_pool, old);
    return ErNoError;
}

// ==== arithmetic ================================================================================

namespace {
// Real arithmetic for + - * /; the result is checked at the destination's precision. Double op
// Double into a Double is computed in double precision ([doubleSource]: the source is a Double).
uint8_t CalcReal(PQoVariant dest, Extended s, uint8_t op, bool doubleSource) {
    const Extended d = RealOf(dest);
    Extended r;
    if (dest->base == TBaseType::Double && doubleSource) {
        double inDouble;
        if (const uint8_t err = detail::CalcDoubleOperands(dest->dbl, static_cast<double>(s), op, inDouble);
            err != ErNoError)
            return err;
        r = inDouble;
    } else if (const uint8_t err = detail::CalcExtended(d, s, op, r); err != ErNoError) {
        return err;
    }
    // The result is narrowed to the destination's precision before it is checked. An Extended 1e39
    // going into a Single becomes infinity and is reported as ErMathError.
    Extended stored = r;
    if (dest->base == TBaseType::Single)
        stored = static_cast<float>(r);
    else if (dest->base == TBaseType::Double)
        stored = static_cast<double>(r);
    // Errors are only new NaNs or infinities: NaN + 1 gives NaN and infinity + 1 gives infinity
    // with no error, but infinity - infinity gives ErMathError.
    const bool operandsNaN = std::isnan(d) || std::isnan(s);
    const bool operandsFinite = std::isfinite(d) && std::isfinite(s);
    if (std::isnan(stored) && !operandsNaN) return ErMathError; // invalid operation
    if (std::isinf(stored) && operandsFinite) return ErMathError; // overflow
    StoreReal(dest, r);
    return ErNoError;
}
} // namespace

bool TQuorExec::DoCalc(PQoVariant dest, PQoVariant src, uint8_t op) {
    if (op > LastCalcOperator) {
        Self().CMD_Err(erInvalidOpcodeParameter);
        return false;
    }
    bool ok = true;
    uint8_t r = ErNoError;
    bool accepted = true;
    try {
        switch (dest->base) {
        case TBaseType::U8:
        case TBaseType::U16:
        case TBaseType::U32:
        case TBaseType::S8:
        case TBaseType::S16:
        case TBaseType::S32: {
            const bool isSigned = IsSigned32(dest->base);
            // Signed destinations read the source as signed, and Int32Of sign-extends the
            // destination, so Calc32 sees both at 32 bits and StoreInt32 cuts the result back. If
            // Calc32 returns 260 for a U8 holding 250 plus 10, the cell keeps 4.
            const uint32_t s = isSigned ? static_cast<uint32_t>(GetInt(src, ok)) : GetUInt(src, ok);
            if (!ok) break;
            uint32_t v = 0;
            r = detail::Calc32(Int32Of(dest), s, op, isSigned, v);
            if (r == ErNoError) StoreInt32(dest, v);
            break;
        }
        case TBaseType::Char:
        case TBaseType::WideChar: {
            const uint32_t s = GetUInt(src, ok);
            if (!ok) break;
            // Char and WideChar take only + and -, wrapping at their width: a Char holding 255
            // plus 2 stores 1.
            if (op == uint8_t(TCalcOperator::Add))
                StoreInt32(dest, Int32Of(dest) + s);
            else if (op == uint8_t(TCalcOperator::Subtract))
                StoreInt32(dest, Int32Of(dest) - s);
            else
                accepted = false;
            break;
        }
        case TBaseType::S64: {
            const int64_t s = GetInt64(src, ok);
            if (!ok) break;
            int64_t v = 0;
            r = detail::Calc64(dest->s64, s, op, v);
            if (r == ErNoError) dest->s64 = v;
            break;
        }
        case TBaseType::Single:
        case TBaseType::Double:
        case TBaseType::Extended: {
            const Extended s = GetReal(src, ok);
            if (!ok) break;
            // Only operators numbered up to Divide reach CalcReal; the rest are refused without
            // stopping the run.
            if (op > uint8_t(TCalcOperator::Divide))
                accepted = false;
            else
                r = CalcReal(dest, s, op, src->base == TBaseType::Double);
            break;
        }
        case TBaseType::String:
        case TBaseType::PChar: {
            QoString s = GetString(src, ok);
            if (!ok) break;
            if (op != uint8_t(TCalcOperator::Add)) {
                accepted = false;
                break;
            }
            // The sum is taken in 64 bits so it cannot wrap before the comparison; a text over
            // MaxStringLength is reported as out of memory.
            if (uint64_t(QoString::LengthOf(dest->str)) + s.Length() > MaxStringLength) {
                r = erOutOfMemory;
                break;
            }
            // The destination's own reference is taken over, so an unshared text grows in place.
            QoString d = QoString::Adopt(std::exchange(dest->str, nullptr));
            try {
                d.Append(s.ToView());
            } catch (...) {
                dest->str = d.Detach();
                throw;
            }
            dest->str = d.Detach();
            break;
        }
        case TBaseType::WideString: {
            QoWideString s = GetWideString(src, ok);
            if (!ok) break;
            if (op != uint8_t(TCalcOperator::Add)) {
                accepted = false;
                break;
            }
            if (uint64_t(QoWideString::LengthOf(dest->wstr)) + s.Length() > MaxStringLength) {
                r = erOutOfMemory;
                break;
            }
            QoWideString d = QoWideString::Adopt(std::exchange(dest->wstr, nullptr));
            try {
                d.Append(s.ToView());
            } catch (...) {
                dest->wstr = d.Detach();
                throw;
            }
            dest->wstr = d.Detach();
            break;
        }
        default: accepted = false; break;
        }
    } catch (const std::bad_alloc&) {
        r = erOutOfMemory;
    }
    if (!ok) {
        Self().CMD_Err(ErTypeMismatch);
        return false;
    }
    if (!accepted) {
        Self().CMD_Err(ErTypeMismatch); // recorded, but the run goes on
        return true;
    }
    if (r != ErNoError) {
        Self().CMD_Err(r);
        return false;
    }
    return true;
}

// ==== comparison ================================================================================

bool TQuorExec::SetBoolean(bool value, PQoVariant result) {
    // Only 8-, 16- and 32-bit integer cells take a Boolean, as 0 or 1 at their width; any other
    // result cell records a type mismatch.
    switch (result->base) {
    case TBaseType::U8:
    case TBaseType::S8: result->u8 = value ? 1 : 0; return true;
    case TBaseType::U16:
    case TBaseType::S16: result->u16 = value ? 1 : 0; return true;
    case TBaseType::U32:
    case TBaseType::S32: result->u32 = value ? 1 : 0; return true;
    default: Self().CMD_Err(ErTypeMismatch); return false;
    }
}

namespace {
template<typename T>
int Order(const T& a, const T& b) {
    // Built on < alone, giving -1, 0 or 1; NaN operands are kept away from it by the real case of
    // DoBooleanCalc.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool Holds(int cmp, uint8_t op) {
    switch (static_cast<TCompareOperator>(op)) {
    case TCompareOperator::GreaterEqual: return cmp >= 0;
    case TCompareOperator::LessEqual: return cmp <= 0;
    case TCompareOperator::Greater: return cmp > 0;
    case TCompareOperator::Less: return cmp < 0;
    case TCompareOperator::NotEqual: return cmp != 0;
    case TCompareOperator::Equal: return cmp == 0;
    }
    // An operator value outside the six named ones gives false.
    return false;
}
} // namespace

bool TQuorExec::DoBooleanCalc(PQoVariant left, PQoVariant right, PQoVariant result, uint8_t op) {
    if (op > LastCompareOperator) {
        Self().CMD_Err(erInvalidOpcodeParameter);
        return false;
    }
    const bool leftNull = !left || left->base == BaseNull;
    const bool rightNull = !right || right->base == BaseNull;
    if (leftNull || rightNull) {
        // Operators numbered up to Less are refused with a null operand. For the others, Equal
        // holds only when both sides are null, and any other operator holds when just one is.
        if (op <= uint8_t(TCompareOperator::Less)) {
            Self().CMD_Err(ErTypeMismatch);
            return false;
        }
        const bool same = leftNull && rightNull;
        return Self().SetBoolean(op == uint8_t(TCompareOperator::Equal) ? same : !same, result);
    }
    bool ok = true;
    int cmp = 0;
    bool unordered = false;
    try {
        switch (left->base) {
        case TBaseType::U8: {
            // A U8 left side against a text is compared as a one-character string, so it sorts
            // below a longer text that starts with the same byte.
            PQoVariant r = Unwrap(right);
            if (r && (r->base == TBaseType::String || r->base == TBaseType::PChar)) {
                const char c = static_cast<char>(left->u8);
                cmp = std::string_view(&c, 1).compare(QoString::ViewOf(r->str));
                break;
            }
            cmp = Order(uint32_t(left->u8), GetUInt(right, ok));
            break;
        }
        case TBaseType::U16:
        case TBaseType::U32:
        // Compared unsigned, so 0xFFFFFFFF is greater than 1.
        case TBaseType::ProcPtr: cmp = Order(Int32Of(left), GetUInt(right, ok)); break;
        case TBaseType::S8:
        case TBaseType::S16:
        // Int32Of sign-extends, so an S8 holding -1 compares as -1 against the signed right side.
        case TBaseType::S32: cmp = Order(static_cast<int32_t>(Int32Of(left)), GetInt(right, ok)); break;
        case TBaseType::S64: cmp = Order(left->s64, GetInt64(right, ok)); break;
        case TBaseType::Single:
        case TBaseType::Double:
        case TBaseType::Extended: {
            const Extended a = RealOf(left);
            const Extended b = GetReal(right, ok);
            if (std::isnan(a) || std::isnan(b))
                unordered = true;
            else
                cmp = Order(a, b);
            break;
        }
        case TBaseType::String:
        case TBaseType::PChar: {
            QoString b = GetString(right, ok);
            cmp = QoString::ViewOf(left->str).compare(b.ToView());
            break;
        }
        case TBaseType::Char: {
            QoString b = GetString(right, ok);
            const char c = static_cast<char>(left->u8);
            cmp = std::string_view(&c, 1).compare(b.ToView());
            break;
        }
        case TBaseType::WideString: {
            QoWideString b = GetWideString(right, ok);
            cmp = QoWideString::ViewOf(left->wstr).compare(b.ToView());
            break;
        }
        case TBaseType::WideChar: {
            QoWideString b = GetWideString(right, ok);
            const char16_t c = static_cast<char16_t>(left->u16);
            cmp = std::u16string_view(&c, 1).compare(b.ToView());
            break;
        }
        // Other left types record a mismatch, yet return true so the run goes on.
        default:
            Self().CMD_Err(ErTypeMismatch); // the result cell is left as it was
            return true;
        }
    } catch (const std::bad_alloc&) {
        Self().CMD_Err(erOutOfMemory);
        return false;
    }
    if (!ok) {
        Self().CMD_Err(ErTypeMismatch);
        return false;
    }
    // NaN compares unordered: only <> holds.
    const bool value = unordered ? op == uint8_t(TCompareOperator::NotEqual) : Holds(cmp, op);
    return Self().SetBoolean(value, result);
}

// ==== unary operations ==========================================================================

bool TQuorExec::DoMinus(PQoVariant cell) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::U32:
    // Negation wraps in unsigned 32 bits and is cut to the width: a U8 holding 5 becomes 251, and
    // an S32 holding INT32_MIN stays INT32_MIN.
    case TBaseType::S32: StoreInt32(cell, 0u - Int32Of(cell)); return true;
    case TBaseType::S64: cell->s64 = static_cast<int64_t>(0 - static_cast<uint64_t>(cell->s64)); return true;
    case TBaseType::Single: cell->single = -cell->single; return true;
    case TBaseType::Double: cell->dbl = -cell->dbl; return true;
    case TBaseType::Extended: cell->SetExtended(-cell->GetExtended()); return true;
    default: Self().CMD_Err(ErTypeMismatch); return false;
    }
}

bool TQuorExec::DoBooleanNot(PQoVariant cell) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::U32:
    // Any non-zero value becomes 0 and zero becomes 1.
    case TBaseType::S32: StoreInt32(cell, Int32Of(cell) == 0 ? 1 : 0); return true;
    default: Self().CMD_Err(ErTypeMismatch); return false;
    }
}

bool TQuorExec::DoIntegerNot(PQoVariant cell) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::U32:
    // The complement is taken in 32 bits and cut to the width: a U8 holding 0x0F becomes 0xF0.
    case TBaseType::S32: StoreInt32(cell, ~Int32Of(cell)); return true;
    case TBaseType::S64: cell->s64 = ~cell->s64; return true;
    default: Self().CMD_Err(ErTypeMismatch); return false;
    }
}

} // namespace kelvory::vm
