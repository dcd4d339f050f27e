// ControlsTest.cpp — window procedures, message translation, posted messages, capture, child order.
#include "WidgetTestSupport.h"

#include "winlib/ClipboardFormats.h"
#include "winlib/Controls.h"
#include "winlib/Forms.h"
#include "winlib/Overlay.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>

#include <limits>
#include <memory>
#include <vector>

namespace kelvory::winlib {
namespace {

// A form with a panel-like container, a windowed child and a graphic child, freed after each test.
class ControlsFixture : public testing::Test {
protected:
    // The fixture places the container at the form's origin at 200 by 150, the windowed child at
    // (100, 10) sized 50 by 30, and the graphic child at (10, 10) sized 40 by 20, both in the
    // container's coordinates. Several tests below rely on these numbers.
    void SetUp() override {
        test::EnsureApplication();
        // Every control in these tests is created with the form as its owner, so freeing the form
        // in TearDown frees them all.
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 308, 232);
        container = new TCustomControl(form);
        // The container is set to accept controls before the child and the graphic are parented to
        // it.
        container->AcceptsControls(true);
        container->SetParent(form);
        container->SetBounds(0, 0, 200, 150);
        child = new TCustomControl(form);
        child->SetParent(container);
        child->SetBounds(100, 10, 50, 30);
        graphic = new TGraphicControl(form);
        graphic->SetParent(container);
        graphic->SetBounds(10, 10, 40, 20);
    }
    // Tests that free a fixture control themselves set its pointer to null afterwards.
    void TearDown() override { delete form; }

    TForm* form = nullptr;
    TCustomControl* container = nullptr;
    TCustomControl* child = nullptr;
    TGraphicControl* graphic = nullptr;
};

// The graphic controls are listed before the windowed ones, each group in the order it joined. The
// windowed child was parented before the graphic one in SetUp, yet it comes last. An index equal
// to the count throws.
TEST_F(ControlsFixture, ChildOrderListsGraphicControlsFirst) {
    auto* second = new TGraphicControl(form);
    second->SetParent(container);
    ASSERT_EQ(container->GetControlCount(), 3);
    EXPECT_EQ(container->GetControl(0), graphic);
    EXPECT_EQ(container->GetControl(1), second);
    EXPECT_EQ(container->GetControl(2), child);
    EXPECT_THROW(container->GetControl(3), std::exception);
    // The control is unparented first, so the count drops to 2 before it is freed.
    second->SetParent(nullptr);
    EXPECT_EQ(container->GetControlCount(), 2);
    delete second;
    // Containment is checked down the whole tree: the graphic sits in the container, which sits in
    // the form.
    EXPECT_TRUE(form->ContainsControl(graphic));
    EXPECT_FALSE(child->ContainsControl(container));
    // The container holds the child, so making the child its parent would close a loop.
    EXPECT_THROW(container->SetParent(child), std::exception); // a control inside itself
}

// Tab order is the place among the parent's windowed children, and Qt's focus chain follows it
// however a control is moved (to the front, back, the middle, or put where it already is), and
// after a child is freed.
TEST_F(ControlsFixture, FocusChainFollowsTheTabOrder) {
    // Each row starts again from A, B, C, D in that order and moves one of them with SetTabOrder.
    struct Move {
        const char* name;
        int child; // index into the four controls A, B, C, D as first placed
        int16_t order;
        const char* expected; // names in tab order
    };
    // For example, "into the middle" gives order 1 to A and yields BACD. In "past the end", 99 is
    // cut to the last place, so B goes after D. In "negative is last", -1 also sends A to the end.
    const Move moves[] = {
        {"put where it is", 3, 3, "ABCD"}, {"last to the front", 3, 0, "DABC"}, {"first to the back", 0, 3, "BCDA"},
        {"into the middle", 0, 1, "BACD"}, {"past the end", 1, 99, "ACDB"},     {"negative is last", 0, -1, "BCDA"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        // A new box per row keeps the moves from adding up, and the box is freed at the end of
        // each pass.
        auto* box = new TCustomControl(form);
        box->AcceptsControls(true);
        box->SetParent(form);
        std::vector<TCustomControl*> placed;
        for (const char* name : {"A", "B", "C", "D"}) {
            auto* c = new TCustomControl(form);
            c->SetName(name);
            c->SetParent(box);
            c->SetTabStop(true);
            placed.push_back(c);
        }
        // The lambda returns the list order and Qt's focus-chain order side by side, so one
        // comparison checks that both agree.
        const auto letters = [&] {
            std::string inList, inChain;
            for (TWinControl* c : box->WinControls()) inList += c->GetName()[0];
            // Qt's chain from the first in the list, as far as it stays among the box's children.
            QWidget* w = box->WinControls().front()->Widget();
            // The walk stops after as many steps as the box has windowed children, so a chain that
            // loops back or runs on past the box cannot run forever.
            for (size_t i = 0; i < box->WinControls().size() && w; ++i, w = w->nextInFocusChain()) {
                const TWinControl* c = TWinControl::FromWidget(w);
                // A widget with no control, or a control under another parent, shows as '?', so a
                // chain that leaves the box makes the two strings differ.
                inChain += c && c->GetParent() == box ? c->GetName()[0] : '?';
            }
            return std::make_pair(inList, inChain);
        };
        ASSERT_EQ(letters(), std::make_pair(std::string("ABCD"), std::string("ABCD")));
        placed[static_cast<size_t>(m.child)]->SetTabOrder(m.order);
        EXPECT_EQ(letters(), std::make_pair(std::string(m.expected), std::string(m.expected)));
        // Each child's tab order is its index in the expected string. With "DABC", for example, D
        // is 0 and A is 1.
        for (TCustomControl* c : placed)
            EXPECT_EQ(c->GetTabOrder(), static_cast<int16_t>(std::string(m.expected).find(c->GetName()[0])));
        // A freed child leaves the list and the chain closed behind it.
        std::string rest = m.expected;
        // Dropping the second letter gives the order after the second windowed child is freed. For
        // example, "DABC" becomes "DBC".
        rest.erase(1, 1);
        // The child freed is the second one in the current list, which is the letter just erased.
        delete box->WinControls()[1];
        EXPECT_EQ(letters(), std::make_pair(rest, rest));
        delete box;
    }
}

// A handle is nonzero, differs from control to control, and maps back to its control through
// FindControl. Once the control is freed, the handle finds nothing, SendMessage returns 0 and
// PostMessage reports failure.
TEST_F(ControlsFixture, HandlesComeFromTheTableAndDieWithTheControl) {
    const THandle h = child->GetHandle();
    EXPECT_NE(h, 0u);
    EXPECT_EQ(FindControl(h), child);
    EXPECT_NE(container->GetHandle(), h);
    delete child;
    child = nullptr;
    EXPECT_EQ(FindControl(h), nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

// A hook receives the control, the message and a next function. Calling next passes the message
// on, and returning without calling it keeps the message from the control. A Result set in the
// hook is what Perform returns, here 42.
TEST_F(ControlsFixture, ReplacedWindowProcedureSeesMessagesAndCanKeepThem) {
    std::vector<uint32_t> seen;
    bool swallowClicks = true;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_USER + 1) {
            m.Result = 42;
            return;
        }
        // Both the press and the release are kept back, so the control never puts together a
        // click.
        if (swallowClicks && (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP)) return;
        next(m);
    });
    int clicks = 0;
    child->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    // SetWindowHook works by handle, and it succeeds here because the handle is live.
    ASSERT_TRUE(SetWindowHook(child->GetHandle(), &hook));
    EXPECT_EQ(child->Perform(WM_USER + 1, 0, 0), 42);
    test::Click(*child->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 0); // the hook kept the press and the release from the control
    swallowClicks = false;
    test::Click(*child->Widget(), QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    // The hook saw the press both times, including while it was swallowing it.
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_LBUTTONDOWN), seen.end());
    child->RemoveWindowHook(&hook);
    seen.clear();
    child->Perform(WM_USER + 1, 0, 0);
    // After removal, Perform goes straight to the control and the hook records nothing.
    EXPECT_TRUE(seen.empty());
}

