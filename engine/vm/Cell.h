// Cell.h — value cells, their type records and the pooled cell allocator.
// Every value a running script touches is a TQoVariant: a type record, a reference count and a
// 24-byte value field whose content depends on the base type. Cells come from a pool of 50-slot
// blocks; a slot is one word (the block while used, the next free slot while free) followed by
// the cell, so allocation and release are constant time without searching.
//
//   slot (48 bytes):  | word (8) | type (8) | refCount (4) | base (1) | varMark (1) | pad (2) | value (24) |
//
// The var mark that the native call bridge sets on by-reference arguments is kept in its own
// byte, so reference counting never sees it.
#pragma once

#include "common/BaseType.h"
#include "vm/Forward.h"
#include "vm/QoString.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelvory::vm {

// The base code of a Null inner cell of a variant (a cell without a type record).
inline constexpr TBaseType BaseNull = static_cast<TBaseType>(0xFE);

// One type of the loaded program.
struct TQoTypeRec {
    TBaseType base = TBaseType::U8;
    std::vector<TQoTypeRec*> fields; // Record: the flattened field types, in field order
    uint32_t elementType = 0; // Array: the element type number
    std::string exportName; // empty when the type is not exported
    uint32_t nameHash = 0;
};

// Element list of a Record or Array cell: a count followed by the owned element cells, or, for an
// array of a scalar type, a TQoPackedList (packedBase not 0).
struct TQoElementList {
    uint32_t count;
    TBaseType packedBase; // the elements' base in a TQoPackedList; ReturnAddress (0) in a list of cells
    uint8_t reserved[3];
    bool IsPacked() const { return packedBase != TBaseType::ReturnAddress; }
    // The cells follow the header directly; allocated with AllocElementList.
    PQoVariant* Items() {
        assert(!IsPacked() && "a packed list has no element cells");
        return reinterpret_cast<PQoVariant*>(this + 1);
    }
    const PQoVariant* Items() const {
        assert(!IsPacked() && "a packed list has no element cells");
        return reinterpret_cast<const PQoVariant*>(this + 1);
    }
};

// The elements of an array of a scalar type (Boolean, the integer types, Char, WideChar, the
// reals, procedural values) stored as their bare values, side by side: two million Booleans take
// two megabytes instead of two million cells. An element gets a cell of its own only while
// something refers to it (a VAR parameter, a pointer, the general path of an instruction, see
// TQoVariantMemoryManager::ElementCell); while it has one, that cell holds its value, and when the
// last reference goes the value comes back into the list and the cell is released.
struct TQoPackedList : TQoElementList {
    uint32_t elementSize; // bytes of one value (Extended: its 10 bytes)
    uint32_t capacity; // values [data] has room for
    uint32_t cellCount; // elements that have a cell now
    uint32_t reserved2;
    TQoTypeRec* elementType; // the type of every element
    unsigned char* data;
    unsigned char* At(uint32_t index) const { return data + size_t(index) * elementSize; }
};

// The bytes of a packed value of [base]; 0 for a base whose arrays keep a cell per element.
constexpr uint32_t PackedSize(TBaseType base) {
    switch (base) {
    case TBaseType::U8:
    case TBaseType::S8:
    case TBaseType::Char: return 1;
    case TBaseType::U16:
    case TBaseType::S16:
    case TBaseType::WideChar: return 2;
    case TBaseType::U32:
    case TBaseType::S32:
    case TBaseType::Single:
    case TBaseType::ProcPtr: return 4;
    case TBaseType::S64:
    case TBaseType::Double: return 8;
    case TBaseType::Extended: return 10;
    default: return 0;
    }
}
inline TQoPackedList* AsPacked(TQoElementList* list) { return static_cast<TQoPackedList*>(list); }

// Resource handler: mode 0 releases [cell]'s resource; mode 1 copies it into [other] and says
// whether that worked.
using TResourceHandler = bool (*)(int mode, PQoVariant cell, PQoVariant other);
inline constexpr int ResourceRelease = 0;
inline constexpr int ResourceCopy = 1;

struct TResourceValue {
    void* data;
    void* extra;
    TResourceHandler handler;
};
struct TReturnAddress {
    TQoProcRec* proc;
    uint32_t pos;
    uint32_t frameBase;
    // The caller's translated record at [pos], where the return goes on without looking the
    // position up; 0xFFFFFFFF when not known.
    uint32_t record;
};

