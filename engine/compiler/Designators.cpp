// Designators.cpp — an identifier with its indexes, fields, string characters, class members,
// casts, class functions and calls, resolved into one value node.
#include "compiler/Emitter_p.h"

#include "common/EngineText.h"

namespace kelvory::compiler::detail {

namespace {
// The result of a function sits in the first slot below the frame base, so parameters of a
// function start one slot further down, at FrameBaseVar - 2.
constexpr uint32_t ResultVar = FrameBaseVar - 1;
} // namespace

// Returns the declaration text of a procedure number, or null when the number is out of range or
// an external procedure has no registered entry. Internal procedures hold the text themselves;
// external ones reach it through their regProc.
const std::string* TCodeEmitter::DeclarationOf(int32_t procedureNumber) const {
    if (procedureNumber < 0 || size_t(procedureNumber) >= m_session.procedures.size()) return nullptr;
    const TQuorProcedure& procedure = *m_session.procedures[size_t(procedureNumber)];
    if (procedure.GetKind() == ProcedureKind::Internal)
        return &static_cast<const TQuorInternalProcedure&>(procedure).declaration;
    const TQuorRegProc* regProc = static_cast<const TQuorExternalProcedure&>(procedure).regProc;
    return regProc ? &regProc->declaration : nullptr;
}

// The first word of a declaration is the result type. A procedure without a declaration, or one
// whose first word is not a number, gives -1.
int32_t TCodeEmitter::ResultTypeOf(int32_t procedureNumber) const {
    const std::string* declaration = DeclarationOf(procedureNumber);
    return declaration ? StrToIntDef(FirstWord(*declaration), -1) : -1;
}

// Names are tried in a fixed order: RESULT, parameters, locals, globals, types, procedures,
// constants. A parameter therefore hides a local or global of the same name, and a local hides a
// global. In Variable mode a type or procedure name is refused, and constants are refused in every
// mode but Any. Once a variable, type cast or call is found, the loop at the end applies the
// indexes, fields, members and procedure-variable calls that follow it.
TNode TCodeEmitter::GetIdentifier(IdentMode mode) {
    TQoPascalParser& parser = m_session.parser;
    // NOTE: [name] is the parser's own token: every use of it comes before parser.Next().
    const std::string_view name = parser.GetTokenText();
    // The hash and position are taken now, while the name is still the current token.
    const uint32_t nameHash = parser.GetTokenHash();
    const uint32_t position = parser.GetTokenPos();
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) -> TNode {
        m_session.Fail(code, parameter);
        return nullptr;
    };
    auto variable = [](uint32_t number, uint32_t at) {
        auto node = std::make_unique<TValueNode>(NodeKind::Variable);
        node->variable = number;
        node->position = at;
        return node;
    };
    TNode node;
    // These record which variable the name resolved to, so that CheckClass can report property
    // uses against it. They stay -1 when the name is a type or a procedure.
    int useKind = -1;
    int64_t useIndex = -1;
    const TParameters& parameters = Parameters();
    const bool hasResult = parameters.hasResult;

