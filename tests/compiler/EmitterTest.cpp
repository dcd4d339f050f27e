// EmitterTest.cpp — instruction bytes, temporaries and operand preparation of the code emitter.
#include "CompileFixture.h"
#include "compiler/Emitter_p.h"

#include <gtest/gtest.h>

// A namespace of its own: its type numbers differ from the other compiler tests' ones, and a test
// program's files may be compiled together as one.
namespace emitter_test {

using namespace kelvory;
using namespace kelvory::compiler;
using namespace kelvory::compiler::detail;
using namespace kelvory::compiler::testing;

namespace {

// Runs [body] on an emitter for a fresh procedure with [declaration], inside a compile of
// «var G: Integer; F: Boolean; A: array of Byte; START STOP.» (globals 0, 1 and 2).
std::vector<Msg> WithEmitter(const std::string& declaration,
                             const std::function<void(TCodeEmitter&, TQuorInternalProcedure&)>& body) {
    // OnExportCheck is called for each procedure of the compile. ran lets [body] run on the first
    // call only, and afterwards it shows that a check was reached at all.
    bool ran = false;
    const CompileRun run =
        RunCompile("var G: Integer; F: Boolean; A: array of Byte; START STOP.", {}, [&](TQuorPascalCompiler& c) {
            // Inside the check the session holds the script's declarations, so the emitter
            // resolves G, F and A as globals 0 to 2, with their used-type numbers.
            c.OnExportCheck = [&](TQuorPascalCompiler& compiler, TQuorInternalProcedure&, const std::string&) {
                if (ran) return true;
                ran = true;
                TQuorInternalProcedure procedure;
                procedure.declaration = declaration;
                // The emitter writes into a fresh local procedure, not into one the compile
                // produces, so the body can compare procedure.code and procedure.locals byte for
                // byte.
                TCodeEmitter emitter(*compiler.GetSession(), procedure, 7);
                body(emitter, procedure);
                // Returning true accepts the procedure and lets the compile finish. Anything the
                // body reports ends up in run.messages.
                return true;
            };
        });
    // Fails when the compile stopped before any export check, in which case none of the body's
    // expectations ran.
    EXPECT_TRUE(ran);
    std::vector<Msg> errors;
    // Keeps only messages whose text begins with "[Error]" (rfind from position 0 is a prefix
    // test), so hints and other messages do not count.
    for (const Msg& m : run.messages)
        if (m.text.rfind("[Error]", 0) == 0) errors.push_back(m);
    return errors;
}

// Builds a plain variable node. The tests number variables as the emitter reads them: globals from
// 0, parameters downwards from 0x5FFFFFFF, and locals upwards from Local1.
TNode Var(uint32_t number, uint8_t modifiers = 0) {
    auto node = std::make_unique<TValueNode>(NodeKind::Variable);
    node->variable = number;
    node->modifiers = modifiers;
    return node;
}

// Appends an element selector with a constant index. [type] is the element's type, which GetTypeNo
// then reports for the whole node.
void AddElement(TValueNode& node, uint32_t type, uint32_t index) {
    TSelector& s = node.selectors.emplace_back();
    s.kind = SelectorKind::Element;
    s.type = type;
    s.index = index;
}

// The operand bytes WriteOutRec writes for a plain variable: a 0 byte, then the number as U32.
// Constants start with 1, constant-index elements with 2 and variable-index elements with 3
// instead.
std::string Operand(uint32_t variable) { return B({0}) + U32(variable); }

// Used-type numbers of this compile, the numbers the emitter writes into its code.
constexpr uint32_t LongInt = 6, Boolean = 13, Byte = 14, String = 4;
// The number the first temporary gets in a procedure that has no locals yet.
constexpr uint32_t Local1 = 0x60000001;

} // namespace

TEST(Emitter, TemporariesPushAndPop) {
    const auto errors = WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        // Writes a push (opcode 11 with the type) and adds a local whose number follows the
        // procedure's existing locals.
        TNode first = e.AllocStackReg(int32_t(LongInt));
        EXPECT_EQ(first->kind, NodeKind::Temporary);
        EXPECT_EQ(first->variable, Local1);
        TNode second = e.AllocStackReg2(int32_t(String)); // no code: its cell comes from elsewhere
        EXPECT_EQ(second->variable, Local1 + 1);
        EXPECT_EQ(p.locals.size(), 2u);
        EXPECT_EQ(e.GetTypeNo(*second), int32_t(String));
        // Temporaries are disposed in reverse order of allocation. Each dispose removes its local
        // and writes a pop (opcode 4).
        EXPECT_TRUE(e.DisposeStackReg(std::move(second)));
        EXPECT_TRUE(e.DisposeStackReg(std::move(first)));
        EXPECT_TRUE(p.locals.empty());
        // Only AllocStackReg wrote a push, yet both disposes wrote a pop, so the code ends in two
        // 4 bytes.
        EXPECT_EQ(p.code, B({11}) + U32(LongInt) + B({4, 4}));
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Emitter, DisposingOutOfOrderIsAnInternalError) {
    const auto errors = WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure&) {
        // Two live temporaries. Disposing [first] while [second] is still above it breaks the
        // stack order.
        TNode first = e.AllocStackReg(int32_t(LongInt));
        TNode second = e.AllocStackReg(int32_t(LongInt));
        // It starts true, so in a release build the check below proves that the call returned
        // false rather than leaving the value as it was. In a debug build the assignment happens
        // inside the death test and the value is not read.
        [[maybe_unused]] bool disposed = true;
        EXPECT_DEBUG_DEATH(disposed = e.DisposeStackReg(std::move(first)), "reverse order");
#ifdef NDEBUG
        EXPECT_FALSE(disposed);
#endif
    });
