// TypeInfo.cpp — type information of published properties.
#include "winlib/TypeInfo.h"

#include "winlib/Object.h"

#include <limits>

namespace kelvory::winlib {

namespace {
// Inclusive bounds of an ordinal width, kept in int64_t so that the U32 upper bound of 4294967295
// still fits.
struct TRange {
    int64_t min, max;
};
// Maps each width to its range; S16, for example, gives -32768..32767. A value outside the switch
// falls through to {0, 0}.
TRange RangeOf(TOrdType t) {
    switch (t) {
    case TOrdType::S8: return {-128, 127};
    case TOrdType::U8: return {0, 255};
    case TOrdType::S16: return {-32768, 32767};
    case TOrdType::U16: return {0, 65535};
    case TOrdType::S32: return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case TOrdType::U32: return {0, std::numeric_limits<uint32_t>::max()};
    }
    return {0, 0};
}
} // namespace

// Takes MinValue and MaxValue from the width through RangeOf, so Integer("Byte", U8) covers
// 0..255. The identifier map is kept as given, in its given order.
TTypeInfo TTypeInfo::Integer(std::string name, TOrdType ordType, std::vector<TIdentEntry> identMap) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = TTypeKind::Integer;
    t.m_ordType = ordType;
    const TRange r = RangeOf(ordType);
    t.m_min = r.min;
    t.m_max = r.max;
    t.m_identMap = std::move(identMap);
    return t;
}

// Values are the indexes of [names]. Up to 256 names are stored as U8 and more as U16. An empty
// list gives a maximum of -1.
TTypeInfo TTypeInfo::Enumeration(std::string name, std::vector<std::string> names) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = TTypeKind::Enumeration;
    t.m_ordType = names.size() <= 256 ? TOrdType::U8 : TOrdType::U16;
    t.m_min = 0;
    t.m_max = static_cast<int64_t>(names.size()) - 1;
    t.m_names = std::move(names);
    return t;
}

// MaxValue is the bit mask of the elements, not a count. An element type with maximum 2 gives
// count 3 and mask (1 << 3) - 1 = 7. Thirty-two or more elements cap the mask at 32 bits. Only a
// pointer to [elementType] is kept, so it must outlive this type.
TTypeInfo TTypeInfo::Set(std::string name, const TTypeInfo& elementType, TOrdType storage) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = TTypeKind::Set;
    t.m_ordType = storage;
    t.m_element = &elementType;
    t.m_min = 0;
    const int64_t count = elementType.MaxValue() + 1;
    t.m_max = count >= 32 ? 0xFFFFFFFFll : (int64_t{1} << count) - 1;
    return t;
}

// Float types keep MinValue and MaxValue at 0; only the width and the date-time flag tell them
// apart.
TTypeInfo TTypeInfo::Float(std::string name, TFloatType floatType, bool isDateTime) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = TTypeKind::Float;
    t.m_floatType = floatType;
    t.m_isDateTime = isDateTime;
    return t;
}

// Char becomes U8 with range 0..255, and Int64 spans the full int64_t range. Other kinds, such as
// String and WString, keep the defaults: S32 and 0..0.
TTypeInfo TTypeInfo::OfKind(std::string name, TTypeKind kind) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = kind;
    if (kind == TTypeKind::Char) {
        t.m_ordType = TOrdType::U8;
        t.m_max = 255;
    } else if (kind == TTypeKind::Int64) {
        t.m_min = std::numeric_limits<int64_t>::min();
        t.m_max = std::numeric_limits<int64_t>::max();
    }
    return t;
}

// The name comes from the class itself. The class is held by pointer and must outlive the type.
TTypeInfo TTypeInfo::Class(const TClass& cls) {
    TTypeInfo t;
    t.m_name = cls.ClassName();
    t.m_kind = TTypeKind::Class;
    t.m_class = &cls;
    return t;
}

