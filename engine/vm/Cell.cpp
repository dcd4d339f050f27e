// Cell.cpp — the cell pool, the cell life cycle, the cell readers and typed stack access.
#include "vm/Cell.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kelvory::vm {

// ==== pool ======================================================================================

// An allocation that needs a new block, or that the limit or the test hook refuses.
PQoVariant TQoVariantMemoryManager::AllocSlow() {
    // The limit is tested first and leaves the countdown alone. The countdown fails the call where
    // it is 0 and then drops to -1, which turns the hook off. Example: FailAllocAfter(2) lets two
    // calls through (2 to 1, then 1 to 0) and fails the third.
    if (m_failCountdown >= 0 || m_used >= m_limit) [[unlikely]] {
        if (m_used >= m_limit) return nullptr;
        if (m_failCountdown-- == 0) return nullptr;
    }
    // This path is also taken with a free block at hand while the hook is armed; the slot then
    // comes from that block as usual.
    TBlock* b = m_freeHead;
    if (!b) {
        if (m_spare) {
            // The spare block emptied with every slot on its free chain: the chain serves as it
            // is (a stack that grows and shrinks across a block boundary takes it back often).
            b = m_spare;
            m_spare = nullptr;
        } else {
            b = static_cast<TBlock*>(std::malloc(sizeof(TBlock)));
            if (!b) return nullptr;
            b->usedCount = 0;
            for (int i = 0; i < SlotsPerBlock; ++i) b->slots[i].word.nextFree = i - 1; // 49 -> 48 -> ... -> 0 -> -1
            // Slot 49 heads the chain, so a new block hands out its slots from the last down to 0.
            // Slot 0's -1 marks the block full.
            b->firstFree = SlotsPerBlock - 1;
        }
        // The block, new or spare, goes to the front of the list of all blocks. Its old links may
        // be stale, so they are reset here.
        b->prev = nullptr;
        b->next = m_allHead;
        if (m_allHead) m_allHead->prev = b;
        m_allHead = b;
        // The free list was empty (m_freeHead was null), so this block becomes its only member.
        b->prevFree = nullptr;
        b->nextFree = nullptr;
        m_freeHead = b;
    }
    // The next free index is read before the word is overwritten. The same word then holds the
    // owning block, which release uses to find the slot.
    TSlot& slot = b->slots[b->firstFree];
    b->firstFree = static_cast<int>(slot.word.nextFree);
    slot.word.block = b;
    ++b->usedCount;
    ++m_used;
    // A block whose last free slot was taken leaves the free list, so Alloc never finds a full
    // block at the head.
    if (b->firstFree < 0) UnlinkFree(b);
    return &slot.cell;
}

// A release that empties its block or frees a slot in a full one.
void TQoVariantMemoryManager::DisposeItemSlow(PQoVariant cell) {
    // Steps back from the cell to the slot that contains it; this holds only for cells that came
    // from Alloc.
    TSlot* slot = reinterpret_cast<TSlot*>(reinterpret_cast<char*>(cell) - offsetof(TSlot, cell));
    TBlock* b = slot->word.block;
    // The slot's place in its block comes from the pointer difference, and the assertion checks
    // that it lies inside the block.
    const int index = static_cast<int>(slot - b->slots);
    assert(index >= 0 && index < SlotsPerBlock && "cell released twice or not from this pool");
    // A block with no free slot is not on the free list. This is recorded before the slot goes
    // back onto the chain.
    const bool wasFull = b->firstFree < 0;
    slot->word.nextFree = b->firstFree;
    b->firstFree = index;
#ifndef NDEBUG
    cell->type = PoisonType(); // a second release of this cell trips the check in DisposeVariant
#endif
    --b->usedCount;
    --m_used;
    // An empty block has all 50 slots back on its chain, so it can serve as the spare without
    // rebuilding the chain. It leaves both lists; one empty block is kept and any other is freed.
    if (b->usedCount == 0) {
        if (!wasFull) UnlinkFree(b);
        UnlinkAll(b);
        if (!m_spare)
            m_spare = b;
        else
            std::free(b);
    } else if (wasFull) {
        // A full block that has just gained a free slot goes to the front of the free list, so the
        // next Alloc reuses it.
        LinkFreeFront(b);
    }
}

// Precondition: b is on the free list. Its free links are cleared afterwards.
void TQoVariantMemoryManager::UnlinkFree(TBlock* b) {
    if (b->prevFree)
        b->prevFree->nextFree = b->nextFree;
    else
        m_freeHead = b->nextFree;
    if (b->nextFree) b->nextFree->prevFree = b->prevFree;
    b->prevFree = b->nextFree = nullptr;
}

