// Translated_p.h — the form the interpreter runs: each procedure's code translated into records.
// On the first entry of a procedure its code is translated from position 0 into a dense array of
// records, one per instruction in code order, so that the next instruction is the next record.
// Code never changes after loading, so a record stays valid until the program is released.
// A position no record starts at (a jump into the middle of an instruction, a position past the
// end) gets its own run of records when control first reaches it; a run that meets a translated
// position ends in a link record, which control passes without it counting as an instruction.
//
// A record holds everything the byte reading used to find out on each execution: operand kinds
// resolved, constants as cells made once, jump targets as positions. An instruction that does not
// decode becomes a record that, when executed, reads the fields it has in order and records the
// error where reading stopped, exactly as reading the bytes would.
#pragma once

#include "common/ImageFormat.h"
#include "vm/Cell.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelvory::vm::detail {

enum class TOperandClass : uint8_t {
    Global, // an existing global: [global] is its slot (the globals never move after loading)
    Stack, // [slot] relative to the frame base (variable number - 0x60000000)
    MissingGlobal, // a global that does not exist
    Const, // [constant]: a cell made once, never written, never released while loaded
    Element, // element [index] of the record or array in variable [number]
    ElementByVar, // element of variable [number] at the value of variable [index]
    Fault, // reading the operand records [faultCode] at [faultPos]
};

inline constexpr uint8_t NoView = 0xFF;

struct TRecordOperand {
    TOperandClass cls = TOperandClass::Fault;
    uint8_t faultCode = 0; // Fault; Element kinds: non-zero when the index bytes are missing
    // An operand the instruction only reads: an element of a packed array may be given as a copy
    // of its value, in the interpreter's copy number [viewSlot] (0 to 2). NoView for an operand
    // that is written or referred to.
    uint8_t viewSlot = NoView;
    // Element kinds: where the array's variable and the index variable are found (ElementVars),
    // for the loop's direct reads and writes of packed values; 0 when only the general lookup may.
    uint8_t elementVars = 0;
    uint32_t number = 0; // the variable number as written in the code
    uint32_t slot = 0; // Stack: number - 0x60000000
    uint32_t index = 0;
    uint32_t start = 0; // position of the kind byte
    uint32_t end = 0; // behind the operand
    uint32_t faultPos = 0;
    uint32_t indexSlot = 0; // ElementByVar with IndexGlobal: the index's global number; IndexStack: its stack slot
    PQoVariant constant = nullptr;
    PQoVariant* global = nullptr;
};

// TRecordOperand::elementVars of an element operand: the array is global [global] or at stack
// [slot]; the index is the constant [index], global [indexSlot] or at stack [indexSlot].
enum ElementVars : uint8_t {
    ArrayGlobal = 1,
    ArrayStack = 2,
    IndexGlobal = 4,
    IndexStack = 8,
};

inline constexpr uint32_t NoIndex = 0xFFFFFFFF;
inline constexpr uint8_t NoFault = 0xFF;

// What runs a record: its opcode for a complete instruction, or one of the rows of
// RecordHandlers_p.def (numbered on from the opcodes, so that the loop's dispatch table stays dense).
enum class THandler : uint8_t {
    BeforeFirst = OpcodeCount - 1,
#define X(name) name,
#include "vm/RecordHandlers_p.def"
#undef X
    AfterLast
};
inline constexpr size_t HandlerCount = size_t(THandler::AfterLast);
// The most temporaries alive at once in an expression group.
inline constexpr uint32_t MaxGroupTemps = 4;
inline constexpr uint8_t NoTemp = 0xFF;

// Why the loop may have to stop before a record instead of going straight on to it: each record
// carries the reasons that apply to it (TRecord::due), the loop keeps the reasons that hold
// (TQuorExec's attention), and one test of the two per record decides.
inline constexpr uint8_t DueAlways = 1; // every record: something is pending, or a line event follows every instruction
inline constexpr uint8_t DueStatement = 2; // a statement starts at the record: a line event falls before it

