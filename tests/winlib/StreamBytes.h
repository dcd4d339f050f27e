// StreamBytes.h — small builders for expected component-stream bytes in tests.
#pragma once

#include <cstdint>
#include <string>

namespace stream_bytes {

// A short string: one length byte, then the bytes.
inline std::string Str(const std::string& s) { return static_cast<char>(s.size()) + s; }

// A little-endian 32-bit value.
inline std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

} // namespace stream_bytes
