// HostResourcePtrFuncs.cpp — how host objects cross the native call bridge.
// A native routine is never handed a freed object: every object argument passes the live-object
// check first, and a refused one becomes the run-time error of the call.
#include "hostlib/HostLib.h"

#include "vm/Cell.h"
#include "vm/Exec.h"
#include "vm/ResourcePtrFuncs.h"
#include "winlib/LiveObjects.h"

namespace kelvory::hostlib {

namespace {

class THostResourcePtrFuncs final : public vm::TResourcePtrFuncs {
public:
    bool ResourcePtrToStr(vm::TQuorExec& exec, vm::PQoVariant cell, std::string& bytes) const override {
        winlib::TObject* object = nullptr;
        try {
            object = CheckedObjectOf(cell, winlib::TObject::StaticClass());
        } catch (const std::exception& e) {
            exec.CMD_Err2(vm::erCustomError, e.what());
            return false;
        }
        if (!object) return false;
        bytes.assign(reinterpret_cast<const char*>(&object), sizeof object);
        return true;
    }

    bool VarResourcePtrToStr(vm::TQuorExec&, vm::PQoVariant cell, std::string& bytes) const override {
        cell = vm::DerefCell(cell);
        if (!cell || cell->base != TBaseType::ResourcePointer) return false;
        // The routine may store any object there: its number is not known, so it is checked by
        // its address when it is used.
        cell->res.handler = vm::DummyResourceFree;
        cell->res.extra = nullptr;
        void* address = &cell->res.data;
        bytes.assign(reinterpret_cast<const char*>(&address), sizeof address);
        return true;
    }

    bool ResultToResourcePtr(vm::TQuorExec&, void* value, vm::PQoVariant result) const override {
        auto* object = static_cast<winlib::TObject*>(value);
        if (object && !winlib::TLiveObjects::IsAlive(object)) return false;
        return SetVariantToClass(vm::DerefCell(result), object) != nullptr;
    }
};

} // namespace

void InstallHostResourcePtrFuncs() {
    static const THostResourcePtrFuncs funcs;
    vm::InstallResourcePtrFuncs(&funcs);
}

} // namespace kelvory::hostlib
