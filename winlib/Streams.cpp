// Streams.cpp — stream classes over POSIX descriptors and memory.
#include "winlib/Streams.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/FileSave.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvory::winlib {

// Registers each stream class under its parent. Only THandleStream (taking an int32_t handle) and
// TFileStream (taking a name and a mode) get script-visible constructors.
WINLIB_DEFINE_CLASS(TStream, TObject, nullptr)
WINLIB_DEFINE_CLASS(THandleStream, TStream, [](TClassMembers& m) { m.AddConstructor<THandleStream, int32_t>(); })
WINLIB_DEFINE_CLASS(TFileStream, THandleStream,
                    [](TClassMembers& m) { m.AddConstructor<TFileStream, std::string, uint16_t>(); })
WINLIB_DEFINE_CLASS(TCustomMemoryStream, TStream, nullptr)
WINLIB_DEFINE_CLASS(TMemoryStream, TCustomMemoryStream, nullptr)
WINLIB_DEFINE_CLASS(TResourceStream, TCustomMemoryStream, nullptr)

// ===== TStream =====

int64_t TStream::GetSize() {
    // Size is found by seeking to the end and then seeking back, so it works for any stream whose
    // Seek reports positions. For example, at position 10 in a 100-byte stream, this returns 100
    // and leaves the position at 10.
    const int64_t position = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

// The base stream cannot resize, so the request is dropped silently.
void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of 0 never calls Read. Any other count, including a negative one (Read returns 0 for
    // it), must be matched exactly or the call throws.
    if (count != 0 && Read(buffer, count) != count) throw StreamReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count != 0 && Write(buffer, count) != count) throw StreamWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 means the whole source: it rewinds the source and copies its full size.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    // A negative count, or an empty source when the count was 0, copies nothing.
    if (count <= 0) return 0;
    constexpr int64_t BufferSize = 64 * 1024;
    // The buffer is sized to the smaller of the count and 64 KiB, so a 1000-byte copy allocates
    // 1000 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, BufferSize)));
    int64_t left = count;
    // Copies in chunks of at most 64 KiB; 150000 bytes go as 65536, 65536 and 18928. A short read
    // throws, and the chunks already written stay written.
    while (left > 0) {
        const int64_t chunk = std::min(left, BufferSize);
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        left -= chunk;
    }
    return count;
}

namespace {

void CheckBuffer(const std::string& buffer, int64_t count) {
    // Only an oversized count is rejected here; negative counts pass and are handled by each
    // caller.
    if (count > static_cast<int64_t>(buffer.size())) throw EBufferError::TooSmall();
}

} // namespace

int64_t TStream::ReadInto(std::string& buffer, int64_t count) {
    CheckBuffer(buffer, count);
    // A count of 0 or less reads nothing and returns 0 without calling Read.
    return count > 0 ? Read(buffer.data(), count) : 0;
}

int64_t TStream::WriteFrom(const std::string& buffer, int64_t count) {
    CheckBuffer(buffer, count);
    return count > 0 ? Write(buffer.data(), count) : 0;
}

void TStream::ReadBufferInto(std::string& buffer, int64_t count) {
    CheckBuffer(buffer, count);
    // The buffer check runs first, so a negative count passes it and is refused here as a read
    // error.
    if (count < 0) throw StreamReadError();
    ReadBuffer(buffer.data(), count);
}

void TStream::WriteBufferFrom(const std::string& buffer, int64_t count) {
    CheckBuffer(buffer, count);
    if (count < 0) throw StreamWriteError();
    WriteBuffer(buffer.data(), count);
}

std::string TStream::ReadRest() {
    const int64_t left = GetSize() - GetPosition();
    std::string bytes;
    if (left <= 0) return bytes;
    // The remaining length is checked against the memory stream's limit before any allocation is
    // tried.
    if (left > TMemoryStream::MaxSize) throw EMemoryStreamError::OutOfMemory();
    bytes.resize(static_cast<size_t>(left));
    ReadBuffer(bytes.data(), left);
    return bytes;
}

