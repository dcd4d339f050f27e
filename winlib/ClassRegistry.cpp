// ClassRegistry.cpp — classes found by name.
#include "winlib/ClassRegistry.h"

#include "winlib/Exception.h"
#include "winlib/Object.h"

namespace kelvory::winlib {

// The function-local static is built on the first call and shared by RegisterClass and FindClass;
// C++ makes that first initialisation thread-safe.
TClassRegistry& TClassRegistry::Global() {
    static TClassRegistry registry;
    return registry;
}

// Keying by the upper-case name makes "tbutton" and "TButton" one entry; the assignment overwrites
// any earlier class stored under that name.
void TClassRegistry::Register(const TClass& cls) { m_byName[UpperCase(cls.ClassName())] = &cls; }

void TClassRegistry::Unregister(const TClass& cls) {
    const auto found = m_byName.find(UpperCase(cls.ClassName()));
    // The entry is erased only while it still points at this class, so unregistering a class that
    // a same-named class replaced leaves the newer one registered.
    if (found != m_byName.end() && found->second == &cls) m_byName.erase(found);
}

const TClass* TClassRegistry::Find(std::string_view name) const {
    const auto found = m_byName.find(UpperCase(name));
    return found == m_byName.end() ? nullptr : found->second;
}

const TClass& TClassRegistry::Get(std::string_view name) const {
    if (const TClass* cls = Find(name)) return *cls;
    // The message keeps the name as the caller spelled it, not the upper-case key.
    throw EClassNotFound("Class " + std::string(name) + " not found");
}

// The order follows the unordered map's iteration, so it is unspecified.
std::vector<const TClass*> TClassRegistry::Classes() const {
    std::vector<const TClass*> result;
    result.reserve(m_byName.size());
    for (const auto& entry : m_byName) result.push_back(entry.second);
    return result;
}

void RegisterClass(const TClass& cls) { TClassRegistry::Global().Register(cls); }
const TClass* FindClass(std::string_view name) { return TClassRegistry::Global().Find(name); }

} // namespace kelvory::winlib
