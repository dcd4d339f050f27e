// Types.cpp — type objects, the two type numberings, the type declaration reader and the
// declaration strings of procedures.
#include "compiler/CompileSession_p.h"

#include "common/EngineText.h"

namespace kelvory::compiler {

// Keeps the hash beside the name so that lookups need not hash the name again; the caller passes
// the name already upper-cased.
void TQuorType::SetName(std::string_view upperName) {
    m_name.assign(upperName);
    m_nameHash = MakeHash(m_name);
}

void TQuorRecordFieldTypeDef::SetFieldName(std::string_view upperName) {
    name.assign(upperName);
    nameHash = MakeHash(name);
}

// Fields are laid out one after another: a field's offset is the number of cells before it. For
// example, adding a 1-cell field and then a 2-cell field gives offsets 0 and 1 and a cellCount of
// 3.
void TQuorRecordType::AddField(std::string_view upperName, uint32_t type, uint32_t fieldCells) {
    TQuorRecordFieldTypeDef& field = fields.emplace_back();
    field.SetFieldName(upperName);
    field.offset = cellCount;
    field.type = type;
    cellCount += fieldCells;
}

namespace detail {

namespace {
constexpr uint32_t MaxRecordCells = 1u << 20;
constexpr char ValueMode = '@';
constexpr char VarMode = '!';
} // namespace

// A type's number is its index in types at the time it is added, so numbers stay valid only while
// RollBack does not pop past them. An unnamed type is kept out of the name index and can be
// reached only by its number. An array is also listed by its element's type number, or among the
// host arrays when that number is negative; ReadType searches these lists to reuse anonymous
// arrays.
int32_t CompileSession::AddTypeObject(std::unique_ptr<TQuorType> type, std::string_view upperName) {
    const auto typeNo = int32_t(types.size());
    type->SetName(upperName);
    if (!upperName.empty()) m_typeIndex.Add(type->GetName(), uint32_t(typeNo));
    if (const auto* array = TypeAs<TQuorArrayType>(type.get())) {
        if (array->elementTypeNumber >= 0)
            arrayTypesByElement[array->elementTypeNumber].push_back(typeNo);
        else
            hostArrayTypes.push_back(typeNo);
    }
    types.push_back(std::move(type));
    return typeNo;
}

// Any number outside types, including -1 from a failed read, gives nullptr rather than an
// out-of-range access.
TQuorType* CompileSession::TypeAt(int32_t typeNo) const {
    return typeNo >= 0 && size_t(typeNo) < types.size() ? types[size_t(typeNo)].get() : nullptr;
}

int32_t CompileSession::FindType(const std::string& upperName) const { return m_typeIndex.First(upperName); }

// An unknown type number counts as one cell.
uint32_t CompileSession::CellCount(int32_t typeNo) const {
    const TQuorType* type = TypeAt(typeNo);
    return type ? type->cellCount : 1;
}

// Follows links until it reaches a type that is not a link. It gives -1 for a number outside types
// or for a chain longer than MaxNestingDepth hops. For example, with INTEGER linked to LONGINT,
// INTEGER's number gives LONGINT's.
int32_t CompileSession::GetTypeCopyLinkInt(int32_t typeNo) const {
    // Links are made to point at non-links, but a bounded walk keeps a host's odd chain finite.
    for (int hops = 0; hops < MaxNestingDepth; ++hops) {
        TQuorType* type = TypeAt(typeNo);
        if (!type) return -1;
        const TQuorTypeLink* link = TypeAs<TQuorTypeLink>(type);
        if (!link) return typeNo;
        typeNo = link->target;
    }
    return -1;
}

TQuorType* CompileSession::GetTypeCopyLink(TQuorType* type) const {
    const TQuorTypeLink* link = TypeAs<TQuorTypeLink>(type);
    // A non-link type is returned unchanged; a link gives the type at the end of its chain, or
    // nullptr if that chain fails.
    return link ? TypeAt(GetTypeCopyLinkInt(link->target)) : type;
}

// Takes a used type number, not a type number. The Boolean enumeration counts as well as every
// type whose base type is an integer one.
bool CompileSession::IsIntBoolType(int32_t usedTypeNo) const {
    const TQuorType* type = UsedTypeAt(usedTypeNo);
    if (!type) return false;
    const TQuorType* boolean = TypeAt(int32_t(compiler.GetBooleanType()));
    return type == boolean || IsIntType(type->GetBaseType());
}

// Gives a type its used number, registering it in usedTypes the first time, after first giving
// used numbers to the types it refers to. Links are followed first, so a link and its target share
// one used number. Returns -1 for an unknown type or for nesting at MaxNestingDepth.
int32_t CompileSession::MakeUsed(int32_t typeNo, int depth) {
    typeNo = GetTypeCopyLinkInt(typeNo);
    TQuorType* type = TypeAt(typeNo);
    if (!type) return -1;
    if (type->usedIndex >= 0) return type->usedIndex;
    // A host can build a record that contains itself; the depth bound ends that recursion.
    if (depth >= MaxNestingDepth) return -1;
    // A procedural type's declaration holds type numbers that are rewritten in place. Record
    // fields and an array's element are stored back as used numbers.
    if (auto* procedural = TypeAs<TQuorProceduralType>(type)) {
        ReplaceTypes(procedural->declaration);
    } else if (auto* record = TypeAs<TQuorRecordType>(type)) {
        for (TQuorRecordFieldTypeDef& field : record->fields)
            field.type = uint32_t(MakeUsed(int32_t(field.type), depth + 1));
    } else if (auto* array = TypeAs<TQuorArrayType>(type)) {
        // An element type of -1 is left as it stands.
        if (array->elementType != -1) array->elementType = MakeUsed(array->elementType, depth + 1);
    }
    // The recursion above can already have registered this type, so it is checked again to avoid
    // adding it twice.
    if (type->usedIndex >= 0) return type->usedIndex;
    type->Use();
    type->usedIndex = int32_t(usedTypes.size());
    usedTypes.push_back(type);
    return type->usedIndex;
}

// Rewrites every type word of a declaration ("<result> <mode><NAME> <type> ..."), keeping the
// parameter words as they are. For example, "3 @X 5" has type words 3 and 5 at word positions 0
// and 2; each goes through AT2UT, and "@X" at position 1 is copied.
bool CompileSession::ReplaceTypes(std::string& declaration) {
    std::string rest = declaration;
    std::string result;
    // The word == 0 condition makes an empty declaration still produce one result word.
    for (int word = 0; !rest.empty() || word == 0; ++word) {
        std::string text = GRFW(rest);
        if (word % 2 == 0) { // the result word, then every parameter's type word
            int32_t typeNo = -1;
            // "-1" (no result) and any word that is not a number are written back as -1 without
            // passing through AT2UT.
            if (text != "-1" && TryStrToInt(text, typeNo))
                typeNo = AT2UT(typeNo);
            else
                typeNo = -1;
            text = IntToStr(typeNo);
        }
        if (word > 0) result += ' ';
        result += text;
    }
    declaration = std::move(result);
    return true;
}

// Caches one answer per base type. It searches the used types first, then all types, and only when
// neither has a plain type of that base does it add an unnamed one. For example, GetType(S32)
// after DefineStandardTypes finds LONGINT.
int32_t CompileSession::GetType(TBaseType baseType) {
    int32_t& cached = m_typeOfBase[ToCode(baseType)];
    if (cached >= 0) return cached;
    for (TQuorType* type : usedTypes)
        if (type->GetTypeClass() == TypeClass::Plain && type->GetBaseType() == baseType)
            return cached = type->usedIndex;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i]->GetTypeClass() == TypeClass::Plain && types[i]->GetBaseType() == baseType)
            return cached = AT2UT(int32_t(i));
    auto type = std::make_unique<TQuorType>(TypeClass::Plain, baseType);
    return cached = AT2UT(AddTypeObject(std::move(type), {}));
}

