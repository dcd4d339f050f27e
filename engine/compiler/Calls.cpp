// Calls.cpp — argument lists of calls and the code of a call: arguments pushed from the last to
// the first, the result pointer on top, the call, and the clean-up in reverse order.
#include "compiler/Emitter_p.h"

#include "common/EngineText.h"

namespace kelvory::compiler::detail {

namespace {
// First character of a parameter word that marks a value parameter. ReadArgument reads a word
// starting with any character other than this or BufferMode by reference, and reads an empty word
// as a value.
constexpr char ValueMode = '@';
constexpr char BufferMode = '#'; // a host method's text buffer (TQuorCompileTimeClass::MarkBufferParameter)
} // namespace

// Returns true when a var argument of type [actualType] may not bind to a parameter declared as
// [declaredType]. Only an identical type number fits, so 5 against 5 gives false and 5 against 7
// gives true.
bool TCodeEmitter::IsVarInCompatible(int32_t declaredType, int32_t actualType) {
    // Used type numbers already stand for the type behind a link.
    return declaredType != actualType;
}

// Reads one argument at the parser and appends it to [arguments] with [declaredType]. A value or
// buffer argument is read as an expression, while a by-reference argument must be a bare variable
// that passes the type checks. [isProcedural] turns off the array rules for calls through a
// procedural variable. Returns false once a read or check fails.
bool TCodeEmitter::ReadArgument(TArgumentList& arguments, std::string_view parameterWord, int32_t declaredType,
                                bool isProcedural) {
    TQoPascalParser& parser = m_session.parser;
    const bool isBuffer = !parameterWord.empty() && parameterWord[0] == BufferMode;
    const bool byReference = !parameterWord.empty() && parameterWord[0] != ValueMode && !isBuffer;
    // Taken before anything is read, so a VariableExpected error points at the start of the
    // argument.
    const uint32_t position = parser.GetTokenPos();
    if (!byReference) {
        // A null node ends the argument read with false.
        TNode value = calc(TokenId::CloseRound);
        if (!value) return false;
        const uint32_t valuePosition = value->position;
        // A buffer passes a variable of its own type by reference, so the host fills the
        // variable; any other argument is passed by value and what the host writes is dropped.
        // A PChar buffer takes a String variable as well: the host fills the string's bytes.
        const auto fitsBuffer = [&](int32_t actualType) {
            if (actualType == declaredType) return true;
            const TQuorType* declared = UsedType(declaredType);
            const TQuorType* actual = UsedType(actualType);
            return declared && actual && declared->GetBaseType() == TBaseType::PChar &&
                   actual->GetBaseType() == TBaseType::String;
        };
        // Only a bare variable with no modifiers and a fitting type becomes a reference. An
        // expression, or a variable carrying modifiers, stays a value even for a buffer parameter.
        if (isBuffer && value->kind == NodeKind::Variable && value->modifiers == 0 && fitsBuffer(GetTypeNo(*value)))
            value->kind = NodeKind::VariableRef;
        arguments.push_back({std::move(value), nullptr, declaredType, valuePosition});
        return true;
    }
    // A by-reference argument must start with an identifier, since only a named variable can be
    // passed by reference.
    if (parser.GetTokenId() != TokenId::Identifier) return m_session.Fail(TQuorErrorCode::IdentifierExpected);
    TNode value = GetIdentifier(IdentMode::Variable);
    if (!value) return false;
    // Only a variable has a cell to pass: a property, a call or a string character has none.
    if (value->kind != NodeKind::Variable) return m_session.FailAt(position, TQuorErrorCode::VariableExpected);
    // A declared type of -1 is an untyped var parameter, so any variable is accepted without a
    // type check.
    if (declaredType != -1) {
        const int32_t actualType = GetTypeNo(*value);
        const auto* declaredArray = TypeAs<TQuorArrayType>(UsedType(declaredType));
        const auto* actualArray = TypeAs<TQuorArrayType>(UsedType(actualType));
        bool fits;
        // For a direct call, a declared array with element type -1 accepts any array, and two
        // arrays fit when their element types match. Every other pairing, including each one in a
        // procedural call, needs the same type number.
        if (!isProcedural && declaredArray && declaredArray->elementType == -1)
            fits = actualArray != nullptr;
        else if (!isProcedural && declaredArray && actualArray)
            fits = declaredArray->elementType == actualArray->elementType;
        else
            fits = !IsVarInCompatible(declaredType, actualType);
        if (!fits) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    }
    // Marking the node as a reference makes ProcessFunction pass a pointer to the variable's cell
    // instead of a copy.
    value->kind = NodeKind::VariableRef;
    arguments.push_back({std::move(value), nullptr, declaredType, position});
    return true;
}

namespace {

// Reads "(" arguments ")" for the parameters of [declaration] (result word first) into [node].
template<typename ReadOne>
bool ReadArgumentList(TQoPascalParser& parser, CompileSession& session, std::string_view declaration, ReadOne readOne) {
    // The first word of a declaration is the result type. It is skipped here, and the rest holds
    // the parameters.
    std::string_view rest = declaration;
    TakeWord(rest);
    // With no parameters, an empty "()" is still accepted and consumed. Any token inside the
    // brackets fails with CloseRoundExpected.
    if (rest.empty()) {
        if (parser.GetTokenId() == TokenId::OpenRound) {
            parser.Next();
            if (parser.GetTokenId() != TokenId::CloseRound) return session.Fail(TQuorErrorCode::CloseRoundExpected);
            parser.Next();
        }
        return true;
    }
    if (parser.GetTokenId() != TokenId::OpenRound) return session.Fail(TQuorErrorCode::OpenRoundExpected);
    parser.Next();
    // Each parameter takes two words: the parameter word, then its type number, which becomes -1
    // when it is missing or not a number. For example, "@ 5" followed by a word with another first
    // character and "7" reads a value argument of type 5, a comma, and then a by-reference
    // argument of type 7 closed by ")".
    while (!rest.empty()) {
        const std::string_view parameter = TakeWord(rest);
        const int32_t typeNo = StrToIntDef(TakeWord(rest), -1);
        if (!readOne(parameter, typeNo)) return false;
        if (!rest.empty()) {
            if (parser.GetTokenId() != TokenId::Comma) return session.Fail(TQuorErrorCode::CommaExpected);
        } else if (parser.GetTokenId() != TokenId::CloseRound) {
            return session.Fail(TQuorErrorCode::CloseRoundExpected);
        }
        // Consumes the comma or the closing bracket that was just checked.
        parser.Next();
    }
    return true;
}

} // namespace

// Builds a Call node for [procedureNumber]. A [self] object becomes argument 0, declared with its
// own type, and the remaining arguments are read against the procedure's declaration. Returns null
// on failure.
TNode TCodeEmitter::ReadParameters(int32_t procedureNumber, TNode self) {
    auto node = std::make_unique<TValueNode>(NodeKind::Call);
    node->position = m_session.parser.GetTokenPos();
    node->procedure = procedureNumber;
    if (self) {
        const int32_t selfType = GetTypeNo(*self);
        const uint32_t selfPosition = self->position;
        node->arguments.push_back({std::move(self), nullptr, selfType, selfPosition});
    }
    const std::string* declaration = DeclarationOf(procedureNumber);
    if (!declaration) {
        // A procedure number with no declaration is reported as an internal error, and no node is
        // returned.
        m_session.Fail(TQuorErrorCode::InternalError, "00022");
        return nullptr;
    }
    const std::string copy = *declaration; // reading arguments may add procedures
    if (!ReadArgumentList(m_session.parser, m_session, copy, [&](std::string_view parameter, int32_t typeNo) {
            return ReadArgument(node->arguments, parameter, typeNo, false);
        }))
        return nullptr;
    return node;
}

// Builds a VarCall node for a call through [variable], which must have a procedural type. The
// variable is kept as the node's inner value, and the arguments are read against the procedural
// type's declaration with the array rules off.
TNode TCodeEmitter::ReadVarParameters(TNode variable) {
    const auto* procedural = TypeAs<TQuorProceduralType>(UsedType(GetTypeNo(*variable)));
    if (!procedural) {
        m_session.Fail(TQuorErrorCode::TypeMismatch);
        return nullptr;
    }
    auto node = std::make_unique<TValueNode>(NodeKind::VarCall);
    node->position = variable->position;
    node->inner = std::move(variable);
    // Copied by value before any arguments are read, as ReadParameters does with its declaration.
    const std::string declaration = procedural->declaration;
    if (!ReadArgumentList(m_session.parser, m_session, declaration, [&](std::string_view parameter, int32_t typeNo) {
            return ReadArgument(node->arguments, parameter, typeNo, true);
        }))
        return nullptr;
    return node;
}

namespace {

// True for a node without selectors whose kind is Variable or one of the three temporary kinds.
// ProcessVarFunction pushes only such a cell directly as the result receiver.
bool IsPlainVariable(const TValueNode& node) {
    return node.selectors.empty() && (node.kind == NodeKind::Variable || node.kind == NodeKind::Temporary ||
                                      node.kind == NodeKind::OwnedTemp || node.kind == NodeKind::PreparedTemp);
}

} // namespace

// A null [converted] means no temporary result exists, so nothing is left to do. Otherwise the
// temporary is assigned to [destination] when there is one. It is moved back after
// WriteCalculation so that it is always released, even when it had no destination.
bool TCodeEmitter::StoreConvertedResult(TNode& converted, TValueNode* destination) {
    if (!converted) return true;
    if (destination) {
        // The result reaches the destination through the assignment rules; NOT and minus of the
        // call are applied once, by whoever asked for the call, not here.
        TNode source = std::move(converted);
        if (!WriteCalculation(*destination, source)) return false;
        converted = std::move(source);
    }
    return DisposeStackReg(std::move(converted));
}

// Emits a direct call. The result goes into the destination when the override modifier is set or
// the types match. Otherwise it goes into a stack temporary of the result type, which is also used
// when there is no destination. A "-1" result word marks a procedure, and a destination for it
// fails with NoResult.
bool TCodeEmitter::ProcessFunction(uint8_t modifiers, int32_t procedureNumber, TArgumentList& arguments,
                                   TValueNode* destination) {
    const std::string* declaration = DeclarationOf(procedureNumber);
    if (!declaration) return m_session.Fail(TQuorErrorCode::InternalError, "00023");
    const std::string_view resultWord = FirstWord(*declaration);
    // Becomes -1 for both the "-1" word and a word that is not a number.
    const int32_t resultType = StrToIntDef(resultWord, -1);
    const bool overrides = (modifiers & modOverrideType) != 0;
    TNode converted; // receives a result of another type than the destination's
    TValueNode* receiver = nullptr;
    if (overrides) {
        if (!destination) return m_session.Fail(TQuorErrorCode::NoResult);
        receiver = destination;
    } else if (resultWord == "-1") {
        if (destination) return m_session.Fail(TQuorErrorCode::NoResult);
    } else if (destination && GetTypeNo(*destination) == resultType) {
        receiver = destination;
    } else {
        converted = AllocStackReg(resultType);
        receiver = converted.get();
    }
    auto writeSetPointer = [&](const TValueNode& pointer, const TValueNode& target) {
        WriteCommand(TOpcode::OpSetPointer);
        if (!WriteOutRec(pointer, false) || !WriteOutRec(target, false))
            return m_session.Fail(TQuorErrorCode::InternalError, "00024");
        return true;
    };
    // Each argument gets a stack temporary. A reference gets a pointer set to its variable's cell,
    // and a value gets a copy computed into a temporary of its declared type.
    for (size_t i = arguments.size(); i-- > 0;) {
        TArgument& argument = arguments[i];
        if (!argument.value) return m_session.Fail(TQuorErrorCode::InternalError, "00025");
        if (argument.value->kind == NodeKind::VariableRef) {
            TNode pointer = AllocStackReg(m_session.GetType(TBaseType::Pointer));
            // PreWriteOutRec and AfterWriteOutRec bracket the writing of the variable operand. The
            // argument is finished only after the OpSetPointer that uses it.
            if (!PreWriteOutRec(argument.value, -1)) return false;
            if (!writeSetPointer(*pointer, *argument.value)) return false;
            if (!AfterWriteOutRec(argument.value)) return false;
            argument.temporary = std::move(pointer);
        } else {
            int32_t typeNo = argument.declaredType;
            if (typeNo < 0) typeNo = GetTypeNo(*argument.value); // an untyped value keeps its own type
            // When neither the parameter nor the value has a type, there is no size for the
            // temporary, so it fails with TypeMismatch at the argument.
            if (typeNo < 0) return m_session.FailAt(argument.value->position, TQuorErrorCode::TypeMismatch);
            TNode temporary = AllocStackReg(typeNo);
            if (!WriteCalculation(*temporary, argument.value)) return false;
            argument.temporary = std::move(temporary);
        }
    }
    TNode resultPointer;
    // The result pointer is allocated after all argument temporaries. PrepareDestination and
    // ReleaseDestination bracket the receiver's operand in the same way as an argument.
    if (receiver) {
        resultPointer = AllocStackReg(m_session.GetType(TBaseType::Pointer));
        if (!PrepareDestination(*receiver)) return false;
        if (!writeSetPointer(*resultPointer, *receiver)) return false;
        if (!ReleaseDestination(*receiver)) return false;
    }
    WriteCommand(TOpcode::OpCall);
    WriteLong(uint32_t(procedureNumber));
    // The result pointer is disposed before the arguments because it was allocated after them.
    if (resultPointer && !DisposeStackReg(std::move(resultPointer))) return false;
    for (TArgument& argument : arguments)
        if (argument.temporary && !DisposeStackReg(std::move(argument.temporary))) return false;
    return StoreConvertedResult(converted, destination);
}

// Emits a call through a procedural variable. The variable's operand is prepared before any
// argument and finished only after the call and every dispose. A selector-free reference is pushed
// with OpPushVar instead of going through a pointer.
bool TCodeEmitter::ProcessVarFunction(uint8_t modifiers, TNode& variable, TArgumentList& arguments,
                                      TValueNode* destination) {
    (void)modifiers; // applied by the caller, like those of any call
    const auto* procedural = TypeAs<TQuorProceduralType>(UsedType(GetTypeNo(*variable)));
    if (!procedural) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    const std::string_view resultWord = FirstWord(procedural->declaration);
    const int32_t resultType = StrToIntDef(resultWord, -1);
    // Has the same meaning as the "-1" result word in ProcessFunction.
    const bool hasResult = resultWord != "-1";
    if (!hasResult && destination) return m_session.Fail(TQuorErrorCode::NoResult);
    TNode converted;
    TValueNode* receiver = nullptr;
    if (hasResult) {
        // The receiver's own cell is pushed: a destination reached through selectors, or of
        // another type, receives the result through a plain temporary.
        if (destination && GetTypeNo(*destination) == resultType && IsPlainVariable(*destination)) {
            receiver = destination;
        } else {
            converted = AllocStackReg(resultType);
            receiver = converted.get();
        }
    }
    if (!PreWriteOutRec(variable, -1)) return false;
    for (size_t i = arguments.size(); i-- > 0;) {
        TArgument& argument = arguments[i];
        if (!argument.value) return m_session.Fail(TQuorErrorCode::InternalError, "00026");
        if (argument.value->kind == NodeKind::VariableRef && argument.value->selectors.empty()) {
            int32_t typeNo = argument.declaredType;
            if (typeNo < 0) typeNo = GetTypeNo(*argument.value);
            // The entry is allocated with the argument's own type, falling back to the value's
            // type when the parameter is untyped. It is paired with the OpPushVar that follows.
            TNode entry = AllocStackReg2(typeNo);
            WriteCommand(TOpcode::OpPushVar);
            if (!WriteOutRec(*argument.value, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00027");
            argument.temporary = std::move(entry);
        } else if (argument.value->kind == NodeKind::VariableRef) {
            // A selected cell is passed as a pointer to it, prepared in stack order.
            TNode pointer = AllocStackReg(m_session.GetType(TBaseType::Pointer));
            if (!PreWriteOutRec(argument.value, -1)) return false;
            WriteCommand(TOpcode::OpSetPointer);
            if (!WriteOutRec(*pointer, false) || !WriteOutRec(*argument.value, false))
                return m_session.Fail(TQuorErrorCode::InternalError, "00028");
            if (!AfterWriteOutRec(argument.value)) return false;
            argument.temporary = std::move(pointer);
        } else {
            int32_t typeNo = argument.declaredType;
            if (typeNo < 0) typeNo = GetTypeNo(*argument.value);
            if (typeNo < 0) return m_session.FailAt(argument.value->position, TQuorErrorCode::TypeMismatch);
            TNode temporary = AllocStackReg(typeNo);
            if (!WriteCalculation(*temporary, argument.value)) return false;
            argument.temporary = std::move(temporary);
        }
    }
    // The receiver is pushed last, after all arguments, and has no stack temporary of its own.
    if (receiver) {
        WriteCommand(TOpcode::OpPushVar);
        if (!WriteOutRec(*receiver, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00015");
    }
    WriteCommand(TOpcode::OpCallVar);
    if (!WriteOutRec(*variable, true)) return m_session.Fail(TQuorErrorCode::InternalError, "00029");
    // This OpPop is emitted only when a receiver was pushed, pairing with that OpPushVar.
    if (receiver) WriteCommand(TOpcode::OpPop);
    for (TArgument& argument : arguments)
        if (argument.temporary && !DisposeStackReg(std::move(argument.temporary))) return false;
    // The variable is finished only after every argument temporary is disposed.
    if (!AfterWriteOutRec(variable)) return false;
    return StoreConvertedResult(converted, destination);
}

} // namespace kelvory::compiler::detail
