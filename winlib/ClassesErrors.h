// ClassesErrors.h — the exceptions the data classes raise (lists, bits, streams, files, parser).
// Their messages are what a script sees: the script bridge turns any exception that leaves a
// library call into a run-time error carrying the exception's message. EListError, EReadError
// and EWriteError are the library's own (Exception.h); the rest are declared here.
#pragma once

#include "winlib/Exception.h"

#include <cstdint>
#include <string>

namespace kelvory::winlib {

// "List index out of bounds (5)"
EListError ListIndexError(int64_t index);
// "Stream read error" / "Stream write error"
EReadError StreamReadError();
EWriteError StreamWriteError();

class EStringListError : public EListError {
public:
    using EListError::EListError;
    static EStringListError Duplicate(); // "String list does not allow duplicates"
    static EStringListError SortedList(); // "Operation not allowed on sorted string list"
};

class EBitsError : public Exception {
public:
    using Exception::Exception;
    static EBitsError IndexOutOfRange(); // "Bits index out of range"
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A script handed a buffer string shorter than the byte count of a read or write.
class EBufferError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EBufferError TooSmall(); // "Buffer too small"
};

class EMemoryStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
    static EMemoryStreamError OutOfMemory(); // "Out of memory while expanding memory stream"
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // Cannot create file "<expanded name>". <system error text>
    static EFCreateError FromErrno(const std::string& fileName, int error);
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // Cannot open file "<expanded name>". <system error text>
    static EFOpenError FromErrno(const std::string& fileName, int error);
};

class EParserError : public Exception {
public:
    using Exception::Exception;
};

// The absolute, lexically normalised form of [fileName], as file errors name it.
std::string ExpandFileName(const std::string& fileName);

} // namespace kelvory::winlib
