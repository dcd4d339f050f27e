// ContextMenuTest.cpp — the designer's context menu: CoverMenu items, property items from
// SelfProps, and the clicks that write a value into the selection.
#include "DesignerTestSupport.h"

#include "winlib/Dialogs.h"
#include "winlib/Menus.h"
#include "winlib/controls/Labels.h"

#include <QAction>
#include <QMenu>

namespace kelvory::designer::test {
namespace {

// Tests the designer's context menu. When design mode starts, the stage's CoverMenu items move
// into the controller's own menu, followed by a separator. Each SelfProps entry then adds a
// TDsnMenuItem holding the value the selection has in common. Clicking such an item passes that
// value through the stage's OnMenuClick and writes the result to every selected control. Leaving
// design mode, or deleting the controller, puts the CoverMenu items back in their order. The
// fixture builds a three-item CoverMenu and two buttons, and TearDown closes any menu still shown
// before the base teardown runs.
class ContextMenu : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        cover = new TPopupMenu(form);
        cover->SetName("CoverMenu1");
        for (const char* caption : {"Cut", "Copy", "Paste"}) {
            auto* item = new TMenuItem(form);
            item->SetCaption(caption);
            cover->GetItems()->Add(item);
            coverItems.push_back(item);
        }
        stage->SetCoverMenu(cover);
        a = Make<TButton>("Button1", stage, QRect(16, 16, 80, 24));
        b = Make<TButton>("Button2", stage, QRect(16, 56, 80, 24));
        ShowForm();
    }
    void TearDown() override {
        if (TPopupMenu* menu = controller ? controller->ContextMenu() : nullptr)
            if (QMenu* shown = menu->QtMenu()) shown->close();
        TDesignFixture::TearDown();
    }
    std::vector<std::string> Captions(const TMenu& menu) const {
        std::vector<std::string> captions;
        for (int32_t i = 0; i < menu.GetItems()->GetCount(); ++i)
            captions.push_back(menu.GetItems()->GetItem(i)->GetCaption());
        return captions;
    }
    TDsnMenuItem* ItemFor(const std::string& propName) const {
        TMenuItem* root = controller->ContextMenu()->GetItems();
        for (int32_t i = 0; i < root->GetCount(); ++i)
            if (auto* item = dynamic_cast<TDsnMenuItem*>(root->GetItem(i)); item && item->PropName == propName)
                return item;
        return nullptr;
    }
    void RightClick(TWinControl& control) { ClickAt(control, QPoint(5, 5), Qt::NoModifier, Qt::RightButton); }

    TPopupMenu* cover = nullptr;
    std::vector<TMenuItem*> coverItems;
    TButton *a = nullptr, *b = nullptr;
};

TEST_F(ContextMenu, CoverMenuItemsMoveInAndBackInTheirOrder) {
    controller->SetDesigning(true);
    ASSERT_NE(controller->ContextMenu(), nullptr);
    // The items are moved, not copied, so the CoverMenu is empty while design mode lasts.
    EXPECT_EQ(cover->GetItems()->GetCount(), 0);
    EXPECT_EQ(controller->ContextMenu()->GetTag(), 3);
    // With no property to offer: the CoverMenu items and a separator.
    std::vector<TObject*> popups;
    stage->OnPopup = [&](TObject* sender) { popups.push_back(sender); };
    RightClick(*a);
    EXPECT_EQ(Captions(*controller->ContextMenu()), (std::vector<std::string>{"Cut", "Copy", "Paste", "-"}));
    // OnPopup fires once, with the controller's menu as sender.
    EXPECT_EQ(popups, std::vector<TObject*>{controller->ContextMenu()});
    // Showing the menu leaves no mouse capture behind.
    EXPECT_EQ(GetCapture(), 0u);

    controller->SetDesigning(false);
    EXPECT_EQ(controller->ContextMenu(), nullptr);
    EXPECT_EQ(Captions(*cover), (std::vector<std::string>{"Cut", "Copy", "Paste"}));
    for (TMenuItem* item : coverItems) EXPECT_EQ(item->GetParentItem(), cover->GetItems());
}

