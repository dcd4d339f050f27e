// Image.cpp — the compiled program image and the script debug stream.
#include "compiler/ByteWriter_p.h"
#include "compiler/CompileSession_p.h"

#include "common/EngineText.h"
#include "common/ImageFormat.h"

namespace kelvory::compiler::detail {

namespace {

// Each name is its bytes followed by the DebugNameEnd byte, so a reader finds its end by scanning;
// an empty name is that byte alone.
void PutName(std::string& out, std::string_view name) {
    out.append(name);
    PutU8(out, DebugNameEnd);
}

} // namespace

// ---- debug stream ----

void CompileSession::Debug_SavePosition(int32_t procedureNumber, const TQuorInternalProcedure& procedure,
                                        uint32_t position) {
    // One kind byte, then three 32-bit values: the procedure number, the procedure's code length
    // at this moment (the offset at which the next emitted byte will land) and the script
    // position.
    PutU8U32s(compiler.m_debugOutput, uint8_t(TDebugRecord::Position), uint32_t(procedureNumber),
              uint32_t(procedure.code.size()), position, 3);
}

// Writes two records, ParamNames then LocalNames, each a kind byte, the procedure number and a
// name list closed by DebugListEnd. The declaration is the result type word ("-1" for none), then
// a name word and a type word per parameter; for "7 !X 5" the parameter list is RESULT, X.
void CompileSession::Debug_WriteParams(int32_t procedureNumber, const TQuorInternalProcedure& procedure) {
    std::string& out = compiler.m_debugOutput;
    PutU8(out, uint8_t(TDebugRecord::ParamNames));
    PutU32(out, uint32_t(procedureNumber));
    std::string_view rest = procedure.declaration;
    // The result word is consumed either way, so the loop starts at the first parameter name.
    if (TakeWord(rest) != "-1") PutName(out, "RESULT");
    while (!rest.empty()) {
        const std::string_view parameter = TakeWord(rest);
        TakeWord(rest); // the parameter's type
        // Drops the name's first character, the mode marker that CallFlags tests for '!' (VAR).
        PutName(out, parameter.substr(parameter.empty() ? 0 : 1));
    }
    PutU8(out, DebugListEnd);
    PutU8(out, uint8_t(TDebugRecord::LocalNames));
    PutU32(out, uint32_t(procedureNumber));
    for (const TQuorProcVar& local : procedure.locals) PutName(out, local.name);
    PutU8(out, DebugListEnd);
}

// ProcNames holds one name per entry of procedures, in the same order, so the n-th name belongs to
// procedure number n; the main program and an external without a registered record get an empty
// name. MakeOutput calls this first, so these lists follow any position and parameter records
// already in the stream.
void CompileSession::CreateDebugData() {
    std::string& out = compiler.m_debugOutput;
    PutU8(out, uint8_t(TDebugRecord::ProcNames));
    for (const auto& procedure : procedures) {
        if (procedure->GetKind() == ProcedureKind::Internal) {
            const auto& internal = static_cast<const TQuorInternalProcedure&>(*procedure);
            PutName(out, internal.GetName() == "!MAIN" ? std::string_view() : std::string_view(internal.GetName()));
        } else {
            const TQuorRegProc* regProc = static_cast<const TQuorExternalProcedure&>(*procedure).regProc;
            PutName(out, regProc ? std::string_view(regProc->name) : std::string_view());
        }
    }
    PutU8(out, DebugListEnd);
    PutU8(out, uint8_t(TDebugRecord::GlobalNames));
    for (const auto& variable : globals) PutName(out, variable->name);
    PutU8(out, DebugListEnd);
}

// ---- image ----

int32_t CompileSession::FindMainProc() const {
    // Returns the index of the first internal procedure named "!MAIN", or -1, which MakeOutput
    // writes as the 32-bit value 0xFFFFFFFF.
    for (size_t i = 0; i < procedures.size(); ++i) {
        const TQuorInternalProcedure* procedure = InternalProcAt(int32_t(i));
        if (procedure && procedure->GetName() == "!MAIN") return int32_t(i);
    }
    return -1;
}

namespace {

// WriteProcs records each script procedure's entry offset and WriteProcs2 patches those entries,
// so WriteProcs must run first on the same buffer, as MakeOutput orders them.
class TImageWriter {
public:
    TImageWriter(CompileSession& session, std::string& out) : m_session(session), m_out(out) {}

    // One entry per used type, in usedTypes order: a base-type code byte, with TypeNamedFlag added
    // when exported, then an array's element type number or a record's cell count and flattened
    // cells, then the name when exported.
    void WriteTypes() {
        for (TQuorType* type : m_session.usedTypes) {
            uint8_t base = ToCode(type->GetBaseType());
            // A class type is stored as the base type of its interface's self type, or as
            // ResourcePointer when there is no interface or the self type resolves to nothing.
            if (auto* classType = TypeAs<TQuorClassType>(type)) {
                const TQuorType* self =
                    classType->classInterface ? m_session.TypeAt(classType->classInterface->SelfType()) : nullptr;
                base = self ? ToCode(self->GetBaseType()) : ToCode(TBaseType::ResourcePointer);
            } else if (type->GetBaseType() == TBaseType::Enumeration) {
                const auto* enumeration = TypeAs<TQuorEnumType>(type);
                // The storage type depends only on the highest value; an Enumeration that is not a
                // TQuorEnumType is sized as for 0.
                base = ToCode(EnumStorageType(enumeration ? enumeration->highestValue : 0));
            }
            PutU8(m_out, type->exportName ? uint8_t(base | TypeNamedFlag) : base);
            if (const auto* array = TypeAs<TQuorArrayType>(type)) {
                PutU32(m_out, uint32_t(array->elementType));
            } else if (const auto* record = TypeAs<TQuorRecordType>(type)) {
                PutU32(m_out, record->cellCount);
                WriteRecordCells(*record, 0);
            }
            if (type->exportName) PutLongString(m_out, type->GetName());
        }
    }