struct TQoVariant {
    TQoTypeRec* type; // nil only in the Null inner cell of a variant
    uint32_t refCount; // extra owners; 0 means one owner
    TBaseType base; // type->base, or BaseNull
    uint8_t varMark; // set by the native call bridge on by-reference arguments
    uint16_t elementSlot; // an element's cell of a packed array: 1 + its slot in the pool's register; else 0
    union {
        uint8_t u8;
        int8_t s8;
        uint16_t u16;
        int16_t s16;
        uint32_t u32;
        int32_t s32;
        int64_t s64;
        float single;
        double dbl;
        char* str; // String, PChar: QoString characters (null = empty)
        char16_t* wstr; // WideString: QoWideString characters
        TQoElementList* list; // Record, Array (null = no elements)
        PQoVariant target; // Pointer (null = nil); owns one count of the target
        PQoVariant inner; // Variant: the owned inner cell
        TResourceValue res; // ResourcePointer
        TReturnAddress ret; // return address (stack only)
        unsigned char bytes[24];
    };

    // Extended lives in the value field unaligned; it is read and written through a type that
    // allows that, as one load or store of its 10 bytes (a copy of 16 bytes through memory
    // would stall the store's forwarding to the load).
    using TUnalignedExtended [[gnu::aligned(1), gnu::may_alias]] = Extended;
    Extended GetExtended() const { return *reinterpret_cast<const TUnalignedExtended*>(bytes); }
    void SetExtended(Extended v) { *reinterpret_cast<TUnalignedExtended*>(bytes) = v; }
    // Gives the native call bridge the address of the value field (it writes straight into it).
    void* ValuePtr() { return bytes; }
    void SetVarMark() { varMark = 1; }
    void ClearVarMark() { varMark = 0; }
    bool HasVarMark() const { return varMark != 0; }
};
static_assert(sizeof(Extended) <= 24, "Extended must fit the value field");
static_assert(sizeof(TQoVariant) == 40, "a cell is 40 bytes: slot = word + cell = 48");

// ---- cell pool ---------------------------------------------------------------------------------
class TQoVariantMemoryManager {
public:
    static constexpr int SlotsPerBlock = 50;

    TQoVariantMemoryManager() = default;
    TQoVariantMemoryManager(const TQoVariantMemoryManager&) = delete;
    TQoVariantMemoryManager& operator=(const TQoVariantMemoryManager&) = delete;
    ~TQoVariantMemoryManager() { Clear(); }

    // A cell whose fields are not yet set, or nullptr when memory is exhausted.
    PQoVariant Alloc() {
        TBlock* b = m_freeHead;
        if (b && m_failCountdown < 0 && m_used < m_limit) [[likely]] {
            TSlot& slot = b->slots[b->firstFree];
            b->firstFree = static_cast<int>(slot.word.nextFree);
            slot.word.block = b;
            ++b->usedCount;
            ++m_used;
            if (b->firstFree < 0) UnlinkFree(b);
            return &slot.cell;
        }
        return AllocSlow();
    }
    // Returns the cell's slot to its block.
    void DisposeItem(PQoVariant cell) {
        TSlot* slot = reinterpret_cast<TSlot*>(reinterpret_cast<char*>(cell) - offsetof(TSlot, cell));
        TBlock* b = slot->word.block;
        // The common case: the block stays in use and was not full, so no list changes.
        if (b->usedCount > 1 && b->firstFree >= 0) [[likely]] {
            slot->word.nextFree = b->firstFree;
            b->firstFree = static_cast<int>(slot - b->slots);
            --b->usedCount;
            --m_used;
#ifndef NDEBUG
            cell->type = PoisonType();
#endif
            return;
        }
        DisposeItemSlow(cell);
    }
#ifndef NDEBUG
    // The type a released cell gets in debug builds; releasing it again trips an assertion.
    static TQoTypeRec* PoisonType() { return reinterpret_cast<TQoTypeRec*>(uintptr_t(0xDEADBEEFDEADBEE0)); }
#endif
    // Frees every block at once (the cells in them are not finalized).
    void Clear();

    int BlockCount() const; // blocks that hold at least one used cell
    int FreeBlockCount() const; // of those, the ones with a free slot
    size_t UsedCells() const { return m_used; }
    // Test hook: the next [successes] allocations work, the one after fails once.
    void FailAllocAfter(int successes) { m_failCountdown = successes; }
    bool FailureInjected() const { return m_failCountdown >= 0; }
    // Most cells in use at once; beyond it Alloc gives nil (the run records erOutOfMemory).
    void SetCellLimit(size_t cells) { m_limit = cells; }

