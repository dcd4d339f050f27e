// StreamsTest.cpp — memory, file, handle and resource streams; buffer checks of the script forms.
#include "winlib/Streams.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Graphics.h"
#include "winlib/Picture.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace kelvory::winlib {
namespace {

// A fresh temporary folder per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/kelvory-streams-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadAll(const std::string& path) {
    TFileStream file(path, fmOpenRead);
    return file.ReadRest();
}

// Writes five bytes, then walks a table of seeks that shows how each origin is resolved and
// clamped.
TEST(MemoryStream, WriteSeekReadPositionSize) {
    TMemoryStream stream;
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.GetPosition(), 5);
    EXPECT_EQ(stream.GetSize(), 5);
    // Traced against size 5: 1 from the beginning gives 1; 2 from current gives 3; -1 from the end
    // gives 4; -100 from current would be -96 and is clamped to 0; 10 from the end gives 15, past
    // the end, which is allowed.
    const struct {
        int64_t offset;
        uint16_t origin;
        int64_t expected;
    } seeks[] = {
        {1, soFromBeginning, 1},  {2, soFromCurrent, 3}, {-1, soFromEnd, 4},
        {-100, soFromCurrent, 0}, {10, soFromEnd, 15},
    };
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(stream.Seek(s.offset, s.origin), s.expected);
    }
    // Reading past the end gives nothing; writing there fills the gap with zero bytes.
    char c = 'x';
    // The position is still 15 after the table, past the size of 5, so nothing is read and c keeps
    // its value.
    EXPECT_EQ(stream.Read(&c, 1), 0);
    // Bytes 5 and 6 lie between the old end and position 7, so the write zero-fills them and the
    // size becomes 8.
    stream.SetPosition(7);
    stream.WriteBuffer("!", 1);
    EXPECT_EQ(stream.GetBytes(), std::string("hello\0\0!", 8));
    stream.SetPosition(1);
    char buffer[3] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "ell");
    // A negative count reads nothing and returns 0 rather than raising.
    EXPECT_EQ(stream.Read(buffer, -4), 0);
}

