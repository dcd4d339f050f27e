// ClassRegistry.h — classes found by name.
// The form reader creates components by the class names a file holds, the designer's palette
// and the runtime register the classes they offer. Lookup is case-insensitive. Global() is the
// process-wide registry; a reader may be given another one.
#pragma once

#include "winlib/Forward.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvory::winlib {

class TClassRegistry {
public:
    static TClassRegistry& Global();

    // Registers [cls] under its class name; registering a class again is harmless, and a
    // different class of the same name replaces the earlier one.
    void Register(const TClass& cls);
    void Unregister(const TClass& cls);
    // The class of that name, or null.
    const TClass* Find(std::string_view name) const;
    // The class of that name; raises EClassNotFound ("Class TFoo not found") when there is none.
    const TClass& Get(std::string_view name) const;
    std::vector<const TClass*> Classes() const;

private:
    std::unordered_map<std::string, const TClass*> m_byName; // key: upper-case name
};

// Registers a class in the global registry: RegisterClass(TButton::StaticClass()).
void RegisterClass(const TClass& cls);
const TClass* FindClass(std::string_view name);

} // namespace kelvory::winlib
