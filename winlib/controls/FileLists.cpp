// FileLists.cpp — file-system controls over QListWidget, QComboBox and QTreeWidget.
// Folders are read with std::filesystem on byte paths and never through exceptions.
#include "winlib/controls/FileLists.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Picture.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace kelvory::winlib {

using namespace detail;
namespace fs = std::filesystem;

namespace {

// Lowercases ASCII letters only; every other byte is returned unchanged.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Orders names by ASCII letters without regard to case, and breaks ties by plain byte order, so
// the order stays strict. "Apple" sorts before "apple" because 'A' (65) is below 'a' (97), and "A"
// sorts before "b".
bool LessNoCase(const std::string& a, const std::string& b) {
    const auto byLower = [](char x, char y) { return LowerAscii(x) < LowerAscii(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLower)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLower)) return false;
    return a < b; // names differing only in case keep one fixed order
}

// Strips only blanks, not tabs.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives "/".
    return home && *home ? CleanPath(home) : std::string("/");
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // The error_code form reports false for missing or unreadable paths instead of throwing.
    return fs::is_directory(fs::path(path), ec);
}

// Mount-table fields escape blanks and backslashes as octal (\040).
std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash counts only when three octal digits follow it; otherwise it is copied
        // unchanged. For example, "\040" gives (0<<6)|(4<<3)|0 = 32.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + static_cast<ptrdiff_t>(i) + 1, field.begin() + static_cast<ptrdiff_t>(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// File systems that hold no user files.
constexpr std::string_view PseudoFileSystems[] = {
    "proc",      "sysfs",      "cgroup",          "cgroup2",     "tmpfs",      "devtmpfs", "devpts",
    "mqueue",    "securityfs", "debugfs",         "tracefs",     "pstore",     "bpf",      "configfs",
    "fusectl",   "hugetlbfs",  "autofs",          "binfmt_misc", "rpc_pipefs", "nsfs",     "efivarfs",
    "selinuxfs", "ramfs",      "fuse.gvfsd-fuse", "fuse.portal"};

// The style's folder and file icons, read once per style: the style reads them from image files
// on every request, and a directory list asks for one per row. The pictures go with the
// application (its styles may go with it).
QIcon StandardIcon(QStyle::StandardPixmap which) {
    using TIcons = std::map<std::pair<const QStyle*, QStyle::StandardPixmap>, QIcon>;
    // The map is created once on the heap and emptied by the post routine while the application
    // still exists, not at static destruction. Keys include the style pointer, so icons from an
    // earlier style are not reused for another style.
    static TIcons* const icons = new TIcons;
    // Registers the post routine whenever the map is empty, which includes the very first call.
    if (icons->empty()) qAddPostRoutine([] { icons->clear(); });
    const QStyle* style = QApplication::style();
    auto found = icons->find({style, which});
    if (found == icons->end()) found = icons->emplace(std::make_pair(style, which), style->standardIcon(which)).first;
    return found->second;
}

} // namespace

// Iterative, so no pattern can take exponential time.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    // Walks the name once and, on a mismatch, returns to just after the last '*', which then takes
    // one more character. '?' matches any single character, and letters compare without ASCII
    // case. "a.txt" against "*.txt" fails first at 'a', retries from n = 1, and matches.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Patterns are split at ';' and trimmed of blanks, and empty patterns are skipped. "*.*" matches
// every name, including names without a dot. With "*.pas; *.dfm", "unit.DFM" matches through the
// second pattern; an empty mask matches nothing.
bool MatchesMask(std::string_view name, std::string_view mask) {
    while (true) {
        const size_t semicolon = mask.find(';');
        const std::string_view pattern = Trim(mask.substr(0, semicolon));
        if (pattern == "*.*" || (!pattern.empty() && MatchesPattern(name, pattern))) return true;
        if (semicolon == std::string_view::npos) return false;
        mask.remove_prefix(semicolon + 1);
    }
}