// Precondition: b is on no free list; it becomes the new head.
void TQoVariantMemoryManager::LinkFreeFront(TBlock* b) {
    b->prevFree = nullptr;
    b->nextFree = m_freeHead;
    if (m_freeHead) m_freeHead->prevFree = b;
    m_freeHead = b;
}

// b's own prev/next are left as they are; AllocSlow resets them when the spare block is reused.
void TQoVariantMemoryManager::UnlinkAll(TBlock* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        m_allHead = b->next;
    if (b->next) b->next->prev = b->prev;
}

// The register and the packed-byte count are emptied along with the blocks, because any element
// cells lived in those blocks. The cell limit and the test hook keep their settings.
void TQoVariantMemoryManager::Clear() {
    m_elementCells.clear();
    m_freeElementSlots.clear();
    m_elementIndex.clear();
    m_elementCellCount = 0;
    m_bytes = 0;
    // Each block on the all-blocks list is freed here. The spare is on no list, so it is freed
    // separately.
    for (TBlock* b = m_allHead; b;) {
        TBlock* next = b->next;
        std::free(b);
        b = next;
    }
    std::free(m_spare);
    m_spare = nullptr;
    m_allHead = m_freeHead = nullptr;
    m_used = 0;
}

// The count comes from walking the list, so its cost grows with the number of blocks.
int TQoVariantMemoryManager::BlockCount() const {
    int n = 0;
    for (TBlock* b = m_allHead; b; b = b->next) ++n;
    return n;
}

int TQoVariantMemoryManager::FreeBlockCount() const {
    int n = 0;
    for (TBlock* b = m_freeHead; b; b = b->nextFree) ++n;
    return n;
}

// ==== element cells of packed lists ==============================================================

bool TQoVariantMemoryManager::ReserveBytes(size_t bytes) {
    // The test hook counts byte reservations like cell allocations, so an armed countdown can fail
    // either kind.
    if (m_failCountdown >= 0 && m_failCountdown-- == 0) return false;
    // Bytes are charged against the cell limit as whole slots, rounded down. Example: with a limit
    // of 1000, 400 cells used and nothing reserved, 28800 bytes is 600 slots of 48 and fits
    // exactly; 28847 bytes still counts as 600. Requests above half of SIZE_MAX are refused
    // outright.
    if (bytes > SIZE_MAX / 2 || m_used + (m_bytes + bytes) / sizeof(TSlot) > m_limit) return false;
    m_bytes += bytes;
    return true;
}

// Mixes the list address and the element number into a table position. mask is the table length
// minus 1, so the result always lies inside the table.
size_t TQoVariantMemoryManager::IndexHome(const TQoPackedList* list, uint32_t index, size_t mask) {
    uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(list)) >> 4) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(index) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    return size_t(h) & mask;
}

// Linear probing from the home position; an empty place (0) ends the search with SIZE_MAX. The
// loop ends because insertion keeps the table at most half full. The result is a table position,
// not a slot.
size_t TQoVariantMemoryManager::IndexPosition(const TQoPackedList* list, uint32_t index) const {
    if (m_elementIndex.empty()) return SIZE_MAX;
    const size_t mask = m_elementIndex.size() - 1;
    for (size_t pos = IndexHome(list, index, mask);; pos = (pos + 1) & mask) {
        const uint16_t slot = m_elementIndex[pos];
        if (slot == 0) return SIZE_MAX;
        // Index places hold slot plus one, so 0 can mark an empty place.
        const TElementCellEntry& e = m_elementCells[slot - 1];
        if (e.list == list && e.index == index) return pos;
    }
}

PQoVariant TQoVariantMemoryManager::FindElementCellSlow(const TQoPackedList* list, uint32_t index) const {
    const size_t pos = IndexPosition(list, index);
    return pos == SIZE_MAX ? nullptr : m_elementCells[m_elementIndex[pos] - 1].cell;
}

// Enters slot [slotPlusOne] - 1 into [index] (a power of two long, with an empty place).
void TQoVariantMemoryManager::IndexPlace(std::vector<uint16_t>& index, uint16_t slotPlusOne) const {
    // The home comes from the entry's own list and element, so the same routine also fills a
    // rebuilt table.
    const TElementCellEntry& e = m_elementCells[slotPlusOne - 1];
    const size_t mask = index.size() - 1;
    size_t pos = IndexHome(e.list, e.index, mask);
    while (index[pos] != 0) pos = (pos + 1) & mask;
    index[pos] = slotPlusOne;
}