// ---- the type declaration reader ----

namespace {

// Reads an optional "(" parameter groups ")" of a procedural type or a host header, appending
// " <mode><NAME> <type number>" per parameter to [declaration]. Type names are looked up without
// following links. Errors are reported through [fail] (which returns false).
template<typename FailFn>
bool ReadParameterList(TQoPascalParser& parser, const CompileSession& session, std::string& declaration, FailFn fail) {
    // A header without parentheses has no parameters and is accepted with nothing appended; "()"
    // is accepted too.
    if (parser.GetTokenId() != TokenId::OpenRound) return true;
    parser.Next();
    if (parser.GetTokenId() == TokenId::CloseRound) {
        parser.Next();
        return true;
    }
    for (;;) {
        // const parameters are marked like value parameters, so the declaration string does not
        // tell them apart.
        char mode = ValueMode;
        if (parser.GetTokenId() == TokenId::Const) {
            parser.Next();
        } else if (parser.GetTokenId() == TokenId::Var) {
            mode = VarMode;
            parser.Next();
        }
        // Names in one group, such as "A, B: Longint", share the one type read after the colon.
        std::vector<std::string> names;
        for (;;) {
            if (parser.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected, "");
            names.push_back(parser.GetToken());
            parser.Next();
            if (parser.GetTokenId() != TokenId::Comma) break;
            parser.Next();
        }
        if (parser.GetTokenId() != TokenId::Colon) return fail(TQuorErrorCode::ColonExpected, "");
        parser.Next();
        if (parser.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected, "");
        // The type name is looked up as written, so INTEGER keeps its link's number rather than
        // LONGINT's.
        const int32_t typeNo = session.FindType(parser.GetToken());
        if (typeNo < 0) return fail(TQuorErrorCode::UnknownIdentifier, parser.GetOriginalToken());
        parser.Next();
        // For example, "(var A, B: Longint)" appends " !A n !B n", where n is the number FindType
        // gave for LONGINT.
        for (const std::string& name : names) {
            declaration += ' ';
            declaration += mode;
            declaration += name;
            declaration += ' ';
            declaration += IntToStr(typeNo);
        }
        if (parser.GetTokenId() == TokenId::Semicolon) {
            parser.Next();
            continue;
        }
        if (parser.GetTokenId() == TokenId::CloseRound) {
            parser.Next();
            return true;
        }
        // Anything other than ';' or ')' after a group ends the list with an error.
        return fail(TQuorErrorCode::SemicolonExpected, "");
    }
}

} // namespace

