// Inspector.cpp — the property grid and the object inspector window.
#include "ide/Inspector.h"

#include "designer/DsnStage.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Component.h"
#include "winlib/Exception.h"
#include "winlib/Messages.h"
#include "winlib/QtText.h"
#include "winlib/WinWidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>

namespace kelvory::ide {

using namespace winlib;

namespace {

// Rows of the grid's fixed height. (A style sheet would give the same rows, but every widget
// under a style sheet is polished through its proxy style, which costs more than the grid.)
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    // The row keeps the width the base delegate asks for, but its height is always the fixed one.
    TFixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// A row's item knows its row through this role.
constexpr int RowRole = Qt::UserRole + 1;
// Object properties below this depth are not opened (a font's properties are, a font of a font's
// owner is not).
constexpr int MaxDepth = 3;

// The length comes from the byte array, so text with embedded null characters keeps them.
std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

[[noreturn]] void Invalid(const std::string& text) { throw EConvertError("Invalid property value: '" + text + "'"); }

// The whole text must be a number; empty text, trailing characters and values beyond int64 give
// the "not a valid integer" error. A parsed value outside [min, max] gives the "Invalid property
// value" error instead: with max 255, "300" reads but is refused.
int64_t ParseInteger(const std::string& text, int64_t min, int64_t max) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        throw EConvertError("'" + text + "' is not a valid integer value");
    if (value < min || value > max) Invalid(text);
    return value;
}

// Bits 0 to 31 are listed, each by its element's enumeration name when there is one, else by its
// index. With names A, B, C, bits 5 (binary 101) give "[A,C]", and bit 7 without a name adds ",7".
std::string SetValueText(const TTypeInfo& type, int64_t bits) {
    std::string text = "[";
    const TTypeInfo* element = type.ElementType();
    for (int i = 0; i < 32; ++i) {
        if (!(bits & (int64_t(1) << i))) continue;
        if (text.size() > 1) text += ",";
        if (element && static_cast<size_t>(i) < element->EnumNames().size())
            text += element->EnumNames()[static_cast<size_t>(i)];
        else
            text += std::to_string(i);
    }
    return text + "]";
}

// Only non-category ancestors count. A component's properties sit under its category, so they are
// at depth 0; a font's properties are at 1. Nesting therefore opens at most three object levels
// below a component.
int Depth(const TInspectorRow& row) {
    int depth = 0;
    for (const TInspectorRow* r = row.Parent; r; r = r->Parent)
        if (!r->Category) ++depth;
    return depth;
}

// Element rows of a set and boolean enumerations are shown as check boxes instead. Integers get a
// list only when they have named values, and class properties only when the class is a component
// class, whose values can be named.
bool IsDropDown(const TInspectorRow& row) {
    if (!row.Prop || row.Element >= 0) return false;
    const TTypeInfo& type = *row.Prop->Type;
    switch (type.Kind()) {
    case TTypeKind::Enumeration: return &type != &BooleanType();
    case TTypeKind::Integer: return !type.IdentMap().empty();
    case TTypeKind::Class: return type.ClassRef() && type.ClassRef()->IsComponentClass();
    default: return false;
    }
}

// The control the row describes was freed.
bool Dead(const TInspectorRow& row) { return row.Tracked && row.Alive.expired(); }

// A set's element row and a boolean property are both edited through the check box in column 1.
bool IsCheckBox(const TInspectorRow& row) { return row.Prop && (row.Element >= 0 || row.Prop->Type == &BooleanType()); }

} // namespace

// Gives "Name: ClassName", the caption of a component's own category.
std::string ComponentCaption(const TComponent& component) {
    return component.GetName() + ": " + component.ClassType().ClassName();
}

// ==== TInspectorGrid =============================================================================

WINLIB_DEFINE_CLASS(TInspectorGrid, TWinControl, nullptr)

TInspectorGrid::TInspectorGrid(TComponent* owner) : TWinControl(owner), m_root(std::make_unique<TInspectorRow>()) {
    // The root is an always-expanded category without an item of its own; its children become the
    // tree's top-level items.
    m_root->Category = true;
    m_root->Expanded = true;
}

TInspectorGrid::~TInspectorGrid() = default;

