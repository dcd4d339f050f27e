// DesignMarksTest.cpp — the selection marks on the design form follow a control that is moved or
// resized: by a mouse drag on the form, by a handle, or by an edit in the object inspector; the
// grey marks of a multiple selection follow too, and so do the inspector's rows of the control.
// Input is synthetic, offscreen.
#include "EnvironmentFixture.h"

#include "designer/DsnPanel.h"
#include "designer/DsnRegister.h"
#include "designer/DsnSelection.h"

#include "winlib/Overlay.h"
#include "winlib/StdCtrls.h"

#include <QTreeWidgetItem>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvory::ide {
namespace {

using namespace winlib;
using designer::THandleKind;
using designer::TSmallRect;
using test::EnvironmentFixture;
using winlib::test::ProcessUntil;
using winlib::test::SendMouse;

class DesignMarks : public EnvironmentFixture {
protected:
    void SetUp() override {
        EnvironmentFixture::SetUp();
        StartNew();
        // The design form snaps to 8: the press (20, 20) lands on (16, 16), the release
        // (100, 60) on (96, 56).
        button = DropButton(QPoint(20, 20), QPoint(100, 60), "Button1");
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(Bounds(*button), QRect(16, 16, 80, 40));
    }

    // A drag in [control]'s window from [from] to [to] (its own coordinates).
    static void Drag(TWinControl& control, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget& widget = *control.Widget();
        SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        SendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton, modifiers);
        SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
    }
    static QRect Bounds(const TControl& control) {
        return QRect(control.GetLeft(), control.GetTop(), control.GetWidth(), control.GetHeight());
    }
    // The handle windows on the design surface, by kind.
    std::map<THandleKind, QRect> Handles() const {
        std::map<THandleKind, QRect> handles;
        for (TWinControl* child : w.Design->DsnStage1->WinControls())
            if (auto* handle = dynamic_cast<TSmallRect*>(child)) handles[handle->Kind()] = Bounds(*handle);
        return handles;
    }
    TSmallRect* Handle(THandleKind kind) const {
        for (TWinControl* child : w.Design->DsnStage1->WinControls())
            if (auto* handle = dynamic_cast<TSmallRect*>(child); handle && handle->Kind() == kind) return handle;
        return nullptr;
    }
    // Where the eight 6 x 6 handles of a control at (l, t, wd, h) sit: two pixels outside its
    // corners, the middles at half width and height less half a handle.
    static std::map<THandleKind, QRect> HandlesAround(int l, int t, int wd, int h) {
        const auto at = [](int x, int y) { return QRect(x, y, 6, 6); };
        return {{THandleKind::Migishita, at(l + wd - 4, t + h - 4)},
                {THandleKind::Migiue, at(l + wd - 4, t - 2)},
                {THandleKind::Hidariue, at(l - 2, t - 2)},
                {THandleKind::Hidarishita, at(l - 2, t + h - 4)},
                {THandleKind::Nakaue, at(l + wd / 2 - 3, t - 2)},
                {THandleKind::Nakashita, at(l + wd / 2 - 3, t + h - 4)},
                {THandleKind::Nakamigi, at(l + wd - 4, t + h / 2 - 3)},
                {THandleKind::Nakahidari, at(l - 2, t + h / 2 - 3)}};
    }
    // Writes [text] into the inspector's row [caption] of [component] and lets the posted notice
    // reach the design surface.
    bool EditInInspector(const TComponent& component, const char* caption, const char* text) {
        TInspectorGrid& grid = *w.Inspector->JvInspector1;
        TInspectorRow* rows = grid.Find(ComponentCaption(component));
        TInspectorRow* row = rows ? grid.Find(caption, rows) : nullptr;
        return row && grid.Edit(*row, text);
    }

    TButton* button = nullptr;
};

TEST_F(DesignMarks, TheDroppedControlIsMarkedByEightHandles) { EXPECT_EQ(Handles(), HandlesAround(16, 16, 80, 40)); }

TEST_F(DesignMarks, HandlesFollowAMouseDragOnTheForm) {
    // In the button: the press (10, 10) snaps to (8, 8), the release (50, 30) to (48, 24).
    Drag(*button, QPoint(10, 10), QPoint(50, 30));
    EXPECT_EQ(Bounds(*button), QRect(56, 32, 80, 40));
    EXPECT_EQ(Handles(), HandlesAround(56, 32, 80, 40));
}

TEST_F(DesignMarks, HandlesFollowAResizeByTheirOwnDrag) {
    // The bottom-right handle: (3, 3) snaps to (0, 0), (19, 11) to (16, 8).
    TSmallRect* corner = Handle(THandleKind::Migishita);
    ASSERT_NE(corner, nullptr);
    Drag(*corner, QPoint(3, 3), QPoint(19, 11));
    EXPECT_EQ(Bounds(*button), QRect(16, 16, 96, 48));
    EXPECT_EQ(Handles(), HandlesAround(16, 16, 96, 48));
    // The top-left handle pulled up and left moves those edges: (-9, -9) snaps to (-8, -8),
    // truncating toward zero.
    TSmallRect* topLeft = Handle(THandleKind::Hidariue);
    ASSERT_NE(topLeft, nullptr);
    Drag(*topLeft, QPoint(3, 3), QPoint(-9, -9));
    EXPECT_EQ(Bounds(*button), QRect(8, 8, 104, 56));
    EXPECT_EQ(Handles(), HandlesAround(8, 8, 104, 56));
}

