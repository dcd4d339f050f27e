// MemoryChecker.h — whether this build runs under a memory checker (AddressSanitizer or
// MemorySanitizer, from either compiler). Code that keeps freed blocks for reuse hands every block
// back at once there, so the checker sees each use after free.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KELVORY_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KELVORY_MEMORY_CHECKED 1
#endif
#endif
#ifndef KELVORY_MEMORY_CHECKED
#define KELVORY_MEMORY_CHECKED 0
#endif

namespace kelvory {

inline constexpr bool MemoryChecked = KELVORY_MEMORY_CHECKED != 0;

} // namespace kelvory
