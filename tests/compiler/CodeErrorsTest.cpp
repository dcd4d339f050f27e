// CodeErrorsTest.cpp — messages of expressions, designators, statements, labels and arguments:
// scripts in, exact messages with their positions out. Every script that compiles here also has
// its code checked for stack discipline (the fixture turns the check on).
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// Each case pairs one script with the single message it must produce, and the tests below run
// groups of cases through ExpectMessages.
struct MessageCase {
    const char* name;
    std::string text;
    std::string message; // empty: the script compiles without any message
    std::string marker; // the message is at the [nth] occurrence of this text ("<end>": the text's end)
    // nth picks among repeated markers. For example, it picks the second "not" in "not not B", or
    // the second "P;" when the first is the procedure's declaration.
    int nth = 1;
};

// The OnUses handler registers the host functions StrGet and StrSet. Reading or writing a string
// character needs them: without this handler such code fails with an unknown identifier, as the
// Designators test shows.
void Declare(TQuorPascalCompiler& c) {
    c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
        sender.AddFunction("Function StrGet(var S : String; I : Integer) : Char;");
        sender.AddFunction("procedure StrSet(c : Char; I : Integer; var s : String);");
        return true;
    };
}

// After hints are dropped, a failing case must leave exactly one message, with the expected text
// at the expected byte offset. Any follow-on message also fails the case.
void ExpectMessages(const std::vector<MessageCase>& cases, bool declareStrings = true) {
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // When declareStrings is false an empty handler is passed, so the script has no StrGet or
        // StrSet.
        CompileRun run = RunCompile(c.text, {}, declareStrings ? Declare : std::function<void(TQuorPascalCompiler&)>{});
        // Hints about unused variables are not what these cases are about.
        std::erase_if(run.messages, [](const Msg& m) { return m.text.rfind("[Hint]", 0) == 0; });
        // An empty expected message means the compile passes and leaves no warning either.
        if (c.message.empty()) {
            EXPECT_TRUE(run.ok);
            EXPECT_EQ(run.messages, std::vector<Msg>{});
            continue;
        }
        // The position is a byte offset into the script. At finds the nth occurrence of the
        // marker, and "<end>" stands for the offset just past the last byte, where an unexpected
        // end of file is reported.
        const uint32_t position = c.marker == "<end>" ? uint32_t(c.text.size()) : At(c.text, c.marker, c.nth);
        EXPECT_EQ(run.messages, (std::vector<Msg>{{c.message, position}}));
        // Warnings leave the compile successful; only a message that starts with "[Error]" must
        // make it fail.
        EXPECT_EQ(run.ok, c.message.rfind("[Error]", 0) != 0);
    }
}

// These are the shared declarations for most cases: two integers and one variable each of Boolean,
// String, Char and Double. A case then only writes its START ... STOP. body after them.
const std::string V = "var I, J: Integer; B: Boolean; S: String; C: Char; D: Double; ";

} // namespace

