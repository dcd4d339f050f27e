// DialogsTest.cpp — MessageBox button sets and results, the scripted dialog service and its transcript.
#include "winlib/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvory::winlib {
namespace {

// Installs a scripted service for one test and puts the previous one back afterwards.
class ScriptedDialogs : public testing::Test {
protected:
    // Keeps a raw pointer to the scripted service before ownership moves into the global slot, and
    // holds on to whatever service was installed before it. The pointer stays valid only until
    // TearDown replaces the service.
    void SetUp() override {
        auto service = std::make_unique<TScriptedDialogService>();
        m_service = service.get();
        m_previous = SetDialogService(std::move(service));
    }
    // Reinstalls the earlier service so later tests see the one they had. The returned unique_ptr
    // is dropped, which destroys this test's scripted service.
    void TearDown() override { SetDialogService(std::move(m_previous)); }

    TScriptedDialogService& Service() { return *m_service; }

private:
    TScriptedDialogService* m_service = nullptr;
    std::unique_ptr<TDialogService> m_previous;
};

// Each row gives the result codes of the buttons in the order they appear, then the default.
// Comparing whole vectors also checks the order. DEFBUTTON picks a button by position: 3 on
// abort/retry/ignore gives IDIGNORE.
TEST(MessageBoxFlags, ButtonSetsAndDefaults) {
    struct Row {
        uint32_t flags;
        std::vector<int> results;
        int defaultResult;
    };
    const Row rows[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDYES},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, IDYES}, // no fourth button: the first
        {0x9, {}, 0}, // not a button set
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << r.flags);
        std::vector<int> results;
        for (const TDialogButton& b : MessageBoxButtons(r.flags)) results.push_back(b.result);
        EXPECT_EQ(results, r.results);
        EXPECT_EQ(MessageBoxDefault(r.flags), r.defaultResult);
    }
    // Fixes two result constants to their numeric values.
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDNO, 7);
}

