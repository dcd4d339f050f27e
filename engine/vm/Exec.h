// Exec.h — the script executor: loaded program, native function registry, interpreter and errors.
// A host creates a TQuorExec, registers native functions and special imports, loads a compiled
// program image with LoadData and runs it with RunScript. A run never throws and never crashes on
// a bad program: every failure is a TQoException code with a parameter, procedure number and code
// position, and RunScript returns false.
//
// The interpreter is one loop over the current procedure's translated records (Translated_p.h),
// made from its code bytes on first entry. Script-to-script calls push
// a return address cell and continue the loop (no C++ recursion), so script recursion ends at the
// stack limit. Errors are recorded with ExceptionProc, which only marks an unwind as pending; the
// loop performs the stack cut and the jump into the script's handler after the current instruction,
// so a native function that records an error never has its cells released under it.
#pragma once

#include "common/BaseType.h"
#include "vm/Cell.h"
#include "vm/Errors.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvory {
struct TOperandField;
}

namespace kelvory::vm {

class TQuorExec;
struct TRegisteredFunction;
namespace detail {
struct TTranslatedCode;
struct TRecord;
struct TGroupStep;
struct TRecordOperand;
struct TBoundStep;
struct TBoundCount;
struct TScalarCode;
struct TScalarOp;
struct TTranslatedCodeDeleter {
    void operator()(TTranslatedCode* code) const;
};
struct TPreparedCall;
struct TPreparedCallDeleter {
    void operator()(TPreparedCall* call) const;
};
} // namespace detail

// Calling form of every native function: the result cell (functions) is the top of [stack], the
// first parameter directly below it. True means success; false makes the run fail with
// erCouldNotCallProc unless the handler recorded an error itself.
using TNativeHandler = bool (*)(TQuorExec& exec, TQoProcRec& proc, TCellList& globals, TCellList& stack);
// Binds one external procedure whose import string starts with the special import's name.
using TSpecialImportHandler = bool (*)(TQuorExec& exec, TQoProcRec& proc, void* tag);
using TResourceReleaseProc = void (*)(TQuorExec& exec, void* data);
using TFunctionReleaseProc = void (*)(TQuorExec& exec, TRegisteredFunction& function);
using TRunLineHandler = void (*)(TQuorExec& exec, void* context);

enum class TExecStatus : uint8_t { NotLoaded = 0, Loaded = 1, Running = 2, Paused = 3 };

// Where the loop calls RunLine while WantsRunLine() is true.
enum class TLineEvents : uint8_t {
    EveryInstruction, // after every completed instruction
    Statements, // where a statement starts (StatementTable), and after every call, return,
    // native call and other transfer of control
};

inline constexpr uint32_t MaxNameLength = 255; // names of external procedures and natives
inline constexpr size_t DefaultStackLimit = 16u << 20; // cells
inline constexpr int MaxRunProcDepth = 256; // nested RunProc calls
inline constexpr uint32_t MaxArrayLength = 1u << 26; // elements of one script array
inline constexpr size_t DefaultCellLimit = size_t(1) << 26; // cells in use at once (about 3 GB)
inline constexpr int MaxCopyDepth = 2000; // nesting of values that one copy follows

// One loaded procedure.
struct TQoProcRec {
    bool external = false;
    std::string exportName; // script procedures: the export name (empty when not exported)
    std::string exportDecl; // script procedures: the export declaration
    std::string importString; // external procedures: the import string of the image
    uint32_t nameHash = 0;
    std::unique_ptr<uint8_t[]> code; // script procedures: a private copy of the code block
    uint32_t codeLength = 0;
    TNativeHandler handler = nullptr; // external procedures
    std::string name; // external procedures: the name from the image
    uintptr_t extra1 = 0; // given to the handler (wide enough for an address)
    uintptr_t extra2 = 0;
    uint32_t number = 0; // the procedure's own number in the loaded program
    // The records the interpreter runs, made on first entry (see Translated_p.h). They hold the
    // cells of the constant operands: a constant is only ever read, so one cell serves every
    // execution.
    std::unique_ptr<detail::TTranslatedCode, detail::TTranslatedCodeDeleter> translated;
    // External procedures called through the native call bridge: the call's description, made on
    // the first call (see NativeCall.h).
    std::unique_ptr<detail::TPreparedCall, detail::TPreparedCallDeleter> preparedCall;
};

struct TRegisteredFunction {
    std::string name;
    uint32_t nameHash = 0;
    TNativeHandler handler = nullptr;
    TFunctionReleaseProc release = nullptr; // called when the registry is cleared
    uintptr_t extra1 = 0;
    uintptr_t extra2 = 0;
};

struct TSpecialProc {
    TSpecialImportHandler handler = nullptr;
    uint32_t nameHash = 0;
    std::string name; // empty: matches every import string
    void* tag = nullptr;
};

struct TQuorExportedVar {
    std::string name;
    uint32_t nameHash = 0;
    uint32_t varNo = 0;
};

// One active TRY. Positions are absolute offsets in [proc]'s code; NoPos marks a part that is
// absent or already entered.
struct TExceptionFrame {
    uint32_t frameBase;
    uint32_t stackCount;
    uint32_t finallyPos;
    uint32_t exceptPos;
    uint32_t secondFinallyPos;
    uint32_t endPos;
    TQoProcRec* proc; // the procedure that executed the OpTry
    uint32_t pendingReturn; // an OpRet postponed to run this frame's finally block, or NoPos
};

inline constexpr uint32_t NoPos = 0xFFFFFFFF;

// The four error fields of a run.
struct TRunError {
    uint8_t code = ErNoError;
    std::string param;
    uint32_t procNo = NoPos;
    uint32_t pos = NoPos;
    uint32_t startPos = NoPos; // start of the failing instruction
};

class TQuorExec {
public:
    TQuorExec();
    TQuorExec(const TQuorExec&) = delete;
    TQuorExec& operator=(const TQuorExec&) = delete;
    virtual ~TQuorExec();

