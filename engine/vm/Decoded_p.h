// Decoded_p.h — instructions decoded once from a procedure's code bytes, keyed by byte offset.
// The interpreter decodes an instruction the first time control reaches its offset and keeps the
// result: operand kinds resolved, constants as the shared constant cells, the end offset and the
// absolute jump target. Code never changes after loading, so a record stays valid until the
// program is released. An instruction whose bytes would not decode cleanly (cut off, a bad
// operand kind, an unknown type, a constant not built yet) gets no record; it runs through the
// byte interpreter, which records the exact error. A record only ever takes a shortcut that the
// byte interpreter would take to the same effect; any operand that does not resolve plainly at
// run time (missing cell, nil pointer, Null variant, index out of range) hands the instruction
// back to the byte interpreter from its first byte, before anything has changed.
#pragma once

#include "vm/Cell.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace kelvory::vm::detail {

enum class TDecodedKind : uint8_t {
    Global,         // [global] the slot of an existing global (the globals never move after loading)
    Stack,          // [number] a stack slot relative to the frame base (variable number - 0x60000000)
    Var,            // [number] a global that does not exist (resolves to nothing)
    Const,          // [constant] a shared constant cell (never written, never released)
    Element,        // element [index] of the record or array in variable [number]
    ElementByVar,   // element of variable [number] at the value of variable [index]
};

struct TDecodedOperand {
    TDecodedKind kind = TDecodedKind::Var;
    uint32_t number = 0;
    uint32_t index = 0;
    PQoVariant constant = nullptr;
    PQoVariant* global = nullptr;
};

struct TDecodedInstr {
    uint8_t opcode = 0;
    uint8_t op = 0;            // calc or compare operator, OpSetFlag mode
    uint32_t end = 0;          // the offset behind the instruction
    uint32_t target = 0;       // jumps: the absolute target (end + offset, wrapping as the offset adds)
    uint32_t number = 0;       // OpCall: the procedure number
    TQoTypeRec* type = nullptr;   // OpPushType
    TDecodedOperand a, b, c;   // in the order of the instruction's bytes
};

// One entry per code byte. [state] 0: not tried yet; 1: the instruction runs through the byte
// interpreter; 2 + opcode: [record] is its decoded form. The opcode and the end sit beside the
// record so that dispatch does not wait for the record's load.
struct TDecodedSlot {
    const TDecodedInstr* record;
    uint32_t end;     // the record's end, so that the next position does not wait for the record
    uint8_t state;
};
static_assert(sizeof(TDecodedSlot) == 16, "one slot per code byte stays small");
inline constexpr uint8_t SlotNotTried = 0;
inline constexpr uint8_t SlotByteCode = 1;
inline constexpr uint8_t SlotFirstOpcode = 2;

// The decoded instructions of one procedure. Records live in a deque, so a record stays put
// while a nested run decodes more of the same procedure.
struct TDecodedCode {
    std::unique_ptr<TDecodedSlot[]> at;
    std::deque<TDecodedInstr> records;
};

} // namespace kelvory::vm::detail