#ifdef NDEBUG
    // In release builds the refusal also becomes one internal error message, which fails the
    // compile.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "[Error] : Internal error (0001E)");
#endif
}

TEST(Emitter, ParameterAndVariableTypes) {
    // The declaration string gives the result type first (6 here), then for each parameter a mode
    // sign, a name and a type. Parameter -1 is the result, -2 is A and -3 is B. -4 lies past the
    // last one and gives -1.
    WithEmitter("6 @A 14 !B 4", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        EXPECT_EQ(e.GetParamType(-1), 6); // RESULT
        EXPECT_EQ(e.GetParamType(-2), 14); // A
        EXPECT_EQ(e.GetParamType(-3), 4); // B
        EXPECT_EQ(e.GetParamType(-4), -1);
        // Parameter -N is variable 0x60000000 - N, so 0x5FFFFFFF is the result and 0x5FFFFFFE is
        // A.
        EXPECT_EQ(e.GetTypeNo(*Var(0x5FFFFFFF)), 6);
        EXPECT_EQ(e.GetTypeNo(*Var(0x60000000 - 2)), 14);
        EXPECT_EQ(e.GetTypeNo(*Var(0)), int32_t(LongInt));
        EXPECT_EQ(e.GetTypeNo(*Var(1)), int32_t(Boolean));
        // Numbers that no global, parameter or local holds give -1. 0x60000000 is neither a
        // parameter nor a local.
        EXPECT_EQ(e.GetTypeNo(*Var(99)), -1);
        EXPECT_EQ(e.GetTypeNo(*Var(0x60000000)), -1);
        EXPECT_EQ(e.GetTypeNo(*Var(Local1)), -1); // no local yet
        // Adding the first local makes Local1 resolvable, with the type stored in the locals list.
        p.locals.emplace_back().type = Byte;
        EXPECT_EQ(e.GetTypeNo(*Var(Local1)), int32_t(Byte));
        // With modOverrideType set, overrideType is reported in place of the variable's own type.
        TNode overridden = Var(0, modOverrideType);
        overridden->overrideType = 3;
        EXPECT_EQ(e.GetTypeNo(*overridden), 3);
        TNode element = Var(2);
        AddElement(*element, Byte, 4);
        EXPECT_EQ(e.GetTypeNo(*element), int32_t(Byte));
        EXPECT_EQ(e.GetTypeNo(TValueNode(NodeKind::Nil)), -1);
    });
    // With -1 as the result type, no result takes the first slot.
    WithEmitter("-1 @A 14", [](TCodeEmitter& e, TQuorInternalProcedure&) {
        EXPECT_EQ(e.GetParamType(-1), 14); // in a procedure the first parameter is right below the frame
        EXPECT_EQ(e.GetTypeNo(*Var(0x5FFFFFFF)), 14);
    });
}