// Each dialog consumes one queued answer, in order. Matching ignores case, so "no" picks the No
// button, and the transcript records the button's own name. An answer that matches no button is
// still consumed and gives the default. An empty queue gives the default too: DEFBUTTON2 on Yes/No
// gives IDNO. Unusable flags give 0, recorded as "<Invalid>".
TEST_F(ScriptedDialogs, MessageBoxAnswersFromTheQueueElseTheDefault) {
    Service().Answer("no");
    Service().Answer("Retry"); // not a button of the second box: its default
    EXPECT_EQ(DialogService().MessageBox("Save?", "Kelvory", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(DialogService().MessageBox("Really?", "Kelvory", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(DialogService().MessageBox("Empty queue", "K", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DialogService().MessageBox("Bad", "K", 0xA), 0);
    const auto& t = Service().Transcript();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].Kind, "MessageBox");
    EXPECT_EQ(t[0].Caption, "Kelvory");
    EXPECT_EQ(t[0].Text, "Save?");
    EXPECT_EQ(t[0].Answer, "No");
    EXPECT_EQ(t[1].Answer, "Cancel");
    EXPECT_EQ(t[2].Answer, "No");
    EXPECT_EQ(t[3].Answer, "<Invalid>");
}

// MessageDlg turns the chosen button into a modal result. A warning box takes its type's title
// "Warning", while mtCustom takes the caption set by SetMessageCaption.
TEST_F(ScriptedDialogs, MessageDlgGivesModalResults) {
    SetMessageCaption("Demo");
    Service().Answer("Cancel");
    EXPECT_EQ(MessageDlg("File is not saved, save now?", TMsgDlgType::mtWarning, mbYes | mbNo | mbCancel), mrCancel);
    EXPECT_EQ(MessageDlg("Go?", TMsgDlgType::mtCustom, mbYes | mbNo), mrYes); // empty queue: first button
    const auto& t = Service().Transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Caption, "Warning");
    EXPECT_EQ(t[0].Text, "File is not saved, save now?");
    EXPECT_EQ(t[1].Caption, "Demo");
    // The message caption outlives the fixture, so it is cleared here.
    SetMessageCaption("");
}

TEST_F(ScriptedDialogs, MessageDlgOfAnUnknownTypeIsACustomOne) {
    // Host code may pass any type number: one outside the list carries the title, like mtCustom.
    SetMessageCaption("Demo");
    // The queue is empty, so the only button, OK, is chosen and comes back as mrOk.
    EXPECT_EQ(MessageDlg("Go?", static_cast<TMsgDlgType>(9), mbOK), mrOk);
    ASSERT_EQ(Service().Transcript().size(), 1u);
    EXPECT_EQ(Service().Transcript()[0].Caption, "Demo");
    SetMessageCaption("");
}

// A "modal" answer must be a number that fits the result. One too large and one that is not a
// number both give mrNone, and neither runs the form's loop.
TEST_F(ScriptedDialogs, ModalAnswerThatIsNoNumberGivesNone) {
    Service().Answer("modal 99999999999");
    Service().Answer("modal x");
    int loops = 0;
    EXPECT_EQ(DialogService().ShowModal("Form", [&] { return ++loops; }), mrNone);
    EXPECT_EQ(DialogService().ShowModal("Form", [&] { return ++loops; }), mrNone);
    EXPECT_EQ(loops, 0); // answered from the queue, the form's loop never ran
}

// A "<Cancel>" answer and an empty queue both make InputBox return its default. InputQuery on an
// empty queue returns false and leaves the caller's string untouched. It still adds the fourth
// transcript entry.
TEST_F(ScriptedDialogs, InputBoxGivesTextOrDefault) {
    Service().Answer("forty two");
    Service().Answer("<Cancel>");
    EXPECT_EQ(InputBox("/opt/demo/Demo", "Your name?", ""), "forty two");
    EXPECT_EQ(InputBox("/opt/demo/Demo", "Again?", "dflt"), "dflt");
    EXPECT_EQ(InputBox("/opt/demo/Demo", "Queue empty?", "x"), "x");
    std::string value = "keep";
    EXPECT_FALSE(InputQuery("c", "p", value));
    EXPECT_EQ(value, "keep");
    const auto& t = Service().Transcript();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].Kind, "InputBox");
    EXPECT_EQ(t[0].Caption, "/opt/demo/Demo");
    EXPECT_EQ(t[0].Text, "Your name?");
    EXPECT_EQ(t[1].Answer, "<Cancel>");
}

// The default extension is added only when the last path part has none. "/tmp/proj" becomes
// "/tmp/proj.kvq", and the dot in "dir.d" does not count. With the queue empty, the dialog returns
// nullopt and the transcript records "<Cancel>".
TEST_F(ScriptedDialogs, FileDialogsApplyTheDefaultExtension) {
    Service().Answer("/tmp/proj");
    Service().Answer("/tmp/proj.txt");
    Service().Answer("/tmp/dir.d/proj");
    TFileDialogOptions o;
    o.DefaultExt = "kvq";
    o.Filter = "Quick Kelvory Files (*.kvq)|*.kvq|*.anything|*.*";
    EXPECT_EQ(DialogService().SaveFile(o), "/tmp/proj.kvq");
    EXPECT_EQ(DialogService().OpenFile(o), "/tmp/proj.txt");
    EXPECT_EQ(DialogService().OpenFile(o), "/tmp/dir.d/proj.kvq");
    EXPECT_EQ(DialogService().OpenFile(o), std::nullopt);
    EXPECT_EQ(Service().Transcript().at(0).Kind, "Save");
    EXPECT_EQ(Service().Transcript().at(3).Answer, "<Cancel>");
}

// A "modal 7" answer returns 7 without calling the loop. With no answer left, the loop runs once
// and its return value becomes the result.
TEST_F(ScriptedDialogs, ShowModalTakesAModalAnswerOrRunsTheLoop) {
    Service().Answer("modal 7");
    int loops = 0;
    EXPECT_EQ(DialogService().ShowModal("Options",
                                        [&] {
                                            ++loops;
                                            return 1;
                                        }),
              7);
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(DialogService().ShowModal("Options",
                                        [&] {
                                            ++loops;
                                            DialogService().ShowMessage("inside", "Options");
                                            return mrOk;
                                        }),
              mrOk);
    EXPECT_EQ(loops, 1);
    const auto& t = Service().Transcript();
    ASSERT_EQ(t.size(), 3u);
    // The ShowModal entry is written before its loop runs, so the nested ShowMessage follows it.
    // Its answer "1" is mrOk written as a number.
    EXPECT_EQ(t[1].Kind, "ShowModal"); // recorded before what the form showed
    EXPECT_EQ(t[1].Answer, "1");
    EXPECT_EQ(t[2].Kind, "ShowMessage");
}

