// Notebooks.h — notebooks: a stack of pages of which one shows.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace winlib {

// One page of a notebook.
class TPage : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TPage(TComponent* owner);
    bool AcceptsControls() const override { return true; }
};

// A stack of pages of which one shows; Pages names them (adding a name adds a page).
class TNotebook : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TNotebook(TComponent* owner);
    ~TNotebook() override;

    TStrings* GetPages() const;
    void SetPages(TStrings* value);
    int32_t GetPageIndex() const { return m_pageIndex; }
    // An index outside the pages is ignored.
    void SetPageIndex(int32_t value);
    std::string GetActivePage() const;
    // Shows the page of that name (ASCII case-blind); an unknown name is ignored.
    void SetActivePage(const std::string& value);
    TPage* GetPage(int32_t index) const;
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }

    TNotifyEvent OnPageChanged;

private:
    class TPageNames;
    void ShowActive();

    std::unique_ptr<TPageNames> m_names;
    std::vector<TPage*> m_pages;   // owned: freed as children of the notebook
    int32_t m_pageIndex = 0;
};

}  // namespace winlib
