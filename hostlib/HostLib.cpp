// HostLib.cpp — host classes over the window library, host-object cells, script event handlers.
#include "hostlib/HostLib.h"
#include "hostlib/Thunks.h"

#include "common/EngineText.h"
#include "vm/Errors.h"
#include "winlib/Component.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/LiveObjects.h"
#include "winlib/Property.h"
#include "winlib/Rect.h"
#include "winlib/TypeInfo.h"

#include <cstring>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kelvory::hostlib {

using namespace vm;
using winlib::TObject;
using winlib::TPropCategory;

namespace {

// Takes any object pointer the VM passes back as a TObject. The cast checks nothing, so it must
// only see pointers that were stored from TObjects.
TObject* AsObject(void* object) { return static_cast<TObject*>(object); }

// Objects are numbered from 1: 0 stands for a cell whose object native code stored, whose
// number nobody saw; such an object is checked by its address alone.
constexpr uint64_t UnknownInstance = 0;
// Turns a cell's instance number into the form TLiveObjects::Check takes. For example, 7 gives an
// optional holding 7, so the object must still be instance 7, while 0 gives nullopt and only the
// address is looked at.
std::optional<uint64_t> InstanceOrAny(uint64_t instanceId) {
    return instanceId == UnknownInstance ? std::nullopt : std::optional<uint64_t>(instanceId);
}

using thunk::IsOrdinalBase;
using thunk::IsRealBase;
using thunk::StoreOrdinal;

// The value starts at 0 and ReadOrdinal's result is not looked at, so a caller gets 0 for any cell
// that ReadOrdinal leaves untouched.
int64_t OrdinalOf(PQoVariant cell) {
    int64_t value = 0;
    thunk::ReadOrdinal(cell, value);
    return value;
}

// ==== published properties =======================================================================

class THostProperty final : public TQuorHostProperty {
public:
    // Adapts one published property of a window-library class to the VM's property interface. It
    // holds the TPropInfo by reference, so that record must outlive it; THostClass makes one per
    // record on first look-up and keeps it.
    explicit THostProperty(const winlib::TPropInfo& info) : m_info(info) {}

    // The cell's base type is what the script expects, so it, not the property's type, picks how
    // to read; a property that cannot be read in that category gives false. A method property is
    // the exception: it is read only into a U32 or ProcPtr cell, as the procedure number
    // getMethodNo finds, 0 when there is no handler or it is not from this program.
    bool Read(TQuorExec& exec, void* object, PQoVariant result) const override {
        const TObject& self = *AsObject(object);
        if (m_info.Kind() == winlib::TTypeKind::Method) {
            if (!m_info.CanGet(TPropCategory::Method) ||
                (result->base != TBaseType::U32 && result->base != TBaseType::ProcPtr))
                return false;
            result->u32 = getMethodNo(exec, m_info.GetMethod(self));
            return true;
        }
        const TBaseType base = result->base;
        if (IsOrdinalBase(base))
            return m_info.CanGet(TPropCategory::Ordinal) && StoreOrdinal(result, m_info.GetOrdinal(self));
        if (IsRealBase(base)) {
            if (!m_info.CanGet(TPropCategory::Float)) return false;
            StoreReal(result, m_info.GetFloat(self));
            return true;
        }
        // A PChar cell receives the text as a string cell as well.
        if (base == TBaseType::String || base == TBaseType::PChar) {
            if (!m_info.CanGet(TPropCategory::String)) return false;
            SetCellString(result, QoString(m_info.GetString(self)));
            return true;
        }
        // A wide cell gets the library's text passed through Utf8ToUtf16.
        if (base == TBaseType::WideString) {
            if (!m_info.CanGet(TPropCategory::String)) return false;
            SetCellWideString(result, QoWideString(Utf8ToUtf16(m_info.GetString(self))));
            return true;
        }
        // Only a property that holds an object gives one: an ordinal is never taken for a pointer.
        if (base == TBaseType::ResourcePointer) {
            if (m_info.Kind() != winlib::TTypeKind::Class || !m_info.CanGet(TPropCategory::Object)) return false;
            TObject* value = m_info.GetObject(self);
            // A published object that is no component (a font, a brush, a line list) belongs to
            // its holder, which frees it: the script may use it but not free it.
            if (value && !value->As<winlib::TComponent>()) ProtectHostObject(value);
            // A nil property gives a cell with no object; the result is false only when
            // SetVariantToClass fails.
            return SetVariantToClass(result, value) != nullptr;
        }
        return false;
    }

