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

// Each X row becomes one TMessageText initializer with its name dropped; the arrays keep code
// order, so a code indexes its own row.
#define KELVORY_MESSAGE_TEXT(name, before, hasParameter, after) TMessageText{before, hasParameter, after},
constexpr std::array ErrorTexts = {KELVORY_COMPILER_ERRORS(KELVORY_MESSAGE_TEXT)};
constexpr std::array WarningTexts = {KELVORY_COMPILER_WARNINGS(KELVORY_MESSAGE_TEXT)};
constexpr std::array HintTexts = {KELVORY_COMPILER_HINTS(KELVORY_MESSAGE_TEXT)};
#undef KELVORY_MESSAGE_TEXT

// One text per code, from the same list as the codes.
static_assert(ErrorTexts.size() == size_t(TQuorErrorCode::ForwardParameterMismatch) + 1);
static_assert(WarningTexts.size() == size_t(TQuorWarningCode::Custom) + 1);
static_assert(HintTexts.size() == size_t(TQuorHintCode::Custom) + 1);

// For UnknownIdentifier with parameter "Foo" the result is "Unknown identifier 'Foo'"; a row
// without a parameter ignores it.
template<size_t N>
std::string Compose(const std::array<TMessageText, N>& table, uint8_t code, std::string_view parameter,
                    std::string_view unknown) {
    // A code past the table gives the kind's fallback text, which is empty for warnings.
    if (code >= N) return std::string(unknown);
    const TMessageText& row = table[code];
    std::string text(row.before);
    if (row.hasParameter) text += parameter;
    text += row.after;
    return text;
}

} // namespace

std::string QuorMessageText(uint8_t kind, uint8_t code, std::string_view parameter) {
    // A kind byte outside the three kinds falls through the switch to "Unknown message".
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
    // With an empty module, as the compiler passes, an error reads "[Error] : Unknown identifier
    // 'X'".
    std::string text(prefix);
    text += message.module;
    text += ": ";
    text += QuorMessageText(message.kind, message.code, message.parameter);
    return text;
}

} // namespace kelvory::compiler