    // ---- virtual operations: hooks a host overrides to follow and steer a run ----------------
    // Called once before the first instruction of a run and after every completed instruction
    // while WantsRunLine() is true; the base calls OnRunLine.
    virtual void RunLine() {
        if (m_onRunLine) m_onRunLine(*this, m_onRunLineContext);
    }
    virtual bool ImportProc(const std::string& name, TQoProcRec& proc);
    // Records an error; for a code other than 0 control moves to the innermost script handler
    // after the current instruction.
    virtual void ExceptionProc(uint32_t procNo, uint32_t pos, std::string_view param, uint8_t code);
    virtual bool LoadData(std::string_view image);
    virtual void Clear();
    virtual void Cleanup();
    virtual void Stop();
    virtual void Pause();
    // Whether RunLine must be called: an OnRunLine is set (subclasses that track the run say yes).
    // Asked when a run starts and when OnRunLine changes.
    virtual bool WantsRunLine() const { return m_onRunLine != nullptr; }
    // Hosts that only follow statements opt in to TLineEvents::Statements; a host that overrides
    // RunLine without doing so keeps a call after every instruction.
    virtual TLineEvents LineEvents() const { return TLineEvents::EveryInstruction; }
    // For TLineEvents::Statements: per code position of [proc] (its code length + 1 entries), NoPos
    // where no statement starts; nullptr when none is known. The loop marks the statement starts
    // in the procedure's records once: a table must stay as it is (and where it is) until the host
    // calls StatementTablesChanged.
    virtual const uint32_t* StatementTable(TQoProcRec* proc) {
        (void)proc;
        return nullptr;
    }

    static std::string About();

    // A reference that expires when this executor is destroyed: what a script event handler on a
    // host object holds, so a handler left behind never reaches a freed executor.
    std::weak_ptr<void> LifetimeToken() const { return m_lifetime; }

    // ---- running --------------------------------------------------------------------------------
    bool RunScript();
    // Runs script procedure [procNo] with [params] (pushed in list order; they stay the caller's).
    // Saves and restores the surrounding run's state and error fields; the nested run's own error
    // is kept in ProcRunError().
    bool RunProc(const TCellList& params, uint32_t procNo);
    const TRunError& ProcRunError() const { return m_procError; }

    // ---- errors ---------------------------------------------------------------------------------
    // Records [code] at the current procedure and position.
    void CMD_Err2(uint8_t code, std::string_view param);
    void CMD_Err(uint8_t code) { CMD_Err2(code, {}); }
    uint8_t ExceptionCode() const { return m_error.code; }
    const std::string& ExceptionParam() const { return m_error.param; }
    uint32_t ExceptionProcNo() const { return m_error.procNo; }
    uint32_t ExceptionPos() const { return m_error.pos; }
    // The start of the instruction that recorded the error (where a source caret belongs).
    uint32_t ExceptionStartPos() const { return m_error.startPos; }
    const TRunError& Error() const { return m_error; }

    // ---- registry -------------------------------------------------------------------------------
    TRegisteredFunction* RegisterFunctionName(std::string_view name, TNativeHandler handler, uintptr_t extra1,
                                              uintptr_t extra2);
    void ClearFunctionList();
    // A second import of the same name replaces the first, so a host that rebuilds its importer
    // leaves no entry behind that still points at the old one.
    void AddSpecialProcImport(std::string_view name, TSpecialImportHandler handler, void* tag);
    void AddResource(TResourceReleaseProc release, void* data);
    // Searches the resources backwards from min(cursor, count - 1); see the loader documentation.
    void* FindProcResource2(TResourceReleaseProc release, int64_t& cursor) const;

