// ExecCore_p.h — the interpreter's run state and operations, kept out of the executor's API.
// TQuorExec derives from TExecCore privately: the loop (Interpreter.cpp), the translation
// (Translate.cpp), the value-slot path (ScalarPath.cpp) and the value operations (ValueOps.cpp) are
// its members and reach the state through `this`, as they would in the executor itself; what they
// ask of the executor's API and of a host's overrides (errors, line events, statement tables) they
// ask through Self(). Only Exec.h includes this file, after the types of the API it uses.
#pragma once

#include "common/BaseType.h"
#include "vm/Cell.h"
#include "vm/CellList.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvory {
struct TOperandField;
}

namespace kelvory::vm {

namespace detail {
// A variable's cell with a Pointer (a var parameter, a reference) followed to its target: none when
// it points nowhere. A Variant stays itself.
inline PQoVariant Followed(PQoVariant cell) { return cell && cell->base == TBaseType::Pointer ? cell->target : cell; }

struct TTranslatedCode;
struct TRecord;
struct TRecordOperand;
struct TBoundStep;
struct TBoundCount;
struct TScalarCode;
struct TScalarOp;

class TExecCore {
    friend class vm::TQuorExec;

protected:
    TExecCore() = default;
    ~TExecCore() { QoString::Release(m_measuredText); }
    // The executor this state belongs to (TQuorExec is the only class derived from TExecCore).
    TQuorExec& Self();
    const TQuorExec& Self() const;

    struct TOperand {
        PQoVariant cell = nullptr;
        bool temporary = false; // a constant: never a variable, never written
        bool shared = false; // a cached constant cell that must not be released
    };

