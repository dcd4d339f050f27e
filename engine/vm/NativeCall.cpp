// NativeCall.cpp — the native call bridge over libffi.
#include "vm/NativeCall.h"

#include "vm/Exec.h"
#include "vm/NativeConvert_p.h"
#include "vm/ResourcePtrFuncs.h"

#include <ffi.h>

#include <cassert>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::vm {

namespace detail {

// The libffi description of a call, kept by a bound procedure between its calls.
struct TPreparedCall {
    // The argument types the cif was prepared with. ffi_prep_cif keeps a pointer into this
    // vector's buffer, so it is left unchanged while the cif is reused and is replaced only
    // together with a fresh preparation.
    std::vector<ffi_type*> argTypes;
    ffi_type* resultType = nullptr;
    ffi_cif cif{};
    bool ready = false;
};

// The deleter is defined here, where TPreparedCall is a complete type, so the procedure's owning
// pointer can destroy it.
void TPreparedCallDeleter::operator()(TPreparedCall* call) const { delete call; }

// Creates the description on first request and returns the same object afterwards, so a procedure
// called repeatedly with the same types skips ffi_prep_cif.
TPreparedCall* PreparedCall(TQoProcRec& proc) {
    if (!proc.preparedCall) proc.preparedCall.reset(new TPreparedCall);
    return proc.preparedCall.get();
}

} // namespace detail

