// ShellTest.cpp — copy, attributes, start and move, in a temporary folder.
#include "HeadlessProgram.h"
#include "TempFolder.h"
#include "WidgetTestSupport.h"

#include "shell/Shell.h"

#include "winlib/FileSave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <typeinfo>

namespace kelvory::shell {
namespace {

using player::test::ReadFile;
using player::test::TTempFolder;
using player::test::WriteFile;

// Byte i is (i*31+7) mod 256; since 31 is odd, every byte value, zero included, appears once in
// each run of 256 bytes. For example, byte 0 is 7 and byte 1 is 38.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

// Keeps the setuid, setgid and sticky bits along with the permissions; mode_t(-1) on a failed stat
// never equals a real mode, so a missing file fails the comparison.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// The mask can only be read by setting it, so it is set to 0 and then restored. Callers compare
// against 0755 & ~mask because newly created files get the mask applied.
mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Runs [action], expecting an exception of exactly [E] with [message].
template<class E, class F>
void ExpectRaise(F action, const std::string& message) {
    // Catching by E also catches subclasses, so the typeid check is what makes the match exact; an
    // exception of an unrelated type escapes and fails the test through gtest.
    try {
        action();
        ADD_FAILURE() << "no exception; expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(typeid(e), typeid(E));
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(CopyFile, CopiesEverySizeAroundTheBufferExactly) {
    TTempFolder folder;
    // 8191, 8192 and 8193 straddle one buffer of 8192 bytes; 3*8192+17 ends on a partial buffer; 0
    // and 2 MiB are the extremes.
    for (size_t size : {size_t(0), size_t(8191), size_t(8192), size_t(8193), size_t(3 * 8192 + 17), size_t(1) << 21}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        WriteFile(folder / "source", bytes);
        CopyFile(folder / "source", folder / "copy");
        EXPECT_EQ(ReadFile(folder / "copy"), bytes);
    }
}

TEST(CopyFile, CopyOntoItselfLeavesTheDataIntact) {
    TTempFolder folder;
    const std::string bytes = Pattern(20000);
    WriteFile(folder / "data", bytes);
    ASSERT_EQ(::link((folder / "data").c_str(), (folder / "hard").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "data").c_str(), (folder / "soft").c_str()), 0);
    // Each entry names the source itself: the bare folder and the folder with "/" resolve to
    // folder/data, because a folder destination takes the source's name. A copy that truncated the
    // destination before reading would wipe the data.
    const std::string destinations[] = {
        folder / "data", folder.Path(), folder.Path() + "/", folder / "hard", folder / "soft", folder / "./data",
    };
    for (const std::string& destination : destinations) {
        SCOPED_TRACE(destination);
        CopyFile(folder / "data", destination);
        EXPECT_EQ(ReadFile(folder / "data"), bytes);
    }
}

TEST(CopyFile, IntoAFolderTakesTheSourcesName) {
    TTempFolder folder;
    std::filesystem::create_directory(folder / "into");
    WriteFile(folder / "first.txt", "one");
    WriteFile(folder / "second.txt", "two");
    CopyFile(folder / "first.txt", folder / "into");
    // The trailing "/" must not change where the copy lands.
    CopyFile(folder / "second.txt", folder / "into/");
    EXPECT_EQ(ReadFile(folder / "into/first.txt"), "one");
    EXPECT_EQ(ReadFile(folder / "into/second.txt"), "two");
}

TEST(CopyFile, FailuresRaiseTheirTextsAndSpareTheDestination) {
    TTempFolder folder;
    WriteFile(folder / "keep", "kept");
    WriteFile(folder / "source", "data");
    std::filesystem::create_directory(folder / "sub");

    // A missing source names the source as given, and the destination is neither made nor cut.
    ExpectRaise<winlib::EFOpenError>([&] { CopyFile("no-such-dir-kv/missing.bin", folder / "keep"); },
                                     "Cannot open file no-such-dir-kv/missing.bin");
    // The source cannot be opened, so the destination is never created.
    ExpectRaise<winlib::EFOpenError>([&] { CopyFile(folder / "missing", folder / "new"); },
                                     "Cannot open file " + folder / "missing");
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
    // A folder is no file to copy.
    ExpectRaise<winlib::EFOpenError>([&] { CopyFile(folder / "sub", folder / "keep"); },
                                     "Cannot open file " + folder / "sub");
    EXPECT_EQ(ReadFile(folder / "keep"), "kept");
    // A destination that cannot be made is named in full.
    ExpectRaise<winlib::EFCreateError>([&] { CopyFile(folder / "source", folder / "absent/x"); },
                                       "Cannot create file " + folder / "absent/x");
    const std::string relative = "kelvory-no-such-folder/x";
    ExpectRaise<winlib::EFCreateError>([&] { CopyFile(folder / "source", relative); },
                                       "Cannot create file " + (std::filesystem::current_path() / relative).string());
    // The first read of this file fails: no silent empty copy.
    ExpectRaise<winlib::EStreamError>([&] { CopyFile("/proc/self/mem", folder / "mem"); },
                                      "Cannot read file /proc/self/mem");
}

TEST(CopyFile, TheCopyTakesTheSourcesPermissionBits) {
    TTempFolder folder;
    WriteFile(folder / "program", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((folder / "program").c_str(), 0755), 0);
    WriteFile(folder / "existing", "old");
    ASSERT_EQ(::chmod((folder / "existing").c_str(), 0600), 0);
    CopyFile(folder / "program", folder / "copy");
    // The existing 0600 file also ends up 0755 less the umask, so an existing destination does not
    // keep its own mode.
    CopyFile(folder / "program", folder / "existing");
    EXPECT_EQ(ModeOf(folder / "copy"), 0755 & ~Umask());
    EXPECT_EQ(ModeOf(folder / "existing"), 0755 & ~Umask());
    EXPECT_EQ(ReadFile(folder / "existing"), "#!/bin/sh\n");
}

// Lists only names, which lets a test show that no temporary file was left in the folder.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// An existing destination is replaced as a whole: a program still running from it keeps its own
// file (it is neither cut short under the program nor refused as busy), a link stays a link to
// the file that gets the copy, and a copy that fails leaves the destination and the folder as
// they were. A destination we may not write to is still refused.
TEST(CopyFile, AnExistingDestinationIsReplacedAsAWhole) {
    using player::test::TRunningProgram;
    TTempFolder folder;
    const std::string program = "#!/bin/sh\necho new\n";
    WriteFile(folder / "new", program);
    ASSERT_EQ(::chmod((folder / "new").c_str(), 0755), 0);
    {
        const TRunningProgram running(folder / "running");
        // RunningBytes is compared against /bin/cat's bytes, and after the copy it must still
        // match them. That holds only if the name now points to a new file and the running one was
        // left unwritten.
        const std::string old = ReadFile("/bin/cat");
        CopyFile(folder / "new", folder / "running");
        EXPECT_EQ(ReadFile(folder / "running"), program);
        EXPECT_EQ(ModeOf(folder / "running"), 0755 & ~Umask());
        EXPECT_TRUE(running.RunningBytes() == old) << "the running program's file was written over";
        EXPECT_TRUE(running.Answers());
    }

    WriteFile(folder / "target", "old");
    // The link target is relative, so it resolves inside the folder. The copy must write through
    // to "target" while "link" itself stays a link.
    ASSERT_EQ(::symlink("target", (folder / "link").c_str()), 0);
    CopyFile(folder / "new", folder / "link");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(ReadFile(folder / "target"), program);

    WriteFile(folder / "keep", "kept");
    const std::set<std::string> before = Entries(folder.Path());
    ExpectRaise<winlib::EStreamError>([&] { CopyFile("/proc/self/mem", folder / "keep"); },
                                      "Cannot read file /proc/self/mem");
    EXPECT_EQ(ReadFile(folder / "keep"), "kept");
    // A failed copy must leave no new entry, such as a half-written temporary file.
    EXPECT_EQ(Entries(folder.Path()), before);

    if (::geteuid() != 0) { // the superuser may write anything
        WriteFile(folder / "read-only", "mine");
        ASSERT_EQ(::chmod((folder / "read-only").c_str(), 0444), 0);
        // The folder is writable, so replacing the file by a new one would be possible; the test
        // still requires refusal when the destination itself is read-only.
        ExpectRaise<winlib::EFCreateError>([&] { CopyFile(folder / "new", folder / "read-only"); },
                                           "Cannot create file " + folder / "read-only");
        EXPECT_EQ(ReadFile(folder / "read-only"), "mine");
    }
}

// A write that fails midway, in a copy of 3 buffers and in a replacement of bytes: the old file is
// whole and no temporary file is left; a copy killed earlier left one, which the next copy removes.
TEST(CopyFile, AWriteFailingMidwayKeepsTheOldFileAndClearsAKilledCopysFile) {
    TTempFolder folder;
    // Three full buffers, with the injected failure at CopyBufferSize+100, that is, inside the
    // second buffer.
    const std::string source(3 * CopyBufferSize, 'n');
    WriteFile(folder / "source", source);
    WriteFile(folder / "Demo", "old program");
    WriteFile(folder / "Demo.kvl", "old script");
    // These leftovers use the temporary-name form ".<name>.kelvory-save-<suffix>"; the check after
    // the failing calls already expects them gone.
    WriteFile(folder / ".Demo.kelvory-save-a1B2c3", "a killed copy's part");
    WriteFile(folder / ".Demo.kvl.kelvory-save-a1B2c3", "a killed save's part");

    // As this test uses it, the call makes save writes fail with EIO at the given byte offset; (0,
    // 0) turns the injection off again.
    winlib::InjectSaveWriteError(CopyBufferSize + 100, EIO);
    ExpectRaise<winlib::EStreamError>([&] { CopyFile(folder / "source", folder / "Demo"); },
                                      "Cannot write file " + folder / "Demo");
    // ReplaceFileBytes reports the same write failure differently from CopyFile: an EFCreateError
    // with the name in quotes followed by the system's error text.
    ExpectRaise<winlib::EFCreateError>([&] { ReplaceFileBytes(folder / "Demo.kvl", source); },
                                       "Cannot create file \"" + folder / "Demo.kvl" + "\". Input/output error");
    winlib::InjectSaveWriteError(0, 0);
    EXPECT_EQ(ReadFile(folder / "Demo"), "old program");
    EXPECT_EQ(ReadFile(folder / "Demo.kvl"), "old script");
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"Demo", "Demo.kvl", "source"}));

