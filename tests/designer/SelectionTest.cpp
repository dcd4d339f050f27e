// SelectionTest.cpp — the selection list, the eight handles, grey marks and resizing by handle.
#include "DesignerTestSupport.h"

#include "winlib/Overlay.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace kelvory::designer::test {
namespace {

TEST(TargetList, IndexesOutsideTheListGiveNothing) {
    TTargetList list;
    TComponent a(nullptr);
    // Out-of-range indexes give nullptr rather than failing, including on an empty list.
    EXPECT_EQ(list.GetItems(0), nullptr);
    list.Add(&a);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItems(0), &a);
    EXPECT_EQ(list.GetItems(-1), nullptr);
    EXPECT_EQ(list.GetItems(1), nullptr);
    list.Delete(5); // ignored
    // After ItemDeath(0), index 0 gives nullptr.
    list.ItemDeath(0);
    EXPECT_EQ(list.GetItems(0), nullptr);
}

TEST(TargetList, ReceiversHearEveryChangeAndLeaveWhenFreed) {
    // Logs each notification as a letter, with the index added where one is passed.
    struct TProbe final : TReceiveTargets {
        std::string log;
        void Add(TComponent*) override { log += "A"; }
        void Delete(int32_t index) override { log += "D" + std::to_string(index); }
        void Clear() override { log += "C"; }
        void SetPosition() override { log += "P"; }
        void ItemDeath(int32_t index) override { log += "X" + std::to_string(index); }
    };
    TTargetList list;
    TComponent a(nullptr), b(nullptr);
    {
        TProbe probe;
        list.SelectNotification(&probe);
        // The probe is registered twice but logged only once per event, as the two adds giving
        // "AA" show.
        list.SelectNotification(&probe); // once only
        list.Add(&a);
        list.Add(&b);
        list.ItemDeath(1);
        list.Delete(1);
        list.SetPosition();
        list.Clear();
        EXPECT_EQ(probe.log, "AAX1D1PC");
    }
    // The probe was destroyed at the end of the block above; Add must no longer reach it.
    list.Add(&a); // the freed probe is no longer told
    EXPECT_EQ(list.GetCount(), 1);
}

class Handles : public TDesignFixture<> {
protected:
    void SetUp() override {
        TDesignFixture::SetUp();
        button = Make<TButton>("Button1", stage, QRect(40, 40, 80, 24));
        other = Make<TButton>("Button2", stage, QRect(200, 40, 60, 30));
        ShowForm();
        controller->SetDesigning(true);
        // Each test begins with button selected alone and other not selected.
        ClickAt(*button, QPoint(5, 5));
    }
    TSmallRect* HandleOf(THandleKind kind) {
        // Returns the first handle of the given kind on the stage, or nullptr if there is none.
        for (TSmallRect* h : HandlesOn(*stage))
            if (h->Kind() == kind) return h;
        return nullptr;
    }
    TButton* button = nullptr;
    TButton* other = nullptr;
};

TEST_F(Handles, OneSelectedControlHasEightHandlesBesideItsCornersAndEdgeMiddles) {
    // Button at (40, 40) size 80 x 24, handles 6 x 6: right column 40+80-6+2, bottom row 40+24-6+2,
    // middles 40+80/2-3 and 40+24/2-3.
    struct Case {
        THandleKind kind;
        QPoint at;
        TCursor cursor;
    };
    // The worked values are 116 = 40+80-6+2, 60 = 40+24-6+2, 77 = 40+40-3, 49 = 40+12-3, and 38 =
    // 40-2.
    const Case cases[] = {
        {THandleKind::Migishita, {116, 60}, crSizeNWSE}, {THandleKind::Migiue, {116, 38}, crSizeNESW},
        {THandleKind::Hidariue, {38, 38}, crSizeNWSE},   {THandleKind::Hidarishita, {38, 60}, crSizeNESW},
        {THandleKind::Nakaue, {77, 38}, crSizeNS},       {THandleKind::Nakashita, {77, 60}, crSizeNS},
        {THandleKind::Nakamigi, {116, 49}, crSizeWE},    {THandleKind::Nakahidari, {38, 49}, crSizeWE},
    };
    ASSERT_EQ(HandlesOn(*stage).size(), 8u);
    for (const Case& c : cases) {
        TSmallRect* handle = HandleOf(c.kind);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->BoundsRect(), QRect(c.at, QSize(6, 6))) << int(c.kind);
        EXPECT_EQ(handle->HandleColor(), clBlack);
        // Hovering sets each handle's cursor: corners get diagonal sizing cursors, and edge
        // middles get NS or WE.
        Move(*handle, QPoint(2, 2), Qt::NoModifier);
        EXPECT_EQ(handle->GetCursor(), c.cursor) << int(c.kind);
    }
}

