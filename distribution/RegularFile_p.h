// RegularFile_p.h — what the setup programs read they read from regular files only: a folder, a
// named pipe or a device that stands where a setup file should be is named as what it is, and
// opening never waits for a pipe's writer.
#pragma once

#include <string>

namespace kelvory::distribution::detail {

// Opens [path] for reading when it is a regular file and gives its descriptor. Otherwise -1, with
// [missing] set when nothing of that name is there and [cause] saying what is wrong ("it is a
// folder, not a file", or the system's text of the error).
int OpenRegularFile(const std::string& path, bool& missing, std::string& cause);

} // namespace kelvory::distribution::detail
