// FileCtrlsTest.cpp — the file-system controls in a temporary folder.
#include "PaletteSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

namespace palette_test {
namespace {

namespace fs = std::filesystem;

// A folder with files of several cases, a dot file and two subfolders; the working folder and
// HOME are put back afterwards.
class FileCtrls : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        ASSERT_TRUE(temp.isValid());
        root = CleanPath(temp.path().toStdString());
        for (const char* name : {"b.txt", "A.TXT", "c", ".hidden", "d.pas", "x.tar.gz"})
            std::ofstream(root + "/" + name) << "x";
        fs::create_directory(root + "/sub");
        fs::create_directory(root + "/Zed");
        fs::create_directory(root + "/.dotdir");
        std::ofstream(root + "/sub/inner.kvl") << "x";
        savedDirectory = fs::current_path();
        if (const char* home = std::getenv("HOME")) savedHome = home;
        form = std::make_unique<TForm>(nullptr);
    }
    void TearDown() override {
        form.reset();
        fs::current_path(savedDirectory);
        if (savedHome)
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
    }
    template<class T>
    T* Make() {
        auto* c = new T(form.get());
        c->SetParent(form.get());
        return c;
    }
    static std::vector<std::string> ItemsOf(const TStrings& items) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < items.GetCount(); ++i) out.push_back(items.Get(i));
        return out;
    }

    QTemporaryDir temp;
    std::string root;
    fs::path savedDirectory;
    std::optional<std::string> savedHome;
    std::unique_ptr<TForm> form;
};

TEST(FileMasks, MatchByPatternsWithoutRegardToCase) {
    struct TCase {
        const char* name;
        const char* mask;
        bool matches;
    };
    const TCase cases[] = {
        {"readme", "*.*", true}, // "*.*" takes names without a dot too
        {"a.TXT", "*.txt", true},
        {"a.txt", "*.TXT", true},
        {"d.pas", "*.txt;*.pas", true},
        {"d.pas", "*.txt; *.pas ", true}, // blanks around a pattern do not count
        {"d.pas", "*.txt", false},
        {"x.tar.gz", "*.gz", true},
        {"x.tar.gz", "*.tar", false},
        {"unit1.pas", "unit?.pas", true},
        {"unit12.pas", "unit?.pas", false},
        {"abc", "a*b*c", true},
        {"ab", "a*b*c", false},
        {"anything", "", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false}, // no exponential search
    };
    for (const TCase& row : cases)
        EXPECT_EQ(MatchesMask(row.name, row.mask), row.matches) << row.name << " / " << row.mask;
}

TEST_F(FileCtrls, FileListShowsMatchingFilesSortedWithoutDotFiles) {
    auto* files = Make<TFileListBox>();
    struct TCase {
        const char* mask;
        std::vector<std::string> names;
    };
    const TCase cases[] = {
        {"*.*", {"A.TXT", "b.txt", "c", "d.pas", "x.tar.gz"}},
        {"*.txt", {"A.TXT", "b.txt"}},
        {"*.PAS;c", {"c", "d.pas"}},
        {"*.none", {}},
    };
    files->SetDirectory(root);
    for (const TCase& row : cases) {
        files->SetMask(row.mask);
        EXPECT_EQ(ItemsOf(*files->GetItems()), row.names) << row.mask;
    }
    files->SetMask("*.*");
    files->SetItemIndex(1);
    EXPECT_EQ(files->GetFileName(), root + "/b.txt");
    files->SetDirectory(root + "/missing"); // an unreadable folder lists nothing, raising nothing
    EXPECT_EQ(files->GetItems()->GetCount(), 0);
}

