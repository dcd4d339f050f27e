// StdUnit_R.cpp — the run-time half of the Std unit: TObject, TPersistent and TComponent.
#include "hostlib/StdUnit.h"
#include "hostlib/Thunks.h"

#include "winlib/Component.h"
#include "winlib/Persistent.h"

namespace kelvory::hostlib {

using winlib::TComponent;
using winlib::TObject;
using winlib::TPersistent;

namespace {

// TObject.Create makes an object of the class named in the call with its complete default
// construction; an abstract class refuses with its own text.
bool CreateNamed(vm::TQuorCallFrame& frame) {
    // Any argument, or a call with no class named, makes the call fail. The named class supplies
    // the object, so a subclass name yields that subclass.
    if (!frame.named || !frame.args.empty()) return false;
    return thunk::Store(frame.result, WinClassOf(*frame.named).Create());
}

// TComponent.Create(AOwner): the class named in the call supplies the component (TTimer.Create
// makes a TTimer).
bool CreateNamedComponent(vm::TQuorCallFrame& frame) {
    // Exactly one argument, the owner, is accepted. A freed owner, or one that is not a
    // TComponent, throws from Read.
    if (!frame.named || frame.args.size() != 1) return false;
    TComponent* owner = nullptr;
    if (!thunk::Read(frame.args[0], owner)) return false;
    return thunk::Store(frame.result, WinClassOf(*frame.named).CreateComponent(owner));
}

} // namespace

void RIRegisterTObject(vm::TQuorRuntimeClassImporter& importer) {
    // Add returns the script-side class for the library's class record, and the members below
    // attach to it under their script names.
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TObject::StaticClass()));
    cls.RegisterConstructor(CreateNamed, "CREATE");
    // CheckFreeable runs before Free, so if it throws, the object is left alive.
    cls.RegisterMethod(Call([](TObject& self) {
                           CheckFreeable(&self);
                           self.Free();
                       }),
                       "FREE");
}

void RIRegisterTPersistent(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TPersistent::StaticClass()));
    // The thunk calls Assign through the member pointer, so the object's own override runs.
    cls.RegisterVirtualMethod(Method<&TPersistent::Assign>(), "ASSIGN");
}

void RIRegisterTComponent(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TComponent::StaticClass()));
    cls.RegisterMethod(Method<&TComponent::FindComponent>(), "FINDCOMPONENT");
    // A second CREATE, this time virtual: TObject's CREATE accepts no arguments, while this one
    // takes the owner.
    cls.RegisterVirtualConstructor(CreateNamedComponent, "CREATE");
    cls.RegisterPropertyHelper(Reader<&TComponent::GetOwner>(), nullptr, "OWNER");
    cls.RegisterMethod(Call([](TComponent& self) {
                           // Every owned component is checked before any is destroyed, so a
                           // refusal throws before DestroyComponents frees anything.
                           for (const TComponent* owned : self.Components()) CheckFreeable(owned);
                           self.DestroyComponents();
                       }),
                       "DESTROYCOMPONENTS");
    cls.RegisterPropertyHelper(Reader<&TComponent::GetComponent>(), nullptr, "COMPONENTS");
    cls.RegisterPropertyHelper(Reader<&TComponent::GetComponentCount>(), nullptr, "COMPONENTCOUNT");
    // The write helper takes the assigned value from the frame's result cell and appends it after
    // any index arguments.
    cls.RegisterPropertyHelper(Reader<&TComponent::GetComponentIndex>(), Writer<&TComponent::SetComponentIndex>(),
                               "COMPONENTINDEX");
    // COMPONENTSTATE is declared Byte, so only the low eight state bits reach the script, matching
    // the masks csLoading (1) to csFixups (128). A state of 0x103 reads as 3.
    cls.RegisterPropertyHelper(Call([](TComponent& self) { return uint8_t(self.GetComponentState() & 0xFF); }), nullptr,
                               "COMPONENTSTATE");
    cls.RegisterPropertyHelper(Reader<&TComponent::GetDesignInfo>(), Writer<&TComponent::SetDesignInfo>(),
                               "DESIGNINFO");
    cls.RegisterPropertyHelper(Reader<&TComponent::GetOwner>(), nullptr, "OWNER");
    // Declared by the compile-time half as well; the library's component has all four.
    cls.RegisterVirtualMethod(Method<&TComponent::Destroying>(), "DESTROYING");
    cls.RegisterMethod(Method<&TComponent::FreeNotification>(), "FREENOTIFICATION");
    cls.RegisterMethod(Method<&TComponent::InsertComponent>(), "INSERTCOMPONENT");
    cls.RegisterMethod(Method<&TComponent::RemoveComponent>(), "REMOVECOMPONENT");
}

void RIRegister_Std(vm::TQuorRuntimeClassImporter& importer) {
    // TObject first, then TPersistent and TComponent, in the same order as the compile-time half.
    RIRegisterTObject(importer);
    RIRegisterTPersistent(importer);
    RIRegisterTComponent(importer);
}

} // namespace kelvory::hostlib
