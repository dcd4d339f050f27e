// SetupWizard.h — TSetupWizard, the window of the setup wizard: five pages (welcome, licence,
// destination, progress, finished) over the files of a setup folder, and the restore that installs
// them.
//
// The wizard reads everything from its own folder (given by the host: the program's folder):
// "setup.ins" (the packed setup information), "license.txt" and "setup.z" with its volumes. Each is
// found by its exact name first, then ignoring ASCII case, so a setup folder written with upper
// case names works too. The setup information is inflated in memory; nothing is written outside
// the chosen destination folder.
#pragma once

#include "distribution/BackupFile.h"
#include "distribution/Gauge.h"

#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StdCtrls.h"

#include <functional>
#include <string>

namespace kelvory::distribution {

class TSetupWizard : public winlib::TForm {
    WINLIB_OBJECT
public:
    enum TPageNumber : int32_t { pgWelcome, pgLicense, pgDestination, pgProgress, pgFinished };

    // [folder] is the wizard's own folder W; without one, the folder of the running program.
    TSetupWizard(winlib::TComponent* owner, std::string folder);
    explicit TSetupWizard(winlib::TComponent* owner);

    // Runs the preparing dialog modally; false when the user cancelled it. The host sets it; empty,
    // the wizard starts at once.
    std::function<bool()> RunPreparingDialog;

    // ---- Handlers.
    void FormShow(winlib::TObject* sender);
    void Button2Click(winlib::TObject* sender); // Next
    void Button3Click(winlib::TObject* sender); // Back
    void Button1Click(winlib::TObject* sender); // Cancel
    void Button4Click(winlib::TObject* sender); // Browse
    void RadioButton1Click(winlib::TObject* sender);
    void RadioButton2Click(winlib::TObject* sender);
    void BackupFile1Progress(winlib::TObject* sender, const std::string& fileName, TPercentage percent,
                             bool& doContinue);
    void BackupFile1FileRestored(winlib::TObject* sender, std::string& fileName, winlib::TFileStream*& stream);
    void BackupFile1Error(winlib::TObject* sender, int32_t error, const std::string& errorText);

    bool HasLicense() const { return m_license; }
    const std::string& GetFolder() const { return m_folder; }

    // The wizard's components by their role; each keeps its streamed name (the comment), which
    // its handlers are named after.
    winlib::TNotebook* notebook = nullptr; // Notebook1: the five pages
    winlib::TButton* cancelButton = nullptr; // Button1
    winlib::TButton* nextButton = nullptr; // Button2, "Finish" on the last page
    winlib::TButton* backButton = nullptr; // Button3
    winlib::TButton* browseButton = nullptr; // Button4: another destination folder
    winlib::TMemo* licenseMemo = nullptr; // Memo1
    winlib::TMemo* setupInfoMemo = nullptr; // Memo2: the setup information's lines, hidden
    winlib::TRadioButton* acceptButton = nullptr; // RadioButton1: the licence accepted
    winlib::TRadioButton* declineButton = nullptr; // RadioButton2
    winlib::TLabel* welcomeTitle = nullptr; // Label1
    winlib::TLabel* welcomeText = nullptr; // Label2
    winlib::TLabel* destinationText = nullptr; // Label8
    winlib::TLabel* destinationFolder = nullptr; // Label11: the folder the files go to
    winlib::TLabel* progressText = nullptr; // Label12
    winlib::TLabel* currentFile = nullptr; // Label14: the file being restored
    winlib::TLabel* finishedText = nullptr; // Label18
    TGauge* progressGauge = nullptr; // Gauge1
    TBackupFile* backupFile = nullptr; // BackupFile1: the archive restored

private:
    void BuildPages();
    void SetTexts(const std::string& appName);
    void LoadLicense();
    // Restores setup.z into destinationFolder's folder; true when every file was installed.
    bool Install();
    void ShowPage(int32_t page);

    std::string m_folder;
    bool m_license = false;
};

} // namespace kelvory::distribution