TEST_F(FileCtrls, EveryListBoxKindGetsAListWidgetSetUpAsAList) {
    // Made through their class as form files and the palette make them, set up before being placed.
    for (const TClass* cls :
         {&TListBox::StaticClass(), &TFileListBox::StaticClass(), &TDirectoryListBox::StaticClass()}) {
        SCOPED_TRACE(cls->ClassName());
        auto* box = dynamic_cast<TCustomListBox*>(cls->CreateComponent(form.get()));
        ASSERT_NE(box, nullptr);
        box->SetBorderStyle(TBorderStyle::bsNone);
        box->SetParent(form.get());
        if (auto* files = box->As<TFileListBox>()) files->SetDirectory(root);
        if (auto* folders = box->As<TDirectoryListBox>()) folders->SetDirectory(root);
        if (box->GetItems()->GetCount() < 2) box->GetItems()->SetTextStr("one\ntwo");
        QListWidget* list = box->ListWidget();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
        // A row the user selects is a click: the list's own set-up connects it.
        int clicks = 0;
        box->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
        list->setCurrentRow(1);
        EXPECT_EQ(clicks, 1);
    }
}

// A list box of [Kind] that records what each set-up of its widget is handed, and runs the
// kind's own set-up only on a list. [early] makes the widget from this constructor, while the
// object is still becoming a [Kind] below; [late] from the destructor, while it is ceasing to be.
template<class Kind>
class TProbedList : public Kind {
public:
    TProbedList(TComponent* owner, std::vector<bool>& setUps, bool early, bool late)
        : Kind(owner), m_setUps(setUps), m_late(late) {
        if (early) this->HandleNeeded();
    }
    ~TProbedList() override {
        if (m_late && !this->WidgetIfAllocated()) this->HandleNeeded();
    }

protected:
    void InitializeWidget(QWidget& widget) override {
        const bool list = qobject_cast<QListWidget*>(&widget) != nullptr;
        m_setUps.push_back(list);
        if (list) Kind::InitializeWidget(widget);
    }

private:
    std::vector<bool>& m_setUps; // one entry per set-up: whether it was handed a list
    bool m_late;
};

// The set-up of a list box casts its widget to a list: it is called once, from Widget(), on what
// the control's CreateWidget has just made, and no list box kind makes anything but a list. Each
// kind has its widget made in every way a widget comes about, including from the constructor and
// the destructor of a class derived from it, and its set-up is handed a list each time.
TEST_F(FileCtrls, ListBoxSetUpIsHandedAListHoweverItsWidgetIsMade) {
    struct Way {
        const char* name;
        bool early, late;
        std::function<void(TCustomListBox&, TForm&, TPanel&)> make;
    };
    const Way ways[] = {
        {"from the derived constructor", true, false, [](TCustomListBox&, TForm&, TPanel&) {}},
        {"from the derived destructor", false, true, [](TCustomListBox&, TForm&, TPanel&) {}},
        {"by its items, unplaced", false, false,
         [](TCustomListBox& box, TForm&, TPanel&) { box.GetItems()->Add("x"); }},
        {"placed on a form", false, false,
         [](TCustomListBox& box, TForm& f, TPanel&) {
             box.SetParent(&f);
             box.HandleNeeded();
         }},
        {"held back on a store, then needed", false, false,
         [](TCustomListBox& box, TForm&, TPanel& store) {
             box.SetParent(&store);
             box.HandleNeeded();
         }},
        {"held back on a form, made with the form's", false, false,
         [](TCustomListBox& box, TForm&, TPanel&) {
             TForm held(nullptr);
             held.SetWidgetsOnDemand(true);
             box.SetParent(&held);
             held.HandleNeeded();
             box.SetParent(nullptr);
         }},
    };
    auto* store = Make<TPanel>();
    store->SetChildWidgetsOnDemand(true);
    const auto check = [&]<class Kind>(const Way& way) {
        SCOPED_TRACE(Kind::StaticClass().ClassName());
        std::vector<bool> setUps;
        auto* box = new TProbedList<Kind>(form.get(), setUps, way.early, way.late);
        way.make(*box, *form, *store);
        if (!way.late) {
            EXPECT_NE(box->ListWidget(), nullptr);
        }
        delete box;
        EXPECT_EQ(setUps, std::vector<bool>{true});
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        check.template operator()<TListBox>(way);
        check.template operator()<TFileListBox>(way);
        check.template operator()<TDirectoryListBox>(way);
    }
    // The kinds above are every list box class a form file can name: a new one is added to them.
    RegisterCoveredClasses();
    for (const TClass* cls : TClassRegistry::Global().Classes()) {
        if (!cls->InheritsFrom(TCustomListBox::StaticClass())) continue;
        EXPECT_TRUE(cls == &TListBox::StaticClass() || cls == &TFileListBox::StaticClass() ||
                    cls == &TDirectoryListBox::StaticClass())
            << cls->ClassName();
    }
}

