// Values.h — TQuorValue, the compile-time value record of constants and folded operands.
// A value is a type number (index in the type list), a base type code and the content for that
// code. Integers, characters and enumeration ordinals are kept in one int64 already reduced to
// the width and signedness of their code; reals in a long double (Single and Double rounded to
// their precision); String in 8-bit bytes; WideString and WideChar in UTF-16 code units.
#pragma once

#include "common/BaseType.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvory::compiler {

class TQuorValue {
public:
    TQuorValue() = default;
    TQuorValue(uint32_t type, TBaseType base) : typeNo(type), baseType(base) {}
    // A compile makes a value for every literal and folded operand: freed ones are kept for the
    // next, as the code generator's nodes are.
    static void* operator new(size_t size);
    static void operator delete(void* value, size_t size) noexcept;

    // Clears the content and sets both numbers (the content becomes zero or empty).
    void Initialize(uint32_t newTypeNo, TBaseType newBaseType);

    // Typed setters: the value is reduced to the width of the current base type.
    void SetInt(int64_t value);
    void SetReal(long double value);
    // An Extended given as its 64-bit mantissa and 16-bit sign-and-exponent word.
    void SetExtendedBits(uint64_t mantissa, uint16_t signExponent);
    void SetString(std::string value) { text = std::move(value); }
    void SetWideString(std::u16string value) { wideText = std::move(value); }

    int64_t GetInt() const { return intValue; }
    long double GetReal() const { return realValue; }

    // Reduces [raw] to the width and signedness of [type] (integers, characters, enumerations).
    static int64_t Normalize(TBaseType type, int64_t raw);

    uint32_t typeNo = 0;
    TBaseType baseType = TBaseType::ReturnAddress;
    int64_t intValue = 0;
    long double realValue = 0;
    std::string text;
    std::u16string wideText;
};

} // namespace kelvory::compiler