    if (name == "RESULT") { // the lengths first: no compare call for most names
        // RESULT is only a name inside a function; elsewhere it is reported as an unknown
        // identifier.
        if (!hasResult) return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        parser.Next();
        node = variable(ResultVar, position);
        m_procedure.resultUsed = true;
        // The result counts as parameter use number 0.
        if (!m_session.UseVariable(TVarUseKind::Parameter, 0, position, m_procedureNumber)) return nullptr;
        useKind = int(TVarUseKind::Parameter);
        useIndex = 0;
    }
    if (!node) {
        // Parameters: slot -1, -2, ... below the frame base (one further down in a function).
        int64_t slot = hasResult ? -2 : -1;
        for (const TParameter& parameter : parameters.list) {
            // Parameters with an empty name never match, even when the hash does.
            if (parameter.nameHash == nameHash && !parameter.name.empty() && SameName(parameter.name, name)) {
                parser.Next();
                node = variable(uint32_t(int64_t(FrameBaseVar) + slot), parser.GetTokenPos());
                useKind = int(TVarUseKind::Parameter);
                // The use index is the distance below the result slot. In a function the first
                // parameter is 1 and the result is 0; in a procedure the first parameter is 0.
                useIndex = int64_t(ResultVar - node->variable);
                if (!m_session.UseVariable(TVarUseKind::Parameter, uint32_t(useIndex), position, m_procedureNumber))
                    return nullptr;
                break;
            }
            // Each parameter that does not match moves the slot one further down, so the slot
            // stays in step with the parameter's place in the list.
            --slot;
        }
    }
    if (!node) {
        for (size_t i = 0; i < m_procedure.locals.size(); ++i) {
            TQuorProcVar& local = m_procedure.locals[i];
            if (local.nameHash != nameHash || !SameName(local.name, name)) continue;
            parser.Next();
            // Locals are numbered from FirstLocalVar by their place in the locals list; Use()
            // marks the entry as used.
            node = variable(FirstLocalVar + uint32_t(i), position);
            local.Use();
            useKind = int(TVarUseKind::Local);
            useIndex = int64_t(i);
            if (!m_session.UseVariable(TVarUseKind::Local, uint32_t(i), position, m_procedureNumber)) return nullptr;
            break;
        }
    }
    if (!node) {
        // A global's index in the session's globals list is also its variable number.
        const int32_t global = m_session.FindGlobal(parser.GetToken());
        if (global >= 0) {
            parser.Next();
            node = variable(uint32_t(global), position);
            m_session.globals[size_t(global)]->used = true;
            useKind = int(TVarUseKind::Global);
            useIndex = global;
            if (!m_session.UseVariable(TVarUseKind::Global, uint32_t(global), position, m_procedureNumber))
                return nullptr;
        }
    }
    if (!node) {
        const int32_t typeNo = m_session.FindType(parser.GetToken());
        if (typeNo >= 0) {
            if (mode == IdentMode::Variable) return fail(TQuorErrorCode::VariableExpected);
            parser.Next();
            // CheckClassType reads the cast T(x) or the class function call T.F that must follow a
            // type name.
            node = CheckClassType(typeNo);
            if (!node) return nullptr;
        }
    }
    if (!node) {
        const int32_t procedure = m_session.LookupProcedure(parser.GetToken());
        if (procedure >= 0) {
            if (mode == IdentMode::Variable) return fail(TQuorErrorCode::VariableExpected);
            parser.Next();
            // A plain procedure call has no object, so null is passed as the object argument.
            node = ReadParameters(procedure, nullptr);
            if (!node) return nullptr;
            // The call node takes the position of the procedure name.
            node->position = position;
        }
    }
    if (!node) {
        // Constants come last. They return straight away, so no index, field or member can follow
        // a constant.
        const int32_t constant = m_session.FindConstant(parser.GetToken());
        if (constant < 0) return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        if (mode != IdentMode::Any) return fail(TQuorErrorCode::VariableExpected);
        TQuorValue value = m_session.constants[size_t(constant)]->value;
        // The constant's stored type number is mapped through AT2UT before the node is made.
        value.typeNo = uint32_t(m_session.AT2UT(int32_t(value.typeNo)));
        parser.Next();
        return MakeConstantNode(std::move(value), parser.GetTokenPos());
    }

    // Holds the dotted path of property names that CheckClass builds while it reports uses.
    std::string usePath;
    // Each round applies, in order, indexes and fields, class members, and a call through a
    // procedure variable. Only the first round passes the variable's use data to CheckClass, so
    // members reached through a call result are not recorded as uses of the variable.
    for (bool first = true;; first = false) {
        // Indexes, fields, members and calls through a procedure variable each begin with one
        // of these tokens; any other token leaves the node as it is.
        const TokenId next = parser.GetTokenId();
        // Only [, . and ^ can continue a designator; any other token ends it at once.
        if (next != TokenId::OpenBlock && next != TokenId::Period && next != TokenId::Dereference) break;
        const TValueNode* before = node.get();
        if (!CheckFurther(node)) return nullptr;
        if (!CheckClass(node, first ? useKind : -1, first ? useIndex : -1, usePath)) return nullptr;
        if (!CheckProcCall(node)) return nullptr;
        // Selectors added in place keep the same node object. The loop goes on only when a round
        // replaced the node, for example by a method or property call whose result may be indexed
        // further.
        if (node.get() == before) break;
    }
    return node;
}

