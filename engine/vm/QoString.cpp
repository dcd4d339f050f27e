// QoString.cpp — the blocks of the machine's strings.
#include "vm/QoString.h"

#include <cstdlib>
#include <utility>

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

// The thread's kept block. Plain data, so it can be reached after the thread's objects with
// destructors are gone (a string released by a static object's destructor at exit): by then it is
// closed and every block goes straight back to the allocator.
struct TSpareBlock {
    void* block;
    size_t bytes;
    bool armed; // the closer below is made, so the kept block is freed when the thread ends
    bool closed;
};

thread_local TSpareBlock spare = {nullptr, 0, false, false};

struct TSpareCloser {
    TSpareCloser() = default;
    TSpareCloser(const TSpareCloser&) = delete;
    TSpareCloser& operator=(const TSpareCloser&) = delete;
    ~TSpareCloser() {
        std::free(spare.block);
        spare.block = nullptr;
        spare.closed = true;
    }
};

[[gnu::noinline]] void ArmSpare() {
    static thread_local TSpareCloser closer;
    (void)closer;
    spare.armed = true;
}

} // namespace

void* TakeStringBlock(size_t& bytes) {
    if constexpr (KeepSpare) {
        if (spare.block && spare.bytes >= bytes && spare.bytes - bytes <= SpareSlack) {
            bytes = spare.bytes;
            return std::exchange(spare.block, nullptr);
        }
    }
    return std::malloc(bytes);
}

void DropStringBlock(void* block, size_t bytes) {
    if constexpr (KeepSpare) {
        if (bytes <= SpareLimit && !spare.closed) {
            // The newest block is kept: the next string made is likeliest to be of its size.
            if (!spare.armed) [[unlikely]]
                ArmSpare();
            std::free(spare.block);
            spare.block = block;
            spare.bytes = bytes;
            return;
        }
    }
    std::free(block);
}

} // namespace kelvory::vm::detail
