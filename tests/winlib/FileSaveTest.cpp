// FileSaveTest.cpp — saves that fail or are killed midway leave the old file whole and no
// temporary file behind, through every file save of the window library.
#include "winlib/FileSave.h"

#include "winlib/ClassesErrors.h"
#include "winlib/Picture.h"
#include "winlib/Streams.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace kelvory::winlib {
namespace {

namespace fs = std::filesystem;

class FileSaveTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvory-save-test-XXXXXX";
        folder = ::mkdtemp(pattern);
    }
    void TearDown() override {
        InjectSaveWriteError(0, 0);
        ::chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
    }
    std::string File(const std::string& name) const { return folder + "/" + name; }
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void Write(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }
    static mode_t Mode(const std::string& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::string folder;
};

// A list of [count] lines of 99 letters each: 100 bytes a line with its line feed.
std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(99, char('a' + i % 26)) + "\n";
    return text;
}

struct Saver {
    const char* what;
    std::function<void(const std::string&)> save;
    std::function<void(const std::string&)> check; // the saved file, once the save succeeds
};

std::vector<Saver> Savers() {
    return {
        {"string list",
         [](const std::string& path) {
             TStringList list;
             list.SetTextStr(Lines(40));
             list.SaveToFile(path);
         },
         [](const std::string& bytes) { EXPECT_EQ(bytes, Lines(40)); }},
        {"memory stream",
         [](const std::string& path) {
             TMemoryStream stream;
             const std::string bytes = Lines(40);
             stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
             stream.SaveToFile(path);
         },
         [](const std::string& bytes) { EXPECT_EQ(bytes, Lines(40)); }},
        {"picture",
         [](const std::string& path) {
             TPicture picture;
             picture.GetBitmap()->SetSize(40, 40);
             picture.SaveToFile(path);
         },
         [](const std::string& bytes) {
             // The file holds what the bitmap writes to a stream.
             TBitmap bitmap;
             bitmap.SetSize(40, 40);
             TMemoryStream stream;
             bitmap.SaveToStream(stream);
             EXPECT_EQ(bytes, stream.GetBytes());
             EXPECT_EQ(bytes.substr(0, 2), "BM");
         }},
        {"bytes", [](const std::string& path) { SaveFileBytes(path, Lines(40)); },
         [](const std::string& bytes) { EXPECT_EQ(bytes, Lines(40)); }},
    };
}

TEST_F(FileSaveTest, AWriteErrorMidwayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string path = File("work.dat");
    const std::string old = "the user's earlier work\n";
    for (const Saver& s : Savers()) {
        SCOPED_TRACE(s.what);
        Write(path, old, 0640);
        InjectSaveWriteError(1000, ENOSPC);
        try {
            s.save(path);
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". No space left on device");
        }
        EXPECT_EQ(Read(path), old);
        EXPECT_EQ(Entries(), std::set<std::string>{"work.dat"});

        // Without the fault the same save replaces the file and keeps its mode.
        InjectSaveWriteError(0, 0);
        s.save(path);
        s.check(Read(path));
        EXPECT_EQ(Mode(path), 0640u);
        EXPECT_EQ(Entries(), std::set<std::string>{"work.dat"});
    }
}

// Runs [save] in a child process whose files may not grow past 1024 bytes, and returns how the
// child ended. With [ignoreSignal] the write fails with "File too large" and the child reports
// what it caught (exit 0: that error, exit 1: another, exit 2: none); without it the signal of the
// limit kills the child in the middle of the save.
int SaveUnderSizeLimit(bool ignoreSignal, const std::function<void()>& save, const std::string& expected) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, ignoreSignal ? SIG_IGN : SIG_DFL);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            save();
        } catch (const EFCreateError& e) {
            ::_exit(std::string(e.what()) == expected ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(FileSaveTest, AFileSizeLimitKeepsTheOldFileAndAKilledSaveIsClearedByTheNext) {
    const std::string path = File("script.kvl");
    const std::string old = Lines(30); // 3,000 bytes: bigger than the limit already
    Write(path, old);
    const auto save = [&] {
        TStringList list;
        list.SetTextStr(Lines(40));
        list.SaveToFile(path);
    };
    const int failed = SaveUnderSizeLimit(true, save, "Cannot create file \"" + path + "\". File too large");
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 0);
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Entries(), std::set<std::string>{"script.kvl"});

    // Killed by the limit's signal: the old file is whole, and the temporary file stays behind
    // until the next save of the file.
    const int killed = SaveUnderSizeLimit(false, save, "");
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(Read(path), old);
    const std::set<std::string> left = Entries();
    ASSERT_EQ(left.size(), 2u);
    const std::string temporary = *left.begin(); // a dot sorts first
    EXPECT_EQ(temporary.rfind(".script.kvl.kelvory-save-", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), std::string(".script.kvl.kelvory-save-XXXXXX").size());
    EXPECT_EQ(Read(File(temporary)).size(), 1024u);

    save();
    EXPECT_EQ(Read(path), Lines(40));
    EXPECT_EQ(Entries(), std::set<std::string>{"script.kvl"});
}