// Only the address of [signature] is kept.
TTypeInfo TTypeInfo::Method(std::string name, const std::type_info& signature) {
    TTypeInfo t;
    t.m_name = std::move(name);
    t.m_kind = TTypeKind::Method;
    t.m_signature = &signature;
    return t;
}

// Linear scan through SameText. The first matching name wins, and its index is the value.
std::optional<int64_t> TTypeInfo::EnumValue(std::string_view name) const {
    for (size_t i = 0; i < m_names.size(); ++i)
        if (SameText(m_names[i], name)) return static_cast<int64_t>(i);
    return std::nullopt;
}

// When several identifiers share a value, the first in map order is returned.
std::optional<std::string_view> TTypeInfo::IdentOf(int64_t value) const {
    for (const TIdentEntry& e : m_identMap)
        if (e.Value == value) return e.Name;
    return std::nullopt;
}

// Scans by name through SameText; the first matching entry gives the value.
std::optional<int32_t> TTypeInfo::IdentValue(std::string_view name) const {
    for (const TIdentEntry& e : m_identMap)
        if (SameText(e.Name, name)) return e.Value;
    return std::nullopt;
}

// Float, String, WString, Class and Method are not ordinal.
bool TTypeInfo::IsOrdinal() const {
    return m_kind == TTypeKind::Integer || m_kind == TTypeKind::Char || m_kind == TTypeKind::Enumeration ||
           m_kind == TTypeKind::Set || m_kind == TTypeKind::Int64;
}

// Each standard type is a function-local static, built on first call, so every call returns the
// same object and pointers to it stay valid.
#define WINLIB_STANDARD_TYPE(Function, ...)                                                                            \
    const TTypeInfo& Function() {                                                                                      \
        static const TTypeInfo type = __VA_ARGS__;                                                                     \
        return type;                                                                                                   \
    }
// Boolean is an enumeration of two names, so it is stored as U8 with range 0..1.
WINLIB_STANDARD_TYPE(BooleanType, TTypeInfo::Enumeration("Boolean", {"False", "True"}))
WINLIB_STANDARD_TYPE(ShortIntType, TTypeInfo::Integer("ShortInt", TOrdType::S8))
WINLIB_STANDARD_TYPE(ByteType, TTypeInfo::Integer("Byte", TOrdType::U8))
WINLIB_STANDARD_TYPE(SmallIntType, TTypeInfo::Integer("SmallInt", TOrdType::S16))
WINLIB_STANDARD_TYPE(WordType, TTypeInfo::Integer("Word", TOrdType::U16))
WINLIB_STANDARD_TYPE(IntegerType, TTypeInfo::Integer("Integer", TOrdType::S32))
WINLIB_STANDARD_TYPE(CardinalType, TTypeInfo::Integer("Cardinal", TOrdType::U32))
WINLIB_STANDARD_TYPE(Int64Type, TTypeInfo::OfKind("Int64", TTypeKind::Int64))
WINLIB_STANDARD_TYPE(CharType, TTypeInfo::OfKind("Char", TTypeKind::Char))
WINLIB_STANDARD_TYPE(SingleType, TTypeInfo::Float("Single", TFloatType::Single))
WINLIB_STANDARD_TYPE(DoubleType, TTypeInfo::Float("Double", TFloatType::Double))
WINLIB_STANDARD_TYPE(ExtendedType, TTypeInfo::Float("Extended", TFloatType::Extended))
WINLIB_STANDARD_TYPE(CurrencyType, TTypeInfo::Float("Currency", TFloatType::Currency))
WINLIB_STANDARD_TYPE(DateTimeType, TTypeInfo::Float("TDateTime", TFloatType::Double, true))
WINLIB_STANDARD_TYPE(StringType, TTypeInfo::OfKind("String", TTypeKind::String))
WINLIB_STANDARD_TYPE(WideStringType, TTypeInfo::OfKind("WideString", TTypeKind::WString))
#undef WINLIB_STANDARD_TYPE

} // namespace kelvory::winlib
