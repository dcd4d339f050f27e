// HostDeclarationsTest.cpp — what a host declares while a compile runs: types, functions,
// constants, variables, the free list, and the declaration strings that describe procedures.
#include "CompileFixture.h"
#include "compiler/CompileSession_p.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::testing;

namespace {

// Compiles «START STOP.» and runs [declare] inside the uses handler for SYSTEM.
CompileRun WithHost(const std::function<void(TQuorPascalCompiler&)>& declare, std::string_view text = "START STOP.") {
    return RunCompile(text, {}, [&](TQuorPascalCompiler& compiler) {
        // OnUses is called while the compile runs, when a session exists. Host declarations are
        // accepted only then, and returning true lets the compile go on.
        compiler.OnUses = [&](TQuorPascalCompiler& c, const std::string&) {
            declare(c);
            return true;
        };
    });
}

} // namespace

TEST(HostDeclarations, RefusedOutsideACompile) {
    // This compiler has not started a compile, so each host call below fails with nullptr or -1.
    TQuorPascalCompiler compiler;
    TQuorExternalProcedure* external = nullptr;
    EXPECT_EQ(compiler.AddFunction("procedure P;"), nullptr);
    EXPECT_EQ(compiler.AddType("T", TBaseType::U8), nullptr);
    EXPECT_EQ(compiler.AddTypeS("T", "(A, B)"), nullptr);
    EXPECT_EQ(compiler.AddTypeCopy("T", 0), nullptr);
    EXPECT_EQ(compiler.AddTypeCopyN("T", "BYTE"), nullptr);
    EXPECT_EQ(compiler.FindType("BYTE"), -1);
    EXPECT_EQ(compiler.GetAvailableType(0), nullptr);
    EXPECT_EQ(compiler.AddConstant("C", 0), nullptr);
    EXPECT_EQ(compiler.AddConstantN("C", "BYTE"), nullptr);
    EXPECT_EQ(compiler.AddVariable("V", 0), nullptr);
    EXPECT_EQ(compiler.AddVariableN("V", "BYTE"), nullptr);
    EXPECT_EQ(compiler.AddUsedVariableN("V", "BYTE"), nullptr);
    // AddUsedFunction2 fails with -1 and leaves its out parameter null.
    EXPECT_EQ(compiler.AddUsedFunction2(external), -1);
    EXPECT_EQ(external, nullptr);
    EXPECT_FALSE(compiler.IsCompiling());
    // After a compile, its declarations are gone again.
    ASSERT_TRUE(compiler.Compile("START STOP."));
    EXPECT_EQ(compiler.FindType("BYTE"), -1);
    EXPECT_EQ(compiler.AddFunction("procedure P;"), nullptr);
}

