// SetupBuilderTest.cpp — the setup builder's dialog, headless: deploys of a folder into OUTPUT
// beside a scratch copy of the builder's folder, and what a deploy leaves when something fails.
// Also the wizard's preparing dialog.
#include "ArchiveSupport.h"

#include "distribution/BackupFile.h"
#include "distribution/PreparingDialog.h"
#include "distribution/SetupBuilder.h"
#include "distribution/SetupWizard.h"
#include "tests/winlib/WidgetTestSupport.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/Strings.h"

#include <QImage>

#include <zlib.h>

namespace archive_test {
namespace {

using kelvory::distribution::TSetupBuilder;

// The builder's folder F (with the wizard it ships) and a folder of files to pack.
class Builder : public ScriptedDialogs {
protected:
    // Writes the wizard with mode 0755 beside the builder, since a deploy copies it to
    // OUTPUT/setup and the licence test checks that copy stays executable.
    void SetUp() override {
        ScriptedDialogs::SetUp();
        kelvory::winlib::test::EnsureApplication();
        kelvory::winlib::Application();
        // Tests move the working folder (folderList starts there, relative dialog answers resolve
        // against it), so it is saved here and restored in TearDown.
        m_cwd = fs::current_path().string();
        WriteFile(F + "SETUP.B32", kWizard);
        fs::permissions(F + "SETUP.B32", fs::perms(0755));
        fs::create_directories(src);
    }
    void TearDown() override {
        // Runs before ScriptedDialogs::TearDown so the builder is gone while the dialog scripting
        // it used is still in place; tests that delete it themselves reset the pointer to null
        // first.
        delete m_builder;
        fs::current_path(m_cwd);
        ScriptedDialogs::TearDown();
    }

    TSetupBuilder& Start() {
        // The builder's folder is scratch/dist, the same folder as F without its trailing slash,
        // so GetFolder() is expected to give F.
        m_builder = new TSetupBuilder(nullptr, scratch / "dist");
        return *m_builder;
    }
    // Fills the dialog as a user does, then clicks Deploy; errors go to the default handler.
    void Deploy(const std::string& app, const std::string& dest, const std::string& license = {}) {
        TSetupBuilder& b = *m_builder;
        b.applicationNameEdit->SetText(app);
        b.installFolderEdit->SetText(dest);
        // The open dialog is answered before the click, so Browse picks up the licence path; with
        // no licence the button keeps its caption.
        if (!license.empty()) {
            Dialogs().Answer(license);
            kelvory::winlib::CallSafely([&] { b.licenseButton->Click(); });
        }
        b.folderList->SetDirectory(src);
        kelvory::winlib::CallSafely([&] { b.deployButton->Click(); });
    }
    std::vector<std::string> BoxTexts() {
        // Open records come from the file dialog, not from message boxes, so skipping them leaves
        // only the texts the user was shown.
        std::vector<std::string> texts;
        for (const auto& record : Dialogs().Transcript())
            if (record.Kind != "Open") texts.push_back(record.Text);
        return texts;
    }
    // The names and bytes that OUTPUT/SETUP.Z restores to.
    std::map<std::string, std::string> Restored() {
        // Restores into a fresh scratch folder so nothing from an earlier restore or from the
        // source folder can appear in the returned tree.
        TScratch into;
        kelvory::distribution::TBackupFile restore(nullptr);
        EXPECT_TRUE(restore.Restore(F + "OUTPUT/SETUP.Z", into.Path()));
        return Tree(into.Path());
    }

