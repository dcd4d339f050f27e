// Thunks.h — typed C++ thunks for the run-time halves of the host library's units.
// A thunk reads its arguments from script cells by the C++ parameter types, calls the member and
// stores the result at the width of the result cell:
//
//     cls.RegisterMethod(Method<&TComponent::FindComponent>(), "FINDCOMPONENT");
//     cls.RegisterPropertyHelper(Reader<&TComponent::GetComponentCount>(), nullptr, "COMPONENTCOUNT");
//     cls.RegisterPropertyHelper(Reader<&TComponent::GetTag>(), Writer<&TComponent::SetTag>(), "TAG");
//     cls.RegisterMethod(Call<TComponent>([](TComponent& c, int32_t n) { ... }), "NAME");
//
// Values: integers, Boolean, Char and enumerations are stored truncated to the cell's width;
// strings are the engine's UTF-8 bytes; an object argument is checked against the live-object
// registry and its parameter's class (a freed or foreign object throws the check's text, which
// becomes the run-time error). A non-const reference parameter is written back to its cell.
// A thunk answers false when a cell cannot take or give the value: the call then fails.
#pragma once

#include "hostlib/HostLib.h"
#include "vm/ClassRuntime.h"

#include "common/EngineText.h"
#include "winlib/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kelvory::hostlib {

namespace thunk {

template<class T>
struct IsObjectPointer : std::false_type {};
template<class T>
struct IsObjectPointer<T*> : std::is_base_of<winlib::TObject, T> {};

// What an argument is held in while the call runs: strings by value, the rest decayed.
template<class A>
using Storage =
    std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, std::string_view>, std::string, std::remove_cvref_t<A>>;

bool IsOrdinalBase(TBaseType base);
bool IsRealBase(TBaseType base);
// The cell's ordinal (sign-extended for the signed bases); false for a cell that holds none.
bool ReadOrdinal(vm::PQoVariant cell, int64_t& value);
// Stores at the cell's own width, truncating; false for a cell that holds no ordinal.
bool StoreOrdinal(vm::PQoVariant cell, int64_t value);
bool ReadReal(vm::PQoVariant cell, long double& value);
bool StoreReal(vm::PQoVariant cell, long double value);
bool ReadText(vm::PQoVariant cell, std::string& value);
bool StoreText(vm::PQoVariant cell, std::string_view value);
bool StoreObject(vm::PQoVariant cell, winlib::TObject* object);
// Null for an empty cell; throws for a freed or foreign object; false for a cell that holds no
// host object reference at all.
bool ReadObject(vm::PQoVariant cell, const winlib::TClass& expected, winlib::TObject*& object);

template<class T>
bool Read(vm::PQoVariant cell, T& out) {
    if (!cell) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        return ReadText(cell, out);
    } else if constexpr (IsObjectPointer<T>::value) {
        winlib::TObject* object = nullptr;
        if (!ReadObject(cell, std::remove_pointer_t<T>::StaticClass(), object)) return false;
        out = static_cast<T>(object);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        long double value = 0;
        if (!thunk::ReadReal(cell, value)) return false;
        out = T(value);
        return true;
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        int64_t value = 0;
        if (!ReadOrdinal(cell, value)) return false;
        if constexpr (std::is_same_v<T, bool>)
            out = value != 0;
        else
            out = T(value);
        return true;
    } else {
        static_assert(sizeof(T) == 0, "no cell conversion for this parameter type");
    }
}

template<class T>
bool Store(vm::PQoVariant cell, const T& value) {
    if (!cell) return false;
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        return StoreText(cell, value);
    } else if constexpr (IsObjectPointer<T>::value) {
        return StoreObject(cell, value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return thunk::StoreReal(cell, static_cast<long double>(value));
    } else if constexpr (std::is_same_v<T, char>) {
        return StoreOrdinal(cell, uint8_t(value));
    } else if constexpr (std::is_enum_v<T>) {
        return StoreOrdinal(cell, int64_t(std::underlying_type_t<T>(value)));
    } else if constexpr (std::is_integral_v<T>) {
        return StoreOrdinal(cell, int64_t(value));
    } else {
        static_assert(sizeof(T) == 0, "no cell conversion for this result type");
    }
}

template<class A>
constexpr bool IsWrittenBack = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template<class A, class T>
bool WriteBack(vm::PQoVariant cell, const T& value) {
    if constexpr (IsWrittenBack<A>)
        return Store(cell, value);
    else
        return true;
}

template<class C>
C& Self(const vm::TQuorCallFrame& frame) {
    return *static_cast<C*>(static_cast<winlib::TObject*>(frame.self));
}

