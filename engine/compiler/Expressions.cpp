// Expressions.cpp — the expression parser: operands, prefixes, literals, operator precedence,
// constant folding and the result type of every operator. Nothing here emits code: the result
// is one value node that the assignment code generator stores later.
#include "compiler/Emitter_p.h"

#include "common/EngineText.h"

#include <cmath>
#include <limits>

namespace kelvory::compiler::detail {

namespace {

struct TOperatorRow {
    TokenId token;
    uint8_t op; // 0..9 calc codes, 10..15 compare codes + 10
    int pass; // 1: multiplying, 2: adding, 3: comparing
};

constexpr TOperatorRow OperatorRows[] = {
    {TokenId::Multiply, 2, 1},   {TokenId::Divide, 3, 1},   {TokenId::Div, 3, 1},   {TokenId::Mod, 4, 1},
    {TokenId::Shl, 5, 1},        {TokenId::Shr, 6, 1},      {TokenId::And, 7, 1},   {TokenId::Plus, 0, 2},
    {TokenId::Minus, 1, 2},      {TokenId::Or, 8, 2},       {TokenId::Xor, 9, 2},   {TokenId::GreaterEqual, 10, 3},
    {TokenId::LessEqual, 11, 3}, {TokenId::Greater, 12, 3}, {TokenId::Less, 13, 3}, {TokenId::NotEqual, 14, 3},
    {TokenId::Equal, 15, 3},
};

const TOperatorRow* FindOperatorRow(TokenId token) {
    for (const TOperatorRow& row : OperatorRows)
        if (row.token == token) return &row;
    return nullptr;
}

constexpr int PassOf(uint8_t op) { return op <= 3 ? (op == 0 || op == 1 ? 2 : 1) : op <= 7 ? 1 : op <= 9 ? 2 : 3; }

// The terminators that end an expression whatever its caller's end token is.
constexpr bool IsGeneralTerminator(TokenId token) {
    switch (token) {
    case TokenId::Semicolon:
    case TokenId::Comma:
    case TokenId::CloseRound:
    case TokenId::CloseBlock:
    case TokenId::Else:
    case TokenId::Stop:
    case TokenId::To:
    case TokenId::Until: return true;
    default: return false;
    }
}

constexpr bool IsTextBase(TBaseType t) {
    return t == TBaseType::String || t == TBaseType::Char || t == TBaseType::WideString || t == TBaseType::WideChar;
}

} // namespace

bool TCodeEmitter::EnterNesting(uint32_t position) {
    if (++m_nesting > MaxNestingDepth) {
        --m_nesting;
        return m_session.FailTooDeep(position);
    }
    return true;
}

TNode TCodeEmitter::calc(TokenId endToken) {
    if (!EnterNesting(m_session.parser.GetTokenPos())) return nullptr;
    struct TLeave {
        TCodeEmitter& e;
        ~TLeave() { e.LeaveNesting(); }
    } leave{*this};
    TQoPascalParser& parser = m_session.parser;
    TNode first;
    if (!ReadOperand(first)) return nullptr;
    if (parser.GetTokenId() == endToken || IsGeneralTerminator(parser.GetTokenId())) {
        // A lone operand, the most common expression, needs no list.
        if (!ApplyModifiers(*first)) return nullptr;
        return first;
    }
    TItemList items;
    items.reserve(7); // most expressions have at most three operands: one allocation
    items.emplace_back().operand = std::move(first);
    for (;;) {
        if (items.size() % 2 == 0) {
            if (!ReadOperand(items.emplace_back().operand)) return nullptr;
            continue;
        }
        const TokenId token = parser.GetTokenId();
        if (token == endToken) break;
        if (uint8_t(token) > 63) {
            m_session.Fail(TQuorErrorCode::SyntaxError);
            return nullptr;
        }
        if (token == TokenId::EndOfText) {
            m_session.Fail(TQuorErrorCode::UnexpectedEndOfFile);
            return nullptr;
        }
        if (IsGeneralTerminator(token)) break;
        const TOperatorRow* row = FindOperatorRow(token);
        if (!row) {
            m_session.Fail(TQuorErrorCode::SyntaxError);
            return nullptr;
        }
        TExpressionItem& item = items.emplace_back();
        item.isOperator = true;
        item.op = row->op;
        parser.Next();
    }
    if (!SortItems(items)) return nullptr;
    return std::move(items.front().operand);
}

TNode TCodeEmitter::MakeConstantNode(std::unique_ptr<TQuorValue> value, uint32_t position) {
    auto node = std::make_unique<TValueNode>(NodeKind::Constant);
    node->constant = std::move(value);
    node->position = position;
    return node;
}

TNode TCodeEmitter::MakeConstantNode(TQuorValue&& value, uint32_t position) {
    return MakeConstantNode(std::make_unique<TQuorValue>(std::move(value)), position);
}

TNode TCodeEmitter::ReadIntegerLiteral() {
    TQoPascalParser& parser = m_session.parser;
    int64_t number = 0;
    // Text that does not convert (a lone "$", more digits than 64 bits hold) is no value at all.
    if (!CompileSession::ParseIntegerLiteral(parser.GetTokenText(), number)) {
        m_session.Fail(TQuorErrorCode::MathError);
        return nullptr;
    }
    const TBaseType base = number <= std::numeric_limits<int32_t>::max()    ? TBaseType::S32
                           : number <= std::numeric_limits<uint32_t>::max() ? TBaseType::U32
                                                                            : TBaseType::S64;
    auto value = std::make_unique<TQuorValue>(uint32_t(m_session.GetType(base)), base);
    value->SetInt(number);
    TNode node = MakeConstantNode(std::move(value), parser.GetTokenPos());
    parser.Next();
    return node;
}

// ---- Operands ---------------------------------------------------------------------------------------

bool TCodeEmitter::PrefixFits(const TOperandStart& start, int32_t typeNo) {
    // NOT needs an integer or Boolean operand, minus an integer or real one.
    if (start.prefix == modNot) return m_session.IsIntBoolType(typeNo);
    if (start.prefix == modMinus) return IsIntRealType(BaseOf(typeNo));
    return true;
}

bool TCodeEmitter::ExpectOpenRound() {
    TQoPascalParser& parser = m_session.parser;
    parser.Next();
    if (parser.GetTokenId() != TokenId::OpenRound) return m_session.Fail(TQuorErrorCode::OpenRoundExpected);
    parser.Next();
    return true;
}

TNode TCodeEmitter::ReadRoundArgument() {
    TNode argument = calc(TokenId::CloseRound);
    if (!argument) return nullptr;
    if (m_session.parser.GetTokenId() != TokenId::CloseRound) {
        m_session.Fail(TQuorErrorCode::CloseRoundExpected);
        return nullptr;
    }
    return argument;
}

// LOW(type or variable), HIGH(...): the first and last value of an enumeration, as a constant.
bool TCodeEmitter::ReadLowHigh(const TOperandStart& start, TNode& node, bool high) {
    TQoPascalParser& parser = m_session.parser;
    if (!ExpectOpenRound()) return false;
    int32_t typeNo = -1;
    if (parser.GetTokenId() == TokenId::Identifier && m_session.FindType(parser.GetToken()) >= 0) {
        typeNo = m_session.AT2UT(m_session.FindType(parser.GetToken()));
        parser.Next();
    } else {
        if (parser.GetTokenId() != TokenId::Identifier) return m_session.Fail(TQuorErrorCode::IdentifierExpected);
        TNode variable = GetIdentifier(IdentMode::Variable);
        if (!variable) return false;
        typeNo = GetTypeNo(*variable);
    }
    const auto* enumeration = TypeAs<TQuorEnumType>(UsedType(typeNo));
    if (!enumeration) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    TQuorValue value(uint32_t(typeNo), TBaseType::Enumeration);
    value.intValue = high ? int64_t(enumeration->highestValue) : 0;
    node = MakeConstantNode(std::move(value), start.position);
    node->modifiers = start.prefix;
    if (parser.GetTokenId() != TokenId::CloseRound) return m_session.Fail(TQuorErrorCode::CloseRoundExpected);
    parser.Next();
    return true;
}

bool TCodeEmitter::ReadLow(const TOperandStart& start, TNode& node) { return ReadLowHigh(start, node, false); }
bool TCodeEmitter::ReadHigh(const TOperandStart& start, TNode& node) { return ReadLowHigh(start, node, true); }

// ASSIGNED(x): true for a procedure's address; for a string, PChar, procedure pointer or object
// a call of the library's !ASSIGNED.
bool TCodeEmitter::ReadAssigned(const TOperandStart& start, TNode& node) {
    TQoPascalParser& parser = m_session.parser;
    if (start.prefix == modMinus) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    if (!ExpectOpenRound()) return false;
    TNode argument = ReadRoundArgument();
    if (!argument) return false;
    const TBaseType base = BaseOf(GetTypeNo(*argument));
    const bool isAddress = argument->kind == NodeKind::ProcAddress;
    if (!isAddress && base != TBaseType::String && base != TBaseType::PChar && base != TBaseType::ProcPtr &&
        base != TBaseType::Class)
        return m_session.Fail(TQuorErrorCode::TypeMismatch);
    if (isAddress) {
        TQuorValue truth;
        m_session.SetBoolean(true, truth);
        truth.typeNo = uint32_t(BooleanType());
        node = MakeConstantNode(std::move(truth), start.position);
    } else {
        const int32_t assigned = m_session.LookupProcedure("!ASSIGNED");
        if (assigned < 0) return m_session.Fail(TQuorErrorCode::UnknownIdentifier, "Assigned");
        node = std::make_unique<TValueNode>(NodeKind::Call);
        node->procedure = assigned;
        node->position = start.position;
        TArgument& record = node->arguments.emplace_back();
        record.declaredType = GetTypeNo(*argument);
        record.position = parser.GetTokenPos();
        record.value = std::move(argument);
    }
    node->modifiers = start.prefix;
    parser.Next();
    return true;
}

bool TCodeEmitter::ReadNil(const TOperandStart& start, TNode& node) {
    if (start.prefix) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    node = std::make_unique<TValueNode>(NodeKind::Nil);
    node->position = start.position;
    m_session.parser.Next();
    return true;
}

// CHR(integer): the character of that code.
bool TCodeEmitter::ReadChr(const TOperandStart& start, TNode& node) {
    if (start.prefix) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    if (!ExpectOpenRound()) return false;
    TNode argument = ReadRoundArgument();
    if (!argument) return false;
    if (!IsIntType(BaseOf(GetTypeNo(*argument)))) return m_session.Fail(TQuorErrorCode::TypeMismatch);
    node = std::make_unique<TValueNode>(NodeKind::Cast);
    node->targetType = m_session.GetType(TBaseType::Char);
    node->position = start.position;
    node->inner = std::move(argument);
    m_session.parser.Next();
    return true;
}

// ORD(character or enumeration value): its ordinal.
bool TCodeEmitter::ReadOrd(const TOperandStart& start, TNode& node) {
    if (!ExpectOpenRound()) return false;
    TNode argument = ReadRoundArgument();
    if (!argument) return false;
    const int32_t typeNo = GetTypeNo(*argument);
    TBaseType target;
    if (BaseOf(typeNo) == TBaseType::Char) {
        target = TBaseType::U8;
    } else if (const auto* enumeration = TypeAs<TQuorEnumType>(UsedType(typeNo))) {
        target = EnumStorageType(enumeration->highestValue);
    } else {
        return m_session.Fail(TQuorErrorCode::TypeMismatch);
    }
    node = std::make_unique<TValueNode>(NodeKind::Cast);
    node->targetType = m_session.GetType(target);
    node->position = start.position;
    node->inner = std::move(argument);
    // The prefix acts on the ordinal, after the cast; a negated ordinal is a signed number.
    if (start.prefix == modMinus) {
        auto outer = std::make_unique<TValueNode>(NodeKind::Cast);
        outer->targetType = m_session.GetType(TBaseType::S32);
        outer->position = start.position;
        outer->inner = std::move(node);
        node = std::move(outer);
    }
    node->modifiers = start.prefix;
    m_session.parser.Next();
    return true;
}

TCodeEmitter::TBuiltInReader TCodeEmitter::FindBuiltInOperand(std::string_view name) {
    // The operands that look like identifiers but are read by the compiler itself; one row each.
    struct TBuiltInOperand {
        std::string_view name; // upper-cased, as the tokenizer gives identifiers
        TBuiltInReader read;
    };
    static constexpr TBuiltInOperand BuiltInOperands[] = {
        {"ASSIGNED", &TCodeEmitter::ReadAssigned},
        {"HIGH", &TCodeEmitter::ReadHigh},
        {"LOW", &TCodeEmitter::ReadLow},
        {"NIL", &TCodeEmitter::ReadNil},
    };
    for (const TBuiltInOperand& row : BuiltInOperands)
        if (row.name == name) return row.read;
    return nullptr;
}

bool TCodeEmitter::ReadOperand(TNode& operand) {
    TQoPascalParser& parser = m_session.parser;
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) { return m_session.Fail(code, parameter); };
    TOperandStart start;
    if (parser.GetTokenId() == TokenId::Not) {
        start.prefix = modNot;
        parser.Next();
    } else if (parser.GetTokenId() == TokenId::Minus) {
        start.prefix = modMinus;
        parser.Next();
    }
    const uint8_t prefix = start.prefix;
    start.position = parser.GetTokenPos();
    const uint32_t position = start.position;
    TNode node;
    switch (parser.GetTokenId()) {
    case TokenId::EndOfText: return fail(TQuorErrorCode::UnexpectedEndOfFile);
    case TokenId::Identifier: {
        if (const TBuiltInReader read = FindBuiltInOperand(parser.GetTokenText())) {
            if (!(this->*read)(start, node)) return false;
            break;
        }
        node = GetIdentifier(IdentMode::Any);
        if (!node) return false;
        const int32_t typeNo = GetTypeNo(*node);
        if (typeNo < 0) return m_session.FailAt(node->position, TQuorErrorCode::TypeMismatch);
        if (!PrefixFits(start, typeNo)) return fail(TQuorErrorCode::TypeMismatch);
        node->modifiers |= prefix;
        break;
    }
    case TokenId::OpenRound: {
        parser.Next();
        TNode inner = ReadRoundArgument();
        if (!inner) return false;
        parser.Next();
        if (prefix && (GetTypeNo(*inner) < 0 || !PrefixFits(start, GetTypeNo(*inner))))
            return fail(TQuorErrorCode::TypeMismatch);
        if (prefix && (inner->modifiers & (modNot | modMinus) & ~prefix)) {
            // -(NOT x) and NOT (-x): the outer prefix acts on the inner result, through a cast of
            // the inner value to its own type that carries the outer prefix.
            auto outer = std::make_unique<TValueNode>(NodeKind::Cast);
            outer->targetType = GetTypeNo(*inner);
            outer->position = inner->position;
            outer->modifiers = prefix;
            outer->inner = std::move(inner);
            inner = std::move(outer);
        } else {
            inner->modifiers ^= prefix; // NOT (NOT x) is x again
        }
        node = std::move(inner);
        break;
    }
    case TokenId::OpenBlock: {
        if (prefix) return fail(TQuorErrorCode::TypeMismatch);
        node = std::make_unique<TValueNode>(NodeKind::ArrayConstructor);
        node->position = position;
        parser.Next();
        while (parser.GetTokenId() != TokenId::CloseBlock) {
            if (parser.GetTokenId() == TokenId::OpenBlock)
                return m_session.FailAt(position, TQuorErrorCode::IdentifierExpected);
            TNode element = calc(TokenId::CloseBlock);
            if (!element) return false;
            node->arguments.push_back({std::move(element), nullptr, -1, 0});
            if (parser.GetTokenId() == TokenId::Comma) parser.Next();
        }
        parser.Next();
        break;
    }
    case TokenId::Integer:
    case TokenId::HexInt:
        node = ReadIntegerLiteral();
        if (!node) return false;
        node->modifiers = prefix;
        break;
    case TokenId::Real: {
        if (prefix == modNot) return fail(TQuorErrorCode::TypeMismatch);
        long double number = 0;
        if (!CompileSession::ParseRealLiteral(parser.GetTokenText(), number) || !std::isfinite(number))
            return fail(TQuorErrorCode::MathError);
        TQuorValue value(uint32_t(m_session.GetType(TBaseType::Extended)), TBaseType::Extended);
        value.SetReal(number);
        node = MakeConstantNode(std::move(value), position);
        node->modifiers = prefix;
        parser.Next();
        break;
    }
    case TokenId::String:
    case TokenId::Char: {
        if (prefix) return fail(TQuorErrorCode::TypeMismatch);
        TQuorValue value;
        if (!m_session.ReadTextRun(value)) return false;
        value.typeNo = uint32_t(m_session.AT2UT(int32_t(value.typeNo)));
        node = MakeConstantNode(std::move(value), position);
        break;
    }
    case TokenId::AddressOf: {
        if (prefix) return fail(TQuorErrorCode::TypeMismatch);
        parser.Next();
        if (parser.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected);
        const int32_t number = m_session.LookupProcedure(parser.GetToken());
        if (number < 0) return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        TQuorInternalProcedure* procedure = m_session.InternalProcAt(number);
        if (!procedure) return fail(TQuorErrorCode::TypeMismatch);
        procedure->exportMode = ExportMode::NameAndDeclaration;
        parser.Next();
        node = std::make_unique<TValueNode>(NodeKind::ProcAddress);
        node->procedure = number;
        node->position = parser.GetTokenPos();
        break;
    }
    case TokenId::Chr:
        if (!ReadChr(start, node)) return false;
        break;
    case TokenId::Ord:
        if (!ReadOrd(start, node)) return false;
        break;
    default: return fail(TQuorErrorCode::SyntaxError);
    }
    operand = std::move(node);
    return true;
}

