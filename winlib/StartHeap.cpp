// StartHeap.cpp — see StartHeap.h.
#include "winlib/StartHeap.h"

#include "base/MemoryChecker.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvory::winlib {

void PrepareStartHeap() {
#if defined(__GLIBC__) && !KELVORY_MEMORY_CHECKED
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    constexpr int Reserve = 16 << 20;
    constexpr int DefaultTopPad = 128 << 10;
    // A window's backing store or surface (a few hundred kilobytes each) comes from the heap, and
    // what the start leaves free at the top stays for the next window instead of going back.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 2 * Reserve);
    // Grow the heap by the reserve in one step, with a block larger than what is left at its top,
    // and ask for large pages over it; the pages are still made only when first written.
    mallopt(M_TOP_PAD, Reserve);
    void* block = std::malloc(256 << 10);
    mallopt(M_TOP_PAD, DefaultTopPad);
    if (!block) return;
    const auto from = reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t(::getpagesize()) - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (to > from + HugePage) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
#endif
}

} // namespace kelvory::winlib
