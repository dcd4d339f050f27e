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

inline void PutU32(std::string& out, uint32_t value) {
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 24) & 0xFF)};
    out.append(bytes, 4);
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
