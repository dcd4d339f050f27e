// ClassImporter.cpp — compile-time host classes and their "class:" procedures.
#include "compiler/ClassImporter.h"

#include "compiler/CompileSession_p.h"
#include "compiler/Compiler.h"
#include "compiler/ParseMethod.h"

#include "common/EngineText.h"

namespace kelvory::compiler {

namespace {

// Packs [count] into four bytes, least significant first: 3 gives 03 00 00 00, and 258 gives 02 01
// 00 00. The property import strings end with these bytes.
std::string LittleEndianCount(uint32_t count) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((count >> (8 * i)) & 0xFF);
    return bytes;
}

// One byte for the result (0 for a procedure), then one per parameter: 1 for VAR.
std::string CallFlags(const std::string& declaration) {
    std::string rest = declaration;
    // The declaration's first word is the result type, and "-1" marks a procedure. For example,
    // "-1 !S 7 N 4" yields the flags 0, 1, 0.
    std::string flags(1, GRFW(rest) == "-1" ? '\0' : '\1');
    while (!rest.empty()) {
        const std::string parameter = GRFW(rest);
        // The words after the result come in pairs: the parameter name, which decides the flag,
        // then its type, which is skipped here. A parameter that MarkBufferParameter changed to
        // '#' is not '!', so it still gets flag 0.
        GRFW(rest);
        flags += (!parameter.empty() && parameter[0] == '!') ? '\1' : '\0';
    }
    return flags;
}

// Counts the blank-separated words of [text]. For a property declaration (value type, then one
// type per index), "5 3" counts 2, which is one more than the number of indexes.
size_t WordCount(const std::string& text) {
    std::string rest = text;
    size_t count = 0;
    while (!rest.empty()) {
        GRFW(rest);
        ++count;
    }
    return count;
}

// Appends an external procedure that the image carries without a name: the executor binds it by
// its import string alone. -1 outside a compile.
int32_t MakeClassProc(TQuorPascalCompiler& compiler, std::string declaration, std::string importString) {
    TQuorExternalProcedure* procedure = nullptr;
    // AddUsedFunction2 returns the new procedure's number and hands back the procedure through
    // [procedure]. The checks on the next line catch a failed add and a procedure without a
    // registered part.
    const int32_t number = compiler.AddUsedFunction2(procedure);
    if (number < 0 || !procedure || !procedure->regProc) return -1;
    procedure->regProc->declaration = std::move(declaration);
    procedure->regProc->importString = std::move(importString);
    // The name is left out of the image, so only [importString] identifies the host member at run
    // time.
    procedure->regProc->writeName = false;
    return number;
}

// Returns the host class interface behind a used type number. It is null when the type is not a
// class type or its interface is not a TQuorNatikClass. CastToType and CompareClass use this to
// reject other targets.
TQuorNatikClass* NatikOfUsedType(detail::CompileSession& session, int32_t usedTypeNo) {
    auto* classType = TypeAs<TQuorClassType>(session.UsedTypeAt(usedTypeNo));
    return classType ? dynamic_cast<TQuorNatikClass*>(classType->classInterface.get()) : nullptr;
}

} // namespace

// ==== classes ====================================================================================

TQuorCompileTimeClass::TQuorCompileTimeClass(TQuorCompileTimeClassesImporter& importer, TQuorCompileTimeClass* parent,
                                             std::string_view name)
    : m_importer(importer), m_parent(parent), m_name(name), m_nameHash(MakeHash(name)) {}

bool TQuorCompileTimeClass::RegisterMethod(std::string_view header) {
    std::string name, declaration;
    bool isConstructor = false;
    // ParseMethod fills the member's name, its declaration string and whether it is a constructor.
    // On failure nothing is added to the class or to the importer.
    if (!ParseMethod(m_importer.Compiler(), m_name, header, name, declaration, isConstructor)) return false;
    auto item = std::make_unique<TQuorClassItem>();
    item->owner = this;
    item->nameHash = MakeHash(name);
    item->name = std::move(name);
    item->kind = isConstructor ? TQuorClassItemKind::Constructor : TQuorClassItemKind::Method;
    item->declaration = std::move(declaration);
    // The item itself lives in the importer's shared list, and the class keeps only its number.
    // FindMember and MarkBufferParameter both rely on these numbers staying in registration order.
    m_members.push_back(m_importer.AddItem(std::move(item)));
    return true;
}

