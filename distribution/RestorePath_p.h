// RestorePath_p.h — where a restored file may land: stored names turned into paths below the
// destination folder, and files opened there without following any link below it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::distribution::detail {

// The components below the destination folder that the stored [name] restores to: its last
// component, or with [fullPath] the whole name without its root ("/", "\" or a drive such as
// "c:\"). Both "/" and "\" separate. Nothing when the entry would not land strictly inside the
// folder: an empty result, ".", "..", a ".." component, a name still rooted after its root, or a
// name holding a zero byte.
std::optional<std::vector<std::string>> RestoreComponents(std::string_view name, bool fullPath);

enum class TOpenResult { Opened, Unsafe, Failed };

// Opens the file [components] names below [destDir] for writing: folders are created (with
// [create]) one by one, none of them nor the file may be a symbolic link (Unsafe), and the file is
// truncated with [create] or opened at its end without. [destDir] itself may be a link. On Opened
// [handle] is the descriptor; on Failed [error] is the errno.
TOpenResult OpenBelow(const std::string& destDir, const std::vector<std::string>& components, bool create, int& handle,
                      int& error);

// Creates every missing folder of [folder] (an ordinary path, links followed); false when it
// still is no folder afterwards.
bool ForceDirectories(const std::string& folder);

// The permission bits a new executable gets: rwx for all, less the process's umask.
unsigned ExecutableMode();

} // namespace kelvory::distribution::detail