// Each added hook wraps the ones added before it, so the newest runs first and its next call leads
// to the older one, giving 2 then 1.
TEST_F(ControlsFixture, HooksRunNewestFirst) {
    std::vector<int> order;
    TFunctionHook first([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        order.push_back(1);
        next(m);
    });
    TFunctionHook second([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        order.push_back(2);
        next(m);
    });
    child->AddWindowHook(&first);
    child->AddWindowHook(&second);
    child->Perform(WM_USER, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // The hooks are locals passed by address, so they are removed before the test returns.
    child->RemoveWindowHook(&first);
    child->RemoveWindowHook(&second);
}

// Qt mouse events become mouse-down and mouse-up events with a button number, a shift state and
// widget-local coordinates. The shift state includes the button that is down at that moment.
TEST_F(ControlsFixture, MouseInputBecomesMessagesAndEvents) {
    struct Seen {
        uint8_t button, shift;
        int x, y;
    };
    std::vector<Seen> downs;
    std::vector<Seen> ups;
    child->OnMouseDown = TMouseEvent([&](TObject*, uint8_t b, uint8_t s, int32_t x, int32_t y) {
        downs.push_back({b, s, x, y});
    });
    child->OnMouseUp = TMouseEvent([&](TObject*, uint8_t b, uint8_t s, int32_t x, int32_t y) {
        ups.push_back({b, s, x, y});
    });
    // A left press with Shift gives ssShift | ssLeft. The matching release gives only ssShift,
    // because by then no button is down.
    test::SendMouse(*child->Widget(), QEvent::MouseButtonPress, QPoint(7, 9), Qt::LeftButton, Qt::ShiftModifier);
    test::SendMouse(*child->Widget(), QEvent::MouseButtonRelease, QPoint(8, 9), Qt::LeftButton, Qt::ShiftModifier);
    // A right press with no modifiers gives only ssRight in the shift state.
    test::SendMouse(*child->Widget(), QEvent::MouseButtonPress, QPoint(1, 2), Qt::RightButton);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, 0); // mbLeft
    EXPECT_EQ(downs[0].shift, ssShift | ssLeft);
    EXPECT_EQ(downs[0].x, 7);
    EXPECT_EQ(downs[0].y, 9);
    EXPECT_EQ(downs[1].button, 1); // mbRight
    EXPECT_EQ(downs[1].shift, ssRight);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].shift, ssShift); // the button is up at the release
    EXPECT_EQ(ups[0].x, 8);
}

