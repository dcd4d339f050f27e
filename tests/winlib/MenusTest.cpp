// MenusTest.cpp — menu trees, captions, and shortcuts that work on invisible items.
#include "WidgetTestSupport.h"

#include "winlib/Forms.h"
#include "winlib/Looks.h"
#include "winlib/Menus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>

#include <string>

namespace kelvory::winlib {
namespace {

// A console-like form: a main menu whose items are all invisible, two with shortcuts.
class MenusFixture : public testing::Test {
protected:
    // Builds a form whose main menu has one invisible "Project" item holding invisible "Run" (F9)
    // and "Stop" (Ctrl+F2) items, and counts their clicks. The tests send keys and mouse events to
    // the form or a child, then check that shortcuts fire even for invisible items and only when
    // enabled. They also check that visible items build a Qt menu bar, rebuilt on each change,
    // which takes its height from the client area. Further tests cover tree operations and a popup
    // menu. Every object is created with the form as owner, and TearDown deletes only the form.
    void SetUp() override {
        test::EnsureApplication();
        form = new TForm(nullptr);
        menu = new TMainMenu(form);
        project = new TMenuItem(form);
        project->SetCaption("&Project");
        project->SetVisible(false);
        run = new TMenuItem(form);
        run->SetCaption("&Run");
        run->SetShortCut(TextToShortCut("F9"));
        run->SetVisible(false);
        stop = new TMenuItem(form);
        stop->SetCaption("&Stop");
        stop->SetShortCut(ShortCut(VK_F2, ssCtrl));
        stop->SetVisible(false);
        menu->GetItems()->Add(project);
        project->Add(run);
        project->Add(stop);
        form->SetMenu(menu);
        run->OnClick = TNotifyEvent([this](TObject*) { ++runs; });
        stop->OnClick = TNotifyEvent([this](TObject*) { ++stops; });
    }
    void TearDown() override { delete form; }

