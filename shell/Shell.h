// Shell.h — the file routines that the player, the environment and the setup builder share:
// copying a file, testing its attributes, starting a program or opening a document, moving a file.
// Failures are exceptions of the window library's stream family, so they reach the application's
// default error handler with their text. File names are bytes; the texts name a source as the
// caller gave it and a destination by its full path.
#pragma once

#include "winlib/ClassesErrors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::shell {

// Attribute bits of HasAttr.
inline constexpr uint16_t faReadOnly = 0x01; // the owner may not write
inline constexpr uint16_t faHidden = 0x02; // the name starts with "."
inline constexpr uint16_t faSysFile = 0x04; // never set on this platform
inline constexpr uint16_t faVolumeID = 0x08; // never set on this platform
inline constexpr uint16_t faDirectory = 0x10;
inline constexpr uint16_t faArchive = 0x20; // set for every existing entry

// Raised only by MoveFile.
class EFCantMove : public winlib::EStreamError {
public:
    using winlib::EStreamError::EStreamError;
};

// Size of the buffer a copy goes through.
inline constexpr size_t CopyBufferSize = 8192;

// Copies [source] to [destination], a file or an existing folder (the copy then takes the
// source's file name inside it). The copy gets the source's permission bits (less the umask), so
// a copied program stays runnable; times are not carried over. A destination that is the source
// itself (by any path) is left alone. The copy goes to a fresh file in the destination's folder
// that then takes the destination's place, so a program running from an existing destination
// keeps its own file and a failed copy leaves the destination as it was; only where no file can
// be made in that folder (or the destination is no plain file) is the destination rewritten in
// place, and then a partly written destination stays. A destination we may not write to is
// never replaced. Raises EFOpenError "Cannot open file <source>" (also for a folder) before the
// destination is touched, EFCreateError "Cannot create file <destination>", and EStreamError
// "Cannot read file <source>" or "Cannot write file <destination>".
void CopyFile(const std::string& source, const std::string& destination);

// Writes [bytes] to a new file of a unique name in [fileName]'s folder and renames it over
// [fileName] once it is complete, so a failed write never costs the old file and a program that
// has the old file open keeps reading it (winlib::SaveFileBytes). The file keeps the permission
// bits of the one it replaces (a new one gets 0666 less the umask); a symbolic link stays a link
// and the file it names is replaced; a file the user may not write to is not replaced. Raises
// EFCreateError "Cannot create file <name>. <reason>" when the new file cannot be made, written
// or put in place; the old file is then as it was and nothing is left.
void ReplaceFileBytes(const std::string& fileName, std::string_view bytes);

// True when [name] (symbolic links followed) has every bit of [bits]; a missing name has none,
// and bits 0 is true for any name.
bool HasAttr(const std::string& name, uint16_t bits);

// Starts [file] in [folder] with [parameters] split as a command line ("..." groups words) when it
// is an executable file; opens any other file with the desktop's handler. Never through a shell.
// [showCommand] is accepted and has no effect here. True when the start succeeded.
bool ExecuteFile(const std::string& file, const std::string& parameters, const std::string& folder, int showCommand);
// The arguments ExecuteFile passes for [parameters].
std::vector<std::string> SplitParameters(const std::string& parameters);

// Renames [source] to [destination] without ever replacing an existing destination. When the
// rename fails: a read-only source raises EFCantMove "Cannot move file <source>"; otherwise the
// destination becomes a copy (CopyFile) and the source stays.
void MoveFile(const std::string& source, const std::string& destination);

} // namespace kelvory::shell
