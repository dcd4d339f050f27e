// Messages.h — the compiler's message records and their display texts.
// Every error, warning and hint of a compile is one TQuorPascalCompilerMessage in the compiler's
// message list; QuorMessageToString gives the text that both hosts print. The texts are the
// system's own, odd spellings and missing blanks included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvory::compiler {

enum class TQuorMessageKind : uint8_t { Warning = 0, Error = 1, Hint = 2 };

// Error codes (kind Error). The parameter P of a message is inserted where the text names it.
enum class TQuorErrorCode : uint8_t {
    UnknownIdentifier = 0,        // "Unknown identifier 'P'"
    IdentifierExpected = 1,
    CommentError = 2,
    StringError = 3,
    CharError = 4,
    SyntaxError = 5,
    UnexpectedEndOfFile = 6,
    SemicolonExpected = 7,
    BeginExpected = 8,
    PeriodExpected = 9,
    DuplicateIdentifier = 10,     // "Duplicate identifier 'P'"
    ColonExpected = 11,
    UnknownType = 12,             // "Unknown type 'P'"
    CloseRoundExpected = 13,
    TypeMismatch = 14,
    InternalError = 15,           // "Internal error (P)"
    AssignmentExpected = 16,
    ThenExpected = 17,
    DoExpected = 18,
    NoResult = 19,
    OpenRoundExpected = 20,
    CommaExpected = 21,
    ToExpected = 22,
    IsExpected = 23,
    OfExpected = 24,
    CloseBlockExpected = 25,
    VariableExpected = 26,
    StringExpected = 27,
    EndExpected = 28,
    LabelNotSet = 29,             // "Label 'P' not set"
    NotInALoop = 30,
    InvalidJump = 31,
    OpenBlockExpected = 32,
    WriteOnlyProperty = 33,
    ReadOnlyProperty = 34,
    ClassTypeExpected = 35,
    CustomError = 36,             // P alone
    DivideByZero = 37,
    MathError = 38,
    UnsatisfiedForward = 39,      // "Unsatisfied Forward P"
    ForwardParameterMismatch = 40,
};

enum class TQuorWarningCode : uint8_t { AlwaysEvaluatesTo = 0, NotNeeded = 1, Custom = 2 };
enum class TQuorHintCode : uint8_t { VariableNeverUsed = 0, FunctionNeverUsed = 1, Custom = 2 };

struct TQuorPascalCompilerMessage {
    std::string module;      // source module name; the compiler passes an empty one
    std::string parameter;   // the variable part of the text
    uint32_t position = 0;   // byte offset in the script text
    uint8_t kind = 0;        // TQuorMessageKind; other values read as "Unknown message"
    uint8_t code = 0;
};

// The message text without prefix and module, for [kind] and [code].
std::string QuorMessageText(uint8_t kind, uint8_t code, std::string_view parameter);
// "[Error] " + module + ": " + text (and "[Warning] ", "[Hint] "); "Unknown message" for an
// unknown kind.
std::string QuorMessageToString(const TQuorPascalCompilerMessage& message);

} // namespace kelvory::compiler
