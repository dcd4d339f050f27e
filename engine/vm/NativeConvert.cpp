// NativeConvert.cpp — open arrays, records, dynamic arrays and variants as native copies.
#include "vm/NativeConvert_p.h"

#include "vm/Exec.h"
#include "vm/ResourcePtrFuncs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::vm::detail {

namespace {

// Width of one native pointer slot. String, PChar, wide-string and object values each take this
// many bytes in every native layout here, and an object crosses only when the host's conversion
// yields exactly this many bytes.
constexpr size_t PointerSize = sizeof(void*);

// ---- type records for values that come back from native code ---------------------------------
// A native variant may bring back a value of a type the program never declared (a Word, an array
// of Variant). Its cell needs a type record that outlives the cell: the program's own when it has
// one of that base, else one of these, held as a resource of the executor. Resources go after
// every cell of the program, so no cell is left with a freed type.
struct TBridgeTypes {
    // Indexed by base code: BridgeTypes sets entry b to base b, so PlainType finds a base's record
    // at ToCode(base). Only base codes below 32 have an entry.
    TQoTypeRec plain[32];
    // Built on first need by VariantArrayType, with the program's Variant type number as its
    // element type; variantArrayMade keeps it from being set up twice.
    TQoTypeRec variantArray;
    bool variantArrayMade = false;
};

// The resource's free function, and also the key that BridgeTypes looks the resource up by, so an
// executor holds one TBridgeTypes at most.
void FreeBridgeTypes(TQuorExec&, void* data) { delete static_cast<TBridgeTypes*>(data); }

// Returns the executor's TBridgeTypes, making and registering it on first call. The unique_ptr
// gives up ownership as the argument of AddResource, so the executor frees the records with its
// other resources.
TBridgeTypes& BridgeTypes(TQuorExec& exec) {
    int64_t cursor = std::numeric_limits<int64_t>::max();
    if (void* found = exec.FindProcResource2(FreeBridgeTypes, cursor)) return *static_cast<TBridgeTypes*>(found);
    auto types = std::make_unique<TBridgeTypes>();
    for (uint8_t b = 0; b < 32; ++b) types->plain[b].base = static_cast<TBaseType>(b);
    TBridgeTypes& result = *types;
    exec.AddResource(FreeBridgeTypes, types.release());
    return result;
}

// Prefers the program's own record of that base, so a value coming back from native code carries a
// type the program already knows. Only when the program declared none of that base does a bridge
// record stand in.
TQoTypeRec* PlainType(TQuorExec& exec, TBaseType base) {
    if (TQoTypeRec* own = exec.FindType2(base)) return own;
    return &BridgeTypes(exec).plain[ToCode(base)];
}

// Picks the first array type in the program whose element type is Variant. Failing that, it fills
// the bridge record with the program's Variant type number. It gives nullptr when the program has
// no Variant type at all, and then VariantToPQoVariant refuses native variant arrays.
TQoTypeRec* VariantArrayType(TQuorExec& exec) {
    for (uint32_t i = 0; i < exec.TypeCount(); ++i) {
        TQoTypeRec* type = exec.GetTypeNo(i);
        if (!type || type->base != TBaseType::Array) continue;
        // GetTypeNo may give nullptr for an element number it does not know; such an array type is
        // passed over.
        const TQoTypeRec* element = exec.GetTypeNo(type->elementType);
        if (element && element->base == TBaseType::Variant) return type;
    }
    uint32_t variantNo = 0;
    if (!exec.FindType(0, TBaseType::Variant, variantNo)) return nullptr;
    TBridgeTypes& types = BridgeTypes(exec);
    if (!types.variantArrayMade) {
        types.variantArray.base = TBaseType::Array;
        types.variantArray.elementType = variantNo;
        types.variantArrayMade = true;
    }
    return &types.variantArray;
}

// An untyped cell gives nullptr, which every Create function below treats as a refusal.
const TQoTypeRec* ElementType(TQuorExec& exec, PQoVariant arrayCell) {
    return arrayCell->type ? exec.GetTypeNo(arrayCell->type->elementType) : nullptr;
}

uint32_t Count(PQoVariant arrayCell) { return ElementCount(arrayCell); }

// ---- scalars ------------------------------------------------------------------------------------
void ScalarToNative(PQoVariant cell, unsigned char* dest, size_t size) {
    if (cell->base == TBaseType::Extended) {
        const long double v = cell->GetExtended();
        std::memset(dest, 0, size);
        std::memcpy(dest, &v, sizeof v);
    } else {
        std::memcpy(dest, cell->bytes, size);
    }
}

// The reverse of ScalarToNative: an Extended goes through SetExtended, and any other base takes
// [size] raw bytes.
void ScalarFromNative(PQoVariant cell, const unsigned char* src, size_t size) {
    if (cell->base == TBaseType::Extended) {
        long double v;
        std::memcpy(&v, src, sizeof v);
        cell->SetExtended(v);
    } else {
        std::memcpy(cell->bytes, src, size);
    }
}

// Aligned, zero-filled bytes owned by a temporary.
struct TFreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using TBlock = std::unique_ptr<unsigned char[], TFreeDeleter>;

// aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded up to
// 16 (40 bytes becomes 48). Zero bytes still gets 16, so an empty array owns a real block.
// Allocation failure throws bad_alloc. The block is zero-filled, so slots not yet filled read as
// zero numbers and nil pointers.
TBlock AllocBlock(size_t bytes) {
    const size_t rounded = (bytes + 15) & ~size_t(15);
    auto* p = static_cast<unsigned char*>(std::aligned_alloc(16, rounded ? rounded : 16));
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, rounded ? rounded : 16);
    return TBlock(p);
}

