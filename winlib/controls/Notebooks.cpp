// Notebooks.cpp — TPage and TNotebook.
#include "winlib/controls/Notebooks.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"
#include "winlib/controls/Panels.h"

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
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace kelvory::winlib {

using namespace detail;

// ==== TPage, TNotebook ===========================================================================

WINLIB_DEFINE_CLASS(TPage, TCustomControl, [](TClassMembers& m) { PublishCaption(m); })

TPage::TPage(TComponent* owner) : TCustomControl(owner) { SetVisible(false); }

// While the notebook is being read, a page given it as parent goes through AddReadPage, which both
// parents it and appends it to m_pages; at any other time the page is only parented, without
// joining the notebook's page list.
void TPage::SetParentComponent(TComponent* parent) {
    auto* notebook = parent ? parent->As<TNotebook>() : nullptr;
    if (notebook && notebook->HasState(csReading))
        notebook->AddReadPage(this);
    else
        TCustomControl::SetParentComponent(parent);
}

// The notebook's page names are its pages' captions.
class TNotebook::TPageNames final : public TStrings {
public:
    // Holds no strings of its own: the count and each string come from the notebook's m_pages and
    // their captions, so editing the list edits the pages.
    explicit TPageNames(TNotebook& notebook) : m_notebook(notebook) {}

    int32_t GetCount() const override { return m_notebook.GetPageCount(); }
    std::string Get(int32_t index) const override { return Page(index)->GetCaption(); }
    void Put(int32_t index, const std::string& s) override { Page(index)->SetCaption(s); }
    // An index equal to the count appends. The new page is owned and parented by the notebook, and
    // m_pageIndex is not moved, so inserting at or before it shows whichever page now sits at that
    // index, without OnPageChanged.
    void Insert(int32_t index, const std::string& s) override {
        if (index < 0 || index > GetCount())
            throw EListError("List index out of bounds (" + std::to_string(index) + ")");
        auto* page = new TPage(&m_notebook);
        page->SetCaption(s);
        page->SetParent(&m_notebook);
        page->SetAlign(TAlign::alClient);
        m_notebook.m_pages.insert(m_notebook.m_pages.begin() + index, page);
        m_notebook.ShowActive();
    }
    // Page checks the index before anything is erased. The clamp keeps m_pageIndex on a page: with
    // three pages and index 2 showing, deleting page 2 leaves two pages and index 1; deleting the
    // last page leaves index 0.
    void Delete(int32_t index) override {
        TPage* page = Page(index);
        m_notebook.m_pages.erase(m_notebook.m_pages.begin() + index);
        delete page;
        if (m_notebook.m_pageIndex >= GetCount()) m_notebook.m_pageIndex = std::max(GetCount() - 1, 0);
        m_notebook.ShowActive();
    }
    // Deleting from the end keeps every remaining index valid while the loop runs.
    void Clear() override {
        while (GetCount() > 0) Delete(GetCount() - 1);
    }

private:
    TPage* Page(int32_t index) const {
        if (index < 0 || index >= GetCount())
            throw EListError("List index out of bounds (" + std::to_string(index) + ")");
        return m_notebook.m_pages[static_cast<size_t>(index)];
    }
    TNotebook& m_notebook;
};

WINLIB_DEFINE_CLASS(TNotebook, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("ActivePage", &TNotebook::GetActivePage, &TNotebook::SetActivePage).Stored(false));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishFont(m);
    PublishEnabled(m);
    m.Add(Prop("PageIndex", &TNotebook::GetPageIndex, &TNotebook::SetPageIndex).Default(0));
    m.Add(Prop("Pages", &TNotebook::GetPages, &TNotebook::SetPages).Stored(false));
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
    m.Add(Prop("OnPageChanged", &TNotebook::OnPageChanged));
})

TNotebook::TNotebook(TComponent* owner) : TCustomControl(owner), m_names(std::make_unique<TPageNames>(*this)) {
    // Starts with one page named "Default"; the first page read from a form file clears it through
    // AddReadPage.
    SetBounds(0, 0, 150, 150);
    m_names->Add("Default");
}

// Clearing the vector deletes nothing.
TNotebook::~TNotebook() {
    // The pages go with the control (as children); the list only forgets them.
    m_pages.clear();
}

TStrings* TNotebook::GetPages() const { return m_names.get(); }

void TNotebook::SetPages(TStrings* value) {
    // A null list and the list itself are ignored.
    if (value && value != m_names.get()) m_names->Assign(value);
}

TPage* TNotebook::GetPage(int32_t index) const {
    if (index < 0 || index >= GetPageCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_pages[static_cast<size_t>(index)];
}

// Every page in m_pages goes to proc, in page order; root is unused. This is how the form file
// writes the pages as the notebook's children.
void TNotebook::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
    for (TPage* page : m_pages) proc(page);
}

void TNotebook::AddReadPage(TPage* page) {
    // Only the first page read clears the old pages; m_readingPages stays set until Loaded, so
    // later read pages are appended behind it.
    if (!m_readingPages) {
        m_readingPages = true;
        m_names->Clear();
    }
    page->SetParent(this);
    page->SetAlign(TAlign::alClient);
    m_pages.push_back(page);
    ShowActive();
}

// The read PageIndex can only be applied here: while loading, SetPageIndex stores it, but it is
// out of range until the pages exist. Exchanging it with nullopt applies it at most once.
void TNotebook::Loaded() {
    TCustomControl::Loaded();
    m_readingPages = false;
    if (m_pageIndex >= GetPageCount()) m_pageIndex = std::max(GetPageCount() - 1, 0);
    if (const std::optional<int32_t> index = std::exchange(m_readPageIndex, std::nullopt)) SetPageIndex(*index);
    ShowActive();
}

void TNotebook::SetPageIndex(int32_t value) {
    // The value is remembered while loading even when it is out of range now; out of range or
    // unchanged, nothing else happens and OnPageChanged is not raised.
    if (HasState(csLoading)) m_readPageIndex = value;
    if (value < 0 || value >= GetPageCount() || value == m_pageIndex) return;
    m_pageIndex = value;
    ShowActive();
    OnPageChanged(this);
}

std::string TNotebook::GetActivePage() const {
    // Gives an empty string when there are no pages.
    return m_pageIndex < GetPageCount() ? m_pages[static_cast<size_t>(m_pageIndex)]->GetCaption() : std::string();
}

void TNotebook::SetActivePage(const std::string& value) {
    // The first page whose caption matches wins.
    for (int32_t i = 0; i < GetPageCount(); ++i)
        if (SameText(m_pages[static_cast<size_t>(i)]->GetCaption(), value)) {
            SetPageIndex(i);
            return;
        }
}

void TNotebook::ShowActive() {
    // Exactly the page at m_pageIndex is made visible, or none when the index is past the last
    // page.
    for (int32_t i = 0; i < GetPageCount(); ++i) m_pages[static_cast<size_t>(i)]->SetVisible(i == m_pageIndex);
}

} // namespace kelvory::winlib
