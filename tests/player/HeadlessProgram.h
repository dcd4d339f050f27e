// HeadlessProgram.h — starting a built program as a process on the offscreen platform, from a
// folder of its own, as the process tests of the players and the environment do.
#pragma once

#include "TempFolder.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvory::player::test {

// Runs [program] headless from [folder] and gives its exit status (128 + signal when killed).
// Dialogs go to the transcript [folder]/dialogs.log; with [answers] they are answered from that
// file (one answer a line), as KELVORY_TEST_DIALOGS reads it.
inline int RunHeadless(const std::string& program, const std::string& folder, const std::string& answers = {}) {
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
    WriteFile(folder + "/lsan.supp", "leak:libfontconfig.so\n");
    env.push_back("LSAN_OPTIONS=suppressions=" + folder + "/lsan.supp");
    env.push_back("KELVORY_TEST_LOG=" + folder + "/dialogs.log");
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
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace kelvory::player::test
