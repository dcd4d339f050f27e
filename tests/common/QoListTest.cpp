// QoListTest.cpp — growth and rebuild rule of TQoList, and TQoStringList.
#include "common/QoList.h"

#include <gtest/gtest.h>

#include <vector>

using kelvory::TQoList;
using kelvory::TQoStringList;

namespace {
// Items are addresses in this static array, so each pointer is distinct and stays valid through
// every test.
int g_items[300];
void* Item(int i) { return &g_items[i]; }
} // namespace

// Capacity starts at 16 and grows by 32 whenever an add finds the list full: 16, 48, 80, 112, 144.
// Every add is one change. The rebuild at 129 changes resets the counter to 0, so 130 adds leave
// it at 1.
TEST(QoList, GrowsBy32AndRebuildsEvery129Changes) {
    TQoList list;
    EXPECT_EQ(list.Capacity(), 16u);
    EXPECT_EQ(list.Count(), 0u);
    struct Row {
        int adds;
        uint32_t capacity;
        uint32_t changes;
    };
    // Capacity after the given total number of adds since creation.
    const Row rows[] = {
        {16, 16, 16},    {17, 48, 17},    {48, 48, 48},  {49, 80, 49}, {112, 112, 112},
        {113, 144, 113}, {128, 144, 128}, {129, 160, 0}, // the 129th change rebuilds: smallest multiple of 32 >= 129
        {130, 160, 1},
    };
    int added = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.adds);
        while (added < row.adds) list.Add(Item(added++));
        EXPECT_EQ(list.Count(), uint32_t(row.adds));
        EXPECT_EQ(list.Capacity(), row.capacity);
        EXPECT_EQ(list.ChangeCounter(), row.changes);
    }
    for (int i = 0; i < added; ++i) EXPECT_EQ(list.GetItem(uint32_t(i)), Item(i));
}

// Deletes count as changes too. 100 adds plus 29 deletes make the 129th change, and the rebuild
// fits the 71 items in 96 = 3 x 32, below the 112 before, while the remaining order is kept.
TEST(QoList, RebuildAfterDeletionsShrinksStorage) {
    TQoList list;
    for (int i = 0; i < 100; ++i) list.Add(Item(i)); // capacity 112, 100 changes
    ASSERT_EQ(list.Capacity(), 112u);
    for (int i = 0; i < 29; ++i) list.Delete(0); // the 129th change: 71 items -> capacity 96
    EXPECT_EQ(list.Count(), 71u);
    EXPECT_EQ(list.Capacity(), 96u);
    EXPECT_EQ(list.ChangeCounter(), 0u);
    EXPECT_EQ(list.GetItem(0), Item(29));
    EXPECT_EQ(list.GetItem(70), Item(99));
}

// The smallest multiple of 32 that holds one item is 32, but the rebuild keeps at least 64.
TEST(QoList, RebuildNeverGoesBelow64) {
    TQoList list;
    for (int i = 0; i < 65; ++i) list.Add(Item(i));
    for (int i = 0; i < 64; ++i) list.Delete(0); // the 129th change with one item left
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Capacity(), 64u);
}

// Out-of-range GetItem gives nullptr, and SetItem and Delete do nothing, not even count a change.
// The index is unsigned, so -1 wraps to the largest value and meets the same bound. A valid
// SetItem is not counted either: the counter moves from 2 to 3 only with the Delete.
TEST(QoList, OutOfRangeIndicesChangeNothing) {
    TQoList list;
    list.Delete(0); // empty list: nothing, not even the change counter
    EXPECT_EQ(list.ChangeCounter(), 0u);
    list.Add(Item(0));
    list.Add(Item(1));
    const uint32_t minusOne = static_cast<uint32_t>(-1);
    for (const uint32_t index : {2u, minusOne}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(list.GetItem(index), nullptr);
        list.SetItem(index, Item(5));
        list.Delete(index);
        EXPECT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.ChangeCounter(), 2u);
    }
    list.SetItem(1, Item(7));
    EXPECT_EQ(list.GetItem(1), Item(7));
    list.Delete(0);
    EXPECT_EQ(list.GetItem(0), Item(7));
    EXPECT_EQ(list.ChangeCounter(), 3u);
}

// Clear gives capacity 64 and counter 0 whatever the list held, so a cleared list has more room
// than a new one of 16.
TEST(QoList, ClearSetsCapacity64) {
    for (const int count : {0, 5, 200}) {
        SCOPED_TRACE(count);
        TQoList list;
        for (int i = 0; i < count; ++i) list.Add(Item(i));
        list.Clear();
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(list.Capacity(), 64u);
        EXPECT_EQ(list.ChangeCounter(), 0u);
    }
}

// Reads out of range give an empty string, and out-of-range writes and deletes are ignored.
TEST(QoStringList, OwnsItsStrings) {
    TQoStringList list;
    list.Add("alpha");
    list.Add("beta");
    list.Add("gamma");
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.GetItem(1), "beta");
    EXPECT_EQ(list.GetItem(3), "");
    EXPECT_EQ(list.GetItem(static_cast<uint32_t>(-1)), "");
    list.SetItem(1, "BETA");
    list.SetItem(9, "ignored");
    EXPECT_EQ(list.GetItem(1), "BETA");
    list.Delete(0);
    list.Delete(7);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.GetItem(0), "BETA");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    list.Add("again");
    EXPECT_EQ(list.GetItem(0), "again");
}
