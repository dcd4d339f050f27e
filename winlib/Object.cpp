// Object.cpp — TObject and the metaclass TClass.
#include "winlib/Object.h"

#include "winlib/Component.h"
#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Property.h"
#include "winlib/TypeInfo.h"

namespace kelvory::winlib {

namespace {
uint64_t s_nextInstanceId = 1;

// A hash of [name] as UpperCase spells it (FNV-1a); equal keys still need SameText.
uint32_t NameKey(std::string_view name) {
    uint32_t key = 2166136261u;
    for (char c : name) {
        // Only ASCII a–z are folded, as in SameText, so "caption" and "Caption" get the same key;
        // every other byte enters the hash unchanged.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        key = (key ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return key;
}

// The position of the row named [name] in [properties], or -1.
int FindRow(const std::vector<const TPropInfo*>& properties, const std::vector<uint32_t>& keys, std::string_view name,
            uint32_t key) {
    // A linear scan where the integer key rejects most rows cheaply and SameText then confirms the
    // name, because two different names can share a key.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key && SameText(properties[i]->Name, name)) return static_cast<int>(i);
    return -1;
}
} // namespace

// ============================================================================ TObject

TObject::TObject() : m_instanceId(s_nextInstanceId++) { TLiveObjects::Add(this, m_instanceId); }

TObject::~TObject() { TLiveObjects::Remove(this, m_instanceId); }

const TClass& TObject::StaticClass() {
    // Never destroyed, like every class (see WINLIB_DEFINE_CLASS).
    static const TClass& cls = *new TClass([] {
        TClass::TDefinition d;
        d.Name = "TObject";
        d.NewObject = []() { return new TObject(); };
        return d;
    }());
    return cls;
}

// TObject's own answer; a class that uses WINLIB_OBJECT overrides ClassType to return its own
// StaticClass.
const TClass& TObject::ClassType() const { return StaticClass(); }
const std::string& TObject::ClassName() const { return ClassType().ClassName(); }
bool TObject::InheritsFrom(const TClass& ancestor) const { return ClassType().InheritsFrom(ancestor); }

// ============================================================================ TClass

// A class's members point at its parent's rows instead of copying them; a property is found by
// a scan of the case-folded name keys of the full table, which costs less to build per class than
// a name map and about as much to search at these table sizes.
struct TClass::TMembers {
    std::vector<TPropInfo> ownProperties;
    std::vector<const TPropInfo*> properties; // full table, inherited first
    std::vector<uint32_t> propertyKeys; // NameKey of each row of [properties]
    std::vector<TPublishedMethod> ownMethods;
    std::unordered_map<std::string, const TPublishedMethod*> methods; // upper-case, inherited too
    std::unordered_map<std::type_index, std::any> constructors;
};

TClass::TClass(TDefinition definition) : m_def(std::move(definition)) {}
TClass::~TClass() = default;

bool TClass::InheritsFrom(const TClass& ancestor) const {
    // Starts at this class itself, so a class inherits from itself, and follows Parent links until
    // a class with a null Parent ends the chain.
    for (const TClass* c = this; c; c = c->m_def.Parent)
        if (c == &ancestor) return true;
    return false;
}

bool TClass::IsComponentType() const { return InheritsFrom(TComponent::StaticClass()); }

const TTypeInfo& TClass::TypeInfo() const {
    // Built on the first request under call_once, so concurrent first calls create one TTypeInfo
    // and every later call returns that same object.
    std::call_once(m_typeOnce, [this] { m_typeInfo = std::make_unique<TTypeInfo>(TTypeInfo::Class(*this)); });
    return *m_typeInfo;
}

void TClass::CheckCreatable() const {
    if (IsAbstract()) throw EAbstractError("Cannot create an instance of abstract class " + ClassName());
}

TObject* TClass::Create() const {
    CheckCreatable();
    // NewObject takes precedence; a class with only an owner factory is made with a null owner, so
    // the caller owns the result.
    if (m_def.NewObject) return m_def.NewObject();
    if (m_def.NewComponent) return m_def.NewComponent(nullptr);
    throw EInvalidOperation("Class " + ClassName() + " has no default constructor");
}

TComponent* TClass::CreateComponent(TComponent* owner) const {
    CheckCreatable();
    if (!m_def.NewComponent) {
        // Separates a TComponent descendant that lacks an owner factory from a class outside the
        // component hierarchy.
        if (IsComponentType()) throw EInvalidOperation("Class " + ClassName() + " has no constructor with an owner");
        throw EInvalidOperation("Class " + ClassName() + " is not a component class");
    }
    return m_def.NewComponent(owner);
}

TCollectionItem* TClass::CreateCollectionItem(TCollection* collection) const {
    CheckCreatable();
    if (!m_def.NewCollectionItem) throw EInvalidOperation("Class " + ClassName() + " is not a collection item class");
    return m_def.NewCollectionItem(collection);
}

const TClass::TMembers& TClass::Members() const {
    // Built once, on the first query. The parent's Members() completes first, so a chain resolves
    // from the root down, and each level copies only its parent's row pointers, keys and method
    // map; constructors are never copied, so they stay per class.
    std::call_once(m_membersOnce, [this] {
        auto members = std::make_unique<TMembers>();
        if (m_def.Parent) {
            const TMembers& inherited = m_def.Parent->Members();
            members->properties = inherited.properties;
            members->propertyKeys = inherited.propertyKeys;
            members->methods = inherited.methods;
        }
        TClassMembers declared;
        // A class with no Publish function ends up with exactly its parent's members.
        if (m_def.Publish) m_def.Publish(declared);
        members->ownProperties = std::move(declared.Properties);
        members->ownMethods = std::move(declared.Methods);
        for (auto& [signature, make] : declared.Constructors) members->constructors.emplace(signature, std::move(make));
        // The rows point into ownProperties and ownMethods, which are not resized after linking,
        // and moving the unique_ptr at the end leaves the TMembers where it is, so those pointers
        // stay valid.
        members->properties.reserve(members->properties.size() + members->ownProperties.size());
        members->propertyKeys.reserve(members->properties.capacity());
        for (TPropInfo& p : members->ownProperties) {
            p.Declaring = this;
            const uint32_t key = NameKey(p.Name);
            // Example: the parent's table holds Name at 0 and Caption at 1; an own Caption takes
            // index 1 and replaces that row, while an own Hint is appended at index 2 with a new
            // key. A name declared twice by one class leaves its later row at that index.
            const int found = FindRow(members->properties, members->propertyKeys, p.Name, key);
            if (found >= 0) {
                // A redeclared property keeps its inherited position.
                p.Index = found;
                members->properties[static_cast<size_t>(found)] = &p;
            } else {
                p.Index = static_cast<int>(members->properties.size());
                members->properties.push_back(&p);
                members->propertyKeys.push_back(key);
            }
        }
        // Own methods overwrite inherited entries of the same upper-case name, and a later own
        // method replaces an earlier one of that name.
        for (const TPublishedMethod& m : members->ownMethods) members->methods[UpperCase(m.Name)] = &m;
        m_members = std::move(members);
    });
    return *m_members;
}

const std::vector<const TPropInfo*>& TClass::Properties() const { return Members().properties; }

const TPropInfo* TClass::FindProperty(std::string_view name) const {
    const TMembers& members = Members();
    const int found = FindRow(members.properties, members.propertyKeys, name, NameKey(name));
    return found < 0 ? nullptr : members.properties[static_cast<size_t>(found)];
}

const TPublishedMethod* TClass::FindMethod(std::string_view name) const {
    const auto& methods = Members().methods;
    const auto found = methods.find(UpperCase(name));
    return found == methods.end() ? nullptr : found->second;
}

bool TClass::PublishesMethod(const TPublishedMethod& method) const {
    // Compares addresses, not names: a copy of the entry gives false, as does a subclass that
    // redeclares a method of the same name.
    const TPublishedMethod* found = FindMethod(method.Name);
    return found == &method;
}

// Holds only the constructors this class declared itself, because Members() never copies the
// parent's table.
const std::unordered_map<std::type_index, std::any>& TClass::ConstructorTable() const { return Members().constructors; }

// ============================================================================ names

std::string UpperCase(std::string_view text) {
    // Only ASCII a–z change; bytes of UTF-8 sequences and every other character pass through as
    // they are.
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool SameText(std::string_view a, std::string_view b) {
    // Strings of different lengths never match; equal lengths are compared byte by byte with the
    // same ASCII folding as UpperCase.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

} // namespace kelvory::winlib