// The text a PChar slot points at now, as a script string (nil gives the empty string).
QoString TextAt(const char* p) { return p ? QoString(std::string_view(p)) : QoString(); }

// ---- open arrays ----------------------------------------------------------------------------------
enum class TElementForm : uint8_t { Scalar, String, PChar, WideString, Variant, Const };

// Lays out an open array as count slots of m_size bytes in one block. Fill copies each element
// into its slot, the routine gets Elements() and a high bound, and WriteBack copies the slots back
// into the cell's elements when asked. The destructor drops what the slots still own.
class TOpenArrayTemp final : public TBridgeTemporary {
public:
    TOpenArrayTemp(bool writeBack, const TResourcePtrFuncs* funcs, PQoVariant cell, TElementForm form,
                   TBaseType elementBase, size_t size, uint32_t count)
        : m_writeBack(writeBack),
          m_funcs(funcs),
          m_cell(cell),
          m_form(form),
          m_elementBase(elementBase),
          m_size(size),
          m_count(count),
          m_block(AllocBlock(size * count)) {
        // Each side vector is sized only for the form that uses it; the others stay empty and are
        // never indexed.
        if (form == TElementForm::Const) m_extras.resize(count);
        if (form == TElementForm::PChar) m_pchars.resize(count);
        if (form == TElementForm::Variant) m_converted.resize(count);
    }

    // Releases by form. String and WideString slots own a reference taken in FillOne, or whatever
    // pointer the routine left in them. Const records release only their string kinds. Slots past
    // a failed Fill are still zero.
    ~TOpenArrayTemp() override {
        for (uint32_t i = 0; i < m_count; ++i) {
            unsigned char* at = Slot(i);
            switch (m_form) {
            case TElementForm::String: QoString::Release(*reinterpret_cast<char**>(at)); break;
            case TElementForm::WideString: QoWideString::Release(*reinterpret_cast<char16_t**>(at)); break;
            case TElementForm::Variant: NativeVariantClear(*reinterpret_cast<TNativeVariant*>(at)); break;
            case TElementForm::Const: ReleaseConst(*reinterpret_cast<TNativeVarRec*>(at)); break;
            default: break; // numbers; PChar slots hold uncounted pointers
            }
        }
    }

    // An empty array gives nullptr, although a block exists; CreateOpenArray pairs this with a
    // high bound of -1.
    void* Elements() { return m_count ? m_block.get() : nullptr; }

    // Stops at the first element that cannot be converted. The caller then drops the temporary,
    // and the destructor releases the slots filled so far.
    bool Fill(TQuorExec& exec) {
        for (uint32_t i = 0; i < m_count; ++i) {
            TElementRef element(exec.Pool(), m_cell, i);
            if (!FillOne(exec, element.Cell(), i)) return false;
        }
        return true;
    }

    // Goes on past an element that fails, so the others are still stored, and reports false if any
    // failed.
    bool WriteBack(TQuorExec& exec) override {
        if (!m_writeBack) return true;
        // Script code run by the routine may have resized the array: only elements still there.
        const uint32_t n = std::min(m_count, Count(m_cell));
        bool ok = true;
        for (uint32_t i = 0; i < n; ++i) {
            TElementRef element(exec.Pool(), m_cell, i);
            // WriteOne comes first in the expression, so an earlier failure does not skip it.
            ok = WriteOne(exec, element.Cell(), i) && ok;
            // Puts the element cell back into the array even when WriteOne left it unchanged.
            element.Store();
        }
        return ok;
    }

private:
    // The index is widened before multiplying, so a large count times a record size cannot wrap in
    // 32 bits.
    unsigned char* Slot(uint32_t i) { return m_block.get() + size_t(i) * m_size; }

    // What the Const form allocates for one element, freed with the temporary.
    struct TConstExtras {
        std::unique_ptr<long double> extended;
        std::unique_ptr<int64_t> int64;
        std::unique_ptr<TNativeVariant> null; // a Null of this call only, for an empty element
    };