// Reads one type expression at the parser's current token and gives its type number, or -1. Type
// and constant counts are taken first so that a failed read can be undone by RollBack. When
// upperName is empty the type is anonymous: a plain type name then gives the linked-to type
// itself, and an "array of" may reuse an existing array type.
int32_t CompileSession::ReadType(const std::string& upperName, TQoPascalParser& p, Report report, int depth) {
    // With Report::No, failures give -1 silently; AddTypeS and the standard types rely on this.
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        if (report == Report::Yes) Fail(code, parameter);
        return -1;
    };
    if (depth >= MaxNestingDepth) {
        if (report == Report::Yes) FailTooDeep(parser.GetTokenPos());
        return -1;
    }
    const size_t typeCount = types.size();
    const size_t constantCount = constants.size();
    int32_t result = -1;
    switch (p.GetTokenId()) {
    case TokenId::Identifier: {
        const int32_t found = FindType(p.GetToken());
        // A named alias of an existing type becomes a link to the end of that type's link chain,
        // so links never point at links.
        if (found < 0) return fail(TQuorErrorCode::UnknownType, p.GetOriginalToken());
        const int32_t target = GetTypeCopyLinkInt(found);
        p.Next();
        if (upperName.empty()) return target;
        auto link = std::make_unique<TQuorTypeLink>();
        link->target = target;
        return AddTypeObject(std::move(link), upperName);
    }
    case TokenId::OpenRound: {
        const int32_t typeNo = AddTypeObject(std::make_unique<TQuorEnumType>(), upperName);
        if (ReadEnumeration(typeNo, p, report)) result = typeNo;
        break;
    }
    case TokenId::Array: {
        p.Next();
        if (p.GetTokenId() != TokenId::Of) return fail(TQuorErrorCode::OfExpected);
        p.Next();
        // The element may itself be any type expression, read one level deeper for the nesting
        // bound.
        const int32_t element = ReadType({}, p, report, depth + 1);
        if (element < 0) {
            fail(TQuorErrorCode::UnknownIdentifier, "");
            break;
        }
        // Only anonymous arrays are shared: a named array always gets its own type object.
        if (upperName.empty()) {
            int32_t usedMatch = -1, unusedMatch = -1;
            auto consider = [&](int32_t candidate, bool hostMade) {
                const auto* array = TypeAs<TQuorArrayType>(TypeAt(candidate));
                // Arrays whose names start with '!' are never reused, since scripts cannot spell
                // such names.
                if (!array || (!array->GetName().empty() && array->GetName()[0] == '!')) return;
                if (hostMade) {
                    // A host-made array's element is as the host set it: a type number, or a used
                    // type number once the array is used.
                    const TQuorType* elementType = TypeAt(element);
                    // Once a host array is used, its element is a used number, so the read element
                    // is compared through its usedIndex; before that, the two type numbers are
                    // compared directly.
                    const bool same = array->IsUsed() ? elementType && elementType->usedIndex >= 0 &&
                                                            elementType->usedIndex == array->elementType
                                                      : array->elementType == element;
                    if (!same) return;
                }
                // The lowest-numbered used match is preferred; failing that, the lowest-numbered
                // unused match is taken.
                if (array->IsUsed()) {
                    if (usedMatch < 0 || candidate < usedMatch) usedMatch = candidate;
                } else if (unusedMatch < 0 || candidate < unusedMatch) {
                    unusedMatch = candidate;
                }
            };
            if (const auto it = arrayTypesByElement.find(element); it != arrayTypesByElement.end())
                for (const int32_t candidate : it->second) {
                    consider(candidate, false);
                    if (usedMatch >= 0) break; // in type order: the first used one wins
                }
            for (const int32_t candidate : hostArrayTypes) consider(candidate, true);
            if (usedMatch >= 0) return usedMatch;
            if (unusedMatch >= 0) return unusedMatch;
        }
        auto array = std::make_unique<TQuorArrayType>();
        array->elementType = element;
        // Both element fields start as the type number: elementType may later be turned into a
        // used number by MakeUsed, while elementTypeNumber keeps the key that the by-element list
        // is filed under.
        array->elementTypeNumber = element;
        return AddTypeObject(std::move(array), upperName);
    }
    case TokenId::Procedure:
    case TokenId::Function: {
        const bool isFunction = p.GetTokenId() == TokenId::Function;
        p.Next();
        result = ReadProceduralType(upperName, isFunction, p, report);
        break;
    }
    case TokenId::Record:
        p.Next();
        result = ReadRecordType(upperName, p, report, depth);
        break;
    default: return fail(TQuorErrorCode::IdentifierExpected);
    }
    // A failed declaration leaves nothing behind: no half-built type, no enumeration values.
    if (result < 0) RollBack(typeCount, constantCount);
    return result;
}

