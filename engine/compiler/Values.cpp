// Values.cpp — width reduction and typed setters of compile-time values.
#include "compiler/Values.h"

#include "compiler/NodeStorage_p.h"

#include <cstring>

namespace kelvory::compiler {

void* TQuorValue::operator new(size_t size) { return detail::AllocateNodeBlock(size); }

void TQuorValue::operator delete(void* value, size_t size) noexcept { detail::FreeNodeBlock(value, size); }

void TQuorValue::Initialize(uint32_t newTypeNo, TBaseType newBaseType) {
    typeNo = newTypeNo;
    baseType = newBaseType;
    intValue = 0;
    realValue = 0;
    text.clear();
    wideText.clear();
}

// Cutting to the low bits and casting back sign- or zero-extends by the code: S8 with raw 200
// keeps 200 and reads it as int8, giving -56, while U16 with raw -1 gives 65535. Other codes keep
// [raw] unchanged.
int64_t TQuorValue::Normalize(TBaseType type, int64_t raw) {
    const uint64_t bits = uint64_t(raw);
    switch (type) {
    case TBaseType::U8:
    case TBaseType::Char: return int64_t(uint8_t(bits));
    case TBaseType::S8: return int64_t(int8_t(uint8_t(bits)));
    case TBaseType::U16:
    case TBaseType::WideChar: return int64_t(uint16_t(bits));
    case TBaseType::S16: return int64_t(int16_t(uint16_t(bits)));
    case TBaseType::U32:
    case TBaseType::Enumeration:
    case TBaseType::ProcPtr: return int64_t(uint32_t(bits));
    case TBaseType::S32: return int64_t(int32_t(uint32_t(bits)));
    default: return raw;
    }
}

// The reduction follows the base type already set, so Initialize must come before a change of
// code.
void TQuorValue::SetInt(int64_t value) { intValue = Normalize(baseType, value); }

// Single and Double are rounded by the cast and then widened back into the long double.
void TQuorValue::SetReal(long double value) {
    switch (baseType) {
    case TBaseType::Single: realValue = static_cast<float>(value); break;
    case TBaseType::Double: realValue = static_cast<double>(value); break;
    default: realValue = value; break;
    }
}

void TQuorValue::SetExtendedBits(uint64_t mantissa, uint16_t signExponent) {
    // The bytes beyond the ten written stay zero.
    unsigned char bytes[sizeof(long double)] = {};
    // Mantissa goes low byte first into bytes 0 to 7, then the sign-and-exponent word into bytes 8
    // and 9.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(mantissa >> (8 * i));
    bytes[8] = static_cast<unsigned char>(signExponent);
    bytes[9] = static_cast<unsigned char>(signExponent >> 8);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    realValue = value;
}

} // namespace kelvory::compiler