    // Mirrors Read: the value cell's base type picks the setter, and false means the property has
    // no setter of that category or the value could not be read.
    bool Write(TQuorExec& exec, void* object, PQoVariant value) const override {
        TObject& self = *AsObject(object);
        if (m_info.Kind() == winlib::TTypeKind::Method) {
            if (!m_info.CanSet(TPropCategory::Method) ||
                (value->base != TBaseType::U32 && value->base != TBaseType::ProcPtr))
                return false;
            // Procedure number 0 makes an empty method, which clears the handler; any other number
            // reuses the program's cached script method for that procedure.
            m_info.SetMethod(self, MkMethod(exec, value->u32));
            return true;
        }
        const TBaseType base = value->base;
        if (IsOrdinalBase(base)) {
            if (!m_info.CanSet(TPropCategory::Ordinal)) return false;
            m_info.SetOrdinal(self, OrdinalOf(value));
            return true;
        }
        if (IsRealBase(base)) {
            if (!m_info.CanSet(TPropCategory::Float)) return false;
            bool ok = true;
            // GetReal's flag becomes the result.
            m_info.SetFloat(self, GetReal(value, ok));
            return ok;
        }
        if (base == TBaseType::String || base == TBaseType::PChar || base == TBaseType::WideString) {
            if (!m_info.CanSet(TPropCategory::String)) return false;
            bool ok = true;
            const QoString text = GetString(value, ok);
            if (!ok) return false;
            // String, PChar and wide cells are all read through GetString and stored as a
            // std::string.
            m_info.SetString(self, std::string(text.ToView()));
            return true;
        }
        if (base == TBaseType::ResourcePointer) {
            if (m_info.Kind() != winlib::TTypeKind::Class || !m_info.CanSet(TPropCategory::Object)) return false;
            // Only a cell whose resource has no free handler, or DummyResourceFree, can be
            // assigned; any other handler is refused.
            if (value->res.handler && value->res.handler != DummyResourceFree) return false;
            // The setter checks the class (a foreign one raises EConvertError).
            m_info.SetObject(self, CheckedObjectOf(value, TObject::StaticClass()));
            return true;
        }
        return false;
    }

private:
    const winlib::TPropInfo& m_info;
};

// ==== host classes ===============================================================================

class THostClass final : public TQuorHostClass {
public:
    // Wraps a window-library class for the VM. It holds the TClass by reference and caches both
    // its properties and the last object it accepted.
    explicit THostClass(const winlib::TClass& cls) : m_class(cls) {}
    const winlib::TClass& WinClass() const { return m_class; }