    const std::string kWizard = "#!/bin/sh\necho wizard\n";
    // Declared before F and src because members initialise in declaration order and both paths are
    // built from scratch.
    TScratch scratch;
    const std::string F = scratch / "dist/";
    const std::string src = scratch / "files";
    TSetupBuilder* m_builder = nullptr;
    std::string m_cwd;
};

TEST_F(Builder, TheDialogAsItOpens) {
    // Moving into src before Start lets the test see that folderList starts at the working folder.
    fs::current_path(src);
    TSetupBuilder& b = Start();
    EXPECT_EQ(b.GetCaption(), "Pandrel Beta*");
    EXPECT_EQ(b.GetClientWidth(), 293);
    EXPECT_EQ(b.GetClientHeight(), 330);
    EXPECT_EQ(b.GetFolder(), F);
    EXPECT_EQ(b.applicationNameEdit->GetText(), "");
    EXPECT_EQ(b.licenseButton->GetCaption(), "Browse...");
    EXPECT_EQ(b.deployButton->GetCaption(), "Deploy");
    EXPECT_EQ(b.closeButton->GetCaption(), "Close");
    EXPECT_EQ(b.folderList->GetDirectory(), src); // it starts at the working folder
    EXPECT_FALSE(b.fileList->GetVisible());
    EXPECT_EQ(b.licenseDialog->GetFilter(), "Text Files (*.txt)|*.txt|All Files|*.*");
    QImage image(b.GetClientWidth(), b.GetClientHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    b.PaintTo(image, 0, 0);
    EXPECT_TRUE(image.save(QString::fromStdString(m_cwd + "/setup_builder.png"))); // a test artefact to look at
}

TEST_F(Builder, DeployWithAndWithoutALicence) {
    // The literal is split after "\x7F" because E and F are hex digits that would otherwise join
    // the escape; the explicit length 8 keeps the embedded NUL.
    const std::map<std::string, std::string> files = {
        {"demo", std::string("\x7F"
                             "ELF\x02\x01\x01\x00",
                             8) +
                     RandomBytes(40000, 7)},
        {"Read Me.txt", TextBytes(20000)},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : files) WriteFile(src + "/" + name, bytes);
    // The sub folder and its file must not appear in Restored(), which is compared to the three
    // top-level files only.
    fs::create_directories(src + "/sub"); // a folder is no file to pack
    WriteFile(src + "/sub/inner", "not packed");
    WriteFile(scratch / "terms.txt", "You may.\n");
    struct Row {
        const char* what;
        std::string license; // the file the open dialog answers, or none
        std::string ini;
        std::string licenseFile; // OUTPUT/LICENSE.TXT afterwards; "-" for none
    };
    const Row rows[] = {
        {"no licence", "", "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=No\n", "-"},
        {"a licence", scratch / "terms.txt", "[Setup]\nApp101=Demo\nDestDir102=/opt/demo\nLicense=Yes\n", "You may.\n"},
    };
    for (const Row& row : rows) {
        // Each row starts without OUTPUT and setup1.tmp, since a later deploy keeps extra INI
        // lines and an earlier LICENSE.TXT (see the second-deploy test).
        fs::remove_all(F + "OUTPUT");
        fs::remove(F + "setup1.tmp");
        // The transcript spans every row, so its length before this deploy is used to cut away the
        // earlier rows' boxes.
        const size_t before = BoxTexts().size();
        Start();
        Deploy("Demo", "/opt/demo", row.license);
        std::vector<std::string> boxes = BoxTexts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(boxes, std::vector<std::string>{"Successfully Created in: " + F + "OUTPUT"}) << row.what;
        if (!row.license.empty()) {
            EXPECT_EQ(m_builder->licenseButton->GetCaption(), row.license) << row.what;
        }

        EXPECT_EQ(ReadFile(F + "setup1.tmp"), row.ini) << row.what;
        const std::string packed = ReadFile(F + "OUTPUT/SETUP.INS");
        ASSERT_GE(packed.size(), 2u);
        // SETUP.INS is the INI text compressed with zlib: it starts with a zlib header and
        // inflates back to exactly setup1.tmp.
        EXPECT_EQ(packed.substr(0, 2), "\x78\x01") << row.what;
        EXPECT_EQ(Inflated(packed), row.ini) << row.what;
        EXPECT_FALSE(fs::exists(F + "SETUP.INS")) << "moved into OUTPUT: " << row.what;
        if (row.licenseFile == "-")
            EXPECT_FALSE(fs::exists(F + "OUTPUT/LICENSE.TXT")) << row.what;
        else
            EXPECT_EQ(ReadFile(F + "OUTPUT/LICENSE.TXT"), row.licenseFile) << row.what;
        EXPECT_EQ(ReadFile(F + "OUTPUT/setup"), kWizard) << row.what;
        EXPECT_TRUE(IsExecutable(F + "OUTPUT/setup")) << row.what;
        // Only the three files come back, so the empty file is packed and the sub folder is not.
        EXPECT_EQ(Restored(), files) << row.what;
        delete m_builder;
        m_builder = nullptr;
    }
}

TEST_F(Builder, AnEmptyFolderGivesTheHeaderAndTheEndEntryOnly) {
    Start();
    Deploy("Nothing", "/opt/nothing");
    // Title length 0, total bytes 0, file count 0, then the end entry 0.
    EXPECT_EQ(ReadFile(F + "OUTPUT/SETUP.Z"), TBytes().Header("", 0, 0).I32(0).Data());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Successfully Created in: " + F + "OUTPUT"});
}

TEST_F(Builder, ASecondDeployReplacesTheFilesAndKeepsTheRest) {
    WriteFile(src + "/one", "first");
    WriteFile(scratch / "terms.txt", "Terms one.\n");
    Start();
    Deploy("Demo", "/opt/demo", scratch / "terms.txt");
    // Someone adds to the INI text beside the builder between the two deploys.
    WriteFile(F + "setup1.tmp", ReadFile(F + "setup1.tmp") + "Note=kept\n[Mine]\nx=1\n");
    WriteFile(F + "SETUP.B32", kWizard + "# newer\n");
    fs::remove(src + "/one");
    WriteFile(src + "/two", "second");
    delete m_builder;
    Start();
    // With no licence chosen the INI says License=No, yet LICENSE.TXT from the first deploy is
    // left in OUTPUT.
    Deploy("Demo 2", "~/demo"); // no licence this time
    EXPECT_EQ(ReadFile(F + "setup1.tmp"),
              "[Setup]\nApp101=Demo 2\nDestDir102=~/demo\nLicense=No\nNote=kept\n[Mine]\nx=1\n");
    EXPECT_EQ(Inflated(ReadFile(F + "OUTPUT/SETUP.INS")), ReadFile(F + "setup1.tmp"));
    EXPECT_EQ(ReadFile(F + "OUTPUT/LICENSE.TXT"), "Terms one.\n"); // the earlier licence stays
    EXPECT_EQ(ReadFile(F + "OUTPUT/setup"), kWizard + "# newer\n");
    // The archive is rebuilt from the folder as it is now: "one" is gone and only "two" is
    // restored.
    EXPECT_EQ(Restored(), (std::map<std::string, std::string>{{"two", "second"}}));
    const std::string done = "Successfully Created in: " + F + "OUTPUT";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{done, done}));
}

TEST_F(Builder, ALicenceChosenInsideTheSetupFolderIsCopiedOntoItselfUnharmed) {
    WriteFile(F + "OUTPUT/LICENSE.TXT", "Terms kept.\n");
    Start();
    Deploy("Demo", "/opt/demo", F + "OUTPUT/LICENSE.TXT");
    // Choosing the existing OUTPUT/LICENSE.TXT as the licence must not truncate it when it is
    // copied to the same path.
    EXPECT_EQ(ReadFile(F + "OUTPUT/LICENSE.TXT"), "Terms kept.\n");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Successfully Created in: " + F + "OUTPUT"});
}

TEST_F(Builder, FailuresStopOrEndWithAFailureBox) {
    WriteFile(src + "/one", "first");
    const std::string failed = "Failed to create the setup in: " + F + "OUTPUT";
    struct Row {
        const char* what;
        std::function<void()> damage;
        std::vector<std::string> boxes;
        std::vector<std::string> written; // files of OUTPUT afterwards
    };
    // Rows: a missing wizard stops with only its box after SETUP.INS and SETUP.Z exist; an
    // unwritable archive gives its error and the failure box but still copies setup; a missing
    // licence stops before OUTPUT gets any file.
    const Row rows[] = {
        {"no wizard beside the builder",
         [this] { fs::remove(F + "SETUP.B32"); },
         {"Cannot open file " + F + "SETUP.B32."},
         {"SETUP.INS", "SETUP.Z"}},
        {"an archive that cannot be written",
         [this] { fs::create_directories(F + "OUTPUT/SETUP.Z"); },
         {"Cannot write to archive " + F + "OUTPUT/SETUP.Z: Is a directory", failed},
         {"SETUP.INS", "SETUP.Z", "setup"}},
        {"a missing licence file",
         [this] {
             // The click only records the path, without a box or throw; the box counted after
             // `before` comes from the deploy itself, when it opens the licence file.
             Dialogs().Answer(scratch / "gone.txt");
             m_builder->licenseButton->Click();
         },
         {"Cannot open file " + scratch / "gone.txt" + "."},
         {}},
    };
    for (const Row& row : rows) {
        fs::remove_all(F + "OUTPUT");
        // The first row deletes the wizard, so each row writes it back along with a fresh OUTPUT.
        WriteFile(F + "SETUP.B32", kWizard);
        Start();
        row.damage();
        // Taken after damage(), so only the boxes of this deploy are compared.
        const size_t before = BoxTexts().size();
        Deploy("Demo", "/opt/demo");
        std::vector<std::string> boxes = BoxTexts();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(boxes, row.boxes) << row.what;
        std::vector<std::string> written;
        // Every row ends with OUTPUT present, even the licence row where it stays empty, so
        // listing it does not throw.
        for (const auto& entry : fs::directory_iterator(F + "OUTPUT")) written.push_back(entry.path().filename());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, row.written) << row.what;
        delete m_builder;
        m_builder = nullptr;
    }
}