// A press at (15, 12) on the container falls inside the graphic, which spans 10..49 by 10..29. The
// graphic gets it at (15-10, 12-10) = (5, 2) and clicks, and the container hears nothing. A press
// at (80, 80) hits neither child, so it goes to the container.
TEST_F(ControlsFixture, GraphicChildTakesTheMouseFromItsParent) {
    int graphicDowns = 0, containerDowns = 0, graphicClicks = 0;
    int gx = -1, gy = -1;
    graphic->OnMouseDown = TMouseEvent([&](TObject*, uint8_t, uint8_t, int32_t x, int32_t y) {
        ++graphicDowns;
        gx = x;
        gy = y;
    });
    graphic->OnClick = TNotifyEvent([&](TObject*) { ++graphicClicks; });
    container->OnMouseDown = TMouseEvent([&](TObject*, uint8_t, uint8_t, int32_t, int32_t) { ++containerDowns; });
    test::Click(*container->Widget(), QPoint(15, 12));
    EXPECT_EQ(graphicDowns, 1);
    EXPECT_EQ(gx, 5);
    EXPECT_EQ(gy, 2);
    EXPECT_EQ(graphicClicks, 1);
    EXPECT_EQ(containerDowns, 0);
    test::Click(*container->Widget(), QPoint(80, 80));
    EXPECT_EQ(containerDowns, 1);
    // ControlAtPos takes a point in the container's client coordinates.
    EXPECT_EQ(container->ControlAtPos(QPoint(15, 12)), graphic);
    graphic->SetEnabled(false);
    // A disabled control is skipped unless the second argument asks to include disabled ones.
    EXPECT_EQ(container->ControlAtPos(QPoint(15, 12)), nullptr);
    EXPECT_EQ(container->ControlAtPos(QPoint(15, 12), true), graphic);
}

// Posted messages wait in a queue until the event loop runs, and they arrive in the order they
// were posted. WParam carries the sequence numbers 1 and 2.
TEST_F(ControlsFixture, PostedMessagesArriveInOrderAndNotForFreedWindows) {
    std::vector<intptr_t> received;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (m.Msg == WM_USER + 7) received.push_back(m.WParam);
        next(m);
    });
    child->AddWindowHook(&hook);
    ASSERT_TRUE(PostMessage(child->GetHandle(), WM_USER + 7, 1, 0));
    ASSERT_TRUE(PostMessage(child->GetHandle(), WM_USER + 7, 2, 0));
    EXPECT_TRUE(received.empty()); // nothing happens before the loop runs
    // ProcessUntil runs the event loop and returns true once the predicate holds.
    EXPECT_TRUE(test::ProcessUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received, (std::vector<intptr_t>{1, 2}));

    auto* doomed = new TCustomControl(form);
    doomed->SetParent(container);
    int doomedMessages = 0;
    TFunctionHook counter([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (m.Msg == WM_USER + 8) ++doomedMessages;
        next(m);
    });
    doomed->AddWindowHook(&counter);
    // The post succeeds while the control lives. Freeing it before dispatch must drop the queued
    // message, and DispatchPostedMessages delivers the queue at once to show that.
    ASSERT_TRUE(PostMessage(doomed->GetHandle(), WM_USER + 8, 0, 0));
    delete doomed;
    DispatchPostedMessages();
    EXPECT_EQ(doomedMessages, 0);
    child->RemoveWindowHook(&hook);
}

// Freeing a control sends WM_DESTROY through its hooks while they are still attached, so a hook
// learns that its window is going.
TEST_F(ControlsFixture, DestroyedWindowTellsItsHooks) {
    auto* victim = new TCustomControl(form);
    victim->SetParent(container);
    bool destroyed = false;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (m.Msg == WM_DESTROY) destroyed = true;
        next(m);
    });
    victim->AddWindowHook(&hook);
    delete victim;
    EXPECT_TRUE(destroyed);
}

// SetCapture returns the window that held the capture before it, here 0 for none. While the
// container holds the capture, a press on the child at (5, 5) reaches the container at (100+5,
// 10+5) = (105, 15).
TEST_F(ControlsFixture, CaptureRedirectsMouseAndReportsItsLoss) {
    form->Show();
    std::vector<std::pair<uint32_t, QPoint>> atContainer;
    int captureChanged = 0;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        // Mouse moves are left out so that any moves from showing the form cannot change the
        // expected list.
        if (IsMouseMessage(m.Msg) && m.Msg != WM_MOUSEMOVE)
            atContainer.push_back({m.Msg, QPoint(LoWordSigned(m.LParam), HiWordSigned(m.LParam))});
        if (m.Msg == WM_CAPTURECHANGED) ++captureChanged;
        next(m);
    });
    container->AddWindowHook(&hook);
    EXPECT_EQ(SetCapture(container->GetHandle()), 0u);
    EXPECT_EQ(GetCapture(), container->GetHandle());
    // A press on the child goes to the container, in the container's coordinates.
    test::SendMouse(*child->Widget(), QEvent::MouseButtonPress, QPoint(5, 5));
    EXPECT_EQ(atContainer, (std::vector<std::pair<uint32_t, QPoint>>{{WM_LBUTTONDOWN, QPoint(105, 15)}}));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0u);
    // ReleaseCapture tells the old holder once, through WM_CAPTURECHANGED.
    EXPECT_EQ(captureChanged, 1);
    container->RemoveWindowHook(&hook);
    // The capture is taken again without the hook, so that only GetCapture shows what freeing the
    // holder does.
    SetCapture(container->GetHandle());
    delete container; // a freed window loses the capture
    container = nullptr;
    EXPECT_EQ(GetCapture(), 0u);
}

