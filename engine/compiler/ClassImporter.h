// ClassImporter.h — the compile-time class importer: host classes declared to scripts.
// A host (inside its uses handler) adds classes to a TQuorCompileTimeClassesImporter and declares
// their methods, constructors and properties with header texts and type names. Each class also
// becomes a compiler class type whose interface, a TQuorNatikClass, answers the code generator:
// it finds members through the class and its ancestors and makes, on first use, the external
// procedures whose "class:" import strings tell the virtual machine which host member to call.
//
// Procedure numbers and used type numbers belong to one compile. The importer keeps every
// declaration as registered and converts a copy in each compile, so an importer a host keeps
// for several compiles (calling BeginCompile at the start of each later one) gives the same
// images as a fresh one.
#pragma once

#include "compiler/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {

class TQuorPascalCompiler;
class TQuorCompileTimeClass;
class TQuorCompileTimeClassesImporter;

enum class TQuorClassItemKind : uint8_t { Method = 0, Property = 1, Constructor = 2 };
enum class TQuorPropertyAccess : uint8_t { ReadWrite = 0, ReadOnly = 1, WriteOnly = 2 };

// One declared member (TClassItem).
struct TQuorClassItem {
    TQuorCompileTimeClass* owner = nullptr;
    std::string name; // upper-case
    uint32_t nameHash = 0;
    TQuorClassItemKind kind = TQuorClassItemKind::Method;
    // Methods and constructors: the declaration string; properties: the property's type number,
    // then each index's, separated by single blanks. In the compile's type numbers, as registered.
    std::string declaration;
    TQuorPropertyAccess access = TQuorPropertyAccess::ReadWrite;
    // Made on first use in the running compile; -1 until then.
    int32_t procedureNumber = -1;
    int32_t writeProcedureNumber = -1;
};

class TQuorCompileTimeClass {
public:
    TQuorCompileTimeClass(TQuorCompileTimeClassesImporter& importer, TQuorCompileTimeClass* parent,
                          std::string_view name);
    TQuorCompileTimeClass(const TQuorCompileTimeClass&) = delete;
    TQuorCompileTimeClass& operator=(const TQuorCompileTimeClass&) = delete;

    // Parses [header] ("function FindComponent(AName: string): TComponent;"); false, and
    // nothing added, when it does not parse or names an undeclared type.
    bool RegisterMethod(std::string_view header);
    // Marks the by-value String parameter [parameterName] of the last registered method as a
    // text buffer the host method fills: a variable argument is passed by reference (the
    // variable receives the bytes), any other argument by value. False when the last member is
    // no method or has no such parameter. The import string's call flags do not change.
    bool MarkBufferParameter(std::string_view parameterName);
    // [typeText]: the property's type name, then each index's type name, blank-separated. A type
    // name that is not declared skips the property silently (false).
    bool RegisterProperty(std::string_view name, std::string_view typeText, TQuorPropertyAccess access);

    TQuorCompileTimeClass* Parent() const { return m_parent; }
    const std::string& ClassName() const { return m_name; }
    uint32_t NameHash() const { return m_nameHash; }
    TQuorCompileTimeClassesImporter& Importer() const { return m_importer; }
    const std::vector<int32_t>& Members() const { return m_members; } // item numbers, in order

    // The newest member of [kind] named [upperName], here or in an ancestor; -1 for none.
    int32_t FindMember(const std::string& upperName, TQuorClassItemKind kind) const;
    // Whether this class is [other] or one of its ancestors.
    bool IsAncestorOf(const TQuorCompileTimeClass* other) const;

private:
    TQuorCompileTimeClassesImporter& m_importer;
    TQuorCompileTimeClass* m_parent;
    std::string m_name;
    uint32_t m_nameHash;
    std::vector<int32_t> m_members;
};

class TQuorCompileTimeClassesImporter {
public:
    enum class TAutoFree : uint8_t { No, Yes };
    // With TAutoFree::Yes use Create: the compiler frees the importer at its next Clear.
    explicit TQuorCompileTimeClassesImporter(TQuorPascalCompiler& compiler);
    ~TQuorCompileTimeClassesImporter() { Clear(); }
    TQuorCompileTimeClassesImporter(const TQuorCompileTimeClassesImporter&) = delete;
    TQuorCompileTimeClassesImporter& operator=(const TQuorCompileTimeClassesImporter&) = delete;

    // A new importer; with TAutoFree::Yes it goes on the compiler's free list and the pointer is
    // the compiler's, otherwise the caller takes it from [owned].
    static TQuorCompileTimeClassesImporter* Create(TQuorPascalCompiler& compiler, TAutoFree autoFree,
                                                   std::unique_ptr<TQuorCompileTimeClassesImporter>* owned = nullptr);

    // Adds a class (no duplicate check) and declares its class type; only while compiling
    // (null otherwise).
    TQuorCompileTimeClass* Add2(TQuorCompileTimeClass* parent, std::string_view name);
    // The first class added under the upper-cased [name]: a class added with lower-case letters
    // in its name is never found.
    TQuorCompileTimeClass* FindClass(std::string_view name) const;
    // Frees every class, the last first.
    void Clear();
    // For an importer kept across compiles: declares every class type again in the running
    // compile and forgets the previous compile's procedures.
    void BeginCompile();

    TQuorPascalCompiler& Compiler() const { return m_compiler; }
    TQuorClassItem* Item(int32_t number) const;
    int32_t AddItem(std::unique_ptr<TQuorClassItem> item);
    const std::vector<std::unique_ptr<TQuorCompileTimeClass>>& Classes() const { return m_classes; }

private:
    bool DeclareClassType(TQuorCompileTimeClass& cls);

    TQuorPascalCompiler& m_compiler;
    std::vector<std::unique_ptr<TQuorCompileTimeClass>> m_classes;
    std::vector<std::unique_ptr<TQuorClassItem>> m_items;
};

// The class interface of a host class type: answers the code generator from a class's table.
class TQuorNatikClass final : public TQuorExternalClass {
public:
    explicit TQuorNatikClass(TQuorCompileTimeClass& cls) : m_class(cls) {}
    TQuorCompileTimeClass& Class() const { return m_class; }

    int32_t SelfType() override;
    bool ClassFunc_Find(const std::string& upperName, int32_t& member) override;
    bool ClassFunc_Call(int32_t member, int32_t& procedureNumber) override;
    bool Func_Find(const std::string& upperName, int32_t& member) override;
    bool Func_Call(int32_t member, int32_t& procedureNumber) override;
    bool Property_Find(const std::string& upperName, int32_t& member) override;
    bool Property_GetHeader(int32_t member, std::string& header) override;
    bool Property_Get(int32_t member, int32_t& procedureNumber) override;
    bool Property_Set(int32_t member, int32_t& procedureNumber) override;
    bool IsCompatibleWith(TQuorExternalClass* other) override;
    bool SetNil(int32_t usedTypeNo, int32_t& procedureNumber) override;
    bool CastToType(int32_t fromUsedType, int32_t toUsedType, int32_t& procedureNumber) override;
    bool CompareClass(int32_t otherUsedType, int32_t& procedureNumber) override;

private:
    TQuorCompileTimeClass& m_class;
    // Made once per class type, on first use.
    int32_t m_compareProc = -1;
    int32_t m_castProc = -1;
    int32_t m_nilProc = -1;
};

// Declares the global [name] of the host class [className], exported under its upper-cased name
// for the host to bind an object to before the run. False when the class is not declared.
bool AddImportedClassVariable(TQuorPascalCompiler& compiler, std::string_view name, std::string_view className);

} // namespace kelvory::compiler