bool TQuorCompileTimeClass::MarkBufferParameter(std::string_view parameterName) {
    // Only the newest member can be marked, so this must be called right after the RegisterMethod
    // it belongs to.
    TQuorClassItem* item = m_members.empty() ? nullptr : m_importer.Item(m_members.back());
    if (!item || item->kind == TQuorClassItemKind::Property) return false;
    // A parameter matches only if it is written as '@' followed by the upper-cased name and its
    // type is String or PChar.
    const std::string word = "@" + FastUpperCase(parameterName);
    std::string rest = item->declaration;
    // The declaration is rebuilt word by word with single blanks, starting from the result word,
    // so that only the '@' of a matching parameter changes.
    std::string result = GRFW(rest);
    bool marked = false;
    while (!rest.empty()) {
        std::string parameter = GRFW(rest);
        const std::string type = GRFW(rest);
        const TQuorType* typeObject = m_importer.Compiler().GetAvailableType(StrToIntDef(type, -1));
        if (parameter == word && typeObject &&
            (typeObject->GetBaseType() == TBaseType::String || typeObject->GetBaseType() == TBaseType::PChar)) {
            parameter[0] = '#';
            marked = true;
        }
        result += " " + parameter + " " + type;
    }
    // If no parameter matched, the stored declaration is left untouched. If several matched, every
    // one of them is changed to '#'.
    if (marked) item->declaration = std::move(result);
    return marked;
}

bool TQuorCompileTimeClass::RegisterProperty(std::string_view name, std::string_view typeText,
                                             TQuorPropertyAccess access) {
    // Each type name becomes its compile type number. For example, "Integer String" becomes two
    // numbers joined by a blank, and the first name that FindType does not know rejects the whole
    // property.
    std::string rest(typeText);
    std::string declaration;
    while (!rest.empty()) {
        const std::string word = GRFW(rest);
        // Skipping empty words lets [typeText] contain repeated blanks.
        if (word.empty()) continue;
        const int32_t typeNo = m_importer.Compiler().FindType(FastUpperCase(word));
        if (typeNo < 0) return false;
        if (!declaration.empty()) declaration += ' ';
        declaration += IntToStr(typeNo);
    }
    // A [typeText] that is empty or all blanks declares no value type, so the property is refused.
    if (declaration.empty()) return false;
    auto item = std::make_unique<TQuorClassItem>();
    item->owner = this;
    // Property names are upper-cased here, so FindMember's upper-case lookups can match them.
    item->name = FastUpperCase(name);
    item->nameHash = MakeHash(item->name);
    item->kind = TQuorClassItemKind::Property;
    item->declaration = std::move(declaration);
    item->access = access;
    m_members.push_back(m_importer.AddItem(std::move(item)));
    return true;
}

int32_t TQuorCompileTimeClass::FindMember(const std::string& upperName, TQuorClassItemKind kind) const {
    const uint32_t hash = MakeHash(upperName);
    // The search starts with this class and then moves up through its parents, so a member
    // declared in a descendant hides an ancestor's member of the same name and kind.
    for (const TQuorCompileTimeClass* cls = this; cls; cls = cls->m_parent) {
        // Members are scanned newest first, so a later registration of the same name wins. The
        // hash is compared first and the full name only on a hash match.
        for (size_t i = cls->m_members.size(); i-- > 0;) {
            const TQuorClassItem* item = m_importer.Item(cls->m_members[i]);
            if (item && item->kind == kind && item->nameHash == hash && item->name == upperName)
                return cls->m_members[i];
        }
    }
    return -1;
}

bool TQuorCompileTimeClass::IsAncestorOf(const TQuorCompileTimeClass* other) const {
    // The walk starts at [other] itself, so a class counts as its own ancestor.
    for (; other; other = other->m_parent)
        if (other == this) return true;
    return false;
}