std::vector<std::string> ListDirectory(const std::string& directory, bool files) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened, or an error partway through, ends the listing quietly with
    // whatever was read so far.
    fs::directory_iterator it(fs::path(directory), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Names starting with a dot are left out.
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        const bool folder = it->is_directory(typeError);
        // With files set, only regular files are kept, and only folders otherwise. Entries whose
        // type can't be read count as neither.
        const bool regular = !folder && it->is_regular_file(typeError);
        if (files ? regular : folder) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::vector<std::string> MountPoints() {
    // "/" always comes first, whether or not the mount table can be read.
    std::vector<std::string> points{"/"};
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> point >> type)) continue;
        if (std::find(std::begin(PseudoFileSystems), std::end(PseudoFileSystems), type) != std::end(PseudoFileSystems))
            continue;
        point = UnescapeMountField(point);
        if (point.empty() || point.front() != '/') continue;
        // A point mounted more than once appears once, in the order it was first seen.
        if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
    }
    return points;
}

std::string CleanPath(const std::string& path) {
    std::error_code ec;
    // An empty path means the current folder; relative paths are resolved against it.
    fs::path p(path.empty() ? std::string(".") : path);
    if (p.is_relative()) p = fs::current_path(ec) / p;
    // lexically_normal resolves "." and ".." but keeps a trailing separator, which the loop then
    // strips: "/usr/./lib/" becomes "/usr/lib".
    std::string clean = p.lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean.empty() ? std::string("/") : clean;
}

