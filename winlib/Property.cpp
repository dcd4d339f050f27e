// Property.cpp — access to published properties through their accessor tables.
#include "winlib/Property.h"

#include <string>

namespace kelvory::winlib {

namespace {
[[noreturn]] void WrongValue(const TPropInfo& p) { throw EConvertError("Invalid value for property " + p.Name); }
[[noreturn]] void ReadOnly(const TPropInfo& p) { throw EInvalidOperation("Property " + p.Name + " is read-only"); }

// The getter of [category], or the error of asking a property of another one.
template<class F>
F Getter(const TPropInfo& p, TPropCategory category, F detail::TPropOps::*getter) {
    // The category is checked first, so a table entry left null because it belongs to another
    // category is never called.
    if (p.Category() != category) WrongValue(p);
    return p.Ops->*getter;
}
template<class F>
F Setter(const TPropInfo& p, TPropCategory category, F detail::TPropOps::*setter) {
    if (p.Category() != category) WrongValue(p);
    // Category comes before writability: a string set on a read-only ordinal property raises
    // EConvertError, not EInvalidOperation.
    if (!p.Ops->Writable) ReadOnly(p);
    return p.Ops->*setter;
}
} // namespace

// The message gives the value and the accepted range: 300 for a Byte property reports "expected 0
// to 255".
void detail::OrdinalOutOfRange(const std::string& property, int64_t value, int64_t min, int64_t max) {
    throw EConvertError("Invalid value " + std::to_string(value) + " for property " + property + ": expected " +
                        std::to_string(min) + " to " + std::to_string(max));
}

int64_t TPropInfo::GetOrdinal(const TObject& object) const {
    // Getter returns the function pointer from the row's shared TPropOps table; it is called with
    // the row itself so the thunk can find its getter in the row's slot.
    return Getter(*this, TPropCategory::Ordinal, &detail::TPropOps::GetOrdinal)(*this, object);
}
void TPropInfo::SetOrdinal(TObject& object, int64_t value) const {
    Setter(*this, TPropCategory::Ordinal, &detail::TPropOps::SetOrdinal)(*this, object, value);
}
long double TPropInfo::GetFloat(const TObject& object) const {
    return Getter(*this, TPropCategory::Float, &detail::TPropOps::GetFloat)(*this, object);
}
void TPropInfo::SetFloat(TObject& object, long double value) const {
    Setter(*this, TPropCategory::Float, &detail::TPropOps::SetFloat)(*this, object, value);
}
std::string TPropInfo::GetString(const TObject& object) const {
    return Getter(*this, TPropCategory::String, &detail::TPropOps::GetString)(*this, object);
}
void TPropInfo::SetString(TObject& object, const std::string& value) const {
    Setter(*this, TPropCategory::String, &detail::TPropOps::SetString)(*this, object, value);
}
TObject* TPropInfo::GetObject(const TObject& object) const {
    return Getter(*this, TPropCategory::Object, &detail::TPropOps::GetObject)(*this, object);
}
void TPropInfo::SetObject(TObject& object, TObject* value) const {
    Setter(*this, TPropCategory::Object, &detail::TPropOps::SetObject)(*this, object, value);
}
TMethod TPropInfo::GetMethod(const TObject& object) const {
    return Getter(*this, TPropCategory::Method, &detail::TPropOps::GetMethod)(*this, object);
}
void TPropInfo::SetMethod(TObject& object, const TMethod& value) const {
    Setter(*this, TPropCategory::Method, &detail::TPropOps::SetMethod)(*this, object, value);
}

TPropValue TPropInfo::GetValue(const TObject& object) const {
    switch (Category()) {
    case TPropCategory::Ordinal: return GetOrdinal(object);
    case TPropCategory::Float: return GetFloat(object);
    case TPropCategory::String: return GetString(object);
    case TPropCategory::Object: return GetObject(object);
    case TPropCategory::Method: return GetMethod(object);
    case TPropCategory::None: break;
    }
    // A row of category None, such as one without accessors, reads as an empty value instead of
    // raising.
    return std::monostate{};
}

void TPropInfo::SetValue(TObject& object, const TPropValue& value) const {
    // Unlike the typed setters, writability is checked before the value's kind here, so any value
    // for a read-only property raises EInvalidOperation.
    if (!IsWritable()) ReadOnly(*this);
    const TPropCategory category = Category();
    if (const auto* i = std::get_if<int64_t>(&value)) {
        // An enumeration's setter may index a table by the value: only its named values pass.
        if (Type && Type->Kind() == TTypeKind::Enumeration && (*i < Type->MinValue() || *i > Type->MaxValue()))
            WrongValue(*this);
        if (category == TPropCategory::Ordinal) return SetOrdinal(object, *i);
        // An integer is also accepted by a float property, 3 being stored as 3.0; a float is never
        // narrowed to an ordinal.
        if (category == TPropCategory::Float) return SetFloat(object, static_cast<long double>(*i));
    } else if (const auto* f = std::get_if<long double>(&value)) {
        if (category == TPropCategory::Float) return SetFloat(object, *f);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        if (category == TPropCategory::String) return SetString(object, *s);
    } else if (const auto* o = std::get_if<TObject*>(&value)) {
        if (category == TPropCategory::Object) return SetObject(object, *o);
    } else if (const auto* m = std::get_if<TMethod>(&value)) {
        if (category == TPropCategory::Method) {
            // A method is also checked against the property's event signature before it is stored.
            if (!m->Accepts(*Type->Signature())) WrongValue(*this);
            return SetMethod(object, *m);
        }
    }
    // Every mismatch ends here, such as a string given to an ordinal property or an empty value
    // for any property.
    WrongValue(*this);
}

} // namespace kelvory::winlib