// Enumerates names from ordinal 0 upward, each becoming a constant of the enumeration type. For
// example, "(False, True)" gives False = 0, True = 1 and a highestValue of 1. On failure the
// constants already added stay until ReadType rolls them back.
bool CompileSession::ReadEnumeration(int32_t typeNo, TQoPascalParser& p, Report report) {
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        if (report == Report::Yes) Fail(code, parameter);
        return false;
    };
    p.Next();
    int64_t ordinal = 0;
    for (;;) {
        if (p.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected);
        const std::string name = p.GetToken();
        // A name already in use anywhere IsDuplicate looks makes the enumeration fail.
        if (IsDuplicate(name)) return fail(TQuorErrorCode::DuplicateIdentifier, p.GetOriginalToken());
        TQuorConstant* constant = AddConstant(name, typeNo);
        constant->value.intValue = ordinal++;
        p.Next();
        if (p.GetTokenId() == TokenId::Comma) {
            p.Next();
            continue;
        }
        if (p.GetTokenId() != TokenId::CloseRound) return fail(TQuorErrorCode::CloseRoundExpected);
        TypeAs<TQuorEnumType>(TypeAt(typeNo))->highestValue = uint32_t(ordinal - 1);
        p.Next();
        return true;
    }
}

// Builds the declaration string "<result> <params>", with -1 as the result of a procedure. The
// result type name is looked up without following links, as the parameter types are.
int32_t CompileSession::ReadProceduralType(const std::string& upperName, bool isFunction, TQoPascalParser& p,
                                           Report report) {
    auto reportError = [&](TQuorErrorCode code, std::string_view parameter) {
        if (report == Report::Yes) Fail(code, parameter);
        return false;
    };
    std::string parameters;
    if (!ReadParameterList(p, *this, parameters, reportError)) return -1;
    int32_t resultType = -1;
    if (isFunction) {
        if (p.GetTokenId() != TokenId::Colon) {
            reportError(TQuorErrorCode::ColonExpected, "");
            return -1;
        }
        p.Next();
        if (p.GetTokenId() != TokenId::Identifier) {
            reportError(TQuorErrorCode::IdentifierExpected, "");
            return -1;
        }
        resultType = FindType(p.GetToken());
        if (resultType < 0) {
            reportError(TQuorErrorCode::UnknownIdentifier, p.GetOriginalToken());
            return -1;
        }
        p.Next();
    }
    auto procedural = std::make_unique<TQuorProceduralType>();
    procedural->declaration = IntToStr(resultType) + parameters;
    return AddTypeObject(std::move(procedural), upperName);
}