std::string ParentDirectory(const std::string& path) {
    // Expects a cleaned path: "/usr/lib" gives "/usr", "/usr" gives "/", and a path with no slash
    // also gives "/".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// ==== TFileListBox ===============================================================================

namespace {

// The file controls share these rows: Head comes before each class's own rows, then Tail, then
// Events, so each class adds its own rows between the groups.
void PublishFileListHead(TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight).Default(0));
    m.Add(Prop("ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight));
}

void PublishFileListTail(TClassMembers& m) {
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
}

void PublishFileListEvents(TClassMembers& m) {
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

} // namespace

WINLIB_DEFINE_CLASS(TFileListBox, TCustomListBox, [](TClassMembers& m) {
    PublishFileListHead(m);
    // Mask is written to a stream only when IsMaskStored says so.
    m.Add(Prop("Mask", &TFileListBox::GetMask, &TFileListBox::SetMask).Stored(&TFileListBox::IsMaskStored));
    m.Add(Prop("MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect).Default(0));
    PublishFileListTail(m);
    m.Add(Prop("ShowGlyphs", &TFileListBox::GetShowGlyphs, &TFileListBox::SetShowGlyphs).Default(0));
    m.Add(Prop("OnChange", &TFileListBox::OnChange));
    PublishFileListEvents(m);
})

// The items live in the list's widget: the folder is listed when the widget is made, and again
// whenever the folder or the mask changes after that.
TFileListBox::TFileListBox(TComponent* owner) : TCustomListBox(owner), m_directory(CleanPath(".")) {
    SetBounds(0, 0, 145, 97);
}

// The base class prepares the list first, and Update then fills it from the folder.
void TFileListBox::InitializeWidget(QWidget& widget) {
    TCustomListBox::InitializeWidget(widget);
    Update();
}

void TFileListBox::SetDirectory(const std::string& value) {
    // Re-lists only when the widget exists. OnChange fires on every call, even when the folder is
    // the same.
    m_directory = CleanPath(value);
    if (ListWidget()) Update();
    OnChange(this);
}

// Unlike SetDirectory, changing the mask fires no OnChange.
void TFileListBox::SetMask(const std::string& value) {
    m_mask = value;
    if (ListWidget()) Update();
}

// Rebuilds the whole list inside BeginUpdate and EndUpdate. A folder that can't be read, or a mask
// that matches nothing, leaves the list empty.
void TFileListBox::Update() {
    TStrings* items = GetItems();
    items->BeginUpdate();
    items->Clear();
    for (const std::string& name : ListDirectory(m_directory, true))
        if (MatchesMask(name, m_mask)) items->Add(name);
    items->EndUpdate();
}

// Empty when no row is selected. At the root no second slash is added: folder "/" and name "a"
// give "/a".
std::string TFileListBox::GetFileName() const {
    const int32_t index = GetItemIndex();
    if (index < 0) return {};
    const std::string name = GetItems()->Get(index);
    return m_directory == "/" ? "/" + name : m_directory + "/" + name;
}

// ==== TDirectoryListBox ==========================================================================

WINLIB_DEFINE_CLASS(TDirectoryListBox, TCustomListBox, [](TClassMembers& m) {
    PublishFileListHead(m);
    m.Add(Prop("DirLabel", &TDirectoryListBox::GetDirLabel, &TDirectoryListBox::SetDirLabel));
    m.Add(Prop("FileList", &TDirectoryListBox::GetFileList, &TDirectoryListBox::SetFileList));
    PublishFileListTail(m);
    m.Add(Prop("OnChange", &TDirectoryListBox::OnChange));
    PublishFileListEvents(m);
})

// The folders are listed when the list's widget is made (InitializeWidget), where the items live.
TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TCustomListBox(owner), m_directory(CleanPath(".")) {
    SetBounds(0, 0, 145, 97);
}

// m_paths runs parallel to the rows, so row i opens m_paths[i]. For "/usr/share" the rows are "/",
// "  usr" and "    share", and the subfolders of share follow at six blanks.
void TDirectoryListBox::Fill() {
    m_paths.clear();
    std::vector<std::string> chain;
    for (std::string p = m_directory;; p = ParentDirectory(p)) {
        chain.push_back(p);
        if (p == "/") break;
    }
    std::reverse(chain.begin(), chain.end());
    TStrings* items = GetItems();
    items->BeginUpdate();
    items->Clear();
    size_t depth = 0;
    // Each level is indented under its parent; the folder's own name is the row's text.
    for (const std::string& p : chain) {
        const std::string name = p == "/" ? "/" : p.substr(p.find_last_of('/') + 1);
        items->Add(std::string(2 * depth++, ' ') + name);
        m_paths.push_back(p);
    }
    for (const std::string& name : ListDirectory(m_directory, false)) {
        items->Add(std::string(2 * depth, ' ') + name);
        m_paths.push_back(m_directory == "/" ? "/" + name : m_directory + "/" + name);
    }
    items->EndUpdate();
    if (QListWidget* list = ListWidget()) {
        // Rows on the chain get the open-folder icon and subfolders the closed one.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setIcon(StandardIcon(static_cast<size_t>(i) < chain.size() ? QStyle::SP_DirOpenIcon
                                                                                      : QStyle::SP_DirClosedIcon));
        // Selects the row of Directory itself, the last entry of the chain.
        list->setCurrentRow(static_cast<int>(chain.size()) - 1);
    }
}

void TDirectoryListBox::InitializeWidget(QWidget& widget) {
    TCustomListBox::InitializeWidget(widget);
    auto& list = static_cast<QListWidget&>(widget);
    // Activating a row opens the folder it stands for through OpenItem.
    QObject::connect(&list, &QListWidget::itemActivated, &list, [this](QListWidgetItem* item) {
        CallSafely([this, item] {
            if (QListWidget* l = ListWidget()) OpenItem(l->row(item));
        });
    });
    Fill();
}

std::string TDirectoryListBox::GetItemPath(int32_t index) const {
    // An index outside the rows gives an empty path, which OpenItem ignores.
    return index >= 0 && static_cast<size_t>(index) < m_paths.size() ? m_paths[static_cast<size_t>(index)]
                                                                     : std::string();
}

void TDirectoryListBox::OpenItem(int32_t index) {
    const std::string path = GetItemPath(index);
    if (!path.empty()) SetDirectory(path);
}

void TDirectoryListBox::SetDirectory(const std::string& value) {
    m_directory = CleanPath(value);
    // When the path is an existing folder, the process's current folder changes too; a failure is
    // ignored. A missing folder is still stored and listed as a chain with no subfolders.
    if (IsFolder(m_directory)) {
        std::error_code ec;
        fs::current_path(fs::path(m_directory), ec);
    }
    if (ListWidget()) Fill();
    // The linked file list and label follow every change, before OnChange fires.
    if (m_fileList) m_fileList->SetDirectory(m_directory);
    if (m_dirLabel) m_dirLabel->SetCaption(m_directory);
    OnChange(this);
}

void TDirectoryListBox::SetFileList(TFileListBox* value) {
    // The free notification is registered so that Notification can clear the pointer if the linked
    // list is destroyed first.
    if (m_fileList) m_fileList->RemoveFreeNotification(this);
    m_fileList = value;
    if (value) {
        value->FreeNotification(this);
        // While loading, the folder is not pushed to the linked file list.
        if (!HasState(csLoading)) value->SetDirectory(m_directory);
    }
}

void TDirectoryListBox::SetDirLabel(TLabel* value) {
    if (m_dirLabel) m_dirLabel->RemoveFreeNotification(this);
    m_dirLabel = value;
    if (value) {
        value->FreeNotification(this);
        if (!HasState(csLoading)) value->SetCaption(m_directory);
    }
}

void TDirectoryListBox::Notification(TComponent* component, TOperation operation) {
    TCustomListBox::Notification(component, operation);
    // Only removals matter; either link is cleared when its component goes away.
    if (operation != TOperation::opRemove) return;
    if (component == m_fileList) m_fileList = nullptr;
    if (component == m_dirLabel) m_dirLabel = nullptr;
}

// ==== TDriveComboBox =============================================================================

WINLIB_DEFINE_CLASS(TDriveComboBox, TCustomComboBox, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    PublishCtl3D(m);
    m.Add(Prop("DirList", &TDriveComboBox::GetDirList, &TDriveComboBox::SetDirList));
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishFileListTail(m);
    m.Add(Prop("OnChange", &TCustomComboBox::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    m.Add(Prop("OnDropDown", &TCustomComboBox::OnDropDown));
    PublishEnterExit(m);
    PublishKeys(m);
})

TDriveComboBox::TDriveComboBox(TComponent* owner) : TCustomComboBox(owner) {
    SetBounds(0, 0, 145, 19);
    // The drop-down list style lets the user only pick a listed mount point, not type one.
    SetStyle(TComboBoxStyle::csDropDownList);
}

void TDriveComboBox::InitializeWidget(QWidget& widget) {
    // The list holds the mount points from the moment it exists; anything that reads the items
    // makes it. A drive box kept only to be cloned never reads the mount table.
    for (const std::string& point : MountPoints()) GetItems()->Add(point);
    // Index 0 is "/", which MountPoints always puts first.
    SetItemIndex(0);
    TCustomComboBox::InitializeWidget(widget);
    auto& combo = static_cast<QComboBox&>(widget);
    // Picking an entry passes its mount point to SetDrive, and through it to the linked directory
    // list.
    QObject::connect(&combo, &QComboBox::activated, &combo, [this](int index) {
        CallSafely([this, index] {
            if (index >= 0 && index < GetItems()->GetCount()) SetDrive(GetItems()->Get(index));
        });
    });
}

// The path is cleaned before it is looked up. A path not in the list leaves the selection
// unchanged, but it is still passed to the linked directory list.
void TDriveComboBox::SetDrive(const std::string& value) {
    m_drive = CleanPath(value);
    const int32_t index = GetItems()->IndexOf(m_drive);
    if (index >= 0) SetItemIndex(index);
    if (m_dirList) m_dirList->SetDirectory(m_drive);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* value) {
    if (m_dirList) m_dirList->RemoveFreeNotification(this);
    m_dirList = value;
    // Unlike TDirectoryListBox::SetFileList, linking a list here does not push the current drive
    // to it.
    if (value) value->FreeNotification(this);
}

void TDriveComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_dirList) m_dirList = nullptr;
}

// ==== TDirectoryOutline ==========================================================================

const TTypeInfo& OutlineOptionsType() {
    // Built on the first call and reused after that.
    static const TTypeInfo t = TTypeInfo::Set("TOutlineOptions", TypeInfoOf<TOutlineOption>());
    return t;
}

namespace {
// PathRole holds each item's path as raw bytes in a QByteArray, so byte paths come back unchanged.
// LoadedRole marks folders whose children have already been read.
constexpr int PathRole = Qt::UserRole;
constexpr int LoadedRole = Qt::UserRole + 1;
} // namespace

WINLIB_DEFINE_CLASS(TDirectoryOutline, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BorderStyle", &TDirectoryOutline::GetBorderStyle, &TDirectoryOutline::SetBorderStyle).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ItemHeight", &TDirectoryOutline::GetItemHeight, &TDirectoryOutline::SetItemHeight));
    m.Add(Prop("Options", &TDirectoryOutline::GetOptions, &TDirectoryOutline::SetOptions, OutlineOptionsType())
              .Default(DefaultOutlineOptions));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    m.Add(Prop("PictureLeaf", &TDirectoryOutline::GetPictureLeaf, &TDirectoryOutline::SetPictureLeaf));
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("OnChange", &TDirectoryOutline::OnChange));
    PublishFileListEvents(m);
})

