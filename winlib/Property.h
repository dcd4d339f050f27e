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
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace kelvory::winlib {

// A property value of any kind: ordinal (also sets, chars, enums, Int64), float, string, object,
// method.
using TPropValue = std::variant<std::monostate, int64_t, long double, std::string, TObject*, TMethod>;

// The value category of a property's accessors, from the C++ type of its getter.
enum class TPropCategory : uint8_t { None, Ordinal, Float, String, Object, Method };

struct TPropInfo;

namespace detail {
// Room for a getter, setter or stored test kept in its row: a member pointer, or a small callable
// that is trivially copyable (a lambda holding a member pointer).
struct TPropSlot {
    alignas(8) unsigned char Bytes[16];
};

// The accessors of one combination of class, value type, getter and setter: one static table
// shared by every row built from it, so a row holds a pointer and its slots instead of a set of
// function objects. Only the category's own pair is set; a null setter means read-only.
struct TPropOps {
    TPropCategory Category = TPropCategory::None;
    bool Writable = false;
    int64_t (*GetOrdinal)(const TPropInfo&, const TObject&) = nullptr;
    void (*SetOrdinal)(const TPropInfo&, TObject&, int64_t) = nullptr;
    long double (*GetFloat)(const TPropInfo&, const TObject&) = nullptr;
    void (*SetFloat)(const TPropInfo&, TObject&, long double) = nullptr;
    std::string (*GetString)(const TPropInfo&, const TObject&) = nullptr;
    void (*SetString)(const TPropInfo&, TObject&, const std::string&) = nullptr;
    TObject* (*GetObject)(const TPropInfo&, const TObject&) = nullptr;
    void (*SetObject)(const TPropInfo&, TObject&, TObject*) = nullptr;
    TMethod (*GetMethod)(const TPropInfo&, const TObject&) = nullptr;
    void (*SetMethod)(const TPropInfo&, TObject&, const TMethod&) = nullptr;
};

template<class F>
void PutInSlot(TPropSlot& slot, const F& f) {
    static_assert(sizeof(F) <= sizeof(slot.Bytes) && alignof(F) <= alignof(TPropSlot),
                  "a property accessor must fit its slot: pass a member pointer or a small lambda");
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a property accessor is copied with its row: it may hold only plain values");
    ::new (static_cast<void*>(slot.Bytes)) F(f);
}
template<class F>
const F& InSlot(const TPropSlot& slot) {
    return *std::launder(reinterpret_cast<const F*>(slot.Bytes));
}
} // namespace detail

struct TPropInfo {
    std::string Name;
    const TTypeInfo* Type = nullptr;
    const TClass* Declaring = nullptr; // set when the class's table is built
    int Index = -1; // position in the declaring class's full table
    bool StoredConstant = true;
    std::optional<int64_t> DefaultValue; // declared default of an ordinal or set property

    // The accessors (see TPropOps) and what they read: filled by Prop().
    const detail::TPropOps* Ops = nullptr;
    detail::TPropSlot GetterData{}, SetterData{};
    bool (*StoredTest)(const TPropInfo&, const TObject&) = nullptr;
    detail::TPropSlot StoredData{};

    // ---- Declaration helpers (used on the row while building a table).
    TPropInfo& Default(int64_t value) {
        DefaultValue = value;
        return *this;
    }
    TPropInfo& Stored(bool stored) {
        StoredConstant = stored;
        StoredTest = nullptr;
        return *this;
    }
    template<class C>
    TPropInfo& Stored(bool (C::*isStored)() const) {
        detail::PutInSlot(StoredData, isStored);
        StoredTest = [](const TPropInfo& p, const TObject& o) {
            return (static_cast<const C&>(o).*detail::InSlot<bool (C::*)() const>(p.StoredData))();
        };
        return *this;
    }

    // ---- Questions.
    TTypeKind Kind() const { return Type->Kind(); }
    TPropCategory Category() const { return Ops ? Ops->Category : TPropCategory::None; }
    bool IsReadable() const { return Ops != nullptr; }
    bool IsWritable() const { return Ops && Ops->Writable; }
    // Whether the value can be read (or written) as [category].
    bool CanGet(TPropCategory category) const { return category != TPropCategory::None && Category() == category; }
    bool CanSet(TPropCategory category) const { return CanGet(category) && IsWritable(); }
    bool IsStored(const TObject& object) const { return StoredTest ? StoredTest(*this, object) : StoredConstant; }

    // ---- Access by category. A getter or setter of another category raises EConvertError; a
    // setter of a read-only property raises EInvalidOperation. SetObject raises EConvertError for
    // an object of a foreign class.
    int64_t GetOrdinal(const TObject& object) const;
    void SetOrdinal(TObject& object, int64_t value) const;
    long double GetFloat(const TObject& object) const;
    void SetFloat(TObject& object, long double value) const;
    std::string GetString(const TObject& object) const;
    void SetString(TObject& object, const std::string& value) const;
    TObject* GetObject(const TObject& object) const;
    void SetObject(TObject& object, TObject* value) const;
    TMethod GetMethod(const TObject& object) const;
    void SetMethod(TObject& object, const TMethod& value) const;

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

// The accessors of a row built from getter G and setter S of class C with value type V.
template<class C, class V, class G, class S>
struct TPropThunks {
    static const C& Self(const TObject& o) { return static_cast<const C&>(o); }
    static C& Self(TObject& o) { return static_cast<C&>(o); }
    static const G& Get(const TPropInfo& p) { return InSlot<G>(p.GetterData); }
    static const S& Set(const TPropInfo& p) { return InSlot<S>(p.SetterData); }

    static constexpr TPropOps MakeOps(bool writable) {
        TPropOps ops;
        ops.Writable = writable;
        if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            ops.Category = TPropCategory::Ordinal;
            ops.GetOrdinal = [](const TPropInfo& p, const TObject& o) { return OrdinalOf<V>(Get(p)(Self(o))); };
            if (writable)
                ops.SetOrdinal = [](const TPropInfo& p, TObject& o, int64_t v) {
                    if (!OrdinalFits<V>(v)) {
                        if constexpr (std::is_integral_v<V> && sizeof(V) < 8)
                            OrdinalOutOfRange(p.Name, v, std::numeric_limits<V>::min(),
                                              sizeof(V) == 4 ? int64_t{std::numeric_limits<uint32_t>::max()}
                                                             : int64_t{std::numeric_limits<V>::max()});
                    }
                    Set(p)(Self(o), OrdinalFrom<V>(v));
                };
        } else if constexpr (std::is_floating_point_v<V>) {
            ops.Category = TPropCategory::Float;
            ops.GetFloat = [](const TPropInfo& p, const TObject& o) {
                return static_cast<long double>(Get(p)(Self(o)));
            };
            if (writable)
                ops.SetFloat = [](const TPropInfo& p, TObject& o, long double v) { Set(p)(Self(o), FloatFrom<V>(v)); };
        } else if constexpr (std::is_same_v<V, std::string>) {
            ops.Category = TPropCategory::String;
            ops.GetString = [](const TPropInfo& p, const TObject& o) { return std::string(Get(p)(Self(o))); };
            if (writable)
                ops.SetString = [](const TPropInfo& p, TObject& o, const std::string& v) { Set(p)(Self(o), v); };
        } else if constexpr (IsObjectPointer<V>::value) {
            using T = std::remove_pointer_t<V>;
            ops.Category = TPropCategory::Object;
            ops.GetObject = [](const TPropInfo& p, const TObject& o) -> TObject* { return Get(p)(Self(o)); };
            if (writable)
                ops.SetObject = [](const TPropInfo& p, TObject& o, TObject* v) {
                    if (v && !v->InheritsFrom(T::StaticClass()))
                        throw EConvertError("Cannot assign a " + v->ClassName() + " to a " + p.Type->Name());
                    Set(p)(Self(o), static_cast<T*>(v));
                };
        } else if constexpr (IsEvent<V>::value) {
            ops.Category = TPropCategory::Method;
            ops.GetMethod = [](const TPropInfo& p, const TObject& o) { return TMethod(Get(p)(Self(o)).Method()); };
            if (writable)
                ops.SetMethod = [](const TPropInfo& p, TObject& o, const TMethod& m) { Set(p)(Self(o), V(m)); };
        } else {
            static_assert(sizeof(V) == 0, "unsupported property value type");
        }
        return ops;
    }
};
template<class C, class V, class G, class S>
inline constexpr TPropOps ReadWriteOps = TPropThunks<C, V, G, S>::MakeOps(true);
template<class C, class V, class G, class S>
inline constexpr TPropOps ReadOnlyOps = TPropThunks<C, V, G, S>::MakeOps(false);

template<class C, class V, class G, class S>
TPropInfo MakeProp(std::string name, const TTypeInfo& type, G get, S set, bool hasSetter) {
    TPropInfo p;
    p.Name = std::move(name);
    p.Type = &type;
    p.Ops = hasSetter ? &ReadWriteOps<C, V, G, S> : &ReadOnlyOps<C, V, G, S>;
    PutInSlot(p.GetterData, get);
    if (hasSetter) PutInSlot(p.SetterData, set);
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

} // namespace kelvory::winlib
