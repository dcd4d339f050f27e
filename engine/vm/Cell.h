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

// Element list of a Record or Array cell: a count followed by the owned element cells.
struct TQoElementList {
    uint32_t count;
    uint32_t reserved;
    // The cells follow the header directly; allocated with AllocElementList.
    PQoVariant* Items() { return reinterpret_cast<PQoVariant*>(this + 1); }
    const PQoVariant* Items() const { return reinterpret_cast<const PQoVariant*>(this + 1); }
};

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
};

struct TQoVariant {
    TQoTypeRec* type; // nil only in the Null inner cell of a variant
    uint32_t refCount; // extra owners; 0 means one owner
    TBaseType base; // type->base, or BaseNull
    uint8_t varMark; // set by the native call bridge on by-reference arguments
    uint16_t reserved;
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

    // Extended lives in the value field unaligned; it is read and written by copying.
    Extended GetExtended() const {
        Extended v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    void SetExtended(Extended v) { std::memcpy(bytes, &v, sizeof v); }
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
    // Most cells in use at once; beyond it Alloc gives nil (the run records erOutOfMemory).
    void SetCellLimit(size_t cells) { m_limit = cells; }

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
    cell->base = type->base;
    cell->refCount = 0;
    cell->varMark = 0;
    cell->reserved = 0;
    std::memset(cell->bytes, 0, sizeof cell->bytes);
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

// Drops one reference; releases the cell and its content at the last one. nullptr is accepted.
inline void DisposeVariant(TQoVariantMemoryManager& pool, PQoVariant cell) {
    if (!cell) return;
    assert(cell->type != TQoVariantMemoryManager::PoisonType() && "cell released twice");
    if (cell->refCount != 0) {
        --cell->refCount;
        return;
    }
    if (!OwnsContent(cell->base)) {
        pool.DisposeItem(cell);
        return;
    }
    // A pointer to a variable that lives on (a VAR argument, a result's target) only gives its
    // count back: the common release of a pointer, kept out of the general release.
    if (cell->base == TBaseType::Pointer && cell->target && cell->target->refCount != 0) {
        --cell->target->refCount;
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
