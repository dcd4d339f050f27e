// Views.cpp — the list view and the tree view over QTreeWidget.
#include "winlib/controls/Views.h"

#include "winlib/ClassDefinition.h"
#include "winlib/QtText.h"
#include "winlib/controls/ComPublish_p.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

// ==== TListColumn, TListColumns ==================================================================

WINLIB_DEFINE_CLASS(TListColumn, TCollectionItem, [](TClassMembers& m) {
    m.Add(Prop("Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment).Default(0));
    m.Add(Prop("AutoSize", &TListColumn::GetAutoSize, &TListColumn::SetAutoSize).Default(0));
    m.Add(Prop("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption));
    m.Add(Prop("Width", &TListColumn::GetWidth, &TListColumn::SetWidth).Default(50));
})

void TListColumn::SetCaption(const std::string& value) {
    m_caption = value;
    // Changed is what lets the owning TListColumns learn of the edit through its Update, which
    // rebuilds the list view's header.
    Changed(false);
}
void TListColumn::SetWidth(int32_t value) {
    m_width = value;
    Changed(false);
}
void TListColumn::SetAlignment(TAlignment value) {
    // The alignment is checked against three values before it is stored.
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Changed(false);
}
std::string TListColumn::GetDisplayName() const {
    // A column without a caption falls back to the item's default display name.
    return m_caption.empty() ? TCollectionItem::GetDisplayName() : m_caption;
}

void TListColumn::Assign(const TPersistent* source) {
    // Only another TListColumn is copied field by field, with one Changed for all four fields;
    // null or any other source goes to the base Assign.
    if (auto* column = source ? source->As<TListColumn>() : nullptr) {
        m_caption = column->m_caption;
        m_width = column->m_width;
        m_alignment = column->m_alignment;
        m_autoSize = column->m_autoSize;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

WINLIB_DEFINE_CLASS(TListColumns, TOwnedCollection, nullptr)

TListColumns::TListColumns(TListView* owner) : TOwnedCollection(owner, TListColumn::StaticClass()), m_view(owner) {}

// The base bookkeeping runs first, then the owning view rebuilds its columns; a collection without
// a view only does the first.
void TListColumns::Update(TCollectionItem* item) {
    TOwnedCollection::Update(item);
    if (m_view) m_view->ColumnsChanged();
}

// ==== TListView ==================================================================================

WINLIB_DEFINE_CLASS(TListView, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BorderStyle", &TListView::GetBorderStyle, &TListView::SetBorderStyle).Default(1));
    PublishColor(m);
    m.Add(Prop("Columns", &TListView::GetColumns, &TListView::SetColumns));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishFont(m);
    m.Add(Prop("GridLines", &TListView::GetGridLines, &TListView::SetGridLines).Default(0));
    m.Add(Prop("HideSelection", &TListView::GetHideSelection, &TListView::SetHideSelection).Default(1));
    m.Add(Prop("MultiSelect", &TListView::GetMultiSelect, &TListView::SetMultiSelect).Default(0));
    PublishParentColor(m);
    PublishParentFont(m);
    m.Add(Prop("ReadOnly", &TListView::GetReadOnly, &TListView::SetReadOnly).Default(0));
    m.Add(Prop("RowSelect", &TListView::GetRowSelect, &TListView::SetRowSelect).Default(0));
    PublishCommonTail(m);
    m.Add(Prop("ShowColumnHeaders", &TListView::GetShowColumnHeaders, &TListView::SetShowColumnHeaders).Default(1));
    PublishTabs(m, true);
    m.Add(Prop("ViewStyle", &TListView::GetViewStyle, &TListView::SetViewStyle).Default(0));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TListView::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishMouseAndDrag(m);
})

TListView::TListView(TComponent* owner) : TWinControl(owner), m_columns(std::make_unique<TListColumns>(this)) {
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
}

TListView::~TListView() = default;

QTreeWidget* TListView::View() const { return qobject_cast<QTreeWidget*>(WidgetIfAllocated()); }

QWidget* TListView::CreateWidget(QWidget* parent) { return new TWinWidget<QTreeWidget>(this, parent); }

void TListView::InitializeWidget(QWidget& widget) {
    auto& view = static_cast<QTreeWidget&>(widget);
    // No root decoration, so items show as flat rows rather than a tree.
    view.setRootIsDecorated(false);
    // The signal's item arguments are dropped; OnChange only says that the current row moved.
    QObject::connect(&view, &QTreeWidget::currentItemChanged, &view,
                     [this] { CallSafely([this] { OnChange(this); }); });
    // Runs before the base initialisation, so the header, frame and selection mode match the
    // stored properties from the start.
    ApplyStyle();
    TWinControl::InitializeWidget(widget);
}

void TListView::ApplyStyle() {
    QTreeWidget* view = View();
    // Before the widget exists this does nothing; InitializeWidget applies the style later.
    if (!view) return;
    ColumnsChanged();
    view->setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::ColumnsChanged() {
    QTreeWidget* view = View();
    if (!view) return;
    const bool report = m_viewStyle == TViewStyle::vsReport;
    // Report style shows one column per TListColumn, but at least one; any other style shows one
    // column. For example report with no columns gives 1, with three gives 3.
    const int count = report ? std::max(m_columns->GetCount(), 1) : 1;
    view->setColumnCount(count);
    QStringList titles;
    // The loop only runs in report style, so other styles get an empty title list.
    for (int i = 0; i < m_columns->GetCount() && report; ++i) {
        TListColumn* column = m_columns->GetItem(i);
        titles << ToQString(column->GetCaption());
        // A negative width is applied as 0.
        view->setColumnWidth(i, std::max(column->GetWidth(), 0));
    }
    view->setHeaderLabels(titles);
    // The header shows only in report style with ShowColumnHeaders on.
    view->setHeaderHidden(!report || !m_showColumnHeaders);
}

void TListView::SetViewStyle(TViewStyle value) {
    // Four view styles are accepted; ApplyStyle then redoes the columns, frame and selection mode
    // together.
    CheckEnumValue("ViewStyle", static_cast<size_t>(value), 4);
    m_viewStyle = value;
    ApplyStyle();
}
void TListView::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    ApplyStyle();
}
void TListView::SetMultiSelect(bool value) {
    m_multiSelect = value;
    ApplyStyle();
}
void TListView::SetShowColumnHeaders(bool value) {
    m_showColumnHeaders = value;
    ApplyStyle();
}

int32_t TListView::AddItem(const std::string& caption, const std::vector<std::string>& subItems) {
    // The item is added to the view; when no widget is allocated yet, it is taken through
    // Widget().
    auto* item = new QTreeWidgetItem(View() ? View() : static_cast<QTreeWidget*>(Widget()));
    item->setText(0, ToQString(caption));
    // The caption fills column 0 and sub item i fills column i + 1: caption "a" with sub items "b"
    // and "c" fills columns 0, 1 and 2.
    for (size_t i = 0; i < subItems.size(); ++i) item->setText(static_cast<int>(i + 1), ToQString(subItems[i]));
    // The new item is appended last, so its index is the count minus one.
    return GetItemCount() - 1;
}

int32_t TListView::GetItemCount() const {
    QTreeWidget* view = View();
    return view ? view->topLevelItemCount() : 0;
}

std::string TListView::GetItemText(int32_t index, int32_t column) const {
    QTreeWidget* view = View();
    // No widget, an index outside the items or a negative column all give an empty string.
    if (!view || index < 0 || index >= view->topLevelItemCount() || column < 0) return {};
    return FromQString(view->topLevelItem(index)->text(column));
}

void TListView::ClearItems() {
    // Without a widget there are no items to clear.
    if (QTreeWidget* view = View()) view->clear();
}

// ==== TTreeView ==================================================================================

WINLIB_DEFINE_CLASS(TTreeView, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AutoExpand", &TTreeView::GetAutoExpand, &TTreeView::SetAutoExpand).Default(0));
    m.Add(Prop("BorderStyle", &TTreeView::GetBorderStyle, &TTreeView::SetBorderStyle).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishFont(m);
    m.Add(Prop("HideSelection", &TTreeView::GetHideSelection, &TTreeView::SetHideSelection).Default(1));
    m.Add(Prop("Indent", &TTreeView::GetIndent, &TTreeView::SetIndent));
    PublishParentColor(m);
    PublishParentFont(m);
    m.Add(Prop("ReadOnly", &TTreeView::GetReadOnly, &TTreeView::SetReadOnly).Default(0));
    PublishCommonTail(m);
    m.Add(Prop("ShowButtons", &TTreeView::GetShowButtons, &TTreeView::SetShowButtons).Default(1));
    m.Add(Prop("ShowLines", &TTreeView::GetShowLines, &TTreeView::SetShowLines).Default(1));
    m.Add(Prop("ShowRoot", &TTreeView::GetShowRoot, &TTreeView::SetShowRoot).Default(1));
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("OnChange", &TTreeView::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishMouseAndDrag(m);
})

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

QTreeWidget* TTreeView::View() const { return qobject_cast<QTreeWidget*>(WidgetIfAllocated()); }

QWidget* TTreeView::CreateWidget(QWidget* parent) { return new TWinWidget<QTreeWidget>(this, parent); }

void TTreeView::InitializeWidget(QWidget& widget) {
    auto& view = static_cast<QTreeWidget&>(widget);
    // The tree shows a single column without a header.
    view.setHeaderHidden(true);
    // A negative indent is applied as 0.
    view.setIndentation(std::max(m_indent, 0));
    // Root decoration needs both ShowRoot and ShowButtons; either one off hides it.
    view.setRootIsDecorated(m_showRoot && m_showButtons);
    view.setExpandsOnDoubleClick(true);
    view.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    QObject::connect(&view, &QTreeWidget::currentItemChanged, &view,
                     [this] { CallSafely([this] { OnChange(this); }); });
    TWinControl::InitializeWidget(widget);
}

void TTreeView::SetIndent(int32_t value) {
    m_indent = value;
    // The stored value is kept as given, while the widget gets it clamped to 0..10000: -5 becomes
    // 0 and 20000 becomes 10000.
    if (QTreeWidget* v = View()) v->setIndentation(std::clamp(value, 0, 10000));
}
void TTreeView::SetShowButtons(bool value) {
    m_showButtons = value;
    // Both flag setters recompute from both flags, so the order they are set in does not matter.
    if (QTreeWidget* v = View()) v->setRootIsDecorated(m_showRoot && m_showButtons);
}
void TTreeView::SetShowRoot(bool value) {
    m_showRoot = value;
    if (QTreeWidget* v = View()) v->setRootIsDecorated(m_showRoot && m_showButtons);
}
void TTreeView::SetAutoExpand(bool value) { m_autoExpand = value; }
void TTreeView::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    if (QTreeWidget* v = View())
        v->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

QTreeWidgetItem* TTreeView::AddNode(QTreeWidgetItem* parent, const std::string& text) {
    auto* view = static_cast<QTreeWidget*>(Widget());
    // A null parent makes a top-level node; otherwise the node becomes the last child of parent.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view);
    item->setText(0, ToQString(text));
    return item;
}

int32_t TTreeView::GetNodeCount() const {
    QTreeWidget* view = View();
    if (!view) return 0;
    int32_t count = 0;
    // The iterator visits items at every depth, so a root with two children counts as 3.
    for (QTreeWidgetItemIterator it(view); *it; ++it) ++count;
    return count;
}

void TTreeView::ClearNodes() {
    if (QTreeWidget* view = View()) view->clear();
}

} // namespace kelvory::winlib
