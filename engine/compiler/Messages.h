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

// Error codes (kind Error), in code order, each with its text: X(name, text before the parameter,
// whether the parameter is shown, text after it).
#define KELVORY_COMPILER_ERRORS(X)                                                                                     \
    X(UnknownIdentifier, "Unknown identifier '", true, "'")                                                            \
    X(IdentifierExpected, "Identifier expected", false, "")                                                            \
    X(CommentError, "Comment error", false, "")                                                                        \
    X(StringError, "String error", false, "")                                                                          \
    X(CharError, "Char error", false, "")                                                                              \
    X(SyntaxError, "Syntax error", false, "")                                                                          \
    X(UnexpectedEndOfFile, "Unexpected end of file", false, "")                                                        \
    X(SemicolonExpected, "Semicolon (';') expected", false, "")                                                        \
    X(BeginExpected, "'BEGIN' expected", false, "")                                                                    \
    X(PeriodExpected, "period ('.') expected", false, "")                                                              \
    X(DuplicateIdentifier, "Duplicate identifier '", true, "'")                                                        \
    X(ColonExpected, "colon (':') expected", false, "")                                                                \
    X(UnknownType, "Unknown type '", true, "'")                                                                        \
    X(CloseRoundExpected, "Close round expected", false, "")                                                           \
    X(TypeMismatch, "Type mismatch", false, "")                                                                        \
    X(InternalError, "Internal error (", true, ")")                                                                    \
    X(AssignmentExpected, "Assignment expected", false, "")                                                            \
    X(ThenExpected, "'THEN' expected", false, "")                                                                      \
    X(DoExpected, "'DO' expected", false, "")                                                                          \
    X(NoResult, "No result", false, "")                                                                                \
    X(OpenRoundExpected, "open round ('(')expected", false, "")                                                        \
    X(CommaExpected, "comma (',') expected", false, "")                                                                \
    X(ToExpected, "'TO' expected", false, "")                                                                          \
    X(IsExpected, "is ('=') expected", false, "")                                                                      \
    X(OfExpected, "'OF' expected", false, "")                                                                          \
    X(CloseBlockExpected, "Close block(']') expected", false, "")                                                      \
    X(VariableExpected, "Variable Expected", false, "")                                                                \
    X(StringExpected, "String Expected", false, "")                                                                    \
    X(EndExpected, "'END' expected", false, "")                                                                        \
    X(LabelNotSet, "Label '", true, "' not set")                                                                       \
    X(NotInALoop, "Not in a loop", false, "")                                                                          \
    X(InvalidJump, "Invalid jump", false, "")                                                                          \
    X(OpenBlockExpected, "Open Block ('[') expected", false, "")                                                       \
    X(WriteOnlyProperty, "Write-only property", false, "")                                                             \
    X(ReadOnlyProperty, "Read-only property", false, "")                                                               \
    X(ClassTypeExpected, "Class type expected", false, "")                                                             \
    X(CustomError, "", true, "")                                                                                       \
    X(DivideByZero, "Divide by Zero", false, "")                                                                       \
    X(MathError, "Math Error", false, "")                                                                              \
    X(UnsatisfiedForward, "Unsatisfied Forward ", true, "")                                                            \
    X(ForwardParameterMismatch, "Forward Parameter Mismatch", false, "")

// Warning codes (kind Warning) and their texts, the same way.
#define KELVORY_COMPILER_WARNINGS(X)                                                                                   \
    X(AlwaysEvaluatesTo, "Calculation always evaluates to ", true, "")                                                 \
    X(NotNeeded, "", true, " is not needed")                                                                           \
    X(Custom, "", true, "")

// Hint codes (kind Hint) and their texts, the same way.
#define KELVORY_COMPILER_HINTS(X)                                                                                      \
    X(VariableNeverUsed, "Variable '", true, "' never used")                                                           \
    X(FunctionNeverUsed, "Function '", true, "' never used")                                                           \
    X(Custom, "", true, "")

#define KELVORY_MESSAGE_CODE(name, before, hasParameter, after) name,
enum class TQuorErrorCode : uint8_t { KELVORY_COMPILER_ERRORS(KELVORY_MESSAGE_CODE) };
enum class TQuorWarningCode : uint8_t { KELVORY_COMPILER_WARNINGS(KELVORY_MESSAGE_CODE) };
enum class TQuorHintCode : uint8_t { KELVORY_COMPILER_HINTS(KELVORY_MESSAGE_CODE) };
#undef KELVORY_MESSAGE_CODE

struct TQuorPascalCompilerMessage {
    std::string module; // source module name; the compiler passes an empty one
    std::string parameter; // the variable part of the text
    uint32_t position = 0; // byte offset in the script text
    uint8_t kind = 0; // TQuorMessageKind; other values read as "Unknown message"
    uint8_t code = 0;
};

// The message text without prefix and module, for [kind] and [code].
std::string QuorMessageText(uint8_t kind, uint8_t code, std::string_view parameter);
// "[Error] " + module + ": " + text (and "[Warning] ", "[Hint] "); "Unknown message" for an
// unknown kind.
std::string QuorMessageToString(const TQuorPascalCompilerMessage& message);

} // namespace kelvory::compiler
