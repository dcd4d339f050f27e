// Property.cpp — generic access to published properties.
#include "winlib/Property.h"

#include <string>

namespace winlib {

namespace {
[[noreturn]] void WrongValue(const TPropInfo& p) { throw EConvertError("Invalid value for property " + p.Name); }
[[noreturn]] void ReadOnly(const TPropInfo& p) { throw EInvalidOperation("Property " + p.Name + " is read-only"); }
} // namespace

void detail::OrdinalOutOfRange(const std::string& property, int64_t value, int64_t min, int64_t max) {
    throw EConvertError("Invalid value " + std::to_string(value) + " for property " + property + ": expected " +
                        std::to_string(min) + " to " + std::to_string(max));
}

TPropValue TPropInfo::GetValue(const TObject& object) const {
    if (GetOrdinal) return GetOrdinal(object);
    if (GetFloat) return GetFloat(object);
    if (GetString) return GetString(object);
    if (GetObject) return GetObject(object);
    if (GetMethod) return GetMethod(object);
    return std::monostate{};
}

void TPropInfo::SetValue(TObject& object, const TPropValue& value) const {
    if (!IsWritable()) ReadOnly(*this);
    if (const auto* i = std::get_if<int64_t>(&value)) {
        // An enumeration's setter may index a table by the value: only its named values pass.
        if (Type && Type->Kind() == TTypeKind::Enumeration && (*i < Type->MinValue() || *i > Type->MaxValue()))
            WrongValue(*this);
        if (SetOrdinal) return SetOrdinal(object, *i);
        if (SetFloat) return SetFloat(object, static_cast<long double>(*i));
    } else if (const auto* f = std::get_if<long double>(&value)) {
        if (SetFloat) return SetFloat(object, *f);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        if (SetString) return SetString(object, *s);
    } else if (const auto* o = std::get_if<TObject*>(&value)) {
        if (SetObject) return SetObject(object, *o);
    } else if (const auto* m = std::get_if<TMethod>(&value)) {
        if (SetMethod) {
            if (!m->Accepts(*Type->Signature())) WrongValue(*this);
            return SetMethod(object, *m);
        }
    }
    WrongValue(*this);
}

} // namespace winlib