struct TRecord {
    uint8_t handler = uint8_t(THandler::Slow);
    uint8_t opcode = 0xFF; // the opcode byte; 0xFF with [noOpcode]: the code ends here
    uint8_t op = 0; // calc or compare operator, OpSetFlag mode, TRY part
    uint8_t faultField = NoFault; // the field whose reading fails, in byte order
    uint8_t faultCode = 0;
    bool unknownOpcode = false;
    bool noOpcode = false; // no opcode byte at this position
    uint8_t calcCount = 0; // TempCalc: the OpCalc records on the temporary
    bool tempUsed = false; // TempCalc, FieldRef: an OpAssign or OpCalc uses the value, then OpPop;
        // ObjectCall: a CallResult, the call and two OpPops follow
    uint8_t due = DueAlways; // DueAlways, and DueStatement where a statement starts at [start]
    // The head of a fused group (ForStep, TempCalc, TempCompare): DueAlways, and DueStatement when
    // a statement starts at a member after the first, so that the group must run member by member
    // while the loop follows statements.
    uint8_t groupDue = DueAlways;
    // TempCalcInto: the variable the value goes into is the one it starts from (v := v op ...).
    bool intoFirst = false;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t faultPos = 0;
    uint32_t target = 0; // jumps: the absolute target position; Link: the record index
    uint32_t targetIndex = NoIndex; // jumps: the target's record, once known
    uint32_t words[4] = {};
    TQoTypeRec* type = nullptr; // OpPushType
    TRecordOperand a, b, c; // in the order of the instruction's bytes
    // CaseJump: where its table starts in TTranslatedCode::caseTables; ConditionChain: where its
    // steps start in TTranslatedCode::chainSteps; ObjectCall of a property read (tempUsed): 1 + the
    // number of the read helper's indexes (DirectReadCount).
    uint32_t groupStep = 0;
    // An expression group's head, while a callback follows statements: the record the group stops
    // at (the first part that starts a statement), or the head itself when a member inside its own
    // part starts one. Worked out with the statement marks.
    uint32_t groupStop = NoIndex;
    // ForStep in the form every counted loop takes: the variable and the end each a global or a
    // stack cell or (the end) an Integer constant, the test <>, and the step +1 with the test
    // <= at the top (+1 here) or -1 with >= (-1 here); 0 for any other form. ObjectCall of a
    // property read (tempUsed): 1 when the String read is measured by Length at once.
    int8_t forDelta = 0;
    // A group's head (THandler::Group), WhileRounds, and the ForStep of a counted FOR loop whose
    // body is a group: its bound group or rounds (BoundOps_p.h) in TTranslatedCode::boundRounds,
    // once made.
    uint32_t rounds = NoIndex;
};

// The layout of a CASE chain's table in TTranslatedCode::caseTables, from the head's groupStep:
// the fields below, then the record each test's arm starts at (the test's branch + 1) and the
// record the last test jumps to (else), then one entry per selector value from [Low] on: the
// number of the first test that value matches, or [Tests] for none.
struct TCaseTable {
    enum : uint32_t {
        Low, // the lowest constant's value, as 32 bits
        Size, // the number of entries
        Tests, // the number of tests in the chain
        SelectorLeft, // 1: the selector is the tests' left operand (b), 0: the right one (c)
        Chars, // 1: Char constants, for a Char selector; 0: Integer constants, for a whole number
        Arms,
    };
};

