// ConsoleRun.h — the road of a console run, shared by the console window, the runner and the
// script tests: the SYSTEM unit's declarations, the compile with its output lines, the natives an
// executor needs, and the lines that end a run.
// This target links only the engine (no Qt, no window library), so a terminal program can run a
// script exactly as the console window does and print the same lines. Each host walks the steps
// itself, because the hosts differ in what they add between them (the window binds its class
// variables and pumps messages; the runner writes to stdout and stderr).
#pragma once

#include "compiler/Compiler.h"
#include "compiler/Messages.h"
#include "vm/DebugExec.h"
#include "vm/Exec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvory::player {

// ==== The SYSTEM unit ============================================================================

// The compile-time half of the standard library: the functions and the two types that the
// executor's RegisterStandardLibrary_R binds, declared in the library's own order. Called last in
// a host's uses handler for SYSTEM.
void RegisterStandardLibrary_C(compiler::TQuorPascalCompiler& compiler);

// "procedure print(s: string);", "function input(question: string): string;" and the native
// ImportTest (declared from its header text), in this order.
void DeclareConsoleRoutines(compiler::TQuorPascalCompiler& compiler);

// The Extended constants NaN, Infinity and NegInfinity, each built from its 80-bit pattern (the
// NaN has its sign bit set).
void DeclareConsoleConstants(compiler::TQuorPascalCompiler& compiler);

// Answers a unit other than SYSTEM: the code-0 error naming it; always false.
bool RefuseUnit(compiler::TQuorPascalCompiler& compiler, const std::string& unit);

// The uses handler of the console without windows (the runner, the script tests): SYSTEM gives
// print, input, ImportTest, the three constants and the standard library; any other unit is
// refused.
bool HeadlessConsoleUses(compiler::TQuorPascalCompiler& compiler, const std::string& unit);

// ==== The program's own files ====================================================================

// The running program's full path (symbolic links resolved); empty when the system cannot say.
std::string OwnExecutable();
// N of a program file: its whole file name, less ".exe" when it ends so (other dots stay).
std::string ProgramBaseName(std::string_view programFile);

// ==== Script text ================================================================================

// The text the console compiles for a script file: its lines split at CR, LF or CR LF, each
// ended by LF, and one LF appended; what the console's script pane holds after loading the file
// plus the LF of the compile, so messages and positions agree with the console's.
std::string ConsoleScriptText(std::string_view fileText);

// ==== Compiling ==================================================================================

using TLineSink = std::function<void(const std::string& line)>;

struct TCompiledScript {
    std::string image;
    std::string debug;
};

// How a host shows one compiler message; the console shows QuorMessageToString of it.
using TMessageFormat = std::function<std::string(const compiler::TQuorPascalCompilerMessage& message)>;

// Compiles [text] and writes the console's lines for it: on failure "Failed when compiling" and
// the messages; otherwise the messages, and "[Error] : Could not get data" when there is no image.
// True when [out] holds an image (and the debug stream) to load. Each message is shown through
// [format], QuorMessageToString when it is empty.
bool CompileForConsole(compiler::TQuorPascalCompiler& compiler, std::string_view text, const TLineSink& line,
                       TCompiledScript& out, const TMessageFormat& format = {});

// The position of the compile's first error message, where the script pane's caret goes.
std::optional<uint32_t> FirstErrorPosition(const compiler::TQuorPascalCompiler& compiler);

// ==== Running ====================================================================================

// What PRINT and INPUT do in a host.
class TConsoleIO {
public:
    virtual ~TConsoleIO() = default;
    virtual void Print(std::string_view text) = 0;
    // The answer; a cancelled question answers the empty text.
    virtual std::string Input(std::string_view question) = 0;
};

// Registers the console's natives on [exec]: PRINT and INPUT (answered by [io], which must outlive
// the executor's program), the native ImportTest, and then the standard library's run-time half.
// The "dll" import of external library procedures is the host's to install (RegisterDLLRuntime).
void RegisterConsoleFunctions(vm::TQuorExec& exec, TConsoleIO& io);

// "[Error] : Could not load data: <error text>".
std::string LoadFailureLine(const vm::TQuorExec& exec);
// The line that ends a run: "[Runtime Error] : <text> in <procedure> at <position>" after an
// error; nothing after a successful run.
std::optional<std::string> RunErrorLine(const vm::TQuorExec& exec);

// ==== Lines of a terminal =======================================================================
// The runner names the file, line and column of what it reports, as compilers do on a terminal:
// "hello.kvl:4:7: [Error] Syntax error".

struct TSourcePoint {
    uint32_t line = 1; // from 1
    uint32_t column = 1; // from 1, in characters
};

// Where byte [position] of [text] (a text made by ConsoleScriptText) lies. A position at or past
// the end of the script's own lines (the compile's appended LF, the end of the text) is shown
// just after the last character of the last line, where the script ended.
TSourcePoint SourcePointOf(std::string_view text, uint32_t position);

// "<file>:<line>:<column>: " + the message with its kind's prefix ("[Error] Syntax error"; a
// module, if one is ever named, after the prefix: "[Error] M: text").
std::string TerminalMessageLine(std::string_view file, std::string_view text,
                                const compiler::TQuorPascalCompilerMessage& message);

// The run-time error of [exec] as "<file>:<line>:<column>: [Runtime Error] <error text>", the
// position taken from the debug data at the start of the failing instruction; without debug data
// for the failing procedure "<file>: [Runtime Error] <error text>". Nothing after a successful run.
std::optional<std::string> TerminalRunErrorLine(std::string_view file, std::string_view text,
                                                const vm::TQuorCustomDebugExec& exec);

// The two lines of a missing script, B being the name the host looked for.
std::string NotFoundLine(std::string_view scriptName); // "<B> was not FOUND!"
inline constexpr std::string_view RepairLine = "Please re-compile or repair errors!";

} // namespace kelvory::player