    // Each script procedure's entry is written with zero code offset and length; WriteProcs2
    // fills both in when it appends the code blocks.
    bool WriteProcs() {
        for (const auto& procedure : m_session.procedures) {
            if (procedure->GetKind() == ProcedureKind::Internal) {
                auto& internal = static_cast<TQuorInternalProcedure&>(*procedure);
                const bool exported = internal.exportMode != ExportMode::None;
                // Kept so WriteProcs2 can patch the two zero words at entryOffset + 1 and + 5.
                internal.entryOffset = uint32_t(m_out.size());
                PutU8(m_out, exported ? ProcExported : 0);
                PutU32(m_out, 0);
                PutU32(m_out, 0);
                if (exported) {
                    PutLongString(m_out, internal.GetName());
                    if (internal.exportMode == ExportMode::NameAndDeclaration)
                        PutLongString(m_out, CompileSession::MakeExportDecl(internal.declaration));
                    else
                        PutU32(m_out, 0);
                }
                continue;
            }
            // An external with no registered record is written as one with an empty name and no
            // import string.
            const TQuorRegProc* regProc = static_cast<const TQuorExternalProcedure&>(*procedure).regProc;
            static const TQuorRegProc empty;
            if (!regProc) regProc = &empty;
            // The name has a one-byte length in the image: a longer name would bind wrongly.
            if (regProc->name.size() > 255)
                return m_session.Fail(TQuorErrorCode::CustomError, "External name too long: " + regProc->name);
            const bool hasImport = !regProc->importString.empty();
            PutU8(m_out, hasImport ? uint8_t(ProcExternal | ProcHasImportString) : ProcExternal);
            // The name goes out with its one-byte length unless there is an import string and
            // writeName is false, as for DllExternalProc's library procedures; then only a zero
            // length byte is written.
            if (!hasImport || regProc->writeName) {
                PutU8(m_out, uint8_t(regProc->name.size()));
                m_out.append(regProc->name);
            } else {
                PutU8(m_out, 0);
            }
            if (hasImport) PutLongString(m_out, regProc->importString);
        }
        return true;
    }

    void WriteVars() {
        for (const auto& variable : m_session.globals) {
            PutU32(m_out, variable->type);
            const bool exported = !variable->exportName.empty();
            PutU8(m_out, exported ? VarExported : 0);
            if (exported) PutLongString(m_out, variable->exportName);
        }
    }

    // Appends each script procedure's code in procedures order and patches its entry; empty code
    // becomes a single OpRet byte. For an entry at 100 whose 57 bytes start at image offset 4000,
    // bytes 101-104 become 4000 and 105-108 become 57.
    void WriteProcs2() {
        static constexpr char ReturnOnly[] = {char(TOpcode::OpRet)};
        for (const auto& procedure : m_session.procedures) {
            if (procedure->GetKind() != ProcedureKind::Internal) continue;
            const auto& internal = static_cast<const TQuorInternalProcedure&>(*procedure);
            const std::string_view code =
                internal.code.empty() ? std::string_view(ReturnOnly, 1) : std::string_view(internal.code);
            PatchU32(m_out, internal.entryOffset + 1, uint32_t(m_out.size()));
            PatchU32(m_out, internal.entryOffset + 5, uint32_t(code.size()));
            m_out.append(code);
        }
    }

private:
    // Flattened: a field of record type contributes its own cells.
    void WriteRecordCells(const TQuorRecordType& record, int depth) {
        // Recursion stops at MaxNestingDepth: a record field deeper than that is written as its
        // own type number, one cell, instead of being expanded.
        for (const TQuorRecordFieldTypeDef& field : record.fields) {
            const auto* inner = TypeAs<TQuorRecordType>(m_session.UsedTypeAt(int32_t(field.type)));
            if (inner && depth < MaxNestingDepth)
                WriteRecordCells(*inner, depth + 1);
            else
                PutU32(m_out, field.type);
        }
    }

    CompileSession& m_session;
    std::string& m_out;
};

} // namespace

// The header is seven 32-bit words: magic, build, type, procedure and global counts, main
// procedure index and a zero. Debug data is made first, so it exists even when the image fails.
void CompileSession::MakeOutput() {
    CreateDebugData();
    std::string image;
    // The procedures' code is most of an image: room for it and a little per entry is made at
    // once, so the image is not copied as it grows.
    size_t codeBytes = 0;
    for (const auto& procedure : procedures)
        if (procedure->GetKind() == ProcedureKind::Internal)
            codeBytes += static_cast<const TQuorInternalProcedure&>(*procedure).code.size();
    // 32 bytes per entry plus 64 is only an estimate; a longer export name or import string lets
    // the string grow as usual.
    image.reserve(codeBytes + 32 * (procedures.size() + usedTypes.size() + globals.size()) + 64);
    PutU32(image, ImageMagic);
    PutU32(image, ImageBuild);
    PutU32(image, uint32_t(usedTypes.size()));
    PutU32(image, uint32_t(procedures.size()));
    PutU32(image, uint32_t(globals.size()));
    PutU32(image, uint32_t(FindMainProc()));
    PutU32(image, 0);
    TImageWriter writer(*this, image);
    writer.WriteTypes();
    // When an external name is too long, Fail has already reported it and compiler.m_output is
    // left as it was.
    if (!writer.WriteProcs()) return;
    writer.WriteVars();
    writer.WriteProcs2();
    compiler.m_output = std::move(image);
}

} // namespace kelvory::compiler::detail
