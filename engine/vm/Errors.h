// Errors.h — run-time error codes of the script machine and their texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::vm {

// The order is fixed: scripts see the same enumeration through the standard library.
#define KELVORY_VM_ERRORS(X)                                                                                           \
    X(ErNoError, "No Error")                                                                                           \
    X(erCannotImport, "Cannot Import ")                                                                                \
    X(erInvalidType, "Invalid Type")                                                                                   \
    X(ErInternalError, "Internal error")                                                                               \
    X(erInvalidHeader, "Invalid Header")                                                                               \
    X(erInvalidOpcode, "Invalid Opcode")                                                                               \
    X(erInvalidOpcodeParameter, "Invalid Opcode Parameter")                                                            \
    X(erNoMainProc, "no Main Proc")                                                                                    \
    X(erOutOfGlobalVarsRange, "Out of Global Vars range")                                                              \
    X(erOutOfProcRange, "Out of Proc Range")                                                                           \
    X(ErOutOfRange, "Out Of Range")                                                                                    \
    X(erOutOfStackRange, "Out Of Stack Range")                                                                         \
    X(ErTypeMismatch, "Type Mismatch")                                                                                 \
    X(erUnexpectedEof, "Unexpected End Of File")                                                                       \
    X(erVersionError, "Version error")                                                                                 \
    X(ErDivideByZero, "divide by Zero")                                                                                \
    X(ErMathError, "Math error")                                                                                       \
    X(erCouldNotCallProc, "Could not call proc")                                                                       \
    X(erOutofRecordRange, "Out of Record Fields Range")                                                                \
    X(erOutOfMemory, "Out Of Memory")                                                                                  \
    X(erException, "Exception: ")                                                                                      \
    X(erNullPointerException, "Null Pointer Exception")                                                                \
    X(erNullVariantError, "Null variant error")                                                                        \
    X(erCustomError, "")

// Each list entry becomes one enumerator in list order, so ErNoError is 0 and the codes count up
// from there. The one-byte underlying type matches the uint8_t code that TRunError, ExceptionProc
// and CMD_Err2 carry.
enum TQoException : uint8_t {
// X is defined only for this expansion and undefined right after, so the list can be expanded
// again with another X (for example into the texts). Here the text argument is dropped and each
// entry yields just its name and a comma.
#define X(name, text) name,
    // Expanding the list here ties every code number to its position. Inserting an entry shifts
    // all later numbers, and scripts see the same numbering.
    KELVORY_VM_ERRORS(X)
#undef X
};

// One past the last enumerator, which only holds while erCustomError stays last. With the 24
// entries listed, erCustomError is 23 and ErrorCodeCount is 24.
inline constexpr int ErrorCodeCount = erCustomError + 1;

// The text up to, not including, its first character below 32.
std::string SafeStr(std::string_view text);
// The message of an error code with its parameter; the code is taken modulo 128.
std::string TQoErrorToString(uint32_t code, std::string_view param);
// The enumerator name of a code ("erCannotImport"), empty for an unknown code.
std::string_view ErrorName(uint32_t code);

} // namespace kelvory::vm
