// Streams.h — TStream and its descendants: handle, file, memory and resource streams.
// Positions and sizes are 64-bit inside; the script bridge narrows them to 32 bits.
// A stream reads and writes raw bytes; nothing here interprets them as text.
#pragma once

#include "winlib/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

// Origins of Seek (the script's soFromBeginning, soFromCurrent, soFromEnd).
enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File modes of TFileStream: the low nibble is the access, the next one the sharing; fmCreate
// creates or truncates the file and opens it for reading and writing.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFFFF,
};

class TStream : public TObject {
    WINLIB_OBJECT
public:
    TStream() = default;

    // Reads up to [count] bytes into [buffer]; returns how many were read (0 at the end or for a
    // count of 0 or less).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to [count] bytes; returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new position. [origin] is one of the so* values.
    virtual int64_t Seek(int64_t offset, uint16_t origin) = 0;

    int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t position) { Seek(position, soFromBeginning); }
    virtual int64_t GetSize();
    // Streams that cannot change their size ignore this.
    virtual void SetSize(int64_t newSize);

    // Read or write exactly [count] bytes, else EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);

    // Copies [count] bytes from [source]'s position; a count of 0 copies the whole of [source]
    // from its start. Returns the number of bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);

    // Script forms: the bytes of a script string serve as the buffer. A [count] larger than the
    // string raises EBufferError "Buffer too small"; nothing is ever written past its end.
    int64_t ReadInto(std::string& buffer, int64_t count);
    int64_t WriteFrom(const std::string& buffer, int64_t count);
    void ReadBufferInto(std::string& buffer, int64_t count);
    void WriteBufferFrom(const std::string& buffer, int64_t count);

    // Everything from the position to the end, as bytes.
    std::string ReadRest();
};

// A stream over a POSIX file descriptor that it does not own.
class THandleStream : public TStream {
    WINLIB_OBJECT
public:
    explicit THandleStream(int handle) : m_handle(handle) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, uint16_t origin) override;
    void SetSize(int64_t newSize) override;

    int GetHandle() const { return m_handle; }

protected:
    int m_handle = -1;
};

// A file opened by name; the descriptor is closed with the stream.
// The sharing bits of [mode] are accepted and ignored: POSIX has no mandatory sharing modes.
class TFileStream : public THandleStream {
    WINLIB_OBJECT
public:
    // Raises EFCreateError (fmCreate) or EFOpenError when the file cannot be opened.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;

    // Takes over [handle], a descriptor the caller opened for [fileName] with flags of its own
    // (O_NOFOLLOW, a folder descriptor's openat); the stream closes it.
    static std::unique_ptr<TFileStream> FromHandle(const std::string& fileName, int handle);

    const std::string& GetFileName() const { return m_fileName; }

private:
    TFileStream(const std::string& fileName, int handle, bool /*adopt*/)
        : THandleStream(handle), m_fileName(fileName) {}

    std::string m_fileName;
};

// A stream over a block of memory it holds; reads and seeks only.
class TCustomMemoryStream : public TStream {
    WINLIB_OBJECT
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, uint16_t origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(m_data.size()); }

    const uint8_t* GetMemory() const { return m_data.data(); }
    std::string_view GetBytes() const { return {reinterpret_cast<const char*>(m_data.data()), m_data.size()}; }

    // Writes the whole content (not only from the position) to [stream], or to a file through
    // SaveFileBytes (a failed save leaves the old file whole).
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

protected:
    std::vector<uint8_t> m_data;
    int64_t m_position = 0;
};

// A growable memory stream.
class TMemoryStream : public TCustomMemoryStream {
    WINLIB_OBJECT
public:
    // The largest size a memory stream grows to (1 GiB); beyond it, EMemoryStreamError.
    static constexpr int64_t MaxSize = int64_t{1} << 30;

    int64_t Write(const void* buffer, int64_t count) override;
    // A negative or too large size raises EMemoryStreamError; new bytes are zero.
    void SetSize(int64_t newSize) override;

    void Clear();
    // Replace the content by the whole of [stream] / the file's bytes; the position becomes 0.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
};

// Resources do not exist on this platform: a resource stream is an empty, read-only stream.
class TResourceStream : public TCustomMemoryStream {
    WINLIB_OBJECT
public:
    // Raises EStreamError "Can't write to a read-only resource stream".
    int64_t Write(const void* buffer, int64_t count) override;
};

} // namespace kelvory::winlib