// ---- folding and precedence ----

int32_t TCodeEmitter::TypeNumberOf(int32_t usedTypeNo) {
    const TQuorType* type = UsedType(usedTypeNo);
    if (!type) return -1;
    auto it = m_typeNumbers.find(type);
    if (it == m_typeNumbers.end()) {
        // Types are added during a compile; the map is rebuilt when one is missing.
        m_typeNumbers.clear();
        for (size_t i = 0; i < m_session.types.size(); ++i) m_typeNumbers.emplace(m_session.types[i].get(), int32_t(i));
        it = m_typeNumbers.find(type);
        if (it == m_typeNumbers.end()) return -1;
    }
    return it->second;
}

bool TCodeEmitter::ApplyModifiers(TValueNode& node) {
    if (node.kind != NodeKind::Constant || !node.constant) return true;
    TQuorValue& value = *node.constant;
    const uint8_t modifiers = node.modifiers & (modNot | modMinus);
    if (modifiers) node.items.clear(); // the operands folded into the value no longer tell it
    const TBaseType base = value.baseType;
    if (modifiers == modNot) {
        // Integers are complemented bitwise, as the machine does it for a variable; Booleans and
        // other enumerations are negated logically.
        if (IsIntType(base))
            value.SetInt(~value.intValue);
        else if (base == TBaseType::Enumeration)
            value.intValue = value.intValue == 0 ? 1 : 0;
        node.modifiers &= uint8_t(~modNot);
    } else if (modifiers == modMinus) {
        if (base == TBaseType::U8 || base == TBaseType::U16 || base == TBaseType::U32) {
            // The negated value goes into the smallest signed type that holds it.
            const int64_t negated = -value.intValue; // at most 2^32 - 1 in magnitude: no overflow
            const TBaseType target = negated >= std::numeric_limits<int8_t>::min()    ? TBaseType::S8
                                     : negated >= std::numeric_limits<int16_t>::min() ? TBaseType::S16
                                     : negated >= std::numeric_limits<int32_t>::min() ? TBaseType::S32
                                                                                      : TBaseType::S64;
            value.typeNo = uint32_t(m_session.GetType(target));
            value.baseType = target;
            value.SetInt(negated);
        } else if (IsIntType(base)) {
            value.SetInt(int64_t(0 - uint64_t(value.intValue)));
        } else if (IsRealType(base)) {
            value.SetReal(-value.realValue);
        }
        node.modifiers &= uint8_t(~modMinus);
    }
    return true;
}

