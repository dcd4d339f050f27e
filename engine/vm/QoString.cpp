// QoString.cpp — the blocks of the machine's strings.
#include "vm/QoString.h"

namespace kelvory::vm::detail {

namespace {

// Blocks up to this size are kept; one is reused only for a request it exceeds by little, so a
// short string never holds much more than it asked for.
constexpr size_t SpareLimit = 256;
constexpr size_t SpareSlack = 32;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepSpare = false; // every block goes back, so the sanitizer sees each use after free
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool KeepSpare = false;
#else
constexpr bool KeepSpare = true;
#endif
#else
constexpr bool KeepSpare = true;
#endif

struct TSpareBlock {
    void* block = nullptr;
    size_t bytes = 0;
    TSpareBlock() = default;
    TSpareBlock(const TSpareBlock&) = delete;
    TSpareBlock& operator=(const TSpareBlock&) = delete;
    ~TSpareBlock() { std::free(block); }
};

thread_local TSpareBlock spare;

} // namespace

void* TakeStringBlock(size_t& bytes) {
    if constexpr (KeepSpare) {
        TSpareBlock& kept = spare;
        if (kept.block && kept.bytes >= bytes && kept.bytes - bytes <= SpareSlack) {
            bytes = kept.bytes;
            return std::exchange(kept.block, nullptr);
        }
    }
    return std::malloc(bytes);
}

void DropStringBlock(void* block, size_t bytes) {
    if constexpr (KeepSpare) {
        if (bytes <= SpareLimit) {
            // The newest block is kept: the next string made is likeliest to be of its size.
            TSpareBlock& kept = spare;
            std::free(kept.block);
            kept.block = block;
            kept.bytes = bytes;
            return;
        }
    }
    std::free(block);
}

} // namespace kelvory::vm::detail