    // translation (Translate.cpp)
    detail::TTranslatedCode* Translation(TQoProcRec* proc);
    uint32_t TranslateFrom(detail::TTranslatedCode& code, uint32_t pos);
    void TranslateInstruction(detail::TRecord& record, uint32_t pos);
    void TranslateOperand(detail::TRecordOperand& out, const TOperandField& field);
    void ElementVarsOf(detail::TRecordOperand& out, bool byVar) const;
    uint32_t RecordAt(uint32_t pos);
    void MarkRecords(detail::TTranslatedCode& code, size_t first, TQoProcRec* proc);
    void ReleaseTranslations();
    // interpreter
    void RunLoop();
    bool ExecuteRecord(const detail::TRecord& record);
    bool FieldFault(const detail::TRecord& record, uint8_t field, uint8_t code);
    uint32_t JumpTarget(uint32_t index);
    PQoVariant VarCell(uint32_t number) const;
    PQoVariant ResolveOperand(const detail::TRecordOperand& operand, bool deref) const;
    PQoVariant ResolveFollowed(const detail::TRecordOperand& operand) const;
    PQoVariant VariableCell(const detail::TRecordOperand& operand) const;
    struct TExpressionRound {
        PQoVariant result, var, source;
    };
    bool ExpressionRoundCells(const detail::TRecordOperand& result, const detail::TRecordOperand& var,
                              const detail::TRecord& load, TExpressionRound& cells) const;
    PQoVariant ResolveElement(const detail::TRecordOperand& operand) const;
    bool GeneralStep(const detail::TBoundStep& step);
    bool CompareTemporary(const detail::TRecord* r);
    template<bool Counted>
    uint32_t RunBoundSteps(const detail::TBoundStep* first, const detail::TBoundStep* step,
                           const detail::TBoundCount* count, const void* const** codes);
    template<bool Counted>
    uint32_t RunBound(const detail::TBoundStep* first, const detail::TBoundCount* count);
    PQoVariant ElementContainer(const detail::TRecordOperand& operand, uint32_t& index) const;
    // instructions with element operands (see Interpreter.cpp)
    enum class TElementStep : uint8_t { Done, Failed, General };
    TElementStep ExecuteElements(const detail::TRecord& record);
    // A copy of the value of an element of a packed array that has no cell of its own.
    struct TElementView {
        TQoPackedList* list = nullptr; // nullptr: no copy was made
        uint32_t index = 0;
        TQoVariant copy;
        void Store() const {
            if (list) StorePacked(list, index, &copy);
        }
    };
    static void LoadCopy(const TQoPackedList* list, uint32_t index, TQoVariant& copy);
    PQoVariant ResolveWritten(const detail::TRecordOperand& operand, bool deref, TElementView& view);
    PQoVariant HoldElementCell(PQoVariant container, uint32_t index);
    // direct reads and writes of bare packed elements (ElementOps_p.h)
    TQoPackedList* BarePacked(const detail::TRecordOperand& operand, uint32_t& index) const;
    bool UsePacked(const detail::TRecord& use, const TQoPackedList* list, uint32_t index);
    bool BareIndex(const detail::TRecordOperand& operand, const TQoPackedList* list, uint32_t& index) const;
    bool ReadInteger(const detail::TRecordOperand& operand, int32_t& value) const;
    bool CalcByElementValue(const detail::TRecord& record);
    bool LoadElement(const detail::TRecord& record);
    static PQoVariant ElementCopy(const TQoPackedList* list, uint32_t index, TQoVariant& copy);
    TElementStep StoreElement(const detail::TRecord& record);
    TElementStep CalcElement(const detail::TRecord& record);
    bool CompareElements(const detail::TRecord& record, bool& holds);
    bool SwapElements(const detail::TRecord* record);
    bool LoadElementByRef(const detail::TRecord* record);
    bool LoadElementByExpression(const detail::TRecord* record);
    PQoVariant FieldOf(const detail::TRecord* record) const;
    PQoVariant FieldCell(const detail::TRecord* record) const;
    bool PointField(const detail::TRecord* record, PQoVariant field);
    bool UseField(const detail::TRecord* record, PQoVariant field);
    enum class TScanEnd : uint8_t { Left, Members, Refused };
    TScanEnd ScanElements(const detail::TRecord* record, size_t height, PQoVariant index, bool& holds,
                          uint64_t& rounds);
    // Int64 and Cardinal temporaries of one expression (WideOps_p.h)
    bool WideTemporary(const detail::TRecord* record, int64_t& value) const;
    bool UseWideTemporary(const detail::TRecord* record, int64_t value) const;
    void ReleaseHeldCells(size_t keep);
    bool AssignValue(PQoVariant dest, PQoVariant src);
    bool CalcValue(PQoVariant dest, PQoVariant src, uint8_t op);
    void CompareValues(PQoVariant left, PQoVariant right, PQoVariant result, uint8_t op);
    bool ReadOperand(const detail::TRecordOperand& operand, TOperand& out, bool deref);
    bool VariableCell(uint32_t varNo, PQoVariant& cell);
    bool Truth(PQoVariant cell, bool& value);
    bool FollowReference(PQoVariant& cell);
    bool CallProc(TQoProcRec* proc);
    bool EnterScriptProc(TQoProcRec* proc, uint32_t returnRecord);
    bool PushReturnAddress(TQoProcRec* proc, uint32_t pos, uint32_t frameBase, uint32_t record);
    // procedures on value slots (ScalarPath.cpp)
    enum class TScalarEnd : uint8_t { NotEntered, Returned, Left, Failed };
    struct TScalarFrame {
        const detail::TScalarCode* code = nullptr;
        uint32_t base = 0; // the slot of its return address
        uint32_t back = 0; // the caller's operation behind the call
    };
    // A run on the scalar path: the stack's height at the call, the height of slot 0 (the first
    // procedure's deepest parameter used), the call's record, and the frames.
    struct TScalarRun {
        size_t entryHeight = 0;
        size_t base = 0;
        uint32_t callIp = 0;
        size_t depth = 0;
    };
    detail::TScalarCode* ScalarCodeFor(TQoProcRec* proc, size_t height);
    TScalarEnd EnterScalar(TQoProcRec* proc, uint32_t callIp, uint32_t& ip);
    TScalarEnd RunScalar(detail::TScalarCode* code, uint32_t callIp, uint32_t& ip);
    detail::TScalarCode* ScalarCallee(const detail::TScalarOp& op);
    void GiveBackParameters(const TScalarRun& run);
    bool LeaveScalar(const TScalarRun& run, const detail::TScalarOp* at, uint32_t& ip);
    bool CallNative(TQoProcRec* proc);
    // a host object's property read without its call's cells (ObjectCall)
    enum class TCallEnd : uint8_t { Refused, Done, Left, Failed };
    PQoVariant HostObjectSource(const detail::TRecordOperand& operand) const;
    [[gnu::noinline]] TCallEnd ReadProperty(const detail::TRecord* r, PQoVariant source, size_t height,
                                            PQoVariant into = nullptr, PQoVariant owner = nullptr);
    // The text of the last String read whose length was all that was taken (ObjectCall), kept for
    // the next such read to be written over (QoString::Overwrite); null while one is being read.
    char* m_measuredText = nullptr;
    PQoVariant PushNewCell(TQoTypeRec* type);
    bool PushCallCells(TQoTypeRec* objectType, const TResourceValue& held, TQoTypeRec* pointerType,
                       PQoVariant receiver);
    bool Return(uint32_t& record);
    bool ReturnThroughFinally();
    bool EndTry(uint8_t part);
    bool Unwind();
    bool PushCell(PQoVariant cell);
    void PushOther(PQoVariant cell);
    void TakeSlot(PQoVariant cell);
    PQoVariant NewStackCell(TQoTypeRec* type, bool contentFree = false);
    PQoVariant PlaceNewStackCell(TQoTypeRec* type);
    void PopStackCell();
    void ReleaseStack();
    void ReleaseKeptCells();
    void TakePlace(const detail::TRecord* r);
    void CutStack(size_t count);
    void ReleaseTemporary(const TOperand& operand) {
        if (operand.temporary && !operand.shared) DisposeVariant(m_pool, operand.cell);
    }
    bool RefuseTemporary(const TOperand& operand);
    void EnterProc(TQoProcRec* proc);
    void ClearErrors();
    void EndRun();
    void CallRunLine();
    // attention at an interval (SetOnAttention)
    void SplitJumpBudget();
    void JumpsSpent();
    void CallAttention();
    // value operations
    uint8_t CopyValue(PQoVariant dest, PQoVariant src, int depth);
    uint8_t CopyArray(PQoVariant dest, PQoVariant src, int depth);

