// RestorePath.cpp — confinement of restored files to the destination folder.
#include "distribution/RestorePath_p.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvory::distribution::detail {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a drive prefix ("c:") at the start of [name], else 0.
size_t DrivePrefix(std::string_view name) {
    return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':' ? 2 : 0;
}

std::vector<std::string> Split(std::string_view name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || IsSeparator(name[i])) {
            parts.emplace_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

std::optional<std::vector<std::string>> RestoreComponents(std::string_view name, bool fullPath) {
    // A zero byte would end the name where the system reads it: "..\0x" would pass as a name and
    // open as "..".
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!fullPath) {
        const std::vector<std::string> parts = Split(name);
        const std::string& last = parts.back();
        if (last.empty() || last == "." || last == "..") return std::nullopt;
        return std::vector<std::string>{last};
    }
    // One root goes: a drive with its separator, or a leading separator.
    std::string_view rest = name;
    if (const size_t drive = DrivePrefix(rest)) {
        rest.remove_prefix(drive);
        if (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
    } else if (!rest.empty() && IsSeparator(rest.front())) {
        rest.remove_prefix(1);
    }
    if (rest.empty() || IsSeparator(rest.front()) || DrivePrefix(rest)) return std::nullopt;
    std::vector<std::string> components;
    for (std::string& part : Split(rest)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        components.push_back(std::move(part));
    }
    if (components.empty()) return std::nullopt;
    return components;
}

TOpenResult OpenBelow(const std::string& destDir, const std::vector<std::string>& components, bool create, int& handle,
                      int& error) {
    handle = -1;
    error = 0;
    int folder = ::open(destDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && create && errno == ENOENT && ForceDirectories(destDir))
        folder = ::open(destDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return TOpenResult::Failed;
    }
    const auto fail = [&](TOpenResult result, int code) {
        ::close(folder);
        error = code;
        return result;
    };
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        const char* part = components[i].c_str();
        int next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(folder, part, 0777) != 0 && errno != EEXIST) return fail(TOpenResult::Failed, errno);
            next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int code = errno;
            struct stat info {};
            // O_NOFOLLOW on a link gives ELOOP, O_DIRECTORY on a link ENOTDIR: look at what is there.
            if (::fstatat(folder, part, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                return fail(TOpenResult::Unsafe, code);
            return fail(TOpenResult::Failed, code);
        }
        ::close(folder);
        folder = next;
    }
    // O_NONBLOCK: a named pipe in the file's place is refused at once instead of waiting for a reader.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT | O_TRUNC : 0);
    int fd;
    do {
        fd = ::openat(folder, components.back().c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        struct stat info {};
        if (::fstatat(folder, components.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            return fail(TOpenResult::Unsafe, code);
        return fail(TOpenResult::Failed, code);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(TOpenResult::Failed, EISDIR);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!create) ::lseek(fd, 0, SEEK_END);
    ::close(folder);
    handle = fd;
    return TOpenResult::Opened;
}

bool ForceDirectories(const std::string& folder) {
    struct stat info {};
    if (folder.empty()) return false;
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

unsigned ExecutableMode() {
    // The umask is read from /proc: umask(2) can only read it by changing it, which would race
    // with files other threads create.
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = value;
                break;
            }
        }
        std::fclose(status);
    }
    return 0777u & ~mask;
}

} // namespace kelvory::distribution::detail
