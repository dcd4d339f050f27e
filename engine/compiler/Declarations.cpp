// Declarations.cpp — the CONST, TYPE, VAR and LABEL sections and procedure declarations.
#include "compiler/CompileSession_p.h"

#include "common/EngineText.h"

#include <algorithm>

namespace kelvory::compiler::detail {

// Reads a VAR section as groups of the form `a, b: T;`, each name checked and then added as a
// local of `procedure` when one is given, or else as a global. Every added name is also registered
// through UseVariable. A new group starts whenever the token after a semicolon is an identifier,
// so the section ends at the first token that is not one.
bool CompileSession::DoVarBlock(TQuorInternalProcedure* procedure, int32_t procedureNumber) {
    parser.Next(); // VAR
    // The list is the session's and is cleared for each group, so it holds only the names of the
    // current group; names of earlier groups are already added and are caught by the local or
    // global checks below.
    std::vector<std::string>& names = m_varNames;
    do {
        names.clear();
        for (;;) {
            if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
            const std::string& name = parser.GetToken();
            // A name no type, procedure, global or constant has needs no search of each of them.
            const bool declared = IsDuplicate(name);
            // RESULT is always refused, and the type, procedure and constant lookups run only when
            // IsDuplicate reports the name. The last test refuses a name repeated inside the same
            // group, as in `a, a: T`.
            bool duplicate =
                std::string_view(name) == "RESULT" ||
                (declared && (FindType(name) >= 0 || FindProcedure(name) >= 0 || FindConstant(name) >= 0)) ||
                std::ranges::find(names, name) != names.end();
            if (procedure) {
                // Locals may hide globals and (by design) the procedure's own parameters.
                duplicate = duplicate || std::ranges::any_of(procedure->locals, [&](const TQuorProcVar& local) {
                                return SameName(local.name, name);
                            });
            } else {
                // Globals of earlier groups or sections are added before this check runs, so a
                // second `VAR x: T;` at top level fails here.
                duplicate = duplicate || (declared && FindGlobal(name) >= 0);
            }
            // The error carries the token as written in the source, not the form that the name
            // comparisons use.
            if (duplicate) return Fail(TQuorErrorCode::DuplicateIdentifier, parser.GetOriginalToken());
            names.push_back(name);
            parser.Next();
            if (parser.GetTokenId() != TokenId::Comma) break;
            parser.Next();
        }
        if (parser.GetTokenId() != TokenId::Colon) return Fail(TQuorErrorCode::ColonExpected);
        parser.Next();
        // The type has no name of its own, and AT2UT turns the type number read into the number
        // that the variables store; a negative number there is treated as an internal error.
        const int32_t typeNo = ReadType({}, parser, Report::Yes);
        if (typeNo < 0) return false;
        const int32_t usedTypeNo = AT2UT(typeNo);
        if (usedTypeNo < 0) return Fail(TQuorErrorCode::InternalError, "00001");
        // The position is taken at the token after the type, so every name of the group shares it;
        // this is the position that a VariableNeverUsed hint for the name later reports.
        const uint32_t position = parser.GetTokenPos();
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        for (const std::string& name : names) {
            if (procedure) {
                TQuorProcVar& local = procedure->locals.emplace_back();
                local.SetName(name);
                local.type = uint32_t(usedTypeNo);
                local.declarationPosition = position;
                // The index is that of the local just appended, the last one in the list.
                if (!UseVariable(TVarUseKind::Local, uint32_t(procedure->locals.size() - 1), position, procedureNumber))
                    return false;
            } else {
                AddGlobal(name, uint32_t(usedTypeNo), position);
                // AddGlobal appends, so the new global is the last one; globals pass -1 as their
                // procedure number.
                if (!UseVariable(TVarUseKind::Global, uint32_t(globals.size() - 1), position, -1)) return false;
            }
        }
    } while (parser.GetTokenId() == TokenId::Identifier);
    return true;
}

// Reads a LABEL section, `L1, L2;`, and appends each label to the procedure; the labels start with
// no position and are checked after the body.
bool CompileSession::ProcessLabel(TQuorInternalProcedure* procedure) {
    parser.Next(); // LABEL
    // The procedure's parameters, by name (the mode character dropped).
    std::vector<std::string> parameters;
    {
        // The declaration text is the result type number followed by ` mode name type` for each
        // parameter, as ProcessFunction builds it. The first GRFW call skips the result type; each
        // loop pass then keeps one parameter word and skips its type. For example, `-1 @A 5 !B 7`
        // gives A and B, with substr(1) dropping the '@' or '!'.
        std::string rest = procedure->declaration;
        GRFW(rest);
        while (!rest.empty()) {
            const std::string parameter = GRFW(rest);
            GRFW(rest);
            parameters.push_back(parameter.substr(parameter.empty() ? 0 : 1));
        }
    }
    for (;;) {
        if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
        const std::string& name = parser.GetToken();
        // A label may not reuse a declared name, the procedure's own name, a parameter, a local or
        // an earlier label of this procedure.
        const bool duplicate =
            IsDuplicate(name) || name == procedure->GetName() ||
            std::ranges::find(parameters, name) != parameters.end() ||
            std::ranges::any_of(procedure->locals, [&](const TQuorProcVar& local) { return local.name == name; }) ||
            std::ranges::any_of(procedure->labels, [&](const TQuorLabel& label) { return label.name == name; });
        if (duplicate) return Fail(TQuorErrorCode::DuplicateIdentifier, "");
        TQuorLabel& label = procedure->labels.emplace_back();
        label.name = name;
        label.nameHash = MakeHash(name);
        parser.Next();
        if (parser.GetTokenId() == TokenId::Comma) {
            parser.Next();
            continue;
        }
        // After a label name, any token but a comma or a semicolon fails with CommaExpected.
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::CommaExpected);
        parser.Next();
        return true;
    }
}

