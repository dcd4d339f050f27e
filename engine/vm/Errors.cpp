// Errors.cpp — texts of the run-time error codes.
#include "vm/Errors.h"

namespace kelvory::vm {

namespace {
// Maps run-time error codes to their names and texts through one table built by the
// KELVORY_VM_ERRORS X-macro, its size checked against ErrorCodeCount, so the row for a code is the
// code's index.
struct TErrorRow {
    std::string_view name;
    std::string_view text;
};
constexpr TErrorRow ErrorRows[] = {
#define X(name, text) {#name, text},
    KELVORY_VM_ERRORS(X)
#undef X
};
static_assert(std::size(ErrorRows) == ErrorCodeCount);
} // namespace

std::string SafeStr(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 32) ++i;
    return std::string(text.substr(0, i));
}

std::string TQoErrorToString(uint32_t code, std::string_view param) {
    // Only the low seven bits choose the text: 0x85 reads as code 5.
    code &= 0x7F;
    switch (code) {
    case erCannotImport: return std::string(ErrorRows[code].text) + SafeStr(param);
    case erException: return std::string(ErrorRows[code].text) + std::string(param);
    case erCustomError: return std::string(param);
    default:
        if (code < ErrorCodeCount) return std::string(ErrorRows[code].text);
        return "Unknown error";
    }
}

std::string_view ErrorName(uint32_t code) { return code < ErrorCodeCount ? ErrorRows[code].name : std::string_view(); }

} // namespace kelvory::vm
