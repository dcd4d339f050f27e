// QoString.h — the machine's reference-counted 8-bit and 16-bit strings.
// A string is one pointer wide: it points at the first character of a heap block that carries a
// reference count and a length in front of the characters and a terminating zero behind them, so
// the native call bridge can hand it to C code as a `char*`. The empty string is the null pointer.
// Copies share the block; every modification first makes the block unique (copy-on-write), so
// sharing between cells is never visible to a script.
#pragma once

#include "base/MemoryChecker.h"
#include "common/EngineText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace kelvory::vm {

// Longest string a script may make (sizes are script-controlled: SetLength, Replicate, Padl, ...).
inline constexpr uint32_t MaxStringLength = 0x10000000; // 256 Mi characters

namespace detail {
struct StrHeader {
    uint32_t refs; // owners minus one
    uint32_t length; // in characters
    uint32_t capacity; // characters the block can hold (appends to an unshared string grow in place)
};

// Blocks up to this size are kept; one is reused only for a request it exceeds by little, so a
// short string never holds much more than it asked for.
inline constexpr size_t SpareLimit = 256;
inline constexpr size_t SpareSlack = 32;

// Under a memory checker every block goes back, so it sees each use after free.
inline constexpr bool KeepSpare = !MemoryChecked;

// The thread's kept block. Plain data, so it can be reached after the thread's objects with
// destructors are gone (a string released by a static object's destructor at exit): by then it is
// closed and every block goes straight back to the allocator.
struct TSpareBlock {
    void* block;
    size_t bytes;
    bool armed; // the closer below is made, so the kept block is freed when the thread ends
    bool closed;
};

inline thread_local TSpareBlock spare = {nullptr, 0, false, false};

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

[[gnu::noinline]] inline void ArmSpare() {
    static thread_local TSpareCloser closer;
    (void)closer;
    spare.armed = true;
}

// The blocks of strings. One small freed block is kept per thread and handed to the next string
// of about its size, so a text made and dropped in turn (a function's result read and released)
// costs no trip through the allocator. [bytes]: the block's whole size; TakeStringBlock answers
// the size of the block it gave (at least [bytes]), null when memory ran out. Defined here, not
// in the engine's library, so that a library of ours that makes strings (a native one) has them.
[[gnu::noinline]] inline void* TakeStringBlock(size_t& bytes) {
    if constexpr (KeepSpare) {
        if (spare.block && spare.bytes >= bytes && spare.bytes - bytes <= SpareSlack) {
            bytes = spare.bytes;
            return std::exchange(spare.block, nullptr);
        }
    }
    return std::malloc(bytes);
}

[[gnu::noinline]] inline void DropStringBlock(void* block, size_t bytes) {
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
} // namespace detail

template<typename CharT>
class TQoBasicString {
public:
    using View = std::basic_string_view<CharT>;

    TQoBasicString() = default;
    explicit TQoBasicString(View text) { Assign(text); }
    TQoBasicString(const TQoBasicString& other) : m_chars(other.m_chars) { AddRef(m_chars); }
    TQoBasicString(TQoBasicString&& other) noexcept : m_chars(std::exchange(other.m_chars, nullptr)) {}
    TQoBasicString& operator=(const TQoBasicString& other) {
        AddRef(other.m_chars);
        Release(m_chars);
        m_chars = other.m_chars;
        return *this;
    }
    TQoBasicString& operator=(TQoBasicString&& other) noexcept {
        if (this != &other) {
            Release(m_chars);
            m_chars = std::exchange(other.m_chars, nullptr);
        }
        return *this;
    }
    ~TQoBasicString() { Release(m_chars); }

    // Makes a string of [length] characters, every one zero. Throws std::bad_alloc when the
    // memory cannot be had; callers cap script-controlled lengths with MaxStringLength first.
    static TQoBasicString Zeroed(uint32_t length) {
        TQoBasicString s;
        s.m_chars = Allocate(length);
        if (s.m_chars) std::memset(s.m_chars, 0, sizeof(CharT) * length);
        return s;
    }

    uint32_t Length() const { return m_chars ? Header(m_chars)->length : 0; }
    bool IsEmpty() const { return m_chars == nullptr; }
    const CharT* Data() const { return m_chars; } // null for the empty string
    View ToView() const { return m_chars ? View(m_chars, Header(m_chars)->length) : View(); }
    CharT operator[](uint32_t i) const { return m_chars[i]; }

