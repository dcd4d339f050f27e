// StackOps_p.h — the value stack's pushes and pops that the run loop makes on almost every
// instruction, inline for it and for the code that gives the scalar path's frames their cells.
#pragma once

#include "vm/ClassRuntime.h"
#include "vm/Errors.h"
#include "vm/Exec.h"

#include <cassert>
#include <cstddef>
#include <cstring>

namespace kelvory::vm {

// Pushes [cell], which NewStackCell gave: it is in the slot of the push already. At the stack's
// limit the cell is released and the push fails.
[[gnu::always_inline]] inline bool detail::TExecCore::PushCell(PQoVariant cell) {
    assert(m_stack.Kept() == cell && "a cell made elsewhere is pushed with PushOther");
    if (m_stack.size() >= m_stackLimit) [[unlikely]] {
        m_stack.Place(nullptr);
        DisposeVariant(m_pool, cell);
        Self().CMD_Err(erOutOfStackRange);
        return false;
    }
    m_stack.PushKept();
    return true;
}

// A zeroed cell of [type] for the top of the stack, in the slot of the next push: the cell kept
// there when there is one, else a new one; nullptr when memory ran out. The caller pushes it
// (PushCell, or PushKept after its own checks) before anything else is pushed; until then it
// stays the cell kept at that height, which it may be only while it owns nothing.
// [contentFree]: the caller knows [type] is neither a Record nor a Variant, whose new cells have
// content.
[[gnu::always_inline]] inline PQoVariant detail::TExecCore::NewStackCell(TQoTypeRec* type, bool contentFree) {
    const PQoVariant cell = m_stack.Kept();
    if (cell && (contentFree || (type->base != TBaseType::Record && type->base != TBaseType::Variant))) [[likely]] {
        ResetCell(cell, type);
        return cell;
    }
    return PlaceNewStackCell(type);
}

// Takes the top cell off the stack: kept in its slot for the next push at that height when it
// owns nothing and has no other holder (a pointer gives its target's count back first), else
// released as any value, once its slot is empty.
[[gnu::always_inline]] inline void detail::TExecCore::PopStackCell() {
    const PQoVariant cell = m_stack.back();
    // An element's cell of a packed array belongs to the array's register: never kept here.
    if (cell->refCount == 0 && cell->elementSlot == 0) [[likely]] {
        if (cell->base == TBaseType::Pointer && (!cell->target || cell->target->refCount != 0)) {
            if (cell->target) DropReference(m_pool, cell->target);
            cell->base = TBaseType::ReturnAddress; // owns nothing any more
            m_stack.PopKeeping();
            return;
        }
        if (!OwnsContent(cell->base)) {
            m_stack.PopKeeping();
            return;
        }
        // A text lets go of its characters and a host object's reference (which frees nothing)
        // of the object; the cell itself stays for the next push, as an empty one would.
        if (cell->base == TBaseType::String || cell->base == TBaseType::PChar) {
            QoString::Release(cell->str);
            cell->base = TBaseType::ReturnAddress;
            m_stack.PopKeeping();
            return;
        }
        if (cell->base == TBaseType::ResourcePointer &&
            (!cell->res.handler || cell->res.handler == DummyResourceFree)) {
            cell->base = TBaseType::ReturnAddress;
            m_stack.PopKeeping();
            return;
        }
    }
    m_stack.PopEmptying();
    DisposeVariant(m_pool, cell);
}

[[gnu::always_inline]] inline void detail::TExecCore::CutStack(size_t count) {
    while (m_stack.size() > count) PopStackCell();
}

// Pushes the return address to [pos] (record [record]) of [proc] with its frame base: the cell
// kept at its height when there is one.
[[gnu::always_inline]] inline bool detail::TExecCore::PushReturnAddress(TQoProcRec* proc, uint32_t pos,
                                                                        uint32_t frameBase, uint32_t record) {
    PQoVariant ret = m_stack.Kept();
    if (!ret) [[unlikely]] {
        m_stack.MakeRoom();
        if (!(ret = m_pool.Alloc())) {
            Self().CMD_Err(erOutOfMemory);
            return false;
        }
        m_stack.Place(ret);
    }
    ret->type = &m_returnAddressType;
    ret->refCount = 0;
    ret->base = TBaseType::ReturnAddress;
    ret->varMark = 0;
    ret->elementSlot = 0;
    // The fields below cover the value but for its padding, zeroed on its own.
    constexpr size_t used = offsetof(TReturnAddress, record) + sizeof(uint32_t);
    std::memset(ret->bytes + used, 0, sizeof ret->bytes - used);
    ret->ret.proc = proc;
    ret->ret.pos = pos;
    ret->ret.frameBase = frameBase;
    ret->ret.record = record;
    if (m_stack.size() >= m_stackLimit) [[unlikely]] { // the cell stays kept: it owns nothing
        Self().CMD_Err(erOutOfStackRange);
        return false;
    }
    m_stack.PushKept();
    return true;
}

} // namespace kelvory::vm
