// DsnStageTest.cpp — the design surface: its form file written and read back, its keys and
// messages with and without a controller, and what a failed save or load leaves behind.
#include "../winlib/WidgetTestSupport.h"

#include "designer/DsnStage.h"
#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Exception.h"
#include "winlib/FileSave.h"
#include "winlib/Filer.h"
#include "winlib/Forms.h"
#include "winlib/Menus.h"
#include "winlib/Messages.h"
#include "winlib/Writer.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/GraphicControls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

using namespace kelvory::designer;
using namespace kelvory::winlib;

namespace {

// A control whose stored value cannot be written, as a value of an unsupported kind would be.
class TUnwritable : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TUnwritable(TComponent* owner) : TGraphicControl(owner) {}
    // The property's writer throws StreamWriteError, so every save that reaches this control fails
    // partway through the stream.
    void DefineProperties(TFiler& filer) override {
        TGraphicControl::DefineProperties(filer);
        filer.DefineProperty(
            "Boom", [](TReader&) {}, [](TWriter&) { throw StreamWriteError(); }, true);
    }
};

} // namespace

// Defines the class data for TUnwritable with TGraphicControl as its parent, which StaticClass
// hands to RegisterClass in StageTest::SetUp.
WINLIB_DEFINE_CLASS(TUnwritable, TGraphicControl, nullptr)

namespace {

// A length byte followed by the text; for example "OK" becomes 0x02 'O' 'K'. The length is cast to
// char, so only texts up to 255 bytes are encoded correctly.
std::string Str(const std::string& s) { return static_cast<char>(s.size()) + s; }
// Each value keeps only its low 8 bits as one char, so values written as 0xF4 or as a caption
// length's parts both fit in one byte.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}
// A small integer property: code 2 and one byte.
std::string Int8(const std::string& name, int value) { return Str(name) + Bytes({2, value}); }

// A fresh directory for each fixture, so that Entries can check that no stray files remain.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X's in the buffer in place, so the final name is read back from
        // pattern.
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvory-stage-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    // Owner rights are restored first so that remove_all also succeeds after a test left the
    // directory read-only. Errors are swallowed through the error_code.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return path + "/" + name; }
    // Sorted, so the tests can compare against fixed lists.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path;
};

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void WriteAll(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Records what the stage asks of it.
class StandInController : public TDsnController {
public:
    void Delete() override { calls += "Delete "; }
    void Cut() override { calls += "Cut "; }
    void Copy() override { calls += "Copy "; }
    void Paste() override { calls += "Paste "; }
    void ClearSelect() override { calls += "ClearSelect "; }
    bool GetDesigning() const override { return designing; }
    void SetDesigning(bool on) override {
        designing = on;
        calls += on ? "DesignOn " : "DesignOff ";
    }
    bool HasSelectionList() const override { return hasList; }
    int32_t SelectionCount() const override { return static_cast<int32_t>(selection.size()); }
    // at throws on a bad index, so a stage that read outside the selection would fail the test
    // instead of reading past the vector.
    TComponent* SelectionItem(int32_t index) const override { return selection.at(static_cast<size_t>(index)); }
    void PlaceSelectionMarks() override { calls += "Marks "; }
    void ClientDeath(intptr_t hookId) override { calls += "Death" + std::to_string(hookId) + " "; }

    std::string calls;
    bool designing = false;
    bool hasList = false;
    std::vector<TComponent*> selection;
};

// SetUp registers every class the loader must create from a file, including TUnwritable. The form
// is held by unique_ptr and owns the stage and every placed control.
class StageTest : public testing::Test {
public:
    void SetUp() override {
        kelvory::winlib::test::EnsureApplication();
        RegisterClass(TButton::StaticClass());
        RegisterClass(TBevel::StaticClass());
        RegisterClass(TPanel::StaticClass());
        RegisterClass(TUnwritable::StaticClass());
        form = std::make_unique<TForm>(nullptr);
        form->SetName("Form1");
        stage = new TDsnStage(form.get());
        stage->SetName("DsnStage1");
        stage->SetParent(form.get());
    }
    template<class T>
    T* Place(const std::string& name, TWinControl* parent, int left, int top, int width, int height) {
        auto* c = new T(form.get());
        // The parent is set before the name, in the opposite order from the designer fixture's
        // Make.
        c->SetParent(parent);
        c->SetName(name);
        c->SetBounds(left, top, width, height);
        return c;
    }
    // Only the stage's direct controls, in the stage's own order; children of a panel are not
    // listed.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (TControl* c : stage->Controls()) names.push_back(c->GetName());
        return names;
    }

    std::unique_ptr<TForm> form;
    TDsnStage* stage = nullptr;
    TempDir dir;
};

