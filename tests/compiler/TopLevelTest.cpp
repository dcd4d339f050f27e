// TopLevelTest.cpp — the top-level grammar of a script: headers, USES, flags, the main block.
#include "CompileFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// Each TopCase runs one script through the compiler and checks the outcome: whether it succeeds,
// and the exact messages with their character offsets. The options are the three CompileOptions
// flags, and a uses handler accepts only SYSTEM, A and B. The other tests use a single compiler
// object and check what it reports after a compile: whether the result is a unit, the module name,
// the order of calls to the uses handler, failures thrown or reported by that handler, that a
// failed compile leaves the compiler reusable, and that a nested Compile call is refused.
struct TopCase {
    const char* name;
    std::string text;
    CompileOptions options;
    bool ok;
    std::vector<Msg> messages;
};

// A uses handler that accepts SYSTEM, A and B and rejects any other unit as both hosts do.
bool AcceptSomeUnits(TQuorPascalCompiler& compiler, const std::string& unit) {
    if (unit == "SYSTEM" || unit == "A" || unit == "B") return true;
    // The expected message for "USES A, Zed;" shows that the name arrives upper-cased and is
    // reported at offset 8, where ZED stands, even though no position is passed here.
    compiler.MakeError({}, TQuorErrorCode::UnknownIdentifier, unit);
    // Returning false makes the whole run fail, so no image is produced.
    return false;
}

// Each flag is set alone, in field order. The first lets the text start at STOP without START, the
// second accepts text with no main block (even empty text), and the third accepts a UNIT header.
// The cases below show each one.
constexpr CompileOptions NoFlags{};
constexpr CompileOptions NoBegin{true, false, false};
constexpr CompileOptions NoEnd{false, true, false};
constexpr CompileOptions UnitAllowed{false, false, true};

} // namespace