TEST_F(Handles, ASecondControlTurnsHandlesIntoGreyMarksAndBackAgain) {
    ClickAt(*other, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (std::vector<TComponent*>{button, other}));
    EXPECT_TRUE(HandlesOn(*stage).empty());
    const QPoint b = button->ClientToScreen(QPoint(0, 0));
    const QPoint o = other->ClientToScreen(QPoint(0, 0));
    // The marks are 6 x 6 squares at each control's four corners in screen coordinates, listed
    // control by control as top-left, top-right, bottom-left, bottom-right: 74 = 80-6 and 18 =
    // 24-6 for the button, 54 = 60-6 and 24 = 30-6 for other.
    const std::vector<QRect> expected = {
        QRect(b.x(), b.y(), 6, 6),           QRect(b.x() + 74, b.y(), 6, 6),      QRect(b.x(), b.y() + 18, 6, 6),
        QRect(b.x() + 74, b.y() + 18, 6, 6), QRect(o.x(), o.y(), 6, 6),           QRect(o.x() + 54, o.y(), 6, 6),
        QRect(o.x(), o.y() + 24, 6, 6),      QRect(o.x() + 54, o.y() + 24, 6, 6),
    };
    EXPECT_EQ(TWindowOverlay::Of(*stage).Marks(), expected);

    // A second shift-click deselects other, and the eight handles return 2 px outside the button's
    // corners.
    ClickAt(*other, QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::vector<TComponent*>{button});
    EXPECT_TRUE(TWindowOverlay::Of(*stage).Marks().empty());
    ASSERT_EQ(HandlesOn(*stage).size(), 8u);
    TSmallRect* topLeft = HandleOf(THandleKind::Hidariue);
    ASSERT_NE(topLeft, nullptr);
    EXPECT_EQ(topLeft->BoundsRect(), QRect(38, 38, 6, 6));
}

TEST_F(Handles, DraggingAHandleResizesBySnappedSteps) {
    struct Case {
        const char* what;
        int32_t grid;
        THandleKind kind;
        QPoint press, release; // in the handle's coordinates
        QRect expected; // button before: (40, 40, 80, 24)
    };
    // Press and release are snapped separately and the size changes by their difference. With grid
    // 1, the left handle moved by 90 passes the right edge at 120, giving (120, 40, 10, 24); the
    // bottom moved by -30 ends at 34, above the top at 40, giving (40, 34, 80, 6). With grid 0 the
    // delta (-13, 5) is applied as it is: left 27, width 93, height 29.
    const Case cases[] = {
        // (3,3) snaps to (0,0), (19,11) to (16,8).
        {"bottom-right grid 8", 8, THandleKind::Migishita, {3, 3}, {19, 11}, {40, 40, 96, 32}},
        // (3,-13) snaps to (0,-8): truncation toward zero.
        {"top grid 8", 8, THandleKind::Nakaue, {3, 3}, {3, -13}, {40, 32, 80, 32}},
        {"top-left grid 8", 8, THandleKind::Hidariue, {3, 3}, {-6, -6}, {40, 40, 80, 24}},
        {"left past the right edge grid 1", 1, THandleKind::Nakahidari, {2, 2}, {92, 2}, {120, 40, 10, 24}},
        {"bottom past the top grid 1", 1, THandleKind::Nakashita, {2, 2}, {2, -28}, {40, 34, 80, 6}},
        {"right past the left edge grid 1", 1, THandleKind::Nakamigi, {2, 2}, {-88, 2}, {30, 40, 10, 24}},
        {"top-right grid 1", 1, THandleKind::Migiue, {2, 2}, {12, -3}, {40, 35, 90, 29}},
        {"bottom-left no grid", 0, THandleKind::Hidarishita, {3, 3}, {-10, 8}, {27, 40, 93, 29}},
    };
    for (const Case& c : cases) {
        // Each case starts again: bounds are reset and the grid is set while out of design mode,
        // then the stage is linked and design mode entered, so the handles are built at (40, 40,
        // 80, 24).
        controller->SetDesigning(false);
        button->SetBounds(40, 40, 80, 24);
        stage->GetRubberband()->SetMoveWidth(c.grid);
        stage->GetRubberband()->SetMoveHeight(c.grid);
        controller->SetDsnStage(stage);
        controller->SetDesigning(true);
        ClickAt(*button, QPoint(5, 5));
        TSmallRect* handle = HandleOf(c.kind);
        ASSERT_NE(handle, nullptr) << c.what;
        Press(*handle, c.press);
        EXPECT_TRUE(handle->Dragging());
        // The cursor stays clipped for the whole drag, and exactly one outline is drawn until the
        // release.
        EXPECT_NE(CursorClip(), nullptr);
        Move(*handle, c.release);
        ASSERT_EQ(TWindowOverlay::Of(*stage).Outlines().size(), 1u) << c.what;
        Release(*handle, c.release);
        EXPECT_EQ(button->BoundsRect(), c.expected) << c.what;
        EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
        EXPECT_EQ(CursorClip(), nullptr);
        // The handles follow the new bounds.
        TSmallRect* topLeft = HandleOf(THandleKind::Hidariue);
        ASSERT_NE(topLeft, nullptr);
        // The top-left handle sits 2 px above and to the left of the control's new corner.
        EXPECT_EQ(topLeft->BoundsRect().topLeft(), c.expected.topLeft() - QPoint(2, 2));
    }
}