    // ---- values of packed arrays (TQoPackedList) -----------------------------------------------
    // Bytes for packed values, counted against the cell limit as one cell per slot size and
    // refused by the test hook like a cell; false when they are refused.
    bool ReserveBytes(size_t bytes);
    void ReleaseBytes(size_t bytes) { m_bytes -= bytes; }
    size_t ReservedBytes() const { return m_bytes; }

    // The cell element [index] of [list] has now, or nullptr.
    PQoVariant FindElementCell(const TQoPackedList* list, uint32_t index) const {
        return list->cellCount ? FindElementCellSlow(list, index) : nullptr;
    }
    // The cell of element [index] of [list], made with the element's value when it has none.
    // The list owns the cell: a reference taken to it (refCount) and given back returns the value
    // to the list and the cell to the pool. nullptr when memory ran out or MaxElementCells
    // elements have cells.
    PQoVariant ElementCell(TQoPackedList* list, uint32_t index);
    // [cell], an element's cell, lost its last reference besides its list's (DisposeVariant).
    void ReturnElementCell(PQoVariant cell);
    // The list lets go of the cells of its elements from [first] on (shrinking, release): a cell
    // still referenced lives on as an ordinary cell with its value.
    void DropElementCells(TQoPackedList* list, uint32_t first);
    // Takes the cell of element [index] out of the register: an ordinary cell from now on, owned
    // by whoever owned it for the list (turning a packed list into cells). nullptr when it has none.
    PQoVariant DetachElementCell(TQoPackedList* list, uint32_t index);
    // Calls f(index, cell) for every element of [list] that has a cell.
    template<class F>
    void ForEachElementCell(const TQoPackedList* list, F f) const {
        if (!list->cellCount) return;
        for (const TElementCellEntry& e : m_elementCells)
            if (e.list == list) f(e.index, e.cell);
    }
    static constexpr size_t MaxElementCells = 0xFFFF;

private:
    struct TBlock;
    struct TSlot {
        union {
            intptr_t nextFree;
            TBlock* block;
        } word;
        TQoVariant cell;
    };
    static_assert(sizeof(TSlot) % 16 == 0, "slots stay a multiple of 16 bytes");
    struct TBlock {
        int usedCount;
        int firstFree;
        TBlock* prev;
        TBlock* next;
        TBlock* prevFree;
        TBlock* nextFree;
        TSlot slots[SlotsPerBlock];
    };
    PQoVariant AllocSlow();
    void DisposeItemSlow(PQoVariant cell);
    void UnlinkFree(TBlock* b);
    void LinkFreeFront(TBlock* b);
    void UnlinkAll(TBlock* b);

    // The register of element cells: a slot per cell (list nullptr when free) and an
    // open-addressing index from (list, element) to 1 + slot (0: empty), a power of two long.
    struct TElementCellEntry {
        TQoPackedList* list;
        uint32_t index;
        PQoVariant cell;
    };
    PQoVariant FindElementCellSlow(const TQoPackedList* list, uint32_t index) const;
    static size_t IndexHome(const TQoPackedList* list, uint32_t index, size_t mask);
    size_t IndexPosition(const TQoPackedList* list, uint32_t index) const; // SIZE_MAX: not there
    void IndexPlace(std::vector<uint16_t>& index, uint16_t slotPlusOne) const;
    void IndexInsert(uint16_t slotPlusOne);
    void IndexErase(size_t position);
    void Unregister(PQoVariant cell);
    std::vector<TElementCellEntry> m_elementCells;
    std::vector<uint16_t> m_freeElementSlots;
    std::vector<uint16_t> m_elementIndex;
    size_t m_elementCellCount = 0;
    size_t m_bytes = 0;

    TBlock* m_freeHead = nullptr; // blocks with a free slot
    TBlock* m_allHead = nullptr; // every block
    TBlock* m_spare = nullptr; // one empty block kept to stop malloc/free churn
    size_t m_used = 0;
    size_t m_limit = SIZE_MAX;
    int m_failCountdown = -1;
};

// ---- cell life cycle ---------------------------------------------------------------------------
// CreateVariant for the types whose content is more than zero bytes (Record, Variant).
PQoVariant CreateVariantSlow(TQoVariantMemoryManager& pool, TQoTypeRec* type);