    // ---- loaded program -------------------------------------------------------------------------
    int64_t GetVar(std::string_view name) const;
    PQoVariant GetVarNo(uint32_t varNo) const;
    TQoTypeRec* FindType(uint32_t firstIndex, TBaseType base, uint32_t& index) const;
    TQoTypeRec* FindType2(TBaseType base) const {
        uint32_t i = 0;
        return FindType(0, base, i);
    }
    TQoTypeRec* GetTypeNo(uint32_t typeNo) const { return typeNo < m_types.size() ? m_types[typeNo].get() : nullptr; }
    uint32_t TypeCount() const { return static_cast<uint32_t>(m_types.size()); }
    uint32_t ProcCount() const { return static_cast<uint32_t>(m_procs.size()); }
    TQoProcRec* GetProcNo(uint32_t procNo) const { return procNo < m_procs.size() ? m_procs[procNo].get() : nullptr; }
    uint32_t MainProcNo() const { return m_mainProc; }
    TExecStatus Status() const { return m_status; }
    // Counts the programs this executor released; a record made for a script event keeps the
    // value it saw and does nothing once it differs (its program is gone).
    uint32_t Generation() const { return m_generation; }
    TCellList& Globals() { return m_globals; }
    TCellList& Stack() { return m_stack; }
    TQoVariantMemoryManager& Pool() { return m_pool; }
    // Cells held for the constant operands translated so far (released with the program).
    size_t ConstantCellCount() const;

    // ---- state the debugger reads ---------------------------------------------------------------
    TQoProcRec* CurrentProc() const { return m_currentProc; }
    uint32_t CurrentPos() const { return m_pos; }
    uint32_t FrameBase() const { return m_frameBase; }
    bool ComparisonFlag() const { return m_flag; }

    // ---- host settings --------------------------------------------------------------------------
    // May be changed during a run (from a callback); takes effect after the current instruction.
    void SetOnRunLine(TRunLineHandler handler, void* context) {
        m_onRunLine = handler;
        m_onRunLineContext = context;
        m_callRunLine = WantsRunLine();
        RaiseAttention();
    }
    void* UserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    bool ResetGlobals() const { return m_resetGlobals; }
    void SetResetGlobals(bool reset) { m_resetGlobals = reset; }
    void SetStackLimit(size_t cells) { m_stackLimit = cells; }
    // Stops the run (as Stop does) after [count] more taken jumps, calls and other transfers of
    // control, so that a run of untrusted code ends without a line callback (fuzzing, tests).
    void SetJumpBudget(uint64_t count) {
        m_jumpsLeft = count;
        m_jumpsBehind = 0;
        SplitJumpBudget();
    }
    // For a host that needs the run only now and then, to process its messages and to notice a
    // stop request, rather than after every instruction: [handler] is called between two
    // instructions once [interval] has passed since the run started or since its last call, and
    // the run goes at full speed in between (no line events are asked for). The loop looks at the
    // clock as it takes jumps and calls, after as many of them as pass in about a millisecond, so
    // the handler can come late by that much or by one round of a loop. nullptr turns it off;
    // it may be changed from a callback during a run.
    void SetOnAttention(TRunLineHandler handler, void* context, std::chrono::milliseconds interval);

    // ---- value operations -----------------------------------------------------------------------
    bool SetVariantValue(PQoVariant dest, PQoVariant src);
    bool BuildArray(PQoVariant dest, PQoVariant src);
    bool DoCalc(PQoVariant dest, PQoVariant src, uint8_t op);
    bool DoBooleanCalc(PQoVariant left, PQoVariant right, PQoVariant result, uint8_t op);
    bool DoMinus(PQoVariant cell);
    bool DoBooleanNot(PQoVariant cell);
    bool DoIntegerNot(PQoVariant cell);
    // Stores a comparison result; false (and ErTypeMismatch) for an unsuitable result cell.
    bool SetBoolean(bool value, PQoVariant result);

    // A new cell of type [typeNo]; nullptr when there is no such type or memory ran out.
    PQoVariant NewCell(uint32_t typeNo) { return CreateVariant(m_pool, GetTypeNo(typeNo)); }

