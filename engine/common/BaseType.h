// BaseType.h — the one-byte base type codes shared by the script compiler and the virtual machine.
// The codes are part of the compiled program image: a type entry of the image starts with one of
// them, and every value cell of the machine carries one. Codes 128, 129 and 255 exist only inside
// the compiler and are never written into an image.
#pragma once

#include <cstdint>
#include <limits>

namespace kelvory {

enum class TBaseType : uint8_t {
    ReturnAddress = 0, // run time only: the saved return position of a call frame
    U8 = 1, // BYTE
    S8 = 2, // SHORTINT
    U16 = 3, // WORD
    S16 = 4, // SMALLINT
    U32 = 5, // LONGWORD, CARDINAL
    S32 = 6, // LONGINT, INTEGER
    Single = 7, // SINGLE
    Double = 8, // DOUBLE
    Extended = 9, // EXTENDED
    String = 10, // 8-bit, reference counted
    Record = 11,
    Array = 12, // dynamic, of one element type
    Pointer = 13, // reference to a value cell
    PChar = 14,
    ResourcePointer = 15, // host object or resource handle
    Variant = 16,
    S64 = 17, // INT64
    Char = 18,
    WideString = 19,
    WideChar = 20,
    ProcPtr = 21, // procedure number
    Class = 128, // compile time only
    Enumeration = 129, // compile time only; written as U8, U16 or U32
    TypeLink = 255, // compile time only; stands for another type
};

constexpr uint8_t ToCode(TBaseType t) { return static_cast<uint8_t>(t); }

constexpr bool IsIntType(TBaseType t) { return (t >= TBaseType::U8 && t <= TBaseType::S32) || t == TBaseType::S64; }
constexpr bool IsRealType(TBaseType t) { return t >= TBaseType::Single && t <= TBaseType::Extended; }
constexpr bool IsIntRealType(TBaseType t) { return IsIntType(t) || IsRealType(t); }

// Extended is the 80-bit x87 format: a 64-bit mantissa with an explicit integer bit.
static_assert(std::numeric_limits<long double>::digits == 64,
              "Extended needs the 80-bit x87 long double (64-bit mantissa)");
using Extended = long double;

} // namespace kelvory