TEST(TopLevel, Grammar) {
    // Offsets are zero-based character positions in the text. In "APPLICATION P; VAR X: INTEGER;
    // START STOP.", offset 29 is the ';' after INTEGER, where the unused-variable hint lands.
    const TopCase cases[] = {
        {"empty main block", "START STOP.", NoFlags, true, {}},
        {"program header", "APPLICATION P; START STOP.", NoFlags, true, {}},
        {"keywords in any case", "application p; start stop.", NoFlags, true, {}},
        {"unused global gives a hint at the token after its type",
         "APPLICATION P; VAR X: INTEGER; START STOP.",
         NoFlags,
         true,
         {{"[Hint] : Variable 'X' never used", 29}}},
        {"missing semicolon after header",
         "APPLICATION P START STOP.",
         NoFlags,
         false,
         {{"[Error] : Semicolon (';') expected", 14}}},
        {"header needs an identifier", "APPLICATION 1;", NoFlags, false, {{"[Error] : Identifier expected", 12}}},
        {"second header", "APPLICATION P; APPLICATION Q;", NoFlags, false, {{"[Error] : 'BEGIN' expected", 15}}},
        {"STOP without START", "STOP.", NoFlags, false, {{"[Error] : 'BEGIN' expected", 0}}},
        {"STOP without START allowed", "STOP.", NoBegin, true, {}},
        {"STOP without period, allowed", "STOP", NoBegin, false, {{"[Error] : period ('.') expected", 4}}},
        {"missing final period", "START STOP", NoFlags, false, {{"[Error] : period ('.') expected", 10}}},
        {"semicolon instead of period", "START STOP;", NoFlags, false, {{"[Error] : period ('.') expected", 10}}},
        {"empty text", "", NoFlags, false, {{"[Error] : Unexpected end of file", 0}}},
        {"empty text allowed", "", NoEnd, true, {}},
        {"declarations without main block", "VAR X: BYTE;", NoEnd, true, {{"[Hint] : Variable 'X' never used", 11}}},
        {"end of text inside main block", "START", NoFlags, false, {{"[Error] : Unexpected end of file", 5}}},
        {"text after the final period is not read", "START STOP. ! 'unclosed", NoFlags, true, {}},
        {"empty statements", "START ; ; STOP.", NoFlags, true, {}},
        {"unit not allowed", "UNIT U; STOP.", NoFlags, false, {{"[Error] : 'BEGIN' expected", 0}}},
        {"unit", "UNIT U; STOP.", UnitAllowed, true, {}},
        {"unit with interface and implementation",
         "UNIT U; INTERFACE USES A; IMPLEMENTATION STOP.",
         UnitAllowed,
         true,
         {}},
        {"implementation without interface",
         "UNIT U; IMPLEMENTATION STOP.",
         UnitAllowed,
         false,
         {{"[Error] : 'BEGIN' expected", 8}}},
        {"interface in a program", "APPLICATION P; INTERFACE", NoFlags, false, {{"[Error] : 'BEGIN' expected", 15}}},
        {"uses list", "USES A, B; START STOP.", NoFlags, true, {}},
        {"uses names a unit twice", "USES A, A;", NoFlags, false, {{"[Error] : Duplicate identifier 'A'", 8}}},
        {"uses without semicolon", "USES A START STOP.", NoFlags, false, {{"[Error] : Semicolon (';') expected", 7}}},
        {"uses needs identifiers", "USES ;", NoFlags, false, {{"[Error] : Identifier expected", 5}}},
        {"uses after a declaration block",
         "VAR X: BYTE; USES A;",
         NoFlags,
         false,
         {{"[Error] : 'BEGIN' expected", 13}}},
        {"uses of an unknown unit", "USES A, Zed;", NoFlags, false, {{"[Error] : Unknown identifier 'ZED'", 8}}},
        {"uses names SYSTEM again", "USES SYSTEM; START STOP.", NoFlags, true, {}},
        {"unknown token at top level", "X", NoFlags, false, {{"[Error] : 'BEGIN' expected", 0}}},
        {"lexical error at top level with AllowNoEnd fails",
         "APPLICATION P; !",
         NoEnd,
         false,
         {{"[Error] : Syntax error", 15}}},
        {"unclosed comment with AllowNoEnd fails",
         "VAR X: BYTE; { open",
         NoEnd,
         false,
         {{"[Error] : Comment error", 13}}},
        {"unclosed string at top level", "'abc", NoEnd, false, {{"[Error] : String error", 0}}},
        {"bad char literal",
         "START #1x STOP.",
         NoFlags,
         false,
         {{"[Error] : Char error", 6}, {"[Error] : Unexpected end of file", 6}}},
        {"NUL byte before the end of the text",
         std::string("START STOP\0.", 12),
         NoFlags,
         false,
         {{"[Error] : Syntax error", 10}, {"[Error] : period ('.') expected", 10}}},
        {"NUL byte with AllowNoEnd",
         std::string("VAR X: BYTE;\0 garbage", 21),
         NoEnd,
         false,
         {{"[Error] : Syntax error", 12}}},
        {"unknown name in a statement",
         "START X := 1; STOP.",
         NoFlags,
         false,
         {{"[Error] : Unknown identifier 'X'", 6}}},
    };
    // Every case installs AcceptSomeUnits. SYSTEM is passed to the handler even when the script
    // has no USES clause, so the handler must accept it.
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CompileRun run =
            RunCompile(c.text, c.options, [](TQuorPascalCompiler& compiler) { compiler.OnUses = AcceptSomeUnits; });
        EXPECT_EQ(run.ok, c.ok);
        EXPECT_EQ(run.messages, c.messages);
        // An output image exists exactly when the run succeeds, including a succeeding run that
        // produced hints.
        EXPECT_EQ(!run.image.empty(), c.ok);
        if (!c.ok) {
            // A failed run must leave no debug information behind.
            EXPECT_TRUE(run.debug.empty());
        }
    }
}

TEST(TopLevel, UnitFlagAndModuleName) {
    TQuorPascalCompiler compiler;
    compiler.AllowUnit = true;
    // AllowUnit must be set before a UNIT header is accepted, as the "unit not allowed" case above
    // shows.
    EXPECT_TRUE(compiler.Compile("unit MyUnit; stop."));
    EXPECT_TRUE(compiler.IsUnit());
    // The module name is stored upper-cased, like every identifier the compiler reports.
    EXPECT_EQ(compiler.GetModuleName(), "MYUNIT");
    EXPECT_TRUE(compiler.Compile("application Prog; start stop."));
    // IsUnit and the module name describe only the latest compile, so a later program header
    // resets both.
    EXPECT_FALSE(compiler.IsUnit());
    EXPECT_EQ(compiler.GetModuleName(), "PROG");
    EXPECT_TRUE(compiler.Compile("start stop."));
    // Without a header there is no module name, and the empty string is returned.
    EXPECT_EQ(compiler.GetModuleName(), "");
}

