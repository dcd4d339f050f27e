// CodeShapesTest.cpp — the exact code of statements, expressions and calls.
// Used type numbers of the standard types: 6 Longint/Integer, 12 Char, 13 Boolean, 14 Byte,
// 4 String, 5 Longword; the first type a script makes used after them is 15.
#include "CodeShape.h"

#include <gtest/gtest.h>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

using Lines = std::vector<std::string>;

struct ShapeCase {
    const char* name;
    std::string text;
    Lines code;
    std::string procedure = "!MAIN";
    std::function<void(TQuorPascalCompiler&)> setup = {};
};

// A host that declares the string character routines of the standard library.
void DeclareStringRoutines(TQuorPascalCompiler& c) {
    c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
        sender.AddFunction("Function StrGet(var S : String; I : Integer) : Char;");
        sender.AddFunction("procedure StrSet(c : Char; I : Integer; var s : String);");
        return true;
    };
}

void ExpectShapes(const std::vector<ShapeCase>& cases) {
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CodeRun result = CompileCode(c.text, c.procedure, c.setup);
        EXPECT_TRUE(result.run.ok);
        for (const Msg& m : result.run.messages) EXPECT_NE(m.text.rfind("[Error]", 0), 0u) << m;
        EXPECT_EQ(result.lines, c.code);
    }
}

const std::string XY = "var X, Y: Integer; ";

} // namespace

TEST(CodeShapes, Assignments) {
    ExpectShapes({
        {"constant", XY + "START X := 5; Y := X; STOP.", {"OpAssign g0, #6:5", "OpAssign g1, g0", "OpRet"}},
        // The first operand goes straight into the destination, the second is added to it.
        {"X := Y + 1",
         XY + "START X := Y + 1; Y := X; STOP.",
         {"OpAssign g0, g1", "OpCalc add g0, #6:1", "OpAssign g1, g0", "OpRet"}},
        // The destination is read by the expression: one temporary holds the sum first.
        {"X := X + 1",
         XY + "START X := X + 1; Y := X; STOP.",
         {"OpPushType #6", "OpAssign l0, g0", "OpCalc add l0, #6:1", "OpAssign g0, l0", "OpPop", "OpAssign g1, g0",
          "OpRet"}},
        {"constants fold",
         XY + "START X := 1 + 2 * 3; Y := X; STOP.",
         {"OpAssign g0, #6:7", "OpAssign g1, g0", "OpRet"}},
        // A VAR parameter may be the same cell as another VAR parameter or a global, and RESULT
        // points at the caller's destination: an expression reading one of them into another is
        // computed in a temporary first.
        {"VAR parameter from another VAR parameter",
         "procedure P(var A, B: Integer); start A := B * 2 + B; stop; START STOP.",
         {"OpPushType #6", "OpAssign l0, p2", "OpCalc mul l0, #6:2", "OpCalc add l0, p2", "OpAssign p1, l0", "OpPop",
          "OpRet"},
         "P"},
        {"VAR parameter from a global",
         XY + "procedure P(var A: Integer); start A := X - 1; stop; START STOP.",
         {"OpPushType #6", "OpAssign l0, g0", "OpCalc sub l0, #6:1", "OpAssign p1, l0", "OpPop", "OpRet"},
         "P"},
        {"RESULT from a global",
         XY + "function F: Integer; start result := X + 1; stop; START STOP.",
         {"OpPushType #6", "OpAssign l0, g0", "OpCalc add l0, #6:1", "OpAssign p1, l0", "OpPop", "OpRet"},
         "F"},
        // Parameters passed by value and locals are the frame's own cells: no temporary.
        {"value parameter from a global",
         XY + "procedure P(A: Integer); start A := X - 1; stop; START STOP.",
         {"OpAssign p1, g0", "OpCalc sub p1, #6:1", "OpRet"},
         "P"},
        {"global from a value parameter",
         XY + "procedure P(A: Integer); start X := A - 1; stop; START STOP.",
         {"OpAssign g0, p1", "OpCalc sub g0, #6:1", "OpRet"},
         "P"},

        {"NOT of the destination works in place",
         XY + "START X := not X; Y := -Y; STOP.",
         {"OpIntegerNot g0", "OpMinus g1", "OpRet"}},
        // A negated variable is copied first; the variable itself never changes.
        {"minus of a variable",
         XY + "START X := -Y; STOP.",
         {"OpPushType #6", "OpAssign l0, g1", "OpMinus l0", "OpAssign g0, l0", "OpPop", "OpRet"}},
        {"minus of an expression applies after it",
         XY + "START X := -(Y - 1); STOP.",
         {"OpAssign g0, g1", "OpCalc sub g0, #6:1", "OpMinus g0", "OpRet"}},
        // A comparison into an integer local retypes its slot to Longint.
        {"comparison into an integer local",
         "procedure P; var I, J: Integer; start I := J < 2; J := I; stop; START STOP.",
         {"OpPushType #6", "OpPushType #6", "OpPushType #13", "OpCompare l2 := l1 < #6:2", "OpSetStackType #6, l0",
          "OpAssign l0, l2", "OpPop", "OpAssign l1, l0", "OpRet"},
         "P"},
        // S[2] is StrGet(S, 2) with S by reference; the Char result lands in C directly.
        {"string character read",
         "var S: String; C: Char; START C := S[2]; STOP.",
         {"OpPushType #6", "OpAssign l0, #6:2", "OpPushType #15", "OpSetPointer l1, g0", "OpPushType #15",
          "OpSetPointer l2, g1", "OpCall 1", "OpPop", "OpPop", "OpPop", "OpRet"},
         "!MAIN",
         DeclareStringRoutines},
        // S[2] := C is StrSet(C, 2, S).
        {"string character write",
         "var S: String; C: Char; START S[2] := C; STOP.",
         {"OpPushType #15", "OpSetPointer l0, g0", "OpPushType #6", "OpAssign l1, #6:2", "OpPushType #12",
          "OpAssign l2, g1", "OpCall 1", "OpPop", "OpPop", "OpPop", "OpRet"},
         "!MAIN",
         DeclareStringRoutines},
    });
}

