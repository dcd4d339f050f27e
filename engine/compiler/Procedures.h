// Procedures.h — the compile-time procedures of a compile and the records hosts read or fill.
// The compiler's procedure list holds script procedures (TQuorInternalProcedure) and the host
// procedures the script calls (TQuorExternalProcedure); a procedure's position in the list is its
// procedure number in the image. Every object here belongs to one running compile: pointers to
// them are valid only until Compile returns.
#pragma once

#include "compiler/Values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {

// A host function or an external procedure: what the executor binds by name or import string.
struct TQuorRegProc {
    void SetName(std::string_view upperName);
    uint32_t nameHash = 0;
    std::string name; // upper-case
    std::string declaration; // declaration string (type numbers until the script uses it)
    bool writeName = false; // the name goes into the image for binding by name
    std::string importString; // empty for functions bound by name
};

struct TQuorConstant {
    void SetName(std::string_view upperName);
    uint32_t nameHash = 0;
    std::string name;
    TQuorValue value;
};

struct TQuorVar {
    void SetName(std::string_view upperName);
    uint32_t nameHash = 0;
    std::string name;
    uint32_t type = 0; // used type number
    bool used = false;
    uint32_t declarationPosition = 0; // byte offset; 0 for host variables
    std::string exportName; // non-empty: exported under this name
};

// A local variable or code-generator temporary of a script procedure.
struct TQuorProcVar {
    void SetName(std::string_view upperName);
    void Use() { used = true; }
    uint32_t nameHash = 0;
    std::string name;
    uint32_t type = 0; // used type number
    bool used = false;
    uint32_t declarationPosition = 0;
};

struct TQuorLabel {
    static constexpr uint32_t NotSet = 0xFFFFFFFF;
    uint32_t position = NotSet; // code position once placed
    uint32_t nameHash = 0;
    std::string name;
};

struct TQuorGoto {
    uint32_t position = 0; // just after the jump's offset field
    uint32_t label = 0; // index in the label list
};

enum class ProcedureKind : uint8_t { Internal, External };

class TQuorProcedure {
public:
    explicit TQuorProcedure(ProcedureKind kind) : m_kind(kind) {}
    virtual ~TQuorProcedure() = default;
    TQuorProcedure(const TQuorProcedure&) = delete;
    TQuorProcedure& operator=(const TQuorProcedure&) = delete;
    ProcedureKind GetKind() const { return m_kind; }

private:
    ProcedureKind m_kind;
};

enum class ExportMode : uint8_t { None = 0, Name = 1, NameAndDeclaration = 2 };

class TQuorInternalProcedure final : public TQuorProcedure {
public:
    TQuorInternalProcedure() : TQuorProcedure(ProcedureKind::Internal) {}
    void SetName(std::string_view upperName);
    const std::string& GetName() const { return m_name; }
    uint32_t GetNameHash() const { return m_nameHash; }

    bool forward = false;
    std::string code; // instruction bytes
    std::string declaration; // in used type numbers
    std::vector<TQuorProcVar> locals;
    uint32_t declarationPosition = 0;
    uint32_t entryOffset = 0; // offset of the procedure's image entry, set while writing
    bool resultUsed = false;
    ExportMode exportMode = ExportMode::None;
    std::vector<TQuorLabel> labels;
    std::vector<TQuorGoto> gotos;

private:
    uint32_t m_nameHash = 0;
    std::string m_name;
};

class TQuorExternalProcedure final : public TQuorProcedure {
public:
    explicit TQuorExternalProcedure(TQuorRegProc* registered)
        : TQuorProcedure(ProcedureKind::External), regProc(registered) {}
    TQuorRegProc* regProc; // owned by the registered procedure list; may be null while empty
};

} // namespace kelvory::compiler
