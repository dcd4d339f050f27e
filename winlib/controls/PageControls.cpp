// PageControls.cpp — pages over a QTabBar; the control places its pages under the tabs.
#include "winlib/controls/PageControls.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/QtText.h"
#include "winlib/controls/ComPublish_p.h"

#include <QTabBar>
#include <QVariant>

namespace kelvory::winlib {

using namespace detail;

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
    // Hidden until its page control makes it the active page.
    TWinControl::AcceptsControls(true);
    SetVisible(false);
}

TTabSheet::~TTabSheet() {
    // Leaves the page control so it keeps no pointer to a freed page.
    if (m_pageControl) m_pageControl->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent) {
    TWinControl::SetParent(parent);
    // Parenting to a page control joins it; parenting anywhere else leaves the old one.
    SetPageControl(parent ? parent->As<TPageControl>() : nullptr);
}

void TTabSheet::SetPageControl(TPageControl* value) {
    if (value == m_pageControl) return;
    if (m_pageControl) m_pageControl->RemovePage(this);
    m_pageControl = value;
    if (value) {
        // The base SetParent is called directly, so this override is not entered again; InsertPage
        // appends the page after every other page.
        if (GetParent() != value) TWinControl::SetParent(value);
        value->InsertPage(this);
    }
}

int32_t TTabSheet::GetPageIndex() const {
    // The position counts pages whose tab is hidden, so it can differ from the tab's index in the
    // bar.
    if (!m_pageControl) return -1;
    const auto& pages = m_pageControl->m_pages;
    return static_cast<int32_t>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool value) {
    m_tabVisible = value;
    // Any change of tab visibility rebuilds every tab.
    if (m_pageControl) m_pageControl->UpdateTabs();
}

void TTabSheet::TextChanged() {
    TWinControl::TextChanged();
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
    m.Add(Prop("TabPosition", &TPageControl::GetTabPosition, &TPageControl::SetTabPosition).Default(0));
    m.Add(Prop("TabWidth", &TPageControl::GetTabWidth, &TPageControl::SetTabWidth).Default(0));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TPageControl::OnChange));
    PublishMouseAndDrag(m);
})

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
    // The size a new page control gets before a form or its code sets one.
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
    // Null until the widget exists.
    return w ? w->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* TPageControl::CreateWidget(QWidget* parent) {
    auto* w = new TWinWidget<QWidget>(this, parent);
    w->setAutoFillBackground(true);
    // The tab bar is the container's only created child; the pages become siblings of it, placed
    // by PlacePages.
    new QTabBar(w);
    return w;
}

void TPageControl::InitializeWidget(QWidget& widget) {
    QTabBar* bar = widget.findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int) {
        CallSafely([this] {
            // UpdateTabs removes and re-adds every tab, which raises currentChanged;
            // m_updatingTabs keeps those rebuilds from switching pages.
            if (m_updatingTabs) return;
            QTabBar* b = TabBar();
            const int index = b ? b->currentIndex() : -1;
            if (index < 0) return;
            // Tabs map to pages through the page pointer in tabData, because hidden tabs make tab
            // and page indexes differ. OnChange is raised only for a switch made on the bar.
            auto* page = static_cast<TTabSheet*>(b->tabData(index).value<void*>());
            if (page && page != m_activePage) {
                SetActivePage(page);
                OnChange(this);
            }
        });
    });
    TWinControl::InitializeWidget(widget);
    // Pages inserted before the widget existed get their tabs here.
    UpdateTabs();
}