namespace {

using detail::TBridgeTemporary;

// Object images and pointer results must be exactly this many bytes. A different size fails the
// conversion.
constexpr size_t PointerSize = sizeof(void*);

// One argument's value as libffi reads it.
struct alignas(16) TSlot {
    // Sixteen bytes hold the widest scalar pushed, a long double. The 16-byte alignment lets
    // libffi read it in place.
    unsigned char bytes[16];
};

// ---- temporaries of scalar arguments --------------------------------------------------------------
// A unique copy of a String (by value or by reference, or an empty String result). Code that
// writes into its argument never reaches the text that other cells or literals share.
class TStringTemp final : public TBridgeTemporary {
public:
    // A null writeBackCell makes the copy one-way: WriteBack then leaves every cell untouched.
    TStringTemp(PQoVariant writeBackCell, std::string_view text) : m_cell(writeBackCell), m_value(text) {}
    QoString* Value() { return &m_value; }
    // A non-empty value yields its own writable buffer. An empty one yields a one-character zero
    // buffer for the Library target and null for any other target.
    const char* Text(TNativeTarget target) {
        if (!m_value.IsEmpty()) return m_value.MutableData();
        return target == TNativeTarget::Library ? m_empty : nullptr;
    }
    // Stores only while the cell still has base String, so a cell whose base differs gets nothing.
    bool WriteBack(TQuorExec&) override {
        if (m_cell && m_cell->base == TBaseType::String) SetCellString(m_cell, m_value);
        return true;
    }

private:
    PQoVariant m_cell;
    QoString m_value;
    char m_empty[1] = {0};
};

class TWideStringTemp final : public TBridgeTemporary {
public:
    // Has no write-back cell: wide strings are placed only by value, and changes the routine makes
    // are dropped.
    explicit TWideStringTemp(std::u16string_view text) : m_value(text) {}
    const char16_t* Text(TNativeTarget target) {
        if (!m_value.IsEmpty()) return m_value.MutableData();
        return target == TNativeTarget::Library ? m_empty : nullptr;
    }
    bool WriteBack(TQuorExec&) override { return true; }

private:
    QoWideString m_value;
    char16_t m_empty[1] = {0};
};

// A cell's value field holds Extended unaligned; the routine gets an aligned copy.
class TExtendedTemp final : public TBridgeTemporary {
public:
    // The value is read when the argument is placed, so the routine starts from the cell's value
    // at that moment.
    explicit TExtendedTemp(PQoVariant cell) : m_cell(cell), m_value(cell->GetExtended()) {}
    long double* Value() { return &m_value; }
    bool WriteBack(TQuorExec&) override {
        if (m_cell->base == TBaseType::Extended) m_cell->SetExtended(m_value);
        return true;
    }

private:
    PQoVariant m_cell;
    alignas(16) long double m_value;
};

// An object result returned through a hidden pointer.
class TObjectResultTemp final : public TBridgeTemporary {
public:
    // The functions record is held by reference and must outlive the temporary. The frame destroys
    // its temporaries before QuorvelCall returns.
    TObjectResultTemp(PQoVariant cell, const TResourcePtrFuncs& funcs) : m_cell(cell), m_funcs(funcs) {}
    void** Value() { return &m_value; }
    // Converts whatever pointer the routine stored through the hidden pointer into the cell. A
    // failed conversion makes the whole call report false.
    bool WriteBack(TQuorExec& exec) override { return m_funcs.ResultToResourcePtr(exec, m_value, m_cell); }

private:
    PQoVariant m_cell;
    const TResourcePtrFuncs& m_funcs;
    void* m_value = nullptr;
};

// An open array is recognised only by the "!OPENARRAY" prefix of its type's export name. A cell
// without a type never counts.
bool IsOpenArray(PQoVariant cell) {
    return cell->type && std::string_view(cell->type->exportName).starts_with("!OPENARRAY");
}

// An argument of an open-array type: of Variant elements, only "!OPENARRAYOFVARIANT" passes them
// as variants; every other name is an array of const.
TOpenArrayForm FormOfType(PQoVariant cell) {
    return cell->type->exportName == "!OPENARRAYOFCONST" ? TOpenArrayForm::Const : TOpenArrayForm::Elements;
}

// ---- one call -----------------------------------------------------------------------------------
class TCallFrame {
public:
    // Push asserts that m_slots never reallocates, because m_values points into the slots' bytes.
    // For example, three parameters reserve 3*2+2 = 8 slots.
    TCallFrame(TQuorExec& exec, const TCellList& params, const TResourcePtrFuncs* funcs,
               const TNativeCallOptions& options)
        : m_exec(exec), m_params(params), m_funcs(funcs), m_target(options.target), m_openArrays(options.openArrays) {
        // Each parameter takes at most two slots (an open array), plus instance and result.
        m_slots.reserve(params.size() * 2 + 2);
    }
    // Temporaries are destroyed in reverse creation order. The by-reference marks are then cleared
    // on each list cell and its target, on every exit path, so none carry into a later call.
    ~TCallFrame() {
        while (!m_temps.empty()) m_temps.pop_back(); // the last made first
        for (PQoVariant cell : m_params) {
            if (!cell) continue;
            cell->ClearVarMark();
            if (PQoVariant target = DerefCell(cell)) target->ClearVarMark();
        }
    }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;

    // Places the arguments in the convention's order; false when one cannot cross.
    bool Place(void* instance, uint8_t convention, PQoVariant result) {
        // Planning the result comes first, because it may create the hidden-result temporary that
        // is pushed below.
        if (!PlanResult(result)) return false;
        const bool hasInstance = instance != nullptr;
        // For instance I, hidden pointer H and parameters A B: convention 0 gives I A B H,
        // convention 1 gives A B H I, and convention 2 or higher gives H A B I.
        if (convention == 0 && hasInstance) PushPointer(instance);
        if (convention >= 2 && m_hidden) PushPointer(m_hidden);
        for (size_t i = 0; i < m_params.size(); ++i) {
            // The declared forms may be fewer than the parameters. Missing entries count as None,
            // so the cell's own type decides.
            const TOpenArrayForm form = i < m_openArrays.size() ? m_openArrays[i] : TOpenArrayForm::None;
            if (!PlaceParameter(m_params[i], form)) return false;
        }
        if (convention <= 1 && m_hidden) PushPointer(m_hidden);
        if (convention >= 1 && hasInstance) PushPointer(instance);
        return true;
    }