TEST(TopLevel, UsesHandlerCalls) {
    std::vector<std::string> units;
    const CompileRun run = RunCompile("uses a, System, b; start stop.", NoFlags, [&](TQuorPascalCompiler& compiler) {
        compiler.OnUses = [&](TQuorPascalCompiler&, const std::string& unit) {
            units.push_back(unit);
            return true;
        };
    });
    EXPECT_TRUE(run.ok);
    // SYSTEM is requested first on its own, then each listed name upper-cased in source order. A
    // SYSTEM named again in the list is passed a second time, not filtered out.
    EXPECT_EQ(units, (std::vector<std::string>{"SYSTEM", "A", "SYSTEM", "B"}));
}

TEST(TopLevel, UsesHandlerFailures) {
    struct Row {
        const char* name;
        std::function<bool(TQuorPascalCompiler&, const std::string&)> handler;
        std::vector<Msg> messages;
    };
    const Row rows[] = {
        {"false without a message", [](TQuorPascalCompiler&, const std::string&) { return false; }, {}},
        {"std::exception",
         [](TQuorPascalCompiler&, const std::string&) -> bool { throw std::runtime_error("no units"); },
         {{"[Error] : no units", 0}}},
        {"other exception",
         [](TQuorPascalCompiler&, const std::string&) -> bool { throw 42; },
         {{"[Error] : Unknown exception", 0}}},
        {"throws for the named unit",
         [](TQuorPascalCompiler&, const std::string& unit) -> bool {
             if (unit == "X") throw std::runtime_error("bad unit X");
             return true;
         },
         {{"[Error] : bad unit X", 5}}},
        {"true but an error message",
         [](TQuorPascalCompiler& c, const std::string&) {
             // Reporting an error is enough to fail the run even when the handler returns true.
             // The host's text appears twice: once at offset 0 as made, and once at offset 5,
             // where X stands.
             c.MakeError({}, TQuorErrorCode::CustomError, "host says no");
             return true;
         },
         {{"[Error] : host says no", 0}, {"[Error] : host says no", 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CompileRun run = RunCompile("USES X; START STOP.", NoFlags,
                                          [&](TQuorPascalCompiler& compiler) { compiler.OnUses = row.handler; });
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.messages, row.messages);
        EXPECT_TRUE(run.image.empty());
    }
}

// A failure thrown from the handler must still end the compile and clear the state it built.
TEST(TopLevel, CompilerIsReusableAfterFailure) {
    TQuorPascalCompiler compiler;
    compiler.OnUses = [](TQuorPascalCompiler&, const std::string&) -> bool { throw std::runtime_error("x"); };
    EXPECT_FALSE(compiler.Compile("START STOP."));
    EXPECT_FALSE(compiler.IsCompiling());
    // BYTE, which scripts use without any USES clause, is not found after the failed run, so the
    // type table does not outlive it.
    EXPECT_EQ(compiler.FindType("BYTE"), -1);
    std::string image;
    EXPECT_FALSE(compiler.GetOutput(image));
    // A null handler is allowed; the compile then goes on without asking anyone about SYSTEM.
    compiler.OnUses = nullptr;
    EXPECT_TRUE(compiler.Compile("START STOP."));
    EXPECT_TRUE(compiler.GetOutput(image));
    // Messages from the earlier run are gone, and GetMsg past the end returns null rather than
    // failing.
    EXPECT_EQ(compiler.GetMsgCount(), 0u);
    EXPECT_EQ(compiler.GetMsg(0), nullptr);
}

TEST(TopLevel, CompileInsideACallbackIsRefused) {
    bool inner = true;
    const CompileRun run = RunCompile("START STOP.", NoFlags, [&](TQuorPascalCompiler& compiler) {
        compiler.OnUses = [&](TQuorPascalCompiler& c, const std::string&) {
            // The inner Compile returns false, and the outer run fails with one message at offset
            // 0.
            inner = c.Compile("START STOP.");
            return true;
        };
    });
    EXPECT_FALSE(inner);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.messages, (std::vector<Msg>{{"[Error] : A compile is already running", 0}}));
}
