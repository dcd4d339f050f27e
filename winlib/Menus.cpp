// Menus.cpp — menu items, the menu bar and pop-up menus over QMenuBar and QMenu.
#include "winlib/Menus.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Controls.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/LiveObjects.h"
#include "winlib/Looks.h"
#include "winlib/QtText.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

namespace kelvory::winlib {

namespace {

// The type the ShortCut property is published with: an integer named TShortCut held in 16 unsigned
// bits. It is built once, on the first call, and the same object is returned after that.
const TTypeInfo& ShortCutType() {
    static const TTypeInfo t = TTypeInfo::Integer("TShortCut", TOrdType::U16);
    return t;
}

} // namespace

// ==== TMenuItem ==================================================================================

WINLIB_DEFINE_CLASS(TMenuItem, TComponent, [](TClassMembers& m) {
    // The Default values match the field initialisers in Menus.h: Checked, GroupIndex, RadioItem
    // and ShortCut start at 0 or false, and Enabled and Visible start at 1 or true.
    m.Add(Prop("Caption", &TMenuItem::GetCaption, &TMenuItem::SetCaption));
    m.Add(Prop("Checked", &TMenuItem::GetChecked, &TMenuItem::SetChecked).Default(0));
    m.Add(Prop("Enabled", &TMenuItem::GetEnabled, &TMenuItem::SetEnabled).Default(1));
    m.Add(Prop("GroupIndex", &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex).Default(0));
    m.Add(Prop("RadioItem", &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem).Default(0));
    m.Add(Prop("ShortCut", &TMenuItem::GetShortCut, &TMenuItem::SetShortCut, ShortCutType()).Default(0));
    m.Add(Prop("Visible", &TMenuItem::GetVisible, &TMenuItem::SetVisible).Default(1));
    m.Add(Prop("OnClick", &TMenuItem::OnClick));
})

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Children get their parent link cleared first, so none of them later calls Remove on this item
// while it is being destroyed. The children themselves are not freed here, because their owner
// frees them. Leaving the parent goes through Remove, which calls Changed, so a shown menu
// rebuilds without this item.
TMenuItem::~TMenuItem() {
    for (TMenuItem* child : m_items) child->m_parentItem = nullptr;
    if (m_parentItem) m_parentItem->Remove(this);
}

// Each setter stores the value and then calls Changed, which reaches the tree's menu, if there is
// one, so that a shown bar rebuilds. A loose item has no menu, and setting a value on it only
// stores the value.
void TMenuItem::SetCaption(const std::string& value) {
    m_caption = value;
    Changed();
}
void TMenuItem::SetShortCut(TShortCut value) {
    m_shortCut = value;
    Changed();
}
void TMenuItem::SetVisible(bool value) {
    m_visible = value;
    Changed();
}
void TMenuItem::SetEnabled(bool value) {
    m_enabled = value;
    Changed();
}
// Checking a radio item unchecks its direct siblings that are radio items with the same
// GroupIndex. For example, with radio siblings A and B in group 1 and C in group 2, checking A
// unchecks B and leaves C alone. Unchecking touches no sibling, and the single Changed at the end
// rebuilds the menu once.
void TMenuItem::SetChecked(bool value) {
    m_checked = value;
    if (value && m_radioItem && m_parentItem) {
        for (TMenuItem* sibling : m_parentItem->m_items)
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
    }
    Changed();
}

// An index outside 0..GetCount()-1 throws EListError. For example, index 3 in a list of three
// items throws.
TMenuItem* TMenuItem::GetItem(int32_t index) const {
    if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_items[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(GetCount(), item); }

// A null item is ignored. An item that already has a parent, or that is this item or one of its
// ancestors, throws, since adding it would give it two parents or make a cycle. The index is
// clamped, so -5 inserts first and 10 in a three-item list inserts at the end.
void TMenuItem::Insert(int32_t index, TMenuItem* item) {
    if (!item) return;
    if (item->m_parentItem) throw EInvalidOperation("Menu inserted twice");
    for (const TMenuItem* p = this; p; p = p->m_parentItem)
        if (p == item) throw EInvalidOperation("Menu inserted twice");
    index = std::clamp(index, 0, GetCount());
    m_items.insert(m_items.begin() + index, item);
    item->m_parentItem = this;
    Changed();
}

// An item that is not a direct child is left alone, and in that case no Changed is raised.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end()) return;
    m_items.erase(it);
    item->m_parentItem = nullptr;
    Changed();
}

int32_t TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int32_t>(it - m_items.begin());
}