TEST(CodeShapes, Statements) {
    ExpectShapes({
        {"IF with ELSE",
         XY + "START if X > 1 then Y := 1 else Y := 2; STOP.",
         {"OpPushType #13", "OpCompare l0 := g0 > #6:1", "OpSetFlag l0, 1", "OpPop", "OpGotoIfFlag -> @7",
          "OpAssign g1, #6:1", "OpGoto -> @8", "OpAssign g1, #6:2", "OpRet"}},
        // Every branch of an ELSE IF chain jumps to the end of the whole chain.
        {"ELSE IF chain",
         XY + "START if X = 1 then Y := 1 else if X = 2 then Y := 2 else Y := 3; STOP.",
         {"OpPushType #13", "OpCompare l0 := g0 = #6:1", "OpSetFlag l0, 1", "OpPop", "OpGotoIfFlag -> @7",
          "OpAssign g1, #6:1", "OpGoto -> @15", "OpPushType #13", "OpCompare l0 := g0 = #6:2", "OpSetFlag l0, 1",
          "OpPop", "OpGotoIfFlag -> @14", "OpAssign g1, #6:2", "OpGoto -> @15", "OpAssign g1, #6:3", "OpRet"}},
        {"ELSE IF chain without a last ELSE",
         XY + "START if X = 1 then Y := 1 else if X = 2 then Y := 2; STOP.",
         {"OpPushType #13", "OpCompare l0 := g0 = #6:1", "OpSetFlag l0, 1", "OpPop", "OpGotoIfFlag -> @7",
          "OpAssign g1, #6:1", "OpGoto -> @13", "OpPushType #13", "OpCompare l0 := g0 = #6:2", "OpSetFlag l0, 1",
          "OpPop", "OpGotoIfFlag -> @13", "OpAssign g1, #6:2", "OpRet"}},
        {"WHILE",
         XY + "START while X < 10 do X := X + 1; STOP.",
         {"OpPushType #13", "OpCompare l0 := g0 < #6:10", "OpGotoIfFalse l0 -> @9", "OpPushType #6", "OpAssign l1, g0",
          "OpCalc add l1, #6:1", "OpAssign g0, l1", "OpPop", "OpGoto -> @1", "OpPop", "OpRet"}},
        // Test, body, leave when X has reached the end, step: the loop ends even at a type's last value.
        {"FOR",
         XY + "START for X := 1 to 3 do Y := X; STOP.",
         {"OpAssign g0, #6:1", "OpPushType #13", "OpCompare l0 := g0 <= #6:3", "OpGotoIfFalse l0 -> @9",
          "OpAssign g1, g0", "OpCompare l0 := g0 <> #6:3", "OpGotoIfFalse l0 -> @9", "OpCalc add g0, #6:1",
          "OpGoto -> @2", "OpPop", "OpRet"}},
        {"FOR DOWNTO",
         XY + "START for X := Y downto 0 do ; STOP.",
         {"OpAssign g0, g1", "OpPushType #13", "OpCompare l0 := g0 >= #6:0", "OpGotoIfFalse l0 -> @8",
          "OpCompare l0 := g0 <> #6:0", "OpGotoIfFalse l0 -> @8", "OpCalc sub g0, #6:1", "OpGoto -> @2", "OpPop",
          "OpRet"}},
        // CONTINUE goes to the UNTIL test.
        {"REPEAT with CONTINUE",
         XY + "START repeat if X = 1 then continue; X := 1 until X = 1; STOP.",
         {"OpPushType #13", "OpPushType #13", "OpCompare l1 := g0 = #6:1", "OpSetFlag l1, 1", "OpPop",
          "OpGotoIfFlag -> @7", "OpGoto -> @8", "OpAssign g0, #6:1", "OpCompare l0 := g0 = #6:1",
          "OpGotoIfFalse l0 -> @1", "OpPop", "OpRet"}},
        // BREAK and CONTINUE inside a CASE drop its selector and test cells before they jump.
        {"CASE inside WHILE with BREAK and CONTINUE",
         XY + "START while X < 5 do case X of 1: break; 2: continue; stop; STOP.",
         {"OpPushType #13",
          "OpCompare l0 := g0 < #6:5",
          "OpGotoIfFalse l0 -> @21",
          "OpPushType #6",
          "OpAssign l1, g0",
          "OpPushType #13",
          "OpCompare l2 := #6:1 = l1",
          "OpGotoIfFalse l2 -> @12",
          "OpPop",
          "OpPop",
          "OpGoto -> @21",
          "OpGoto -> @18",
          "OpCompare l2 := #6:2 = l1",
          "OpGotoIfFalse l2 -> @18",
          "OpPop",
          "OpPop",
          "OpGoto -> @1",
          "OpGoto -> @18",
          "OpPop",
          "OpPop",
          "OpGoto -> @1",
          "OpPop",
          "OpRet"}},
        {"CASE with ELSE",
         XY + "START case X of 1: Y := 1 else Y := 2; stop; STOP.",
         {"OpPushType #6", "OpAssign l0, g0", "OpPushType #13", "OpCompare l1 := #6:1 = l0", "OpGotoIfFalse l1 -> @7",
          "OpAssign g1, #6:1", "OpGoto -> @8", "OpAssign g1, #6:2", "OpPop", "OpPop", "OpRet"}},
        {"TRY EXCEPT",
         XY + "START try X := 1; except X := 2; stop; STOP.",
         {"OpTry finally - except @3 second - end @5", "OpAssign g0, #6:1", "OpEndTry 0", "OpAssign g0, #6:2",
          "OpEndTry 2", "OpRet"}},
        {"TRY FINALLY EXCEPT",
         XY + "START try X := 1; finally X := 2; except X := 3; stop; STOP.",
         {"OpTry finally @3 except @5 second - end @7", "OpAssign g0, #6:1", "OpEndTry 0", "OpAssign g0, #6:2",
          "OpEndTry 1", "OpAssign g0, #6:3", "OpEndTry 2", "OpRet"}},
        {"TRY EXCEPT FINALLY",
         XY + "START try except finally stop; STOP.",
         {"OpTry finally - except @2 second @3 end @4", "OpEndTry 0", "OpEndTry 2", "OpEndTry 3", "OpRet"}},
        {"GOTO backwards and forwards",
         "label A, B; START A: goto B; goto A; B: STOP.",
         {"OpGoto -> @2", "OpGoto -> @0", "OpRet"}},
        // EXIT leaves the loop's cells behind before it returns.
        {"EXIT inside a loop",
         "procedure P; var A: Integer; start while A < 1 do exit; stop; START STOP.",
         {"OpPushType #6", "OpPushType #13", "OpCompare l1 := l0 < #6:1", "OpGotoIfFalse l1 -> @7", "OpPop", "OpRet",
          "OpGoto -> @2", "OpPop", "OpRet"},
         "P"},
    });
}

