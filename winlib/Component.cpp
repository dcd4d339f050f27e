// Component.cpp — TComponent.
#include "winlib/Component.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"

#include <algorithm>

namespace kelvory::winlib {

// Name is not stored and Tag defaults to 0, so a tag of 0 is left out of streams.
WINLIB_DEFINE_CLASS(TComponent, TPersistent, [](TClassMembers& m) {
    // The name is streamed as the record's own name, never as a property.
    m.Add(Prop("Name", &TComponent::GetName, &TComponent::SetName).Stored(false));
    m.Add(Prop("Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0));
})

bool IsValidIdent(std::string_view name) {
    // The first character must be an ASCII letter or underscore, and later characters may also be
    // digits. For example "_a1" passes, while "1a" and "" fail.
    const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || !isAlpha(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return isAlpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
    // A new component has an empty name, so inserting it cannot meet a duplicate name.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The whole owned subtree is marked as destroying before anyone is told.
    Destroying();
    while (!m_freeNotifies.empty()) {
        TComponent* watcher = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        // The link is cut on both sides before the watcher is notified. That way the watcher's
        // handling of opRemove finds no link left to this dying object.
        auto& back = watcher->m_freeNotifies;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        watcher->Notification(this, TOperation::opRemove);
    }
    // Owned components are freed first, then this component leaves its owner, which tells its
    // hearing list.
    DestroyComponents();
    if (m_owner) m_owner->RemoveComponent(this);
}

// ============================================================================ names

void TComponent::SetName(const std::string& newName) {
    // The comparison is case-sensitive, so a change in case alone still goes through the rename
    // path.
    if (newName == m_name) return;
    if (!newName.empty() && !IsValidIdent(newName))
        throw EComponentError("'" + newName + "' is not a valid component name");
    // With no owner, the component validates itself with a null component, and the base
    // ValidateRename then checks nothing.
    if (m_owner)
        m_owner->ValidateRename(this, m_name, newName);
    else
        ValidateRename(nullptr, m_name, newName);
    const std::string oldName = m_name;
    // The entry is unindexed under the old name and indexed under the new one, so the owner's
    // lookup never holds a stale key.
    if (m_owner) m_owner->UnindexName(this);
    m_name = newName;
    if (m_owner) m_owner->IndexName(this);
    NameChanged(oldName, newName);
}

void TComponent::NameChanged(const std::string&, const std::string&) {}

void TComponent::ValidateRename(TComponent* component, const std::string& oldName, const std::string& newName) {
    // A rename that only changes case skips the lookup, because it would find the component
    // itself.
    if (component && !SameText(oldName, newName) && FindComponent(newName))
        throw EComponentError("A component named " + newName + " already exists");
}

void TComponent::IndexName(TComponent* component) {
    // Keys are upper-cased, so names are matched without regard to case. An empty name is never
    // indexed.
    if (!component->m_name.empty()) m_byName[UpperCase(component->m_name)] = component;
}

void TComponent::UnindexName(TComponent* component) {
    if (component->m_name.empty()) return;
    const auto found = m_byName.find(UpperCase(component->m_name));
    // The entry is erased only if it points at this component, so another component's entry under
    // the same name is kept.
    if (found != m_byName.end() && found->second == component) m_byName.erase(found);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    // The lookup covers only components owned directly by this one.
    const auto found = m_byName.find(UpperCase(name));
    return found == m_byName.end() ? nullptr : found->second;
}

// ============================================================================ owned components

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= GetComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_components[static_cast<size_t>(index)];
}

// This is a binary search on m_order, so the list must stay sorted by m_order in ascending order.
// Insert's growing counter and the renumbering in SetComponentIndex keep it that way.
std::vector<TComponent*>::iterator TComponent::Find(std::vector<TComponent*>& list, const TComponent* component) {
    const auto at = std::lower_bound(list.begin(), list.end(), component->m_order,
                                     [](const TComponent* c, uint64_t order) { return c->m_order < order; });
    return at != list.end() && *at == component ? at : list.end();
}

int TComponent::GetComponentIndex() const {
    if (!m_owner) return -1;
    auto& list = m_owner->m_components;
    const auto found = Find(list, this);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

void TComponent::SetComponentIndex(int index) {
    if (!m_owner) return;
    TComponent* owner = m_owner;
    auto& list = owner->m_components;
    const int current = GetComponentIndex();
    if (current < 0) return;
    // An out-of-range index is clamped. For example, with 3 components a request for index 10
    // moves the component to index 2.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, this);
    // New keys in the new order; the hearing subset follows it.
    for (TComponent* c : list) c->m_order = ++owner->m_lastOrder;
    std::sort(owner->m_hearing.begin(), owner->m_hearing.end(),
              [](const TComponent* a, const TComponent* b) { return a->m_order < b->m_order; });
}

void TComponent::InsertComponent(TComponent* component) {
    // A null component or this component itself is ignored.
    if (!component || component == this) return;
    // An ownership cycle would free each component twice.
    for (const TComponent* c = m_owner; c; c = c->m_owner)
        if (c == component)
            throw EComponentError("Cannot insert " + component->ClassName() + " into a component it owns");
    // Check the name before the component leaves its owner, so a refused insert changes nothing.
    if (component->m_owner != this) ValidateRename(component, std::string(), component->m_name);
    // The old owner removes it and notifies first. An insert into the same owner therefore moves
    // the component to the end of the list with a new order key.
    if (component->m_owner) component->m_owner->RemoveComponent(component);
    Insert(component);
    if (HasState(csDesigning)) component->SetDesigning(true);
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->m_owner != this) return;
    // Hearers are notified while the component is still owned and indexed.
    Notification(component, TOperation::opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    component->m_order = ++m_lastOrder;
    m_components.push_back(component);
    component->m_owner = this;
    IndexName(component);
    // New components start unlisted, so this adds the component to the hearing list only if it
    // hears.
    component->UpdateHearing();
}

void TComponent::Remove(TComponent* component) {
    UnindexName(component);
    if (component->m_listed) {
        const auto listed = Find(m_hearing, component);
        // The component is dropped from the hearing list before the owned list, and then this
        // owner's own place in its owner's hearing list is rechecked.
        if (listed != m_hearing.end()) m_hearing.erase(listed);
        component->m_listed = false;
    }
    // Components are mostly freed last first, so this is mostly the end of the list.
    const auto found = Find(m_components, component);
    if (found != m_components.end()) m_components.erase(found);
    component->m_owner = nullptr;
    UpdateHearing();
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        // Components are destroyed from the back of the list, and each is marked as destroying
        // before its siblings hear of its removal.
        TComponent* doomed = m_components.back();
        doomed->Destroying();
        // Siblings hear of the removal, so none keeps a reference to it.
        RemoveComponent(doomed);
        if (doomed->m_owner == this) Remove(doomed); // an override that skipped the removal
        delete doomed;
    }
}

// ============================================================================ state

void TComponent::SetDesigning(bool designing, bool recurse) {
    if (designing)
        SetState(csDesigning);
    else
        ClearState(csDesigning);
    if (recurse)
        for (TComponent* c : m_components) c->SetDesigning(designing, true);
}

void TComponent::SetSubComponent(bool value) {
    // Only the csSubComponent bit changes, and the other style bits are kept.
    m_style = static_cast<TComponentStyle>(value ? (m_style | csSubComponent) : (m_style & ~csSubComponent));
}

void TComponent::Destroying() {
    // This guard makes the call idempotent, so the destructor and DestroyComponents can both mark
    // the same subtree.
    if (HasState(csDestroying)) return;
    SetState(csDestroying);
    for (TComponent* c : m_components) c->Destroying();
}

void TComponent::Loaded() { ClearState(csLoading); }

// ============================================================================ notification

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    // A two-way link is recorded only when the two components have no common owner, and duplicates
    // are skipped. Siblings instead learn of each other through their owner's notifications.
    if (!m_owner || component->m_owner != m_owner) {
        if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end())
            m_freeNotifies.push_back(component);
        auto& back = component->m_freeNotifies;
        if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
    }
    SetState(csFreeNotification);
    // Siblings learn of each other through their owner: from now on both hear its news.
    for (TComponent* side : {this, component}) {
        side->m_linked = true;
        side->UpdateHearing();
    }
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    // The link is removed on both sides, and a missing link is ignored.
    m_freeNotifies.erase(std::remove(m_freeNotifies.begin(), m_freeNotifies.end(), component), m_freeNotifies.end());
    auto& back = component->m_freeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // An opRemove always drops the free-notification link to the removed component first.
    if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
    // Those that do not hear would do nothing with the news. A handler may free components of
    // this list; walk it by index from the end and re-check.
    for (size_t i = m_hearing.size(); i > 0;) {
        --i;
        // If a handler shrank the list, the index resets to the new size. For example, with size 5
        // and i at 4, if the handler removes 3 entries the size becomes 2. Then i becomes 3, which
        // is out of range, so it resets to 2, and the next entry handled is index 1.
        if (i >= m_hearing.size()) {
            i = m_hearing.size();
            continue;
        }
        m_hearing[i]->Notification(component, operation);
    }
}

void TComponent::SetNotices(TNotices notices) {
    m_notices = notices;
    UpdateHearing();
}

void TComponent::UpdateHearing() {
    // The walk climbs the owner chain because a change in a component's listing can change whether
    // its owner hears. It stops at the first level whose status is unchanged.
    for (TComponent* c = this; c->m_owner; c = c->m_owner) {
        const bool hears = c->Hears();
        if (hears == c->m_listed) return;
        auto& list = c->m_owner->m_hearing;
        if (hears) {
            // The component is inserted at its sorted place by m_order, keeping the hearing list
            // in the same order as the owned list.
            const auto at = std::lower_bound(list.begin(), list.end(), c->m_order,
                                             [](const TComponent* x, uint64_t order) { return x->m_order < order; });
            list.insert(at, c);
        } else if (const auto at = Find(list, c); at != list.end()) {
            list.erase(at);
        }
        c->m_listed = hears;
    }
}

// ============================================================================ streaming hooks

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}
// These streaming hooks do nothing in the base class.
void TComponent::SetParentComponent(TComponent*) {}
void TComponent::SetChildOrder(TComponent*, int) {}

} // namespace kelvory::winlib