TEST(HostDeclarations, StandardTypes) {
    const CompileRun run = WithHost([](TQuorPascalCompiler& c) {
        // Available type numbers follow this list: FindType("BYTE") is 0 and
        // FindType("TVARIANTARRAY") is 19. The lookup ignores case, as "integer" shows.
        const char* byNumber[] = {"BYTE",     "BOOLEAN", "CHAR",     "WIDECHAR", "WIDESTRING", "SHORTINT",     "WORD",
                                  "SMALLINT", "LONGINT", "LONGWORD", "INTEGER",  "CARDINAL",   "STRING",       "INT64",
                                  "SINGLE",   "DOUBLE",  "EXTENDED", "PCHAR",    "VARIANT",    "TVARIANTARRAY"};
        for (int i = 0; i < 20; ++i) EXPECT_EQ(c.FindType(byNumber[i]), i) << byNumber[i];
        EXPECT_EQ(c.FindType("integer"), 10);
        // GetBooleanType gives BOOLEAN's available number, 1, not its used number.
        EXPECT_EQ(c.GetBooleanType(), 1u);
        // INTEGER is a link, not a type of its own. GetTypeCopyLink below follows it to LONGINT.
        EXPECT_EQ(c.GetAvailableType(10)->GetBaseType(), TBaseType::TypeLink);
        detail::CompileSession& s = *c.GetSession();
        // Used type numbers are a second numbering, in usedTypes order: EXTENDED is used type 0,
        // BOOLEAN 13 and BYTE 14. CARDINAL, INTEGER, PCHAR, VARIANT and TVARIANTARRAY are not
        // among them at the start.
        const char* used[] = {"EXTENDED",   "DOUBLE",   "SINGLE",   "INT64",   "STRING",
                              "LONGWORD",   "LONGINT",  "SMALLINT", "WORD",    "SHORTINT",
                              "WIDESTRING", "WIDECHAR", "CHAR",     "BOOLEAN", "BYTE"};
        ASSERT_EQ(s.usedTypes.size(), 15u);
        for (size_t i = 0; i < 15; ++i) EXPECT_EQ(s.usedTypes[i]->GetName(), used[i]);
        // BOOLEAN's values are the constants FALSE = 0 and TRUE = 1 of its type.
        const TQuorConstant* t = s.constants[size_t(s.FindConstant("TRUE"))].get();
        EXPECT_EQ(t->value.intValue, 1);
        // typeNo is BOOLEAN's available number 1, not its used number 13.
        EXPECT_EQ(t->value.typeNo, 1u);
        EXPECT_EQ(t->value.baseType, TBaseType::Enumeration);
        EXPECT_EQ(s.constants[size_t(s.FindConstant("FALSE"))]->value.intValue, 0);
        const auto* variantArray = TypeAs<TQuorArrayType>(c.GetAvailableType(19));
        ASSERT_NE(variantArray, nullptr);
        // The element type 18 is VARIANT's available number, and the array type itself is not in
        // use yet.
        EXPECT_EQ(variantArray->elementType, 18);
        EXPECT_FALSE(variantArray->IsUsed());
        // IsIntBoolType takes used numbers. Numbers outside the range, such as -1 and 99, give
        // false.
        for (int32_t number = 0; number < 15; ++number) {
            // LONGWORD 5, LONGINT 6, SMALLINT 7, WORD 8, SHORTINT 9, BOOLEAN 13, BYTE 14; INT64 3.
            const bool expected = number == 3 || (number >= 5 && number <= 9) || number == 13 || number == 14;
            EXPECT_EQ(s.IsIntBoolType(number), expected) << number;
        }
        EXPECT_FALSE(s.IsIntBoolType(-1));
        EXPECT_FALSE(s.IsIntBoolType(99));
        EXPECT_EQ(s.GetTypeCopyLink(c.GetAvailableType(10)), c.GetAvailableType(8)); // INTEGER -> LONGINT
        EXPECT_EQ(s.GetTypeCopyLink(c.GetAvailableType(0)), c.GetAvailableType(0));
        // !ASSIGNED is already registered when the uses handler runs. Its declaration "1 @I 8"
        // names a BOOLEAN result and a LONGINT parameter I, in available numbers.
        ASSERT_EQ(s.regProcs.size(), 1u);
        EXPECT_EQ(s.regProcs[0]->name, "!ASSIGNED");
        EXPECT_EQ(s.regProcs[0]->declaration, "1 @I 8");
    });
    EXPECT_TRUE(run.ok);
}