// Positions show where the parser notices a fault, which is often past where it starts. 'a' + 1 is
// refused at the 1, and I < J < 3 at the 3, after the first comparison has already given a
// Boolean. A Boolean constant in AND or OR is reported as redundant or as fixing the result, but
// xor gets no warning.
TEST(CodeErrors, Expressions) {
    ExpectMessages({
        {"two NOT in a row", V + "START B := not not B; STOP.", "[Error] : Syntax error", "not", 2},
        {"two minus in a row", V + "START I := - -I; STOP.", "[Error] : Syntax error", "-I"},
        {"NOT of a bracketed NOT", V + "START B := not (not B); I := -(-I); STOP.", "", ""},
        {"character plus number", V + "START I := 'a' + 1; STOP.", "[Error] : Type mismatch", "1"},
        {"chain of comparisons", V + "START B := I < J < 3; STOP.", "[Error] : Type mismatch", "3"},
        {"integer compared with NIL", V + "START B := I = nil; STOP.", "[Error] : Type mismatch", "nil"},
        {"bracket not closed", V + "START I := (1; STOP.", "[Error] : Close round expected", "; STOP"},
        {"operator without operand", V + "START I := 1 +; STOP.", "[Error] : Syntax error", "; STOP"},
        {"text ends in an expression", V + "START I := 1 +", "[Error] : Unexpected end of file", "<end>"},
        {"unknown name", V + "START I := Q; STOP.", "[Error] : Unknown identifier 'Q'", "Q"},
        {"HIGH of an integer", V + "START I := high(I); STOP.", "[Error] : Type mismatch", ")"},
        {"LOW without bracket", V + "START I := low I; STOP.", "[Error] : open round ('(')expected", "I; STOP"},
        {"HIGH of an enumeration type", "type T = (A1, A2, A3, A4); var E: T; START E := high(T); E := low(E); STOP.",
         "", ""},
        {"ORD of a real", V + "START I := ord(1.5); STOP.", "[Error] : Type mismatch", ")"},
        {"CHR of a string", V + "START C := chr('a'); STOP.", "[Error] : Type mismatch", ")"},
        {"address of an unknown procedure", V + "START I := @Q; STOP.", "[Error] : Unknown identifier 'Q'", "Q"},
        {"ASSIGNED of an integer", V + "START B := assigned(I); STOP.", "[Error] : Type mismatch", ")"},
        {"minus before a string", V + "START S := -'a'; STOP.", "[Error] : Type mismatch", "'a'"},
        {"NOT before a real", V + "START D := not 1.5; STOP.", "[Error] : Type mismatch", "1.5"},
        {"NOT before a string variable", V + "START S := not S; STOP.", "[Error] : Type mismatch", "; STOP"},
        {"procedure used as a value", V + "procedure P; start stop; START I := P; STOP.", "[Error] : Type mismatch",
         "P;", 2},
        {"string into integer", V + "START I := S; STOP.", "[Error] : Type mismatch", "S; STOP"},
        {"nested bracketed list", V + "START I := [[1]]; STOP.", "[Error] : Identifier expected", "["},
        {"array constructor into an integer", V + "START I := [1]; STOP.", "[Error] : Type mismatch", "["},
        // An array constructor needs the routine that sizes the array: without it no code is made.
        {"array constructor without SETARRAYLENGTH", "var A: array of Integer; START A := [1, 2]; STOP.",
         "[Error] : Unknown identifier 'SETARRAYLENGTH'", "; STOP"},
        {"NIL into an integer", V + "START I := nil; STOP.", "[Error] : Type mismatch", "nil"},
        // Literals that do not convert are errors, not zero.
        {"integer literal beyond 64 bits", V + "START D := 99999999999999999999; STOP.", "[Error] : Math Error",
         "99999999999999999999"},
        {"character code beyond 65535", V + "START C := #70000; STOP.", "[Error] : Char error", "#70000"},
        // A constant named by an identifier stands at the token after it, and so does its warning.
        {"True and", V + "START B := True and B; STOP.", "[Warning] : \"True and\" is not needed", "and"},
        {"and True", V + "START B := B and True; STOP.", "[Warning] : \"and True\" is not needed", "; STOP"},
        {"False and", V + "START B := False and B; STOP.", "[Warning] : Calculation always evaluates to False", "and"},
        {"or True", V + "START B := B or True; STOP.", "[Warning] : Calculation always evaluates to True", "; STOP"},
        {"or False", V + "START B := B or False; STOP.", "[Warning] : \"or False\" is not needed", "; STOP"},
        {"xor gives no warning", V + "START B := B xor True; STOP.", "", ""},
    });
}

