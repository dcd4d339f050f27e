// SetupWizardTest.cpp — the setup wizard's window, headless: page walks over a setup folder made
// here, the install into a scratch destination, and what goes wrong when files are missing.
#include "ArchiveSupport.h"

#include "distribution/BackupFile.h"
#include "distribution/Gauge.h"
#include "distribution/IniText.h"
#include "distribution/PreparingDialog.h"
#include "distribution/SetupInfo.h"
#include "distribution/SetupWizard.h"
#include "tests/winlib/WidgetTestSupport.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/Streams.h"
#include "winlib/Strings.h"

#include <QImage>
#include <QPainter>

namespace archive_test {
namespace {

using kelvory::distribution::TSetupWizard;

// A setup folder as the builder writes it (upper-case names), with two files to install.
struct TSetupFolder {
    // Members are initialised in declaration order, so folder and dest can be built from scratch;
    // everything the test makes lives under that one scratch folder.
    TScratch scratch;
    std::string folder = scratch / "OUTPUT";
    std::string dest = scratch / "installed";
    // demo begins with the ELF magic bytes followed by 30000 text bytes. The install test expects
    // demo to come out executable and readme.txt not.
    std::map<std::string, std::string> files = {
        {"demo", std::string("\x7F"
                             "ELF\x02\x01\x01\x00",
                             8) +
                     TextBytes(30000)},
        {"readme.txt", "Read me.\n"},
    };

    // An empty license gives License=No and no LICENSE.TXT; any other text gives License=Yes and
    // is written to LICENSE.TXT. destDir "<dest>" means the scratch dest, while "" tests an empty
    // destination. archive false leaves SETUP.Z out.
    explicit TSetupFolder(const std::string& license, const std::string& destDir = "<dest>", bool archive = true) {
        fs::create_directories(folder);
        kelvory::distribution::TIniText ini;
        ini.WriteString("Setup", "App101", "Demo Caf\xC3\xA9");
        ini.WriteString("Setup", "DestDir102", destDir == "<dest>" ? dest : destDir);
        ini.WriteString("Setup", "License", license.empty() ? "No" : "Yes");
        const std::string text = ini.GetText();
        kelvory::winlib::TMemoryStream source;
        source.Write(text.data(), static_cast<int64_t>(text.size()));
        source.SetPosition(0);
        kelvory::winlib::TFileStream packed(folder + "/SETUP.INS", kelvory::winlib::fmCreate);
        kelvory::distribution::PackSetupInfo(source, packed);
        if (!license.empty()) WriteFile(folder + "/LICENSE.TXT", license);
        if (archive) {
            kelvory::winlib::TStringList list;
            for (const auto& [name, bytes] : files) {
                // Sources sit under src/sub, yet the install test expects them directly in the
                // chosen folder, restored by name only.
                WriteFile(scratch / ("src/sub/" + name), bytes);
                list.Add(scratch / ("src/sub/" + name));
            }
            // Backup returns true on success; max compression makes the archive hold compressed
            // blocks that the damaged-block row can break.
            kelvory::distribution::TBackupFile backup(nullptr);
            backup.SetCompressionLevel(kelvory::distribution::TCompressionLevel::clMax);
            EXPECT_TRUE(backup.Backup(list, folder + "/SETUP.Z"));
        }
    }
};

class Wizard : public ScriptedDialogs {
protected:
    void SetUp() override {
        ScriptedDialogs::SetUp();
        kelvory::winlib::test::EnsureApplication();
        kelvory::winlib::Application(); // its default error handler shows what reaches it
    }
    // Tests that delete the wizard themselves set m_wizard to nullptr, so this delete never runs
    // twice on one object.
    void TearDown() override {
        delete m_wizard;
        ScriptedDialogs::TearDown();
    }