void TQoVariantMemoryManager::IndexInsert(uint16_t slotPlusOne) {
    // Example: a 16-place table takes its eighth entry (8 * 2 = 16, not above 16) and grows to 32
    // on the ninth. An empty table grows to 16 on its first insert.
    if ((m_elementCellCount + 1) * 2 > m_elementIndex.size()) {
        // Rebuilt at twice the size: at most half full, so every probe ends at an empty place.
        std::vector<uint16_t> grown(std::max<size_t>(16, m_elementIndex.size() * 2), 0);
        // Every entry gets a new home under the new mask.
        for (const uint16_t s : m_elementIndex)
            if (s) IndexPlace(grown, s);
        // The swap happens only after the new table is complete, so a bad_alloc while building it
        // leaves the old index intact.
        m_elementIndex.swap(grown);
    }
    IndexPlace(m_elementIndex, slotPlusOne);
    ++m_elementCellCount;
}

// Removes the entry at [position], moving later entries of its probe run back into the gap.
void TQoVariantMemoryManager::IndexErase(size_t position) {
    const size_t mask = m_elementIndex.size() - 1;
    m_elementIndex[position] = 0;
    --m_elementCellCount;
    // Walks the probe run that follows the gap until an empty place; no entry beyond that empty
    // place can have probed past the gap.
    for (size_t next = (position + 1) & mask; m_elementIndex[next] != 0; next = (next + 1) & mask) {
        const TElementCellEntry& e = m_elementCells[m_elementIndex[next] - 1];
        const size_t home = IndexHome(e.list, e.index, mask);
        // The entry may move to the gap unless its home lies cyclically in (position, next].
        const bool homeBetween =
            position <= next ? (home > position && home <= next) : (home > position || home <= next);
        // Example with 16 places: gap 3, entry at 5 with home 4 stays, since 4 is in (3, 5]; with
        // home 2 it moves to 3 and 5 becomes the gap. Wrapped case: gap 14, entry at 1 with home
        // 15 stays, while home 13 moves.
        if (homeBetween) continue;
        m_elementIndex[position] = m_elementIndex[next];
        m_elementIndex[next] = 0;
        position = next;
    }
}

// An element that already has a cell gets that same cell back; no count changes here.
PQoVariant TQoVariantMemoryManager::ElementCell(TQoPackedList* list, uint32_t index) {
    if (PQoVariant own = FindElementCell(list, index)) return own;
    // Slot numbers are 1-based and kept in 16 bits. A new slot is made only while none is free and
    // fewer than MaxElementCells exist.
    if (m_freeElementSlots.empty() && m_elementCells.size() >= MaxElementCells) return nullptr;
    PQoVariant cell = Alloc();
    if (!cell) return nullptr;
    try {
        if (m_freeElementSlots.empty()) {
            // Both vectors are reserved before anything is added, so a bad_alloc leaves them
            // unchanged. The free-slot list gets room for every slot that exists, which Unregister
            // relies on when it pushes a slot back.
            m_elementCells.reserve(m_elementCells.size() + 1);
            m_freeElementSlots.reserve(m_elementCells.size() + 1);
            m_elementCells.push_back({nullptr, 0, nullptr});
            // The new slot's number is its entry's index plus one.
            m_freeElementSlots.push_back(static_cast<uint16_t>(m_elementCells.size()));
        }
    } catch (const std::bad_alloc&) {
        DisposeItem(cell);
        return nullptr;
    }
    const uint16_t slot = m_freeElementSlots.back();
    m_freeElementSlots.pop_back();
    m_elementCells[slot - 1] = {list, index, cell};
    // refCount 0 is the list's own reference. elementSlot ties the cell to the register, so
    // DropReference returns it at the last outside reference.
    cell->type = list->elementType;
    cell->base = list->packedBase;
    cell->refCount = 0;
    cell->varMark = 0;
    cell->elementSlot = slot;
    // The value field is cleared first so that bytes beyond elementSize stay zero, for example 14
    // of the 24 for an Extended.
    std::memset(cell->bytes, 0, sizeof cell->bytes);
    LoadPacked(list, index, cell);
    try {
        // Growing the index may throw. The entry, the slot and the cell are then undone, leaving
        // the register as it was.
        IndexInsert(slot);
    } catch (const std::bad_alloc&) {
        m_elementCells[slot - 1] = {nullptr, 0, nullptr};
        m_freeElementSlots.push_back(slot);
        DisposeItem(cell);
        return nullptr;
    }
    // A non-zero cellCount is what makes FindElementCell search the register for this list.
    ++list->cellCount;
    return cell;
}