// Calls [call](self, args...) with the frame's arguments (the first [Offset] skipped) and stores
// the result into the frame's result cell.
template<class C, class R, class... A, class F, size_t... I>
bool Invoke(vm::TQuorCallFrame& frame, const vm::TQuorCallArgs& cells, F& call, std::index_sequence<I...>) {
    if (cells.size() != sizeof...(A)) return false;
    std::tuple<Storage<A>...> values;
    if (!(Read(cells[I], std::get<I>(values)) && ...)) return false;
    bool ok = true;
    if constexpr (std::is_void_v<R>) {
        call(Self<C>(frame), std::get<I>(values)...);
    } else {
        const R result = call(Self<C>(frame), std::get<I>(values)...);
        if (frame.result) ok = Store(frame.result, result);
    }
    ((ok = WriteBack<A>(cells[I], std::get<I>(values)) && ok), ...);
    return ok;
}

template<class F>
struct Signature;
template<class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};
template<class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template<class C, class R, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template<class C, class R, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

template<class F>
struct FieldSignature;
template<class C, class E>
struct FieldSignature<E C::*> {
    using Class = C;
    using Event = E;
};

// A lambda's call operator taking (C& self, A... args).
template<class F>
struct LambdaSignature;
template<class L, class R, class C, class... A>
struct LambdaSignature<R (L::*)(C&, A...) const> {
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
};

template<class C, class R, class Args>
struct Binder;
template<class C, class R, class... A>
struct Binder<C, R, std::tuple<A...>> {
    template<class F>
    static vm::TQuorThunk Make(F call) {
        return [call](vm::TQuorCallFrame& frame) mutable {
            return Invoke<C, R, A...>(frame, frame.args, call, std::index_sequence_for<A...>{});
        };
    }
    // A write helper: the indexes are the frame's arguments, the value its last parameter.
    template<class F>
    static vm::TQuorThunk MakeWriter(F call) {
        return [call](vm::TQuorCallFrame& frame) mutable {
            vm::TQuorCallArgs cells = frame.args;
            cells.push_back(frame.result);
            vm::TQuorCallFrame noResult(frame.exec);
            noResult.self = frame.self;
            return Invoke<C, R, A...>(noResult, cells, call, std::index_sequence_for<A...>{});
        };
    }
};

template<auto M>
auto MemberCall() {
    return
        [](auto& self, auto&&... args) -> decltype(auto) { return (self.*M)(std::forward<decltype(args)>(args)...); };
}

template<auto M>
using MemberBinder = Binder<typename Signature<decltype(M)>::Class, typename Signature<decltype(M)>::Result,
                            typename Signature<decltype(M)>::Args>;

} // namespace thunk

// A member function as a method (static or virtual: a virtual member dispatches on the object).
template<auto M>
vm::TQuorThunk Method() {
    return thunk::MemberBinder<M>::Make(thunk::MemberCall<M>());
}

// A getter (with any index parameters) as a property read helper.
template<auto M>
vm::TQuorThunk Reader() {
    return Method<M>();
}

// A setter ([indexes...,] value) as a property write helper.
template<auto M>
vm::TQuorThunk Writer() {
    return thunk::MemberBinder<M>::MakeWriter(thunk::MemberCall<M>());
}

// An event field (TEvent<...> C::*) as the read and write helpers of an event property: a read
// gives the script procedure behind the handler (0 for none or a host's own handler), a write
// of a procedure number sets the script handler (0 clears it).
template<auto F>
vm::TQuorThunk EventReader() {
    return [](vm::TQuorCallFrame& frame) {
        if (!frame.result || !frame.args.empty()) return false;
        const auto& self = thunk::Self<typename thunk::FieldSignature<decltype(F)>::Class>(frame);
        frame.result->u32 = getMethodNo(frame.exec, (self.*F).Method());
        return true;
    };
}
template<auto F>
vm::TQuorThunk EventWriter() {
    return [](vm::TQuorCallFrame& frame) {
        if (!frame.result || !frame.args.empty()) return false;
        using S = thunk::FieldSignature<decltype(F)>;
        auto& self = thunk::Self<typename S::Class>(frame);
        self.*F = typename S::Event(MkMethod(frame.exec, frame.result->u32));
        return true;
    };
}

// A lambda (C& self, args...) as a method or read helper.
template<class F>
vm::TQuorThunk Call(F lambda) {
    using S = thunk::LambdaSignature<decltype(&F::operator())>;
    return thunk::Binder<typename S::Class, typename S::Result, typename S::Args>::Make(std::move(lambda));
}

// A lambda (C& self, [indexes...,] value) as a write helper.
template<class F>
vm::TQuorThunk CallWriter(F lambda) {
    using S = thunk::LambdaSignature<decltype(&F::operator())>;
    return thunk::Binder<typename S::Class, typename S::Result, typename S::Args>::MakeWriter(std::move(lambda));
}

} // namespace kelvory::hostlib