    const std::string& ClassName() const override { return m_class.ClassName(); }
    // Instance 0 marks an object stored by native code, so only its address can be checked; any
    // other number must also match the instance living there.
    bool IsAlive(void* object, uint64_t instanceId) const override {
        return instanceId == UnknownInstance ? winlib::TLiveObjects::IsAlive(AsObject(object))
                                             : winlib::TLiveObjects::IsAlive(AsObject(object), instanceId);
    }
    // Returns whatever TLiveObjects::Check reports for this class, with instance 0 checked by
    // address alone.
    std::optional<std::string> CheckObject(void* object, uint64_t instanceId) const override {
        return winlib::TLiveObjects::Check(AsObject(object), m_class, InstanceOrAny(instanceId));
    }
    // The object accepted last is accepted again without a look-up while no object has been
    // freed since (so it still lives) and its class is the one it had then (an object whose
    // destruction has begun is of its ancestor's class by now).
    bool Accepts(void* object, uint64_t instanceId) const override {
        // A null object never takes this path. For example, after any object anywhere is freed,
        // Removals has moved on, and the next call looks the object up again.
        if (object && object == m_accepted && instanceId == m_acceptedId &&
            winlib::TLiveObjects::Removals() == m_acceptedRemovals && &AsObject(object)->ClassType() == m_acceptedClass)
            return true;
        return AcceptsAnew(object, instanceId);
    }
    // Accepts' look-up, kept out of line so that the object accepted again costs no frame.
    [[gnu::noinline]] bool AcceptsAnew(void* object, uint64_t instanceId) const {
        // The count is taken before the checks, so the cache remembers the removal count the
        // checks were made against.
        const uint64_t removals = winlib::TLiveObjects::Removals();
        // InheritsFrom lets an object of a descendant class through as well.
        if (!IsAlive(object, instanceId) || !AsObject(object)->InheritsFrom(m_class)) return false;
        m_accepted = object;
        m_acceptedId = instanceId;
        m_acceptedRemovals = removals;
        m_acceptedClass = &AsObject(object)->ClassType();
        return true;
    }
    const TQuorHostProperty* FindProperty(std::string_view name) const override {
        const winlib::TPropInfo* info = m_class.FindProperty(name);
        if (!info) return nullptr;
        // One THostProperty per property record, made on the first look-up and kept as long as
        // this class, so the returned pointer stays valid. An unknown name caches nothing.
        auto& slot = m_properties[info];
        if (!slot) slot = std::make_unique<THostProperty>(*info);
        return slot.get();
    }

private:
    const winlib::TClass& m_class;
    // Mutable because the VM's look-ups are const; the accepted-object fields below are the cache
    // that Accepts reads and AcceptsAnew fills.
    mutable std::unordered_map<const winlib::TPropInfo*, std::unique_ptr<THostProperty>> m_properties;
    mutable void* m_accepted = nullptr;
    mutable uint64_t m_acceptedId = 0;
    mutable uint64_t m_acceptedRemovals = 0;
    mutable const winlib::TClass* m_acceptedClass = nullptr;
};

} // namespace

// Each call makes a new wrapper whose caches start empty.
std::unique_ptr<TQuorHostClass> HostClass(const winlib::TClass& cls) { return std::make_unique<THostClass>(cls); }

const winlib::TClass& WinClassOf(const TQuorRuntimeClass& cls) {
    // The cast assumes the runtime class's host class was made by HostClass above.
    return static_cast<const THostClass&>(cls.HostClass()).WinClass();
}

// ==== host-object cells ==========================================================================

PQoVariant SetVariantToClass(PQoVariant cell, TObject* object) {
    // A nil object is stored with instance 0, the number that stands for an unseen instance.
    return vm::SetVariantToClass(cell, object, object ? object->InstanceId() : 0);
}

// Gives nullptr for a cell without an object. Otherwise it throws winlib::Exception carrying the
// text TLiveObjects::Check returns when it refuses the object, checking instance 0 by address
// alone.
TObject* CheckedObjectOf(PQoVariant cell, const winlib::TClass& expected) {
    void* object = HostObjectOf(cell);
    if (!object) return nullptr;
    if (auto text = winlib::TLiveObjects::Check(AsObject(object), expected, InstanceOrAny(HostObjectId(cell))))
        throw winlib::Exception(*text);
    return AsObject(object);
}

// ==== protected host objects =====================================================================

namespace {
// By address, with the instance number the object had when it was protected: an object the host
// freed without unprotecting it does not protect a later object at the same address.
std::unordered_map<const TObject*, uint64_t>& ProtectedObjects() {
    // A function-local static, built on first use and shared by every executor.
    static std::unordered_map<const TObject*, uint64_t> objects;
    return objects;
}
} // namespace

void ProtectHostObject(const TObject* object) {
    // Protecting an object again just records its current instance number; null is ignored.
    if (object) ProtectedObjects()[object] = object->InstanceId();
}
// Erasing an address that was never protected does nothing.
void UnprotectHostObject(const TObject* object) { ProtectedObjects().erase(object); }
bool IsProtectedHostObject(const TObject* object) {
    const auto it = ProtectedObjects().find(object);
    // An entry counts only while the same instance still lives there. If instance 5 was protected
    // and freed and instance 9 now sits at that address, this gives false.
    return it != ProtectedObjects().end() && winlib::TLiveObjects::IsAlive(object, it->second);
}

void CheckFreeable(const TObject* object) {
    // With nothing protected, the whole check, component recursion included, is skipped.
    if (!object || ProtectedObjects().empty()) return;
    if (IsProtectedHostObject(object)) throw winlib::Exception("Cannot free a host object");
    // A component frees what it owns: a protected object among those is refused as well.
    if (const auto* component = object->As<winlib::TComponent>())
        for (const winlib::TComponent* owned : component->Components()) CheckFreeable(owned);
}