// Takes [cell] out of the register; it stays allocated.
void TQoVariantMemoryManager::Unregister(PQoVariant cell) {
    // Precondition: the cell is registered, so elementSlot is not 0.
    const uint16_t slot = cell->elementSlot;
    TElementCellEntry& e = m_elementCells[slot - 1];
    const size_t pos = IndexPosition(e.list, e.index);
    assert(pos != SIZE_MAX && "an element cell missing from the register");
    IndexErase(pos);
    --e.list->cellCount;
    e = {nullptr, 0, nullptr};
    m_freeElementSlots.push_back(slot); // has room: reserved when the slot was made
    // With elementSlot 0, dropping the last reference no longer sends the cell back to the list.
    cell->elementSlot = 0;
}

void TQoVariantMemoryManager::ReturnElementCell(PQoVariant cell) {
    // The entry is copied because Unregister clears it.
    const TElementCellEntry e = m_elementCells[cell->elementSlot - 1];
    assert(e.cell == cell && cell->base == e.list->packedBase);
    // The cell holds the element's current value, so that value goes back into the list before the
    // cell is released.
    StorePacked(e.list, e.index, cell);
    Unregister(cell);
    DisposeItem(cell); // a scalar: no content to release
}

void TQoVariantMemoryManager::DropElementCells(TQoPackedList* list, uint32_t first) {
    // Scans the whole register and stops early once the list has no cells left. Unregister clears
    // entry i during the scan, and the loop never revisits it.
    for (size_t i = 0; i < m_elementCells.size() && list->cellCount; ++i) {
        const TElementCellEntry e = m_elementCells[i];
        if (e.list != list || e.index < first) continue;
        // Unregister first clears elementSlot. A cell with other references then only loses one
        // count and lives on as an ordinary cell; an unreferenced one returns to the pool.
        Unregister(e.cell);
        DisposeVariant(*this, e.cell); // the list's own reference
    }
}

// The caller takes over the list's reference; refCount is left as it was.
PQoVariant TQoVariantMemoryManager::DetachElementCell(TQoPackedList* list, uint32_t index) {
    PQoVariant cell = FindElementCell(list, index);
    if (cell) Unregister(cell);
    return cell;
}

// ==== life cycle ================================================================================

TQoElementList* AllocElementList(uint32_t count) {
    // A header followed by count element pointers, which are left unset.
    void* p = std::malloc(sizeof(TQoElementList) + sizeof(PQoVariant) * size_t(count));
    if (!p) return nullptr;
    auto* list = static_cast<TQoElementList*>(p);
    list->count = count;
    // ReturnAddress marks a list of cells rather than a packed list.
    list->packedBase = TBaseType::ReturnAddress;
    std::memset(list->reserved, 0, sizeof list->reserved);
    return list;
}

void FreeElementList(TQoElementList* list) { std::free(list); }

// Afterwards the value field is zero, so the cell holds empty content of its current base. type,
// base and refCount are left as they are.
static void ReleaseContent(TQoVariantMemoryManager& pool, PQoVariant cell, bool releaseTarget) {
    switch (cell->base) {
    case TBaseType::Pointer:
        // The pointer owns one count of its target.
        if (releaseTarget && cell->target) DisposeVariant(pool, cell->target);
        break;
    case TBaseType::String:
    case TBaseType::PChar: QoString::Release(cell->str); break;
    case TBaseType::WideString: QoWideString::Release(cell->wstr); break;
    case TBaseType::Record:
    case TBaseType::Array: FreeRecord(pool, cell->list); break;
    case TBaseType::ResourcePointer:
        // Mode 0 releases the resource; a cell with no handler has nothing to release.
        if (cell->res.handler) cell->res.handler(ResourceRelease, cell, nullptr);
        break;
    case TBaseType::Variant: DisposeVariant(pool, cell->inner); break;
    default: break;
    }
    std::memset(cell->bytes, 0, sizeof cell->bytes);
}

PQoVariant CreateNullCell(TQoVariantMemoryManager& pool) {
    PQoVariant cell = pool.Alloc();
    if (!cell) return nullptr;
    cell->type = nullptr;
    cell->base = BaseNull;
    cell->refCount = 0;
    cell->varMark = 0;
    cell->elementSlot = 0;
    std::memset(cell->bytes, 0, sizeof cell->bytes);
    return cell;
}

// Gives a fresh cell of [type] its content; false when memory ran out (the content is then empty).
static bool InitContent(TQoVariantMemoryManager& pool, PQoVariant cell, TQoTypeRec* type) {
    // The content is cleared first so that on failure it is empty (null inner, null list) and the
    // caller can return the bare cell.
    std::memset(cell->bytes, 0, sizeof cell->bytes);
    // Only Variant and Record get content. An Array starts with a null list, meaning no elements.
    if (type->base == TBaseType::Variant) {
        PQoVariant inner = CreateNullCell(pool);
        if (!inner) return false;
        cell->inner = inner;
    } else if (type->base == TBaseType::Record) {
        // Initrecord allocates nothing when it fails, so only the list field needs setting back to
        // null.
        if (!Initrecord(pool, type->fields, cell->list)) {
            cell->list = nullptr;
            return false;
        }
    }
    return true;
}

