// Compiler.cpp — the compiler's life cycle, host declarations, the top-level grammar of a script
// and the end-of-compile checks.
#include "compiler/CompileSession_p.h"

#include "common/EngineText.h"

#include <limits>

namespace kelvory::compiler {

// Stores the name exactly as given, with no change of case, and caches MakeHash of the stored copy
// in nameHash. The same pattern repeats for constants, variables, procedural variables and
// internal procedures.
void TQuorRegProc::SetName(std::string_view upperName) {
    name.assign(upperName);
    nameHash = MakeHash(name);
}
void TQuorConstant::SetName(std::string_view upperName) {
    name.assign(upperName);
    nameHash = MakeHash(name);
}
void TQuorVar::SetName(std::string_view upperName) {
    name.assign(upperName);
    nameHash = MakeHash(name);
}
void TQuorProcVar::SetName(std::string_view upperName) {
    name.assign(upperName);
    nameHash = MakeHash(name);
}
// Same rule as the other SetName methods, but internal procedures keep their name in m_name and
// m_nameHash, which GetName exposes.
void TQuorInternalProcedure::SetName(std::string_view upperName) {
    m_name.assign(upperName);
    m_nameHash = MakeHash(m_name);
}

// ==== TQuorPascalCompiler =========================================================================

TQuorPascalCompiler::TQuorPascalCompiler() {
    // Lexical errors reach the message list through this callback. They are placed at the position
    // the lexer reports rather than at the current token, and each counts as an error, so any of
    // them fails the compile.
    m_parser.OnParserError = [this](TQoPascalParser&, LexError kind, uint32_t position) {
        ParserError(kind, position);
    };
}

// Clear empties the free list one pop_back at a time, so its objects are destroyed in reverse
// order of addition before the members themselves go.
TQuorPascalCompiler::~TQuorPascalCompiler() { Clear(); }

// Resets every per-compile result. m_moduleName and m_isUnit are not touched here; Compile resets
// them itself.
void TQuorPascalCompiler::Clear() {
    m_debugOutput.clear();
    m_output.clear();
    m_messages.clear();
    m_errorCount = 0;
    while (!m_freeList.empty()) m_freeList.pop_back();
}

// Copies the image only when there is one. A failed Compile clears m_output, so this returns false
// after any failure and leaves [image] untouched.
bool TQuorPascalCompiler::GetOutput(std::string& image) const {
    if (m_output.empty()) return false;
    image = m_output;
    return true;
}

bool TQuorPascalCompiler::GetDebugOutput(std::string& data) const {
    if (m_debugOutput.empty()) return false;
    data = m_debugOutput;
    return true;
}

// An index equal to the message count is already out of range and yields nullptr.
const TQuorPascalCompilerMessage* TQuorPascalCompiler::GetMsg(uint32_t index) const {
    return index < m_messages.size() ? &m_messages[index] : nullptr;
}

// Messages live in a deque, so emplace_back never moves earlier ones and the returned pointer
// stays valid while later messages are added. Only errors raise m_errorCount; warnings and hints
// never make a compile fail.
TQuorPascalCompilerMessage* TQuorPascalCompiler::AddMessage(TQuorMessageKind kind, uint8_t code,
                                                            std::string_view module, std::string_view parameter) {
    TQuorPascalCompilerMessage& message = m_messages.emplace_back();
    message.module.assign(module);
    message.parameter.assign(parameter);
    message.position = m_parser.GetTokenPos();
    message.kind = uint8_t(kind);
    message.code = code;
    if (kind == TQuorMessageKind::Error) ++m_errorCount;
    return &message;
}

TQuorPascalCompilerMessage* TQuorPascalCompiler::MakeError(std::string_view module, TQuorErrorCode code,
                                                           std::string_view parameter) {
    return AddMessage(TQuorMessageKind::Error, uint8_t(code), module, parameter);
}
TQuorPascalCompilerMessage* TQuorPascalCompiler::MakeWarning(std::string_view module, TQuorWarningCode code,
                                                             std::string_view parameter) {
    return AddMessage(TQuorMessageKind::Warning, uint8_t(code), module, parameter);
}
TQuorPascalCompilerMessage* TQuorPascalCompiler::MakeHint(std::string_view module, TQuorHintCode code,
                                                          std::string_view parameter) {
    return AddMessage(TQuorMessageKind::Hint, uint8_t(code), module, parameter);
}

// Only three lexer failures get their own codes; every other kind is reported as SyntaxError. The
// lexer's position replaces the current-token position that AddMessage set.
void TQuorPascalCompiler::ParserError(LexError kind, uint32_t position) {
    TQuorErrorCode code = TQuorErrorCode::SyntaxError;
    switch (kind) {
    case LexError::CommentNotClosed: code = TQuorErrorCode::CommentError; break;
    case LexError::StringNotClosed: code = TQuorErrorCode::StringError; break;
    case LexError::BadCharLiteral: code = TQuorErrorCode::CharError; break;
    default: break;
    }
    MakeError({}, code)->position = position;
}

bool TQuorPascalCompiler::Compile(std::string_view text) {
    // A host callback that compiles again on the same compiler would free the running compile's
    // declarations under it: refuse, which also fails the running compile.
    if (m_session) {
        MakeError({}, TQuorErrorCode::CustomError, "A compile is already running");
        return false;
    }
    // These resets come after the re-entry check, so a refused nested call leaves the running
    // compile's messages, module name and unit flag untouched.
    m_isUnit = false;
    Clear();
    m_moduleName.clear();
    // Positions are 32-bit byte offsets; a longer text could not be reported on.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) {
        // The parser is left with empty text rather than the previous compile's text. Clear has
        // already emptied the output, so nothing from an earlier compile survives.
        m_parser.SetText({});
        MakeError({}, TQuorErrorCode::CustomError, "Script text too large");
        return false;
    }
    m_parser.SetText(text);
    // A position record (13 bytes) per statement comes to about half the text's size.
    m_debugOutput.reserve(text.size() / 2);
    bool ok = false;
    {
        // The session holds every declaration of this compile; leaving this scope by any path frees
        // them all, and from then on no compile is running.
        struct TSessionScope {
            // Holds a reference to the member itself, so the reset also runs when make_unique or
            // Run throws. The catch handlers below sit inside this scope and run before the reset.
            std::unique_ptr<detail::CompileSession>& session;
            ~TSessionScope() { session.reset(); }
        } scope{m_session};
        // Every exception becomes a CustomError message and ok stays false, in keeping with the
        // rule that failures never leave the compiler as exceptions.
        try {
            m_session = std::make_unique<detail::CompileSession>(*this, m_parser);
            ok = m_session->Run();
        } catch (const std::exception& e) {
            MakeError({}, TQuorErrorCode::CustomError, e.what());
        } catch (...) {
            MakeError({}, TQuorErrorCode::CustomError, "Unknown exception");
        }
    }
    // Both conditions are needed: a lexer callback or a guarded host callback can add an error
    // while Run still returns true.
    if (!ok || m_errorCount > 0) {
        // A failed compile leaves no image and no partial debug stream behind.
        m_output.clear();
        m_debugOutput.clear();
        return false;
    }
    return true;
}

