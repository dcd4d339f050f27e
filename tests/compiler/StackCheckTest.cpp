// StackCheckTest.cpp — the stack-depth check of compiled code, on code written byte by byte.
#include "CompileFixture.h"
#include "compiler/StackCheck_p.h"

#include <gtest/gtest.h>

using namespace kelvory;
using namespace kelvory::compiler::detail;
using namespace kelvory::compiler::testing;

namespace {

// Used type 0 is a Longint, 1 a String.
const std::vector<TBaseType> Layout = {TBaseType::S32, TBaseType::String};

std::string Push() { return B({11}) + U32(0); }
std::string Pop() { return B({4}); }
std::string Ret() { return B({9}); }
std::string Goto(int32_t offset) { return B({6}) + U32(uint32_t(offset)); }
// OpGotoIfFalse with an OperandVar (5 bytes): 10 bytes in all.
std::string GotoIfFalse(int32_t offset) { return B({8}) + U32(uint32_t(offset)) + B({0}) + U32(0x60000001); }
std::string AssignString() { return B({0, 0}) + U32(0x60000001) + B({1}) + U32(1) + U32(2) + "ab"; }
std::string Try(uint32_t fin, uint32_t exc, uint32_t second, uint32_t end) {
    return B({19}) + U32(fin) + U32(exc) + U32(second) + U32(end);
}
std::string EndTry(int part) { return B({20, part}); }

struct CheckCase {
    const char* name;
    std::string code;
    uint32_t declaredLocals;
    std::string problem; // empty: sound
};

} // namespace

TEST(StackCheck, FindsBrokenDisciplines) {
    const CheckCase cases[] = {
        {"balanced temporary", Push() + AssignString() + Pop() + Ret(), 0, ""},
        {"declared locals stay", Push() + Push() + Ret(), 2, ""},
        {"temporary left at the return", Push() + Ret(), 0, "return with temporaries left on the stack at 0005"},
        {"pop of nothing", Pop() + Ret(), 0, "pop of a cell that was never pushed at 0000"},
        // push; if false goto X (past the pop); pop; X: ret — X is reached with 1 and with 0.
        {"jump target reached at two depths", Push() + GotoIfFalse(1) + Pop() + Ret(), 0,
         "code reached with two stack depths at 0010"},
        {"loop that pushes each round", Push() + Goto(-10), 0, "code reached with two stack depths at 0000"},
        {"placeholder left", Goto(0x12345678) + Ret(), 0, "jump offset never patched at 0000"},
        {"jump beyond the end", Goto(10) + Ret(), 0, "jump or path beyond the end of the code at 000f"},
        {"path runs off the end", Push() + Pop(), 0, "jump or path beyond the end of the code at 0006"},
        {"cut-off instruction", B({11, 0}), 0, "undecodable instruction at 0000"},
        {"constant of an unknown type", B({0, 0}) + U32(0x60000001) + B({1}) + U32(7) + Ret(), 0,
         "undecodable instruction at 0000"},
        // TRY: body, end 0, except part, end 2; both parts start at the depth of the OpTry.
        {"TRY parts at the TRY's depth", Try(0xFFFFFFFF, 2, 0xFFFFFFFF, 4) + EndTry(0) + EndTry(2) + Ret(), 0, ""},
        // Inside a TRY a return may leave what was there when the TRY began.
        {"return inside a TRY",
         Push() + Try(0xFFFFFFFF, 3, 0xFFFFFFFF, 5) + Ret() + EndTry(0) + EndTry(2) + Pop() + Ret(), 0, ""},
        {"return inside a TRY with a temporary of its own",
         Try(0xFFFFFFFF, 9, 0xFFFFFFFF, 11) + Push() + Ret() + Pop() + EndTry(0) + EndTry(2) + Ret(), 0,
         "return with temporaries left on the stack at 0016"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerifyStackDepth(c.code, c.declaredLocals, Layout), c.problem);
    }
}

TEST(StackCheck, CompiledScriptsPass) {
    // Nested constructs with jumps out of CASE, EXIT from loops and TRY, and calls in every place:
    // the fixture reports any broken discipline as an internal error.
    const std::string texts[] = {
        "var I, J: Integer; B: Boolean; "
        "function F(N: Integer): Integer; start result := N; if N > 3 then exit; result := F(N + 1) + 1; stop; "
        "START for I := 1 to 10 do start case I of 1: continue; 2: case J of 5: break; stop; stop; "
        "while B do repeat try if I = F(J) then exit; J := J + F(I) * 2; finally J := 0; stop; "
        "until (J > I) or B; stop; STOP.",
        "label L; var I: Integer; START L: for I := I to I + 5 do start case I of 1: start L2(); stop; stop; stop; "
        "STOP.",
    };
    const CompileRun first = RunCompile(texts[0]);
    EXPECT_TRUE(first.ok);
    for (const Msg& m : first.messages) EXPECT_NE(m.text.rfind("[Error]", 0), 0u) << m;
    // The second names an unknown procedure: it fails on that, not on the code check.
    const CompileRun second = RunCompile(texts[1]);
    EXPECT_FALSE(second.ok);
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_EQ(second.messages[0].text, "[Error] : Unknown identifier 'L2'");
}
