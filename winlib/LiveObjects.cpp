// LiveObjects.cpp — the registry of living objects.
#include "winlib/LiveObjects.h"

#include "winlib/Object.h"

#include <unordered_map>

namespace kelvory::winlib {

namespace {
// Two maps describe the same pairs in opposite directions; Add and Remove change both.
struct TRegistry {
    std::unordered_map<const TObject*, uint64_t> idOf;
    std::unordered_map<uint64_t, TObject*> byId;
};

// Never destroyed, so objects freed during static destruction still find it.
TRegistry& Registry() {
    static TRegistry* registry = new TRegistry;
    return *registry;
}
} // namespace

void TLiveObjects::Add(TObject* object, uint64_t instanceId) {
    TRegistry& r = Registry();
    r.idOf[object] = instanceId;
    r.byId[instanceId] = object;
}

void TLiveObjects::Remove(TObject* object, uint64_t instanceId) {
    TRegistry& r = Registry();
    r.idOf.erase(object);
    r.byId.erase(instanceId);
    // Counts every call, so any Remove changes Removals, which callers compare to see that nothing
    // was freed in between.
    ++m_removals;
}

bool TLiveObjects::IsAlive(const TObject* object) { return object && Registry().idOf.count(object) != 0; }

// A new object at a freed object's address carries a different instance id, so the stored id must
// match as well.
bool TLiveObjects::IsAlive(const TObject* object, uint64_t instanceId) {
    if (!object) return false;
    const auto& idOf = Registry().idOf;
    const auto found = idOf.find(object);
    return found != idOf.end() && found->second == instanceId;
}

TObject* TLiveObjects::Find(uint64_t instanceId) {
    const auto& byId = Registry().byId;
    const auto found = byId.find(instanceId);
    return found == byId.end() ? nullptr : found->second;
}

// Counted from idOf, the map keyed by object.
size_t TLiveObjects::Count() { return Registry().idOf.size(); }

std::optional<std::string> TLiveObjects::Check(const TObject* object, const TClass& expected,
                                               std::optional<uint64_t> instanceId) {
    if (!object) return std::string("Object is nil");
    // Liveness is checked before InheritsFrom, so a freed pointer is never dereferenced; with an
    // instance id, the id-aware test is used.
    if (instanceId ? !IsAlive(object, *instanceId) : !IsAlive(object))
        return std::string("Object has already been freed");
    if (!object->InheritsFrom(expected))
        return "Object of class " + object->ClassName() + " is not a " + expected.ClassName();
    return std::nullopt;
}

} // namespace kelvory::winlib