TEST(MemoryStream, SetSizeTruncatesPositionAndRefusesBadSizes) {
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    // Shrinking to 3 pulls the position of 6 down to the new end.
    stream.SetSize(3);
    EXPECT_EQ(stream.GetPosition(), 3);
    EXPECT_EQ(stream.GetBytes(), "abc");
    for (int64_t bad : {int64_t{-1}, TMemoryStream::MaxSize + 1}) {
        SCOPED_TRACE(bad);
        try {
            stream.SetSize(bad);
            ADD_FAILURE() << "no error";
        } catch (const EMemoryStreamError& e) {
            EXPECT_STREQ(e.what(), "Out of memory while expanding memory stream");
        }
    }
    EXPECT_EQ(stream.GetSize(), 3);
    stream.Clear();
    EXPECT_EQ(stream.GetSize(), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
}

// Read reports a short count, but ReadBuffer raises when it gets fewer bytes than asked: two are
// stored and three are requested.
TEST(Stream, ShortReadsAndWritesRaise) {
    TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    stream.SetPosition(0);
    char buffer[4];
    try {
        stream.ReadBuffer(buffer, 3);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // A default-built resource stream holds no bytes and refuses writes with an EStreamError or a
    // subclass of it.
    TResourceStream resource;
    EXPECT_EQ(resource.GetSize(), 0);
    EXPECT_EQ(resource.Read(buffer, 4), 0);
    EXPECT_THROW(resource.WriteBuffer("x", 1), EStreamError);
    TCustomMemoryStream readOnly;
    try {
        readOnly.WriteBuffer("x", 1);
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST(Stream, ScriptBuffersAreNeverOverrun) {
    TMemoryStream stream;
    stream.WriteBuffer("0123456789", 10);
    stream.SetPosition(0);
    std::string buffer = "....";
    // A count within the string reads into its bytes.
    EXPECT_EQ(stream.ReadInto(buffer, 3), 3);
    EXPECT_EQ(buffer, "012.");
    // A count beyond the string is refused before anything is read.
    const struct {
        const char* what;
        std::function<void()> call;
    } tooSmall[] = {
        {"Read", [&] { stream.ReadInto(buffer, 5); }},
        {"ReadBuffer", [&] { stream.ReadBufferInto(buffer, 5); }},
        {"Write", [&] { stream.WriteFrom(buffer, 5); }},
        {"WriteBuffer", [&] { stream.WriteBufferFrom(buffer, 5); }},
    };
    // Each call asks for 5 bytes against a 4-character string and must raise EBufferError.
    for (const auto& c : tooSmall) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const EBufferError& e) {
            EXPECT_STREQ(e.what(), "Buffer too small");
        }
    }
    // The buffer and the position of 3 are unchanged, so each refusal came before any byte moved.
    EXPECT_EQ(buffer, "012.");
    EXPECT_EQ(stream.GetPosition(), 3);
    std::string empty;
    EXPECT_EQ(stream.ReadInto(empty, 0), 0);
    // A zero or negative count on an empty string reads nothing, while the ReadBuffer form on the
    // next line raises EReadError instead.
    EXPECT_EQ(stream.ReadInto(empty, -3), 0);
    EXPECT_THROW(stream.ReadBufferInto(empty, -3), EReadError);
}

TEST(Stream, CopyFromZeroCopiesWholeSource) {
    TMemoryStream source;
    source.WriteBuffer("abcdef", 6);
    source.SetPosition(4);
    TMemoryStream target;
    // A count of 0 copies from the start of the source whatever its position (here 4), so all 6
    // bytes are copied.
    EXPECT_EQ(target.CopyFrom(source, 0), 6);
    EXPECT_EQ(target.GetBytes(), "abcdef");
    source.SetPosition(2);
    TMemoryStream part;
    // A positive count copies from the source's current position: 3 bytes from position 2 give
    // "cde".
    EXPECT_EQ(part.CopyFrom(source, 3), 3);
    EXPECT_EQ(part.GetBytes(), "cde");
    // The source now sits at 5 with one byte left, so asking for 5 raises.
    EXPECT_THROW(part.CopyFrom(source, 5), EReadError);
}

TEST(FileStream, CreateWriteOpenRead) {
    TempDir dir;
    const std::string path = dir.File("data");
    {
        TFileStream file(path, fmCreate);
        // The six bytes, including the CR LF pair and a high byte, must come back unchanged, with
        // no line-ending translation.
        file.WriteBuffer("abc\r\n\xE9", 6);
        EXPECT_EQ(file.GetSize(), 6);
    }
    EXPECT_EQ(ReadAll(path), "abc\r\n\xE9");
    {
        TFileStream file(path, fmOpenReadWrite);
        // Appending Z makes 7 bytes; SetSize(2) then cuts the file to "ab".
        file.Seek(0, soFromEnd);
        file.WriteBuffer("Z", 1);
        file.SetSize(2);
    }
    EXPECT_EQ(ReadAll(path), "ab");
    {
        // fmCreate truncates an existing file.
        TFileStream file(path, fmCreate);
    }
    EXPECT_EQ(ReadAll(path), "");
    {
        TFileStream file(path, fmOpenRead);
        // A write on a read-only file stream returns 0 rather than raising.
        EXPECT_EQ(file.Write("x", 1), 0);
    }
}

TEST(FileStream, OpenFailuresNameTheFile) {
    TempDir dir;
    const std::string missing = dir.File("missing");
    try {
        TFileStream file(missing, fmOpenRead | fmShareDenyWrite);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        // The message quotes the path and appends the system's error text.
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    const std::string inMissingDir = dir.File("no/such/file");
    try {
        TFileStream file(inMissingDir, fmCreate);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + inMissingDir + "\". No such file or directory");
    }
    EXPECT_THROW(TFileStream(dir.File("x"), 0x0003), EFOpenError);
    // A folder is no file, in any mode.
    std::string folder = dir.File("");
    // File("") ends with a slash; removing it leaves the temporary folder's own path.
    folder.pop_back(); // no trailing slash
    for (uint16_t mode : {fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate}) {
        SCOPED_TRACE(mode);
        try {
            TFileStream file(folder, mode);
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            // Only fmCreate reports "create"; every other mode reports "open". Catching
            // EStreamError covers both error types.
            const std::string verb = mode == fmCreate ? "create" : "open";
            EXPECT_EQ(std::string(e.what()), "Cannot " + verb + " file \"" + folder + "\". Is a directory");
        }
    }
}

TEST(HandleStream, ReadsAndWritesADescriptorItDoesNotOwn) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        THandleStream writer(fds[1]);
        EXPECT_EQ(writer.GetHandle(), fds[1]);
        writer.WriteBuffer("pipe", 4);
    }
    // The stream did not close the descriptor.
    EXPECT_EQ(write(fds[1], "!", 1), 1);
    // Closing the write end lets the reader get all five bytes, fewer than the eight asked for.
    close(fds[1]);
    THandleStream reader(fds[0]);
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "pipe!");
    close(fds[0]);
}

