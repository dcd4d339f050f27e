// MessagesTest.cpp — every message text by kind and code.
#include "compiler/Messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvory::compiler;

namespace {
// Fills one message from the arguments and returns the text QuorMessageToString makes of it; the
// module defaults to empty, which the expected texts below show as "[Kind] : " with nothing before
// the colon.
std::string Show(uint8_t kind, uint8_t code, std::string parameter, std::string module = {}) {
    TQuorPascalCompilerMessage message;
    message.kind = kind;
    message.code = code;
    message.parameter = std::move(parameter);
    message.module = std::move(module);
    return QuorMessageToString(message);
}
} // namespace

TEST(Messages, ErrorTexts) {
    // Indexed by error code, so the order must match codes 0 to 40 exactly; code 36 shows the
    // parameter alone, so its text is just "P".
    const char* texts[] = {
        "Unknown identifier 'P'",
        "Identifier expected",
        "Comment error",
        "String error",
        "Char error",
        "Syntax error",
        "Unexpected end of file",
        "Semicolon (';') expected",
        "'BEGIN' expected",
        "period ('.') expected",
        "Duplicate identifier 'P'",
        "colon (':') expected",
        "Unknown type 'P'",
        "Close round expected",
        "Type mismatch",
        "Internal error (P)",
        "Assignment expected",
        "'THEN' expected",
        "'DO' expected",
        "No result",
        "open round ('(')expected",
        "comma (',') expected",
        "'TO' expected",
        "is ('=') expected",
        "'OF' expected",
        "Close block(']') expected",
        "Variable Expected",
        "String Expected",
        "'END' expected",
        "Label 'P' not set",
        "Not in a loop",
        "Invalid jump",
        "Open Block ('[') expected",
        "Write-only property",
        "Read-only property",
        "Class type expected",
        "P",
        "Divide by Zero",
        "Math Error",
        "Unsatisfied Forward P",
        "Forward Parameter Mismatch",
    };
    // Stops at 40, so the uint8_t counter never wraps; each code's text is prefixed with "[Error]
    // : ".
    for (uint8_t code = 0; code <= 40; ++code) {
        SCOPED_TRACE(int(code));
        EXPECT_EQ(Show(1, code, "P"), std::string("[Error] : ") + texts[code]);
    }
    // Codes past the table, including 255 at the top of the byte range, all fall back to "Unknown
    // error".
    for (const uint8_t code : {41, 99, 255}) EXPECT_EQ(Show(1, uint8_t(code), "P"), "[Error] : Unknown error");
}

TEST(Messages, WarningAndHintTexts) {
    struct Row {
        uint8_t kind;
        uint8_t code;
        const char* module;
        const char* text;
    };
    // Kind 0 is a warning, 2 a hint and 1 an error; kinds 3 and 200 give "Unknown message"
    // whatever the module. Warning code 3 leaves the text empty after the prefix, while hint code
    // 3 reads "Unknown hint".
    const Row rows[] = {
        {0, 0, "", "[Warning] : Calculation always evaluates to X"},
        {0, 1, "", "[Warning] : X is not needed"},
        {0, 2, "", "[Warning] : X"},
        {0, 3, "", "[Warning] : "},
        {2, 0, "", "[Hint] : Variable 'X' never used"},
        {2, 0, "M", "[Hint] M: Variable 'X' never used"},
        {2, 1, "", "[Hint] : Function 'X' never used"},
        {2, 2, "", "[Hint] : X"},
        {2, 3, "", "[Hint] : Unknown hint"},
        {1, 5, "MOD", "[Error] MOD: Syntax error"},
        {3, 0, "", "Unknown message"},
        {200, 1, "M", "Unknown message"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Show(row.kind, row.code, "X", row.module), row.text);
    }
    // An empty parameter is still placed between the quotes, giving ''.
    EXPECT_EQ(Show(1, 0, ""), "[Error] : Unknown identifier ''");
}