// ---- Saving ---------------------------------------------------------------------------------------

// Records by hand: class, name, the properties that differ from their defaults in table order,
// the end of the properties, the children, the end of the children.
const std::string kButton = Str("TButton") + Str("Button1") + Int8("Left", 16) + Int8("Top", 8) + Int8("Width", 75) +
                            Int8("Height", 25) + Str("Caption") + Bytes({6}) + Str("OK") + Int8("TabOrder", 0) +
                            Bytes({0, 0});
// The bevel's record has no Caption or TabOrder, unlike the button's, so the properties written
// depend on the class.
const std::string kBevel = Str("TBevel") + Str("Bevel1") + Int8("Left", 4) + Int8("Top", 4) + Int8("Width", 50) +
                           Int8("Height", 50) + Bytes({0, 0});

// Every top-level record starts with TPF0, and the file ends with one 0, so an empty stage is the
// single byte 0. The third case places the button first but expects the bevel first: graphic
// controls are written before windowed ones.
TEST_F(StageTest, SavesOneRecordPerControlOnTheStage) {
    struct Case {
        const char* what;
        std::function<void(StageTest&)> build;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty stage", [](StageTest&) {}, Bytes({0})},
        {"one button", [](StageTest& t) { t.Place<TButton>("Button1", t.stage, 16, 8, 75, 25)->SetCaption("OK"); },
         "TPF0" + kButton + Bytes({0})},
        {"graphic control before the windowed one made first",
         [](StageTest& t) {
             t.Place<TButton>("Button1", t.stage, 16, 8, 75, 25)->SetCaption("OK");
             t.Place<TBevel>("Bevel1", t.stage, 4, 4, 50, 50);
         },
         "TPF0" + kBevel + "TPF0" + kButton + Bytes({0})},
        {"panel with a nested child",
         [](StageTest& t) {
             // In the expected bytes the panel's properties end with 0, then the nested bevel's
             // record follows without a TPF0 prefix, then the ends of the bevel's and the panel's
             // children and of the file.
             auto* panel = t.Place<TPanel>("Panel1", t.stage, 8, 48, 100, 64);
             panel->SetCaption("P");
             panel->SetParentColor(true);
             t.Place<TBevel>("Bevel1", panel, 4, 4, 32, 16);
         },
         "TPF0" + Str("TPanel") + Str("Panel1") + Int8("Left", 8) + Int8("Top", 48) + Int8("Width", 100) +
             Int8("Height", 64) + Str("Caption") + Bytes({6}) + Str("P") + Str("ParentColor") + Bytes({9}) +
             Int8("TabOrder", 0) + Bytes({0}) + Str("TBevel") + Str("Bevel1") + Int8("Left", 4) + Int8("Top", 4) +
             Int8("Width", 32) + Int8("Height", 16) + Bytes({0, 0}) + Bytes({0}) + Bytes({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Frees the controls of the previous case so each file holds only this case's records.
        for (TControl* old : stage->Controls()) delete old;
        c.build(*this);
        const std::string file = dir.File("form.bin");
        // The Entries check that follows shows that a successful save leaves only the target file,
        // with no temporary file beside it.
        stage->SaveToFile(file);
        EXPECT_EQ(ReadAll(file), c.expected);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"form.bin"});
    }
}

// A save first empties the selection through the controller. Writing to a symlink must replace the
// link target's content while the link stays a link and the target keeps its mode 0640.
TEST_F(StageTest, SaveEmptiesTheSelectionAndKeepsAFileModeAndALink) {
    StandInController controller;
    stage->SetController(&controller);
    const std::string real = dir.File("real.bin");
    WriteAll(real, "old");
    ::chmod(real.c_str(), 0640);
    const std::string link = dir.File("link.bin");
    std::filesystem::create_symlink(real, link);

    stage->SaveToFile(link);
    EXPECT_EQ(controller.calls, "ClearSelect ");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(real), Bytes({0}));
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

// Three kinds of failure each leave the old content and the directory listing unchanged: a
// property that throws, a target that is a directory, and a directory that cannot be written.
TEST_F(StageTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    Place<TButton>("Button1", stage, 16, 8, 75, 25);
    const std::string file = dir.File("form.bin");
    const std::string old = "TPF0 the user's earlier form";
    WriteAll(file, old);

    // A value that cannot be written.
    auto* bad = Place<TUnwritable>("Bad1", stage, 0, 0, 10, 10);
    // The exception escapes to the caller with the stream's own message; nothing converts it into
    // a file error.
    try {
        stage->SaveToFile(file);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"form.bin"});
    delete bad;

    // A target that cannot be replaced (a folder of that name).
    const std::string folder = dir.File("taken");
    std::filesystem::create_directory(folder);
    WriteAll(folder + "/inside", old);
    try {
        stage->SaveToFile(folder);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        // Only the prefix is compared (rfind at position 0), because the system's error text that
        // follows can vary.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + folder + "\". ", 0), 0u) << e.what();
    }
    EXPECT_EQ(ReadAll(folder + "/inside"), old);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"form.bin", "taken"}));

    // A folder the user may not write to (only meaningful without superuser rights).
    if (::geteuid() != 0) {
        ::chmod(dir.path.c_str(), 0555);
        // Skipped for root, because root ignores permission bits and the save would succeed. The
        // directory's write permission is restored right after, before the checks.
        EXPECT_THROW(stage->SaveToFile(file), EFCreateError);
        ::chmod(dir.path.c_str(), 0755);
        EXPECT_EQ(ReadAll(file), old);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"form.bin", "taken"}));
    }
}