    bool FillOne(TQuorExec& exec, PQoVariant element, uint32_t i) {
        unsigned char* at = Slot(i);
        switch (m_form) {
        // A number whose base differs from the declared element base refuses the whole array,
        // since its bytes would not match the slot size.
        case TElementForm::Scalar:
            if (element->base != m_elementBase) return false;
            ScalarToNative(element, at, m_size);
            return true;
        case TElementForm::String:
            // The slot takes its own reference, which the destructor releases.
            QoString::AddRef(element->str);
            *reinterpret_cast<char**>(at) = element->str;
            return true;
        // The slot borrows the cell's text without a reference. m_pchars remembers the pointer so
        // WriteBack can tell whether the routine replaced it.
        case TElementForm::PChar:
            *reinterpret_cast<char**>(at) = element->str;
            m_pchars[i] = element->str;
            return true;
        case TElementForm::WideString:
            QoWideString::AddRef(element->wstr);
            *reinterpret_cast<char16_t**>(at) = element->wstr;
            return true;
        // An element without a native form does not refuse the call. It is sent as an empty
        // variant, and m_converted records that, so WriteBack can leave it alone.
        case TElementForm::Variant: {
            auto* v = reinterpret_cast<TNativeVariant*>(at);
            m_converted[i] = PQoVariantToVariant(exec, element, *v);
            if (!m_converted[i]) NativeVariantClear(*v); // stays empty
            return true;
        }
        case TElementForm::Const: return FillConst(exec, element, *reinterpret_cast<TNativeVarRec*>(at), m_extras[i]);
        }
        return false;
    }

    // Builds one ARRAY OF CONST record from an element, looking inside a Variant element. Integer
    // cases set only the value: the kind stays as the zero-filled block left it, the same state
    // the default case produces. An empty or Null element is sent as a Null variant owned by this
    // call.
    bool FillConst(TQuorExec& exec, PQoVariant element, TNativeVarRec& rec, TConstExtras& extras) {
        PQoVariant value = element->base == TBaseType::Variant ? element->inner : element;
        if (!value || value->base == BaseNull) {
            extras.null = std::make_unique<TNativeVariant>();
            extras.null->vt = NvNull;
            rec.variant = extras.null.get();
            rec.kind = VrVariant;
            return true;
        }
        switch (value->base) {
        case TBaseType::U8: rec.integer = value->u8; break;
        case TBaseType::S8: rec.integer = value->s8; break;
        case TBaseType::U16: rec.integer = value->u16; break;
        case TBaseType::S16: rec.integer = value->s16; break;
        // A LongWord is read through the signed 32-bit field. The record gets the same 32 bits, so
        // a value above 2147483647 arrives as a negative integer.
        case TBaseType::U32:
        case TBaseType::S32: rec.integer = value->s32; break;
        case TBaseType::Single:
        case TBaseType::Double:
        case TBaseType::Extended: {
            bool ok = true;
            extras.extended = std::make_unique<long double>(GetReal(value, ok));
            rec.extended = extras.extended.get();
            rec.kind = VrExtended;
            break;
        }
        case TBaseType::String:
            QoString::AddRef(value->str);
            rec.string = value->str;
            rec.kind = VrAnsiString;
            break;
        case TBaseType::PChar:
            rec.pchar = value->str;
            rec.kind = VrPChar;
            break;
        // The host turns the object into bytes. Only a result exactly one pointer wide becomes
        // VrObject; any other result leaves the record as the zero integer. Without a functions
        // record, the whole array is refused.
        case TBaseType::ResourcePointer: {
            // Objects only cross through the host's functions record.
            if (!m_funcs) return false;
            std::string bytes;
            if (m_funcs->ResourcePtrToStr(exec, value, bytes) && bytes.size() == PointerSize) {
                std::memcpy(&rec.object, bytes.data(), PointerSize);
                rec.kind = VrObject;
            }
            break;
        }
        case TBaseType::S64:
            extras.int64 = std::make_unique<int64_t>(value->s64);
            rec.int64 = extras.int64.get();
            rec.kind = VrInt64;
            break;
        case TBaseType::Char:
            rec.character = static_cast<char>(value->u8);
            rec.kind = VrChar;
            break;
        case TBaseType::WideString:
            QoWideString::AddRef(value->wstr);
            rec.wideString = value->wstr;
            rec.kind = VrWideString;
            break;
        case TBaseType::WideChar:
            rec.wideCharacter = value->u16;
            rec.kind = VrWideChar;
            break;
        default: break; // a zero integer
        }
        return true;
    }

    // Only the string kinds hold references. PChar text is borrowed, and the Extended, Int64 and
    // Null values belong to TConstExtras.
    static void ReleaseConst(TNativeVarRec& rec) {
        if (rec.kind == VrAnsiString)
            QoString::Release(rec.string);
        else if (rec.kind == VrWideString)
            QoWideString::Release(rec.wideString);
    }

    // Copies one slot back into an element. Each case first checks that the element still has the
    // base it was sent with. An element whose base changed is skipped and still counts as success.
    bool WriteOne(TQuorExec& exec, PQoVariant element, uint32_t i) {
        unsigned char* at = Slot(i);
        switch (m_form) {
        case TElementForm::Scalar:
            if (element->base == m_elementBase) ScalarFromNative(element, at, m_size);
            return true;
        case TElementForm::String:
            if (element->base == TBaseType::String)
                SetCellString(element, QoString::Share(*reinterpret_cast<char**>(at)));
            return true;
        case TElementForm::PChar: {
            // The slot held the cell's own pointer; a routine that pointed it elsewhere gave new text.
            const char* now = *reinterpret_cast<char**>(at);
            if (element->base == TBaseType::PChar && now != m_pchars[i]) SetCellString(element, TextAt(now));
            return true;
        }
        case TElementForm::WideString:
            if (element->base == TBaseType::WideString)
                SetCellWideString(element, QoWideString::Share(*reinterpret_cast<char16_t**>(at)));
            return true;
        case TElementForm::Variant: {
            // An element that had no native form and that the routine left empty keeps its value.
            const auto* v = reinterpret_cast<const TNativeVariant*>(at);
            if (!m_converted[i] && v->vt == NvEmpty) return true;
            return VariantToPQoVariant(exec, *v, element);
        }
        case TElementForm::Const: return WriteConst(exec, element, *reinterpret_cast<TNativeVarRec*>(at));
        }
        return true;
    }