TEST(HostDeclarations, AddFunctionDeclarationStrings) {
    struct Row {
        std::string header;
        bool ok;
        std::string name;
        std::string declaration;
    };
    const std::string name255(255, 'N');
    // A header's declaration string is the result's available type number, or -1 for a procedure.
    // Then, for each parameter, comes @ for a value or const parameter or ! for a var parameter,
    // followed by its upper-cased name and type. So Integer gives 10, Boolean 1, String 12, Byte
    // 0, Cardinal 11 and Int64 13, and text after the header's ';' is accepted.
    const Row rows[] = {
        {"procedure P;", true, "P", "-1"},
        {"function F(const A, B: Integer): Boolean;", true, "F", "1 @A 10 @B 10"},
        {"procedure Q(var S: String; X: Byte);", true, "Q", "-1 !S 12 @X 0"},
        {"procedure R();", true, "R", "-1"},
        {"function G: Int64; stdcall; anything", true, "G", "13"},
        {"PROCEDURE lower(x: cardinal)", true, "LOWER", "-1 @X 11"},
        {"procedure " + name255 + ";", true, name255, "-1"},
        {"procedure " + name255 + "X;", false, "", ""}, // its image entry has a one-byte length
        {"procedure Bad(X: Foo);", false, "", ""},
        {"function NoResult;", false, "", ""},
        {"function F: Nothing;", false, "", ""},
        {"procedure;", false, "", ""},
        {"var P;", false, "", ""},
        {"", false, "", ""},
        {"procedure P(A Integer);", false, "", ""},
        {"procedure P(A: Integer", false, "", ""},
        {"procedure P(A: Integer,", false, "", ""},
        {"procedure P(A: array of Integer);", false, "", ""},
        {"procedure P(1: Integer);", false, "", ""},
    };
    const CompileRun run = WithHost([&](TQuorPascalCompiler& c) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.header);
            const TQuorRegProc* proc = c.AddFunction(row.header);
            // An ASSERT failure returns from the handler and skips the remaining rows.
            ASSERT_EQ(proc != nullptr, row.ok);
            if (!proc) continue;
            EXPECT_EQ(proc->name, row.name);
            EXPECT_EQ(proc->declaration, row.declaration);
            // Every procedure added this way is marked to write its name and carries no import
            // string.
            EXPECT_TRUE(proc->writeName);
            EXPECT_EQ(proc->importString, "");
        }
        // No duplicate test: the same header twice gives two registered procedures.
        EXPECT_NE(c.AddFunction("procedure P;"), nullptr);
    });
    EXPECT_TRUE(run.ok);
    // Refused headers fail silently: the run has no messages at all.
    EXPECT_TRUE(run.messages.empty());
}

TEST(HostDeclarations, AddTypeS) {
    const CompileRun run = WithHost([](TQuorPascalCompiler& c) {
        detail::CompileSession& s = *c.GetSession();
        // Names are stored upper-cased. The enumeration's values become constants of the new type
        // with ordinals 0, 1 and 2, so highestValue is 2.
        TQuorType* e = c.AddTypeS("TMyEnum", "(A, B, C)");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetName(), "TMYENUM");
        EXPECT_EQ(TypeAs<TQuorEnumType>(e)->highestValue, 2u);
        const int32_t enumNo = c.FindType("TMYENUM");
        for (const auto& [name, ordinal] : {std::pair{"A", 0}, {"B", 1}, {"C", 2}}) {
            const TQuorConstant* k = s.constants[size_t(s.FindConstant(name))].get();
            EXPECT_EQ(k->value.intValue, ordinal);
            EXPECT_EQ(k->value.typeNo, uint32_t(enumNo));
        }
        // A value name in use: nil, no message, and nothing of the failed declaration is left.
        EXPECT_EQ(c.AddTypeS("TOther", "(X, B)"), nullptr);
        EXPECT_EQ(c.FindType("TOTHER"), -1);
        EXPECT_EQ(s.FindConstant("X"), -1);
        // Because X was not kept, a later type can declare X.
        EXPECT_NE(c.AddTypeS("TThird", "(X)"), nullptr);
        // Each malformed text below is refused, and none leaves a type T or a constant P behind.
        EXPECT_EQ(c.AddTypeS("T", "Foo"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "(P, Q"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "(P Q)"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "array Byte"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "record A, A: Integer; stop"), nullptr); // duplicate field in one group
        EXPECT_EQ(c.AddTypeS("T", "record A: Integer; A: Byte; stop"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "record stop"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "record A: Integer stop"), nullptr);
        EXPECT_EQ(c.FindType("T"), -1);
        EXPECT_EQ(s.FindConstant("P"), -1);

        auto* record = TypeAs<TQuorRecordType>(
            c.AddTypeS("TRec", "record A: Byte; B: record X, Y: Longint; stop; C: String; stop"));
        ASSERT_NE(record, nullptr);
        // A takes 1 cell, the nested record 2 (two LONGINTs) and C 1, so cellCount is 4 and the
        // offsets are 0, 1 and 3.
        EXPECT_EQ(record->cellCount, 4u);
        ASSERT_EQ(record->fields.size(), 3u);
        EXPECT_EQ(record->fields[0].offset, 0u);
        EXPECT_EQ(record->fields[1].offset, 1u);
        EXPECT_EQ(record->fields[2].offset, 3u);
        EXPECT_EQ(record->fields[0].name, "A");
        // 12 is STRING's available number.
        EXPECT_EQ(record->fields[2].type, 12u);

        // A link field takes the link's target.
        auto* withLink = TypeAs<TQuorRecordType>(c.AddTypeS("TRec2", "record I: Integer; stop"));
        ASSERT_NE(withLink, nullptr);
        EXPECT_EQ(withLink->fields[0].type, 8u);
        // A named link points to the target of the named type.
        auto* link = TypeAs<TQuorTypeLink>(c.AddTypeS("TMyInt", "Integer"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->target, 8);

        auto* proc = TypeAs<TQuorProceduralType>(c.AddTypeS("TProc", "function(var S: String; N: Integer): Byte"));
        ASSERT_NE(proc, nullptr);
        // Unlike a record field, a procedural type's parameter keeps INTEGER's own number 10
        // instead of the link's target 8. The Byte result is 0 and the var parameter S is !S 12.
        EXPECT_EQ(proc->declaration, "0 !S 12 @N 10");
        auto* noParameters = TypeAs<TQuorProceduralType>(c.AddTypeS("TP", "procedure"));
        ASSERT_NE(noParameters, nullptr);
        EXPECT_EQ(noParameters->declaration, "-1");
        // A function without a result type is refused, and so is a parameter of an unknown type.
        EXPECT_EQ(c.AddTypeS("T", "function"), nullptr);
        EXPECT_EQ(c.AddTypeS("T", "procedure(A: Nothing)"), nullptr);
    });
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.messages.empty());
}

