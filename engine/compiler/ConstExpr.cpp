// ConstExpr.cpp — constant expressions of CONST declarations and the folding of two operands.
#include "compiler/CompileSession_p.h"

namespace kelvory::compiler::detail {

std::unique_ptr<TQuorValue> CompileSession::ReadConstant(TokenId, int) {
    Fail(TQuorErrorCode::CustomError, "Constant expressions are not supported yet");
    return nullptr;
}

} // namespace kelvory::compiler::detail
