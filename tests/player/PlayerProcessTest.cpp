// PlayerProcessTest.cpp — the three players as a user meets them: copied under a project's name
// into a folder beside the project's form and script, and started from another working folder,
// headless, with every dialog answered and written down.
#include "HeadlessProgram.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvory::player {
namespace {

using test::ReadFile;
using test::StartHeadless;
using test::TTempFolder;
using test::WaitFor;
using test::WriteFile;

const char* const kPlayers[] = {KELVORY_CLASSIC, KELVORY_MODERN, KELVORY_LEGACY};
const std::string kAskingScript = "application Demo;\nvar s: String;\nstart\n  s := input('ready');\nstop.\n";

class PlayerProcess : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(home / "app");
        std::filesystem::create_directory(home / "elsewhere");
        WriteFile(home / "answers", "OK\nhello\n");
    }
    void Install(const char* player) {
        // A fresh file each time: an earlier copy may still be mapped by a process being reaped.
        std::filesystem::remove(home / "app/Demo");
        std::filesystem::copy_file(player, home / "app/Demo");
    }
    // Starts the copy with the dialog answers and [log] as the transcript; gives the process id.
    pid_t Start(const std::string& log) {
        return StartHeadless(home / "app/Demo", home / "elsewhere", log, home / "answers", home.Path());
    }
    static int Wait(pid_t pid) { return WaitFor(pid); }

    TTempFolder home;
};

TEST_F(PlayerProcess, LoadsItsFormAndRunsItsScriptFromAnotherFolder) {
    struct Names {
        const char* bin;
        const char* kvl;
    };
    // Exact names, and names in another case (the environment saves scripts as ".KVL").
    const Names names[] = {{"Demo.bin", "Demo.kvl"}, {"DEMO.BIN", "Demo.KVL"}};
    for (const char* player : kPlayers) {
        for (const Names& n : names) {
            SCOPED_TRACE(std::string(player) + " " + n.bin + " " + n.kvl);
            Install(player);
            for (const char* old : {"Demo.bin", "Demo.kvl", "DEMO.BIN", "Demo.KVL"})
                std::filesystem::remove(home / ("app/" + std::string(old)));
            WriteFile(home / ("app/" + std::string(n.bin)), std::string(1, '\0'));
            WriteFile(home / ("app/" + std::string(n.kvl)), kAskingScript);
            // The transcript is a pipe: the test reads until the input box is written down, then
            // ends the program, which would otherwise wait for its user.
            const std::string fifo = home / "log";
            std::filesystem::remove(fifo);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            // The answers are in place before the program starts: it reads them as it starts.
            WriteFile(home / "answers", "hello\n");
            const pid_t pid = Start(fifo);
            ASSERT_GT(pid, 0);
            const std::string expected = "InputBox|" + (home / "app/Demo") + "|ready|hello";
            std::string transcript;
            while (transcript.find(expected) == std::string::npos) {
                const int fd = ::open(fifo.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                char buffer[512];
                ssize_t got = 0;
                while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
                    transcript.append(buffer, static_cast<size_t>(got));
                ::close(fd);
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) break; // ended without asking
            }
            ::kill(pid, SIGTERM);
            Wait(pid);
            EXPECT_EQ(transcript, expected + "\n");
        }
    }
}

TEST_F(PlayerProcess, MissingFilesAreSaidAndTheProgramEnds) {
    struct Case {
        const char* what;
        bool bin, kvl;
        std::string transcript; // after the folder is put in
    };
    const std::vector<Case> cases = {
        {"no form file: the message, then the script once", false, true,
         "MessageBox|Demo|The file {app}/Demo.bin does not exist!|OK\nInputBox|{app}/Demo|ready|hello\n"},
        {"no script", true, false, "MessageBox|Demo|Script not FOUND!|OK\n"},
    };
    for (const char* player : kPlayers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(player) + ": " + c.what);
            Install(player);
            std::filesystem::remove(home / "app/Demo.bin");
            std::filesystem::remove(home / "app/Demo.kvl");
            if (c.bin) WriteFile(home / "app/Demo.bin", std::string(1, '\0'));
            if (c.kvl) WriteFile(home / "app/Demo.kvl", kAskingScript);
            const std::string log = home / "log.txt";
            std::filesystem::remove(log);
            EXPECT_EQ(Wait(Start(log)), 0);
            std::string expected = c.transcript;
            for (size_t at; (at = expected.find("{app}")) != std::string::npos;) expected.replace(at, 5, home / "app");
            EXPECT_EQ(ReadFile(log), expected);
        }
    }
}

} // namespace
} // namespace kelvory::player