TEST(HostDeclarations, ArrayTypeReuse) {
    const CompileRun run = WithHost([](TQuorPascalCompiler& c) {
        detail::CompileSession& s = *c.GetSession();
        TQoPascalParser parser;
        // Each read sets the parser's text and returns the available type number that ReadType
        // gives.
        auto read = [&](const char* text, const std::string& name = {}) {
            parser.SetText(text);
            return s.ReadType(name, parser, detail::Report::No);
        };
        const int32_t first = read("array of Integer");
        // Reading the same unnamed array again returns the existing type instead of a new one.
        EXPECT_EQ(read("array of Integer"), first);
        EXPECT_EQ(read("array of Longint"), first); // INTEGER stands for LONGINT
        const int32_t named = read("array of Integer", "TA");
        // A named read gets a new type even though an equal unnamed one exists.
        EXPECT_NE(named, first);
        // A used one is preferred over an unused one.
        const int32_t second = read("array of Byte", "TB");
        s.AT2UT(second);
        // The unnamed read returns TB itself, so a named array type can be reused by an unnamed
        // read.
        EXPECT_EQ(read("array of Byte"), second);
        // The variant array type is reused for «array of Variant».
        EXPECT_EQ(read("array of Variant"), c.FindType("TVARIANTARRAY"));
        // Names beginning with "!" are never reused.
        c.AddTypeS("!Hidden", "array of Word");
        const int32_t words = read("array of Word");
        // The hidden Word array is skipped, so the read gives a different type.
        EXPECT_NE(words, c.FindType("!HIDDEN"));
    });
    EXPECT_TRUE(run.ok);
}

