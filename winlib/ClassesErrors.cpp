// ClassesErrors.cpp — message texts of the data classes' exceptions.
#include "winlib/ClassesErrors.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace kelvory::winlib {

// The index is printed as given, so 5 gives "List index out of bounds (5)" and -1 gives "(-1)".
EListError ListIndexError(int64_t index) {
    return EListError("List index out of bounds (" + std::to_string(index) + ")");
}

EStringListError EStringListError::Duplicate() { return EStringListError("String list does not allow duplicates"); }

EStringListError EStringListError::SortedList() {
    return EStringListError("Operation not allowed on sorted string list");
}

EBitsError EBitsError::IndexOutOfRange() { return EBitsError("Bits index out of range"); }

EReadError StreamReadError() { return EReadError("Stream read error"); }

EWriteError StreamWriteError() { return EWriteError("Stream write error"); }

EBufferError EBufferError::TooSmall() { return EBufferError("Buffer too small"); }

EMemoryStreamError EMemoryStreamError::OutOfMemory() {
    return EMemoryStreamError("Out of memory while expanding memory stream");
}

// When the absolute path cannot be formed, the name is returned unchanged; otherwise
// lexically_normal drops "." and ".." parts without touching the disk, so "sub/../a.txt" becomes
// the current directory followed by "a.txt".
std::string ExpandFileName(const std::string& fileName) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(fileName, ec);
    if (ec) return fileName;
    return path.lexically_normal().string();
}

namespace {

// [error] is an errno value; generic_category turns it into the system's text for that code, which
// follows the quoted expanded name.
std::string FileErrorText(const char* verb, const std::string& fileName, int error) {
    return std::string("Cannot ") + verb + " file \"" + ExpandFileName(fileName) + "\". " +
           std::generic_category().message(error);
}

} // namespace

// Both file errors share FileErrorText and differ only in the verb, "create" or "open".
EFCreateError EFCreateError::FromErrno(const std::string& fileName, int error) {
    return EFCreateError(FileErrorText("create", fileName, error));
}

EFOpenError EFOpenError::FromErrno(const std::string& fileName, int error) {
    return EFOpenError(FileErrorText("open", fileName, error));
}

} // namespace kelvory::winlib
