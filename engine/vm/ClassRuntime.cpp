// ClassRuntime.cpp — the run-time class importer, the "class" special import and its handlers.
#include "vm/ClassRuntime.h"

#include "common/EngineText.h"

#include <cstring>

namespace kelvory::vm {

// ==== classes and members ========================================================================

TQuorRuntimeClass::TQuorRuntimeClass(std::unique_ptr<TQuorHostClass> hostClass, TQuorRuntimeClassImporter& importer)
    : m_name(FastUpperCase(hostClass->ClassName())),
      m_nameHash(MakeHash(m_name)),
      m_host(std::move(hostClass)),
      m_importer(importer) {}

// Builds one member record: the name's hash is worked out once here so that lookups compare hashes
// before strings, and owner points back to this class so the handlers can check a call's object
// against the declaring class. Each record lives on the heap behind its own unique_ptr, so its
// address survives later growth of m_members; SpecImport keeps that address in a procedure's
// extra1.
void TQuorRuntimeClass::Append(TQuorMemberKind kind, TQuorThunk routine, TQuorThunk writeRoutine,
                               std::string_view name) {
    auto member = std::make_unique<TQuorRuntimeMember>();
    member->name = std::string(name);
    member->nameHash = MakeHash(name);
    member->kind = kind;
    member->routine = std::move(routine);
    member->writeRoutine = std::move(writeRoutine);
    member->owner = this;
    m_members.push_back(std::move(member));
}

void TQuorRuntimeClass::RegisterMethod(TQuorThunk thunk, std::string_view name) {
    Append(TQuorMemberKind::Method, std::move(thunk), nullptr, name);
}
void TQuorRuntimeClass::RegisterVirtualMethod(TQuorThunk thunk, std::string_view name) {
    Append(TQuorMemberKind::VirtualMethod, std::move(thunk), nullptr, name);
}
// The first argument is not used: the thunk is registered exactly as RegisterVirtualMethod
// registers it, with the VirtualMethod kind.
void TQuorRuntimeClass::RegisterVirtualAbstractMethod(const void*, TQuorThunk thunk, std::string_view name) {
    Append(TQuorMemberKind::VirtualMethod, std::move(thunk), nullptr, name);
}
void TQuorRuntimeClass::RegisterPropertyHelper(TQuorThunk read, TQuorThunk write, std::string_view name) {
    Append(TQuorMemberKind::PropertyHelper, std::move(read), std::move(write), name);
}
void TQuorRuntimeClass::RegisterConstructor(TQuorThunk thunk, std::string_view name) {
    Append(TQuorMemberKind::Constructor, std::move(thunk), nullptr, name);
}
void TQuorRuntimeClass::RegisterVirtualConstructor(TQuorThunk thunk, std::string_view name) {
    Append(TQuorMemberKind::VirtualConstructor, std::move(thunk), nullptr, name);
}
void TQuorRuntimeClass::RegisterEventPropertyHelper(TQuorThunk read, TQuorThunk write, std::string_view name) {
    Append(TQuorMemberKind::EventPropertyHelper, std::move(read), std::move(write), name);
}

// Searches from the last record to the first, so when a name is registered twice the later
// registration wins. The hash test comes first to skip most string compares; equal hashes still
// need equal names.
const TQuorRuntimeMember* TQuorRuntimeClass::FindMember(std::string_view name) const {
    const uint32_t hash = MakeHash(name);
    for (size_t i = m_members.size(); i-- > 0;)
        if (m_members[i]->nameHash == hash && m_members[i]->name == name) return m_members[i].get();
    return nullptr;
}

// Published bindings are made on first request and cached by name; a unique_ptr in the map keeps
// each binding's address fixed for procedures that hold it. A name the host class does not know is
// not cached, so every such lookup asks the host again.
const TQuorPublishedBinding* TQuorRuntimeClass::FindPublished(const std::string& name) const {
    if (auto it = m_published.find(name); it != m_published.end()) return it->second.get();
    const TQuorHostProperty* property = m_host->FindProperty(name);
    if (!property) return nullptr;
    auto binding = std::make_unique<TQuorPublishedBinding>();
    binding->owner = this;
    binding->property = property;
    return m_published.emplace(name, std::move(binding)).first->second.get();
}

// The importer hands itself to each class it creates, and the reference returned stays valid
// because the class sits behind a unique_ptr.
TQuorRuntimeClass& TQuorRuntimeClassImporter::Add(std::unique_ptr<TQuorHostClass> hostClass) {
    m_classes.push_back(std::make_unique<TQuorRuntimeClass>(std::move(hostClass), *this));
    return *m_classes.back();
}

// Destroys the classes one by one from first to last before emptying the vector, which gives their
// destruction a fixed order.
void TQuorRuntimeClassImporter::Clear() {
    for (auto& cls : m_classes) cls.reset();
    m_classes.clear();
}

// Like FindMember, scans backwards, so a class added later under the same name shadows an earlier
// one.
TQuorRuntimeClass* TQuorRuntimeClassImporter::FindClass(std::string_view name) const {
    const uint32_t hash = MakeHash(name);
    for (size_t i = m_classes.size(); i-- > 0;)
        if (m_classes[i]->NameHash() == hash && m_classes[i]->ClassName() == name) return m_classes[i].get();
    return nullptr;
}

// ==== host-object cells ==========================================================================

bool DummyResourceFree(int mode, PQoVariant cell, PQoVariant other) {
    // Besides handling copies, the address of this routine marks a resource cell as holding a host
    // object: HostObjectOf and TakeObject accept a cell only when its handler is this one. On a
    // copy, all three resource fields go to [other]; every other mode does nothing, and the answer
    // is always true.
    if (mode == ResourceCopy && cell && other) {
        other->res.data = cell->res.data;
        other->res.extra = cell->res.extra;
        other->res.handler = cell->res.handler;
    }
    return true;
}

// Only ResourcePointer cells are changed; any other cell gives nullptr. A previous resource with
// another handler is released first. For object p and id 7 the cell ends with data p, extra
// holding 7 and handler DummyResourceFree; a null object leaves data, extra and handler all null.
PQoVariant SetVariantToClass(PQoVariant cell, void* object, uint64_t instanceId) {
    if (!cell || cell->base != TBaseType::ResourcePointer) return nullptr;
    if (cell->res.handler && cell->res.handler != DummyResourceFree) cell->res.handler(ResourceRelease, cell, nullptr);
    cell->res.data = object;
    cell->res.extra = object ? reinterpret_cast<void*>(instanceId) : nullptr;
    cell->res.handler = object ? DummyResourceFree : nullptr;
    return cell;
}

// Gives nullptr for a missing cell, a cell of another type, or a resource cell whose handler is
// not DummyResourceFree.
void* HostObjectOf(PQoVariant cell) {
    cell = DerefCell(cell);
    if (!cell || cell->base != TBaseType::ResourcePointer || cell->res.handler != DummyResourceFree) return nullptr;
    return cell->res.data;
}

// ==== the special import =========================================================================

namespace {

// How a bound helper or published property is used; kept in the procedure's second extra field.
constexpr uintptr_t AccessWrite = 0;
// Because AccessWrite is zero, an extra2 field that was never set reads as a write.
constexpr uintptr_t AccessRead = 1;

// ExtraPointer and ToExtra carry pointers through the procedure's integer extra fields and back.
template<typename T>
T* ExtraPointer(uintptr_t extra) {
    return reinterpret_cast<T*>(extra);
}
template<typename T>
uintptr_t ToExtra(const T* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// Accepts the object of a member call: [cell] must hold a host object, and that object must
// live and belong to the declaring class. A refused object that is not simply missing records
// the check's text as the run-time error.
// TakeObject's answer for an object the quick test refused: the check's text, if any, becomes the
// error. Kept out of line so that the accepted call builds no text and keeps a small frame.
[[gnu::noinline, gnu::cold]] bool RecheckObject(TQuorExec& exec, const TQuorHostClass& host, void*& object,
                                                uint64_t id) {
    // Reached only after Accepts said no. CheckObject then decides: with text, that text becomes
    // the run-time error, the object is cleared and the call fails; without text, the object is
    // accepted after all.
    if (auto text = host.CheckObject(object, id)) {
        exec.CMD_Err2(erCustomError, *text);
        object = nullptr;
        return false;
    }
    return true;
}

// The quick path: a missing cell, a cell that is not a host object or one with null data fails
// without any error being recorded.
[[gnu::always_inline]] inline bool TakeObject(TQuorExec& exec, PQoVariant cell, const TQuorRuntimeClass& declaring,
                                              void*& object) {
    cell = DerefCell(cell);
    if (!cell || cell->base != TBaseType::ResourcePointer || cell->res.handler != DummyResourceFree ||
        !cell->res.data) {
        object = nullptr;
        return false;
    }
    object = cell->res.data;
    // The instance id was stored in the extra field by SetVariantToClass.
    const uint64_t id = reinterpret_cast<uint64_t>(cell->res.extra);
    const TQuorHostClass& host = declaring.HostClass();
    if (host.Accepts(object, id)) [[likely]]
        return true;
    return RecheckObject(exec, host, object, id);
}

// Reads the first four bytes of the text in host byte order; callers check that there are at least
// four. On a little-endian host the bytes 03 00 00 00 give 3.
uint32_t ReadCount(const std::string& text) {
    uint32_t count = 0;
    std::memcpy(&count, text.data(), sizeof count);
    return count;
}

} // namespace

// The importer becomes the tag that SpecImport receives for every import string that begins with
// "class".
void RegisterClassLibraryRuntime(TQuorExec& exec, TQuorRuntimeClassImporter& importer) {
    exec.AddSpecialProcImport("class", SpecImport, &importer);
}

// Recognised forms: "class:-" clears the top cell, "class:+" casts, "class:*" compares, and
// "class:CLS|MEMBER|tail" binds a member. In "class:TFOO|Caption@|xy" the class is TFOO, the
// member Caption, the trailing '@' asks for a write, and "xy" becomes the procedure's new import
// string. A false answer leaves the import unbound.
bool SpecImport(TQuorExec&, TQoProcRec& proc, void* tag) {
    auto* importer = static_cast<TQuorRuntimeClassImporter*>(tag);
    static constexpr std::string_view Prefix = "class:";
    // substr on the string_view clamps to its length, so an import string shorter than the prefix
    // just fails to match.
    if (!importer || std::string_view(proc.importString).substr(0, Prefix.size()) != Prefix) return false;
    // A copy, because importString is overwritten with the tail further down.
    const std::string rest = proc.importString.substr(Prefix.size());
    if (rest == "-") {
        proc.handler = NilProc;
        return true;
    }
    if (rest == "+" || rest == "*") {
        proc.handler = rest == "+" ? CastProc : CompareProc;
        proc.extra2 = ToExtra(importer);
        return true;
    }
    const size_t classEnd = rest.find('|');
    if (classEnd == std::string::npos) return false;
    const size_t memberEnd = rest.find('|', classEnd + 1);
    if (memberEnd == std::string::npos) return false;
    std::string member = rest.substr(classEnd + 1, memberEnd - classEnd - 1);
    const bool write = !member.empty() && member.back() == '@';
    if (write) member.pop_back();
    // The class name is the text before the first bar, compared as written, with no case folding.
    const TQuorRuntimeClass* cls = importer->FindClass(std::string_view(rest).substr(0, classEnd));
    if (!cls) return false;
    std::string tail = rest.substr(memberEnd + 1);

    // Registered members are looked up first, so one of them hides a published property with the
    // same name.
    if (const TQuorRuntimeMember* found = cls->FindMember(member)) {
        switch (found->kind) {
        case TQuorMemberKind::Method:
        case TQuorMemberKind::VirtualMethod:
            if (!found->routine) return false;
            proc.handler = ClassCallProcMethod;
            break;
        case TQuorMemberKind::Constructor:
        case TQuorMemberKind::VirtualConstructor:
            if (!found->routine) return false;
            proc.handler = found->kind == TQuorMemberKind::Constructor ? ClassCallProcConstructor
                                                                       : ClassCallProcVirtualConstructor;
            // A constructor also needs the importer at call time, to find the class named by the
            // call's type.
            proc.extra2 = ToExtra(importer);
            break;
        case TQuorMemberKind::PropertyHelper:
        case TQuorMemberKind::EventPropertyHelper:
            // The direction is explicit: a read needs a read helper and a write a write helper,
            // so a declaration that promises more than the registration fails to load.
            if (!(write ? found->writeRoutine : found->routine)) return false;
            proc.handler = found->kind == TQuorMemberKind::PropertyHelper ? ClassCallProcPropertyHelper
                                                                          : ClassCallProcEventPropertyHelper;
            // Read or write is fixed at import time, and CallHelper later picks the routine from
            // this field.
            proc.extra2 = write ? AccessWrite : AccessRead;
            break;
        default: return false;
        }
        // The handler finds its member through extra1 and reads its call flags or index count from
        // the tail.
        proc.extra1 = ToExtra(found);
        proc.importString = std::move(tail);
        return true;
    }
    // With no member of that name, a published property of the host class is tried last.
    const TQuorPublishedBinding* binding = cls->FindPublished(member);
    if (!binding) return false;
    proc.handler = ClassCallProcProperty;
    proc.extra1 = ToExtra(binding);
    proc.extra2 = write ? AccessWrite : AccessRead;
    proc.importString = std::move(tail);
    return true;
}

// ==== handlers ==================================================================================
// The object lies directly below the result cell (or on top without one), the declared
// parameters below it, the first parameter nearest.

bool ClassCallProcMethod(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    // The flags hold one calling-convention byte, one byte that is nonzero when there is a result,
    // and then one byte for each parameter. With a result and two parameters on a stack of five
    // cells, the result is at 4, the object at 3 and the parameters at 2 and 1.
    const auto* member = ExtraPointer<const TQuorRuntimeMember>(proc.extra1);
    const std::string& flags = proc.importString; // calling convention, then the call flags
    if (!member || flags.size() < 2) return false;
    const bool hasResult = flags[1] != 0;
    const size_t count = flags.size() - 2;
    if (stack.size() < count + 1 + (hasResult ? 1 : 0)) return false;
    size_t at = stack.size() - 1;
    TQuorCallFrame frame(exec);
    // The post-decrement moves [at] down to the object's cell below the result.
    if (hasResult) frame.result = DerefCell(stack[at--]);
    // An object that is refused ends the call before any parameter is gathered.
    if (!TakeObject(exec, stack[at], *member->owner, frame.self)) return false;
    frame.args.reserve(count);
    for (size_t i = 1; i <= count; ++i) frame.args.push_back(DerefCell(stack[at - i]));
    return member->routine(frame);
}

namespace {

// A constructor call: the U32 type number of the class named in the call lies below the result;
// that type's exported name finds the run-time class the new object is made of.
bool CallConstructor(TQuorExec& exec, TQoProcRec& proc, TCellList& stack) {
    // A constructor always has a result, the cell that receives the new object. The stack holds
    // the result on top, the type number below it, and then the parameters: with two parameters
    // and four cells these sit at 3, 2, 1 and 0.
    const auto* member = ExtraPointer<const TQuorRuntimeMember>(proc.extra1);
    const auto* importer = ExtraPointer<const TQuorRuntimeClassImporter>(proc.extra2);
    const std::string& flags = proc.importString;
    if (!member || !importer || flags.size() < 2 || flags[1] == 0) return false;
    const size_t count = flags.size() - 2;
    if (stack.size() < count + 2) return false;
    const size_t top = stack.size() - 1;
    PQoVariant typeCell = DerefCell(stack[top - 1]);
    if (!typeCell || typeCell->base != TBaseType::U32) return false;
    const TQoTypeRec* type = exec.GetTypeNo(typeCell->u32);
    if (!type) return false;
    TQuorCallFrame frame(exec);
    // The class used comes from the call's type, not from the class that declares the constructor.
    frame.named = importer->FindClass(type->exportName);
    if (!frame.named) return false;
    frame.result = DerefCell(stack[top]);
    // The result has to be a resource cell so the routine can store the new object into it.
    if (!frame.result || frame.result->base != TBaseType::ResourcePointer) return false;
    frame.args.reserve(count);
    for (size_t i = 1; i <= count; ++i) frame.args.push_back(DerefCell(stack[top - 1 - i]));
    return member->routine(frame);
}

bool IsProcedureNumberCell(PQoVariant cell) {
    return cell && (cell->base == TBaseType::U32 || cell->base == TBaseType::ProcPtr);
}

// A property helper call: [count] is 1 + the number of indexes. Read: the result on top, the
// object below it, then the indexes. Write: the object on top, the indexes below it, then the
// value. Once the object is accepted the call counts as done.
template<bool EventProperty>
[[gnu::always_inline]] inline bool CallHelper(TQuorExec& exec, TQoProcRec& proc, TCellList& stack) {
    // Read with count 2 (one index) on a stack of four cells: result at 3, object at 2, index at
    // 1. Write with count 2: object at 3, index at 2, value at 1. Either way count + 1 cells are
    // needed.
    const auto* member = ExtraPointer<const TQuorRuntimeMember>(proc.extra1);
    if (!member || proc.importString.size() < 4) return false;
    const uint32_t count = ReadCount(proc.importString);
    if (count < 1 || stack.size() < size_t(count) + 1) return false;
    const size_t top = stack.size() - 1;
    const bool read = proc.extra2 == AccessRead;
    TQuorCallFrame frame(exec);
    frame.result = DerefCell(read ? stack[top] : stack[top - count]);
    if constexpr (EventProperty)
        if (!IsProcedureNumberCell(frame.result)) return false;
    const size_t objectAt = read ? top - 1 : top;
    if (!TakeObject(exec, stack[objectAt], *member->owner, frame.self)) return false;
    for (uint32_t i = 1; i < count; ++i) frame.args.push_back(DerefCell(stack[objectAt - i]));
    const TQuorThunk& routine = read ? member->routine : member->writeRoutine;
    if (routine) routine(frame);
    return true;
}

} // namespace

// The plain and virtual constructors share one path; only the handler address tells them apart.
bool ClassCallProcConstructor(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    return CallConstructor(exec, proc, stack);
}

bool ClassCallProcVirtualConstructor(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    return CallConstructor(exec, proc, stack);
}

bool ClassCallProcPropertyHelper(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    return CallHelper<false>(exec, proc, stack);
}

bool ClassCallProcEventPropertyHelper(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    return CallHelper<true>(exec, proc, stack);
}

// Gives the index count plus one for an external read of a property helper that has a read
// routine. It gives 0 for any other procedure, and also for a tail that encodes 0, which
// CallHelper refuses in any case.
uint32_t DirectReadCount(const TQoProcRec& proc) {
    if (!proc.external || proc.handler != ClassCallProcPropertyHelper || proc.extra2 != AccessRead ||
        proc.importString.size() < 4)
        return 0;
    const auto* member = ExtraPointer<const TQuorRuntimeMember>(proc.extra1);
    if (!member || !member->routine) return 0;
    return ReadCount(proc.importString);
}

// The stack holds two cells. For a read the value is on top and the object below it; for a write
// the object is on top and the value below it.
bool ClassCallProcProperty(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    const auto* binding = ExtraPointer<const TQuorPublishedBinding>(proc.extra1);
    if (!binding || stack.size() < 2) return false;
    const size_t top = stack.size() - 1;
    const bool read = proc.extra2 == AccessRead;
    void* object = nullptr;
    if (!TakeObject(exec, stack[read ? top - 1 : top], *binding->owner, object)) return false;
    PQoVariant value = DerefCell(stack[read ? top : top - 1]);
    if (!value) return false;
    return read ? binding->property->Read(exec, object, value) : binding->property->Write(exec, object, value);
}

// The stack holds the target on top, then the source, then the type number. A nil source clears
// the target and succeeds. A dead object records the check's text as the error, or empty text when
// there is none.
bool CastProc(TQuorExec& exec, TQoProcRec& proc, TCellList&, TCellList& stack) {
    const auto* importer = ExtraPointer<const TQuorRuntimeClassImporter>(proc.extra2);
    if (!importer || stack.size() < 3) return false;
    const size_t top = stack.size() - 1;
    PQoVariant target = DerefCell(stack[top]);
    PQoVariant source = DerefCell(stack[top - 1]);
    PQoVariant typeCell = DerefCell(stack[top - 2]);
    if (!target || !source || !typeCell || target->base != TBaseType::ResourcePointer ||
        source->base != TBaseType::ResourcePointer || typeCell->base != TBaseType::U32)
        return false;
    if (!source->res.data) {
        SetVariantToClass(target, nullptr, 0);
        return true;
    }
    void* object = HostObjectOf(source);
    const TQoTypeRec* type = exec.GetTypeNo(typeCell->u32);
    const TQuorRuntimeClass* cls = type ? importer->FindClass(type->exportName) : nullptr;
    if (!object || !cls) return false;
    const uint64_t id = HostObjectId(source);
    if (!cls->HostClass().IsAlive(object, id)) {
        exec.CMD_Err2(erCustomError, cls->HostClass().CheckObject(object, id).value_or(std::string()));
        return false;
    }
    // A live object that still gets text from CheckObject fails without any error being recorded.
    if (cls->HostClass().CheckObject(object, id)) return false; // an object of an unrelated class
    SetVariantToClass(target, object, id);
    return true;
}

// The stack holds the result on top, then the two resource cells to compare; the boolean is
// written into the result cell.
bool CompareProc(TQuorExec& exec, TQoProcRec&, TCellList&, TCellList& stack) {
    if (stack.size() < 3) return false;
    const size_t top = stack.size() - 1;
    PQoVariant result = DerefCell(stack[top]);
    PQoVariant left = DerefCell(stack[top - 1]);
    PQoVariant right = DerefCell(stack[top - 2]);
    if (!result || !left || !right || left->base != TBaseType::ResourcePointer ||
        right->base != TBaseType::ResourcePointer)
        return false;
    // Only the objects count: an empty cell is nil whatever resource routine it was left with.
    return exec.SetBoolean(left->res.data == right->res.data, result);
}

// Clears the top cell to nil. This fails on an empty stack or when the top cell is not a
// ResourcePointer.
bool NilProc(TQuorExec&, TQoProcRec&, TCellList&, TCellList& stack) {
    if (stack.empty()) return false;
    return SetVariantToClass(DerefCell(stack.back()), nullptr, 0) != nullptr;
}

} // namespace kelvory::vm