TEST_F(FileCtrls, DirectoryListSetsTheWorkingFolderAndItsFileList) {
    auto* files = Make<TFileListBox>();
    auto* folders = Make<TDirectoryListBox>();
    auto* label = Make<TLabel>();
    folders->SetFileList(files);
    folders->SetDirLabel(label);
    int changes = 0;
    folders->OnChange = TNotifyEvent([&](TObject*) { ++changes; });
    folders->SetDirectory(root);
    EXPECT_EQ(fs::current_path().string(), root);
    EXPECT_EQ(files->GetDirectory(), root);
    EXPECT_EQ(label->GetCaption(), root);
    EXPECT_EQ(changes, 1);
    // The chain from "/" down to the folder, then its subfolders (no dot folders).
    const int32_t count = folders->GetItems()->GetCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(folders->GetItemPath(0), "/");
    EXPECT_EQ(folders->GetItemPath(count - 3), root);
    EXPECT_EQ(folders->GetItemPath(count - 2), root + "/sub");
    EXPECT_EQ(folders->GetItemPath(count - 1), root + "/Zed");
    // Choosing a subfolder as the user does.
    folders->OpenItem(count - 2);
    EXPECT_EQ(folders->GetDirectory(), root + "/sub");
    EXPECT_EQ(fs::current_path().string(), root + "/sub");
    EXPECT_EQ(ItemsOf(*files->GetItems()), std::vector<std::string>{"inner.kvl"});
    // Choosing "/" at the top of the chain.
    folders->OpenItem(0);
    EXPECT_EQ(folders->GetDirectory(), "/");
    // A freed file list is let go.
    delete files;
    EXPECT_EQ(folders->GetFileList(), nullptr);
    folders->SetDirectory(root);
}

// On a store that makes its controls' widgets only when first needed, what was set before stays
// in the controls and their widgets take it: the lists show the folder and mask they were given,
// an editable combo box keeps its text and a pick-only one shows nothing, as with a widget, and a
// drive box has its mount points, the root picked, once its list is read.
TEST_F(FileCtrls, ControlsWhoseWidgetsAreHeldBackTakeWhatWasSetBefore) {
    auto* store = Make<TPanel>();
    store->SetChildWidgetsOnDemand(true);
    const auto place = [&](auto* control) {
        control->SetParent(store);
        return control;
    };
    auto* files = place(new TFileListBox(form.get()));
    auto* folders = place(new TDirectoryListBox(form.get()));
    auto* editable = place(new TComboBox(form.get()));
    auto* pickOnly = place(new TComboBox(form.get()));
    auto* drives = place(new TDriveComboBox(form.get()));
    files->SetDirectory(root);
    files->SetMask("*.txt");
    folders->SetDirectory(root + "/sub");
    folders->SetDirectory(root);
    editable->SetText("typed");
    pickOnly->SetStyle(TComboBoxStyle::csDropDownList);
    pickOnly->SetText("typed");
    for (TWinControl* c : std::initializer_list<TWinControl*>{files, folders, editable, pickOnly, drives})
        EXPECT_EQ(c->WidgetIfAllocated(), nullptr) << c->ClassType().ClassName();
    EXPECT_EQ(editable->GetText(), "typed");
    EXPECT_EQ(pickOnly->GetText(), "");

    EXPECT_EQ(ItemsOf(*files->GetItems()), (std::vector<std::string>{"A.TXT", "b.txt"}));
    const int32_t count = folders->GetItems()->GetCount();
    ASSERT_GE(count, 3);
    EXPECT_EQ(folders->GetItemPath(count - 3), root);
    EXPECT_EQ(folders->GetItemPath(count - 1), root + "/Zed");
    editable->HandleNeeded();
    pickOnly->HandleNeeded();
    EXPECT_EQ(editable->GetText(), "typed");
    EXPECT_EQ(pickOnly->GetText(), "");
    // The drive box's list, made when read, starts with "/" picked.
    EXPECT_EQ(drives->GetItems()->Get(0), "/");
    EXPECT_EQ(drives->GetItemIndex(), 0);
    EXPECT_EQ(drives->GetText(), "/");
}