// ClipCursor takes screen coordinates, so the clip starts at the child's client origin on screen.
// With a 20 by 10 clip, a move to (45, 25) is clamped to (19, 9), the last point inside. Passing
// null removes the clip, and the same move then comes through unchanged.
TEST_F(ControlsFixture, CursorClipClampsPoints) {
    std::vector<QPoint> points;
    child->OnMouseMove = TMouseMoveEvent([&](TObject*, uint8_t, int32_t x, int32_t y) { points.push_back({x, y}); });
    const QPoint origin = child->ClientToScreen(QPoint(0, 0));
    const QRect clip(origin, QSize(20, 10));
    ClipCursor(&clip);
    test::SendMouse(*child->Widget(), QEvent::MouseMove, QPoint(45, 25), Qt::NoButton);
    ClipCursor(nullptr);
    test::SendMouse(*child->Widget(), QEvent::MouseMove, QPoint(45, 25), Qt::NoButton);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], QPoint(19, 9));
    EXPECT_EQ(points[1], QPoint(45, 25));
}

// Each key press becomes WM_KEYDOWN, then WM_CHAR only if it yields a character, then WM_KEYUP.
// Ctrl+C yields character 3 with key 'C' and ssCtrl. Delete arrives as key 46 with no character. A
// plain 'a' yields its character.
TEST_F(ControlsFixture, KeysBecomeKeyDownCharAndKeyUp) {
    std::vector<uint32_t> messages;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (IsKeyMessage(m.Msg)) messages.push_back(m.Msg);
        next(m);
    });
    child->AddWindowHook(&hook);
    uint16_t downKey = 0;
    uint8_t downShift = 0;
    std::vector<int> chars;
    child->OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, uint8_t shift) {
        downKey = key;
        downShift = shift;
    });
    child->OnKeyPress = TKeyPressEvent([&](TObject*, char& key) { chars.push_back(static_cast<unsigned char>(key)); });
    test::SendKey(*child->Widget(), Qt::Key_C, Qt::ControlModifier); // no text: Ctrl+C is character 3
    EXPECT_EQ(downKey, 'C');
    EXPECT_EQ(downShift, ssCtrl);
    test::SendKey(*child->Widget(), Qt::Key_Delete);
    EXPECT_EQ(downKey, 46);
    test::SendKey(*child->Widget(), Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(chars, (std::vector<int>{3, 'a'}));
    EXPECT_EQ(messages, (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR,
                                               WM_KEYUP}));
    // An auto-repeated release is not a key-up.
    messages.clear();
    // The last argument marks the release as auto-repeated.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(child->Widget(), &repeat);
    EXPECT_TRUE(messages.empty());
    child->RemoveWindowHook(&hook);
}

// A Qt edit inside a control: a handler that changes or kills the character decides what the
// widget gets.
class EditControl final : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    // The control's widget is a Qt line edit wrapped by TWinWidget, which ties it to this control
    // so that its key input goes through the control's handlers.
    QWidget* CreateWidget(QWidget* parent) override { return new TWinWidget<QLineEdit>(this, parent); }
};

TEST_F(ControlsFixture, KeyPressHandlerCanChangeOrDropTheCharacter) {
    auto* edit = new EditControl(form);
    edit->SetParent(form);
    edit->SetBounds(0, 160, 100, 20);
    // The handler sets the character to 0 to drop it, and subtracts 32 to turn a lowercase letter
    // into a capital, for example 'a' (97) into 'A' (65).
    edit->OnKeyPress = TKeyPressEvent([](TObject*, char& key) {
        if (key == 'x')
            key = 0;
        else if (key >= 'a' && key <= 'z')
            key = static_cast<char>(key - 32);
    });
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    test::SendKey(*line, Qt::Key_A, Qt::NoModifier, "a");
    test::SendKey(*line, Qt::Key_X, Qt::NoModifier, "x");
    test::SendKey(*line, Qt::Key_B, Qt::NoModifier, "b");
    // 'a' and 'b' reach the edit as capitals and 'x' never reaches it, which leaves "AB".
    EXPECT_EQ(line->text(), "AB");
}

// A scroll area's viewport is an inner widget: its clicks reach the control's chain.
class MemoControl final : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    // The widget is a Qt plain-text edit, whose mouse input lands on its inner viewport rather
    // than on the widget itself.
    QWidget* CreateWidget(QWidget* parent) override { return new TWinWidget<QPlainTextEdit>(this, parent); }
};

TEST_F(ControlsFixture, InnerWidgetMouseInputReachesTheControl) {
    auto* memo = new MemoControl(form);
    memo->SetParent(form);
    memo->SetBounds(210, 0, 80, 80);
    std::vector<QPoint> presses;
    bool swallow = true;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        if (m.Msg == WM_LBUTTONDOWN) {
            presses.push_back(QPoint(LoWordSigned(m.LParam), HiWordSigned(m.LParam)));
            // While swallowing, the press never reaches the edit, so the release that follows has
            // no press to pair with.
            if (swallow) return;
        }
        next(m);
    });
    memo->AddWindowHook(&hook);
    QWidget* viewport = static_cast<QPlainTextEdit*>(memo->Widget())->viewport();
    const QPoint inViewport(10, 10);
    test::SendMouse(*viewport, QEvent::MouseButtonPress, inViewport);
    test::SendMouse(*viewport, QEvent::MouseButtonRelease, inViewport);
    ASSERT_EQ(presses.size(), 1u); // once, though the viewport sits inside the control's widget
    // The reported point is in the control's widget coordinates, not the viewport's, so the
    // viewport's offset inside the frame is added.
    EXPECT_EQ(presses[0], viewport->mapTo(memo->Widget(), inViewport));
    memo->RemoveWindowHook(&hook);
}

