// ProjectFiles.cpp — write-then-rename for the environment's text files.
#include "ide/ProjectFiles.h"

#include "winlib/ClassesErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace kelvory::ide {

namespace {

// The file that is written: the target of a symbolic link, so that the link stays a link.
std::string WriteTarget(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::is_symlink(fileName, ec)) {
        const auto target = std::filesystem::canonical(fileName, ec);
        if (!ec) return target.string();
    }
    return fileName;
}

// The process's file-creation mask, read without changing it: setting it to read it would race
// with the drawing threads of some palette controls that may create files meanwhile.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

} // namespace

void ReplaceFileBytes(const std::string& fileName, std::string_view bytes) {
    const std::string target = WriteTarget(fileName);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A fresh name that no one can guess or have made before: mkostemp makes it exclusively.
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw winlib::EFCreateError::FromErrno(fileName, errno);
    const auto fail = [&](int error, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        throw winlib::EFCreateError::FromErrno(fileName, error);
    };
    mode_t mode = 0666;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode &= ~CurrentUmask();
    }
    if (::fchmod(fd, mode) != 0) fail(errno, true);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : EIO, true);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) fail(errno, true);
    if (::close(fd) != 0) fail(errno, false);
    if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno, false);
}

} // namespace kelvory::ide