    // OnClose only counts closes. FormShow runs under CallSafely, so an exception from the start
    // steps reaches the application's error handler and shows as a box instead of ending the test.
    TSetupWizard& Start(const std::string& folder) {
        m_wizard = new TSetupWizard(nullptr, folder);
        m_wizard->OnClose = [this](kelvory::winlib::TObject*, kelvory::winlib::TCloseAction&) { ++m_closes; };
        kelvory::winlib::CallSafely([&] { m_wizard->FormShow(m_wizard); });
        return *m_wizard;
    }
    // Clicks [button] as a user would: only when it is enabled, its errors going to the handler.
    void Click(kelvory::winlib::TControl* button) {
        // An ASSERT here returns only from Click, so the calling test carries on after a disabled
        // button.
        ASSERT_TRUE(button->GetEnabled()) << button->GetName();
        kelvory::winlib::CallSafely([&] { button->Click(); });
    }
    int32_t Page() const { return m_wizard->notebook->GetPageIndex(); }
    // Collects the Text of every transcript record in order. Folder dialogs are included, not only
    // message boxes.
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& record : Dialogs().Transcript()) texts.push_back(record.Text);
        return texts;
    }

    TSetupWizard* m_wizard = nullptr;
    int m_closes = 0;
};

TEST_F(Wizard, WithoutALicenceTheLicencePageIsSkippedBothWays) {
    TSetupFolder setup("");
    TSetupWizard& w = Start(setup.folder);
    EXPECT_EQ(w.welcomeTitle->GetCaption(), "Welcome to the Pandrel Wizard for Demo Caf\xC3\xA9");
    EXPECT_EQ(w.destinationText->GetCaption(), "Setup will install Demo Caf\xC3\xA9 in the following folder.");
    EXPECT_EQ(w.destinationFolder->GetCaption(), setup.dest);
    // Four lines: the [Setup] header and the three keys TSetupFolder wrote.
    EXPECT_EQ(w.setupInfoMemo->GetLines()->GetCount(), 4);
    EXPECT_FALSE(w.backButton->GetEnabled());
    Click(w.nextButton);
    EXPECT_EQ(Page(), TSetupWizard::pgDestination);
    EXPECT_TRUE(w.backButton->GetEnabled());
    EXPECT_TRUE(w.nextButton->GetEnabled());
    Click(w.backButton);
    EXPECT_EQ(Page(), TSetupWizard::pgWelcome);
    EXPECT_FALSE(w.backButton->GetEnabled());
    EXPECT_TRUE(w.nextButton->GetEnabled());
    EXPECT_TRUE(Dialogs().Transcript().empty());
}

TEST_F(Wizard, TheLicencePageHoldsNextUntilAccepted) {
    TSetupFolder setup("Terms.\nMore terms.\n");
    TSetupWizard& w = Start(setup.folder);
    EXPECT_TRUE(w.HasLicense());
    Click(w.nextButton);
    ASSERT_EQ(Page(), TSetupWizard::pgLicense);
    EXPECT_EQ(w.licenseMemo->GetLines()->GetTextStr(), "Terms.\nMore terms.\n");
    EXPECT_TRUE(w.licenseMemo->GetReadOnly());
    struct Step {
        kelvory::winlib::TRadioButton* choose;
        bool nextEnabled;
    };
    // Accept, decline, accept shows Next follows the current choice each time, not just the first
    // one made.
    for (const Step& step : {Step{w.acceptButton, true}, Step{w.declineButton, false}, Step{w.acceptButton, true}}) {
        step.choose->SetChecked(true);
        EXPECT_EQ(w.nextButton->GetEnabled(), step.nextEnabled);
    }
    Click(w.nextButton);
    EXPECT_EQ(Page(), TSetupWizard::pgDestination);
    // Coming back disables Next although "accept" is still selected.
    Click(w.backButton);
    EXPECT_EQ(Page(), TSetupWizard::pgLicense);
    EXPECT_FALSE(w.nextButton->GetEnabled());
    EXPECT_TRUE(w.acceptButton->GetChecked());
    Click(w.backButton);
    EXPECT_EQ(Page(), TSetupWizard::pgWelcome);
    EXPECT_TRUE(w.nextButton->GetEnabled());
}

