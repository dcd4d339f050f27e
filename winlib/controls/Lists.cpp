// Lists.cpp — TCustomListBox over QListWidget and TCustomComboBox over QComboBox.
#include "winlib/controls/Lists.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Looks.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"
#include "winlib/controls/OwnerDraw_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

// ==== TCustomListBox =============================================================================

class TCustomListBox::TListBoxStrings final : public TStrings {
public:
    // Holds only a reference to its box, no items of its own: every read and write goes straight
    // to the box's QListWidget, so the items live and die with that widget.
    explicit TListBoxStrings(TCustomListBox& box) : m_box(box) {}

    int32_t GetCount() const override { return List()->count(); }
    std::string Get(int32_t index) const override {
        // The valid range is 0 to GetCount() - 1; with 3 items, index 3 raises IndexError. The
        // same check guards Put, GetObject, PutObject and Delete.
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(List()->item(index)->text());
    }
    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        List()->item(index)->setText(ToQString(s));
    }
    TObject* GetObject(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // The object is kept as a raw void* in the item's Qt::UserRole data, so the list neither
        // owns nor frees it. An item that never had one gives an empty variant, which converts to
        // a null pointer.
        return static_cast<TObject*>(List()->item(index)->data(Qt::UserRole).value<void*>());
    }
    void PutObject(int32_t index, TObject* object) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        List()->item(index)->setData(Qt::UserRole, QVariant::fromValue<void*>(object));
    }
    void Insert(int32_t index, const std::string& s) override {
        // Insert also accepts GetCount() itself, which appends: with 3 items, index 3 is allowed
        // and index 4 is not.
        if (index < 0 || index > GetCount()) IndexError(index);
        List()->insertItem(index, ToQString(s));
    }
    int32_t Add(const std::string& s) override {
        QListWidget* list = List();
        // The item is created with new and addItem hands it to the list, which owns it from then
        // on.
        auto* item = new QListWidgetItem(ToQString(s));
        list->addItem(item);
        // A sorted list puts it in its place; otherwise it is the last (found without a search).
        return list->isSortingEnabled() ? list->row(item) : list->count() - 1;
    }
    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // takeItem removes the item and gives its ownership back, so it is deleted here. Any
        // object pointer stored in its data is left alone.
        delete List()->takeItem(index);
    }
    void Clear() override {
        // Without its widget the list has no items yet.
        if (QListWidget* list = m_box.ListWidget()) list->clear();
    }

private:
    // Goes through Widget(), unlike Clear, which uses ListWidget() and finds nothing when no
    // widget has been made.
    QListWidget* List() const { return qobject_cast<QListWidget*>(m_box.Widget()); }
    TCustomListBox& m_box;
};

