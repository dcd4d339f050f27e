// SetupWizard.cpp — the setup wizard's window and its page walk.
#include "distribution/SetupWizard.h"

#include "distribution/IniText.h"
#include "distribution/Layout_p.h"
#include "distribution/RegularFile_p.h"
#include "distribution/SetupInfo.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Dialogs.h"
#include "winlib/Graphics.h"
#include "winlib/Streams.h"

#include "shell/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace kelvory::distribution {

using namespace winlib;
using layout::Picture;
using layout::Text;
using winlib::PlaceControl;

WINLIB_DEFINE_CLASS(TSetupWizard, TForm, nullptr)

namespace {

constexpr const char* RegisteredMark = "\xC2\xAE"; // the registered sign in UTF-8

// The file [name] beside the wizard: its exact spelling, else any spelling; empty when neither.
std::string Beside(const std::string& folder, const char* name) {
    return kelvory::shell::FindFileInFolder(folder, name).value_or(std::string());
}

// A leading "~/" is the user's home folder.
std::string ExpandHome(const std::string& folder) {
    const char* home = std::getenv("HOME");
    // Only a bare "~" or a leading "~/" is expanded, and only when HOME is set and not empty. With
    // HOME "/home/u", "~/apps" becomes "/home/u/apps". "~other/apps" and a name without a tilde
    // come back unchanged.
    if ((folder == "~" || folder.starts_with("~/")) && home && *home) return home + folder.substr(1);
    return folder;
}

// The white title band of a header page with its small picture and the grey mark at the bottom.
void Header(TComponent* owner, TWinControl* page, const std::string& title, const std::string& subtitle) {
    Text(owner, page, nullptr, 16, 8, 400, 16, title, true);
    Text(owner, page, nullptr, 28, 26, 400, 28, subtitle);
    Picture(owner, page, 440, 6, 44, 44);
    auto* line = PlaceControl<TBevel>(owner, page, nullptr, 0, 57, 495, 2);
    line->SetShape(TBevelShape::bsTopLine);
    TLabel* mark = Text(owner, page, nullptr, 8, 290, 80, 16, "Pandrel");
    mark->GetFont()->SetColor(clGray);
}

} // namespace