    // With injection off, the same two calls succeed, and the folder still holds only the three
    // names.
    CopyFile(folder / "source", folder / "Demo");
    ReplaceFileBytes(folder / "Demo.kvl", "new script");
    EXPECT_EQ(ReadFile(folder / "Demo"), source);
    EXPECT_EQ(ReadFile(folder / "Demo.kvl"), "new script");
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"Demo", "Demo.kvl", "source"}));
}

TEST(MoveFile, RenamesWithoutEverReplacing) {
    TTempFolder folder;
    WriteFile(folder / "a", "new");
    MoveFile(folder / "a", folder / "b");
    EXPECT_FALSE(std::filesystem::exists(folder / "a"));
    EXPECT_EQ(ReadFile(folder / "b"), "new");

    // Onto an existing file both stay, the destination now a copy.
    WriteFile(folder / "s", "source");
    WriteFile(folder / "d", "destination");
    // When the destination exists, the source is copied over it and not removed.
    MoveFile(folder / "s", folder / "d");
    EXPECT_EQ(ReadFile(folder / "s"), "source");
    EXPECT_EQ(ReadFile(folder / "d"), "source");
}

TEST(MoveFile, AReadOnlySourceThatCannotBeRenamedRaises) {
    TTempFolder folder;
    WriteFile(folder / "ro", "read only");
    ASSERT_EQ(::chmod((folder / "ro").c_str(), 0444), 0);
    WriteFile(folder / "d", "destination");
    // Both files must be left exactly as they were.
    ExpectRaise<EFCantMove>([&] { MoveFile(folder / "ro", folder / "d"); }, "Cannot move file " + folder / "ro");
    EXPECT_EQ(ReadFile(folder / "d"), "destination");
    EXPECT_EQ(ReadFile(folder / "ro"), "read only");
    // A missing source ends in the copy's open error.
    ExpectRaise<winlib::EFOpenError>([&] { MoveFile(folder / "gone", folder / "d"); },
                                     "Cannot open file " + folder / "gone");
}