// R1 and R4 each hold one Integer and so share a layout, while R3 holds one String. The record
// assignment cases depend on this, and A and E differ only in element type.
TEST(CodeErrors, Designators) {
    const std::string records = "type R1 = record A: Integer; stop; R2 = record X: R1; Y: Integer; stop; "
                                "R3 = record S: String; stop; R4 = record K: Integer; stop; "
                                "var V: R2; W: R1; U: R3; Z: R4; A: array of Integer; E: array of Byte; I: Integer; ";
    // Indexing a plain integer or taking its field ends the designator at I, so the message is a
    // missing semicolon at the '[' or the '.A' rather than a type error.
    ExpectMessages({
        {"unknown field", records + "START V.Q := 1; STOP.", "[Error] : Unknown identifier 'Q'", "Q"},
        {"index on an integer", records + "START I[1] := 2; STOP.", "[Error] : Semicolon (';') expected", "["},
        {"field of an integer", records + "START I.A := 2; STOP.", "[Error] : Semicolon (';') expected", ".A"},
        {"two indexes in one bracket", records + "START A[1, 2] := 3; STOP.", "[Error] : Close block(']') expected",
         ", 2"},
        {"index that is no integer", records + "START A['x'] := 1; STOP.", "[Error] : Type mismatch", "]"},
        {"nested fields add up", records + "START V.X.A := 1; V.Y := V.X.A; A[V.Y] := 1; STOP.", "", ""},
        // A record inside a record has no cell of its own.
        {"nested record as a whole", records + "START W := V.X; STOP.", "[Error] : Type mismatch", "; STOP"},
        // Records fit each other only with the same cells in the same order.
        {"records of another layout", records + "START W := U; STOP.", "[Error] : Type mismatch", "U; STOP"},
        {"records of the same layout", records + "START W := Z; Z := W; STOP.", "", ""},
        {"arrays of other elements", records + "START A := E; STOP.", "[Error] : Type mismatch", "E; STOP"},
        {"RESULT in a procedure", "procedure P; start result := 1; stop;", "[Error] : Unknown identifier 'result'",
         "result"},
        {"constant as a statement", "const K = 1; START K := 2; STOP.", "[Error] : Variable Expected", "K :="},
        {"type as a FOR variable", "START for Integer := 1 to 2 do; STOP.", "[Error] : Variable Expected", "Integer"},
        {"procedural call on an integer", records + "START I^; STOP.", "[Error] : Type mismatch", "^"},
        {"string character not closed", V + "START C := S[1; STOP.", "[Error] : Close block(']') expected", "; STOP"},
        {"string character of two characters", V + "START S[1] := 'xy'; STOP.", "[Error] : Type mismatch", "; STOP"},
        {"string character index that is no integer", V + "START C := S['a']; STOP.", "[Error] : Type mismatch", "]"},
        {"type name followed by nothing", V + "START I := Integer; STOP.", "[Error] : period ('.') expected", "; STOP"},
        {"class function of a type that is no class", V + "START I := Integer.Create; STOP.",
         "[Error] : Class type expected", ".Create"},
        {"cast", V + "START D := Double(I); I := Integer(J); STOP.", "", ""},
        {"cast of a character to an integer", V + "START I := Integer(C); STOP.", "[Error] : Type mismatch", "); STOP"},
        {"cast refused", V + "START I := Integer(S); STOP.", "[Error] : Type mismatch", "); STOP"},
        {"cast standing alone", V + "START Integer(J); STOP.", "[Error] : Assignment expected", "; STOP"},
        {"variable standing alone", V + "START I; STOP.", "[Error] : Assignment expected", "; STOP"},
    });
    // The same string-character access is compiled without Declare, so neither StrGet nor StrSet
    // exists. A read fails at the end of its statement and a write at its :=.
    ExpectMessages({{"string character without StrGet", V + "START C := S[1]; STOP.",
                     "[Error] : Unknown identifier 'StrGet'", "; STOP"},
                    {"string character without StrSet", V + "START S[1] := 'x'; STOP.",
                     "[Error] : Unknown identifier 'StrSet'", ":="}},
                   false);
}

