// Object.h — TObject, the root of the window library's classes, and TClass, its metaclass.
// Every class of the library has one TClass object: its name, its parent, its factories and its
// published members (properties, methods, extra constructors). The form reader, the designer and
// the scripts create objects by class reference through it, so no code needs an if-chain over
// class names. A class joins the scheme with WINLIB_OBJECT in its body and WINLIB_DEFINE_CLASS
// (ClassDefinition.h) in its source file.
//
// Ownership follows the class library's rules: a component with an owner is freed by its owner;
// any other object is freed by whoever made it (Free, delete, or a std::unique_ptr).
#pragma once

#include "winlib/Forward.h"

#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kelvory::winlib {

// Declares the metaclass hooks of a class. Put it first in the class body; it leaves the access
// at private, like the start of a class.
#define WINLIB_OBJECT                                                                                                  \
public:                                                                                                                \
    static const ::kelvory::winlib::TClass& StaticClass();                                                             \
    const ::kelvory::winlib::TClass& ClassType() const override;                                                       \
                                                                                                                       \
private:

class TObject {
public:
    TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    static const TClass& StaticClass();
    // The object's own class. NOTE: during a constructor or destructor this is the class whose
    // constructor or destructor runs, as with any C++ virtual call.
    virtual const TClass& ClassType() const;

    const std::string& ClassName() const;
    bool InheritsFrom(const TClass& ancestor) const;
    template<class T>
    bool Is() const {
        return InheritsFrom(T::StaticClass());
    }
    template<class T>
    T* As() {
        return Is<T>() ? static_cast<T*>(this) : nullptr;
    }
    template<class T>
    const T* As() const {
        return Is<T>() ? static_cast<const T*>(this) : nullptr;
    }

    // Destroys the object: BeforeDestruction, then delete. A component is marked csDestroying
    // before any destructor runs, and leaves its owner's list (see ~TComponent).
    void Free() {
        BeforeDestruction();
        delete this;
    }
    // Runs before the destructors when the object is freed through Free or by its owner.
    virtual void BeforeDestruction() {}

    // A number no other object of this process ever gets; with the live-object registry it tells
    // a living object from a freed one whose address was reused.
    uint64_t InstanceId() const { return m_instanceId; }

private:
    uint64_t m_instanceId;
};

// Frees [object] when it is not null and sets the pointer to null.
template<class T>
void FreeAndNil(T*& object) {
    T* doomed = object;
    object = nullptr;
    if (doomed) doomed->Free();
}

using TNewObject = TObject* (*)();
using TNewComponent = TComponent* (*)(TComponent* owner);
using TNewCollectionItem = TCollectionItem* (*)(TCollection* collection);
using TPublishFunction = void (*)(TClassMembers& members);

class TClass {
public:
    struct TDefinition {
        std::string Name;
        const TClass* Parent = nullptr;
        bool IsAbstract = false;
        TNewObject NewObject = nullptr;
        TNewComponent NewComponent = nullptr;
        TNewCollectionItem NewCollectionItem = nullptr;
        TPublishFunction Publish = nullptr;
    };
    explicit TClass(TDefinition definition);
    TClass(const TClass&) = delete;
    TClass& operator=(const TClass&) = delete;
    ~TClass();

    const std::string& ClassName() const { return m_def.Name; }
    const TClass* ClassParent() const { return m_def.Parent; }
    bool InheritsFrom(const TClass& ancestor) const;
    bool IsAbstract() const { return m_def.IsAbstract; }
    // The type information that describes properties holding objects of this class.
    const TTypeInfo& TypeInfo() const;

    // ---- Factories. Each raises EAbstractError for an abstract class and EInvalidOperation when
    // the class has no such constructor; the new object belongs to the caller, or to [owner]
    // (or [collection]) when one is given.
    bool CanCreate() const { return !IsAbstract() && (m_def.NewObject || m_def.NewComponent); }
    // The complete default construction: a component class is created with no owner.
    TObject* Create() const;
    TComponent* CreateComponent(TComponent* owner) const;
    TCollectionItem* CreateCollectionItem(TCollection* collection) const;
    bool IsComponentClass() const { return m_def.NewComponent != nullptr || IsComponentType(); }
    // Further constructors that a class publishes (file streams, parsers, ...), found by argument
    // types: CreateWith<const std::string&, uint16_t>(name, mode). Not inherited: a constructor
    // builds an object of exactly this class. Null when the class has no such constructor.
    template<class... Args>
    TObject* CreateWith(Args... args) const;
    template<class... Args>
    bool HasConstructor() const;

    // ---- Published members: inherited first, then the class's own in declaration order.
    const std::vector<const TPropInfo*>& Properties() const;
    // Case-insensitive lookup up the class chain; null when the class has no such property.
    const TPropInfo* FindProperty(std::string_view name) const;
    // The published method of that name (case-insensitive, up the class chain), or null.
    const TPublishedMethod* FindMethod(std::string_view name) const;
    // True when [method] is the entry this class finds under its name (the form writer writes
    // only handlers that are published methods of the root).
    bool PublishesMethod(const TPublishedMethod& method) const;

private:
    struct TMembers;
    const TMembers& Members() const;
    bool IsComponentType() const;

    TDefinition m_def;
    mutable std::once_flag m_membersOnce;
    mutable std::unique_ptr<TMembers> m_members;
    mutable std::once_flag m_typeOnce;
    mutable std::unique_ptr<TTypeInfo> m_typeInfo;
    const std::unordered_map<std::type_index, std::any>& ConstructorTable() const;
    void CheckCreatable() const;
};

template<class... Args>
TObject* TClass::CreateWith(Args... args) const {
    const auto& table = ConstructorTable();
    const auto it = table.find(std::type_index(typeid(TObject * (*)(Args...))));
    if (it == table.end()) return nullptr;
    CheckCreatable();
    return std::any_cast<TObject* (*)(Args...)>(it->second)(args...);
}

template<class... Args>
bool TClass::HasConstructor() const {
    return ConstructorTable().count(std::type_index(typeid(TObject * (*)(Args...)))) != 0;
}

// ASCII-only case folding used for every name lookup of the library.
std::string UpperCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

} // namespace kelvory::winlib