bool TCodeEmitter::FoldConstants(TValueNode& left, uint8_t op, const TValueNode& right) {
    // The folding works on type numbers; nodes carry used type numbers.
    TQuorValue& l = *left.constant;
    TQuorValue r = *right.constant;
    const int32_t leftType = TypeNumberOf(int32_t(l.typeNo));
    const int32_t rightType = TypeNumberOf(int32_t(r.typeNo));
    if (leftType < 0 || rightType < 0) return m_session.FailAt(right.position, TQuorErrorCode::InternalError, "00020");
    l.typeNo = uint32_t(leftType);
    r.typeNo = uint32_t(rightType);
    if (!m_session.PreCalc(l, op, r, right.position)) return false;
    l.typeNo = uint32_t(m_session.AT2UT(int32_t(l.typeNo)));
    return true;
}

// The value of the folded arithmetic [node] as the run-time code computes it into a cell of
// [typeNo]: the first operand is converted to that type, a nested expression on the right is
// computed into a temporary of it, a plain right operand keeps its own type. nullptr when some
// operand is no number or does not convert (the fold made while reading then stands).
// 1 + 1 + ... + 1 keeps its operands nested through the first ones, as deep as the chain is
// long: that spine is walked in a loop, from the innermost operation out. Only the right
// operands, which nest as deep as brackets do, are folded by recursion.
std::unique_ptr<TQuorValue> TCodeEmitter::FoldInType(const TValueNode& node, int32_t typeNo, bool& failed) {
    const TBaseType base = BaseOf(typeNo);
    const int32_t typeNumber = TypeNumberOf(typeNo);
    if (typeNumber < 0) return nullptr;
    const size_t spineBase = m_lists.folds.size();
    struct TDropSpine {
        std::vector<const TValueNode*>& spine;
        size_t base;
        ~TDropSpine() { spine.resize(base); }
    } dropSpine{m_lists.folds, spineBase};
    const TValueNode* leafNode = &node;
    for (;;) {
        if (!leafNode->constant) return nullptr;
        if (leafNode->items.size() != 3) break;
        m_lists.folds.push_back(leafNode);
        leafNode = leafNode->items[0].operand.get();
    }
    const TQuorValue& leaf = *leafNode->constant;
    if (!IsIntRealType(leaf.baseType)) return nullptr;
    auto value = std::make_unique<TQuorValue>(uint32_t(typeNumber), base);
    if (IsRealType(base))
        value->SetReal(IsRealType(leaf.baseType) ? leaf.realValue : static_cast<long double>(leaf.intValue));
    else if (IsIntType(leaf.baseType))
        value->SetInt(leaf.intValue);
    else
        return nullptr; // a real does not go into an integer
    // From the innermost operation out; a nested fold on the right leaves the list as it found it.
    for (size_t k = m_lists.folds.size(); k-- > spineBase;) {
        const TValueNode& step = *m_lists.folds[k];
        const TValueNode& rightNode = *step.items[2].operand;
        std::unique_ptr<TQuorValue> right;
        if (rightNode.items.size() == 3) {
            right = FoldInType(rightNode, typeNo, failed);
        } else if (rightNode.constant && IsIntRealType(rightNode.constant->baseType)) {
            right = std::make_unique<TQuorValue>(*rightNode.constant);
            const int32_t rightType = TypeNumberOf(int32_t(right->typeNo));
            if (rightType < 0) return nullptr;
            right->typeNo = uint32_t(rightType);
        }
        if (!right) return nullptr;
        if (!m_session.PreCalc(*value, step.items[1].op, *right, rightNode.position)) {
            failed = true;
            return nullptr;
        }
    }
    return value;
}

