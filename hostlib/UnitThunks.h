// UnitThunks.h — thunk shapes the import units share beyond Thunks.h: constructors that build
// the class named in the call with a constructor the class publishes, objects a holder owns
// (handed out protected, so a script cannot free them), and the nil check of object arguments
// that the library takes by reference.
#pragma once

#include "hostlib/HostLib.h"
#include "hostlib/Thunks.h"

#include "winlib/ClassesErrors.h"
#include "winlib/Exception.h"

#include <string>
#include <tuple>
#include <utility>

namespace kelvory::hostlib {

// An object argument the library member takes by reference; nil is a run-time error.
template<class T>
T& NotNil(T* object) {
    if (!object) throw winlib::Exception("Object is nil");
    return *object;
}

namespace thunk {
template<class... A, size_t... I>
bool ConstructNamed(vm::TQuorCallFrame& frame, std::index_sequence<I...>) {
    if (!frame.named || frame.args.size() != sizeof...(A)) return false;
    std::tuple<Storage<A>...> values;
    if (!(Read(frame.args[I], std::get<I>(values)) && ...)) return false;
    winlib::TObject* object = WinClassOf(*frame.named).template CreateWith<A...>(std::get<I>(values)...);
    if (!object) return false;
    return Store(frame.result, object);
}
} // namespace thunk

// A constructor (A...) of the class named in the call, as the class publishes it.
template<class... A>
vm::TQuorThunk ConstructWith() {
    return
        [](vm::TQuorCallFrame& frame) { return thunk::ConstructNamed<A...>(frame, std::index_sequence_for<A...>{}); };
}

// A getter of an object the holder owns: the object is handed out protected from FREE.
template<auto M>
vm::TQuorThunk OwnedReader() {
    return [](vm::TQuorCallFrame& frame) {
        if (!frame.result || !frame.args.empty()) return false;
        using C = typename thunk::Signature<decltype(M)>::Class;
        auto* object = (thunk::Self<C>(frame).*M)();
        ProtectHostObject(object);
        return thunk::Store(frame.result, object);
    };
}

// A text buffer the member fills: [count] bytes must fit into the script's string.
inline void CheckBufferSize(const std::string& buffer, int64_t count) {
    if (count > static_cast<int64_t>(buffer.size())) throw winlib::EBufferError::TooSmall();
}

} // namespace kelvory::hostlib
