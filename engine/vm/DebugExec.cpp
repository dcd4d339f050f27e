// DebugExec.cpp — the debug stream reader, position translation and the stepping run modes.
#include "vm/DebugExec.h"

#include "common/ImageFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvory::vm {

TQuorCustomDebugExec::TQuorCustomDebugExec() = default;

TQuorCustomDebugExec::~TQuorCustomDebugExec() {
    // The base destructor cannot reach the overrides; the debug data goes here, before it.
    ClearDebugData();
}

void TQuorCustomDebugExec::Clear() {
    // While a run is active nothing is cleared, neither the program nor the debug data; the call
    // is simply ignored.
    if (IsRunActive()) return;
    TQuorExec::Clear();
    // The debug records point at the procedures just cleared, so they go too; ClearDebug is
    // virtual, so a subclass's own reset runs here as well.
    ClearDebug();
}

void TQuorCustomDebugExec::ClearDebug() { ClearDebugData(); }

void TQuorCustomDebugExec::ClearDebugData() {
    // The followed procedure and its record are cached by FollowLine; both would dangle once the
    // records below are freed.
    m_lastProc = nullptr;
    m_currentDebug = nullptr;
    m_procNames.clear();
    m_globalNames.clear();
    m_currentSourcePos = NoPos;
    m_debugRecords.clear();
    m_byProcNo.clear();
    // Tables handed out by StatementTable are freed above, so the executor is told to drop any it
    // holds.
    StatementTablesChanged();
}

TProcDebugInfo* TQuorCustomDebugExec::FindProcDebugInfo(const TQoProcRec* proc) const {
    // A slot is trusted only when its record names this very procedure; another procedure with the
    // same number gets null.
    if (!proc || proc->number >= m_byProcNo.size()) return nullptr;
    TProcDebugInfo* info = m_byProcNo[proc->number];
    return info && info->proc == proc ? info : nullptr;
}

TProcDebugInfo* TQuorCustomDebugExec::GetProcDebugInfo(TQoProcRec* proc) {
    if (!proc) return nullptr;
    if (TProcDebugInfo* found = FindProcDebugInfo(proc)) return found;
    auto info = std::make_unique<TProcDebugInfo>();
    info->proc = proc;
    // Grows the number table with null slots up to [proc]'s number: number 5 in a table of size 2
    // makes it size 6, with slots 2 to 4 null. The record is owned by m_debugRecords; m_byProcNo
    // only points at it.
    if (proc->number >= m_byProcNo.size()) m_byProcNo.resize(size_t(proc->number) + 1, nullptr);
    m_byProcNo[proc->number] = info.get();
    m_debugRecords.push_back(std::move(info));
    return m_debugRecords.back().get();
}