// Reads "name, name: type;" groups until the Stop token, then builds a flat record. Field types
// are stored after their link chains are followed, and sizes come from CellCount, so a record
// field contributes all of its cells.
int32_t CompileSession::ReadRecordType(const std::string& upperName, TQoPascalParser& p, Report report, int depth) {
    auto fail = [&](TQuorErrorCode code, std::string_view parameter = {}) {
        if (report == Report::Yes) Fail(code, parameter);
        return -1;
    };
    struct TField {
        std::string name;
        int32_t type;
    };
    std::vector<TField> fields;
    // One map for the whole record, so a name repeated in any later group is caught too.
    std::unordered_map<std::string, uint32_t, TNameHasher> seen;
    do {
        const size_t groupStart = fields.size();
        for (;;) {
            if (p.GetTokenId() != TokenId::Identifier) return fail(TQuorErrorCode::IdentifierExpected);
            // Any earlier field, in this group or an earlier one, makes the name a duplicate.
            if (!seen.emplace(p.GetToken(), uint32_t(fields.size())).second)
                return fail(TQuorErrorCode::DuplicateIdentifier, p.GetOriginalToken());
            fields.push_back({p.GetToken(), -1});
            p.Next();
            if (p.GetTokenId() != TokenId::Comma) break;
            p.Next();
        }
        if (p.GetTokenId() != TokenId::Colon) return fail(TQuorErrorCode::ColonExpected);
        p.Next();
        const int32_t fieldType = ReadType({}, p, report, depth + 1);
        // The nested ReadType has already reported its error and rolled back its own additions.
        if (fieldType < 0) return -1;
        if (p.GetTokenId() != TokenId::Semicolon) return fail(TQuorErrorCode::SemicolonExpected);
        p.Next();
        // The type is set only after it is read, for every name of the group just finished.
        for (size_t i = groupStart; i < fields.size(); ++i) fields[i].type = GetTypeCopyLinkInt(fieldType);
    } while (p.GetTokenId() != TokenId::Stop);
    // Records are flattened, so records of records multiply their cells: a few nested levels of
    // two fields each would overflow the 32-bit cell count and the image. A record is refused
    // once it holds more cells than any real script needs.
    uint64_t cells = 0;
    // Summed in 64 bits, so even deeply nested records cannot wrap before the limit of 1,048,576
    // cells is checked.
    for (const TField& field : fields) cells += CellCount(field.type);
    if (cells > MaxRecordCells) return fail(TQuorErrorCode::CustomError, "Record too large");
    p.Next();
    auto record = std::make_unique<TQuorRecordType>();
    for (const TField& field : fields) record->AddField(field.name, uint32_t(field.type), CellCount(field.type));
    return AddTypeObject(std::move(record), upperName);
}