    // With no prepared description, a local one is built and used for this call only.
    bool Call(void* address, detail::TPreparedCall* prepared) {
        detail::TPreparedCall local;
        detail::TPreparedCall& call = prepared ? *prepared : local;
        // The cif is reused only when both the result type and every argument type match the last
        // preparation. Clearing ready first means a failed ffi_prep_cif leaves the description
        // marked unusable.
        if (!call.ready || call.resultType != m_resultType || call.argTypes != m_types) {
            call.ready = false;
            call.argTypes = m_types;
            call.resultType = m_resultType;
            if (ffi_prep_cif(&call.cif, FFI_DEFAULT_ABI, unsigned(call.argTypes.size()), call.resultType,
                             call.argTypes.data()) != FFI_OK)
                return false;
            call.ready = true;
        }
        // Set before the call, so that if the routine throws, QuorvelCall still writes back what
        // it changed.
        m_called = true;
        // libffi writes the result into m_return and reads each argument through m_values, which
        // point at the slots.
        ffi_call(&call.cif, reinterpret_cast<void (*)()>(address), m_return, m_values.data());
        return true;
    }

    bool Called() const { return m_called; }

    bool StoreResult() {
        // A hidden-pointer result is stored by its temporary in WriteBack, not here.
        if (!m_result || m_hidden) return true;
        PQoVariant cell = m_result;
        ffi_arg unsignedValue;
        ffi_sarg signedValue;
        // libffi widens integral results narrower than a register to ffi_arg or ffi_sarg.
        // Narrowing from the widened value recovers them: for example, an S8 result of -1 arrives
        // as ffi_sarg -1 and is cast back to int8_t -1.
        std::memcpy(&unsignedValue, m_return, sizeof unsignedValue);
        std::memcpy(&signedValue, m_return, sizeof signedValue);
        switch (cell->base) {
        case TBaseType::U8:
        case TBaseType::Char: cell->u8 = static_cast<uint8_t>(unsignedValue); return true;
        case TBaseType::S8: cell->s8 = static_cast<int8_t>(signedValue); return true;
        case TBaseType::U16:
        case TBaseType::WideChar: cell->u16 = static_cast<uint16_t>(unsignedValue); return true;
        case TBaseType::S16: cell->s16 = static_cast<int16_t>(signedValue); return true;
        case TBaseType::U32: cell->u32 = static_cast<uint32_t>(unsignedValue); return true;
        case TBaseType::S32: cell->s32 = static_cast<int32_t>(signedValue); return true;
        case TBaseType::S64: std::memcpy(&cell->s64, m_return, sizeof(int64_t)); return true;
        case TBaseType::Single: std::memcpy(&cell->single, m_return, sizeof(float)); return true;
        case TBaseType::Double: std::memcpy(&cell->dbl, m_return, sizeof(double)); return true;
        case TBaseType::Extended: {
            long double value;
            std::memcpy(&value, m_return, sizeof value);
            cell->SetExtended(value);
            return true;
        }
        case TBaseType::PChar: {
            const char* text;
            std::memcpy(&text, m_return, PointerSize);
            // The returned text is copied into a new String. A null pointer gives an empty String.
            SetCellString(cell, text ? QoString(std::string_view(text)) : QoString());
            return true;
        }
        case TBaseType::ResourcePointer: {
            void* object;
            std::memcpy(&object, m_return, PointerSize);
            // Reached only when the functions record has resultInRegister. Without a record the
            // result cannot be stored.
            return m_funcs && m_funcs->ResultToResourcePtr(m_exec, object, cell);
        }
        default: return false;
        }
    }

    // Writes the by-reference values and hidden results back, the last temporary first.
    bool WriteBack() {
        bool ok = true;
        // WriteBack is called before && ok, so a failing temporary never skips the ones after it.
        for (size_t i = m_temps.size(); i-- > 0;) ok = m_temps[i]->WriteBack(m_exec) && ok;
        return ok;
    }

private:
    template<typename T>
    void Push(ffi_type* type, T value) {
        assert(m_slots.size() < m_slots.capacity() && "argument slots must not move");
        TSlot& slot = m_slots.emplace_back();
        // Zeroing first keeps narrow values, such as a uint8, from leaving stale bytes in the rest
        // of the slot.
        std::memset(slot.bytes, 0, sizeof slot.bytes);
        std::memcpy(slot.bytes, &value, sizeof value);
        m_types.push_back(type);
        m_values.push_back(slot.bytes);
    }
    void PushPointer(const void* p) { Push(&ffi_type_pointer, p); }

