// DisassemblerTest.cpp — instruction text of hand-assembled code.
#include "ImageBuilder.h"

#include "common/Disassembler.h"

#include <gtest/gtest.h>

namespace kelvory {
namespace {

using vm::test::Code;

// Each instruction's start follows from the sizes of the ones before it: OpAssign g0 with #0:5 is
// 1 + 5 + 9 = 15 bytes, so OpCalc starts at 0x0f; OpCalc is 1 + 1 + 5 + 11 = 18, giving 0x21.
TEST(Disassembler, ShowsEachInstructionWithItsOperands) {
    const TBaseType types[] = {TBaseType::S32, TBaseType::U8, TBaseType::String};
    Code c;
    c.Assign().Var(0).ConstS32(0, 5); // 0x00, 15 bytes
    c.Calc(TCalcOperator::Add).Local(0).ConstStr(2, "ab"); // 0x0f, 18 bytes
    c.Compare(TCompareOperator::Less).Var(1).Param(2).ConstS32(0, -10); // 0x21, 21 bytes
    const size_t back = c.Jump(TOpcode::OpGotoIfFlag); // 0x36, 5 bytes
    // The offset field sits at 0x37 and the jump ends at 0x3b, so the stored offset is 0 - 0x3b =
    // -59, which the listing prints as target 0000.
    c.PatchJump(back, 0);
    // The first offset, 1, is relative to the OpTry end at 0x4c and is listed as finally 004d; the
    // last, 0, is listed as end 004c.
    c.Op(TOpcode::OpTry).U32(1).U32(TryPartAbsent).U32(TryPartAbsent).U32(0); // 0x3b, 17 bytes
    // FrameBaseVar + 2 is the same cell as Local(1), so it is printed as l1; 1 + 9 + 9 = 19 bytes
    // puts OpRet at 0x5f.
    c.Assign().Indexed(3, 1).IndexedVar(4, FrameBaseVar + 2); // 0x4c
    c.Ret();
    c.U8(99);
    EXPECT_EQ(Disassemble(c.Bytes(), types), "0000: OpAssign g0, #0:5\n"
                                             "000f: OpCalc add l0, #2:'ab'\n"
                                             "0021: OpCompare g1 := p2 < #0:-10\n"
                                             "0036: OpGotoIfFlag -> 0000\n"
                                             "003b: OpTry finally 004d except - second - end 004c\n"
                                             "004c: OpAssign g3[1], g4[l1]\n"
                                             "005f: OpRet\n"
                                             "0060: ??\n");
}

TEST(Disassembler, CutOffInstructionEndsTheListing) {
    const TBaseType types[] = {TBaseType::S32};
    Code c;
    c.Assign().Var(0).U8(1).U32(0).U8(5); // the constant's value is cut off
    EXPECT_EQ(Disassemble(c.Bytes(), types), "0000: ??\n");
}

} // namespace
} // namespace kelvory