// A script may hand a memory stream its own self: saving appends a copy of the content at the
// position, loading keeps the content and rewinds.
TEST(MemoryStream, SavesToAndLoadsFromItself) {
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    // Saving copies the content at the time of the call, "abc", to the position 3, giving "abcabc"
    // and leaving the position at 6.
    stream.SaveToStream(stream);
    EXPECT_EQ(stream.GetBytes(), "abcabc");
    EXPECT_EQ(stream.GetPosition(), 6);
    stream.SetPosition(2);
    // Loading from itself keeps the bytes but rewinds, even from position 2.
    stream.LoadFromStream(stream);
    EXPECT_EQ(stream.GetBytes(), "abcabc");
    EXPECT_EQ(stream.GetPosition(), 0);
    TMemoryStream target;
    // An empty stream copying from itself copies nothing.
    EXPECT_EQ(target.CopyFrom(target, 0), 0);
    // The copy of all 6 bytes lands after the existing content, doubling it to 12 bytes.
    EXPECT_EQ(stream.CopyFrom(stream, 0), 6);
    EXPECT_EQ(stream.GetBytes(), "abcabcabcabc");
}

TEST(MemoryStream, FileRoundTrip) {
    TempDir dir;
    const std::string path = dir.File("mem");
    TMemoryStream stream;
    // The length is given because the data begins with a zero byte.
    stream.WriteBuffer("\0\1\2xyz", 6);
    stream.SaveToFile(path);
    TMemoryStream loaded;
    loaded.WriteBuffer("old content", 11);
    // Loading replaces the 11 old bytes entirely and leaves the position at 0.
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.GetPosition(), 0);
    EXPECT_EQ(loaded.GetBytes(), std::string("\0\1\2xyz", 6));
}

} // namespace
} // namespace kelvory::winlib

namespace kelvory::winlib {
namespace {

// The abstract bases of the data and graphics classes refuse construction by name.
TEST(StreamClasses, AbstractBasesRefuseConstructionByName) {
    // Each of the four abstract classes must raise EAbstractError naming itself.
    for (const TClass* cls : {&TStream::StaticClass(), &TStrings::StaticClass(), &TGraphicsObject::StaticClass(),
                              &TGraphic::StaticClass()}) {
        SCOPED_TRACE(cls->ClassName());
        try {
            std::unique_ptr<TObject> made(cls->Create());
            ADD_FAILURE() << "created";
        } catch (const EAbstractError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create an instance of abstract class " + cls->ClassName());
        }
    }
}

TEST(StreamClasses, FactoriesBuildCompleteObjects) {
    // Checked only against the base Exception type.
    EXPECT_THROW(TStream::StaticClass().Create(), Exception);
    std::unique_ptr<TObject> memory(TMemoryStream::StaticClass().Create());
    auto* stream = memory->As<TMemoryStream>();
    // ASSERT_NE stops the test before the pointer is used if As gives null.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Write("ab", 2), 2);
    std::unique_ptr<TObject> resource(TResourceStream::StaticClass().Create());
    EXPECT_EQ(resource->As<TStream>()->GetSize(), 0);
    EXPECT_TRUE(resource->InheritsFrom(TCustomMemoryStream::StaticClass()));
    TempDir dir;
    // The explicit template arguments pass the path and the mode to the file stream's constructor,
    // creating the file in the temporary folder.
    std::unique_ptr<TObject> file(
        TFileStream::StaticClass().CreateWith<std::string, uint16_t>(dir.File("f"), fmCreate));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ClassName(), "TFileStream");
    // A file stream is also a handle stream in the class hierarchy.
    EXPECT_TRUE(file->InheritsFrom(THandleStream::StaticClass()));
}

} // namespace
} // namespace kelvory::winlib
