// Views.h — the list view and the tree view. Their items are run-time data: never streamed.
#pragma once

#include "winlib/Collection.h"
#include "winlib/Controls.h"

#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace kelvory::winlib {

// The four display styles a list view can take; TListView starts in vsIcon.
WINLIB_ENUM_CLASS(TViewStyle, vsIcon, vsSmallIcon, vsList, vsReport)

class TListColumn : public TCollectionItem {
    // Registers the class with the winlib object system, as in every class here.
    WINLIB_OBJECT
public:
    TListColumn() = default;
    // Puts the column into the given collection as it is made; the default constructor makes one
    // that belongs to no collection.
    explicit TListColumn(TCollection* collection) : TCollectionItem(collection) {}

    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& value);
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value) { m_autoSize = value; }
    std::string GetDisplayName() const override;
    void Assign(const TPersistent* source) override;

private:
    std::string m_caption;
    // A new column starts 50 wide.
    int32_t m_width = 50;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_autoSize = false;
};

class TListView;

// The column list of one list view, which it keeps as its owner.
class TListColumns : public TOwnedCollection {
    WINLIB_OBJECT
public:
    TListColumns() = default;
    explicit TListColumns(TListView* owner);
    // The cast holds only while every item the base collection makes is a TListColumn.
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    // Casts like Add, with the same rule.
    TListColumn* GetItem(int index) const { return static_cast<TListColumn*>(TCollection::GetItem(index)); }

protected:
    // Called by the collection when a column changes.
    void Update(TCollectionItem* item) override;

private:
    // Not owned; stays null for a list made with the default constructor.
    TListView* m_view = nullptr; // observes: the owner
};

// Items are rows of texts: the caption, then the sub-items shown in the report's columns.
class TListView : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;

    TListColumns* GetColumns() const { return m_columns.get(); }
    // Copies the given columns into the list this view owns; the view never takes [value] over,
    // and GetColumns keeps giving the same object.
    void SetColumns(TListColumns* value) { m_columns->Assign(value); }
    TViewStyle GetViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool GetRowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool value) { m_rowSelect = value; }
    bool GetGridLines() const { return m_gridLines; }
    void SetGridLines(bool value) { m_gridLines = value; }
    bool GetShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool value);

    // ---- Items (run-time data).
    int32_t AddItem(const std::string& caption, const std::vector<std::string>& subItems = {});
    // Counts rows only, not sub-items.
    int32_t GetItemCount() const;
    // The caption (column 0) or sub-item text of row [index]; empty outside the items.
    std::string GetItemText(int32_t index, int32_t column = 0) const;
    void ClearItems();
    // Both views return a QTreeWidget, so this is the widget the list view shows its rows in.
    QTreeWidget* View() const;
    // Column headers follow the Columns collection.
    void ColumnsChanged();

    // Run-time event, not in the published property list.
    TNotifyEvent OnChange;

protected:
    // Makes the Qt widget; InitializeWidget then puts the stored settings on it.
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    // Returning false makes clicks register on mouse down rather than up.
    bool ClicksOnMouseUp() const override { return false; }

private:
    void ApplyStyle();

    // Owned by the view; GetColumns gives out a pointer that only lives as long as the view.
    std::unique_ptr<TListColumns> m_columns;
    // These defaults are what a new view starts with before any setter runs.
    TViewStyle m_viewStyle = TViewStyle::vsIcon;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_multiSelect = false;
    bool m_rowSelect = false;
    bool m_gridLines = false;
    bool m_showColumnHeaders = true;
};

// Nodes are QTreeWidgetItems owned by the widget, not by this class, so they go when ClearNodes
// runs or the widget is made again.
class TTreeView : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTreeView(TComponent* owner);

    int32_t GetIndent() const { return m_indent; }
    void SetIndent(int32_t value);
    bool GetShowButtons() const { return m_showButtons; }
    void SetShowButtons(bool value);
    bool GetShowLines() const { return m_showLines; }
    void SetShowLines(bool value) { m_showLines = value; }
    bool GetShowRoot() const { return m_showRoot; }
    void SetShowRoot(bool value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetAutoExpand() const { return m_autoExpand; }
    void SetAutoExpand(bool value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // ---- Nodes (run-time data), named by their path of indexes from the top.
    // Adds a node under [parent] (null: at the top) and gives it.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const std::string& text);
    // Counts children at every level, not only the top level.
    int32_t GetNodeCount() const; // every node, at any depth
    void ClearNodes();
    QTreeWidget* View() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    // A new tree view starts with an indent of 19.
    int32_t m_indent = 19;
    bool m_showButtons = true;
    bool m_showLines = true;
    bool m_showRoot = true;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_autoExpand = false;
    // Shares the list view's default border.
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
};

} // namespace kelvory::winlib
