// Inspector.h — the object inspector: a property grid of category rows and property rows over a
// Qt tree, filled from the window library's published-property tables, and the inspector window
// whose refresh rules the design form drives.
//
// A property row edits its property at once: text kinds as text, enumerations, colours, cursors
// and component references through a drop-down, Booleans and set elements as check boxes; an
// object property holding a persistent object reads "(TFont)" and has that object's properties as
// rows under it. A value that does not convert, or a setter that refuses it, goes to the
// application's error handler and the row shows the property's value again.
//
// The grid never shows a component that no longer exists: the inspector window asks to be told
// when a component it shows is freed and takes that component's rows out at once, whatever freed
// it (New, Open, Delete, Cut). Rows also keep the life token of the control they describe, so a
// row of a freed control does nothing even before it is taken out.
#pragma once

#include "designer/DsnProp.h"

#include "winlib/Forms.h"
#include "winlib/Property.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace kelvory::designer {
class TDsnStage;
}

namespace kelvory::ide {

// One row of the grid: a category, or a property of an object (a set element when [element]
// is not negative).
struct TInspectorRow {
    std::string Caption;
    bool Category = false;
    winlib::TObject* Object = nullptr;
    const winlib::TPropInfo* Prop = nullptr;
    int Element = -1;
    winlib::TComponent* Root = nullptr; // whose components a reference row offers
    // The components a category row names; the row goes when one of them is freed.
    std::vector<const winlib::TComponent*> Subjects;
    std::weak_ptr<const char> Alive; // expired once the described control was freed
    bool Tracked = false; // Alive belongs to a control
    bool Expanded = false;
    TInspectorRow* Parent = nullptr;
    std::vector<std::unique_ptr<TInspectorRow>> Children;
    QTreeWidgetItem* Item = nullptr;
};

class TInspectorGrid : public winlib::TWinControl {
    WINLIB_OBJECT
public:
    explicit TInspectorGrid(winlib::TComponent* owner);
    ~TInspectorGrid() override;

    static constexpr int DividerWidth = 135;
    static constexpr int RowHeight = 16;

    // The root row, whose own text is empty.
    TInspectorRow& Root() { return *m_root; }
    TInspectorRow& AddCategory(TInspectorRow& parent, const std::string& caption);
    // The rows of every published property of [object] except events, in the table's order.
    void AddProperties(TInspectorRow& parent, winlib::TObject& object, winlib::TComponent* root);
    void Clear(TInspectorRow& row);
    void Expand(TInspectorRow& row);
    // The text a row shows in its value column.
    std::string ValueText(const TInspectorRow& row) const;
    // Writes [text] to a property row (a set element row and a Boolean row take "True"/"False");
    // an error goes to the application's handler. False when the property refused the text.
    bool Edit(TInspectorRow& row, const std::string& text);
    // The choices of a drop-down row (enumeration names, identifiers, component names).
    std::vector<std::string> Choices(const TInspectorRow& row) const;
    // The first row below [from] (depth first) with [caption]; null when none.
    TInspectorRow* Find(const std::string& caption, TInspectorRow* from = nullptr);
    // Takes out every row that names or shows [component] (with the rows below it), and every
    // row of a control already freed. [component] may be in the middle of being freed: it is
    // only compared, never used.
    void Forget(const winlib::TComponent* component);
    // Every property row shows its property's value again (a control moved by the mouse).
    void RefreshValues();

    // Called after an edit wrote a property.
    std::function<void()> OnPropertyChanged;

    QTreeWidget* Tree() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;

private:
    void Show(TInspectorRow& row);
    void Refresh(TInspectorRow& row);
    void RefreshBelow(TInspectorRow& row);
    void ForgetBelow(TInspectorRow& row, const winlib::TComponent* component);
    void ItemChanged(QTreeWidgetItem* item);
    TInspectorRow& AddRow(TInspectorRow& parent, std::unique_ptr<TInspectorRow> row);

    std::unique_ptr<TInspectorRow> m_root;
    bool m_filling = false; // the grid itself changes items: no edits
};

// The inspector as the design controller knows it: the controller tells it whenever the
// selection's marks are placed again (a selection, a move or resize with the mouse, an edit),
// and the grid then shows the current values.
class TInspectorLink : public designer::TCustomInspector {
    WINLIB_OBJECT
public:
    TInspectorLink(winlib::TComponent* owner, TInspectorGrid& grid);

    void StartInspect() override {}
    void EndInspect() override {}
    void ShowValues() override;
    // The grid shows every published property: the controller's own lists stay empty.
    void FillPropLists(winlib::TStrings&, winlib::TStrings&) override {}

private:
    TInspectorGrid* m_grid;
};

// The object inspector window.
class TfrmInspector : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TfrmInspector(winlib::TComponent* owner);

    TInspectorGrid* JvInspector1 = nullptr;
    // What start-up gives the design controller as its inspector.
    TInspectorLink* DesignLink = nullptr;
    // The design surface whose selection Load shows; set at start-up.
    designer::TDsnStage* Stage = nullptr;

    void FormCreate(winlib::TObject* sender);
    // A category row with the selection's components under it.
    void Load();
    void AddCtrl(TInspectorRow& parent, winlib::TComponent& component);
    void GetPropInfo(winlib::TComponent& component);
    void DelProc();

    bool CheckBoxes() const { return m_checkBoxes; }

    // A component the grid shows was freed: its rows go.
    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

private:
    // Asks [component] to tell this window when it is freed.
    void Watch(winlib::TComponent& component);

    bool m_checkBoxes = false;
};

// "<name>: <class name>", the caption of a component's category row.
std::string ComponentCaption(const winlib::TComponent& component);

} // namespace kelvory::ide