TDirectoryOutline::TDirectoryOutline(TComponent* owner)
    : TWinControl(owner), m_directory(CleanPath(".")), m_pictureLeaf(std::make_unique<TBitmap>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TDirectoryOutline::~TDirectoryOutline() = default;

QTreeWidget* TDirectoryOutline::View() const { return qobject_cast<QTreeWidget*>(WidgetIfAllocated()); }

QWidget* TDirectoryOutline::CreateWidget(QWidget* parent) { return new TWinWidget<QTreeWidget>(this, parent); }

void TDirectoryOutline::InitializeWidget(QWidget& widget) {
    auto& view = static_cast<QTreeWidget&>(widget);
    // Each item has one column, so the header is hidden.
    view.setHeaderHidden(true);
    view.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    // Folders are read lazily, the first time they are expanded.
    QObject::connect(&view, &QTreeWidget::itemExpanded, &view,
                     [this](QTreeWidgetItem* item) { CallSafely([this, item] { LoadChildren(item); }); });
    QObject::connect(&view, &QTreeWidget::itemActivated, &view, [this](QTreeWidgetItem* item) {
        CallSafely([this, item] {
            // Activating an item stores its path directly, without CleanPath or a refill, and
            // fires OnChange.
            m_directory = ItemPath(item);
            OnChange(this);
        });
    });
    TWinControl::InitializeWidget(widget);
    Fill();
}

std::string TDirectoryOutline::ItemPath(const QTreeWidgetItem* item) {
    // A null item gives an empty path.
    return item ? item->data(0, PathRole).toByteArray().toStdString() : std::string();
}

void TDirectoryOutline::LoadChildren(QTreeWidgetItem* item) {
    // Each folder is read only once; collapsing and expanding it again does not re-list it.
    if (item->data(0, LoadedRole).toBool()) return;
    item->setData(0, LoadedRole, true);
    // takeChildren hands the items over to the caller, so they are deleted here.
    for (QTreeWidgetItem* placeholder : item->takeChildren()) delete placeholder;
    const std::string path = ItemPath(item);
    const std::vector<std::string> names = ListDirectory(path, false);
    const QIcon closed = StandardIcon(QStyle::SP_DirClosedIcon);
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem(item);
        // For "/usr" holding "bin" and "lib", the children get the paths "/usr/bin" and
        // "/usr/lib", each with one placeholder child.
        const std::string childPath = path == "/" ? "/" + name : path + "/" + name;
        child->setText(0, ToQString(name));
        child->setData(0, PathRole, QByteArray::fromStdString(childPath));
        child->setIcon(0, closed);
        // A placeholder child gives the folder its expand button until it is opened.
        new QTreeWidgetItem(child);
    }
    // A folder with no subfolders gets the leaf picture, if one is set.
    if (names.empty() && !m_pictureLeaf->Empty()) item->setIcon(0, QIcon(QPixmap::fromImage(m_pictureLeaf->ToImage())));
}