// Only TListBox publishes these properties and events. TCustomListBox is registered below with no
// publisher, so a custom list box exposes none of them.
static void PublishListBox(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    m.Add(Prop("BorderStyle", &TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle).Default(1));
    PublishColor(m);
    m.Add(Prop("Columns", &TCustomListBox::GetColumns, &TCustomListBox::SetColumns).Default(0));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(1));
    PublishFont(m);
    m.Add(Prop("IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight).Default(0));
    m.Add(Prop("ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight));
    m.Add(Prop("Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems));
    m.Add(Prop("MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted).Default(0));
    m.Add(Prop("Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle).Default(0));
    PublishTabs(m, true);
    m.Add(Prop("TabWidth", &TCustomListBox::GetTabWidth, &TCustomListBox::SetTabWidth).Default(0));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    m.Add(Prop("OnDrawItem", &TCustomListBox::OnDrawItem));
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnMeasureItem", &TCustomListBox::OnMeasureItem));
    PublishMouse(m);
}

WINLIB_DEFINE_CLASS(TCustomListBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TListBox, TCustomListBox, PublishListBox)

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner),
      m_items(std::make_unique<TListBoxStrings>(*this)),
      m_ownerDraw(std::make_unique<TOwnerDrawItems>(*this)) {
    // Starts at 121 by 97 pixels, with the window colour as background, and takes part in tab
    // order.
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

TCustomListBox::~TCustomListBox() = default;

// The owner-draw helper supplies the canvas at a 1 by 1 size; the combo box passes its own width
// and height instead.
TCanvas* TCustomListBox::GetCanvas() { return m_ownerDraw->Canvas(QSize(1, 1)); }

int32_t TCustomListBox::MeasureItem(int32_t index) {
    // The helper gets the fixed item height, whether each item may have a height of its own
    // (lbOwnerDrawVariable), the index and the OnMeasureItem handler, and returns the height to
    // use.
    return m_ownerDraw->Measure(m_itemHeight, m_style == TListBoxStyle::lbOwnerDrawVariable, index, OnMeasureItem);
}

void TCustomListBox::DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) {
    QListWidget* list = ListWidget();
    // Draws nothing when there is no widget, when the index is outside the items, or when the
    // rectangle is empty.
    if (!list || index < 0 || index >= list->count() || rect.isEmpty()) return;
    // The helper gets the viewport size and the item's text, so it can draw a standard item itself
    // when OnDrawItem is not set.
    m_ownerDraw->Draw(painter, list->viewport()->size(), rect, index, state, OnDrawItem, list->item(index)->text());
}

QListWidget* TCustomListBox::ListWidget() const { return qobject_cast<QListWidget*>(WidgetIfAllocated()); }

QWidget* TCustomListBox::CreateWidget(QWidget* parent) { return new TWinWidget<QListWidget>(this, parent); }

void TCustomListBox::InitializeWidget(QWidget& widget) {
    // Widget() hands over what CreateWidget just made for this control, a list, as it does for
    // every control: a list box never gets a widget of another kind.
    auto& list = static_cast<QListWidget&>(widget);
    // Copies the stored settings onto the new widget, so properties set before the widget existed
    // take effect now.
    list.setSortingEnabled(m_sorted);
    // MultiSelect off gives single selection. With MultiSelect on, ExtendedSelect chooses Qt's
    // extended mode (Shift and Ctrl ranges) over MultiSelection, where each click toggles one
    // item. SetMultiSelect applies the same mapping.
    list.setSelectionMode(
        m_multiSelect ? (m_extendedSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::MultiSelection)
                      : QAbstractItemView::SingleSelection);
    list.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    m_ownerDraw->InstallDelegate(*this, list);
    // A selection the user makes is a click; one a program makes is not.
    QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [this] {
        // m_selecting is set only while SetItemIndex and SetSelected change the selection.
        if (m_selecting) return;
        CallSafely([this] { Click(); });
    });
    // The base initialization runs after the list-specific setup.
    TWinControl::InitializeWidget(widget);
}

void TCustomListBox::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        // QPalette::Base is the background of the list's items; without a widget only the base
        // class is told.
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

TStrings* TCustomListBox::GetItems() const { return m_items.get(); }

void TCustomListBox::SetItems(TStrings* value) {
    // Copies the contents through Assign and never keeps the pointer. A null value, or the box's
    // own strings, leaves the items unchanged.
    if (value && value != m_items.get()) m_items->Assign(value);
}

int32_t TCustomListBox::GetItemIndex() const {
    QListWidget* list = ListWidget();
    // Without a widget no row is current, so the result is -1.
    return list ? list->currentRow() : -1;
}

void TCustomListBox::SetItemIndex(int32_t value) {
    // Uses Widget(), not ListWidget(), to reach the list.
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    // Any value outside -1 to count - 1 is treated as -1: with 5 items, 5 clears the selection.
    if (value < -1 || value >= list->count()) value = -1;
    m_selecting = true;
    if (value < 0) {
        list->setCurrentRow(-1);
        list->clearSelection();
    } else {
        // In multi-select mode only the current row moves and the selection is left as it is. In
        // single-select mode that row becomes the only selected one.
        list->setCurrentRow(value, m_multiSelect ? QItemSelectionModel::Current : QItemSelectionModel::ClearAndSelect);
    }
    m_selecting = false;
}

void TCustomListBox::SetMultiSelect(bool value) {
    m_multiSelect = value;
    if (QListWidget* list = ListWidget())
        list->setSelectionMode(
            value ? (m_extendedSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::MultiSelection)
                  : QAbstractItemView::SingleSelection);
}

void TCustomListBox::SetExtendedSelect(bool value) {
    m_extendedSelect = value;
    // Re-runs SetMultiSelect so that the selection mode is worked out again from both flags.
    SetMultiSelect(m_multiSelect);
}

void TCustomListBox::SetSorted(bool value) {
    m_sorted = value;
    if (QListWidget* list = ListWidget()) {
        list->setSortingEnabled(value);
        // Turning sorting on also sorts the items already there; turning it off keeps their
        // present order.
        if (value) list->sortItems();
    }
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    m_style = value;
    if (QListWidget* list = ListWidget()) {
        // Items keep a uniform size except in lbOwnerDrawVariable, where each may take its own
        // measured height; doItemsLayout then lays the rows out again.
        list->setUniformItemSizes(value != TListBoxStyle::lbOwnerDrawVariable);
        list->doItemsLayout();
        list->viewport()->update();
    }
}

void TCustomListBox::SetItemHeight(int32_t value) {
    // Zero and negative heights are ignored.
    if (value <= 0) return;
    m_itemHeight = value;
    if (QListWidget* list = ListWidget()) list->doItemsLayout();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    if (QListWidget* list = ListWidget())
        list->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

int32_t TCustomListBox::GetSelCount() const {
    QListWidget* list = ListWidget();
    // Returns -1 when there is no widget or the list is not multi-select, not 0.
    if (!list || !m_multiSelect) return -1;
    return static_cast<int32_t>(list->selectedItems().size());
}

bool TCustomListBox::GetSelected(int32_t index) const {
    // Widget() is not const, hence the const_cast. A missing widget also raises IndexError, as a
    // bad index does.
    auto* list = qobject_cast<QListWidget*>(const_cast<TCustomListBox*>(this)->Widget());
    if (!list || index < 0 || index >= list->count()) IndexError(index);
    return list->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int32_t index, bool value) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list || index < 0 || index >= list->count()) IndexError(index);
    m_selecting = true;
    // In single-select mode, selecting an item makes it current, which drops the old selection.
    // Deselecting, or any change in multi-select mode, touches only that item.
    if (!m_multiSelect && value)
        list->setCurrentRow(index);
    else
        list->item(index)->setSelected(value);
    m_selecting = false;
}

int32_t TCustomListBox::GetTopIndex() const {
    QListWidget* list = ListWidget();
    if (!list || list->count() == 0) return 0;
    // indexAt works in viewport coordinates, so (1, 1) is just inside the top-left corner of what
    // is visible. An empty list, or no item at that point, gives 0.
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void TCustomListBox::SetTopIndex(int32_t value) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list || value < 0 || value >= list->count()) return;
    // Indices outside the items are ignored; otherwise the list scrolls that item to the top.
    list->scrollToItem(list->item(value), QAbstractItemView::PositionAtTop);
}

void TCustomListBox::Clear() { m_items->Clear(); }

TRect TCustomListBox::ItemRect(int32_t index) const {
    QListWidget* list = ListWidget();
    if (!list || index < 0 || index >= list->count()) return {};
    // visualItemRect is in viewport coordinates, and adding the viewport's position gives list
    // coordinates. QRect's right and bottom are inclusive, hence the + 1: an item at left 0 and
    // 100 wide has QRect right 99 and TRect right 100.
    QRect r = list->visualItemRect(list->item(index));
    r.translate(list->viewport()->pos());
    return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

int32_t TCustomListBox::ItemAtPos(QPoint point, bool existing) const {
    QListWidget* list = ListWidget();
    if (!list) return -1;
    // The point is in list coordinates and is mapped into the viewport. With no item there,
    // existing gives -1; otherwise the result is count, the position after the last item.
    QListWidgetItem* item = list->itemAt(list->viewport()->mapFrom(list, point));
    if (item) return list->row(item);
    return existing ? -1 : list->count();
}

// ==== TCustomComboBox ============================================================================

class TCustomComboBox::TComboStrings final : public TStrings {
public:
    // Works like the list box's strings, but over the QComboBox reached through Combo().
    explicit TComboStrings(TCustomComboBox& box) : m_box(box) {}

    int32_t GetCount() const override { return Combo()->count(); }
    std::string Get(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(Combo()->itemText(index));
    }
    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->setItemText(index, ToQString(s));
    }
    TObject* GetObject(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // itemData and setItemData use Qt::UserRole by default; the object is kept there as a raw
        // pointer and is not owned.
        return static_cast<TObject*>(Combo()->itemData(index).value<void*>());
    }
    void PutObject(int32_t index, TObject* object) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->setItemData(index, QVariant::fromValue<void*>(object));
    }
    void Insert(int32_t index, const std::string& s) override {
        if (index < 0 || index > GetCount()) IndexError(index);
        QComboBox* c = Combo();
        // Inserting into an editable combo box must not change what its edit shows, so the current
        // text is saved first.
        const bool keepText = c->isEditable();
        const QString text = keepText ? c->currentText() : QString();
        c->insertItem(index, ToQString(s));
        if (keepText && c->count() == 1) {
            // The first item of an editable combo box does not replace what it shows.
            c->setCurrentIndex(-1);
            c->setEditText(text);
        }
    }
    int32_t Add(const std::string& s) override {
        QComboBox* c = Combo();
        int32_t index = c->count();
        if (m_box.m_sorted) {
            // The items are in order: the new one goes after the last one not greater than it.
            int32_t low = 0, high = c->count();
            while (low < high) {
                const int32_t middle = low + (high - low) / 2;
                if (CompareText(FromQString(c->itemText(middle)), s) <= 0)
                    low = middle + 1;
                else
                    high = middle;
            }
            index = low;
        }
        // Going through Insert applies its range check and keeps the edit text.
        Insert(index, s);
        return index;
    }
    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->removeItem(index);
    }
    void Clear() override {
        // Without its widget the list has no items yet.
        QComboBox* c = m_box.ComboBox();
        if (!c) return;
        // clear() would also empty an editable combo box's edit, so its text is saved and put
        // back.
        const QString text = c->isEditable() ? c->currentText() : QString();
        c->clear();
        if (c->isEditable()) c->setEditText(text);
    }

private:
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(m_box.Widget()); }
    TCustomComboBox& m_box;
};

static void PublishComboBox(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    // DropDownCount defaults to 8 visible rows.
    m.Add(Prop("DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount).Default(8));
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ItemHeight", &TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight));
    m.Add(Prop("Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems));
    m.Add(Prop("MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted).Default(0));
    m.Add(Prop("Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle).Default(0));
    PublishTabs(m, true);
    // Text is published through TControl's accessors.
    m.Add(Prop("Text", &TControl::GetText, &TControl::SetText));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TCustomComboBox::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    m.Add(Prop("OnDrawItem", &TCustomComboBox::OnDrawItem));
    m.Add(Prop("OnDropDown", &TCustomComboBox::OnDropDown));
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnMeasureItem", &TCustomComboBox::OnMeasureItem));
}

WINLIB_DEFINE_CLASS(TCustomComboBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TComboBox, TCustomComboBox, PublishComboBox)

namespace {

// A combo box that reports when its list opens, and shows the list in its own look and colours.
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called just before the list opens, when it is set; CreateWidget connects it to OnDropDown.
    std::function<void()> DroppingDown;
    void showPopup() override {
        if (DroppingDown) DroppingDown();
        // Styled before the base class shows the list, so the list never appears in the wrong
        // colours.
        MatchList();
        QComboBox::showPopup();
    }

private:
    // The list is a window of its own, so it inherits neither the combo box's style nor its
    // colours, and Qt gives a menu-like list (the themed look's) the application's menu colours
    // for every colour its view does not set itself. The window, its parts and the view take the
    // combo box's; the view sets them as its own.
    void MatchList() {
        QAbstractItemView* list = view();
        QWidget* window = list->window();
        ApplyLookToPart(*window, style());
        ApplyLookToParts(*window, style());
        window->setPalette(palette());
        list->setPalette(palette());
    }
};

} // namespace

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner),
      m_items(std::make_unique<TComboStrings>(*this)),
      m_ownerDraw(std::make_unique<TOwnerDrawItems>(*this)) {
    // Starts at 145 by 21 pixels, with the window colour as background, and takes part in tab
    // order.
    SetBounds(0, 0, 145, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

TCustomComboBox::~TCustomComboBox() = default;

int32_t TCustomComboBox::MeasureItem(int32_t index) {
    return m_ownerDraw->Measure(m_itemHeight, m_style == TComboBoxStyle::csOwnerDrawVariable, index, OnMeasureItem);
}

void TCustomComboBox::DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) {
    QComboBox* combo = ComboBox();
    if (!combo || index < 0 || index >= combo->count() || rect.isEmpty()) return;
    // The helper is given the size of the drop-down list's viewport, where the item is drawn.
    m_ownerDraw->Draw(painter, combo->view()->viewport()->size(), rect, index, state, OnDrawItem,
                      combo->itemText(index));
}

void TCustomComboBox::PaintWindow(QPainter& painter) {
    QComboBox* combo = ComboBox();
    // Only an owner-drawn combo box that is not editable and has a current item draws that item in
    // its field. With focus, the item is drawn as selected and focused.
    if (combo && OwnerDraws() && !combo->isEditable() && combo->currentIndex() >= 0) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        // The field's rectangle comes from the style's edit-field subcontrol, so the item fills
        // the area the text would take.
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const auto alive = LifeToken();
        DrawItem(painter, field, combo->currentIndex(), combo->hasFocus() ? odSelected | odFocused : 0);
        // OnDrawItem may free the combo box; when it has, nothing else may touch this object.
        if (alive.expired()) return;
    }
    TWinControl::PaintWindow(painter);
}

void TCustomComboBox::UseOwnerDrawDelegate() {
    // Qt draws the items of a standard combo box its own way; the delegate comes with the first
    // owner-draw style and then draws standard items through Qt again should the style change back.
    QComboBox* combo = ComboBox();
    // Does nothing without a widget or an owner-draw style; InitializeWidget calls this again once
    // the widget exists.
    if (!combo || !OwnerDraws()) return;
    m_ownerDraw->InstallDelegate(*this, *combo);
}

TCanvas* TCustomComboBox::GetCanvas() { return m_ownerDraw->Canvas(QSize(GetWidth(), GetHeight())); }

QComboBox* TCustomComboBox::ComboBox() const { return qobject_cast<QComboBox*>(WidgetIfAllocated()); }

QWidget* TCustomComboBox::CreateWidget(QWidget* parent) {
    auto* w = new TWinWidget<TComboWidget>(this, parent);
    // Opening the list raises OnDropDown through CallSafely.
    w->DroppingDown = [this] { CallSafely([this] { OnDropDown(this); }); };
    return w;
}

void TCustomComboBox::InitializeWidget(QWidget& widget) {
    auto& combo = static_cast<QComboBox&>(widget);
    // A DropDownCount below 1 still shows one row: 0 gives 1.
    combo.setEditable(IsEditableStyle());
    combo.setMaxVisibleItems(std::max(m_dropDownCount, 1));
    // NoInsert stops Enter in the edit from adding an item; items change only through the strings.
    combo.setInsertPolicy(QComboBox::NoInsert);
    UseOwnerDrawDelegate();
    // Text set before the widget existed is moved into the edit.
    if (combo.isEditable()) combo.setEditText(ToQString(TControl::GetText()));
    QObject::connect(&combo, &QComboBox::editTextChanged, &combo, [this](const QString&) {
        // m_settingText is set while SetText and SetItemIndex change the text, so only the user's
        // edits raise OnChange.
        if (m_settingText) return;
        CallSafely([this] { OnChange(this); });
    });
    // activated reports a pick the user made. An editable combo box reports its change through
    // editTextChanged, so only a pick-only one raises OnChange here.
    QObject::connect(&combo, &QComboBox::activated, &combo, [this](int) {
        CallSafely([this] {
            // OnChange may free the combo box; Click then has nothing left to act on.
            const auto alive = LifeToken();
            if (!ComboBox()->isEditable()) OnChange(this);
            if (alive.expired()) return;
            Click();
        });
    });
    TWinControl::InitializeWidget(widget);
}

void TCustomComboBox::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

std::string TCustomComboBox::GetText() const {
    // With a widget, the text is whatever the combo box shows.
    if (QComboBox* c = ComboBox()) return FromQString(c->currentText());
    // A pick-only list without its widget has no items, so nothing is picked.
    if (WidgetHeldBack() && !IsEditableStyle()) return {};
    return TControl::GetText();
}

void TCustomComboBox::SetText(const std::string& value) {
    // Held back, the list has no items to pick from: an editable one keeps the text for its edit
    // (InitializeWidget), a pick-only one shows nothing.
    if (WidgetHeldBack()) {
        TControl::SetText(value);
        return;
    }
    // Uses Widget(); TControl keeps the text only when no combo box comes back.
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) {
        TControl::SetText(value);
        return;
    }
    m_settingText = true;
    if (c->isEditable()) {
        // MatchFixedString compares whole strings without regard to case. The matching item, or
        // -1, becomes current, and the edit then shows the value exactly as given.
        const int index = c->findText(ToQString(value), Qt::MatchFixedString);
        c->setCurrentIndex(index);
        c->setEditText(ToQString(value));
    } else {
        // In a pick-only combo box, text that matches no item makes the index -1, so nothing is
        // shown.
        c->setCurrentIndex(c->findText(ToQString(value), Qt::MatchFixedString));
    }
    m_settingText = false;
}

TStrings* TCustomComboBox::GetItems() const { return m_items.get(); }

void TCustomComboBox::SetItems(TStrings* value) {
    if (value && value != m_items.get()) m_items->Assign(value);
}

int32_t TCustomComboBox::GetItemIndex() const {
    QComboBox* c = ComboBox();
    return c ? c->currentIndex() : -1;
}

void TCustomComboBox::SetItemIndex(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) return;
    // Values outside -1 to count - 1 become -1, and an editable combo box then also empties its
    // edit.
    if (value < -1 || value >= c->count()) value = -1;
    m_settingText = true;
    c->setCurrentIndex(value);
    if (value < 0 && c->isEditable()) c->setEditText(QString());
    m_settingText = false;
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    m_style = value;
    // Changes editability on a live widget; the delegate is installed when the new style is
    // owner-draw.
    if (QComboBox* c = ComboBox()) c->setEditable(IsEditableStyle());
    UseOwnerDrawDelegate();
}

void TCustomComboBox::SetDropDownCount(int32_t value) {
    m_dropDownCount = value;
    if (QComboBox* c = ComboBox()) c->setMaxVisibleItems(std::max(value, 1));
}

void TCustomComboBox::SetMaxLength(int32_t value) {
    // Negative values become 0, and 0 means no limit, given to the edit as 32767. Only an editable
    // combo box has an edit to take the limit.
    m_maxLength = std::max(value, 0);
    if (QComboBox* c = ComboBox(); c && c->lineEdit())
        c->lineEdit()->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TCustomComboBox::SetSorted(bool value) {
    m_sorted = value;
    // Turning sorting on sorts the existing items by column 0; turning it off keeps their order.
    if (QComboBox* c = ComboBox(); c && value) c->model()->sort(0);
}

bool TCustomComboBox::GetDroppedDown() const {
    QComboBox* c = ComboBox();
    // The list counts as dropped down while its view is visible.
    return c && c->view() && c->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) return;
    // showPopup is the TComboWidget override, so opening the list this way also raises OnDropDown.
    if (value)
        c->showPopup();
    else
        c->hidePopup();
}

int32_t TCustomComboBox::GetSelStart() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit()) return 0;
    QLineEdit* e = c->lineEdit();
    // Positions and lengths are counted in bytes of the std::string text, not in Qt's characters.
    // ByteOffset and CharacterOffset convert between the two.
    return ByteOffset(e->text(), e->hasSelectedText() ? e->selectionStart() : e->cursorPosition());
}

void TCustomComboBox::SetSelStart(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (c && c->lineEdit()) c->lineEdit()->setCursorPosition(CharacterOffset(c->lineEdit()->text(), value));
}

int32_t TCustomComboBox::GetSelLength() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit() || !c->lineEdit()->hasSelectedText()) return 0;
    // The length is the byte size of the converted selected text.
    return static_cast<int32_t>(FromQString(c->lineEdit()->selectedText()).size());
}

void TCustomComboBox::SetSelLength(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c || !c->lineEdit()) return;
    QLineEdit* e = c->lineEdit();
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    // SelectionEnd turns a byte length counted from start into a character position; the selection
    // then spans from start to that end.
    e->setSelection(start, SelectionEnd(e->text(), start, value) - start);
}

std::string TCustomComboBox::GetSelText() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit()) return {};
    return FromQString(c->lineEdit()->selectedText());
}

void TCustomComboBox::SetSelText(const std::string& value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    // QLineEdit::insert replaces any selected text with the value.
    if (c && c->lineEdit()) c->lineEdit()->insert(ToQString(value));
}

void TCustomComboBox::Clear() {
    m_items->Clear();
    // Clear empties both the items and the text, including an editable combo box's edit, which the
    // strings' Clear keeps.
    SetText({});
}

void TCustomComboBox::SelectAll() {
    auto* c = qobject_cast<QComboBox*>(Widget());
    // Only an editable combo box has an edit to select in; otherwise nothing happens.
    if (c && c->lineEdit()) c->lineEdit()->selectAll();
}

} // namespace kelvory::winlib
