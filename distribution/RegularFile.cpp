// RegularFile.cpp — opening setup files that must be regular files.
#include "distribution/RegularFile_p.h"

#include "base/FileKind.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvory::distribution::detail {

int OpenRegularFile(const std::string& path, bool& missing, std::string& cause) {
    missing = false;
    cause.clear();
    // O_NONBLOCK: a named pipe opens at once instead of waiting for a writer; it is refused below.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        missing = error == ENOENT || error == ENOTDIR;
        cause = std::generic_category().message(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        cause = std::generic_category().message(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        cause = std::string("it is ") + NonFileKind(info) + ", not a file";
        ::close(fd);
        return -1;
    }
    // Reads of a regular file never block; the flag goes so the descriptor behaves as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace kelvory::distribution::detail
