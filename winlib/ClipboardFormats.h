// ClipboardFormats.h — named clipboard formats and raw data on the clipboard.
// A program registers a format by name ("Dsn_ClipboardFormat") and gets the MIME type the data
// travels under; putting data replaces the whole clipboard content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvory::winlib {

// The MIME type of the named format: "application/x-kelvory-" and the name in lower case
// (ASCII); the same name always gives the same type.
std::string RegisterClipboardFormat(std::string_view name);
void SetClipboardData(const std::string& format, const std::string& bytes);
// The data of [format], or nothing when the clipboard holds none.
std::optional<std::string> GetClipboardData(const std::string& format);
bool IsClipboardFormatAvailable(const std::string& format);

} // namespace kelvory::winlib
