// Exec.cpp — the executor object: life cycle, native function registry, program loader, errors.
#include "vm/Exec.h"

#include "common/EngineText.h"
#include "common/ImageFormat.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace kelvory::vm {

// Keeps at most MaxNameLength (255) characters. A 300-character name is stored as its first 255,
// so two names that differ only after that point map to the same registry key.
static std::string CutName(std::string_view name) {
    return std::string(name.substr(0, std::min<size_t>(name.size(), MaxNameLength)));
}

TQuorExec::TQuorExec() {
    // The type record given the ReturnAddress base, set up once per executor.
    m_returnAddressType.base = TBaseType::ReturnAddress;
    // A program can ask for any number of cells (records of many fields in many globals, values
    // copied into themselves); past this many the allocation is refused instead of exhausting
    // the machine.
    m_pool.SetCellLimit(DefaultCellLimit);
    // Zeroes every slot of m_elementCopies byte by byte, so each starts with null pointers and
    // zero fields before any use.
    for (TQoVariant& copy : m_elementCopies) std::memset(static_cast<void*>(&copy), 0, sizeof copy);
}

TQuorExec::~TQuorExec() {
    // An executor is never destroyed under one of its running event handlers: the handler holds
    // the token locked while it runs (hosts defer the destruction, see MarkDestroying).
    assert(m_lifetime.use_count() == 1 && "executor destroyed while an event handler runs");
    // Releasing the only strong reference first makes every weak token handed out by LifetimeToken
    // expire before any program state is torn down.
    m_lifetime.reset();
    m_runDepth = 0; // a destructor always releases, whatever the host did
    // The program goes first, then the special imports, then the registry. ClearFunctionList calls
    // each function's release proc with this executor, which still holds its registry at that
    // point.
    ClearProgram();
    m_specialImports.clear();
    ClearFunctionList();
}

std::string TQuorExec::About() { return "Kelvory script engine, virtual machine for image build 19"; }

// ==== clearing ==================================================================================

void TQuorExec::Clear() {
    // Clearing frees the code and the stack; never while a run executes (a native function or an
    // event handler may try).
    if (IsRunActive()) return;
    // ClearProgram also runs on a failed load and in the destructor, where there is no run check.
    ClearProgram();
}

void TQuorExec::ClearProgram() {
    m_frames.clear();
    m_exportedVars.clear();
    // Values go before the resources: a resource handler of a cell may live in a resource.
    ReleaseStack();
    ReleaseKeptCells();
    ReleaseTranslations();
    m_procs.clear();
    // Each global cell goes back to the pool before the slots are dropped. Types are cleared only
    // after the globals and the stack, because cells point at their type records (Cleanup reads
    // cell->type).
    for (PQoVariant cell : m_globals) DisposeVariant(m_pool, cell);
    m_globals.clear();
    m_types.clear();
    // Resources are released newest first. Each entry is popped before its release proc runs, so
    // the proc never finds itself in m_resources.
    while (!m_resources.empty()) {
        const TResource r = m_resources.back();
        m_resources.pop_back();
        if (r.release) r.release(*this, r.data);
    }
    m_status = TExecStatus::NotLoaded;
    // Bumped on every release, so a record that stored the old Generation() can tell its program
    // is gone.
    ++m_generation;
    m_currentProc = nullptr;
    m_pos = 0;
    m_instrStart = 0;
    m_frameBase = NoPos;
    m_mainProc = NoPos;
    m_unwindPending = false;
    m_frameFloor = 0;
    // Leaves the executor as if nothing had been loaded; m_mainProc is NoPos until the next
    // successful load.
    m_stackFloor = 0;
}

void TQuorExec::Cleanup() {
    // Only a loaded program that is not running has its globals reset; NotLoaded, Running and
    // Paused return at once.
    if (m_status != TExecStatus::Loaded) return;
    // Raised as Globals() does, because the global slots receive new cells below.
    ++m_globalCells;
    for (PQoVariant& cell : m_globals) {
        // The replacement is made before the old cell is disposed. A failed allocation therefore
        // leaves the slot with its old, still valid value instead of a freed one.
        PQoVariant fresh = CreateVariant(m_pool, cell->type);
        if (!fresh) continue; // out of memory: the old value stays
        DisposeVariant(m_pool, cell);
        cell = fresh;
    }
}

// ==== registry ==================================================================================

