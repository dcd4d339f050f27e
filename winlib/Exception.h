// Exception.h — the window library's exception classes.
// The library reports misuse the way its script users expect: by raising an exception whose
// message becomes the script's error text (the engine's bridge turns every C++ exception into
// erCustomError). These are the object model's and the form file's errors; other units keep
// theirs in their own files.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvory::winlib {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Assign between unrelated classes ("Cannot assign a TFont to a TPen").
class EConvertError : public Exception {
    using Exception::Exception;
};
// Component naming and ownership errors.
class EComponentError : public Exception {
    using Exception::Exception;
};
// A class name the registry does not know.
class EClassNotFound : public Exception {
    using Exception::Exception;
};
// Construction of an abstract class through its class reference.
class EAbstractError : public Exception {
    using Exception::Exception;
};
// An operation the object's state does not allow.
class EInvalidOperation : public Exception {
    using Exception::Exception;
};
// An index outside a list's bounds ("List index out of bounds (5)").
class EListError : public Exception {
    using Exception::Exception;
};
// Component streaming and streams: bad data while reading, failures while writing.
class EFilerError : public Exception {
    using Exception::Exception;
};
class EReadError : public EFilerError {
    using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {
    using EFilerError::EFilerError;
};

} // namespace kelvory::winlib
