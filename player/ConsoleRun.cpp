// ConsoleRun.cpp — the console's SYSTEM unit, compile lines and run lines.
#include "player/ConsoleRun.h"

#include "common/EngineText.h"
#include "compiler/Messages.h"
#include "hostlib/ImportTest.h"
#include "vm/Errors.h"
#include "vm/StdLib.h"

#include <algorithm>
#include <climits>

#include <unistd.h>

namespace kelvory::player {

using compiler::TQuorPascalCompiler;

// ==== The SYSTEM unit ============================================================================

void RegisterStandardLibrary_C(TQuorPascalCompiler& compiler) {
    // NOTE: a declaration whose header the compiler refuses is dropped, as the library's other
    // rows do not depend on it.
    for (const vm::TStdLibDeclaration& d : vm::StandardLibraryDeclarations()) {
        // Type rows go straight to AddTypeS and skip the suffix step below, so only function rows
        // can have a suffix appended to their declaration.
        if (d.kind == vm::TStdLibDeclaration::TKind::Type) {
            compiler.AddTypeS(d.name, d.text);
            continue;
        }
        compiler::TQuorRegProc* proc = compiler.AddFunction(d.text);
        // AddFunction gives null for a header it refuses, and a row without a suffix keeps the
        // declaration exactly as compiled.
        if (!proc || !d.suffix) continue;
        std::string suffix = d.suffix;
        // A suffix may name the INTEGER type by the compiler's own type number; only the first
        // "%INTEGER%" is replaced, so if FindType("INTEGER") gives 7, "x%INTEGER%" becomes "x7".
        static constexpr std::string_view Marker = "%INTEGER%";
        if (const size_t at = suffix.find(Marker); at != std::string::npos)
            suffix.replace(at, Marker.size(), std::to_string(compiler.FindType("INTEGER")));
        proc->declaration += suffix;
    }
}

// The three declarations go in the order the header lists, ahead of the standard library that
// HeadlessConsoleUses adds after the constants.
void DeclareConsoleRoutines(TQuorPascalCompiler& compiler) {
    compiler.AddFunction("procedure print(s: string);");
    compiler.AddFunction("function input(question: string): string;");
    hostlib::RegisterImportTest_C(compiler);
}

void DeclareConsoleConstants(TQuorPascalCompiler& compiler) {
    struct TExtendedConstant {
        const char* name;
        uint64_t mantissa;
        uint16_t signExponent;
    };
    static constexpr TExtendedConstant Constants[] = {
        {"NaN", 0xC000000000000000ull, 0xFFFF},
        {"Infinity", 0x8000000000000000ull, 0x7FFF},
        {"NegInfinity", 0x8000000000000000ull, 0xFFFF},
    };
    // Each row's mantissa and sign-exponent words are stored into the constant's value as they
    // stand; a name that AddConstantN refuses (null) is skipped without an error.
    for (const TExtendedConstant& c : Constants)
        if (compiler::TQuorConstant* constant = compiler.AddConstantN(c.name, "extended"))
            constant->value.SetExtendedBits(c.mantissa, c.signExponent);
}

bool RefuseUnit(TQuorPascalCompiler& compiler, const std::string& unit) {
    // The error carries no module name and takes the unit's name as its parameter.
    compiler.MakeError("", compiler::TQuorErrorCode::UnknownIdentifier, unit);
    return false;
}

bool HeadlessConsoleUses(TQuorPascalCompiler& compiler, const std::string& unit) {
    // The comparison is exact, so only the upper-case name "SYSTEM" is accepted; any other
    // spelling reaches RefuseUnit.
    if (unit != "SYSTEM") return RefuseUnit(compiler, unit);
    DeclareConsoleRoutines(compiler);
    DeclareConsoleConstants(compiler);
    RegisterStandardLibrary_C(compiler);
    return true;
}

// ==== The program's own files ====================================================================

std::string OwnExecutable() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length; a
    // failure (-1) or an empty answer gives the empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ProgramBaseName(std::string_view programFile) {
    // With no '/' rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "dir/app.exe" gives "app" and "a.b.exe" gives "a.b".
    std::string name(programFile.substr(programFile.rfind('/') + 1));
    // The size test keeps a file named just ".exe" as it is rather than emptying it.
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

// ==== Script text ================================================================================

std::string ConsoleScriptText(std::string_view fileText) {
    // The pane holds 16-bit text: a byte that is no part of valid UTF-8 comes back as the UTF-8
    // of the character with its code, as it does through the pane.
    const std::string utf8 = Utf16ToUtf8(Utf8ToUtf16(fileText));
    std::string text;
    text.reserve(utf8.size() + 2);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // A lone CR becomes LF, and a CR LF pair gives a single LF: "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r') {
            text += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            text += c;
        }
    }
    // Every line of the pane ends with its line break; the compile then appends one more.
    if (!text.empty() && text.back() != '\n') text += '\n';
    // "a\nb" becomes "a\nb\n\n", while an empty file becomes "\n" alone.
    text += '\n';
    return text;
}

