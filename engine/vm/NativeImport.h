// NativeImport.h — binding native host functions and library functions to loaded programs.
// A host registers its routines by name with RegisterNatikFunctionR (the compile half declares
// them with RegisterNatikFunctionC); a program's external procedure of that name is bound to
// NativeProc at load time. RegisterDLLRuntime installs the "dll" special import: an external
// procedure whose import string begins with "dll:" gets its library loaded (once per executor and
// library name) and its function looked up at load time, and is bound to DllProc. Both handlers
// read the call flags of the import string to find the result cell and the VAR parameters on the
// stack and call the routine through the native call bridge.
//
// Libraries are loaded by the name the script wrote: as written, then with ".so" appended, then
// as "lib" + name + ".so" (a name containing "/" is a path, taken relative to the working folder,
// and only the first two forms are tried). A script may load any library the user could: that is
// the feature. Each library stays loaded until the executor is cleared or destroyed.
#pragma once

#include "vm/Exec.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::vm {

// Registers the routine at [address] as native function [name] under calling convention code
// [convention]; a name already registered keeps its first registration, silently.
void RegisterNatikFunctionR(TQuorExec& exec, void* address, std::string_view name, uint8_t convention);
// Installs the "dll" special import on [exec] (before loading).
void RegisterDLLRuntime(TQuorExec& exec);

// The handlers, as the executor calls them.
bool NativeProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool DllProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ProcessDllImport(TQuorExec& exec, TQoProcRec& proc, void* tag);
// Release routine of a loaded library (an executor resource).
void DllFree(TQuorExec& exec, void* data);

// One library loaded for an executor.
struct TLoadedDll {
    uint32_t nameHash = 0;
    std::string name; // as the import string names it
    void* handle = nullptr; // from dlopen
};

} // namespace kelvory::vm
