// Groups.cpp — TCustomGroupBox over QGroupBox and TCustomRadioGroup.
#include "winlib/controls/Groups.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"
#include "winlib/controls/Panels.h"
#include "winlib/controls/RadioKeys_p.h"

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
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace kelvory::winlib {

using namespace detail;

// ==== TCustomGroupBox ============================================================================

WINLIB_DEFINE_CLASS(TCustomGroupBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TGroupBox, TCustomGroupBox, [](TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishCaption(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, false);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

// The group box's widget is a QGroupBox bound to this control through TWinWidget, which is why
// TextChanged can reach it with a qobject_cast and set its title.
QWidget* TCustomGroupBox::CreateWidget(QWidget* parent) { return new TWinWidget<QGroupBox>(this, parent); }

namespace {

// Builds a group box style option with both the frame and the caption label, then asks the style
// of the given look where the contents rectangle begins; the answer depends only on the look,
// font, caption and size.
int GroupBoxContentsTop(TLook look, const QFont& font, const QString& caption, QSize size) {
    QStyleOptionGroupBox option;
    option.rect = QRect(QPoint(0, 0), size);
    option.text = caption;
    option.fontMetrics = QFontMetrics(font);
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = Qt::AlignLeft;
    option.lineWidth = 1;
    return StyleForLook(look)->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents).top();
}

} // namespace

int TCustomGroupBox::ContentsTop() const {
    // Both sides are held to at least 1, so the style always measures a non-empty rectangle even
    // for a zero-sized box.
    const QSize size(std::max(GetWidth(), 1), std::max(GetHeight(), 1));
    return GroupBoxContentsTop(Look(), GetFont()->ToQFont(), ToQString(GetText()), size);
}

QPoint TCustomGroupBox::ClientOrigin() const {
    // The plain look is the reference the children are placed against, so it needs no offset.
    if (Look() == TLook::Plain) return {};
    const QSize size(std::max(GetWidth(), 1), std::max(GetHeight(), 1));
    const int plain = GroupBoxContentsTop(TLook::Plain, GetFont()->ToQFont(), ToQString(GetText()), size);
    // Worked: if the plain contents start at 16 and this look's at 21, children move down 5; a
    // look that needs less room than the plain one gives 0, so children never move up.
    return QPoint(0, std::max(ContentsTop() - plain, 0));
}

void TCustomGroupBox::TextChanged() {
    if (auto* g = qobject_cast<QGroupBox*>(WidgetIfAllocated())) g->setTitle(ToQString(GetText()));
    // A new caption can change the caption's height and so the contents top, which is why the
    // children are placed again.
    ClientOriginChanged();
}

void TCustomGroupBox::FontChanged() {
    TWinControl::FontChanged();
    // The base class handles the font first; the new font can change the caption's height, so the
    // children are placed again after it.
    ClientOriginChanged();
}

void TCustomGroupBox::ClientOriginChanged() {
    // The caption's height decides where the frame starts.
    for (TWinControl* c : WinControls()) c->PlaceWidget();
    Invalidate();
}

// ==== TCustomRadioGroup ==========================================================================

WINLIB_DEFINE_CLASS(TCustomRadioGroup, TCustomGroupBox, nullptr)
WINLIB_DEFINE_CLASS(TRadioGroup, TCustomRadioGroup, [](TClassMembers& m) {
    PublishAlign(m);
    PublishCaption(m);
    PublishColor(m);
    // The default of 1 matches m_columns' starting value, and SetColumns never stores less than 1.
    m.Add(Prop("Columns", &TCustomRadioGroup::GetColumns, &TCustomRadioGroup::SetColumns).Default(1));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    // A form file may give ItemIndex before Items, so SetItemIndex keeps the read value in
    // m_readItemIndex until Loaded.
    m.Add(Prop("ItemIndex", &TCustomRadioGroup::GetItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1));
    m.Add(Prop("Items", &TCustomRadioGroup::GetItems, &TCustomRadioGroup::SetItems));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
})

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), m_items(std::make_unique<TStringList>()) {
    // When the items shrink past the selection, it is cleared before the rebuild, so the new
    // buttons are checked against a valid index; a smaller index is kept even if its text changed.
    m_items->OnChange = TNotifyEvent([this](TObject*) {
        if (m_itemIndex >= m_items->GetCount()) m_itemIndex = -1;
        RebuildButtons();
    });
}

TCustomRadioGroup::~TCustomRadioGroup() = default;

TStrings* TCustomRadioGroup::GetItems() const { return m_items.get(); }

void TCustomRadioGroup::SetItems(TStrings* value) {
    // Copies the lines into the group's own list; a null source or the group's own list is
    // ignored.
    if (value && value != m_items.get()) m_items->Assign(value);
}

void TCustomRadioGroup::SetColumns(int32_t value) {
    // Worked: 0 becomes 1 and 20 becomes 16; the floor of 1 keeps the divisions in ArrangeButtons
    // defined.
    m_columns = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    // std::exchange clears the pending index as it is read, so it is applied once, now that the
    // items exist.
    if (const std::optional<int32_t> index = std::exchange(m_readItemIndex, std::nullopt)) SetItemIndex(*index);
}

void TCustomRadioGroup::SetItemIndex(int32_t value) {
    // The raw value is recorded before the range check, because during loading the items may not
    // be read yet and the check below may turn it into -1.
    if (HasState(csLoading)) m_readItemIndex = value;
    if (value < -1 || value >= m_items->GetCount()) value = -1;
    if (value == m_itemIndex) return;
    m_itemIndex = value;
    // With m_syncing set, the buttons' toggled handlers ignore these changes, so setting the index
    // from code fires no Click and does not call back into SetItemIndex.
    m_syncing = true;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (auto* b = qobject_cast<QRadioButton*>(m_buttons[i].data())) b->setChecked(static_cast<int32_t>(i) == value);
    m_syncing = false;
    UpdateTabStop();
}

void TCustomRadioGroup::UpdateTabStop() {
    const auto count = static_cast<int32_t>(m_buttons.size());
    // The predicate accepts every button. The chosen button alone takes Tab focus and the rest
    // take focus only by click, so Tab enters the group once.
    const int32_t stop = RadioGroupTabStop(count, m_itemIndex, [](int32_t) { return true; });
    for (int32_t i = 0; i < count; ++i)
        if (QWidget* b = m_buttons[static_cast<size_t>(i)].data())
            b->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TCustomRadioGroup::KeyDown(uint16_t& key, TShiftState shift) {
    const int step = RadioArrowStep(key);
    // Keys with no arrow step, or a group with no buttons, get only the base handling.
    if (step == 0 || m_buttons.empty()) return TCustomGroupBox::KeyDown(key, shift);
    // The base handler may run user events that free this control; the token tells whether it
    // still exists before any member is touched.
    const auto alive = LifeToken();
    // A key the base handled, or one a handler cleared to 0, goes no further.
    if (TCustomGroupBox::KeyDown(key, shift) || alive.expired() || key == 0) return true;
    // From the focused button, round the group.
    const auto count = static_cast<int32_t>(m_buttons.size());
    // Without a focused button the step starts from the selection; otherwise the focused button is
    // the start.
    int32_t current = m_itemIndex;
    for (int32_t i = 0; i < count; ++i)
        if (m_buttons[static_cast<size_t>(i)] && m_buttons[static_cast<size_t>(i)]->hasFocus()) current = i;
    const int32_t next = StepRadioGroup(count, current, step, [](int32_t) { return true; });
    // A negative step result means there is no button to move to.
    if (next < 0) return true;
    if (QWidget* b = m_buttons[static_cast<size_t>(next)].data()) {
        b->setFocus(Qt::TabFocusReason);
        if (auto* radio = qobject_cast<QRadioButton*>(b)) radio->setChecked(true); // selects it and clicks
    }
    return true;
}

void TCustomRadioGroup::InitializeWidget(QWidget& widget) {
    TCustomGroupBox::InitializeWidget(widget);
    // The buttons need the group box's widget as their parent, so they are first built here, once
    // it exists.
    RebuildButtons();
}

void TCustomRadioGroup::BoundsChanged() {
    TCustomGroupBox::BoundsChanged();
    ArrangeButtons();
}

void TCustomRadioGroup::RebuildButtons() {
    QWidget* box = WidgetIfAllocated();
    // Before the widget exists nothing is built; InitializeWidget calls this again later.
    if (!box) return;
    // Buttons Qt has already deleted read as null through their QPointer, and deleting null does
    // nothing.
    for (auto& b : m_buttons) delete b.data();
    m_buttons.clear();
    for (int32_t i = 0; i < m_items->GetCount(); ++i) {
        auto* button = new QRadioButton(ToQString(m_items->GetString(i)), box);
        // Exclusivity is kept by SetItemIndex, which checks one button and unchecks the rest, not
        // by Qt.
        button->setAutoExclusive(false);
        button->setChecked(i == m_itemIndex);
        // The button is the connection's context, so the connection ends when the button is
        // deleted.
        QObject::connect(button, &QRadioButton::toggled, button, [this, i](bool on) {
            if (m_syncing || !on) return;
            CallSafely([this, i] {
                // The index is set before Click, so a click handler reads the new selection.
                SetItemIndex(i);
                Click();
            });
        });
        // Buttons created under an already visible parent stay hidden unless shown explicitly.
        button->show();
        m_buttons.emplace_back(button);
    }
    UpdateTabStop();
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (m_buttons.empty()) return;
    // Columns fill top to bottom; the rows share the space inside the frame.
    const int top = ContentsTop();
    // Rows are rounded up: 5 buttons in 2 columns give 3 rows, so buttons 0 to 2 fill column 0 and
    // buttons 3 and 4 fill column 1.
    const int rows = (static_cast<int>(m_buttons.size()) + m_columns - 1) / m_columns;
    // The 16 takes an 8-pixel margin off each side; the width never drops below 1.
    const int columnWidth = std::max((GetWidth() - 16) / m_columns, 1);
    const int rowHeight = std::max((GetHeight() - top - 4) / std::max(rows, 1), 1);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QWidget* b = m_buttons[i].data();
        if (!b) continue;
        const int column = static_cast<int>(i) / rows;
        const int row = static_cast<int>(i) % rows;
        // Worked: a box 185 wide with 2 columns has columns 84 wide, so button 3 sits at x 92; no
        // button is taller than 20.
        b->setGeometry(8 + column * columnWidth, top + row * rowHeight, columnWidth, std::min(rowHeight, 20));
    }
}

} // namespace kelvory::winlib