// ---- host declarations ----

TQuorType* TQuorPascalCompiler::AddType(std::string_view name, TBaseType baseType) {
    // Records, arrays, procedural types, classes and type links get their own subclasses; any
    // other base type becomes a plain type. The name is upper-cased before it is stored, and the
    // pointer comes from TypeAt on the number AddTypeObject returns.
    if (!m_session) return nullptr;
    std::unique_ptr<TQuorType> type;
    switch (baseType) {
    case TBaseType::Record: type = std::make_unique<TQuorRecordType>(); break;
    case TBaseType::Array: type = std::make_unique<TQuorArrayType>(); break;
    case TBaseType::ProcPtr: type = std::make_unique<TQuorProceduralType>(); break;
    case TBaseType::Class: type = std::make_unique<TQuorClassType>(); break;
    case TBaseType::TypeLink: type = std::make_unique<TQuorTypeLink>(); break;
    default: type = std::make_unique<TQuorType>(TypeClass::Plain, baseType); break;
    }
    return m_session->TypeAt(m_session->AddTypeObject(std::move(type), FastUpperCase(name)));
}

TQuorType* TQuorPascalCompiler::AddTypeS(std::string_view name, std::string_view declaration) {
    return m_session ? m_session->AddTypeS(name, declaration) : nullptr;
}