bool TCodeEmitter::RefoldInType(TValueNode& node, int32_t typeNo) {
    if (node.kind != NodeKind::Constant || node.items.size() != 3 || !IsIntRealType(BaseOf(typeNo))) return true;
    bool failed = false;
    std::unique_ptr<TQuorValue> value = FoldInType(node, typeNo, failed);
    if (failed) return false;
    if (!value) return true;
    value->typeNo = uint32_t(m_session.AT2UT(int32_t(value->typeNo)));
    node.constant = std::move(value);
    node.items.clear();
    return true;
}

void TCodeEmitter::WarnBooleanConstants(const TValueNode& left, const TValueNode& right, uint8_t op) {
    const bool leftJudged = left.kind == NodeKind::Constant;
    const TValueNode& judged = leftJudged ? left : right;
    if (judged.kind != NodeKind::Constant || !judged.constant) return;
    const bool truth = (judged.constant->intValue & 0xFF) != 0;
    const bool isAnd = op == 7;
    TQuorWarningCode code;
    std::string parameter;
    if (isAnd) {
        if (truth) {
            code = TQuorWarningCode::NotNeeded;
            parameter = leftJudged ? "\"True and\"" : "\"and True\"";
        } else {
            code = TQuorWarningCode::AlwaysEvaluatesTo;
            parameter = "False";
        }
    } else if (truth) {
        code = TQuorWarningCode::AlwaysEvaluatesTo;
        parameter = "True";
    } else {
        code = TQuorWarningCode::NotNeeded;
        parameter = leftJudged ? "\"False or\"" : "\"or False\"";
    }
    m_session.compiler.MakeWarning({}, code, parameter)->position = judged.position;
}

