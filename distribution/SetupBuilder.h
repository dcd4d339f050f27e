// SetupBuilder.h — TSetupBuilder, the dialog of the setup builder: it turns the files of a chosen
// folder into a setup folder "OUTPUT" beside the builder, holding the packed files ("SETUP.Z"),
// the setup information ("SETUP.INS"), the licence when one was chosen ("LICENSE.TXT") and a copy
// of the setup wizard ("setup"), which the builder finds beside itself as "SETUP.B32".
//
// Beside itself the builder also keeps the INI text of the setup information ("setup1.tmp"); a
// later deploy replaces its keys and keeps whatever else the file holds.
#pragma once

#include "distribution/BackupFile.h"

#include "winlib/CommonDialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <string>

namespace kelvory::distribution {

// The names the builder reads and writes in its folder and in the setup folder.
inline constexpr const char* OutputFolderName = "OUTPUT";
inline constexpr const char* SetupInfoTextName = "setup1.tmp";
inline constexpr const char* SetupInfoName = "SETUP.INS";
inline constexpr const char* ArchiveName = "SETUP.Z";
inline constexpr const char* LicenseName = "LICENSE.TXT";
inline constexpr const char* ShippedWizardName = "SETUP.B32";
inline constexpr const char* WizardName = "setup";
// The licence button's caption while no licence file is chosen.
inline constexpr const char* NoLicenseCaption = "Browse...";

class TSetupBuilder : public winlib::TForm {
    WINLIB_OBJECT
public:
    // [folder] is the builder's own folder F; without one, the folder of the running program.
    TSetupBuilder(winlib::TComponent* owner, std::string folder);
    explicit TSetupBuilder(winlib::TComponent* owner);

    // ---- Handlers.
    void Button1Click(winlib::TObject* sender); // the licence's "Browse..."
    void BitBtn1Click(winlib::TObject* sender); // Deploy
    void BitBtn2Click(winlib::TObject* sender); // Close

    // F: the builder's folder, ending with "/".
    const std::string& GetFolder() const { return m_folder; }

    // The dialog's components by their role; each keeps its streamed name (the comment), which
    // its handlers are named after.
    winlib::TLabel* applicationNameLabel = nullptr; // Label1
    winlib::TEdit* applicationNameEdit = nullptr; // Edit1
    winlib::TLabel* installFolderLabel = nullptr; // Label2
    winlib::TEdit* installFolderEdit = nullptr; // Edit2: the default install folder
    winlib::TLabel* licenseLabel = nullptr; // Label4
    winlib::TButton* licenseButton = nullptr; // Button1: chooses the licence file, shows its name
    winlib::TLabel* filesLabel = nullptr; // Label3
    winlib::TDirectoryListBox* folderList = nullptr; // DirectoryListBox1: the folder to pack
    winlib::TFileListBox* fileList = nullptr; // FileListBox1: its files, hidden
    winlib::TBitBtn* deployButton = nullptr; // BitBtn1
    winlib::TBitBtn* closeButton = nullptr; // BitBtn2
    winlib::TOpenDialog* licenseDialog = nullptr; // OpenDialog1
    TBackupFile* backupFile = nullptr; // BackupFile1: the archive written

private:
    void BuildControls();

    std::string m_folder;
};

} // namespace kelvory::distribution