    void* m_userData = nullptr;
    bool m_flag = false;
    const detail::TBoundStep* m_generalStep = nullptr; // the General step RunBoundSteps hands back
    bool m_resetGlobals = false;
    TQoVariantMemoryManager m_pool;
    std::vector<TExceptionFrame> m_frames;
    struct TResource {
        TResourceReleaseProc release;
        void* data;
    };
    std::vector<TResource> m_resources;
    std::vector<TQuorExportedVar> m_exportedVars;
    std::vector<std::unique_ptr<TQoTypeRec>> m_types;
    std::vector<std::unique_ptr<TQoProcRec>> m_procs;
    TCellList m_globals;
    // Counts the times the globals' cells may have been replaced (Cleanup, a host's hand on the
    // list): a bound group tests its globals' cells again when it differs (TBoundRounds::fixedFrom).
    uint32_t m_globalCells = 1;
    // Keeps a released cell per height for the next push there (CellList.h): only cells that own
    // nothing and that nothing refers to; they go back to the pool when a run ends.
    TValueStack m_stack;
    uint32_t m_mainProc = 0;
    TExecStatus m_status = TExecStatus::NotLoaded;
    uint32_t m_generation = 0;
    TQoProcRec* m_currentProc = nullptr;
    // Position of the instruction being executed, and of the one behind it: side by side as a
    // record's start and end are, so that the loop writes both with one store per record.
    alignas(8) uint32_t m_instrStart = 0;
    uint32_t m_pos = 0;
    uint32_t m_frameBase = NoPos;
    TRunLineHandler m_onRunLine = nullptr;
    void* m_onRunLineContext = nullptr;
    std::vector<std::unique_ptr<TSpecialProc>> m_specialImports;
    std::vector<std::unique_ptr<TRegisteredFunction>> m_functions;
    std::unordered_map<std::string, TRegisteredFunction*> m_functionIndex;
    TRunError m_error;
    TRunError m_procError;

    // run state
    detail::TTranslatedCode* m_translated = nullptr; // the current procedure's records
    std::vector<TBaseType> m_constantBases; // the base of each type, for decoding constants
    bool m_unwindPending = false; // an error waits to be passed to a script handler
    bool m_fatalError = false; // the pending error stopped an instruction: unhandled, it ends the run
    bool m_stopRequested = false; // Stop was called during this run (sticky across RunProc)
    bool m_callRunLine = false;
    // What the loop must look at before the next record it would go on to: the DueAlways and
    // DueStatement reasons that hold (Translated_p.h), or every reason (AttentionAll) after a
    // change the loop has not looked at yet. Recomputed after every native call and RunLine.
    static constexpr uint8_t AttentionAll = 0xFF;
    uint8_t m_attention = AttentionAll;
    void RaiseAttention() { m_attention = AttentionAll; }
    bool m_inNative = false; // a native function of this run is being called (CallNative)
    uint32_t m_statementsVersion = 0; // counts the changes of the statement tables
    int m_runDepth = 0; // active run loops (RunScript plus nested RunProc)
    size_t m_frameFloor = 0; // frames below belong to an outer run
    size_t m_stackFloor = 0; // stack cells below belong to an outer run
    size_t m_stackLimit = DefaultStackLimit;
    uint64_t m_jumpsLeft = UINT64_MAX; // SetJumpBudget; no run gets near the default
    // With an attention handler, m_jumpsLeft counts down only to the next look at the clock; the
    // rest of the jump budget waits here (JumpsSpent).
    uint64_t m_jumpsBehind = 0;
    uint64_t m_jumpsPerLook = 1024; // grows and shrinks so that looks come about every millisecond
    TRunLineHandler m_onAttention = nullptr;
    void* m_onAttentionContext = nullptr;
    std::chrono::steady_clock::duration m_attentionInterval{};
    std::chrono::steady_clock::time_point m_lastAttention; // or the run's start
    std::chrono::steady_clock::time_point m_lastLook;
    bool m_attentionDue = false; // the loop calls the handler before its next record
    TQoTypeRec m_returnAddressType;
    // The scalar path's value slots and frames (ScalarPath_p.h); a run on it never nests. Kept
    // from run to run up to ScalarSlotsKept slots.
    static constexpr size_t ScalarSlotsKept = size_t(1) << 16;
    std::vector<uint64_t> m_scalarSlots;
    std::vector<TScalarFrame> m_scalarFrames;
    TCellList m_heldCells; // element cells the general path holds for the current instruction
    mutable TQoVariant m_elementCopies[3]; // packed values of the operands an instruction only reads
};

} // namespace detail
} // namespace kelvory::vm
