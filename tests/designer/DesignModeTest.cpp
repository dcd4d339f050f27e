// DesignModeTest.cpp — switching design mode, the hooks over designed controls and their lifetimes.
#include "DesignerTestSupport.h"

#include "winlib/Writer.h"
#include "winlib/controls/Labels.h"
#include "winlib/controls/Lists.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kelvory::designer::test {
namespace {

// Fixture with a shown form whose stage holds a button and a panel, made before any test switches
// design mode on.
class DesignMode : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        button = Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
        // The counter lets a test tell a click that reached the button itself from one the
        // designer took over.
        button->OnClick = TNotifyEvent([this](TObject*) { ++clicks; });
        panel = Make<TPanel>("Panel1", stage, QRect(200, 100, 150, 150));
        // The form is shown before the tests run so the focus and activation checks work on a live
        // window; ShowForm fails the test if the form never becomes active.
        ShowForm();
    }
    TButton* button = nullptr;
    TPanel* panel = nullptr;
    int clicks = 0;
};

TEST_F(DesignMode, SwitchingOnTwiceHooksOnceAndAClickSelectsInsteadOfPressing) {
    // A second switch-on must not hook anything twice, so the count stays at 3 for the stage, the
    // button and the panel.
    controller->SetDesigning(true);
    ASSERT_EQ(controller->HookCount(), 3); // stage, button, panel
    controller->SetDesigning(true);
    EXPECT_EQ(controller->HookCount(), 3);
    EXPECT_TRUE(stage->Designing);
    // -1 means no selection list exists yet, which is not the same as an empty one.
    EXPECT_EQ(controller->TargetsCount(), -1); // no selection step yet

    auto* qbutton = static_cast<QPushButton*>(button->Widget());
    // While designing, the press must not push the button down and the release must not run
    // OnClick. The button becomes the only selected component, focus stays on the stage and no
    // mouse capture is left behind.
    Press(*button, QPoint(5, 5));
    EXPECT_FALSE(qbutton->isDown());
    Release(*button, QPoint(5, 5));
    // Runs queued events so that a click queued by Qt would already be counted when the check
    // runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{button});
    EXPECT_TRUE(stage->Focused());
    EXPECT_FALSE(button->Focused());
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(DesignMode, SwitchingOffGivesClicksBackAndRestoresCursors) {
    struct Case {
        TCursor before; // the control's cursor when design mode went on
        TCursor setMeanwhile; // 0: none set while designing
        TCursor after;
    };
    // The rows show the restore rule. A cursor other than crArrow at switch-on comes back, crArrow
    // at switch-on comes back as crDefault, and a cursor set while designing is kept.
    const Case cases[] = {
        {crDefault, 0, crDefault},
        {crArrow, 0, crDefault},
        {crHandPoint, 0, crHandPoint},
        {crHandPoint, crCross, crCross}, // chosen while designing: stays
    };
    // The same button goes through every row in order, so each row starts from whatever the
    // previous switch-off left.
    for (const Case& c : cases) {
        button->SetCursor(c.before);
        controller->SetDesigning(true);
        EXPECT_EQ(button->GetCursor(), crArrow);
        if (c.setMeanwhile != 0) button->SetCursor(c.setMeanwhile);
        controller->SetDesigning(false);
        EXPECT_EQ(button->GetCursor(), c.after) << c.before;
    }
    // After the last switch-off no hook remains and a real click reaches OnClick again, for a
    // count of exactly one.
    EXPECT_EQ(controller->HookCount(), 0);
    EXPECT_EQ(controller->TargetsCount(), -1);
    EXPECT_FALSE(stage->Designing);
    winlib::test::Click(*button->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// The writer stores the crArrow that design mode put on the button, so a form written while
// designing keeps that cursor.
TEST_F(DesignMode, AFormWrittenInDesignModeStoresTheArrowCursor) {
    controller->SetDesigning(true);
    std::string bytes;
    TWriter writer(bytes, form);
    writer.WriteComponent(button);
    EXPECT_NE(bytes.find("Cursor"), std::string::npos);
    EXPECT_NE(bytes.find("crArrow"), std::string::npos);
}

// Built by hand without the fixture, so the form is never shown. Switching on must still complete,
// hook only the stage, and link the palette and the arrow button to each other.
TEST(DesignModeBeforeShow, SwitchingOnForAHiddenFormCompletes) {
    winlib::test::EnsureApplication();
    TForm form(nullptr);
    auto* stage = new TTestStage(&form);
    stage->SetParent(&form);
    auto* controller = new TDsnDpRegister(&form);
    controller->SetDsnStage(stage);
    auto* palette = new TTestPalette(&form);
    auto* arrow = new TArrowButton(&form);
    controller->SetDsnPanel(palette);
    controller->SetArrowButton(arrow);
    EXPECT_NO_THROW(controller->SetDesigning(true));
    EXPECT_EQ(controller->HookCount(), 1);
    EXPECT_TRUE(palette->IsDesigning());
    EXPECT_EQ(palette->Arrow, arrow);
    EXPECT_EQ(arrow->GetDsnPanel(), palette);
    // Switching off must clear a template left in the palette.
    palette->Template = arrow;
    controller->SetDesigning(false);
    EXPECT_FALSE(palette->IsDesigning());
    EXPECT_EQ(palette->Template, nullptr);
}

TEST_F(DesignMode, AClickOnAComboBoxEditSelectsTheComboBoxAlsoAfterQtReplacedTheEdit) {
    auto* combo = Make<TComboBox>("ComboBox1", stage, QRect(16, 100, 120, 24));
    controller->SetDesigning(true);
    // Round 0 clicks the first edit. Round 1 toggles the style so that Qt builds a new edit, and
    // the new edit must be hooked as well.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) { // Qt makes a new edit when the combo box becomes editable again
            combo->SetStyle(TComboBoxStyle::csDropDownList);
            combo->SetStyle(TComboBoxStyle::csDropDown);
            QCoreApplication::processEvents();
        }
        // Clearing the selection every round keeps round 0's selection from satisfying round 1.
        controller->ClearSelect();
        QLineEdit* edit = static_cast<QComboBox*>(combo->Widget())->lineEdit();
        ASSERT_NE(edit, nullptr);
        winlib::test::Click(*edit, QPoint(3, 3));
        EXPECT_EQ(Selection(), std::vector<TComponent*>{combo}) << "round " << round;
    }
}

// The label is a graphic control, so clicks go to the panel's widget. (15, 15) lies inside the
// label's bounds (10..70, 10..30) and selects the label; (100, 100) lies outside them and selects
// the panel.
TEST_F(DesignMode, ALabelInAPanelIsTheTargetOfAClickOnIt) {
    auto* label = new TLabel(form);
    label->SetName("Label1");
    label->SetParent(panel);
    label->SetBounds(10, 10, 60, 20);
    controller->SetDesigning(true);
    ClickAt(*panel, QPoint(15, 15));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{label});
    ClickAt(*panel, QPoint(100, 100));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{panel});
}