TTabSheet* TPageControl::GetPage(int32_t index) const {
    if (index < 0 || index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_pages[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page) {
    m_pages.push_back(page);
    // With the free notification, Notification can clear m_activePage when the page is freed.
    FreeNotification(page);
    // The first page becomes the active one; every later page starts hidden.
    if (!m_activePage)
        SetActivePage(page);
    else
        page->SetVisible(false);
    UpdateTabs();
    PlacePages();
}

void TPageControl::RemovePage(TTabSheet* page) {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    const size_t index = static_cast<size_t>(it - m_pages.begin());
    m_pages.erase(it);
    if (m_activePage == page) {
        m_activePage = nullptr;
        // The page now at the removed one's index takes over, or the last one: with A, B, C and B
        // active, removing B activates C; with C active, removing C activates B.
        if (!m_pages.empty()) SetActivePage(m_pages[std::min(index, m_pages.size() - 1)]);
    }
    UpdateTabs();
}

void TPageControl::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // Keeps m_activePage from pointing at a freed page.
    if (operation == TOperation::opRemove && component == m_activePage) m_activePage = nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page of another control raises EInvalidOperation; null leaves no page active.
    if (page && page->m_pageControl != this)
        throw EInvalidOperation("Page " + page->GetName() + " is not in " + GetName());
    if (page == m_activePage) return;
    TTabSheet* old = m_activePage;
    m_activePage = page;
    // The old page is hidden and gets OnHide before the new one is shown and gets OnShow.
    if (old) {
        old->SetVisible(false);
        old->OnHide(old);
    }
    if (page) {
        page->SetVisible(true);
        page->BringToFront();
        page->OnShow(page);
    }
    UpdateTabs();
}

// -1 when no page is active.
int32_t TPageControl::GetActivePageIndex() const { return m_activePage ? m_activePage->GetPageIndex() : -1; }

void TPageControl::SetActivePageIndex(int32_t index) {
    // An index outside the pages leaves no page active.
    SetActivePage(index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SetTabHeight(int16_t value) {
    // A negative height is stored as 0, which lets TabAreaHeight take the tab bar's own height.
    m_tabHeight = std::max<int16_t>(value, 0);
    PlacePages();
}

void TPageControl::SetTabPosition(TTabPosition value) {
    // Only two positions are accepted; tpTop puts the tabs at the top, the other at the bottom.
    CheckEnumValue("TabPosition", static_cast<size_t>(value), 2);
    m_tabPosition = value;
    if (QTabBar* bar = TabBar())
        bar->setShape(value == TTabPosition::tpTop ? QTabBar::RoundedNorth : QTabBar::RoundedSouth);
    PlacePages();
}

int32_t TPageControl::TabAreaHeight() const {
    // A fixed TabHeight of 18 gives 22; otherwise the bar's hint is used, or 20 when there is no
    // bar or no tab.
    if (m_tabHeight > 0) return m_tabHeight + 4;
    const QTabBar* bar = TabBar();
    return bar && bar->count() > 0 ? bar->sizeHint().height() : 20;
}

QRect TPageControl::DisplayRect() const {
    const int32_t tabs = TabAreaHeight();
    // With the default 289x193 and 22-pixel tabs on top the pages get (4, 22, 281, 163); tabs at
    // the bottom put them at y 4.
    const int32_t top = m_tabPosition == TTabPosition::tpTop ? tabs : 4;
    return QRect(4, top, std::max(GetWidth() - 8, 0), std::max(GetHeight() - tabs - 8, 0));
}

void TPageControl::PlacePages() {
    if (QTabBar* bar = TabBar()) {
        const int32_t tabs = TabAreaHeight();
        // The bar spans the full width at the top or the bottom; every page gets the same display
        // rectangle.
        bar->setGeometry(0, m_tabPosition == TTabPosition::tpTop ? 0 : GetHeight() - tabs, GetWidth(), tabs);
    }
    const QRect r = DisplayRect();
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
    PlacePages();
}

void TPageControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    (void)root;
    // The loop runs over a copy, so proc may change m_pages.
    for (TTabSheet* page : std::vector<TTabSheet*>(m_pages)) proc(page);
}

void TPageControl::SetChildOrder(TComponent* child, int order) {
    // A child that is not one of the pages is ignored. The order is clamped after the erase: with
    // three pages, order 10 puts the page last, at index 2.
    auto* page = child ? child->As<TTabSheet>() : nullptr;
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    m_pages.erase(it);
    m_pages.insert(m_pages.begin() + std::clamp<ptrdiff_t>(order, 0, static_cast<ptrdiff_t>(m_pages.size())), page);
    UpdateTabs();
}

} // namespace kelvory::winlib
