// ActnList.cpp — actions and action lists.
#include "winlib/ActnList.h"

#include "winlib/ClassDefinition.h"

#include <algorithm>

namespace kelvory::winlib {

namespace {

// Gives ShortCut an unsigned 16-bit integer type, which sets the range streamed and assigned
// values must fit.
const TTypeInfo& ActionShortCutType() {
    static const TTypeInfo t = TTypeInfo::Integer("TShortCut", TOrdType::U16);
    return t;
}

} // namespace

WINLIB_DEFINE_CLASS(TAction, TComponent, [](TClassMembers& m) {
    m.Add(Prop("ActionList", &TAction::GetActionList, &TAction::SetActionList));
    m.Add(Prop("Caption", &TAction::GetCaption, &TAction::SetCaption));
    m.Add(Prop("Enabled", &TAction::GetEnabled, &TAction::SetEnabled).Default(1));
    m.Add(Prop("ShortCut", &TAction::GetShortCut, &TAction::SetShortCut, ActionShortCutType()).Default(0));
    m.Add(Prop("OnExecute", &TAction::OnExecute));
})

TAction::~TAction() { SetActionList(nullptr); }

// Keeps both sides in step: the action leaves the old list's vector and joins the new one at its
// end. Returning early on the same list prevents a second entry.
void TAction::SetActionList(TActionList* list) {
    if (list == m_list) return;
    if (m_list) std::erase(m_list->m_actions, this);
    m_list = list;
    if (m_list) m_list->m_actions.push_back(this);
}

bool TAction::Execute() {
    if (!m_enabled || !OnExecute) return false;
    OnExecute(this);
    return true;
}

WINLIB_DEFINE_CLASS(TActionList, TComponent, nullptr)

TActionList::~TActionList() {
    // Clears each action's back pointer, so an action destroyed later does not erase itself from a
    // list already gone.
    for (TAction* action : m_actions) action->m_list = nullptr;
}

// A key that maps to shortcut 0 never matches. The first enabled action with the shortcut, in join
// order, takes the key even if Execute returns false.
bool TActionList::IsShortCut(uint16_t key, TShiftState shift) {
    const TShortCut sc = ShortCut(key, shift);
    if (sc == 0) return false;
    for (TAction* action : m_actions) {
        if (action->GetShortCut() != sc || !action->GetEnabled()) continue;
        action->Execute();
        return true;
    }
    return false;
}

} // namespace kelvory::winlib