// Rebuilds the whole tree from "/" and does nothing while no view exists.
void TDirectoryOutline::Fill() {
    QTreeWidget* view = View();
    if (!view) return;
    view->clear();
    auto* root = new QTreeWidgetItem(view);
    root->setText(0, QStringLiteral("/"));
    root->setData(0, PathRole, QByteArray("/"));
    root->setIcon(0, StandardIcon(QStyle::SP_DirOpenIcon));
    QTreeWidgetItem* current = root;
    LoadChildren(root);
    root->setExpanded(true);
    // Open the chain down to Directory.
    std::string reached = "/";
    while (reached != m_directory) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < current->childCount() && !next; ++i) {
            const std::string childPath = ItemPath(current->child(i));
            // Matching childPath + "/" keeps "/us" from matching "/usr/lib". For "/usr/lib", the
            // root's child "/usr" matches by prefix, and its child "/usr/lib" matches exactly.
            if (m_directory == childPath || m_directory.starts_with(childPath + "/")) next = current->child(i);
        }
        // A missing folder, or a dot folder that ListDirectory leaves out, stops the walk. The
        // deepest folder reached becomes the current item.
        if (!next) break;
        LoadChildren(next);
        next->setExpanded(true);
        current = next;
        reached = ItemPath(next);
    }
    view->setCurrentItem(current);
}

