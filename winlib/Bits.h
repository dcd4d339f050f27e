// Bits.h — TBits, a growable set of bits indexed from 0.
#pragma once

#include "winlib/Object.h"

#include <cstdint>
#include <vector>

namespace kelvory::winlib {

class TBits : public TObject {
    WINLIB_OBJECT
public:
    // The largest Size accepted: 2^28 bits (32 MiB). Larger sizes are refused with an error
    // instead of an allocation the machine may not survive.
    static constexpr int64_t MaxSize = int64_t{1} << 28;

    int32_t GetSize() const { return m_size; }
    // Grows (new bits clear) or shrinks the set; a negative or too large size raises EBitsError.
    void SetSize(int64_t size);

    // Reads bit [index]; an index outside 0..Size-1 raises EBitsError.
    bool GetBit(int64_t index) const;
    // Sets or clears bit [index], growing the set when [index] lies beyond its end.
    void SetBit(int64_t index, bool value);

    // The index of the first clear bit, or Size when every bit is set.
    int32_t OpenBit() const;

private:
    std::vector<uint64_t> m_words;
    int32_t m_size = 0;
};

} // namespace kelvory::winlib
