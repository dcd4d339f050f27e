// Types.h — the compile-time type family TQuorType and the record field definition.
// Every type of a compile is one object in the compiler's type list; its index there is its
// "type number". Only the types a program uses go into the image, renumbered in the order in
// which they became used ("used type number"). Which C++ class a type object is does not follow
// from its base code alone (a host may make a plain type with the enumeration code), so every
// object carries its TypeClass.
#pragma once

#include "common/BaseType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::compiler {

// The compile-time interface of a host class (built by the compile-time class importer). The
// code generator asks it for members, casts, comparisons and NIL stores; the base refuses
// everything, so a class without an importer behind it has no members and no conversions.
// A "member" is whatever handle the Find operations give; it is only handed back to the same
// interface. Procedure numbers are those of the running compile.
class TQuorExternalClass {
public:
    virtual ~TQuorExternalClass() = default;
    // Type number of the type that represents the class at run time; -1 for none.
    virtual int32_t SelfType() { return -1; }
    virtual bool ClassFunc_Find(const std::string& /*upperName*/, int32_t& /*member*/) { return false; }
    virtual bool ClassFunc_Call(int32_t /*member*/, int32_t& /*procedureNumber*/) { return false; }
    virtual bool Func_Find(const std::string& /*upperName*/, int32_t& /*member*/) { return false; }
    virtual bool Func_Call(int32_t /*member*/, int32_t& /*procedureNumber*/) { return false; }
    virtual bool Property_Find(const std::string& /*upperName*/, int32_t& /*member*/) { return false; }
    // The property's type numbers separated by single blanks: its own type, then each index's.
    virtual bool Property_GetHeader(int32_t /*member*/, std::string& /*header*/) { return false; }
    virtual bool Property_Get(int32_t /*member*/, int32_t& /*procedureNumber*/) { return false; }
    virtual bool Property_Set(int32_t /*member*/, int32_t& /*procedureNumber*/) { return false; }
    virtual bool IsCompatibleWith(TQuorExternalClass* /*other*/) { return false; }
    virtual bool SetNil(int32_t /*usedTypeNo*/, int32_t& /*procedureNumber*/) { return false; }
    virtual bool CastToType(int32_t /*fromUsedType*/, int32_t /*toUsedType*/, int32_t& /*procedureNumber*/) {
        return false;
    }
    // [otherUsedType] is -1 when the other operand has no type (NIL).
    virtual bool CompareClass(int32_t /*otherUsedType*/, int32_t& /*procedureNumber*/) { return false; }
};

enum class TypeClass : uint8_t { Plain, Record, Array, Procedural, Class, Link, Enumeration };

class TQuorType {
public:
    TQuorType(TypeClass typeClass, TBaseType baseType) : m_typeClass(typeClass), m_baseType(baseType) {}
    virtual ~TQuorType() = default;
    TQuorType(const TQuorType&) = delete;
    TQuorType& operator=(const TQuorType&) = delete;

    TypeClass GetTypeClass() const { return m_typeClass; }
    TBaseType GetBaseType() const { return m_baseType; }
    // Sets the (already upper-cased) name and its hash together.
    void SetName(std::string_view upperName);
    const std::string& GetName() const { return m_name; }
    uint32_t GetNameHash() const { return m_nameHash; }
    void Use() { m_used = true; }
    bool IsUsed() const { return m_used; }

    int32_t declarationPosition = -1; // byte offset of the declaring token; -1 for host types
    uint32_t cellCount = 1; // cells in a flattened record: 1, or the fields' sum
    bool exportName = false; // the name is written into the image
    int32_t usedIndex = -1; // position in the used type list, -1 while unused

private:
    TypeClass m_typeClass;
    TBaseType m_baseType;
    bool m_used = false;
    uint32_t m_nameHash = 0;
    std::string m_name;
};

struct TQuorRecordFieldTypeDef {
    void SetFieldName(std::string_view upperName);
    uint32_t nameHash = 0;
    std::string name;
    uint32_t offset = 0; // sum of the cell counts of the fields before it
    uint32_t type = 0; // type number (used type number once the record is used)
};

class TQuorRecordType final : public TQuorType {
public:
    // A record made without fields has no cells; AddField grows the count with each field.
    TQuorRecordType() : TQuorType(TypeClass::Record, TBaseType::Record) { cellCount = 0; }
    // Appends a field at the current end of the record, [fieldCells] cells wide.
    void AddField(std::string_view upperName, uint32_t type, uint32_t fieldCells);
    std::vector<TQuorRecordFieldTypeDef> fields;
};

class TQuorArrayType final : public TQuorType {
public:
    TQuorArrayType() : TQuorType(TypeClass::Array, TBaseType::Array) {}
    int32_t elementType = -1; // type number; the used type number once the array is used
    int32_t elementTypeNumber = -1; // type number, kept for finding an array type to reuse
};

class TQuorProceduralType final : public TQuorType {
public:
    TQuorProceduralType() : TQuorType(TypeClass::Procedural, TBaseType::ProcPtr) {}
    std::string declaration;
};

class TQuorClassType final : public TQuorType {
public:
    TQuorClassType() : TQuorType(TypeClass::Class, TBaseType::Class) {}
    std::unique_ptr<TQuorExternalClass> classInterface;
};

class TQuorTypeLink final : public TQuorType {
public:
    TQuorTypeLink() : TQuorType(TypeClass::Link, TBaseType::TypeLink) {}
    int32_t target = -1;
};

class TQuorEnumType final : public TQuorType {
public:
    TQuorEnumType() : TQuorType(TypeClass::Enumeration, TBaseType::Enumeration) {}
    uint32_t highestValue = 0;
};

// Checked downcasts by TypeClass; nullptr when [type] is of another class.
template<typename T>
T* TypeAs(TQuorType* type);
template<>
inline TQuorRecordType* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Record ? static_cast<TQuorRecordType*>(t) : nullptr;
}
template<>
inline TQuorArrayType* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Array ? static_cast<TQuorArrayType*>(t) : nullptr;
}
template<>
inline TQuorProceduralType* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Procedural ? static_cast<TQuorProceduralType*>(t) : nullptr;
}
template<>
inline TQuorClassType* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Class ? static_cast<TQuorClassType*>(t) : nullptr;
}
template<>
inline TQuorTypeLink* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Link ? static_cast<TQuorTypeLink*>(t) : nullptr;
}
template<>
inline TQuorEnumType* TypeAs(TQuorType* t) {
    return t && t->GetTypeClass() == TypeClass::Enumeration ? static_cast<TQuorEnumType*>(t) : nullptr;
}

// The image writes an enumeration as U8, U16 or U32, whichever holds its highest ordinal.
constexpr TBaseType EnumStorageType(uint32_t highestValue) {
    return highestValue <= 0xFF ? TBaseType::U8 : highestValue <= 0xFFFF ? TBaseType::U16 : TBaseType::U32;
}

} // namespace kelvory::compiler