// BREAK and CONTINUE need an enclosing loop. A CASE between them and the loop is accepted, but a
// TRY is an invalid jump, while EXIT out of a TRY is allowed. A comparison stored into an Integer
// is a mismatch reported at the destination, and for a parameter that is the token after its name.
TEST(CodeErrors, Statements) {
    ExpectMessages({
        {"IF without THEN", V + "START if B; STOP.", "[Error] : 'THEN' expected", "; STOP"},
        {"WHILE without DO", V + "START while B; STOP.", "[Error] : 'DO' expected", "; STOP"},
        {"FOR over a real", V + "START for D := 1 to 2 do ; STOP.", "[Error] : Type mismatch", ":="},
        {"FOR over an Int64", "var L: Int64; START for L := 1 to 2 do ; STOP.", "[Error] : Type mismatch", ":="},
        {"FOR without :=", V + "START for I 1 to 2 do ; STOP.", "[Error] : Assignment expected", "1"},
        {"FOR without TO", V + "START for I := 1; STOP.", "[Error] : 'TO' expected", "; STOP"},
        {"FOR without DO", V + "START for I := 1 to 2; STOP.", "[Error] : 'DO' expected", "; STOP"},
        {"FOR over a function", "function F: Integer; start result := 1; stop; START for F := 1 to 2 do; STOP.",
         "[Error] : Variable Expected", "F :="},
        {"CASE without OF", V + "START case I; STOP.", "[Error] : 'OF' expected", "; STOP"},
        {"CASE label without colon", V + "START case I of 1; stop; STOP.", "[Error] : colon (':') expected", "; stop"},
        {"CASE ELSE not last", V + "START case I of 1: ; else I := 1; J := 2; STOP.", "[Error] : 'END' expected",
         "J := 2"},
        {"CASE with labels of other types", V + "START case I of 'a': ; 1.5: ; stop; STOP.", "", ""},
        {"BREAK outside a loop", V + "START break; STOP.", "[Error] : Not in a loop", "break"},
        {"CONTINUE outside a loop", V + "START if B then continue; STOP.", "[Error] : Not in a loop", "continue"},
        {"BREAK inside a CASE inside a loop", V + "START while B do case I of 1: break; 2: continue; stop; STOP.", "",
         ""},
        // A jump out of a TRY would leave its exception frame behind.
        {"BREAK out of a TRY", V + "START while B do try break; except stop; STOP.", "[Error] : Invalid jump", "break"},
        {"CONTINUE out of a TRY", V + "START repeat try continue; finally stop; until B; STOP.",
         "[Error] : Invalid jump", "continue"},
        {"loop inside a TRY", V + "START try while B do break; except stop; STOP.", "", ""},
        {"EXIT inside a TRY inside a loop", V + "START for I := 1 to 2 do try exit; finally stop; STOP.", "", ""},
        {"ELSE without IF", V + "START else STOP.", "[Error] : Identifier expected", "else"},
        {"EXCEPT without TRY", V + "START except STOP.", "[Error] : 'END' expected", "except"},
        {"UNTIL without REPEAT", V + "START until STOP.", "[Error] : Identifier expected", "until"},
        {"TRY without EXCEPT or FINALLY", V + "START try STOP.", "[Error] : Identifier expected", "STOP"},
        {"TRY with a second EXCEPT", V + "START try except except stop; STOP.", "[Error] : 'END' expected", "except",
         2},
        {"REPEAT ended by STOP", V + "START repeat STOP.", "[Error] : Identifier expected", "STOP"},
        {"IF then EXIT then more", V + "START if B then exit; I := 1; STOP.", "", ""},
        {"assignment without value", V + "START I := ; STOP.", "[Error] : Syntax error", "; STOP"},
        {"comparison into a global integer", V + "START I := J < 2; STOP.", "[Error] : Type mismatch", "I :="},
        {"comparison into a string local", "procedure P; var T: String; J: Integer; start T := J < 2; stop;",
         "[Error] : Type mismatch", "T :="},
        // A parameter's node stands at the token after its name.
        {"comparison into a parameter", "procedure P(K, M: Integer); start K := M < 2; stop;",
         "[Error] : Type mismatch", ":="},
        // Reading the destination sends the comparison through a temporary, an integer local.
        {"comparison reading its integer destination",
         "procedure P(K: Integer); start K := K < 2; stop; START P(1); STOP.", "", ""},
        {"comparison into RESULT", "function F: Integer; start result := 1 < F; stop;", "[Error] : Type mismatch",
         "result"},
    });
}