// The top-aligned control keeps its height of 20 and takes the full width. The client-aligned one
// takes the rest: 150 - 20 = 130. When the container becomes 100 by 100, the controls are aligned
// again: 100 - 20 = 80 for the client-aligned one. The Qt widget's geometry follows the bounds.
TEST_F(ControlsFixture, AlignmentFillsTheClientArea) {
    auto* top = new TCustomControl(form);
    top->SetParent(container);
    top->SetHeight(20);
    top->SetAlign(TAlign::alTop);
    auto* rest = new TCustomControl(form);
    rest->SetParent(container);
    rest->SetAlign(TAlign::alClient);
    EXPECT_EQ(top->BoundsRect(), QRect(0, 0, 200, 20));
    EXPECT_EQ(rest->BoundsRect(), QRect(0, 20, 200, 130));
    container->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(rest->BoundsRect(), QRect(0, 20, 100, 80));
    EXPECT_EQ(rest->Widget()->geometry(), QRect(0, 20, 100, 80));
}

TEST_F(ControlsFixture, AlignedControlsStackByTheirPlacesWhateverTheirKind) {
    // A windowed control placed above a graphic one, both aligned to the top, stays above it.
    child->SetBounds(0, 0, 50, 30);
    graphic->SetBounds(0, 40, 40, 20);
    child->SetAlign(TAlign::alTop);
    graphic->SetAlign(TAlign::alTop);
    // The child at top 0 goes first, from 0 to 30, and the graphic that was at top 40 goes under
    // it, from 30 to 50, both at full width.
    EXPECT_EQ(child->BoundsRect(), QRect(0, 0, 200, 30));
    EXPECT_EQ(graphic->BoundsRect(), QRect(0, 30, 200, 20));
    // Right-aligned ones stack from the right edge inwards by their right edges.
    auto* outer = new TGraphicControl(form);
    outer->SetParent(container);
    outer->SetBounds(190, 0, 10, 10);
    auto* inner = new TCustomControl(form);
    inner->SetParent(container);
    inner->SetBounds(150, 0, 20, 10);
    inner->SetAlign(TAlign::alRight);
    // The inner control was aligned first, yet the outer one, whose right edge was further right
    // (200 against 170), takes the edge at 190..199 and pushes the inner one to 170..189. Both
    // fill the height left below the top-aligned pair, from 50 down to 150, which is a height of
    // 100.
    outer->SetAlign(TAlign::alRight);
    EXPECT_EQ(outer->BoundsRect(), QRect(190, 50, 10, 100));
    EXPECT_EQ(inner->BoundsRect(), QRect(170, 50, 20, 100));
}

TEST_F(ControlsFixture, AlignmentSurvivesHugeSizesAndHandlersThatFreeSiblings) {
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    auto* second = new TGraphicControl(form);
    second->SetParent(container);
    second->SetBounds(0, 100, 10, Largest);
    graphic->SetBounds(0, 0, 10, Largest);
    graphic->SetAlign(TAlign::alBottom);
    // The second reaches lowest (its height was cut to end at the largest coordinate), so it
    // sits on the bottom edge and the first goes above it, stopping at the smallest coordinate.
    second->SetAlign(TAlign::alBottom);
    // A top of 100 plus a height of Largest would overflow, so the height is cut to Largest - 100.
    EXPECT_EQ(second->GetHeight(), Largest - 100);
    // The 64-bit sum shows the bottom placed exactly on the container's bottom edge at 150, with
    // no wrap-around.
    EXPECT_EQ(second->GetTop() + static_cast<int64_t>(second->GetHeight()), 150);
    // The graphic goes above the second with its height of Largest, so its top would fall below
    // the int32 minimum and is held there instead.
    EXPECT_EQ(graphic->GetTop(), std::numeric_limits<int32_t>::min());
    // Placing one control runs its OnResize, which may free a sibling still to be placed.
    auto* victim = new TCustomControl(form);
    victim->SetParent(container);
    victim->SetAlign(TAlign::alClient);
    child->OnResize = TNotifyEvent([&](TObject*) {
        delete victim;
        victim = nullptr;
    });
    // Aligning the child runs its OnResize, which frees the victim before the victim is placed.
    // Alignment must carry on past it, and the child still gets the full width of 200.
    child->SetAlign(TAlign::alTop);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(child->GetWidth(), 200);
}

