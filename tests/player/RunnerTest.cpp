// RunnerTest.cpp — the runner as a user starts it: copied as "program" beside "program.bin" in a
// folder of its own and started from another working folder, with stdin, stdout and stderr.
#include "BridgeScripts.h"
#include "TempFolder.h"
#include "TestConsole.h"
#include "WidgetTestSupport.h"

#include "shell/Shell.h"

#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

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
        // Messages name the script as the runner found it: program.bin beside itself.
        {"compile failure", "application P;\nuses Foo;\nstart\n  print('x');\nstop.\n", "", 1, "",
         "Failed when compiling\nprogram.bin:2:6: [Error] Unknown identifier 'FOO'\n"},
        {"run-time error", "application P;\nvar a: Integer;\nstart\n  a := a div 0;\n  print('not here');\nstop.\n", "",
         2, "", "program.bin:4:3: [Runtime Error] divide by Zero\n"},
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

// What is no script file is named as what it is, and nothing of it is read: a named pipe would
// hold the runner for ever, /dev/zero would fill the memory, and a file past the size limit is
// refused before it is read.
TEST_F(RunnerFixture, WhatIsNoScriptFileIsRefusedWithItsCause) {
    std::filesystem::create_directory(home / "elsewhere/scripts");
    ASSERT_EQ(::mkfifo((home / "elsewhere/pipe.kvl").c_str(), 0600), 0);
    {
        // Sparse: one byte past 64 MiB costs no disk.
        std::ofstream big(home / "elsewhere/big.kvl", std::ios::binary);
    }
    std::filesystem::resize_file(home / "elsewhere/big.kvl", (std::uintmax_t{64} << 20) + 1);
    const struct {
        const char* argument;
        const char* err;
    } cases[] = {
        {"scripts", "scripts is a folder, not a script file!\n"},
        {"/dev/zero", "/dev/zero is a device, not a script file!\n"},
        {"pipe.kvl", "pipe.kvl is a named pipe, not a script file!\n"},
        {"big.kvl", "big.kvl is too large for a script (more than 64 MiB)!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // timeout only ends a runner that waits on the pipe, so the test fails instead of hanging.
        const TProcessResult r =
            RunProcess("/usr/bin/timeout", {"60", home / "app/program", c.argument}, home / "elsewhere", "", scratch);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// Nesting of every kind stops at one limit of 256 levels with one error at the construct that
// passes it. The main block is the first level; each statement list, each expression (an
// argument, a condition, what is inside a parenthesis) is one more; in a type each record's field
// types and each array's element are one deeper than the type that holds them, and in a constant
// each parenthesis' inside.
TEST_F(RunnerFixture, NestingTooDeepIsNamedAtItsPlace) {
    const auto times = [](std::string_view text, int count) {
        std::string result;
        for (int i = 0; i < count; ++i) result += text;
        return result;
    };
    const int n = 300;
    const std::string head = "application N;\nvar x, i: Integer;\nstart\n"; // statements from line 4
    const std::string tail = "  print(IntToStr(x));\nstop.\n";
    const struct {
        const char* kind;
        std::string script;
        const char* where; // line:column
        int followUps = 0; // "Unknown identifier ''" errors after it, at the same place
    } cases[] = {
        // "  x := " is 7 characters; the inside of the 255th parenthesis (level 257) starts with the
        // 256th, at column 7 + 256.
        {"parentheses", head + "  x := " + times("(", n) + "1" + times(")", n) + ";\n" + tail, "4:263"},
        // One block a line from line 4: the k-th is level k + 1, so the 256th, on line 259, passes it.
        {"blocks", head + times("start\n", n) + "x := 1;\n" + times("stop;\n", n) + tail, "259:1"},
        // The condition of the k-th statement is level k + 1: the 256th's, at column 4 of line 259.
        {"if", head + times("if x = 0 then\n", n) + "x := 1;\n" + tail, "259:4"},
        {"while", head + times("while x < 0 do\n", n) + "x := 1;\n" + tail, "259:7"},
        {"for", head + times("for i := 1 to 0 do\n", n) + "x := 1;\n" + tail, "259:10"},
        {"case", head + times("case x of 0:\n", n) + "x := 1" + times(";stop\n", n) + ";\n" + tail, "259:6"},
        // The body of the k-th is level k + 1 and starts with the next one: the 257th, on line 260.
        {"repeat", head + times("repeat\n", n) + "x := 1;\n" + times("until True;\n", n) + tail, "260:1"},
        {"try", head + times("try\n", n) + "x := 1;\n" + times("finally stop;\n", n) + tail, "260:1"},
        // print's argument is level 2, IntToStr's 3, the k-th F's k + 3 and starts with the
        // (k + 1)-th F: the 255th F, at column 18 + 2 * 254 of line 7.
        {"calls",
         "application N;\nfunction F(a: Integer): Integer;\nstart\n  Result := a;\nstop;\nstart\n  print(IntToStr(" +
             times("F(", n) + "1" + times(")", n) + "));\nstop.\n",
         "7:526"},
        // Each "record a: Integer; b: " is 22 characters from column 8; the field types of the
        // 256th record are 256 deep: its "Integer" at column 8 + 22 * 255 + 10.
        {"records",
         "application N;\ntype\n  TR = " + times("record a: Integer; b: ", n) + "Integer" + times("; stop", n) +
             ";\nvar r: TR;\nstart\nstop.\n",
         "3:5628"},
        // Each "array of " is 9 characters from column 8; the element of the 256th array is the
        // 257th, 256 deep, at column 8 + 9 * 256. Each of the 256 arrays whose element failed adds
        // error 0 with an empty parameter after it, where reading stopped.
        {"arrays", "application N;\ntype\n  TR = " + times("array of ", n) + "Integer;\nvar r: TR;\nstart\nstop.\n",
         "3:2312", 256},
        // "const C = " is 10 characters; the inside of the 256th parenthesis starts with the 257th.
        {"a constant", "application N;\nconst C = " + times("(", n) + "1" + times(")", n) + ";\nstart\nstop.\n",
         "2:267"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WriteFile(home / "elsewhere/deep.kvl", c.script);
        const TProcessResult r = RunProcess(home / "app/program", {"deep.kvl"}, home / "elsewhere", "", scratch);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        const std::string place = std::string("deep.kvl:") + c.where + ": [Error] ";
        EXPECT_EQ(r.err, "Failed when compiling\n" + place + "Nested too deeply\n" +
                             times(place + "Unknown identifier ''\n", c.followUps));
    }
}

TEST_F(RunnerFixture, ANamedScriptIsFoundFromTheWorkingFolder) {
    WriteFile(home / "elsewhere/other.kvl", "application O;\nstart\n  print('other');\nstop.\n");
    const TProcessResult r = RunProcess(home / "app/program", {"other.kvl"}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "other\n");
}

// A script with CR LF or CR lines gives the runner the lines and positions of the same script with
// LF lines, and the console, after Open, the same printed lines and messages.
TEST_F(RunnerFixture, CRLFScriptsGiveTheSameLinesAndPositions) {
    winlib::test::EnsureApplication();
    test::TScopedScriptedDialogs dialogs;
    const char* scripts[] = {
        "application P;\r\nvar a: Integer;\r\nstart\r\n  print('x');\r\n  a := a div 0;\r\nstop.\r\n",
        "application P;\r\nvar n: integer;\r\nstart\r\nstop.\r\n", // a hint, and success
        "application P;\r\nstart\r\n  y := 1;\r\nstop.\r\n",
        "application P;\r\nstart\r\n  print('\xE9');\r\nstop.\r\n", // a stray byte
    };
    // The runner's "file:line:column: [Kind] text" is the console's "[Kind] : text"; the console's
    // run-time error also names the code position.
    const std::regex positioned("script\\.kvl:\\d+:\\d+: \\[([A-Za-z ]+)\\] (.*)");
    const std::regex codePosition(" in \\d+ at \\d+$");
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        std::string lf = script, cr = script;
        std::erase(lf, '\r');
        std::erase(cr, '\n');
        WriteFile(home / "elsewhere/script.kvl", lf);
        const TProcessResult withLF = RunProcess(home / "app/program", {"script.kvl"}, home / "elsewhere", "", scratch);
        for (const std::string& other : {cr, std::string(script)}) {
            WriteFile(home / "elsewhere/script.kvl", other);
            const TProcessResult o = RunProcess(home / "app/program", {"script.kvl"}, home / "elsewhere", "", scratch);
            EXPECT_EQ(o.exitCode, withLF.exitCode);
            EXPECT_EQ(o.out, withLF.out);
            EXPECT_EQ(o.err, withLF.err);
        }
        const TProcessResult& r = withLF;

        test::TTestConsole console(home / "app/program");
        dialogs->Answer(home / "elsewhere/script.kvl");
        console.Open1Click(&console);
        console.Compile1Click(&console);
        std::string consoleText;
        winlib::TStrings* lines = console.Memo2->GetLines();
        for (int32_t i = 0; i < lines->GetCount(); ++i)
            consoleText += std::regex_replace(lines->Get(i), codePosition, "") + "\n";
        // The console shows printed and other lines in one pane, and an empty line after a run
        // that ended without error.
        std::string runnerText = r.out;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);)
            runnerText += std::regex_replace(line, positioned, "[$1] : $2") + "\n";
        if (r.exitCode == 0) runnerText += "\n";
        EXPECT_EQ(runnerText, consoleText);
    }
}

// Compiler messages and the run-time error name the file as given, the line and the column (in
// characters, from 1); the exit codes stay 1 for a failed compile and 2 for a run-time error.
TEST_F(RunnerFixture, MessagesNameTheFileLineAndColumn) {
    const struct {
        const char* name;
        const char* script;
        int exitCode;
        const char* out;
        const char* err;
    } cases[] = {
        {"a syntax error", "application P;\nvar a: Integer;\nstart\n  a := * 2;\nstop.\n", 1, "",
         "Failed when compiling\nt.kvl:4:8: [Error] Syntax error\n"},
        {"a run-time error in the main block",
         "application P;\nvar a: Integer;\nstart\n  print('x');\n  a := 10 div a;\nstop.\n", 2, "x\n",
         "t.kvl:5:3: [Runtime Error] divide by Zero\n"},
        {"a run-time error inside a procedure",
         "application P;\nprocedure Boom(n: Integer);\nvar a: Integer;\nstart\n  a := 1 div n;\nstop;\nstart\n  "
         "Boom(0);\nstop.\n",
         2, "", "t.kvl:5:3: [Runtime Error] divide by Zero\n"},
        // The compiler places a global's declaration where it ends, at its ";".
        {"a hint, and the run goes on", "application P;\nvar n: integer;\nstart\n  print('ran');\nstop.\n", 0, "ran\n",
         "t.kvl:2:15: [Hint] Variable 'N' never used\n"},
        // "  print('é'); " is 14 characters (16 bytes) before y.
        {"columns count characters", "application T;\nstart\n  print('\xC3\xA9'); y := 1;\nstop.\n", 1, "",
         "Failed when compiling\nt.kvl:3:15: [Error] Unknown identifier 'y'\n"},
        {"CR LF lines", "application T;\r\nstart\r\n  print('\xC3\xA9'); y := 1;\r\nstop.\r\n", 1, "",
         "Failed when compiling\nt.kvl:3:15: [Error] Unknown identifier 'y'\n"},
        // A stray byte is one character.
        {"a stray byte", "application T;\nstart\n  print('\xE9'); y := 1;\nstop.\n", 1, "",
         "Failed when compiling\nt.kvl:3:15: [Error] Unknown identifier 'y'\n"},
        // The end of the text is shown after the last character of the script's last line.
        {"the script ends too early", "application T;\nstart\n  print('a');\n", 1, "",
         "Failed when compiling\nt.kvl:3:14: [Error] Unexpected end of file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(home / "elsewhere/t.kvl", c.script);
        const TProcessResult r = RunProcess(home / "app/program", {"t.kvl"}, home / "elsewhere", "", scratch);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // A path is shown as given.
    std::filesystem::create_directory(home / "elsewhere/sub");
    WriteFile(home / "elsewhere/sub/div.kvl",
              "application D;\nvar n: Integer;\nstart\n  print(inttostr(7 div n));\nstop.\n");
    const TProcessResult r = RunProcess(home / "app/program", {"sub/div.kvl"}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "sub/div.kvl:4:3: [Runtime Error] divide by Zero\n");
}

TEST_F(RunnerFixture, HelpPrintsTheUsage) {
    // The program is a copy named "program": it names itself so.
    const std::string usage =
        "Usage: program [SCRIPT]\n"
        "Runs a Kelvory script from a terminal, the way the runtime console runs it.\n"
        "\n"
        "  SCRIPT      the script file to run; without it, program.bin beside the program\n"
        "  -h, --help  show this text and end\n"
        "\n"
        "print writes a line to standard output; input asks on standard error and reads one line\n"
        "from standard input. Compiler messages and the run-time error go to standard error as\n"
        "FILE:LINE:COLUMN: [Error] TEXT.\n"
        "\n"
        "Exit codes: 0 the script ran, 1 it does not compile or load, 2 it stopped with a run-time\n"
        "error, 3 the script file is missing or unreadable.\n";
    // program.bin beside it is not run.
    WriteFile(home / "app/program.bin", "application P;\nstart\n  print('ran');\nstop.\n");
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const TProcessResult r = RunProcess(home / "app/program", {option}, home / "elsewhere", "", scratch);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
    }
    // Any other word is a script's name.
    const TProcessResult r = RunProcess(home / "app/program", {"--helps"}, home / "elsewhere", "", scratch);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "--helps was not FOUND!\nPlease re-compile or repair errors!\n");
}

// ==== Native code ================================================================================

TEST_F(RunnerFixture, ScriptsCallNativeCode) {
    for (const test::TBridgeScript& s : test::BridgeScripts()) {
        SCOPED_TRACE(s.name);
        const TProcessResult r = Run(s.script);
        std::string out, err;
        for (const std::string& line : s.printed) out += line + "\n";
        for (const std::string& line : s.errors) err += line + "\n";
        EXPECT_EQ(r.exitCode, s.errors.empty() ? 0 : 1);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, err);
    }
}

TEST_F(RunnerFixture, TheEnginesBridgeCasesGiveTheirLines) {
    const std::vector<test::TNativeCase> cases = test::NativeCases();
    ASSERT_FALSE(cases.empty());
    for (const test::TNativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TProcessResult r = Run(c.script);
        std::string out, err;
        for (size_t i = 0; i < c.expected.size(); ++i)
            (c.failsToLoad && i + 1 == c.expected.size() ? err : out) += c.expected[i] + "\n";
        EXPECT_EQ(r.exitCode, c.failsToLoad ? 1 : 0);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, err);
    }
}

// A bad external text is the compiler's error, with its text and position.
TEST_F(RunnerFixture, ABadExternalTextFailsTheCompileWithItsText) {
    const TProcessResult r =
        Run("application B;\nfunction A(n: Longint): Longint; external 'abs@libc.so.6 fastcall';\nstart\nstop.\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("Failed when compiling\nprogram.bin:3:1: [Error] Invalid Calling Convention\n"))
        << r.err;
}

} // namespace
} // namespace kelvory::player