// GOTO is accepted within one body. Jumps into or out of a loop, CASE, REPEAT or TRY are refused.
// A GOTO written after a loop and aimed at a label inside it is caught only when the body ends, at
// the final '.'.
TEST(CodeErrors, Labels) {
    ExpectMessages({
        {"GOTO within one body", "label L; var B: Boolean; START while B do start L: ; goto L; stop; STOP.", "", ""},
        {"GOTO into a loop", "label L; var B: Boolean; START goto L; while B do L: ; STOP.", "[Error] : Invalid jump",
         "STOP"},
        // The loop was checked before this goto was written: the end of the body checks it again.
        {"GOTO written after the loop into it",
         "label L; var B: Boolean; START while B do start L: ; stop; goto L; STOP.", "[Error] : Invalid jump", "."},
        {"GOTO out of a loop", "label L; var B: Boolean; START while B do goto L; L: STOP.", "[Error] : Invalid jump",
         "; L:"},
        {"GOTO out of a CASE", "label L; var I: Integer; START case I of 1: goto L; stop; L: STOP.",
         "[Error] : Invalid jump", "; L:"},
        {"GOTO out of a TRY", "label L; START try goto L; except stop; L: STOP.", "[Error] : Invalid jump", "; L:"},
        {"GOTO into a TRY", "label L; START goto L; try L: ; except stop; STOP.", "[Error] : Invalid jump", "; STOP"},
        {"GOTO out of REPEAT", "label L; var B: Boolean; START repeat goto L; until B; L: STOP.",
         "[Error] : Invalid jump", "; L:"},
        {"label placed twice", "label L; START L: L: STOP.", "[Error] : Duplicate identifier 'L'", "L:", 2},
        {"GOTO to a name that is no label", "START goto Q; STOP.", "[Error] : Unknown identifier 'Q'", "Q"},
        {"label without colon", "label L; START L ; STOP.", "[Error] : colon (':') expected", "; STOP"},
        {"label in a procedure", "procedure P; label L; start L: goto L; stop; START P; STOP.", "", ""},
    });
}

// Argument errors are reported where the parser stops. A var parameter needs a bare variable, so
// the constant 1 fails as no identifier, and I + 1 fails at the '+' because the argument was
// expected to end after I.
TEST(CodeErrors, Arguments) {
    // P takes an Integer by reference, Q an Integer by value and R a Char by reference. F has no
    // parameters, so both F and F() call it.
    const std::string procs = "var I: Integer; Y: Byte; S: String; A: array of Integer; "
                              "procedure P(var K: Integer); start stop; "
                              "procedure Q(K: Integer); start stop; "
                              "procedure R(var C: Char); start stop; "
                              "function F: Integer; start result := 1; stop; ";
    // These declarations contain three ')' before the call. So the fourth ')' in a script is the
    // one that closes the call's argument list.
    ExpectMessages({
        {"var argument of another type", procs + "START P(Y); STOP.", "[Error] : Type mismatch", ")", 4},
        {"var argument that is a constant", procs + "START P(1); STOP.", "[Error] : Identifier expected", "1)"},
        {"var argument that is an expression", procs + "START P(I + 1); STOP.", "[Error] : Close round expected", "+"},
        // Only a variable has a cell to pass: a string character or a call has none.
        {"var argument that is a string character", procs + "START R(S[1]); STOP.", "[Error] : Variable Expected",
         "S[1]"},
        {"var argument that is a function", procs + "START P(F); STOP.", "[Error] : Variable Expected", "F)"},
        {"arguments missing", procs + "START P; STOP.", "[Error] : open round ('(')expected", "; STOP"},
        {"empty brackets for a value parameter", procs + "START Q(); STOP.", "[Error] : Syntax error", ")", 4},
        {"empty brackets for a var parameter", procs + "START P(); STOP.", "[Error] : Identifier expected", ")", 4},
        {"too many arguments", procs + "START Q(1, 2); STOP.", "[Error] : Close round expected", ", 2"},
        {"comma missing", procs + "START Q(1; STOP.", "[Error] : Close round expected", "; STOP"},
        {"arguments for none", procs + "START I := F(1); STOP.", "[Error] : Close round expected", "1)"},
        {"no arguments with or without brackets", procs + "START I := F(); I := F; STOP.", "", ""},
        {"procedure result used", procs + "START I := Q(1); STOP.", "[Error] : Type mismatch", "Q(1)"},
    });
}

// Two host functions of one name do not overload: the later String version replaces the Integer
// one. So Show('x') compiles, and Show(1) is a mismatch at offset 11, where the 1 stands in "START
// Show(1); STOP.".
TEST(CodeErrors, NativesOfOneNameLastRegisteredWins) {
    const auto declareTwice = [](TQuorPascalCompiler& c) {
        c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
            sender.AddFunction("procedure Show(A: Integer);");
            sender.AddFunction("procedure Show(A: String);");
            return true;
        };
    };
    EXPECT_TRUE(RunCompile("START Show('x'); STOP.", {}, declareTwice).ok);
    const CompileRun run = RunCompile("START Show(1); STOP.", {}, declareTwice);
    EXPECT_EQ(run.messages, (std::vector<Msg>{{"[Error] : Type mismatch", 11}}));
}

