// PageControls.h — the page control and its tab sheets.
#pragma once

#include "winlib/Controls.h"

#include <algorithm>
#include <functional>
#include <vector>

class QTabBar;

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TTabPosition, tpTop, tpBottom)

class TPageControl;

// One page of a page control. Its parent is the page control; the page control places it under
// the tabs and shows only the active page.
class TTabSheet : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    TPageControl* GetPageControl() const { return m_pageControl; }
    void SetPageControl(TPageControl* value);
    int32_t GetPageIndex() const;
    bool GetTabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool value);
    void SetParent(TWinControl* parent) override;
    bool AcceptsControls() const override { return true; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* m_pageControl = nullptr; // observes: the parent
    bool m_tabVisible = true;
};

class TPageControl : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    TTabSheet* GetPage(int32_t index) const;
    TTabSheet* GetActivePage() const { return m_activePage; }
    // Shows [page]; a page of another control is refused with EInvalidOperation.
    void SetActivePage(TTabSheet* page);
    int32_t GetActivePageIndex() const;
    void SetActivePageIndex(int32_t index);
    bool GetMultiLine() const { return m_multiLine; }
    void SetMultiLine(bool value) { m_multiLine = value; }
    bool GetHotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value) { m_hotTrack = value; }
    int16_t GetTabHeight() const { return m_tabHeight; }
    void SetTabHeight(int16_t value);
    int16_t GetTabWidth() const { return m_tabWidth; }
    void SetTabWidth(int16_t value) { m_tabWidth = std::max<int16_t>(value, 0); }
    TTabPosition GetTabPosition() const { return m_tabPosition; }
    void SetTabPosition(TTabPosition value);
    // The area under the tabs where pages sit, in client coordinates.
    QRect DisplayRect() const;
    // Pages are children whatever their owner, so a file holds every page.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;
    QTabBar* TabBar() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void BoundsChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTabs();
    void PlacePages();
    int32_t TabAreaHeight() const;

    std::vector<TTabSheet*> m_pages; // observes: children, freed with the control
    TTabSheet* m_activePage = nullptr; // observes
    bool m_multiLine = false;
    bool m_hotTrack = false;
    int16_t m_tabHeight = 0;
    int16_t m_tabWidth = 0;
    TTabPosition m_tabPosition = TTabPosition::tpTop;
    bool m_updatingTabs = false;
};

} // namespace kelvory::winlib
