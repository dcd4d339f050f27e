// CellTest.cpp — the cell pool, cell life cycle, readers, typed stack access and array length.
#include "CellFixture.h"

#include <algorithm>

namespace kelvory::vm {
namespace {

using namespace test;

TEST(CellPool, FiftyCellsFillABlockAndReleasedSlotsAreTakenFirst) {
    TQoVariantMemoryManager pool;
    std::vector<PQoVariant> cells;
    for (int i = 0; i < 50; ++i) cells.push_back(pool.Alloc());
    EXPECT_EQ(pool.BlockCount(), 1);
    EXPECT_EQ(pool.FreeBlockCount(), 0);
    // Slots of a fresh block go from 49 down to 0: each cell lies below the one before.
    EXPECT_LT(cells[1], cells[0]);
    PQoVariant fiftyFirst = pool.Alloc();
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_EQ(pool.FreeBlockCount(), 1);
    PQoVariant released = cells[17];
    pool.DisposeItem(released);
    EXPECT_EQ(pool.FreeBlockCount(), 2); // the first block is back at the front of the free list
    EXPECT_EQ(pool.Alloc(), released);
    pool.DisposeItem(fiftyFirst);
    EXPECT_EQ(pool.BlockCount(), 1); // its last cell gone, the second block is freed
    for (PQoVariant c : cells) pool.DisposeItem(c);
    EXPECT_EQ(pool.BlockCount(), 0);
    EXPECT_EQ(pool.UsedCells(), 0u);
}

// A block that empties in any order is kept as the spare and taken back as it is: its free
// chain must hold each of its 50 slots once, so that filling it again gives 50 different cells.
TEST(CellPool, AnEmptiedBlockTakenBackGivesEachSlotOnce) {
    TQoVariantMemoryManager pool;
    std::vector<PQoVariant> first;
    for (int i = 0; i < 50; ++i) first.push_back(pool.Alloc());
    for (int round = 0; round < 3; ++round) {
        std::vector<PQoVariant> second;
        for (int i = 0; i < 50; ++i) second.push_back(pool.Alloc());
        EXPECT_EQ(pool.BlockCount(), 2);
        std::vector<PQoVariant> sorted = second;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "round " << round;
        for (PQoVariant c : first) EXPECT_EQ(std::count(second.begin(), second.end(), c), 0);
        // Released out of order: even slots first, then odd ones from the top.
        for (int i = 0; i < 50; i += 2) pool.DisposeItem(second[size_t(i)]);
        for (int i = 49; i > 0; i -= 2) pool.DisposeItem(second[size_t(i)]);
        EXPECT_EQ(pool.BlockCount(), 1);
    }
    for (PQoVariant c : first) pool.DisposeItem(c);
    EXPECT_EQ(pool.UsedCells(), 0u);
}

TEST(CellPool, AllocationFailureGivesNil) {
    TQoVariantMemoryManager pool;
    pool.FailAllocAfter(0);
    EXPECT_EQ(pool.Alloc(), nullptr);
    PQoVariant c = pool.Alloc(); // the hook fails once
    ASSERT_NE(c, nullptr);
    pool.DisposeItem(c);
}

TEST(CellPool, CellLimitRefusesFurtherCells) {
    TQoVariantMemoryManager pool;
    pool.SetCellLimit(2);
    PQoVariant a = pool.Alloc(), b = pool.Alloc();
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.DisposeItem(a);
    PQoVariant c = pool.Alloc();
    EXPECT_NE(c, nullptr);
    pool.DisposeItem(b);
    pool.DisposeItem(c);
}

TEST_F(CellFixture, RecordWhoseSecondFieldCannotBeMadeLeavesNothing) {
    ImageBuilder b;
    const uint32_t s32 = b.Type(TBaseType::S32);
    const uint32_t rec = b.RecordType({s32, s32, s32});
    TQuorExec e;
    ASSERT_TRUE(e.LoadData(b.Build(NoProcedure)));
    e.Pool().FailAllocAfter(2); // the record cell and its first field
    EXPECT_EQ(e.NewCell(rec), nullptr);
    EXPECT_EQ(e.Pool().UsedCells(), 0u);
}

TEST_F(CellFixture, VariantWhoseInnerCellCannotBeMadeIsNil) {
    exec.Pool().FailAllocAfter(1);
    const size_t before = exec.Pool().UsedCells();
    EXPECT_EQ(exec.NewCell(tVariant), nullptr);
    EXPECT_EQ(exec.Pool().UsedCells(), before);
}

TEST_F(CellFixture, NewCellsAreZeroAndVariantsNull) {
    PQoVariant v = Make(I(tVariant, 0));
    EXPECT_EQ(v->refCount, 0u);
    ASSERT_NE(v->inner, nullptr);
    EXPECT_EQ(v->inner->type, nullptr);
    EXPECT_EQ(Show(Make(I(tRecord, 0))), "[0,'']");
    EXPECT_EQ(Show(Make(I(tArrayS32, 0))), "[]");
}

TEST_F(CellFixture, ReferenceCountsAndTheVarMark) {
    PQoVariant c = exec.NewCell(tString);
    SetCellString(c, QoString("x"));
    c->refCount = 2;
    c->SetVarMark(); // a native call in progress does not disturb counting
    DisposeVariant(exec.Pool(), c);
    EXPECT_EQ(c->refCount, 1u);
    DisposeVariant(exec.Pool(), c);
    EXPECT_EQ(c->refCount, 0u);
    c->ClearVarMark();
    const size_t before = exec.Pool().UsedCells();
    DisposeVariant(exec.Pool(), c);
    EXPECT_EQ(exec.Pool().UsedCells(), before - 1);
}

TEST_F(CellFixture, ChangingTheTypeOfAPointerReleasesItsTarget) {
    PQoVariant target = Make(I(tS32, 4));
    PQoVariant p = Make(I(tPointer, 0));
    p->target = target;
    target->refCount = 1;
    ASSERT_TRUE(ChangeVariantType(exec.Pool(), p, exec.GetTypeNo(tS32)));
    EXPECT_EQ(target->refCount, 0u);
    // A shared record keeps its count when its type changes.
    PQoVariant r = Make(I(tRecord, 0));
    r->refCount = 1;
    ASSERT_TRUE(ChangeVariantType(exec.Pool(), r, exec.GetTypeNo(tRecord)));
    EXPECT_EQ(r->refCount, 1u);
    r->refCount = 0;
}

struct ReadCase {
    const char* name;
    Val cell;
    bool inVariant;
    int reader; // 0 GetInt, 1 GetUInt, 2 GetInt64, 3 GetReal, 4 GetString, 5 GetWideString
    bool ok;
    const char* value;
};

const ReadCase ReadCases[] = {
    {"GetInt of S8 sign-extends", I(tS8, -3), false, 0, true, "-3"},
    {"GetUInt of S8", I(tS8, -1), false, 1, true, "4294967295"},
    {"GetInt of S64 gives the low 32 bits", I(tS64, 0x100000007LL), false, 0, true, "7"},
    {"GetInt of one-character String", S("7"), false, 0, true, "55"},
    {"GetInt of two characters refuses", S("77"), false, 0, false, "0"},
    {"GetInt of a real refuses", R(tDouble, 1), false, 0, false, "0"},
    {"GetInt of WideChar", I(tWideChar, 0x1234), false, 0, true, "4660"},
    {"GetInt64 of U32 zero-extends", I(tU32, 0xFFFFFFFF), false, 2, true, "4294967295"},
    {"GetInt64 of S16 sign-extends", I(tS16, -2), false, 2, true, "-2"},
    {"GetReal of S64 refuses", I(tS64, 1), false, 3, false, "0"},
    {"GetReal of ProcPtr is unsigned", I(tProcPtr, 0xFFFFFFFF), false, 3, true, "4294967295"},
    {"GetReal of Char refuses", I(tChar, 'a'), false, 3, false, "0"},
    {"GetString of WideChar encodes UTF-8", I(tWideChar, 0xE9), false, 4, true, "\xC3\xA9"},
    {"GetString of S32 refuses", I(tS32, 1), false, 4, false, ""},
    {"GetWideString of a stray byte", S("a\xE9"), false, 5, true, "a\xC3\xA9"},
    {"through a variant", I(tS32, 5), true, 3, true, "5"},
    {"Null variant gives 0 and leaves ok", Null(), true, 0, true, "0"},
};

class Readers : public CellFixture, public testing::WithParamInterface<ReadCase> {};

TEST_P(Readers, ConvertOrRefuse) {
    const ReadCase& c = GetParam();
    PQoVariant cell = c.inVariant ? MakeVariant(c.cell) : Make(c.cell);
    bool ok = true;
    std::string value;
    switch (c.reader) {
    case 0: value = std::to_string(GetInt(cell, ok)); break;
    case 1: value = std::to_string(GetUInt(cell, ok)); break;
    case 2: value = std::to_string(GetInt64(cell, ok)); break;
    case 3: value = Real(GetReal(cell, ok)); break;
    case 4: value = std::string(GetString(cell, ok).ToView()); break;
    default: value = Utf16ToUtf8(GetWideString(cell, ok).ToView()); break;
    }
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cells, Readers, testing::ValuesIn(ReadCases), [](const testing::TestParamInfo<ReadCase>& p) {
    std::string n;
    for (const char* c = p.param.name; *c; ++c) n += test::IsAsciiAlnum(*c) ? *c : '_';
    return n;
});

TEST_F(CellFixture, TypedStackAccess) {
    TCellList stack = {Make(I(tWideChar, 0)), Make(I(tChar, 0)), Make(S("")), Make(I(tS64, 0)), Make(R(tSingle, 0))};
    for (int i = 0; i < 4; ++i) LSetInt(stack, i, 0x1234);
    EXPECT_EQ(Show(stack[0]), "#4660");
    EXPECT_EQ(Show(stack[1]), "#52");
    EXPECT_EQ(Show(stack[2]), "'4'"); // the character with code 0x34
    EXPECT_EQ(Show(stack[3]), "4660");
    LSetInt(stack, 3, -1);
    EXPECT_EQ(Show(stack[3]), "-1"); // sign-extended
    EXPECT_EQ(LGetInt(stack, 2), 0x34);
    LSetStr(stack, 2, QoString("77"));
    EXPECT_EQ(LGetInt(stack, 2), 0);
    LSetReal(stack, 4, 0.5L);
    EXPECT_EQ(LGetReal(stack, 4), 0.5L);
    EXPECT_EQ(LGetReal(stack, 3), 0); // not a real
    // Out of range: nothing read, nothing written.
    EXPECT_EQ(LGetInt(stack, 5), 0);
    EXPECT_EQ(LGetInt(stack, -1), 0);
    LSetInt(stack, 99, 1);
    EXPECT_TRUE(LGetStr(stack, 99).IsEmpty());
    // Through a pointer cell.
    PQoVariant p = Make(I(tPointer, 0));
    p->target = stack[3];
    ++stack[3]->refCount;
    TCellList viaPointer = {p};
    LSetInt(viaPointer, 0, 9);
    EXPECT_EQ(stack[3]->s64, 9);
}

TEST_F(CellFixture, ArrayLengthChangesInTheDocumentedOrder) {
    PQoVariant a = Make(I(tArrayS32, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 3));
    PQoVariant first = a->list->Items()[0];
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 1));
    EXPECT_EQ(GetQuorArrayLength(exec, a), 1u);
    EXPECT_EQ(a->list->Items()[0], first);
    // Growing keeps element 0 and makes 3, 2 and 1 in that order: with the pool's slots handed
    // out downwards, each later cell lies below the one before.
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 4));
    EXPECT_EQ(a->list->Items()[0], first);
    EXPECT_LT(a->list->Items()[2], a->list->Items()[3]);
    EXPECT_LT(a->list->Items()[1], a->list->Items()[2]);
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 0));
    EXPECT_EQ(a->list, nullptr);
    EXPECT_FALSE(SetQuorArrayLength(exec, a, -1));
    EXPECT_FALSE(SetQuorArrayLength(exec, a, int64_t(MaxArrayLength) + 1));
    EXPECT_FALSE(SetQuorArrayLength(exec, Make(S("x")), 1));
    EXPECT_FALSE(SetQuorArrayLength(exec, MakeVariant(Null()), 1));
}

TEST_F(CellFixture, ArrayThatCannotGrowIsEmptied) {
    PQoVariant a = Make(I(tArrayS32, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 2));
    exec.Pool().FailAllocAfter(1);
    EXPECT_FALSE(SetQuorArrayLength(exec, a, 5));
    EXPECT_EQ(GetQuorArrayLength(exec, a), 0u);
}

TEST(Text, Utf8DecodingTakesStrayBytesAsTheirCode) {
    EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9"), u"a\u00E9");
    EXPECT_EQ(Utf8ToUtf16("\xE9"), u"\u00E9");
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80"), u"\u00C0\u0080"); // an overlong form is two stray bytes
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
}

} // namespace
} // namespace kelvory::vm
