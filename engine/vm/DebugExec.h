// DebugExec.h — executors that know the script's source: names, code-to-source positions, stepping.
// TQuorCustomDebugExec reads the debug stream that the compiler writes beside the image and maps
// code positions back to source positions. TQuorDebugExec can hold the run at a statement (paused)
// in an idle loop run by the host, step it, and tell a listener each statement it reaches.
//
// The current source position is worked out when asked, from where the run is: the statement that
// the current procedure's instruction belongs to (the last statement starting at or before it). So
// a run that nobody follows needs no line events at all: it goes at the plain executor's speed, and
// the debugger asks for line events (WantsRunLine) only while something listens, steps or holds.
#pragma once

#include "vm/Exec.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvory::vm {

// The debug data of one procedure.
struct TProcDebugInfo {
    TQoProcRec* proc = nullptr;
    std::vector<std::string> paramNames; // "RESULT" first for functions
    std::vector<std::string> localNames;
    std::vector<std::pair<uint32_t, uint32_t>> positions; // (code, source) in stream order
    // Lookup index: distinct code positions in ascending order with the first source position.
    // (Where the stream lists them out of order, the first in stream order wins.)
    std::vector<std::pair<uint32_t, uint32_t>> index;
    // The same by code position for the procedure's code (NoPos: no statement starts there), so
    // following the run costs one load per instruction.
    std::vector<uint32_t> statementAt;
    bool indexSorted = true; // the stream listed code positions in ascending order
};

class TQuorCustomDebugExec : public TQuorExec {
public:
    TQuorCustomDebugExec();
    ~TQuorCustomDebugExec() override;

    // Makes an executor of [T] (a TQuorCustomDebugExec or a subclass of it).
    template<typename T>
    static std::unique_ptr<T> Create() {
        return std::make_unique<T>();
    }

    void Clear() override;
    virtual void ClearDebug();
    // A line callback (OnRunLine) of a host that follows the run is called where a statement starts
    // (and after calls, returns and native calls, where the procedure may change).
    TLineEvents LineEvents() const override { return TLineEvents::Statements; }
    const uint32_t* StatementTable(TQoProcRec* proc) override;

    // Reads the debug stream; needs a loaded program (the stream names procedures by number).
    void LoadDebugData(std::string_view stream);
    // The debug record of [proc], made on first use; nullptr for a nil procedure.
    TProcDebugInfo* GetProcDebugInfo(TQoProcRec* proc);
    // The debug record of [proc] if it has one (never makes one).
    TProcDebugInfo* FindProcDebugInfo(const TQoProcRec* proc) const;
    // The source position of a code position: the exact entry, else the last one below it; 0 when
    // the procedure has no debug record or no such entry.
    uint32_t TranslatePosition(uint32_t procNo, uint32_t codePos) const;

    const std::vector<std::string>& ProcNames() const { return m_procNames; }
    const std::vector<std::string>& GlobalNames() const { return m_globalNames; }
    // The source position of the statement the run is in: inside a native call, the calling
    // instruction's; after a run that failed, the failing instruction's; otherwise (at a line
    // event, paused, stopped, over) that of the instruction the run goes on at. NoPos where the
    // procedure has no debug record or no statement starts at or before that instruction.
    uint32_t CurrentSourcePos() const;
    // The source position of the statement that code position [codePos] of [proc] belongs to:
    // the last one starting at or before it; NoPos when there is none.
    uint32_t StatementSourcePos(const TQoProcRec* proc, uint32_t codePos) const;

protected:
    // The source position of a statement starting exactly at [codePos]; false when none.
    bool StatementAt(const TProcDebugInfo& info, uint32_t codePos, uint32_t& sourcePos) const;
    // Follows the run to [proc] at [pos] as a line event does: the current procedure's record,
    // and the source position of a statement starting there (then true).
    bool FollowLine(TQoProcRec* proc, uint32_t pos);

    std::vector<std::unique_ptr<TProcDebugInfo>> m_debugRecords;
    std::vector<TProcDebugInfo*> m_byProcNo; // the same records by procedure number
    TQoProcRec* m_lastProc = nullptr;
    TProcDebugInfo* m_currentDebug = nullptr;
    std::vector<std::string> m_procNames;
    std::vector<std::string> m_globalNames;
    uint32_t m_currentSourcePos = NoPos;

private:
    void ClearDebugData();
    void ReadDebugData(std::string_view stream);
};

enum class TDebugMode : uint8_t { Run = 0, StepOver = 1, StepInto = 2, Paused = 3 };

class TQuorDebugExec : public TQuorCustomDebugExec {
public:
    using TIdleHandler = void (*)(TQuorDebugExec& exec, void* context);
    using TSourceLineHandler = void (*)(TQuorDebugExec& exec, uint32_t sourcePos, void* context);

    void RunLine() override;
    // Line events only while something listens (a line callback or a source-line handler), the run
    // is stepped or held, or it is to stop for the executor's destruction: otherwise a statement
    // start changes nothing the debugger keeps, and the run goes at full speed. Every setting
    // this depends on tells the executor when it changes (RunLineWantsChanged).
    bool WantsRunLine() const override {
        return HasRunLineHandler() || m_onSourceLine || m_debugMode != TDebugMode::Run || m_destroying;
    }
    bool LoadData(std::string_view image) override;
    void Stop() override;
    void Pause() override;
    void ClearDebug() override;

    TDebugMode DebugMode() const { return m_debugMode; }
    void SetDebugMode(TDebugMode mode) {
        m_debugMode = mode;
        RunLineWantsChanged();
    }
    uint32_t StepOverFrameBase() const { return m_stepOverFrameBase; }
    void SetStepOverFrameBase(uint32_t base) { m_stepOverFrameBase = base; }
    void SetOnIdle(TIdleHandler handler, void* context) {
        m_onIdle = handler;
        m_onIdleContext = context;
    }
    void SetOnSourceLine(TSourceLineHandler handler, void* context) {
        m_onSourceLine = handler;
        m_onSourceLineContext = context;
        RunLineWantsChanged();
    }
    // A host that wants to destroy the executor from inside a callback (a window closed while
    // paused) marks it instead: the run stops after the callback returns, and the host deletes
    // the executor once RunScript has returned.
    void MarkDestroying() {
        m_destroying = true;
        RunLineWantsChanged();
    }
    bool IsDestroying() const { return m_destroying; }

protected:
    void SourceChanged();

private:
    TDebugMode m_debugMode = TDebugMode::Run;
    bool m_destroying = false;
    uint32_t m_stepOverFrameBase = 0;
    TIdleHandler m_onIdle = nullptr;
    void* m_onIdleContext = nullptr;
    TSourceLineHandler m_onSourceLine = nullptr;
    void* m_onSourceLineContext = nullptr;
};

} // namespace kelvory::vm
