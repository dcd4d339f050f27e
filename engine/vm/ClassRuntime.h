// ClassRuntime.h — the run-time class importer: host classes, their members, and the "class:" calls.
// A host fills a TQuorRuntimeClassImporter with one TQuorRuntimeClass per host class and, on each,
// the members scripts may call; RegisterClassLibraryRuntime installs the "class" special import,
// which binds every "class:" procedure of a loaded program to one of the handlers below.
//
// The engine knows host classes only through TQuorHostClass (a name, the object check, the
// published properties); the host library implements it over its class library. Members are
// typed C++ thunks: each reads its arguments from the cells, calls the host member and stores
// the result, so no code address or virtual-table slot is involved. A virtual member's thunk makes
// the C++ virtual call, and the object's own class decides.
//
// A host object lives in a resource-pointer cell: res.data is the object, res.extra its instance
// id (which tells it from a later object at the same address) and res.handler DummyResourceFree,
// which copies the reference and never frees the object.
#pragma once

#include "vm/Cell.h"
#include "vm/Exec.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvory::vm {

class TQuorRuntimeClass;
class TQuorRuntimeClassImporter;

// A published property of a host class, read and written by name (no run-time entry of its own).
// Both answer false for a cell of a base type the property cannot take; a host error is thrown.
class TQuorHostProperty {
public:
    virtual ~TQuorHostProperty() = default;
    virtual bool Read(TQuorExec& exec, void* object, PQoVariant result) const = 0;
    virtual bool Write(TQuorExec& exec, void* object, PQoVariant value) const = 0;
};

// What the engine asks of a host class.
class TQuorHostClass {
public:
    virtual ~TQuorHostClass() = default;
    virtual const std::string& ClassName() const = 0;
    // Whether [object] still lives and is the object [instanceId] names.
    virtual bool IsAlive(void* object, uint64_t instanceId) const = 0;
    // Empty when [object] lives, is the object [instanceId] names and is of this class or a
    // descendant; otherwise the text of the run-time error.
    virtual std::optional<std::string> CheckObject(void* object, uint64_t instanceId) const = 0;
    // Whether CheckObject would accept [object]: the test of every member call, which makes no
    // text. A class that can tell it faster than CheckObject overrides it.
    virtual bool Accepts(void* object, uint64_t instanceId) const { return !CheckObject(object, instanceId); }
    // The published property of that name (inherited ones included, any case), or null.
    virtual const TQuorHostProperty* FindProperty(std::string_view name) const = 0;
};

// The argument cells of one member call: the first few held in place, so that a call allocates
// nothing; a longer list moves to the heap.
class TQuorCallArgs {
public:
    TQuorCallArgs() = default;
    TQuorCallArgs(const TQuorCallArgs& other) : m_size(other.m_size), m_more(other.m_more) {
        std::copy(other.m_inPlace, other.m_inPlace + std::min(m_size, InPlace), m_inPlace);
    }
    TQuorCallArgs& operator=(const TQuorCallArgs&) = delete; // a frame's arguments are never replaced
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    PQoVariant operator[](size_t i) const { return data()[i]; }
    const PQoVariant* begin() const { return data(); }
    const PQoVariant* end() const { return data() + m_size; }
    void reserve(size_t count) {
        if (count > InPlace) m_more.reserve(count);
    }
    void push_back(PQoVariant cell) {
        if (m_size < InPlace) {
            m_inPlace[m_size++] = cell;
            return;
        }
        if (m_size == InPlace) m_more.assign(m_inPlace, m_inPlace + m_size);
        m_more.push_back(cell);
        ++m_size;
    }

private:
    static constexpr size_t InPlace = 6;
    // The cells are in place up to InPlace of them, all in [m_more] beyond; only the first
    // [m_size] are ever read.
    const PQoVariant* data() const { return m_size <= InPlace ? m_inPlace : m_more.data(); }
    PQoVariant m_inPlace[InPlace];
    size_t m_size = 0;
    std::vector<PQoVariant> m_more; // all the cells, once there are more than InPlace
};

// One call of a member, as its thunk sees it. Cells are followed through pointer cells.
struct TQuorCallFrame {
    explicit TQuorCallFrame(TQuorExec& executor) : exec(executor) {}
    TQuorExec& exec;
    void* self = nullptr; // the object; null for constructors
    const TQuorRuntimeClass* named = nullptr; // constructors: the class named in the call
    TQuorCallArgs args; // parameters or property indexes, the first first
    PQoVariant result = nullptr; // result, read target, or the value to write
};
// False when a cell cannot be converted (the call fails with "Could not call proc"); a host
// error is thrown and becomes a run-time error with its text.
using TQuorThunk = std::function<bool(TQuorCallFrame& frame)>;

enum class TQuorMemberKind : uint8_t {
    Method = 0,
    VirtualMethod = 1,
    PropertyHelper = 3,
    Constructor = 4,
    VirtualConstructor = 5,
    EventPropertyHelper = 6,
};

struct TQuorRuntimeMember {
    std::string name;
    uint32_t nameHash = 0;
    TQuorMemberKind kind = TQuorMemberKind::Method;
    TQuorThunk routine; // methods and constructors; the read helper of a property
    TQuorThunk writeRoutine; // the write helper of a property
    const TQuorRuntimeClass* owner = nullptr;
};

// A published property reached through a class: what a procedure bound to it refers to.
struct TQuorPublishedBinding {
    const TQuorRuntimeClass* owner = nullptr;
    const TQuorHostProperty* property = nullptr;
};