// WriteVariant writes the value's type number as U32, then its value bytes little-endian in the
// width of its base type. Strings give a U32 count and then the characters. The wide string's
// count of 2 is in UTF-16 units, and each unit is written as two bytes.
TEST(Emitter, ConstantValueBytes) {
    WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        struct Row {
            const char* name;
            TQuorValue value;
            std::string bytes;
        };
        auto value = [](uint32_t type, TBaseType base, int64_t i) {
            TQuorValue v(type, base);
            v.SetInt(i);
            return v;
        };
        TQuorValue text(String, TBaseType::String);
        text.text = "ab";
        TQuorValue empty(String, TBaseType::String);
        TQuorValue wide(10, TBaseType::WideString);
        wide.wideText = u"\u263Ax";
        TQuorValue real(1, TBaseType::Double);
        real.SetReal(1.0);
        TQuorValue single(2, TBaseType::Single);
        single.SetReal(-2.0);
        TQuorValue extended(0, TBaseType::Extended);
        extended.SetReal(1.0L);
        const Row rows[] = {
            {"byte", value(Byte, TBaseType::U8, 200), U32(Byte) + B({200})},
            {"char", value(12, TBaseType::Char, 'A'), U32(12) + "A"},
            {"word", value(8, TBaseType::U16, 0x1234), U32(8) + B({0x34, 0x12})},
            {"longint", value(LongInt, TBaseType::S32, -2), U32(LongInt) + B({0xFE, 0xFF, 0xFF, 0xFF})},
            {"int64", value(3, TBaseType::S64, 0x0102030405060708), U32(3) + B({8, 7, 6, 5, 4, 3, 2, 1})},
            {"boolean", value(Boolean, TBaseType::Enumeration, 1), U32(Boolean) + B({1})},
            {"string", text, U32(String) + U32(2) + "ab"},
            {"empty string", empty, U32(String) + U32(0)},
            {"wide string", wide, U32(10) + U32(2) + B({0x3A, 0x26, 'x', 0})},
            {"double 1.0", real, U32(1) + B({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
            {"single -2.0", single, U32(2) + B({0, 0, 0, 0xC0})},
            // x87: mantissa 0x8000000000000000, exponent 0x3FFF.
            {"extended 1.0", extended, U32(0) + B({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
            {"procedure number", value(20, TBaseType::ProcPtr, 3), U32(20) + U32(3)},
            {"no value bytes", value(21, TBaseType::Variant, 0), U32(21)},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Each row starts from empty code, so the comparison sees only that row's bytes.
            p.code.clear();
            e.WriteVariant(row.value);
            EXPECT_EQ(p.code, row.bytes);
        }
    });
}

TEST(Emitter, EnumerationConstantWidth) {
    std::string values256, values257;
    // values256 names A0 to A255 (highest ordinal 255) and values257 names B0 to B256 (highest
    // ordinal 256).
    for (int i = 0; i < 257; ++i) {
        if (i < 256) values256 += (i ? ", A" : "A") + std::to_string(i);
        values257 += (i ? ", B" : "B") + std::to_string(i);
    }
    const std::string text = "type E1 = (" + values256 + "); E2 = (" + values257 + "); var M: E1; N: E2; START STOP.";
    bool ran = false;
    // This test needs its own types, so it builds the emitter in its own export check instead of
    // using WithEmitter. ran confirms that the check ran.
    RunCompile(text, {}, [&](TQuorPascalCompiler& c) {
        c.OnExportCheck = [&](TQuorPascalCompiler& compiler, TQuorInternalProcedure&, const std::string&) {
            TQuorInternalProcedure procedure;
            TCodeEmitter e(*compiler.GetSession(), procedure, 1);
            TQuorValue last(15, TBaseType::Enumeration); // E1: highest ordinal 255
            last.intValue = 255;
            e.WriteVariant(last);
            TQuorValue beyond(16, TBaseType::Enumeration); // E2: highest ordinal 256
            beyond.intValue = 256;
            e.WriteVariant(beyond);
            // 255 still fits in one byte. 256 needs two bytes and is written little-endian as 0,
            // 1.
            EXPECT_EQ(procedure.code, U32(15) + B({255}) + U32(16) + B({0, 1}));
            ran = true;
            return true;
        };
    });
    EXPECT_TRUE(ran);
}

TEST(Emitter, OperandsOfNodes) {
    WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        EXPECT_TRUE(e.WriteOutRec(*Var(5), false));
        EXPECT_EQ(p.code, Operand(5));
        p.code.clear();
        TValueNode constant(NodeKind::Constant);
        constant.constant = std::make_unique<TQuorValue>(Byte, TBaseType::U8);
        constant.constant->SetInt(7);
        // With false as the second argument a constant is refused and nothing is written. With
        // true it is written as 1, its type and its value bytes.
        EXPECT_FALSE(e.WriteOutRec(constant, false));
        EXPECT_TRUE(p.code.empty());
        EXPECT_TRUE(e.WriteOutRec(constant, true));
        EXPECT_EQ(p.code, B({1}) + U32(Byte) + B({7}));
        p.code.clear();
        TNode field = Var(2);
        AddElement(*field, Byte, 3);
        EXPECT_TRUE(e.WriteOutRec(*field, false));
        // A constant-index element is written as 2, then the array variable 2, then the index 3.
        EXPECT_EQ(p.code, B({2}) + U32(2) + U32(3));
        p.code.clear();
        TNode indexed = Var(2);
        TSelector& s = indexed->selectors.emplace_back();
        s.kind = SelectorKind::ElementExpr;
        s.type = Byte;
        s.node = Var(0);
        EXPECT_TRUE(e.WriteOutRec(*indexed, false));
        // An element whose index is a plain variable is written as 3, then the array variable,
        // then the index variable's number.
        EXPECT_EQ(p.code, B({3}) + U32(2) + U32(0));
        p.code.clear();
        // Calls and nil have no operand form here, so the result is false and no bytes are
        // written.
        EXPECT_FALSE(e.WriteOutRec(TValueNode(NodeKind::Call), true));
        EXPECT_FALSE(e.WriteOutRec(TValueNode(NodeKind::Nil), true));
        EXPECT_TRUE(p.code.empty());
    });
}

TEST(Emitter, NotAndMinusWorkOnACopy) {
    struct Row {
        const char* name;
        uint32_t variable;
        uint8_t modifiers;
        uint32_t type;
        uint8_t opcode;
    };
    const Row rows[] = {
        {"minus of an integer", 0, modMinus, LongInt, 16},
        {"not of an integer is bitwise", 0, modNot, LongInt, 21},
        {"not of a Boolean", 1, modNot, Boolean, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WithEmitter("-1", [&](TCodeEmitter& e, TQuorInternalProcedure& p) {
            TNode node = Var(row.variable, row.modifiers);
            // PreWriteOutRec moves the modifier's work into a temporary. It pushes one of the
            // value's type, copies the variable in (opcode 0) and applies the operation to it. The
            // node becomes a PreparedTemp that WriteOutRec writes as Local1.
            ASSERT_TRUE(e.PreWriteOutRec(node, -1));
            EXPECT_EQ(node->kind, NodeKind::PreparedTemp);
            ASSERT_TRUE(e.WriteOutRec(*node, false));
            // AfterWriteOutRec pops the temporary and turns the node back into the original
            // variable.
            ASSERT_TRUE(e.AfterWriteOutRec(node));
            EXPECT_EQ(node->kind, NodeKind::Variable);
            EXPECT_EQ(node->variable, row.variable);
            EXPECT_TRUE(p.locals.empty());
            // push T; T := v; op T; (the operand T); pop T.
            EXPECT_EQ(p.code, B({11}) + U32(row.type) + B({0}) + Operand(Local1) + Operand(row.variable) +
                                  B({row.opcode}) + Operand(Local1) + Operand(Local1) + B({4}));
        });
    }
}

TEST(Emitter, SelectorChainsGoThroughAPointer) {
    WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        // x := -A[1]: one element selector is written directly into the copy.
        TNode single = Var(2, modMinus);
        // With one constant-index selector no pointer is needed. The copy reads A[1] straight from
        // an element operand (2, A, 1) before negating it with 16.
        AddElement(*single, Byte, 1);
        ASSERT_TRUE(e.PreWriteOutRec(single, -1));
        ASSERT_TRUE(e.AfterWriteOutRec(single));
        EXPECT_EQ(p.code, B({11}) + U32(Byte) + B({0}) + Operand(Local1) + B({2}) + U32(2) + U32(1) + B({16}) +
                              Operand(Local1) + B({4}));
        EXPECT_TRUE(single->selectors.size() == 1);

        // A[1][2]: a pointer temporary walks the chain; prepared twice, it is resolved once.
        p.code.clear();
        TNode chain = Var(2);
        AddElement(*chain, Byte, 1);
        AddElement(*chain, Byte, 2);
        ASSERT_TRUE(e.PreWriteOutRec(chain, -1));
        // A second PreWriteOutRec on the prepared node adds no code, yet each preparation needs
        // its own AfterWriteOutRec. The selector count returns to the original two only after the
        // second one.
        ASSERT_TRUE(e.PreWriteOutRec(chain, -1));
        ASSERT_TRUE(e.WriteOutRec(*chain, false));
        ASSERT_TRUE(e.AfterWriteOutRec(chain));
        EXPECT_EQ(chain->selectors.size(), 3u);
        ASSERT_TRUE(e.AfterWriteOutRec(chain));
        EXPECT_EQ(chain->selectors.size(), 2u);
        EXPECT_TRUE(p.locals.empty());
        // GetType makes the pointer type on first use, so its number depends on the types used
        // before it.
        const uint32_t pointerType = uint32_t(e.Session().GetType(TBaseType::Pointer));
        EXPECT_EQ(pointerType, 16u); // the first type made used after the standard ones and A's array
        EXPECT_EQ(p.code, B({11}) + U32(pointerType) + B({14}) + Operand(Local1) + Operand(2) + B({14}) +
                              Operand(Local1) + B({2}) + U32(Local1) + U32(1) + B({14}) + Operand(Local1) + B({2}) +
                              U32(Local1) + U32(2) + Operand(Local1) + B({4}));
    });
}

TEST(Emitter, IndexWithModifiersIsNotWrittenDirectly) {
    const auto errors = WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        TNode node = Var(2);
        TSelector& s = node->selectors.emplace_back();
        s.kind = SelectorKind::ElementExpr;
        s.type = Byte;
        s.node = Var(0, modMinus);
        // A[-G]: the index is computed into a U32 temporary (through a negated copy of G) and the
        // element is reached through a pointer; G itself never changes.
        ASSERT_TRUE(e.PreWriteOutRec(node, -1));
        ASSERT_TRUE(e.WriteOutRec(*node, false));
        ASSERT_TRUE(e.AfterWriteOutRec(node));
        EXPECT_TRUE(p.locals.empty());
        constexpr uint32_t Pointer = 16, LongWord = 5;
        const uint32_t index = Local1 + 1, copy = Local1 + 2;
        EXPECT_EQ(p.code, B({11}) + U32(Pointer) + B({14}) + Operand(Local1) + Operand(2) + // P := @A
                              B({11}) + U32(LongWord) + B({11}) + U32(LongInt) + // I, T
                              B({0}) + Operand(copy) + Operand(0) + B({16}) + Operand(copy) + // T := G; -T
                              B({0}) + Operand(index) + Operand(copy) + B({4}) + // I := T; pop T
                              B({14}) + Operand(Local1) + B({3}) + U32(Local1) + U32(index) + // P := @P[I]
                              B({4}) + Operand(Local1) + B({4})); // pop I; P; pop P
    });
    EXPECT_TRUE(errors.empty());
}