// Appends Element, ElementExpr and Field selectors to a variable-like node for each [index] and
// .field that follows. Class-typed values and other node kinds are left for CheckClass. Indexing a
// plain string variable hands over to ReadStringCharacter, which replaces the node with a call. On
// failure the node is reset and the reported result is returned.
bool TCodeEmitter::CheckFurther(TNode& node) {
    if (node->kind != NodeKind::Variable && node->kind != NodeKind::VariableRef && node->kind != NodeKind::Temporary)
        return true;
    TQoPascalParser& parser = m_session.parser;
    int32_t typeNo = GetTypeNo(*node);
    if (BaseOf(typeNo) == TBaseType::Class) return true;
    // Field offsets are merged only into selectors this call added, never into selectors the node
    // already carried.
    const size_t firstNew = node->selectors.size();
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        node.reset();
        return m_session.Fail(code, parameter);
    };
    while (parser.GetTokenId() == TokenId::OpenBlock || parser.GetTokenId() == TokenId::Period) {
        TQuorType* type = UsedType(typeNo);
        if (parser.GetTokenId() == TokenId::OpenBlock) {
            // Only a plain Variable string is read as a character; a string reached through
            // selectors falls through to the array check.
            if (type && type->GetBaseType() == TBaseType::String && node->kind == NodeKind::Variable)
                return ReadStringCharacter(node);
            const auto* array = TypeAs<TQuorArrayType>(type);
            if (!array) return fail(TQuorErrorCode::SemicolonExpected);
            parser.Next();
            // The index is a full expression that ends at the closing bracket, and it must have an
            // integer type.
            TNode index = calc(TokenId::CloseBlock);
            if (!index) {
                node.reset();
                return false;
            }
            if (!IsIntType(BaseOf(GetTypeNo(*index)))) return fail(TQuorErrorCode::TypeMismatch);
            TSelector& selector = node->selectors.emplace_back();
            selector.type = uint32_t(array->elementType);
            // A constant index is stored as a fixed element number, so no index code is emitted
            // later. Any other index keeps its expression node.
            if (index->kind == NodeKind::Constant) {
                selector.kind = SelectorKind::Element;
                selector.index = uint32_t(index->constant->intValue);
            } else {
                selector.kind = SelectorKind::ElementExpr;
                selector.node = std::move(index);
            }
            // The element type becomes the type that the next [ or . works on.
            typeNo = array->elementType;
            if (parser.GetTokenId() != TokenId::CloseBlock) return fail(TQuorErrorCode::CloseBlockExpected);
            parser.Next();
            continue;
        }
        const auto* record = TypeAs<TQuorRecordType>(type);
        if (!record) return fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        const std::string& fieldName = parser.GetToken();
        const TQuorRecordFieldTypeDef* field = nullptr;
        // A token after the period that is not an identifier finds no field and is reported as
        // unknown.
        if (parser.GetTokenId() == TokenId::Identifier) {
            const uint32_t hash = MakeHash(fieldName);
            for (const TQuorRecordFieldTypeDef& candidate : record->fields)
                if (candidate.nameHash == hash && candidate.name == fieldName) {
                    field = &candidate;
                    break;
                }
        }
        if (!field) return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        // Records are stored flat: a field is addressed by its cell offset, and the offsets of
        // fields of nested records add up.
        if (!node->selectors.empty() && node->selectors.size() > firstNew &&
            node->selectors.back().kind == SelectorKind::Field) {
            // Example: r.a.b, with a at offset 2 in r and b at offset 1 in a's record, yields one
            // Field selector with index 3. An index between two fields starts a new selector
            // instead.
            node->selectors.back().index += field->offset;
            node->selectors.back().type = field->type;
        } else {
            TSelector& selector = node->selectors.emplace_back();
            selector.kind = SelectorKind::Field;
            selector.index = field->offset;
            selector.type = field->type;
        }
        // The field's type drives the next round, so r.a[1] indexes the array held in field a.
        typeNo = int32_t(field->type);
        parser.Next();
    }
    // A record nested inside a record has no cell of its own: only its fields can be used.
    if (node->selectors.size() > firstNew && node->selectors.back().kind == SelectorKind::Field &&
        TypeAs<TQuorRecordType>(UsedType(int32_t(node->selectors.back().type))))
        return fail(TQuorErrorCode::TypeMismatch);
    return true;
}