// ==== Compiling ==================================================================================

namespace {

void WriteMessages(const TQuorPascalCompiler& compiler, const TLineSink& line, const TMessageFormat& format) {
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i) {
        const compiler::TQuorPascalCompilerMessage& message = *compiler.GetMsg(i);
        // An empty std::function tests false, so the console's default QuorMessageToString text is
        // used.
        line(format ? format(message) : compiler::QuorMessageToString(message));
    }
}

} // namespace

bool CompileForConsole(TQuorPascalCompiler& compiler, std::string_view text, const TLineSink& line,
                       TCompiledScript& out, const TMessageFormat& format) {
    // Clearing [out] first means a failed compile never leaves an earlier image or debug stream
    // for the host to load.
    out = {};
    if (!compiler.Compile(text)) {
        line("Failed when compiling");
        WriteMessages(compiler, line, format);
        return false;
    }
    // On success, warnings and hints are still written, before the image is fetched.
    WriteMessages(compiler, line, format);
    if (!compiler.GetOutput(out.image)) {
        line("[Error] : Could not get data");
        return false;
    }
    // The debug stream's result is not checked, so an empty debug stream still counts as a
    // successful compile.
    compiler.GetDebugOutput(out.debug);
    return true;
}

// Messages are scanned in compile order; warnings and hints before the first error are passed
// over, and with no error the caret is not moved.
std::optional<uint32_t> FirstErrorPosition(const TQuorPascalCompiler& compiler) {
    for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i) {
        const compiler::TQuorPascalCompilerMessage* m = compiler.GetMsg(i);
        if (m->kind == uint8_t(compiler::TQuorMessageKind::Error)) return m->position;
    }
    return std::nullopt;
}

// ==== Running ====================================================================================

namespace {

// The host's TConsoleIO rides in the registered function's first extra value.
TConsoleIO& IOOf(const vm::TQoProcRec& proc) { return *reinterpret_cast<TConsoleIO*>(proc.extra1); }

bool Print(vm::TQuorExec&, vm::TQoProcRec& proc, vm::TCellList&, vm::TCellList& stack) {
    // PRINT's single string argument is the top cell of the stack.
    IOOf(proc).Print(vm::LGetStr(stack, static_cast<int64_t>(stack.size()) - 1).ToView());
    return true;
}

bool Input(vm::TQuorExec&, vm::TQoProcRec& proc, vm::TCellList&, vm::TCellList& stack) {
    // INPUT's top cell is the slot for its result and the question lies just below it; the answer
    // is written back into that top slot.
    const int64_t top = static_cast<int64_t>(stack.size()) - 1;
    const std::string answer = IOOf(proc).Input(vm::LGetStr(stack, top - 1).ToView());
    vm::LSetStr(stack, top, vm::QoString(answer));
    return true;
}

} // namespace

