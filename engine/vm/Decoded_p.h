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
    Var,            // [number] a global or stack variable number
    Const,          // [constant] a shared constant cell (never written, never released)
    Element,        // element [index] of the record or array in variable [number]
    ElementByVar,   // element of variable [number] at the value of variable [index]
};

struct TDecodedOperand {
    TDecodedKind kind = TDecodedKind::Var;
    uint32_t number = 0;
    uint32_t index = 0;
    PQoVariant constant = nullptr;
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

// The decoded instructions of one procedure. [at] has one entry per code byte: nullptr while
// not yet tried, Undecodable when the instruction runs through the byte interpreter. Records
// live in a deque, so a record stays put while a nested run decodes more of the same procedure.
struct TDecodedCode {
    std::unique_ptr<const TDecodedInstr*[]> at;
    std::deque<TDecodedInstr> records;
};

// The mark of an offset whose instruction runs through the byte interpreter.
inline const TDecodedInstr UndecodableRecord{};
inline const TDecodedInstr* const Undecodable = &UndecodableRecord;

} // namespace kelvory::vm::detail
