// FileSave.cpp — write-then-rename saves and the removal of killed saves' leftovers.
#include "winlib/FileSave.h"

#include "winlib/ClassesErrors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvory::winlib {

namespace {

// The mark between the target's name and the random part of a temporary file's name.
constexpr std::string_view SaveMark = ".kelvory-save-";
constexpr size_t RandomLength = 6; // mkostemp's XXXXXX

// The injected fault: saves fail once this many bytes are written, with s_faultError.
std::atomic<size_t> s_faultAfter{0};
std::atomic<int> s_faultError{0};

bool IsRandomPart(std::string_view text) {
    if (text.size() != RandomLength) return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// True when [entry] is one of [prefixes] followed by a random part of mkostemp's length.
bool IsTemporaryOf(std::string_view entry, std::initializer_list<std::string_view> prefixes) {
    for (const std::string_view start : prefixes)
        if (entry.size() == start.size() + RandomLength && entry.starts_with(start) &&
            IsRandomPart(entry.substr(start.size())))
            return true;
    return false;
}

// The file a save of [fileName] replaces: the target of a symbolic link, so that the link stays a link.
std::string SaveTarget(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(fileName, ec))) {
        const auto resolved = std::filesystem::weakly_canonical(fileName, ec);
        if (!ec) return resolved.string();
    }
    return fileName;
}

} // namespace

void RemoveUnheldTemporaries(const std::string& folder, std::initializer_list<std::string_view> prefixes) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, prefixes)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// ===== TFileSave =====

TFileSave::TFileSave(const std::string& fileName, std::optional<mode_t> mode)
    : m_target(SaveTarget(fileName)), m_mode(mode) {}

TFileSave::~TFileSave() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_made && !m_committed) ::unlink(m_temporary.c_str());
}

bool TFileSave::Fail(int error) {
    m_error = error ? error : EIO;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_made && !m_committed) ::unlink(m_temporary.c_str());
    m_made = false;
    return false;
}

bool TFileSave::Open() {
    const size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    // A long name is shortened in the temporary file's name, which must stay a valid name itself.
    const std::string name = m_target.substr(folder.size());
    const std::string prefix =
        "." + name.substr(0, NAME_MAX - 1 - SaveMark.size() - RandomLength) + std::string(SaveMark);
    // Besides its own, the bare ".kelvory-save-XXXXXX" files the form save made before temporary
    // files carried the target's name.
    RemoveUnheldTemporaries(folder, {prefix, SaveMark});

    m_temporary = folder + prefix + std::string(RandomLength, 'X');
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) return Fail(errno);
    m_made = true;
    // Held until the file is renamed or removed: the next save of the target leaves it alone meanwhile.
    ::flock(m_fd, LOCK_EX | LOCK_NB);

    mode_t mode = 0;
    struct stat old {};
    if (m_mode)
        mode = *m_mode;
    else if (::stat(m_target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    else
        mode = 0666 & ~CurrentUmask();
    if (::fchmod(m_fd, mode) != 0) return Fail(errno);
    m_faultError = s_faultError.load();
    m_faultAfter = s_faultAfter.load();
    return true;
}

bool TFileSave::Write(const void* data, size_t size) {
    if (m_fd < 0) return Fail(EBADF);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        size_t chunk = size;
        if (m_faultError) {
            if (m_written >= m_faultAfter) return Fail(m_faultError);
            chunk = std::min(chunk, m_faultAfter - m_written);
        }
        const ssize_t n = ::write(m_fd, bytes, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : EIO);
        bytes += n;
        size -= static_cast<size_t>(n);
        m_written += static_cast<size_t>(n);
    }
    return true;
}

bool TFileSave::Commit() {
    if (m_fd < 0) return Fail(EBADF);
    if (::fsync(m_fd) != 0) return Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) return Fail(errno);
    m_committed = true;
    return true;
}

// ===== SaveFileBytes =====

namespace {

// Writes [bytes] into the existing [target] itself (a device or a pipe); errno on failure, else 0.
int WriteInPlace(const std::string& target, std::string_view bytes) {
    int fd;
    do {
        fd = ::open(target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    int error = 0;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

} // namespace

void SaveFileBytes(const std::string& fileName, std::string_view bytes) {
    TFileSave save(fileName);
    const auto fail = [&](int error) { throw EFCreateError::FromErrno(fileName, error ? error : EIO); };
    struct stat old {};
    if (::stat(save.Target().c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) fail(EISDIR);
        if (!S_ISREG(old.st_mode)) {
            if (const int error = WriteInPlace(save.Target(), bytes)) fail(error);
            return;
        }
        if (::access(save.Target().c_str(), W_OK) != 0) fail(errno);
    }
    if (!save.Open() || !save.Write(bytes.data(), bytes.size()) || !save.Commit()) fail(save.Error());
}

void InjectSaveWriteError(size_t bytes, int error) {
    s_faultAfter = bytes;
    s_faultError = error;
}

} // namespace kelvory::winlib