// The wizard installs by the last part of a name, and a backslash separates parts there too: a
// folder holding "a.txt" and "x\a.txt" would give two entries the wizard installs as one file.
TEST_F(Builder, TwoFilesThatWouldInstallUnderOneNameAreRefused) {
    WriteFile(src + "/a.txt", "A");
    Start();
    Deploy("Demo", "/opt/demo");
    const std::string archive = ReadFile(F + "OUTPUT/SETUP.Z");
    // On this platform the backslash is part of one file name in src, not a subfolder.
    WriteFile(src + "/x\\a.txt", "X");
    delete m_builder;
    Start();
    Deploy("Demo", "/opt/demo");
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Successfully Created in: " + F + "OUTPUT",
                                        "Two files would install as a.txt: " + src + "/a.txt and " + src + "/x\\a.txt",
                                        "Failed to create the setup in: " + F + "OUTPUT"}));
    // A refused deploy leaves the earlier SETUP.Z byte for byte, so the restore still gives only
    // a.txt.
    EXPECT_EQ(ReadFile(F + "OUTPUT/SETUP.Z"), archive) << "the archive of the first deploy stays";
    EXPECT_EQ(Restored(), (std::map<std::string, std::string>{{"a.txt", "A"}}));
}

TEST_F(Builder, BrowseTakesTheChosenFileAndCancelKeepsTheCaption) {
    TSetupBuilder& b = Start();
    // The relative answer given later resolves against scratch, giving scratch/terms.txt.
    fs::current_path(scratch.Path());
    Dialogs().Answer("<Cancel>");
    b.licenseButton->Click();
    EXPECT_EQ(b.licenseButton->GetCaption(), "Browse...");
    Dialogs().Answer("terms.txt"); // a relative answer becomes the full path
    b.licenseButton->Click();
    EXPECT_EQ(b.licenseButton->GetCaption(), scratch / "terms.txt");
    // Both clicks show an open dialog and nothing else is shown, so the transcript holds exactly
    // two records.
    ASSERT_EQ(Dialogs().Transcript().size(), 2u);
    EXPECT_EQ(Dialogs().Transcript()[0].Kind, "Open");
    int closes = 0;
    // Close only has to trigger the form's close path, which is counted through OnClose.
    b.OnClose = [&](kelvory::winlib::TObject*, kelvory::winlib::TCloseAction&) { ++closes; };
    b.closeButton->Click();
    EXPECT_EQ(closes, 1);
}