    TForm* form = nullptr;
    TMainMenu* menu = nullptr;
    TMenuItem* project = nullptr;
    TMenuItem* run = nullptr;
    TMenuItem* stop = nullptr;
    int runs = 0;
    int stops = 0;
};

TEST_F(MenusFixture, InvisibleItemsKeepTheirShortcuts) {
    // Neither item is visible, yet F9 must still reach Run through the form's key handling.
    test::SendKey(*form->Widget(), Qt::Key_F9);
    EXPECT_EQ(runs, 1);
    test::SendKey(*form->Widget(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(stops, 1);
    // The shortcut matches key and modifiers together, so F2 without Ctrl leaves the count at 1.
    test::SendKey(*form->Widget(), Qt::Key_F2); // F2 alone is no shortcut
    EXPECT_EQ(stops, 1);
    // The bar exists only while some top-level entry is visible.
    EXPECT_EQ(menu->MenuBar(), nullptr); // nothing visible: no bar
}

TEST_F(MenusFixture, ShortcutReachesTheMenuFromAFocusedChild) {
    auto* child = new TCustomControl(form);
    child->SetParent(form);
    uint16_t childKey = 0;
    child->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, uint8_t) { childKey = key; });
    test::SendKey(*child->Widget(), Qt::Key_F9);
    EXPECT_EQ(runs, 1);
    // A key of 0 here means the child's OnKeyDown was never called, because the menu consumed F9
    // before the child saw it.
    EXPECT_EQ(childKey, 0); // the menu took the key
}

TEST_F(MenusFixture, DisabledItemsDoNotFire) {
    run->SetEnabled(false);
    // IsShortCut already refuses a disabled item, so the key falls through and Run's handler never
    // runs.
    EXPECT_FALSE(menu->IsShortCut(VK_F9, 0));
    test::SendKey(*form->Widget(), Qt::Key_F9);
    EXPECT_EQ(runs, 0);
}

TEST_F(MenusFixture, VisibleItemsMakeABarWithCaptionsAndShortcutText) {
    project->SetVisible(true);
    run->SetVisible(true);
    ASSERT_NE(menu->MenuBar(), nullptr);
    const QList<QAction*> top = menu->MenuBar()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "&Project");
    ASSERT_NE(top[0]->menu(), nullptr);
    const QList<QAction*> items = top[0]->menu()->actions();
    ASSERT_EQ(items.size(), 1); // Stop is still invisible
    // The shortcut text is appended to the caption after a tab, so Qt draws it without binding the
    // key.
    EXPECT_EQ(items[0]->text(), "&Run\tF9");
    EXPECT_TRUE(items[0]->shortcut().isEmpty()); // matched by the library, never twice by Qt
    items[0]->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(MenusFixture, RebuildingTheBarKeepsOneMenuPerEntry) {
    project->SetVisible(true);
    run->SetVisible(true);
    ASSERT_NE(menu->MenuBar(), nullptr);
    QMenuBar* bar = menu->MenuBar();
    // Every change of an item rebuilds the bar; the menus of the old entries must not pile up.
    for (int i = 0; i < 5; ++i) run->SetCaption("Run " + std::to_string(i));
    // Posted deferred deletions are flushed, so that findChildren counts only menus that are still
    // alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(menu->MenuBar(), bar);
    // Five rebuilds must leave one child menu, and the bar keeps the latest caption.
    EXPECT_EQ(bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 1);
    ASSERT_EQ(bar->actions().size(), 1);
    ASSERT_NE(bar->actions()[0]->menu(), nullptr);
    EXPECT_EQ(bar->actions()[0]->menu()->actions()[0]->text(), "Run 4\tF9");
}

TEST_F(MenusFixture, AVisibleBarSitsAboveTheClientArea) {
    form->SetBounds(0, 0, 308, 232);
    auto* child = new TCustomControl(form);
    child->SetParent(form);
    child->SetBounds(0, 0, 50, 20);
    // With no bar, a 308 by 232 window gives a client height of 200.
    EXPECT_EQ(form->GetClientHeight(), 200);
    project->SetVisible(true);
    ASSERT_NE(menu->MenuBar(), nullptr);
    const int bar = form->MenuHeight();
    EXPECT_GT(bar, 0);
    EXPECT_EQ(form->GetHeight(), 232); // the window keeps its size
    EXPECT_EQ(form->GetClientHeight(), 200 - bar); // the client area gives way
    EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(0, bar));
    // Client coordinates start below the bar, both for ClientToScreen and for child positions.
    EXPECT_EQ(form->ClientToScreen(QPoint(0, 0)), form->Widget()->mapToGlobal(QPoint(0, bar)));
    std::vector<QPoint> downs;
    form->OnMouseDown = TMouseEvent([&](TObject*, uint8_t, uint8_t, int32_t x, int32_t y) { downs.push_back({x, y}); });
    test::SendMouse(*form->Widget(), QEvent::MouseButtonPress, QPoint(100, bar + 7));
    // A press at y = bar + 7 in the window reaches OnMouseDown as y = 7, in client coordinates.
    EXPECT_EQ(downs, (std::vector<QPoint>{QPoint(100, 7)}));
    project->SetVisible(false);
    EXPECT_EQ(menu->MenuBar(), nullptr);
    // Hiding the only visible entry removes the bar and gives the client area its full height
    // again.
    EXPECT_EQ(form->GetClientHeight(), 200);
    EXPECT_EQ(child->Widget()->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(MenusFixture, ABarTooNarrowForItsEntriesShowsTheStylesOverflowArrow) {
    // The application's style makes that arrow only when it is first drawn.
    UseApplicationStyle();
    project->SetVisible(true);
    for (const char* caption : {"&File", "&Edit", "&View", "&Window", "&Help"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        menu->GetItems()->Add(item);
    }
    // At 90 pixels wide, six entries cannot fit, so Qt's menu bar shows its extension button.
    form->SetBounds(0, 0, 90, 120);
    form->Show();
    QCoreApplication::processEvents();
    ASSERT_NE(menu->MenuBar(), nullptr);
    // "qt_menubar_ext_button" is the object name Qt gives a menu bar's overflow button.
    auto* arrow = menu->MenuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isVisible());
    auto* style = dynamic_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // The arrow's icon must be the base style's standard extension icon, drawn at 16 by 16.
    const QImage expected =
        style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(arrow->icon().pixmap(16, 16).toImage(), expected);
    EXPECT_FALSE(arrow->grab().toImage().isNull());
}

TEST_F(MenusFixture, TreeOperations) {
    EXPECT_EQ(project->GetCount(), 2);
    EXPECT_EQ(project->IndexOf(stop), 1);
    EXPECT_EQ(stop->GetParentItem(), project);
    EXPECT_EQ(stop->Menu(), menu);
    // An item that already has a parent cannot be added a second time.
    EXPECT_THROW(project->Add(stop), std::exception); // already in the tree
    delete stop;
    stop = nullptr;
    // Deleting the item takes it out of its parent and out of the shortcut lookup.
    EXPECT_EQ(project->GetCount(), 1);
    EXPECT_EQ(menu->FindItemByShortCut(ShortCut(VK_F2, ssCtrl)), nullptr);
}

TEST_F(MenusFixture, PopupMenuShowsVisibleItemsAndFiresOnPopup) {
    auto* popup = new TPopupMenu(form);
    auto* copy = new TMenuItem(form);
    copy->SetCaption("Copy");
    auto* hidden = new TMenuItem(form);
    hidden->SetCaption("Hidden");
    hidden->SetVisible(false);
    popup->GetItems()->Add(copy);
    popup->GetItems()->Add(hidden);
    int popups = 0, copies = 0;
    popup->OnPopup = TNotifyEvent([&](TObject*) { ++popups; });
    copy->OnClick = TNotifyEvent([&](TObject*) { ++copies; });
    // Popup fires OnPopup once before the Qt menu is built, and the hidden item gets no action.
    popup->Popup(10, 10);
    EXPECT_EQ(popups, 1);
    ASSERT_NE(popup->QtMenu(), nullptr);
    ASSERT_EQ(popup->QtMenu()->actions().size(), 1);
    popup->QtMenu()->actions()[0]->trigger();
    EXPECT_EQ(copies, 1);
    // The menu opened by Popup is closed, so it does not stay open after the test.
    popup->QtMenu()->close();
}

} // namespace
} // namespace kelvory::winlib