// ==== importer ===================================================================================

TQuorCompileTimeClassesImporter::TQuorCompileTimeClassesImporter(TQuorPascalCompiler& compiler)
    : m_compiler(compiler) {}

TQuorCompileTimeClassesImporter*
TQuorCompileTimeClassesImporter::Create(TQuorPascalCompiler& compiler, TAutoFree autoFree,
                                        std::unique_ptr<TQuorCompileTimeClassesImporter>* owned) {
    // There are three outcomes. With TAutoFree::Yes the compiler owns the importer. With
    // TAutoFree::No and [owned] given, the caller owns it. With TAutoFree::No and no [owned], the
    // new importer is destroyed on return and null is returned.
    auto importer = std::make_unique<TQuorCompileTimeClassesImporter>(compiler);
    TQuorCompileTimeClassesImporter* raw = importer.get();
    if (autoFree == TAutoFree::Yes)
        compiler.AddToFreeList(std::move(importer));
    else if (owned)
        *owned = std::move(importer);
    else
        return nullptr;
    return raw;
}

bool TQuorCompileTimeClassesImporter::DeclareClassType(TQuorCompileTimeClass& cls) {
    // Each call makes a fresh TQuorNatikClass. Its cached compare, cast and nil procedure numbers
    // therefore start at -1 in every compile in which the type is declared.
    auto* type = TypeAs<TQuorClassType>(m_compiler.AddType(cls.ClassName(), TBaseType::Class));
    if (!type) return false;
    type->classInterface = std::make_unique<TQuorNatikClass>(cls);
    // The run time finds the host class by this name.
    type->exportName = true;
    return true;
}

TQuorCompileTimeClass* TQuorCompileTimeClassesImporter::Add2(TQuorCompileTimeClass* parent, std::string_view name) {
    // Class types can only be added to a running compile, so outside one no class is created at
    // all.
    if (!m_compiler.IsCompiling()) return nullptr;
    m_classes.push_back(std::make_unique<TQuorCompileTimeClass>(*this, parent, name));
    TQuorCompileTimeClass& cls = *m_classes.back();
    // The result of DeclareClassType is not checked. The class is returned even if its type could
    // not be added.
    DeclareClassType(cls);
    return &cls;
}

TQuorCompileTimeClass* TQuorCompileTimeClassesImporter::FindClass(std::string_view name) const {
    // The stored class name is compared exactly as it was given, against the upper-cased query.
    const std::string upperName = FastUpperCase(name);
    const uint32_t hash = MakeHash(upperName);
    for (const auto& cls : m_classes)
        if (cls->NameHash() == hash && cls->ClassName() == upperName) return cls.get();
    return nullptr;
}

void TQuorCompileTimeClassesImporter::Clear() {
    while (!m_classes.empty()) m_classes.pop_back();
    m_items.clear();
}

void TQuorCompileTimeClassesImporter::BeginCompile() {
    // Procedure numbers from an earlier compile mean nothing in a new one. They are cleared even
    // when no compile is running, so the next Func_Call, Property_Get or Property_Set makes them
    // again.
    for (auto& item : m_items) {
        item->procedureNumber = -1;
        item->writeProcedureNumber = -1;
    }
    if (!m_compiler.IsCompiling()) return;
    for (auto& cls : m_classes) DeclareClassType(*cls);
}

TQuorClassItem* TQuorCompileTimeClassesImporter::Item(int32_t number) const {
    // A negative or out-of-range number gives null, which every caller treats as "no such member".
    return number >= 0 && size_t(number) < m_items.size() ? m_items[size_t(number)].get() : nullptr;
}

int32_t TQuorCompileTimeClassesImporter::AddItem(std::unique_ptr<TQuorClassItem> item) {
    m_items.push_back(std::move(item));
    // An item's number is its position in the list. Numbers stay valid until Clear, because items
    // are only ever appended.
    return int32_t(m_items.size() - 1);
}

// ==== the class interface ========================================================================

