// Messages.cpp — message texts by kind and code.
#include "compiler/Messages.h"

#include <array>

namespace kelvory::compiler {

namespace {

// One row per error code: the text before the parameter, whether the parameter is shown, and the
// text after it.
struct TMessageText {
    std::string_view before;
    bool hasParameter;
    std::string_view after;
};

constexpr std::array<TMessageText, 41> ErrorTexts = {{
    {"Unknown identifier '", true, "'"},
    {"Identifier expected", false, ""},
    {"Comment error", false, ""},
    {"String error", false, ""},
    {"Char error", false, ""},
    {"Syntax error", false, ""},
    {"Unexpected end of file", false, ""},
    {"Semicolon (';') expected", false, ""},
    {"'BEGIN' expected", false, ""},
    {"period ('.') expected", false, ""},
    {"Duplicate identifier '", true, "'"},
    {"colon (':') expected", false, ""},
    {"Unknown type '", true, "'"},
    {"Close round expected", false, ""},
    {"Type mismatch", false, ""},
    {"Internal error (", true, ")"},
    {"Assignment expected", false, ""},
    {"'THEN' expected", false, ""},
    {"'DO' expected", false, ""},
    {"No result", false, ""},
    {"open round ('(')expected", false, ""},
    {"comma (',') expected", false, ""},
    {"'TO' expected", false, ""},
    {"is ('=') expected", false, ""},
    {"'OF' expected", false, ""},
    {"Close block(']') expected", false, ""},
    {"Variable Expected", false, ""},
    {"String Expected", false, ""},
    {"'END' expected", false, ""},
    {"Label '", true, "' not set"},
    {"Not in a loop", false, ""},
    {"Invalid jump", false, ""},
    {"Open Block ('[') expected", false, ""},
    {"Write-only property", false, ""},
    {"Read-only property", false, ""},
    {"Class type expected", false, ""},
    {"", true, ""},
    {"Divide by Zero", false, ""},
    {"Math Error", false, ""},
    {"Unsatisfied Forward ", true, ""},
    {"Forward Parameter Mismatch", false, ""},
}};

constexpr std::array<TMessageText, 3> WarningTexts = {{
    {"Calculation always evaluates to ", true, ""},
    {"", true, " is not needed"},
    {"", true, ""},
}};

constexpr std::array<TMessageText, 3> HintTexts = {{
    {"Variable '", true, "' never used"},
    {"Function '", true, "' never used"},
    {"", true, ""},
}};

template <size_t N>
std::string Compose(const std::array<TMessageText, N>& table, uint8_t code, std::string_view parameter,
                    std::string_view unknown) {
    if (code >= N) return std::string(unknown);
    const TMessageText& row = table[code];
    std::string text(row.before);
    if (row.hasParameter) text += parameter;
    text += row.after;
    return text;
}

} // namespace

std::string QuorMessageText(uint8_t kind, uint8_t code, std::string_view parameter) {
    switch (TQuorMessageKind(kind)) {
    case TQuorMessageKind::Warning: return Compose(WarningTexts, code, parameter, "");
    case TQuorMessageKind::Error: return Compose(ErrorTexts, code, parameter, "Unknown error");
    case TQuorMessageKind::Hint: return Compose(HintTexts, code, parameter, "Unknown hint");
    }
    return "Unknown message";
}

std::string QuorMessageToString(const TQuorPascalCompilerMessage& message) {
    std::string_view prefix;
    switch (TQuorMessageKind(message.kind)) {
    case TQuorMessageKind::Warning: prefix = "[Warning] "; break;
    case TQuorMessageKind::Error: prefix = "[Error] "; break;
    case TQuorMessageKind::Hint: prefix = "[Hint] "; break;
    default: return "Unknown message";
    }
    std::string text(prefix);
    text += message.module;
    text += ": ";
    text += QuorMessageText(message.kind, message.code, message.parameter);
    return text;
}

} // namespace kelvory::compiler
