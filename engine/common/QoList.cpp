// QoList.cpp — TQoList storage policy and the owned strings of TQoStringList.
#include "common/QoList.h"

#include <algorithm>

namespace kelvory {

namespace {
constexpr uint32_t InitialCapacity = 16;
constexpr uint32_t GrowthStep = 32;
constexpr uint32_t RebuildAfterChanges = 128;
constexpr uint32_t MinimumRebuiltCapacity = 64;
} // namespace

TQoList::TQoList() : m_capacity(InitialCapacity), m_items(std::make_unique<void*[]>(InitialCapacity)) {}

// Capacity is rounded up to a multiple of 32, with 64 at least. For example, 70 items give 96
// slots and 10 items give 64. The change counter starts again from 0.
void TQoList::Recreate() {
    m_changeCounter = 0;
    uint32_t capacity = (m_count + GrowthStep - 1) / GrowthStep * GrowthStep;
    capacity = std::max(capacity, MinimumRebuiltCapacity);
    auto items = std::make_unique<void*[]>(capacity);
    std::copy_n(m_items.get(), m_count, items.get());
    m_items = std::move(items);
    m_capacity = capacity;
}

void TQoList::CountChange() {
    // The pre-increment with > 128 rebuilds on the 129th change.
    if (++m_changeCounter > RebuildAfterChanges) Recreate();
}

void TQoList::Add(void* item) {
    // Growth is a fixed 32 slots, not doubling. A growing Add is still counted as a change.
    if (m_count == m_capacity) {
        const uint32_t capacity = m_capacity + GrowthStep;
        auto items = std::make_unique<void*[]>(capacity);
        std::copy_n(m_items.get(), m_count, items.get());
        m_items = std::move(items);
        m_capacity = capacity;
    }
    m_items[m_count++] = item;
    CountChange();
}

void TQoList::Delete(uint32_t index) {
    if (index >= m_count) return;
    // The tail moves down one slot. An out-of-range Delete returns early and is not counted.
    std::copy(m_items.get() + index + 1, m_items.get() + m_count, m_items.get() + index);
    --m_count;
    CountChange();
}

// Clear always rebuilds, so an emptied list has 64 slots, more than a new list's 16.
void TQoList::Clear() {
    m_count = 0;
    Recreate();
}

void TQoList::SetItem(uint32_t index, void* item) {
    if (index < m_count) m_items[index] = item;
}

// ---- TQoStringList ----

TQoStringList::~TQoStringList() { Clear(); }

const std::string& TQoStringList::GetItem(uint32_t index) const {
    static const std::string empty;
    // An out-of-range index yields nullptr from m_list.GetItem, so the shared static empty string
    // is returned.
    const auto* holder = static_cast<const std::string*>(m_list.GetItem(index));
    return holder ? *holder : empty;
}

void TQoStringList::SetItem(uint32_t index, std::string text) {
    if (auto* holder = static_cast<std::string*>(m_list.GetItem(index))) *holder = std::move(text);
}

void TQoStringList::Add(std::string text) {
    // The unique_ptr frees the string if m_list.Add throws. It is released only once the list
    // holds the pointer.
    auto holder = std::make_unique<std::string>(std::move(text));
    m_list.Add(holder.get());
    holder.release(); // owned by the list from here on; freed in Delete or Clear
}

void TQoStringList::Delete(uint32_t index) {
    // The string is taken over before its slot is removed, so it is freed at scope end. For an
    // out-of-range index the holder is null and both steps do nothing.
    std::unique_ptr<std::string> holder(static_cast<std::string*>(m_list.GetItem(index)));
    m_list.Delete(index);
}

void TQoStringList::Clear() {
    // Frees all holders in one pass rather than deleting index 0 repeatedly (which is quadratic).
    for (uint32_t i = 0; i < m_list.Count(); ++i)
        std::unique_ptr<std::string> holder(static_cast<std::string*>(m_list.GetItem(i)));
    // Until this call, the slots hold pointers to freed strings.
    m_list.Clear();
}

} // namespace kelvory
