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
    // Room for at least [count] cells: twice the present room when that is more.
    [[gnu::noinline]] void Grow(size_t count) {
        const size_t room = std::max<size_t>({count, m_capacity * 2, 16});
        PQoVariant* cells = std::allocator<PQoVariant>().allocate(room);
        if (m_count) std::memcpy(cells, m_cells, m_count * sizeof(PQoVariant));
        Free();
        m_cells = cells;
        m_capacity = room;
    }
    void Free() {
        if (m_cells) std::allocator<PQoVariant>().deallocate(m_cells, m_capacity);
        m_cells = nullptr;
        m_capacity = 0;
    }

    PQoVariant* m_cells = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

} // namespace kelvory::vm
