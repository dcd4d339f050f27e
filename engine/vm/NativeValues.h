// NativeValues.h — the forms in which script values reach native routines, for host code.
// Numbers pass as C numbers and strings as NUL-terminated characters. Four kinds of value need a
// native copy made for one call: open arrays, records, dynamic arrays and variants. Their layouts
// are fixed here; host routines and C libraries are written against them.
//
// Layout rules on this platform (x86-64):
// - Every pointer, string reference and object is 8 bytes. Extended is `long double`, 16 bytes.
// - Open arrays pass as two arguments: a pointer to element 0 and the high index (int32_t,
//   count - 1). Elements lie without gaps: 1, 2, 4 or 8 bytes for numbers and characters, 16 for
//   Extended, 8 for strings (QoString references), 16 for TNativeVariant (array of Variant) and
//   for TNativeVarRec (array of const).
// - Records pass as a pointer to a packed copy: the fields in order, no alignment gaps, numbers
//   at their own width (Extended 16 bytes), strings, wide strings and objects 8 bytes, nested
//   records and arrays inline. Host structs declare them inside `#pragma pack(push, 1)`, string
//   fields as `char*` (one QoString reference: read with QoString::ViewOf, replace with Release
//   and Detach), since a QoString object there would be misaligned. Records with Variant or
//   procedural fields do not cross.
// - Dynamic arrays pass as a handle: a pointer to element 0 (nullptr when empty) with a
//   {reference count, length} header in front. String elements are QoString, WideString elements
//   QoWideString, Variant elements TNativeVariant.
// - C's wchar_t is 32 bits here: a WideString's UTF-16 characters mean nothing to the wcs*
//   functions of the C library.
#pragma once

#include "common/BaseType.h"
#include "vm/QoString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace kelvory::vm {

struct TNativeVarArray;

// Type codes of a native variant.
enum TNativeVariantCode : uint16_t {
    NvEmpty = 0,
    NvNull = 1,
    NvSmallint = 2, // int16
    NvInteger = 3, // int32
    NvSingle = 4,
    NvDouble = 5,
    NvCurrency = 6, // int64: the value times 10000
    NvDate = 7, // double
    NvOleStr = 8, // char16_t*: one QoWideString reference
    NvBoolean = 11, // int16: 0 or -1
    NvVariant = 12, // element type of variant arrays
    NvShortInt = 16, // int8
    NvByte = 17, // uint8
    NvWord = 18, // uint16
    NvLongWord = 19, // uint32
    NvInt64 = 20, // int64
    NvStrArg = 72, // char*: one QoString reference, as NvString
    NvString = 256, // char*: one QoString reference
    NvArray = 0x2000, // flag: TNativeVarArray* of TNativeVariant elements
};

// A variant as native code sees it: 16 bytes, a type code and an 8-byte payload. A variant owns
// its payload (string reference, array); copy it with NativeVariantCopy and release it with
// NativeVariantClear. Strings are shared: replace them, never write into their characters.
struct TNativeVariant {
    uint16_t vt;
    uint16_t reserved[3];
    union {
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        float f;
        double d;
        char* str;
        char16_t* wstr;
        TNativeVarArray* array;
        uint64_t raw;
    };
};
static_assert(sizeof(TNativeVariant) == 16);
static_assert(std::is_trivially_copyable_v<TNativeVariant>);

// A one-dimensional variant array: the indexes low .. low + count - 1.
struct TNativeVarArray {
    int32_t low;
    int32_t count;
    TNativeVariant* elements;
};

// Helpers for host code; header-only, so a library written for Kelvory scripts needs no engine
// library to link against.
//   NativeVariantClear: empties [v], releasing what it holds.
//   NativeVariantCopy: makes [dest] a copy of [src] (strings shared, arrays copied by element).
//   NativeVarArrayCreate: makes [v] an array of [count] empty variants with indexes from [low];
//     false for a negative count.
//   NativeVarArrayLow/High: bounds of a variant array; 0 and -1 for any other variant.
inline void NativeVariantClear(TNativeVariant& v);
inline void NativeVariantCopy(TNativeVariant& dest, const TNativeVariant& src);
inline bool NativeVarArrayCreate(TNativeVariant& v, int32_t low, int32_t count);
inline int32_t NativeVarArrayLow(const TNativeVariant& v);
inline int32_t NativeVarArrayHigh(const TNativeVariant& v);

inline void NativeVariantClear(TNativeVariant& v) {
    if (v.vt == NvString || v.vt == NvStrArg) {
        QoString::Release(v.str);
    } else if (v.vt == NvOleStr) {
        QoWideString::Release(v.wstr);
    } else if ((v.vt & NvArray) != 0 && v.array) {
        TNativeVarArray* array = v.array;
        for (int32_t i = 0; i < array->count; ++i) NativeVariantClear(array->elements[i]);
        delete[] array->elements;
        delete array;
    }
    v = TNativeVariant{};
}

inline void NativeVariantCopy(TNativeVariant& dest, const TNativeVariant& src) {
    if (&dest == &src) return;
    TNativeVariant copy = src;
    if (src.vt == NvString || src.vt == NvStrArg) {
        QoString::AddRef(src.str);
    } else if (src.vt == NvOleStr) {
        QoWideString::AddRef(src.wstr);
    } else if ((src.vt & NvArray) != 0 && src.array) {
        TNativeVariant array{};
        NativeVarArrayCreate(array, src.array->low, src.array->count);
        for (int32_t i = 0; i < src.array->count; ++i)
            NativeVariantCopy(array.array->elements[i], src.array->elements[i]);
        array.vt = src.vt;
        copy = array;
    }
    NativeVariantClear(dest);
    dest = copy;
}

