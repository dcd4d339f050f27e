// ComCtrls.cpp — the common controls over QTabBar, QSlider, QProgressBar, QCalendarWidget and
// QTreeWidget; the up-down buttons draw themselves.
#include "winlib/ComCtrls.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Keys.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace winlib {

using namespace detail;

// The order of the names fixes each ordinal (tpTop = 0, tpBottom = 1). The counts passed to
// CheckEnumValue in the setters below match the lengths of these lists.
const TTypeInfo& TabPositionType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TTabPosition", {"tpTop", "tpBottom"});
    return t;
}
const TTypeInfo& TrackBarOrientationType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TTrackBarOrientation", {"trHorizontal", "trVertical"});
    return t;
}
const TTypeInfo& TickMarkType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TTickMark", {"tmBottomRight", "tmTopLeft", "tmBoth"});
    return t;
}
const TTypeInfo& TickStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TTickStyle", {"tsNone", "tsAuto", "tsManual"});
    return t;
}
const TTypeInfo& ProgressBarOrientationType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});
    return t;
}
const TTypeInfo& UDOrientationType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TUDOrientation", {"udHorizontal", "udVertical"});
    return t;
}
const TTypeInfo& UDAlignButtonType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TUDAlignButton", {"udLeft", "udRight"});
    return t;
}
const TTypeInfo& ViewStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    return t;
}

namespace {

// The events and rows every control of this file publishes after its own.
void PublishCommonTail(TClassMembers& m) {
    // Every control here calls this at the same point in its list, so these rows appear in the
    // same relative order across controls.
    PublishEnabled(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
}

void PublishMouseAndDrag(TClassMembers& m) {
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

QColor QtColor(TColor color) { return QColor(ColorToQRgb(color)); }

}  // namespace

// ==== TRange =====================================================================================

void TRange::SetMin(int32_t value) {
    // Keeps Min <= Position <= Max. For example, with Min 0, Max 10 and Position 5, SetMin(20)
    // raises Max to 20, and Position is clamped to 20.
    Min = value;
    Max = std::max(Max, Min);
    Position = std::clamp(Position, Min, Max);
}
// Lowering Max below Min pulls Min down. For example, with Min 0 and Position 3, SetMax(-5) sets
// Min to -5 and Position to -5.
void TRange::SetMax(int32_t value) {
    Max = value;
    Min = std::min(Min, Max);
    Position = std::clamp(Position, Min, Max);
}
// std::clamp needs Min <= Max, which SetMin and SetMax keep.
void TRange::SetPosition(int32_t value) { Position = std::clamp(value, Min, Max); }

// ==== TTabSheet ==================================================================================

WINLIB_DEFINE_CLASS(TTabSheet, TWinControl, [](TClassMembers& m) {
    PublishCaption(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("TabVisible", &TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible).Default(1));
    PublishDragEvents(m);
    PublishEnterExit(m);
    m.Add(Prop("OnHide", &TTabSheet::OnHide));
    PublishMouse(m);
    PublishResize(m);
    m.Add(Prop("OnShow", &TTabSheet::OnShow));
})

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
    // A sheet holds child controls. It starts hidden until its page control makes it the active
    // page.
    TWinControl::AcceptsControls(true);
    SetVisible(false);
}

TTabSheet::~TTabSheet() {
    // Unregisters the sheet so m_pages holds no pointer to it. If the page control dies first, its
    // destructor clears m_pageControl, so this call is skipped.
    if (m_pageControl) m_pageControl->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
    TWinControl::SetParent(parent);
    // Any reparenting passes through SetPageControl with whatever As<TPageControl>() gives for the
    // new parent, or nullptr when there is no parent.
    SetPageControl(parent ? parent->As<TPageControl>() : nullptr);
}

void TTabSheet::SetPageControl(TPageControl* value) {
    // Without this check, re-attaching to the same control would insert the page twice.
    if (value == m_pageControl) return;
    if (m_pageControl) m_pageControl->RemovePage(this);
    m_pageControl = value;
    if (value) {
        // Calls the base SetParent directly rather than the override, so SetPageControl is not
        // entered again. The check skips the call when the parent is already right.
        if (GetParent() != value) TWinControl::SetParent(value);
        value->InsertPage(this);
    }
}

// Returns the position in m_pages, which counts sheets whose tab is hidden. It can therefore
// differ from the tab bar index.
int32_t TTabSheet::GetPageIndex() const {
    if (!m_pageControl) return -1;
    const auto& pages = m_pageControl->m_pages;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool value) {
    m_tabVisible = value;
    // The tab bar is rebuilt, so a sheet with TabVisible false simply has no tab.
    if (m_pageControl) m_pageControl->UpdateTabs();
}

void TTabSheet::TextChanged() {
    TWinControl::TextChanged();
    // A caption change has to relabel the tab, which UpdateTabs does by rebuilding all tabs.
    if (m_pageControl) m_pageControl->UpdateTabs();
}

// ==== TPageControl ===============================================================================

WINLIB_DEFINE_CLASS(TPageControl, TWinControl, [](TClassMembers& m) {
    m.Add(Prop("ActivePage", &TPageControl::GetActivePage, &TPageControl::SetActivePage));
    PublishAlign(m);
    PublishDrag(m);
    PublishFont(m);
    m.Add(Prop("HotTrack", &TPageControl::GetHotTrack, &TPageControl::SetHotTrack).Default(0));
    m.Add(Prop("MultiLine", &TPageControl::GetMultiLine, &TPageControl::SetMultiLine).Default(0));
    PublishParentFont(m);
    PublishCommonTail(m);
    m.Add(Prop("TabHeight", &TPageControl::GetTabHeight, &TPageControl::SetTabHeight).Default(0));
    PublishTabs(m, true);
    m.Add(Prop("TabPosition", &TPageControl::GetTabPosition, &TPageControl::SetTabPosition, TabPositionType()).Default(0));
    m.Add(Prop("TabWidth", &TPageControl::GetTabWidth, &TPageControl::SetTabWidth).Default(0));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TPageControl::OnChange));
    PublishMouseAndDrag(m);
})

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
}