// ==== script event handlers ======================================================================

namespace {

// Declared here because Invoke uses the table, which is defined further down.
std::unordered_map<std::type_index, TEventArgConverter>& Converters();

// A script procedure bound as a window-library event handler. It keeps the executor and the
// program generation it was made for.
class TQuorScriptMethod final : public winlib::TScriptMethod {
public:
    TQuorScriptMethod(TQuorExec& exec, uint32_t procNo)
        : winlib::TScriptMethod(exec.LifetimeToken(), procNo), m_exec(exec), m_generation(exec.Generation()) {}

    // Whether this method still belongs to [exec]'s current program.
    bool IsOf(const TQuorExec& exec) const {
        // IsExecutorAlive comes first, so m_exec is touched only while the executor lives. A
        // program loaded later has another generation, so an old handler does nothing.
        return IsExecutorAlive() && &m_exec == &exec && m_exec.Generation() == m_generation;
    }

    void Invoke(std::span<const winlib::TEventArg> args, const winlib::TEventArg& result) override;

private:
    TQuorExec& m_exec;
    uint32_t m_generation;
};

// A loaded program's script methods, by procedure number; an executor resource, so it goes with
// the program.
struct TMethodCache {
    // Keyed by procedure number, so each procedure gets one script method per program.
    std::unordered_map<uint32_t, std::shared_ptr<TQuorScriptMethod>> methods;
};

// The release callback given to AddResource; it deletes the cache together with the resource.
void ReleaseMethodCache(TQuorExec&, void* data) { delete static_cast<TMethodCache*>(data); }

// The cells made for one handler call; every cell is released on every path.
class THandlerCells {
public:
    explicit THandlerCells(TQuorExec& exec) : m_exec(exec) {}
    ~THandlerCells() { ReleaseAll(); }
    // Clears the list, so the destructor after an explicit call releases nothing twice.
    void ReleaseAll() {
        for (PQoVariant cell : m_cells) DisposeVariant(m_exec.Pool(), cell);
        m_cells.clear();
    }
    THandlerCells(const THandlerCells&) = delete;
    THandlerCells& operator=(const THandlerCells&) = delete;
    // A cell NewCell could not make is not recorded, and the caller sees the null.
    PQoVariant Make(uint32_t typeNo) {
        PQoVariant cell = m_exec.NewCell(typeNo);
        if (cell) m_cells.push_back(cell);
        return cell;
    }

private:
    TQuorExec& m_exec;
    std::vector<PQoVariant> m_cells;
};

void TQuorScriptMethod::Invoke(std::span<const winlib::TEventArg> args, const winlib::TEventArg& result) {
    // Any mismatch between the event and the procedure's declaration returns without running the
    // script and without an error.
    if (!IsOf(m_exec)) return;
    const TQoProcRec* proc = m_exec.GetProcNo(ProcNo());
    // Only a script procedure with its declaration can take the event's arguments.
    if (!proc || proc->external || proc->exportDecl.empty()) return;
    // exportDecl is a list of words: first the result's type number, or -1 for none, then one word
    // per parameter, a marker character followed by the type number, with '!' marking a var
    // parameter. For example, "-1 !12" is a procedure with one var parameter of type 12.
    std::string rest = proc->exportDecl;
    const std::string resultWord = GRFW(rest);
    std::vector<std::string> parameters;
    while (!rest.empty()) parameters.push_back(GRFW(rest));
    if (parameters.size() != args.size()) return;
    // A result cell is wanted exactly when the event has a result type and the declaration names
    // one.
    if ((result.Type != nullptr) != (resultWord != "-1")) return;

    THandlerCells cells(m_exec);
    struct TBound {
        PQoVariant cell;
        const TEventArgConverter* converter;
    };
    std::vector<TBound> bound(args.size());
    // Makes one cell of the script's type and fills it through the converter registered for the
    // argument's exact C++ type. A bad type number, a missing converter or a refused cell fails
    // the whole call.
    auto bind = [&](const winlib::TEventArg& arg, const std::string& typeWord, TBound& out) {
        int32_t typeNo = -1;
        if (!TryStrToInt(typeWord, typeNo) || typeNo < 0) return false;
        const auto it = Converters().find(std::type_index(*arg.Type));
        if (it == Converters().end() || !it->second.toCell) return false;
        out.cell = cells.Make(uint32_t(typeNo));
        out.converter = &it->second;
        return out.cell && it->second.toCell(m_exec, arg, out.cell);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = parameters[i];
        const bool isVar = !word.empty() && word[0] == '!';
        if (word.empty() || isVar != args[i].IsVar || !args[i].Type) return;
        if (!bind(args[i], word.substr(1), bound[i])) return;
        // A var argument must be copied back, so its converter needs fromCell; TRect and object
        // pointers have none.
        if (isVar && !bound[i].converter->fromCell) return;
    }
    TBound resultCell{nullptr, nullptr};
    if (result.Type && (!bind(result, resultWord, resultCell) || !resultCell.converter->fromCell)) return;

    // The last parameter first, the result on top: the order of a script call.
    TCellList list;
    // For an event (a, b) with a result r, the list is b, a, r.
    for (size_t i = bound.size(); i-- > 0;) list.push_back(bound[i].cell);
    if (resultCell.cell) list.push_back(resultCell.cell);
    const bool ok = m_exec.RunProc(list, ProcNo());
    // Var arguments and the result are copied back even when the run failed, before any error is
    // raised.
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i].IsVar) bound[i].converter->fromCell(bound[i].cell, args[i]);
    if (resultCell.cell) resultCell.converter->fromCell(resultCell.cell, result);
    if (ok) return;
    const TRunError& error = m_exec.ProcRunError();
    // A failed run with no error code returns as if it had succeeded.
    if (error.code == ErNoError) return;
    // The cells are released before the exception leaves.
    const std::string text = "[" + std::to_string(error.procNo) + ":" + std::to_string(error.pos) + "] " +
                             TQoErrorToString(error.code, error.param);
    cells.ReleaseAll();
    throw EQuor3Exception(text, error.procNo, error.pos, error.code, error.param);
}

} // namespace