TEST(CodeErrors, LongChainsAndDeepNesting) {
    // A chain of 30000 operators nests as deep through its first operands; it compiles.
    std::string sum = "var I, J: Integer; START I := 1";
    // The operators alternate, starting with * at i = 0, so the chain mixes both precedence
    // levels.
    for (int i = 0; i < 30000; ++i) sum += i % 2 ? " + J" : " * J";
    const CompileRun chain = RunCompile(sum + "; STOP.");
    EXPECT_TRUE(chain.ok);
    // Brackets nest the parser itself: beyond its limit they are refused, not followed.
    std::string nested =
        "var I: Integer; START I := " + std::string(1000, '(') + "1" + std::string(1000, ')') + "; STOP.";
    const CompileRun deep = RunCompile(nested);
    // The same parser takes 1000 brackets around a single 1 and must refuse them, with exactly one
    // message.
    EXPECT_FALSE(deep.ok);
    ASSERT_EQ(deep.messages.size(), 1u);
    EXPECT_EQ(deep.messages[0].text, "[Error] : Nested too deeply");
    // An ELSE IF chain is a list of alternatives, not a nesting: a thousand of them compile,
    // while a thousand IFs nested in THEN branches go too deep.
    std::string elseIfs = "var I: Integer; START if I = 0 then I := 1";
    std::string nestedIfs = "var I: Integer; START ";
    // One loop builds both scripts. The first gets 1000 ELSE IF alternatives after its first IF.
    // The second gets 1000 "if ... then" prefixes that all nest around the final I := 0.
    for (int i = 1; i <= 1000; ++i) {
        elseIfs += " else if I = " + std::to_string(i) + " then I := " + std::to_string(i + 1);
        nestedIfs += "if I = " + std::to_string(i) + " then ";
    }
    const CompileRun alternatives = RunCompile(elseIfs + " else I := 0; STOP.");
    EXPECT_TRUE(alternatives.ok);
    EXPECT_TRUE(alternatives.messages.empty());
    const CompileRun tooDeep = RunCompile(nestedIfs + "I := 0; STOP.");
    EXPECT_FALSE(tooDeep.ok);
    ASSERT_EQ(tooDeep.messages.size(), 1u);
    EXPECT_EQ(tooDeep.messages[0].text, "[Error] : Nested too deeply");
}

// A var parameter of an array type declared without an element type accepts any array but nothing
// else. One declared as array of Integer needs that exact element type. An alias of Integer passes
// where Integer is wanted.
TEST(CodeErrors, VarArgumentTypes) {
    const auto declareFill = [](TQuorPascalCompiler& c) {
        c.OnUses = [](TQuorPascalCompiler& sender, const std::string&) {
            // AddType with only the Array base type leaves TAnyArray without an element type.
            // TIntArray below is declared from the text "array of Integer" instead.
            sender.AddType("TAnyArray", kelvory::TBaseType::Array); // an array without element type
            sender.AddFunction("procedure Fill(var A: TAnyArray);");
            sender.AddTypeS("TIntArray", "array of Integer");
            sender.AddFunction("procedure Ints(var A: TIntArray);");
            return true;
        };
    };
    const std::string vars = "type MyInt = Integer; var A: array of Integer; E: array of Byte; I: Integer; M: MyInt; "
                             "procedure P(var K: Integer); start stop; ";
    struct Row {
        const char* name;
        std::string body;
        bool ok;
    };
    const Row rows[] = {
        {"a copy of Integer by one link", "P(M);", true},
        {"an array of any element for an array without element type", "Fill(A); Fill(E);", true},
        {"no array for an array without element type", "Fill(I);", false},
        {"the same element type", "Ints(A);", true},
        {"another element type", "Ints(E);", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CompileRun run = RunCompile(vars + "START " + row.body + " STOP.", {}, declareFill);
        EXPECT_EQ(run.ok, row.ok);
        // Only refused rows check the message, and each refusal here must be a type mismatch.
        if (!row.ok) {
            ASSERT_FALSE(run.messages.empty());
            EXPECT_EQ(run.messages[0].text, "[Error] : Type mismatch");
        }
    }
}