int32_t TCodeEmitter::GetResultType(const TValueNode& left, const TValueNode& right, uint8_t op) {
    const int32_t lt = GetTypeNo(left);
    const int32_t rt = GetTypeNo(right);
    if (lt < 0 || rt < 0 || !UsedType(lt) || !UsedType(rt)) return -1;
    const TBaseType lb = BaseOf(lt);
    const TBaseType rb = BaseOf(rt);
    // Two integers, by far the most common operands, answer at once: arithmetic in the first
    // one's type, a comparison as Boolean.
    if (IsIntType(lb) && IsIntType(rb)) return op <= 9 ? lt : BooleanType();
    const bool lVariant = lb == TBaseType::Variant, rVariant = rb == TBaseType::Variant;
    const bool bothInt = IsIntType(lb) && IsIntType(rb);
    const bool bothNumeric = IsIntRealType(lb) && IsIntRealType(rb);
    auto numericResult = [&] { return IsRealType(lb) ? lt : rt; };
    auto in = [](TBaseType b, std::initializer_list<TBaseType> set) {
        for (const TBaseType s : set)
            if (s == b) return true;
        return false;
    };
    using B = TBaseType;
    const int32_t boolean = BooleanType();
    if (op == 0) {
        if (lVariant &&
            (rVariant || in(rb, {B::String, B::WideString, B::WideChar, B::PChar, B::Char}) || IsIntRealType(rb)))
            return lt;
        if (rVariant && (lVariant || in(lb, {B::String, B::PChar, B::Char}) || IsIntRealType(lb))) return rt;
        if (bothInt) return lt;
        if (bothNumeric) return numericResult();
        if (in(lb, {B::String, B::Char}) && in(rb, {B::String, B::Char})) return m_session.GetType(B::String);
        if (IsTextBase(lb) && IsTextBase(rb)) return m_session.GetType(B::WideString);
        return -1;
    }
    if (op <= 3) {
        if (lVariant && (rVariant || IsIntRealType(rb))) return lt;
        if (rVariant && (lVariant || IsIntRealType(lb))) return rt;
        if (bothInt) return lt;
        if (bothNumeric) return numericResult();
        return -1;
    }
    if (op <= 9) {
        if (lVariant && (rVariant || IsIntType(rb))) return lt;
        if (rVariant && (lVariant || IsIntType(lb))) return rt;
        if (bothInt) return lt;
        if (op >= 7 && lt == boolean && rt == boolean) {
            if ((op == 7 || op == 8) && (left.kind == NodeKind::Constant || right.kind == NodeKind::Constant))
                WarnBooleanConstants(left, right, op);
            return boolean;
        }
        return -1;
    }
    auto comparable = [&](B b) { return b == B::Variant || in(b, {B::String, B::PChar, B::Char}) || IsIntRealType(b); };
    if (lVariant && comparable(rb)) return lt;
    if (rVariant && comparable(lb)) return rt;
    if (bothInt || bothNumeric) return boolean;
    if (IsTextBase(lb) && IsTextBase(rb)) return boolean;
    if (op >= 14 && lb == B::Enumeration && lt == rt) return boolean;
    if (lVariant || rVariant) return boolean;
    return -1;
}