TEST_F(Handles, AHandleDragEndsUnappliedWhenItsWindowLosesTheMouse) {
    TSmallRect* handle = HandleOf(THandleKind::Migishita);
    ASSERT_NE(handle, nullptr);
    Press(*handle, QPoint(3, 3));
    Move(*handle, QPoint(30, 30));
    // Losing the mouse capture cancels the drag: the outline and the clip go, and the later
    // release changes nothing.
    ReleaseCapture();
    EXPECT_FALSE(handle->Dragging());
    EXPECT_TRUE(TWindowOverlay::Of(*stage).Outlines().empty());
    EXPECT_EQ(CursorClip(), nullptr);
    Release(*handle, QPoint(30, 30));
    EXPECT_EQ(button->BoundsRect(), QRect(40, 40, 80, 24));
}

TEST_F(Handles, ScreenshotsOfHandlesMarksAndARubberBand) {
    auto save = [&](const char* name) {
        // Pending events are processed first so the grab shows the current handles, marks and
        // band.
        QCoreApplication::processEvents();
        const QImage image = form->Widget()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Kept beside the test program as artefacts of the run.
        image.save(QCoreApplication::applicationDirPath() + QString("/designer-%1.png").arg(name));
    };
    save("single-selection");
    ClickAt(*other, QPoint(5, 5), Qt::ShiftModifier);
    save("multiple-selection");
    Press(*button, QPoint(5, 5));
    Move(*button, QPoint(30, 30));
    save("move-in-progress");
    // The release ends the move that was started so it can be captured.
    Release(*button, QPoint(5, 5));
}

class BaseHandles : public TDesignFixture<TDsnMlRegister> {};

TEST_F(BaseHandles, AGreyHandleOfTheBaseSetCannotBeDragged) {
    auto* a = Make<TButton>("Button1", stage, QRect(40, 40, 80, 24));
    auto* b = Make<TButton>("Button2", stage, QRect(200, 40, 60, 30));
    ShowForm();
    controller->SetDesigning(true);
    ClickAt(*a, QPoint(5, 5));
    // This fixture's stage gives a single selected control four handles, not eight.
    ASSERT_EQ(HandlesOn(*stage).size(), 4u);
    ClickAt(*b, QPoint(5, 5), Qt::ShiftModifier);
    const auto handles = HandlesOn(*stage);
    ASSERT_EQ(handles.size(), 8u);
    // With two selected, all eight handles are grey and pressing one starts no drag, so both
    // bounds stay as made.
    for (TSmallRect* handle : handles) EXPECT_EQ(handle->HandleColor(), clGray);
    Press(*handles.front(), QPoint(3, 3));
    EXPECT_FALSE(handles.front()->Dragging());
    Release(*handles.front(), QPoint(20, 20));
    EXPECT_EQ(a->BoundsRect(), QRect(40, 40, 80, 24));
    EXPECT_EQ(b->BoundsRect(), QRect(200, 40, 60, 30));
}

} // namespace
} // namespace kelvory::designer::test