kelvory::winlib::TMethod MkMethod(TQuorExec& exec, uint32_t procNo) {
    // Procedure 0 means no handler. Otherwise the executor's method cache is found, or made and
    // handed to the executor, which frees it through ReleaseMethodCache. The same procedure number
    // always gives the same script method, so getMethodNo returns it unchanged.
    if (procNo == 0) return {};
    int64_t cursor = INT64_MAX;
    auto* cache = static_cast<TMethodCache*>(exec.FindProcResource2(ReleaseMethodCache, cursor));
    if (!cache) {
        auto fresh = std::make_unique<TMethodCache>();
        cache = fresh.get();
        exec.AddResource(ReleaseMethodCache, fresh.release());
    }
    auto& method = cache->methods[procNo];
    if (!method) method = std::make_shared<TQuorScriptMethod>(exec, procNo);
    return winlib::TMethod::Script(method);
}

// Gives 0 for an empty or native handler, and for one made for another executor or an earlier
// program.
uint32_t getMethodNo(TQuorExec& exec, const winlib::TMethod& method) {
    const auto* script = dynamic_cast<const TQuorScriptMethod*>(method.ScriptMethod());
    return script && script->IsOf(exec) ? script->ProcNo() : 0;
}

// ==== event argument converters ==================================================================

namespace detail {
// A nil object becomes an empty object cell; the result is false only when SetVariantToClass
// fails.
bool ObjectToCell(TObject* object, PQoVariant cell) { return SetVariantToClass(cell, object) != nullptr; }
} // namespace detail

