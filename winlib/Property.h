// Property.h — published property tables.
// Each class publishes a table of TPropInfo rows (see ClassDefinition.h); TClass::Properties()
// gives the inherited rows first, then the class's own in declaration order. The form reader and
// writer, the object inspector and the scripts' published-property route all read these rows, so
// a property is declared once, as data:
//
//     m.Add(Prop("Caption", &TButton::GetCaption, &TButton::SetCaption));
//     m.Add(Prop("Default", &TButton::GetDefault, &TButton::SetDefault).Default(0));
//     m.Add(Prop("Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone));
//
// Prop() works the kind out from the getter's C++ type (bool, integers of 8/16/32 bits, int64,
// char, float/double/long double, std::string, T* for a TObject class, TEvent<...>, and an
// enumeration declared with WINLIB_ENUM_CLASS, whose names come with it, see TypeInfo.h); sets and
// integer types with identifiers pass their TTypeInfo explicitly, and a named enumeration never
// does, so a row cannot name another enumeration's table. A missing setter makes
// the property read-only. NOTE: once a class's table is in use, its order and defaults are part
// of the form file format: change them only deliberately.
#pragma once

#include "winlib/Event.h"
#include "winlib/Exception.h"
#include "winlib/Object.h"
#include "winlib/TypeInfo.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace winlib {

// A property value of any kind: ordinal (also sets, chars, enums, Int64), float, string, object,
// method.
using TPropValue = std::variant<std::monostate, int64_t, long double, std::string, TObject*, TMethod>;

struct TPropInfo {
    std::string Name;
    const TTypeInfo* Type = nullptr;
    const TClass* Declaring = nullptr; // set when the class's table is built
    int Index = -1; // position in the declaring class's full table
    std::optional<int64_t> DefaultValue; // declared default of an ordinal or set property

    // Accessors of the property's value category; a missing setter means read-only.
    std::function<int64_t(const TObject&)> GetOrdinal;
    std::function<void(TObject&, int64_t)> SetOrdinal;
    std::function<long double(const TObject&)> GetFloat;
    std::function<void(TObject&, long double)> SetFloat;
    std::function<std::string(const TObject&)> GetString;
    std::function<void(TObject&, const std::string&)> SetString;
    std::function<TObject*(const TObject&)> GetObject;
    std::function<void(TObject&, TObject*)> SetObject; // raises EConvertError for a foreign class
    std::function<TMethod(const TObject&)> GetMethod;
    std::function<void(TObject&, const TMethod&)> SetMethod;

    bool StoredConstant = true;
    std::function<bool(const TObject&)> StoredFunction;

    // ---- Declaration helpers (used on the row while building a table).
    TPropInfo& Default(int64_t value) {
        DefaultValue = value;
        return *this;
    }
    TPropInfo& Stored(bool stored) {
        StoredConstant = stored;
        StoredFunction = nullptr;
        return *this;
    }
    template<class C>
    TPropInfo& Stored(bool (C::*isStored)() const) {
        StoredFunction = [isStored](const TObject& o) { return (static_cast<const C&>(o).*isStored)(); };
        return *this;
    }

    // ---- Questions.
    TTypeKind Kind() const { return Type->Kind(); }
    bool IsReadable() const { return GetOrdinal || GetFloat || GetString || GetObject || GetMethod; }
    bool IsWritable() const { return SetOrdinal || SetFloat || SetString || SetObject || SetMethod; }
    bool IsStored(const TObject& object) const { return StoredFunction ? StoredFunction(object) : StoredConstant; }

    // ---- Generic access; a value of the wrong category raises EConvertError.
    TPropValue GetValue(const TObject& object) const;
    void SetValue(TObject& object, const TPropValue& value) const;
};

