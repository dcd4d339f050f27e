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

// What runs a record: its opcode for a complete instruction, or one of these (numbered on from
// the opcodes, so that the loop's dispatch table stays dense).
enum class THandler : uint8_t {
    Link = OpcodeCount, // control passes on to record [target] (no instruction)
    Slow, // the general path, which reads the fields in order with every check
    // Fused pairs: the record runs its own instruction and, when nothing is due in between, the
    // next record's at once. The next record stays as it is, for jumps to it and for the way
    // back when something is due (an error, Stop or Pause, a line event) or a value is unusual.
    CompareBranch, // OpCompare, then OpGotoIfTrue/False on the comparison's result
    CalcGoto, // OpCalc, then OpGoto (the step of a FOR loop)
    AssignCalc, // OpAssign, then OpCalc into the same variable (a := b op c)
    // The end of a FOR loop's round: OpCompare and OpGotoIfFalse (the last round?), OpCalc and
    // OpGoto (the step, back to the top), and at the top OpCompare and OpGotoIfFalse (past the
    // end?), in one record when no line event falls between them; a line event at the top test
    // (the loop's own statement) ends the record behind the jump back, unless the debugging
    // executor only notes it (then the note is taken in the record). The variable and the end
    // are read in every round, since the loop's body may change them; the end is read once for
    // both tests, since only the step runs between them (a loop whose end is its variable ends
    // through the members). A counted loop whose body is one expression group ending at this
    // record runs its further rounds here, the group and the step in turn, while each goes on.
    ForStep,
    // OpAssign, OpCalc or OpCompare writing an element, or OpSetPointer with an element operand:
    // the element may be a value of a packed array without a cell of its own (ExecuteElements).
    Elements,
    // A temporary that lives for one expression: OpPushType of an Integer or a Double, OpAssign
    // of a value into the new cell, up to three OpCalc on it, then either one use of it (OpAssign
    // or OpCalc into another variable) and OpPop, or nothing more (the value stays pushed, as an
    // argument). When no line event falls between the members (no callback listens, or it
    // follows statements and none starts inside the group) and the values are the common ones,
    // the record computes the value at once: used, without making the cell; kept, into the new
    // cell.
    TempCalc,
    // The test of an IF: OpPushType of a Boolean, OpCompare into the new cell, OpSetFlag on it,
    // OpPop and OpGotoIfFlag. On the same terms as TempCalc, with both sides Integers or Doubles,
    // the record sets the flag without making the cell and goes on to the jump.
    TempCompare,
    // A call of a function: OpPushType of a Pointer, OpSetPointer of that new cell to the
    // receiver of the result, OpCall. When no line event falls between the members, the pointer
    // is made pointing at once and the call follows without a dispatch; anything unusual runs
    // the members one by one.
    CallResult,
    // An expression group: records in a row made of parts, each from a point where none of the
    // group's temporaries lives to the next (OpPushType of an Integer, a Double or a Boolean,
    // OpAssign, OpCalc, OpCompare and OpSetFlag on them or on variables, OpPop), in which only
    // the last member that is not an OpPop writes outside the temporaries. Every part's first
    // record runs the rest of the group from there (FusedOps_p.h) with the temporaries as local
    // cells, as long as no line event falls between the members (a callback that follows
    // statements takes the members one by one up to the last part that starts one; a host that
    // only notes them gets the last one noted after the run); a part whose values are not the
    // common ones runs one instruction at a time.
    // The members are translated once more into steps (TGroupStep) that name the temporaries
    // by number and leave out their OpPushType and OpPop.
    // [target]: the stack slot of the group's first temporary; [calcCount]: the most temporaries
    // alive at once (0: the group has none); [targetIndex]: the record behind the group;
    // [groupStep]: the first step of the part.
    Group,
    // OpAssign of a Char constant: [c] holds the constant as a String, made once, for a String
    // destination; any other destination takes OpAssign.
    AssignString,
    // Element operands whose value is a bare packed one (ElementOps_p.h), each tried directly and
    // otherwise left to the record's own handler:
    ElementLoad, // OpAssign of an element into a variable (else OpAssign)
    ElementStore, // OpAssign into an element (else Elements)
    ElementCompareBranch, // a CompareBranch pair reading an element (else CompareBranch)
    ElementCalc, // OpCalc into an element (else Elements)
    // A loop that steps an index over an array while its element compares true against a value:
    // an ElementCompareBranch pair testing element [index variable] of an Integer array against an
    // Integer variable or constant, then, while the loop goes on, the index variable stepped by an
    // Integer constant through a temporary (OpPushType, OpAssign, OpCalc add or sub, OpAssign,
    // OpPop) and OpGoto back to the comparison (while a[i] < p do i := i + 1). When no line event
    // falls between the members (or the host only notes the body's statement), the stack has room
    // for the temporary and the values are the common ones, the record runs the rounds itself
    // until the comparison ends the loop; anything else runs as ElementCompareBranch.
    ElementScan,
    // OpPushType of the loop's Boolean right before an ElementScan, whose loop ends at OpPop of
    // it: on the same terms, with no line event at the pop either (or one the host only notes),
    // the whole loop runs here without making the Boolean, on to the record behind the pop;
    // anything else runs OpPushType and the loop as ElementScan.
    ElementScanLoop,
    // Two elements of one array exchanged through a variable: ElementLoad of element [i] into the
    // variable, ElementStore of element [j] into element [i], ElementStore of the variable into
    // element [j] (t := a[i]; a[i] := a[j]; a[j] := t), the variable neither index. When no line
    // event falls between them (or the host only notes the statements) and the elements are bare
    // packed values of the variable's type, the record does all three; else ElementLoad.
    ElementSwap,
    // An element read through a pointer made for it (an index that is an expression): OpSetPointer
    // of a pointer temporary to element [index temporary] of the array it points to, OpPop of the
    // index, OpAssign of the pointer's target into a variable, OpPop of the pointer
    // (p := a[(lo + hi) div 2]). When no line event falls between them, both temporaries are on
    // top of the stack and the element is a bare packed value of the variable's type, the record
    // assigns the value and pops both without giving the element a cell; else Elements.
    ElementRefLoad,
    // The jump back of a WHILE loop whose test and body are expression groups: OpGoto [target]
    // to a group ([targetIndex]) whose end is an OpGotoIfFalse or OpGotoIfTrue on a variable out
    // of the loop, with the body's group from behind that branch to this record, all in a row.
    // While the test keeps the loop going, no line event falls between the members (or the host
    // only notes them) and the jump budget lasts, the record runs the rounds itself: the jump,
    // the test's group, the branch and the body's group; anything else is left to the records,
    // from where it comes up. Else OpGoto.
    WhileRounds,
    // TempCalc of an Int64 or a Cardinal temporary: an Int64 assigned from and calculated with
    // Int64 values, Integers and Cardinals; a Cardinal from and with Integers and Cardinals,
    // unsigned; the value used by an Int64 or an Integer or Cardinal variable of the same kind
    // (WideOps_p.h). Anything else runs the members one by one.
    TempCalcWide,
    // An element read at an index that is an expression, from its start: OpPushType of the
    // pointer temporary, OpSetPointer of it to an array variable, the index worked out in a
    // Cardinal temporary kept on the stack (TempCalcWide), then the ElementRefLoad members
    // (p := a[(lo + hi) div 2]). When no line event falls between them, the stack has room for
    // both temporaries, the values are the common ones and the element is a bare packed value of
    // the variable's type, the record assigns it without making either temporary; else OpPushType
    // and the members.
    ElementExpressionLoad,
    // OpGoto whose target [targetIndex] is an OpRet: while the jump budget lasts and no line event
    // falls at the OpRet (or the host only notes it), the jump is spent and the return taken at
    // once. Else OpGoto.
    GotoReturn,
    // OpPop and the OpPop right behind it, as a call leaves its pointer and argument: when no line
    // event falls at the second and the stack holds both above its floor, the record pops both; a
    // release that raises attention (host code stopping or pausing the run) stops the record
    // behind the first, as the members would. Else OpPop.
    PopPair,
    // An Integer temporary worked out to be compared, as a FOR loop's end that is an expression
    // is at each test: OpPushType of an Integer, OpAssign of a value into the new cell, up to
    // three OpCalc on it, OpCompare of a variable or a constant with it (either side) into a
    // Boolean variable, and OpPop. On TempCalc's terms, with the values Integers, the record
    // writes the comparison's result without making the cell and goes on behind the OpPop; else
    // TempCalc, which keeps the value in the new cell for the members behind it.
    TempCalcCompare,
    // The end of a FOR loop's round (as ForStep) whose end is an expression of one variable and
    // one Integer constant (v + k, v - k, v * k), worked out at each test: the TempCalcCompare
    // members of the test <> with the end, OpGotoIfFalse, OpCalc and OpGoto of the step, and at
    // the top the TempCalcCompare members of the test <= (+1 here, [forDelta]) or >= (-1) with the
    // same end and its OpGotoIfFalse. The end is worked out in every round, as the members would;
    // the step cannot change it, since the loop's variable is not its variable. On ForStep's
    // terms, with the stack as TempCalcCompare needs it, the record runs the round; else
    // TempCalcCompare.
    ForStepToExpression,
    // The same round behind a test that is worked out before its branch (by the body's expression
    // group, which takes the test in): OpGotoIfFalse on the test's Boolean, OpCalc and OpGoto of
    // the step, and the top's TempCalcCompare members and OpGotoIfFalse as for ForStepToExpression.
    // On the same terms, with the Boolean true, the record runs the round; else OpGotoIfFalse.
    ForBranchToExpression,
    // TempCalc of a kept Integer temporary (an argument such as n - 1): OpPushType of an Integer,
    // OpAssign of an Integer variable into the new cell and one OpCalc on it with an Integer
    // constant. On TempCalc's terms the record works the value out into the new cell with the
    // operator and the operands' kinds settled at translation; anything else runs as TempCalc.
    TempArgument,
    // TempCompare of an Integer variable with an Integer constant (n < 2): on TempCompare's terms,
    // with the variable an Integer, the record sets the flag from the operands' kinds settled at
    // translation; anything else runs as TempCompare.
    TempTest,
};
inline constexpr size_t HandlerCount = size_t(THandler::TempTest) + 1;
// The most temporaries alive at once in an expression group.
inline constexpr uint32_t MaxGroupTemps = 4;
inline constexpr uint8_t NoTemp = 0xFF;
inline constexpr uint16_t FarStatement = 0xFFFF;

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
    bool tempUsed = false; // TempCalc: an OpAssign or OpCalc uses the value, then OpPop
    uint8_t due = DueAlways; // DueAlways, and DueStatement where a statement starts at [start]
    // The head of a fused group (ForStep, TempCalc, TempCompare): DueAlways, and DueStatement when
    // a statement starts at a member after the first, so that the group must run member by member
    // while the loop follows statements.
    uint8_t groupDue = DueAlways;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t faultPos = 0;
    uint32_t target = 0; // jumps: the absolute target position; Link: the record index
    uint32_t targetIndex = NoIndex; // jumps: the target's record, once known
    uint32_t words[4] = {};
    TQoTypeRec* type = nullptr; // OpPushType
    TRecordOperand a, b, c; // in the order of the instruction's bytes
    uint32_t groupStep = 0; // the first part of an expression group: its first step
    // An expression group's head, while a callback follows statements: the record the group stops
    // at (the first part that starts a statement), or the head itself when a member inside its own
    // part starts one. Worked out with the statement marks.
    uint32_t groupStop = NoIndex;
    // ForStep in the form every counted loop takes: the variable and the end each a global or a
    // stack cell or (the end) an Integer constant, the test <>, and the step +1 with the test
    // <= at the top (+1 here) or -1 with >= (-1 here); 0 for any other form.
    int8_t forDelta = 0;
    // An expression group's head: how many records on lies the last member that starts a
    // statement (0: none does; FarStatement: that many or more), for a host that only notes
    // statement starts.
    uint16_t groupLastStatement = 0;
    // WhileRounds, and the body group of a counted FOR loop: its bound rounds (BoundOps_p.h) in
    // TTranslatedCode::boundRounds, once made.
    uint32_t rounds = NoIndex;
};