TEST(CodeShapes, Calls) {
    const std::string function = XY + "function F(A, B: Integer): Integer; start result := A; stop; ";
    ExpectShapes({
        // Arguments from the last to the first, the result pointer on top, then the pops.
        {"function call",
         function + "START X := F(1, Y); STOP.",
         {"OpPushType #6", "OpAssign l0, g1", "OpPushType #6", "OpAssign l1, #6:1", "OpPushType #15",
          "OpSetPointer l2, g0", "OpCall 1", "OpPop", "OpPop", "OpPop", "OpRet"}},
        {"the called function", function + "START STOP.", {"OpAssign p1, p2", "OpRet"}, "F"},
        // A function called as a statement pushes its result cell first and drops it last.
        {"function as a statement",
         function + "START F(1, 2); STOP.",
         {"OpPushType #6", "OpPushType #6", "OpAssign l1, #6:2", "OpPushType #6", "OpAssign l2, #6:1", "OpPushType #15",
          "OpSetPointer l3, l0", "OpCall 1", "OpPop", "OpPop", "OpPop", "OpPop", "OpRet"}},
        {"var argument",
         "var X: Integer; procedure P(var A: Integer); start A := 1; stop; START P(X); STOP.",
         {"OpPushType #15", "OpSetPointer l0, g0", "OpCall 1", "OpPop", "OpRet"}},
        // A result of another type goes through a temporary of the function's type.
        {"result converted",
         "var D: Double; function F: Integer; start result := 1; stop; START D := F; STOP.",
         {"OpPushType #6", "OpPushType #15", "OpSetPointer l1, l0", "OpCall 1", "OpPop", "OpAssign g0, l0", "OpPop",
          "OpRet"}},
        // NOT of a call is applied once, to the destination after the conversion.
        {"NOT of a call of another type",
         "var L: Int64; function BF: Byte; start result := 5; stop; START L := not BF; STOP.",
         {"OpPushType #14", "OpPushType #15", "OpSetPointer l1, l0", "OpCall 1", "OpPop", "OpAssign g0, l0", "OpPop",
          "OpIntegerNot g0", "OpRet"}},
        {"procedural call",
         "type TF = function(N: Integer): Integer; var X: Integer; P: TF; "
         "function G(N: Integer): Integer; start result := N; stop; START P := @G; X := P^(3); STOP.",
         {"OpAssign g1, #15:1", "OpPushType #6", "OpAssign l0, #6:3", "OpPushVar g0", "OpCallVar g1", "OpPop", "OpPop",
          "OpRet"}},
        // A destination reached through an index gets the result through a plain temporary.
        {"procedural call into an element",
         "type TF = function(N: Integer): Integer; var A: array of Integer; P: TF; I: Integer; "
         "START A[I] := P^(1); STOP.",
         {"OpPushType #6", "OpPushType #6", "OpAssign l1, #6:1", "OpPushVar l0", "OpCallVar g1", "OpPop", "OpPop",
          "OpAssign g0[g2], l0", "OpPop", "OpRet"}},
        // A VAR argument reached through an index is passed as a pointer to its cell.
        {"procedural call with an element as VAR argument",
         "type TP = procedure(var K: Integer); var A: array of Integer; Q: TP; I: Integer; START Q^(A[I]); STOP.",
         {"OpPushType #17", "OpSetPointer l0, g0[g2]", "OpCallVar g1", "OpPop", "OpRet"}},
        {"procedural call with a variable as VAR argument",
         "type TP = procedure(var K: Integer); var Q: TP; I: Integer; START Q^(I); STOP.",
         {"OpPushVar g1", "OpCallVar g0", "OpPop", "OpRet"}},
    });
}