TEST(PreparingDialog, StepsByFiveAndClosesAtAHundredOrOnCancel) {
    kelvory::winlib::test::EnsureApplication();
    kelvory::distribution::TPreparingDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetCaption(), "Pandrel Wizard");
    EXPECT_EQ(dialog.GetClientWidth(), 376);
    EXPECT_EQ(dialog.GetClientHeight(), 117);
    EXPECT_EQ(dialog.Timer1->GetInterval(), 100u);
    EXPECT_TRUE(dialog.Timer1->GetEnabled()); // from its creation on
    // Each tick adds 5, so 19 ticks reach 95 and the dialog stays open.
    for (int tick = 1; tick <= 19; ++tick) dialog.Timer1Timer(nullptr);
    EXPECT_EQ(dialog.ProgressBar1->GetPosition(), 95);
    EXPECT_EQ(dialog.GetModalResult(), kelvory::winlib::mrNone);
    QImage image(dialog.GetClientWidth(), dialog.GetClientHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    dialog.PaintTo(image, 0, 0);
    EXPECT_TRUE(image.save("setup_preparing.png")); // a test artefact to look at
    // The 20th tick reaches 100, which sets mrOk and stops the timer.
    dialog.Timer1Timer(nullptr);
    EXPECT_EQ(dialog.ProgressBar1->GetPosition(), 100);
    EXPECT_EQ(dialog.GetModalResult(), kelvory::winlib::mrOk);
    EXPECT_FALSE(dialog.Timer1->GetEnabled());

    kelvory::distribution::TPreparingDialog cancelled(nullptr);
    // Cancel closes with mrCancel and stops the timer although no tick has run.
    cancelled.Button1->Click();
    EXPECT_EQ(cancelled.GetModalResult(), kelvory::winlib::mrCancel);
    EXPECT_FALSE(cancelled.Timer1->GetEnabled());
}

} // namespace
} // namespace archive_test
