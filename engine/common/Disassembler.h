// Disassembler.h — readable text of compiled procedure code, one instruction per line.
// Used by tests to check generated code by its shape. Constants need the base type of each used
// type number (their value bytes depend on it), so the caller passes the program's type table.
//
//   0000: OpAssign g0, #0:5
//   000f: OpCalc add l0, #2:'ab'
//   0023: OpGotoIfFlag -> 0000
//
// Operands: g<n> global, l<i> local i (0x60000001 + i), p<k> the k-th cell below the frame base,
// g0[3] / l1[g2] an element by constant / variable index, #<type>:<value> a constant.
#pragma once

#include "common/BaseType.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvory {

// The text of one instruction at [pos] (without the position prefix); [pos] moves behind it.
// A cut-off or unknown instruction gives "??" and moves [pos] to the end of [code].
std::string DisassembleInstruction(std::string_view code, uint32_t& pos, std::span<const TBaseType> types);
// Every instruction of [code], each line "pppp: text\n" with the position in hexadecimal.
std::string Disassemble(std::string_view code, std::span<const TBaseType> types);

} // namespace kelvory
