// Notebooks.h — notebooks: a stack of pages of which one shows.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvory::winlib {

// One page of a notebook.
class TPage : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TPage(TComponent* owner);
    bool AcceptsControls() const override { return true; }
    // A page read under a notebook becomes one of its pages.
    void SetParentComponent(TComponent* parent) override;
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

    // The form file writes the pages as the notebook's children, each with its controls; the
    // pages read replace the ones the notebook had, and PageIndex applies once they are there.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    TComponent* GetChildOwner() override { return this; }
    void Loaded() override;

private:
    friend class TPage;
    class TPageNames;
    void ShowActive();
    void AddReadPage(TPage* page);

    std::unique_ptr<TPageNames> m_names;
    std::vector<TPage*> m_pages; // owned: freed as children of the notebook
    int32_t m_pageIndex = 0;
    bool m_readingPages = false; // the pages read so far replaced the old ones
    std::optional<int32_t> m_readPageIndex; // read from a form file, applied by Loaded
};

} // namespace kelvory::winlib