// Only column 1 holds values, so only its changes are edits; CallSafely runs ItemChanged so that
// its exceptions are caught there.
QWidget* TInspectorGrid::CreateWidget(QWidget* parent) {
    auto* tree = new TWinWidget<QTreeWidget>(this, parent);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setIndentation(10);
    tree->setUniformRowHeights(true);
    tree->header()->setStretchLastSection(true);
    tree->setColumnWidth(0, DividerWidth);
    tree->setItemDelegate(new TFixedRowDelegate(RowHeight, tree));
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [this](QTreeWidgetItem* item, int column) {
        if (column == 1) CallSafely([this, item] { ItemChanged(item); });
    });
    return tree;
}

void TInspectorGrid::InitializeWidget(QWidget& widget) {
    TWinControl::InitializeWidget(widget);
    // The selected row is navy with white text, whether or not the grid has the focus.
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 128));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    widget.setPalette(palette);
    // Rows added before the widget existed have no items. Once the widget is made, every row is
    // shown again from the top, attached to the tree since the root has no item.
    m_root->Item = nullptr;
    for (auto& child : m_root->Children) Show(*child);
}

// Null until the widget is allocated; Show and Clear then skip all widget work and just keep the
// rows.
QTreeWidget* TInspectorGrid::Tree() const { return dynamic_cast<QTreeWidget*>(WidgetIfAllocated()); }

// The parent owns the row from here on; the returned reference stays valid because moving the
// unique_ptr does not move the row.
TInspectorRow& TInspectorGrid::AddRow(TInspectorRow& parent, std::unique_ptr<TInspectorRow> row) {
    row->Parent = &parent;
    TInspectorRow& added = *row;
    parent.Children.push_back(std::move(row));
    Show(added);
    return added;
}

TInspectorRow& TInspectorGrid::AddCategory(TInspectorRow& parent, const std::string& caption) {
    auto row = std::make_unique<TInspectorRow>();
    row->Caption = caption;
    row->Category = true;
    return AddRow(parent, std::move(row));
}

// Rows inherit the parent's life token. Only a control gives a new one, so nested objects such as
// a font die with the control that holds them.
void TInspectorGrid::AddProperties(TInspectorRow& parent, TObject& object, TComponent* root) {
    std::weak_ptr<const char> alive = parent.Alive;
    bool tracked = parent.Tracked;
    if (const auto* control = object.As<TControl>()) {
        alive = control->LifeToken();
        tracked = true;
    }
    for (const TPropInfo* prop : object.ClassType().Properties()) {
        // Events and properties that cannot be read get no row.
        if (prop->Kind() == TTypeKind::Method || !prop->IsReadable()) continue;
        auto row = std::make_unique<TInspectorRow>();
        row->Caption = prop->Name;
        row->Object = &object;
        row->Prop = prop;
        row->Root = root;
        row->Alive = alive;
        row->Tracked = tracked;
        TInspectorRow& added = AddRow(parent, std::move(row));
        // A set gets one child row per element name, at most 32, matching the 32 bits that
        // SetValueText and Edit use.
        if (prop->Kind() == TTypeKind::Set && prop->Type->ElementType()) {
            const auto& names = prop->Type->ElementType()->EnumNames();
            for (size_t i = 0; i < names.size() && i < 32; ++i) {
                auto element = std::make_unique<TInspectorRow>();
                element->Caption = names[i];
                element->Object = &object;
                element->Prop = prop;
                element->Element = static_cast<int>(i);
                element->Alive = alive;
                element->Tracked = tracked;
                AddRow(added, std::move(element));
            }
        } else if (prop->Kind() == TTypeKind::Class && prop->CanGet(TPropCategory::Object) && Depth(added) < MaxDepth) {
            // A persistent object that is not a component of its own shows its properties below.
            TObject* value = Dead(added) ? nullptr : prop->GetObject(object);
            if (value && !value->Is<TComponent>()) AddProperties(added, *value, root);
        }
    }
}