TEST_F(DesignMarks, HandlesFollowEditsInTheInspector) {
    struct Case {
        const char* row;
        const char* text;
        QRect bounds;
    };
    const Case cases[] = {
        {"Left", "100", {100, 16, 80, 40}},
        {"Top", "70", {100, 70, 80, 40}},
        {"Width", "33", {100, 70, 33, 40}},
        {"Height", "21", {100, 70, 33, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(EditInInspector(*button, c.row, c.text));
        EXPECT_EQ(Bounds(*button), c.bounds);
        const auto expected = HandlesAround(c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
        EXPECT_TRUE(ProcessUntil([&] { return Handles() == expected; }));
    }
    // A value the property refuses moves nothing, and the marks stay.
    const auto before = Handles();
    EXPECT_FALSE(EditInInspector(*button, "Left", "far"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Handles(), before);
}

// Every row of the button's Left, Top, Width and Height in the grid shows its new value once the
// mouse moved or resized it.
TEST_F(DesignMarks, InspectorRowsFollowAMouseMoveAndResize) {
    // What the grid shows in each row of [caption] that is one of the button's properties.
    const auto shown = [&](const char* caption) {
        std::vector<std::string> texts;
        const std::function<void(const TInspectorRow&)> walk = [&](const TInspectorRow& row) {
            for (const auto& child : row.Children) {
                if (child->Caption == caption && child->Object == button && child->Item)
                    texts.push_back(child->Item->text(1).toStdString());
                walk(*child);
            }
        };
        walk(w.Inspector->JvInspector1->Root());
        return texts;
    };
    ASSERT_FALSE(shown("Left").empty());
    struct Case {
        const char* what;
        QRect bounds;
    };
    // The drag on the button: (10, 10) snaps to (8, 8), (50, 30) to (48, 24). The corner
    // handle: (3, 3) snaps to (0, 0), (19, 11) to (16, 8).
    const Case cases[] = {{"moved", {56, 32, 80, 40}}, {"resized", {56, 32, 96, 48}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "moved") {
            Drag(*button, QPoint(10, 10), QPoint(50, 30));
        } else {
            TSmallRect* corner = Handle(THandleKind::Migishita);
            ASSERT_NE(corner, nullptr);
            Drag(*corner, QPoint(3, 3), QPoint(19, 11));
        }
        ASSERT_EQ(Bounds(*button), c.bounds);
        const std::pair<const char*, int> rows[] = {
            {"Left", c.bounds.x()}, {"Top", c.bounds.y()}, {"Width", c.bounds.width()}, {"Height", c.bounds.height()}};
        for (const auto& [caption, value] : rows) {
            const std::vector<std::string> expected(shown(caption).size(), std::to_string(value));
            EXPECT_TRUE(ProcessUntil([&] { return shown(caption) == expected; })) << caption;
            EXPECT_FALSE(expected.empty()) << caption;
        }
    }
}

TEST_F(DesignMarks, GreyMarksOfAMultipleSelectionFollowDragsAndEdits) {
    TButton* second = DropButton(QPoint(20, 100), QPoint(60, 140), "Button2");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Bounds(*second), QRect(16, 96, 40, 40));
    // Shift+click on the first adds it: no handle windows, grey corners inside both controls.
    QWidget& first = *button->Widget();
    SendMouse(first, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(first, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(w.Design->DsnStage1->TargetsCount(), 2);
    EXPECT_TRUE(Handles().empty());
    const auto corners = [](const TControl& c) {
        const QPoint o = c.ClientToScreen(QPoint(0, 0));
        const int cw = c.GetClientWidth(), ch = c.GetClientHeight();
        return std::vector<QRect>{QRect(o.x(), o.y(), 6, 6), QRect(o.x() + cw - 6, o.y(), 6, 6),
                                  QRect(o.x(), o.y() + ch - 6, 6, 6), QRect(o.x() + cw - 6, o.y() + ch - 6, 6, 6)};
    };
    const auto marks = [&] {
        std::vector<QRect> expected = corners(*second);
        const std::vector<QRect> more = corners(*button);
        expected.insert(expected.end(), more.begin(), more.end());
        return expected;
    };
    const TWindowOverlay& overlay = TWindowOverlay::Of(*w.Design->DsnStage1);
    EXPECT_EQ(overlay.Marks(), marks());
    // Both move together by the snapped distance, and their marks with them.
    Drag(*second, QPoint(10, 10), QPoint(34, 10));
    EXPECT_EQ(Bounds(*second), QRect(40, 96, 40, 40));
    EXPECT_EQ(Bounds(*button), QRect(40, 16, 80, 40));
    EXPECT_EQ(overlay.Marks(), marks());
    // The inspector moves one of them: its marks follow.
    ASSERT_TRUE(EditInInspector(*button, "Top", "200"));
    EXPECT_TRUE(ProcessUntil([&] { return overlay.Marks() == marks(); }));
    EXPECT_EQ(button->GetTop(), 200);
}

} // namespace
} // namespace kelvory::ide
