// QoList.h — the engine's growable pointer list and its string list.
// TQoList keeps a fixed growth rule that callers can observe: it starts with 16 slots, grows by
// 32 slots when full, and every 129th add or delete (and every Clear) rebuilds its storage to the
// smallest multiple of 32 that holds the items, at least 64. That returns the memory of long runs
// of deletions without a per-delete cost. The list never owns its items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelvory {

class TQoList {
public:
    TQoList();
    virtual ~TQoList() = default;
    TQoList(const TQoList&) = delete;
    TQoList& operator=(const TQoList&) = delete;

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t ChangeCounter() const { return m_changeCounter; }

    void Add(void* item);
    // Out-of-range indices (including a negative index taken as unsigned) change nothing.
    void Delete(uint32_t index);
    virtual void Clear();
    void SetItem(uint32_t index, void* item);
    // nullptr when [index] is out of range.
    void* GetItem(uint32_t index) const { return index < m_count ? m_items[index] : nullptr; }

private:
    void Recreate();
    void CountChange();

    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    std::unique_ptr<void*[]> m_items;
    uint32_t m_changeCounter = 0;
};

// A list of owned byte strings on top of a TQoList.
class TQoStringList {
public:
    TQoStringList() = default;
    ~TQoStringList();
    TQoStringList(const TQoStringList&) = delete;
    TQoStringList& operator=(const TQoStringList&) = delete;

    uint32_t Count() const { return m_list.Count(); }
    // The empty string when [index] is out of range.
    const std::string& GetItem(uint32_t index) const;
    void SetItem(uint32_t index, std::string text);
    void Add(std::string text);
    void Delete(uint32_t index);
    void Clear();

private:
    TQoList m_list; // items are std::string objects owned by this list
};

} // namespace kelvory