TPageControl::~TPageControl() {
    // The pages go with the children; they must not call back into a half-destroyed control.
    for (TTabSheet* page : m_pages) page->m_pageControl = nullptr;
    m_pages.clear();
    m_activePage = nullptr;
}

QTabBar* TPageControl::TabBar() const {
    QWidget* w = WidgetIfAllocated();
    // Only direct children are searched, so a tab bar inside one of the pages is not picked up.
    // Returns null until the widget exists.
    return w ? w->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* TPageControl::CreateWidget(QWidget* parent) {
    // The container is a plain widget. The tab bar and the pages are its children, placed side by
    // side by PlacePages.
    auto* w = new TWinWidget<QWidget>(this, parent);
    w->setAutoFillBackground(true);
    // The container owns the bar through Qt parenting, so TabBar finds it later with findChild.
    new QTabBar(w);
    return w;
}

void TPageControl::InitializeWidget(QWidget& widget) {
    QTabBar* bar = widget.findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    // UpdateTabs emits currentChanged while it removes, adds and selects tabs. The m_updatingTabs
    // guard keeps that rebuild from switching pages. The page is read from tab data because hidden
    // tabs make tab indexes differ from page indexes.
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int) {
        CallSafely([this] {
            if (m_updatingTabs) return;
            QTabBar* b = TabBar();
            const int index = b ? b->currentIndex() : -1;
            if (index < 0) return;
            auto* page = static_cast<TTabSheet*>(b->tabData(index).value<void*>());
            if (page && page != m_activePage) {
                SetActivePage(page);
                // OnChange fires only for a change made in the tab bar; SetActivePage called from
                // code does not fire it.
                OnChange(this);
            }
        });
    });
    TWinControl::InitializeWidget(widget);
    // Fills the bar with the pages that were inserted before the widget existed.
    UpdateTabs();
}