// Reads `Name = type;` entries until the next token is not an identifier. ReadType receives the
// name, so the type it builds is the named one, and its declaration position is the position of
// the name.
bool CompileSession::DoTypeBlock() {
    parser.Next(); // TYPE
    while (parser.GetTokenId() == TokenId::Identifier) {
        const std::string name = parser.GetToken();
        const uint32_t position = parser.GetTokenPos();
        if (IsDuplicate(name)) return Fail(TQuorErrorCode::DuplicateIdentifier, parser.GetOriginalToken());
        parser.Next();
        if (parser.GetTokenId() != TokenId::Equal) return Fail(TQuorErrorCode::IsExpected);
        parser.Next();
        const int32_t typeNo = ReadType(name, parser, Report::Yes);
        if (typeNo < 0) return false;
        TypeAt(typeNo)->declarationPosition = int32_t(position);
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
    }
    return true;
}

// Reads `Name = expression;` entries. The constant is added only after its expression has been
// read, so the expression cannot refer to the name being declared: ReadConstant's FindConstant
// finds nothing and the result is UnknownIdentifier.
bool CompileSession::DoConstBlock() {
    parser.Next(); // CONST
    while (parser.GetTokenId() == TokenId::Identifier) {
        const std::string name = parser.GetToken();
        if (IsDuplicate(name)) return Fail(TQuorErrorCode::DuplicateIdentifier, "");
        parser.Next();
        if (parser.GetTokenId() != TokenId::Equal) return Fail(TQuorErrorCode::IsExpected);
        parser.Next();
        std::unique_ptr<TQuorValue> value = ReadConstant(TokenId::Semicolon);
        if (!value) return false;
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        // The constant takes the type number of the folded value, for example LONGINT for `5` or a
        // Boolean for `1 < 2`.
        TQuorConstant* constant = AddConstant(name, int32_t(value->typeNo));
        if (!constant) return Fail(TQuorErrorCode::InternalError, "00002");
        constant->value = std::move(*value);
    }
    return true;
}