// ===== THandleStream =====

int64_t THandleStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        // Repeats the read until the count is filled, because one read call can return fewer bytes
        // than asked.
        const ssize_t n = ::read(m_handle, out + done, static_cast<size_t>(count - done));
        // A read interrupted by a signal is retried and is not treated as an error.
        if (n < 0 && errno == EINTR) continue;
        // Zero (end of file) or an error stops the loop and returns the partial count, which
        // ReadBuffer then reports as a short read.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(m_handle, in + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // As in Read, a zero or failed write ends the loop with the count done so far.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t offset, uint16_t origin) {
    // Any origin other than soFromCurrent or soFromEnd seeks from the beginning.
    int whence = SEEK_SET;
    if (origin == soFromCurrent)
        whence = SEEK_CUR;
    else if (origin == soFromEnd)
        whence = SEEK_END;
    // A failed lseek returns -1, and that value is passed back as the position.
    const off_t result = ::lseek(m_handle, static_cast<off_t>(offset), whence);
    return static_cast<int64_t>(result);
}

void THandleStream::SetSize(int64_t newSize) {
    // A negative size is refused before ftruncate is called.
    if (newSize < 0 || ::ftruncate(m_handle, static_cast<off_t>(newSize)) != 0) {
        throw EStreamError("Stream size error");
    }
    // Shrinking below the position pulls the position back to the new end.
    if (GetPosition() > newSize) SetPosition(newSize);
}

// ===== TFileStream =====