TEST_F(ControlsFixture, BoundsAtTheEndsOfTheRangeStayNumbers) {
    // Scripts may give any coordinates: edges never wrap around, sizes are cut at the last one.
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    constexpr int32_t Smallest = std::numeric_limits<int32_t>::min();
    // Largest - 5 plus a width of 100 would overflow, so the width is cut to 5. QRect's right is
    // left + width - 1, which gives Largest - 1.
    graphic->SetBounds(Largest - 5, 10, 100, 20);
    EXPECT_EQ(graphic->GetWidth(), 5);
    EXPECT_EQ(graphic->BoundsRect().right(), Largest - 1);
    // The graphic has moved far away and the child starts at x 100, so nothing is at (1, 1).
    EXPECT_EQ(container->ControlAtPos(QPoint(1, 1)), nullptr);
    // The scroll moves every child by 100. The graphic's left edge stops at Largest and its width
    // shrinks to 0, while the child simply moves from 100 to 200.
    container->ScrollBy(100, 0);
    EXPECT_EQ(graphic->GetLeft(), Largest);
    EXPECT_EQ(graphic->GetWidth(), 0);
    EXPECT_EQ(child->GetLeft(), 200);
    // The graphic's left becomes Largest + Smallest, which is -1, and then -101 after the second
    // scroll. Its top of 10 + Smallest cannot fall by another 100, so it is held at Smallest. The
    // height stays 20 throughout.
    container->ScrollBy(Smallest, Smallest);
    container->ScrollBy(-100, -100);
    EXPECT_EQ(graphic->GetLeft(), Largest + Smallest - 100);
    EXPECT_EQ(graphic->GetTop(), Smallest);
    EXPECT_EQ(graphic->GetHeight(), 20);
    // The bottom-right is Smallest + Largest - 1 = -2 on both axes.
    graphic->SetBounds(Smallest, Smallest, Largest, Largest); // negative edges leave room for any size
    EXPECT_EQ(graphic->BoundsRect().bottomRight(), QPoint(-2, -2));
    form->Show();
    // Repainting with these extreme bounds must not crash or hang.
    container->Widget()->repaint();
}

// Every message here is sent with arbitrary parameter values, and the check is that the process
// survives each one.
TEST_F(ControlsFixture, PerformNeverReadsThroughParameters) {
    // Scripts may pass any numbers; none is taken as an address.
    const std::vector<uint32_t> messages = {WM_SETTEXT, WM_GETTEXT, WM_PAINT,     WM_SETFOCUS, WM_LBUTTONDOWN,
                                            WM_KEYDOWN, WM_CHAR,    WM_CLOSE + 1, DSN_RESIZE};
    for (uint32_t msg : messages) {
        // The trace names the message, so a failure shows which one it was.
        SCOPED_TRACE(msg);
        EXPECT_NO_FATAL_FAILURE(child->Perform(msg, 0x7FFF1234, static_cast<intptr_t>(0xDEADBEEF)));
    }
}

TEST_F(ControlsFixture, ExceptionInAnEventHandlerGoesToTheHandlerAndNotThroughQt) {
    std::vector<std::string> shown;
    // SetExceptionHandler returns the handler it replaces, which is put back at the end so later
    // tests keep it.
    TExceptionHandler previous = SetExceptionHandler([&](std::exception_ptr e) {
        try {
            // Rethrowing the exception_ptr is the way to reach the exception's message.
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            shown.push_back(ex.what());
        }
    });
    child->OnMouseDown =
        TMouseEvent([](TObject*, uint8_t, uint8_t, int32_t, int32_t) { throw std::runtime_error("boom"); });
    // The throw inside OnMouseDown is caught by the library and passed to the handler once,
    // instead of escaping into Qt's event dispatch.
    test::SendMouse(*child->Widget(), QEvent::MouseButtonPress, QPoint(1, 1));
    EXPECT_EQ(shown, (std::vector<std::string>{"boom"}));
    SetExceptionHandler(std::move(previous));
}

TEST_F(ControlsFixture, TextBufferIsBoundedAndTerminated) {
    child->SetText("Hello");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // With room for 4, three characters are copied plus a terminator, and the count copied is
    // returned. A size of 0 writes nothing and returns 0. GetTextLen still reports the full length
    // of 5.
    EXPECT_EQ(child->GetTextBuf(buffer, 4), 3);
    EXPECT_STREQ(buffer, "Hel");
    EXPECT_EQ(child->GetTextBuf(buffer, 0), 0);
    EXPECT_EQ(child->GetTextLen(), 5);
}

// A control keeps the look that was current when it was constructed. The controls are parented
// only after the look has been switched to Plain, yet each widget still shows its construction
// look.
TEST_F(ControlsFixture, LookIsTakenAtConstruction) {
    SetLook(TLook::Old);
    auto* old = new TCustomControl(form);
    SetLook(TLook::Themed);
    auto* themed = new TCustomControl(form);
    SetLook(TLook::Plain);
    old->SetParent(form);
    themed->SetParent(form);
    EXPECT_EQ(old->Look(), TLook::Old);
    EXPECT_EQ(LookOf(*old->Widget()), TLook::Old);
    EXPECT_EQ(themed->Look(), TLook::Themed);
    EXPECT_EQ(themed->Widget()->style(), StyleForLook(TLook::Themed));
}

TEST_F(ControlsFixture, DrawingOnACanvasShowsAllAroundAWindowedChild) {
    // The child cuts the container's painted region into several rectangles; what was drawn on
    // the container's canvas must show in each of them.
    TCanvas* canvas = container->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    canvas->GetBrush()->SetColor(clBlue);
    canvas->FillRect(TRect{0, 0, 200, 150});
    form->Show();
    const QImage shot = container->Widget()->grab().toImage();
    const QColor blue(Qt::blue);
    // The child covers 100..149 by 10..39, and the points fall above it, to its left, to its
    // right, below it and in the corners. Each of these lies in a different piece of the region
    // that is cut around the child.
    for (const QPoint at :
         {QPoint(5, 5), QPoint(120, 5), QPoint(190, 20), QPoint(60, 20), QPoint(125, 45), QPoint(195, 145)})
        EXPECT_EQ(QColor(shot.pixel(at)), blue) << at.x() << "," << at.y();
    // (125, 25) lies inside the child, which paints its own face over the blue.
    EXPECT_NE(QColor(shot.pixel(125, 25)), blue); // the child's own face
}