void RegisterConsoleFunctions(vm::TQuorExec& exec, TConsoleIO& io) {
    // The address of [io] becomes the extra value that IOOf casts back, which is why [io] must
    // outlive the executor's program.
    const auto ioAddress = reinterpret_cast<uintptr_t>(&io);
    exec.RegisterFunctionName("PRINT", Print, ioAddress, 0);
    exec.RegisterFunctionName("INPUT", Input, ioAddress, 0);
    hostlib::RegisterImportTest_R(exec);
    vm::RegisterStandardLibrary_R(exec);
}

std::string LoadFailureLine(const vm::TQuorExec& exec) {
    return "[Error] : Could not load data: " + vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam());
}

std::optional<std::string> RunErrorLine(const vm::TQuorExec& exec) {
    // A successful run gives no line, so the host writes nothing for it.
    if (exec.ExceptionCode() == vm::ErNoError) return std::nullopt;
    return "[Runtime Error] : " + vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam()) + " in " +
           std::to_string(exec.ExceptionProcNo()) + " at " + std::to_string(exec.ExceptionPos());
}

// ==== Lines of a terminal =======================================================================

TSourcePoint SourcePointOf(std::string_view text, uint32_t position) {
    // The compile's own LF after the script's lines is no line of the script.
    const size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
    size_t at = std::min<size_t>(position, end);
    if (at == end && at > 0 && text[at - 1] == '\n') --at;
    TSourcePoint point;
    size_t lineStart = 0;
    // Each LF before [at] starts a new line, and lineStart follows the latest one so that the
    // column counts from there.
    for (size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++point.line;
            lineStart = i + 1;
        }
    // Characters, not bytes: UTF-8 continuation bytes add nothing.
    for (size_t i = lineStart; i < at; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++point.column;
    return point;
}

namespace {

std::string PointPrefix(std::string_view file, TSourcePoint point) {
    return std::string(file) + ':' + std::to_string(point.line) + ':' + std::to_string(point.column) + ": ";
}

} // namespace

std::string TerminalMessageLine(std::string_view file, std::string_view text,
                                const compiler::TQuorPascalCompilerMessage& message) {
    std::string line = PointPrefix(file, SourcePointOf(text, message.position));
    // An unknown kind keeps only the point prefix and "Unknown message"; its module and text are
    // dropped.
    switch (compiler::TQuorMessageKind(message.kind)) {
    case compiler::TQuorMessageKind::Warning: line += "[Warning] "; break;
    case compiler::TQuorMessageKind::Error: line += "[Error] "; break;
    case compiler::TQuorMessageKind::Hint: line += "[Hint] "; break;
    default: return line + "Unknown message";
    }
    // The module name goes after the kind's prefix and is left out when it is empty.
    if (!message.module.empty()) line += message.module + ": ";
    return line + compiler::QuorMessageText(message.kind, message.code, message.parameter);
}

std::optional<std::string> TerminalRunErrorLine(std::string_view file, std::string_view text,
                                                const vm::TQuorCustomDebugExec& exec) {
    if (exec.ExceptionCode() == vm::ErNoError) return std::nullopt;
    const std::string error = "[Runtime Error] " + vm::TQoErrorToString(exec.ExceptionCode(), exec.ExceptionParam());
    // The debug data is looked up through GetProcNo of the failing procedure number; without it,
    // or with no positions recorded, the line names only the file.
    const vm::TProcDebugInfo* debug = exec.FindProcDebugInfo(exec.GetProcNo(exec.ExceptionProcNo()));
    if (!debug || debug->positions.empty()) return std::string(file) + ": " + error;
    // The start of the failing instruction lies inside its statement; the position after it may
    // already be the next statement's.
    const uint32_t position = exec.TranslatePosition(exec.ExceptionProcNo(), exec.ExceptionStartPos());
    return PointPrefix(file, SourcePointOf(text, position)) + error;
}

std::string NotFoundLine(std::string_view scriptName) { return std::string(scriptName) + " was not FOUND!"; }

} // namespace kelvory::player
