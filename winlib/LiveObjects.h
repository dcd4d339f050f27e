// LiveObjects.h — the registry of every living TObject.
// Scripts hold plain references to library objects and may keep them after the object is freed.
// Every TObject enters this registry in its constructor and leaves it in its destructor, so a
// caller can ask, before touching an object, whether it still lives and is of the class it
// expects; a dead or foreign object then becomes an error text instead of a crash.
// The registry belongs to the GUI thread, like every object of the library.
#pragma once

#include "winlib/Forward.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvory::winlib {

class TLiveObjects {
public:
    // True when [object] is a living object. With [instanceId], also that it is the very object
    // the caller saw (not a new object at a reused address).
    static bool IsAlive(const TObject* object);
    static bool IsAlive(const TObject* object, uint64_t instanceId);
    // The living object with that instance id, or null.
    static TObject* Find(uint64_t instanceId);
    static size_t Count();
    // How many objects have left the registry so far: while it stays the same, every object
    // found living before still lives.
    static uint64_t Removals() { return m_removals; }

    // Checks a reference a script is about to use: null when [object] lives (and is the object
    // with [instanceId] when one is given) and inherits from [expected]; otherwise the error text
    // ("Object already freed", "Object of class TPen is not a TFont").
    static std::optional<std::string> Check(const TObject* object, const TClass& expected,
                                            std::optional<uint64_t> instanceId = std::nullopt);

private:
    friend class TObject;
    static void Add(TObject* object, uint64_t instanceId);
    static void Remove(TObject* object, uint64_t instanceId);
    static inline uint64_t m_removals = 0;
};

} // namespace kelvory::winlib