    // Records the exception being handled as a run-time error (inside a catch block only):
    // erOutOfMemory, or erCustomError with the exception's message.
    void RecordHostException();

protected:
    // Releases the program; shared by Clear and the destructor.
    void ClearProgram();
    bool IsRunActive() const { return m_runDepth > 0; }
    // For a host that follows statements: whether its RunLine at a statement start would do no
    // more than take note of where the run is (nothing listens, nothing holds the run). The loop
    // then notes the statement start itself (m_notedProc, m_notedPos) instead of calling RunLine
    // there, and after a script call or return into a procedure with a statement table too; the
    // host takes the note in before it next looks at the position. Asked again after
    // every change that raises the attention mask, so every setting it depends on must raise it.
    virtual bool StatementEventsQuiet() const { return false; }
    bool HasRunLineHandler() const { return m_onRunLine != nullptr; }
    TQoProcRec* m_notedProc = nullptr; // the last statement start the loop noted; nullptr: none
    uint32_t m_notedPos = 0;
    // Notes a statement start at [pos] of the current procedure, for a host that only notes them.
    void NoteStatement(uint32_t pos) {
        m_notedProc = m_currentProc;
        m_notedPos = pos;
    }
    // Makes the loop stop after the current instruction and look at what changed (Stop, Pause,
    // an error, a new line callback or debug mode): it then goes on as these settings say.
    void RaiseAttention() { m_attention = AttentionAll; }
    // The statement tables (StatementTable) changed: the records' marks are set again.
    void StatementTablesChanged() {
        ++m_statementsVersion;
        RaiseAttention();
    }

private:
    friend class TQuorExecTestAccess;
    struct TOperand {
        PQoVariant cell = nullptr;
        bool temporary = false; // a constant: never a variable, never written
        bool shared = false; // a cached constant cell that must not be released
    };

    // loader
    bool LoadImage(std::string_view image);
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
    PQoVariant VariableCell(const detail::TRecordOperand& operand) const;
    struct TExpressionRound {
        PQoVariant result, var, source;
    };
    bool ExpressionRoundCells(const detail::TRecordOperand& result, const detail::TRecordOperand& var,
                              const detail::TRecord& load, TExpressionRound& cells) const;
    PQoVariant ResolveElement(const detail::TRecordOperand& operand) const;
    uint32_t RunGroup(const detail::TGroupStep* step);
    bool CompareTemporary(const detail::TRecord* r);
    template<bool Counted>
    uint32_t RunBoundSteps(const detail::TBoundStep* step, const detail::TBoundCount* count,
                           const void* const** codes = nullptr);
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
    bool BareIndex(const detail::TRecordOperand& operand, const TQoPackedList* list, uint32_t& index) const;
    bool ReadInteger(const detail::TRecordOperand& operand, int32_t& value) const;
    bool LoadElement(const detail::TRecord& record);
    static PQoVariant ElementCopy(const TQoPackedList* list, uint32_t index, TQoVariant& copy);
    TElementStep StoreElement(const detail::TRecord& record);
    TElementStep CalcElement(const detail::TRecord& record);
    bool CompareElements(const detail::TRecord& record, bool& holds);
    bool SwapElements(const detail::TRecord* record);
    bool LoadElementByRef(const detail::TRecord* record);
    bool LoadElementByExpression(const detail::TRecord* record);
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
    TScalarEnd EnterScalar(TQoProcRec* proc, uint32_t callIp, bool quiet, uint32_t& ip);
    template<bool Quiet>
    TScalarEnd RunScalar(detail::TScalarCode* code, uint32_t callIp, uint32_t& ip);
    detail::TScalarCode* ScalarCallee(const detail::TScalarOp& op);
    void GiveBackParameters(const TScalarRun& run);
    bool LeaveScalar(const TScalarRun& run, const detail::TScalarOp* at, uint32_t& ip);
    bool CallNative(TQoProcRec* proc);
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
    void ClearErrors() { ExceptionProc(NoPos, NoPos, {}, ErNoError); }
    void EndRun();
    void CallRunLine();
    // attention at an interval (SetOnAttention)
    void SplitJumpBudget();
    void JumpsSpent();
    void CallAttention();
    bool NoteTransfer();
    // value operations
    uint8_t CopyValue(PQoVariant dest, PQoVariant src, int depth);
    uint8_t CopyArray(PQoVariant dest, PQoVariant src, int depth);

    std::shared_ptr<void> m_lifetime = std::make_shared<char>(); // released first on destruction
    void* m_userData = nullptr;
    bool m_flag = false;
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

// Element count of an array cell (through a Pointer and a Variant); 0 for other cells.
uint32_t GetQuorArrayLength(TQuorExec& exec, PQoVariant cell);
// Sets the element count of an array cell; false for another cell, a negative or too large count,
// or when memory ran out (the array is then left without elements).
bool SetQuorArrayLength(TQuorExec& exec, PQoVariant cell, int64_t count);

} // namespace kelvory::vm