// Undoes additions newer than the given counts, from the newest back, removing each item from its
// name index and from its array list. Only the list's last entry is popped, which matches because
// arrays are appended in type order.
void CompileSession::RollBack(size_t typeCount, size_t constantCount) {
    while (constants.size() > constantCount) {
        m_constantIndex.Remove(constants.back()->name, uint32_t(constants.size() - 1));
        constants.pop_back();
    }
    while (types.size() > typeCount) {
        const auto typeNo = uint32_t(types.size() - 1);
        if (!types.back()->GetName().empty()) m_typeIndex.Remove(types.back()->GetName(), typeNo);
        if (const auto* array = TypeAs<TQuorArrayType>(types.back().get())) {
            auto& list = array->elementTypeNumber >= 0 ? arrayTypesByElement[array->elementTypeNumber] : hostArrayTypes;
            if (!list.empty() && list.back() == int32_t(typeNo)) list.pop_back();
        }
        types.pop_back();
    }
}

// ---- standard types ----

void CompileSession::DefineStandardTypes() {
    // The order below fixes the standard type numbers; each call appends one type.
    auto plain = [&](std::string_view name, TBaseType baseType) {
        return AddTypeObject(std::make_unique<TQuorType>(TypeClass::Plain, baseType), name);
    };
    auto link = [&](std::string_view name, int32_t target) {
        auto type = std::make_unique<TQuorTypeLink>();
        type->target = target;
        AddTypeObject(std::move(type), name);
    };
    plain("BYTE", TBaseType::U8);
    // BOOLEAN is an enumeration, so its False and True constants are defined with it, and the
    // compiler keeps its number for IsIntBoolType.
    AddTypeS("BOOLEAN", "(False, True)");
    compiler.m_booleanType = uint32_t(FindType("BOOLEAN"));
    plain("CHAR", TBaseType::Char);
    plain("WIDECHAR", TBaseType::WideChar);
    plain("WIDESTRING", TBaseType::WideString);
    plain("SHORTINT", TBaseType::S8);
    plain("WORD", TBaseType::U16);
    plain("SMALLINT", TBaseType::S16);
    const int32_t longint = plain("LONGINT", TBaseType::S32);
    const int32_t longword = plain("LONGWORD", TBaseType::U32);
    // INTEGER and CARDINAL are links, so after link-following they share LONGINT's and LONGWORD's
    // type objects.
    link("INTEGER", longint);
    link("CARDINAL", longword);
    plain("STRING", TBaseType::String);
    plain("INT64", TBaseType::S64);
    plain("SINGLE", TBaseType::Single);
    plain("DOUBLE", TBaseType::Double);
    plain("EXTENDED", TBaseType::Extended);
    // Every type defined so far goes through AT2UT, from the last back to the first; PCHAR,
    // VARIANT and the types after them are not passed through this loop.
    for (auto i = int32_t(types.size()) - 1; i >= 0; --i) AT2UT(i);
    plain("PCHAR", TBaseType::PChar);
    plain("VARIANT", TBaseType::Variant);
    AddTypeS("TVARIANTARRAY", "array of Variant");
    if (TQuorRegProc* assigned = AddFunction("function Assigned(I: Longint): Boolean;")) {
        // A name scripts cannot spell: only the expression compiler calls it.
        assigned->SetName("!ASSIGNED");
    }
}

// Parses the declaration with its own parser and no error reporting; a failed declaration gives
// nullptr, since TypeAt(-1) is null.
TQuorType* CompileSession::AddTypeS(std::string_view name, std::string_view declaration) {
    TQoPascalParser local;
    local.SetText(declaration);
    const int32_t typeNo = ReadType(FastUpperCase(name), local, Report::No);
    return TypeAt(typeNo);
}