// A save killed earlier left its temporary file (under the form file's name, or the bare name older
// saves used), and the next save's write fails midway (a full disk): that save keeps the old form
// and leaves nothing behind, neither its own file nor the killed save's.
TEST_F(StageTest, AFailedWriteKeepsTheOldFormAndTheNextSaveClearsAKilledOnesFile) {
    auto* button = Place<TButton>("Button1", stage, 16, 8, 75, 25);
    // A 300-byte caption makes the stream longer than the bytes the fault lets through, so the
    // failure happens mid-write.
    button->SetCaption(std::string(300, 'c')); // more than the few bytes the fault lets through
    const std::string file = dir.File("form.bin");
    const std::string old = "TPF0 the user's earlier form";
    WriteAll(file, old);
    WriteAll(dir.File(".form.bin.kelvory-save-k1LLed"), "TPF0 cut");
    WriteAll(dir.File(".kelvory-save-0ldNam"), "TPF0 cut");

    // Makes the save's write fail with ENOSPC, which the message reports as "No space left on
    // device". The call with (0, 0) turns the fault off again.
    InjectSaveWriteError(16, ENOSPC);
    try {
        stage->SaveToFile(file);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + file + "\". No space left on device");
    }
    InjectSaveWriteError(0, 0);
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"form.bin"});

    // With the fault off, the next save writes the full caption, and the directory still holds
    // only the form file.
    stage->SaveToFile(file);
    EXPECT_EQ(ReadAll(file).substr(0, 4), "TPF0");
    EXPECT_NE(ReadAll(file).find(std::string(300, 'c')), std::string::npos);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"form.bin"});
}

