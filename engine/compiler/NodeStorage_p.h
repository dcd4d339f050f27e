// NodeStorage_p.h — the small blocks of the code generator's nodes: the nodes themselves and
// the lists inside them (expression items, selectors, arguments, elements).
// A compile makes and drops such blocks by the hundred thousand, nearly all of a few sizes; freed
// blocks wait in a list per size and thread for the next block of that size, up to a bound.
#pragma once

#include <cstddef>

namespace kelvory::compiler::detail {

void* AllocateNodeBlock(size_t bytes);
void FreeNodeBlock(void* block, size_t bytes) noexcept;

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