int32_t TQuorNatikClass::SelfType() {
    TQuorPascalCompiler& compiler = m_class.Importer().Compiler();
    // All host classes share a single "!QuorClass" resource-pointer type per compile. It is looked
    // up first and added only if it is missing.
    const int32_t existing = compiler.FindType("!QUORCLASS");
    if (existing >= 0) return existing;
    if (!compiler.AddType("!QuorClass", TBaseType::ResourcePointer)) return -1;
    return compiler.FindType("!QUORCLASS");
}

bool TQuorNatikClass::ClassFunc_Find(const std::string& upperName, int32_t& member) {
    member = m_class.FindMember(upperName, TQuorClassItemKind::Constructor);
    return member >= 0;
}

bool TQuorNatikClass::Func_Find(const std::string& upperName, int32_t& member) {
    member = m_class.FindMember(upperName, TQuorClassItemKind::Method);
    return member >= 0;
}

bool TQuorNatikClass::Property_Find(const std::string& upperName, int32_t& member) {
    member = m_class.FindMember(upperName, TQuorClassItemKind::Property);
    return member >= 0;
}

bool TQuorNatikClass::ClassFunc_Call(int32_t member, int32_t& procedureNumber) {
    // Constructors are built exactly like methods; the importer tells them apart only when
    // searching for members.
    return Func_Call(member, procedureNumber);
}

bool TQuorNatikClass::Func_Call(int32_t member, int32_t& procedureNumber) {
    TQuorCompileTimeClassesImporter& importer = m_class.Importer();
    TQuorClassItem* item = importer.Item(member);
    detail::CompileSession* session = importer.Compiler().GetSession();
    if (!item || !session || item->kind == TQuorClassItemKind::Property) return false;
    // The procedure is made on the first call and then cached in the item, until the next
    // BeginCompile resets it.
    if (item->procedureNumber < 0) {
        std::string declaration = item->declaration; // the registered form stays for later compiles
        session->ReplaceTypes(declaration);
        // The import string is built as "class:", the class name, "|", the member name, "|", then
        // one zero byte, then the call flags. For class TFOO, a procedure BAR with one VAR
        // parameter gives "class:TFOO|BAR|", then bytes 0, 0, 1.
        std::string importString = "class:" + item->owner->ClassName() + "|" + item->name + "|";
        importString += '\0'; // the calling convention
        importString += CallFlags(declaration);
        item->procedureNumber = MakeClassProc(importer.Compiler(), std::move(declaration), std::move(importString));
    }
    procedureNumber = item->procedureNumber;
    return procedureNumber >= 0;
}

bool TQuorNatikClass::Property_GetHeader(int32_t member, std::string& header) {
    const TQuorClassItem* item = m_class.Importer().Item(member);
    if (!item || item->kind != TQuorClassItemKind::Property) return false;
    // The header is returned in the type numbers as registered, not as used type numbers.
    header = item->declaration;
    return true;
}

bool TQuorNatikClass::Property_Get(int32_t member, int32_t& procedureNumber) {
    TQuorCompileTimeClassesImporter& importer = m_class.Importer();
    TQuorClassItem* item = importer.Item(member);
    detail::CompileSession* session = importer.Compiler().GetSession();
    if (!item || !session || item->kind != TQuorClassItemKind::Property ||
        item->access == TQuorPropertyAccess::WriteOnly)
        return false;
    if (item->procedureNumber < 0) {
        // The getter's declaration consists only of the value type, converted to a used type
        // number. A type that cannot be converted makes the read fail.
        const int32_t valueType = session->AT2UT(StrToIntDef(GetFirstWord(item->declaration), -1));
        if (valueType < 0) return false;
        // The trailing count is the number of words in the declaration: the value type plus each
        // index type. One index gives 02 00 00 00.
        item->procedureNumber = MakeClassProc(importer.Compiler(), IntToStr(valueType),
                                              "class:" + item->owner->ClassName() + "|" + item->name + "|" +
                                                  LittleEndianCount(uint32_t(WordCount(item->declaration))));
    }
    procedureNumber = item->procedureNumber;
    return procedureNumber >= 0;
}