// ---- Loading --------------------------------------------------------------------------------------

const std::string kEnd = Bytes({0});
// One top-level record: the signature, class and name, any properties, then the ends of the
// properties and of the children.
std::string Record(const std::string& cls, const std::string& name, const std::string& props = "") {
    return "TPF0" + Str(cls) + Str(name) + props + Bytes({0, 0});
}

// The cases check that extra list ends are ignored; that an unregistered class is skipped together
// with its nested Inner; that a name already used by the form (DsnStage1) or repeated gets a new
// numbered name; that an empty name stays empty; and that a record with the 0xF4 prefix byte is
// skipped.
TEST_F(StageTest, LoadsRecordsAndSkipsWhatItCannotPlace) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"extra list ends after the last record", Record("TButton", "B1") + Bytes({0, 0, 0}), {"B1"}},
        {"an unregistered class is skipped with its children",
         "TPF0" + Str("TNoSuchControl") + Str("X1") + Int8("Left", 3) + Bytes({0}) + Str("TButton") + Str("Inner") +
             Bytes({0, 0}) + Bytes({0}) + Record("TButton", "B2") + kEnd,
         {"B2"}},
        {"a name of the owning form", Record("TPanel", "DsnStage1") + kEnd, {"Panel1"}},
        {"two controls of one name", Record("TButton", "Same") + Record("TButton", "Same") + kEnd, {"Same", "Button1"}},
        {"an unnamed control stays unnamed", Record("TButton", "") + kEnd, {""}},
        {"an inline record is skipped",
         "TPF0" + Bytes({0xF4}) + Str("TButton") + Str("In1") + Bytes({0, 0}) + Record("TButton", "B3") + kEnd,
         {"B3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File("in.bin");
        WriteAll(file, c.file);
        // Each load replaces what the previous case loaded, so Names lists only this file's
        // controls.
        stage->LoadFromFile(file);
        EXPECT_EQ(Names(), c.names);
        // A child of a skipped record must never be created on the form.
        EXPECT_EQ(form->FindComponent("Inner"), nullptr);
    }
}

// The loaded Button1 replaces both old controls. Bevel1 is freed, so its name is gone from the
// form. Button1 is reused without renumbering, because the old button is gone before the new one
// is named. An OnClick naming no method leaves the event unassigned.
TEST_F(StageTest, LoadedControlsReplaceTheOldOnesAndTheirNames) {
    Place<TButton>("Button1", stage, 0, 0, 75, 25);
    Place<TBevel>("Bevel1", stage, 0, 0, 5, 5);
    const std::string file = dir.File("in.bin");
    WriteAll(file,
             Record("TButton", "Button1", Int8("Left", 40) + Str("OnClick") + Bytes({7}) + Str("NotAMethod")) + kEnd);
    stage->LoadFromFile(file);
    ASSERT_EQ(Names(), std::vector<std::string>{"Button1"});
    auto* button = stage->Controls()[0]->As<TButton>();
    EXPECT_EQ(button->GetLeft(), 40);
    EXPECT_FALSE(button->OnClick.IsAssigned());
    EXPECT_EQ(form->FindComponent("Bevel1"), nullptr);
}

// An integer property in the smallest form: code 2 for -128..127, code 3 (two bytes, low first)
// up to 32767.
std::string Int(const std::string& name, int value) {
    // For example 100 takes code 2 and one byte, while 300 takes code 3 with the bytes 0x2C 0x01.
    if (value >= -128 && value <= 127) return Int8(name, value);
    return Str(name) + Bytes({3, value & 0xFF, (value >> 8) & 0xFF});
}

