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

} // namespace kelvory::vm

// The loop's own state and operations: a base the executor keeps to itself (nothing of it is
// reachable from a host), in the executor's object so the loop reaches it without an indirection.
#include "vm/ExecCore_p.h"

namespace kelvory::vm {

class TQuorExec : private detail::TExecCore {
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
    TCellList& Globals() {
        ++m_globalCells; // the caller may put other cells in the slots
        return m_globals;
    }
    TCellList& Stack() { return m_stack; }
    TQoVariantMemoryManager& Pool() { return m_pool; }
    // Cells held for the constant operands translated so far (released with the program).
    size_t ConstantCellCount() const;

    // ---- state the debugger reads ---------------------------------------------------------------
    TQoProcRec* CurrentProc() const { return m_currentProc; }
    uint32_t CurrentPos() const { return m_pos; }
    // The start of the instruction being executed (or, between two instructions, of the last one).
    uint32_t CurrentInstructionStart() const { return m_instrStart; }
    // A native function of this run is being called (a nested RunProc run has its own answer).
    bool InNativeCall() const { return m_inNative; }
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
    bool HasRunLineHandler() const { return m_onRunLine != nullptr; }
    // What WantsRunLine answers changed (a host's own setting): the loop asks again and goes on with
    // line events or at full speed, from the next instruction on.
    void RunLineWantsChanged() {
        m_callRunLine = WantsRunLine();
        RaiseAttention();
    }
    // Makes the loop stop after the current instruction and look at what changed (Stop, Pause,
    // an error, a new line callback or debug mode): it then goes on as these settings say.
    using detail::TExecCore::RaiseAttention;
    // The statement tables (StatementTable) changed: the records' marks are set again.
    void StatementTablesChanged() {
        ++m_statementsVersion;
        RaiseAttention();
    }

private:
    friend class detail::TExecCore;
    friend class TQuorExecTestAccess;
    bool LoadImage(std::string_view image);
    std::shared_ptr<void> m_lifetime = std::make_shared<char>(); // released first on destruction
};

inline TQuorExec& detail::TExecCore::Self() { return static_cast<TQuorExec&>(*this); }
inline const TQuorExec& detail::TExecCore::Self() const { return static_cast<const TQuorExec&>(*this); }

// Element count of an array cell (through a Pointer and a Variant); 0 for other cells.
uint32_t GetQuorArrayLength(TQuorExec& exec, PQoVariant cell);
// Sets the element count of an array cell; false for another cell, a negative or too large count,
// or when memory ran out (the array is then left without elements).
bool SetQuorArrayLength(TQuorExec& exec, PQoVariant cell, int64_t count);

} // namespace kelvory::vm