    template<typename T>
    T* Keep(std::unique_ptr<T> temp) {
        T* raw = temp.get();
        m_temps.push_back(std::move(temp));
        return raw;
    }
    // The detail creators return null when a value cannot cross, which makes the placement fail.
    bool Keep(std::unique_ptr<TBridgeTemporary> temp) {
        if (!temp) return false;
        m_temps.push_back(std::move(temp));
        return true;
    }

    // The result type stays void for kinds returned through a hidden pointer: String, Record,
    // Variant, and ResourcePointer unless the functions record has resultInRegister. For these, a
    // temporary holds the storage and m_hidden points at it.
    bool PlanResult(PQoVariant result) {
        m_resultType = &ffi_type_void;
        if (!result) return true;
        PQoVariant cell = DerefCell(result);
        // A result that does not dereference to a cell fails the call before anything is pushed.
        if (!cell) return false;
        m_result = cell;
        switch (cell->base) {
        case TBaseType::U8:
        case TBaseType::Char: m_resultType = &ffi_type_uint8; return true;
        case TBaseType::S8: m_resultType = &ffi_type_sint8; return true;
        case TBaseType::U16:
        case TBaseType::WideChar: m_resultType = &ffi_type_uint16; return true;
        case TBaseType::S16: m_resultType = &ffi_type_sint16; return true;
        case TBaseType::U32: m_resultType = &ffi_type_uint32; return true;
        case TBaseType::S32: m_resultType = &ffi_type_sint32; return true;
        case TBaseType::S64: m_resultType = &ffi_type_sint64; return true;
        case TBaseType::Single: m_resultType = &ffi_type_float; return true;
        case TBaseType::Double: m_resultType = &ffi_type_double; return true;
        case TBaseType::Extended: m_resultType = &ffi_type_longdouble; return true;
        case TBaseType::PChar: m_resultType = &ffi_type_pointer; return true;
        case TBaseType::String:
            // The routine writes into the temporary's own String, which WriteBack later stores in
            // the result cell.
            m_hidden = Keep(std::make_unique<TStringTemp>(cell, std::string_view()))->Value();
            return true;
        case TBaseType::Record: {
            void* copy = nullptr;
            if (!Keep(detail::CreateRecord(true, m_exec, m_funcs, cell, copy))) return false;
            m_hidden = copy;
            return true;
        }
        case TBaseType::Variant: {
            TNativeVariant* variant = nullptr;
            if (!Keep(detail::CreateVariantTemp(true, m_exec, cell, detail::TVariantStart::Empty, variant)))
                return false;
            m_hidden = variant;
            return true;
        }
        case TBaseType::ResourcePointer:
            if (!m_funcs) return false;
            if (m_funcs->resultInRegister) {
                m_resultType = &ffi_type_pointer;
                return true;
            }
            m_hidden = Keep(std::make_unique<TObjectResultTemp>(cell, *m_funcs))->Value();
            return true;
        default: return false; // arrays, pointers, wide strings, procedural values
        }
    }

    // The by-reference mark is read from the list cell itself, before dereferencing. Both a null
    // list cell and a failed dereference reject the call.
    bool PlaceParameter(PQoVariant listCell, TOpenArrayForm declared) {
        if (!listCell) return false;
        const bool byReference = listCell->HasVarMark();
        PQoVariant cell = DerefCell(listCell);
        if (!cell) return false;
        return byReference ? PlaceByReference(cell, declared) : PlaceByValue(cell);
    }