TEST(HasAttr, AttributesOfFilesFoldersLinksAndMissingNames) {
    TTempFolder folder;
    WriteFile(folder / "plain", "x");
    WriteFile(folder / "ro", "x");
    ASSERT_EQ(::chmod((folder / "ro").c_str(), 0444), 0);
    WriteFile(folder / ".hidden", "x");
    std::filesystem::create_directory(folder / "dir");
    std::filesystem::create_directory(folder / ".hdir");
    ASSERT_EQ(::symlink((folder / "dir").c_str(), (folder / "link").c_str()), 0);
    const struct {
        std::string name;
        uint16_t bits;
        bool expected;
    } cases[] = {
        {folder / "plain", 0, true},
        {folder / "plain", faArchive, true},
        {folder / "plain", faReadOnly, false},
        {folder / "plain", faDirectory, false},
        {folder / "plain", faHidden, false},
        {folder / "plain", faSysFile, false},
        {folder / "plain", faVolumeID, false},
        {folder / "ro", faReadOnly | faArchive, true},
        {folder / ".hidden", faHidden, true},
        {folder / "dir", faDirectory | faArchive, true},
        {folder / "dir", faDirectory | faReadOnly, false},
        {folder / ".hdir/", faHidden | faDirectory, true},
        {folder / "link", faDirectory, true}, // links are followed
        {folder / "missing", faDirectory, false},
        {folder / "missing", faArchive, false},
        {folder / "missing", 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(HasAttr(c.name, c.bits), c.expected) << c.name << " bits " << c.bits;
}

TEST(ExecuteFile, ParametersSplitAsACommandLine) {
    const struct {
        const char* parameters;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"; rm -rf x", {";", "rm", "-rf", "x"}}, // no shell: separators are plain words
    };
    for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.parameters), c.arguments) << c.parameters;
}

