// MouseTest.cpp — moving, the marquee, the right button, the creation drag, delete, capture loss,
// the grid snap and the names of new controls.
#include "DesignerTestSupport.h"

#include "winlib/ClassRegistry.h"
#include "winlib/Overlay.h"

namespace kelvory::designer::test {
namespace {

class Mouse : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        a = Make<TButton>("ButtonA", stage, QRect(16, 16, 40, 20));
        b = Make<TButton>("ButtonB", stage, QRect(80, 16, 40, 20));
        c = Make<TButton>("ButtonC", stage, QRect(16, 100, 40, 20));
        panel = Make<TPanel>("Panel1", stage, QRect(200, 100, 150, 150));
        d = Make<TButton>("ButtonD", panel, QRect(10, 10, 30, 20));
        e = Make<TButton>("ButtonE", panel, QRect(10, 80, 30, 20));
        ShowForm();
        controller->SetDesigning(true);
    }
    // Not-null only between SetUp and the end of a test. A, B and C are children of the stage. D
    // and E are children of the panel, so a selection that spans both has two parents.
    TButton *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    TPanel* panel = nullptr;
};

TEST_F(Mouse, MovingTwoControlsSnapsPressAndReleaseSoTheSameDragMovesBy16Or24) {
    struct Case {
        int32_t pressX, releaseX;
        int32_t moved;
    };
    // Press and release are each snapped to 8: 5 -> 0, 25 -> 24; 9 -> 8, 29 -> 24.
    const Case cases[] = {{5, 25, 24}, {9, 29, 16}};
    // Both buttons and the selection are reset each round, because the round before moved A and B
    // and left them selected.
    for (const Case& k : cases) {
        a->SetLeft(16);
        b->SetLeft(80);
        controller->ClearSelect();
        ClickAt(*a, QPoint(5, 5));
        ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
        ASSERT_EQ(Selection(), (std::vector<TComponent*>{a, b}));
        // Pressing on a control that is already in a selection with one parent keeps the whole
        // selection, so the drag moves both buttons.
        Press(*a, QPoint(k.pressX, 5));
        EXPECT_EQ(Selection(), (std::vector<TComponent*>{a, b})); // kept: one parent
        Move(*a, QPoint(k.releaseX, 5));
        // While the drag runs, the overlay draws one outline for each selected control and the
        // cursor is clipped. The release clears both, as the checks after it show.
        ASSERT_EQ(TWindowOverlay::Of(*stage).Outlines().size(), 2u);
        EXPECT_NE(CursorClip(), nullptr);
        Release(*a, QPoint(k.releaseX, 5));
        // The move is the snapped release minus the snapped press. In the first round that is 24 -
        // 0 = 24, so A goes to 40 and B to 104. In the second it is 24 - 8 = 16.
        EXPECT_EQ(a->GetLeft(), 16 + k.moved) << k.pressX;
        EXPECT_EQ(b->GetLeft(), 80 + k.moved) << k.pressX;
        // Only the x offset changed, so the press and the move share y = 5 and the top stays put.
        EXPECT_EQ(a->GetTop(), 16);
        EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
        EXPECT_EQ(CursorClip(), nullptr);
    }
}

TEST_F(Mouse, TheRubberBandShowsTheOutlinesMovedByTheSnappedDistance) {
    // The first click selects A. The press that follows, on the same spot, starts a move drag
    // rather than a new selection.
    ClickAt(*a, QPoint(5, 5));
    Press(*a, QPoint(5, 5));
    Move(*a, QPoint(21, 13)); // snapped (16, 8) from (0, 0)
    const TMultiShape* band = controller->RubberBand();
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->Shapes().size(), 1u);
    // The band's shapes are compared with screen coordinates, so A's client origin is converted to
    // the screen before the snapped offset is added.
    const QPoint corner = a->ClientToScreen(QPoint(0, 0));
    const TFundamentalShape& outline = *band->Shapes().front();
    EXPECT_EQ(QRect(QPoint(outline.Left, outline.Top), QPoint(outline.Right, outline.Bottom)),
              QRect(corner + QPoint(16, 8), corner + QPoint(16 + 40, 8 + 20)));
    Release(*a, QPoint(21, 13));
    // The release applies the same snapped (16, 8) offset. A goes from (16, 16) to (32, 24) and
    // keeps its 40 by 20 size.
    EXPECT_EQ(a->BoundsRect(), QRect(32, 24, 40, 20));
}