namespace {

int OpenFlags(uint16_t mode, bool& valid) {
    valid = true;
    // fmCreate is checked before the nibble: its low nibble is 0x0F, which would otherwise fall
    // into the invalid default case.
    if (mode == fmCreate) return O_CREAT | O_TRUNC | O_RDWR;
    // Only the access nibble counts. fmOpenWrite | fmShareDenyNone (0x41) masks to 1 and opens
    // O_WRONLY.
    switch (mode & 0x0F) {
    case fmOpenRead: return O_RDONLY;
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: valid = false; return 0;
    }
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : THandleStream(-1), m_fileName(fileName) {
    bool valid = false;
    const int flags = OpenFlags(mode, valid);
    // A mode whose access nibble is not 0, 1 or 2 fails as an open error carrying EINVAL.
    if (!valid) throw EFOpenError::FromErrno(fileName, EINVAL);
    int fd;
    do {
        // Retries open while it is interrupted by a signal. O_CLOEXEC keeps the descriptor out of
        // exec'd children, and 0644 applies only when the file is created.
        fd = ::open(fileName.c_str(), flags | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Only fmCreate reports a failure as a create error; every other mode reports an open
        // error.
        if (mode == fmCreate) throw EFCreateError::FromErrno(fileName, errno);
        throw EFOpenError::FromErrno(fileName, errno);
    }
    // A folder opens for reading on POSIX, but reads fail and its size is meaningless.
    struct stat info {};
    // If fstat itself fails, the descriptor is kept and the stream opens anyway.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw EFOpenError::FromErrno(fileName, EISDIR);
    }
    m_handle = fd;
}

std::unique_ptr<TFileStream> TFileStream::FromHandle(const std::string& fileName, int handle) {
    // Uses new directly because the adopting constructor is private, which std::make_unique cannot
    // reach.
    return std::unique_ptr<TFileStream>(new TFileStream(fileName, handle, true));
}

TFileStream::~TFileStream() {
    // Closes only a valid descriptor, so a stream holding -1 closes nothing.
    if (m_handle >= 0) ::close(m_handle);
}

// ===== TCustomMemoryStream =====

int64_t TCustomMemoryStream::Read(void* buffer, int64_t count) {
    const auto size = static_cast<int64_t>(m_data.size());
    // Seek can place the position past the end; reading there returns 0.
    if (count <= 0 || m_position >= size) return 0;
    const int64_t n = std::min(count, size - m_position);
    std::memcpy(buffer, m_data.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// The base memory stream accepts no writes: it returns 0, and WriteBuffer turns that into a write
// error.
int64_t TCustomMemoryStream::Write(const void*, int64_t) { return 0; }

int64_t TCustomMemoryStream::Seek(int64_t offset, uint16_t origin) {
    // As in THandleStream, any other origin counts from the beginning.
    int64_t base = 0;
    if (origin == soFromCurrent)
        base = m_position;
    else if (origin == soFromEnd)
        base = static_cast<int64_t>(m_data.size());
    // Positions before the start clamp to 0; overflow saturates instead of wrapping.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : INT64_MAX;
    // Negative targets become 0. There is no upper clamp, so a position past the size is allowed.
    m_position = std::max<int64_t>(target, 0);
    return m_position;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    // Empty content writes nothing, so not even a zero-length write reaches [stream].
    if (m_data.empty()) return;
    if (&stream == this) {
        // Writing into itself may move the memory the bytes come from: write a copy.
        const std::vector<uint8_t> copy = m_data;
        stream.WriteBuffer(copy.data(), static_cast<int64_t>(copy.size()));
        return;
    }
    stream.WriteBuffer(m_data.data(), static_cast<int64_t>(m_data.size()));
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    // Saves all bytes whatever the position, like SaveToStream.
    SaveFileBytes(fileName, {reinterpret_cast<const char*>(m_data.data()), m_data.size()});
}

// ===== TMemoryStream =====

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    // A count of 0 or less writes nothing and returns 0.
    if (count <= 0) return 0;
    int64_t end = 0;
    // Computes the end position and rejects overflow or anything past MaxSize before changing
    // anything.
    if (__builtin_add_overflow(m_position, count, &end) || end > MaxSize) {
        throw EMemoryStreamError::OutOfMemory();
    }
    // Growing zero-fills any gap. At position 10 with size 4, writing 2 bytes gives size 12, with
    // bytes 4 to 9 set to 0.
    if (end > static_cast<int64_t>(m_data.size())) SetSize(end);
    std::memcpy(m_data.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

void TMemoryStream::SetSize(int64_t newSize) {
    // Both bounds are checked before any allocation.
    if (newSize < 0 || newSize > MaxSize) throw EMemoryStreamError::OutOfMemory();
    try {
        // Reserves at least double the capacity, capped at MaxSize. With capacity 100, a size of
        // 101 reserves 200.
        if (newSize > static_cast<int64_t>(m_data.capacity())) {
            // Grow geometrically so that a run of small writes stays linear.
            m_data.reserve(
                static_cast<size_t>(std::min(MaxSize, std::max(newSize, static_cast<int64_t>(m_data.capacity()) * 2))));
        }
        m_data.resize(static_cast<size_t>(newSize), 0);
    } catch (const std::bad_alloc&) {
        throw EMemoryStreamError::OutOfMemory();
    }
    // Shrinking below the position moves the position to the new end.
    if (m_position > newSize) m_position = newSize;
}

void TMemoryStream::Clear() {
    m_data.clear();
    // clear keeps the capacity; shrink_to_fit asks to release it.
    m_data.shrink_to_fit();
    m_position = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    if (&stream == this) { // the content stays as it is
        m_position = 0;
        return;
    }
    // Rewinds [stream] and takes its whole content, not just the part after its position.
    stream.SetPosition(0);
    const int64_t size = stream.GetSize();
    // A source larger than MaxSize throws here, before anything is read.
    SetSize(size);
    // If the source returns fewer bytes than its size, ReadBuffer throws after this stream has
    // already been resized.
    if (size > 0) stream.ReadBuffer(m_data.data(), size);
    m_position = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // The file is closed when the local stream goes out of scope, including when the load throws.
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

// ===== TResourceStream =====

int64_t TResourceStream::Write(const void*, int64_t) {
    // Throws instead of returning 0, so direct Write calls fail too, not only WriteBuffer.
    throw EStreamError("Can't write to a read-only resource stream");
}

} // namespace kelvory::winlib