bool TCodeEmitter::CombineClasses(TNode& left, TNode& right, uint8_t op, TNode& result) {
    auto isClass = [&](const TValueNode& n) { return BaseOf(GetTypeNo(n)) == TBaseType::Class; };
    // Both sides must be class values or NIL: a number or a text has no class to compare by.
    const bool leftFits = isClass(*left) || left->kind == NodeKind::Nil;
    const bool rightFits = isClass(*right) || right->kind == NodeKind::Nil;
    if (!leftFits || !rightFits) return m_session.FailAt(right->position, TQuorErrorCode::TypeMismatch);
    if (!isClass(*left)) std::swap(left, right);
    const auto* classType = TypeAs<TQuorClassType>(UsedType(GetTypeNo(*left)));
    int32_t procedure = -1;
    if (!classType || !classType->classInterface ||
        !classType->classInterface->CompareClass(right->kind == NodeKind::Nil ? -1 : GetTypeNo(*right), procedure) ||
        !DeclarationOf(procedure))
        return m_session.FailAt(right->position, TQuorErrorCode::TypeMismatch);
    std::string rest = *DeclarationOf(procedure);
    GRFW(rest);
    GRFW(rest);
    const int32_t firstType = StrToIntDef(GRFW(rest), -1);
    GRFW(rest);
    const int32_t secondType = StrToIntDef(GRFW(rest), -1);
    // A comparison whose operands have no type to be passed as (no TObject behind it) is refused.
    if (firstType < 0 || secondType < 0) return m_session.FailAt(right->position, TQuorErrorCode::TypeMismatch);
    result = std::make_unique<TValueNode>(NodeKind::Call);
    result->procedure = procedure;
    result->position = left->position;
    if (op == 14) result->modifiers = modNot;
    const uint32_t leftPosition = left->position, rightPosition = right->position;
    result->arguments.push_back({std::move(left), nullptr, firstType, leftPosition});
    result->arguments.push_back({std::move(right), nullptr, secondType, rightPosition});
    return true;
}