void TInspectorGrid::Clear(TInspectorRow& row) {
    if (QTreeWidget* tree = Tree()) {
        // Deleting items must not look like user edits, so filling is on. The previous value is
        // restored rather than cleared, because Clear may run inside another filling step.
        const bool filling = std::exchange(m_filling, true);
        for (auto& child : row.Children)
            if (child->Item) delete child->Item; // its own children go with it
        m_filling = filling;
        (void)tree;
    }
    row.Children.clear();
}

void TInspectorGrid::Expand(TInspectorRow& row) {
    row.Expanded = true;
    if (row.Item) row.Item->setExpanded(true);
}

void TInspectorGrid::Forget(const TComponent* component) { ForgetBelow(*m_root, component); }

// Removes, at any depth, rows that name the component as a subject, rows of its properties, and
// rows whose control has died. On removal the index stays, so the next row moves into place.
void TInspectorGrid::ForgetBelow(TInspectorRow& row, const TComponent* component) {
    const auto remove = [this, &row](size_t index) {
        const bool filling = std::exchange(m_filling, true);
        if (TInspectorRow& child = *row.Children[index]; child.Item) delete child.Item; // its own children go with it
        m_filling = filling;
        row.Children.erase(row.Children.begin() + static_cast<std::ptrdiff_t>(index));
    };
    const TObject* object = component;
    for (size_t i = 0; i < row.Children.size();) {
        TInspectorRow& child = *row.Children[i];
        const bool names =
            component && std::find(child.Subjects.begin(), child.Subjects.end(), component) != child.Subjects.end();
        if (names || (object && child.Object == object) || Dead(child)) {
            remove(i);
            continue;
        }
        const bool hadRows = !child.Children.empty();
        ForgetBelow(child, component);
        // A category whose every row was of freed components has nothing left to show.
        if (hadRows && child.Category && child.Children.empty()) {
            remove(i);
            continue;
        }
        ++i;
    }
}

void TInspectorGrid::RefreshValues() { RefreshBelow(*m_root); }

// Each row is refreshed before its children, over the whole tree in order.
void TInspectorGrid::RefreshBelow(TInspectorRow& row) {
    for (auto& child : row.Children) {
        Refresh(*child);
        RefreshBelow(*child);
    }
}

// Depth-first, so the first match in tree order wins when captions repeat. A null from searches
// from the root.
TInspectorRow* TInspectorGrid::Find(const std::string& caption, TInspectorRow* from) {
    TInspectorRow& start = from ? *from : *m_root;
    for (auto& child : start.Children) {
        if (child->Caption == caption) return child.get();
        if (TInspectorRow* found = Find(caption, child.get())) return found;
    }
    return nullptr;
}

// Rows without a property, or whose control is dead, show nothing. An integer shows its name when
// it has one (e.g. a colour name), else its number.
std::string TInspectorGrid::ValueText(const TInspectorRow& row) const {
    if (!row.Prop || !row.Object || Dead(row)) return {};
    const TPropInfo& prop = *row.Prop;
    const TTypeInfo& type = *prop.Type;
    const TObject& object = *row.Object;
    switch (type.Kind()) {
    case TTypeKind::Integer: {
        const int64_t value = prop.GetOrdinal(object);
        if (auto ident = type.IdentOf(value)) return std::string(*ident);
        return std::to_string(value);
    }
    case TTypeKind::Int64: return std::to_string(prop.GetOrdinal(object));
    case TTypeKind::Char: return std::string(1, static_cast<char>(prop.GetOrdinal(object)));
    case TTypeKind::Enumeration: {
        const auto value = static_cast<size_t>(prop.GetOrdinal(object));
        // The element rows of an enumeration show nothing; their parent shows the name.
        if (row.Element >= 0) return {};
        return value < type.EnumNames().size() ? type.EnumNames()[value] : std::to_string(value);
    }
    case TTypeKind::Set: {
        const int64_t bits = prop.GetOrdinal(object);
        if (row.Element >= 0) return (bits & (int64_t(1) << row.Element)) ? "True" : "False";
        return SetValueText(type, bits);
    }
    case TTypeKind::Float: {
        char buffer[64];
        // to_chars without a format gives the shortest text that reads back to the same value.
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, prop.GetFloat(object));
        return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case TTypeKind::String:
    case TTypeKind::WString: return prop.GetString(object);
    case TTypeKind::Class: {
        TObject* value = prop.CanGet(TPropCategory::Object) ? prop.GetObject(object) : nullptr;
        if (!value) return {};
        // A component is shown by its name, which Edit can look up again; any other object only by
        // its class name in brackets.
        if (const auto* component = value->As<TComponent>()) return component->GetName();
        return "(" + value->ClassType().ClassName() + ")";
    }
    case TTypeKind::Method: return {};
    }
    return {};
}

