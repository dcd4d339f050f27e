// Shell.cpp — copy, attributes, start and move.
#include "shell/Shell.h"

#include "shell/Paths.h"

#include "winlib/ClassesErrors.h"
#include "winlib/FileSave.h"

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

// Hands everything [in] still holds to [write] (false: the write failed); raises the read or write error.
template<class Write>
void CopyContent(int in, Write write, const std::string& source, const std::string& target) {
    const auto buffer = std::make_unique<char[]>(CopyBufferSize);
    for (;;) {
        const ssize_t n = ReadSome(in, buffer.get(), CopyBufferSize);
        if (n < 0) throw winlib::EStreamError("Cannot read file " + source);
        if (n == 0) break;
        if (!write(buffer.get(), static_cast<size_t>(n))) throw winlib::EStreamError("Cannot write file " + target);
    }
}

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
        winlib::TFileSave fresh(replaced, permissions & ~winlib::CurrentUmask());
        if (fresh.Open()) {
            CopyContent(
                in.Get(), [&](const char* data, size_t size) { return fresh.Write(data, size); }, source, target);
            if (!fresh.Commit()) throw winlib::EFCreateError("Cannot create file " + target);
            return;
        }
    }

    // No new file can be made in the destination's folder (or the destination is no plain file):
    // the destination itself is rewritten, and a partly written one stays.
    TFileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, permissions));
    if (!out.IsOpen()) throw winlib::EFCreateError("Cannot create file " + target);
    // A file that existed keeps its mode through open; it takes the source's bits as a new one would.
    if (existed) ::fchmod(out.Get(), permissions & ~winlib::CurrentUmask());
    CopyContent(
        in.Get(), [&](const char* data, size_t size) { return WriteAll(out.Get(), data, size); }, source, target);
    if (!out.Close()) throw winlib::EStreamError("Cannot write file " + target);
}

void ReplaceFileBytes(const std::string& fileName, std::string_view bytes) { winlib::SaveFileBytes(fileName, bytes); }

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