TTabSheet* TPageControl::GetPage(int32_t index) const {
    // For example, with 3 pages, GetPage(3) and GetPage(-1) both throw EListError.
    if (index < 0 || index >= GetPageCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_pages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
    m_pages.push_back(page);
    // Registers the sheet so that Notification can clear m_activePage when it is removed.
    FreeNotification(page);
    // The first page inserted becomes active. Later pages stay hidden until they are chosen.
    if (!m_activePage) SetActivePage(page);
    else page->SetVisible(false);
    UpdateTabs();
    PlacePages();
}

void TPageControl::RemovePage(TTabSheet* page) {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    const size_t index = static_cast<size_t>(it - m_pages.begin());
    m_pages.erase(it);
    // The page now at the removed index takes over, or the last page if the removed one was last.
    // For example, removing active B from A,B,C activates C, and removing active C activates B.
    // m_activePage is cleared first so SetActivePage does not hide or fire OnHide on the removed
    // sheet.
    if (m_activePage == page) {
        m_activePage = nullptr;
        if (!m_pages.empty()) SetActivePage(m_pages[std::min(index, m_pages.size() - 1)]);
    }
    UpdateTabs();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Only the active pointer is cleared here. The sheet leaves m_pages through its own
    // destructor.
    if (operation == TOperation::opRemove && component == m_activePage) m_activePage = nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page that belongs to another control is refused. Passing nullptr is allowed and leaves no
    // page shown.
    if (page && page->m_pageControl != this)
        throw EInvalidOperation("Page " + page->GetName() + " is not in " + GetName());
    if (page == m_activePage) return;
    TTabSheet* old = m_activePage;
    m_activePage = page;
    // The old page is hidden and its OnHide runs before the new page is shown and its OnShow runs.
    if (old) {
        old->SetVisible(false);
        old->OnHide(old);
    }
    if (page) {
        page->SetVisible(true);
        // BringToFront keeps the active page above its hidden siblings, which all share the same
        // rectangle.
        page->BringToFront();
        page->OnShow(page);
    }
    UpdateTabs();
}

int32_t TPageControl::GetActivePageIndex() const { return m_activePage ? m_activePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int32_t index) {
    // An out-of-range index deactivates every page instead of throwing.
    SetActivePage(index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SetTabHeight(int16_t value) {
    // Negative values become 0, and 0 means the tab height comes from the tab bar.
    m_tabHeight = std::max<int16_t>(value, 0);
    PlacePages();
}

void TPageControl::SetTabPosition(TTabPosition value) {
    CheckEnumValue("TabPosition", static_cast<size_t>(value), 2);
    m_tabPosition = value;
    // Flips the tab bar between the top and bottom edges. PlacePages then moves the pages to
    // match.
    if (QTabBar* bar = TabBar()) bar->setShape(value == TTabPosition::tpTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    PlacePages();
}

int32_t TPageControl::TabAreaHeight() const {
    // For example, TabHeight 18 gives a 22-pixel tab area. With no explicit height, the bar's size
    // hint is used, or 20 while there are no tabs.
    if (m_tabHeight > 0) return m_tabHeight + 4;
    const QTabBar* bar = TabBar();
    return bar && bar->count() > 0 ? bar->sizeHint().height() : 20;
}

QRect TPageControl::DisplayRect() const {
    const int32_t tabs = TabAreaHeight();
    const int32_t top = m_tabPosition == TTabPosition::tpTop ? tabs : 4;
    // Leaves a 4-pixel margin on the three sides away from the tabs. With the default 289x193
    // size, 20-pixel tabs and tpTop, this gives (4, 20, 281, 165). With tpBottom it gives (4, 4,
    // 281, 165), and the tab bar sits at y 173.
    return QRect(4, top, std::max(GetWidth() - 8, 0), std::max(GetHeight() - tabs - 8, 0));
}

void TPageControl::PlacePages() {
    if (QTabBar* bar = TabBar()) {
        const int32_t tabs = TabAreaHeight();
        bar->setGeometry(0, m_tabPosition == TTabPosition::tpTop ? 0 : GetHeight() - tabs, GetWidth(), tabs);
    }
    const QRect r = DisplayRect();
    // Hidden pages are sized too, so switching pages needs no new layout.
    for (TTabSheet* page : m_pages) page->SetBounds(r.x(), r.y(), r.width(), r.height());
}

void TPageControl::BoundsChanged() {
    TWinControl::BoundsChanged();
    PlacePages();
}

void TPageControl::UpdateTabs() {
    QTabBar* bar = TabBar();
    if (!bar) return;
    m_updatingTabs = true;
    while (bar->count() > 0) bar->removeTab(0);
    for (TTabSheet* page : m_pages) {
        if (!page->GetTabVisible()) continue;
        const int index = bar->addTab(ToQString(page->GetCaption()));
        bar->setTabData(index, QVariant::fromValue(static_cast<void*>(page)));
        if (page == m_activePage) bar->setCurrentIndex(index);
    }
    m_updatingTabs = false;
    // The number of tabs changes the bar's size hint, so the pages are placed again.
    PlacePages();
}

void TPageControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    (void)root;
    // Iterates over a copy, so proc may add or remove pages without breaking the loop.
    for (TTabSheet* page : std::vector<TTabSheet*>(m_pages)) proc(page);
}

void TPageControl::SetChildOrder(TComponent* child, int order) {
    // Anything other than one of this control's sheets is ignored.
    auto* page = child ? child->As<TTabSheet>() : nullptr;
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    m_pages.erase(it);
    // The order is clamped after the erase. For example, with three pages, order 99 puts the page
    // last, at position 2.
    m_pages.insert(m_pages.begin() + std::clamp<ptrdiff_t>(order, 0, static_cast<ptrdiff_t>(m_pages.size())), page);
    UpdateTabs();
}

// ==== TRichEdit ==================================================================================

WINLIB_DEFINE_CLASS(TRichEdit, TCustomMemo, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment, AlignmentType()).Default(0));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, BorderStyleType()).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("HideScrollBars", &TRichEdit::GetHideScrollBars, &TRichEdit::SetHideScrollBars).Default(1));
    m.Add(Prop("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection).Default(1));
    m.Add(Prop("Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines));
    m.Add(Prop("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    m.Add(Prop("PlainText", &TRichEdit::GetPlainText, &TRichEdit::SetPlainText).Default(0));
    PublishPopupMenu(m);
    m.Add(Prop("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(0));
    m.Add(Prop("ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, ScrollStyleType()).Default(0));
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns).Default(1));
    m.Add(Prop("WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs).Default(0));
    m.Add(Prop("WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap).Default(1));
    m.Add(Prop("OnChange", &TCustomEdit::OnChange));
    PublishMouseAndDrag(m);
})

TRichEdit::TRichEdit(TComponent* owner) : TCustomMemo(owner) { SetBounds(0, 0, 185, 89); }

// ==== TTrackBar ==================================================================================

WINLIB_DEFINE_CLASS(TTrackBar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishCtl3D(m);
    PublishDrag(m);
    m.Add(Prop("Frequency", &TTrackBar::GetFrequency, &TTrackBar::SetFrequency).Default(1));
    m.Add(Prop("LineSize", &TTrackBar::GetLineSize, &TTrackBar::SetLineSize).Default(1));
    m.Add(Prop("Max", &TTrackBar::GetMax, &TTrackBar::SetMax).Default(10));
    m.Add(Prop("Min", &TTrackBar::GetMin, &TTrackBar::SetMin).Default(0));
    m.Add(Prop("Orientation", &TTrackBar::GetOrientation, &TTrackBar::SetOrientation, TrackBarOrientationType()).Default(0));
    m.Add(Prop("PageSize", &TTrackBar::GetPageSize, &TTrackBar::SetPageSize).Default(2));
    PublishParentCtl3D(m);
    m.Add(Prop("Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition).Default(0));
    m.Add(Prop("SelEnd", &TTrackBar::GetSelEnd, &TTrackBar::SetSelEnd).Default(0));
    m.Add(Prop("SelStart", &TTrackBar::GetSelStart, &TTrackBar::SetSelStart).Default(0));
    PublishCommonTail(m);
    PublishTabs(m, true);
    m.Add(Prop("TickMarks", &TTrackBar::GetTickMarks, &TTrackBar::SetTickMarks, TickMarkType()).Default(0));
    m.Add(Prop("TickStyle", &TTrackBar::GetTickStyle, &TTrackBar::SetTickStyle, TickStyleType()).Default(1));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TTrackBar::OnChange));
    PublishMouseAndDrag(m);
})

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    // Default size. The range keeps its own defaults, and SyncSlider pushes them when the widget
    // is made.
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
}

// Null until the widget is created. Every setter below still stores its value, and SyncSlider
// applies it later.
QSlider* TTrackBar::Slider() const { return qobject_cast<QSlider*>(WidgetIfAllocated()); }

QWidget* TTrackBar::CreateWidget(QWidget* parent) { return new TWinWidget<QSlider>(this, parent); }

void TTrackBar::InitializeWidget(QWidget& widget) {
    auto& slider = static_cast<QSlider&>(widget);
    // setRange and setValue in SyncSlider emit valueChanged. The m_syncing guard keeps those
    // emissions from re-entering SetPosition.
    QObject::connect(&slider, &QSlider::valueChanged, &slider, [this](int value) {
        CallSafely([this, value] {
            if (m_syncing) return;
            SetPosition(value);
        });
    });
    // Pushes the stored properties before the base class sets the widget up.
    SyncSlider();
    TWinControl::InitializeWidget(widget);
}

void TTrackBar::SyncSlider() {
    QSlider* s = Slider();
    if (!s) return;
    m_syncing = true;
    s->setOrientation(m_orientation == TTrackBarOrientation::trHorizontal ? Qt::Horizontal : Qt::Vertical);
    s->setRange(m_range.Min, m_range.Max);
    s->setValue(m_range.Position);
    s->setSingleStep(m_lineSize);
    s->setPageStep(m_pageSize);
    // A Frequency below 1 is stored as given, but the slider gets 1.
    s->setTickInterval(std::max(m_frequency, 1));
    static constexpr QSlider::TickPosition Marks[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides};
    // Marks is indexed by the TTickMark ordinal: tmBottomRight is below, tmTopLeft above, tmBoth
    // both sides. tsNone hides ticks whatever the marks, and tsAuto and tsManual draw alike.
    s->setTickPosition(m_tickStyle == TTickStyle::tsNone ? QSlider::NoTicks : Marks[static_cast<size_t>(m_tickMarks)]);
    m_syncing = false;
}

void TTrackBar::PositionChanged(int32_t old) {
    SyncSlider();
    // Fires only when Position actually moved, including a move caused by clamping. For example,
    // with Position 5, SetMax(3) moves it to 3 and fires OnChange.
    if (old != m_range.Position) OnChange(this);
}

void TTrackBar::SetMin(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetMin(value);
    PositionChanged(old);
}
void TTrackBar::SetMax(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetMax(value);
    PositionChanged(old);
}
void TTrackBar::SetPosition(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetPosition(value);
    PositionChanged(old);
}
void TTrackBar::SetFrequency(int32_t value) {
    // Unlike the range properties, these three are stored without clamping.
    m_frequency = value;
    SyncSlider();
}
void TTrackBar::SetLineSize(int32_t value) {
    m_lineSize = value;
    SyncSlider();
}
void TTrackBar::SetPageSize(int32_t value) {
    m_pageSize = value;
    SyncSlider();
}
void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    SyncSlider();
}
void TTrackBar::SetTickMarks(TTickMark value) {
    CheckEnumValue("TickMarks", static_cast<size_t>(value), 3);
    m_tickMarks = value;
    SyncSlider();
}
void TTrackBar::SetTickStyle(TTickStyle value) {
    CheckEnumValue("TickStyle", static_cast<size_t>(value), 3);
    m_tickStyle = value;
    SyncSlider();
}

// ==== TProgressBar ===============================================================================

WINLIB_DEFINE_CLASS(TProgressBar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishDrag(m);
    m.Add(Prop("Max", &TProgressBar::GetMax, &TProgressBar::SetMax).Default(100));
    m.Add(Prop("Min", &TProgressBar::GetMin, &TProgressBar::SetMin).Default(0));
    m.Add(Prop("Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation,
               ProgressBarOrientationType()).Default(0));
    m.Add(Prop("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition).Default(0));
    m.Add(Prop("Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth).Default(0));
    m.Add(Prop("Step", &TProgressBar::GetStep, &TProgressBar::SetStep).Default(10));
    PublishCommonTail(m);
    PublishTabs(m, false);
    PublishVisible(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

QProgressBar* TProgressBar::Bar() const { return qobject_cast<QProgressBar*>(WidgetIfAllocated()); }

QWidget* TProgressBar::CreateWidget(QWidget* parent) {
    auto* bar = new TWinWidget<QProgressBar>(this, parent);
    // Only the bar is drawn; the percentage text is hidden.
    bar->setTextVisible(false);
    return bar;
}

void TProgressBar::InitializeWidget(QWidget& widget) {
    SyncBar();
    TWinControl::InitializeWidget(widget);
}

void TProgressBar::SyncBar() {
    QProgressBar* b = Bar();
    if (!b) return;
    b->setOrientation(m_orientation == TProgressBarOrientation::pbHorizontal ? Qt::Horizontal : Qt::Vertical);
    b->setRange(m_range.Min, m_range.Max);
    b->setValue(m_range.Position);
}

void TProgressBar::SetMin(int32_t value) {
    m_range.SetMin(value);
    SyncBar();
}
void TProgressBar::SetMax(int32_t value) {
    m_range.SetMax(value);
    SyncBar();
}
void TProgressBar::SetPosition(int32_t value) {
    m_range.SetPosition(value);
    SyncBar();
}
void TProgressBar::StepBy(int32_t delta) {
    // The sum is taken in 64 bits so Position + delta cannot overflow. For example, with 0..100
    // and Position 95, StepBy(10) gives 100.
    SetPosition(static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_range.Position} + delta, m_range.Min, m_range.Max)));
}
void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    SyncBar();
}

// ==== TUpDown ====================================================================================

WINLIB_DEFINE_CLASS(TUpDown, TCustomControl, [](TClassMembers& m) {
    m.Add(Prop("AlignButton", &TUpDown::GetAlignButton, &TUpDown::SetAlignButton, UDAlignButtonType()).Default(1));
    m.Add(Prop("ArrowKeys", &TUpDown::GetArrowKeys, &TUpDown::SetArrowKeys).Default(1));
    m.Add(Prop("Associate", &TUpDown::GetAssociate, &TUpDown::SetAssociate));
    m.Add(Prop("Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement).Default(1));
    m.Add(Prop("Max", &TUpDown::GetMax, &TUpDown::SetMax).Default(100));
    m.Add(Prop("Min", &TUpDown::GetMin, &TUpDown::SetMin).Default(0));
    m.Add(Prop("Orientation", &TUpDown::GetOrientation, &TUpDown::SetOrientation, UDOrientationType()).Default(1));
    m.Add(Prop("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0));
    PublishCommonTail(m);
    PublishTabs(m, false);
    m.Add(Prop("Thousands", &TUpDown::GetThousands, &TUpDown::SetThousands).Default(1));
    PublishVisible(m);
    m.Add(Prop("Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap).Default(0));
    PublishClick(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 16, 24); }

void TUpDown::SetMin(int16_t value) {
    m_range.SetMin(value);
    // The associate's text follows the new position when clamping moves it. The buttons are
    // repainted as well.
    ShowInAssociate();
    Invalidate();
}
void TUpDown::SetMax(int16_t value) {
    m_range.SetMax(value);
    ShowInAssociate();
    Invalidate();
}
void TUpDown::SetPosition(int16_t value) {
    m_range.SetPosition(value);
    // Painting does not depend on Position, so there is no repaint.
    ShowInAssociate();
}
void TUpDown::SetThousands(bool value) {
    m_thousands = value;
    ShowInAssociate();
}
void TUpDown::SetOrientation(TUDOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    Invalidate();
}
void TUpDown::SetAlignButton(TUDAlignButton value) {
    CheckEnumValue("AlignButton", static_cast<size_t>(value), 2);
    // Stored only; nothing in this file places the buttons by it.
    m_alignButton = value;
}

void TUpDown::SetAssociate(TWinControl* value) {
    // A control cannot be its own associate. Clearing the associate leaves the old control's text
    // as it was.
    if (value == this) value = nullptr;
    if (m_associate) m_associate->RemoveFreeNotification(this);
    m_associate = value;
    if (value) {
        value->FreeNotification(this);
        // The new associate shows the current position at once.
        ShowInAssociate();
    }
}

void TUpDown::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // Drops the pointer when the associate is destroyed, so ShowInAssociate never reaches it.
    if (operation == TOperation::opRemove && component == m_associate) m_associate = nullptr;
}

std::string TUpDown::PositionText() const {
    const int32_t position = m_range.Position;
    // The magnitude is taken in 64 bits so negating INT32_MIN does not overflow.
    std::string digits = std::to_string(position < 0 ? -int64_t{position} : int64_t{position});
    if (m_thousands)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return position < 0 ? "-" + digits : digits;
}

void TUpDown::ShowInAssociate() {
    // Skipped while loading, so the stream can set Min, Max and Position in any order without
    // rewriting the associate's text.
    if (m_associate && !HasState(csLoading)) m_associate->SetText(PositionText());
}

void TUpDown::Step(TUDBtnType button) {
    // Works in 64 bits so Position + Increment cannot overflow.
    const int64_t delta = button == TUDBtnType::btNext ? m_increment : -int64_t{m_increment};
    int64_t next = int64_t{m_range.Position} + delta;
    // For example, with 0..10, Position 9 and Increment 5, the sum 14 becomes 0 with Wrap and 10
    // without. Position is written directly because the value is already in range.
    if (next > m_range.Max) next = m_wrap ? m_range.Min : m_range.Max;
    else if (next < m_range.Min) next = m_wrap ? m_range.Max : m_range.Min;
    m_range.Position = static_cast<int32_t>(next);
    // SetText on the associate can run handlers that free this control. OnClick fires only if it
    // is still alive.
    const auto alive = LifeToken();
    ShowInAssociate();
    if (alive.expired()) return;
    OnClick(this);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    const auto alive = LifeToken();
    // The base handler can run user code that frees the control, so the token is checked before
    // anything is stepped.
    TCustomControl::MouseDown(button, shift, x, y);
    if (alive.expired() || button != TMouseButton::mbLeft || !GetEnabled()) return;
    // Up (or right) is the next value: the top half of a vertical pair, the right half of a
    // horizontal one.
    const bool next = m_orientation == TUDOrientation::udVertical ? y < GetHeight() / 2 : x >= GetWidth() / 2;
    // On an odd height the middle row belongs to the lower (previous) half. On an odd width the
    // middle column belongs to the right (next) half.
    Step(next ? TUDBtnType::btNext : TUDBtnType::btPrev);
}

bool TUpDown::KeyDown(uint16_t& key, TShiftState shift) {
    // Arrow keys are consumed only when ArrowKeys is set. Otherwise they go to the base handler.
    if (m_arrowKeys && (key == VK_UP || key == VK_RIGHT)) {
        Step(TUDBtnType::btNext);
        return true;
    }
    if (m_arrowKeys && (key == VK_DOWN || key == VK_LEFT)) {
        Step(TUDBtnType::btPrev);
        return true;
    }
    return TCustomControl::KeyDown(key, shift);
}

void TUpDown::PaintControl(QPainter& painter) {
    const bool vertical = m_orientation == TUDOrientation::udVertical;
    const int w = GetWidth(), h = GetHeight();
    // halves[0] is the next button (top or right) and halves[1] the previous one. With odd sizes
    // the second part of each split gets the extra pixel.
    const QRect halves[2] = {vertical ? QRect(0, 0, w, h / 2) : QRect(w / 2, 0, w - w / 2, h),
                             vertical ? QRect(0, h / 2, w, h - h / 2) : QRect(0, 0, w / 2, h)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        QRect r = halves[i];
        painter.fillRect(r, QtColor(clBtnFace));
        Frame3D(painter, r, clBtnHighlight, clBtnShadow, 1);
        // The arrow: a triangle pointing away from the other half.
        const QPointF c = QRectF(r).center();
        // The arrow's half-width is a quarter of the shorter side, at least 1.5. For example, a
        // 16x12 half gives 3.
        const qreal s = std::max<qreal>(std::min(r.width(), r.height()) / 4.0, 1.5);
        QPainterPath arrow;
        if (vertical) {
            // For the top half, dir -1 puts the base at c.y + s/2 and the tip at c.y - s/2, so the
            // arrow points up.
            const qreal dir = i == 0 ? -1 : 1;
            arrow.moveTo(c.x() - s, c.y() - dir * s / 2);
            arrow.lineTo(c.x() + s, c.y() - dir * s / 2);
            arrow.lineTo(c.x(), c.y() + dir * s / 2);
        } else {
            // For the right half, dir 1 puts the tip at c.x + s/2, so the arrow points right.
            const qreal dir = i == 0 ? 1 : -1;
            arrow.moveTo(c.x() - dir * s / 2, c.y() - s);
            arrow.lineTo(c.x() - dir * s / 2, c.y() + s);
            arrow.lineTo(c.x() + dir * s / 2, c.y());
        }
        arrow.closeSubpath();
        // Arrows turn grey when the control is disabled, while the button faces stay clBtnFace.
        painter.fillPath(arrow, QtColor(GetEnabled() ? clBtnText : clGrayText));
    }
    TCustomControl::PaintControl(painter);
}

// ==== TMonthCalendar =============================================================================

namespace {

// Day 0 is 30 December 1899.
const QDate DateBase(1899, 12, 30);

QDate DateOf(double value) {
    // The whole part counts days from DateBase and the fraction is the time of day. floor sends
    // -0.5 to day -1, which is 29 December 1899. Values that are not finite, or beyond 3e6 days,
    // show DateBase.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return DateBase;
    return DateBase.addDays(static_cast<qint64>(std::floor(value)));
}

}  // namespace

WINLIB_DEFINE_CLASS(TMonthCalendar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    m.Add(Prop("Date", &TMonthCalendar::GetDate, &TMonthCalendar::SetDate, DateTimeType()));
    PublishDrag(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishCommonTail(m);
    m.Add(Prop("ShowToday", &TMonthCalendar::GetShowToday, &TMonthCalendar::SetShowToday).Default(1));
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("WeekNumbers", &TMonthCalendar::GetWeekNumbers, &TMonthCalendar::SetWeekNumbers).Default(0));
    m.Add(Prop("OnChange", &TMonthCalendar::OnChange));
    PublishClick(m);
    PublishMouseAndDrag(m);
})

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 191, 154);
    SetTabStop(true);
    SetColor(clWindow);
}

QCalendarWidget* TMonthCalendar::Calendar() const { return qobject_cast<QCalendarWidget*>(WidgetIfAllocated()); }

QWidget* TMonthCalendar::CreateWidget(QWidget* parent) { return new TWinWidget<QCalendarWidget>(this, parent); }

void TMonthCalendar::InitializeWidget(QWidget& widget) {
    auto& calendar = static_cast<QCalendarWidget&>(widget);
    // The date and week numbers are set before the signal is connected, so this first selection
    // does not fire OnChange.
    calendar.setSelectedDate(DateOf(m_date));
    calendar.setVerticalHeaderFormat(m_weekNumbers ? QCalendarWidget::ISOWeekNumbers : QCalendarWidget::NoVerticalHeader);
    QObject::connect(&calendar, &QCalendarWidget::selectionChanged, &calendar, [this] {
        CallSafely([this] {
            // Set by SetDate, so a date set from code does not fire OnChange.
            if (m_syncing) return;
            QCalendarWidget* c = Calendar();
            if (!c) return;
            // The time of day stays; only the day changes.
            const double time = m_date - std::floor(m_date);
            // For example, with m_date 45000.75 and day 45002 picked, the result is 45002.75. If
            // m_date is not finite, the time part is NaN and is replaced by 0.
            m_date = static_cast<double>(DateBase.daysTo(c->selectedDate())) + (std::isfinite(time) ? time : 0);
            OnChange(this);
        });
    });
    TWinControl::InitializeWidget(widget);
}

void TMonthCalendar::SetDate(double value) {
    // The raw value is kept even when DateOf cannot show it, and reading Date gives it back.
    m_date = value;
    if (QCalendarWidget* c = Calendar()) {
        m_syncing = true;
        c->setSelectedDate(DateOf(value));
        m_syncing = false;
    }
}

void TMonthCalendar::SetWeekNumbers(bool value) {
    m_weekNumbers = value;
    if (QCalendarWidget* c = Calendar())
        c->setVerticalHeaderFormat(value ? QCalendarWidget::ISOWeekNumbers : QCalendarWidget::NoVerticalHeader);
}

// ==== TListColumn, TListColumns ==================================================================

WINLIB_DEFINE_CLASS(TListColumn, TCollectionItem, [](TClassMembers& m) {
    m.Add(Prop("Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment, AlignmentType()).Default(0));
    m.Add(Prop("AutoSize", &TListColumn::GetAutoSize, &TListColumn::SetAutoSize).Default(0));
    m.Add(Prop("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption));
    m.Add(Prop("Width", &TListColumn::GetWidth, &TListColumn::SetWidth).Default(50));
})

void TListColumn::SetCaption(const std::string& value) {
    m_caption = value;
    Changed(false);
}
void TListColumn::SetWidth(int32_t value) {
    m_width = value;
    Changed(false);
}
void TListColumn::SetAlignment(TAlignment value) {
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Changed(false);
}
// Falls back to the base display name while the caption is empty.
std::string TListColumn::GetDisplayName() const { return m_caption.empty() ? TCollectionItem::GetDisplayName() : m_caption; }

void TListColumn::Assign(const TPersistent* source) {
    // Copies all four fields from another column in one step with a single Changed. Any other
    // source goes to the base Assign.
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

void TListColumns::Update(TCollectionItem* item) {
    TOwnedCollection::Update(item);
    // Every change to the collection or to one of its columns rebuilds the view's columns.
    if (m_view) m_view->ColumnsChanged();
}

// ==== TListView ==================================================================================

WINLIB_DEFINE_CLASS(TListView, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BorderStyle", &TListView::GetBorderStyle, &TListView::SetBorderStyle, BorderStyleType()).Default(1));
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
    m.Add(Prop("ViewStyle", &TListView::GetViewStyle, &TListView::SetViewStyle, ViewStyleType()).Default(0));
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
    // With no root decoration the tree widget shows a flat list.
    view.setRootIsDecorated(false);
    QObject::connect(&view, &QTreeWidget::currentItemChanged, &view, [this] { CallSafely([this] { OnChange(this); }); });
    // Applies the properties stored before the widget existed. Until then ApplyStyle and
    // ColumnsChanged do nothing.
    ApplyStyle();
    TWinControl::InitializeWidget(widget);
}

void TListView::ApplyStyle() {
    QTreeWidget* view = View();
    if (!view) return;
    ColumnsChanged();
    view->setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::ColumnsChanged() {
    QTreeWidget* view = View();
    if (!view) return;
    const bool report = m_viewStyle == TViewStyle::vsReport;
    // Only vsReport shows the column collection, with at least one column even when it is empty.
    // The other styles show one column and no header.
    const int count = report ? std::max(m_columns->GetCount(), 1) : 1;
    view->setColumnCount(count);
    QStringList titles;
    // report is part of the loop condition, so the titles stay empty outside report style.
    for (int i = 0; i < m_columns->GetCount() && report; ++i) {
        TListColumn* column = m_columns->GetItem(i);
        titles << ToQString(column->GetCaption());
        // A negative width is applied as 0 and stored as given.
        view->setColumnWidth(i, std::max(column->GetWidth(), 0));
    }
    view->setHeaderLabels(titles);
    view->setHeaderHidden(!report || !m_showColumnHeaders);
}

void TListView::SetViewStyle(TViewStyle value) {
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
    // A tree-widget parent makes the new item a top-level item appended at the end, so its index
    // is the count minus one. The items live only in the widget.
    auto* item = new QTreeWidgetItem(View() ? View() : static_cast<QTreeWidget*>(Widget()));
    item->setText(0, ToQString(caption));
    // Sub-item i goes to column i + 1; column 0 holds the caption.
    for (size_t i = 0; i < subItems.size(); ++i) item->setText(static_cast<int>(i + 1), ToQString(subItems[i]));
    return GetItemCount() - 1;
}

int32_t TListView::GetItemCount() const {
    QTreeWidget* view = View();
    return view ? view->topLevelItemCount() : 0;
}

std::string TListView::GetItemText(int32_t index, int32_t column) const {
    QTreeWidget* view = View();
    // An out-of-range row or a missing widget gives an empty string.
    if (!view || index < 0 || index >= view->topLevelItemCount() || column < 0) return {};
    return FromQString(view->topLevelItem(index)->text(column));
}

void TListView::ClearItems() {
    if (QTreeWidget* view = View()) view->clear();
}

// ==== TTreeView ==================================================================================

WINLIB_DEFINE_CLASS(TTreeView, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AutoExpand", &TTreeView::GetAutoExpand, &TTreeView::SetAutoExpand).Default(0));
    m.Add(Prop("BorderStyle", &TTreeView::GetBorderStyle, &TTreeView::SetBorderStyle, BorderStyleType()).Default(1));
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
    view.setHeaderHidden(true);
    // A negative stored indent is applied as 0.
    view.setIndentation(std::max(m_indent, 0));
    // Root items get expand buttons only when both ShowRoot and ShowButtons are set.
    view.setRootIsDecorated(m_showRoot && m_showButtons);
    view.setExpandsOnDoubleClick(true);
    view.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    QObject::connect(&view, &QTreeWidget::currentItemChanged, &view, [this] { CallSafely([this] { OnChange(this); }); });
    TWinControl::InitializeWidget(widget);
}

void TTreeView::SetIndent(int32_t value) {
    m_indent = value;
    // The stored value keeps what was set. The widget gets it clamped to 0..10000.
    if (QTreeWidget* v = View()) v->setIndentation(std::clamp(value, 0, 10000));
}
void TTreeView::SetShowButtons(bool value) {
    m_showButtons = value;
    if (QTreeWidget* v = View()) v->setRootIsDecorated(m_showRoot && m_showButtons);
}
void TTreeView::SetShowRoot(bool value) {
    m_showRoot = value;
    if (QTreeWidget* v = View()) v->setRootIsDecorated(m_showRoot && m_showButtons);
}
// Stored only; nothing in this file reads it.
void TTreeView::SetAutoExpand(bool value) { m_autoExpand = value; }
void TTreeView::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    if (QTreeWidget* v = View()) v->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

QTreeWidgetItem* TTreeView::AddNode(QTreeWidgetItem* parent, const std::string& text) {
    auto* view = static_cast<QTreeWidget*>(Widget());
    // A null parent adds a top-level node. A child node is appended to its parent.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(view);
    item->setText(0, ToQString(text));
    return item;
}

int32_t TTreeView::GetNodeCount() const {
    QTreeWidget* view = View();
    if (!view) return 0;
    int32_t count = 0;
    // The iterator walks every node at every depth, collapsed ones included.
    for (QTreeWidgetItemIterator it(view); *it; ++it) ++count;
    return count;
}

void TTreeView::ClearNodes() {
    if (QTreeWidget* view = View()) view->clear();
}

}  // namespace winlib