TEST_F(Wizard, InstallRestoresByNameIntoTheChosenFolderAndCloses) {
    TSetupFolder setup("");
    const std::string tmp = setup.scratch / "tmp";
    fs::create_directories(tmp);
    // TMPDIR points at an empty scratch folder so the test can check afterwards that the install
    // left nothing in it. It is restored, or unset if it was absent, before any expectation runs.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const std::string cwd = fs::current_path().string();
    // With another working folder, a wizard that found its files relative to the working folder
    // rather than the folder passed in would fail here.
    fs::current_path(setup.scratch / "src"); // started from another working folder

    TSetupWizard& w = Start(setup.folder);
    Click(w.nextButton);
    // Queued before Browse, so the folder dialog returns this path; the transcript records the
    // folder the dialog started from.
    Dialogs().Answer(setup.scratch / "chosen");
    Click(w.browseButton);
    EXPECT_EQ(w.destinationFolder->GetCaption(), setup.scratch / "chosen");
    EXPECT_EQ(Dialogs().Transcript().back().Kind, "Folder");
    EXPECT_EQ(Dialogs().Transcript().back().Text, setup.dest); // it started at the folder shown
    // Snapshot of the whole scratch tree; after the install only entries under chosen may differ.
    const auto before = Tree(setup.scratch.Path());
    // Next on the destination page runs the whole install before Click returns, so the finished
    // page and the close count can be checked right after.
    Click(w.nextButton);

    fs::current_path(cwd);
    if (oldTmp)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(Page(), TSetupWizard::pgFinished);
    EXPECT_EQ(m_closes, 1);
    EXPECT_EQ(w.nextButton->GetCaption(), "Finish");
    EXPECT_FALSE(w.cancelButton->GetEnabled());
    EXPECT_FALSE(w.backButton->GetEnabled());
    EXPECT_EQ(w.progressGauge->GetProgress(), 100);
    for (const auto& [name, bytes] : setup.files) EXPECT_EQ(ReadFile(setup.scratch / ("chosen/" + name)), bytes);
    EXPECT_TRUE(IsExecutable(setup.scratch / "chosen/demo"));
    EXPECT_FALSE(IsExecutable(setup.scratch / "chosen/readme.txt"));
    auto after = Tree(setup.scratch.Path());
    std::erase_if(after, [](const auto& e) { return e.first.starts_with("chosen"); });
    EXPECT_EQ(after, before) << "written outside the destination";
    EXPECT_TRUE(fs::is_empty(tmp));
    // A single record, the Folder dialog, means no message box appeared during the install.
    EXPECT_TRUE(Dialogs().Transcript().size() == 1) << "no box but the folder dialog";
}