// Turns s[i] into a call to STRGET(s, i) or, when := follows, to STRSET(value, i, s), with the
// value already read. The string node becomes a by-reference argument. Both routines are looked up
// by name, and a missing one is reported under its name.
bool TCodeEmitter::ReadStringCharacter(TNode& node) {
    TQoPascalParser& parser = m_session.parser;
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        node.reset();
        return m_session.Fail(code, parameter);
    };
    node->kind = NodeKind::VariableRef; // the string is passed by reference
    parser.Next();
    TNode index = calc(TokenId::CloseBlock);
    if (!index) {
        node.reset();
        return false;
    }
    if (!IsIntType(BaseOf(GetTypeNo(*index)))) return fail(TQuorErrorCode::TypeMismatch);
    if (parser.GetTokenId() != TokenId::CloseBlock) return fail(TQuorErrorCode::CloseBlockExpected);
    parser.Next();
    // The positions and types are taken before the nodes are moved into the argument list, which
    // leaves them empty.
    const uint32_t indexPosition = index->position;
    const int32_t indexType = GetTypeNo(*index);
    const int32_t stringType = GetTypeNo(*node);
    auto call = std::make_unique<TValueNode>(NodeKind::Call);
    if (parser.GetTokenId() == TokenId::Assignment) {
        call->position = parser.GetTokenPos();
        const int32_t strSet = m_session.LookupProcedure("STRSET");
        if (strSet < 0) return fail(TQuorErrorCode::UnknownIdentifier, "StrSet");
        parser.Next();
        // The assigned value is read here, up to the semicolon, so the caller receives a call that
        // already holds the whole assignment.
        TNode value = calc(TokenId::Semicolon);
        if (!value) {
            node.reset();
            return false;
        }
        // Only a value with a Char base type can be stored into a string character.
        if (BaseOf(GetTypeNo(*value)) != TBaseType::Char) return fail(TQuorErrorCode::TypeMismatch);
        call->procedure = strSet;
        const int32_t valueType = GetTypeNo(*value);
        const uint32_t valuePosition = value->position;
        // StrSet takes its arguments as value, index and string, while StrGet takes string and
        // index.
        call->arguments.push_back({std::move(value), nullptr, valueType, valuePosition});
        call->arguments.push_back({std::move(index), nullptr, indexType, indexPosition});
        call->arguments.push_back({std::move(node), nullptr, stringType, indexPosition});
    } else {
        call->position = indexPosition;
        const int32_t strGet = m_session.LookupProcedure("STRGET");
        if (strGet < 0) return fail(TQuorErrorCode::UnknownIdentifier, "StrGet");
        call->procedure = strGet;
        call->arguments.push_back({std::move(node), nullptr, stringType, indexPosition});
        call->arguments.push_back({std::move(index), nullptr, indexType, indexPosition});
    }
    node = std::move(call);
    return true;
}