// Fields are joined with '|'. A backslash escapes any '|', CR, LF or backslash inside a field, so
// each record stays on one line and splits back cleanly: "a|b" becomes "a\|b".
TEST(DialogTranscript, RecordLineEscapesSeparators) {
    EXPECT_EQ(FormatRecord({"MessageBox", "a|b", "one\r\ntwo\\", "OK"}), "MessageBox|a\\|b|one\\r\\ntwo\\\\|OK");
}

TEST(DialogTranscript, LogFileGetsOneLinePerDialog) {
    const std::string path = testing::TempDir() + "dialogs_log.txt";
    // Removes any leftover file so the check sees only the lines this test writes.
    std::remove(path.c_str());
    // The constructor queues "Yes" for the MessageBox. ShowMessage records "OK" without taking an
    // answer.
    TScriptedDialogService service({"Yes"});
    service.SetLogFile(path);
    service.MessageBox("Successfully compiled in: \r/x/OUTPUT/", "Demo", MB_YESNO);
    service.ShowMessage("Script not FOUND!", "Demo");
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "MessageBox|Demo|Successfully compiled in: \\r/x/OUTPUT/|Yes\n"
                         "ShowMessage|Demo|Script not FOUND!|OK\n");
    std::remove(path.c_str());
}

// Clearing the service makes the next DialogService() call build a scripted one from the two
// variables. It reads its answers from the file and logs to the second file.
TEST(DialogEnvironment, VariablesSelectTheScriptedServiceWithItsLog) {
    const std::string answers = testing::TempDir() + "dialog_answers.txt";
    const std::string log = testing::TempDir() + "dialog_env_log.txt";
    std::remove(log.c_str());
    {
        std::ofstream out(answers, std::ios::binary);
        // The CRLF line ending still yields the answer "No", so the trailing CR does not reach the
        // matching.
        out << "No\r\nforty two\n";
    }
    setenv("KELVORY_TEST_DIALOGS", answers.c_str(), 1);
    setenv("KELVORY_TEST_LOG", log.c_str(), 1);
    std::unique_ptr<TDialogService> previous = SetDialogService(nullptr); // the next use reads the environment
    EXPECT_EQ(DialogService().MessageBox("Save?", "Demo", MB_YESNO), IDNO);
    EXPECT_EQ(InputBox("Demo", "Name?", ""), "forty two");
    EXPECT_NE(dynamic_cast<TScriptedDialogService*>(&DialogService()), nullptr);
    unsetenv("KELVORY_TEST_DIALOGS");
    unsetenv("KELVORY_TEST_LOG");
    // The variables are unset and the previous service restored before the log is read.
    SetDialogService(std::move(previous));
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "MessageBox|Demo|Save?|No\nInputBox|Demo|Name?|forty two\n");
    std::remove(log.c_str());
    std::remove(answers.c_str());
}

// Only the last path part is checked for a dot. An empty extension leaves the name as it is, and
// an empty name stays empty.
TEST(DialogDefaults, DefaultExtensionOnlyWithoutOne) {
    EXPECT_EQ(ApplyDefaultExt("a", "kv3"), "a.kv3");
    EXPECT_EQ(ApplyDefaultExt("a.b", "kv3"), "a.b");
    EXPECT_EQ(ApplyDefaultExt("x.y/a", "kv3"), "x.y/a.kv3");
    EXPECT_EQ(ApplyDefaultExt("a", ""), "a");
    EXPECT_EQ(ApplyDefaultExt("", "kv3"), "");
}

} // namespace
} // namespace kelvory::winlib
