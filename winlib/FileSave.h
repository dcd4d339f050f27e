// FileSave.h — saving a file so that a failed or killed save never costs the old one.
// The new content goes to a temporary file of an unguessable name beside the target
// (".<name>.kelvory-save-XXXXXX"), is flushed to the disk and only then renamed over the target.
// Until that rename the target is untouched; a save that fails removes its temporary file, and
// the next save of the same target removes what a killed save left (a temporary file whose
// writer still runs holds a lock on it and is left alone).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace kelvory::winlib {

// The process's file-creation mask, read without changing it (another thread may create files).
mode_t CurrentUmask();

// Removes the files in [folder] named one of [prefixes] and six characters of mkostemp's that no
// process holds a lock on: the temporary files of writers killed before they renamed them (a
// writer still running holds its lock). Files of other kinds and links are left alone.
void RemoveUnheldTemporaries(const std::string& folder, std::initializer_list<std::string_view> prefixes);

// One save in progress. Open, Write any number of times, Commit; a save that is not committed
// removes its temporary file when it goes. Failures return false and leave the error number in
// Error(); the target is as it was.
class TFileSave {
public:
    // [fileName]: the file to replace; a symbolic link stays a link and the file it names is
    // replaced. [mode]: the new file's permission bits; without it the file keeps the bits of the
    // one it replaces, and a new one gets 0666 less the umask.
    explicit TFileSave(const std::string& fileName, std::optional<mode_t> mode = std::nullopt);
    TFileSave(const TFileSave&) = delete;
    TFileSave& operator=(const TFileSave&) = delete;
    ~TFileSave();

    // Removes the leftovers of killed saves of the target and makes the temporary file.
    bool Open();
    bool Write(const void* data, size_t size);
    // Flushes the temporary file to the disk and renames it over the target.
    bool Commit();

    int Error() const { return m_error; }
    // The file the rename replaces (a link's target).
    const std::string& Target() const { return m_target; }

private:
    bool Fail(int error);

    std::string m_target;
    std::string m_temporary;
    std::optional<mode_t> m_mode;
    int m_fd = -1;
    int m_error = 0;
    size_t m_written = 0;
    size_t m_faultAfter = 0; // the injected fault this save took when it opened
    int m_faultError = 0;
    bool m_made = false;
    bool m_committed = false;
};

// Replaces the content of [fileName] by [bytes] through a TFileSave. An existing target the user
// may not write to is not replaced; an existing target that is no plain file (a device, a pipe)
// is written in place, as there is nothing to rename over it. Raises EFCreateError "Cannot create
// file "<expanded name>". <system error text>" for any failure; the old file is then whole and
// no temporary file is left.
void SaveFileBytes(const std::string& fileName, std::string_view bytes);

// For tests: every save started after this call fails with [error] once [bytes] of its content
// have been written (those bytes do reach the temporary file). An [error] of 0 ends the fault.
void InjectSaveWriteError(size_t bytes, int error);

} // namespace kelvory::winlib