inline bool NativeVarArrayCreate(TNativeVariant& v, int32_t low, int32_t count) {
    if (count < 0) return false;
    auto array = std::make_unique<TNativeVarArray>();
    array->low = low;
    array->count = count;
    array->elements = new TNativeVariant[size_t(count)]();
    NativeVariantClear(v);
    v.vt = NvArray | NvVariant;
    v.array = array.release();
    return true;
}

inline int32_t NativeVarArrayLow(const TNativeVariant& v) {
    return (v.vt & NvArray) != 0 && v.array ? v.array->low : 0;
}

inline int32_t NativeVarArrayHigh(const TNativeVariant& v) {
    return (v.vt & NvArray) != 0 && v.array ? v.array->low + v.array->count - 1 : -1;
}

// Kinds of array-of-const elements.
enum TNativeVarRecKind : uint8_t {
    VrInteger = 0, // int32
    VrChar = 2, // char
    VrExtended = 3, // long double*
    VrPChar = 6, // const char*
    VrObject = 7, // the object pointer
    VrWideChar = 9, // char16_t
    VrAnsiString = 11, // char*: a QoString reference
    VrVariant = 13, // TNativeVariant*
    VrWideString = 15, // char16_t*: a QoWideString reference
    VrInt64 = 16, // int64_t*
};

// One element of an array of const: an 8-byte value and its kind.
struct TNativeVarRec {
    union {
        int32_t integer;
        char character;
        char16_t wideCharacter;
        long double* extended;
        const char* pchar;
        void* object;
        char* string;
        TNativeVariant* variant;
        char16_t* wideString;
        int64_t* int64;
        uint64_t raw;
    };
    uint8_t kind;
    uint8_t reserved[7];
};
static_assert(sizeof(TNativeVarRec) == 16);

// ---- native dynamic arrays ------------------------------------------------------------------------
struct TNativeArrayHeader {
    intptr_t refCount;
    intptr_t length;
};
static_assert(sizeof(TNativeArrayHeader) == 16, "elements start 16-byte aligned");

// Length of the native dynamic array whose element 0 [handle] points at (0 for nullptr).
inline intptr_t NativeArrayLength(const void* handle) {
    return handle ? (static_cast<const TNativeArrayHeader*>(handle) - 1)->length : 0;
}

namespace detail {
using TNativeElementsFinalizer = void (*)(void* elements, size_t count);
// Resizes the array behind [handle] to [length] elements of [elementSize] bytes; new elements are
// zero (an empty string, an empty variant), dropped ones are finalized. Throws std::bad_alloc.
inline void NativeArrayResize(void*& handle, size_t length, size_t elementSize, TNativeElementsFinalizer finalize) {
    const size_t old = size_t(NativeArrayLength(handle));
    if (length == old) return;
    auto* header = handle ? static_cast<TNativeArrayHeader*>(handle) - 1 : nullptr;
    if (length < old && finalize) finalize(static_cast<char*>(handle) + length * elementSize, old - length);
    if (length == 0) {
        std::free(header);
        handle = nullptr;
        return;
    }
    if (length > (SIZE_MAX - sizeof(TNativeArrayHeader)) / elementSize) throw std::bad_alloc();
    void* block = std::realloc(header, sizeof(TNativeArrayHeader) + length * elementSize);
    if (!block) {
        // The dropped elements are already finalized: keep the array consistent at its new size.
        if (header && length < old) header->length = intptr_t(length);
        throw std::bad_alloc();
    }
    header = static_cast<TNativeArrayHeader*>(block);
    header->refCount = 1;
    header->length = intptr_t(length);
    handle = header + 1;
    if (length > old) std::memset(static_cast<char*>(handle) + old * elementSize, 0, (length - old) * elementSize);
}

inline void FinalizeNativeStrings(void* elements, size_t count) {
    auto* items = static_cast<char**>(elements);
    for (size_t i = 0; i < count; ++i) QoString::Release(items[i]);
}

inline void FinalizeNativeWideStrings(void* elements, size_t count) {
    auto* items = static_cast<char16_t**>(elements);
    for (size_t i = 0; i < count; ++i) QoWideString::Release(items[i]);
}

inline void FinalizeNativeVariants(void* elements, size_t count) {
    auto* items = static_cast<TNativeVariant*>(elements);
    for (size_t i = 0; i < count; ++i) NativeVariantClear(items[i]);
}
} // namespace detail

// Element types of native dynamic arrays: numbers, char, char16_t, QoString, QoWideString and
// TNativeVariant.
template<typename T>
constexpr detail::TNativeElementsFinalizer NativeElementsFinalizer() {
    if constexpr (std::is_same_v<T, QoString>)
        return detail::FinalizeNativeStrings;
    else if constexpr (std::is_same_v<T, QoWideString>)
        return detail::FinalizeNativeWideStrings;
    else if constexpr (std::is_same_v<T, TNativeVariant>)
        return detail::FinalizeNativeVariants;
    else {
        static_assert(std::is_arithmetic_v<T>, "not an element type of native dynamic arrays");
        return nullptr;
    }
}

// Sets the length of a native dynamic array that a routine received by reference (T** or T*&).
template<typename T>
void SetNativeArrayLength(T*& handle, size_t length) {
    void* raw = handle;
    detail::NativeArrayResize(raw, length, sizeof(T), NativeElementsFinalizer<T>());
    handle = static_cast<T*>(raw);
}
// Frees a native dynamic array and its elements; [handle] becomes nullptr.
template<typename T>
void FreeNativeArray(T*& handle) {
    SetNativeArrayLength(handle, 0);
}

static_assert(sizeof(QoString) == sizeof(char*) && sizeof(QoWideString) == sizeof(char16_t*),
              "string elements are one reference wide");

} // namespace kelvory::vm