TEST_F(Mouse, ShiftClickTogglesAControlAndStartsNoDrag) {
    ClickAt(*a, QPoint(5, 5));
    // A shift press toggles the control in the selection and creates no rubber band, so nothing
    // can be dragged.
    Press(*b, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(controller->RubberBand(), nullptr);
    Release(*b, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (std::vector<TComponent*>{a, b}));
    // The anchor follows the control most recently toggled in. Here that is B, not the first
    // control selected.
    EXPECT_EQ(controller->Anchor(), b);
    ClickAt(*a, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{b});
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_TRUE(Selection().empty());
    // Toggling the last control out leaves an empty selection and clears the anchor too.
    EXPECT_EQ(controller->Anchor(), nullptr);
    // A's bounds are unchanged, which confirms that none of the shift clicks moved anything.
    EXPECT_EQ(a->BoundsRect(), QRect(16, 16, 40, 20));
}

TEST_F(Mouse, TheMarqueeSelectsTheControlsItTouches) {
    struct Case {
        const char* what;
        TWinControl* on;
        Qt::KeyboardModifiers modifiers;
        QPoint from, to;
        bool noMoveForA;
        std::vector<TComponent*> expected;
    };
    const Case cases[] = {
        {"empty stage", stage, Qt::NoModifier, {8, 8}, {100, 50}, false, {a, b}},
        {"ctrl inside the panel", panel, Qt::ControlModifier, {5, 5}, {60, 40}, false, {d}},
        // From (16,108) snapped (16,104) to (56,10): A and C, in the stage's control order.
        {"ctrl from a button: its parent", c, Qt::ControlModifier, {0, 8}, {40, -90}, false, {a, c}},
        {"query removes saMove", stage, Qt::NoModifier, {8, 8}, {100, 50}, true, {b}},
        // On the grid the frame is empty, even over a control's place.
        {"a click selects nothing", stage, Qt::NoModifier, {24, 24}, {24, 24}, false, {}},
    };
    for (const Case& k : cases) {
        // The handler is installed again every round and captures the case by reference. Only the
        // round with noMoveForA downgrades A to saCreate, so A drops out of that marquee.
        stage->OnSelectQuery = [&](TObject*, TComponent* component, TSelectAccept& canSelect) {
            if (k.noMoveForA && component == a) canSelect = saCreate;
        };
        // Each round starts with E selected. The marquee result replaces that selection, even when
        // it is empty.
        ClickAt(*e, QPoint(5, 5));
        Press(*k.on, k.from, k.modifiers);
        Move(*k.on, k.to, k.modifiers);
        ASSERT_NE(controller->MarqueeBand(), nullptr) << k.what;
        // The marquee draws exactly one overlay outline on the stage, dotted, maroon and one pixel
        // wide, whichever control the press started on.
        const auto outlines = TWindowOverlay::Of(*stage).Outlines();
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_TRUE(outlines.front().Dotted);
        EXPECT_EQ(outlines.front().Color, clMaroon);
        EXPECT_EQ(outlines.front().PenWidth, 1);
        Release(*k.on, k.to, k.modifiers);
        EXPECT_EQ(controller->MarqueeBand(), nullptr);
        EXPECT_EQ(Selection(), k.expected) << k.what;
        EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
    }
}

TEST_F(Mouse, TheRightButtonSelectsWithoutBreakingASelectionWithOneParent) {
    ClickAt(*a, QPoint(5, 5));
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    // A right click on a control that is already in a selection with one parent leaves the
    // selection as it is.
    ClickAt(*b, QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), (std::vector<TComponent*>{a, b}));
    // A right click on an empty spot of the stage also keeps the current selection.
    ClickAt(*stage, QPoint(300, 250), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), (std::vector<TComponent*>{a, b}));
    // A right click on a control outside the selection replaces the selection with that control.
    ClickAt(*c, QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{c});
    // D is limited to saCreate, so neither the right click nor the left click that follows can
    // select it. The selection stays on C.
    stage->OnSelectQuery = [&](TObject*, TComponent* component, TSelectAccept& canSelect) {
        if (component == d) canSelect = saCreate;
    };
    ClickAt(*d, QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    ClickAt(*d, QPoint(5, 5));
    EXPECT_EQ(Selection(), std::vector<TComponent*>{c});
}

