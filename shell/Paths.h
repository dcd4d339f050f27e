// Paths.h — file-name helpers shared by the player, the environment and the setup programs.
// Names are bytes. The splitting helpers accept both "/" and "\" as separators, because names
// that come from other systems (archives, project files) carry "\"; the names this system builds
// use "/" only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvory::shell {

// The part after the last separator ("/a/b.kvl" gives "b.kvl").
std::string ExtractFileName(std::string_view name);
// The part up to and including the last separator ("/a/b.kvl" gives "/a/"); empty without one.
std::string ExtractFilePath(std::string_view name);
// The extension of the file-name part, its dot included (".kvl"); empty when it has no dot.
std::string ExtractFileExt(std::string_view name);
// [name] with its extension replaced by [extension] (which brings its own dot, or is empty).
std::string ChangeFileExt(std::string_view name, std::string_view extension);
// [path] ending with "/".
std::string IncludeTrailingPathDelimiter(std::string_view path);

// The file [name] in [folder]: the exact name when it exists, else the first entry in byte order
// whose name matches ignoring ASCII case; nothing when neither exists. The result is the folder
// with a "/" and the entry's real name.
std::optional<std::string> FindFileInFolder(std::string_view folder, std::string_view name);

} // namespace kelvory::shell