namespace {

// Makes [node]'s items the three of [left] [op] [right].
inline void SetOperands(TValueNode& node, TNode&& left, uint8_t op, TNode&& right) {
    node.items.reserve(3);
    node.items.emplace_back().operand = std::move(left);
    TExpressionItem& opItem = node.items.emplace_back();
    opItem.isOperator = true;
    opItem.op = op;
    node.items.emplace_back().operand = std::move(right);
}

} // namespace

bool TCodeEmitter::Combine(TNode& left, uint8_t op, TNode& right, TNode& combined) {
    const bool isClassCompare =
        (op == 14 || op == 15) && left->kind != NodeKind::ProcAddress && right->kind != NodeKind::ProcAddress &&
        (BaseOf(GetTypeNo(*left)) == TBaseType::Class || BaseOf(GetTypeNo(*right)) == TBaseType::Class);
    if (isClassCompare) return CombineClasses(left, right, op, combined);
    if (left->kind == NodeKind::Constant && right->kind == NodeKind::Constant) {
        // Arithmetic on numbers keeps its operands beside the folded value: the destination may
        // compute in another type and fold them again (see RefoldInType). Texts are folded once:
        // a copy of each partial text would make a long run of them quadratic.
        TNode unfolded;
        if (op <= LastCalcOperator && IsIntRealType(left->constant->baseType) &&
            IsIntRealType(right->constant->baseType)) {
            unfolded = MakeConstantNode(std::make_unique<TQuorValue>(*left->constant), left->position);
            unfolded->items = std::move(left->items);
        }
        left->items.clear();
        if (!FoldConstants(*left, op, *right)) return false;
        combined = std::move(left);
        if (unfolded) SetOperands(*combined, std::move(unfolded), op, std::move(right));
        return true;
    }
    const int32_t resultType = GetResultType(*left, *right, op);
    if (resultType < 0) return m_session.FailAt(right->position, TQuorErrorCode::TypeMismatch);
    combined = std::make_unique<TValueNode>(NodeKind::Expression);
    combined->position = left->position;
    combined->resultType = resultType;
    SetOperands(*combined, std::move(left), op, std::move(right));
    return true;
}