TEST_F(DesignMode, AForeignSubControlPassesItsClicksToTheDesignedControlHoldingIt) {
    // The part is owned by another component, not the form, so the controller gives it no hook of
    // its own. A click on it selects the designed panel it sits in.
    TComponent other(nullptr); // a compound control's parts belong to it, not to the form
    auto* part = new TPanel(&other);
    part->SetParent(panel);
    part->SetBounds(20, 20, 50, 50);
    controller->SetDesigning(true);
    EXPECT_EQ(controller->HookOf(part), nullptr);
    ClickAt(*part, QPoint(5, 5));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{panel});
    controller->SetDesigning(false);
    delete part;
}

TEST_F(DesignMode, ACoverQueryCanLeaveAControlOrOnlyItsChildrenUnhooked) {
    auto* inner = Make<TButton>("Button2", panel, QRect(10, 10, 60, 24));
    // caChildrenAccept leaves the panel unhooked but hooks its children. caNoAccept leaves the
    // button unhooked and keeps its cursor at crDefault.
    stage->OnCoverQuery = [&](TObject*, TComponent* control, TCoverAccept& canCover) {
        if (control == panel) canCover = TCoverAccept::caChildrenAccept;
        if (control == button) canCover = TCoverAccept::caNoAccept;
    };
    controller->SetDesigning(true);
    EXPECT_EQ(controller->HookOf(panel), nullptr);
    EXPECT_NE(controller->HookOf(inner), nullptr);
    EXPECT_EQ(controller->HookOf(button), nullptr);
    EXPECT_EQ(button->GetCursor(), crDefault);
}

