// Statements.cpp — the statement loop of bodies and blocks, the code shape of every statement,
// loop exits and continues, labels and gotos, and the checks that keep every jump inside the
// construct whose stack cells and exception frame it relies on.
#include "compiler/ByteWriter_p.h"
#include "compiler/CompileSession_p.h"
#include "compiler/Emitter_p.h"
#include "compiler/StackCheck_p.h"

#include "common/EngineText.h"

namespace kelvory::compiler::detail {

// Appends [value] as four bytes to the procedure's code; ProcessTry uses it for the offset slots
// it patches later.
void CompileSession::WriteLong(TQuorInternalProcedure& procedure, uint32_t value) { PutU32(procedure.code, value); }

bool CompileSession::AskWriteLine(int32_t procedureNumber, const TQuorInternalProcedure& procedure, uint32_t position) {
    bool write = true;
    // When the host's OnWriteLine is set, its answer decides whether the line position is saved; a
    // false from Guard around the call makes this return false with nothing saved.
    if (compiler.OnWriteLine && !Guard([&] { write = compiler.OnWriteLine(compiler, position); })) return false;
    if (write) Debug_SavePosition(procedureNumber, procedure, position);
    return true;
}

bool CompileSession::TellUseVariable(TVarUseKind kind, uint32_t index, uint32_t position, int32_t procedureNumber,
                                     std::string_view name) {
    // Without an OnUseVariable handler nothing is reported and the result is true; the name is
    // copied to a std::string before the call.
    if (!compiler.OnUseVariable) return true;
    const std::string path(name);
    return Guard([&] { compiler.OnUseVariable(compiler, kind, index, path, position, procedureNumber); });
}

bool CompileSession::ProcessSub(TBlock block, int32_t procedureNumber, TQuorInternalProcedure& procedure) {
    TCodeEmitter emitter(*this, procedure, procedureNumber);
    // The count of locals on entry is the procedure's declared one: EXIT, the closing return and
    // the stack check all measure against it. The check runs after ProcessLabelForwards, so goto
    // offsets are already patched when it looks for placeholders.
    emitter.SetDeclaredLocals(procedure.locals.size());
    if (!emitter.ProcessSub(block) || !emitter.ProcessLabelForwards()) return false;
    if (compiler.VerifyCode) {
        const std::string problem =
            VerifyStackDepth(procedure.code, uint32_t(procedure.locals.size()), ConstantLayout());
        if (!problem.empty()) return Fail(TQuorErrorCode::InternalError, "0002F " + problem);
    }
    return true;
}

// One entry per used type, in used-type order, so a constant's type number indexes it. Enumeration
// types store as EnumStorageType of their highest value; any other type with an enumeration base
// becomes U8.
std::vector<TBaseType> CompileSession::ConstantLayout() const {
    std::vector<TBaseType> layout;
    layout.reserve(usedTypes.size());
    for (const TQuorType* type : usedTypes) {
        const auto* enumeration = TypeAs<TQuorEnumType>(const_cast<TQuorType*>(type));
        if (enumeration)
            layout.push_back(EnumStorageType(enumeration->highestValue));
        else if (type->GetBaseType() == TBaseType::Enumeration)
            layout.push_back(TBaseType::U8);
        else
            layout.push_back(type->GetBaseType());
    }
    return layout;
}

namespace {

// Installs a loop's lists for the time of its body and puts the outer ones back afterwards.
template<typename Loop>
struct TLoopScope {
    // Restoring in the destructor puts the outer loop back on every return, including the early
    // returns on failure.
    Loop*& slot;
    Loop* saved;
    TLoopScope(Loop*& s, Loop* inner) : slot(s), saved(s) { slot = inner; }
    ~TLoopScope() { slot = saved; }
    TLoopScope(const TLoopScope&) = delete;
    TLoopScope& operator=(const TLoopScope&) = delete;
};

// Whether [token] ends a block of kind [block]. The tokens that end some kind of block (ELSE,
// STOP, UNTIL, EXCEPT, FINALLY) are errors in any block they do not end.
bool BlockEnds(TBlock block, TokenId token) {
    // STOP ends every kind except RepeatBody and TryBody, which end on UNTIL, or on EXCEPT or
    // FINALLY; a handler ends on STOP, EXCEPT or FINALLY, and its caller decides which of these it
    // accepts.
    switch (token) {
    case TokenId::Else: return block == TBlock::StatementBeforeElse;
    case TokenId::Stop: return block != TBlock::RepeatBody && block != TBlock::TryBody;
    case TokenId::Until: return block == TBlock::RepeatBody;
    case TokenId::Except:
    case TokenId::Finally: return block == TBlock::TryBody || block == TBlock::TryHandler;
    default: return false;
    }
}

} // namespace

// One OpPop per cell above [locals]; e.g. five locals on the list and a limit of 3 write two
// OpPops.
void TCodeEmitter::PopTemporariesAbove(size_t locals) {
    // Only the running code drops them: the compile-time list stays as it is for the code after.
    for (size_t i = m_procedure.locals.size(); i > locals; --i) WriteCommand(TOpcode::OpPop);
}

bool TCodeEmitter::ProcessSub(TBlock block) {
    if (!EnterNesting(m_session.parser.GetTokenPos())) return false;
    struct TLeave {
        TCodeEmitter& e;
        ~TLeave() { e.LeaveNesting(); }
    } leave{*this};
    TQoPascalParser& parser = m_session.parser;
    auto fail = [&](TQuorErrorCode code) { return m_session.Fail(code); };
    // These three kinds open with START, skipped here; a Compound's closing STOP is left to its
    // caller, as the START case below shows.
    const bool opensWithStart = block == TBlock::Main || block == TBlock::Procedure || block == TBlock::Compound;
    if (opensWithStart) parser.Next(); // START
    // A single-statement block returns after its first statement; a label or EXIT before it does
    // not count as one.
    const bool single = block == TBlock::Statement || block == TBlock::StatementBeforeElse;
    bool done = false;
    while (!done) {
        bool ok = true;
        switch (parser.GetTokenId()) {
        case TokenId::EndOfText: return fail(TQuorErrorCode::UnexpectedEndOfFile);
        case TokenId::Identifier: {
            const TLabelResult label = ProcessLabel();
            if (label == TLabelResult::Failed) return false;
            if (label == TLabelResult::Placed) continue; // a label is no statement: one may follow it
            ok = ProcessIdentifier();
            break;
        }
        case TokenId::Start:
            ok = ProcessSub(TBlock::Compound);
            if (ok) parser.Next(); // STOP
            break;
        // An empty statement: in a single-statement block this ";" alone ends it.
        case TokenId::Semicolon: parser.Next(); break;
        case TokenId::Case: ok = ProcessCase(); break;
        case TokenId::For: ok = ProcessFor(); break;
        case TokenId::If: ok = ProcessIf(); break;
        case TokenId::Repeat: ok = ProcessRepeat(); break;
        case TokenId::While: ok = ProcessWhile(); break;
        case TokenId::Try: ok = ProcessTry(); break;
        case TokenId::Goto: ok = ProcessGoto(); break;
        case TokenId::Else:
        case TokenId::Stop:
        case TokenId::Until:
        case TokenId::Except:
        case TokenId::Finally: {
            // An ending token is not consumed: the construct that opened the block reads it.
            const TokenId token = parser.GetTokenId();
            if (!BlockEnds(block, token)) {
                const bool handler = token == TokenId::Except || token == TokenId::Finally;
                return fail(handler ? TQuorErrorCode::EndExpected : TQuorErrorCode::IdentifierExpected);
            }
            // The line position is recorded before returning to the REPEAT, whose test code is
            // written next.
            if (token == TokenId::Until && !Debug_WriteLine()) return false;
            done = true;
            continue;
        }
        case TokenId::Exit:
            if (!Debug_WriteLine()) return false;
            // The procedure's own temporaries go first; inside a TRY only down to the TRY's
            // height, which its finally block still needs.
            PopTemporariesAbove(m_lists.tryLocals.empty() ? m_declaredLocals : m_lists.tryLocals.back());
            WriteCommand(TOpcode::OpRet);
            parser.Next();
            continue; // EXIT does not end a single statement: the ";" after it does
        case TokenId::Break:
        case TokenId::Continue: ok = ProcessLoopJump(parser.GetTokenId() == TokenId::Break); break;
        default: return fail(TQuorErrorCode::IdentifierExpected);
        }
        if (!ok) return false;
        if (single) return true;
    }
    // Nested blocks end at their ending token; only a procedure body or the main block writes the
    // closing return and reads STOP.
    if (block != TBlock::Main && block != TBlock::Procedure) return true;
    if (!Debug_WriteLine()) return false;
    WriteCommand(TOpcode::OpRet);
    parser.Next(); // STOP
    if (block == TBlock::Main) {
        // Whatever follows the final "." is not read.
        if (parser.GetTokenId() != TokenId::Period) return fail(TQuorErrorCode::PeriodExpected);
        return true;
    }
    // A procedure body must end in STOP and ";", and the ";" is consumed.
    if (parser.GetTokenId() != TokenId::Semicolon) return fail(TQuorErrorCode::SemicolonExpected);
    parser.Next();
    return true;
}

// A statement starting with an identifier that is not a label is either a call or an assignment to
// a variable, variable reference or temporary; any other node fails with AssignmentExpected.
bool TCodeEmitter::ProcessIdentifier() {
    TQoPascalParser& parser = m_session.parser;
    if (!Debug_WriteLine()) return false;
    TNode node = GetIdentifier(IdentMode::Statement);
    if (!node) return false;
    switch (node->kind) {
    case NodeKind::Call: return ProcessFunction(0, node->procedure, node->arguments, nullptr);
    case NodeKind::VarCall: return ProcessVarFunction(0, node->inner, node->arguments, nullptr);
    case NodeKind::Variable:
    case NodeKind::VariableRef:
    case NodeKind::Temporary: {
        if (parser.GetTokenId() != TokenId::Assignment) return m_session.Fail(TQuorErrorCode::AssignmentExpected);
        parser.Next();
        TNode value = calc(TokenId::Semicolon);
        if (!value) return false;
        return WriteCalculation(*node, value);
    }
    default:
        // A cast standing alone (Integer(x);) neither stores nor calls anything.
        return m_session.Fail(TQuorErrorCode::AssignmentExpected);
    }
}

namespace {

// The jump fields of one IF chain or CASE that all land where it ends, kept on the emitter's list
// from [base] up, so that no statement allocates a list of its own: a statement nested inside
// adds its own fields above and takes them off again before it ends.
class TPendingJumps {
public:
    // The base is the list's size at construction; the destructor cuts the list back to it on
    // success and failure alike, taking off only this statement's fields.
    explicit TPendingJumps(std::vector<uint32_t>& list) : m_list(list), m_base(list.size()) {}
    ~TPendingJumps() { m_list.resize(m_base); }
    TPendingJumps(const TPendingJumps&) = delete;
    TPendingJumps& operator=(const TPendingJumps&) = delete;
    void Add(uint32_t field) { m_list.push_back(field); }
    // Patches only the fields from [base] up, never those of an enclosing statement.
    void PatchAll(TCodeEmitter& e, uint32_t target) {
        for (size_t i = m_base; i < m_list.size(); ++i) e.PatchJump(m_list[i], target);
    }

private:
    std::vector<uint32_t>& m_list;
    size_t m_base;
};

// Writes [opcode], a placeholder jump field and then the boolean operand, and hands back the
// field's position; the field is followed by the operand, not by the next instruction.
void WriteBooleanJump(TCodeEmitter& e, TOpcode opcode, const TValueNode& boolean, uint32_t& field) {
    e.WriteCommand(opcode);
    field = e.WriteJumpPlaceholder();
    e.WriteOutRec(boolean, false);
}

} // namespace

// For IF a THEN x ELSE IF b THEN y ELSE z the loop runs twice: each THEN part ends in an OpGoto
// added to skipsToEnd, each false test jumps to just past that goto, and z falls through to the
// end, where both gotos are patched.
bool TCodeEmitter::ProcessIf() {
    TQoPascalParser& parser = m_session.parser;
    // An ELSE IF chain is read in this one loop rather than by one nested statement per ELSE, so
    // a long chain of alternatives does not count against the nesting limit. Every branch's jump
    // past the rest of the chain ends where the last branch ends.
    TPendingJumps skipsToEnd(m_lists.pendingJumps);
    for (;;) {
        if (!Debug_WriteLine()) return false;
        parser.Next(); // IF
        TNode condition = calc(TokenId::Then);
        if (!condition) return false;
        if (parser.GetTokenId() != TokenId::Then) return m_session.Fail(TQuorErrorCode::ThenExpected);
        // The condition goes into a stack boolean, OpSetFlag sets the flag when that boolean is
        // zero, and the boolean is freed before the jump, so it is not kept for the branches.
        TNode boolean = AllocStackReg(BooleanType());
        if (!WriteCalculation(*boolean, condition)) return false;
        WriteCommand(TOpcode::OpSetFlag);
        if (!WriteOutRec(*boolean, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00018");
        WriteByte(uint8_t(TSetFlagMode::IfZero));
        if (!DisposeStackReg(std::move(boolean))) return false;
        WriteCommand(TOpcode::OpGotoIfFlag);
        const uint32_t skipThen = WriteJumpPlaceholder();
        parser.Next(); // THEN
        if (!ProcessSub(TBlock::StatementBeforeElse)) return false;
        // Without ELSE the false test jumps straight past the THEN part.
        if (parser.GetTokenId() != TokenId::Else) {
            PatchJump(skipThen, Here());
            break;
        }
        // With ELSE the THEN part first gets its jump to the chain's end, and the false test lands
        // after that jump.
        WriteCommand(TOpcode::OpGoto);
        skipsToEnd.Add(WriteJumpPlaceholder());
        PatchJump(skipThen, Here());
        parser.Next(); // ELSE
        if (parser.GetTokenId() == TokenId::If) continue;
        if (!ProcessSub(TBlock::Statement)) return false;
        break;
    }
    skipsToEnd.PatchAll(*this, Here());
    return true;
}

bool TCodeEmitter::ProcessWhile() {
    TQoPascalParser& parser = m_session.parser;
    const uint32_t position = parser.GetTokenPos();
    parser.Next(); // WHILE
    TNode condition = calc(TokenId::Do);
    if (!condition) return false;
    if (parser.GetTokenId() != TokenId::Do) return m_session.Fail(TQuorErrorCode::DoExpected);
    TNode boolean = AllocStackReg(BooleanType());
    // The WHILE's own position is recorded for the test at [top], which every iteration runs
    // again.
    if (!Debug_WriteLineEx(position)) return false;
    const uint32_t top = Here();
    // The boolean is allocated before [top] and before the loop's locals count is taken, so it is
    // set up once rather than each iteration and is freed only after the exit.
    TLoop loop;
    loop.locals = m_procedure.locals.size();
    loop.tryDepth = int(m_lists.tryLocals.size());
    {
        TLoopScope<TLoop> scope(m_loop, &loop);
        if (!WriteCalculation(*boolean, condition)) return false;
        parser.Next(); // DO
        uint32_t exitField = 0;
        WriteBooleanJump(*this, TOpcode::OpGotoIfFalse, *boolean, exitField);
        // The range checked for gotos starts after the exit field, so the condition code before it
        // counts as outside the loop.
        const uint32_t bodyStart = exitField + 4;
        if (!ProcessSub(TBlock::Statement)) return false;
        WriteCommand(TOpcode::OpGoto);
        PatchJump(WriteJumpPlaceholder(), top);
        const uint32_t exit = Here();
        PatchJump(exitField, exit, 5);
        for (const uint32_t field : loop.exits) PatchJump(field, exit);
        // CONTINUE goes back to [top], where the condition is evaluated again.
        for (const uint32_t field : loop.continues) PatchJump(field, top);
        if (!DisposeStackReg(std::move(boolean))) return false;
        // True when no goto crosses [bodyStart, Here()); the range is also kept for the recheck in
        // ProcessLabelForwards.
        return HasInvalidJumps(bodyStart, Here());
    }
}

// The body runs first; the test jumps back to [top] while the UNTIL condition is false and falls
// through to the exit once it is true.
bool TCodeEmitter::ProcessRepeat() {
    TQoPascalParser& parser = m_session.parser;
    parser.Next(); // REPEAT
    TNode boolean = AllocStackReg(BooleanType());
    const uint32_t top = Here();
    TLoop loop;
    loop.locals = m_procedure.locals.size();
    loop.tryDepth = int(m_lists.tryLocals.size());
    TLoopScope<TLoop> scope(m_loop, &loop);
    if (!ProcessSub(TBlock::RepeatBody)) return false;
    // CONTINUE goes to the test, so a loop whose body always continues still ends.
    const uint32_t test = Here();
    parser.Next(); // UNTIL
    TNode condition = calc(TokenId::Semicolon);
    if (!condition) return false;
    if (!WriteCalculation(*boolean, condition)) return false;
    uint32_t backField = 0;
    WriteBooleanJump(*this, TOpcode::OpGotoIfFalse, *boolean, backField);
    PatchJump(backField, top, 5);
    const uint32_t exit = Here();
    for (const uint32_t field : loop.exits) PatchJump(field, exit);
    for (const uint32_t field : loop.continues) PatchJump(field, test);
    if (!DisposeStackReg(std::move(boolean))) return false;
    return HasInvalidJumps(top, Here());
}

bool TCodeEmitter::ProcessFor() {
    TQoPascalParser& parser = m_session.parser;
    const uint32_t position = parser.GetTokenPos();
    parser.Next(); // FOR
    if (parser.GetTokenId() != TokenId::Identifier) return m_session.Fail(TQuorErrorCode::IdentifierExpected);
    const uint32_t variablePosition = parser.GetTokenPos();
    TNode control = GetIdentifier(IdentMode::Variable);
    if (!control) return false;
    // A property or a call would be stepped as a copy, and the loop would never see it change.
    if (control->kind != NodeKind::Variable)
        return m_session.FailAt(variablePosition, TQuorErrorCode::VariableExpected);
    const int32_t controlType = GetTypeNo(*control);
    const TBaseType base = BaseOf(controlType);
    // Only 8-, 16- and 32-bit integer bases are accepted for the control variable; anything else
    // is a type mismatch.
    if (base != TBaseType::U8 && base != TBaseType::S8 && base != TBaseType::U16 && base != TBaseType::S16 &&
        base != TBaseType::U32 && base != TBaseType::S32)
        return m_session.Fail(TQuorErrorCode::TypeMismatch);
    if (parser.GetTokenId() != TokenId::Assignment) return m_session.Fail(TQuorErrorCode::AssignmentExpected);
    parser.Next();
    TNode start = calc(TokenId::DownTo);
    if (!start) return false;
    if (parser.GetTokenId() != TokenId::To && parser.GetTokenId() != TokenId::DownTo)
        return m_session.Fail(TQuorErrorCode::ToExpected);
    const bool down = parser.GetTokenId() == TokenId::DownTo;
    parser.Next();
    TNode end = calc(TokenId::Do);
    if (!end) return false;
    if (parser.GetTokenId() != TokenId::Do) return m_session.Fail(TQuorErrorCode::DoExpected);
    parser.Next();

    // The start value is stored once, before [top], so the jumps back never assign it again.
    if (!WriteCalculation(*control, start)) return false;
    TNode boolean = AllocStackReg(BooleanType());
    if (!Debug_WriteLineEx(position)) return false;
    // B := V <compare> E, with E evaluated here again.
    auto compare = [&](TCompareOperator op) {
        // Writes OpCompare with [op], storing into the boolean the comparison of V with E;
        // PreWriteOutRec and AfterWriteOutRec bracket E's operand, and the destination calls
        // bracket V's.
        if (!PrepareDestination(*control) || !PreWriteOutRec(end, controlType)) return false;
        WriteCommand(TOpcode::OpCompare);
        WriteByte(uint8_t(op));
        if (!WriteOutRec(*boolean, false) || !WriteOutRec(*control, true) || !WriteOutRec(*end, true))
            return m_session.Fail(TQuorErrorCode::InternalError, "00019");
        return AfterWriteOutRec(end) && ReleaseDestination(*control);
    };
    const uint32_t top = Here();
    // Down-counting loops run while V >= E, up-counting ones while V <= E.
    if (!compare(down ? TCompareOperator::GreaterEqual : TCompareOperator::LessEqual)) return false;
    uint32_t exitField = 0;
    WriteBooleanJump(*this, TOpcode::OpGotoIfFalse, *boolean, exitField);
    const uint32_t bodyStart = exitField + 4;
    TLoop loop;
    loop.locals = m_procedure.locals.size();
    loop.tryDepth = int(m_lists.tryLocals.size());
    {
        TLoopScope<TLoop> scope(m_loop, &loop);
        if (!ProcessSub(TBlock::Statement)) return false;
    }
    // The loop ends once V has reached E, before the step: a step past the last value of V's
    // type would wrap around and the loop would never end.
    const uint32_t step = Here();
    // After the body the loop leaves as soon as V equals E, and only otherwise is V stepped; e.g.
    // a Byte loop TO 255 exits at 255 instead of stepping to 0.
    if (!compare(TCompareOperator::NotEqual)) return false;
    uint32_t lastField = 0;
    WriteBooleanJump(*this, TOpcode::OpGotoIfFalse, *boolean, lastField);
    // The constant 1 carries the control variable's own type and base, so the add or subtract
    // works in V's type.
    TQuorValue one(uint32_t(controlType), base);
    one.SetInt(1);
    if (!PrepareDestination(*control)) return false;
    WriteCommand(TOpcode::OpCalc);
    WriteByte(uint8_t(down ? TCalcOperator::Subtract : TCalcOperator::Add));
    if (!WriteOutRec(*control, false)) return m_session.Fail(TQuorErrorCode::InternalError, "00019");
    WriteByte(uint8_t(TOperandKind::Const));
    WriteVariant(one);
    if (!ReleaseDestination(*control)) return false;
    WriteCommand(TOpcode::OpGoto);
    PatchJump(WriteJumpPlaceholder(), top);
    const uint32_t exit = Here();
    PatchJump(exitField, exit, 5);
    PatchJump(lastField, exit, 5);
    for (const uint32_t field : loop.exits) PatchJump(field, exit);
    // CONTINUE goes to the V <> E test, so a CONTINUE in the last iteration still ends the loop.
    for (const uint32_t field : loop.continues) PatchJump(field, step);
    if (!DisposeStackReg(std::move(boolean))) return false;
    return HasInvalidJumps(bodyStart, Here());
}

// The selector is evaluated once into a stack temporary; each branch then compares its label with
// that temporary, jumps on to the next label when they differ, and after its statement jumps to
// the end.
bool TCodeEmitter::ProcessCase() {
    TQoPascalParser& parser = m_session.parser;
    if (!Debug_WriteLine()) return false;
    parser.Next(); // CASE
    TNode selector = calc(TokenId::Of);
    if (!selector) return false;
    if (parser.GetTokenId() != TokenId::Of) return m_session.Fail(TQuorErrorCode::OfExpected);
    parser.Next();
    const int32_t selectorType = GetTypeNo(*selector);
    if (selectorType < 0) return m_session.FailAt(selector->position, TQuorErrorCode::TypeMismatch);
    TNode value = AllocStackReg(selectorType);
    if (!WriteCalculation(*value, selector)) return false;
    TNode boolean = AllocStackReg(BooleanType());
    // [rangeStart] is taken after the selector is stored and the boolean allocated, so the goto
    // check covers only the branches.
    const uint32_t rangeStart = Here();
    TPendingJumps ends(m_lists.pendingJumps);
    for (;;) {
        TNode label = calc(TokenId::Colon);
        if (!label) return false;
        if (parser.GetTokenId() != TokenId::Colon) return m_session.Fail(TQuorErrorCode::ColonExpected);
        parser.Next();
        // label = T, compared as written: the machine decides how values of two types compare.
        TNode comparison = std::make_unique<TValueNode>(NodeKind::Expression);
        comparison->position = label->position;
        comparison->resultType = BooleanType();
        comparison->items.emplace_back().operand = std::move(label);
        TExpressionItem& op = comparison->items.emplace_back();
        op.isOperator = true;
        op.op = 10 + uint8_t(TCompareOperator::Equal);
        // The temporary node shares [value]'s variable, so every branch tests the same stored
        // selector instead of evaluating it again.
        TNode selectorCopy = std::make_unique<TValueNode>(NodeKind::Temporary);
        selectorCopy->variable = value->variable;
        selectorCopy->position = value->position;
        comparison->items.emplace_back().operand = std::move(selectorCopy);
        if (!WriteCalculation(*boolean, comparison)) return false;
        uint32_t nextField = 0;
        WriteBooleanJump(*this, TOpcode::OpGotoIfFalse, *boolean, nextField);
        if (!ProcessSub(TBlock::StatementBeforeElse)) return false;
        WriteCommand(TOpcode::OpGoto);
        ends.Add(WriteJumpPlaceholder());
        // A failed test lands after this branch's jump to the end: at the next label's code, the
        // ELSE part, or the end.
        PatchJump(nextField, Here(), 5);
        if (parser.GetTokenId() == TokenId::Semicolon) parser.Next();
        // ELSE takes one statement and must be the last part: STOP must follow, with an optional
        // ";" in between.
        if (parser.GetTokenId() == TokenId::Else) {
            parser.Next();
            if (!ProcessSub(TBlock::Statement)) return false;
            if (parser.GetTokenId() == TokenId::Semicolon) parser.Next();
            if (parser.GetTokenId() != TokenId::Stop) return m_session.Fail(TQuorErrorCode::EndExpected);
        }
        if (parser.GetTokenId() == TokenId::Stop) {
            parser.Next();
            break;
        }
    }
    ends.PatchAll(*this, Here());
    // The boolean, allocated last, is freed first.
    if (!DisposeStackReg(std::move(boolean)) || !DisposeStackReg(std::move(value))) return false;
    return HasInvalidJumps(rangeStart, Here());
}

// OpTry is followed by four 32-bit offset slots, all TryPartAbsent at first: 0 for FINALLY, 1 for
// EXCEPT, 2 for a FINALLY that follows EXCEPT, and 3 for the end. Each is patched relative to
// [base], the byte after the slots; e.g. a handler starting 40 bytes past [base] gets 40.
bool TCodeEmitter::ProcessTry() {
    TQoPascalParser& parser = m_session.parser;
    parser.Next(); // TRY
    const uint32_t start = Here();
    WriteCommand(TOpcode::OpTry);
    const uint32_t offsets = Here();
    for (int i = 0; i < 4; ++i) WriteLong(TryPartAbsent);
    const uint32_t base = Here();
    auto setOffset = [&](TTryPart part) {
        const int slot = part == TTryPart::Finally ? 0 : part == TTryPart::Except ? 1 : 2;
        PatchU32(m_procedure.code, offsets + 4 * uint32_t(slot), Here() - base);
    };
    auto endPart = [&](TTryPart part) {
        WriteCommand(TOpcode::OpEndTry);
        WriteByte(uint8_t(part));
    };
    auto requireStop = [&] {
        return parser.GetTokenId() == TokenId::Stop || m_session.Fail(TQuorErrorCode::EndExpected);
    };
    // The locals count at the TRY is pushed for EXIT, which pops only down to it, and for BREAK
    // and CONTINUE, which fail when the list is deeper than at their loop's start; TPop takes the
    // count off on every return.
    m_lists.tryLocals.push_back(m_procedure.locals.size());
    struct TPop {
        std::vector<size_t>& list;
        ~TPop() { list.pop_back(); }
    } pop{m_lists.tryLocals};
    if (!ProcessSub(TBlock::TryBody)) return false;
    endPart(TTryPart::Body);
    // A TryBody ends only at EXCEPT or FINALLY, so one of them is current here.
    const bool exceptFirst = parser.GetTokenId() == TokenId::Except;
    setOffset(exceptFirst ? TTryPart::Except : TTryPart::Finally);
    parser.Next(); // EXCEPT or FINALLY
    if (!ProcessSub(TBlock::TryHandler)) return false;
    endPart(exceptFirst ? TTryPart::Except : TTryPart::Finally);
    const TokenId second = exceptFirst ? TokenId::Finally : TokenId::Except;
    // A second handler must be of the other kind; the same kind again, or any token other than
    // STOP, fails through requireStop.
    if (parser.GetTokenId() == second) {
        setOffset(exceptFirst ? TTryPart::SecondFinally : TTryPart::Except);
        parser.Next();
        if (!ProcessSub(TBlock::TryHandler) || !requireStop()) return false;
        endPart(exceptFirst ? TTryPart::SecondFinally : TTryPart::Except);
    } else if (!requireStop()) {
        return false;
    }
    parser.Next(); // STOP
    // Slot 3, the end offset, is written after the closing STOP; the stack check uses it to bound
    // the TRY's region.
    PatchU32(m_procedure.code, offsets + 12, Here() - base);
    return HasInvalidJumps(start, Here());
}

// The label must be declared in this procedure, but its place may still be unknown, so the jump
// field stays a placeholder and the goto is recorded with the position after the field and the
// label's index, for ProcessLabelForwards to patch.
bool TCodeEmitter::ProcessGoto() {
    TQoPascalParser& parser = m_session.parser;
    if (!Debug_WriteLine()) return false;
    parser.Next(); // GOTO
    // [name] refers to the parser's current token, so it is read before Next moves on.
    const std::string& name = parser.GetToken();
    int32_t index = -1;
    if (parser.GetTokenId() == TokenId::Identifier) {
        const uint32_t hash = MakeHash(name);
        for (size_t i = 0; i < m_procedure.labels.size(); ++i)
            if (m_procedure.labels[i].nameHash == hash && m_procedure.labels[i].name == name) {
                index = int32_t(i);
                break;
            }
    }
    if (index < 0) return m_session.Fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
    parser.Next();
    WriteCommand(TOpcode::OpGoto);
    WriteJumpPlaceholder();
    m_procedure.gotos.push_back({Here(), uint32_t(index)});
    return true;
}

// An identifier at the start of a statement is a label only if its name matches a declared one;
// otherwise NotALabel lets the caller read it as a statement.
TCodeEmitter::TLabelResult TCodeEmitter::ProcessLabel() {
    TQoPascalParser& parser = m_session.parser;
    const std::string& name = parser.GetToken();
    const uint32_t hash = parser.GetTokenHash();
    for (TQuorLabel& label : m_procedure.labels) {
        if (label.nameHash != hash || label.name != name) continue;
        // A label marks one place: a second one would leave earlier checks of its gotos stale.
        if (label.position != TQuorLabel::NotSet) {
            m_session.Fail(TQuorErrorCode::DuplicateIdentifier, parser.GetOriginalToken());
            return TLabelResult::Failed;
        }
        // The label's position is the code position before whatever statement follows it.
        label.position = Here();
        parser.Next();
        if (parser.GetTokenId() != TokenId::Colon) {
            m_session.Fail(TQuorErrorCode::ColonExpected);
            return TLabelResult::Failed;
        }
        parser.Next();
        return TLabelResult::Placed;
    }
    return TLabelResult::NotALabel;
}

bool TCodeEmitter::ProcessLoopJump(bool isBreak) {
    if (!m_loop) return m_session.Fail(TQuorErrorCode::NotInALoop);
    // Leaving a TRY by a jump would leave its exception frame behind.
    if (int(m_lists.tryLocals.size()) > m_loop->tryDepth) return m_session.Fail(TQuorErrorCode::InvalidJump);
    // What constructs inside the loop pushed (a CASE's selector and test) goes first.
    PopTemporariesAbove(m_loop->locals);
    // The jump's field goes on the loop's exits or continues list; the loop patches it once its
    // exit and continue targets are known.
    WriteCommand(TOpcode::OpGoto);
    (isBreak ? m_loop->exits : m_loop->continues).push_back(WriteJumpPlaceholder());
    m_session.parser.Next();
    return true;
}

// A goto crosses when exactly one of its own position and its target lies in [start, end). An
// unplaced label's target is NotSet, which counts as outside, so a goto from inside to a label not
// yet placed when the check runs counts as crossing; e.g. with range [10, 40), a goto whose field
// ends at 25 and jumps to a label at 50 crosses.
bool TCodeEmitter::JumpCrosses(uint32_t start, uint32_t end) const {
    auto inside = [&](uint32_t position) { return position >= start && position < end; };
    for (const TQuorGoto& jump : m_procedure.gotos) {
        const uint32_t target =
            jump.label < m_procedure.labels.size() ? m_procedure.labels[jump.label].position : TQuorLabel::NotSet;
        // The goto's own last byte: the position after it is already the next instruction's.
        if (inside(jump.position - 1) != inside(target)) return true;
    }
    return false;
}

// Records the range for the recheck in ProcessLabelForwards; when a goto crosses it, fails with
// InvalidJump and returns false.
bool TCodeEmitter::HasInvalidJumps(uint32_t start, uint32_t end) {
    m_lists.ranges.emplace_back(start, end);
    if (JumpCrosses(start, end)) return m_session.Fail(TQuorErrorCode::InvalidJump);
    return true;
}

bool TCodeEmitter::ProcessLabelForwards() {
    // Every declared label must have been placed somewhere in the body.
    for (const TQuorLabel& label : m_procedure.labels)
        if (label.position == TQuorLabel::NotSet) return m_session.Fail(TQuorErrorCode::LabelNotSet, label.name);
    // Gotos written after a construct were not seen by its own check.
    for (const auto& [start, end] : m_lists.ranges)
        if (JumpCrosses(start, end)) return m_session.Fail(TQuorErrorCode::InvalidJump);
    // Offsets are relative to the byte after the field and computed in 32-bit unsigned arithmetic,
    // so a backward jump wraps: target 0x10 and position 0x40 give 0xFFFFFFD0.
    for (auto it = m_procedure.gotos.rbegin(); it != m_procedure.gotos.rend(); ++it) {
        const uint32_t target = m_procedure.labels[it->label].position;
        PatchU32(m_procedure.code, it->position - 4, target - it->position);
    }
    return true;
}

} // namespace kelvory::compiler::detail