TEST(Emitter, NilAndArrayConstructorsNeedAType) {
    const auto errors = WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        TNode nil = std::make_unique<TValueNode>(NodeKind::Nil);
        // Each refusal is a Type mismatch reported at 56, the index of the script's closing '.'.
        EXPECT_FALSE(e.PreWriteOutRec(nil, -1));
        TNode array = std::make_unique<TValueNode>(NodeKind::ArrayConstructor);
        EXPECT_FALSE(e.PreWriteOutRec(array, -1));
        // Without a SETARRAYLENGTH to call, an array constructor is refused at once.
        EXPECT_FALSE(e.PreWriteOutRec(array, 15));
        EXPECT_TRUE(p.code.empty());
    });
    EXPECT_EQ(errors, (std::vector<Msg>{{"[Error] : Type mismatch", 56},
                                        {"[Error] : Type mismatch", 56},
                                        {"[Error] : Unknown identifier 'SETARRAYLENGTH'", 56}}));
}

TEST(Emitter, JumpsAndSameRegisters) {
    WithEmitter("-1", [](TCodeEmitter& e, TQuorInternalProcedure& p) {
        e.WriteCommand(TOpcode::OpGoto);
        // The placeholder is written as 0x12345678, and its offset in the code is returned: here
        // 1, after the one-byte goto.
        const uint32_t field = e.WriteJumpPlaceholder();
        EXPECT_EQ(p.code, B({6}) + U32(0x12345678));
        e.WriteCommand(TOpcode::OpRet);
        // A jump is stored relative to the end of its four-byte field. Here() is 6 after the
        // return, and 6 - (1 + 4) gives 1.
        e.PatchJump(field, e.Here());
        EXPECT_EQ(p.code, B({6}) + U32(1) + B({9}));
        e.PatchJump(field, 0); // backwards: 0 - 5
        EXPECT_EQ(p.code, B({6}) + U32(uint32_t(-5)) + B({9}));

        TNode a = Var(2), b = Var(2), c = Var(2);
        AddElement(*a, Byte, 1);
        AddElement(*b, Byte, 1);
        AddElement(*c, Byte, 2);
        // Equal selector chains on the same variable match. A different index or a missing
        // selector does not, and a VariableRef never matches a Variable of the same number.
        EXPECT_TRUE(TCodeEmitter::SameReg(*a, *b));
        EXPECT_FALSE(TCodeEmitter::SameReg(*a, *c));
        EXPECT_FALSE(TCodeEmitter::SameReg(*a, *Var(2)));
        EXPECT_TRUE(TCodeEmitter::SameReg(*Var(3), *Var(3)));
        TValueNode ref(NodeKind::VariableRef);
        ref.variable = 3;
        EXPECT_FALSE(TCodeEmitter::SameReg(*Var(3), ref));
    });
}

} // namespace emitter_test