// ---- The kind a C++ value type maps to.
namespace detail {
template<class T>
struct IsObjectPointer : std::false_type {};
template<class T>
struct IsObjectPointer<T*> : std::is_base_of<TObject, T> {};

template<class V>
const TTypeInfo& DefaultTypeOf() {
    if constexpr (std::is_same_v<V, bool>)
        return BooleanType();
    else if constexpr (std::is_same_v<V, char>)
        return CharType();
    else if constexpr (std::is_same_v<V, int8_t>)
        return ShortIntType();
    else if constexpr (std::is_same_v<V, uint8_t>)
        return ByteType();
    else if constexpr (std::is_same_v<V, int16_t>)
        return SmallIntType();
    else if constexpr (std::is_same_v<V, uint16_t>)
        return WordType();
    else if constexpr (std::is_same_v<V, int32_t>)
        return IntegerType();
    else if constexpr (std::is_same_v<V, uint32_t>)
        return CardinalType();
    else if constexpr (std::is_same_v<V, int64_t>)
        return Int64Type();
    else if constexpr (std::is_same_v<V, float>)
        return SingleType();
    else if constexpr (std::is_same_v<V, double>)
        return DoubleType();
    else if constexpr (std::is_same_v<V, long double>)
        return ExtendedType();
    else if constexpr (std::is_same_v<V, std::string>)
        return StringType();
    else if constexpr (NamedEnumeration<V>)
        return TypeInfoOf<V>();
    else if constexpr (IsObjectPointer<V>::value)
        return std::remove_pointer_t<V>::StaticClass().TypeInfo();
    else if constexpr (IsEvent<V>::value) {
        static const TTypeInfo type = TTypeInfo::Method("TMethod", typeid(typename V::Signature));
        return type;
    } else
        static_assert(sizeof(V) == 0, "this C++ type needs an explicit TTypeInfo");
}

template<class V>
V OrdinalFrom(int64_t value) {
    if constexpr (std::is_same_v<V, bool>)
        return value != 0;
    else if constexpr (std::is_same_v<V, char>)
        return static_cast<char>(static_cast<unsigned char>(value));
    else
        return static_cast<V>(value);
}

// Whether [value] can be stored in a V without becoming another value. A 32-bit property also
// takes the unsigned reading of its bits (a colour given as $80000005).
template<class V>
bool OrdinalFits(int64_t value) {
    if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, char> || std::is_enum_v<V> || sizeof(V) >= 8)
        return true;
    else if constexpr (sizeof(V) == 4)
        return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<uint32_t>::max();
    else
        return value >= std::numeric_limits<V>::min() && value <= std::numeric_limits<V>::max();
}

// Raises the error of a value outside its property's range.
[[noreturn]] void OrdinalOutOfRange(const std::string& property, int64_t value, int64_t min, int64_t max);

template<class V>
int64_t OrdinalOf(V value) {
    if constexpr (std::is_same_v<V, char>)
        return static_cast<unsigned char>(value);
    else if constexpr (std::is_enum_v<V>)
        return static_cast<int64_t>(static_cast<std::underlying_type_t<V>>(value));
    else
        return static_cast<int64_t>(value);
}

// Narrows an Extended to a float type without undefined behaviour: out of range gives infinity.
template<class V>
V FloatFrom(long double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<long double>(std::numeric_limits<V>::max()))
        return value > 0 ? std::numeric_limits<V>::infinity() : -std::numeric_limits<V>::infinity();
    return static_cast<V>(value);
}

template<class C, class V, class G, class S>
TPropInfo MakeProp(std::string name, const TTypeInfo& type, G get, S set, bool hasSetter) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Type = &type;
    const auto self = [](const TObject& o) -> const C& { return static_cast<const C&>(o); };
    const auto selfMutable = [](TObject& o) -> C& { return static_cast<C&>(o); };
    if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        p.GetOrdinal = [get, self](const TObject& o) { return OrdinalOf<V>(get(self(o))); };
        if (hasSetter)
            p.SetOrdinal = [set, selfMutable, name = p.Name](TObject& o, int64_t v) {
                if (!OrdinalFits<V>(v)) {
                    if constexpr (std::is_integral_v<V> && sizeof(V) < 8)
                        OrdinalOutOfRange(name, v, std::numeric_limits<V>::min(),
                                          sizeof(V) == 4 ? int64_t{std::numeric_limits<uint32_t>::max()}
                                                         : int64_t{std::numeric_limits<V>::max()});
                }
                set(selfMutable(o), OrdinalFrom<V>(v));
            };
    } else if constexpr (std::is_floating_point_v<V>) {
        p.GetFloat = [get, self](const TObject& o) { return static_cast<long double>(get(self(o))); };
        if (hasSetter)
            p.SetFloat = [set, selfMutable](TObject& o, long double v) { set(selfMutable(o), FloatFrom<V>(v)); };
    } else if constexpr (std::is_same_v<V, std::string>) {
        p.GetString = [get, self](const TObject& o) { return std::string(get(self(o))); };
        if (hasSetter) p.SetString = [set, selfMutable](TObject& o, const std::string& v) { set(selfMutable(o), v); };
    } else if constexpr (IsObjectPointer<V>::value) {
        using T = std::remove_pointer_t<V>;
        p.GetObject = [get, self](const TObject& o) -> TObject* { return get(self(o)); };
        if (hasSetter)
            p.SetObject = [set, selfMutable, &type](TObject& o, TObject* v) {
                if (v && !v->InheritsFrom(T::StaticClass()))
                    throw EConvertError("Cannot assign a " + v->ClassName() + " to a " + type.Name());
                set(selfMutable(o), static_cast<T*>(v));
            };
    } else if constexpr (IsEvent<V>::value) {
        p.GetMethod = [get, self](const TObject& o) { return TMethod(get(self(o)).Method()); };
        if (hasSetter) p.SetMethod = [set, selfMutable](TObject& o, const TMethod& m) { set(selfMutable(o), V(m)); };
    } else {
        static_assert(sizeof(V) == 0, "unsupported property value type");
    }
    return p;
}