TEST(CodeShapes, LiteralsAndFolding) {
    // Each value stored into a Variant shows the type and value of the folded constant.
    struct Row {
        const char* value;
        const char* operand;
    };
    const Row rows[] = {
        {"2147483647", "#6:2147483647"},
        {"2147483648", "#5:2147483648"},
        {"4294967296", "#3:4294967296"},
        {"$FF", "#6:255"},
        {"-5", "#6:-5"},
        // Minus on an unsigned literal: the smallest signed type that holds the result.
        {"-2147483648", "#6:-2147483648"},
        {"-3000000000", "#3:-3000000000"},
        {"1 + 2 * 3", "#6:7"},
        {"(1 + 2) * 3", "#6:9"},
        {"10 - 4 - 3", "#6:3"},
        {"7 div 2", "#6:3"},
        // NOT of an integer is bitwise, as the machine does it for a variable.
        {"not 5", "#6:-6"},
        {"not True", "#13:0"},
        {"not (not 5)", "#6:5"},
        {"-(-5)", "#6:5"},
        {"1.5", "#0:1.5"},
        {"-1.5", "#0:-1.5"},
        {"'a'", "#12:97"},
        {"'ab'", "#4:'ab'"},
        {"''", "#4:''"},
        {"'it''s'", "#4:'it's'"},
        {"#65", "#12:65"},
        {"#300", "#11:300"},
        {"'a'#300", "#10:w'2'"},
        {"'a' + 'b'", "#4:'ab'"},
        {"1 < 2", "#13:1"},
        {"high(TColor)", "#16:3"},
        {"low(TColor)", "#16:0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const CodeRun result =
            CompileCode(std::string("type TColor = (cRed, cGreen, cBlue, cBlack); var V: Variant; C: TColor; ") +
                        "START V := " + row.value + "; C := cRed; STOP.");
        EXPECT_TRUE(result.run.ok);
        ASSERT_EQ(result.lines.size(), 3u);
        EXPECT_EQ(result.lines[0], std::string("OpAssign g0, ") + row.operand);
    }
}

TEST(CodeShapes, BytesOfAnIncrement) {
    // X := X + 1 byte by byte: push a Longint temporary, T := X, T := T + 1, X := T, pop, return.
    std::string code;
    RunCompile("var X: Integer; START X := X + 1; STOP.", {}, [&](TQuorPascalCompiler& c) {
        c.OnExportCheck = [&](TQuorPascalCompiler&, TQuorInternalProcedure& p, const std::string&) {
            if (p.GetName() == "!MAIN") code = p.code;
            return true;
        };
    });
    const uint32_t t = 0x60000001;
    EXPECT_EQ(code, B({11}) + U32(6) + // OpPushType Longint
                        B({0, 0}) + U32(t) + B({0}) + U32(0) + // OpAssign T, X
                        B({1, 0, 0}) + U32(t) + B({1}) + U32(6) + U32(1) + // OpCalc add T, Longint 1
                        B({0, 0}) + U32(0) + B({0}) + U32(t) + // OpAssign X, T
                        B({4, 9})); // OpPop, OpRet
}
