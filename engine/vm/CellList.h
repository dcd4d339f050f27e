// CellList.h — a growable list of cell pointers: the value stack, the globals, a native's parameters.
// It offers the part of std::vector's interface the executor and the natives use, and keeps its
// element count as a number beside the storage: the loop asks the stack's height on every push,
// pop and frame-cell lookup, and that is then one load instead of a pointer difference of two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace kelvory::vm {

struct TQoVariant;
using PQoVariant = TQoVariant*;

class TCellList {
public:
    using value_type = PQoVariant;
    using size_type = size_t;
    using reference = PQoVariant&;
    using const_reference = const PQoVariant&;
    using iterator = PQoVariant*;
    using const_iterator = const PQoVariant*;

    TCellList() = default;
    TCellList(std::initializer_list<PQoVariant> cells) { Assign(cells.begin(), cells.size()); }
    explicit TCellList(size_t count, PQoVariant value = nullptr) { resize(count, value); }
    TCellList(const TCellList& other) { Assign(other.m_cells, other.m_count); }
    TCellList(TCellList&& other) noexcept
        : m_cells(other.m_cells), m_count(other.m_count), m_capacity(other.m_capacity) {
        other.m_cells = nullptr;
        other.m_count = other.m_capacity = 0;
    }
    TCellList& operator=(const TCellList& other) {
        if (this != &other) {
            m_count = 0;
            Assign(other.m_cells, other.m_count);
        }
        return *this;
    }
    TCellList& operator=(TCellList&& other) noexcept {
        if (this != &other) {
            Free();
            m_cells = other.m_cells;
            m_count = other.m_count;
            m_capacity = other.m_capacity;
            other.m_cells = nullptr;
            other.m_count = other.m_capacity = 0;
        }
        return *this;
    }
    ~TCellList() { Free(); }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    size_t capacity() const { return m_capacity; }
    PQoVariant* data() { return m_cells; }
    const PQoVariant* data() const { return m_cells; }
    PQoVariant& operator[](size_t index) { return m_cells[index]; }
    const PQoVariant& operator[](size_t index) const { return m_cells[index]; }
    PQoVariant& front() { return m_cells[0]; }
    const PQoVariant& front() const { return m_cells[0]; }
    PQoVariant& back() { return m_cells[m_count - 1]; }
    const PQoVariant& back() const { return m_cells[m_count - 1]; }
    iterator begin() { return m_cells; }
    iterator end() { return m_cells + m_count; }
    const_iterator begin() const { return m_cells; }
    const_iterator end() const { return m_cells + m_count; }

    // Throws std::bad_alloc when the list cannot grow, as std::vector does.
    void push_back(PQoVariant cell) {
        if (m_count == m_capacity) [[unlikely]]
            Grow(m_count + 1);
        m_cells[m_count++] = cell;
    }
    void pop_back() { --m_count; }
    void clear() { m_count = 0; }
    void assign(size_t count, PQoVariant value) {
        m_count = 0;
        resize(count, value);
    }
    void reserve(size_t count) {
        if (count > m_capacity) Grow(count);
    }
    void resize(size_t count, PQoVariant value = nullptr) {
        if (count > m_capacity) Grow(count);
        if (count > m_count) std::fill(m_cells + m_count, m_cells + count, value);
        m_count = count;
    }

    friend bool operator==(const TCellList& a, const TCellList& b) {
        return a.m_count == b.m_count && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void Assign(const PQoVariant* cells, size_t count) {
        reserve(count);
        if (count) std::memcpy(m_cells, cells, count * sizeof(PQoVariant));
        m_count = count;
    }
    void Free() {
        if (m_cells) std::allocator<PQoVariant>().deallocate(m_cells, m_capacity + 1);
        m_cells = nullptr;
        m_capacity = 0;
    }

protected:
    // Room for at least [count] cells: twice the present room when that is more. The whole old
    // room moves (the value stack keeps cells above its count) and the new slots are nullptr, as
    // is one slot more behind the room, which stays so: the value stack reads the slot of its
    // next push without looking at the room first.
    [[gnu::noinline]] void Grow(size_t count) {
        const size_t room = std::max<size_t>({count, m_capacity * 2, 16});
        PQoVariant* cells = std::allocator<PQoVariant>().allocate(room + 1);
        if (m_capacity) std::memcpy(cells, m_cells, m_capacity * sizeof(PQoVariant));
        std::fill(cells + m_capacity, cells + room + 1, nullptr);
        Free();
        m_cells = cells;
        m_capacity = room;
    }

    PQoVariant* m_cells = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// The value stack. Temporaries, arguments and return addresses are pushed and popped at the same
// heights over and over, so the stack keeps a released cell in its storage above its count, one
// per height: the slot a pop leaves still holds the popped cell, and the next push at that height
// takes it from there. A push then neither allocates nor looks anywhere else, and the pop of a
// cell that owns nothing only lowers the count.
//
// The slots from the count up to m_keptEnd hold a kept cell or nullptr, the slots beyond it
// nullptr. The executor decides what is kept (a cell that owns nothing and that nothing refers
// to) and gives the kept cells back to its pool. Natives see the stack as a TCellList: they read
// and write the cells below its count and never change the count.
class TValueStack : public TCellList {
public:
    TValueStack() { Grow(16); }
    TValueStack(const TValueStack&) = delete;
    TValueStack& operator=(const TValueStack&) = delete;

    // A list's ways of changing the count would write over kept cells or leave cells that are
    // still in use behind as kept ones: the stack changes it only through the members below.
    void push_back(PQoVariant) = delete;
    void pop_back() = delete;
    void clear() = delete;
    void resize(size_t, PQoVariant = nullptr) = delete;
    void assign(size_t, PQoVariant) = delete;

    // The cell kept at the height of the next push; nullptr when there is none (or no room yet:
    // the slot behind the room is always nullptr).
    PQoVariant Kept() const { return m_cells[m_count]; }
    // Room for the next push (std::bad_alloc when the storage cannot grow).
    void MakeRoom() { reserve(m_count + 1); }
    // Puts [cell] into the slot of the next push, which has room (MakeRoom), in place of the cell
    // kept there: the caller has released that one.
    void Place(PQoVariant cell) {
        m_cells[m_count] = cell;
        if (m_count >= m_keptEnd) m_keptEnd = m_count + 1;
    }
    // Pushes the cell in the slot of the next push: the one kept there or put there by Place.
    void PushKept() { ++m_count; }
    // Takes the top off; its cell stays in its slot, kept for the next push at that height.
    void PopKeeping() { --m_count; }
    // Takes the top off and empties its slot: its cell is released or belongs to someone else.
    void PopEmptying() { m_cells[--m_count] = nullptr; }
    // Lowers the count to [count], emptying the slots above it.
    void DropTo(size_t count) {
        std::fill(m_cells + count, m_cells + m_count, nullptr);
        m_count = count;
    }
    // Hands every kept cell to [release] and empties its slot.
    template<class F>
    void ReleaseKept(F&& release) {
        for (size_t i = m_count; i < m_keptEnd; ++i) {
            if (m_cells[i]) {
                release(m_cells[i]);
                m_cells[i] = nullptr;
            }
        }
        m_keptEnd = m_count;
    }

private:
    size_t m_keptEnd = 0; // no cell is kept in this slot or above
};

} // namespace kelvory::vm