// Every page and control is built before OnShow is attached, so FormShow can always write into
// them.
TSetupWizard::TSetupWizard(TComponent* owner, std::string folder) : TForm(owner, 0), m_folder(std::move(folder)) {
    SetCaption("Pandrel Wizard");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons(biSystemMenu);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    SetClientWidth(495);
    SetClientHeight(359);
    BuildPages();
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

// The folder is the executable's path up to its last slash: "/opt/x/setup" gives "/opt/x". A name
// with no slash at all gives ".".
TSetupWizard::TSetupWizard(TComponent* owner)
    : TSetupWizard(owner, [] {
          // Beside the program itself, wherever it was started from.
          const std::string exe = Application().GetExeName();
          const size_t slash = exe.rfind('/');
          return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
      }()) {}

void TSetupWizard::BuildPages() {
    notebook = PlaceControl<TNotebook>(this, this, "Notebook1", 0, 0, 495, 313);
    notebook->SetColor(clWhite);
    TStrings* pages = notebook->GetPages();
    pages->Clear();
    // Next and Back step through the pages by adding or taking one from the page index. This order
    // is therefore the order in which the wizard walks its pages.
    for (const char* name : {"Welcome", "License", "Destination", "Progress", "Finished"}) pages->Add(name);
    for (int32_t i = 0; i < notebook->GetPageCount(); ++i) notebook->GetPage(i)->SetColor(clWhite);
    auto* bevel = PlaceControl<TBevel>(this, this, "Bevel1", 0, 313, 495, 2);
    bevel->SetShape(TBevelShape::bsTopLine);

    backButton = PlaceControl<TButton>(this, this, "Button3", 246, 325, 75, 23);
    backButton->SetCaption("< &Back");
    // The walk starts on the welcome page, where there is nothing to go back to.
    backButton->SetEnabled(false);
    nextButton = PlaceControl<TButton>(this, this, "Button2", 321, 325, 75, 23);
    nextButton->SetCaption("&Next >");
    // As the default button, Next is the one that Enter presses.
    nextButton->SetDefault(true);
    cancelButton = PlaceControl<TButton>(this, this, "Button1", 408, 325, 75, 23);
    cancelButton->SetCaption("Cancel");
    // This memo is never shown. FormShow passes the inflated bytes through its lines to get the
    // text that TIniText parses.
    setupInfoMemo = PlaceControl<TMemo>(this, this, "Memo2", 8, 320, 100, 30);
    setupInfoMemo->SetVisible(false);
    setupInfoMemo->GetLines()->Clear(); // naming a memo gave it its name as text
    cancelButton->OnClick = [this](TObject* sender) { Button1Click(sender); };
    nextButton->OnClick = [this](TObject* sender) { Button2Click(sender); };
    backButton->OnClick = [this](TObject* sender) { Button3Click(sender); };

    // Page 0: welcome.
    TPage* page = notebook->GetPage(pgWelcome);
    Picture(this, page, 0, 0, 164, 314);
    // These captions are left empty here; SetTexts fills them once the application's name is
    // known.
    welcomeTitle = Text(this, page, "Label1", 176, 16, 305, 40, {}, true);
    welcomeText = Text(this, page, "Label2", 176, 72, 305, 60, {});

    // Page 1: licence.
    page = notebook->GetPage(pgLicense);
    Header(this, page, "License Agreement", "Please read the following license agreement carefully.");
    licenseMemo = PlaceControl<TMemo>(this, page, "Memo1", 24, 68, 447, 164);
    licenseMemo->SetScrollBars(TScrollStyle::ssVertical);
    licenseMemo->GetLines()->Clear();
    acceptButton = PlaceControl<TRadioButton>(this, page, "RadioButton1", 24, 240, 447, 17);
    acceptButton->SetCaption("I &accept the terms in the license agreement");
    declineButton = PlaceControl<TRadioButton>(this, page, "RadioButton2", 24, 262, 447, 17);
    declineButton->SetCaption("I &do not accept the terms in the license agreement");
    acceptButton->OnClick = [this](TObject* sender) { RadioButton1Click(sender); };
    declineButton->OnClick = [this](TObject* sender) { RadioButton2Click(sender); };

    // Page 2: destination.
    page = notebook->GetPage(pgDestination);
    Header(this, page, "Choose Destination Location", "Select folder where Setup will install files.");
    destinationText = Text(this, page, "Label8", 24, 72, 447, 16, {});
    Text(this, page, nullptr, 24, 100, 447, 32,
         "To install to this folder, click Next.  To install to a different folder, click Browse and select "
         "another folder.");
    auto* group = PlaceControl<TGroupBox>(this, page, "GroupBox1", 24, 208, 447, 52);
    group->SetCaption("Destination Folder");
    destinationFolder = Text(this, group, "Label11", 12, 24, 340, 16, {});
    browseButton = PlaceControl<TButton>(this, group, "Button4", 360, 18, 75, 23);
    browseButton->SetCaption("B&rowse...");
    browseButton->OnClick = [this](TObject* sender) { Button4Click(sender); };

    // Page 3: progress.
    page = notebook->GetPage(pgProgress);
    Header(this, page, "Setup Status", {});
    progressText = Text(this, page, "Label12", 24, 72, 447, 16, {});
    Text(this, page, nullptr, 24, 104, 447, 16, "Installing:");
    currentFile = Text(this, page, "Label14", 24, 122, 447, 16, {});
    progressGauge = PlaceControl<TGauge>(this, page, "Gauge1", 24, 146, 447, 20);
    progressGauge->GetFont()->SetStyle(FontStyleBit(fsBold));

    // Page 4: finished.
    page = notebook->GetPage(pgFinished);
    Picture(this, page, 0, 0, 164, 314);
    Text(this, page, nullptr, 176, 16, 305, 40, "Pandrel Wizard Complete", true);
    finishedText = Text(this, page, "Label18", 176, 72, 305, 60, {});

    backupFile = new TBackupFile(this);
    backupFile->SetName("BackupFile1");
    backupFile->SetRestoreMode(TRestoreMode::rmAll);
    // With full paths off, each entry restores under the last part of its name. This is why the
    // builder refuses an archive in which two files share that last part.
    backupFile->SetRestoreFullPath(false);
    backupFile->SetMaxSize(0);
    backupFile->SetCompressionLevel(TCompressionLevel::clMax);
    backupFile->SetSetArchiveFlag(true);
    backupFile->SetSaveFileID(true);
    // Progress, restored files and errors are shown on the progress page and in message boxes
    // while Restore runs. The hook below keeps the window painting during the restore.
    backupFile->OnProgress = [this](TObject* sender, const std::string& name, TPercentage percent, bool& goOn) {
        BackupFile1Progress(sender, name, percent, goOn);
    };
    backupFile->OnFileRestored = [this](TObject* sender, std::string& name, TFileStream*& stream) {
        BackupFile1FileRestored(sender, name, stream);
    };
    backupFile->OnError = [this](TObject* sender, int32_t error, const std::string& text) {
        BackupFile1Error(sender, error, text);
    };
    // The window stays responsive while the archive is restored.
    backupFile->ProcessMessagesHook = [] { Application().ProcessMessages(); };

    // Fills every page's text with an empty application name. FormShow calls SetTexts again with
    // the name read from the setup information.
    SetTexts({});
    ShowPage(pgWelcome);
}

void TSetupWizard::SetTexts(const std::string& appName) {
    welcomeTitle->SetCaption("Welcome to the Pandrel Wizard for " + appName);
    welcomeText->SetCaption(std::string("The Pandrel") + RegisteredMark + " Wizard will install " + appName +
                            " on your computer. To continue, click Next.");
    destinationText->SetCaption("Setup will install " + appName + " in the following folder.");
    progressText->SetCaption(appName + " Setup is performing the requested operations.");
    finishedText->SetCaption("Setup has finished installing " + appName + " on your computer.");
}

void TSetupWizard::ShowPage(int32_t page) { notebook->SetPageIndex(page); }

void TSetupWizard::FormShow(TObject*) {
    // The builder writes "SETUP.INS"; Beside also finds that spelling, because it falls back to
    // any spelling of the name.
    const std::string info = Beside(m_folder, "setup.ins");
    if (info.empty()) {
        DialogService().MessageBox("Setup is corrupt!", MessageCaption(), MB_OK);
        Close();
        return;
    }
    // A cancelled preparing dialog closes the wizard once the start steps have run.
    const bool cancelled = RunPreparingDialog && !RunPreparingDialog();
    if (cancelled) Close();

    // The information is inflated in memory: no temporary file is shared with anyone. Setup
    // information that cannot be read whole makes the setup as corrupt as a missing one; the
    // second line says which file and what is wrong with it.
    TMemoryStream text;
    std::string problem;
    bool missing = false;
    // A folder, a named pipe or a device in place of the file is refused here, before any read.
    // The text in problem says what was found instead.
    const int fd = detail::OpenRegularFile(info, missing, problem);
    if (fd < 0) {
        problem = info + ": " + problem;
    } else {
        const std::unique_ptr<TFileStream> packed = TFileStream::FromHandle(info, fd);
        // An empty file is caught on its own, so that its message says "empty" rather than
        // "damaged".
        if (packed->GetSize() == 0)
            problem = info + " is empty";
        else if (!UnpackSetupInfo(*packed, text))
            problem = info + " is damaged or not packed";
    }
    if (!problem.empty()) {
        if (!cancelled) DialogService().MessageBox("Setup is corrupt!\n" + problem, MessageCaption(), MB_OK);
        Close();
        return;
    }
    // The inflated bytes become the memo's lines, and the lines' text is what the INI reader
    // parses.
    setupInfoMemo->GetLines()->SetTextStr(text.GetBytes());
    const TIniText ini(setupInfoMemo->GetLines()->GetTextStr());
    const std::string appName = ini.ReadString(SetupSection, AppNameKey);
    SetTexts(appName);
    destinationFolder->SetCaption(ini.ReadString(SetupSection, DestDirKey));
    const std::string license = ini.ReadString(SetupSection, LicenseKey);
    // Any other value, including a missing License key, leaves m_license as it already was.
    if (license == "No")
        m_license = false;
    else if (license == "Yes")
        m_license = true;
}

void TSetupWizard::LoadLicense() {
    std::string path = Beside(m_folder, "license.txt");
    // Even when no spelling of the file exists, a path is kept, so the open error below names the
    // file that was sought.
    if (path.empty()) path = m_folder + "/license.txt"; // its open error names the file sought
    licenseMemo->GetLines()->Clear();
    // Only a regular file is read: a named pipe in its place would hold the window for ever.
    bool missing = false;
    std::string problem;
    const int fd = detail::OpenRegularFile(path, missing, problem);
    // The exception leaves the Next or Back handler after the licence page is already showing,
    // with Next disabled.
    if (fd < 0) throw EFOpenError("Cannot open file " + path + ": " + problem);
    licenseMemo->GetLines()->LoadFromStream(*TFileStream::FromHandle(path, fd));
    // The licence is shown for reading only; the reader accepts or declines it with the radio
    // buttons.
    licenseMemo->SetReadOnly(true);
}

bool TSetupWizard::Install() {
    // The builder writes "SETUP.Z", which the lookup finds under any spelling.
    const std::string archive = Beside(m_folder, "setup.z");
    if (archive.empty()) {
        DialogService().MessageBox("Setup is corrupt!", MessageCaption(), MB_OK);
        return false;
    }
    // The shown folder is used with a leading "~" turned into the home folder, then expanded to a
    // full name.
    const std::string dest = ExpandFileName(ExpandHome(destinationFolder->GetCaption()));
    // Files restore below dest. Errors were already shown through BackupFile1Error, so a false
    // result needs no message of its own here.
    return backupFile->Restore(archive, dest);
}

void TSetupWizard::Button2Click(TObject*) {
    int32_t page = notebook->GetPageIndex();
    // The check runs before the page changes. A folder of blanks only counts as none, so Next
    // stays on the destination page.
    if (page == pgDestination && TrimBlanks(destinationFolder->GetCaption()).empty()) {
        // Without a folder every file would go to where it was on the building machine.
        DialogService().MessageBox("Please choose a destination folder.", MessageCaption(), MB_OK | MB_ICONERROR);
        return;
    }
    if (page >= pgFinished) return;
    ++page;
    backButton->SetEnabled(page > pgWelcome);
    // The licence page opens with Next disabled until the accept button is clicked. Without a
    // licence it is skipped: from the welcome page (0), page 1 turns into page 2 with Next
    // enabled.
    if (page == pgLicense) {
        nextButton->SetEnabled(false);
        if (m_license) {
            ShowPage(page);
            LoadLicense();
            return;
        }
        page = pgDestination;
        nextButton->SetEnabled(true);
    }
    ShowPage(page);
    // Install runs inside this click. Only its success moves on to the finished page.
    if (page == pgProgress) {
        // A failed installation stays on the progress page: Next would only show it as finished.
        nextButton->SetEnabled(false);
        if (!Install()) return;
        page = pgFinished;
        ShowPage(page);
    }
    // The finished page gets its Finish state, and the window closes right after it.
    if (page == pgFinished) {
        backButton->SetEnabled(false);
        cancelButton->SetEnabled(false);
        nextButton->SetEnabled(true);
        nextButton->SetCaption("Finish");
        Close();
    }
}

void TSetupWizard::Button3Click(TObject*) {
    int32_t page = notebook->GetPageIndex();
    if (page <= pgWelcome) return;
    --page;
    // Going back onto the licence page reloads the licence and disables Next again, so it must be
    // accepted once more. Without a licence, Back from the destination page goes straight to the
    // welcome page.
    if (page == pgLicense) {
        nextButton->SetEnabled(false);
        if (m_license) {
            ShowPage(page);
            backButton->SetEnabled(true);
            LoadLicense();
            return;
        }
        page = pgWelcome;
    }
    // Every page reached by Back has Next enabled, and Back enabled unless it is the welcome page.
    backButton->SetEnabled(page > pgWelcome);
    nextButton->SetEnabled(true);
    ShowPage(page);
}

void TSetupWizard::Button1Click(TObject*) { Close(); }

void TSetupWizard::Button4Click(TObject*) {
    if (auto folder = DialogService().SelectDirectory("Select Folder", destinationFolder->GetCaption()))
        destinationFolder->SetCaption(*folder);
}

// Accepting is what enables Next on the licence page; declining disables it again.
void TSetupWizard::RadioButton1Click(TObject*) { nextButton->SetEnabled(true); }
void TSetupWizard::RadioButton2Click(TObject*) { nextButton->SetEnabled(false); }

void TSetupWizard::BackupFile1Progress(TObject*, const std::string& fileName, TPercentage percent, bool&) {
    // A progress call without a name keeps the last file's name on screen, and goOn is left as
    // given.
    if (!fileName.empty()) currentFile->SetCaption(fileName);
    progressGauge->SetProgress(percent);
}

void TSetupWizard::BackupFile1FileRestored(TObject*, std::string& fileName, TFileStream*&) {
    // Only the name is shown; the restored file's stream is left as the archive component gave it.
    currentFile->SetCaption(fileName);
}

void TSetupWizard::BackupFile1Error(TObject*, int32_t, const std::string& errorText) {
    // Each error the archive component reports gets its own message box during the restore.
    DialogService().MessageBox(errorText, MessageCaption(), MB_OK | MB_ICONERROR);
}

} // namespace kelvory::distribution