TEST_F(Wizard, MissingAndDamagedFiles) {
    struct Row {
        const char* what;
        std::function<void(TSetupFolder&)> damage;
        std::string destDir;
        int32_t page; // where the wizard stays after Next on the destination page
        std::vector<std::string> boxes;
        int closes;
    };
    const Row rows[] = {
        {"no setup.z",
         [](TSetupFolder& s) { fs::remove(s.folder + "/SETUP.Z"); },
         "<dest>",
         TSetupWizard::pgProgress,
         {"Setup is corrupt!"},
         0},
        {"a damaged block",
         [](TSetupFolder& s) {
             std::string bytes = ReadFile(s.folder + "/SETUP.Z");
             bytes[bytes.size() - 12] = static_cast<char>(bytes[bytes.size() - 12] ^ 0x5A); // inside the last block
             WriteFile(s.folder + "/SETUP.Z", bytes);
         },
         "<dest>",
         TSetupWizard::pgProgress,
         {"Compression error"},
         0},
        {"an unreadable header",
         [](TSetupFolder& s) { WriteFile(s.folder + "/SETUP.Z", "xy"); },
         "<dest>",
         TSetupWizard::pgProgress,
         {"Cannot read archive."},
         0},
        {"an empty destination",
         [](TSetupFolder&) {},
         "",
         TSetupWizard::pgDestination,
         {"Please choose a destination folder."},
         0},
    };
    // The fixture's transcript keeps growing across rows, so before marks where this row's records
    // begin. Two Next clicks go from welcome to destination and then try to install.
    for (const Row& row : rows) {
        TSetupFolder setup("", row.destDir);
        row.damage(setup);
        const size_t before = Dialogs().Transcript().size();
        m_closes = 0;
        TSetupWizard& w = Start(setup.folder);
        Click(w.nextButton);
        Click(w.nextButton);
        EXPECT_EQ(Page(), row.page) << row.what;
        std::vector<std::string> boxes = BoxTexts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(boxes, row.boxes) << row.what;
        EXPECT_EQ(m_closes, row.closes) << row.what;
        // Cancel stays enabled in every row so the user can still leave; on the progress page Next
        // is also disabled.
        EXPECT_TRUE(w.cancelButton->GetEnabled()) << row.what;
        if (row.page == TSetupWizard::pgProgress) {
            EXPECT_FALSE(w.nextButton->GetEnabled()) << row.what;
        }
        // Deleted here and nulled so the next row's Start does not leak the wizard and TearDown
        // does not delete it again.
        delete m_wizard;
        m_wizard = nullptr;
    }
}

TEST_F(Wizard, NoSetupInformationMeansACorruptSetup) {
    TScratch scratch;
    // A scratch folder with no SETUP.INS: FormShow shows one box and closes the wizard once.
    Start(scratch.Path());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Setup is corrupt!"});
    EXPECT_EQ(m_closes, 1);
}

TEST_F(Wizard, TheStartStepsRunAfterThePreparingDialogAndItsCancelEndsTheProgram) {
    TSetupFolder setup("");
    struct Row {
        std::string answer; // what the preparing dialog's ShowModal returns
        int closes;
    };
    // Answer "modal 1" lets the start continue with no close, while "modal 2" closes once. In both
    // cases destinationFolder shows dest, so the start steps ran even when the preparing dialog
    // was cancelled.
    for (const Row& row : {Row{"modal 1", 0}, Row{"modal 2", 1}}) {
        m_closes = 0;
        Dialogs().Answer(row.answer);
        m_wizard = new TSetupWizard(nullptr, setup.folder);
        kelvory::distribution::TPreparingDialog preparing(nullptr);
        // Replaces the wizard's preparing step with a real TPreparingDialog, whose ShowModal is
        // answered through Dialogs.
        m_wizard->RunPreparingDialog = [&] { return preparing.Prepare(); };
        m_wizard->OnClose = [this](kelvory::winlib::TObject*, kelvory::winlib::TCloseAction&) { ++m_closes; };
        kelvory::winlib::CallSafely([&] { m_wizard->FormShow(m_wizard); });
        EXPECT_EQ(m_closes, row.closes) << row.answer;
        EXPECT_EQ(Dialogs().Transcript().back().Kind, "ShowModal");
        EXPECT_EQ(Dialogs().Transcript().back().Caption, "Pandrel Wizard");
        EXPECT_EQ(m_wizard->destinationFolder->GetCaption(), setup.dest) << "the start steps ran: " << row.answer;
        delete m_wizard;
        m_wizard = nullptr;
    }
}

// Only LICENSE.TXT is removed, so SETUP.INS still says License=Yes. The licence page is reached
// with an empty memo and Next held, and the one box's text contains "license.txt".
TEST_F(Wizard, AMissingLicenceFileReachesTheErrorHandler) {
    TSetupFolder setup("terms");
    fs::remove(setup.folder + "/LICENSE.TXT");
    TSetupWizard& w = Start(setup.folder);
    Click(w.nextButton);
    EXPECT_EQ(Page(), TSetupWizard::pgLicense);
    EXPECT_FALSE(w.nextButton->GetEnabled());
    EXPECT_EQ(w.licenseMemo->GetLines()->GetCount(), 0);
    ASSERT_EQ(Dialogs().Transcript().size(), 1u);
    EXPECT_NE(Dialogs().Transcript()[0].Text.find("license.txt"), std::string::npos);
}