    // Copies a Const record back only when its kind still matches the element's base. A routine
    // that changed the kind leaves the element untouched.
    bool WriteConst(TQuorExec& exec, PQoVariant element, const TNativeVarRec& rec) {
        PQoVariant value = element->base == TBaseType::Variant ? element->inner : element;
        if (!value || value->base == BaseNull) return true;
        switch (value->base) {
        case TBaseType::U8:
        case TBaseType::S8:
        case TBaseType::U16:
        case TBaseType::S16:
        case TBaseType::U32:
        case TBaseType::S32:
            // Only as many bytes of the integer field as the element's native size are copied: one
            // byte for a Byte element, four for an Integer.
            if (rec.kind == VrInteger) std::memcpy(value->bytes, &rec.integer, NativeScalarSize(value->base));
            return true;
        case TBaseType::Single:
        case TBaseType::Double:
        case TBaseType::Extended:
            if (rec.kind == VrExtended && rec.extended) StoreReal(value, *rec.extended);
            return true;
        case TBaseType::String:
            if (rec.kind == VrAnsiString) SetCellString(value, QoString::Share(rec.string));
            return true;
        case TBaseType::WideString:
            if (rec.kind == VrWideString) SetCellWideString(value, QoWideString::Share(rec.wideString));
            return true;
        case TBaseType::S64:
            if (rec.kind == VrInt64 && rec.int64) value->s64 = *rec.int64;
            return true;
        case TBaseType::Char:
            if (rec.kind == VrChar) value->u8 = static_cast<uint8_t>(rec.character);
            return true;
        case TBaseType::WideChar:
            if (rec.kind == VrWideChar) value->u16 = rec.wideCharacter;
            return true;
        case TBaseType::ResourcePointer:
            // An object pointer the routine set comes back through the host, whose answer is the
            // element's result.
            if (rec.kind == VrObject && m_funcs) return m_funcs->ResultToResourcePtr(exec, rec.object, value);
            return true;
        default: return true;
        }
    }

    bool m_writeBack;
    const TResourcePtrFuncs* m_funcs;
    PQoVariant m_cell;
    TElementForm m_form;
    TBaseType m_elementBase;
    size_t m_size;
    uint32_t m_count;
    TBlock m_block;
    std::vector<TConstExtras> m_extras;
    std::vector<const char*> m_pchars;
    std::vector<bool> m_converted; // Variant form: the element had a native form
};

// ---- records ------------------------------------------------------------------------------------
// One value of a packed record copy: where it lies and what it is.
struct TRecordLeaf {
    size_t offset;
    TBaseType base;
};

// Appends [cell]'s packed image. Pointer cells are followed (to a bounded depth); Variant and
// procedural fields are refused, since they would leave the routine reading shifted fields.
bool Flatten(TQuorExec& exec, const TResourcePtrFuncs* funcs, PQoVariant cell, std::vector<unsigned char>& out,
             std::vector<TRecordLeaf>& leaves, int depth) {
    if (depth > MaxNativeDepth) return false;
    // Fixed before any recursion, so append writes this cell's value at its own position.
    const size_t at = out.size();
    // The pointer it returns is good only until the vector grows again, so each caller writes into
    // it at once.
    auto append = [&](size_t bytes) {
        out.resize(at + bytes, 0);
        leaves.push_back({at, cell->base});
        return out.data() + at;
    };
    switch (cell->base) {
    case TBaseType::Pointer:
        // A nil pointer becomes pointer-size zero bytes with no leaf. Store likewise consumes no
        // leaf for a nil target, so the two walks stay in step.
        if (!cell->target) {
            out.resize(at + PointerSize, 0);
            return true;
        }
        // The pointed-to value is laid out inline in place of the pointer.
        return Flatten(exec, funcs, cell->target, out, leaves, depth + 1);
    case TBaseType::String:
    case TBaseType::PChar:
        std::memcpy(append(PointerSize), &cell->str, PointerSize);
        QoString::AddRef(cell->str); // after the copy has room: the leaf releases it
        return true;
    case TBaseType::WideString: {
        // The routine gets its own copy of the wide text.
        unsigned char* slot = append(PointerSize);
        // The wide text is copied into a new allocation that the leaf owns and ReleaseLeaves
        // frees.
        char16_t* copy = QoWideString(QoWideString::ViewOf(cell->wstr)).Detach();
        std::memcpy(slot, &copy, PointerSize);
        return true;
    }
    case TBaseType::Record:
    case TBaseType::Array:
        for (uint32_t i = 0; i < ElementCount(cell); ++i) {
            TElementRef element(exec.Pool(), cell, i);
            if (!Flatten(exec, funcs, element.Cell(), out, leaves, depth + 1)) return false;
        }
        return true;
    case TBaseType::ResourcePointer: {
        if (!funcs) return false;
        std::string bytes;
        // An object the host cannot turn into exactly one pointer refuses the whole record.
        if (!funcs->ResourcePtrToStr(exec, cell, bytes) || bytes.size() != PointerSize) return false;
        std::memcpy(append(PointerSize), bytes.data(), PointerSize);
        return true;
    }
    default: {
        const size_t size = NativeScalarSize(cell->base);
        if (size == 0) return false; // Variant, procedural and anything without a native form
        ScalarToNative(cell, append(size), size);
        return true;
    }
    }
}