std::vector<std::string> TInspectorGrid::Choices(const TInspectorRow& row) const {
    std::vector<std::string> choices;
    if (!row.Prop) return choices;
    const TTypeInfo& type = *row.Prop->Type;
    switch (type.Kind()) {
    case TTypeKind::Enumeration: choices = type.EnumNames(); break;
    case TTypeKind::Integer:
        for (const TIdentEntry& entry : type.IdentMap()) choices.emplace_back(entry.Name);
        break;
    case TTypeKind::Class:
        // The empty first entry lets the user clear a reference. Then come the components of the
        // row's root that are of the property's class and have a name.
        choices.emplace_back();
        if (row.Root && type.ClassRef())
            for (TComponent* c : row.Root->Components())
                if (c->InheritsFrom(*type.ClassRef()) && !c->GetName().empty()) choices.push_back(c->GetName());
        break;
    default: break;
    }
    return choices;
}

// Conversion errors and setter exceptions are caught and passed to Application().HandleException;
// the call then returns false and the property is left as the setter left it.
bool TInspectorGrid::Edit(TInspectorRow& row, const std::string& text) {
    if (!row.Prop || !row.Object || Dead(row)) return false;
    bool written = false;
    try {
        const TPropInfo& prop = *row.Prop;
        const TTypeInfo& type = *prop.Type;
        TObject& object = *row.Object;
        if (!prop.IsWritable()) throw EConvertError("Property " + prop.Name + " is read-only");
        switch (type.Kind()) {
        case TTypeKind::Integer: {
            // A named value (e.g. a colour name) is tried before a number. The number must lie
            // within the type's range.
            if (auto ident = type.IdentValue(text)) {
                prop.SetOrdinal(object, *ident);
                break;
            }
            prop.SetOrdinal(object, ParseInteger(text, type.MinValue(), type.MaxValue()));
            break;
        }
        case TTypeKind::Int64: prop.SetOrdinal(object, ParseInteger(text, INT64_MIN, INT64_MAX)); break;
        case TTypeKind::Char:
            // A char property takes exactly one byte.
            if (text.size() != 1) Invalid(text);
            prop.SetOrdinal(object, static_cast<uint8_t>(text[0]));
            break;
        case TTypeKind::Enumeration: {
            auto value = type.EnumValue(text);
            if (!value) Invalid(text);
            prop.SetOrdinal(object, *value);
            break;
        }
        case TTypeKind::Set: {
            if (row.Element < 0) Invalid(text);
            int64_t bits = prop.GetOrdinal(object);
            const int64_t bit = int64_t(1) << row.Element;
            // Only "True" sets the element's bit; any other text clears it.
            bits = text == "True" ? (bits | bit) : (bits & ~bit);
            prop.SetOrdinal(object, bits);
            break;
        }
        case TTypeKind::Float: {
            long double value = 0;
            const char* end = text.data() + text.size();
            const auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (ec != std::errc() || ptr != end || text.empty())
                throw EConvertError("'" + text + "' is not a valid floating point value");
            prop.SetFloat(object, value);
            break;
        }
        case TTypeKind::String:
        case TTypeKind::WString: prop.SetString(object, text); break;
        case TTypeKind::Class: {
            TComponent* target = nullptr;
            if (!text.empty()) {
                // A name must belong to a component of the row's root whose class fits the
                // property, else the text is refused.
                target = row.Root ? row.Root->FindComponent(text) : nullptr;
                if (!target || !type.ClassRef() || !target->InheritsFrom(*type.ClassRef())) Invalid(text);
            }
            prop.SetObject(object, target);
            break;
        }
        case TTypeKind::Method: Invalid(text);
        }
        written = true;
    } catch (...) {
        Application().HandleException(this);
    }
    // The row shows the property's value again, whether it took the text or not.
    if (row.Parent && row.Parent->Prop && row.Element >= 0) Refresh(*row.Parent);
    Refresh(row);
    // Listeners hear only about edits that were written.
    if (written && OnPropertyChanged) OnPropertyChanged();
    return written;
}