// WM_DESTROY sent to a control that still exists must not free its hook. After the posted messages
// are dispatched, the same hook is still installed and still turns clicks into selection.
TEST_F(DesignMode, DestroyMessageToALivingControlKeepsItHooked) {
    controller->SetDesigning(true);
    TDsnCtrl* hook = controller->HookOf(button);
    ASSERT_NE(hook, nullptr);
    button->Perform(WM_DESTROY, 0, 0);
    DispatchPostedMessages();
    EXPECT_EQ(controller->HookOf(button), hook);
    EXPECT_TRUE(button->HasWindowHook(hook));
    ClickAt(*button, QPoint(5, 5));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{button});
    EXPECT_EQ(clicks, 0);
}

// Freeing a control drops the hook count to 2 at once. The hook object stays findable by its id
// until the posted message is dispatched.
TEST_F(DesignMode, FreeingAHookedControlFreesItsHookThroughThePostedMessage) {
    controller->SetDesigning(true);
    const uint64_t id = controller->HookOf(button)->Id();
    delete button;
    EXPECT_EQ(controller->HookCount(), 2);
    EXPECT_NE(TDsnCtrl::Find(id), nullptr); // waits for the message
    DispatchPostedMessages();
    EXPECT_EQ(TDsnCtrl::Find(id), nullptr);
}

// Switching off frees the hook before its message arrives. That message, a direct ClientDeath with
// the same id and one with a made-up id then find nothing and change nothing.
TEST_F(DesignMode, AMessageForAHookThatDesignOffFreedIsIgnored) {
    controller->SetDesigning(true);
    const uint64_t id = controller->HookOf(button)->Id();
    delete button;
    controller->SetDesigning(false);
    EXPECT_EQ(TDsnCtrl::Find(id), nullptr);
    DispatchPostedMessages(); // the message finds nothing
    controller->ClientDeath(id);
    controller->ClientDeath(0xDEADBEEF);
    EXPECT_EQ(controller->HookCount(), 0);
}

TEST_F(DesignMode, MessagesWithMadeUpComponentNumbersAreHarmless) {
    controller->SetDesigning(true);
    // Values that are not component pointers must be ignored by both messages, and no selection
    // list may appear. Only a real component pointer selects.
    for (intptr_t value : {intptr_t{0}, intptr_t{1}, intptr_t{0x12345678}, intptr_t{-1}}) {
        button->Perform(DSN_SELECTBYINSPECT, value, 0);
        button->Perform(DSN_PRERESIZE, value, 0);
    }
    EXPECT_EQ(controller->TargetsCount(), -1);
    button->Perform(DSN_SELECTBYINSPECT, reinterpret_cast<intptr_t>(static_cast<TComponent*>(panel)), 0);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{panel});
}

// Deleting the controller while designing must unhook everything, clear the stage's link, and give
// the button back its default cursor and its clicks.
TEST_F(DesignMode, ControllerGoingFirstUnhooksAndClearsTheStageLink) {
    controller->SetDesigning(true);
    delete controller;
    controller = nullptr;
    EXPECT_EQ(stage->Controller(), nullptr);
    EXPECT_EQ(button->GetCursor(), crDefault);
    winlib::test::Click(*button->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace kelvory::designer::test