bool TQuorNatikClass::Property_Set(int32_t member, int32_t& procedureNumber) {
    TQuorCompileTimeClassesImporter& importer = m_class.Importer();
    TQuorClassItem* item = importer.Item(member);
    if (!item || item->kind != TQuorClassItemKind::Property || item->access == TQuorPropertyAccess::ReadOnly)
        return false;
    // The setter has its own cache field, so a read-write property keeps both procedures. Its
    // declaration "-1" makes it a procedure, and the '@' after the name separates its import
    // string from the getter's.
    if (item->writeProcedureNumber < 0) {
        item->writeProcedureNumber = MakeClassProc(importer.Compiler(), "-1",
                                                   "class:" + item->owner->ClassName() + "|" + item->name + "@|" +
                                                       LittleEndianCount(uint32_t(WordCount(item->declaration))));
    }
    procedureNumber = item->writeProcedureNumber;
    return procedureNumber >= 0;
}

bool TQuorNatikClass::IsCompatibleWith(TQuorExternalClass* other) {
    // This interface is compatible with [other] only if [other] belongs to this class or to a
    // descendant of it.
    auto* natik = dynamic_cast<TQuorNatikClass*>(other);
    return natik && m_class.IsAncestorOf(&natik->m_class);
}

bool TQuorNatikClass::SetNil(int32_t usedTypeNo, int32_t& procedureNumber) {
    // The procedure is made on the first call, with that call's [usedTypeNo] as the type of its
    // VARNO parameter. Later calls reuse the cached number whatever type they pass. The "class:-"
    // import string carries no class or member name.
    if (m_nilProc < 0)
        m_nilProc = MakeClassProc(m_class.Importer().Compiler(), "-1 !VARNO " + IntToStr(usedTypeNo), "class:-");
    procedureNumber = m_nilProc;
    return procedureNumber >= 0;
}

bool TQuorNatikClass::CastToType(int32_t fromUsedType, int32_t toUsedType, int32_t& procedureNumber) {
    detail::CompileSession* session = m_class.Importer().Compiler().GetSession();
    // Both the session and a host class target are required; otherwise no cast procedure is made.
    if (!session || !NatikOfUsedType(*session, toUsedType)) return false;
    // The procedure takes VARTO of the source type and TYPENO of the U32 type, and it is cached on
    // first use like SetNil's.
    if (m_castProc < 0)
        m_castProc = MakeClassProc(m_class.Importer().Compiler(),
                                   "-1 !VARTO " + IntToStr(fromUsedType) + " !TYPENO " +
                                       IntToStr(session->GetType(TBaseType::U32)),
                                   "class:+");
    procedureNumber = m_castProc;
    return procedureNumber >= 0;
}

bool TQuorNatikClass::CompareClass(int32_t otherUsedType, int32_t& procedureNumber) {
    TQuorPascalCompiler& compiler = m_class.Importer().Compiler();
    detail::CompileSession* session = compiler.GetSession();
    // An [otherUsedType] of -1 skips the class check; any other value must name a host class type.
    if (!session || (otherUsedType != -1 && !NatikOfUsedType(*session, otherUsedType))) return false;
    if (m_compareProc < 0) {
        // The comparison is a Boolean function of two TOBJECT parameters, K and J. Both are
        // converted to used type numbers when the procedure is first made.
        const int32_t objectType = session->AT2UT(compiler.FindType("TOBJECT"));
        const std::string object = IntToStr(objectType);
        m_compareProc = MakeClassProc(
            compiler, IntToStr(session->AT2UT(int32_t(compiler.GetBooleanType()))) + " !K " + object + " !J " + object,
            "class:*");
    }
    procedureNumber = m_compareProc;
    return procedureNumber >= 0;
}

bool AddImportedClassVariable(TQuorPascalCompiler& compiler, std::string_view name, std::string_view className) {
    // AddVariableN gives null when the variable cannot be added, and then nothing is exported.
    TQuorVar* variable = compiler.AddVariableN(name, className);
    if (!variable) return false;
    // The host binds its object to the variable under this upper-cased export name. Marking the
    // variable used also comes before the run.
    compiler.SetVarExportName(variable, FastUpperCase(name));
    variable->used = true;
    return true;
}

} // namespace kelvory::compiler
