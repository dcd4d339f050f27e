// NativeConvert_p.h — the native copies the call bridge makes of script values for one call.
// Open arrays, records, dynamic arrays and variants cross to native code as copies in the layouts
// of NativeValues.h. Each copy is a temporary of the call: after the routine returns, a copy of a
// by-reference argument is written back into its script cells, and every copy is released when
// the call ends, whatever happened. Write-back reads the script cells again and checks their
// types, so script code that the routine ran (and that changed the cells) is never written over
// with stale or mistyped bytes.
#pragma once

#include "vm/Cell.h"
#include "vm/NativeValues.h"

#include <cstddef>
#include <memory>

namespace kelvory::vm {
class TResourcePtrFuncs;
}

namespace kelvory::vm::detail {

// Nesting of values (arrays in variants, records through pointers) one conversion follows.
inline constexpr int MaxNativeDepth = 64;

class TBridgeTemporary {
public:
    virtual ~TBridgeTemporary() = default; // releases the native copy; never writes back
    TBridgeTemporary() = default;
    TBridgeTemporary(const TBridgeTemporary&) = delete;
    TBridgeTemporary& operator=(const TBridgeTemporary&) = delete;
    // Copies the native value back into the script cells when the temporary was made for it;
    // false when the value cannot be stored. May throw std::bad_alloc.
    virtual bool WriteBack(TQuorExec& exec) = 0;
};

// Open array of array [cell]: [elements] and [high] are what the routine gets. Variant elements
// pass as array-of-const elements when [arrayOfConst], else as native variants. Nothing when the
// element type has no open-array form or an element cannot be converted.
std::unique_ptr<TBridgeTemporary> CreateOpenArray(bool writeBack, TQuorExec& exec, const TResourcePtrFuncs* funcs,
                                                  PQoVariant cell, bool arrayOfConst, void*& elements, int32_t& high);
// Packed copy of record [cell]; nothing when a field cannot cross.
std::unique_ptr<TBridgeTemporary> CreateRecord(bool writeBack, TQuorExec& exec, const TResourcePtrFuncs* funcs,
                                               PQoVariant cell, void*& copy);
// Native dynamic array of array [cell], always written back; [handle] is the variable holding it.
std::unique_ptr<TBridgeTemporary> CreateDynamicArray(TQuorExec& exec, PQoVariant cell, void**& handle);
// Native variant of [cell]; [empty] makes an empty one (a hidden result) instead of converting.
enum class TVariantStart : uint8_t { FromCell, Empty };
std::unique_ptr<TBridgeTemporary> CreateVariantTemp(bool writeBack, TQuorExec& exec, PQoVariant cell,
                                                    TVariantStart start, TNativeVariant*& variant);

// Script value to native variant; false when the value has no variant form.
bool PQoVariantToVariant(TQuorExec& exec, PQoVariant cell, TNativeVariant& out, int depth = 0);
// Native variant into the Variant cell [target]; false when [target] is no Variant or the value
// cannot be represented.
bool VariantToPQoVariant(TQuorExec& exec, const TNativeVariant& v, PQoVariant target, int depth = 0);

// Width of a number or character of [base] in native arrays and records; 0 for other types.
size_t NativeScalarSize(TBaseType base);

} // namespace kelvory::vm::detail
