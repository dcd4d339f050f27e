// Emitter_p.h — code emission for the script procedure being compiled.
// A TCodeEmitter appends instructions to one procedure's code and keeps that procedure's locals
// list equal, entry for entry, to the cells the running procedure has pushed: every temporary is
// allocated with AllocStackReg (one OpPushType) and disposed with DisposeStackReg (one OpPop), in
// strict last-in-first-out order. Every operand goes through PreWriteOutRec (which may emit code
// and replace the node by a temporary), WriteOutRec, and AfterWriteOutRec in reverse order.
#pragma once

#include "compiler/CompileSession_p.h"
#include "compiler/ValueNode_p.h"

#include <string>

namespace kelvory::compiler::detail {

class TCodeEmitter {
public:
    TCodeEmitter(CompileSession& session, TQuorInternalProcedure& procedure, int32_t procedureNumber)
        : m_session(session), m_procedure(procedure), m_procedureNumber(procedureNumber) {}

    CompileSession& Session() const { return m_session; }
    TQuorInternalProcedure& Procedure() const { return m_procedure; }
    int32_t ProcedureNumber() const { return m_procedureNumber; }
    uint32_t Here() const { return uint32_t(m_procedure.code.size()); }

    // ---- bytes ----
    void WriteCommand(TOpcode opcode) { WriteByte(uint8_t(opcode)); }
    void WriteByte(uint8_t value) { m_procedure.code.push_back(char(value)); }
    void WriteData(const void* bytes, size_t count);
    void WriteLong(uint32_t value);
    // The u32 type number of a constant, then its value bytes by base type.
    void WriteVariant(const TQuorValue& value);
    // Writes a jump offset placeholder and returns its position, for PatchJump.
    uint32_t WriteJumpPlaceholder();
    // Makes the jump whose offset field is at [offsetPosition] (and whose instruction ends
    // [trailing] bytes after that field) land on [target].
    void PatchJump(uint32_t offsetPosition, uint32_t target, uint32_t trailing = 0);

    // ---- temporaries ----
    TNode AllocStackReg(int32_t typeNo);
    TNode AllocStackReg2(int32_t typeNo);
    // False after reporting internal error 15 when [node] is not the most recent temporary.
    bool DisposeStackReg(TNode node);

    // ---- types of nodes ----
    int32_t GetTypeNo(const TValueNode& node) const;
    int32_t GetRecordTypeNo(const TValueNode& node) const;
    int32_t GetParamType(int64_t k) const;

    // ---- operands ----
    bool PreWriteOutRec(TNode& node, int32_t wantedType);
    bool WriteOutRec(const TValueNode& node, bool allowConstant);
    bool AfterWriteOutRec(TNode& node);

    // ---- position records ----
    bool Debug_WriteLineEx(uint32_t position) { return m_session.Debug_WriteLineEx(m_procedureNumber, m_procedure, position); }
    bool Debug_WriteLine() { return Debug_WriteLineEx(m_session.parser.GetTokenPos()); }

    // ---- the code generation that the operand preparation builds on ----
    // Compiles the assignment of [source] (applying its own NOT and minus) into [destination].
    bool WriteCalculation(TValueNode& destination, TNode& source);
    // Stores NIL into [destination].
    bool MakeNil(TValueNode& destination);

    static bool SameReg(const TValueNode& a, const TValueNode& b);
    static bool DiffRec(const TSelector& a, const TSelector& b);

private:
    bool PrepareSelectorChain(TValueNode& node);

    CompileSession& m_session;
    TQuorInternalProcedure& m_procedure;
    int32_t m_procedureNumber;
};

} // namespace kelvory::compiler::detail
