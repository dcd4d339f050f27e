// FileKind.cpp — naming what stands at a path when a program wanted a regular file there.
#include "base/FileKind.h"

namespace kelvory {

const char* NonFileKind(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a named pipe";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    return "no regular file";
}

} // namespace kelvory
