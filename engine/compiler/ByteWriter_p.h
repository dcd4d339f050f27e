// ByteWriter_p.h — little-endian appends to a byte string (images, debug streams, code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::compiler::detail {

inline void PutU8(std::string& out, uint8_t value) { out.push_back(char(value)); }

inline void PutU16(std::string& out, uint16_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

// Writes [value] little-endian at [bytes] (4 bytes).
inline void StoreU32(char* bytes, uint32_t value) {
    bytes[0] = char(value & 0xFF);
    bytes[1] = char((value >> 8) & 0xFF);
    bytes[2] = char((value >> 16) & 0xFF);
    bytes[3] = char((value >> 24) & 0xFF);
}

inline void PutU32(std::string& out, uint32_t value) {
    char bytes[4];
    StoreU32(bytes, value);
    out.append(bytes, 4);
}

// A byte and three u32 values in one append (a position record, an indexed operand).
inline void PutU8U32s(std::string& out, uint8_t first, uint32_t a, uint32_t b, uint32_t c, int count) {
    char bytes[13];
    bytes[0] = char(first);
    StoreU32(bytes + 1, a);
    StoreU32(bytes + 5, b);
    StoreU32(bytes + 9, c);
    out.append(bytes, size_t(1 + 4 * count));
}

inline void PutU64(std::string& out, uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) out.push_back(char((value >> shift) & 0xFF));
}

// Overwrites four bytes at [offset] (a patched jump or a code offset).
inline void PatchU32(std::string& out, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// u32 length, then the bytes.
inline void PutLongString(std::string& out, std::string_view bytes) {
    PutU32(out, uint32_t(bytes.size()));
    out.append(bytes);
}

// The 4-byte little-endian text of a u32.
inline std::string mi2s(uint32_t value) {
    std::string text;
    PutU32(text, value);
    return text;
}

} // namespace kelvory::compiler::detail
