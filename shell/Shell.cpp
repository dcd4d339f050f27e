// Shell.cpp — copy, attributes, start and move.
#include "shell/Shell.h"

#include "shell/Paths.h"

#include "winlib/ClassesErrors.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace kelvory::shell {

namespace {

// An open file descriptor, closed when it goes.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : m_fd(fd) {}
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    ~TFileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Closes now; false when the close reported an error (a write that failed late).
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The process's file-creation mask, read without changing it (another thread may create files).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// Reads up to [size] bytes, retrying an interrupted read; -1 on an error.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Writes all [size] bytes; false on an error or a write that made no progress.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes everything [in] still holds to [out]; raises the read or write error.
void CopyContent(int in, int out, const std::string& source, const std::string& target) {
    const auto buffer = std::make_unique<char[]>(CopyBufferSize);
    for (;;) {
        const ssize_t n = ReadSome(in, buffer.get(), CopyBufferSize);
        if (n < 0) throw winlib::EStreamError("Cannot read file " + source);
        if (n == 0) break;
        if (!WriteAll(out, buffer.get(), static_cast<size_t>(n)))
            throw winlib::EStreamError("Cannot write file " + target);
    }
}

// A new file of a unique name beside [target], removed when it goes unless it was kept.
class TFreshFile {
public:
    explicit TFreshFile(const std::string& target)
        : m_path(target.substr(0, target.rfind('/') + 1) + "." + ExtractFileName(target) + ".XXXXXX"),
          m_file(::mkostemp(m_path.data(), O_CLOEXEC)) {}
    TFreshFile(const TFreshFile&) = delete;
    TFreshFile& operator=(const TFreshFile&) = delete;
    ~TFreshFile() {
        // Only a file this object made is removed (a failed mkostemp leaves some name behind).
        if (m_made && !m_kept) ::unlink(m_path.c_str());
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    int Get() const { return m_file.Get(); }
    bool Close() { return m_file.Close(); }
    // Renames the closed file to [target]; false when that failed (the file is then removed).
    bool RenameTo(const std::string& target) {
        m_kept = ::rename(m_path.c_str(), target.c_str()) == 0;
        return m_kept;
    }

private:
    std::string m_path;
    TFileHandle m_file;
    bool m_made = m_file.IsOpen();
    bool m_kept = false;
};

} // namespace

void CopyFile(const std::string& source, const std::string& destination) {
    std::string target = winlib::ExpandFileName(destination);
    if (HasAttr(target, faDirectory)) target = IncludeTrailingPathDelimiter(target) + ExtractFileName(source);

    TFileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat from;
    if (!in.IsOpen() || ::fstat(in.Get(), &from) != 0 || S_ISDIR(from.st_mode))
        throw winlib::EFOpenError("Cannot open file " + source);

    // Copying a file onto itself would truncate it before the first read.
    struct stat to;
    const bool existed = ::stat(target.c_str(), &to) == 0;
    if (existed && to.st_dev == from.st_dev && to.st_ino == from.st_ino) return;
    const mode_t permissions = from.st_mode & 0777;

    // The copy is written to a fresh file beside the destination and renamed over it, so a
    // program still running from the destination (or just ended, its file still busy) keeps its
    // own file, and no one ever sees a half-written destination. A destination that is a link
    // stays a link: the file it names is the one replaced. A destination we may not write to is
    // not replaced either: it fails below as it always did.
    std::error_code ec;
    std::string replaced = target;
    if (existed) replaced = std::filesystem::canonical(target, ec).string();
    if (!existed || (!ec && S_ISREG(to.st_mode) && ::access(target.c_str(), W_OK) == 0)) {
        TFreshFile fresh(replaced);
        if (fresh.IsOpen()) {
            ::fchmod(fresh.Get(), permissions & ~CurrentUmask());
            CopyContent(in.Get(), fresh.Get(), source, target);
            if (!fresh.Close()) throw winlib::EStreamError("Cannot write file " + target);
            if (!fresh.RenameTo(replaced)) throw winlib::EFCreateError("Cannot create file " + target);
            return;
        }
    }

    // No new file can be made in the destination's folder (or the destination is no plain file):
    // the destination itself is rewritten, and a partly written one stays.
    TFileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions));
    if (!out.IsOpen()) throw winlib::EFCreateError("Cannot create file " + target);
    // A file that existed keeps its mode through open; it takes the source's bits as a new one would.
    if (existed) ::fchmod(out.Get(), permissions & ~CurrentUmask());
    CopyContent(in.Get(), out.Get(), source, target);
    if (!out.Close()) throw winlib::EStreamError("Cannot write file " + target);
}

void ReplaceFileBytes(const std::string& fileName, std::string_view bytes) {
    std::error_code ec;
    std::string target = fileName;
    if (std::filesystem::is_symlink(fileName, ec)) {
        const auto resolved = std::filesystem::canonical(fileName, ec);
        if (!ec) target = resolved.string();
    }
    struct stat old {};
    const mode_t mode =
        ::stat(target.c_str(), &old) == 0 ? mode_t(old.st_mode & 07777) : mode_t(0666 & ~CurrentUmask());
    TFreshFile fresh(target);
    const auto fail = [&](int error) { throw winlib::EFCreateError::FromErrno(fileName, error ? error : EIO); };
    if (!fresh.IsOpen()) fail(errno);
    if (::fchmod(fresh.Get(), mode) != 0) fail(errno);
    errno = 0; // a write that makes no progress sets none
    if (!WriteAll(fresh.Get(), bytes.data(), bytes.size())) fail(errno);
    if (::fsync(fresh.Get()) != 0) fail(errno);
    if (!fresh.Close()) fail(errno);
    if (!fresh.RenameTo(target)) fail(errno);
}

bool HasAttr(const std::string& name, uint16_t bits) {
    uint16_t attributes = 0;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0) {
        attributes |= faArchive;
        if (S_ISDIR(st.st_mode)) attributes |= faDirectory;
        if (!(st.st_mode & S_IWUSR)) attributes |= faReadOnly;
        std::string_view trimmed = name;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
        if (ExtractFileName(trimmed).starts_with('.')) attributes |= faHidden;
    }
    return (attributes & bits) == bits;
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> arguments;
    for (const QString& argument : QProcess::splitCommand(QString::fromUtf8(parameters)))
        arguments.push_back(argument.toUtf8().toStdString());
    return arguments;
}

bool ExecuteFile(const std::string& file, const std::string& parameters, const std::string& folder, int) {
    // The full path: a bare name is never looked up along PATH.
    const std::string path = winlib::ExpandFileName(file);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
        QStringList arguments;
        for (const std::string& argument : SplitParameters(parameters)) arguments << QString::fromUtf8(argument);
        return QProcess::startDetached(QString::fromUtf8(path), arguments, QString::fromUtf8(folder));
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

void MoveFile(const std::string& source, const std::string& destination) {
    const std::string target = winlib::ExpandFileName(destination);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    if (HasAttr(source, faReadOnly)) throw EFCantMove("Cannot move file " + source);
    CopyFile(source, target);
}

} // namespace kelvory::shell
