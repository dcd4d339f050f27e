// ClassDefinition.h — defining a class's metaclass in its source file.
//
//     WINLIB_DEFINE_CLASS(TButton, TButtonControl, [](TClassMembers& m) {
//         m.Add(Prop("Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(0));
//     })
//
// The factories come from the class's public constructors: T(TComponent* owner) makes the
// owner factory, T() the default one (a component class without T() is default-created with no
// owner), T(TCollection*) the collection-item factory. A class with pure virtual members is
// abstract and refuses construction; WINLIB_DEFINE_ABSTRACT_CLASS makes any class abstract.
// The publish function runs once, the first time the class's members are asked for, so it may
// name any other class (even its own) without an initialisation cycle.
#pragma once

#include "winlib/Object.h"
#include "winlib/Property.h"

#include <string>
#include <type_traits>

namespace kelvory::winlib {

template<class T>
TClass::TDefinition DefineClass(std::string name, const TClass* parent, TPublishFunction publish, bool forceAbstract) {
    TClass::TDefinition d;
    d.Name = std::move(name);
    d.Parent = parent;
    d.Publish = publish;
    d.IsAbstract = forceAbstract || std::is_abstract_v<T>;
    if constexpr (!std::is_abstract_v<T>) {
        if constexpr (std::is_constructible_v<T, TComponent*>)
            d.NewComponent = [](TComponent* owner) -> TComponent* { return new T(owner); };
        if constexpr (std::is_default_constructible_v<T>)
            d.NewObject = []() -> TObject* { return new T(); };
        else if constexpr (std::is_constructible_v<T, TComponent*>)
            d.NewObject = []() -> TObject* { return new T(static_cast<TComponent*>(nullptr)); };
        if constexpr (std::is_constructible_v<T, TCollection*>)
            d.NewCollectionItem = [](TCollection* collection) -> TCollectionItem* { return new T(collection); };
    }
    return d;
}

} // namespace kelvory::winlib

#define WINLIB_DEFINE_CLASS_IMPL(Class, Parent, Publish, Abstract)                                                     \
    const ::kelvory::winlib::TClass& Class::StaticClass() {                                                            \
        /* Never destroyed: objects freed during static destruction still find their class. */                         \
        static const ::kelvory::winlib::TClass& cls = *new ::kelvory::winlib::TClass(                                  \
            ::kelvory::winlib::DefineClass<Class>(#Class, &Parent::StaticClass(), Publish, Abstract));                 \
        return cls;                                                                                                    \
    }                                                                                                                  \
    const ::kelvory::winlib::TClass& Class::ClassType() const { return StaticClass(); }

// The publish function (last argument) is a function or captureless lambda taking
// TClassMembers&, or nullptr.
#define WINLIB_DEFINE_CLASS(Class, Parent, ...) WINLIB_DEFINE_CLASS_IMPL(Class, Parent, (__VA_ARGS__), false)
#define WINLIB_DEFINE_ABSTRACT_CLASS(Class, Parent, ...) WINLIB_DEFINE_CLASS_IMPL(Class, Parent, (__VA_ARGS__), true)