// Alloc's cell has no fields set, so every header field is filled before InitContent can fail.
PQoVariant CreateVariantSlow(TQoVariantMemoryManager& pool, TQoTypeRec* type) {
    if (!type) return nullptr;
    PQoVariant cell = pool.Alloc();
    if (!cell) return nullptr;
    cell->type = type;
    cell->base = type->base;
    cell->refCount = 0;
    cell->varMark = 0;
    cell->elementSlot = 0;
    if (!InitContent(pool, cell, type)) {
        // DisposeItem is used because the content is empty, even though the type may own content.
        pool.DisposeItem(cell);
        return nullptr;
    }
    return cell;
}

// Precondition: refCount is 0. The content is released first, then the slot.
void DisposeVariantContent(TQoVariantMemoryManager& pool, PQoVariant cell) {
    ReleaseContent(pool, cell, true);
    pool.DisposeItem(cell);
}

bool ChangeVariantType(TQoVariantMemoryManager& pool, PQoVariant cell, TQoTypeRec* type) {
    // A Pointer's target is released too: the pointer held one count of it.
    ReleaseContent(pool, cell, true);
    // refCount, varMark and elementSlot are left alone, so every holder keeps the same cell.
    cell->type = type;
    // A nil type makes the cell a Null cell with no content, and this always succeeds.
    if (!type) {
        cell->base = BaseNull;
        return true;
    }
    cell->base = type->base;
    // On failure the cell keeps the new type with empty content.
    return InitContent(pool, cell, type);
}

bool Initrecord(TQoVariantMemoryManager& pool, const std::vector<TQoTypeRec*>& fields, TQoElementList*& dest) {
    // Fields are created in order. A nil field type makes CreateVariant give nullptr, and then the
    // whole record fails.
    const auto count = static_cast<uint32_t>(fields.size());
    TQoElementList* list = AllocElementList(count);
    if (!list) return false;
    PQoVariant* items = list->Items();
    for (uint32_t i = 0; i < count; ++i) {
        items[i] = CreateVariant(pool, fields[i]);
        if (!items[i]) {
            // Releases only the fields made so far, from the last back to the first.
            for (uint32_t k = i; k-- > 0;) DisposeVariant(pool, items[k]);
            FreeElementList(list);
            return false;
        }
    }
    // dest is written only on success.
    dest = list;
    return true;
}

void FreeRecord(TQoVariantMemoryManager& pool, TQoElementList* list) {
    // A null list stands for a Record or Array with no elements.
    if (!list) return;
    if (list->IsPacked()) {
        TQoPackedList* packed = AsPacked(list);
        // Every element cell is let go; those with outside references live on as ordinary cells.
        pool.DropElementCells(packed, 0);
        // capacity times elementSize is exactly the reservation held: NewPackedList reserves it,
        // and each growth reserves its increase.
        pool.ReleaseBytes(size_t(packed->capacity) * packed->elementSize);
        std::free(packed->data);
        std::free(packed);
        return;
    }
    PQoVariant* items = list->Items();
    // Each element cell drops one reference, so shared elements survive.
    for (uint32_t i = 0; i < list->count; ++i) DisposeVariant(pool, items[i]);
    FreeElementList(list);
}

// ==== packed lists ==============================================================================

// A list header and room for [capacity] values, the first [count] of them zero.
static TQoPackedList* NewPackedList(TQoVariantMemoryManager& pool, TQoTypeRec* elementType, uint32_t count,
                                    uint32_t capacity) {
    // Precondition: the element base has a packed size, and count is at most capacity.
    const uint32_t size = PackedSize(elementType->base);
    assert(size != 0 && count <= capacity);
    const size_t bytes = size_t(capacity) * size;
    // The bytes are reserved before anything is allocated and given back on any failure.
    if (!pool.ReserveBytes(bytes)) return nullptr;
    auto* list = static_cast<TQoPackedList*>(std::malloc(sizeof(TQoPackedList)));
    // calloc zeroes every value. A capacity of 0 still gets room for one value, so a returned list
    // never has null data.
    auto* data = static_cast<unsigned char*>(std::calloc(capacity ? capacity : 1, size));
    if (!list || !data) {
        std::free(list);
        std::free(data);
        pool.ReleaseBytes(bytes);
        return nullptr;
    }
    list->count = count;
    list->packedBase = elementType->base;
    std::memset(list->reserved, 0, sizeof list->reserved);
    list->elementSize = size;
    list->capacity = capacity;
    // A new list has no element cells.
    list->cellCount = 0;
    list->reserved2 = 0;
    list->elementType = elementType;
    list->data = data;
    return list;
}

