// FileLists.h — the file-system controls: directory list box, file list box, drive combo box,
// directory outline and shell list view.
// Paths are POSIX and "/" is the only root; file names are bytes, shown through the one UTF-8
// conversion. None of these controls renames, moves or deletes anything. A folder that cannot be
// read shows as empty: reading the file system never raises an error box.
//
// Masks: patterns separated by ";", each with "*" (any run) and "?" (one byte), matched without
// regard to ASCII case; "*.*" matches every name, also names without a dot.
#pragma once

#include "winlib/controls/Labels.h"
#include "winlib/controls/Lists.h"
#include "winlib/controls/Views.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;

namespace kelvory::winlib {

class TBitmap;
class TFileListBox;
class TDirectoryListBox;

// Whether [name] matches the one [pattern] of "*" and "?", ASCII case-blind.
bool MatchesPattern(std::string_view name, std::string_view pattern);
// Whether [name] matches [mask] by the rule above.
bool MatchesMask(std::string_view name, std::string_view mask);
// The subfolders (or, with [files], the regular files) of [directory]: names only, dot names
// left out, sorted without regard to ASCII case; empty when the folder cannot be read.
std::vector<std::string> ListDirectory(const std::string& directory, bool files);
// The mount points of real file systems in /proc/self/mounts, "/" first.
std::vector<std::string> MountPoints();
// The parent folder of [path] ("/" for "/" itself).
std::string ParentDirectory(const std::string& path);
// [path] made absolute (against the working folder) and cleaned of ".", ".." and double slashes.
std::string CleanPath(const std::string& path);

class TFileListBox : public TCustomListBox {
    WINLIB_OBJECT
public:
    explicit TFileListBox(TComponent* owner);

    const std::string& GetDirectory() const { return m_directory; }
    void SetDirectory(const std::string& value);
    const std::string& GetMask() const { return m_mask; }
    void SetMask(const std::string& value);
    bool IsMaskStored() const { return m_mask != "*.*"; }
    bool GetShowGlyphs() const { return m_showGlyphs; }
    void SetShowGlyphs(bool value) { m_showGlyphs = value; }
    // The full path of the selected file; empty when none is selected.
    std::string GetFileName() const;
    // Lists the directory again.
    void Update();

    TNotifyEvent OnChange;

protected:
    void InitializeWidget(QWidget& widget) override;

private:
    std::string m_directory;
    std::string m_mask = "*.*";
    bool m_showGlyphs = false;
};

// The chain of folders from "/" to Directory, then Directory's subfolders. Choosing one (double
// click or Enter) makes it the Directory.
class TDirectoryListBox : public TCustomListBox {
    WINLIB_OBJECT
public:
    explicit TDirectoryListBox(TComponent* owner);

    const std::string& GetDirectory() const { return m_directory; }
    // Sets the folder shown, makes it the program's working folder (when it exists) and points
    // a linked file list box at it; OnChange follows.
    void SetDirectory(const std::string& value);
    TFileListBox* GetFileList() const { return m_fileList; }
    void SetFileList(TFileListBox* value);
    TLabel* GetDirLabel() const { return m_dirLabel; }
    void SetDirLabel(TLabel* value);
    // The folder of row [index]; empty outside the rows.
    std::string GetItemPath(int32_t index) const;
    // Chooses row [index] as the user does.
    void OpenItem(int32_t index);

    TNotifyEvent OnChange;

protected:
    void InitializeWidget(QWidget& widget) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Fill();

    std::string m_directory;
    std::vector<std::string> m_paths; // the folder of each row
    TFileListBox* m_fileList = nullptr; // observes; cleared by Notification
    TLabel* m_dirLabel = nullptr; // observes; cleared by Notification
};

// "/" and the mount points of real file systems; the chosen one is Drive, and a linked
// directory list box follows it.
class TDriveComboBox : public TCustomComboBox {
    WINLIB_OBJECT
public:
    explicit TDriveComboBox(TComponent* owner);
    bool HasSetCaptionStyle() const override { return false; }

    const std::string& GetDrive() const { return m_drive; }
    void SetDrive(const std::string& value);
    TDirectoryListBox* GetDirList() const { return m_dirList; }
    void SetDirList(TDirectoryListBox* value);

protected:
    void InitializeWidget(QWidget& widget) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::string m_drive = "/";
    TDirectoryListBox* m_dirList = nullptr; // observes; cleared by Notification
};

// TOutlineOptions bits.
WINLIB_ENUM(TOutlineOption, ooDrawTreeRoot, ooDrawFocusRect, ooStretchBitmaps)
inline constexpr uint8_t DefaultOutlineOptions = (1u << ooDrawTreeRoot) | (1u << ooDrawFocusRect);
const TTypeInfo& OutlineOptionsType();

// A folder tree from "/" down to Directory; other folders load when opened. Folders without
// subfolders show PictureLeaf (when set).
class TDirectoryOutline : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TDirectoryOutline(TComponent* owner);
    ~TDirectoryOutline() override;

    const std::string& GetDirectory() const { return m_directory; }
    void SetDirectory(const std::string& value);
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value);
    uint8_t GetOptions() const { return m_options; }
    void SetOptions(uint8_t value) { m_options = value; }
    TBitmap* GetPictureLeaf() const { return m_pictureLeaf.get(); }
    void SetPictureLeaf(TBitmap* value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    QTreeWidget* View() const;
    // The folder of [item].
    static std::string ItemPath(const QTreeWidgetItem* item);

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void Fill();
    void LoadChildren(QTreeWidgetItem* item);

    std::string m_directory;
    int32_t m_itemHeight = 13;
    uint8_t m_options = DefaultOutlineOptions;
    std::unique_ptr<TBitmap> m_pictureLeaf;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
};

// TShellObjectTypes bits.
WINLIB_ENUM(TShellObjectType, otFolders, otNonFolders, otHidden)
const TTypeInfo& ShellObjectTypesType();

// The contents of Root: "rfDesktop" is ~/Desktop when it exists, else the home folder; any
// other Root is a path.
class TShellListView : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TShellListView(TComponent* owner);

    const std::string& GetRoot() const { return m_root; }
    void SetRoot(const std::string& value);
    // The folder Root stands for.
    std::string RootPath() const;
    uint8_t GetObjectTypes() const { return m_objectTypes; }
    void SetObjectTypes(uint8_t value);
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    TViewStyle GetViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle value);
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // The names listed, in the order shown.
    const std::vector<std::string>& Names() const { return m_names; }
    QListWidget* View() const;
    void Refresh();

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }
    void Loaded() override;

private:
    void Fill();

    std::string m_root;
    uint8_t m_objectTypes = (1u << otFolders) | (1u << otNonFolders);
    bool m_sorted = true;
    bool m_readOnly = false;
    bool m_hideSelection = true;
    bool m_multiSelect = false;
    TViewStyle m_viewStyle = TViewStyle::vsIcon;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    std::vector<std::string> m_names;
    std::vector<bool> m_isFolder;
};

} // namespace kelvory::winlib
