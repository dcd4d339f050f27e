// FormAdditionsTest.cpp — action lists reached by a form's keys, size limits of forms, the two
// symbol and small fonts, and the picture open dialog.
#include "WidgetTestSupport.h"

#include "winlib/ActnList.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/Forms.h"
#include "winlib/Graphics.h"
#include "winlib/Menus.h"
#include "winlib/Property.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace kelvory::winlib {
namespace {

// A form that owns an action list and two actions. Their shortcuts differ only by Alt, and each
// counts its own runs.
class ActionsFixture : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        // The form has no owner; the list and both actions are created with the form as owner, and
        // TearDown frees only the form.
        form = new TForm(nullptr);
        list = new TActionList(form);
        plain = new TAction(form);
        plain->SetShortCut(ShortCut(VK_F10, ssShift));
        plain->SetActionList(list);
        plain->OnExecute = TNotifyEvent([this](TObject*) { ++plainRuns; });
        alt = new TAction(form);
        alt->SetShortCut(ShortCut(VK_F10, ssShift | ssAlt));
        alt->SetActionList(list);
        alt->OnExecute = TNotifyEvent([this](TObject*) { ++altRuns; });
    }
    void TearDown() override { delete form; }

    TForm* form = nullptr;
    TActionList* list = nullptr;
    TAction* plain = nullptr;
    TAction* alt = nullptr;
    int plainRuns = 0;
    int altRuns = 0;
};

// Shift+F10 must run only the plain action, even though the Alt one also holds Shift.
TEST_F(ActionsFixture, KeysOfTheFormReachItsActionsByExactShortcut) {
    test::SendKey(*form->Widget(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(plainRuns, 1);
    EXPECT_EQ(altRuns, 0);
    test::SendKey(*form->Widget(), Qt::Key_F10, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(plainRuns, 1);
    EXPECT_EQ(altRuns, 1);
    test::SendKey(*form->Widget(), Qt::Key_F10); // F10 alone is no one's
    EXPECT_EQ(plainRuns + altRuns, 2);
}

// A hidden menu item with the same shortcut still wins over the action, so the action runs no
// more.
TEST_F(ActionsFixture, MenusComeFirstAndDisabledActionsLetTheKeyPass) {
    auto* menu = new TMainMenu(form);
    auto* item = new TMenuItem(form);
    item->SetShortCut(ShortCut(VK_F10, ssShift));
    item->SetVisible(false);
    int menuRuns = 0;
    item->OnClick = TNotifyEvent([&](TObject*) { ++menuRuns; });
    menu->GetItems()->Add(item);
    form->SetMenu(menu);
    // IsShortCut reports the key as taken and clicks the menu item itself.
    EXPECT_TRUE(form->IsShortCut(VK_F10, ssShift));
    EXPECT_EQ(menuRuns, 1);
    EXPECT_EQ(plainRuns, 0);
    alt->SetEnabled(false);
    // A disabled action does not claim its key, so IsShortCut answers false and nothing runs.
    EXPECT_FALSE(form->IsShortCut(VK_F10, ssShift | ssAlt));
    EXPECT_EQ(altRuns, 0);
}

TEST_F(ActionsFixture, AFreedActionLeavesItsListAndAFreedListItsActions) {
    delete alt;
    ASSERT_EQ(list->GetActionCount(), 1);
    EXPECT_EQ(list->GetAction(0), plain);
    delete list;
    // Freeing the list clears the action's link to it. Its shortcut then reaches nothing, because
    // the form finds actions only through lists.
    EXPECT_EQ(plain->GetActionList(), nullptr);
    EXPECT_FALSE(form->IsShortCut(VK_F10, ssShift));
}

TEST(FormConstraints, BoundsStayWithinTheLimitsAndZeroMeansNone) {
    test::EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(10, 10, 300, 200);
    EXPECT_EQ(form.GetWidth(), 300); // no limits by default
    form.GetConstraints()->SetMinWidth(660);
    form.GetConstraints()->SetMinHeight(156);
    form.GetConstraints()->SetMaxHeight(156);
    EXPECT_EQ(form.GetWidth(), 660); // a new limit applies at once
    EXPECT_EQ(form.GetHeight(), 156);
    // Width has no maximum, so 900 stands. Height has min and max both 156, so 400 becomes 156.
    form.SetBounds(0, 0, 900, 400);
    EXPECT_EQ(form.GetWidth(), 900);
    EXPECT_EQ(form.GetHeight(), 156);
    // Below the minimum width, 100 is raised to 660.
    form.SetWidth(100);
    EXPECT_EQ(form.GetWidth(), 660);
    // The window system is held to the same limits, less the fixed frame.
    const QSize frame = FrameSize(form.GetBorderStyle());
    EXPECT_EQ(form.Widget()->minimumWidth(), 660 - frame.width());
    EXPECT_EQ(form.Widget()->maximumHeight(), 156 - frame.height());
    // Constraints is published as an object property whose object is the form's own constraints,
    // with its own properties such as MinWidth.
    const TPropInfo* prop = form.ClassType().FindProperty("Constraints");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->GetObject(form), form.GetConstraints());
    EXPECT_NE(prop->GetObject(form)->ClassType().FindProperty("MinWidth"), nullptr);
}

TEST(SymbolFonts, WingdingsFoldCharactersBecomeArrowsAndSmallFontsIsSans) {
    test::EnsureApplication();
    TFont font;
    font.SetName("Wingdings");
    // With the Wingdings name, these single bytes become other code points instead of the byte's
    // own character.
    EXPECT_EQ(font.ToQText("\xE6"), QString(QChar(0x25BC)));
    EXPECT_EQ(font.ToQText("\xEC"), QString(QChar(0x25B2)));
    EXPECT_EQ(font.GetName(), "Wingdings"); // the name stays for the form file
    font.SetName("Small Fonts");
    // A negative height gives a size in pixels of that magnitude, so -9 becomes pixelSize 9.
    font.SetHeight(-9);
    EXPECT_EQ(font.ToQText("\xE6"), QString(QChar(0x00E6))); // other fonts draw the byte's character
    const QFont q = font.ToQFont();
    EXPECT_EQ(q.pixelSize(), 9);
    // The Small Fonts name is drawn with the Sans Serif family.
    EXPECT_EQ(q.family(), QStringLiteral("Sans Serif"));
}

TEST(PictureDialog, FiltersPictureFilesAndAnswersLikeAnyFileDialog) {
    // Installs a service that answers the next dialog with one path. The previous service is kept
    // and put back at the end.
    auto previous = SetDialogService(std::make_unique<TScriptedDialogService>(std::vector<std::string>{"/tmp/a.bmp"}));
    TOpenPictureDialog dialog(nullptr);
    dialog.SetTitle("Please select an Image");
    // The picture dialog starts with PictureFilter as its filter, before any filter is set.
    EXPECT_EQ(dialog.GetFilter(), PictureFilter);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), "/tmp/a.bmp");
    // The cast holds because the service installed above is the scripted one.
    auto& scripted = static_cast<TScriptedDialogService&>(DialogService());
    ASSERT_EQ(scripted.Transcript().size(), 1u);
    EXPECT_EQ(scripted.Transcript()[0].Caption, "Please select an Image");
    SetDialogService(std::move(previous));
}

} // namespace
} // namespace kelvory::winlib