// Parses a host header such as "function Assigned(I: Longint): Boolean;" into a registered
// procedure whose declaration is "<result> @I <n>", with type numbers as FindType gives them. Any
// syntax error or unknown type gives nullptr without a report.
TQuorRegProc* CompileSession::AddFunction(std::string_view header) {
    TQoPascalParser p;
    p.SetText(header);
    const TokenId kind = p.GetTokenId();
    if (kind != TokenId::Function && kind != TokenId::Procedure) return nullptr;
    p.Next();
    if (p.GetTokenId() != TokenId::Identifier) return nullptr;
    const std::string name = p.GetToken();
    // The image stores an external name with a one-byte length: longer names could not bind.
    if (name.size() > 255) return nullptr;
    p.Next();
    std::string parameters;
    // The error callback ignores the code and just returns false, so ReadParameterList stops at
    // the first error.
    if (!ReadParameterList(p, *this, parameters, [](TQuorErrorCode, std::string_view) { return false; }))
        return nullptr;
    int32_t resultType = -1;
    if (kind == TokenId::Function) {
        if (p.GetTokenId() != TokenId::Colon) return nullptr;
        p.Next();
        if (p.GetTokenId() != TokenId::Identifier) return nullptr;
        resultType = FindType(p.GetToken());
        if (resultType < 0) return nullptr;
    }
    auto regProc = std::make_unique<TQuorRegProc>();
    regProc->SetName(name);
    // The name is written to the image, where the 255-byte check above keeps it within the
    // one-byte length.
    regProc->writeName = true;
    regProc->declaration = IntToStr(resultType) + parameters;
    return AddRegProc(std::move(regProc));
}

// ---- declaration strings ----

std::string CompileSession::MakeDecl(const std::string& declaration) const {
    // Type words here are used type numbers; a word that is not a number, or a number with no used
    // type, gives an empty name.
    auto typeName = [&](const std::string& word) {
        int32_t typeNo = -1;
        if (!TryStrToInt(word, typeNo)) return std::string();
        const TQuorType* type = UsedTypeAt(typeNo);
        return type ? type->GetName() : std::string();
    };
    std::string rest = declaration;
    const std::string result = GRFW(rest);
    // A missing result becomes "0". For example, "-1 @X 4", where used type 4 is LONGINT, gives "0
    // @LONGINT": each parameter keeps only its mode character, not its name.
    std::string text = result == "-1" ? std::string("0") : typeName(result);
    while (!rest.empty()) {
        const std::string parameter = GRFW(rest);
        const std::string type = GRFW(rest);
        text += ' ';
        if (!parameter.empty()) text += parameter[0];
        text += typeName(type);
    }
    return text;
}

// Like MakeDecl, but the type words stay as numbers: "-1 @X 4" gives "-1 @4".
std::string CompileSession::MakeExportDecl(const std::string& declaration) {
    std::string rest = declaration;
    std::string text = GRFW(rest);
    while (!rest.empty()) {
        const std::string parameter = GRFW(rest);
        const std::string type = GRFW(rest);
        text += ' ';
        if (!parameter.empty()) text += parameter[0];
        text += type;
    }
    return text;
}

// Checks whether a procedure fits a procedural type: result words must match, and so must each
// parameter's mode character and type word, in order. Parameter names are ignored. Both
// declarations are compared as stored, so they must use the same type numbering.
bool CompileSession::CheckCompatProc(int32_t usedTypeNo, int32_t procedureNumber) const {
    const auto* procedural = TypeAs<TQuorProceduralType>(UsedTypeAt(usedTypeNo));
    if (!procedural || procedureNumber < 0 || size_t(procedureNumber) >= procedures.size()) return false;
    const TQuorProcedure* procedure = procedures[size_t(procedureNumber)].get();
    std::string procDecl;
    if (procedure->GetKind() == ProcedureKind::Internal) {
        procDecl = static_cast<const TQuorInternalProcedure*>(procedure)->declaration;
    } else {
        const TQuorRegProc* regProc = static_cast<const TQuorExternalProcedure*>(procedure)->regProc;
        if (!regProc) return false;
        procDecl = regProc->declaration;
    }
    std::string typeDecl = procedural->declaration;
    // The two result words are taken off both strings here, so the loop below sees only
    // parameters.
    if (GRFW(typeDecl) != GRFW(procDecl)) return false;
    while (!typeDecl.empty()) {
        // A procedure with fewer parameters than the type is refused.
        if (procDecl.empty()) return false;
        const std::string typeParameter = GRFW(typeDecl);
        const std::string typeType = GRFW(typeDecl);
        const std::string procParameter = GRFW(procDecl);
        const std::string procType = GRFW(procDecl);
        if (typeParameter.empty() || procParameter.empty() || typeParameter[0] != procParameter[0]) return false;
        if (typeType != procType) return false;
    }
    // A procedure with more parameters than the type would read cells its caller never pushed.
    return procDecl.empty();
}

} // namespace detail
} // namespace kelvory::compiler
