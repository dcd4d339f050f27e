// CommonDialogsTest.cpp — the file dialog components: what Execute asks the dialog service, what
// it does with the answer, and their streaming.
#include "StreamBytes.h"

#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <gtest/gtest.h>

namespace kelvory::winlib {
namespace {

// Records the file dialog it was asked for and answers it with a canned choice.
class TRecordingService final : public TDialogService {
public:
    // answer is what OpenFile and SaveFile return, and kind and asked record the last file
    // request.
    std::optional<std::string> answer;
    std::string kind;
    TFileDialogOptions asked;

    // The other requests get fixed answers, since these tests only use the file dialogs.
    int MessageBox(std::string_view, std::string_view, uint32_t) override { return IDOK; }
    int MessageDlg(std::string_view, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    void ShowMessage(std::string_view, std::string_view) override {}
    std::optional<std::string> InputQuery(std::string_view, std::string_view, std::string_view) override { return {}; }
    std::optional<std::string> OpenFile(const TFileDialogOptions& options) override { return Ask("Open", options); }
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override { return Ask("Save", options); }
    std::optional<std::string> SelectDirectory(std::string_view, std::string_view) override { return {}; }
    int ShowModal(std::string_view, const std::function<int()>&) override { return mrCancel; }

private:
    std::optional<std::string> Ask(const char* what, const TFileDialogOptions& options) {
        kind = what;
        asked = options;
        return answer;
    }
};

class CommonDialogsFixture : public testing::Test {
protected:
    // The recorder is installed in place of the current service. SetDialogService returns the
    // previous one, which TearDown puts back so later tests keep their own. The raw pointer is
    // taken before the move.
    void SetUp() override {
        auto recording = std::make_unique<TRecordingService>();
        service = recording.get();
        previous = SetDialogService(std::move(recording));
    }
    void TearDown() override { SetDialogService(std::move(previous)); }

    TRecordingService* service = nullptr;
    std::unique_ptr<TDialogService> previous;
    TComponent owner{nullptr};
};

// A choice without an extension gets DefaultExt appended, and a choice that has one keeps it. A
// cancelled dialog returns false and leaves FileName as set.
TEST_F(CommonDialogsFixture, ExecutePassesTheSettingsAndTakesTheChoice) {
    const struct {
        const char* name;
        bool save;
        TOpenOptions options;
        std::optional<std::string> answer;
        bool result;
        const char* fileName; // after Execute
        bool fileMustExist;
        bool overwritePrompt;
    } cases[] = {
        {"open, extension added", false, OpenOptionBit(ofFileMustExist) | OpenOptionBit(ofHideReadOnly), "/d/chosen",
         true, "/d/chosen.kvq", true, false},
        {"save, extension kept", true, OpenOptionBit(ofOverwritePrompt), "/d/out.txt", true, "/d/out.txt", false, true},
        {"open cancelled", false, 0, std::nullopt, false, "start.kvq", false, false},
        {"save cancelled", true, OpenOptionBit(ofPathMustExist), std::nullopt, false, "start.kvq", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A TSaveDialog can be held as a TOpenDialog*, and its Execute asks SaveFile rather than
        // OpenFile.
        TOpenDialog* dialog = c.save ? new TSaveDialog(&owner) : new TOpenDialog(&owner);
        dialog->SetTitle("Pick");
        dialog->SetFilter("Kelvory (*.kvq)|*.kvq|All|*.*");
        dialog->SetFilterIndex(2);
        dialog->SetInitialDir("/d");
        dialog->SetFileName("start.kvq");
        dialog->SetDefaultExt("kvq");
        dialog->SetOptions(c.options);
        service->answer = c.answer;
        EXPECT_EQ(dialog->Execute(), c.result);
        EXPECT_EQ(dialog->GetFileName(), c.fileName);
        EXPECT_EQ(service->kind, c.save ? "Save" : "Open");
        const TFileDialogOptions& o = service->asked;
        EXPECT_EQ(o.Title, "Pick");
        EXPECT_EQ(o.Filter, "Kelvory (*.kvq)|*.kvq|All|*.*");
        EXPECT_EQ(o.FilterIndex, 2);
        EXPECT_EQ(o.InitialDir, "/d");
        // The request carries FileName as it stood before Execute, even when the answer replaces
        // it afterwards.
        EXPECT_EQ(o.FileName, "start.kvq");
        EXPECT_EQ(o.DefaultExt, "kvq");
        EXPECT_EQ(o.FileMustExist, c.fileMustExist);
        EXPECT_EQ(o.OverwritePrompt, c.overwritePrompt);
        delete dialog;
    }
}

// Only properties that differ from their defaults are written. The open dialog, given just a name,
// streams nothing beyond its class and name.
TEST_F(CommonDialogsFixture, DialogsStreamTheirPublishedProperties) {
    using namespace stream_bytes;
    auto* open = new TOpenDialog(&owner);
    open->SetName("OpenDialog1");
    auto* save = new TSaveDialog(&owner);
    save->SetName("SaveDialog1");
    save->SetDefaultExt("kvq");
    save->SetFileName("*.kvq");
    save->SetFilter("A|*.a");
    save->SetFilterIndex(2);
    save->SetInitialDir("/tmp");
    save->SetOptions(OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofPathMustExist));
    save->SetTitle("T");

    // Defaults are not written: FilterIndex 1, Options [ofHideReadOnly, ofEnableSizing].
    const std::string expected = "TPF0" + Str("TOpenDialog") + Str("OpenDialog1") + std::string(2, '\0') + "TPF0" +
                                 Str("TSaveDialog") + Str("SaveDialog1") + Str("DefaultExt") + "\x06" + Str("kvq") +
                                 Str("FileName") + "\x06" + Str("*.kvq") + Str("Filter") + "\x06" + Str("A|*.a") +
                                 Str("FilterIndex") + "\x02\x02" + Str("InitialDir") + "\x06" + Str("/tmp") +
                                 Str("Options") + "\x0B" + Str("ofHideReadOnly") + Str("ofPathMustExist") + Str("") +
                                 Str("Title") + "\x06" + Str("T") + std::string(2, '\0') + std::string(1, '\0');
    std::string bytes;
    // Both dialogs are written in one stream, with owner as the root.
    TWriter(bytes, &owner).WriteComponents({open, save});
    EXPECT_EQ(bytes, expected);

    TComponent copyOwner(nullptr);
    TReaderOptions options;
    options.Root = &copyOwner;
    // Maps each streamed class name to its class. An unknown name gets nullptr.
    options.OnFindClass = [](std::string_view name) -> const TClass* {
        if (name == "TOpenDialog") return &TOpenDialog::StaticClass();
        if (name == "TSaveDialog") return &TSaveDialog::StaticClass();
        return nullptr;
    };
    const std::vector<TComponent*> read = TReader(bytes, options).ReadComponents();
    ASSERT_EQ(read.size(), 2u);
    auto* copy = read[1]->As<TSaveDialog>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOptions(), save->GetOptions());
    EXPECT_EQ(copy->GetFilterIndex(), 2);
    // The open dialog read back still has the default Options even though none were written, so
    // the constructor's defaults fill them in.
    EXPECT_EQ(read[0]->As<TOpenDialog>()->GetOptions(), OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing));
    std::string again;
    // Writing the copies again must give the same bytes, which confirms the round trip.
    TWriter(again, &copyOwner).WriteComponents(read);
    EXPECT_EQ(again, expected);
}

} // namespace
} // namespace kelvory::winlib
