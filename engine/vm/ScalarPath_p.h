// ScalarPath_p.h — procedures run on Integer, Int64, Double and Boolean values without cells.
// A procedure whose code keeps to a few instructions on Integers, Int64s and Doubles (OpPushType
// of an Integer, an Int64, a Double, a Boolean or a Pointer, OpPop, OpAssign, OpCalc, OpCompare, OpSetFlag,
// OpGoto, OpGotoIfFlag, OpSetPointer, OpCall of a script procedure, OpRet), with the stack at the same height and the
// same types at every instruction however control reaches it, is translated once more into
// operations on value slots (TScalarCode). A call of it from the loop then runs it, and the
// procedures it calls that are alike, on a stack of bare values: no cell is made for a temporary,
// an argument, a result pointer or a return address.
//
// Nothing a script or a host can see differs. The slots are the stack's heights: where the
// operations cannot go on as the instructions would (a division by zero, a real result that is
// not finite, a nil pointer, the end of the jump budget, the stack's limit, a procedure that is
// not alike, something that needs the loop's attention), every frame is given its cells at once,
// as the instructions would have left them, and the loop goes on at the instruction the
// operation starts with (LeaveScalar). No host code can run while values are in slots: the
// operations call nothing, release nothing and record no error.
#pragma once

#include "vm/Translated_p.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvory::vm::detail {

// What a slot holds. Int: an Integer's bits; Bool: 0 or 1; Double: a Double's bits; Wide: an
// Int64's bits; Pointer, RealPointer and WidePointer: 0 (nil), a slot (its index times two plus
// one) or the address of a cell outside the slots, an Integer's for Pointer, a Double's for
// RealPointer, an Int64's for WidePointer. Four bits each in a row of kinds.
enum TScalarKind : uint8_t {
    KindNone = 0,
    KindInt = 1,
    KindBool = 2,
    KindPointer = 3,
    KindDouble = 4,
    KindRealPointer = 5,
    KindWide = 6,
    KindWidePointer = 7,
    KindExtended = 8 // no slot's: the kind of an Extended constant operand of a Double operation
};
inline constexpr uint32_t ScalarKindBits = 4;

// Where an operand's value is: a slot of the frame (relative to its base), the value a pointer
// slot of the frame points to, or a constant (a Double's or an Int64's in TScalarOp::k).
enum TScalarForm : uint8_t { FormSlot, FormDeref, FormConst };

enum class TScalarOpCode : uint8_t {
#define X(name) name,
#include "vm/ScalarOps_p.def"
#undef X
    AfterLast
};
inline constexpr size_t ScalarOpCount = size_t(TScalarOpCode::AfterLast);

struct TScalarCode;

struct TScalarOp {
    TScalarOpCode code = TScalarOpCode::Skip;
    uint8_t op = 0; // calc or compare operator
    uint8_t mode = 0; // TSetFlagMode
    uint8_t fa = FormSlot, fb = FormSlot, fc = FormSlot;
    // The Real and Wide operations: the kinds of b and c: KindInt, KindDouble or KindExtended for
    // a Real one (an Extended constant that a Double holds exactly counts as an Integer: both are
    // worked in Extended), KindInt or KindWide for a Wide one.
    uint8_t kb = KindNone, kc = KindNone;
    int32_t a = 0, b = 0, c = 0; // slots relative to the frame base (parameters below it), or constants
    uint32_t target = 0; // jumps: the operation to go on at
    // Where the instructions take over when the operation is left to them: the first of its
    // records, the frame's locals there (above its base) and their types (TScalarCode::types).
    uint32_t first = 0;
    uint32_t height = 0;
    uint32_t types = 0;
    uint32_t procNo = 0; // Call
    // Call: the callee's operations once a call has found them usable for these arguments.
    mutable TScalarCode* callee = nullptr;
    // Call: the kinds of the caller's slots below the call, the nearest first.
    uint64_t argKinds = 0;
    // The Real and Wide operations: the bits of their constant operand, a Double's or an Int64's,
    // or the address of an Extended constant's cell (the records keep it).
    uint64_t k = 0;
};

// Parameters a procedure on the scalar path may use: p1 to p[MaxScalarParams].
inline constexpr uint32_t MaxScalarParams = 64 / ScalarKindBits;

struct TScalarCode {
    TQoProcRec* proc = nullptr;
    std::vector<TScalarOp> ops;
    std::vector<TQoTypeRec*> types; // the locals' types at each operation, in a row
    uint32_t params = 0; // the deepest parameter used
    // The kinds the parameters must have (p1 first), and which of them are used.
    uint64_t paramKinds = 0;
    uint64_t paramMask = 0;
    // The kinds of the parameters it may change in their slots (itself or through a pointer); 0
    // for the others.
    uint64_t writtenKinds = 0;
    uint32_t maxLocals = 0; // the most locals above the frame base at once
};

constexpr bool IsPointerKind(TScalarKind kind) {
    return kind == KindPointer || kind == KindRealPointer || kind == KindWidePointer;
}

// The kind of a value of [base] on the scalar path (a pointer's before it points anywhere);
// KindNone for any other.
constexpr TScalarKind ScalarKindOf(TBaseType base) {
    switch (base) {
    case TBaseType::S32: return KindInt;
    case TBaseType::U8: return KindBool;
    case TBaseType::Double: return KindDouble;
    case TBaseType::S64: return KindWide;
    case TBaseType::Pointer: return KindPointer;
    default: return KindNone;
    }
}

} // namespace kelvory::vm::detail
