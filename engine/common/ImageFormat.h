// ImageFormat.h — the compiled program image and the instruction encoding, shared by the
// compiler (which writes them) and the virtual machine (which reads them).
//
// Image layout (all numbers little-endian; u32 = 4 bytes):
//
//   header (28 bytes)  magic "Quor" | build | type count | procedure count | global count |
//                      main procedure number (0xFFFFFFFF none) | 0
//   type section       per type: u8 base (+0x80 when a name follows)
//                                [base 12: u32 element type] [base 11: u32 cell count, u32 type per cell]
//                                [named: u32 length + name bytes]
//   procedure section  per procedure: u8 flags, then
//                        script   (flags bit 0 clear): u32 code offset, u32 code length,
//                                 [bit 1: u32 length + export name, u32 length + export declaration]
//                        external (flags bit 0 set):   u8 length + name, [bit 1: u32 length + import string]
//   variable section   per global: u32 type number, u8 flags, [bit 0: u32 length + export name]
//   code blocks        the code of each script procedure, in procedure order, without gaps
//
// An instruction is an opcode byte (Opcodes.def) followed by its fields; an operand is a kind
// byte (TOperandKind) followed by the kind's fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelvory {

// ---- header ----------------------------------------------------------------------------------
inline constexpr uint32_t ImageMagic = 0x726F7551; // the bytes "Quor"
inline constexpr uint32_t ImageBuild = 19; // the build the compiler writes
inline constexpr uint32_t ImageOldestBuild = 12; // the loader accepts builds 12..19
inline constexpr uint32_t ImageNewestBuild = 19;
inline constexpr uint32_t ImageHeaderSize = 28;
inline constexpr uint32_t NoProcedure = 0xFFFFFFFF; // "no main procedure"

enum class THeaderField : uint32_t { // byte offsets of the header fields
    Magic = 0,
    Build = 4,
    TypeCount = 8,
    ProcCount = 12,
    VarCount = 16,
    MainProc = 20,
    Reserved = 24,
};

// ---- type section ----------------------------------------------------------------------------
inline constexpr uint8_t TypeNamedFlag = 0x80; // added to the base byte: a name follows
inline constexpr uint32_t NoElementType = 0xFFFFFFFF; // array element type "none"
inline constexpr uint32_t MaxImageNameLength = 0x40000000; // longer names are refused

// ---- procedure section -----------------------------------------------------------------------
inline constexpr uint8_t ProcExternal = 0x01; // bound by the executor, has no code
inline constexpr uint8_t ProcExported = 0x02; // script procedure: name and declaration follow
inline constexpr uint8_t ProcHasImportString = 0x02; // external procedure: an import string follows

// ---- variable section ------------------------------------------------------------------------
inline constexpr uint8_t VarExported = 0x01; // an export name follows

// ---- variable numbers ------------------------------------------------------------------------
// 0 .. 0x3FFFFFFF           global variable (index in the globals)
// 0x40000000 .. 0x5FFFFFFF  stack slot below the frame base: 0x60000000 - k is the k-th cell below
// 0x60000000                the frame base (the return address cell)
// 0x60000001 + i            the i-th local of the procedure (declared locals, then temporaries)
inline constexpr uint32_t FirstStackVar = 0x40000000;
inline constexpr uint32_t FrameBaseVar = 0x60000000;
inline constexpr uint32_t FirstLocalVar = FrameBaseVar + 1;
constexpr bool IsGlobalVar(uint32_t number) { return number < FirstStackVar; }

// ---- operands --------------------------------------------------------------------------------
enum class TOperandKind : uint8_t {
    Var = 0, // u32 variable number
    Const = 1, // u32 type number, then the value bytes of the type's base (below)
    Indexed = 2, // u32 variable number, u32 constant element / field index
    IndexedVar = 3, // u32 variable number, u32 variable number of the index variable
};