// Makes [cell] a fresh cell of [type] with zero content; for the types whose content is zero
// bytes (not Record, not Variant).
inline void ResetCell(PQoVariant cell, TQoTypeRec* type) {
    cell->type = type;
    // The count, base, var mark and element slot side by side: one word store, the base in it.
    static_assert(offsetof(TQoVariant, refCount) == 8 && offsetof(TQoVariant, base) == 12 &&
                  offsetof(TQoVariant, varMark) == 13 && offsetof(TQoVariant, elementSlot) == 14);
    static_assert(std::endian::native == std::endian::little);
    const uint64_t header = uint64_t(static_cast<uint8_t>(type->base)) << 32;
    std::memcpy(reinterpret_cast<unsigned char*>(cell) + offsetof(TQoVariant, refCount), &header, sizeof header);
    // Three word stores: a memset of the 24 bytes may become a string instruction, slow to start.
    constexpr uint64_t zero = 0;
    std::memcpy(cell->bytes, &zero, 8);
    std::memcpy(cell->bytes + 8, &zero, 8);
    std::memcpy(cell->bytes + 16, &zero, 8);
}

// New cell of [type] with zero content (a Variant gets a Null inner cell, a Record its fields);
// nullptr for a nil type or when memory is exhausted (no partly built cell is left behind).
inline PQoVariant CreateVariant(TQoVariantMemoryManager& pool, TQoTypeRec* type) {
    if (!type) return nullptr;
    if (type->base == TBaseType::Record || type->base == TBaseType::Variant) return CreateVariantSlow(pool, type);
    PQoVariant cell = pool.Alloc();
    if (!cell) return nullptr;
    ResetCell(cell, type);
    return cell;
}
// A Null cell (no type), as the inner cell of a variant; nullptr when memory ran out.
PQoVariant CreateNullCell(TQoVariantMemoryManager& pool);
// Releases a cell whose count is 0 together with its content.
void DisposeVariantContent(TQoVariantMemoryManager& pool, PQoVariant cell);

// Whether cells of this base own something to release (texts, element lists, targets, resources).
constexpr bool OwnsContent(TBaseType base) {
    constexpr uint32_t Owning = 1u << 10 | 1u << 11 | 1u << 12 | 1u << 13 | 1u << 14 | 1u << 15 | 1u << 16 | 1u << 19;
    const unsigned b = static_cast<uint8_t>(base);
    return b < 32 && ((Owning >> b) & 1u) != 0;
}

// Drops one of several references to [cell]; an element's cell left to its packed array alone
// gives its value back to the array.
inline void DropReference(TQoVariantMemoryManager& pool, PQoVariant cell) {
    if (--cell->refCount == 0 && cell->elementSlot != 0) [[unlikely]]
        pool.ReturnElementCell(cell);
}

// Drops one reference; releases the cell and its content at the last one. nullptr is accepted.
inline void DisposeVariant(TQoVariantMemoryManager& pool, PQoVariant cell) {
    if (!cell) return;
    assert(cell->type != TQoVariantMemoryManager::PoisonType() && "cell released twice");
    if (cell->refCount != 0) {
        DropReference(pool, cell);
        return;
    }
    if (!OwnsContent(cell->base)) {
        pool.DisposeItem(cell);
        return;
    }
    // A pointer to a variable that lives on (a VAR argument, a result's target) only gives its
    // count back: the common release of a pointer, kept out of the general release.
    if (cell->base == TBaseType::Pointer && cell->target && cell->target->refCount != 0) {
        DropReference(pool, cell->target);
        pool.DisposeItem(cell);
        return;
    }
    DisposeVariantContent(pool, cell);
}
// Releases the content and gives the cell [type] with fresh content. The reference count is
// kept (other holders may share the cell). False when memory for the new content ran out.
bool ChangeVariantType(TQoVariantMemoryManager& pool, PQoVariant cell, TQoTypeRec* type);
// Builds the element list of a record; false (and nothing allocated) when memory ran out.
bool Initrecord(TQoVariantMemoryManager& pool, const std::vector<TQoTypeRec*>& fields, TQoElementList*& dest);
void FreeRecord(TQoVariantMemoryManager& pool, TQoElementList* list);
void FreePQoVariantList(TQoVariantMemoryManager& pool, TCellList& cells);
TQoElementList* AllocElementList(uint32_t count); // items not set; nullptr when memory ran out
void FreeElementList(TQoElementList* list); // the list only, not its cells

