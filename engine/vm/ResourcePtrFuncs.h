// ResourcePtrFuncs.h — how host objects cross the native call bridge.
// Script cells of base ResourcePointer hold host objects in a form only the host library knows.
// The bridge asks the installed functions record for the native image of such a value (the
// object pointer), for the address to pass by reference, and to store an object pointer that a
// routine returned. The host library installs the system's record; until one is installed, a
// native routine with an object argument or result is not called.
#pragma once

#include "vm/Forward.h"

#include <string>

namespace kelvory::vm {

class TResourcePtrFuncs {
public:
    virtual ~TResourcePtrFuncs() = default;
    // The native image of the object [cell] holds: exactly pointer-sized bytes (the object
    // pointer). False refuses the value (a freed object, a nil object, a wrong class), and the
    // call fails.
    virtual bool ResourcePtrToStr(TQuorExec& exec, PQoVariant cell, std::string& bytes) const = 0;
    // Pointer-sized bytes holding the address of [cell]'s value field (the routine writes an
    // object pointer there); marks the cell as holding a host object.
    virtual bool VarResourcePtrToStr(TQuorExec& exec, PQoVariant cell, std::string& bytes) const = 0;
    // Stores the object pointer [value] that native code gave back into [result].
    virtual bool ResultToResourcePtr(TQuorExec& exec, void* value, PQoVariant result) const = 0;
    // Procedural values do not cross to native code: the bridge never asks for them, and a host
    // record may leave this as it is.
    virtual bool ProcPtrToStr(TQuorExec& /*exec*/, PQoVariant /*cell*/, std::string& /*bytes*/) const { return false; }
    // True: a routine returns an object as its result; false: through a hidden result pointer.
    bool resultInRegister = true;
};

// The record native functions registered by name are called with; nullptr until a host installs
// one. Library procedures never get it. The record must outlive every call made while installed.
const TResourcePtrFuncs* InstalledResourcePtrFuncs();
// Installs [funcs] (nullptr uninstalls) and returns the record installed before.
const TResourcePtrFuncs* InstallResourcePtrFuncs(const TResourcePtrFuncs* funcs);

} // namespace kelvory::vm