// Filling is on while texts and check states are set, so that itemChanged from this refresh is not
// taken for a user edit and written back.
void TInspectorGrid::Refresh(TInspectorRow& row) {
    if (!row.Item || row.Category) return;
    const bool filling = std::exchange(m_filling, true);
    const std::string text = ValueText(row);
    if (IsCheckBox(row)) {
        row.Item->setCheckState(1, text == "True" ? Qt::Checked : Qt::Unchecked);
        row.Item->setText(1, ToQString(text));
    } else if (auto* combo = dynamic_cast<QComboBox*>(row.Item->treeWidget()->itemWidget(row.Item, 1))) {
        combo->setCurrentText(ToQString(text));
    } else {
        row.Item->setText(1, ToQString(text));
    }
    m_filling = filling;
}

void TInspectorGrid::Show(TInspectorRow& row) {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    const bool filling = std::exchange(m_filling, true);
    // A row whose parent has no item (the root's children) becomes a top-level item.
    auto* item = row.Parent && row.Parent->Item ? new QTreeWidgetItem(row.Parent->Item) : new QTreeWidgetItem(tree);
    row.Item = item;
    // The item carries the row's address, which ItemChanged uses to find the row again; the row
    // must outlive the item.
    item->setData(0, RowRole, QVariant::fromValue(static_cast<void*>(&row)));
    item->setText(0, ToQString(row.Caption));
    if (row.Category) {
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setFirstColumnSpanned(true);
    } else if (IsCheckBox(row)) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    } else if (IsDropDown(row)) {
        auto* combo = new QComboBox(tree);
        // Only integers accept typed text, so numbers without a name can be entered; enumerations
        // and component references must be picked from the list.
        const bool free = row.Prop->Type->Kind() == TTypeKind::Integer;
        combo->setEditable(free);
        for (const std::string& choice : Choices(row)) combo->addItem(ToQString(choice));
        tree->setItemWidget(item, 1, combo);
        TInspectorRow* target = &row;
        // Choices made while the grid itself fills the combo box are ignored. Both picking an
        // entry and finishing typed text lead to Edit.
        const auto take = [this, target, combo] {
            if (m_filling) return;
            CallSafely([this, target, combo] { Edit(*target, ToUtf8(combo->currentText())); });
        };
        QObject::connect(combo, &QComboBox::textActivated, combo, take);
        if (free && combo->lineEdit()) QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, take);
    } else if (row.Prop && row.Prop->Kind() != TTypeKind::Class && row.Prop->Kind() != TTypeKind::Set &&
               row.Prop->IsWritable()) {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    Refresh(row);
    for (auto& child : row.Children) Show(*child);
    // Expansion is set after the children are shown, so the item has children to open.
    item->setExpanded(row.Expanded);
    m_filling = filling;
}

void TInspectorGrid::ItemChanged(QTreeWidgetItem* item) {
    // Changes made by the grid itself, and changes that leave the value as it is (such as flag
    // updates), are not edits.
    if (m_filling || !item) return;
    auto* row = static_cast<TInspectorRow*>(item->data(0, RowRole).value<void*>());
    if (!row || !row->Prop) return;
    if (IsCheckBox(*row)) {
        const bool checked = item->checkState(1) == Qt::Checked;
        if ((ValueText(*row) == "True") == checked) return;
        Edit(*row, checked ? "True" : "False");
        return;
    }
    const std::string text = ToUtf8(item->text(1));
    if (text == ValueText(*row)) return;
    Edit(*row, text);
}

// ==== TInspectorLink ==============================================================================

WINLIB_DEFINE_CLASS(TInspectorLink, designer::TCustomInspector, nullptr)

TInspectorLink::TInspectorLink(TComponent* owner, TInspectorGrid& grid) : TCustomInspector(owner), m_grid(&grid) {}

