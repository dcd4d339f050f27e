// NativeCall.h — the native call bridge: calls machine code with script cells as arguments.
// QuorvelCall is the one path from a running script to native code: host routines registered by
// name and functions of shared libraries. It passes each cell in the native form of
// NativeValues.h, calls through libffi with the platform's C convention, stores the result into
// the result cell and writes by-reference arguments back.
//
// The calling convention code chooses the order in which the routine receives its logical
// arguments (the instance of a method, the declared parameters, and a hidden result pointer for
// String, Record, Variant and, when the functions record says so, object results):
//   register (0): instance, parameters, result     pascal (1): parameters, result, instance
//   cdecl (2) and stdcall (3): result, parameters, instance
// A library function has neither instance nor hidden result, so every code gives the same C call.
// Codes above 3 never call.
#pragma once

#include "vm/Forward.h"

#include <cstdint>
#include <vector>

namespace kelvory::vm {

class TResourcePtrFuncs;
struct TQoProcRec;
namespace detail {
struct TPreparedCall;
// The description kept for [proc]'s calls, made on first use.
TPreparedCall* PreparedCall(TQoProcRec& proc);
} // namespace detail

inline constexpr uint8_t MaxCallingConvention = 3;

// Host routines get nullptr for an empty String, PChar or WideString; library functions get a
// pointer to an empty text, since C functions rarely accept a null string.
enum class TNativeTarget : uint8_t { Host, Library };

// How a by-reference parameter was declared, when as an open array.
enum class TOpenArrayForm : uint8_t {
    None, // by the argument's own type
    Elements, // ARRAY OF type: the elements in their native form (Variant: TNativeVariant)
    Const, // ARRAY OF CONST: TNativeVarRec elements
};

struct TNativeCallOptions {
    TNativeTarget target = TNativeTarget::Host;
    // Keeps the libffi description of the call for the next call with the same argument types.
    detail::TPreparedCall* prepared = nullptr;
    // By-reference parameters declared as open arrays, by parameter index (empty: none). A VAR
    // argument is the caller's own array variable, whose type does not say it is open.
    std::vector<TOpenArrayForm> openArrays;
};

// Calls [address] with [params] (cells carrying the var mark pass by reference) and stores the
// result into [result] (nullptr for a procedure). True when the routine was called and its result
// and by-reference arguments were stored. False without calling for a nil address, a convention
// above 3, an argument or result type that cannot cross; no run-time error is recorded then. An
// exception from the routine or a conversion is recorded as the run-time error (erCustomError
// with its message, erOutOfMemory) and gives false. Every temporary is released and no cell keeps
// the var mark afterwards, on every path.
bool QuorvelCall(TQuorExec& exec, void* instance, void* address, uint8_t convention, const TCellList& params,
                 PQoVariant result, const TResourcePtrFuncs* funcs, const TNativeCallOptions& options = {});

} // namespace kelvory::vm
