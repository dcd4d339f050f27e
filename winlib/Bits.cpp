// Bits.cpp — TBits over 64-bit words.
#include "winlib/Bits.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"

#include <bit>

namespace kelvory::winlib {

WINLIB_DEFINE_CLASS(TBits, TObject, nullptr)

void TBits::SetSize(int64_t size) {
    if (size < 0 || size > MaxSize) throw EBitsError::IndexOutOfRange();
    const auto newSize = static_cast<int32_t>(size);
    // Example: shrinking from 70 to 10 keeps word 0 masked with (1 << 10) - 1, so bits 10 to 63
    // become clear.
    if (newSize < m_size && newSize % 64 != 0) {
        // Clear the bits cut off in the last kept word, so growing again yields clear bits.
        m_words[static_cast<size_t>(newSize / 64)] &= (uint64_t{1} << (newSize % 64)) - 1;
    }
    // Keeps ceil(size / 64) words, and new words start at zero.
    m_words.resize((static_cast<size_t>(newSize) + 63) / 64, 0);
    m_size = newSize;
}

bool TBits::GetBit(int64_t index) const {
    if (index < 0 || index >= m_size) throw EBitsError::IndexOutOfRange();
    return (m_words[static_cast<size_t>(index / 64)] >> (index % 64)) & 1u;
}

void TBits::SetBit(int64_t index, bool value) {
    // Unlike GetBit, SetBit accepts an index past the size and grows the set to index + 1.
    if (index < 0 || index >= MaxSize) throw EBitsError::IndexOutOfRange();
    if (index >= m_size) SetSize(index + 1);
    uint64_t& word = m_words[static_cast<size_t>(index / 64)];
    const uint64_t mask = uint64_t{1} << (index % 64);
    word = value ? (word | mask) : (word & ~mask);
}

// Finds the first clear bit through the first word that is not all ones, using countr_one. A clear
// bit found only in the padding past m_size, as with size 3 and bits 0 to 2 set, gives m_size, the
// same result as when every word is full.
int32_t TBits::OpenBit() const {
    for (size_t w = 0; w < m_words.size(); ++w) {
        if (m_words[w] != ~uint64_t{0}) {
            const auto bit = static_cast<int32_t>(w * 64) + std::countr_one(m_words[w]);
            return bit < m_size ? bit : m_size;
        }
    }
    return m_size;
}

} // namespace kelvory::winlib