TEST_F(ContextMenu, SelfPropsOfferCommonValuesUnderTheirCaptions) {
    // Text after '|' is the item's caption, so this entry shows as "Button text" while its
    // PropName stays Caption.
    stage->GetSelfProps()->Add("Caption|Button text");
    stage->GetSelfProps()->Add("Left");
    stage->GetSelfProps()->Add("Tag");
    stage->GetOutProps()->Add("Caption");
    controller->SetDesigning(true);
    RightClick(*a);
    EXPECT_EQ(Captions(*controller->ContextMenu()),
              (std::vector<std::string>{"Cut", "Copy", "Paste", "-", "Button text", "Left", "Tag"}));
    ASSERT_NE(ItemFor("Caption"), nullptr);
    // The value offered is Button1's current caption.
    EXPECT_EQ(ItemFor("Caption")->Value, "Button1");
    EXPECT_EQ(ItemFor("Left")->Value, "16");

    // Two selected (the right button keeps a selection with one parent): no Caption, common values.
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    RightClick(*b);
    // Caption, which is also listed in OutProps, is absent with two controls selected, while Left
    // and Tag remain.
    EXPECT_EQ(Captions(*controller->ContextMenu()),
              (std::vector<std::string>{"Cut", "Copy", "Paste", "-", "Left", "Tag"}));
    EXPECT_EQ(ItemFor("Left")->Value, "16");
    // Both buttons have Left 16 and Tag 0, so those common values are offered.
    EXPECT_EQ(ItemFor("Tag")->Value, "0");
}

TEST_F(ContextMenu, AClickWritesTheValueTheHandlerLeaves) {
    stage->GetSelfProps()->Add("Left");
    stage->GetSelfProps()->Add("Caption");
    controller->SetDesigning(true);
    ClickAt(*a, QPoint(5, 5));
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    RightClick(*b);

    // Without a handler a click does nothing.
    ItemFor("Left")->Click();
    EXPECT_EQ(a->GetLeft(), 16);

    std::vector<std::string> seen;
    stage->OnMenuClick = [&](TObject* sender, const TSelectedComponents& targets, const std::string& propName,
                             std::string& value) {
        EXPECT_EQ(sender, stage);
        seen.push_back(propName + "=" + value + " on " + std::to_string(targets.Count()));
        // Whatever the handler leaves in value is what gets written to every selected control.
        value = "40";
    };
    ItemFor("Left")->Click();
    // The handler sees the current common value and both selected targets.
    EXPECT_EQ(seen, std::vector<std::string>{"Left=16 on 2"});
    EXPECT_EQ(a->GetLeft(), 40);
    EXPECT_EQ(b->GetLeft(), 40);

    // A value that does not convert, through the menu's own click path: a message, not a crash.
    auto* dialogs = new TScriptedDialogService();
    auto old = SetDialogService(std::unique_ptr<TDialogService>(dialogs));
    stage->OnMenuClick = [&](TObject*, const TSelectedComponents&, const std::string&, std::string& value) {
        value = "far";
    };
    RightClick(*b);
    QMenu* shown = controller->ContextMenu()->QtMenu();
    ASSERT_NE(shown, nullptr);
    QAction* left = nullptr;
    for (QAction* action : shown->actions())
        if (action->text() == "Left") left = action;
    ASSERT_NE(left, nullptr);
    // Triggering the QAction goes through the shown menu's own click path, not
    // TDsnMenuItem::Click.
    left->trigger();
    // "far" does not convert to a number, so Left keeps 40 and a message is shown instead.
    EXPECT_EQ(a->GetLeft(), 40);
    ASSERT_FALSE(dialogs->Transcript().empty());
    EXPECT_NE(dialogs->Transcript().back().Text.find("far is illegal (Left)"), std::string::npos);
    // Restores the previous dialog service so that later tests are unaffected.
    SetDialogService(std::move(old));
}

TEST_F(ContextMenu, ScreenshotOfTheMenuOverASelection) {
    stage->GetSelfProps()->Add("Caption|Button text");
    stage->GetSelfProps()->Add("Left");
    controller->SetDesigning(true);
    RightClick(*a);
    QMenu* shown = controller->ContextMenu()->QtMenu();
    ASSERT_NE(shown, nullptr);
    QCoreApplication::processEvents();
    const QImage image = shown->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The images are saved next to the test executable; only the menu image is checked, and only
    // for being non-null.
    image.save(QCoreApplication::applicationDirPath() + "/designer-context-menu.png");
    form->Widget()->grab().toImage().save(QCoreApplication::applicationDirPath() + "/designer-context-selection.png");
}

TEST_F(ContextMenu, AControllerGoingInDesignModeGivesTheItemsBack) {
    stage->GetSelfProps()->Add("Left");
    controller->SetDesigning(true);
    RightClick(*a);
    if (QMenu* shown = controller->ContextMenu()->QtMenu()) shown->close();
    // Deleting the controller while design mode is on must give the items back just as leaving
    // design mode does.
    delete controller;
    // A null controller makes TearDown skip closing its menu.
    controller = nullptr;
    EXPECT_EQ(Captions(*cover), (std::vector<std::string>{"Cut", "Copy", "Paste"}));
    // The list is copied before it is iterated, and no TDsnMenuItem may remain among the form's
    // components.
    for (TComponent* c : std::vector<TComponent*>(form->Components()))
        EXPECT_EQ(dynamic_cast<TDsnMenuItem*>(c), nullptr);
}

} // namespace
} // namespace kelvory::designer::test