// Releases each string leaf's pointer as it is now. If the routine replaced a pointer, that
// replacement is what gets released.
void ReleaseLeaves(std::vector<unsigned char>& copy, const std::vector<TRecordLeaf>& leaves) {
    for (const TRecordLeaf& leaf : leaves) {
        if (leaf.base == TBaseType::String || leaf.base == TBaseType::PChar) {
            char* p;
            std::memcpy(&p, copy.data() + leaf.offset, PointerSize);
            QoString::Release(p);
        } else if (leaf.base == TBaseType::WideString) {
            char16_t* p;
            std::memcpy(&p, copy.data() + leaf.offset, PointerSize);
            QoWideString::Release(p);
        }
    }
}

// Make flattens the record into m_copy and records one leaf per value, and the routine receives
// Copy(). WriteBack walks the cells again in the same order, matching them leaf by leaf. The
// destructor releases the string leaves.
class TRecordTemp final : public TBridgeTemporary {
public:
    TRecordTemp(bool writeBack, const TResourcePtrFuncs* funcs, PQoVariant cell)
        : m_writeBack(writeBack), m_funcs(funcs), m_cell(cell) {}
    ~TRecordTemp() override { ReleaseLeaves(m_copy, m_leaves); }

    bool Make(TQuorExec& exec) {
        if (!Flatten(exec, m_funcs, m_cell, m_copy, m_leaves, 0)) return false;
        if (m_copy.empty()) m_copy.resize(1, 0); // a record without values still has an address
        return true;
    }
    void* Copy() { return m_copy.data(); }
    size_t Size() const { return m_copy.size(); }

    bool WriteBack(TQuorExec& exec) override {
        if (!m_writeBack) return true;
        // Walk the cells again; the walk stops where they no longer match the copy's values.
        size_t index = 0;
        // Counts the leaves consumed so far; Store advances it for each value it copies back.
        return Store(exec, m_cell, index, 0);
    }

private:
    // Copies the values of the copy back into [cell]'s leaves, in the order they were laid out.
    bool Store(TQuorExec& exec, PQoVariant cell, size_t& index, int depth) {
        // Past the depth bound the walk ends quietly. Flatten refused at that depth, so no leaves
        // lie beyond it.
        if (depth > MaxNativeDepth) return true;
        switch (cell->base) {
        case TBaseType::Pointer: return cell->target ? Store(exec, cell->target, index, depth + 1) : true;
        case TBaseType::Record:
        case TBaseType::Array:
            for (uint32_t i = 0; i < ElementCount(cell); ++i) {
                TElementRef element(exec.Pool(), cell, i);
                const bool stored = Store(exec, element.Cell(), index, depth + 1);
                // The element is stored even when its walk failed, so values already copied into
                // it are kept.
                element.Store();
                if (!stored) return false;
            }
            return true;
        default: break;
        }
        // A cell whose base does not match the next leaf shows the structure changed since
        // Flatten. Setting index to the end makes every later value fail this test too, so nothing
        // more is copied.
        if (index >= m_leaves.size() || m_leaves[index].base != cell->base) {
            index = m_leaves.size(); // the cells changed shape: nothing more is copied
            return true;
        }
        const unsigned char* at = m_copy.data() + m_leaves[index++].offset;
        switch (cell->base) {
        case TBaseType::String:
        case TBaseType::PChar: {
            char* p;
            std::memcpy(&p, at, PointerSize);
            SetCellString(cell, QoString::Share(p));
            return true;
        }
        case TBaseType::WideString: {
            char16_t* p;
            std::memcpy(&p, at, PointerSize);
            SetCellWideString(cell, QoWideString::Share(p));
            return true;
        }
        case TBaseType::ResourcePointer: {
            void* p;
            std::memcpy(&p, at, PointerSize);
            // Gives false without a functions record. Flatten only makes object leaves when one
            // was present.
            return m_funcs && m_funcs->ResultToResourcePtr(exec, p, cell);
        }
        default: ScalarFromNative(cell, at, NativeScalarSize(cell->base)); return true;
        }
    }

    bool m_writeBack;
    const TResourcePtrFuncs* m_funcs;
    PQoVariant m_cell;
    std::vector<unsigned char> m_copy;
    std::vector<TRecordLeaf> m_leaves;
};

// ---- dynamic arrays -----------------------------------------------------------------------------
TNativeElementsFinalizer FinalizerFor(TBaseType base) {
    switch (base) {
    case TBaseType::String: return FinalizeNativeStrings;
    case TBaseType::WideString: return FinalizeNativeWideStrings;
    case TBaseType::Variant: return FinalizeNativeVariants;
    default: return nullptr;
    }
}