// Reads what a writer puts into the FIFO at [path] until it closes, waiting at most 20 seconds.
std::string ReadFifo(const std::string& path) {
    // O_NONBLOCK keeps open from waiting for a writer. Until one connects, reads return 0, so 0
    // ends the loop only after data has been seen.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return "<open failed>";
    std::string text;
    bool sawWriter = false;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or poll error ends the read with whatever text has arrived so far.
        if (::poll(&p, 1, 20000) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            sawWriter = true;
            text.append(buffer, size_t(n));
        } else if (n == 0 && sawWriter) {
            break;
        }
    }
    ::close(fd);
    return text;
}

TEST(ExecuteFile, StartsAProgramInTheGivenFolderWithItsArguments) {
    winlib::test::EnsureApplication();
    TTempFolder folder;
    // The probe writes its working folder and then each argument in brackets into the FIFO, so the
    // FIFO's text shows both where and with what the program ran.
    WriteFile(folder / "probe", "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > fifo\n");
    ASSERT_EQ(::chmod((folder / "probe").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(ExecuteFile(folder / "probe", "one \"two words\"", folder.Path(), 1));
    // Uses the resolved path of the temporary folder, since pwd's output is compared against it.
    const std::string expected = std::filesystem::canonical(folder.Path()).string() + "\n[one]\n[two words]\n";
    EXPECT_EQ(ReadFifo(folder / "fifo"), expected);
}

} // namespace
} // namespace kelvory::shell
