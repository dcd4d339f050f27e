// HolderComponent.h — a component that owns one published object property, as controls own their
// font, picture or lines; the tests stream such a holder to see how the object is written.
//
//     using TFontHolder = winlib::test::THolderComponent<TFont, "TFontHolder", "Font">;
//
// The class is registered under the given class name, with the one property under its name.
#pragma once

#include "winlib/ClassDefinition.h"
#include "winlib/Component.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace kelvory::winlib::test {

// A string literal usable as a template argument.
template<size_t N>
struct TFixedName {
    char text[N];
    constexpr TFixedName(const char (&name)[N]) { std::copy_n(name, N, text); } // NOLINT: implicit by design
};

template<class T, TFixedName RegisteredName, TFixedName PropertyName>
class THolderComponent : public TComponent {
public:
    explicit THolderComponent(TComponent* owner) : TComponent(owner) {}

    static const TClass& StaticClass() {
        // Never destroyed, as every class: objects freed during static destruction still find it.
        static const TClass& cls = *new TClass(DefineClass<THolderComponent>(
            RegisteredName.text, &TComponent::StaticClass(),
            [](TClassMembers& m) { m.Add(Prop(PropertyName.text, &THolderComponent::Get, &THolderComponent::Set)); },
            false));
        return cls;
    }
    const TClass& ClassType() const override { return StaticClass(); }

    T* Get() const { return m_value.get(); }
    void Set(T* value) { m_value->Assign(value); }

private:
    std::unique_ptr<T> m_value = std::make_unique<T>();
};

} // namespace kelvory::winlib::test