TEST_F(Mouse, AfterARightClickALeftClickOnAnotherFormReachesItsTarget) {
    TForm elsewhere(nullptr);
    elsewhere.SetBounds(700, 100, 200, 100);
    auto* button = new TButton(&elsewhere);
    button->SetParent(&elsewhere);
    button->SetBounds(10, 10, 80, 24);
    int clicks = 0;
    button->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    elsewhere.Show();
    // A right click must not keep the mouse captured. If it did, the click on the other form's
    // button would go to the designer instead of raising OnClick.
    ClickAt(*a, QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(GetCapture(), 0u);
    winlib::test::Click(*button->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
}

// Activating another form in the middle of a move drag cancels the drag. Capture, outlines and the
// cursor clip are all cleared.
TEST_F(Mouse, LosingTheMouseInTheMiddleOfAMoveLeavesNothingBehind) {
    ClickAt(*a, QPoint(5, 5));
    Press(*a, QPoint(5, 5));
    Move(*a, QPoint(40, 40));
    ASSERT_FALSE(TWindowOverlay::Of(*stage).Outlines().empty());
    TForm other(nullptr);
    other.SetBounds(700, 100, 200, 100);
    other.Show();
    ASSERT_TRUE(winlib::test::ProcessUntil([&] { return other.GetActive(); }));
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
    EXPECT_EQ(CursorClip(), nullptr);
    // A release after the cancel does nothing: A is still at its original bounds and was not moved
    // to the snapped (40, 40) position.
    Release(*a, QPoint(40, 40));
    EXPECT_EQ(a->BoundsRect(), QRect(16, 16, 40, 20));
}

TEST_F(Mouse, QtTakingTheMouseAwayEndsTheCaptureAndTheDrag) {
    ClickAt(*a, QPoint(5, 5));
    Press(*a, QPoint(5, 5));
    Move(*a, QPoint(40, 40));
    ASSERT_EQ(GetCapture(), a->GetHandle());
    // The ungrab event is sent straight to A's widget to imitate Qt taking the mouse away, without
    // any other form getting involved.
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(a->Widget(), &ungrab);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(controller->RubberBand(), nullptr);
    EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
    EXPECT_EQ(CursorClip(), nullptr);
}

TEST_F(Mouse, DeleteFreesChildrenBeforeParentsAndHonoursTheVeto) {
    // The probe is owned by the form and records, in order, the name of each component that is
    // reported to it as removed.
    struct TProbe final : TComponent {
        using TComponent::TComponent;
        std::vector<std::string> removed;
        void Notification(TComponent* component, TOperation operation) override {
            TComponent::Notification(component, operation);
            if (operation == TOperation::opRemove) removed.push_back(component->GetName());
        }
    };
    auto* probe = new TProbe(form);
    // The selection is the panel, then D (the panel's child), then A.
    controller->SelectByInspect(panel);
    controller->Targets()->Add(d);
    controller->Targets()->Add(a);
    // Children are freed before their parents. D goes first, then A, then E because its parent
    // panel is being freed, and the panel last.
    controller->Delete();
    // Deepest first, and the panel's other child goes with it.
    EXPECT_EQ(probe->removed, (std::vector<std::string>{"ButtonD", "ButtonA", "ButtonE", "Panel1"}));
    EXPECT_EQ(controller->TargetsCount(), 0);

    // The delete query vetoes only B. C is deleted, B survives, and the selection is emptied
    // either way.
    stage->OnDeleteQuery = [&](TObject*, TComponent* component, bool& canDelete) { canDelete = component != b; };
    ClickAt(*b, QPoint(5, 5));
    ClickAt(*c, QPoint(5, 5), Qt::ShiftModifier);
    controller->Delete();
    EXPECT_EQ(form->FindComponent("ButtonB"), b);
    EXPECT_EQ(form->FindComponent("ButtonC"), nullptr);
    EXPECT_EQ(controller->TargetsCount(), 0);
}

TEST_F(Mouse, AControlFreedByOtherMeansLeavesTheSelection) {
    controller->SelectByInspect(a);
    controller->Targets()->Add(b);
    controller->Targets()->Add(c);
    // Freeing a selected control removes it from the targets and leaves the rest in their order.
    delete a;
    EXPECT_EQ(Selection(), (std::vector<TComponent*>{b, c}));
    controller->Targets()->Add(d);
    // Once B is gone the remaining targets C and D have different parents, so the whole selection
    // is dropped.
    delete b; // c and d have different parents
    EXPECT_TRUE(Selection().empty());
}

class Creation : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        // Only registered classes can be created from a prototype. TButton is the one the test
        // palette hands out here.
        RegisterClass(TButton::StaticClass()); // the program registers what its palette offers
        // The prototype panel sits off-screen at (-100, -100) and is owned by the form. New
        // controls are cloned from its button, whose name must stay as it is.
        prototypes = Make<TPanel>("DsnDpstPanel", form, QRect(-100, -100, 50, 50));
        prototype = Make<TButton>("Dpst_TButton", prototypes, QRect(0, 0, 20, 20));
        panel = Make<TPanel>("Panel1", stage, QRect(200, 100, 150, 150));
        button = Make<TButton>("ButtonA", stage, QRect(16, 16, 40, 20));
        palette = new TTestPalette(form);
        controller->SetDsnPanel(palette);
        ShowForm();
        controller->SetDesigning(true);
    }
    TPanel* prototypes = nullptr;
    TButton* prototype = nullptr;
    TPanel* panel = nullptr;
    TButton* button = nullptr;
    TTestPalette* palette = nullptr;
};

