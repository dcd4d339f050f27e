// HostLib.h — the script host library: the window library's classes as the engine sees them.
// The engine knows host classes through vm::TQuorHostClass; here it is implemented over
// winlib::TClass (names, the live-object check, the published properties). Objects travel in
// resource-pointer cells with their instance id, so a freed object, or one whose address was
// reused, is an error text and never a crash.
//
// Script event handlers: MkMethod turns a script procedure into a winlib::TMethod whose script
// method holds the executor only through its lifetime token and the program generation it was
// made for. Firing such an event after the executor is gone, or after its program was cleared or
// replaced, does nothing. The arguments of an event are converted by their C++ type through a
// table the units extend (RegisterEventArgConverter).
#pragma once

#include "vm/ClassRuntime.h"
#include "winlib/Event.h"
#include "winlib/Exception.h"
#include "winlib/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace kelvory::hostlib {

// A run-time error inside a script event handler, raised where the event was fired. The text is
// "[" procedure ":" position "] " and the error's own text.
class EQuor3Exception : public winlib::Exception {
public:
    EQuor3Exception(const std::string& message, uint32_t procNo, uint32_t pos, uint8_t code, std::string param)
        : winlib::Exception(message),
          ExceptionProcNo(procNo),
          ExceptionPos(pos),
          ExceptionCode(code),
          ExceptionParam(std::move(param)) {}
    uint32_t ExceptionProcNo;
    uint32_t ExceptionPos;
    uint8_t ExceptionCode;
    std::string ExceptionParam;
};

// ---- host classes --------------------------------------------------------------------------------
// The engine's view of [cls].
std::unique_ptr<vm::TQuorHostClass> HostClass(const winlib::TClass& cls);
// The window-library class behind a run-time class (every class the host library adds has one).
const winlib::TClass& WinClassOf(const vm::TQuorRuntimeClass& cls);

// ---- host-object cells -------------------------------------------------------------------------
// Puts [object] into a resource-pointer cell (nil empties it); null for any other cell.
vm::PQoVariant SetVariantToClass(vm::PQoVariant cell, winlib::TObject* object);
// The object of a host-object cell after the live-object check against [expected]: null for an
// empty cell; a freed object or one of a foreign class throws the check's text.
winlib::TObject* CheckedObjectOf(vm::PQoVariant cell, const winlib::TClass& expected);

// ---- protected host objects --------------------------------------------------------------------
// Objects a host binds to script variables (a console's form, the application, its memos) or
// that belong to another object (a control's font). A script that frees one gets "Cannot free a
// host object" and nothing is freed.
void ProtectHostObject(const winlib::TObject* object);
void UnprotectHostObject(const winlib::TObject* object);
bool IsProtectedHostObject(const winlib::TObject* object);
// Throws "Cannot free a host object" for a protected object, or a component that owns one.
void CheckFreeable(const winlib::TObject* object);

// ---- host objects through the native call bridge -----------------------------------------------
// Installs the record through which native routines take and return host objects: an argument
// passes the live-object check, a result must be a living object. Called once by each host
// before it runs scripts that call native routines with object parameters.
void InstallHostResourcePtrFuncs();

// ---- script event handlers ---------------------------------------------------------------------
// The method of script procedure [procNo] of [exec]'s program: one per executor, program and
// procedure, reused. 0 gives the empty method.
winlib::TMethod MkMethod(vm::TQuorExec& exec, uint32_t procNo);
// The procedure number behind [method] when it is a script method of [exec]'s current program;
// 0 for any other method.
uint32_t getMethodNo(vm::TQuorExec& exec, const winlib::TMethod& method);

// Converts one event argument (or the result) to and from a script cell. [toCell] fills a fresh
// cell of the procedure parameter's type from the value at arg.Address, false when the cell's
// base type does not fit; [fromCell] writes the cell back to the address at the value's own width.
struct TEventArgConverter {
    bool (*toCell)(vm::TQuorExec& exec, const winlib::TEventArg& arg, vm::PQoVariant cell) = nullptr;
    void (*fromCell)(vm::PQoVariant cell, const winlib::TEventArg& arg) = nullptr;
};
void RegisterEventArgConverter(const std::type_info& type, TEventArgConverter converter);
// Object pointers of class T (TObject* and every pointer type an event passes) become host-object
// cells.
template<class T>
void RegisterObjectEventArg();

namespace detail {
bool ObjectToCell(winlib::TObject* object, vm::PQoVariant cell);
template<class T>
bool ObjectPointerToCell(vm::TQuorExec&, const winlib::TEventArg& arg, vm::PQoVariant cell) {
    return ObjectToCell(*static_cast<T* const*>(arg.Address), cell);
}
} // namespace detail

template<class T>
void RegisterObjectEventArg() {
    static_assert(std::is_base_of_v<winlib::TObject, T>);
    RegisterEventArgConverter(typeid(T*), {detail::ObjectPointerToCell<T>, nullptr});
}

} // namespace kelvory::hostlib
