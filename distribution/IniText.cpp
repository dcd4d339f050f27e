// IniText.cpp — INI text in memory.
#include "distribution/IniText.h"

#include "shell/Shell.h"

#include "winlib/ClassesErrors.h"
#include "winlib/Object.h"
#include "winlib/Streams.h"

#include <cerrno>
#include <sys/stat.h>

namespace kelvory::distribution {

// Only spaces and tabs are removed. The constructor has already split off line breaks.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

namespace {

// The name of a section header line ("[name]"), or nothing for another line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = TrimBlanks(line);
    // The name runs up to the first ']' and anything after it is ignored, so "[ Setup ] ; note"
    // gives "Setup". "[]" gives an empty name.
    if (line.size() < 2 || line.front() != '[') return false;
    const size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    name = TrimBlanks(line.substr(1, close - 1));
    return true;
}

// Splits a "key=value" line; false for a line without '='.
bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
    // The split is at the first '=', so the value can hold more: "Path=a=b" gives key "Path" and
    // value "a=b". Lines without '=' are skipped by both readers and writers.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = TrimBlanks(line.substr(0, equals));
    value = TrimBlanks(line.substr(equals + 1));
    return true;
}

} // namespace

TIniText::TIniText(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            m_lines.emplace_back(text.substr(start));
            break;
        }
        m_lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break, and a lone CR or LF counts as one each. For example,
        // "a\r\nb\n\nc" gives "a", "b", "", "c". A break at the very end adds no empty last line,
        // because the loop stops when start reaches the size.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

int TIniText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        // The first header with the name wins; keys under a later header of the same name are
        // never read or written.
        if (SectionName(m_lines[i], name) && winlib::SameText(name, section)) return static_cast<int>(i);
    }
    return -1;
}

size_t TIniText::SectionEnd(size_t header) const {
    std::string_view name;
    size_t i = header + 1;
    while (i < m_lines.size() && !SectionName(m_lines[i], name)) ++i;
    return i;
}

std::string TIniText::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const int header = FindSection(section);
    if (header < 0) return std::string(defaultValue);
    const size_t end = SectionEnd(static_cast<size_t>(header));
    // Lines before the first header belong to no section and are never searched. The first
    // matching key in the section wins.
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string_view name, value;
        if (KeyAndValue(m_lines[i], name, value) && winlib::SameText(name, key)) return std::string(value);
    }
    return std::string(defaultValue);
}

void TIniText::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    const int header = FindSection(section);
    if (header < 0) {
        // The line is stored as key=value untrimmed, exactly as given.
        m_lines.push_back("[" + std::string(section) + "]");
        m_lines.push_back(std::move(line));
        return;
    }
    const size_t end = SectionEnd(static_cast<size_t>(header));
    size_t last = static_cast<size_t>(header); // the section's last line that is not blank
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string_view name, old;
        if (KeyAndValue(m_lines[i], name, old) && winlib::SameText(name, key)) {
            m_lines[i] = std::move(line);
            return;
        }
        // The new key goes after the last non-blank line, so blank lines that separate this
        // section from the next stay below it. For example, in "[A]", "x=1", "", "[B]", last is 1
        // and the key is inserted before the blank line. An empty section gets it right after its
        // header.
        if (!TrimBlanks(m_lines[i]).empty()) last = i;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(line));
}

std::string TIniText::GetText() const {
    std::string text;
    for (const std::string& line : m_lines) {
        // Every line, the last included, ends with LF, so text read with CR LF is written back
        // with LF.
        text += line;
        text += '\n';
    }
    return text;
}

TIniText TIniText::LoadFromFile(const std::string& fileName) {
    struct stat info {};
    // Only a missing file yields empty text. Any other stat failure falls through to TFileStream,
    // whose open raises.
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) return TIniText();
    winlib::TFileStream file(fileName, winlib::fmOpenRead | winlib::fmShareDenyWrite);
    return TIniText(file.ReadRest());
}

void TIniText::SaveToFile(const std::string& fileName) const {
    // Written beside and renamed over the old file: a failed save leaves that one whole.
    kelvory::shell::ReplaceFileBytes(fileName, GetText());
}

} // namespace kelvory::distribution