TQoPackedList* AllocPackedList(TQoVariantMemoryManager& pool, TQoTypeRec* elementType, uint32_t count) {
    // Capacity equals count; the room grows only through ResizePackedList.
    return NewPackedList(pool, elementType, count, count);
}

TQoPackedList* CopyPackedList(TQoVariantMemoryManager& pool, const TQoPackedList* list) {
    // The copy's capacity equals the source's count, whatever the source's capacity.
    TQoPackedList* copy = NewPackedList(pool, list->elementType, list->count, list->count);
    if (!copy) return nullptr;
    std::memcpy(copy->data, list->data, size_t(list->count) * list->elementSize);
    // An element with a cell keeps its current value in that cell rather than in data, so those
    // values overwrite the copied bytes. The copy itself gets no cells.
    pool.ForEachElementCell(list, [&](uint32_t index, PQoVariant cell) { StorePacked(copy, index, cell); });
    return copy;
}

bool ResizePackedList(TQoVariantMemoryManager& pool, TQoPackedList* list, uint32_t count) {
    const uint32_t old = list->count;
    if (count <= old) {
        // Shrinking keeps the capacity and the reserved bytes; the cells of dropped elements are
        // let go.
        pool.DropElementCells(list, count);
        list->count = count; // the values keep their memory; count says what is used
        return true;
    }
    if (count > list->capacity) {
        // Only the growth beyond capacity is reserved. Example: capacity 10, 4-byte values, count
        // 25: 60 bytes are reserved and data is reallocated to 100 bytes.
        const size_t more = size_t(count - list->capacity) * list->elementSize;
        if (!pool.ReserveBytes(more)) return false;
        // If realloc fails it leaves the old data in place, so the list is unchanged.
        void* grown = std::realloc(list->data, size_t(count) * list->elementSize);
        if (!grown) {
            pool.ReleaseBytes(more);
            return false;
        }
        list->data = static_cast<unsigned char*>(grown);
        // Capacity becomes exactly the new count, with no extra room.
        list->capacity = count;
    }
    // Values between the old and new counts may still hold bytes left from a shrink, so they are
    // zeroed. Example: count 10, shrunk to 3, then grown to 8: values 3 to 7 become 0.
    std::memset(list->At(old), 0, size_t(count - old) * list->elementSize);
    list->count = count;
    return true;
}

// Precondition: the cell's list is a packed list.
bool UnpackElements(TQoVariantMemoryManager& pool, PQoVariant cell) {
    TQoPackedList* packed = AsPacked(cell->list);
    const uint32_t count = packed->count;
    TQoElementList* list = AllocElementList(count);
    if (!list) return false;
    PQoVariant* items = list->Items();
    // The first pass builds a cell for each element that has none. A failure here has touched only
    // new cells, so nothing else changes.
    for (uint32_t i = 0; i < count; ++i) {
        if (pool.FindElementCell(packed, i)) {
            items[i] = nullptr; // taken over below, once nothing can fail
            continue;
        }
        items[i] = CreateVariant(pool, packed->elementType);
        if (!items[i]) {
            // The nullptr entries left for elements that have cells are accepted by
            // DisposeVariant.
            for (uint32_t k = 0; k < i; ++k) DisposeVariant(pool, items[k]);
            FreeElementList(list);
            return false;
        }
        LoadPacked(packed, i, items[i]);
    }
    // The second pass cannot fail: detaching moves each existing element cell, with its
    // references, into the new list.
    for (uint32_t i = 0; i < count; ++i)
        if (!items[i]) items[i] = pool.DetachElementCell(packed, i);
    cell->list = list;
    // The packed list now has no registered cells, so FreeRecord only gives back its bytes and
    // frees its memory.
    FreeRecord(pool, packed);
    return true;
}

void FreePQoVariantList(TQoVariantMemoryManager& pool, TCellList& cells) {
    // Cells are released from back to front, then the list is emptied.
    for (size_t i = cells.size(); i-- > 0;) DisposeVariant(pool, cells[i]);
    cells.clear();
}

// ==== readers ===================================================================================

// Follows a Pointer, then a Variant; nullptr for a missing cell or a Null variant.
static PQoVariant ReadableCell(PQoVariant cell) {
    // Each step goes one level only: a Pointer to a Pointer yields the inner Pointer cell, whose
    // base the readers do not convert.
    cell = DerefCell(cell);
    if (cell && cell->base == TBaseType::Variant) cell = cell->inner;
    // A Pointer with a nil target also gives nullptr, through DerefCell.
    if (cell && cell->base == BaseNull) return nullptr;
    return cell;
}

