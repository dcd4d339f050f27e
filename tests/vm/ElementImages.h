// ElementImages.h — programs over an Integer array, built by hand, and the array set up after
// loading. ElementScanImage: a loop that steps an index over an Integer array while its
// element is below a value (while g0[g1] < 5 do g1 := g1 + 1), built by hand, and the array it
// scans set up after loading. Types: 0 Integer, 1 Boolean, 2 array of Integer; globals: g0 the
// array, g1 the index. The main procedure, with its code positions:
//   0 g1 := 0 | 15 push Boolean l0 | 20 l0 := g0[g1] < 5 | 45 if not l0 go to 104 |
//   55 push Integer l1 | 60 l1 := g1 | 71 l1 := l1 + 1 | 87 g1 := l1 | 98 pop | 99 go to 20 |
//   104 pop | 105 call of procedure 0 (when [callAfter]) | return.
#pragma once

#include "ImageBuilder.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kelvory::vm::test {

// [callAfter]: procedure 0 is the external READPOS, called behind the loop; the main procedure
// is procedure 1 then, else procedure 0.
inline std::string ElementScanImage(bool callAfter) {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.Type(TBaseType::U8);
    b.ArrayType(0);
    b.Global(2);
    b.Global(0);
    if (callAfter) b.External("READPOS");
    Code c;
    c.Assign().Var(1).ConstS32(0, 0).PushType(1);
    const size_t top = c.Here();
    c.Compare(TCompareOperator::Less).Local(0).IndexedVar(0, 1).ConstS32(0, 5);
    const size_t exit = c.Jump(TOpcode::OpGotoIfFalse);
    c.Local(0).PushType(0).Assign().Local(1).Var(1);
    c.Calc(TCalcOperator::Add).Local(1).ConstS32(0, 1).Assign().Var(1).Local(1).Pop();
    c.PatchJump(c.Jump(TOpcode::OpGoto), top);
    c.Patch(exit, c.Here(), exit + 9);
    c.Pop();
    if (callAfter) c.Call(0);
    c.Ret();
    const uint32_t main = b.Proc(c);
    return b.Build(main);
}

// Gives global 0 of a loaded image above the packed Integer values [values].
inline void SetScannedArray(TQuorExec& exec, const std::vector<int32_t>& values) {
    const PQoVariant array = exec.GetVarNo(0);
    TQoPackedList* list = AllocPackedList(exec.Pool(), exec.GetTypeNo(0), static_cast<uint32_t>(values.size()));
    ASSERT_NE(list, nullptr);
    if (!values.empty()) std::memcpy(list->data, values.data(), values.size() * 4);
    array->list = list;
}

// An exchange of two elements through a variable: types 0 Integer, 1 array of Integer; globals
// g0 the array, g1 and g2 the indexes, g3 the variable; procedure 0 the external READPOS. The
// main procedure, procedure 1, with its code positions:
//   0 g1 := 0 | 15 g2 := 1 | 30 g3 := g0[g1] | 45 g0[g1] := g0[g2] | 64 g0[g2] := g3 |
//   79 call of READPOS | 84 return.
inline std::string ElementSwapImage() {
    ImageBuilder b;
    b.Type(TBaseType::S32);
    b.ArrayType(0);
    b.Global(1);
    for (int i = 0; i < 3; ++i) b.Global(0);
    b.External("READPOS");
    Code c;
    c.Assign().Var(1).ConstS32(0, 0).Assign().Var(2).ConstS32(0, 1);
    c.Assign().Var(3).IndexedVar(0, 1).Assign().IndexedVar(0, 1).IndexedVar(0, 2);
    c.Assign().IndexedVar(0, 2).Var(3).Call(0).Ret();
    return b.Build(b.Proc(c));
}

} // namespace kelvory::vm::test