namespace {

template<class T>
bool OrdinalToCell(TQuorExec&, const winlib::TEventArg& arg, PQoVariant cell) {
    T value;
    // memcpy reads sizeof(T) bytes from the argument's address, which need not be aligned for T.
    std::memcpy(&value, arg.Address, sizeof value);
    int64_t ordinal;
    // Enums go through their underlying type, and char goes through uint8_t, so a byte 0xE9 gives
    // 233 rather than -23.
    if constexpr (std::is_enum_v<T>)
        ordinal = int64_t(std::underlying_type_t<T>(value));
    else if constexpr (std::is_same_v<T, char>)
        ordinal = uint8_t(value);
    else
        ordinal = int64_t(value);
    // Only an ordinal cell accepts the value.
    return IsOrdinalBase(cell->base) && StoreOrdinal(cell, ordinal);
}

// Writes exactly sizeof(T) bytes at the argument's address.
template<class T>
void OrdinalFromCell(PQoVariant cell, const winlib::TEventArg& arg) {
    const int64_t ordinal = OrdinalOf(cell);
    T value;
    // A bool takes any non-zero value as true; other types are converted by T(ordinal), so 300
    // into uint8_t gives 44.
    if constexpr (std::is_same_v<T, bool>)
        value = ordinal != 0;
    else
        value = T(ordinal);
    std::memcpy(arg.Address, &value, sizeof value);
}

template<class T>
TEventArgConverter Ordinal() {
    // Both directions are given, so every ordinal type in the table can be a var argument.
    return {OrdinalToCell<T>, OrdinalFromCell<T>};
}

bool StringToCell(TQuorExec&, const winlib::TEventArg& arg, PQoVariant cell) {
    // Only a String cell is accepted; a WideString script type refuses the argument.
    if (cell->base != TBaseType::String) return false;
    SetCellString(cell, QoString(*static_cast<const std::string*>(arg.Address)));
    return true;
}

// Replaces the std::string at the argument's address with the cell's text.
void StringFromCell(PQoVariant cell, const winlib::TEventArg& arg) {
    bool ok = true;
    *static_cast<std::string*>(arg.Address) = std::string(GetString(cell, ok).ToView());
}

// A rectangle becomes the TRect record: four Integer cells, Left, Top, Right, Bottom.
bool RectToCell(TQuorExec&, const winlib::TEventArg& arg, PQoVariant cell) {
    // The record must have exactly four fields, each an S32 cell, or the argument is refused.
    if (cell->base != TBaseType::Record || ElementCount(cell) != 4) return false;
    const auto& rect = *static_cast<const winlib::TRect*>(arg.Address);
    const int32_t values[4] = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    for (uint32_t i = 0; i < 4; ++i) {
        PQoVariant field = cell->list->Items()[i];
        if (field->base != TBaseType::S32) return false;
        field->s32 = values[i];
    }
    return true;
}

std::unordered_map<std::type_index, TEventArgConverter>& Converters() {
    // Built once, on the first call, by the lambda; later registrations add to or replace its
    // entries.
    static std::unordered_map<std::type_index, TEventArgConverter> table = [] {
        std::unordered_map<std::type_index, TEventArgConverter> t;
        t[typeid(uint8_t)] = Ordinal<uint8_t>();
        t[typeid(int8_t)] = Ordinal<int8_t>();
        t[typeid(uint16_t)] = Ordinal<uint16_t>();
        t[typeid(int16_t)] = Ordinal<int16_t>();
        t[typeid(int32_t)] = Ordinal<int32_t>();
        t[typeid(uint32_t)] = Ordinal<uint32_t>();
        t[typeid(bool)] = Ordinal<bool>();
        t[typeid(char)] = Ordinal<char>();
        t[typeid(char16_t)] = Ordinal<char16_t>();
        t[typeid(winlib::TCloseAction)] = Ordinal<winlib::TCloseAction>();
        t[typeid(std::string)] = {StringToCell, StringFromCell};
        // No fromCell: a rectangle or object pointer can be passed in, but not as a var argument.
        t[typeid(winlib::TRect)] = {RectToCell, nullptr};
        // Keys are exact types, because std::type_index matches only the type registered, so
        // another object pointer type needs its own entry.
        t[typeid(TObject*)] = {detail::ObjectPointerToCell<TObject>, nullptr};
        t[typeid(winlib::TComponent*)] = {detail::ObjectPointerToCell<winlib::TComponent>, nullptr};
        t[typeid(winlib::TControl*)] = {detail::ObjectPointerToCell<winlib::TControl>, nullptr};
        t[typeid(winlib::TWinControl*)] = {detail::ObjectPointerToCell<winlib::TWinControl>, nullptr};
        return t;
    }();
    return table;
}

} // namespace

void RegisterEventArgConverter(const std::type_info& type, TEventArgConverter converter) {
    // Replaces any converter already held for the type, built-in ones included.
    Converters()[std::type_index(type)] = converter;
}

} // namespace kelvory::hostlib