TRegisteredFunction* TQuorExec::RegisterFunctionName(std::string_view name, TNativeHandler handler, uintptr_t extra1,
                                                     uintptr_t extra2) {
    std::string key = CutName(name);
    // A duplicate name (after cutting) is refused with nullptr. The first registration stays in
    // force.
    if (m_functionIndex.count(key)) return nullptr;
    auto rec = std::make_unique<TRegisteredFunction>();
    rec->name = key;
    rec->nameHash = MakeHash(key);
    rec->handler = handler;
    rec->extra1 = extra1;
    rec->extra2 = extra2;
    // m_functions owns the record through a unique_ptr, so this raw pointer stays valid in the
    // index and for the caller until ClearFunctionList. The caller can use it to set release.
    TRegisteredFunction* raw = rec.get();
    m_functions.push_back(std::move(rec));
    m_functionIndex.emplace(std::move(key), raw);
    return raw;
}

void TQuorExec::ClearFunctionList() {
    for (auto& f : m_functions)
        if (f->release) f->release(*this, *f);
    m_functions.clear();
    m_functionIndex.clear();
}

void TQuorExec::AddSpecialProcImport(std::string_view name, TSpecialImportHandler handler, void* tag) {
    // Removes any earlier entry of the same name, then appends the new one. The newest entry is
    // therefore also the first that ImportProc tries.
    std::erase_if(m_specialImports, [&](const std::unique_ptr<TSpecialProc>& old) { return old->name == name; });
    auto entry = std::make_unique<TSpecialProc>();
    entry->handler = handler;
    entry->name = std::string(name);
    entry->nameHash = MakeHash(name);
    entry->tag = tag;
    m_specialImports.push_back(std::move(entry));
}

// Resources belong to the loaded program: ClearProgram releases them in reverse order of addition.
void TQuorExec::AddResource(TResourceReleaseProc release, void* data) { m_resources.push_back({release, data}); }

void* TQuorExec::FindProcResource2(TResourceReleaseProc release, int64_t& cursor) const {
    // Starts at the newest entry when cursor is past the end. With 5 resources and cursor 100, the
    // search starts at 4; a match at index 2 leaves cursor 1, so the next call continues below it.
    // With no resources, the start is -1 and the loop is skipped.
    int64_t i = std::min<int64_t>(cursor, static_cast<int64_t>(m_resources.size()) - 1);
    for (; i >= 0; --i) {
        if (m_resources[size_t(i)].release == release) {
            cursor = i - 1;
            return m_resources[size_t(i)].data;
        }
    }
    // The search ran out, so cursor is -1 and later calls return nullptr at once.
    cursor = -1;
    return nullptr;
}

bool TQuorExec::ImportProc(const std::string& name, TQoProcRec& proc) {
    // A named external procedure binds only to a registered native of exactly that name, and takes
    // its handler and both extras.
    if (!name.empty()) {
        auto it = m_functionIndex.find(name);
        if (it == m_functionIndex.end()) return false;
        proc.handler = it->second->handler;
        proc.extra1 = it->second->extra1;
        proc.extra2 = it->second->extra2;
        return true;
    }
    const size_t colon = proc.importString.find(':');
    // The key is the import string up to its first colon: "lib:func" gives "lib". A string without
    // a colon gives an empty key, which only nameless special imports accept.
    const std::string key = colon == std::string::npos ? std::string() : proc.importString.substr(0, colon);
    const uint32_t hash = MakeHash(key);
    // Newest special imports first. A nameless entry matches every key. A handler may decline by
    // returning false, and the search then goes on to older entries.
    for (size_t i = m_specialImports.size(); i-- > 0;) {
        const TSpecialProc& sp = *m_specialImports[i];
        if (!sp.name.empty() && (sp.nameHash != hash || sp.name != key)) continue;
        if (sp.handler && sp.handler(*this, proc, sp.tag)) return true;
    }
    return false;
}

// ==== loaded program ============================================================================

int64_t TQuorExec::GetVar(std::string_view name) const {
    // A linear scan that compares the hash before the name. Names not exported (or no program
    // loaded) give -1.
    const uint32_t hash = MakeHash(name);
    for (const TQuorExportedVar& v : m_exportedVars)
        if (v.nameHash == hash && v.name == name) return v.varNo;
    return -1;
}

PQoVariant TQuorExec::GetVarNo(uint32_t varNo) const { return varNo < m_globals.size() ? m_globals[varNo] : nullptr; }

TQoTypeRec* TQuorExec::FindType(uint32_t firstIndex, TBaseType base, uint32_t& index) const {
    // Only index is set, and only on a match. Passing the found index + 1 as firstIndex finds the
    // next type with the same base.
    for (size_t i = firstIndex; i < m_types.size(); ++i) {
        if (m_types[i]->base == base) {
            index = static_cast<uint32_t>(i);
            return m_types[i].get();
        }
    }
    return nullptr;
}

