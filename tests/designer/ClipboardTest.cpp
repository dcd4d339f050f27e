// ClipboardTest.cpp — cut, copy and paste of designed controls, hostile clipboard data, and the
// names of pasted and cloned controls.
#include "DesignerTestSupport.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/ClipboardFormats.h"
#include "winlib/controls/Panels.h"

namespace kelvory::designer::test {
namespace {

// A button class with a one-letter name.
class X : public TButton {
    // Tests the designer's clipboard. Copying writes, under a registered format, a block made of a
    // four-byte little-endian length followed by one streamed record per selected control in
    // selection order. Pasting reads such a block into the stage or into a selected container,
    // gives each copy the next free name, and selects the copies. A malformed block must throw and
    // leave no control, selection or hook behind. The Clipboard fixture makes two buttons and a
    // panel holding a third button on the stage, puts unrelated text on the clipboard, and starts
    // design mode. Select builds a multiple selection by Shift-clicking every control after the
    // first. A class named X checks names for one-letter classes.
    WINLIB_OBJECT
public:
    using TButton::TButton;
};

} // namespace
// Registers X with TButton as its parent class so that it can be streamed and created by name.
WINLIB_DEFINE_CLASS(X, TButton, nullptr)
namespace {

// Copying and the hostile-data test both use this one registered format name.
std::string Format() { return RegisterClipboardFormat("Dsn_ClipboardFormat"); }

// Puts the byte length of the records in front of them, low byte first. For example, 300 bytes of
// records give the prefix bytes 0x2C, 0x01, 0x00, 0x00.
std::string Block(const std::string& records) {
    const auto n = static_cast<uint32_t>(records.size());
    std::string block{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                      static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
    return block + records;
}

class Clipboard : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        RegisterClass(TButton::StaticClass());
        RegisterClass(TPanel::StaticClass());
        // Plain text is on the clipboard, so the designer's format is absent until something is
        // copied.
        SetClipboardData("text/plain", "nothing of ours");
        button1 = Make<TButton>("Button1", stage, QRect(24, 16, 80, 24));
        button2 = Make<TButton>("Button2", stage, QRect(300, 200, 80, 24));
        panel = Make<TPanel>("Panel1", stage, QRect(200, 16, 150, 100));
        inner = Make<TButton>("Inner", panel, QRect(8, 8, 40, 20));
        ShowForm();
        controller->SetDesigning(true);
    }
    // Each control must be a TWinControl; the result of As is dereferenced without a check.
    void Select(std::initializer_list<TControl*> controls) {
        bool first = true;
        for (TControl* c : controls) {
            auto* windowed = c->As<TWinControl>();
            ClickAt(*windowed, QPoint(3, 3), first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
    }
    // The designed controls on the stage (not the selection handles).
    int StageControls() const {
        int count = 0;
        // With the panel holding Inner, the count starts at 3: Button1, Button2 and Panel1.
        for (TControl* c : stage->Controls()) count += dynamic_cast<TSmallRect*>(c) ? 0 : 1;
        return count;
    }

    TButton *button1 = nullptr, *button2 = nullptr, *inner = nullptr;
    TPanel* panel = nullptr;
};

TEST_F(Clipboard, CopiedBlockHoldsTheCountAndOneRecordPerControlInSelectionOrder) {
    // Button2 is clicked first, so its record must come first in the block.
    Select({button2, button1});
    stage->Perform(WM_CHAR, 3, 0); // Ctrl+C
    const auto data = GetClipboardData(Format());
    ASSERT_TRUE(data.has_value());
    ASSERT_GE(data->size(), 5u);
    const uint32_t count = static_cast<unsigned char>((*data)[0]) | static_cast<unsigned char>((*data)[1]) << 8 |
                           static_cast<unsigned char>((*data)[2]) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>((*data)[3])) << 24;
    // The prefix counts the bytes that follow it, as Block writes it, not the number of controls.
    EXPECT_EQ(count, data->size() - 4);
    const std::string first = "TPF0\x07TButton\x07"
                              "Button2";
    const std::string second = "TPF0\x07TButton\x07"
                               "Button1";
    EXPECT_EQ(data->compare(4, first.size(), first), 0);
    EXPECT_NE(data->find(second), std::string::npos);
    EXPECT_GT(data->find(second), data->find(first));
    // The block ends with a zero byte after the last record.
    EXPECT_EQ(data->back(), '\0');

    // Two parents: the clipboard stays as it was.
    SetClipboardData("text/plain", "kept");
    Select({button1, inner});
    controller->Copy();
    // Button1 sits on the stage and Inner sits in the panel, so Copy writes nothing and the format
    // stays absent.
    EXPECT_FALSE(IsClipboardFormatAvailable(Format()));
}

TEST_F(Clipboard, PasteGoesToTheStageOrASelectedContainerAndSelectsTheCopies) {
    Select({button1, button2});
    controller->Copy();
    controller->SetDesigning(false);
    controller->SetDesigning(true);
    // The count stays at the original three, so this Paste adds nothing.
    controller->Paste(); // no selection step since design mode began
    EXPECT_EQ(StageControls(), 3);

    // A click on bare stage clears the selection, so the paste that follows targets the stage.
    ClickAt(*stage, QPoint(390, 290)); // the empty stage
    ASSERT_EQ(stage->TargetsCount(), 0);
    stage->Perform(WM_CHAR, 22, 0); // Ctrl+V
    ASSERT_EQ(stage->TargetsCount(), 2);
    auto* copy1 = dynamic_cast<TButton*>(stage->GetControls(0));
    auto* copy2 = dynamic_cast<TButton*>(stage->GetControls(1));
    ASSERT_NE(copy1, nullptr);
    ASSERT_NE(copy2, nullptr);
    // Next free names; the captions stay those of the originals; the places too.
    EXPECT_EQ(copy1->GetName(), "Button3");
    EXPECT_EQ(copy1->GetCaption(), "Button1");
    EXPECT_EQ(copy2->GetName(), "Button4");
    EXPECT_EQ(copy2->GetCaption(), "Button2");
    EXPECT_EQ(copy1->BoundsRect(), button1->BoundsRect());
    EXPECT_EQ(copy2->BoundsRect(), button2->BoundsRect());
    EXPECT_EQ(copy1->GetParent(), stage);
    EXPECT_NE(controller->HookOf(copy1), nullptr);
    // The anchor is the last copy pasted.
    EXPECT_EQ(controller->Anchor(), copy2);

    // A selected button takes nothing; two selected take nothing.
    Select({button1});
    controller->Paste();
    // The three original controls plus the two copies give 5.
    EXPECT_EQ(StageControls(), 5);
    Select({button1, button2});
    controller->Paste();
    EXPECT_EQ(StageControls(), 5);

    // A selected panel takes the copies, moved inside it: 300 > 150, so 150 - 80; 200 > 100, so 100 - 24.
    Select({panel});
    controller->Paste();
    ASSERT_EQ(stage->TargetsCount(), 2);
    auto* into1 = dynamic_cast<TControl*>(stage->GetControls(0));
    auto* into2 = dynamic_cast<TControl*>(stage->GetControls(1));
    ASSERT_TRUE(into1 && into2);
    EXPECT_EQ(into1->GetParent(), panel);
    EXPECT_EQ(into1->BoundsRect(), QRect(24, 16, 80, 24));
    EXPECT_EQ(into2->BoundsRect(), QRect(70, 76, 80, 24));
}

TEST_F(Clipboard, CutCopiesAndDeletesWhatTheQueryAllows) {
    // The query refuses only Button2, so Cut deletes Button1 alone but copies both.
    stage->OnDeleteQuery = [&](TObject*, TComponent* component, bool& canDelete) { canDelete = component != button2; };
    Select({button1, button2});
    stage->Perform(WM_CHAR, 24, 0); // Ctrl+X
    EXPECT_EQ(form->FindComponent("Button1"), nullptr);
    EXPECT_EQ(form->FindComponent("Button2"), button2);
    EXPECT_EQ(stage->TargetsCount(), 0);
    controller->Paste();
    EXPECT_EQ(stage->TargetsCount(), 2);
    EXPECT_NE(form->FindComponent("Button1"), nullptr); // the name is free again
    // Button2 still exists, so its copy takes the next free name, Button3.
    EXPECT_NE(form->FindComponent("Button3"), nullptr);
}

TEST_F(Clipboard, PasteBetweenTwoDesignedForms) {
    Select({button1});
    controller->Copy();

    // A second form with its own stage and controller; the clipboard is shared between them.
    TForm other(nullptr);
    other.SetBounds(600, 100, 300, 200);
    auto* otherStage = new TTestStage(&other);
    otherStage->SetParent(&other);
    otherStage->SetBounds(0, 0, 300, 200);
    auto* otherController = new TDsnDpRegister(&other);
    otherController->SetDsnStage(otherStage);
    other.Show();
    otherController->SetDesigning(true);
    otherController->SelectByInspect(otherStage);
    // Selecting and then clearing gives the new controller a selection step, unlike the bare Paste
    // right after design mode began in the earlier test.
    otherController->ClearSelect();
    otherController->Paste();
    // Button1 is free in the other form, so the copy keeps that name.
    auto* pasted = other.FindComponent("Button1");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(dynamic_cast<TControl&>(*pasted).GetParent(), otherStage);
    EXPECT_EQ(otherStage->TargetsCount(), 1);
    EXPECT_EQ(otherStage->GetControls(0), pasted);
}

TEST_F(Clipboard, HostileBlocksPasteNothingAndLeaveNothingBehind) {
    const std::string good = std::string("TPF0\x07TButton\x07"
                                         "Hostile",
                                         20) +
                             std::string(2, '\0');
    const std::string flagged = std::string("TPF0\xf1\x07TButton\x07"
                                            "Hostile",
                                            21) +
                                std::string(2, '\0');
    const std::string unknown = std::string("TPF0\x07TNoSuch\x07"
                                            "Ghost",
                                            18) +
                                std::string(2, '\0');
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"count beyond the size", std::string("\xff\xff\xff\x7f", 4) + good + '\0'},
        {"count of 2^32-1", std::string("\xff\xff\xff\xff", 4) + good + '\0'},
        {"too short for a count", std::string("\x01\x00", 2)},
        {"random bytes", Block("\x13\x37\xde\xad\xbe\xef junk")},
        {"prefix flag 1", Block(flagged + '\0')},
        {"unregistered class after a good record", Block(good + unknown + '\0')},
        {"a good record cut short", Block(good.substr(0, good.size() - 3))},
    };
    // Each failed paste must leave the controller's hook count at this value.
    const int hooks = controller->HookCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetClipboardData(Format(), c.data);
        // Clearing the selection makes the stage the paste target for every case.
        ClickAt(*stage, QPoint(390, 290));
        // Every block must make Paste throw, including one whose first record is good, so partial
        // work has to be undone.
        EXPECT_ANY_THROW(controller->Paste());
        EXPECT_EQ(StageControls(), 3);
        EXPECT_EQ(form->FindComponent("Hostile"), nullptr);
        EXPECT_EQ(stage->TargetsCount(), 0);
        EXPECT_EQ(controller->HookCount(), hooks);
    }
    // An empty block pastes nothing, without an error.
    SetClipboardData(Format(), Block(std::string(1, '\0')));
    EXPECT_NO_THROW(controller->Paste());
    EXPECT_EQ(StageControls(), 3);
}

TEST_F(Clipboard, AOneLetterClassStillGetsAnIdentifierAsName) {
    RegisterClass(X::StaticClass());
    auto* prototype = new X(form);
    prototype->SetName("Dpst_X");
    auto* palette = new TTestPalette(form);
    controller->SetDsnPanel(palette);
    // Each click on the stage with the prototype as template creates another X, named from the
    // class name with its leading letter kept.
    for (const char* expected : {"X1", "X2"}) {
        palette->Template = prototype;
        ClickAt(*stage, QPoint(100, 200));
        ASSERT_FALSE(stage->Created.empty());
        EXPECT_EQ(stage->Created.back()->GetName(), expected);
    }
    std::string name = "X1";
    // X1 and X2 are already taken, so the check moves the candidate on to X3.
    DsnCheckName(form, prototype, name);
    EXPECT_EQ(name, "X3");
}

} // namespace
} // namespace kelvory::designer::test