    bool PlaceOpenArray(PQoVariant cell, bool writeBack, TOpenArrayForm form) {
        void* elements = nullptr;
        // The element pointer and the high index take two slots. An array with no elements would
        // keep high at -1 unless the creator sets it.
        int32_t high = -1;
        if (!Keep(detail::CreateOpenArray(writeBack, m_exec, m_funcs, cell, form == TOpenArrayForm::Const, elements,
                                          high)))
            return false;
        PushPointer(elements);
        Push(&ffi_type_sint32, high);
        return true;
    }

    // A record passes as its packed copy, written back when passed by reference.
    bool PlaceRecord(PQoVariant cell, bool byReference) {
        void* copy = nullptr;
        if (!Keep(detail::CreateRecord(byReference, m_exec, m_funcs, cell, copy))) return false;
        PushPointer(copy);
        return true;
    }

    // An open array passes as its elements and high index, a dynamic array as its native handle
    // (by reference: the variable holding it). Dynamic arrays are always written back.
    bool PlaceArray(PQoVariant cell, bool byReference, TOpenArrayForm declared) {
        // A declared form takes precedence over the form read from the cell's type name.
        if (declared != TOpenArrayForm::None) return PlaceOpenArray(cell, byReference, declared);
        if (IsOpenArray(cell)) return PlaceOpenArray(cell, byReference, FormOfType(cell));
        void** handle = nullptr;
        if (!Keep(detail::CreateDynamicArray(m_exec, cell, handle))) return false;
        // By value, the native handle itself is pushed. By reference, the address of the variable
        // holding it is pushed, so the routine can replace the array.
        PushPointer(byReference ? static_cast<void*>(handle) : *handle);
        return true;
    }

    bool PlaceVariant(PQoVariant cell, bool byReference) {
        TNativeVariant* variant = nullptr;
        if (!Keep(detail::CreateVariantTemp(byReference, m_exec, cell, detail::TVariantStart::FromCell, variant)))
            return false;
        PushPointer(variant);
        return true;
    }

    bool PlaceObject(PQoVariant cell, bool byReference) {
        if (!m_funcs) return false; // objects cross only through the host's functions record
        std::string bytes;
        const bool ok = byReference ? m_funcs->VarResourcePtrToStr(m_exec, cell, bytes)
                                    : m_funcs->ResourcePtrToStr(m_exec, cell, bytes);
        // The bytes produced by the host are the object's pointer image. Any length other than one
        // pointer rejects the argument.
        if (!ok || bytes.size() != PointerSize) return false;
        void* image;
        std::memcpy(&image, bytes.data(), PointerSize);
        PushPointer(image);
        return true;
    }

    bool PlaceByValue(PQoVariant cell) {
        switch (cell->base) {
        case TBaseType::U8:
        case TBaseType::Char: Push(&ffi_type_uint8, cell->u8); return true;
        case TBaseType::S8: Push(&ffi_type_sint8, cell->s8); return true;
        case TBaseType::U16:
        case TBaseType::WideChar: Push(&ffi_type_uint16, cell->u16); return true;
        case TBaseType::S16: Push(&ffi_type_sint16, cell->s16); return true;
        case TBaseType::U32: Push(&ffi_type_uint32, cell->u32); return true;
        case TBaseType::S32: Push(&ffi_type_sint32, cell->s32); return true;
        case TBaseType::S64: Push(&ffi_type_sint64, cell->s64); return true;
        case TBaseType::Single: Push(&ffi_type_float, cell->single); return true;
        case TBaseType::Double: Push(&ffi_type_double, cell->dbl); return true;
        // The aligned copy lives in the slot, so no temporary is needed.
        case TBaseType::Extended: Push(&ffi_type_longdouble, cell->GetExtended()); return true;
        case TBaseType::String:
        case TBaseType::PChar: {
            // The copy has no write-back cell, so whatever the routine writes into the text is
            // discarded. This also holds for String passed by value.
            TStringTemp* copy = Keep(std::make_unique<TStringTemp>(nullptr, QoString::ViewOf(cell->str)));
            PushPointer(copy->Text(m_target));
            return true;
        }
        case TBaseType::WideString: {
            TWideStringTemp* copy = Keep(std::make_unique<TWideStringTemp>(QoWideString::ViewOf(cell->wstr)));
            PushPointer(copy->Text(m_target));
            return true;
        }
        case TBaseType::Record: return PlaceRecord(cell, false);
        case TBaseType::Array: return PlaceArray(cell, false, TOpenArrayForm::None);
        case TBaseType::Variant: return PlaceVariant(cell, false);
        case TBaseType::ResourcePointer: return PlaceObject(cell, false);
        default: return false; // procedural values, pointers
        }
    }