// A button as the stage writes it: bounds, caption, tab order (its place on the stage).
std::string SavedButton(int index, const std::string& caption) {
    // Captions under 256 bytes get one length byte. Longer ones get code 12 followed by a
    // four-byte length, low byte first; a 1 MiB caption gives 00 00 10 00.
    std::string text = caption.size() < 256 ? Bytes({6}) + Str(caption) : Bytes({12});
    if (caption.size() >= 256) {
        for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((caption.size() >> shift) & 0xFF);
        text += caption;
    }
    // Ten buttons per row, 10 apart, with rows 30 apart. Index 25 gives Left 8 + 5·10 = 58 and Top
    // 8 + 2·30 = 68, and its tab order equals its index.
    return Record("TButton", "Button" + std::to_string(index + 1),
                  Int("Left", 8 + (index % 10) * 10) + Int("Top", 8 + (index / 10) * 30) + Int("Width", 75) +
                      Int("Height", 25) + Str("Caption") + text + Int("TabOrder", index));
}

// The file is built the way the stage writes it, so saving the loaded form must reproduce it byte
// for byte. The second case needs the four-byte caption length.
TEST_F(StageTest, LargeFormsLoadAndSaveByteForByte) {
    struct Case {
        const char* what;
        int buttons;
        size_t captionBytes; // 0: each button's caption is its name
    };
    const Case cases[] = {
        {"three thousand buttons", 3000, 0},
        {"a caption of a mebibyte", 1, size_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string caption(c.captionBytes, 'x');
        // Every 97th character is changed so that a shifted or cut-off copy would not compare
        // equal.
        for (size_t i = 0; i < caption.size(); i += 97) caption[i] = static_cast<char>('a' + i % 26);
        std::string file;
        for (int i = 0; i < c.buttons; ++i)
            file += SavedButton(i, c.captionBytes ? caption : "Button" + std::to_string(i + 1));
        file += kEnd;
        WriteAll(dir.File("big.bin"), file);

        stage->LoadFromFile(dir.File("big.bin"));
        ASSERT_EQ(stage->Controls().size(), static_cast<size_t>(c.buttons));
        // Checks the first, middle and last buttons rather than all of them.
        for (int i : {0, c.buttons / 2, c.buttons - 1}) {
            auto* button = stage->Controls()[static_cast<size_t>(i)]->As<TButton>();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetName(), "Button" + std::to_string(i + 1));
            EXPECT_EQ(form->FindComponent(button->GetName()), button);
            EXPECT_EQ(button->GetTabOrder(), i);
            EXPECT_EQ(button->GetCaption(), c.captionBytes ? caption : button->GetName());
        }
        stage->SaveToFile(dir.File("again.bin"));
        // Compared with == rather than EXPECT_EQ, so a mismatch does not print megabytes.
        EXPECT_TRUE(ReadAll(dir.File("again.bin")) == file) << "the saved file differs";
        // Loading over a large form replaces it whole.
        stage->LoadFromFile(dir.File("again.bin"));
        EXPECT_EQ(stage->Controls().size(), static_cast<size_t>(c.buttons));
        // One component more than the buttons, for the stage, shows that reloading freed every old
        // button.
        EXPECT_EQ(form->GetComponentCount(), c.buttons + 1); // the stage and the buttons
    }
}