// The new link targets whatever GetTypeCopyLinkInt resolves [typeNo] to, which need not be
// [typeNo] itself. A negative resolution refuses with nullptr.
TQuorType* TQuorPascalCompiler::AddTypeCopy(std::string_view name, int32_t typeNo) {
    if (!m_session) return nullptr;
    const int32_t target = m_session->GetTypeCopyLinkInt(typeNo);
    if (target < 0) return nullptr;
    auto link = std::make_unique<TQuorTypeLink>();
    link->target = target;
    return m_session->TypeAt(m_session->AddTypeObject(std::move(link), FastUpperCase(name)));
}

// An unknown type name gives FindType's -1, which is refused here instead of being passed to
// AddTypeCopy.
TQuorType* TQuorPascalCompiler::AddTypeCopyN(std::string_view name, std::string_view typeName) {
    if (!m_session) return nullptr;
    const int32_t typeNo = FindType(typeName);
    return typeNo < 0 ? nullptr : AddTypeCopy(name, typeNo);
}

// The name is upper-cased first, so a host may spell type names in any case. The result is -1 when
// no compile runs.
int32_t TQuorPascalCompiler::FindType(std::string_view name) const {
    return m_session ? m_session->FindType(FastUpperCase(name)) : -1;
}

TQuorType* TQuorPascalCompiler::GetAvailableType(int32_t typeNo) const {
    return m_session ? m_session->TypeAt(typeNo) : nullptr;
}

TQuorConstant* TQuorPascalCompiler::AddConstant(std::string_view name, int32_t typeNo) {
    return m_session ? m_session->AddConstant(FastUpperCase(name), typeNo) : nullptr;
}

// An unknown type name is passed on as -1; it relies on the session's AddConstant refusing a
// number that TypeAt finds no type for.
TQuorConstant* TQuorPascalCompiler::AddConstantN(std::string_view name, std::string_view typeName) {
    return m_session ? AddConstant(name, FindType(typeName)) : nullptr;
}

// The type must exist and map through AT2UT to a used-type number. Host variables get declaration
// position 0, so any VariableNeverUsed hint EndChecks gives them points there unless the variable
// was marked used, as AddUsedVariableN does.
TQuorVar* TQuorPascalCompiler::AddVariable(std::string_view name, int32_t typeNo) {
    if (!m_session || !m_session->TypeAt(typeNo)) return nullptr;
    const int32_t usedTypeNo = m_session->AT2UT(typeNo);
    if (usedTypeNo < 0) return nullptr;
    return m_session->AddGlobal(FastUpperCase(name), uint32_t(usedTypeNo), 0);
}

TQuorVar* TQuorPascalCompiler::AddVariableN(std::string_view name, std::string_view typeName) {
    return m_session ? AddVariable(name, FindType(typeName)) : nullptr;
}

TQuorVar* TQuorPascalCompiler::AddUsedVariableN(std::string_view name, std::string_view typeName) {
    TQuorVar* variable = AddVariableN(name, typeName);
    if (variable) variable->used = true;
    return variable;
}

// A null variable is ignored, so a failed AddVariable result can be passed straight in.
void TQuorPascalCompiler::SetVarExportName(TQuorVar* variable, std::string_view name) {
    if (variable) variable->exportName.assign(name);
}

TQuorRegProc* TQuorPascalCompiler::AddFunction(std::string_view header) {
    return m_session ? m_session->AddFunction(header) : nullptr;
}

