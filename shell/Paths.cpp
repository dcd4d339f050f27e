// Paths.cpp — file-name helpers.
#include "shell/Paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace kelvory::shell {

namespace {

// One past the last "/" or "\", or 0 without one; "/a/b.kvl" gives 3.
size_t NamePartStart(std::string_view name) {
    const size_t at = name.find_last_of("/\\");
    return at == std::string_view::npos ? 0 : at + 1;
}

// The position of the extension's dot in [name], or npos.
size_t ExtensionStart(std::string_view name) {
    const size_t dot = name.rfind('.');
    // A dot before the name part belongs to a folder, so "/a.d/b" has no extension; a leading dot
    // counts, so ".rc" is all extension.
    return dot == std::string_view::npos || dot < NamePartStart(name) ? std::string_view::npos : dot;
}

// Only A to Z are folded, so other bytes, UTF-8 included, must match exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Any entry that stat can reach counts, folders included.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string ExtractFileName(std::string_view name) { return std::string(name.substr(NamePartStart(name))); }

std::string ExtractFilePath(std::string_view name) { return std::string(name.substr(0, NamePartStart(name))); }

std::string ExtractFileExt(std::string_view name) {
    const size_t dot = ExtensionStart(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view name, std::string_view extension) {
    const size_t dot = ExtensionStart(name);
    // "a/b.kvl" with ".bin" gives "a/b.bin"; a name without an extension just gets [extension]
    // appended.
    std::string result(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
    result += extension;
    return result;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string result(path);
    // Only "/" is checked: an empty path gives "/", and "a\" gets a "/" appended.
    if (result.empty() || result.back() != '/') result += '/';
    return result;
}

std::optional<std::string> FindFileInFolder(std::string_view folder, std::string_view name) {
    const std::string base = IncludeTrailingPathDelimiter(folder);
    if (name.empty()) return std::nullopt;
    // The exact name is tried with stat first, so the folder is listed only when that fails.
    if (Exists(base + std::string(name))) return base + std::string(name);
    // The directory is closed on every return, early ones included.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(base.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view entryName = entry->d_name;
        // The lowest name in byte order wins, so the result does not depend on readdir's order;
        // for "game.kvl", "GAME.KVL" beats "Game.kvl" because 'A' is 65 and 'a' is 97.
        if (SameNameIgnoringCase(entryName, name) && (!best || entryName < *best)) best = std::string(entryName);
    }
    if (!best) return std::nullopt;
    return base + *best;
}

} // namespace kelvory::shell
