// TypeInfo.h — type information of published properties.
// A TTypeInfo says how a property's value looks to the form file, the object inspector and the
// scripts: its kind, the width of an ordinal, the names of an enumeration, the element type of a
// set, the identifiers of an integer type (colour and cursor names), the class of an object, the
// signature of an event. Types are static objects made once and referred to by pointer.
#pragma once

#include "winlib/Forward.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace kelvory::winlib {

enum class TTypeKind : uint8_t {
    Integer, // an ordinal with a width (TOrdType); may have an identifier map
    Char, // an 8-bit character
    Enumeration, // named values 0..n-1; Boolean is the enumeration (False, True)
    Set, // a bit set over an enumeration's values 0..31
    Float, // of a TFloatType width
    String, // an 8-bit (UTF-8) string
    WString, // a wide string (held as UTF-8 in C++, wide to scripts)
    Class, // an object reference
    Method, // an event (a method value)
    Int64,
};

enum class TOrdType : uint8_t { S8, U8, S16, U16, S32, U32 };
enum class TFloatType : uint8_t { Single, Double, Extended, Comp, Currency };

// One identifier of an integer type ("clRed" = 0x0000FF).
struct TIdentEntry {
    int32_t Value;
    std::string_view Name;
};

class TTypeInfo {
public:
    // Factories for the kinds; the result lives as long as the caller keeps it (usually a static).
    static TTypeInfo Integer(std::string name, TOrdType ordType, std::vector<TIdentEntry> identMap = {});
    static TTypeInfo Enumeration(std::string name, std::vector<std::string> names);
    static TTypeInfo Set(std::string name, const TTypeInfo& elementType, TOrdType storage = TOrdType::U8);
    static TTypeInfo Float(std::string name, TFloatType floatType, bool isDateTime = false);
    static TTypeInfo OfKind(std::string name, TTypeKind kind); // Char, String, WString, Int64
    static TTypeInfo Class(const TClass& cls);
    static TTypeInfo Method(std::string name, const std::type_info& signature);

    const std::string& Name() const { return m_name; }
    TTypeKind Kind() const { return m_kind; }
    TOrdType OrdType() const { return m_ordType; }
    TFloatType FloatType() const { return m_floatType; }
    bool IsDateTime() const { return m_isDateTime; }
    // Range of an Integer, Char, Enumeration or Int64 value; of a Set, the bit mask.
    int64_t MinValue() const { return m_min; }
    int64_t MaxValue() const { return m_max; }

    // Enumeration names, by value. Lookup is case-insensitive.
    const std::vector<std::string>& EnumNames() const { return m_names; }
    std::optional<int64_t> EnumValue(std::string_view name) const;
    // The element type of a set.
    const TTypeInfo* ElementType() const { return m_element; }
    // Identifier map of an integer type (may be empty). Lookup by name is case-insensitive.
    const std::vector<TIdentEntry>& IdentMap() const { return m_identMap; }
    std::optional<std::string_view> IdentOf(int64_t value) const;
    std::optional<int32_t> IdentValue(std::string_view name) const;
    const TClass* ClassRef() const { return m_class; }
    const std::type_info* Signature() const { return m_signature; }

    bool IsOrdinal() const;
    bool IsString() const { return m_kind == TTypeKind::String || m_kind == TTypeKind::WString; }

private:
    TTypeInfo() = default;
    std::string m_name;
    TTypeKind m_kind = TTypeKind::Integer;
    TOrdType m_ordType = TOrdType::S32;
    TFloatType m_floatType = TFloatType::Double;
    bool m_isDateTime = false;
    int64_t m_min = 0;
    int64_t m_max = 0;
    std::vector<std::string> m_names;
    const TTypeInfo* m_element = nullptr;
    std::vector<TIdentEntry> m_identMap;
    const TClass* m_class = nullptr;
    const std::type_info* m_signature = nullptr;
};

// The standard types of the library.
const TTypeInfo& BooleanType();
const TTypeInfo& ShortIntType();
const TTypeInfo& ByteType();
const TTypeInfo& SmallIntType();
const TTypeInfo& WordType();
const TTypeInfo& IntegerType();
const TTypeInfo& CardinalType();
const TTypeInfo& Int64Type();
const TTypeInfo& CharType();
const TTypeInfo& SingleType();
const TTypeInfo& DoubleType();
const TTypeInfo& ExtendedType();
const TTypeInfo& CurrencyType();
const TTypeInfo& DateTimeType();
const TTypeInfo& StringType();
const TTypeInfo& WideStringType();

// ---- Enumerations declared once with their names.
//
//     WINLIB_ENUM_CLASS(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
//
// declares `enum class TAlign : uint8_t { alNone, ... }` and, from the same list, TEnumNames<TAlign>
// with the type's name and its enumerators' names in order; TypeInfoOf<TAlign>() is the TTypeInfo
// built from them, and Prop() finds it from the property's C++ type. WINLIB_ENUM declares an
// unscoped enumeration the same way. The list holds plain enumerators only (values 0..n-1): a
// static_assert refuses an explicit value, an empty entry or a name given twice.
template<class E>
struct TEnumNames {}; // specialised by WINLIB_ENUM_CLASS and WINLIB_ENUM

template<class E>
concept NamedEnumeration = std::is_enum_v<E> && requires {
    TEnumNames<E>::Names;
};

namespace detail {

constexpr size_t CountEnumNames(std::string_view list) {
    size_t count = 1;
    for (const char c : list) count += c == ',';
    return count;
}

constexpr std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

template<size_t N>
constexpr std::array<std::string_view, N> SplitEnumNames(std::string_view list) {
    std::array<std::string_view, N> names{};
    for (size_t i = 0; i < N; ++i) {
        const size_t comma = list.find(',');
        names[i] = TrimBlanks(list.substr(0, comma));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
    return names;
}

// Every name a plain identifier, and no name twice.
template<size_t N>
constexpr bool ArePlainEnumerators(const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i].empty()) return false;
        for (const char c : names[i]) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            if (!letter && !(c >= '0' && c <= '9')) return false;
        }
        for (size_t k = 0; k < i; ++k)
            if (names[k] == names[i]) return false;
    }
    return true;
}

} // namespace detail

#define WINLIB_ENUM_NAMES(Type, ...)                                                                                   \
    template<>                                                                                                         \
    struct TEnumNames<Type> {                                                                                          \
        static constexpr std::string_view TypeName = #Type;                                                            \
        static constexpr auto Names = detail::SplitEnumNames<detail::CountEnumNames(#__VA_ARGS__)>(#__VA_ARGS__);      \
        static_assert(detail::ArePlainEnumerators(Names), #Type ": one plain name per value");                         \
    };
#define WINLIB_ENUM_CLASS(Type, ...)                                                                                   \
    enum class Type : uint8_t { __VA_ARGS__ };                                                                         \
    WINLIB_ENUM_NAMES(Type, __VA_ARGS__)
#define WINLIB_ENUM(Type, ...)                                                                                         \
    enum Type : uint8_t { __VA_ARGS__ };                                                                               \
    WINLIB_ENUM_NAMES(Type, __VA_ARGS__)

// The type information of a named enumeration, made once.
template<NamedEnumeration E>
const TTypeInfo& TypeInfoOf() {
    static const TTypeInfo type = [] {
        std::vector<std::string> names;
        for (const std::string_view name : TEnumNames<E>::Names) names.emplace_back(name);
        return TTypeInfo::Enumeration(std::string(TEnumNames<E>::TypeName), std::move(names));
    }();
    return type;
}

} // namespace kelvory::winlib