template<class C, class G>
auto Getter(G get) {
    if constexpr (std::is_member_function_pointer_v<G>)
        return [get](const C& c) -> decltype(auto) { return (c.*get)(); };
    else if constexpr (std::is_member_object_pointer_v<G>)
        return [get](const C& c) -> decltype(auto) { return (c.*get); };
    else
        return get;
}
template<class C, class V, class S>
auto Setter(S set) {
    if constexpr (std::is_member_function_pointer_v<S>)
        return [set](C& c, V v) { (c.*set)(std::move(v)); };
    else if constexpr (std::is_member_object_pointer_v<S>)
        return [set](C& c, V v) { (c.*set) = std::move(v); };
    else
        return set;
}
} // namespace detail

// Property with getter and setter member functions (they may come from different classes of
// one chain; the more derived one is the class the property belongs to).
template<class CG, class G, class CS, class S>
TPropInfo Prop(std::string name, G (CG::*get)() const, void (CS::*set)(S)) {
    using C = std::conditional_t<std::is_base_of_v<CS, CG>, CG, CS>;
    using V = std::remove_cvref_t<G>;
    return detail::MakeProp<C, V>(std::move(name), detail::DefaultTypeOf<V>(), detail::Getter<C>(get),
                                  detail::Setter<C, V>(set), set != nullptr);
}
template<class CG, class G, class CS, class S>
TPropInfo Prop(std::string name, G (CG::*get)() const, void (CS::*set)(S), const TTypeInfo& type) {
    using C = std::conditional_t<std::is_base_of_v<CS, CG>, CG, CS>;
    using V = std::remove_cvref_t<G>;
    static_assert(!NamedEnumeration<V>, "a named enumeration's property takes its names from its type");
    return detail::MakeProp<C, V>(std::move(name), type, detail::Getter<C>(get), detail::Setter<C, V>(set),
                                  set != nullptr);
}
// Read-only property.
template<class C, class G>
TPropInfo Prop(std::string name, G (C::*get)() const) {
    using V = std::remove_cvref_t<G>;
    return detail::MakeProp<C, V>(
        std::move(name), detail::DefaultTypeOf<V>(), detail::Getter<C>(get), [](C&, V) {}, false);
}
template<class C, class G>
TPropInfo Prop(std::string name, G (C::*get)() const, const TTypeInfo& type) {
    using V = std::remove_cvref_t<G>;
    static_assert(!NamedEnumeration<V>, "a named enumeration's property takes its names from its type");
    return detail::MakeProp<C, V>(
        std::move(name), type, detail::Getter<C>(get), [](C&, V) {}, false);
}
// Property over a data member, read and written directly.
template<class C, class V>
TPropInfo Prop(std::string name, V C::*field) {
    return detail::MakeProp<C, V>(std::move(name), detail::DefaultTypeOf<V>(), detail::Getter<C>(field),
                                  detail::Setter<C, V>(field), true);
}
template<class C, class V>
TPropInfo Prop(std::string name, V C::*field, const TTypeInfo& type) {
    static_assert(!NamedEnumeration<V>, "a named enumeration's property takes its names from its type");
    return detail::MakeProp<C, V>(std::move(name), type, detail::Getter<C>(field), detail::Setter<C, V>(field), true);
}
// Property over callables: [get] (const C&) -> V, [set] (C&, V); pass nullptr for no setter.
template<class C, class V, class G, class S>
TPropInfo PropFn(std::string name, G get, S set, const TTypeInfo& type) {
    if constexpr (std::is_null_pointer_v<S>)
        return detail::MakeProp<C, V>(
            std::move(name), type, get, [](C&, V) {}, false);
    else
        return detail::MakeProp<C, V>(std::move(name), type, get, set, true);
}

// What a class publishes, collected by its publish function (see ClassDefinition.h).
class TClassMembers {
public:
    void Add(TPropInfo property) { Properties.push_back(std::move(property)); }
    void AddMethod(TPublishedMethod method) { Methods.push_back(std::move(method)); }
    // Publishes the constructor T(Args...) for TClass::CreateWith<Args...>.
    template<class T, class... Args>
    void AddConstructor() {
        TObject* (*make)(Args...) = [](Args... args) -> TObject* { return new T(args...); };
        Constructors.emplace_back(std::type_index(typeid(TObject * (*)(Args...))), std::any(make));
    }

    std::vector<TPropInfo> Properties;
    std::vector<TPublishedMethod> Methods;
    std::vector<std::pair<std::type_index, std::any>> Constructors;
};

} // namespace winlib
