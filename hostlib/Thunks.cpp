// Thunks.cpp — the cell conversions of the typed thunks.
#include "hostlib/Thunks.h"

#include "vm/Cell.h"

namespace kelvory::hostlib::thunk {

using namespace vm;

// Ordinal bases are the integer widths and both character types. ProcPtr is not among them,
// although ReadOrdinal and StoreOrdinal accept it, so ReadReal refuses a ProcPtr cell.
bool IsOrdinalBase(TBaseType base) {
    switch (base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::S64:
    case TBaseType::Char:
    case TBaseType::WideChar: return true;
    default: return false;
    }
}

bool IsRealBase(TBaseType base) {
    return base == TBaseType::Single || base == TBaseType::Double || base == TBaseType::Extended;
}

// Widens from the field matching the base: unsigned fields zero-extend and signed ones
// sign-extend, so an S8 cell holding -1 reads -1, while a U8 cell holding 255 reads 255.
bool ReadOrdinal(PQoVariant cell, int64_t& value) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::Char: value = cell->u8; return true;
    case TBaseType::S8: value = cell->s8; return true;
    case TBaseType::U16:
    case TBaseType::WideChar: value = cell->u16; return true;
    case TBaseType::S16: value = cell->s16; return true;
    case TBaseType::U32:
    case TBaseType::ProcPtr: value = cell->u32; return true;
    case TBaseType::S32: value = cell->s32; return true;
    case TBaseType::S64: value = cell->s64; return true;
    default: return false;
    }
}

// Signed and unsigned bases of one width are written through the unsigned field with a truncating
// cast. Storing -1 into an S16 cell writes 0xFFFF into u16, and 70000 into a U16 cell keeps 70000
// - 65536 = 4464.
bool StoreOrdinal(PQoVariant cell, int64_t value) {
    switch (cell->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::Char: cell->u8 = uint8_t(value); return true;
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: cell->u16 = uint16_t(value); return true;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: cell->u32 = uint32_t(value); return true;
    case TBaseType::S64: cell->s64 = value; return true;
    default: return false;
    }
}

bool ReadReal(PQoVariant cell, long double& value) {
    // Ordinal cells are accepted too, so an integer argument can fill a floating-point parameter.
    // GetReal reports through ok whether it could convert.
    if (!IsRealBase(cell->base) && !IsOrdinalBase(cell->base)) return false;
    bool ok = true;
    value = GetReal(cell, ok);
    return ok;
}

bool StoreReal(PQoVariant cell, long double value) {
    // Stricter than ReadReal: an ordinal cell cannot take a real result, so storing a double into
    // an Integer result cell fails the call.
    if (!IsRealBase(cell->base)) return false;
    vm::StoreReal(cell, value);
    return true;
}

bool ReadText(PQoVariant cell, std::string& value) {
    switch (cell->base) {
    case TBaseType::String:
    case TBaseType::PChar:
    case TBaseType::Char:
    case TBaseType::WideString:
    case TBaseType::WideChar: {
        bool ok = true;
        // Char and WideChar cells are read through GetString as well, and the view is copied into
        // the caller's string.
        value = std::string(GetString(cell, ok).ToView());
        return ok;
    }
    default: return false;
    }
}

bool StoreText(PQoVariant cell, std::string_view value) {
    // String and PChar cells take the UTF-8 bytes as they are, while WideString needs conversion
    // to UTF-16. Char and WideChar cells cannot take text, so they answer false.
    if (cell->base == TBaseType::String || cell->base == TBaseType::PChar) {
        if (!cell->str) // an empty cell (a call's new result) takes the new text as it is
            cell->str = QoString(value).Detach();
        else if (!QoString::Overwrite(cell->str, value)) // an unshared text of about the size is rewritten
            SetCellString(cell, QoString(value));
        return true;
    }
    if (cell->base == TBaseType::WideString) {
        SetCellWideString(cell, QoWideString(Utf8ToUtf16(value)));
        return true;
    }
    return false;
}

// Fails only when SetVariantToClass gives back null.
bool StoreObject(PQoVariant cell, winlib::TObject* object) { return SetVariantToClass(cell, object) != nullptr; }

bool ReadObject(PQoVariant cell, const winlib::TClass& expected, winlib::TObject*& object) {
    // Only a ResourcePointer cell with no handler, or with the dummy one, counts as a host object
    // reference. Any other cell makes the read fail with false rather than throw.
    if (cell->base != TBaseType::ResourcePointer) return false;
    if (cell->res.handler && cell->res.handler != DummyResourceFree) return false;
    object = CheckedObjectOf(cell, expected);
    return true;
}

} // namespace kelvory::hostlib::thunk
