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
    // An array of strings keeps a cell per element.
    PQoVariant a = Make(I(tArrayString, 0));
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
    // A cell of a new element, and the values of a packed array, that cannot be had.
    for (const auto& [type, successes] : {std::pair{tArrayString, 1}, std::pair{tArrayS32, 0}}) {
        PQoVariant a = Make(I(type, 0));
        ASSERT_TRUE(SetQuorArrayLength(exec, a, 2));
        exec.Pool().FailAllocAfter(successes);
        EXPECT_FALSE(SetQuorArrayLength(exec, a, 5));
        EXPECT_EQ(GetQuorArrayLength(exec, a), 0u);
        exec.Pool().FailAllocAfter(-1);
    }
}

// Scalar elements are kept packed: no cell per element, values kept and new ones zero as the
// length changes; the values count against the cell limit.
TEST_F(CellFixture, PackedArrayKeepsValuesAsItsLengthChanges) {
    const size_t cells = exec.Pool().UsedCells();
    PQoVariant a = Make(I(tArrayS32, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 1000));
    ASSERT_TRUE(a->list->IsPacked());
    EXPECT_EQ(exec.Pool().UsedCells(), cells + 1); // the array cell only
    for (uint32_t i = 0; i < 4; ++i) {
        TElementRef e(exec.Pool(), a, i);
        e.Cell()->s32 = int32_t(i) - 2;
        e.Store();
    }
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 3));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 5)); // within the kept memory: the new ones are zero
    EXPECT_EQ(Show(a), "[-2,-1,0,0,0]");
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 5000)); // beyond it
    EXPECT_EQ(Show(a).substr(0, 20), "[-2,-1,0,0,0,0,0,0,0");
    PQoVariant x = Make(I(tArrayExtended, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, x, 2));
    {
        TElementRef e(exec.Pool(), x, 1);
        StoreReal(e.Cell(), -1.25L);
        e.Store();
    }
    EXPECT_EQ(Show(x), "[0,-1.25]");
    exec.Pool().SetCellLimit(exec.Pool().UsedCells() + 100);
    EXPECT_FALSE(SetQuorArrayLength(exec, Make(I(tArrayU8, 0)), 100000)); // 100000 bytes: about 2000 cells
}

// An element referred to gets a cell, which holds its value while referred to and gives it back
// with the last reference; a cell still referred to when the array lets go lives on.
TEST_F(CellFixture, ElementCellsComeAndGo) {
    PQoVariant a = Make(I(tArrayU8, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 10));
    TQoPackedList* list = AsPacked(a->list);
    const size_t before = exec.Pool().UsedCells();
    PQoVariant e = exec.Pool().ElementCell(list, 7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(exec.Pool().ElementCell(list, 7), e); // one cell per element
    EXPECT_EQ(exec.Pool().FindElementCell(list, 6), nullptr);
    ++e->refCount; // a reference
    e->u8 = 1;
    EXPECT_EQ(Show(a), "[0,0,0,0,0,0,0,1,0,0]"); // the cell holds the value
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 20)); // the cell stays the element's
    EXPECT_EQ(exec.Pool().FindElementCell(AsPacked(a->list), 7), e);
    DisposeVariant(exec.Pool(), e); // the last reference: the value goes back, the cell goes
    EXPECT_EQ(exec.Pool().UsedCells(), before);
    EXPECT_EQ(Show(a).substr(0, 20), "[0,0,0,0,0,0,0,1,0,0");
    // Copies take the values of cells too.
    e = exec.Pool().ElementCell(AsPacked(a->list), 2);
    e->u8 = 5;
    PQoVariant copy = Make(I(tArrayU8, 0));
    ASSERT_TRUE(exec.SetVariantValue(copy, a));
    EXPECT_EQ(Show(copy).substr(0, 20), "[0,0,5,0,0,0,0,1,0,0");
    // Shrinking past a referred element: the cell lives on with its value, no longer the array's.
    ++e->refCount;
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 2));
    EXPECT_EQ(e->elementSlot, 0);
    EXPECT_EQ(e->u8, 5);
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 3));
    EXPECT_EQ(Show(a), "[0,0,0]");
    const size_t held = exec.Pool().UsedCells();
    DisposeVariant(exec.Pool(), e);
    EXPECT_EQ(exec.Pool().UsedCells(), held - 1);
}

// Turning a packed list into cells keeps the values, and the cells elements have are taken over.
TEST_F(CellFixture, UnpackedElementsKeepTheirValuesAndCells) {
    PQoVariant a = Make(I(tArrayS32, 0));
    ASSERT_TRUE(SetQuorArrayLength(exec, a, 3));
    PQoVariant e = exec.Pool().ElementCell(AsPacked(a->list), 1);
    e->s32 = 42;
    ++e->refCount;
    {
        TElementRef last(exec.Pool(), a, 2);
        last.Cell()->s32 = -7;
        last.Store();
    }
    ASSERT_TRUE(UnpackElements(exec.Pool(), a));
    ASSERT_FALSE(a->list->IsPacked());
    EXPECT_EQ(a->list->Items()[1], e);
    EXPECT_EQ(e->elementSlot, 0);
    EXPECT_EQ(Show(a), "[0,42,-7]");
    DisposeVariant(exec.Pool(), e); // the reference; the list still owns the cell
    EXPECT_EQ(Show(a), "[0,42,-7]");
}

// A host's text written over a string's own characters: only where the block has no other owner
// and room for the text without much to spare (a kept block may be up to 32 bytes larger than asked
// for, so each refusal row is clear of that). A refused write leaves the string as it was.
TEST(Text, OverwriteTakesOnlyAnUnsharedBlockOfAboutTheTextsSize) {
    struct Row {
        const char* name;
        std::string before;
        std::string text;
        bool shared;
        bool written;
    };
    const Row rows[] = {
        {"same length", "abcdefghij", "0123456789", false, true},
        {"too long for the block", "abcdefghij", std::string(50, 'x'), false, false},
        {"too much room left", std::string(100, 'a'), "xy", false, false},
        {"shared with another string", "abcdefghij", "0123456789", true, false},
        {"empty text", "abcdefghij", "", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QoString s(row.before);
        QoString other;
        if (row.shared) other = s;
        EXPECT_EQ(QoString::Overwrite(const_cast<char*>(s.Data()), row.text), row.written);
        const std::string expected = row.written ? row.text : row.before;
        EXPECT_EQ(std::string(QoString::ViewOf(s.Data())), expected);
        EXPECT_EQ(QoString::LengthOf(s.Data()), expected.size());
        if (row.shared) {
            EXPECT_EQ(std::string(QoString::ViewOf(other.Data())), row.before);
        }
    }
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