// The size of one element in a native dynamic array. PChar gives 0, as does any base without a
// native form, so CreateDynamicArray refuses those arrays.
size_t DynamicElementSize(TBaseType base) {
    switch (base) {
    case TBaseType::String:
    case TBaseType::WideString: return PointerSize;
    case TBaseType::Variant: return sizeof(TNativeVariant);
    case TBaseType::PChar: return 0;
    default: return NativeScalarSize(base);
    }
}

// Copies the array into a native buffer made by NativeArrayResize. The routine gets the address of
// the handle, so it may resize or replace the buffer. WriteBack adopts whatever length the routine
// left.
class TDynamicArrayTemp final : public TBridgeTemporary {
public:
    TDynamicArrayTemp(PQoVariant cell, TBaseType elementBase)
        : m_cell(cell), m_elementBase(elementBase), m_size(DynamicElementSize(elementBase)) {}
    // Shrinking to zero finalizes and frees whatever buffer the routine left, using the same
    // finalizer as Make.
    ~TDynamicArrayTemp() override { NativeArrayResize(m_handle, 0, m_size, FinalizerFor(m_elementBase)); }

    void** Handle() { return &m_handle; }

    bool Make(TQuorExec& exec) {
        const uint32_t count = Count(m_cell);
        NativeArrayResize(m_handle, count, m_size, FinalizerFor(m_elementBase));
        auto* base = static_cast<unsigned char*>(m_handle);
        for (uint32_t i = 0; i < count; ++i) {
            TElementRef ref(exec.Pool(), m_cell, i);
            const PQoVariant element = ref.Cell();
            // An element of another base refuses the array. Elements already copied are finalized
            // by the destructor.
            if (element->base != m_elementBase) return false;
            unsigned char* at = base + size_t(i) * m_size;
            switch (m_elementBase) {
            case TBaseType::String:
                QoString::AddRef(element->str);
                std::memcpy(at, &element->str, PointerSize);
                break;
            case TBaseType::WideString:
                QoWideString::AddRef(element->wstr);
                std::memcpy(at, &element->wstr, PointerSize);
                break;
            case TBaseType::Variant:
                if (!PQoVariantToVariant(exec, element, *reinterpret_cast<TNativeVariant*>(at))) return false;
                break;
            default: ScalarToNative(element, at, m_size); break;
            }
        }
        return true;
    }

    bool WriteBack(TQuorExec& exec) override {
        // The routine may have set a new length; a length no script array can have is refused.
        const intptr_t length = NativeArrayLength(m_handle);
        if (length < 0 || uint64_t(length) > MaxArrayLength) return false;
        // The script array takes the routine's length first. For example, if the routine shrinks 5
        // elements to 3, the array becomes length 3 and three elements are copied.
        if (!SetQuorArrayLength(exec, m_cell, length)) return false;
        const uint32_t n = std::min<uint32_t>(uint32_t(length), Count(m_cell));
        auto* base = static_cast<unsigned char*>(m_handle);
        bool ok = true;
        for (uint32_t i = 0; i < n; ++i) {
            TElementRef ref(exec.Pool(), m_cell, i);
            const PQoVariant element = ref.Cell();
            const unsigned char* at = base + size_t(i) * m_size;
            // An element whose base changed is skipped and not stored back.
            if (element->base != m_elementBase) continue;
            switch (m_elementBase) {
            case TBaseType::String: {
                char* p;
                std::memcpy(&p, at, PointerSize);
                SetCellString(element, QoString::Share(p));
                break;
            }
            case TBaseType::WideString: {
                char16_t* p;
                std::memcpy(&p, at, PointerSize);
                SetCellWideString(element, QoWideString::Share(p));
                break;
            }
            case TBaseType::Variant:
                ok = VariantToPQoVariant(exec, *reinterpret_cast<const TNativeVariant*>(at), element) && ok;
                break;
            default: ScalarFromNative(element, at, m_size); break;
            }
            ref.Store();
        }
        return ok;
    }

private:
    PQoVariant m_cell;
    TBaseType m_elementBase;
    size_t m_size;
    void* m_handle = nullptr;
};

// ---- variants -----------------------------------------------------------------------------------
class TVariantTemp final : public TBridgeTemporary {
public:
    TVariantTemp(bool writeBack, PQoVariant cell) : m_writeBack(writeBack), m_cell(cell) {}
    ~TVariantTemp() override { NativeVariantClear(m_value); }
    TNativeVariant& Value() { return m_value; }
    // Without write-back, the native value is discarded and the call counts as stored.
    bool WriteBack(TQuorExec& exec) override { return !m_writeBack || VariantToPQoVariant(exec, m_value, m_cell); }

private:
    bool m_writeBack;
    PQoVariant m_cell;
    TNativeVariant m_value{};
};

// Stores a number of native variant [v] into [inner] re-typed to [base].
bool StoreNumber(TQuorExec& exec, PQoVariant inner, TBaseType base, const void* value, size_t size) {
    if (!ChangeVariantType(exec.Pool(), inner, PlainType(exec, base))) return false;
    std::memcpy(inner->bytes, value, size);
    return true;
}

} // namespace