TEST_F(ControlsFixture, OverlayDrawsOutlinesOverTheWindowWithoutTakingInput) {
    form->Show();
    // Of returns the single overlay of the top-level window, the same one for any control in it.
    TWindowOverlay& overlay = TWindowOverlay::Of(*child);
    EXPECT_EQ(&TWindowOverlay::Of(*container), &overlay); // one per window
    const QPoint origin = container->ClientToScreen(QPoint(0, 0));
    // The outline is given in screen coordinates with a colour and a width of 2. A nonzero id
    // identifies it for later updates and for removal.
    const int32_t id = overlay.AddOutline({QRect(origin + QPoint(20, 20), QSize(40, 30)), clRed, 2, false});
    EXPECT_NE(id, 0);
    overlay.SetMarks({QRect(origin + QPoint(100, 100), QSize(6, 6))}, clGray);
    QImage shot = form->Widget()->grab().toImage();
    // The container sits at the form's origin, so form pixels equal container coordinates. The
    // outline's top edge runs along y 20 from x 20 to x 59.
    EXPECT_EQ(QColor(shot.pixel(40, 20)), QColor(Qt::red)); // on the top edge
    EXPECT_NE(QColor(shot.pixel(40, 35)), QColor(Qt::red)); // inside stays clear
    // The 6 by 6 mark at (100, 100) is drawn in gray, which shows as 128, 128, 128.
    EXPECT_EQ(QColor(shot.pixel(102, 102)), QColor(128, 128, 128));
    overlay.UpdateOutline(id, QRect(origin + QPoint(60, 60), QSize(10, 10)));
    ASSERT_EQ(overlay.Outlines().size(), 1u);
    EXPECT_EQ(overlay.Outlines()[0].ScreenRect.topLeft(), origin + QPoint(60, 60));
    // Mouse input still reaches the controls below.
    QWidget* under = form->Widget()->childAt(QPoint(80, 80));
    EXPECT_EQ(under, container->Widget());
    overlay.RemoveOutline(id);
    EXPECT_TRUE(overlay.Outlines().empty());
    // A control added later stays below the overlay.
    auto* late = new TCustomControl(form);
    late->SetParent(form);
    const QObjectList& children = form->Widget()->children();
    int overlayIndex = -1, lateIndex = -1;
    for (int i = 0; i < children.size(); ++i) {
        if (TWindowOverlay::IsOverlay(qobject_cast<QWidget*>(children[i]))) overlayIndex = i;
        if (children[i] == late->Widget()) lateIndex = i;
    }
    // Qt stacks later children above earlier ones, so the overlay coming after the late control in
    // the list keeps it on top.
    EXPECT_GT(overlayIndex, lateIndex);
}

TEST_F(ControlsFixture, ParentColorAndFontFollowTheParent) {
    auto* label = new TGraphicControl(form);
    label->SetParent(container);
    // With ParentColor on, the label's colour follows each change of the container's colour.
    // Setting its own colour turns the link off, after which the container's changes no longer
    // reach it.
    label->SetParentColor(true);
    container->SetColor(clRed);
    EXPECT_EQ(label->GetColor(), clRed);
    EXPECT_TRUE(label->GetParentColor());
    label->SetColor(clBlue); // an own colour ends the link
    EXPECT_FALSE(label->GetParentColor());
    container->SetColor(clGreen);
    EXPECT_EQ(label->GetColor(), clBlue);

    container->GetFont()->SetName("Courier New");
    // The child takes the container's font until a change of its own, here the height, turns
    // ParentFont off.
    EXPECT_EQ(child->GetFont()->GetName(), "Courier New"); // ParentFont is on by default
    EXPECT_TRUE(child->GetParentFont());
    child->GetFont()->SetHeight(-20);
    EXPECT_FALSE(child->GetParentFont());
    container->GetFont()->SetName("Tahoma");
    EXPECT_EQ(child->GetFont()->GetName(), "Courier New");
    // IsFontStored is true for a control with its own font and false for one that follows its
    // parent.
    EXPECT_TRUE(container->IsFontStored());
    EXPECT_FALSE(label->IsFontStored());

    // What the widgets show follows the same links: a control that takes its parent's font shows
    // it; one that gave up the link keeps the font it had, even one equal to the parent's then.
    const auto shows = [](TWinControl& control) {
        const QWidget& w = *control.Widget();
        return w.font() == control.GetFont()->ToQFont() &&
               w.palette().color(QPalette::WindowText) == QColor(ColorToQRgb(control.GetFont()->GetColor()));
    };
    auto* fresh = new TCustomControl(form);
    fresh->SetParent(container);
    container->GetFont()->SetColor(clMaroon);
    EXPECT_EQ(fresh->GetFont()->GetName(), "Tahoma");
    EXPECT_TRUE(shows(*fresh));
    // After the link is turned off, the control keeps Tahoma and the maroon colour while the
    // parent moves on. Turning the link back on pulls in the parent's current font.
    fresh->SetParentFont(false);
    container->GetFont()->SetName("Times New Roman");
    container->GetFont()->SetColor(clNavy);
    EXPECT_EQ(fresh->GetFont()->GetName(), "Tahoma");
    EXPECT_TRUE(shows(*container));
    EXPECT_TRUE(shows(*fresh));
    fresh->SetParentFont(true);
    EXPECT_EQ(fresh->GetFont()->GetName(), "Times New Roman");
    EXPECT_TRUE(shows(*fresh));
}