TEST_F(StageTest, FailedLoadKeepsTheDesignAndDesignModeOff) {
    auto* button = Place<TButton>("Button1", stage, 12, 0, 75, 25);
    button->SetCaption("Keep");
    StandInController controller;
    controller.designing = true;
    stage->SetController(&controller);

    const std::string good = Record("TButton", "B1");
    struct Case {
        const char* what;
        std::string name;
        std::string bytes; // empty with write false: no file at all
        bool write;
    };
    const std::vector<Case> cases = {
        {"missing file", "none.bin", "", false},
        {"zero-length file", "zero.bin", "", true},
        {"bad signature", "sig.bin", "TPF1" + good.substr(4) + kEnd, true},
        {"truncated after a whole record", "cut.bin", good + "TPF0" + Str("TButton"), true},
        {"no list end", "open.bin", good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File(c.name);
        if (c.write) WriteAll(file, c.bytes);
        // Reset to true on every pass, so each case itself shows that a failed load turned design
        // mode off.
        controller.designing = true;
        try {
            stage->LoadFromFile(file);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), file + " can not be read");
        }
        // Design mode stays off after a failure; only the successful load below switches it back
        // on.
        EXPECT_FALSE(controller.designing);
        ASSERT_EQ(stage->Controls().size(), 1u);
        EXPECT_EQ(stage->Controls()[0], button);
        EXPECT_EQ(button->GetName(), "Button1");
        EXPECT_EQ(button->GetCaption(), "Keep");
        EXPECT_EQ(button->GetLeft(), 12);
        EXPECT_EQ(form->FindComponent("B1"), nullptr);
    }
    // A good load switches design mode back on when it was on.
    const std::string file = dir.File("good.bin");
    WriteAll(file, good + kEnd);
    controller.designing = true;
    controller.calls.clear();
    stage->LoadFromFile(file);
    // A good load switches design mode off and then on again when it was on.
    EXPECT_EQ(controller.calls, "DesignOff DesignOn ");
}

// ---- Without and with a controller ----------------------------------------------------------------

TEST_F(StageTest, WithoutAControllerCommandsDoNothing) {
    // Without a controller, TargetsCount is -1, GetControls returns null for every index, keys and
    // messages do nothing, and no control is deleted.
    Place<TButton>("Button1", stage, 0, 0, 75, 25);
    EXPECT_EQ(stage->TargetsCount(), -1);
    for (int index : {-1, 0, 1}) EXPECT_EQ(stage->GetControls(index), nullptr) << index;
    stage->Perform(WM_KEYUP, 46, 0);
    for (int ch : {3, 24, 22}) stage->Perform(WM_CHAR, ch, 0);
    stage->Perform(DSN_CLIENTDEATH, 77, 0);
    stage->Perform(DSN_PROPERTYCHANGED, 0, 0);
    stage->UpdateControl();
    EXPECT_EQ(Names(), std::vector<std::string>{"Button1"});
}

TEST_F(StageTest, KeysAndMessagesReachTheController) {
    StandInController controller;
    stage->SetController(&controller);
    std::vector<int> seen;
    stage->OnKeyPress = TKeyPressEvent([&](TObject*, char& key) { seen.push_back(static_cast<unsigned char>(key)); });

    // WM_KEYUP with 46 reports the key as handled (1) and calls Delete.
    EXPECT_EQ(stage->Perform(WM_KEYUP, 46, 0), 1);
    EXPECT_EQ(controller.calls, "Delete ");

    struct Case {
        int ch;
        const char* call;
    };
    // Characters 3, 24 and 22 call Copy, Cut and Paste and reach OnKeyPress as 0. 'a' calls
    // nothing and reaches OnKeyPress unchanged.
    for (const Case c : {Case{3, "Copy "}, Case{24, "Cut "}, Case{22, "Paste "}, Case{'a', ""}}) {
        SCOPED_TRACE(c.ch);
        controller.calls.clear();
        seen.clear();
        stage->Perform(WM_CHAR, c.ch, 0);
        EXPECT_EQ(controller.calls, c.call);
        EXPECT_EQ(seen, std::vector<int>{std::string(c.call).empty() ? c.ch : 0});
    }

    controller.calls.clear();
    // DSN_CLIENTDEATH passes its first parameter on as the hook id. DSN_PROPERTYCHANGED places
    // marks only once a selection list exists, so the expected calls hold one Marks.
    stage->Perform(DSN_CLIENTDEATH, 77, 0);
    stage->Perform(DSN_PROPERTYCHANGED, 0, 0); // no selection list yet: no marks
    controller.hasList = true;
    stage->Perform(DSN_PROPERTYCHANGED, 0, 0);
    EXPECT_EQ(controller.calls, "Death77 Marks ");
}