    bool PlaceByReference(PQoVariant cell, TOpenArrayForm declared) {
        switch (cell->base) {
        case TBaseType::U8:
        case TBaseType::S8:
        case TBaseType::U16:
        case TBaseType::S16:
        case TBaseType::U32:
        case TBaseType::S32:
        case TBaseType::Single:
        case TBaseType::Double:
        // These kinds pass the address of the cell's own value storage, so the routine's writes
        // land directly without any write-back.
        case TBaseType::S64: PushPointer(cell->ValuePtr()); return true;
        // The routine writes into the aligned copy. WriteBack stores it back only while the cell's
        // base is still Extended.
        case TBaseType::Extended: PushPointer(Keep(std::make_unique<TExtendedTemp>(cell))->Value()); return true;
        case TBaseType::String:
            // Passes the address of a String object, not its text, so the routine can replace the
            // whole String before it is written back.
            PushPointer(Keep(std::make_unique<TStringTemp>(cell, QoString::ViewOf(cell->str)))->Value());
            return true;
        case TBaseType::Record: return PlaceRecord(cell, true);
        case TBaseType::Array: return PlaceArray(cell, true, declared);
        case TBaseType::Variant: return PlaceVariant(cell, true);
        case TBaseType::ResourcePointer: return PlaceObject(cell, true);
        default: return false; // PChar, Char, WideString, WideChar and procedural values by reference
        }
    }

    TQuorExec& m_exec;
    // Both this reference and m_openArrays refer to the caller's data, which must outlive the
    // frame.
    const TCellList& m_params;
    const TResourcePtrFuncs* m_funcs;
    TNativeTarget m_target;
    const std::vector<TOpenArrayForm>& m_openArrays;
    std::vector<TSlot> m_slots;
    std::vector<ffi_type*> m_types;
    std::vector<void*> m_values;
    std::vector<std::unique_ptr<TBridgeTemporary>> m_temps;
    PQoVariant m_result = nullptr;
    // Points into storage owned by one of m_temps and is pushed as the hidden result argument.
    // Non-null also tells StoreResult to leave the result to write-back.
    void* m_hidden = nullptr;
    ffi_type* m_resultType = nullptr;
    // Thirty-two bytes, aligned to 16, leave room for a widened scalar or long double result.
    alignas(16) unsigned char m_return[32] = {};
    bool m_called = false;
};

} // namespace

// Returns false for a null address or a convention above MaxCallingConvention. Otherwise the steps
// run in order: place, call, store the result, write back. True requires both the stored result
// and every write-back to succeed, and write-back runs even when storing fails.
bool QuorvelCall(TQuorExec& exec, void* instance, void* address, uint8_t convention, const TCellList& params,
                 PQoVariant result, const TResourcePtrFuncs* funcs, const TNativeCallOptions& options) {
    if (!address || convention > MaxCallingConvention) return false;
    TCallFrame frame(exec, params, funcs, options);
    try {
        if (!frame.Place(instance, convention, result)) return false;
        if (!frame.Call(address, options.prepared)) return false;
        const bool stored = frame.StoreResult();
        return frame.WriteBack() && stored;
    } catch (...) {
        // What the routine changed before it failed still reaches the script's variables.
        if (frame.Called()) {
            // Errors thrown during this write-back are swallowed, so the original failure is what
            // gets recorded.
            try {
                frame.WriteBack();
            } catch (...) {}
        }
        // Runs for exceptions from any step, including placement before the call, and the call
        // then reports false.
        exec.RecordHostException();
        return false;
    }
}

} // namespace kelvory::vm