// Shortcut 0 stands for none, so items without a shortcut never match. The search runs in
// pre-order, checking this item and then each child subtree in list order. When shortcuts are
// duplicated, the first match wins.
TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
    if (shortCut == 0) return nullptr;
    if (m_shortCut == shortCut) return this;
    for (TMenuItem* child : m_items)
        if (TMenuItem* found = child->FindShortCut(shortCut)) return found;
    return nullptr;
}

// Only Enabled is checked; an invisible item still runs its OnClick.
void TMenuItem::Click() {
    if (m_enabled) OnClick(this);
}

// Only a menu's root item has m_menu set, so the walk climbs to the root before reading it.
TMenu* TMenuItem::Menu() const {
    const TMenuItem* root = this;
    while (root->m_parentItem) root = root->m_parentItem;
    return root->m_menu;
}

void TMenuItem::Changed() {
    if (TMenu* menu = Menu()) menu->MenuChanged();
}

// A top-level item reports the menu itself as its parent, because the root item is internal.
// Deeper items report their parent item.
TComponent* TMenuItem::GetParentComponent() const {
    if (m_parentItem && m_parentItem->m_menu) return m_parentItem->m_menu;
    return m_parentItem;
}

// A null parent, or a parent that is neither an item nor a menu, changes nothing. Under a menu,
// the item joins the menu's root item.
void TMenuItem::SetParentComponent(TComponent* parent) {
    if (!parent) return;
    if (auto* item = parent->As<TMenuItem>())
        item->Add(this);
    else if (auto* menu = parent->As<TMenu>())
        menu->GetItems()->Add(this);
}

// Only direct children whose owner is [root] are reported.
void TMenuItem::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TMenuItem* child : m_items)
        if (child->GetOwner() == root) proc(child);
}

// ==== TMenu ======================================================================================

WINLIB_DEFINE_CLASS(TMenu, TComponent, nullptr)

TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr)) { m_items->m_menu = this; }

// The link is cleared before the root is deleted, so nothing reached during that deletion finds
// this menu through Menu(). The top-level items are left loose and parentless.
TMenu::~TMenu() {
    m_items->m_menu = nullptr;
    delete m_items;
}

// FindShortCut returns the first match even when that item is disabled. In that case this returns
// false, the key goes on to other handling, and any later enabled duplicate is not tried.
bool TMenu::IsShortCut(uint16_t key, TShiftState shift) {
    const TShortCut sc = ShortCut(key, shift);
    TMenuItem* item = m_items->FindShortCut(sc);
    if (!item || !item->GetEnabled()) return false;
    item->Click();
    return true;
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    m_items->GetChildren(proc, root);
}

// A tab separates the caption from the shortcut text. When the shortcut text is empty, the caption
// stands alone.
QString TMenu::QtCaption(const TMenuItem& item) {
    QString text = ToQString(item.GetCaption());
    const std::string shortCut = ShortCutToText(item.GetShortCut());
    // The shortcut is shown, never registered with Qt: the library matches it itself.
    if (!shortCut.empty()) text += QLatin1Char('\t') + ToQString(shortCut);
    return text;
}

// Invisible items are skipped with their whole subtree. An item with children becomes a submenu
// that takes the parent menu's style, built recursively. An item shows a check mark box only when
// it is checked or is a radio item.
void TMenu::BuildQtMenu(QMenu& menu, TMenuItem& item) {
    for (int32_t i = 0; i < item.GetCount(); ++i) {
        TMenuItem* child = item.GetItem(i);
        if (!child->GetVisible()) continue;
        if (child->IsLine()) {
            menu.addSeparator();
            continue;
        }
        if (child->GetCount() > 0) {
            QMenu* sub = menu.addMenu(QtCaption(*child));
            ApplyLookToPart(*sub, menu.style());
            sub->setEnabled(child->GetEnabled());
            BuildQtMenu(*sub, *child);
            continue;
        }
        QAction* action = menu.addAction(QtCaption(*child));
        action->setEnabled(child->GetEnabled());
        action->setCheckable(child->GetChecked() || child->GetRadioItem());
        action->setChecked(child->GetChecked());
        // The id is taken now, so the check made when the action fires looks at both the pointer
        // and the id rather than the address alone. Because the action is the connection's context
        // object, the connection goes away with the action.
        const uint64_t id = child->InstanceId();
        QObject::connect(action, &QAction::triggered, action, [child, id] {
            CallSafely([child, id] {
                // The item may have been freed while the menu was open.
                if (TLiveObjects::IsAlive(child, id)) child->Click();
            });
        });
    }
}

// ==== TMainMenu ==================================================================================

WINLIB_DEFINE_CLASS(TMainMenu, TMenu, nullptr)

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