size_t NativeScalarSize(TBaseType base) {
    // As a packed value, but an Extended is a whole long double; procedural values have no
    // native form.
    if (base == TBaseType::Extended) return sizeof(long double);
    if (base == TBaseType::ProcPtr) return 0;
    return PackedSize(base);
}

// Picks the slot form from the element base. Variant elements go as TNativeVarRec for ARRAY OF
// CONST and as TNativeVariant otherwise. A base with no native size is refused with nullptr,
// leaving [elements] and [high] untouched.
std::unique_ptr<TBridgeTemporary> CreateOpenArray(bool writeBack, TQuorExec& exec, const TResourcePtrFuncs* funcs,
                                                  PQoVariant cell, bool arrayOfConst, void*& elements, int32_t& high) {
    if (!cell || cell->base != TBaseType::Array) return nullptr;
    const TQoTypeRec* elementType = ElementType(exec, cell);
    if (!elementType) return nullptr;
    const TBaseType base = elementType->base;
    TElementForm form = TElementForm::Scalar;
    size_t size = NativeScalarSize(base);
    switch (base) {
    case TBaseType::String:
        form = TElementForm::String;
        size = PointerSize;
        break;
    case TBaseType::PChar:
        form = TElementForm::PChar;
        size = PointerSize;
        break;
    case TBaseType::WideString:
        form = TElementForm::WideString;
        size = PointerSize;
        break;
    case TBaseType::Variant:
        form = arrayOfConst ? TElementForm::Const : TElementForm::Variant;
        size = form == TElementForm::Variant ? sizeof(TNativeVariant) : sizeof(TNativeVarRec);
        break;
    default: break;
    }
    if (size == 0) return nullptr;
    const uint32_t count = Count(cell);
    auto temp = std::make_unique<TOpenArrayTemp>(writeBack, funcs, cell, form, base, size, count);
    if (!temp->Fill(exec)) return nullptr;
    elements = temp->Elements();
    // The high bound is the last index: three elements give 2, and an empty array gives -1.
    high = int32_t(count) - 1;
    return temp;
}

// [copy] points into the temporary and stays valid only while the returned object lives.
std::unique_ptr<TBridgeTemporary> CreateRecord(bool writeBack, TQuorExec& exec, const TResourcePtrFuncs* funcs,
                                               PQoVariant cell, void*& copy) {
    if (!cell || cell->base != TBaseType::Record) return nullptr;
    auto temp = std::make_unique<TRecordTemp>(writeBack, funcs, cell);
    if (!temp->Make(exec)) return nullptr;
    copy = temp->Copy();
    return temp;
}

// There is no write-back flag: a dynamic array always takes back the routine's length and
// elements.
std::unique_ptr<TBridgeTemporary> CreateDynamicArray(TQuorExec& exec, PQoVariant cell, void**& handle) {
    if (!cell || cell->base != TBaseType::Array) return nullptr;
    const TQoTypeRec* elementType = ElementType(exec, cell);
    if (!elementType || DynamicElementSize(elementType->base) == 0) return nullptr;
    auto temp = std::make_unique<TDynamicArrayTemp>(cell, elementType->base);
    if (!temp->Make(exec)) return nullptr;
    handle = temp->Handle();
    return temp;
}

std::unique_ptr<TBridgeTemporary> CreateVariantTemp(bool writeBack, TQuorExec& exec, PQoVariant cell,
                                                    TVariantStart start, TNativeVariant*& variant) {
    if (!cell || cell->base != TBaseType::Variant) return nullptr;
    auto temp = std::make_unique<TVariantTemp>(writeBack, cell);
    if (start == TVariantStart::FromCell && !PQoVariantToVariant(exec, cell, temp->Value())) return nullptr;
    variant = &temp->Value();
    return temp;
}