namespace {
class TStreamReader {
public:
    explicit TStreamReader(std::string_view text) : m_text(text) {}
    bool AtEnd() const { return m_pos >= m_text.size(); }
    bool Byte(uint8_t& v) {
        if (AtEnd()) return false;
        v = static_cast<uint8_t>(m_text[m_pos++]);
        return true;
    }
    bool Long(uint32_t& v) {
        // Reading never moves m_pos past the end, so this subtraction cannot wrap. Bytes are
        // little-endian: 01 02 00 00 gives 513.
        if (m_text.size() - m_pos < 4) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_text.data() + m_pos);
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    // Names, each ended by byte 1, up to the closing byte 0; false when the text ends first (the
    // names completed so far are kept).
    bool Names(std::vector<std::string>& out) {
        std::string name;
        for (;;) {
            uint8_t b;
            if (!Byte(b)) return false;
            // The list end closes the list only between names; inside a name that byte is kept as
            // a character.
            if (b == DebugListEnd && name.empty()) return true;
            if (b == DebugNameEnd) {
                out.push_back(std::move(name));
                name.clear();
            } else {
                name.push_back(static_cast<char>(b));
            }
        }
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};
} // namespace

void TQuorCustomDebugExec::LoadDebugData(std::string_view stream) {
    try {
        ReadDebugData(stream);
    } catch (const std::bad_alloc&) {
        // Only an allocation failure is caught; any other exception reaches the caller.
        ClearDebug(); // no memory for the debug data: run without it
    }
}

void TQuorCustomDebugExec::ReadDebugData(std::string_view stream) {
    ClearDebug();
    // Procedure numbers are resolved through GetProcNo, so without a loaded program the stream is
    // not read and the debug data stays empty.
    if (Status() == TExecStatus::NotLoaded) return;
    TStreamReader in(stream);
    uint32_t lastNo = NoPos;
    TProcDebugInfo* last = nullptr;
    // Caches the last procedure number, so a run of records for one procedure looks it up once; an
    // unknown number gives null and ends the reading.
    auto record = [&](uint32_t procNo) -> TProcDebugInfo* {
        if (procNo == lastNo && last) return last;
        TQoProcRec* proc = GetProcNo(procNo);
        if (!proc) return nullptr;
        lastNo = procNo;
        last = GetProcDebugInfo(proc);
        return last;
    };
    // A truncated list or an unknown procedure stops reading but keeps what was read so far; only
    // an unknown record kind discards everything.
    bool reading = true;
    while (reading && !in.AtEnd()) {
        uint8_t kind = 0;
        in.Byte(kind);
        switch (static_cast<TDebugRecord>(kind)) {
        case TDebugRecord::ProcNames: reading = in.Names(m_procNames); break;
        case TDebugRecord::GlobalNames: reading = in.Names(m_globalNames); break;
        case TDebugRecord::ParamNames:
        case TDebugRecord::LocalNames: {
            uint32_t procNo;
            TProcDebugInfo* info = in.Long(procNo) ? record(procNo) : nullptr;
            if (!info) {
                reading = false;
                break;
            }
            reading = in.Names(kind == uint8_t(TDebugRecord::ParamNames) ? info->paramNames : info->localNames);
            break;
        }
        case TDebugRecord::Position: {
            uint32_t procNo, codePos, sourcePos;
            if (!in.Long(procNo) || !in.Long(codePos) || !in.Long(sourcePos)) {
                reading = false;
                break;
            }
            TProcDebugInfo* info = record(procNo);
            if (!info) {
                reading = false;
                break;
            }
            // Only a position going backwards clears the flag; repeated equal code positions keep
            // it set.
            if (!info->positions.empty() && codePos < info->positions.back().first) info->indexSorted = false;
            info->positions.emplace_back(codePos, sourcePos);
            break;
        }
        default:
            ClearDebug(); // an unknown record: no debug data at all
            return;
        }
    }
    // Per distinct code position, the source position of its first record.
    for (auto& r : m_debugRecords) {
        r->index.clear();
        for (const auto& p : r->positions) {
            auto it = std::lower_bound(r->index.begin(), r->index.end(), p.first,
                                       [](const auto& e, uint32_t code) { return e.first < code; });
            // Inserting only when the code position is new makes the first record in stream order
            // win. Positions (8,30), (4,10), (8,50) give the index (4,10), (8,30).
            if (it == r->index.end() || it->first != p.first) r->index.insert(it, p);
        }
        // One slot more than the code length, so the position just past the last instruction can
        // be looked up; entries beyond it are dropped.
        r->statementAt.assign(size_t(r->proc->codeLength) + 1, NoPos);
        for (const auto& e : r->index)
            if (e.first <= r->proc->codeLength) r->statementAt[e.first] = e.second;
    }
    StatementTablesChanged();
}

const uint32_t* TQuorCustomDebugExec::StatementTable(TQoProcRec* proc) {
    const TProcDebugInfo* info = FindProcDebugInfo(proc);
    // A size that no longer matches the procedure's code length gives null, as does a procedure
    // without a record.
    if (!info || !proc || info->statementAt.size() != size_t(proc->codeLength) + 1) return nullptr;
    return info->statementAt.data();
}

bool TQuorCustomDebugExec::StatementAt(const TProcDebugInfo& info, uint32_t codePos, uint32_t& sourcePos) const {
    auto it = std::lower_bound(info.index.begin(), info.index.end(), codePos,
                               [](const auto& e, uint32_t code) { return e.first < code; });
    if (it == info.index.end() || it->first != codePos) return false;
    sourcePos = it->second;
    return true;
}

uint32_t TQuorCustomDebugExec::TranslatePosition(uint32_t procNo, uint32_t codePos) const {
    const TProcDebugInfo* info = FindProcDebugInfo(GetProcNo(procNo));
    if (!info) return 0;
    // The first entry at exactly that position ...
    uint32_t sourcePos;
    // Example: positions (0,1), (10,5), (20,9) and codePos 15 have no exact entry. The sorted
    // search stops at (20,9), and the entry before it gives 5.
    if (StatementAt(*info, codePos, sourcePos)) return sourcePos;
    // ... else the last entry (in stream order) below it.
    uint32_t result = 0;
    if (info->indexSorted) {
        auto it = std::lower_bound(info->positions.begin(), info->positions.end(), codePos,
                                   [](const auto& e, uint32_t code) { return e.first < code; });
        if (it != info->positions.begin()) result = std::prev(it)->second;
        return result;
    }
    // Unsorted positions are scanned in full; the last entry below codePos in stream order wins.
    for (const auto& p : info->positions)
        if (p.first < codePos) result = p.second;
    return result;
}

// ==== TQuorDebugExec ============================================================================

bool TQuorCustomDebugExec::FollowLine(TQoProcRec* proc, uint32_t pos) {
    if (proc != m_lastProc) {
        m_lastProc = proc;
        // Caching the record per procedure keeps the per-instruction cost to one table load while
        // the procedure stays the same.
        m_currentDebug = FindProcDebugInfo(proc);
    }
    if (!m_currentDebug) {
        m_currentSourcePos = NoPos;
        return false;
    }
    const std::vector<uint32_t>& at = m_currentDebug->statementAt;
    // Where no statement starts, the previous source position is kept, because the run is still in
    // that statement.
    if (pos >= at.size() || at[pos] == NoPos) return false;
    m_currentSourcePos = at[pos];
    return true;
}

uint32_t TQuorCustomDebugExec::StatementSourcePos(const TQoProcRec* proc, uint32_t codePos) const {
    const TProcDebugInfo* info = FindProcDebugInfo(proc);
    if (!info) return NoPos;
    // upper_bound finds the first statement after codePos, and the one before it is taken. With
    // the index (4,10), (8,30), codePos 7 gives 10 and codePos 2 gives NoPos.
    auto it = std::upper_bound(info->index.begin(), info->index.end(), codePos,
                               [](uint32_t code, const auto& e) { return code < e.first; });
    return it == info->index.begin() ? NoPos : std::prev(it)->second;
}

uint32_t TQuorCustomDebugExec::CurrentSourcePos() const {
    if (InNativeCall()) return StatementSourcePos(CurrentProc(), CurrentInstructionStart());
    if (Status() != TExecStatus::Running && ExceptionCode() != ErNoError)
        return StatementSourcePos(GetProcNo(ExceptionProcNo()), ExceptionStartPos());
    return StatementSourcePos(CurrentProc(), CurrentPos());
}

void TQuorDebugExec::RunLine() {
    TQuorExec::RunLine();
    if (FollowLine(CurrentProc(), CurrentPos())) SourceChanged();
    while (m_debugMode == TDebugMode::Paused && m_onIdle && !m_destroying) m_onIdle(*this, m_onIdleContext);
    if (m_destroying) Stop();
}

void TQuorDebugExec::SourceChanged() {
    // A step over pauses only once FrameBase is back at or below the base saved for the step;
    // statements at a higher frame base run on.
    if (m_debugMode == TDebugMode::StepOver && FrameBase() <= m_stepOverFrameBase)
        m_debugMode = TDebugMode::Paused;
    else if (m_debugMode == TDebugMode::StepInto)
        m_debugMode = TDebugMode::Paused;
    // The listener hears every statement reached, including the one that just paused the run.
    if (m_onSourceLine) m_onSourceLine(*this, m_currentSourcePos, m_onSourceLineContext);
}

bool TQuorDebugExec::LoadData(std::string_view image) {
    const bool ok = TQuorExec::LoadData(image);
    // Whether or not loading succeeded, the new program starts in Run mode.
    m_debugMode = TDebugMode::Run;
    return ok;
}

void TQuorDebugExec::Stop() {
    // Setting Run before stopping also ends RunLine's idle loop when Stop is called from the idle
    // handler.
    m_debugMode = TDebugMode::Run;
    TQuorExec::Stop();
}

void TQuorDebugExec::Pause() {
    m_debugMode = TDebugMode::Paused;
    // Paused turns line events on, so the run holds at the next statement start.
    RunLineWantsChanged();
}

void TQuorDebugExec::ClearDebug() {
    TQuorCustomDebugExec::ClearDebug();
    m_debugMode = TDebugMode::Run;
}

} // namespace kelvory::vm