// Reads a PROCEDURE or FUNCTION header and builds its declaration text, then takes one of three
// paths. An EXTERNAL header registers a bound procedure. A FORWARD or interface header creates a
// forward procedure. Any other header is followed by the procedure's sections and body, with hints
// for unused names once the body is compiled.
bool CompileSession::ProcessFunction(bool interfaceHeader) {
    const bool isFunction = parser.GetTokenId() == TokenId::Function;
    parser.Next();
    if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
    const std::string name = parser.GetToken();
    const uint32_t namePosition = parser.GetTokenPos();
    int32_t forwardNumber = FindProcedure(name);
    TQuorInternalProcedure* forwardProc = InternalProcAt(forwardNumber);
    // An earlier procedure counts as the forward declaration of this one only while its forward
    // flag is still set; otherwise the name must be new.
    if (forwardProc && !forwardProc->forward) forwardProc = nullptr;
    if (!forwardProc) {
        forwardNumber = -1;
        if (IsDuplicate(name)) return Fail(TQuorErrorCode::DuplicateIdentifier, parser.GetOriginalToken());
    }
    parser.Next();
    // The number this procedure will have: that of its forward declaration, or the next one.
    const int32_t procedureNumber = forwardProc ? forwardNumber : int32_t(procedures.size());

    // The lists are the session's, kept from one declaration to the next: no allocation for
    // most declarations.
    std::string& parameters = m_parameterText;
    std::vector<std::string>& parameterNames = m_parameterNames;
    parameters.clear();
    parameterNames.clear();
    // For a function, parameter numbering starts at 1, so the function's first parameter is
    // registered as 1.
    uint32_t parameterIndex = isFunction ? 1 : 0;
    if (parser.GetTokenId() == TokenId::OpenRound) {
        parser.Next();
        if (parser.GetTokenId() == TokenId::CloseRound) {
            parser.Next();
        } else {
            for (;;) {
                // '@' marks a value parameter and '!' a VAR parameter; the mode applies to every
                // name of the group.
                char mode = '@';
                if (parser.GetTokenId() == TokenId::Var) {
                    mode = '!';
                    parser.Next();
                }
                const size_t groupStart = parameterNames.size();
                for (;;) {
                    if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
                    const std::string& parameter = parser.GetToken();
                    // A parameter may not be RESULT, the procedure's own name, an already declared
                    // name, or a name repeated in this list.
                    if (parameter == "RESULT" || parameter == name || IsDuplicate(parameter) ||
                        std::ranges::find(parameterNames, parameter) != parameterNames.end())
                        return Fail(TQuorErrorCode::DuplicateIdentifier, parser.GetOriginalToken());
                    parameterNames.push_back(parameter);
                    if (!UseVariable(TVarUseKind::Parameter, parameterIndex++, parser.GetTokenPos(), procedureNumber))
                        return false;
                    parser.Next();
                    if (parser.GetTokenId() != TokenId::Comma) break;
                    parser.Next();
                }
                if (parser.GetTokenId() != TokenId::Colon) return Fail(TQuorErrorCode::ColonExpected);
                parser.Next();
                const int32_t typeNo = ReadType({}, parser, Report::Yes);
                if (typeNo < 0) return false;
                const int32_t usedTypeNo = AT2UT(typeNo);
                // Every name of the group gets the same type text. For example, `(var A, B: T; C:
                // U)`, with used type numbers 5 and 7, appends ` !A 5 !B 5 @C 7`.
                const std::string typeText = IntToStr(usedTypeNo);
                for (size_t i = groupStart; i < parameterNames.size(); ++i) {
                    parameters += ' ';
                    parameters += mode;
                    parameters += parameterNames[i];
                    parameters += ' ';
                    parameters += typeText;
                }
                if (parser.GetTokenId() == TokenId::Semicolon) {
                    parser.Next();
                    continue;
                }
                if (parser.GetTokenId() == TokenId::CloseRound) {
                    parser.Next();
                    break;
                }
                return Fail(TQuorErrorCode::SemicolonExpected);
            }
        }
    }
    int32_t resultType = -1;
    if (isFunction) {
        if (parser.GetTokenId() != TokenId::Colon) return Fail(TQuorErrorCode::ColonExpected);
        parser.Next();
        const int32_t typeNo = ReadType({}, parser, Report::Yes);
        if (typeNo < 0) return false;
        resultType = AT2UT(typeNo);
    }
    // A procedure without a result gets -1 in front, as in `-1 !A 5 !B 5 @C 7`. The body's header
    // must produce exactly this text for its forward declaration to match.
    std::string declaration = IntToStr(resultType) + parameters;
    if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
    parser.Next();

    // EXTERNAL is taken only when no forward declaration exists. The quoted text, without its
    // quotes, goes to the compiler's OnExternalProc callback, and a missing callback or a null
    // result fails with CustomError.
    if (parser.GetTokenId() == TokenId::External && !forwardProc) {
        parser.Next();
        if (parser.GetTokenId() != TokenId::String) return Fail(TQuorErrorCode::StringExpected);
        const std::string& quoted = parser.GetToken();
        const std::string externalText = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string();
        parser.Next();
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        if (!compiler.OnExternalProc) return Fail(TQuorErrorCode::CustomError, "");
        std::unique_ptr<TQuorRegProc> regProc;
        if (!Guard([&] { regProc = compiler.OnExternalProc(compiler, name, declaration, externalText); })) return false;
        if (!regProc) return Fail(TQuorErrorCode::CustomError, "");
        // The image stores an external name with a one-byte length: a longer one could not bind.
        if (regProc->name.size() > 255)
            return Fail(TQuorErrorCode::CustomError, "External name too long: " + regProc->name);
        TQuorRegProc* registered = AddRegProc(std::move(regProc));
        AddProcedure(std::make_unique<TQuorExternalProcedure>(registered));
        return true;
    }

    // An interface header needs no FORWARD token. A second forward declaration of a procedure that
    // is still forward fails with BeginExpected.
    if (parser.GetTokenId() == TokenId::Forward || interfaceHeader) {
        if (forwardProc) return Fail(TQuorErrorCode::BeginExpected);
        if (parser.GetTokenId() == TokenId::Forward) {
            parser.Next();
            if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
            parser.Next();
        }
        TQuorInternalProcedure* procedure = NewProc(name);
        procedure->forward = true;
        procedure->declaration = declaration;
        procedure->declarationPosition = namePosition;
        return true;
    }

    TQuorInternalProcedure* procedure = forwardProc;
    if (procedure) {
        // The body's header must repeat the forward header's result type, modes, names and types
        // exactly, or it fails with ForwardParameterMismatch.
        if (procedure->declaration != declaration) return Fail(TQuorErrorCode::ForwardParameterMismatch);
        procedure->forward = false;
    } else {
        procedure = NewProc(name);
        procedure->declaration = std::move(declaration);
        procedure->declarationPosition = namePosition;
    }
    // Procedures of a script tend to be alike: room for as much code and as many locals and
    // temporaries as the last one needed saves growing them step by step (within bounds).
    procedure->code.reserve(std::min(m_lastCodeSize, MaxReservedCode));
    procedure->locals.reserve(std::min(m_lastLocalsCapacity, MaxReservedLocals));
    // An optional `EXPORT;` follows the header and marks the procedure for export by name.
    if (parser.GetTokenId() == TokenId::Export) {
        parser.Next();
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        procedure->exportMode = ExportMode::Name;
    }
    // VAR and LABEL sections may come in any order and any number until the Start token; any other
    // token fails with BeginExpected.
    for (;;) {
        switch (parser.GetTokenId()) {
        case TokenId::Var:
            if (!DoVarBlock(procedure, procedureNumber)) return false;
            continue;
        case TokenId::Label:
            if (!ProcessLabel(procedure)) return false;
            continue;
        case TokenId::Start: break;
        default: return Fail(TQuorErrorCode::BeginExpected);
        }
        break;
    }
    Debug_WriteParams(procedureNumber, *procedure);
    // One OpPushType with its type number is written for each declared local, before any code of
    // the body.
    for (const TQuorProcVar& local : procedure->locals) {
        WriteCommand(*procedure, TOpcode::OpPushType);
        WriteLong(*procedure, local.type);
    }
    // The count is taken before the body is compiled, because ProcessSub may append further
    // locals. The hint loop below therefore covers only the locals of the VAR sections.
    const size_t declaredLocals = procedure->locals.size();
    if (!ProcessSub(TBlock::Procedure, procedureNumber, *procedure)) return false;
    // These sizes become the reservation for the next procedure, within MaxReservedCode and
    // MaxReservedLocals.
    m_lastCodeSize = procedure->code.size();
    m_lastLocalsCapacity = procedure->locals.capacity();
    for (size_t i = 0; i < declaredLocals && i < procedure->locals.size(); ++i) {
        const TQuorProcVar& local = procedure->locals[i];
        if (!local.used)
            compiler.MakeHint({}, TQuorHintCode::VariableNeverUsed, local.name)->position = local.declarationPosition;
    }
    // A function whose body never uses RESULT gets a hint at the position of its name.
    if (isFunction && !procedure->resultUsed)
        compiler.MakeHint({}, TQuorHintCode::VariableNeverUsed, "RESULT")->position = procedure->declarationPosition;
    // A label that was declared but never set in the body fails the whole procedure, naming that
    // label.
    for (const TQuorLabel& label : procedure->labels)
        if (label.position == TQuorLabel::NotSet) return Fail(TQuorErrorCode::LabelNotSet, label.name);
    return true;
}

} // namespace kelvory::compiler::detail
