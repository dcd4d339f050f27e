// Component.h — TComponent: named, owned objects.
// A component's owner frees it; the owner keeps its components in creation order
// (Components/ComponentCount/ComponentIndex). Names are identifiers, unique (ignoring ASCII case)
// among the components of one owner; the owner indexes them by name so lookups stay O(1) however
// many components a form holds.
//
// Lifetime rules:
//   - ~TComponent marks the component (and everything it owns) csDestroying, tells every
//     component that asked for free notification (Notification with opRemove), frees the owned
//     components, last first, and leaves its owner's list.
//   - Insert/RemoveComponent tell the owner and, through it, every component the owner owns
//     (Notification), so references between siblings can be cleared.
//
// Only components that can act on that news get it: each component keeps the subset of its
// components that hear (TNotices::All, or asked about another component through FreeNotification,
// or owning one that hears), in list order, and passes the news down that subset alone. Controls
// take TNotices::Asked, so a form of many controls tells a new or freed control to the few that
// listen, not to every other control; a form of N controls loads and frees in O(N), not O(N^2).
#pragma once

#include "winlib/Persistent.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvory::winlib {

// Component state bits, in the order of the class library's state set: the low eight are the
// script constants csLoading (1) .. csFixups (128).
enum TComponentStateFlag : uint16_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
using TComponentState = uint16_t;

// Component style bits.
enum TComponentStyleFlag : uint8_t {
    csInheritable = 1u << 0,
    csCheckPropAvail = 1u << 1,
    csSubComponent = 1u << 2,
    csTransient = 1u << 3,
};
using TComponentStyle = uint8_t;

enum class TOperation : uint8_t { opInsert, opRemove };

// Which news of its owner's components reaches a component's Notification.
enum class TNotices : uint8_t {
    All, // every insertion into and removal from its owner's list (the default)
    // Only news of its own components, until FreeNotification links it with another component
    // (either way round): from then on, all. While one of its own components hears its owner's
    // news, it hears them too, as it passes them on. For classes whose Notification clears
    // references that were all set up through FreeNotification.
    Asked,
};

class TComponent : public TPersistent {
    WINLIB_OBJECT
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* GetOwner() const override { return m_owner; }

    // ---- Name and Tag (published).
    const std::string& GetName() const { return m_name; }
    // Validates and sets the name: EComponentError "'x y' is not a valid component name" or
    // "A component named Button1 already exists". An empty name is always allowed.
    virtual void SetName(const std::string& newName);
    int32_t GetTag() const { return m_tag; }
    void SetTag(int32_t tag) { m_tag = tag; }
    int32_t GetDesignInfo() const { return m_designInfo; }
    void SetDesignInfo(int32_t value) { m_designInfo = value; }

    // ---- Owned components.
    int GetComponentCount() const { return static_cast<int>(m_components.size()); }
    // The owned component at [index]; EComponentError when out of range.
    TComponent* GetComponent(int index) const;
    const std::vector<TComponent*>& Components() const { return m_components; }
    // Position in the owner's list (-1 without owner); the setter moves it there, clamped.
    int GetComponentIndex() const;
    void SetComponentIndex(int index);
    // The owned component of that name (ignoring ASCII case), or null. An empty name finds none.
    TComponent* FindComponent(std::string_view name) const;
    // Takes [component] into this component's list (out of its former owner's); raises
    // EComponentError, changing nothing, when [component] owns this one (directly or further up)
    // or when one of this component's components already has its name.
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, last first.
    void DestroyComponents();

    // ---- State.
    TComponentState GetComponentState() const { return m_state; }
    bool HasState(TComponentState bits) const { return (m_state & bits) != 0; }
    void SetState(TComponentState bits) { m_state = static_cast<TComponentState>(m_state | bits); }
    void ClearState(TComponentState bits) { m_state = static_cast<TComponentState>(m_state & ~bits); }
    // Sets or clears csDesigning on this component and, with [recurse], on all it owns.
    void SetDesigning(bool designing, bool recurse = true);
    TComponentStyle GetComponentStyle() const { return m_style; }
    bool IsSubComponent() const { return (m_style & csSubComponent) != 0; }
    void SetSubComponent(bool value);