// ---- packed element lists (TQoPackedList) -----------------------------------------------------
// A packed list of [count] zero values of [elementType], whose base must have a PackedSize;
// nullptr when memory ran out.
TQoPackedList* AllocPackedList(TQoVariantMemoryManager& pool, TQoTypeRec* elementType, uint32_t count);
// A copy of [list]'s values (of its elements' cells where they have one); nullptr when memory ran out.
TQoPackedList* CopyPackedList(TQoVariantMemoryManager& pool, const TQoPackedList* list);
// Sets the count: elements beyond it let go of their cells, new ones are zero. False when memory
// ran out (nothing changed).
bool ResizePackedList(TQoVariantMemoryManager& pool, TQoPackedList* list, uint32_t count);
// Gives [cell] (a Record or Array cell with a packed list) a list of cells with the same values,
// the cells its elements have now among them; false when memory ran out (nothing changed).
bool UnpackElements(TQoVariantMemoryManager& pool, PQoVariant cell);
// Copies a packed value of [size] bytes (fixed-size copies for the common sizes).
inline void CopyPackedBytes(void* to, const void* from, uint32_t size) {
    switch (size) {
    case 1: std::memcpy(to, from, 1); break;
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    default: std::memcpy(to, from, size); break;
    }
}
// A packed value into / out of a cell of the list's element base.
inline void LoadPacked(const TQoPackedList* list, uint32_t index, PQoVariant cell) {
    CopyPackedBytes(cell->bytes, list->At(index), list->elementSize);
}
inline void StorePacked(TQoPackedList* list, uint32_t index, const TQoVariant* cell) {
    CopyPackedBytes(list->At(index), cell->bytes, list->elementSize);
}

// Element [index] (below ElementCount) of a record or array as a cell to read and write: the
// element's own cell, or, for an element of a packed array that has no cell now, a copy of its
// value, which Store() puts back. Nothing may keep the cell beyond the reference's life.
class TElementRef {
public:
    TElementRef(const TQoVariantMemoryManager& pool, const TQoVariant* container, uint32_t index) {
        TQoElementList* list = container->list;
        if (!list->IsPacked()) {
            m_cell = list->Items()[index];
            return;
        }
        TQoPackedList* packed = AsPacked(list);
        m_cell = pool.FindElementCell(packed, index);
        if (m_cell) return;
        m_list = packed;
        m_index = index;
        m_copy.type = packed->elementType;
        m_copy.refCount = 0;
        m_copy.base = packed->packedBase;
        m_copy.varMark = 0;
        m_copy.elementSlot = 0;
        std::memset(m_copy.bytes, 0, sizeof m_copy.bytes);
        LoadPacked(packed, index, &m_copy);
        m_cell = &m_copy;
    }
    TElementRef(const TElementRef&) = delete;
    TElementRef& operator=(const TElementRef&) = delete;
    PQoVariant Cell() { return m_cell; }
    void Store() const {
        if (m_list) StorePacked(m_list, m_index, &m_copy);
    }

private:
    PQoVariant m_cell = nullptr;
    TQoPackedList* m_list = nullptr; // a copy's list
    uint32_t m_index = 0;
    TQoVariant m_copy;
};

// The target of a Pointer cell, else the cell itself (one level only; nullptr stays nullptr).
inline PQoVariant DerefCell(PQoVariant cell) {
    return (cell && cell->base == TBaseType::Pointer) ? cell->target : cell;
}
inline uint32_t ElementCount(const TQoVariant* cell) { return cell->list ? cell->list->count : 0; }

// ---- cell readers ------------------------------------------------------------------------------
// Each follows a Pointer and a Variant; a missing cell or a Null variant gives 0 / empty without
// touching [ok]; a type that cannot be converted sets [ok] to false.
int32_t GetInt(PQoVariant cell, bool& ok);
uint32_t GetUInt(PQoVariant cell, bool& ok);
int64_t GetInt64(PQoVariant cell, bool& ok);
Extended GetReal(PQoVariant cell, bool& ok);
QoString GetString(PQoVariant cell, bool& ok);
QoWideString GetWideString(PQoVariant cell, bool& ok);

// ---- typed stack access for native functions ---------------------------------------------------
// [index] is a position in the stack list; out of range gives 0 / empty, setters do nothing.
int32_t LGetInt(const TCellList& stack, int64_t index);
uint32_t LGetUInt(const TCellList& stack, int64_t index);
void LSetInt(const TCellList& stack, int64_t index, int32_t value);
Extended LGetReal(const TCellList& stack, int64_t index);
void LSetReal(const TCellList& stack, int64_t index, Extended value);
QoString LGetStr(const TCellList& stack, int64_t index);
void LSetStr(const TCellList& stack, int64_t index, const QoString& text);

// Sets a cell's text / stores a real at the cell's precision (the cell must have that type).
void SetCellString(PQoVariant cell, QoString text);
void SetCellWideString(PQoVariant cell, QoWideString text);
void StoreReal(PQoVariant cell, Extended value);

} // namespace kelvory::vm
