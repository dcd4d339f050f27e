// InstructionTest.cpp — the one instruction decoder: fields, constant layouts, and where a
// malformed instruction stops being read.
#include "common/Instruction.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvory {
namespace {

// Type numbers 0..3 of the cases' constants.
constexpr TBaseType Bases[] = {TBaseType::S32, TBaseType::String, TBaseType::Record, TBaseType::WideString};

// Each case gives one byte sequence and what decoding it from offset 0 must report.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    TDecodeFault fault;
    uint32_t endOrFaultPos; // the end when it decodes, else where reading stopped
    uint8_t fieldCount; // fields read whole (on a fault: the failing field)
};

// A fault position is not simply the byte count. The cut operand number stops at 2 of 4 bytes and
// the short text at 10 of 12, and fieldCount then names the field that failed rather than the
// fields before it.
const DecodeCase Cases[] = {
    {"assign of a constant", {0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 7, 0, 0, 0}, TDecodeFault::None, 15, 2},
    {"no byte left", {}, TDecodeFault::CutOff, 0, 0},
    {"no opcode", {99, 0}, TDecodeFault::UnknownOpcode, 1, 0},
    {"calc without its operator", {1}, TDecodeFault::CutOff, 1, 0},
    {"operand number cut off", {0, 0, 5, 0}, TDecodeFault::CutOff, 2, 0},
    {"operand kind unknown", {0, 7, 1, 0, 0, 0}, TDecodeFault::BadOperandKind, 6, 0},
    {"element index cut off", {0, 2, 1, 0, 0, 0, 3}, TDecodeFault::CutOff, 6, 0},
    {"text shorter than its count", {2, 1, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b'}, TDecodeFault::CutOff, 10, 0},
    {"wide text of one character", {2, 1, 3, 0, 0, 0, 1, 0, 0, 0, 'A', 0}, TDecodeFault::None, 12, 1},
    {"constant without value bytes", {2, 1, 2, 0, 0, 0}, TDecodeFault::None, 6, 1},
    {"constant of an unknown type", {2, 1, 9, 0, 0, 0}, TDecodeFault::None, 6, 1},
    {"jump on an operand", {7, 16, 0, 0, 0, 0, 1, 0, 0, 0}, TDecodeFault::None, 10, 2},
    {"flag mode cut off", {17, 0, 1, 0, 0, 0}, TDecodeFault::CutOff, 6, 1},
};

TEST(DecodeInstruction, ReadsFieldsAndStopsWhereTheBytesEnd) {
    for (const DecodeCase& c : Cases) {
        SCOPED_TRACE(c.name);
        TInstruction in;
        // Bases resolves the constant type numbers. The result is checked together with what was
        // written into in, so a failed decode must still fill fault, faultPos and fieldCount.
        const bool ok = DecodeInstruction(c.bytes, 0, Bases, in);
        EXPECT_EQ(ok, c.fault == TDecodeFault::None);
        EXPECT_EQ(in.fault, c.fault);
        // A success is judged by end and a failure by faultPos; the other field is not compared.
        EXPECT_EQ(ok ? in.end : in.faultPos, c.endOrFaultPos);
        EXPECT_EQ(in.fieldCount, c.fieldCount);
    }
}

TEST(DecodeInstruction, KeepsWhatItReadOfEachOperand) {
    TInstruction in;
    // OpCompare >=, element 3 of g1, g2[l0], the text 'xy'
    const std::vector<uint8_t> compare = {12, 0, 2, 1,    0, 0, 0, 3, 0, 0, 0, 3, 2, 0,   0,  0,
                                          1,  0, 0, 0x60, 1, 1, 0, 0, 0, 2, 0, 0, 0, 'x', 'y'};
    ASSERT_TRUE(DecodeInstruction(compare, 0, Bases, in));
    EXPECT_EQ(in.Opcode(), TOpcode::OpCompare);
    ASSERT_EQ(in.operandCount, 3);
    EXPECT_EQ(in.operands[0].Kind(), TOperandKind::Indexed);
    EXPECT_EQ(in.operands[0].number, 1u);
    EXPECT_EQ(in.operands[0].index, 3u);
    EXPECT_EQ(in.operands[1].Kind(), TOperandKind::IndexedVar);
    EXPECT_EQ(in.operands[1].index, 0x60000001u);
    // The text operand starts at 20 and its characters at 29. With count 2 the instruction ends at
    // 29 + 2 = 31, the size of the byte vector.
    EXPECT_EQ(in.operands[2].start, 20u);
    EXPECT_EQ(in.operands[2].value, 29u);
    EXPECT_EQ(in.operands[2].count, 2u);
    EXPECT_EQ(in.end, 31u);

    // An element operand whose index is missing still tells its variable.
    const std::vector<uint8_t> cut = {0, 2, 4, 0, 0, 0};
    // Decoding fails on the cut index. numberRead still shows that the variable number was read
    // whole, so the broken operand can still be tied to its variable.
    EXPECT_FALSE(DecodeInstruction(cut, 0, Bases, in));
    EXPECT_TRUE(in.operands[0].numberRead);
    EXPECT_EQ(in.operands[0].number, 4u);
}

// stackEffect is the net change in stack depth: each push adds one, OpPop removes one, and OpCall
// leaves the depth unchanged.
TEST(DecodeInstruction, StackEffectsOfTheTable) {
    EXPECT_EQ(FindOpcode(uint8_t(TOpcode::OpPushType))->stackEffect, 1);
    EXPECT_EQ(FindOpcode(uint8_t(TOpcode::OpPushVar))->stackEffect, 1);
    EXPECT_EQ(FindOpcode(uint8_t(TOpcode::OpPop))->stackEffect, -1);
    EXPECT_EQ(FindOpcode(uint8_t(TOpcode::OpCall))->stackEffect, 0);
}

} // namespace
} // namespace kelvory
