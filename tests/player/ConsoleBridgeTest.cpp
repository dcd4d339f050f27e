// ConsoleBridgeTest.cpp — the console calls native code: ImportTest, C library functions, a test
// library of our own and the engine's bridge cases, in F9 runs, start-up runs and timed runs,
// and from a built program started as a process.
#include "BridgeScripts.h"
#include "ConsoleFixture.h"
#include "HeadlessProgram.h"

#include "designer/DsnStage.h"
#include "winlib/Forms.h"
#include "winlib/palette/DesignableControls.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvory::player {
namespace {

using test::BridgeScripts;
using test::NativeCases;
using test::ReadFile;
using test::TBridgeScript;
using test::WriteFile;

class ConsoleBridge : public test::TConsoleFixture {
protected:
    // The pane after a run of [script]: an F9 run ([sender] the console) or a start-up run
    // ([sender] null: no message pumping).
    std::vector<std::string> RunAs(const std::string& script, winlib::TObject* sender) {
        console->Memo1->SetText(script);
        console->Compile1Click(sender);
        return Output();
    }
};

std::vector<std::string> ConsoleLines(const TBridgeScript& s) {
    std::vector<std::string> lines = s.printed;
    lines.insert(lines.end(), s.errors.begin(), s.errors.end());
    if (s.errors.empty()) lines.push_back("");
    return lines;
}

TEST_F(ConsoleBridge, F9AndStartUpRunsCallNativeCode) {
    for (const TBridgeScript& s : BridgeScripts()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(RunAs(s.script, console), ConsoleLines(s)) << "F9";
        EXPECT_EQ(RunAs(s.script, nullptr), ConsoleLines(s)) << "start-up";
    }
}

// The start-up run of a console whose program file has its script beside it.
TEST_F(ConsoleBridge, TheStartUpRunOfTheProgramsOwnFileCallsNativeCode) {
    const TBridgeScript& importTest = BridgeScripts()[0];
    WriteFile(folder / "prog.bin", importTest.script);
    console->DoCreate();
    EXPECT_EQ(Output(), ConsoleLines(importTest));
}

// The timed run has no error text after a failed load and ends with its time.
TEST_F(ConsoleBridge, TheTimedRunCallsNativeCode) {
    for (const TBridgeScript& s : BridgeScripts()) {
        SCOPED_TRACE(s.name);
        console->Memo1->SetText(s.script);
        console->CompilewithTimer1Click(console);
        std::vector<std::string> lines = Output();
        if (s.errors.empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(lines.back().starts_with("Time: ")) << lines.back();
            lines.pop_back();
            EXPECT_EQ(lines, ConsoleLines(s));
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"[Error] : Could not load data"});
        }
    }
}

// A bad external text is the compiler's error, with its own text.
TEST_F(ConsoleBridge, ABadExternalTextFailsTheCompileWithItsText) {
    const std::vector<std::string> lines = RunAs(
        "application B;\nfunction A(n: Longint): Longint; external 'abs@libc.so.6 fastcall';\nstart\nstop.\n", console);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Failed when compiling");
    EXPECT_EQ(lines[1], "[Error] : Invalid Calling Convention");
    EXPECT_EQ(RunAs("application B;\nprocedure P; external 'no_at_sign';\nstart\nstop.\n", console)[1],
              "[Error] : Invalid External");
}

TEST_F(ConsoleBridge, TheEnginesBridgeCasesGiveTheirLines) {
    const std::vector<test::TNativeCase> cases = NativeCases();
    ASSERT_FALSE(cases.empty());
    for (const test::TNativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = c.expected;
        if (!c.failsToLoad) expected.push_back("");
        EXPECT_EQ(RunAs(c.script, console), expected);
    }
}

// A built program runs its script at start-up: ImportTest, a C library function and the library
// of our own, whose results the script writes to a file before it ends the program.
TEST(PlayerBridge, ABuiltProgramsStartUpRunCallsNativeCode) {
    winlib::test::EnsureApplication();
    winlib::RegisterDesignableControls(winlib::TControlOrder::Runtime);
    test::TTempFolder home;
    std::filesystem::create_directory(home / "app");
    {
        winlib::TForm host(nullptr, 0);
        auto* stage = new designer::TDsnStage(&host);
        stage->SetParent(&host);
        stage->SaveToFile(home / "app/Demo.bin");
    }
    const std::string evidence = home / "evidence.txt";
    WriteFile(home / "app/Demo.kvl",
              "application Demo;\n"
              "function StrLen(p: PChar): Longint; external 'strlen@libc.so.6 cdecl';\n"
              "function Weigh(a: Longint; x: Double; b: Int64; y: Single): Int64; external 'kv_weigh@kvmixed';\n"
              "var\n  l: TStringList;\n  s: string;\n  big: Int64;\n"
              "start\n  l := TStringList.Create;\n  s := 'x';\n"
              "  l.Add(ImportTest('a', 1, 2, 3, s));\n  l.Add(s);\n"
              "  l.Add(inttostr(StrLen('hello')));\n"
              "  big := 5000000000;\n  l.Add(inttostr(Weigh(3, 2.5, big, 1.5)));\n"
              "  l.SaveToFile('" +
                  evidence + "');\n  l.Free;\n  Application.Terminate;\nstop.\n");
    for (const char* player : {KELVORY_CLASSIC, KELVORY_MODERN, KELVORY_LEGACY}) {
        SCOPED_TRACE(player);
        std::filesystem::remove(evidence);
        std::filesystem::remove(home / "app/Demo");
        std::filesystem::copy_file(player, home / "app/Demo");
        EXPECT_EQ(test::RunHeadless(home / "app/Demo", home / "."), 0);
        EXPECT_EQ(ReadFile(evidence), "a 1 2 3 - OK!\nx a 1 2 3 - OK! -   OK2!\n5\n15000000265\n");
    }
}

} // namespace
} // namespace kelvory::player
