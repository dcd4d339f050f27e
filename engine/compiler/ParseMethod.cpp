// ParseMethod.cpp — the header reader shared by native declarations and the class importer.
#include "compiler/ParseMethod.h"

#include "common/EngineText.h"
#include "compiler/Compiler.h"
#include "compiler/Tokenizer.h"
#include "compiler/Types.h"

#include <vector>

namespace kelvory::compiler {

namespace {

struct TOpenArrayForm {
    std::string_view typeName;
    std::string_view declaredAs;
};

constexpr TOpenArrayForm OpenArrayOfConst{"!OPENARRAYOFCONST", "array of variant"};

// The open-array type for an element of [base]; an empty name when the element has none.
TOpenArrayForm OpenArrayFor(TBaseType base) {
    switch (base) {
    case TBaseType::U8: return {"!OPENARRAYOFU8", "array of byte"};
    case TBaseType::S8: return {"!OPENARRAYOFS8", "array of ShortInt"};
    case TBaseType::U16: return {"!OPENARRAYOFU16", "array of Word"};
    case TBaseType::S16: return {"!OPENARRAYOFS16", "array of SmallInt"};
    case TBaseType::U32: return {"!OPENARRAYOFU32", "array of Cardinal"};
    case TBaseType::S32: return {"!OPENARRAYOFS32", "array of Longint"};
    case TBaseType::Single: return {"!OPENARRAYOFSINGLE", "array of Single"};
    case TBaseType::Double: return {"!OPENARRAYOFDOUBLE", "array of Double"};
    case TBaseType::Extended: return {"!OPENARRAYOFEXTENDED", "array of Extended"};
    case TBaseType::String: return {"!OPENARRAYOFSTRING", "array of String"};
    case TBaseType::PChar: return {"!OPENARRAYOFPCHAR", "array of PChar"};
    case TBaseType::Variant: return {"!OPENARRAYOFVARIANT", "array of variant"};
    case TBaseType::S64: return {"!OPENARRAYOFS64", "array of Int64"};
    case TBaseType::Char: return {"!OPENARRAYOFCHAR", "array of Char"};
    case TBaseType::WideString: return {"!OPENARRAYOFWIDESTRING", "array of WideString"};
    case TBaseType::WideChar: return {"!OPENARRAYOFWIDECHAR", "array of WideChar"};
    default: return {};
    }
}

// The base type behind [typeNo], following type links (INTEGER stands for LONGINT).
TBaseType ResolvedBaseType(const TQuorPascalCompiler& compiler, int32_t typeNo) {
    TQuorType* type = compiler.GetAvailableType(typeNo);
    // Links point at earlier types, so the chain ends; the bound only guards a broken list.
    for (int hops = 0; type && hops < 64; ++hops) {
        const TQuorTypeLink* link = TypeAs<TQuorTypeLink>(type);
        if (!link) return type->GetBaseType();
        type = compiler.GetAvailableType(link->target);
    }
    return TBaseType::TypeLink;
}

// The open-array type's number: the one this compile already made, or a new one whose name is
// written into the image. -1 when it cannot be made.
int32_t FindAdd(TQuorPascalCompiler& compiler, const TOpenArrayForm& form) {
    const int32_t found = compiler.FindType(form.typeName);
    if (found >= 0) return found;
    TQuorType* type = compiler.AddTypeS(form.typeName, form.declaredAs);
    if (!type) return -1;
    type->exportName = true;
    return compiler.FindType(form.typeName);
}

// The type of one parameter group, after its ":"; -1 when the type is not acceptable.
int32_t ReadParameterType(TQuorPascalCompiler& compiler, TQoPascalParser& p) {
    if (p.GetTokenId() == TokenId::Array) {
        p.Next();
        if (p.GetTokenId() != TokenId::Of) return -1;
        p.Next();
        if (p.GetTokenId() == TokenId::Const) {
            p.Next();
            return FindAdd(compiler, OpenArrayOfConst);
        }
        if (p.GetTokenId() != TokenId::Identifier) return -1;
        const int32_t element = compiler.FindType(p.GetToken());
        if (element < 0) return -1;
        p.Next();
        const TOpenArrayForm form = OpenArrayFor(ResolvedBaseType(compiler, element));
        return form.typeName.empty() ? -1 : FindAdd(compiler, form);
    }
    if (p.GetTokenId() != TokenId::Identifier) return -1;
    const int32_t typeNo = compiler.FindType(p.GetToken());
    if (typeNo >= 0) p.Next();
    return typeNo;
}

// "(" ... ")" at the current token, appended to [parameters]; the token after ")" is current.
bool ReadParameters(TQuorPascalCompiler& compiler, TQoPascalParser& p, std::string& parameters) {
    p.Next();
    if (p.GetTokenId() == TokenId::CloseRound) {
        p.Next();
        return true;
    }
    for (;;) {
        char mode = '@';
        if (p.GetTokenId() == TokenId::Const) {
            p.Next();
        } else if (p.GetTokenId() == TokenId::Var) {
            mode = '!';
            p.Next();
        }
        std::vector<std::string> names;
        for (;;) {
            if (p.GetTokenId() != TokenId::Identifier) return false;
            names.push_back(p.GetToken());
            p.Next();
            if (p.GetTokenId() != TokenId::Comma) break;
            p.Next();
        }
        if (p.GetTokenId() != TokenId::Colon) return false;
        p.Next();
        const int32_t typeNo = ReadParameterType(compiler, p);
        if (typeNo < 0) return false;
        for (const std::string& name : names) {
            parameters += ' ';
            parameters += mode;
            parameters += name;
            parameters += ' ';
            parameters += IntToStr(typeNo);
        }
        if (p.GetTokenId() == TokenId::CloseRound) {
            p.Next();
            return true;
        }
        if (p.GetTokenId() != TokenId::Semicolon) return false;
        p.Next();
    }
}

} // namespace

bool ParseMethod(TQuorPascalCompiler& compiler, std::string_view className, std::string_view header, std::string& name,
                 std::string& declaration, bool& isConstructor) {
    if (!compiler.IsCompiling()) return false;
    TQoPascalParser p;
    p.SetText(header);
    const TokenId kind = p.GetTokenId();
    const bool known =
        kind == TokenId::Function || kind == TokenId::Procedure || (kind == TokenId::Constructor && !className.empty());
    if (!known) return false;
    p.Next();
    if (p.GetTokenId() != TokenId::Identifier) return false;
    name = p.GetToken();
    p.Next();
    std::string parameters;
    if (p.GetTokenId() == TokenId::OpenRound && !ReadParameters(compiler, p, parameters)) return false;
    int32_t resultType = -1;
    if (kind == TokenId::Function) {
        if (p.GetTokenId() != TokenId::Colon) return false;
        p.Next();
        if (p.GetTokenId() != TokenId::Identifier) return false;
        resultType = compiler.FindType(p.GetToken());
        if (resultType < 0) return false;
    } else if (kind == TokenId::Constructor) {
        resultType = compiler.FindType(className);
        if (resultType < 0) return false;
    }
    // Whatever follows the result (";", directive words) does not matter to the declaration.
    declaration = IntToStr(resultType) + parameters;
    isConstructor = kind == TokenId::Constructor;
    return true;
}

} // namespace kelvory::compiler
