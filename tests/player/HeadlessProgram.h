// HeadlessProgram.h — starting a built program as a process on the offscreen platform, from a
// folder of its own, as the process tests of the players and the environment do.
#pragma once

#include "TempFolder.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvory::player::test {

// Starts [program] headless from [folder] and gives its process id. Dialogs go to the transcript
// [log]; with [answers] they are answered from that file (one answer a line), as
// KELVORY_TEST_DIALOGS reads it. The sanitizer build's leak suppressions go to [scratch].
inline pid_t StartHeadless(const std::string& program, const std::string& folder, const std::string& log,
                           const std::string& answers, const std::string& scratch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("KELVORY_TEST_", 0) != 0 &&
            entry.rfind("LSAN_OPTIONS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // In the sanitizer build: fontconfig, which Qt's font database loads with the first widget,
    // keeps a cache that it never frees.
    WriteFile(scratch + "/lsan.supp", "leak:libfontconfig.so\n");
    env.push_back("LSAN_OPTIONS=suppressions=" + scratch + "/lsan.supp");
    env.push_back("KELVORY_TEST_LOG=" + log);
    if (!answers.empty()) env.push_back("KELVORY_TEST_DIALOGS=" + answers);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet < 0 || ::dup2(quiet, 2) < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the process [pid] and gives its exit status (128 + signal when killed).
inline int WaitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs [program] headless from [folder] and gives its exit status; dialogs go to the transcript
// [folder]/dialogs.log, answered from [answers] when given.
inline int RunHeadless(const std::string& program, const std::string& folder, const std::string& answers = {}) {
    return WaitFor(StartHeadless(program, folder, folder + "/dialogs.log", answers, folder));
}

// A copy of cat started from [path], which it keeps running until the object goes: a program
// still running from its file, for those who write over that file. Once made, the program has
// answered an echo, so it really runs from [path].
class TRunningProgram {
public:
    explicit TRunningProgram(const std::string& path) {
        WriteFile(path, ReadFile("/bin/cat"));
        int in[2], out[2];
        if (::chmod(path.c_str(), 0755) != 0 || ::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot start " + path);
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(127);
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execve(path.c_str(), argv, environ);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        char echo = 0;
        if (m_pid < 0 || ::write(m_in, "!", 1) != 1 || ::read(m_out, &echo, 1) != 1 || echo != '!')
            throw std::runtime_error("cannot start " + path);
    }
    TRunningProgram(const TRunningProgram&) = delete;
    TRunningProgram& operator=(const TRunningProgram&) = delete;
    ~TRunningProgram() {
        ::close(m_in); // cat ends at the end of its input
        ::close(m_out);
        int status = 0;
        if (m_pid > 0) ::waitpid(m_pid, &status, 0);
    }
    // The bytes of the file the program runs from, by the kernel's own link to it.
    std::string RunningBytes() const { return ReadFile("/proc/" + std::to_string(m_pid) + "/exe"); }
    // Whether the program still answers.
    bool Answers() const {
        char echo = 0;
        return ::write(m_in, "?", 1) == 1 && ::read(m_out, &echo, 1) == 1 && echo == '?';
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

} // namespace kelvory::player::test
