// CellListTest.cpp — the cell pointer list the value stack, the globals and native parameters use.
#include "vm/CellList.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelvory::vm {
namespace {

// Distinct pointers that are never followed.
PQoVariant Cell(uintptr_t n) { return reinterpret_cast<PQoVariant>(n * 16); }

TEST(CellList, KeepsItsCellsInOrderWhileGrowingPastItsRoom) {
    TCellList list;
    for (uintptr_t n = 1; n <= 1000; ++n) list.push_back(Cell(n));
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_GE(list.capacity(), 1000u);
    for (uintptr_t n = 1; n <= 1000; ++n) ASSERT_EQ(list[n - 1], Cell(n)) << n;
    EXPECT_EQ(list.back(), Cell(1000));
    list.pop_back();
    EXPECT_EQ(list.back(), Cell(999));
    EXPECT_EQ(list.end() - list.begin(), 999);
}

TEST(CellList, ResizeFillsOnlyTheNewPlaces) {
    TCellList list{Cell(1), Cell(2), Cell(3)};
    list.resize(1);
    list.resize(4); // the places given up are filled anew, not given back as they were
    EXPECT_EQ(list, (TCellList{Cell(1), nullptr, nullptr, nullptr}));
    list.resize(6, Cell(9));
    EXPECT_EQ(list, (TCellList{Cell(1), nullptr, nullptr, nullptr, Cell(9), Cell(9)}));
    list.assign(2, Cell(5));
    EXPECT_EQ(list, (TCellList{Cell(5), Cell(5)}));
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(CellList, CopiesAreIndependentAndAMoveEmptiesItsSource) {
    TCellList first{Cell(1), Cell(2)};
    TCellList copy = first;
    copy[0] = Cell(7);
    copy.push_back(Cell(8));
    EXPECT_EQ(first, (TCellList{Cell(1), Cell(2)}));
    EXPECT_EQ(copy, (TCellList{Cell(7), Cell(2), Cell(8)}));

    first = copy; // over a list that already has room
    EXPECT_EQ(first, copy);
    first = first; // onto itself
    EXPECT_EQ(first, copy);

    TCellList moved = std::move(first);
    EXPECT_EQ(moved, copy);
    EXPECT_TRUE(first.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    first.push_back(Cell(3)); // and usable again
    EXPECT_EQ(first, TCellList{Cell(3)});
    moved = std::move(first);
    EXPECT_EQ(moved, TCellList{Cell(3)});
}

} // namespace
} // namespace kelvory::vm