TEST_F(Creation, ADragDrawsOneSnappedControlFromThePrototype) {
    struct Case {
        const char* what;
        TWinControl* on;
        QPoint press, release;
        TWinControl* parent;
        QRect bounds;
    };
    const Case cases[] = {
        // (13,21) -> (8,16), (60,50) -> (56,48).
        {"drag on the stage", stage, {13, 21}, {60, 50}, stage, {8, 16, 48, 32}},
        {"drag up and left", stage, {60, 50}, {13, 21}, stage, {8, 16, 48, 32}},
        {"a click", stage, {13, 21}, {13, 21}, stage, {8, 16, 0, 0}},
        {"on a panel", panel, {13, 21}, {40, 30}, panel, {8, 16, 32, 8}},
        // A button takes no controls: its parent does, at (16+5, 16+5) snapped.
        {"on a button", button, {5, 5}, {5, 5}, stage, {16, 16, 0, 0}},
    };
    // Each created control stays on the form, so the round number is also the number in the next
    // free name: Button1 to Button5.
    int n = 0;
    for (const Case& k : cases) {
        ++n;
        // The created list, the end-call counter and the template are reset each round. Creation
        // clears the template, as the check on Template below shows.
        stage->Created.clear();
        palette->EndCreatingCalls = 0;
        palette->Template = prototype;
        Drag(*k.on, k.press, k.release);
        ASSERT_EQ(stage->Created.size(), 1u) << k.what;
        TControl* created = stage->Created.front();
        EXPECT_EQ(created->ClassName(), "TButton");
        EXPECT_EQ(created->GetName(), "Button" + std::to_string(n)) << k.what;
        EXPECT_EQ(created->GetCaption(), created->GetName());
        EXPECT_EQ(created->GetParent(), k.parent) << k.what;
        // For the panel, the press (13, 21) snaps to (8, 16) and the release (40, 30) to (40, 24),
        // giving 32 by 8 in the panel's coordinates. A drag up and left is normalised to the same
        // rectangle as the drag down and right.
        EXPECT_EQ(created->BoundsRect(), k.bounds) << k.what;
        EXPECT_EQ(Selection(), std::vector<TComponent*>{created});
        EXPECT_EQ(palette->EndCreatingCalls, 1);
        EXPECT_EQ(palette->Template, nullptr);
        // The new control gets a design hook of its own from the controller as soon as it is
        // created.
        EXPECT_NE(controller->HookOf(created->As<TWinControl>()), nullptr);
        EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
        EXPECT_EQ(prototype->GetName(), "Dpst_TButton");
    }
}

