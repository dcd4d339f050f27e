// ConstExpr.cpp — constant expressions of CONST declarations and the folding of two operands.
// Folding never relies on hardware traps or undefined behaviour: integer arithmetic is done in
// unsigned 64-bit and reduced to the left operand's width, division by zero and the one
// overflowing signed division are checked before dividing, shift counts are bounded, and a real
// result that is infinite or NaN from finite operands is a math error.
#include "compiler/CompileSession_p.h"

#include "common/EngineText.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <limits>

namespace kelvory::compiler::detail {

namespace {

constexpr bool IsUnsignedCode(TBaseType t) { return t == TBaseType::U8 || t == TBaseType::U16 || t == TBaseType::U32; }
constexpr bool IsTextCode(TBaseType t) {
    return t == TBaseType::String || t == TBaseType::Char || t == TBaseType::WideString || t == TBaseType::WideChar;
}
constexpr bool IsWideCode(TBaseType t) { return t == TBaseType::WideString || t == TBaseType::WideChar; }

// Operator codes of constant expressions (0..9 are also the calc operator codes).
enum class ConstOp : uint8_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    Mod = 4,
    Shl = 5,
    Shr = 6,
    And = 7,
    Or = 8,
    Xor = 9,
    GreaterEqual = 10,
    LessEqual = 11,
    Greater = 12,
    Less = 13,
    NotEqual = 14,
    Equal = 15,
};

struct TOperatorRow {
    TokenId token;
    ConstOp op;
    int level;
};

constexpr TOperatorRow Operators[] = {
    {TokenId::Plus, ConstOp::Add, 2},
    {TokenId::Minus, ConstOp::Subtract, 2},
    {TokenId::Multiply, ConstOp::Multiply, 1},
    {TokenId::Divide, ConstOp::Divide, 1},
    {TokenId::Mod, ConstOp::Mod, 1},
    {TokenId::Shl, ConstOp::Shl, 1},
    {TokenId::Shr, ConstOp::Shr, 1},
    {TokenId::And, ConstOp::And, 1},
    {TokenId::Or, ConstOp::Or, 2},
    {TokenId::Xor, ConstOp::Xor, 2},
    {TokenId::GreaterEqual, ConstOp::GreaterEqual, 3},
    {TokenId::LessEqual, ConstOp::LessEqual, 3},
    {TokenId::Greater, ConstOp::Greater, 3},
    {TokenId::Less, ConstOp::Less, 3},
    {TokenId::NotEqual, ConstOp::NotEqual, 3},
    {TokenId::Equal, ConstOp::Equal, 3},
};

const TOperatorRow* FindOperator(TokenId token) {
    for (const TOperatorRow& row : Operators)
        if (row.token == token) return &row;
    return nullptr;
}

int LevelOf(ConstOp op) {
    for (const TOperatorRow& row : Operators)
        if (row.op == op) return row.level;
    return 0;
}

bool EndsExpression(TokenId token, TokenId stop) {
    switch (token) {
    case TokenId::Semicolon:
    case TokenId::Comma:
    case TokenId::CloseRound:
    case TokenId::CloseBlock:
    case TokenId::Else:
    case TokenId::Stop:
    case TokenId::To: return true;
    default: return token == stop;
    }
}

// The text of a value as 8-bit or 16-bit text; false for a code that is no text.
bool GetText8(const TQuorValue& v, std::string& out) {
    switch (v.baseType) {
    case TBaseType::String: out = v.text; return true;
    case TBaseType::Char: out.assign(1, char(v.intValue)); return true;
    case TBaseType::WideString: out = Utf16ToUtf8(v.wideText); return true;
    case TBaseType::WideChar: out = Utf16ToUtf8(std::u16string(1, char16_t(v.intValue))); return true;
    default: return false;
    }
}

bool GetText16(const TQuorValue& v, std::u16string& out) {
    switch (v.baseType) {
    case TBaseType::String: out = Utf8ToUtf16(v.text); return true;
    // A character code is one 16-bit character of that code (Chr(233) is 'é').
    case TBaseType::Char: out.assign(1, char16_t(v.intValue)); return true;
    case TBaseType::WideString: out = v.wideText; return true;
    case TBaseType::WideChar: out.assign(1, char16_t(v.intValue)); return true;
    default: return false;
    }
}

// GetInt/GetUInt/GetInt64: integer codes, characters as their codes and enumeration ordinals.
bool GetIntegral(const TQuorValue& v, int64_t& out) {
    if (IsIntType(v.baseType) || v.baseType == TBaseType::Char || v.baseType == TBaseType::WideChar ||
        v.baseType == TBaseType::Enumeration) {
        out = v.intValue;
        return true;
    }
    return false;
}

bool GetRealValue(const TQuorValue& v, long double& out) {
    if (IsIntType(v.baseType)) {
        out = static_cast<long double>(v.intValue);
        return true;
    }
    if (IsRealType(v.baseType)) {
        out = v.realValue;
        return true;
    }
    return false;
}

template<typename T>
int Compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool CompareResult(ConstOp op, int order) {
    switch (op) {
    case ConstOp::GreaterEqual: return order >= 0;
    case ConstOp::LessEqual: return order <= 0;
    case ConstOp::Greater: return order > 0;
    case ConstOp::Less: return order < 0;
    case ConstOp::NotEqual: return order != 0;
    default: return order == 0;
    }
}

// Byte order of 8-bit texts, as the machine compares them (unsigned bytes).
int CompareBytes(const std::string& a, const std::string& b) {
    const int r = std::string_view(a).compare(std::string_view(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

bool CompileSession::ParseIntegerLiteral(std::string_view text, int64_t& value) {
    if (!text.empty() && text.size() <= 18 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        // Up to 18 decimal digits never overflow: most literals are read here.
        int64_t number = 0;
        for (const char c : text) number = number * 10 + (c - '0');
        value = number;
        return true;
    }
    const bool hex = !text.empty() && text[0] == '$';
    const char* first = text.data() + (hex ? 1 : 0);
    const char* last = text.data() + text.size();
    if (first == last) return false;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    return error == std::errc() && end == last && value >= 0;
}

bool CompileSession::ParseRealLiteral(std::string_view text, long double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

void CompileSession::SetBoolean(bool flag, TQuorValue& value) const {
    value.Initialize(compiler.GetBooleanType(), TBaseType::Enumeration);
    value.intValue = flag ? 1 : 0;
}

void CompileSession::SetString(std::string text, TQuorValue& value) const {
    value.Initialize(uint32_t(FindType("STRING")), TBaseType::String);
    value.text = std::move(text);
}

void CompileSession::SetWideString(std::u16string text, TQuorValue& value) const {
    value.Initialize(uint32_t(FindType("WIDESTRING")), TBaseType::WideString);
    value.wideText = std::move(text);
}

bool CompileSession::ReadTextRun(TQuorValue& value) {
    // The run in order: the bytes of each string literal and the code of each character literal.
    struct TRunPart {
        bool isCode;
        std::string bytes;
        uint32_t code;
    };
    // An 8-bit run of one byte is a Char, any other a String.
    auto setNarrow = [&](std::string text) {
        if (text.size() == 1) {
            value.Initialize(uint32_t(FindType("CHAR")), TBaseType::Char);
            value.intValue = uint8_t(text[0]);
        } else {
            SetString(std::move(text), value);
        }
        return true;
    };
    std::vector<TRunPart> parts;
    bool wide = false;
    bool previousWasString = false;
    if (parser.GetTokenId() == TokenId::String) {
        // Most runs are one string literal alone: it needs no list of parts.
        const std::string& token = parser.GetToken();
        std::string bytes = token.substr(1, token.size() - 2);
        parser.Next();
        if (parser.GetTokenId() != TokenId::String && parser.GetTokenId() != TokenId::Char) {
            return setNarrow(std::move(bytes));
        }
        parts.push_back({false, std::move(bytes), 0});
        previousWasString = true;
    }
    while (parser.GetTokenId() == TokenId::String || parser.GetTokenId() == TokenId::Char) {
        const std::string& token = parser.GetToken();
        if (parser.GetTokenId() == TokenId::String) {
            // 'it''s' is two string tokens: a quote joins them.
            if (previousWasString) parts.push_back({false, "'", 0});
            parts.push_back({false, token.substr(1, token.size() - 2), 0});
            previousWasString = true;
        } else {
            int32_t code = -1;
            const std::string digits = token.substr(1);
            if (digits.empty() || digits == "$" || !TryStrToInt(digits, code) || code < 0 || code > 0xFFFF)
                return Fail(TQuorErrorCode::CharError);
            if (code > 0xFF) wide = true;
            parts.push_back({true, {}, uint32_t(code)});
            previousWasString = false;
        }
        parser.Next();
    }
    if (wide) {
        std::u16string text;
        for (const TRunPart& part : parts) {
            if (part.isCode)
                text.push_back(char16_t(part.code));
            else
                text += Utf8ToUtf16(part.bytes);
        }
        if (text.size() == 1) {
            value.Initialize(uint32_t(FindType("WIDECHAR")), TBaseType::WideChar);
            value.intValue = text[0];
        } else {
            SetWideString(std::move(text), value);
        }
        return true;
    }
    std::string text;
    for (const TRunPart& part : parts) {
        if (part.isCode)
            text.push_back(char(part.code));
        else
            text += part.bytes;
    }
    return setNarrow(std::move(text));
}

std::unique_ptr<TQuorValue> CompileSession::ReadConstant(TokenId stopToken, int depth) {
    if (depth >= MaxNestingDepth) {
        FailTooDeep(parser.GetTokenPos());
        return nullptr;
    }
    struct TOperand {
        TQuorValue value;
        uint32_t position;
    };
    std::vector<TOperand> operands;
    std::vector<ConstOp> operators; // operators[i] stands between operands[i] and operands[i + 1]
    for (;;) {
        const uint32_t operandPosition = parser.GetTokenPos();
        enum class Prefix { None, Not, Minus } prefix = Prefix::None;
        if (parser.GetTokenId() == TokenId::Not) {
            prefix = Prefix::Not;
            parser.Next();
        } else if (parser.GetTokenId() == TokenId::Minus) {
            prefix = Prefix::Minus;
            parser.Next();
        }
        TOperand& operand = operands.emplace_back();
        operand.position = operandPosition;
        TQuorValue& value = operand.value;
        switch (parser.GetTokenId()) {
        case TokenId::Identifier: {
            const int32_t index = FindConstant(parser.GetToken());
            if (index < 0) {
                Fail(TQuorErrorCode::UnknownIdentifier, "");
                return nullptr;
            }
            value = constants[size_t(index)]->value;
            parser.Next();
            break;
        }
        case TokenId::OpenRound: {
            parser.Next();
            std::unique_ptr<TQuorValue> inner = ReadConstant(TokenId::CloseRound, depth + 1);
            if (!inner) return nullptr;
            if (parser.GetTokenId() != TokenId::CloseRound) {
                Fail(TQuorErrorCode::CloseRoundExpected);
                return nullptr;
            }
            value = std::move(*inner);
            parser.Next();
            break;
        }
        case TokenId::Integer:
        case TokenId::HexInt: {
            int64_t number = 0;
            // A literal that does not convert, or lies beyond the 64-bit range, is no value at all.
            if (!ParseIntegerLiteral(parser.GetTokenText(), number)) {
                Fail(TQuorErrorCode::MathError);
                return nullptr;
            }
            if (number <= std::numeric_limits<int32_t>::max())
                value.Initialize(uint32_t(FindType("LONGINT")), TBaseType::S32);
            else
                value.Initialize(uint32_t(FindType("INT64")), TBaseType::S64);
            value.intValue = number;
            parser.Next();
            break;
        }
        case TokenId::Real: {
            long double number = 0;
            if (!ParseRealLiteral(parser.GetTokenText(), number) || !std::isfinite(number)) {
                Fail(TQuorErrorCode::MathError);
                return nullptr;
            }
            value.Initialize(uint32_t(FindType("EXTENDED")), TBaseType::Extended);
            value.realValue = number;
            parser.Next();
            break;
        }
        case TokenId::String:
        case TokenId::Char:
            if (!ReadTextRun(value)) return nullptr;
            break;
        case TokenId::EndOfText: Fail(TQuorErrorCode::UnexpectedEndOfFile); return nullptr;
        default: Fail(TQuorErrorCode::SyntaxError); return nullptr;
        }
        // NOT on an integer is bitwise (as at run time), on a Boolean or enumeration logical;
        // minus negates integers in their own width and reals.
        const TBaseType code = value.baseType;
        bool prefixFits = true;
        if (prefix == Prefix::Not) {
            if (IsIntType(code))
                value.SetInt(~value.intValue);
            else if (code == TBaseType::Enumeration)
                value.intValue = value.intValue == 0 ? 1 : 0;
            else
                prefixFits = false;
        } else if (prefix == Prefix::Minus) {
            if (IsIntType(code))
                value.SetInt(int64_t(0 - uint64_t(value.intValue)));
            else if (IsRealType(code))
                value.SetReal(-value.realValue);
            else
                prefixFits = false;
        }
        if (!prefixFits) {
            FailAt(operand.position, TQuorErrorCode::TypeMismatch);
            return nullptr;
        }

        const TokenId token = parser.GetTokenId();
        if (EndsExpression(token, stopToken)) break;
        if (token == TokenId::EndOfText) {
            Fail(TQuorErrorCode::UnexpectedEndOfFile);
            return nullptr;
        }
        const TOperatorRow* row = FindOperator(token);
        if (!row) {
            Fail(TQuorErrorCode::SyntaxError);
            return nullptr;
        }
        operators.push_back(row->op);
        parser.Next();
    }
    // Each pass folds the operators of one level from left to right into the operand on their
    // left and keeps the rest in order: one walk over the list per level, never an erase in the
    // middle (a long run like 1+1+...+1 stays linear).
    for (int level = 1; level <= 3 && !operators.empty(); ++level) {
        size_t kept = 0; // operands[0..kept] and operators[0..kept) are the list after this pass
        for (size_t i = 0; i < operators.size(); ++i) {
            if (LevelOf(operators[i]) == level) {
                if (!PreCalc(operands[kept].value, uint8_t(operators[i]), operands[i + 1].value,
                             operands[i + 1].position))
                    return nullptr;
                continue;
            }
            operators[kept] = operators[i];
            ++kept;
            if (kept != i + 1) operands[kept] = std::move(operands[i + 1]);
        }
        operators.resize(kept);
        operands.resize(kept + 1);
    }
    if (operands.size() != 1) {
        Fail(TQuorErrorCode::InternalError, "0001B");
        return nullptr;
    }
    return std::make_unique<TQuorValue>(std::move(operands[0].value));
}

bool CompileSession::PreCalc(TQuorValue& left, uint8_t opCode, const TQuorValue& right, uint32_t rightPosition) {
    const auto op = ConstOp(opCode);
    auto mismatch = [&] { return FailAt(rightPosition, TQuorErrorCode::TypeMismatch); };
    if (opCode > uint8_t(ConstOp::Equal)) return FailAt(rightPosition, TQuorErrorCode::InternalError, "0001C");
    if (IsRealType(right.baseType) && IsIntType(left.baseType)) {
        const long double converted = static_cast<long double>(left.intValue);
        left.Initialize(right.typeNo, right.baseType);
        left.SetReal(converted);
    }
    const TBaseType code = left.baseType;
    const bool isComparison = op >= ConstOp::GreaterEqual;

    // ---- texts: joining with + and comparison in code order ----
    if (IsTextCode(code)) {
        if (op != ConstOp::Add && !isComparison) return mismatch();
        if (IsWideCode(code) || IsWideCode(right.baseType)) {
            std::u16string a, b;
            if (!GetText16(left, a) || !GetText16(right, b)) return mismatch();
            if (isComparison) {
                SetBoolean(CompareResult(op, Compare(a, b)), left);
            } else if (IsWideCode(code)) {
                SetWideString(a + b, left);
            } else {
                // String + wide text stays a String.
                SetString(Utf16ToUtf8(a + b), left);
            }
            return true;
        }
        std::string a, b;
        if (!GetText8(left, a) || !GetText8(right, b)) return mismatch();
        if (isComparison)
            SetBoolean(CompareResult(op, CompareBytes(a, b)), left);
        else
            SetString(a + b, left); // Char + Char joins as well: 'a' + 'b' is 'ab'
        return true;
    }

    // ---- Booleans and enumerations: logic on ordinals and comparison ----
    if (code == TBaseType::Enumeration) {
        // Only another enumeration: True or 2 would make a Boolean with the ordinal 3.
        if (right.baseType != TBaseType::Enumeration) return mismatch();
        const int64_t a = left.intValue;
        const int64_t b = right.intValue;
        switch (op) {
        case ConstOp::And: left.intValue = a & b; return true;
        case ConstOp::Or: left.intValue = a | b; return true;
        case ConstOp::Xor: left.intValue = a ^ b; return true;
        default:
            if (!isComparison) return mismatch();
            SetBoolean(CompareResult(op, Compare(a, b)), left);
            return true;
        }
    }

    // ---- reals ----
    if (IsRealType(code)) {
        long double b = 0;
        if (!GetRealValue(right, b)) return mismatch();
        const long double a = left.realValue;
        if (isComparison) {
            SetBoolean(CompareResult(op, Compare(a, b)), left);
            return true;
        }
        long double result = 0;
        switch (op) {
        case ConstOp::Add: result = a + b; break;
        case ConstOp::Subtract: result = a - b; break;
        case ConstOp::Multiply: result = a * b; break;
        case ConstOp::Divide:
            if (b == 0) return FailAt(rightPosition, TQuorErrorCode::DivideByZero);
            result = a / b;
            break;
        default: return mismatch();
        }
        // Computed in the left operand's own precision; a finite result beyond that precision's
        // range is checked before narrowing, so the conversion never overflows.
        const long double limit = code == TBaseType::Single   ? std::numeric_limits<float>::max()
                                  : code == TBaseType::Double ? std::numeric_limits<double>::max()
                                                              : std::numeric_limits<long double>::max();
        const bool finiteOperands = std::isfinite(a) && std::isfinite(b);
        if (finiteOperands && !(std::fabs(result) <= limit)) return FailAt(rightPosition, TQuorErrorCode::MathError);
        if (code == TBaseType::Single)
            result = static_cast<float>(result);
        else if (code == TBaseType::Double)
            result = static_cast<double>(result);
        left.SetReal(result);
        return true;
    }

    // ---- integers ----
    if (!IsIntType(code)) return mismatch();
    int64_t rightValue = 0;
    if (!GetIntegral(right, rightValue)) return mismatch();
    const bool isUnsigned = IsUnsignedCode(code);
    const bool is64 = code == TBaseType::S64;
    // The right operand as the left's reader takes it: unsigned codes read it as unsigned 32-bit.
    if (isUnsigned)
        rightValue = int64_t(uint32_t(uint64_t(rightValue)));
    else if (!is64)
        rightValue = int64_t(int32_t(uint32_t(uint64_t(rightValue))));
    const int64_t a = left.intValue;
    const int64_t b = rightValue;
    const auto ua = uint64_t(a);
    const auto ub = uint64_t(b);
    if (isComparison) {
        SetBoolean(CompareResult(op, Compare(a, b)), left);
        return true;
    }
    uint64_t result = 0;
    switch (op) {
    case ConstOp::Add: result = ua + ub; break;
    case ConstOp::Subtract: result = ua - ub; break;
    case ConstOp::Multiply: result = ua * ub; break;
    case ConstOp::Divide:
    case ConstOp::Mod: {
        if (b == 0) return FailAt(rightPosition, TQuorErrorCode::DivideByZero);
        const int64_t minimum =
            is64 ? std::numeric_limits<int64_t>::min() : int64_t(std::numeric_limits<int32_t>::min());
        if (!isUnsigned && b == -1 && a == minimum && (is64 || code == TBaseType::S32))
            return FailAt(rightPosition, TQuorErrorCode::MathError);
        if (b == -1)
            result = op == ConstOp::Divide ? 0 - ua : 0; // no overflow left to fear
        else
            result = uint64_t(op == ConstOp::Divide ? a / b : a % b);
        break;
    }
    case ConstOp::Shl:
    case ConstOp::Shr: {
        if (is64) {
            // A 64-bit shift by 64 or more leaves no bits, as at run time.
            if (ub >= 64)
                result = 0;
            else
                result = op == ConstOp::Shl ? ua << ub : ua >> ub;
        } else {
            const unsigned count = unsigned(ub & 31);
            // Narrower codes are widened to 32 bits (sign-extended when signed), shifted, cut back.
            const auto widened = uint32_t(ua);
            result = op == ConstOp::Shl ? uint32_t(widened << count) : uint32_t(widened >> count);
        }
        break;
    }
    case ConstOp::And: result = ua & ub; break;
    case ConstOp::Or: result = ua | ub; break;
    case ConstOp::Xor: result = ua ^ ub; break;
    default: return mismatch();
    }
    left.SetInt(int64_t(result));
    return true;
}

} // namespace kelvory::compiler::detail