TEST(HostDeclarations, TypesConstantsVariables) {
    const CompileRun run = WithHost([](TQuorPascalCompiler& c) {
        TQuorType* record = c.AddType("tEmpty", TBaseType::Record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetName(), "TEMPTY");
        EXPECT_EQ(record->cellCount, 0u); // an empty record has no cells
        // Types made by AddType have no declaration position: -1.
        EXPECT_EQ(record->declarationPosition, -1);
        EXPECT_NE(TypeAs<TQuorRecordType>(record), nullptr);
        EXPECT_NE(TypeAs<TQuorArrayType>(c.AddType("A", TBaseType::Array)), nullptr);
        EXPECT_NE(TypeAs<TQuorProceduralType>(c.AddType("P", TBaseType::ProcPtr)), nullptr);
        EXPECT_NE(TypeAs<TQuorClassType>(c.AddType("K", TBaseType::Class)), nullptr);
        EXPECT_NE(TypeAs<TQuorTypeLink>(c.AddType("L", TBaseType::TypeLink)), nullptr);
        TQuorType* plainEnum = c.AddType("E", TBaseType::Enumeration);
        // AddType makes the class that matches its base type for records, arrays, procedural
        // types, classes and links. An enumeration made this way is a plain type of one cell.
        EXPECT_EQ(plainEnum->GetTypeClass(), TypeClass::Plain);
        EXPECT_EQ(plainEnum->cellCount, 1u);

        for (const int32_t bad : {-1, -5, 9999}) {
            SCOPED_TRACE(bad);
            // Negative and out-of-range type numbers are refused by each call that takes a number,
            // and the unknown name below by each call that takes a name.
            EXPECT_EQ(c.AddTypeCopy("X", bad), nullptr);
            EXPECT_EQ(c.GetAvailableType(bad), nullptr);
            EXPECT_EQ(c.AddConstant("X", bad), nullptr);
            EXPECT_EQ(c.AddVariable("X", bad), nullptr);
        }
        EXPECT_EQ(c.AddTypeCopyN("X", "NoSuchType"), nullptr);
        EXPECT_EQ(c.AddConstantN("X", "NoSuchType"), nullptr);
        EXPECT_EQ(c.AddVariableN("X", "NoSuchType"), nullptr);

        // A copy of a link stands for the link's target.
        auto* copy = TypeAs<TQuorTypeLink>(c.AddTypeCopy("MyInt", c.FindType("INTEGER")));
        ASSERT_NE(copy, nullptr);
        // Both copies point at LONGINT's 8: a copy of a copy goes to the final target, not to
        // MyInt.
        EXPECT_EQ(copy->target, 8);
        auto* copy2 = TypeAs<TQuorTypeLink>(c.AddTypeCopyN("MyInt2", "MyInt"));
        ASSERT_NE(copy2, nullptr);
        EXPECT_EQ(copy2->target, 8);

        TQuorConstant* k = c.AddConstant("maxK", c.FindType("INTEGER"));
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->name, "MAXK");
        // The constant takes the link's target, LONGINT 8, and its base type S32.
        EXPECT_EQ(k->value.typeNo, 8u);
        EXPECT_EQ(k->value.baseType, TBaseType::S32);
        k->value.SetInt(0x1FFFFFFFFll);
        // 0x1FFFFFFFF keeps only its low 32 bits, all ones, which as an S32 is -1.
        EXPECT_EQ(k->value.intValue, -1); // reduced to S32

        TQuorVar* v = c.AddVariable("counter", c.FindType("INTEGER"));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->name, "COUNTER");
        EXPECT_EQ(v->type, 6u); // the used type number of LONGINT
        EXPECT_FALSE(v->used);
        // Host variables have declaration position 0, which is where the unused-variable hint for
        // them is reported.
        EXPECT_EQ(v->declarationPosition, 0u);
        c.SetVarExportName(v, "Counter");
        // A null variable is ignored without an error.
        c.SetVarExportName(nullptr, "ignored");
        EXPECT_EQ(v->exportName, "Counter");
        TQuorVar* quiet = c.AddUsedVariableN("Quiet", "Byte");
        ASSERT_NE(quiet, nullptr);
        // Marked used at once, so it gets no hint.
        EXPECT_TRUE(quiet->used);
    });
    EXPECT_TRUE(run.ok);
    // Only the host variable that was not marked used gets a hint, at position 0.
    EXPECT_EQ(run.messages, (std::vector<Msg>{{"[Hint] : Variable 'COUNTER' never used", 0}}));
}