TEST_F(Creation, ASelectQueryWithoutSaCreateStopsTheDrawingButEndsTheChoice) {
    stage->OnSelectQuery = [&](TObject*, TComponent* component, TSelectAccept& canSelect) {
        // The stage answers saMove for itself, without saCreate, so nothing is drawn. The
        // palette's choice is still ended once and its template cleared.
        if (component == stage) canSelect = saMove;
    };
    palette->Template = prototype;
    Drag(*stage, QPoint(13, 21), QPoint(60, 50));
    EXPECT_TRUE(stage->Created.empty());
    EXPECT_EQ(form->FindComponent("Button1"), nullptr);
    EXPECT_EQ(palette->EndCreatingCalls, 1);
    EXPECT_EQ(palette->Template, nullptr);
}

TEST_F(Creation, NewNamesTakeTheFirstFreeNumberWhateverTheCase) {
    // Each click on an empty spot of the stage creates one button from the prototype, and its name
    // is read back.
    auto draw = [&] {
        palette->Template = prototype;
        ClickAt(*stage, QPoint(100, 200));
        return stage->Created.back()->GetName();
    };
    EXPECT_EQ(draw(), "Button1");
    EXPECT_EQ(draw(), "Button2");
    EXPECT_EQ(draw(), "Button3");
    // Freeing Button2 frees its number, and the next draw takes it again.
    delete form->FindComponent("Button2");
    EXPECT_EQ(draw(), "Button2");
    form->FindComponent("Button1")->SetName("button9");
    // The existing names are now button9, Button2 and button1. Names compare without regard to
    // case, so 1 and 2 are taken and the next draw takes Button3.
    form->FindComponent("Button3")->SetName("button1");
    EXPECT_EQ(draw(), "Button3");
}

TEST(NoStage, TheMarqueeWithoutASurfaceTakesThePresetAnswer) {
    winlib::test::EnsureApplication();
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 200, 150);
    auto* button = new TButton(&form);
    button->SetParent(panel);
    button->SetBounds(16, 16, 40, 20);
    // The controller is driven through its mouse methods directly, with no stage form and no Qt
    // events.
    TDsnMlRegister controller(&form);
    // The press (8, 8) is on the grid and the move to (60, 40) snaps to (56, 40). That frame
    // reaches the button at (16, 16) to (56, 36), so the button is selected.
    controller.MouseDown(panel, panel, ssCtrl | ssLeft, 8, 8);
    controller.MoseMove(panel, 60, 40, ssLeft);
    controller.MoseUp(panel, 60, 40, 0);
    ASSERT_NE(controller.Targets(), nullptr);
    EXPECT_EQ(controller.Targets()->Items(), std::vector<TComponent*>{button});
}

TEST(ReadNameCheck, AClashingNameBecomesTheBaseAndTheFirstFreeNumber) {
    TComponent owner(nullptr);
    (new TButton(&owner))->SetName("Button1");
    (new TButton(&owner))->SetName("button2");
    TButton read(nullptr);
    struct Case {
        std::string name, expected;
    };
    // The owner holds Button1 and button2. A clash in either case becomes Button plus the first
    // number free of both, 3. A name with no clash, or an empty name, is left unchanged.
    const Case cases[] = {{"Button1", "Button3"}, {"BUTTON2", "Button3"}, {"Other", "Other"}, {"", ""}};
    for (const Case& k : cases) {
        std::string name = k.name;
        DsnCheckName(&owner, &read, name);
        EXPECT_EQ(name, k.expected) << k.name;
    }
}

TEST(GridSnap, CoordinatesTruncateTowardZero) {
    struct Case {
        int32_t step, x, y, snappedX, snappedY;
    };
    const Case cases[] = {
        {8, 13, 21, 8, 16}, {8, -3, 5, 0, 0}, {8, -13, -21, -8, -16}, {0, 13, -3, 13, -3}, {-4, 13, 7, 13, 7}};
    for (const Case& k : cases) {
        EXPECT_EQ(SnapToGrid(k.x, k.step), k.snappedX);
        EXPECT_EQ(SnapToGrid(k.y, k.step), k.snappedY);
    }
}

} // namespace
} // namespace kelvory::designer::test