    // Marks this component and all it owns csDestroying (virtual so controls can stop work).
    // Free and the owner call it before any destructor runs; code that deletes a component
    // directly should call it first.
    virtual void Destroying();
    void BeforeDestruction() override { Destroying(); }
    // Called once the form reader has set every property: clears csLoading.
    virtual void Loaded();

    // ---- Notification.
    // Asks [component] to be told (Notification opRemove) when this component is freed, and
    // the other way round.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);
    // Told when [component] is inserted into or removed from this component's owner list, or
    // when a component this one watches is freed. The default forwards the news to every owned
    // component. Overrides clear their references to [component] on opRemove.
    virtual void Notification(TComponent* component, TOperation operation);

    // ---- Streaming hooks (form file).
    // Calls [proc] with each child component the form file writes under this one, in order;
    // [root] is the root of the write. The default has none.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
    // The owner given to children read under this component (the default: none, so the reader's
    // owner is used).
    virtual TComponent* GetChildOwner() { return nullptr; }
    // The component that children read under this one get as parent (the default: this).
    virtual TComponent* GetChildParent() { return this; }
    // Makes [parent] this component's parent (a control's Parent); the default ignores it.
    virtual void SetParentComponent(TComponent* parent);
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual bool HasParent() const { return false; }
    // Moves [child] to position [order] among this component's children (prefix flag 2).
    virtual void SetChildOrder(TComponent* child, int order);

    std::string GetNamePath() const override { return m_name; }

protected:
    // What news of its owner's components this component hears (see TNotices).
    void SetNotices(TNotices notices);

    // Called after a successful rename with the old and new name; controls override it so their
    // caption follows the name while the two are equal and the component is not loading.
    virtual void NameChanged(const std::string& oldName, const std::string& newName);
    // Raises EComponentError when [newName] is not a valid, free name for [component] among
    // this component's components.
    virtual void ValidateRename(TComponent* component, const std::string& oldName, const std::string& newName);

private:
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void IndexName(TComponent* component);
    void UnindexName(TComponent* component);
    // Where [component] stands in [list] (ordered by m_order), or list.end().
    static std::vector<TComponent*>::iterator Find(std::vector<TComponent*>& list, const TComponent* component);
    bool Hears() const { return m_notices == TNotices::All || m_linked || !m_hearing.empty(); }
    // Puts this component into its owner's hearing subset or takes it out, as Hears() now says,
    // and so on up the owners.
    void UpdateHearing();

    TComponent* m_owner = nullptr; // observes; the owner frees this component
    // Owned: freed by DestroyComponents (~TComponent). In creation order (or as SetComponentIndex
    // put them), with m_order rising along the list.
    std::vector<TComponent*> m_components;
    // Observes: the components of m_components that hear (Hears()), in the same order.
    std::vector<TComponent*> m_hearing;
    uint64_t m_order = 0; // key of this component's place in its owner's list
    uint64_t m_lastOrder = 0; // the last key given to one of m_components
    TNotices m_notices = TNotices::All;
    bool m_linked = false; // FreeNotification linked it with another component once
    bool m_listed = false; // in its owner's m_hearing
    std::unordered_map<std::string, TComponent*> m_byName; // upper-case name -> owned component
    std::vector<TComponent*> m_freeNotifies; // observes; both sides remove the link on free
    std::string m_name;
    int32_t m_tag = 0;
    int32_t m_designInfo = 0;
    TComponentState m_state = 0;
    TComponentStyle m_style = csInheritable;
};

// True when [name] is a valid identifier: an ASCII letter or '_' followed by letters, digits, '_'.
bool IsValidIdent(std::string_view name);

} // namespace kelvory::winlib