// Clears [out] first, so every false result leaves it empty. Single and Extended widen or narrow
// to Double, WideChar becomes a Word, and a Char becomes a one-character string owned by the
// variant. An array becomes a variant array of variants, one dimension only.
bool PQoVariantToVariant(TQuorExec& exec, PQoVariant cell, TNativeVariant& out, int depth) {
    NativeVariantClear(out);
    if (depth > MaxNativeDepth) return false;
    cell = DerefCell(cell);
    if (cell && cell->base == TBaseType::Variant) cell = cell->inner;
    if (!cell || cell->base == BaseNull) {
        out.vt = NvNull;
        return true;
    }
    switch (cell->base) {
    case TBaseType::U8:
        out.vt = NvByte;
        out.u8 = cell->u8;
        return true;
    case TBaseType::S8:
        out.vt = NvShortInt;
        out.i8 = cell->s8;
        return true;
    case TBaseType::U16:
        out.vt = NvWord;
        out.u16 = cell->u16;
        return true;
    case TBaseType::S16:
        out.vt = NvSmallint;
        out.i16 = cell->s16;
        return true;
    case TBaseType::U32:
        out.vt = NvLongWord;
        out.u32 = cell->u32;
        return true;
    case TBaseType::S32:
        out.vt = NvInteger;
        out.i32 = cell->s32;
        return true;
    case TBaseType::Single:
        out.vt = NvDouble;
        out.d = cell->single;
        return true;
    case TBaseType::Double:
        out.vt = NvDouble;
        out.d = cell->dbl;
        return true;
    case TBaseType::Extended:
        out.vt = NvDouble;
        out.d = double(cell->GetExtended());
        return true;
    case TBaseType::S64:
        out.vt = NvInt64;
        out.i64 = cell->s64;
        return true;
    case TBaseType::WideChar:
        out.vt = NvWord;
        out.u16 = cell->u16;
        return true;
    case TBaseType::String:
    case TBaseType::PChar:
        QoString::AddRef(cell->str);
        out.vt = NvString;
        out.str = cell->str;
        return true;
    case TBaseType::Char: {
        const char c = static_cast<char>(cell->u8);
        out.str = QoString(std::string_view(&c, 1)).Detach();
        out.vt = NvString;
        return true;
    }
    case TBaseType::WideString:
        QoWideString::AddRef(cell->wstr);
        out.vt = NvOleStr;
        out.wstr = cell->wstr;
        return true;
    case TBaseType::Array: {
        const uint32_t count = Count(cell);
        // The element count must fit the signed 32-bit bound of a native variant array.
        if (count > uint32_t(std::numeric_limits<int32_t>::max())) return false;
        TNativeVariant array{};
        NativeVarArrayCreate(array, 0, int32_t(count));
        for (uint32_t i = count; i-- > 0;) {
            TElementRef ref(exec.Pool(), cell, i);
            const PQoVariant element = ref.Cell();
            PQoVariant value = element->base == TBaseType::Variant ? element->inner : element;
            // A nested array is refused. The partly built array is cleared, so no element
            // references leak and [out] stays empty.
            if ((value && value->base == TBaseType::Array) ||
                !PQoVariantToVariant(exec, element, array.array->elements[i], depth + 1)) {
                NativeVariantClear(array);
                return false;
            }
        }
        // [out] takes over the array, and the local copy is not cleared after this.
        out = array;
        return true;
    }
    default: return false;
    }
}

// [target] must be a Variant cell; its inner cell is retyped to fit the native type. Empty and
// Null both leave an untyped inner cell, Date is stored as a Double, and an unknown type gives
// false.
bool VariantToPQoVariant(TQuorExec& exec, const TNativeVariant& v, PQoVariant target, int depth) {
    target = DerefCell(target);
    if (!target || target->base != TBaseType::Variant || depth > MaxNativeDepth) return false;
    PQoVariant inner = target->inner;
    TQoVariantMemoryManager& pool = exec.Pool();
    switch (v.vt) {
    case NvEmpty:
    case NvNull: return ChangeVariantType(pool, inner, nullptr);
    case NvSmallint: return StoreNumber(exec, inner, TBaseType::S16, &v.i16, 2);
    case NvInteger: return StoreNumber(exec, inner, TBaseType::S32, &v.i32, 4);
    case NvSingle: return StoreNumber(exec, inner, TBaseType::Single, &v.f, 4);
    case NvDouble:
    case NvDate: return StoreNumber(exec, inner, TBaseType::Double, &v.d, 8);
    case NvCurrency: {
        // Currency is an integer scaled by 10000, so 12345 becomes 1.2345.
        const double value = double(v.i64) / 10000.0;
        return StoreNumber(exec, inner, TBaseType::Double, &value, 8);
    }
    case NvBoolean: {
        // Any nonzero Boolean becomes the Byte 1.
        const uint8_t value = v.i16 != 0 ? 1 : 0;
        return StoreNumber(exec, inner, TBaseType::U8, &value, 1);
    }
    case NvShortInt: return StoreNumber(exec, inner, TBaseType::S8, &v.i8, 1);
    case NvByte: return StoreNumber(exec, inner, TBaseType::U8, &v.u8, 1);
    case NvWord: return StoreNumber(exec, inner, TBaseType::U16, &v.u16, 2);
    case NvLongWord: return StoreNumber(exec, inner, TBaseType::U32, &v.u32, 4);
    case NvInt64: return StoreNumber(exec, inner, TBaseType::S64, &v.i64, 8);
    case NvOleStr:
        if (!ChangeVariantType(pool, inner, PlainType(exec, TBaseType::WideString))) return false;
        SetCellWideString(inner, QoWideString::Share(v.wstr));
        return true;
    case NvStrArg:
    case NvString:
        if (!ChangeVariantType(pool, inner, PlainType(exec, TBaseType::String))) return false;
        SetCellString(inner, QoString::Share(v.str));
        return true;
    case NvArray | NvVariant: {
        // A nil array, a negative count or a count above what a script array can hold is refused
        // before anything changes.
        if (!v.array || v.array->count < 0 || uint32_t(v.array->count) > MaxArrayLength) return false;
        TQoTypeRec* arrayType = VariantArrayType(exec);
        if (!arrayType || !ChangeVariantType(pool, inner, arrayType)) return false;
        if (!SetQuorArrayLength(exec, inner, v.array->count)) return false;
        for (int32_t i = 0; i < v.array->count; ++i) {
            TElementRef element(pool, inner, uint32_t(i)); // elements of Variant type: cells
            // Stops at the first element that fails. The array keeps its new length and the
            // elements already stored.
            if (!VariantToPQoVariant(exec, v.array->elements[i], element.Cell(), depth + 1)) return false;
        }
        return true;
    }
    default: return false;
    }
}

} // namespace kelvory::vm::detail