TEST(HostDeclarations, FreeListIsFreedAtTheNextCompile) {
    struct Tracked {
        // Logs its id when destroyed, so the order of frees can be checked.
        explicit Tracked(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
        ~Tracked() { m_log.push_back(m_id); }
        std::vector<int>& m_log;
        int m_id;
    };
    std::vector<int> freed;
    {
        TQuorPascalCompiler compiler;
        int next = 0;
        compiler.OnUses = [&](TQuorPascalCompiler& c, const std::string&) {
            // Each compile adds two objects with ids in order: 0 and 1 in the first compile, 2 and
            // 3 in the second.
            c.AddToFreeList(std::make_unique<Tracked>(freed, next++));
            c.AddToFreeList(std::make_unique<Tracked>(freed, next++));
            return true;
        };
        ASSERT_TRUE(compiler.Compile("START STOP."));
        // Objects stay alive after the compile that added them has ended.
        EXPECT_TRUE(freed.empty());
        ASSERT_TRUE(compiler.Compile("START STOP."));
        EXPECT_EQ(freed, (std::vector<int>{1, 0})); // the first compile's objects, last first
    }
    EXPECT_EQ(freed, (std::vector<int>{1, 0, 3, 2})); // the rest when the compiler goes
}

TEST(HostDeclarations, ReadableDeclarationsForExportCheck) {
    std::vector<std::pair<std::string, std::string>> seen;
    // The declaration given to the export check uses type names in place of numbers and leaves out
    // parameter names. Both main and P show 0 as their result part, and Integer shows as LONGINT,
    // its link target.
    const CompileRun run = RunCompile(
        "procedure P(S: String; var N: Longint); start stop; function F(A: Byte): Integer; start stop; START STOP.", {},
        [&](TQuorPascalCompiler& c) {
            c.OnExportCheck = [&](TQuorPascalCompiler&, TQuorInternalProcedure& proc, const std::string& decl) {
                seen.emplace_back(proc.GetName(), decl);
                return true;
            };
        });
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"!MAIN", "0"}, {"P", "0 @STRING !LONGINT"}, {"F", "LONGINT @BYTE"}}));
    // MakeExportDecl on its own drops the parameter names but keeps the numbers. A declaration
    // with no parameters is returned unchanged.
    EXPECT_EQ(detail::CompileSession::MakeExportDecl("8 @S 12 !N 8"), "8 @12 !8");
    EXPECT_EQ(detail::CompileSession::MakeExportDecl("-1"), "-1");
}

