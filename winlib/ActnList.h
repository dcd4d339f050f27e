// ActnList.h — action lists: named commands with a shortcut that a form's key handling finds
// after its menus. An action belongs to its form (the owner) and to at most one list.
#pragma once

#include "winlib/Component.h"
#include "winlib/Event.h"
#include "winlib/Keys.h"

#include <string>
#include <vector>

namespace kelvory::winlib {

class TActionList;

class TAction : public TComponent {
    WINLIB_OBJECT
public:
    explicit TAction(TComponent* owner) : TComponent(owner) {}
    ~TAction() override;

    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& value) { m_caption = value; }
    TShortCut GetShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut value) { m_shortCut = value; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    TActionList* GetActionList() const { return m_list; }
    void SetActionList(TActionList* list);

    // Calls OnExecute; false when the action is disabled or has no handler.
    bool Execute();

    TNotifyEvent OnExecute;

private:
    std::string m_caption;
    TShortCut m_shortCut = 0;
    bool m_enabled = true;
    friend class TActionList;
    TActionList* m_list = nullptr; // observes; the list clears it when it goes
};

class TActionList : public TComponent {
    WINLIB_OBJECT
public:
    explicit TActionList(TComponent* owner) : TComponent(owner) {}
    ~TActionList() override;

    int32_t GetActionCount() const { return static_cast<int32_t>(m_actions.size()); }
    TAction* GetAction(int32_t index) const { return m_actions.at(static_cast<size_t>(index)); }
    // Executes the enabled action of [key] + [shift]; true when one took the key (an enabled
    // action takes it even without a handler, as a menu item does).
    bool IsShortCut(uint16_t key, TShiftState shift);

private:
    friend class TAction;
    std::vector<TAction*> m_actions; // in the order they joined
};

} // namespace kelvory::winlib
