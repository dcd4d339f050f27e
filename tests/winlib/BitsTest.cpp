// BitsTest.cpp — TBits: growth, range errors, OpenBit.
#include "winlib/Bits.h"
#include "winlib/ClassesErrors.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvory::winlib {
namespace {

// SetBit past the end grows the size to index plus one. Setting bit 3 on an empty set gives size 4
// and setting bit 130 gives 131, and the bits added below the set one read clear.
TEST(Bits, SetBitGrowsAndReadsBack) {
    TBits bits;
    EXPECT_EQ(bits.GetSize(), 0);
    bits.SetBit(3, true);
    EXPECT_EQ(bits.GetSize(), 4);
    EXPECT_TRUE(bits.GetBit(3));
    EXPECT_FALSE(bits.GetBit(0));
    bits.SetBit(3, false);
    EXPECT_FALSE(bits.GetBit(3));
    bits.SetBit(130, true);
    EXPECT_EQ(bits.GetSize(), 131);
    EXPECT_TRUE(bits.GetBit(130));
}

TEST(Bits, ShrinkThenGrowGivesClearBits) {
    TBits bits;
    for (int i = 0; i < 70; ++i) bits.SetBit(i, true);
    // Shrinking to 5 drops bits 5 to 69. Growing back to 70 must then read them as clear, not as
    // the values they held before.
    bits.SetSize(5);
    bits.SetSize(70);
    for (int i = 0; i < 70; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bits.GetBit(i), i < 5);
    }
}

TEST(Bits, OpenBitFindsFirstClearBit) {
    TBits bits;
    EXPECT_EQ(bits.OpenBit(), 0); // empty: Size
    for (int i = 0; i < 64; ++i) bits.SetBit(i, true);
    EXPECT_EQ(bits.OpenBit(), 64); // all set: Size
    // Growing to 100 adds clear bits 64 to 99, so OpenBit returns the first of them, 64, not the
    // new size.
    bits.SetSize(100);
    EXPECT_EQ(bits.OpenBit(), 64);
    bits.SetBit(10, false);
    EXPECT_EQ(bits.OpenBit(), 10);
}

TEST(Bits, BadIndexesAndSizesRaise) {
    TBits bits;
    bits.SetSize(8);
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"read past end", [&] { (void)bits.GetBit(8); }},
        {"read negative", [&] { (void)bits.GetBit(-1); }},
        {"write negative", [&] { bits.SetBit(-1, true); }},
        {"negative size", [&] { bits.SetSize(-1); }},
        {"huge size", [&] { bits.SetSize(int64_t{1} << 40); }},
        {"huge index", [&] { bits.SetBit(int64_t{1} << 40, true); }},
    };
    // Each case must throw EBitsError with this fixed message. A call that returns normally is
    // reported as a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EBitsError& e) {
            EXPECT_STREQ(e.what(), "Bits index out of range");
        }
    }
    // The size is still 8, so none of the failing calls, including the huge SetSize and SetBit,
    // changed the set.
    EXPECT_EQ(bits.GetSize(), 8);
}

} // namespace
} // namespace kelvory::winlib
