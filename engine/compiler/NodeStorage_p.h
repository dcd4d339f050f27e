// NodeStorage_p.h — the small blocks of the code generator's nodes: the nodes themselves and
// the lists inside them (expression items, selectors, arguments, elements).
// A compile makes and drops such blocks by the hundred thousand, nearly all of a few sizes; freed
// blocks wait in a list per size and thread for the next block of that size, up to a bound. The
// common case (a block taken from or given back to its list) is inline; the rest is in
// Emitter.cpp. Under a memory checker every block is its own allocation, so that a use after
// release is still caught.
#pragma once

#include "base/MemoryChecker.h"

#include <cstddef>
#include <cstdint>

namespace kelvory::compiler::detail {

inline constexpr bool KeepFreedBlocks = !MemoryChecked;
inline constexpr size_t BlockGrain = 16;
inline constexpr size_t SizeClasses = 32; // blocks up to 512 bytes are kept
inline constexpr uint32_t MaxFreedBlocks = 4096; // per size class

// The size class of a block of [bytes], SizeClasses for one that is not kept.
constexpr size_t SizeClassOf(size_t bytes) {
    return bytes == 0 || bytes > SizeClasses * BlockGrain ? SizeClasses : (bytes - 1) / BlockGrain;
}

// This thread's lists. Plain data, so reaching them costs no initialisation check; the lists are
// emptied at the thread's end by an owner that the first kept block registers.
struct TFreedBlocks {
    void* heads[SizeClasses];
    uint32_t counts[SizeClasses];
    bool accepting; // the owner is registered and the lists are not yet gone
    bool gone; // the thread's end emptied the lists: blocks released later are deleted
};
inline constinit thread_local TFreedBlocks freedBlocks{};

// The paths off the lists (Emitter.cpp).
void* AllocateNewBlock(size_t bytes);
void ReleaseBlock(void* block, size_t bytes) noexcept;

inline void* AllocateNodeBlock(size_t bytes) {
    const size_t sizeClass = SizeClassOf(bytes);
    if (KeepFreedBlocks && sizeClass < SizeClasses) {
        TFreedBlocks& lists = freedBlocks;
        if (void* block = lists.heads[sizeClass]) {
            lists.heads[sizeClass] = *static_cast<void**>(block);
            --lists.counts[sizeClass];
            return block;
        }
    }
    return AllocateNewBlock(bytes);
}

inline void FreeNodeBlock(void* block, size_t bytes) noexcept {
    const size_t sizeClass = SizeClassOf(bytes);
    if (KeepFreedBlocks && block && sizeClass < SizeClasses) {
        TFreedBlocks& lists = freedBlocks;
        if (lists.accepting && lists.counts[sizeClass] < MaxFreedBlocks) {
            *static_cast<void**>(block) = lists.heads[sizeClass];
            lists.heads[sizeClass] = block;
            ++lists.counts[sizeClass];
            return;
        }
    }
    ReleaseBlock(block, bytes);
}

// The allocator of the lists inside nodes.
template<typename T>
struct TNodeAllocator {
    using value_type = T;
    TNodeAllocator() = default;
    template<typename U>
    TNodeAllocator(const TNodeAllocator<U>&) noexcept {}
    T* allocate(size_t count) { return static_cast<T*>(AllocateNodeBlock(count * sizeof(T))); }
    void deallocate(T* block, size_t count) noexcept { FreeNodeBlock(block, count * sizeof(T)); }
    template<typename U>
    bool operator==(const TNodeAllocator<U>&) const noexcept {
        return true;
    }
};

} // namespace kelvory::compiler::detail