// Without a selection list the count is -1. With one, GetControls returns null for -1 and for 2
// instead of reaching SelectionItem, whose at would throw.
TEST_F(StageTest, SelectionIsReadWithinItsBounds) {
    StandInController controller;
    stage->SetController(&controller);
    EXPECT_EQ(stage->TargetsCount(), -1); // no selection list yet
    EXPECT_EQ(stage->GetControls(0), nullptr);
    controller.hasList = true;
    auto* a = Place<TButton>("A", stage, 0, 0, 5, 5);
    auto* b = Place<TButton>("B", stage, 0, 0, 5, 5);
    controller.selection = {a, b};
    EXPECT_EQ(stage->TargetsCount(), 2);
    struct Case {
        int index;
        TComponent* expected;
    };
    for (const Case c : {Case{-1, nullptr}, Case{0, a}, Case{1, b}, Case{2, nullptr}})
        EXPECT_EQ(stage->GetControls(c.index), c.expected) << c.index;
}

// The link is cleared from whichever side is destroyed first. The same holds for the cover menu:
// freeing it clears the stage's reference to it.
TEST_F(StageTest, LinksEndWhenEitherSideGoesFirst) {
    {
        StandInController controller;
        stage->SetController(&controller);
        EXPECT_EQ(controller.LinkedStage(), stage);
    }
    EXPECT_EQ(stage->GetController(), nullptr);
    // The controller's scope has ended, so this key press must find no link to follow.
    stage->Perform(WM_KEYUP, 46, 0); // must not reach the freed controller

    StandInController controller;
    stage->SetController(&controller);
    // Deleting the stage must clear the stage link the controller holds.
    delete stage;
    EXPECT_EQ(controller.LinkedStage(), nullptr);

    auto* other = new TDsnStage(form.get());
    auto* menu = new TPopupMenu(form.get());
    other->SetCoverMenu(menu);
    delete menu;
    EXPECT_EQ(other->GetCoverMenu(), nullptr);
}

// ---- Names ----------------------------------------------------------------------------------------

TEST(DsnCheckName, KeepsFreeNamesAndNumbersTakenOnes) {
    // The owner holds Button1, Panel1 and Panel2 under plain TComponent instances.
    kelvory::winlib::test::EnsureApplication();
    TForm owner(nullptr);
    for (const char* name : {"Button1", "Panel1", "Panel2"}) (new TComponent(&owner))->SetName(name);
    TButton button(nullptr);
    TPanel panel(nullptr);
    struct Case {
        const TComponent* component;
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {&button, "Free", "Free"},
        {&button, "", ""},
        {&button, "button1", "Button2"},
        {&panel, "PANEL2", "Panel3"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        // A free or empty name is kept. A name that matches a taken one regardless of case is
        // replaced by the class's base name with a number that is not taken: button1 becomes
        // Button2, and PANEL2 becomes Panel3.
        DsnCheckName(&owner, c.component, name);
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(Rubberband, StageDefaultsAreStoredWithIt) {
    kelvory::winlib::test::EnsureApplication();
    TForm root(nullptr);
    root.SetName("Form1");
    auto* stage = new TDsnStage(&root);
    stage->SetName("S");
    std::string bytes;
    TWriter writer(bytes, &root);
    // Writes only the stage's own properties, not a full component record.
    writer.WriteProperties(stage);
    // No declared defaults: the four values and both fix flags are always written.
    const std::string band = Str("Rubberband.Color") + Bytes({7}) + Str("clGray") + Int8("Rubberband.PenWidth", 2) +
                             Int8("Rubberband.MoveWidth", 8) + Int8("Rubberband.MoveHeight", 8) + Str("FixPosition") +
                             Bytes({8}) + Str("FixSize") + Bytes({8});
    // The band values and both fix flags must appear together in this order, because no declared
    // defaults lead the writer to leave them out.
    EXPECT_NE(bytes.find(band), std::string::npos);
}

} // namespace