TEST_F(FileCtrls, DriveComboListsRootFirstAndLeadsItsDirectoryList) {
    auto* drives = Make<TDriveComboBox>();
    auto* folders = Make<TDirectoryListBox>();
    drives->SetDirList(folders);
    const std::vector<std::string> items = ItemsOf(*drives->GetItems());
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front(), "/");
    for (const std::string& item : items) {
        EXPECT_EQ(item.front(), '/');
        EXPECT_NE(item, "/proc");
        EXPECT_NE(item, "/sys");
    }
    EXPECT_EQ(std::count(items.begin(), items.end(), "/"), 1);
    drives->SetDrive(root);
    EXPECT_EQ(folders->GetDirectory(), root);
}

TEST_F(FileCtrls, OutlineOpensTheChainToItsDirectory) {
    auto* outline = Make<TDirectoryOutline>();
    form->Show();
    outline->SetDirectory(root + "/sub");
    QTreeWidget* view = outline->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TDirectoryOutline::ItemPath(view->topLevelItem(0)), "/");
    QTreeWidgetItem* current = view->currentItem();
    EXPECT_EQ(TDirectoryOutline::ItemPath(current), root + "/sub");
    EXPECT_EQ(TDirectoryOutline::ItemPath(current->parent()), root);
    // The folder's parent lists both subfolders, sorted, without the dot folder.
    QTreeWidgetItem* parent = current->parent();
    ASSERT_EQ(parent->childCount(), 2);
    EXPECT_EQ(parent->child(1)->text(0), QStringLiteral("Zed"));
}

TEST_F(FileCtrls, ShellListViewListsItsRoot) {
    auto* view = Make<TShellListView>();
    struct TCase {
        const char* what;
        uint8_t types;
        bool sorted;
        std::vector<std::string> names;
    };
    const uint8_t folders = 1u << otFolders, files = 1u << otNonFolders;
    const TCase cases[] = {
        {"folders then files",
         static_cast<uint8_t>(folders | files),
         true,
         {"sub", "Zed", "A.TXT", "b.txt", "c", "d.pas", "x.tar.gz"}},
        {"folders only", folders, true, {"sub", "Zed"}},
        {"files only", files, true, {"A.TXT", "b.txt", "c", "d.pas", "x.tar.gz"}},
        {"hidden too", static_cast<uint8_t>(folders | (1u << otHidden)), true, {".dotdir", "sub", "Zed"}},
    };
    view->SetRoot(root);
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.what);
        view->SetObjectTypes(row.types);
        view->SetSorted(row.sorted);
        EXPECT_EQ(view->Names(), row.names);
    }
    view->SetObjectTypes(files);
    view->SetSorted(false); // the folder's own order: the same names
    std::vector<std::string> unsorted = view->Names();
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::string>{"A.TXT", "b.txt", "c", "d.pas", "x.tar.gz"}));
}

TEST_F(FileCtrls, DesktopRootIsTheDesktopFolderOrHome) {
    auto* view = Make<TShellListView>();
    view->SetRoot("rfDesktop");
    setenv("HOME", (root + "/sub").c_str(), 1);
    EXPECT_EQ(view->RootPath(), root + "/sub"); // no Desktop folder: home
    view->Refresh();
    EXPECT_EQ(view->Names(), std::vector<std::string>{"inner.kvl"});
    fs::create_directory(root + "/sub/Desktop");
    EXPECT_EQ(view->RootPath(), root + "/sub/Desktop");
    view->SetRoot("relative/../sub");
    fs::current_path(root);
    EXPECT_EQ(view->RootPath(), root + "/sub");
}

} // namespace
} // namespace palette_test