bool TCodeEmitter::SortItems(TItemList& items) {
    if (items.empty() || items.size() % 2 == 0) return m_session.Fail(TQuorErrorCode::InternalError, "00021");
    for (size_t i = 0; i < items.size(); i += 2)
        if (!ApplyModifiers(*items[i].operand)) return false;
    if (items.size() == 1) return true;
    if (items.size() == 3) { // one operator, the most common expression after a lone operand
        TNode combined;
        if (!Combine(items[0].operand, items[1].op, items[2].operand, combined)) return false;
        items[0].operand = std::move(combined);
        items.erase(items.begin() + 1, items.end());
        return true;
    }
    // Each pass sweeps the list once from the left, so operators of one pass associate to the
    // left, and compacts the list in place for the next pass: [kept] items are kept in front,
    // the last of them the left operand of the next operator of this pass.
    for (int pass = 1; pass <= 3 && items.size() > 1; ++pass) {
        bool any = false;
        for (size_t i = 1; i < items.size() && !any; i += 2) any = PassOf(items[i].op) == pass;
        if (!any) continue;
        size_t kept = 1;
        for (size_t i = 1; i + 1 < items.size(); i += 2) {
            const uint8_t op = items[i].op;
            if (PassOf(op) != pass) {
                if (kept != i) {
                    items[kept] = std::move(items[i]);
                    items[kept + 1] = std::move(items[i + 1]);
                }
                kept += 2;
                continue;
            }
            TNode combined;
            if (!Combine(items[kept - 1].operand, op, items[i + 1].operand, combined)) return false;
            items[kept - 1].operand = std::move(combined);
        }
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    }
    return true;
}

} // namespace kelvory::compiler::detail