// The last record in [from, to) at which a statement starts; nullptr when none does.
inline const TRecord* LastStatementIn(const TRecord* from, const TRecord* to) {
    while (to != from)
        if ((--to)->due & DueStatement) return to;
    return nullptr;
}

// The last member of expression group [g] (among [records]) at which a statement starts;
// nullptr when none does.
inline const TRecord* GroupLastStatement(const TRecord* g, const TRecord* records) {
    if (!g->groupLastStatement) return nullptr;
    return g->groupLastStatement == FarStatement ? LastStatementIn(g + 1, records + g->targetIndex)
                                                 : g + g->groupLastStatement;
}

// One step of an expression group: a member instruction other than OpPushType and OpPop, with
// each operand either temporary [a], [b], [c] of the group or, for NoTemp, the record's operand.
struct TGroupStep {
    enum TKind : uint8_t {
        Start, // a new temporary [a] of [type], zero
        // Into an Integer or a Double temporary [a] (a Set also starts it): from [b] or the
        // operand, or (K) from the constant [k] or [kd], converted once as the member would.
        IntSet,
        IntSetK,
        IntCalc,
        IntCalcK,
        RealSet,
        RealSetK,
        RealCalc,
        RealCalcK,
        // Any other member:
        Assign,
        Calc,
        Compare,
        SetFlag,
        End, // the group is over
        // The same steps with the operand's class settled at translation: G a global's cell
        // ([ob] or [oa].global), S a stack cell of the frame ([ob] or [oa].slot), T temporary [b].
        // Each tests only the type of the cell it reads or writes; a cell of any other type (a
        // Byte, a Single, a Variant, a reference) takes the general step above.
        IntSetG,
        IntSetS,
        IntCalcG,
        IntCalcS,
        IntCalcT,
        RealSetG,
        RealSetS,
        RealCalcG,
        RealCalcS,
        RealCalcT,
        // Assign of an Integer or a Double temporary [b] into a variable of the same type.
        StoreIntG,
        StoreIntS,
        StoreRealG,
        StoreRealS,
        // IntCalcK of one operator; the divisor of IntDivK and IntModK is neither 0 nor -1.
        IntAddK,
        IntSubK,
        IntMulK,
        IntDivK,
        IntModK,
        // Compare of Integer or Double temporary [b] with the constant [k] or [kd] of its type
        // into Boolean temporary [a].
        CompareIntK,
        CompareRealK,
        // Steps into a variable [oa] (a global or a stack cell) from a temporary [b], a constant
        // or a variable [ob], for the type the operands suggest at translation; a cell of any
        // other type takes the general step.
        IntVarSet, // Assign of an Integer
        RealVarSet, // Assign of a Double
        IntVarCalc, // Calc of Integers
        RealVarCalc, // Calc of Doubles
        BoolVarCalc, // Calc and, or, xor of Booleans
        // Compare into Boolean [a] or [oa] of two Integers or two Doubles, each a temporary, a
        // constant or a variable.
        CompareCells,
        // IntCalcK on temporary [a] (an operator of IntAddK to IntModK) and the StoreIntG or
        // StoreIntS of it that follows, in one: variable [oa] := [a] op [k].
        StoreIntCalcK,
        // The most frequent operators of the steps above with the operator settled: IntCalcT
        // add, RealCalcG add, sub and mul, RealVarCalc add, sub and mul.
        IntAddT,
        RealAddG,
        RealSubG,
        RealMulG,
        RealVarAdd,
        RealVarSub,
        RealVarMul,
    };
    TKind kind = End;
    uint8_t op = 0;
    uint8_t a = NoTemp, b = NoTemp, c = NoTemp;
    uint32_t part = 0; // the record that starts this step's part
    TQoTypeRec* type = nullptr; // Start, the Sets
    uint32_t k = 0;
    double kd = 0;
    TRecordOperand oa, ob, oc;
};

// A loop's groups bound to their cells (BoundOps_p.h), made at the loop's first start.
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
    std::vector<TGroupStep> groupSteps; // the steps of every expression group (THandler::Group)
    // The bound groups of the loops that have been run (TRecord::rounds).
    std::vector<std::unique_ptr<TBoundRounds, TBoundRoundsDeleter>> boundRounds;
    TScalarState scalarState = TScalarState::Untried;
    std::unique_ptr<TScalarCode, TScalarCodeDeleter> scalar;
};

} // namespace kelvory::vm::detail