void TDirectoryOutline::SetDirectory(const std::string& value) {
    // Without a view Fill returns at once, and the stored folder is shown when InitializeWidget
    // calls Fill.
    m_directory = CleanPath(value);
    Fill();
    OnChange(this);
}

void TDirectoryOutline::SetItemHeight(int32_t value) { m_itemHeight = value; }

void TDirectoryOutline::SetPictureLeaf(TBitmap* value) {
    // The picture is copied, then the tree is rebuilt so that leaf folders show it.
    m_pictureLeaf->Assign(value);
    Fill();
}

void TDirectoryOutline::SetBorderStyle(TBorderStyle value) {
    // The value is checked against a count of 2 before it is stored.
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    if (QTreeWidget* v = View())
        v->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// ==== TShellListView =============================================================================

const TTypeInfo& ShellObjectTypesType() {
    // Built on the first call and reused after that.
    static const TTypeInfo t = TTypeInfo::Set("TShellObjectTypes", TypeInfoOf<TShellObjectType>());
    return t;
}

WINLIB_DEFINE_CLASS(TShellListView, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BorderStyle", &TShellListView::GetBorderStyle, &TShellListView::SetBorderStyle).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("HideSelection", &TShellListView::GetHideSelection, &TShellListView::SetHideSelection));
    m.Add(Prop("MultiSelect", &TShellListView::GetMultiSelect, &TShellListView::SetMultiSelect).Default(0));
    m.Add(
        Prop("ObjectTypes", &TShellListView::GetObjectTypes, &TShellListView::SetObjectTypes, ShellObjectTypesType()));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("ReadOnly", &TShellListView::GetReadOnly, &TShellListView::SetReadOnly));
    m.Add(Prop("Root", &TShellListView::GetRoot, &TShellListView::SetRoot));
    PublishShowHint(m);
    m.Add(Prop("Sorted", &TShellListView::GetSorted, &TShellListView::SetSorted));
    PublishTabs(m, true);
    m.Add(Prop("ViewStyle", &TShellListView::GetViewStyle, &TShellListView::SetViewStyle).Default(0));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TShellListView::OnChange));
    PublishFileListEvents(m);
})

TShellListView::TShellListView(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    SetColor(clWindow);
}

QListWidget* TShellListView::View() const { return qobject_cast<QListWidget*>(WidgetIfAllocated()); }

QWidget* TShellListView::CreateWidget(QWidget* parent) { return new TWinWidget<QListWidget>(this, parent); }

void TShellListView::InitializeWidget(QWidget& widget) {
    auto& view = static_cast<QListWidget&>(widget);
    // Moving the current row fires OnChange.
    QObject::connect(&view, &QListWidget::currentRowChanged, &view,
                     [this](int) { CallSafely([this] { OnChange(this); }); });
    TWinControl::InitializeWidget(widget);
    Fill();
}

