// Menus.h — TMenuItem, TMainMenu and TPopupMenu.
// Items form a tree under the menu's root item; the Qt menu bar or pop-up is built from the
// visible items whenever it is shown or the tree changes. Shortcuts are matched by the library
// itself against every item, visible or not (a program may keep invisible commands reachable by
// key only), and an item's OnClick runs when its shortcut is pressed while its form is active.
#pragma once

#include "winlib/Component.h"
#include "winlib/Event.h"
#include "winlib/Keys.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <string>
#include <vector>

class QWidget;

namespace kelvory::winlib {

class TMenu;
class TControl;

class TMenuItem : public TComponent {
    WINLIB_OBJECT
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& value);
    TShortCut GetShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut value);
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool value);
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool GetChecked() const { return m_checked; }
    void SetChecked(bool value);
    bool GetRadioItem() const { return m_radioItem; }
    void SetRadioItem(bool value) { m_radioItem = value; }
    int32_t GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int32_t value) { m_groupIndex = value; }
    // A caption of "-" makes a separator.
    bool IsLine() const { return m_caption == "-"; }

    // ---- The tree.
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    TMenuItem* GetItem(int32_t index) const;
    TMenuItem* GetParentItem() const { return m_parentItem; }
    void Add(TMenuItem* item);
    void Insert(int32_t index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int32_t IndexOf(const TMenuItem* item) const;
    // The item of [shortCut] in this subtree, visible or not; null when none.
    TMenuItem* FindShortCut(TShortCut shortCut);

    // Runs OnClick when the item is enabled.
    virtual void Click();

    TNotifyEvent OnClick;

    bool HasParent() const override { return m_parentItem != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

    // The menu whose tree holds this item; null for a loose item.
    TMenu* Menu() const;

private:
    friend class TMenu;
    void Changed();

    std::string m_caption;
    TShortCut m_shortCut = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_radioItem = false;
    int32_t m_groupIndex = 0;
    TMenuItem* m_parentItem = nullptr; // observes
    std::vector<TMenuItem*> m_items; // observes; the items' owner frees them
    TMenu* m_menu = nullptr; // set on a menu's root item
};

class TMenu : public TComponent {
    WINLIB_OBJECT
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    TMenuItem* GetItems() const { return m_items; }
    // Clicks the item of [key] with [shift], visible or not; true when one was found enabled.
    bool IsShortCut(uint16_t key, TShiftState shift);
    TMenuItem* FindItemByShortCut(TShortCut shortCut) const { return m_items->FindShortCut(shortCut); }

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;

    // Fills [menu] with the visible items under [item]; the actions run the items' Click.
    static void BuildQtMenu(QMenu& menu, TMenuItem& item);
    // The text Qt shows for a caption: "&&" stays a literal ampersand, a single "&" marks the
    // accelerator (the same rule), and the shortcut's text follows after a tab.
    static QString QtCaption(const TMenuItem& item);

protected:
    friend class TMenuItem;
    // The tree changed: shown menus rebuild.
    virtual void MenuChanged() {}

private:
    TMenuItem* m_items; // owned: the root item, freed in ~TMenu
};

class TMainMenu : public TMenu {
    WINLIB_OBJECT
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    // Shows the menu as the bar of [window] (the form's widget), or removes the bar when null.
    void AttachTo(QWidget* window);
    QMenuBar* MenuBar() const { return m_bar.data(); }

protected:
    void MenuChanged() override;

private:
    QPointer<QWidget> m_window;
    QPointer<QMenuBar> m_bar; // owned by m_window (Qt child)
};

class TPopupMenu : public TMenu {
    WINLIB_OBJECT
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    // Shows the menu at the screen point (x, y); it stays open until an item is chosen or the
    // user clicks elsewhere. OnPopup runs first.
    void Popup(int32_t x, int32_t y);
    void Popup(QPoint screen, TControl* popupComponent);
    TComponent* GetPopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* component) { m_popupComponent = component; }
    bool GetAutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool value) { m_autoPopup = value; }
    QMenu* QtMenu() const { return m_menu.data(); }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    QPointer<QMenu> m_menu; // owned: deleted in ~TPopupMenu or when rebuilt
    TComponent* m_popupComponent = nullptr;
    bool m_autoPopup = true;
};

} // namespace kelvory::winlib
