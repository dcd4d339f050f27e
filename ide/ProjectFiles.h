// ProjectFiles.h — writing the environment's text files (the script beside a project, the script
// a build puts into OUTPUT) so that a failed or interrupted write never costs the file that was
// there, and a program that still has the old file open keeps reading the old one.
#pragma once

#include <string>
#include <string_view>

namespace kelvory::ide {

// Writes [bytes] to a new file of a unique name in [fileName]'s folder and renames it over
// [fileName] once it is complete. The file keeps the permission bits of the one it replaces (a
// new one gets 0666 less the umask); a symbolic link stays a link and the file it names is
// replaced. Raises EFCreateError "Cannot create file <name>. <reason>" when the new file cannot be
// made, written or put in place; the old file is then as it was and no new file is left behind.
void ReplaceFileBytes(const std::string& fileName, std::string_view bytes);

} // namespace kelvory::ide