// The integer value of a cell as the int readers see it; ok := false for other types.
static int64_t IntValue(PQoVariant c, bool& ok, bool sixtyFour) {
    // ok is only ever set to false here, never to true.
    switch (c->base) {
    case TBaseType::U8:
    // Unsigned types zero-extend and signed ones sign-extend: U8 200 gives 200, S8 -56 gives -56.
    case TBaseType::Char: return c->u8;
    case TBaseType::S8: return c->s8;
    case TBaseType::U16:
    case TBaseType::WideChar: return c->u16;
    case TBaseType::S16: return c->s16;
    case TBaseType::U32:
    case TBaseType::ProcPtr: return c->u32;
    case TBaseType::S32: return c->s32;
    // Without sixtyFour only the low 32 bits are kept, zero-extended: -1 becomes 4294967295, which
    // GetInt turns back into -1.
    case TBaseType::S64: return sixtyFour ? c->s64 : int64_t(uint32_t(c->s64));
    case TBaseType::String:
        // A one-character text gives its character code as an unsigned byte. Any other length,
        // including empty, fails.
        if (QoString::LengthOf(c->str) == 1) return static_cast<unsigned char>(c->str[0]);
        ok = false;
        return 0;
    case TBaseType::WideString:
        if (QoWideString::LengthOf(c->wstr) == 1) return c->wstr[0];
        ok = false;
        return 0;
    // Reals and every other base fail.
    default: ok = false; return 0;
    }
}

int32_t GetInt(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return 0;
    // The cast goes through uint32_t, so the low 32 bits are kept as a bit pattern: U32 0x80000000
    // reads as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(IntValue(c, ok, false)));
}

uint32_t GetUInt(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return 0;
    // The same low 32 bits, read as unsigned: S32 -1 gives 4294967295.
    return static_cast<uint32_t>(IntValue(c, ok, false));
}

int64_t GetInt64(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return 0;
    // S64 keeps its full value here.
    return IntValue(c, ok, true);
}

Extended GetReal(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return 0;
    // Unlike the int readers, this one does not convert S64, Char, WideChar or texts; they set ok
    // to false.
    switch (c->base) {
    case TBaseType::U8: return c->u8;
    case TBaseType::S8: return c->s8;
    case TBaseType::U16: return c->u16;
    case TBaseType::S16: return c->s16;
    case TBaseType::U32:
    case TBaseType::ProcPtr: return c->u32;
    case TBaseType::S32: return c->s32;
    case TBaseType::Single: return c->single;
    case TBaseType::Double: return c->dbl;
    case TBaseType::Extended: return c->GetExtended();
    default: ok = false; return 0;
    }
}

// A one-byte QoString holding b as it is.
static QoString OneByte(uint8_t b) {
    const char c = static_cast<char>(b);
    return QoString(std::string_view(&c, 1));
}

QoString GetString(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return {};
    switch (c->base) {
    case TBaseType::String:
    // The existing characters are shared rather than copied.
    case TBaseType::PChar: return QoString::Share(c->str);
    case TBaseType::Char: return OneByte(c->u8);
    case TBaseType::WideString: {
        QoWideString w = QoWideString::Share(c->wstr);
        // UTF-16 is converted to UTF-8, so one wide character may become several bytes.
        return QoString(Utf16ToUtf8(w.ToView()));
    }
    case TBaseType::WideChar: {
        const char16_t ch = static_cast<char16_t>(c->u16);
        return QoString(Utf16ToUtf8(std::u16string_view(&ch, 1)));
    }
    default: ok = false; return {};
    }
}

QoWideString GetWideString(PQoVariant cell, bool& ok) {
    PQoVariant c = ReadableCell(cell);
    if (!c) return {};
    switch (c->base) {
    case TBaseType::String:
    case TBaseType::PChar: {
        QoString s = QoString::Share(c->str);
        return QoWideString(Utf8ToUtf16(s.ToView()));
    }
    case TBaseType::Char: {
        const char ch = static_cast<char>(c->u8);
        // The single byte goes through the UTF-8 decoder as it is.
        return QoWideString(Utf8ToUtf16(std::string_view(&ch, 1)));
    }
    case TBaseType::WideString: return QoWideString::Share(c->wstr);
    case TBaseType::WideChar: {
        const char16_t ch = static_cast<char16_t>(c->u16);
        return QoWideString(std::u16string_view(&ch, 1));
    }
    default: ok = false; return {};
    }
}

// ==== typed stack access ========================================================================

