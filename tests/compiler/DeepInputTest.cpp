// DeepInputTest.cpp — very long and very deeply nested script text: long operator chains compile
// whatever their length, nesting beyond the compiler's limit is refused with a message at the
// construct that goes too deep, and neither ever takes the process down.
#include "CompileFixture.h"

#include <gtest/gtest.h>

using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

constexpr int ChainLength = 100000; // operators in a chain
constexpr int NestingDepth = 10000; // nested calls, statements, indexes

const std::string Declarations = "var I, J: Integer; B, C: Boolean; S: String; D: Double; A: array of Integer; "
                                 "function F(K: Integer): Integer; start Result := K; stop; ";

std::string Repeat(const std::string& part, int count) {
    std::string text;
    text.reserve(part.size() * size_t(count));
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

// The script of [body], a statement sequence of the main program.
std::string Script(const std::string& body) { return Declarations + "START " + body + " STOP."; }

struct DeepCase {
    const char* name;
    std::string text;
    std::string message; // empty: compiles without an error
    std::string marker; // the error is at the [nth] occurrence of this text
    int nth = 1;
};

std::vector<Msg> Errors(const CompileRun& run) {
    std::vector<Msg> errors;
    for (const Msg& m : run.messages)
        if (m.text.rfind("[Error]", 0) == 0) errors.push_back(m);
    return errors;
}

void ExpectCompiles(const std::vector<DeepCase>& cases) {
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CompileRun run = RunCompile(c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(run.ok);
            EXPECT_EQ(Errors(run), std::vector<Msg>{});
            continue;
        }
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(Errors(run), (std::vector<Msg>{{c.message, At(c.text, c.marker, c.nth)}}));
    }
}

TEST(DeepInput, ChainsOfConstantsCompile) {
    const int n = ChainLength;
    ExpectCompiles({
        // Chains of constants, folded while they are read and folded again in the destination's
        // type when it is stored.
        {"folded sum", Script("I := 0" + Repeat(" + 1", n) + ";"), "", ""},
        {"folded sum into a real", Script("D := 0" + Repeat(" + 1", n) + ";"), "", ""},
        {"folded multiplying operators",
         Script("I := 1" + Repeat(" * 3 div 3 mod 1000 shl 1 shr 1 and 255", n / 6) + ";"), "", ""},
        {"folded adding operators", Script("I := 1" + Repeat(" + 2 - 1 or 0 xor 0", n / 4) + ";"), "", ""},
        {"folded comparisons", Script("B := 1 = 1" + Repeat(" = True", n) + ";"), "", ""},
        {"folded Booleans", Script("B := True" + Repeat(" and True or False", n / 2) + ";"), "", ""},
        {"folded text", Script("S := ''" + Repeat(" + 'a'", n) + ";"), "", ""},
        {"folded sum then a variable", Script("I := 0" + Repeat(" + 1", n) + " + J;"), "", ""},
        {"folded sum inside a variable's sum", Script("I := J + (0" + Repeat(" + 1", n) + ");"), "", ""},
    });
}

TEST(DeepInput, ChainsWithVariablesCompile) {
    // Emitted one operation after the other, in the destination or in the temporary a
    // condition, an argument or an index is computed in.
    const int n = ChainLength;
    ExpectCompiles({
        {"sum", Script("I := J" + Repeat(" + 1", n) + ";"), "", ""},
        {"multiplying operators", Script("I := J" + Repeat(" * J div 3 mod J shl 1 shr 1 and J", n / 6) + ";"), "", ""},
        {"adding operators", Script("I := J" + Repeat(" + J - 1 or J xor J", n / 4) + ";"), "", ""},
        {"comparisons of Booleans", Script("B := C" + Repeat(" = C", n) + ";"), "", ""},
        {"comparisons read back", Script("B := B" + Repeat(" <> C", n) + ";"), "", ""},
        {"Boolean operators", Script("B := C" + Repeat(" and C or C xor C", n / 3) + ";"), "", ""},
        {"comparisons joined by Boolean operators", Script("B := (I < J)" + Repeat(" or (I = J)", n) + ";"), "", ""},
        {"text", Script("S := S" + Repeat(" + 'a'", n) + ";"), "", ""},
        {"real", Script("D := D" + Repeat(" * 1.5 + D", n / 2) + ";"), "", ""},
        {"sum compared in a condition", Script("if J" + Repeat(" + 1", n) + " > 0 then I := 1;"), "", ""},
        {"sum as an argument", Script("I := F(J" + Repeat(" + 1", n) + ");"), "", ""},
        {"sum as an index", Script("A[J" + Repeat(" + 1", n) + "] := 1;"), "", ""},
        {"ELSE IF alternatives", Script("if I = 0 then J := 0" + Repeat(" else if I = 1 then J := 1", n) + ";"), "",
         ""},
    });
}

TEST(DeepInput, NestingIsRefusedWhereItGoesTooDeep) {
    const int n = ChainLength, d = NestingDepth;
    const std::string tooDeep = "[Error] : Nested too deeply";
    // Blocks, statements, brackets, calls and indexes count together, 256 levels: the main
    // program's block is the first, the expression of one of its statements the second, so in
    // such an expression the 256th bracket opens the 257th level, the first one refused. A
    // constant's brackets are counted from the first one inside the expression. (The
    // declarations hold one "(", in "F(".)
    ExpectCompiles({
        {"nested brackets", Script("I := " + std::string(size_t(n), '(') + "1" + std::string(size_t(n), ')') + ";"),
         tooDeep, "(", 1 + 256},
        {"nested brackets at the limit", Script("I := " + std::string(254, '(') + "1" + std::string(254, ')') + ";"),
         "", ""},
        {"nested bracketed constant",
         "const K = " + std::string(size_t(n), '(') + "1" + std::string(size_t(n), ')') + "; START STOP.", tooDeep, "(",
         257},
        {"nested calls", Script("I := " + Repeat("F(", d) + "1" + std::string(size_t(d), ')') + ";"), tooDeep, "F(",
         1 + 256},
        {"nested calls at the limit", Script("I := " + Repeat("F(", 254) + "1" + std::string(254, ')') + ";"), "", ""},
        {"nested indexes", Script("I := " + Repeat("A[", d) + "1" + std::string(size_t(d), ']') + ";"), tooDeep, "A[",
         256},
        {"nested blocks", Script(Repeat("START ", d) + "I := 1;" + Repeat(" STOP;", d)), tooDeep, "START", 257},
        {"nested IFs", Script(Repeat("if I = 1 then ", d) + "I := 1;"), tooDeep, "I = 1", 256},
        {"nested WHILEs", Script(Repeat("while I = 1 do ", d) + "I := 1;"), tooDeep, "I = 1", 256},
        {"nested blocks in a procedure",
         Declarations + "procedure P; START " + Repeat("START ", d) + "I := 1;" + Repeat(" STOP;", d) +
             " STOP; START STOP.",
         tooDeep, "START", 257},
    });
}

} // namespace