// ==== errors ====================================================================================

void TQuorExec::CMD_Err2(uint8_t code, std::string_view param) {
    // With no current procedure (during a load, for instance) the error carries NoPos as its
    // procedure number.
    const uint32_t procNo = m_currentProc ? m_currentProc->number : NoPos;
    ExceptionProc(procNo, m_pos, param, code);
}

void TQuorExec::ExceptionProc(uint32_t procNo, uint32_t pos, std::string_view param, uint8_t code) {
    m_error.procNo = procNo;
    m_error.pos = pos;
    m_error.param = std::string(param);
    m_error.code = code;
    // startPos uses the start of the instruction being executed, except for code 0, which records
    // no position.
    m_error.startPos = code == ErNoError ? NoPos : m_instrStart;
    if (code != ErNoError) {
        // Only marks the unwind. Raising attention makes the loop stop after the current
        // instruction and move to the script's handler there.
        m_unwindPending = true;
        RaiseAttention();
    } else
        m_fatalError = false;
}

// ==== loader ====================================================================================

namespace {
// Reads little-endian numbers from the image; every read checks the bytes that are left.
class TImageReader {
public:
    explicit TImageReader(std::string_view image) : m_data(image) {}
    // The bytes not yet read. Every read method compares against this first and leaves its output
    // untouched on a shortage.
    size_t Left() const { return m_data.size() - m_pos; }
    bool Byte(uint8_t& v) {
        if (Left() < 1) return false;
        v = static_cast<uint8_t>(m_data[m_pos++]);
        return true;
    }
    bool Long(uint32_t& v) {
        if (Left() < 4) return false;
        unsigned char b[4];
        std::memcpy(b, m_data.data() + m_pos, 4);
        // Assembles the value least significant byte first: bytes 01 02 00 00 give 0x201, which is
        // 513.
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Bytes(uint32_t n, std::string& out) {
        if (Left() < n) return false;
        out.assign(m_data.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    void Seek(size_t pos) { m_pos = pos; }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

// Cap on a record's flattened field count (65536), which nesting can multiply.
constexpr size_t MaxFlatRecordFields = 1u << 16;
} // namespace

bool TQuorExec::LoadData(std::string_view image) {
    if (IsRunActive()) return false; // a running program's code cannot be replaced under it
    // A failed load leaves nothing of the previous program either.
    Clear();
    try {
        if (LoadImage(image)) return true;
    } catch (...) {
        // Memory, or an exception from a host's import handler: the load fails with its reason.
        RecordHostException();
    }
    // Whatever was built before the failure is released and the status returns to NotLoaded. The
    // error recorded by CMD_Err stays readable.
    ClearProgram();
    return false;
}

bool TQuorExec::LoadImage(std::string_view image) {
    TImageReader in(image);
    // Zeroed, so a word that could not be read compares as 0.
    uint32_t header[7] = {};
    if (image.size() < ImageHeaderSize) {
        CMD_Err(erInvalidHeader);
        return false;
    }
    // Read results are not checked here. A short image fails the size check above or leaves the
    // words that were not read at 0.
    for (uint32_t& h : header) in.Long(h);
    if (header[0] != ImageMagic) {
        CMD_Err(erInvalidHeader);
        return false;
    }
    if (header[1] < ImageOldestBuild || header[1] > ImageNewestBuild) {
        CMD_Err(erInvalidHeader);
        return false;
    }
    // All counts come from the image itself and are bounded by the reads that follow, not checked
    // up front.
    const uint32_t typeCount = header[2], procCount = header[3], varCount = header[4], mainProc = header[5];

    // Types.
    for (uint32_t t = 0; t < typeCount; ++t) {
        uint8_t b;
        if (!in.Byte(b)) {
            CMD_Err(erUnexpectedEof);
            return false;
        }
        const bool named = (b & TypeNamedFlag) != 0;
        // The named flag is stripped, so the rest of the byte is taken as the base type code.
        b &= static_cast<uint8_t>(~TypeNamedFlag);
        auto type = std::make_unique<TQoTypeRec>();
        type->base = static_cast<TBaseType>(b);
        if (b == ToCode(TBaseType::Record)) {
            uint32_t count;
            if (!in.Long(count) || count == 0) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            // Checks that count four-byte field numbers fit in what is left, without multiplying.
            // With 10 bytes left and count 3, 10 / 4 = 2 < 3 is refused.
            if (in.Left() / 4 < count) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            for (uint32_t f = 0; f < count; ++f) {
                uint32_t fieldType = 0;
                // The read cannot fail, since the space was checked above.
                in.Long(fieldType);
                // A field can only name a type loaded earlier. That rules out cycles, and every
                // record field it copies is already flat.
                if (fieldType >= m_types.size()) {
                    CMD_Err(erInvalidType);
                    return false;
                }
                TQoTypeRec* ft = m_types[fieldType].get();
                // A field of record type is replaced by that record's own (already flat) fields.
                if (ft->base == TBaseType::Record)
                    type->fields.insert(type->fields.end(), ft->fields.begin(), ft->fields.end());
                else
                    type->fields.push_back(ft);
                // Checked as the record grows. Two fields that are each records of 40000 flat
                // fields reach 80000 and are refused.
                if (type->fields.size() > MaxFlatRecordFields) {
                    CMD_Err(erOutOfMemory);
                    return false;
                }
            }
        } else if (b == ToCode(TBaseType::Array)) {
            // NOTE: the format allows element type -1 ("none"); it is refused here like any other
            // number that names no loaded type. The compiler always writes an element type.
            uint32_t element;
            if (!in.Long(element)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            // Like record fields, the element type must come earlier in the image.
            if (element >= m_types.size()) {
                CMD_Err(ErTypeMismatch);
                return false;
            }
            type->elementType = element;
        } else if (b == 0 || b > ToCode(TBaseType::ProcPtr)) {
            CMD_Err(erInvalidType);
            return false;
        }
        if (named) {
            uint32_t length;
            if (!in.Long(length)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            // The limit is checked before Bytes, so a huge length is refused without a read
            // attempt.
            if (length > MaxImageNameLength) {
                CMD_Err(erInvalidType);
                return false;
            }
            if (!in.Bytes(length, type->exportName)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            type->nameHash = MakeHash(type->exportName);
        }
        m_types.push_back(std::move(type));
    }

    // Procedures.
    for (uint32_t p = 0; p < procCount; ++p) {
        uint8_t flags;
        if (!in.Byte(flags)) {
            CMD_Err(erUnexpectedEof);
            return false;
        }
        auto proc = std::make_unique<TQoProcRec>();
        // A procedure's number is its index in m_procs, which GetProcNo relies on.
        proc->number = static_cast<uint32_t>(m_procs.size());
        if (!(flags & ProcExternal)) {
            uint32_t offset, length;
            if (!in.Long(offset) || !in.Long(length)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            // The code block must lie inside the image and be non-empty. Comparing length with
            // image.size() - offset avoids overflowing offset + length: with a 100-byte image,
            // offset 90 and length 20, 20 > 10 is refused.
            if (offset >= image.size() || length == 0 || length > image.size() - offset) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            // The procedure keeps a private copy, so the image does not need to outlive the load.
            proc->code.reset(new uint8_t[length]);
            std::memcpy(proc->code.get(), image.data() + offset, length);
            proc->codeLength = length;
            if (flags & ProcExported) {
                uint32_t n;
                if (!in.Long(n) || n > MaxImageNameLength || !in.Bytes(n, proc->exportName)) {
                    CMD_Err(erUnexpectedEof);
                    return false;
                }
                if (!in.Long(n) || n > MaxImageNameLength || !in.Bytes(n, proc->exportDecl)) {
                    CMD_Err(erUnexpectedEof);
                    return false;
                }
                proc->nameHash = MakeHash(proc->exportName);
            }
        } else {
            proc->external = true;
            uint8_t n;
            // The name's length is one byte, so it never exceeds MaxNameLength and can match a
            // registry key cut by CutName.
            if (!in.Byte(n) || !in.Bytes(n, proc->name)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            if (flags & ProcHasImportString) {
                uint32_t length;
                if (!in.Long(length) || !in.Bytes(length, proc->importString)) {
                    CMD_Err(erUnexpectedEof);
                    return false;
                }
            }
            // Externals are bound while loading. An unbound name fails the whole load, with the
            // name (or, without one, the import string) as the parameter.
            if (!ImportProc(proc->name, *proc)) {
                CMD_Err2(erCannotImport,
                         proc->name.empty() ? std::string_view(proc->importString) : std::string_view(proc->name));
                return false;
            }
        }
        m_procs.push_back(std::move(proc));
    }

    // Global variables.
    for (uint32_t v = 0; v < varCount; ++v) {
        uint32_t typeNo;
        uint8_t flags;
        if (!in.Long(typeNo) || !in.Byte(flags)) {
            CMD_Err(erUnexpectedEof);
            return false;
        }
        // typeCount equals m_types.size() here, since every loaded type was pushed.
        if (typeNo >= typeCount) {
            CMD_Err(erInvalidType);
            return false;
        }
        PQoVariant cell = NewCell(typeNo);
        if (!cell) {
            CMD_Err(erInvalidType);
            return false;
        }
        // Pushed before the export name is read, so a failure below still leaves the cell in
        // m_globals for ClearProgram to dispose.
        m_globals.push_back(cell);
        if (flags & VarExported) {
            TQuorExportedVar ev;
            uint32_t length;
            if (!in.Long(length) || !in.Bytes(length, ev.name)) {
                CMD_Err(erUnexpectedEof);
                return false;
            }
            ev.nameHash = MakeHash(ev.name);
            ev.varNo = v;
            m_exportedVars.push_back(std::move(ev));
        }
    }

    // NoProcedure means the program has no main procedure; any other number must name a loaded
    // procedure.
    if (mainProc != NoProcedure && mainProc >= m_procs.size()) {
        CMD_Err(erNoMainProc);
        return false;
    }
    m_mainProc = mainProc;
    m_status = TExecStatus::Loaded;
    return true;
}

// ==== array length ==============================================================================

static PQoVariant ArrayCell(PQoVariant cell) {
    cell = DerefCell(cell);
    // A Variant holding an array is reached through its inner cell.
    if (cell && cell->base == TBaseType::Variant) cell = cell->inner;
    return cell;
}

uint32_t GetQuorArrayLength(TQuorExec&, PQoVariant cell) {
    cell = ArrayCell(cell);
    if (!cell || cell->base != TBaseType::Array) return 0;
    return ElementCount(cell);
}

bool SetQuorArrayLength(TQuorExec& exec, PQoVariant cell, int64_t count) {
    cell = ArrayCell(cell);
    if (!cell || cell->base != TBaseType::Array) return false;
    // The count must lie between 0 and MaxArrayLength; anything else leaves the array untouched.
    if (count < 0 || count > MaxArrayLength) return false;
    TQoVariantMemoryManager& pool = exec.Pool();
    const auto n = static_cast<uint32_t>(count);
    const uint32_t old = ElementCount(cell);
    if (n == old) return true;
    // May be nullptr for an element type number with no loaded type.
    TQoTypeRec* elementType = exec.GetTypeNo(cell->type->elementType);
    auto fail = [&] {
        // Every element goes, the old ones too, and the array is left without elements.
        FreeRecord(pool, cell->list);
        cell->list = nullptr;
        return false;
    };
    if (n == 0) {
        FreeRecord(pool, cell->list);
        cell->list = nullptr;
        return true;
    }
    // An empty array with a scalar element type gets a packed block of n zeroed values instead of
    // n cells.
    if (!cell->list && elementType && PackedSize(elementType->base) != 0) {
        // Scalar elements are kept packed, all zero to start with.
        cell->list = AllocPackedList(pool, elementType, n);
        return cell->list != nullptr;
    }
    if (cell->list && cell->list->IsPacked()) {
        TQoPackedList* packed = AsPacked(cell->list);
        // Values of another type (an array assigned from a variant) give cells for the new elements
        // of the array's own type.
        if (packed->elementType == elementType || n < old) return ResizePackedList(pool, packed, n) || fail();
        if (!UnpackElements(pool, cell)) return fail();
    }
    if (n < old) {
        PQoVariant* items = cell->list->Items();
        for (uint32_t i = n; i < old; ++i) DisposeVariant(pool, items[i]);
        // Only the tail elements are disposed; the first n stay in place.
        cell->list->count = n; // the list keeps its memory; count says what is used
        return true;
    }
    TQoElementList* list = AllocElementList(n);
    if (!list) return fail();
    // Only the pointers are copied; the old list's elements now belong to the new list too.
    if (old) std::memcpy(list->Items(), cell->list->Items(), sizeof(PQoVariant) * old);
    // Cells are filled from the top down, so on failure at index i exactly the slots above i hold
    // new cells.
    for (uint32_t i = n; i-- > old;) {
        PQoVariant e = CreateVariant(pool, elementType);
        if (!e) {
            // The kept elements are still owned by the old list; release only the new ones here.
            for (uint32_t k = i + 1; k < n; ++k) DisposeVariant(pool, list->Items()[k]);
            FreeElementList(list);
            return fail();
        }
        list->Items()[i] = e;
    }
    // Frees just the old list's memory; its elements live on in the new list.
    FreeElementList(cell->list);
    cell->list = list;
    return true;
}

} // namespace kelvory::vm