TEST(HostDeclarations, ExportCheckRefusalAndExceptions) {
    struct Row {
        const char* name;
        TQuorPascalCompiler::TExportCheckEvent check;
        std::vector<Msg> messages;
    };
    // A check that returns false fails the compile with no message. One that throws gives its
    // exception text as an error at 10, the index of the closing '.'.
    const Row rows[] = {
        {"refused silently",
         [](TQuorPascalCompiler&, TQuorInternalProcedure&, const std::string&) { return false; },
         {}},
        {"throws",
         [](TQuorPascalCompiler&, TQuorInternalProcedure&, const std::string&) -> bool {
             throw std::runtime_error("export check failed");
         },
         {{"[Error] : export check failed", 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQuorPascalCompiler compiler;
        compiler.OnExportCheck = row.check;
        // Either way the compile is over: IsCompiling is false and neither output nor debug output
        // is available.
        EXPECT_FALSE(compiler.Compile("START STOP."));
        EXPECT_FALSE(compiler.IsCompiling());
        std::vector<Msg> messages;
        for (uint32_t i = 0; i < compiler.GetMsgCount(); ++i)
            messages.push_back({QuorMessageToString(*compiler.GetMsg(i)), compiler.GetMsg(i)->position});
        EXPECT_EQ(messages, row.messages);
        std::string data;
        EXPECT_FALSE(compiler.GetOutput(data));
        EXPECT_FALSE(compiler.GetDebugOutput(data));
    }
}

TEST(HostDeclarations, EveryCallbackThatThrowsEndsTheCompileWithItsText) {
    // The uses and export handlers are covered above; here the handlers called while statements
    // and declarations are read. Each failure is one error message and a failed compile, after
    // which the same compiler compiles again.
    struct Row {
        const char* name;
        std::function<void(TQuorPascalCompiler&)> install;
        std::string message;
    };
    // A std::exception gives its what() text, and anything else thrown gives "Unknown exception".
    const Row rows[] = {
        {"write line, std::exception",
         [](TQuorPascalCompiler& c) {
             c.OnWriteLine = [](TQuorPascalCompiler&, uint32_t) -> bool { throw std::runtime_error("no lines"); };
         },
         "[Error] : no lines"},
        {"write line, other exception",
         [](TQuorPascalCompiler& c) { c.OnWriteLine = [](TQuorPascalCompiler&, uint32_t) -> bool { throw 7; }; },
         "[Error] : Unknown exception"},
        {"use variable, std::exception",
         [](TQuorPascalCompiler& c) {
             c.OnUseVariable = [](TQuorPascalCompiler&, TVarUseKind, uint32_t, const std::string&, uint32_t, int32_t) {
                 throw std::runtime_error("no variables");
             };
         },
         "[Error] : no variables"},
        {"use variable, other exception",
         [](TQuorPascalCompiler& c) {
             c.OnUseVariable = [](TQuorPascalCompiler&, TVarUseKind, uint32_t, const std::string&, uint32_t, int32_t) {
                 throw 'x';
             };
         },
         "[Error] : Unknown exception"},
    };
    // Compiling this text calls both handlers, so each throwing handler is reached.
    const std::string text = "var X: Byte; START X := 1; STOP.";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQuorPascalCompiler compiler;
        row.install(compiler);
        EXPECT_FALSE(compiler.Compile(text));
        EXPECT_FALSE(compiler.IsCompiling());
        ASSERT_EQ(compiler.GetMsgCount(), 1u);
        EXPECT_EQ(QuorMessageToString(*compiler.GetMsg(0)), row.message);
        // The error's position lies inside the text.
        EXPECT_LT(compiler.GetMsg(0)->position, text.size());
        std::string data;
        EXPECT_FALSE(compiler.GetOutput(data));
        EXPECT_FALSE(compiler.GetDebugOutput(data));
        // After the handlers are cleared, the same compiler compiles again with no messages and
        // with output, so the failure left nothing behind.
        compiler.OnWriteLine = nullptr;
        compiler.OnUseVariable = nullptr;
        EXPECT_TRUE(compiler.Compile(text));
        EXPECT_EQ(compiler.GetMsgCount(), 0u);
        EXPECT_TRUE(compiler.GetOutput(data));
    }
}

TEST(HostDeclarations, ProcedureCompatibilityWithProceduralTypes) {
    // Procedures are numbered in declaration order after main's 0, so in the CheckCompatProc calls
    // below P1 is 1 and P6 is 6.
    const char* script = "procedure P1(A: Integer; var B: String); start stop;"
                         "procedure P2(X: Integer; var Y: String); start stop;"
                         "procedure P3(A: Integer); start stop;"
                         "procedure P4(A: Integer; var B: String; C: Byte); start stop;"
                         "procedure P5(var A: Integer; var B: String); start stop;"
                         "function P6(A: Integer; var B: String): Byte; start stop;"
                         "START STOP.";
    bool checked = false;
    RunCompile(script, {}, [&](TQuorPascalCompiler& c) {
        c.OnExportCheck = [&](TQuorPascalCompiler& compiler, TQuorInternalProcedure& proc, const std::string&) {
            // Only the main program's check runs the comparisons, and by then P1 to P6 are known.
            if (proc.GetName() != "!MAIN") return true;
            detail::CompileSession& s = *compiler.GetSession();
            EXPECT_NE(compiler.AddTypeS("TProc", "procedure(A: Integer; var B: String)"), nullptr);
            // AddTypeS registers the type under its available number. CheckCompatProc takes the
            // used number, so AT2UT gives it one.
            const int32_t procType = s.AT2UT(compiler.FindType("TProc"));
            EXPECT_TRUE(s.CheckCompatProc(procType, 1));
            EXPECT_TRUE(s.CheckCompatProc(procType, 2)); // parameter names are not compared
            EXPECT_FALSE(s.CheckCompatProc(procType, 3)); // fewer parameters
            EXPECT_FALSE(s.CheckCompatProc(procType, 4)); // more parameters
            EXPECT_FALSE(s.CheckCompatProc(procType, 5)); // another mode
            EXPECT_FALSE(s.CheckCompatProc(procType, 6)); // a result
            EXPECT_FALSE(s.CheckCompatProc(procType, 99));
            EXPECT_FALSE(s.CheckCompatProc(s.AT2UT(compiler.FindType("BYTE")), 1)); // not procedural
            checked = true;
            return true;
        };
    });
    EXPECT_TRUE(checked);
}

TEST(HostDeclarations, HostMadeArraysAreReusedByTheirElement) {
    const CompileRun run = WithHost([](TQuorPascalCompiler& c) {
        detail::CompileSession& s = *c.GetSession();
        // AddType leaves the array's element unset, so the test sets it to WORD after the type is
        // made.
        auto* hostArray = TypeAs<TQuorArrayType>(c.AddType("THostBytes", TBaseType::Array));
        ASSERT_NE(hostArray, nullptr);
        hostArray->elementType = c.FindType("WORD");
        TQoPascalParser parser;
        parser.SetText("array of Word");
        // The unnamed read finds the host-made array by its element and returns it instead of
        // making a new type.
        EXPECT_EQ(s.ReadType({}, parser, detail::Report::No), c.FindType("THOSTBYTES"));
    });
    EXPECT_TRUE(run.ok);
}

TEST(HostDeclarations, RegisteredProcedureEntersTheProgramWhenLookedUp) {
    const CompileRun run = RunCompile("START STOP.", {}, [](TQuorPascalCompiler& c) {
        c.OnUses = [](TQuorPascalCompiler& compiler, const std::string&) {
            // Both registrations are kept, and lookups by name see the later one.
            compiler.AddFunction("function Twice(N: Integer): Integer;");
            compiler.AddFunction("procedure Twice;"); // the last registered of a name wins
            return true;
        };
        c.OnExportCheck = [](TQuorPascalCompiler& compiler, TQuorInternalProcedure&, const std::string&) {
            detail::CompileSession& s = *compiler.GetSession();
            // An unknown name gives -1, and main is procedure 0.
            EXPECT_EQ(s.LookupProcedure("NOSUCH"), -1);
            EXPECT_EQ(s.LookupProcedure("!MAIN"), 0);
            // The first lookup of a registered procedure enters it into the program with the next
            // number, and a second lookup returns the same number.
            EXPECT_EQ(s.LookupProcedure("TWICE"), 1);
            EXPECT_EQ(s.LookupProcedure("TWICE"), 1); // entered once
            EXPECT_EQ(s.regProcs[1]->declaration, "10 @N 10"); // untouched: not the one looked up
            EXPECT_EQ(s.regProcs[2]->declaration, "-1");
            // Entering a procedure rewrites its declaration into used numbers: "1 @I 8" becomes
            // "13 @I 6", which is BOOLEAN and LONGINT in the used numbering.
            EXPECT_EQ(s.LookupProcedure("!ASSIGNED"), 2);
            EXPECT_EQ(s.regProcs[0]->declaration, "13 @I 6"); // now in used type numbers
            return true;
        };
    });
    ASSERT_TRUE(run.ok);
    // main, TWICE (bound by name), !ASSIGNED; then main's code at 28 + 15 + 9 + 7 + 11 = 70.
    EXPECT_EQ(run.image.substr(28 + 15),
              B({0}) + U32(70) + U32(1) + B({1, 5}) + "TWICE" + B({1, 9}) + "!ASSIGNED" + B({9}));
}