    void Assign(View text) {
        CharT* fresh = nullptr;
        if (!text.empty()) {
            fresh = Allocate(static_cast<uint32_t>(text.size()));
            std::memcpy(fresh, text.data(), sizeof(CharT) * text.size());
        }
        Release(m_chars);
        m_chars = fresh;
    }
    // Appends [text]; an unshared string with room grows in place, otherwise the characters move
    // to a block with room to spare, so repeated appends take amortised linear time.
    void Append(View text) {
        const size_t add = text.size();
        if (add == 0) return;
        const uint32_t old = Length();
        if (add > size_t(MaxAppendLength - old)) throw std::bad_alloc();
        const uint32_t total = old + static_cast<uint32_t>(add);
        if (m_chars && Header(m_chars)->refs == 0 && Header(m_chars)->capacity >= total) {
            std::memcpy(m_chars + old, text.data(), sizeof(CharT) * (total - old));
            m_chars[total] = CharT(0);
            Header(m_chars)->length = total;
            return;
        }
        const uint32_t room = old ? total + std::min(total / 2, MaxAppendLength - total) : total;
        TQoBasicString result;
        result.m_chars = Allocate(total, room);
        if (old) std::memcpy(result.m_chars, m_chars, sizeof(CharT) * old);
        std::memcpy(result.m_chars + old, text.data(), sizeof(CharT) * (total - old));
        *this = std::move(result);
    }
    // Cuts or extends to [length]; added characters are zero.
    void Resize(uint32_t length) {
        const uint32_t old = Length();
        if (length == old) return;
        if (length == 0) {
            Release(m_chars);
            m_chars = nullptr;
            return;
        }
        TQoBasicString result = Zeroed(length);
        std::memcpy(result.m_chars, m_chars, sizeof(CharT) * (old < length ? old : length));
        *this = std::move(result);
    }
    // The characters, made unique first so they can be changed in place.
    CharT* MutableData() {
        if (m_chars && Header(m_chars)->refs != 0) {
            TQoBasicString copy(ToView());
            *this = std::move(copy);
        }
        return m_chars;
    }

    // Raw access for value cells, which keep the character pointer in their value field.
    static void AddRef(CharT* chars) {
        if (chars) ++Header(chars)->refs;
    }
    static void Release(CharT* chars) {
        if (!chars) return;
        detail::StrHeader* h = Header(chars);
        if (h->refs == 0)
            detail::DropStringBlock(h, HeaderBytes + sizeof(CharT) * (size_t(h->capacity) + 1));
        else
            --h->refs;
    }
    // Writes [text] over the characters of [chars] when the block has no other owner and room for
    // it, but not much more (a short text keeps no large block): true when done. False, nothing
    // changed, for an empty text, a shared block or one of the wrong size.
    static bool Overwrite(CharT* chars, View text) {
        if (!chars || text.empty()) return false;
        detail::StrHeader* h = Header(chars);
        if (h->refs != 0 || h->capacity < text.size() ||
            sizeof(CharT) * (h->capacity - text.size()) > detail::SpareSlack)
            return false;
        std::memmove(chars, text.data(), sizeof(CharT) * text.size());
        chars[text.size()] = CharT(0);
        h->length = static_cast<uint32_t>(text.size());
        return true;
    }
    static uint32_t LengthOf(const CharT* chars) { return chars ? Header(chars)->length : 0; }
    static View ViewOf(const CharT* chars) { return chars ? View(chars, Header(chars)->length) : View(); }
    CharT* Detach() { return std::exchange(m_chars, nullptr); } // the caller owns one reference
    static TQoBasicString Adopt(CharT* chars) {
        TQoBasicString s;
        s.m_chars = chars;
        return s;
    }
    static TQoBasicString Share(CharT* chars) {
        AddRef(chars);
        return Adopt(chars);
    }

    friend bool operator==(const TQoBasicString& a, const TQoBasicString& b) { return a.ToView() == b.ToView(); }

private:
    static detail::StrHeader* Header(CharT* chars) {
        return reinterpret_cast<detail::StrHeader*>(reinterpret_cast<char*>(chars) - HeaderBytes);
    }
    static const detail::StrHeader* Header(const CharT* chars) {
        return reinterpret_cast<const detail::StrHeader*>(reinterpret_cast<const char*>(chars) - HeaderBytes);
    }
    static CharT* Allocate(uint32_t length, uint32_t capacity = 0) {
        if (length == 0) return nullptr;
        if (capacity < length) capacity = length;
        size_t bytes = HeaderBytes + sizeof(CharT) * (size_t(capacity) + 1);
        void* block = detail::TakeStringBlock(bytes);
        if (!block) throw std::bad_alloc();
        auto* h = static_cast<detail::StrHeader*>(block);
        h->refs = 0;
        h->length = length;
        h->capacity = static_cast<uint32_t>((bytes - HeaderBytes) / sizeof(CharT) - 1);
        CharT* chars = reinterpret_cast<CharT*>(static_cast<char*>(block) + HeaderBytes);
        chars[length] = CharT(0);
        return chars;
    }
    static constexpr size_t HeaderBytes = 16;
    static constexpr uint32_t MaxAppendLength = 0xFFFFFFF0u; // keeps the characters 16-byte aligned
    static_assert(sizeof(detail::StrHeader) <= HeaderBytes);

    CharT* m_chars = nullptr;
};

using QoString = TQoBasicString<char>;
using QoWideString = TQoBasicString<char16_t>;

// Conversions between 8-bit UTF-8 text and 16-bit text follow the system's one rule.
using kelvory::Utf16ToUtf8;
using kelvory::Utf8ToUtf16;

} // namespace kelvory::vm