TEST_F(ControlsFixture, HintsFollowShowHintAndTheParent) {
    child->SetHint("Runs the script");
    // A hint reaches the widget's tooltip only while ShowHint is in effect, either set on the
    // control itself or inherited through ParentShowHint from a parent.
    EXPECT_TRUE(child->Widget()->toolTip().isEmpty()); // ShowHint is off up the chain
    container->SetShowHint(true);
    EXPECT_TRUE(child->HintShown());
    EXPECT_EQ(child->Widget()->toolTip(), "Runs the script");
    child->SetShowHint(false); // its own setting now
    EXPECT_TRUE(child->Widget()->toolTip().isEmpty());
    child->SetParentShowHint(true);
    EXPECT_EQ(child->Widget()->toolTip(), "Runs the script");
    // With hints off for the program, the tooltip event is taken and nothing shows.
    Application().SetShowHint(false);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), child->Widget()->mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QApplication::sendEvent(child->Widget(), &help));
    EXPECT_FALSE(QToolTip::isVisible());
    Application().SetShowHint(true);
}

TEST_F(ControlsFixture, GraphicChildCursorShowsOnItsParent) {
    // Because the graphic control has no widget, its cursor is shown on the container's widget
    // while the mouse is over it. (15, 15) lies inside the graphic.
    graphic->SetCursor(crHSplit);
    QWidget* surface = container->Widget();
    test::SendMouse(*surface, QEvent::MouseMove, QPoint(15, 15), Qt::NoButton);
    EXPECT_EQ(surface->cursor().shape(), Qt::SplitHCursor);
    test::SendMouse(*surface, QEvent::MouseMove, QPoint(80, 80), Qt::NoButton);
    // At (80, 80) the borrowed cursor is unset again. From then on the container's own cursor
    // setting shows.
    EXPECT_FALSE(surface->testAttribute(Qt::WA_SetCursor)); // back to the container's own
    container->SetCursor(crCross);
    EXPECT_EQ(surface->cursor().shape(), Qt::CrossCursor);
}

TEST_F(ControlsFixture, ManualDragDropsOnAnAcceptingControl) {
    form->Show();
    ASSERT_TRUE(test::ProcessUntil([&] { return form->Widget()->isVisible(); }));
    TObject* dropSource = nullptr;
    TObject* endTarget = nullptr;
    child->OnDragOver =
        TDragOverEvent([&](TObject*, TObject*, int32_t, int32_t, uint8_t, bool& accept) { accept = true; });
    child->OnDragDrop = TDragDropEvent([&](TObject*, TObject* source, int32_t, int32_t) { dropSource = source; });
    graphic->OnEndDrag = TEndDragEvent([&](TObject*, TObject* target, int32_t, int32_t) { endTarget = target; });
    // With automatic drag mode, a press on the graphic starts dragging at once.
    graphic->SetDragMode(TDragMode::dmAutomatic);
    QWidget* surface = container->Widget();
    test::SendMouse(*surface, QEvent::MouseButtonPress, QPoint(15, 15));
    EXPECT_TRUE(graphic->Dragging());
    const QPoint overChild(110, 20);
    // The drop target is found by screen position, so the test is skipped where Qt cannot find the
    // child's widget at that point. (110, 20) lies inside the child.
    if (QApplication::widgetAt(surface->mapToGlobal(overChild)) != child->Widget())
        GTEST_SKIP() << "this platform does not locate windows by screen position";
    // The move over the child asks OnDragOver, which accepts. The release then drops, giving the
    // child the graphic as source and the graphic the child as target.
    test::SendMouse(*surface, QEvent::MouseMove, overChild, Qt::LeftButton);
    test::SendMouse(*surface, QEvent::MouseButtonRelease, overChild);
    EXPECT_FALSE(graphic->Dragging());
    EXPECT_EQ(dropSource, graphic);
    EXPECT_EQ(endTarget, child);
    // A drop handler that frees its own control: the source hears of no target.
    child->OnDragDrop = TDragDropEvent([&](TObject*, TObject*, int32_t, int32_t) {
        delete child;
        child = nullptr;
    });
    // endTarget is preset to a non-null value, so a null afterwards shows that OnEndDrag ran and
    // was given no target.
    endTarget = graphic;
    test::SendMouse(*surface, QEvent::MouseButtonPress, QPoint(15, 15));
    test::SendMouse(*surface, QEvent::MouseMove, overChild, Qt::LeftButton);
    test::SendMouse(*surface, QEvent::MouseButtonRelease, overChild);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(endTarget, nullptr);
}

TEST(ClipboardFormats, NamedFormatRoundTrips) {
    test::EnsureApplication();
    // The registered name becomes a MIME type: the name is lowercased and a fixed prefix is put in
    // front of it.
    const std::string format = RegisterClipboardFormat("Dsn_ClipboardFormat");
    EXPECT_EQ(format, "application/x-kelvory-dsn_clipboardformat");
    // The explicit length of 9 keeps the embedded zero bytes, which a plain C-string constructor
    // would stop at.
    const std::string bytes("\x05\x00\x00\x00TPF0\x00", 9);
    SetClipboardData(format, bytes);
    EXPECT_TRUE(IsClipboardFormatAvailable(format));
    EXPECT_EQ(GetClipboardData(format), bytes);
    SetClipboardData(RegisterClipboardFormat("Other"), "x"); // replaces the whole content
    EXPECT_FALSE(IsClipboardFormatAvailable(format));
    // A format that is not on the clipboard gives nullopt rather than an empty string.
    EXPECT_EQ(GetClipboardData(format), std::nullopt);
}

} // namespace
} // namespace kelvory::winlib