// The design side asks for new values; every row is read again from its property.
void TInspectorLink::ShowValues() { m_grid->RefreshValues(); }

// ==== TfrmInspector ==============================================================================

WINLIB_DEFINE_CLASS(TfrmInspector, TForm, nullptr)

TfrmInspector::TfrmInspector(TComponent* owner) : TForm(owner) {
    SetName("frmInspector");
    SetCaption("Object Inspector");
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetBorderIcons(biSystemMenu);
    // The window starts at left -2, just outside the screen's left edge.
    SetBounds(-2, 403, 256, 362);
    JvInspector1 = new TInspectorGrid(this);
    JvInspector1->SetName("JvInspector1");
    JvInspector1->SetParent(this);
    JvInspector1->SetAlign(TAlign::alClient);
    // The selection marks follow a control that an edit moved or resized.
    JvInspector1->OnPropertyChanged = [this] {
        // Posted, not sent, so the stage handles it after the edit has finished and the control
        // has its new bounds.
        if (Stage) PostMessage(Stage->GetHandle(), DSN_PROPERTYCHANGED, 0, 0);
    };
    DesignLink = new TInspectorLink(this, *JvInspector1);
    DesignLink->SetName("DesignLink");
    // The "Design Form" category is added in FormCreate, once the form is created.
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TfrmInspector::Watch(TComponent& component) {
    // FreeNotification makes Notification hear opRemove when the component is freed. The form
    // itself is left out.
    if (&component != this) component.FreeNotification(this);
}

void TfrmInspector::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    // During the form's own destruction nothing is forgotten. The grid and the link are only
    // marked gone when they are freed; for any other component, its rows are dropped.
    if (operation != TOperation::opRemove || HasState(csDestroying)) return;
    if (component == JvInspector1) {
        JvInspector1 = nullptr;
        return;
    }
    if (component == DesignLink) {
        DesignLink = nullptr;
        return;
    }
    if (JvInspector1) JvInspector1->Forget(component);
}

void TfrmInspector::FormCreate(TObject*) {
    JvInspector1->AddCategory(JvInspector1->Root(), "Design Form");
    m_checkBoxes = true;
}

void TfrmInspector::Load() {
    // The row names the selection it shows.
    std::string caption;
    const int32_t count = Stage ? Stage->TargetsCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        TComponent* c = Stage->GetControls(i);
        if (!c) continue;
        if (!caption.empty()) caption += ", ";
        caption += c->GetName();
    }
    TInspectorRow& row = JvInspector1->AddCategory(JvInspector1->Root(), caption.empty() ? "(no selection)" : caption);
    for (int32_t i = 0; i < count; ++i) {
        if (TComponent* c = Stage->GetControls(i)) {
            // Every selected component is a subject of the whole category, so freeing any of them
            // removes the category with all its rows.
            row.Subjects.push_back(c);
            Watch(*c);
            AddCtrl(row, *c);
        }
    }
    JvInspector1->Expand(row);
}

void TfrmInspector::AddCtrl(TInspectorRow& parent, TComponent& component) {
    TInspectorRow& row = JvInspector1->AddCategory(parent, ComponentCaption(component));
    row.Subjects.push_back(&component);
    Watch(component);
    if (const auto* control = component.As<TControl>()) {
        row.Alive = control->LifeToken();
        row.Tracked = true;
    }
    // The owner is the root in which class properties list and look up components by name.
    TComponent* root = component.GetOwner();
    JvInspector1->AddProperties(row, component, root);
    JvInspector1->Expand(row);
}

void TfrmInspector::GetPropInfo(TComponent& component) {
    // The new category is named by the component alone and holds the "Name: ClassName" category
    // that AddCtrl adds.
    TInspectorRow& row = JvInspector1->AddCategory(JvInspector1->Root(), component.GetName());
    row.Subjects.push_back(&component);
    Watch(component);
    JvInspector1->Clear(row);
    AddCtrl(row, component);
    JvInspector1->Expand(row);
}

void TfrmInspector::DelProc() {
    Load();
    // Clearing the root removes every top-level row with its items, the category just added by
    // Load among them.
    JvInspector1->Clear(JvInspector1->Root());
}

} // namespace kelvory::ide