// Resolves .member after a class-typed node. Methods are searched first; a method becomes a call
// with the object as its first argument. A property becomes a getter call, or a setter call when
// := follows; a setter ends the chain because the assignment is consumed. A node that is not
// class-typed is returned unchanged, and the period is left for the caller.
bool TCodeEmitter::CheckClass(TNode& node, int useKind, int64_t useIndex, std::string& usePath) {
    TQoPascalParser& parser = m_session.parser;
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        node.reset();
        return m_session.Fail(code, parameter);
    };
    while (node && parser.GetTokenId() == TokenId::Period) {
        const auto* classType = TypeAs<TQuorClassType>(UsedType(GetTypeNo(*node)));
        if (!classType) return true;
        parser.Next();
        if (parser.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected);
        const std::string name = parser.GetToken();
        const std::string original = parser.GetOriginalToken();
        TQuorExternalClass* klass = classType->classInterface.get();
        int32_t member = -1;
        int32_t procedure = -1;
        if (klass && klass->Func_Find(name, member)) {
            // A method must have a call procedure with a known declaration; otherwise the member
            // counts as unknown.
            if (!klass->Func_Call(member, procedure) || !DeclarationOf(procedure))
                return fail(TQuorErrorCode::UnknownIdentifier, original);
            parser.Next();
            const uint32_t position = node->position;
            node = ReadParameters(procedure, std::move(node));
            if (!node) return false;
            node->position = position;
            useIndex = -1; // what a method does with the object is not a use of its properties
            continue;
        }
        if (!klass || !klass->Property_Find(name, member)) return fail(TQuorErrorCode::UnknownIdentifier, original);
        // Each property use is reported with its dotted path, for example "FONT.SIZE" after
        // .Font.Size. The path is reported against the variable GetIdentifier found.
        if (useIndex != -1) {
            usePath = usePath.empty() ? name : usePath + "." + name;
            if (!m_session.UseVariable(TVarUseKind(useKind), uint32_t(useIndex), parser.GetTokenPos(),
                                       m_procedureNumber, usePath))
                return false;
        }
        std::string header;
        // The header's first word is the property's value type. Further words, when present, are
        // the types of its index parameters.
        if (!klass->Property_GetHeader(member, header)) return fail(TQuorErrorCode::UnknownIdentifier, original);
        auto call = std::make_unique<TValueNode>(NodeKind::Call);
        call->position = parser.GetTokenPos();
        const int32_t objectType = GetTypeNo(*node);
        const uint32_t objectPosition = node->position;
        // The object becomes the first argument of the property call; index arguments and any
        // assigned value follow it.
        call->arguments.push_back({std::move(node), nullptr, objectType, objectPosition});
        node = std::move(call);
        parser.Next();
        // A header with a blank has index parameters, which must come next in brackets.
        if (header.find(' ') != std::string::npos && !ReadPropertyParameters(node->arguments, header)) {
            node.reset();
            return false;
        }
        if (parser.GetTokenId() == TokenId::Assignment) {
            parser.Next();
            TNode value = calc(TokenId::Semicolon);
            if (!value) {
                node.reset();
                return false;
            }
            const uint32_t valuePosition = value->position;
            // The assigned value is given the property's value type from the header's first word.
            const int32_t valueType = m_session.AT2UT(StrToIntDef(GetFirstWord(header), -1));
            node->arguments.push_back({std::move(value), nullptr, valueType, valuePosition});
            if (!klass->Property_Set(member, procedure) || !DeclarationOf(procedure))
                return fail(TQuorErrorCode::ReadOnlyProperty);
            node->procedure = procedure;
            return true;
        }
        if (!klass->Property_Get(member, procedure) || !DeclarationOf(procedure))
            return fail(TQuorErrorCode::WriteOnlyProperty);
        node->procedure = procedure;
    }
    return true;
}

// Reads the bracketed index arguments of a property, one per header word after the first. Example:
// a header of three words gives two arguments, typed by the second and third words through AT2UT.
// A comma must separate them, and a closing bracket must end them.
bool TCodeEmitter::ReadPropertyParameters(TArgumentList& arguments, const std::string& header) {
    TQoPascalParser& parser = m_session.parser;
    if (parser.GetTokenId() != TokenId::OpenBlock) return m_session.Fail(TQuorErrorCode::OpenBlockExpected);
    parser.Next();
    std::string rest = header;
    // The first header word, the value type, is dropped; what remains lists only the index types.
    GRFW(rest);
    while (!rest.empty()) {
        const int32_t indexType = m_session.AT2UT(StrToIntDef(GRFW(rest), -1));
        const uint32_t position = parser.GetTokenPos();
        TNode value = calc(TokenId::CloseBlock);
        if (!value) return false;
        arguments.push_back({std::move(value), nullptr, indexType, position});
        if (!rest.empty()) {
            if (parser.GetTokenId() != TokenId::Comma) return m_session.Fail(TQuorErrorCode::CommaExpected);
            parser.Next();
        }
    }
    if (parser.GetTokenId() != TokenId::CloseBlock) return m_session.Fail(TQuorErrorCode::CloseBlockExpected);
    parser.Next();
    return true;
}