TEST_F(FileSaveTest, TheNextSaveRemovesOnlyItsOwnLeftoversThatNoSaveHolds) {
    const std::string path = File("form.bin");
    Write(path, "old");
    // Files that killed saves left: of this file, and of the form save's older bare name.
    Write(File(".form.bin.kelvory-save-Ab12Cd"), "cut");
    Write(File(".kelvory-save-zZ9yY8"), "cut");
    // Not leftovers of a save of this file.
    const std::set<std::string> others = {
        ".other.bin.kelvory-save-Ab12Cd", // another file's
        ".form.bin.kelvory-save-Ab12C", // not a name a save makes
        ".form.bin.kelvory-save-Ab12C-",  ".form.bin.kelvory-save-Ab12Cde", "form.bin.kelvory-save-Ab12Cd",
    };
    for (const std::string& name : others) Write(File(name), "keep");
    fs::create_directory(File(".form.bin.kelvory-save-Dir123")); // no file

    // A save of the same file still running elsewhere holds its temporary file.
    TFileSave running(path);
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Write("running", 7));

    SaveFileBytes(path, "new");
    EXPECT_EQ(Read(path), "new");
    std::set<std::string> expected = others;
    expected.insert({"form.bin", ".form.bin.kelvory-save-Dir123"});
    std::set<std::string> found = Entries();
    std::string runningTemporary;
    for (const std::string& name : found)
        if (!expected.count(name)) runningTemporary = name;
    found.erase(runningTemporary);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(runningTemporary.rfind(".form.bin.kelvory-save-", 0), 0u) << runningTemporary;

    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(Read(path), "running");
    EXPECT_FALSE(fs::exists(File(runningTemporary)));
}

TEST_F(FileSaveTest, ModesLinksAndTargetsThatAreNoPlainFile) {
    // A program keeps its permission to run; a new file takes the umask.
    const std::string program = File("program");
    Write(program, "#!old", 0750);
    SaveFileBytes(program, "#!new");
    EXPECT_EQ(Read(program), "#!new");
    EXPECT_EQ(Mode(program), 0750u);
    const mode_t mask = ::umask(027);
    SaveFileBytes(File("fresh"), "x");
    ::umask(mask);
    EXPECT_EQ(Mode(File("fresh")), 0640u);

    // A link stays a link; the file it names takes the content.
    const std::string real = File("real.txt");
    Write(real, "old", 0600);
    fs::create_symlink(real, File("link.txt"));
    SaveFileBytes(File("link.txt"), "through the link");
    EXPECT_TRUE(fs::is_symlink(File("link.txt")));
    EXPECT_EQ(Read(real), "through the link");
    EXPECT_EQ(Mode(real), 0600u);

    // A name as long as a name may be: the temporary file's name is shortened, not refused.
    const std::string longName(NAME_MAX, 'n');
    SaveFileBytes(File(longName), "long");
    EXPECT_EQ(Read(File(longName)), "long");

    // A folder is not replaced.
    fs::create_directory(File("taken"));
    Write(File("taken/inside"), "kept");
    try {
        SaveFileBytes(File("taken"), "x");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + File("taken") + "\". Is a directory");
    }
    EXPECT_EQ(Read(File("taken/inside")), "kept");

    // A device is written in place.
    SaveFileBytes("/dev/null", "discarded");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    std::set<std::string> expected = {"program", "fresh", "real.txt", "link.txt", longName, "taken"};
    if (::geteuid() != 0) {
        expected.insert("locked");
        // A file the user may not write is not replaced, though its folder could take a new one.
        Write(File("locked"), "read only", 0444);
        try {
            SaveFileBytes(File("locked"), "x");
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + File("locked") + "\". Permission denied");
        }
        EXPECT_EQ(Read(File("locked")), "read only");
        // A folder the user may not write to.
        ::chmod(folder.c_str(), 0555);
        EXPECT_THROW(SaveFileBytes(program, "x"), EFCreateError);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(Read(program), "#!new");
    }
    EXPECT_EQ(Entries(), expected);
}

} // namespace
} // namespace kelvory::winlib
