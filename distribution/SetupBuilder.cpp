// SetupBuilder.cpp — the setup builder's dialog and its deploy.
#include "distribution/SetupBuilder.h"

#include "distribution/Layout_p.h"
#include "distribution/RestorePath_p.h"
#include "distribution/SetupInfo.h"

#include "shell/Paths.h"
#include "shell/Shell.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Dialogs.h"
#include "winlib/Strings.h"

#include <cerrno>
#include <sys/stat.h>
#include <unordered_map>

namespace kelvory::distribution {

using namespace winlib;
using kelvory::shell::CopyFile;
using kelvory::shell::IncludeTrailingPathDelimiter;
using kelvory::shell::MoveFile;
using winlib::PlaceControl;

WINLIB_DEFINE_CLASS(TSetupBuilder, TForm, nullptr)

namespace {

// Makes [folder] unless it is there already; raises when it cannot be made.
void ForceFolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw EFCreateError::FromErrno(folder, errno);
}

// The wizard installs a file under the last part of its name (a slash and a backslash both
// separate), and of two archive entries of one name the later silently replaces the earlier. The
// first two of [files] that share one, as the text that says so; empty when every name is its own.
std::string InstallNameClash(const TStrings& files) {
    std::unordered_map<std::string, std::string> byName;
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        const std::string path = files.Get(i);
        const auto parts = detail::RestoreComponents(path, false);
        if (!parts) continue;
        const auto [earlier, added] = byName.emplace(parts->back(), path);
        if (!added) return "Two files would install as " + parts->back() + ": " + earlier->second + " and " + path;
    }
    return {};
}

TLabel* Caption(TComponent* owner, TWinControl* parent, const char* name, int32_t top, const char* text) {
    auto* label = PlaceControl<TLabel>(owner, parent, name, 8, top, 120, 13);
    label->SetCaption(text);
    return label;
}

TEdit* Entry(TComponent* owner, TWinControl* parent, const char* name, int32_t top) {
    auto* edit = PlaceControl<TEdit>(owner, parent, name, 8, top, 277, 21);
    edit->SetText({}); // naming it gave it its name as text
    return edit;
}

} // namespace

TSetupBuilder::TSetupBuilder(TComponent* owner, std::string folder)
    : TForm(owner, 0), m_folder(IncludeTrailingPathDelimiter(folder)) {
    SetCaption("Pandrel Beta*");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    SetClientWidth(293);
    SetClientHeight(330);
    BuildControls();
}

TSetupBuilder::TSetupBuilder(TComponent* owner)
    : TSetupBuilder(owner, kelvory::shell::ExtractFilePath(Application().GetExeName())) {}

void TSetupBuilder::BuildControls() {
    applicationNameLabel = Caption(this, this, "Label1", 8, "Application Name:");
    applicationNameEdit = Entry(this, this, "Edit1", 24);
    installFolderLabel = Caption(this, this, "Label2", 52, "Install Directory:");
    installFolderEdit = Entry(this, this, "Edit2", 68);
    licenseLabel = Caption(this, this, "Label4", 96, "License:");
    licenseButton = PlaceControl<TButton>(this, this, "Button1", 52, 96, 233, 73);
    licenseButton->SetCaption(NoLicenseCaption);
    licenseButton->OnClick = [this](TObject* sender) { Button1Click(sender); };
    filesLabel = Caption(this, this, "Label3", 176, "Files to Install:");
    folderList = PlaceControl<TDirectoryListBox>(this, this, "DirectoryListBox1", 8, 192, 277, 97);
    fileList = PlaceControl<TFileListBox>(this, this, "FileListBox1", 8, 192, 145, 97);
    fileList->SetVisible(false);
    folderList->SetFileList(fileList);
    deployButton = PlaceControl<TBitBtn>(this, this, "BitBtn1", 8, 298, 133, 25);
    deployButton->SetKind(TBitBtnKind::bkOK);
    deployButton->SetCaption("Deploy");
    deployButton->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
    closeButton = PlaceControl<TBitBtn>(this, this, "BitBtn2", 152, 298, 133, 25);
    closeButton->SetKind(TBitBtnKind::bkAbort);
    closeButton->SetCaption("Close");
    closeButton->OnClick = [this](TObject* sender) { BitBtn2Click(sender); };

    licenseDialog = new TOpenDialog(this);
    licenseDialog->SetName("OpenDialog1");
    licenseDialog->SetFilter("Text Files (*.txt)|*.txt|All Files|*.*");

    backupFile = new TBackupFile(this);
    backupFile->SetName("BackupFile1");
    backupFile->SetBackupMode(TBackupMode::bmAll);
    backupFile->SetCompressionLevel(TCompressionLevel::clMax);
    backupFile->SetRestoreMode(TRestoreMode::rmAll);
    backupFile->SetMaxSize(0);
    backupFile->SetSetArchiveFlag(false);
    backupFile->SetRestoreFullPath(false);
    backupFile->SetSaveFileID(false);
    // The dialog stays responsive while the archive is written.
    backupFile->ProcessMessagesHook = [] { Application().ProcessMessages(); };
}

void TSetupBuilder::Button1Click(TObject*) {
    if (licenseDialog->Execute()) licenseButton->SetCaption(ExpandFileName(licenseDialog->GetFileName()));
}

void TSetupBuilder::BitBtn1Click(TObject*) {
    const std::string output = m_folder + OutputFolderName;
    const std::string outputSlash = output + "/";
    const std::string infoText = m_folder + SetupInfoTextName;
    const std::string info = m_folder + SetupInfoName;

    // 1. The setup folder.
    ForceFolder(output);
    // 2. The setup information as INI text, and the licence beside the other setup files.
    const std::string license = licenseButton->GetCaption();
    const bool hasLicense = license != NoLicenseCaption;
    WriteSetupKeys(infoText, applicationNameEdit->GetText(), installFolderEdit->GetText(), hasLicense);
    if (hasLicense) CopyFile(license, outputSlash + LicenseName);
    // 3. Its packed form, beside the builder for now.
    PackSetupFile(infoText, info);
    // 4. The archive of the chosen folder's files: each name a mask that matches that one file.
    //    The archive component has shown its own error; the remaining files are still written.
    fileList->Update(); // the folder as it is now, files added since it was chosen included
    TStringList files;
    const std::string folder = IncludeTrailingPathDelimiter(fileList->GetDirectory());
    const TStrings* names = fileList->GetItems();
    for (int32_t i = 0; i < names->GetCount(); ++i) files.Add(folder + names->Get(i));
    // An archive never holds two entries the wizard would install under one name.
    const std::string clash = InstallNameClash(files);
    if (!clash.empty()) DialogService().MessageBox(clash, MessageCaption(), MB_OK | MB_ICONERROR);
    const bool packed = clash.empty() && backupFile->Backup(files, outputSlash + ArchiveName);
    // 5. and 6. The setup information and the wizard into the setup folder.
    MoveFile(info, outputSlash + SetupInfoName);
    CopyFile(m_folder + ShippedWizardName, outputSlash + WizardName);
    // 7. A failed archive is never reported as a finished setup.
    if (packed)
        DialogService().MessageBox("Successfully Created in: " + output, MessageCaption(), MB_OK);
    else
        DialogService().MessageBox("Failed to create the setup in: " + output, MessageCaption(), MB_OK | MB_ICONERROR);
}

void TSetupBuilder::BitBtn2Click(TObject*) { Close(); }

} // namespace kelvory::distribution
