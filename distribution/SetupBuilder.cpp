// SetupBuilder.cpp — the setup builder's dialog and its deploy.
#include "distribution/SetupBuilder.h"

#include "distribution/Layout_p.h"
#include "distribution/SetupInfo.h"

#include "shell/Paths.h"
#include "shell/Shell.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Dialogs.h"
#include "winlib/Strings.h"

#include <cerrno>
#include <sys/stat.h>

namespace distribution {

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
    Label1 = Caption(this, this, "Label1", 8, "Application Name:");
    Edit1 = Entry(this, this, "Edit1", 24);
    Label2 = Caption(this, this, "Label2", 52, "Install Directory:");
    Edit2 = Entry(this, this, "Edit2", 68);
    Label4 = Caption(this, this, "Label4", 96, "License:");
    Button1 = PlaceControl<TButton>(this, this, "Button1", 52, 96, 233, 73);
    Button1->SetCaption(NoLicenseCaption);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Label3 = Caption(this, this, "Label3", 176, "Files to Install:");
    DirectoryListBox1 = PlaceControl<TDirectoryListBox>(this, this, "DirectoryListBox1", 8, 192, 277, 97);
    FileListBox1 = PlaceControl<TFileListBox>(this, this, "FileListBox1", 8, 192, 145, 97);
    FileListBox1->SetVisible(false);
    DirectoryListBox1->SetFileList(FileListBox1);
    BitBtn1 = PlaceControl<TBitBtn>(this, this, "BitBtn1", 8, 298, 133, 25);
    BitBtn1->SetKind(TBitBtnKind::bkOK);
    BitBtn1->SetCaption("Deploy");
    BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
    BitBtn2 = PlaceControl<TBitBtn>(this, this, "BitBtn2", 152, 298, 133, 25);
    BitBtn2->SetKind(TBitBtnKind::bkAbort);
    BitBtn2->SetCaption("Close");
    BitBtn2->OnClick = [this](TObject* sender) { BitBtn2Click(sender); };

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->SetFilter("Text Files (*.txt)|*.txt|All Files|*.*");

    BackupFile1 = new TBackupFile(this);
    BackupFile1->SetName("BackupFile1");
    BackupFile1->SetBackupMode(TBackupMode::bmAll);
    BackupFile1->SetCompressionLevel(TCompressionLevel::clMax);
    BackupFile1->SetRestoreMode(TRestoreMode::rmAll);
    BackupFile1->SetMaxSize(0);
    BackupFile1->SetSetArchiveFlag(false);
    BackupFile1->SetRestoreFullPath(false);
    BackupFile1->SetSaveFileID(false);
    // The dialog stays responsive while the archive is written.
    BackupFile1->ProcessMessagesHook = [] { Application().ProcessMessages(); };
}

void TSetupBuilder::Button1Click(TObject*) {
    if (OpenDialog1->Execute()) Button1->SetCaption(ExpandFileName(OpenDialog1->GetFileName()));
}

void TSetupBuilder::BitBtn1Click(TObject*) {
    const std::string output = m_folder + OutputFolderName;
    const std::string outputSlash = output + "/";
    const std::string infoText = m_folder + SetupInfoTextName;
    const std::string info = m_folder + SetupInfoName;

    // 1. The setup folder.
    ForceFolder(output);
    // 2. The setup information as INI text, and the licence beside the other setup files.
    const std::string license = Button1->GetCaption();
    const bool hasLicense = license != NoLicenseCaption;
    WriteSetupKeys(infoText, Edit1->GetText(), Edit2->GetText(), hasLicense);
    if (hasLicense) CopyFile(license, outputSlash + LicenseName);
    // 3. Its packed form, beside the builder for now.
    PackSetupFile(infoText, info);
    // 4. The archive of the chosen folder's files: each name a mask that matches that one file.
    //    The archive component has shown its own error; the remaining files are still written.
    FileListBox1->Update(); // the folder as it is now, files added since it was chosen included
    TStringList files;
    const std::string folder = IncludeTrailingPathDelimiter(FileListBox1->GetDirectory());
    const TStrings* names = FileListBox1->GetItems();
    for (int32_t i = 0; i < names->GetCount(); ++i) files.Add(folder + names->Get(i));
    const bool packed = BackupFile1->Backup(files, outputSlash + ArchiveName);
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

} // namespace distribution