// One step of a condition chain (THandler::ConditionChain). The condition's Boolean temporaries
// are bytes [t] and [u] of the chain, never made as cells; so is the one Boolean variable the
// chain works on (a loop's Boolean just below them, or the variable it assigns), as byte
// MaxChainTemps, read at the start and written at the end; [record] is the member the step
// stands for.
struct TChainStep {
    enum TKind : uint8_t {
        Clear, // t := 0 (OpPushType: a new temporary)
        Compare, // t := the member's b op c, each a variable or a constant
        // t := the member's variable [u] (1: b, 0: c) against a Char or Integer constant of type
        // [constBase] on the other side, as a range: whether the value lies in [constant, constant +
        // span] (32-bit wrapping), [negate]d
        CompareConst,
        Load, // t := the member's b, a Boolean variable or constant
        Move, // t := u
        Not, // t := not t
        Combine, // t := t op u (and, or, xor)
        CombineValue, // t := t op the member's b, a Boolean variable or constant
        // the flag from t in OpSetFlag's mode [op] (t <> 0, [negate]d for any mode but IfNonZero);
        // [record]: the OpGotoIfFlag behind; the last step.
        // [u] 1: the IF's body the jump skips is v := v op k on an Integer variable, done here too.
        Flag,
        Branch, // the loop's Boolean written; [record]: its OpGotoIfFalse or OpGotoIfTrue; the last step
        Store, // the chain's variable written; [record]: the last member, behind which control goes on
        Own, // the first step when the chain has a variable: its cell, as [record]'s a names it
        // t := the field of an array's element that FieldRef's members from [record] point at,
        // op the value their comparison ([record] + 7) reads on its other side; [u] 1 when the
        // field is the left side
        FieldCompare,
        // t := whether the member's variable [u] (1: b, 0: c), a Char, lies in the set of 256 bits
        // from word [constant] of TTranslatedCode::charSets: comparisons of one Char variable with
        // Char constants in a row, each taken into t by and, or, xor
        CharSet,
    };
    TKind kind = Flag;
    uint8_t op = 0;
    uint8_t t = 0, u = 0;
    uint32_t record = 0;
    // Compare, CompareConst: NoCombine, or the and, or, xor the comparison's result is taken into
    // t with (t := t op (b op c)), for a temporary written by the one and read only by the other.
    uint8_t combine = NoCombine;
    bool negate = false;
    TBaseType constBase = TBaseType::S32;
    uint32_t constant = 0, span = 0;
    static constexpr uint8_t NoCombine = 0xFF;
};
// The most Boolean temporaries alive at once in a condition chain.
inline constexpr uint32_t MaxChainTemps = 8;

// A group or a loop's groups bound to their cells (BoundOps_p.h), made at the first run.
struct TBoundRounds;
struct TBoundRoundsDeleter {
    void operator()(TBoundRounds* rounds) const;
};

// The procedure's operations on value slots (ScalarPath_p.h), made on the first call that may use them.
struct TScalarCode;
struct TScalarCodeDeleter {
    void operator()(TScalarCode* code) const;
};
enum class TScalarState : uint8_t { Untried, Made, Refused };

// The translation of one procedure.
struct TTranslatedCode {
    std::vector<TRecord> records;
    std::vector<uint32_t> indexAt; // the record starting at each position 0..code length
    std::unordered_map<uint32_t, uint32_t> beyond; // records of positions past the end
    // The statement starts the records' marks were set from (TQuorExec::StatementTable), and the
    // executor's count of table changes they belong to; the marks are set again when it differs.
    const uint32_t* statements = nullptr;
    uint32_t statementsVersion = 0;
    // The tables of the CASE chains (THandler::CaseJump), each laid out as TCaseTable says.
    std::vector<uint32_t> caseTables;
    // The steps of the condition chains (THandler::ConditionChain), each chain's from its head's groupStep.
    std::vector<TChainStep> chainSteps;
    // The sets of Chars the chains' CharSet steps test, four words each.
    std::vector<uint64_t> charSets;
    // The bound groups and loops that have been run (TRecord::rounds).
    std::vector<std::unique_ptr<TBoundRounds, TBoundRoundsDeleter>> boundRounds;
    TScalarState scalarState = TScalarState::Untried;
    std::unique_ptr<TScalarCode, TScalarCodeDeleter> scalar;
};

// Whether operand [o] is a variable: a global or a cell of the frame.
inline bool IsVariable(const TRecordOperand& o) {
    return o.cls == TOperandClass::Global || o.cls == TOperandClass::Stack;
}

