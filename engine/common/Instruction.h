// Instruction.h — the one decoder of an instruction's bytes.
// The disassembler, the compiler's stack check and the virtual machine's translator all read code
// through DecodeInstruction, so the bytes of an instruction (and how a cut-off or malformed one
// ends) are known in one place. Reading follows the byte order of the layout; a field is taken
// only when all its bytes are there, so a fault's position is where the field that could not be
// read begins.
#pragma once

#include "common/BaseType.h"
#include "common/ImageFormat.h"

#include <cstdint>
#include <span>

namespace kelvory {

// How the value bytes of a constant of one base type are laid out.
enum class TConstantBytes : uint8_t {
    Fixed, // [size] bytes
    Counted8, // u32 count, then count bytes (String, PChar)
    Counted16, // u32 count, then 2 bytes per character (WideString)
    NoValue, // the base has no value bytes
};
struct TConstantLayout {
    TConstantBytes kind;
    uint32_t size;
};
TConstantLayout ConstantLayoutOf(TBaseType base);

// The fields of an instruction, in byte order after the opcode.
enum class TFieldKind : uint8_t { Byte, Word, Operand };
std::span<const TFieldKind> LayoutFields(TOpLayout layout);

// A constant operand whose value cannot be made, though its bytes can be skipped.
enum class TConstantFault : uint8_t { None, UnknownType, NoValueBytes };

struct TOperandField {
    uint8_t kindByte = 0;
    uint32_t number = 0; // Var, Indexed, IndexedVar: the variable; Const: the type number
    uint32_t index = 0; // Indexed: the element index; IndexedVar: the index variable
    uint32_t start = 0; // position of the kind byte
    uint32_t value = 0; // Const: the first value byte (behind the count of a counted value)
    uint32_t count = 0; // Const: value bytes, or characters of a wide string
    uint32_t end = 0;
    bool numberRead = false; // kind byte and number were read (also when a later byte is missing)
    TConstantFault constant = TConstantFault::None;
    TOperandKind Kind() const { return static_cast<TOperandKind>(kindByte); }
};

enum class TDecodeFault : uint8_t {
    None,
    CutOff, // the code ends inside the instruction (or before its opcode)
    UnknownOpcode, // the byte is no opcode; the instruction is that one byte
    BadOperandKind, // an operand's kind byte is no operand kind (its number was read)
};

struct TInstruction {
    uint8_t opcodeByte = 0;
    const TOpInfo* info = nullptr; // nullptr for an unknown opcode or code that ended
    uint32_t start = 0;
    uint32_t end = 0; // behind the instruction (valid without a fault)
    uint8_t small = 0; // calc or compare operator, OpSetFlag mode, TRY part
    uint32_t words[4] = {}; // in byte order: jump offset, procedure or type number, slot, TRY offsets
    TOperandField operands[3]; // in byte order
    uint8_t fieldCount = 0; // fields read whole; on a fault, the field that failed
    uint8_t wordCount = 0;
    uint8_t operandCount = 0; // operands read whole
    TDecodeFault fault = TDecodeFault::None;
    uint32_t faultPos = 0; // where reading stopped
    TOpcode Opcode() const { return static_cast<TOpcode>(opcodeByte); }
};

// Decodes the instruction at [pos] of [code]. Constants' value layouts come from the base type of
// each type number in [constantBases]. False when the instruction has a fault (then [out] holds
// the fields read before it, and for a faulting operand what was read of it).
bool DecodeInstruction(std::span<const uint8_t> code, uint32_t pos, std::span<const TBaseType> constantBases,
                       TInstruction& out);

} // namespace kelvory
