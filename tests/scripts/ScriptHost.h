// ScriptHost.h — a headless host that runs a script the way the runtime console does: compile
// with a uses handler that declares print, input and the standard library, show the messages,
// load the image and the debug stream into a debugging executor, run, and report the error line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler { class TQuorPascalCompiler; }

namespace kelvory::scripts {

// The uses handler of the console without windows (the product's): the unit SYSTEM declares
// print, input, the constants NaN, Infinity and NegInfinity and the standard library; any other
// unit is an error.
bool ConsoleUses(compiler::TQuorPascalCompiler& compiler, const std::string& unit);

// The executor a case runs on: the debugging executor (as the console runs it), a plain one, or
// a plain one with an OnRunLine that does nothing.
enum class TScriptExecutor { Debugger, Plain, Hook };

// Runs [text] and returns what the console's output pane would show, line by line: the compiler
// messages ("Failed when compiling" first when the compile fails), the printed lines, and
// "[Runtime Error] : <text> in <procedure> at <position>" when the run failed.
std::vector<std::string> RunScriptText(std::string_view text, TScriptExecutor executor = TScriptExecutor::Debugger);

} // namespace kelvory::scripts