// Whether [m] is a complete instruction [op] that the loop can run, on its own or as a member of a
// fused record: it decodes, and its record is not left to the slow path.
inline bool CompleteMember(const TRecord& m, TOpcode op) {
    return m.opcode == uint8_t(op) && m.handler != uint8_t(THandler::Slow) && m.faultField == NoFault &&
           !m.unknownOpcode && !m.noOpcode;
}

// Whether element operand [o] names its array and its index by variables (a[i]), both found where
// the loop's direct reads and writes find them (TRecordOperand::elementVars).
inline bool IndexedByVariable(const TRecordOperand& o) {
    return o.cls == TOperandClass::ElementByVar && !o.faultCode && (o.elementVars & (ArrayGlobal | ArrayStack)) &&
           (o.elementVars & (IndexGlobal | IndexStack));
}

// Whether records [r] to [r + 8] (all of them there, [r] to [r + 6] in a row) read an element of
// an array variable at an index variable plus or minus an Integer constant (a[i + 1]) through a
// pointer made for it: the pointer pushed and pointed at the array variable, the index variable
// assigned into an Integer or Cardinal temporary just above it and a constant added to it or taken
// from it, the pointer moved to that element, the index popped, the element's one use (read into
// or worked into something by r[7]) and the pointer's pop. [offset]: what the constant adds.
inline bool ElementAtOffset(const TRecord* r, int32_t& offset) {
    for (size_t k = 1; k <= 8; ++k)
        if (r[k].start != r[k - 1].end) return false;
    const TRecordOperand& pointer = r[1].a;
    const TRecordOperand& index = r[3].a;
    const TRecordOperand& element = r[5].b;
    if (!CompleteMember(r[0], TOpcode::OpPushType) || !r[0].type || r[0].type->base != TBaseType::Pointer ||
        !CompleteMember(r[1], TOpcode::OpSetPointer) || pointer.cls != TOperandClass::Stack || !IsVariable(r[1].b) ||
        !CompleteMember(r[2], TOpcode::OpPushType) || !r[2].type ||
        (r[2].type->base != TBaseType::S32 && r[2].type->base != TBaseType::U32) ||
        !CompleteMember(r[3], TOpcode::OpAssign) || index.cls != TOperandClass::Stack ||
        index.slot != pointer.slot + 1 || !IsVariable(r[3].b) || !CompleteMember(r[4], TOpcode::OpCalc) ||
        r[4].a.cls != TOperandClass::Stack || r[4].a.slot != index.slot || r[4].b.cls != TOperandClass::Const ||
        !r[4].b.constant || r[4].b.constant->base != TBaseType::S32 ||
        (r[4].op != uint8_t(TCalcOperator::Add) && r[4].op != uint8_t(TCalcOperator::Subtract)) ||
        !CompleteMember(r[5], TOpcode::OpSetPointer) || r[5].a.cls != TOperandClass::Stack ||
        r[5].a.slot != pointer.slot || element.cls != TOperandClass::ElementByVar || element.faultCode ||
        element.elementVars != (ArrayStack | IndexStack) || element.slot != pointer.slot ||
        element.indexSlot != index.slot || !CompleteMember(r[6], TOpcode::OpPop) ||
        !CompleteMember(r[8], TOpcode::OpPop))
        return false;
    const int32_t k = r[4].b.constant->s32;
    if (r[4].op == uint8_t(TCalcOperator::Subtract) && k == INT32_MIN) return false;
    const TRecord& use = r[7];
    const bool reads = (CompleteMember(use, TOpcode::OpAssign) || CompleteMember(use, TOpcode::OpCalc)) &&
                       use.b.cls == TOperandClass::Stack && use.b.slot == pointer.slot &&
                       !(use.a.cls == TOperandClass::Stack && use.a.slot == pointer.slot);
    if (!reads) return false;
    offset = r[4].op == uint8_t(TCalcOperator::Add) ? k : -k;
    return true;
}

} // namespace kelvory::vm::detail
