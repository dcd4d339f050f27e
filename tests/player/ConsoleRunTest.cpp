// ConsoleRunTest.cpp — the console's engine road: script text, the SYSTEM unit, program names.
#include "player/ConsoleRun.h"

#include "vm/Exec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelvory::player {
namespace {

// Each case passes raw file bytes to ConsoleScriptText and checks the text the compiler gets: a CR
// LF pair or a lone CR becomes one LF, a last line without a break gets one, and in every case one
// more LF follows, so "a\r\r\nb" gives "a\n\nb\n\n". Valid UTF-8 is kept, while a byte that is not
// valid UTF-8 comes back as the two-byte UTF-8 form of its character.
TEST(ConsoleScriptText, LinesEndWithLFAndOneLFFollows) {
    const struct {
        const char* name;
        std::string file;
        std::string text;
    } cases[] = {
        {"empty file", "", "\n"},
        {"no final break", "a", "a\n\n"},
        {"LF", "a\n", "a\n\n"},
        {"CR LF", "a\r\nb\r\n", "a\nb\n\n"},
        {"CR", "a\rb", "a\nb\n\n"},
        {"CR then CR LF", "a\r\r\nb", "a\n\nb\n\n"},
        {"empty last line", "a\n\n", "a\n\n\n"},
        {"UTF-8 kept", "'\xC3\xA9'", "'\xC3\xA9'\n\n"},
        {"stray byte as its character", "'\xE9'", "'\xC3\xA9'\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConsoleScriptText(c.file), c.text) << c.name;
}

// Only a lowercase ".exe" is removed, and only when a name comes before it: "prog.EXE" and ".exe"
// stay whole, and a dot in a folder name such as "k.v" does not count.
TEST(ProgramBaseName, DropsOnlyAnExeSuffix) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/opt/kv/classic", "classic"}, {"/opt/kv/X.exe", "X"},           {"/opt/kv/my.game", "my.game"},
        {"/opt/k.v/prog", "prog"},      {"/opt/kv/prog.EXE", "prog.EXE"}, {"/opt/kv/.exe", ".exe"},
        {"program", "program"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramBaseName(c.file), c.name) << c.file;
}

// An I/O for RegisterConsoleFunctions that drops every printed text and answers every input with
// the empty string, so the run needs no console window.
class TSilentIO final : public TConsoleIO {
public:
    void Print(std::string_view) override {}
    std::string Input(std::string_view) override { return {}; }
};

// The ten bytes of the Extended held by global number [index] (the script's globals are numbered
// in declaration order; this host declares none).
std::string ExtendedBytes(vm::TQuorExec& exec, size_t index) {
    // An index past the globals or a null cell gives "<no cell>", so a wrong index fails the
    // comparison instead of reading past the vector.
    if (index >= exec.Globals().size() || !exec.Globals()[index]) return "<no cell>";
    return std::string(reinterpret_cast<const char*>(exec.Globals()[index]->bytes), 10);
}

// The script assigns NaN, Infinity and NegInfinity to globals 0, 1 and 2 in that order; the
// expected bytes differ only in the top mantissa byte and in the sign bit of the last byte.
TEST(ConsoleSystemUnit, TheThreeConstantsHaveTheirExactBits) {
    compiler::TQuorPascalCompiler compiler;
    compiler.OnUses = HeadlessConsoleUses;
    TCompiledScript program;
    std::vector<std::string> lines;
    ASSERT_TRUE(CompileForConsole(
        compiler,
        "application T; var a, b, c: extended; start a := NaN; b := Infinity; "
        "c := NegInfinity; stop.\n",
        [&](const std::string& line) { lines.push_back(line); }, program))
        << (lines.empty() ? "" : lines[0]);
    TSilentIO io;
    vm::TQuorExec exec;
    RegisterConsoleFunctions(exec, io);
    // The image is loaded only after RegisterConsoleFunctions has registered the console's
    // functions with the executor.
    ASSERT_TRUE(exec.LoadData(program.image));
    ASSERT_TRUE(exec.RunScript());
    // Mantissa (little-endian, 8 bytes) then the sign-and-exponent word.
    EXPECT_EQ(ExtendedBytes(exec, 0), std::string("\0\0\0\0\0\0\0\xC0\xFF\xFF", 10));
    EXPECT_EQ(ExtendedBytes(exec, 1), std::string("\0\0\0\0\0\0\0\x80\xFF\x7F", 10));
    EXPECT_EQ(ExtendedBytes(exec, 2), std::string("\0\0\0\0\0\0\0\x80\xFF\xFF", 10));
}

// CompileForConsole returns whether the compile succeeded, passes each message line to the
// callback and fills program.image only on success; a hint alone still succeeds and still reports
// its line. FirstErrorPosition counts bytes: "application T; start " is 21 bytes, so y is at 21,
// and the two-byte é together with "print('');" moves it to 34.
TEST(ConsoleSystemUnit, CompileLinesAndTheFirstErrorPosition) {
    const struct {
        const char* name;
        const char* text;
        bool compiled;
        std::vector<std::string> lines;
        std::optional<uint32_t> firstError;
    } cases[] = {
        {"unknown identifier",
         "application T; start y := 1; stop.\n",
         false,
         {"Failed when compiling", "[Error] : Unknown identifier 'y'"},
         21},
        {"multi-byte text before the error",
         "application T; start print('\xC3\xA9'); y := 1; stop.\n",
         false,
         {"Failed when compiling", "[Error] : Unknown identifier 'y'"},
         34},
        {"clean", "application T; start print('x'); stop.\n", true, {}, std::nullopt},
        {"hint only",
         "application T; var n: integer; start stop.\n",
         true,
         {"[Hint] : Variable 'N' never used"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = HeadlessConsoleUses;
        TCompiledScript program;
        std::vector<std::string> lines;
        EXPECT_EQ(CompileForConsole(
                      compiler, c.text, [&](const std::string& line) { lines.push_back(line); }, program),
                  c.compiled);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(FirstErrorPosition(compiler), c.firstError);
        EXPECT_EQ(program.image.empty(), !c.compiled);
    }
}

// ==== Lines of a terminal =======================================================================

TEST(SourcePointOf, LinesAndColumnsFromOne) {
    // "ab\ncd\n" is the script's text; the last LF is the compile's own.
    const std::string text = "ab\ncd\n\n";
    // Lines and columns start at 1 and columns count characters, not bytes. A position at or past
    // the script's last character gives the point just after that character, so 5, 6 and 100 in
    // "ab\ncd\n\n" all give 2:3, and any position in an empty script gives 1:1.
    const struct {
        const char* name;
        std::string text;
        uint32_t position;
        uint32_t line, column;
    } cases[] = {
        {"first byte", text, 0, 1, 1},
        {"the end of the first line", text, 2, 1, 3},
        {"the start of the second line", text, 3, 2, 1},
        {"inside the second line", text, 4, 2, 2},
        // Past the script's last character: just after it, on its line.
        {"the last line's end", text, 5, 2, 3},
        {"the compile's own LF", text, 6, 2, 3},
        {"past the text", text, 100, 2, 3},
        {"an empty script", "\n", 0, 1, 1},
        {"an empty script, past the text", "\n", 9, 1, 1},
        {"a last line that is empty", "a\n\n\n", 3, 2, 1},
        // Characters, not bytes: "'é' " is four characters in five bytes.
        {"UTF-8 before the position", "'\xC3\xA9' y\n\n", 5, 1, 5},
        {"a four-byte character", "\xF0\x9F\x98\x80y\n\n", 4, 1, 2},
    };
    for (const auto& c : cases) {
        const TSourcePoint point = SourcePointOf(c.text, c.position);
        EXPECT_EQ(point.line, c.line) << c.name;
        EXPECT_EQ(point.column, c.column) << c.name;
    }
}

// The expected line is the file name, then the line and column that SourcePointOf gives for the
// message's position, then the kind in brackets, any module followed by a colon, and the text. For
// example, position 4 in "ab\ncd\n\n" gives "f.kvl:2:2". A kind the function does not know gives
// "Unknown message" with no bracketed kind.
TEST(TerminalMessageLine, NamesFileLineAndColumnBeforeTheKindAndText) {
    const std::string text = "ab\ncd\n\n";
    const struct {
        const char* name;
        compiler::TQuorPascalCompilerMessage message;
        const char* line;
    } cases[] = {
        {"an error", {"", "", 4, 1, 5}, "f.kvl:2:2: [Error] Syntax error"},
        {"an error with its parameter", {"", "FOO", 0, 1, 0}, "f.kvl:1:1: [Error] Unknown identifier 'FOO'"},
        {"a hint", {"", "N", 3, 2, 0}, "f.kvl:2:1: [Hint] Variable 'N' never used"},
        {"a warning", {"", "X", 1, 0, 1}, "f.kvl:1:2: [Warning] X is not needed"},
        {"a module after the kind", {"M", "", 0, 1, 5}, "f.kvl:1:1: [Error] M: Syntax error"},
        {"an unknown kind", {"", "", 0, 3, 0}, "f.kvl:1:1: Unknown message"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalMessageLine("f.kvl", text, c.message), c.line) << c.name;
}

} // namespace
} // namespace kelvory::player
