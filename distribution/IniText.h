// IniText.h — INI text kept line by line, as the setup information file holds it.
// Section and key names compare ignoring ASCII case. Writing a key replaces its line in place, or
// adds it after the last line of its section (a new section goes at the end); every other line
// stays as it was, comments and keys of earlier writers included. Lines are read up to CR, LF or
// CR LF and written joined with LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvory::distribution {

class TIniText {
public:
    TIniText() = default;
    explicit TIniText(std::string_view text);

    // The value of [key] in [section], trimmed; [defaultValue] when there is none.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The lines joined with LF, each ending with one.
    std::string GetText() const;

    // The file's INI text; empty when it does not exist. Raises EFOpenError when it cannot be read.
    static TIniText LoadFromFile(const std::string& fileName);
    // Writes a new file beside [fileName] and renames it over the old one, so a failed save
    // leaves the old file whole. Raises EFCreateError when the file cannot be written.
    void SaveToFile(const std::string& fileName) const;

private:
    // Line of the section header named [section], or -1.
    int FindSection(std::string_view section) const;
    // End of the section whose header is at [header]: the next header's line or the line count.
    size_t SectionEnd(size_t header) const;

    std::vector<std::string> m_lines;
};

// A copy of [text] without spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

} // namespace kelvory::distribution
