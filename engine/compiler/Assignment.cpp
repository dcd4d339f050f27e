// Assignment.cpp — assignment code generation that operand preparation builds on.
// FIXME: the assignment code generator is not built yet; until it is, every path that needs it
// fails the compile with a clear error rather than emitting partial code.
#include "compiler/Emitter_p.h"

namespace kelvory::compiler::detail {

bool TCodeEmitter::WriteCalculation(TValueNode&, TNode&) {
    return m_session.Fail(TQuorErrorCode::CustomError, "Expressions are not supported yet");
}

bool TCodeEmitter::MakeNil(TValueNode&) {
    return m_session.Fail(TQuorErrorCode::CustomError, "Expressions are not supported yet");
}

} // namespace kelvory::compiler::detail