// Constant value bytes by base type: U8, S8, Char 1; U16, S16, WideChar 2; U32, S32, ProcPtr,
// Single 4; Double, S64 8; Extended 10; String and PChar u32 length + bytes; WideString u32
// character count + 2 bytes per character; every other base has no value bytes.
inline constexpr uint32_t ExtendedImageSize = 10;

// ---- operator codes --------------------------------------------------------------------------
enum class TCalcOperator : uint8_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    Mod = 4,
    Shl = 5,
    Shr = 6,
    And = 7,
    Or = 8,
    Xor = 9,
};
inline constexpr uint8_t LastCalcOperator = 9;

enum class TCompareOperator : uint8_t {
    GreaterEqual = 0,
    LessEqual = 1,
    Greater = 2,
    Less = 3,
    NotEqual = 4,
    Equal = 5,
};
inline constexpr uint8_t LastCompareOperator = 5;

enum class TTryPart : uint8_t { Body = 0, Finally = 1, Except = 2, SecondFinally = 3 };

// OpSetFlag modes: mode 1 sets the flag when the operand is zero (false), mode 0 when non-zero.
enum class TSetFlagMode : uint8_t { IfNonZero = 0, IfZero = 1 };

inline constexpr uint32_t TryPartAbsent = 0xFFFFFFFF; // an OpTry offset for a missing part
inline constexpr uint32_t JumpPlaceholder = 0x12345678; // forward jump before patching

// ---- opcodes ---------------------------------------------------------------------------------
// The fields that follow an opcode byte.
enum class TOpLayout : uint8_t {
    None, // nothing
    Operand, // operand
    DestSrc, // operand, operand
    CalcDestSrc, // u8 calc operator, operand, operand
    CompareResult, // u8 compare operator, operand (result), operand (left), operand (right)
    ProcNumber, // u32 procedure number
    Jump, // i32 offset
    JumpOperand, // i32 offset, operand
    TypeAndSlot, // u32 type number, u32 stack offset
    TypeNumber, // u32 type number
    OperandMode, // operand, u8 mode
    TryOffsets, // 4 x i32 offsets
    TryPart, // u8 try block part
};

enum class TOpcode : uint8_t {
#define X(name, code, layout, stack, effect) name = code,
#include "Opcodes.def"
#undef X
};

struct TOpInfo {
    const char* name;
    TOpcode code;
    TOpLayout layout;
    int stackEffect; // cells the instruction adds to the stack
    const char* effect;
};

inline constexpr TOpInfo OpTable[] = {
#define X(name, code, layout, stack, effect) {#name, TOpcode::name, TOpLayout::layout, stack, effect},
#include "Opcodes.def"
#undef X
};
inline constexpr size_t OpcodeCount = sizeof(OpTable) / sizeof(OpTable[0]);

constexpr bool OpTableIsDense() {
    for (size_t i = 0; i < OpcodeCount; ++i)
        if (static_cast<size_t>(OpTable[i].code) != i) return false;
    return true;
}
static_assert(OpTableIsDense(), "Opcodes.def rows must be in opcode order without gaps");

// Returns the table row of an opcode byte, nullptr for a byte that is no opcode.
constexpr const TOpInfo* FindOpcode(uint8_t byte) { return byte < OpcodeCount ? &OpTable[byte] : nullptr; }

// ---- script debug stream ---------------------------------------------------------------------
// Records written by the compiler beside the image; each starts with its kind byte. Names are
// upper-case bytes, each ended by DebugNameEnd; a name list ends with DebugListEnd.
enum class TDebugRecord : uint8_t {
    ProcNames = 0, // every procedure's name in procedure order
    GlobalNames = 1, // every global's name in global order
    ParamNames = 2, // u32 procedure number, "RESULT" for functions, then parameter names
    LocalNames = 3, // u32 procedure number, then local names
    Position = 4, // u32 procedure number, u32 code position, u32 source position
};
inline constexpr uint8_t DebugNameEnd = 1;
inline constexpr uint8_t DebugListEnd = 0;

} // namespace kelvory
