// Statements.cpp — the statement loop of procedure and program bodies.
// FIXME: only empty statements are compiled so far; every other statement is refused with an
// error, so no script is ever reported as compiled while part of it was not.
#include "compiler/ByteWriter_p.h"
#include "compiler/CompileSession_p.h"

namespace kelvory::compiler::detail {

void CompileSession::WriteLong(TQuorInternalProcedure& procedure, uint32_t value) { PutU32(procedure.code, value); }

bool CompileSession::Debug_WriteLineEx(int32_t procedureNumber, const TQuorInternalProcedure& procedure,
                                       uint32_t position) {
    bool write = true;
    if (compiler.OnWriteLine && !Guard([&] { write = compiler.OnWriteLine(compiler, position); })) return false;
    if (write) Debug_SavePosition(procedureNumber, procedure, position);
    return true;
}

bool CompileSession::UseVariable(TVarUseKind kind, uint32_t index, uint32_t position, int32_t procedureNumber) {
    if (!compiler.OnUseVariable) return true;
    static const std::string noName;
    return Guard([&] { compiler.OnUseVariable(compiler, kind, index, noName, position, procedureNumber); });
}

// Modes 0 (the main program body, ends with STOP ".") and 1 (a procedure body, ends with STOP ";").
bool CompileSession::ProcessSub(int mode, int32_t procedureNumber, TQuorInternalProcedure& procedure) {
    parser.Next();   // START
    for (;;) {
        switch (parser.GetTokenId()) {
        case TokenId::Semicolon:
            parser.Next();
            continue;
        case TokenId::Stop:
            break;
        case TokenId::EndOfText:
            return Fail(TQuorErrorCode::UnexpectedEndOfFile);
        default:
            return Fail(TQuorErrorCode::CustomError, "Statements are not supported yet");
        }
        break;
    }
    if (!Debug_WriteLineEx(procedureNumber, procedure, parser.GetTokenPos())) return false;
    WriteCommand(procedure, TOpcode::OpRet);
    parser.Next();   // STOP
    if (mode == 0) {
        // Whatever follows the final "." is not read.
        if (parser.GetTokenId() != TokenId::Period) return Fail(TQuorErrorCode::PeriodExpected);
        return true;
    }
    if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
    parser.Next();
    return true;
}

} // namespace kelvory::compiler::detail