// Runs after a type name has been consumed. T(x) between two different class types becomes a call
// to the source class's cast routine; it gets x and the target type number as a U32 constant, and
// the result takes the target type. Any other compatible T(x) becomes a Cast node. T.F calls a
// class function with the type number as its first argument. Any other token is an error.
TNode TCodeEmitter::CheckClassType(int32_t typeNo) {
    TQoPascalParser& parser = m_session.parser;
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) -> TNode {
        m_session.Fail(code, parameter);
        return nullptr;
    };
    const int32_t target = m_session.AT2UT(typeNo);
    const uint32_t position = parser.GetTokenPos();
    if (parser.GetTokenId() == TokenId::OpenRound) {
        parser.Next();
        TNode argument = calc(TokenId::CloseRound);
        if (!argument) return nullptr;
        if (parser.GetTokenId() != TokenId::CloseRound) return fail(TQuorErrorCode::CloseRoundExpected);
        const int32_t sourceType = GetTypeNo(*argument);
        const auto* targetClass = TypeAs<TQuorClassType>(UsedType(target));
        const auto* sourceClass = TypeAs<TQuorClassType>(UsedType(sourceType));
        // A class cast to the same class, or a cast that involves a non-class type, falls through
        // to the plain compatibility check below.
        if (targetClass && sourceClass && target != sourceType) {
            int32_t procedure = -1;
            if (!sourceClass->classInterface ||
                !sourceClass->classInterface->CastToType(sourceType, target, procedure) || !DeclarationOf(procedure))
                return fail(TQuorErrorCode::TypeMismatch);
            parser.Next();
            auto call = std::make_unique<TValueNode>(NodeKind::Call);
            call->procedure = procedure;
            call->position = position;
            // The override modifier makes the call's result take the target class type instead of
            // the cast routine's declared result type.
            call->modifiers = modOverrideType;
            call->overrideType = target;
            const uint32_t argumentPosition = argument->position;
            call->arguments.push_back({std::move(argument), nullptr, sourceType, argumentPosition});
            TQuorValue typeValue(uint32_t(m_session.GetType(TBaseType::U32)), TBaseType::U32);
            typeValue.SetInt(target);
            call->arguments.push_back({MakeConstantNode(std::move(typeValue), position), nullptr,
                                       m_session.GetType(TBaseType::U32), position});
            return call;
        }
        if (!checkCompatType2(target, sourceType)) return fail(TQuorErrorCode::TypeMismatch);
        parser.Next();
        auto cast = std::make_unique<TValueNode>(NodeKind::Cast);
        cast->targetType = target;
        cast->position = position;
        cast->inner = std::move(argument);
        return cast;
    }
    if (parser.GetTokenId() == TokenId::Period) {
        const auto* classType = TypeAs<TQuorClassType>(UsedType(target));
        if (!classType) return fail(TQuorErrorCode::ClassTypeExpected);
        parser.Next();
        if (parser.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected);
        int32_t member = -1;
        int32_t procedure = -1;
        TQuorExternalClass* klass = classType->classInterface.get();
        if (!klass || !klass->ClassFunc_Find(parser.GetToken(), member) || !klass->ClassFunc_Call(member, procedure) ||
            !DeclarationOf(procedure))
            return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        parser.Next();
        TQuorValue typeValue(uint32_t(m_session.GetType(TBaseType::U32)), TBaseType::U32);
        typeValue.SetInt(target);
        // The type number constant takes the place of the object, so the class function receives
        // it as its first argument.
        TNode call = ReadParameters(procedure, MakeConstantNode(std::move(typeValue), position));
        if (!call) return nullptr;
        call->modifiers |= modOverrideType;
        call->overrideType = target;
        return call;
    }
    return fail(TQuorErrorCode::PeriodExpected);
}

// Handles v^ for a variable that holds a procedure pointer: the ^ is consumed and
// ReadVarParameters builds the call. A non-variable node is left as it is, with the ^ still
// unread. A variable of another type is a type mismatch.
bool TCodeEmitter::CheckProcCall(TNode& node) {
    if (!node || m_session.parser.GetTokenId() != TokenId::Dereference) return true;
    if (!node->IsVariableKind()) return true;
    if (BaseOf(GetTypeNo(*node)) != TBaseType::ProcPtr) {
        node.reset();
        return m_session.Fail(TQuorErrorCode::TypeMismatch);
    }
    m_session.parser.Next();
    node = ReadVarParameters(std::move(node));
    return node != nullptr;
}

} // namespace kelvory::compiler::detail