// The out-parameter is nulled first, so a refused call never leaves a stale pointer. The new
// registered procedure has an empty name, so AddProcedure does not index it and LookupProcedure
// cannot find it by name.
int32_t TQuorPascalCompiler::AddUsedFunction2(TQuorExternalProcedure*& procedure) {
    procedure = nullptr;
    if (!m_session) return -1;
    TQuorRegProc* regProc = m_session->AddRegProc(std::make_unique<TQuorRegProc>());
    auto external = std::make_unique<TQuorExternalProcedure>(regProc);
    procedure = external.get();
    return m_session->AddProcedure(std::move(external));
}

// No session check: data written outside a compile stays until the next Compile clears it, and a
// failed compile discards it.
void TQuorPascalCompiler::WriteDebugData(std::string_view bytes) { m_debugOutput.append(bytes); }

// ==== CompileSession: names =======================================================================

namespace detail {

// Uses the same MakeHash that SetName caches in nameHash.
size_t TNameHasher::operator()(const std::string& name) const { return MakeHash(name); }

// Each name keeps its indices in order of addition. When m_allNames is set, it counts entries per
// name across every index that shares it, so a name stays present until its last entry anywhere is
// removed.
void TNameIndex::Add(const std::string& upperName, uint32_t index) {
    m_map[upperName].push_back(index);
    if (m_allNames) ++(*m_allNames)[upperName];
}

// The shared count drops only when a matching index was actually erased. Example: a name holding
// {2, 5} minus index 5 leaves {2} and lowers the count from 2 to 1, while removing 7 changes
// nothing.
void TNameIndex::Remove(const std::string& upperName, uint32_t index) {
    const auto it = m_map.find(upperName);
    if (it == m_map.end()) return;
    if (std::erase(it->second, index) == 0) return;
    if (it->second.empty()) m_map.erase(it);
    if (m_allNames) {
        const auto all = m_allNames->find(upperName);
        if (all != m_allNames->end() && --all->second == 0) m_allNames->erase(all);
    }
}

// Remove erases a name whose list becomes empty, so front() and back() always have an element.
// First gives the earliest declaration of a name, Last the latest.
int32_t TNameIndex::First(const std::string& upperName) const {
    const auto it = m_map.find(upperName);
    return it == m_map.end() ? -1 : int32_t(it->second.front());
}

int32_t TNameIndex::Last(const std::string& upperName) const {
    const auto it = m_map.find(upperName);
    return it == m_map.end() ? -1 : int32_t(it->second.back());
}

CompileSession::CompileSession(TQuorPascalCompiler& owner, TQoPascalParser& scriptParser)
    : compiler(owner), parser(scriptParser) {}

CompileSession::~CompileSession() = default;

// Returns false so a reader can report and fail in one statement.
bool CompileSession::Fail(TQuorErrorCode code, std::string_view parameter) {
    compiler.MakeError({}, code, parameter);
    return false;
}

// Like Fail, but the message points at [position] instead of the current token.
bool CompileSession::FailAt(uint32_t position, TQuorErrorCode code, std::string_view parameter) {
    compiler.MakeError({}, code, parameter)->position = position;
    return false;
}

// The constant's value is typed by the resolved target, not by [typeNo] itself, and takes that
// target's base type. Its index is the vector size before the push, so it equals its place in the
// constants vector.
TQuorConstant* CompileSession::AddConstant(const std::string& upperName, int32_t typeNo) {
    const int32_t target = GetTypeCopyLinkInt(typeNo);
    const TQuorType* type = TypeAt(target);
    if (!type) return nullptr;
    auto constant = std::make_unique<TQuorConstant>();
    constant->SetName(upperName);
    constant->value.Initialize(uint32_t(target), type->GetBaseType());
    m_constantIndex.Add(constant->name, uint32_t(constants.size()));
    constants.push_back(std::move(constant));
    return constants.back().get();
}

// Constants resolve to the latest declaration of a name, while globals and procedures resolve to
// the earliest.
int32_t CompileSession::FindConstant(const std::string& upperName) const { return m_constantIndex.Last(upperName); }

// The index recorded is the vector size before the push, so it always matches the variable's place
// in globals.
TQuorVar* CompileSession::AddGlobal(const std::string& upperName, uint32_t usedTypeNo, uint32_t position) {
    auto variable = std::make_unique<TQuorVar>();
    variable->SetName(upperName);
    variable->type = usedTypeNo;
    variable->declarationPosition = position;
    m_globalIndex.Add(variable->name, uint32_t(globals.size()));
    globals.push_back(std::move(variable));
    return globals.back().get();
}

int32_t CompileSession::FindGlobal(const std::string& upperName) const { return m_globalIndex.First(upperName); }

int32_t CompileSession::FindProcedure(const std::string& upperName) const { return m_procedureIndex.First(upperName); }

// RESULT counts as taken even when nothing has declared it.
bool CompileSession::IsDuplicate(const std::string& upperName) const {
    // A type, a procedure of the procedure list, a global or a constant of that name.
    return std::string_view(upperName) == "RESULT" || m_declaredNames.contains(upperName);
}

// The unique_ptr keeps the object at a fixed address, so the returned pointer survives later
// pushes. Registered procedures are not indexed by name.
TQuorRegProc* CompileSession::AddRegProc(std::unique_ptr<TQuorRegProc> regProc) {
    regProcs.push_back(std::move(regProc));
    return regProcs.back().get();
}

// Registered procedures become procedures lazily, on first lookup. Their declaration has its types
// replaced, and AddProcedure indexes them under their current name, so the next lookup hits the
// index. If a host renames one after it was added, the scan below finds the existing external
// procedure, and no second procedure is created.
int32_t CompileSession::LookupProcedure(const std::string& upperName) {
    const int32_t known = FindProcedure(upperName);
    if (known >= 0) return known;
    // Registered procedures are named as the host declared them; a host may rename one after
    // declaring it (as "!ASSIGNED" is), so they are searched by their current names.
    for (auto it = regProcs.rbegin(); it != regProcs.rend(); ++it) {
        TQuorRegProc* regProc = it->get();
        if (regProc->name != upperName) continue;
        for (size_t i = 0; i < procedures.size(); ++i) {
            const TQuorProcedure* procedure = procedures[i].get();
            if (procedure->GetKind() == ProcedureKind::External &&
                static_cast<const TQuorExternalProcedure*>(procedure)->regProc == regProc)
                return int32_t(i);
        }
        ReplaceTypes(regProc->declaration);
        return AddProcedure(std::make_unique<TQuorExternalProcedure>(regProc));
    }
    return -1;
}

// The number is the list size before the push. Internal procedures are indexed by their name,
// external ones by their registered procedure's name. An empty or absent name, as in
// AddUsedFunction2, is never indexed.
int32_t CompileSession::AddProcedure(std::unique_ptr<TQuorProcedure> procedure) {
    const auto number = int32_t(procedures.size());
    const std::string* name = nullptr;
    if (procedure->GetKind() == ProcedureKind::Internal)
        name = &static_cast<TQuorInternalProcedure*>(procedure.get())->GetName();
    else if (const TQuorRegProc* regProc = static_cast<TQuorExternalProcedure*>(procedure.get())->regProc)
        name = &regProc->name;
    if (name && !name->empty()) m_procedureIndex.Add(*name, uint32_t(number));
    procedures.push_back(std::move(procedure));
    return number;
}

// The declaration position is the current token, which EndChecks later uses to report an
// unsatisfied forward declaration.
TQuorInternalProcedure* CompileSession::NewProc(const std::string& upperName) {
    auto procedure = std::make_unique<TQuorInternalProcedure>();
    procedure->SetName(upperName);
    procedure->declaration = "-1";
    procedure->declarationPosition = parser.GetTokenPos();
    TQuorInternalProcedure* result = procedure.get();
    AddProcedure(std::move(procedure));
    return result;
}

// Returns null both for an out-of-range number and for an external procedure, so callers need only
// one check.
TQuorInternalProcedure* CompileSession::InternalProcAt(int32_t procedureNumber) const {
    if (procedureNumber < 0 || size_t(procedureNumber) >= procedures.size()) return nullptr;
    TQuorProcedure* procedure = procedures[size_t(procedureNumber)].get();
    return procedure->GetKind() == ProcedureKind::Internal ? static_cast<TQuorInternalProcedure*>(procedure) : nullptr;
}

// ==== CompileSession: the top level ===============================================================

namespace {
// States of the top-level grammar. A header leads from Start to AfterProgram or AfterUnit; a unit
// then goes to Interface, InterfaceUses and Implementation. Any ordinary declaration moves the
// state to Declarations.
enum class TopState : uint8_t {
    Start,
    AfterProgram,
    AfterUnit,
    Declarations,
    Interface,
    InterfaceUses,
    Implementation
};
} // namespace

// SYSTEM is offered to OnUses before any script token is read. A refusal, or a throw that Guard
// catches, returns false; the compile fails then even without an error message. Each case below
// consumes its whole construct and loops back; every successful end goes through EndChecks.
bool CompileSession::Run() {
    DefineStandardTypes();
    compiler.m_moduleName.clear();
    if (compiler.OnUses) {
        bool accepted = false;
        if (!Guard([&] { accepted = compiler.OnUses(compiler, "SYSTEM"); }) || !accepted) return false;
    }
    TQuorInternalProcedure* main = NewProc("!MAIN");
    TopState state = TopState::Start;
    for (;;) {
        const TokenId token = parser.GetTokenId();
        switch (token) {
        case TokenId::EndOfText:
            // With AllowNoEnd, a script made only of declarations is complete here.
            if (!compiler.AllowNoEnd) return Fail(TQuorErrorCode::UnexpectedEndOfFile);
            return EndChecks();
        case TokenId::Application:
        case TokenId::Unit:
            // A header is accepted only as the very first construct, and UNIT also needs
            // AllowUnit.
            if (state != TopState::Start || (token == TokenId::Unit && !compiler.AllowUnit))
                return Fail(TQuorErrorCode::BeginExpected);
            if (token == TokenId::Unit) {
                state = TopState::AfterUnit;
                compiler.m_isUnit = true;
            } else {
                state = TopState::AfterProgram;
            }
            parser.ApplicationIsIdentifier = true;
            parser.Next();
            if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
            compiler.m_moduleName = parser.GetToken();
            parser.Next();
            if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
            parser.Next();
            break;
        case TokenId::Interface:
            // INTERFACE must follow a unit header directly; IMPLEMENTATION only follows INTERFACE
            // or its uses clause.
            if (state != TopState::AfterUnit) return Fail(TQuorErrorCode::BeginExpected);
            state = TopState::Interface;
            parser.Next();
            break;
        case TokenId::Implementation:
            if (state != TopState::Interface && state != TopState::InterfaceUses)
                return Fail(TQuorErrorCode::BeginExpected);
            state = TopState::Implementation;
            parser.Next();
            break;
        case TokenId::Uses:
            // The state change below means a second uses clause fails. Example: "uses A; uses B;"
            // leaves Declarations after A, so B gives BeginExpected.
            if (state != TopState::Start && state != TopState::AfterProgram && state != TopState::AfterUnit &&
                state != TopState::Interface)
                return Fail(TQuorErrorCode::BeginExpected);
            state = state == TopState::Interface ? TopState::InterfaceUses : TopState::Declarations;
            if (!ReadUses()) return false;
            break;
        case TokenId::Procedure:
        case TokenId::Function:
            // Headers in the interface are read with true and keep the interface state. Anywhere
            // else, including the implementation part, a procedure moves the state to
            // Declarations.
            if (state == TopState::Interface || state == TopState::InterfaceUses) {
                if (!ProcessFunction(true)) return false;
            } else {
                state = TopState::Declarations;
                if (!ProcessFunction(false)) return false;
            }
            break;
        case TokenId::Label:
            state = TopState::Declarations;
            // Top-level labels belong to the main procedure, where EndChecks verifies that each
            // one was set.
            if (!ProcessLabel(main)) return false;
            break;
        case TokenId::Var:
            state = TopState::Declarations;
            if (!DoVarBlock(nullptr, -1)) return false;
            break;
        case TokenId::Const:
            state = TopState::Declarations;
            if (!DoConstBlock()) return false;
            break;
        case TokenId::Type:
            state = TopState::Declarations;
            if (!DoTypeBlock()) return false;
            break;
        // After the main block the text is not read any further; the checks end the compile.
        case TokenId::Start:
            if (!ProcessSub(TBlock::Main, 0, *main)) return false;
            return EndChecks();
        case TokenId::Stop:
            // Without a START block, STOP is accepted only with AllowNoBegin or in a unit, and it
            // must be followed by a period.
            if (!compiler.AllowNoBegin && !compiler.IsUnit()) return Fail(TQuorErrorCode::BeginExpected);
            parser.Next();
            if (parser.GetTokenId() != TokenId::Period) return Fail(TQuorErrorCode::PeriodExpected);
            return EndChecks();
        default: return Fail(TQuorErrorCode::BeginExpected);
        }
    }
}

// Duplicates are detected only within this one clause, by comparing the tokens' text. Each name
// goes to OnUses in order, and the first refusal ends the compile.
bool CompileSession::ReadUses() {
    parser.Next();
    std::vector<std::string> seen;
    for (;;) {
        if (parser.GetTokenId() != TokenId::Identifier) return Fail(TQuorErrorCode::IdentifierExpected);
        const std::string name = parser.GetToken();
        for (const std::string& earlier : seen)
            if (earlier == name) return Fail(TQuorErrorCode::DuplicateIdentifier, name);
        seen.push_back(name);
        if (compiler.OnUses) {
            bool accepted = false;
            if (!Guard([&] { accepted = compiler.OnUses(compiler, name); }) || !accepted) return false;
        }
        parser.Next();
        if (parser.GetTokenId() == TokenId::Comma) {
            parser.Next();
            continue;
        }
        if (parser.GetTokenId() != TokenId::Semicolon) return Fail(TQuorErrorCode::SemicolonExpected);
        parser.Next();
        return true;
    }
}

// Checks run in a fixed order: earlier errors, unset labels of procedure 0, the first unsatisfied
// forward, the host's export check, unused-global hints, and finally code output. Only then can
// MakeOutput add errors of its own.
bool CompileSession::EndChecks() {
    // A lexical error only ends the token stream; whatever reader met that end, the compile fails.
    if (compiler.HasErrors()) return false;
    TQuorInternalProcedure* main = InternalProcAt(0);
    if (main) {
        for (const TQuorLabel& label : main->labels)
            if (label.position == TQuorLabel::NotSet) return Fail(TQuorErrorCode::LabelNotSet, label.name);
    }
    for (const auto& procedure : procedures) {
        if (procedure->GetKind() != ProcedureKind::Internal) continue;
        const auto& internal = static_cast<const TQuorInternalProcedure&>(*procedure);
        // Only the first unsatisfied forward is reported, at its declaration rather than at the
        // end of the text.
        if (internal.forward)
            return FailAt(internal.declarationPosition, TQuorErrorCode::UnsatisfiedForward, internal.GetName());
    }
    if (compiler.OnExportCheck) {
        for (const auto& procedure : procedures) {
            if (procedure->GetKind() != ProcedureKind::Internal) continue;
            auto& internal = static_cast<TQuorInternalProcedure&>(*procedure);
            bool accepted = false;
            // The host sees the readable form MakeDecl builds, and it may refuse any internal
            // procedure, the main one included.
            const std::string readable = MakeDecl(internal.declaration);
            if (!Guard([&] { accepted = compiler.OnExportCheck(compiler, internal, readable); }) || !accepted)
                return false;
        }
    }
    // Hints never raise the error count, so unused globals never fail the compile.
    for (const auto& variable : globals)
        if (!variable->used)
            compiler.MakeHint({}, TQuorHintCode::VariableNeverUsed, variable->name)->position =
                variable->declarationPosition;
    // Checked again because the export-check callback may have added errors through MakeError.
    if (compiler.HasErrors()) return false;
    MakeOutput();
    return !compiler.HasErrors();
}

} // namespace detail
} // namespace kelvory::compiler
