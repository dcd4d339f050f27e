// RunnerTest.cpp — the runner as a user starts it: copied as "program" beside "program.bin" in a
// folder of its own and started from another working folder, with stdin, stdout and stderr.
#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "shell/Shell.h"

#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvory::player {
namespace {

using test::ReadFile;
using test::TTempFolder;
using test::WriteFile;

struct TProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs [program] with [arguments] in [folder], [input] on its stdin; waits for its end.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::string& input, const TTempFolder& scratch) {
    WriteFile(scratch / "stdin", input);
    // Everything the child needs is made before the fork: it only opens, redirects and executes.
    const std::string inPath = scratch / "stdin", outPath = scratch / "stdout", errPath = scratch / "stderr";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TProcessResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(scratch / "stdout");
    result.err = ReadFile(scratch / "stderr");
    return result;
}

class RunnerFixture : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(home / "app");
        std::filesystem::create_directory(home / "elsewhere");
        shell::CopyFile(KELVORY_RUNNER, home / "app/program");
    }
    TProcessResult Run(const std::string& script, const std::string& input = {}) {
        WriteFile(home / "app/program.bin", script);
        return RunProcess(home / "app/program", {}, home / "elsewhere", input, scratch);
    }

    TTempFolder home;
    TTempFolder scratch;
};

TEST_F(RunnerFixture, RunsTheScriptBesideItselfWithTheConsolesLines) {
    const struct {
        const char* name;
        const char* script;
        const char* input;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {"printed lines", "application P;\nstart\n  print('one');\n  print('two');\nstop.\n", "", 0, "one\ntwo\n", ""},
        {"input, then end of input",
         "application P;\nvar s: string;\nstart\n  s := input('Name?');\n  print('[' + s + ']');\n"
         "  s := input('Again?');\n  print('[' + s + ']');\nstop.\n",
         "Ann\r\n", 0, "[Ann]\n[]\n", "Name?\nAgain?\n"},
        {"compile failure", "application P;\nuses Foo;\nstart\n  print('x');\nstop.\n", "", 1, "",
         "Failed when compiling\n[Error] : Unknown identifier 'FOO'\n"},
        // The division fails after OpPushType (5 bytes) and the assignment to the temporary (11):
        // the position after the 16-byte division is 32.
        {"run-time error", "application P;\nvar a: Integer;\nstart\n  a := a div 0;\n  print('not here');\nstop.\n", "",
         2, "", "[Runtime Error] : divide by Zero in 0 at 32\n"},
        {"a line comment ends the file", "application P;\r\nstart\r\n  print('ok');\r\nstop. // done", "", 0, "ok\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProcessResult r = Run(c.script, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(RunnerFixture, AMissingScriptSaysWhichFile) {
    TProcessResult r = RunProcess(home / "app/program", {}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "program.bin was not FOUND!\nPlease re-compile or repair errors!\n");
    // A named script is looked for as named.
    r = RunProcess(home / "app/program", {"none.kvl"}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "none.kvl was not FOUND!\nPlease re-compile or repair errors!\n");
    // A folder is no script.
    r = RunProcess(home / "app/program", {"."}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 3);
}

TEST_F(RunnerFixture, ANamedScriptIsFoundFromTheWorkingFolder) {
    WriteFile(home / "elsewhere/other.kvl", "application O;\nstart\n  print('other');\nstop.\n");
    const TProcessResult r = RunProcess(home / "app/program", {"other.kvl"}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "other\n");
}

// A script with CR LF lines gives the same lines in the runner as in the console after Open.
TEST_F(RunnerFixture, CRLFScriptsGiveTheConsolesMessagesAndPositions) {
    winlib::test::EnsureApplication();
    test::TScopedScriptedDialogs dialogs;
    const char* scripts[] = {
        "application P;\r\nvar a: Integer;\r\nstart\r\n  print('x');\r\n  a := a div 0;\r\nstop.\r\n",
        "application P;\r\nvar n: integer;\r\nstart\r\nstop.\r\n", // a hint, and success
        "application P;\r\nstart\r\n  y := 1;\r\nstop.\r\n",
        "application P;\r\nstart\r\n  print('\xE9');\r\nstop.\r\n", // a stray byte
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        WriteFile(home / "script.kvl", script);
        const TProcessResult r =
            RunProcess(home / "app/program", {home / "script.kvl"}, home / "elsewhere", "", scratch);

        test::TTestConsole console(home / "app/program");
        dialogs->Answer(home / "script.kvl");
        console.Open1Click(&console);
        console.Compile1Click(&console);
        std::string consoleText;
        winlib::TStrings* lines = console.Memo2->GetLines();
        for (int32_t i = 0; i < lines->GetCount(); ++i) consoleText += lines->Get(i) + "\n";
        // The console shows printed and other lines in one pane, and an empty line after a run
        // that ended without error.
        std::string runnerText = r.out + r.err;
        if (r.exitCode == 0) runnerText += "\n";
        EXPECT_EQ(runnerText, consoleText);
    }
}

} // namespace
} // namespace kelvory::player