class TQuorRuntimeClass {
public:
    TQuorRuntimeClass(std::unique_ptr<TQuorHostClass> hostClass, TQuorRuntimeClassImporter& importer);
    TQuorRuntimeClass(const TQuorRuntimeClass&) = delete;
    TQuorRuntimeClass& operator=(const TQuorRuntimeClass&) = delete;

    const std::string& ClassName() const { return m_name; }
    uint32_t NameHash() const { return m_nameHash; }
    const TQuorHostClass& HostClass() const { return *m_host; }
    TQuorRuntimeClassImporter& Importer() const { return m_importer; }

    // Each appends a member; none checks for duplicates (the newest of a name is found first).
    void RegisterMethod(TQuorThunk thunk, std::string_view name);
    void RegisterVirtualMethod(TQuorThunk thunk, std::string_view name);
    // The thunk's virtual call dispatches on the object's own class; the sample class is kept in
    // the signature for the units' tables only.
    void RegisterVirtualAbstractMethod(const void* sampleClass, TQuorThunk thunk, std::string_view name);
    void RegisterPropertyHelper(TQuorThunk read, TQuorThunk write, std::string_view name);
    void RegisterConstructor(TQuorThunk thunk, std::string_view name);
    void RegisterVirtualConstructor(TQuorThunk thunk, std::string_view name);
    void RegisterEventPropertyHelper(TQuorThunk read, TQuorThunk write, std::string_view name);

    const std::vector<std::unique_ptr<TQuorRuntimeMember>>& Members() const { return m_members; }
    // The newest member of [name] (compared exactly), or null.
    const TQuorRuntimeMember* FindMember(std::string_view name) const;
    // The host class's published property of [name] as a binding that lives as long as this
    // class, or null when there is none.
    const TQuorPublishedBinding* FindPublished(const std::string& name) const;

private:
    void Append(TQuorMemberKind kind, TQuorThunk routine, TQuorThunk writeRoutine, std::string_view name);

    std::string m_name;
    uint32_t m_nameHash = 0;
    std::unique_ptr<TQuorHostClass> m_host;
    TQuorRuntimeClassImporter& m_importer;
    std::vector<std::unique_ptr<TQuorRuntimeMember>> m_members;
    mutable std::unordered_map<std::string, std::unique_ptr<TQuorPublishedBinding>> m_published;
};

class TQuorRuntimeClassImporter {
public:
    TQuorRuntimeClassImporter() = default;
    TQuorRuntimeClassImporter(const TQuorRuntimeClassImporter&) = delete;
    TQuorRuntimeClassImporter& operator=(const TQuorRuntimeClassImporter&) = delete;
    ~TQuorRuntimeClassImporter() { Clear(); }

    // A new class named by the host class's name in upper case; no duplicate check.
    TQuorRuntimeClass& Add(std::unique_ptr<TQuorHostClass> hostClass);
    void Clear();
    // The newest class of that (upper-case) name, or null.
    TQuorRuntimeClass* FindClass(std::string_view name) const;
    const std::vector<std::unique_ptr<TQuorRuntimeClass>>& Classes() const { return m_classes; }

private:
    std::vector<std::unique_ptr<TQuorRuntimeClass>> m_classes;
};

// Installs the "class" special import on [exec], with [importer] as its tag. [importer] must
// outlive the programs [exec] loads while it is installed.
void RegisterClassLibraryRuntime(TQuorExec& exec, TQuorRuntimeClassImporter& importer);
bool SpecImport(TQuorExec& exec, TQoProcRec& proc, void* tag);

// ---- handlers of bound "class:" procedures -------------------------------------------------------
bool ClassCallProcMethod(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ClassCallProcConstructor(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ClassCallProcVirtualConstructor(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ClassCallProcProperty(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ClassCallProcPropertyHelper(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool ClassCallProcEventPropertyHelper(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool CastProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);

// A property helper's read without the call's stack cells, for the loop's member call of an object
// held in a variable (Interpreter.cpp: ObjectCall and ReadCalc, through ReadProperty).
// DirectReadCount, at translation: 1 + the number of indexes when [proc] is bound to a read helper
// that has a routine, else 0. The member such a procedure is bound to is DirectReadMember's;
// ReadProperty makes the call as ClassCallProcPropertyHelper would once the object is accepted.
uint32_t DirectReadCount(const TQoProcRec& proc);
inline const TQuorRuntimeMember& DirectReadMember(const TQoProcRec& proc) {
    return *reinterpret_cast<const TQuorRuntimeMember*>(proc.extra1);
}
bool CompareProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
bool NilProc(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);

// ---- host-object cells -----------------------------------------------------------------------
// Copies the reference on copy; never frees the object.
bool DummyResourceFree(int mode, PQoVariant cell, PQoVariant other);
// Puts [object] (with its instance id) into [cell]; a nil object empties it. Null for a missing
// cell or one that is not a resource-pointer cell, which is left alone.
PQoVariant SetVariantToClass(PQoVariant cell, void* object, uint64_t instanceId);
// The object of a host-object cell (followed through a pointer cell), or null for an empty cell
// or any other cell.
void* HostObjectOf(PQoVariant cell);
inline uint64_t HostObjectId(PQoVariant cell) {
    cell = DerefCell(cell);
    return cell ? reinterpret_cast<uint64_t>(cell->res.extra) : 0;
}

} // namespace kelvory::vm
