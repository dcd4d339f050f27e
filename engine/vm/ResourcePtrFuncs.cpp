// ResourcePtrFuncs.cpp — the installed functions record of host objects.
#include "vm/ResourcePtrFuncs.h"

#include <utility>

namespace kelvory::vm {

namespace {
const TResourcePtrFuncs* s_installed = nullptr;
}

const TResourcePtrFuncs* InstalledResourcePtrFuncs() { return s_installed; }

const TResourcePtrFuncs* InstallResourcePtrFuncs(const TResourcePtrFuncs* funcs) {
    return std::exchange(s_installed, funcs);
}

} // namespace kelvory::vm
