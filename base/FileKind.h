// FileKind.h — naming what stands at a path when a program wanted a regular file there.
#pragma once

#include <sys/stat.h>

namespace kelvory {

// "a folder", "a named pipe", "a device", "a socket", or "no regular file" for anything else that
// is not a regular file; for messages such as "<name> is a folder, not a script file!".
const char* NonFileKind(const struct stat& info);

} // namespace kelvory
