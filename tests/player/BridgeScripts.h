// BridgeScripts.h — scripts that call native code, for the console's and the runner's tests: the
// console's ImportTest, C library functions under each convention word, the test library
// libkvmixed.so (MixedArgsLib.cpp) and the engine's test libraries, and the load errors of a
// missing library and a missing function. Each says what it prints and which lines end it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvory::player::test {

struct TBridgeScript {
    const char* name;
    std::string script;
    std::vector<std::string> printed;
    // The console's lines after the printed ones (none after a successful run, whose empty line
    // the console adds); the runner writes the same lines to standard error.
    std::vector<std::string> errors;
};

inline const std::vector<TBridgeScript>& BridgeScripts() {
    static const std::vector<TBridgeScript> scripts{
        // ImportTest: S1, s2, s3 and s4 joined by blanks and " - OK!"; s5 gets a blank, that
        // result and " -   OK2!".
        {"ImportTest",
         "application T;\nvar s: string;\nstart\n  s := 'x';\n  print(ImportTest('a', 1, 2, 3, s));\n  print(s);\n"
         "  s := '';\n  print(ImportTest('', -1, 255, 65535, s));\nstop.\n",
         {"a 1 2 3 - OK!", "x a 1 2 3 - OK! -   OK2!", " -1 255 65535 - OK!"},
         {}},
        // A library function takes no instance and no hidden result, so every convention word
        // gives the same C call, its arguments in their written order.
        {"a C library function under each convention word",
         "application C;\n"
         "function AbsDefault(n: Longint): Longint; external 'abs@libc.so.6';\n"
         "function AbsRegister(n: Longint): Longint; external 'abs@libc.so.6 register';\n"
         "function AbsPascal(n: Longint): Longint; external 'abs@libc.so.6 PASCAL';\n"
         "function AbsCdecl(n: Longint): Longint; external 'abs@libc.so.6 cdecl';\n"
         "function AbsStdcall(n: Longint): Longint; external 'abs@libc.so.6 StdCall';\n"
         "function CmpPascal(a, b: PChar): Longint; external 'strcmp@libc.so.6 pascal';\n"
         "function CmpStdcall(a, b: PChar): Longint; external 'strcmp@libc.so.6 stdcall';\n"
         "start\n"
         "  print(inttostr(AbsDefault(-1)) + ' ' + inttostr(AbsRegister(-2)) + ' ' + inttostr(AbsPascal(-3)) + ' ' +\n"
         "    inttostr(AbsCdecl(-4)) + ' ' + inttostr(AbsStdcall(-5)));\n"
         "  if CmpPascal('a', 'b') < 0 then print('pascal: a before b') else print('pascal: b before a');\n"
         "  if CmpStdcall('b', 'a') > 0 then print('stdcall: b after a') else print('stdcall: b not after a');\n"
         "stop.\n",
         {"1 2 3 4 5", "pascal: a before b", "stdcall: b after a"},
         {}},
        // kv_weigh = a * b + trunc(x * 100) + trunc(y * 10):
        //   3 * 5000000000 + 250 + 15 = 15000000265;  -2 * 7 - 50 + trunc(2.5) = -62.
        // kv_scale = x * 2^n + d + k: 0.5 + 0.25 + 2 = 2.75; 1.5 * 2^16000 lies far past Double's
        // range, so only an Extended result divides back to 1.5.
        {"a library of our own: mixed arguments, Int64 and Extended results",
         "application M;\n"
         "function Weigh(a: Longint; x: Double; b: Int64; y: Single): Int64; external 'kv_weigh@kvmixed cdecl';\n"
         "function Scale(x: Extended; n: Longint; d: Double; k: Int64): Extended; external 'kv_scale@kvmixed';\n"
         "var\n  big: Int64;\n  e: Extended;\n"
         "start\n"
         "  big := 5000000000;\n"
         "  print(inttostr(Weigh(3, 2.5, big, 1.5)));\n"
         "  big := 7;\n"
         "  print(inttostr(Weigh(-2, -0.5, big, 0.25)));\n"
         "  big := 2;\n"
         "  print(FloatToStr(Scale(1, -1, 0.25, big)));\n"
         "  big := 0;\n"
         "  e := Scale(1.5, 16000, 0, big);\n"
         "  print(FloatToStr(e / Scale(1, 16000, 0, big)));\n"
         "stop.\n",
         {"15000000265", "-62", "2.750000000000", "1.500000000000"},
         {}},
        // The load fails before anything runs; the import named is the library's.
        {"a missing function",
         "application S;\nprocedure Nothing; external 'kv_no_such_function@kvmixed';\nstart\n  print('not "
         "here');\nstop.\n",
         {},
         {"[Error] : Could not load data: Cannot Import dll:kvmixed"}},
        {"a missing library",
         "application L;\nprocedure Beep(n: Longint); external 'kv_beep@kvnosuchlibrary stdcall';\n"
         "start\n  print('not here');\nstop.\n",
         {},
         {"[Error] : Could not load data: Cannot Import dll:kvnosuchlibrary"}},
    };
    return scripts;
}

// The engine's own bridge cases (tests/scripts/native): each script with its "// expect: " lines,
// which are the console's lines without the empty line after a successful run.
struct TNativeCase {
    std::string name;
    std::string script;
    std::vector<std::string> expected;
    bool failsToLoad = false; // its last line is a load error
};

inline std::vector<TNativeCase> NativeCases() {
    std::vector<TNativeCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(KELVORY_NATIVE_CASES)) {
        if (entry.path().extension() != ".kvl") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        TNativeCase c{entry.path().filename().string(), text.str(), {}};
        std::istringstream lines(c.script);
        static constexpr std::string_view Marker = "// expect: ";
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with(Marker)) c.expected.push_back(line.substr(Marker.size()));
        c.failsToLoad = !c.expected.empty() && c.expected.back().starts_with("[Error] : Could not load data");
        cases.push_back(std::move(c));
    }
    return cases;
}

} // namespace kelvory::player::test