TEST(Gauge, ProgressClampsAndPaints) {
    kelvory::winlib::test::EnsureApplication();
    kelvory::distribution::TGauge gauge(nullptr);
    // 102 pixels wide, so a 1-pixel frame on each side leaves columns 1 to 100 for the bar.
    gauge.SetBounds(0, 0, 102, 20);
    struct Row {
        int32_t set;
        int32_t progress;
        int32_t percent;
        int filledColumns;
    };
    // The field inside the 1-pixel frame is 100 pixels wide: one column per percent.
    const Row rows[] = {{0, 0, 0, 0}, {50, 50, 50, 50}, {100, 100, 100, 100}, {150, 100, 100, 100}, {-5, 0, 0, 0}};
    // 150 clamps to 100 and -5 to 0. Each row paints onto a magenta image and counts navy pixels
    // along row 2, inside the frame, so 50 percent fills exactly 50 columns.
    for (const Row& row : rows) {
        gauge.SetProgress(row.set);
        EXPECT_EQ(gauge.GetProgress(), row.progress);
        EXPECT_EQ(gauge.GetPercentDone(), row.percent);
        QImage image(102, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        gauge.PaintControl(painter);
        painter.end();
        int filled = 0;
        for (int x = 1; x <= 100; ++x) filled += image.pixelColor(x, 2) == QColor(0, 0, 128);
        EXPECT_EQ(filled, row.filledColumns) << row.set;
        image.save(QString("setup_gauge_%1.png").arg(row.set)); // a test artefact to look at
    }
    // Lowering the maximum to 10 after progress 100 clamps progress to 10, which is 100 percent of
    // the new maximum.
    gauge.SetProgress(100);
    gauge.SetMaxValue(10);
    EXPECT_EQ(gauge.GetProgress(), 10);
    EXPECT_EQ(gauge.GetPercentDone(), 100);
}

TEST_F(Wizard, PagesPaintedForLooking) {
    TSetupFolder setup("Terms.\n");
    TSetupWizard& w = Start(setup.folder);
    // Walks every page index from pgWelcome to pgFinished. The only check is that the PNG saves,
    // since the images are for people to look at.
    for (int32_t page = TSetupWizard::pgWelcome; page <= TSetupWizard::pgFinished; ++page) {
        w.notebook->SetPageIndex(page);
        QImage image(w.GetClientWidth(), w.GetClientHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        w.PaintTo(image, 0, 0);
        EXPECT_TRUE(image.save(QString("setup_wizard_page%1.png").arg(page)));
    }
}

#ifdef KELVORY_SETUP_PROGRAM
// The built program, copied into a folder without setup information and started from elsewhere:
// it says the setup is corrupt and ends.
TEST(SetupProgram, WithoutSetupInformationItSaysSoAndEnds) {
    TScratch scratch;
    fs::copy_file(KELVORY_SETUP_PROGRAM, scratch / "setup");
    WriteFile(scratch / "answers", "");
    // Started from / so no setup folder can be found through the working folder. Offscreen Qt
    // needs no X server, and timeout turns a hang into a non-zero exit that fails the expectation.
    const std::string command = "cd / && KELVORY_TEST_DIALOGS='" + scratch / "answers" + "' KELVORY_TEST_LOG='" +
                                scratch / "log" + "' QT_QPA_PLATFORM=offscreen timeout 120 '" + scratch / "setup" +
                                "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(scratch / "log"), "MessageBox|setup|Setup is corrupt!|OK\n");
}
#endif

} // namespace
} // namespace archive_test