namespace {

// Menus go once control returns to the event loop: an item's handler may free or rebuild the
// menu that is still inside its own signal.
void DropLater(QWidget* widget) {
    // The widget is hidden at once so it vanishes now, even though its deletion waits for the
    // event loop. A null widget is ignored.
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

TMainMenu::~TMainMenu() { DropLater(m_bar.data()); }

// The old bar is taken off its window at once and deleted later. With a null window, MenuChanged
// returns straight away, so no bar is left.
void TMainMenu::AttachTo(QWidget* window) {
    if (m_bar) m_bar->setParent(nullptr);
    DropLater(m_bar.data());
    m_bar = nullptr;
    m_window = window;
    MenuChanged();
}

// The form is told when a bar appears or disappears, but not when an existing bar is only rebuilt.
// With no visible top-level item, the bar is removed, and the form hears of it only if a bar
// existed.
void TMainMenu::MenuChanged() {
    if (!m_window) return;
    bool anyVisible = false;
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i) anyVisible |= GetItems()->GetItem(i)->GetVisible();
    TCustomForm* form = nullptr;
    if (TWinControl* c = TWinControl::FromWidget(m_window.data())) form = c->As<TCustomForm>();
    if (!anyVisible) {
        const bool had = m_bar;
        if (m_bar) m_bar->setParent(nullptr);
        DropLater(m_bar.data());
        m_bar = nullptr;
        if (had && form) form->MenuBarChanged();
        return;
    }
    const bool made = !m_bar;
    if (!m_bar) {
        m_bar = new QMenuBar(m_window.data());
        m_bar->setStyle(m_window->style()); // the look of its window
    }
    // clear() drops the bar's entries but not the menus behind them, which the bar owns: they go
    // too, or every change of an item would leave one more menu per entry behind.
    for (QMenu* old : m_bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) DropLater(old);
    m_bar->clear();
    for (int32_t i = 0; i < GetItems()->GetCount(); ++i) {
        TMenuItem* top = GetItems()->GetItem(i);
        if (!top->GetVisible()) continue;
        QMenu* menu = m_bar->addMenu(QtCaption(*top));
        ApplyLookToPart(*menu, m_bar->style());
        menu->setEnabled(top->GetEnabled());
        BuildQtMenu(*menu, *top);
    }
    m_bar->show();
    if (made && form) form->MenuBarChanged();
}

// ==== TPopupMenu =================================================================================

WINLIB_DEFINE_CLASS(TPopupMenu, TMenu, [](TClassMembers& m) {
    m.Add(Prop("AutoPopup", &TPopupMenu::GetAutoPopup, &TPopupMenu::SetAutoPopup).Default(1));
    m.Add(Prop("OnPopup", &TPopupMenu::OnPopup));
})

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() { DropLater(m_menu.data()); }

void TPopupMenu::Popup(int32_t x, int32_t y) { Popup(QPoint(x, y), nullptr); }

// A non-null popupComponent replaces the previous one, and the free notification moves over to it.
// A null one, as passed by Popup(x, y), keeps the previous component. The id is taken before
// OnPopup, so a handler that frees this menu is detected. A fresh QMenu is built on every call.
// WA_DeleteOnClose is off, so closing the menu does not delete it; it lives until the next Popup
// or the destructor.
void TPopupMenu::Popup(QPoint screen, TControl* popupComponent) {
    if (popupComponent) {
        if (m_popupComponent) m_popupComponent->RemoveFreeNotification(this);
        m_popupComponent = popupComponent;
        popupComponent->FreeNotification(this);
    }
    const uint64_t id = InstanceId();
    OnPopup(this);
    if (!TLiveObjects::IsAlive(this, id)) return; // OnPopup freed the menu
    DropLater(m_menu.data());
    m_menu = new QMenu;
    m_menu->setAttribute(Qt::WA_DeleteOnClose, false);
    // The menu takes the look of the control it pops up over.
    const TControl* over = m_popupComponent ? m_popupComponent->As<TControl>() : nullptr;
    // The look comes from the control itself when it is a windowed control, otherwise from its
    // parent, and otherwise from the current look.
    const TWinControl* window = over ? over->As<TWinControl>() : nullptr;
    if (!window && over) window = over->GetParent();
    ApplyLook(*m_menu, window ? window->Look() : CurrentLook());
    BuildQtMenu(*m_menu, *GetItems());
    m_menu->popup(screen);
}

// This is the counterpart of the FreeNotification in Popup: when the component is freed, the stale
// pointer is dropped. SetPopupComponent registers no notification.
void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_popupComponent) m_popupComponent = nullptr;
}

} // namespace kelvory::winlib