static PQoVariant StackCell(const TCellList& stack, int64_t index) {
    // Negative or past-the-end positions give nullptr. A Pointer is followed one level, but a
    // Variant is not, so a Variant cell reads as 0 or empty and is never written.
    if (index < 0 || uint64_t(index) >= stack.size()) return nullptr;
    return DerefCell(stack[size_t(index)]);
}

int32_t LGetInt(const TCellList& stack, int64_t index) {
    PQoVariant c = StackCell(stack, index);
    if (!c) return 0;
    bool ok = true;
    // The same bases IntValue accepts. A text whose length is not one, a real or a Variant gives
    // 0.
    switch (c->base) {
    case TBaseType::U8:
    case TBaseType::Char:
    case TBaseType::S8:
    case TBaseType::U16:
    case TBaseType::WideChar:
    case TBaseType::S16:
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr:
    case TBaseType::S64:
    case TBaseType::String:
    case TBaseType::WideString: {
        const int64_t v = IntValue(c, ok, false);
        // Truncated to 32 bits as in GetInt.
        return ok ? static_cast<int32_t>(static_cast<uint32_t>(v)) : 0;
    }
    default: return 0;
    }
}

// The bits are reinterpreted: -1 gives 4294967295.
uint32_t LGetUInt(const TCellList& stack, int64_t index) { return static_cast<uint32_t>(LGetInt(stack, index)); }

void LSetInt(const TCellList& stack, int64_t index, int32_t value) {
    PQoVariant c = StackCell(stack, index);
    if (!c) return;
    switch (c->base) {
    case TBaseType::U8:
    case TBaseType::S8:
    // Values are cut to the field's width: 300 stored into a U8 gives 44.
    case TBaseType::Char: c->u8 = static_cast<uint8_t>(value); break;
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: c->u16 = static_cast<uint16_t>(value); break;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::ProcPtr: c->s32 = value; break;
    // Sign-extended to 64 bits.
    case TBaseType::S64: c->s64 = value; break;
    // A text becomes one character, the value's low byte.
    case TBaseType::String: SetCellString(c, OneByte(static_cast<uint8_t>(value))); break;
    case TBaseType::WideString: {
        // The low 16 bits become a single UTF-16 unit.
        const char16_t ch = static_cast<char16_t>(value);
        SetCellWideString(c, QoWideString(std::u16string_view(&ch, 1)));
        break;
    }
    default: break;
    }
}

Extended LGetReal(const TCellList& stack, int64_t index) {
    PQoVariant c = StackCell(stack, index);
    if (!c) return 0;
    // Only real bases are read; integer cells give 0, unlike GetReal.
    switch (c->base) {
    case TBaseType::Single: return c->single;
    case TBaseType::Double: return c->dbl;
    case TBaseType::Extended: return c->GetExtended();
    default: return 0;
    }
}

// Rounded to the cell's precision; any other base leaves the cell unchanged.
void StoreReal(PQoVariant c, Extended value) {
    switch (c->base) {
    case TBaseType::Single: c->single = static_cast<float>(value); break;
    case TBaseType::Double: c->dbl = static_cast<double>(value); break;
    case TBaseType::Extended: c->SetExtended(value); break;
    default: break;
    }
}

void LSetReal(const TCellList& stack, int64_t index, Extended value) {
    if (PQoVariant c = StackCell(stack, index)) StoreReal(c, value);
}

QoString LGetStr(const TCellList& stack, int64_t index) {
    PQoVariant c = StackCell(stack, index);
    if (!c) return {};
    bool ok = true;
    // PChar and other bases give an empty text; Char and WideChar become one-character texts.
    switch (c->base) {
    case TBaseType::String:
    case TBaseType::Char:
    case TBaseType::WideString:
    case TBaseType::WideChar: return GetString(c, ok);
    default: return {}; // other types leave the text empty
    }
}

void SetCellString(PQoVariant cell, QoString text) {
    // The old text is released before the new one is taken. text is a by-value parameter whose
    // characters Detach hands to the cell.
    QoString::Release(cell->str);
    cell->str = text.Detach();
}

void SetCellWideString(PQoVariant cell, QoWideString text) {
    // The wide counterpart of SetCellString: the old characters are released, then the parameter's
    // are handed over.
    QoWideString::Release(cell->wstr);
    cell->wstr = text.Detach();
}

void LSetStr(const TCellList& stack, int64_t index, const QoString& text) {
    PQoVariant c = StackCell(stack, index);
    if (!c) return;
    // Only String and WideString cells are written; PChar, Char and other bases are left as they
    // are. The wide case converts from UTF-8.
    if (c->base == TBaseType::String)
        SetCellString(c, text);
    else if (c->base == TBaseType::WideString)
        SetCellWideString(c, QoWideString(Utf8ToUtf16(text.ToView())));
}

} // namespace kelvory::vm