std::string TShellListView::RootPath() const {
    // An empty Root or "rfDesktop" means the Desktop folder in the home folder, or the home folder
    // itself if there is no Desktop folder. Any other value is cleaned as a path.
    if (m_root.empty() || m_root == "rfDesktop") {
        const std::string home = HomeFolder();
        const std::string desktop = home == "/" ? "/Desktop" : home + "/Desktop";
        return IsFolder(desktop) ? desktop : home;
    }
    return CleanPath(m_root);
}

void TShellListView::Refresh() { Fill(); }

// The setters skip Fill while loading, so the view is filled here once every property has been
// read.
void TShellListView::Loaded() {
    TWinControl::Loaded();
    Fill();
}

// m_names and m_isFolder are rebuilt even without a view, so they always match the last reading of
// the folder. Without a view nothing more happens.
void TShellListView::Fill() {
    m_names.clear();
    m_isFolder.clear();
    const std::string root = RootPath();
    std::vector<std::pair<std::string, bool>> entries;
    std::error_code ec;
    fs::directory_iterator it(fs::path(root), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Dot names are kept only when otHidden is set in ObjectTypes.
        if (name.empty() || (name.front() == '.' && !(m_objectTypes & (1u << otHidden)))) continue;
        std::error_code typeError;
        const bool folder = it->is_directory(typeError);
        // otFolders admits folders and otNonFolders everything else. An entry whose type can't be
        // read counts as a non-folder.
        if (folder ? !(m_objectTypes & (1u << otFolders)) : !(m_objectTypes & (1u << otNonFolders))) continue;
        entries.emplace_back(std::move(name), folder);
    }
    // Sorted: folders first, each group by name without regard to case.
    if (m_sorted)
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            // A folder comes before a file; within each group, names sort by LessNoCase. Unsorted
            // entries keep the order the directory iterator gave.
            if (a.second != b.second) return a.second;
            return LessNoCase(a.first, b.first);
        });
    for (auto& [name, folder] : entries) {
        m_names.push_back(name);
        m_isFolder.push_back(folder);
    }
    QListWidget* view = View();
    if (!view) return;
    view->clear();
    const QIcon folderIcon = StandardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = StandardIcon(QStyle::SP_FileIcon);
    for (size_t i = 0; i < m_names.size(); ++i)
        new QListWidgetItem(m_isFolder[i] ? folderIcon : fileIcon, ToQString(m_names[i]), view);
    // Only vsIcon uses icon mode; every other ViewStyle shows a list.
    view->setViewMode(m_viewStyle == TViewStyle::vsIcon ? QListView::IconMode : QListView::ListMode);
    // View mode, selection mode and frame are set on every Fill, which is why their setters refill
    // the view.
    view->setSelectionMode(m_multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TShellListView::SetRoot(const std::string& value) {
    m_root = value;
    // Outside loading the folder is read again even without a view, which keeps m_names current.
    if (!HasState(csLoading)) Fill();
}
void TShellListView::SetObjectTypes(uint8_t value) {
    m_objectTypes = value;
    if (!HasState(csLoading)) Fill();
}
void TShellListView::SetSorted(bool value) {
    m_sorted = value;
    if (!HasState(csLoading)) Fill();
}
void TShellListView::SetMultiSelect(bool value) {
    m_multiSelect = value;
    // Refills only when a view exists, since the change matters only for the widget.
    if (View()) Fill();
}
void TShellListView::SetViewStyle(TViewStyle value) {
    // The value is checked against a count of 4 before it is stored.
    CheckEnumValue("ViewStyle", static_cast<size_t>(value), 4);
    m_viewStyle = value;
    if (View()) Fill();
}
void TShellListView::SetBorderStyle(TBorderStyle value) {
    // The value is checked against a count of 2; the frame is applied by the refill.
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    if (View()) Fill();
}

} // namespace kelvory::winlib
