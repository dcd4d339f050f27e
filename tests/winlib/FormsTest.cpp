// FormsTest.cpp — forms, the application's loop, exceptions shown by the application, modal forms.
#include "WidgetTestSupport.h"

#include "winlib/ClassRegistry.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Menus.h"
#include "winlib/Reader.h"
#include "winlib/StdCtrls.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace kelvory::winlib {
namespace {

// Every test gets a scripted dialog service and a fresh terminated flag.
class FormsFixture : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        // The application is shared across tests, so a flag left by an earlier Terminate would
        // make Run return at once.
        Application().ResetTerminated();
        auto service = std::make_unique<TScriptedDialogService>();
        // Keeps a plain pointer for reading the transcript; the service itself belongs to the
        // global slot from here on.
        dialogs = service.get();
        m_previous = SetDialogService(std::move(service));
    }
    void TearDown() override {
        SetDialogService(std::move(m_previous));
        // Clears the flag again, so this test's Terminate does not reach the next test.
        Application().ResetTerminated();
    }

    TScriptedDialogService* dialogs = nullptr;

private:
    std::unique_ptr<TDialogService> m_previous;
};

TEST_F(FormsFixture, FrameAddsFixedMetrics) {
    TForm form(nullptr);
    form.SetClientHeight(341);
    form.SetClientWidth(200);
    // The default frame adds 32 to the height and 8 to the width: 341 + 32 = 373 and 200 + 8 =
    // 208.
    EXPECT_EQ(form.GetHeight(), 373);
    EXPECT_EQ(form.GetWidth(), 208);
    form.SetBorderStyle(TFormBorderStyle::bsNone);
    EXPECT_EQ(form.GetHeight(), 341); // the client keeps its size
    EXPECT_EQ(form.GetClientWidth(), 200);
    form.SetBorderStyle(TFormBorderStyle::bsDialog);
    form.SetBounds(5, 6, 357, 208);
    // The dialog frame takes the same 8 by 32: 357 - 8 = 349 wide and 208 - 32 = 176 high. The
    // widget itself has the client's size.
    EXPECT_EQ(form.GetClientHeight(), 176);
    EXPECT_EQ(form.Widget()->size(), QSize(349, 176));
    // The largest client size a script can ask for: the frame stops at the largest outer size.
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    form.SetBounds(0, 0, 100, 100);
    form.SetClientWidth(Largest);
    form.SetClientHeight(Largest);
    // Adding the 8 of frame to the largest client width would pass the 32-bit range, so the outer
    // size stops at the largest value.
    EXPECT_EQ(form.GetWidth(), Largest);
    EXPECT_EQ(form.GetHeight(), Largest);
    // The client is then whatever remains inside the capped outer height.
    EXPECT_EQ(form.GetClientHeight(), Largest - 32);
}

// A form whose widgets are made on demand has its controls, with everything set on them, before
// any widget exists; showing it makes every widget below it, nested ones in their parents' and
// in the z-order the controls were given meanwhile.
TEST_F(FormsFixture, FormWithWidgetsOnDemandMakesThemAsItShows) {
    TForm form(nullptr);
    // Set before any control is placed, so none of the placed controls makes a widget when it is
    // created.
    form.SetWidgetsOnDemand(true);
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    auto* panel = PlaceControl<TPanel>(&form, &form, "Panel1", 8, 8, 200, 150);
    auto* back = PlaceControl<TButton>(&form, panel, "Back", 10, 10, 80, 25);
    auto* front = PlaceControl<TButton>(&form, panel, "Front", 20, 20, 80, 25);
    auto* edit = PlaceControl<TEdit>(&form, panel, "Edit1", 10, 60, 100, 21);
    auto* hidden = PlaceControl<TButton>(&form, &form, "Hidden", 220, 8, 60, 25);
    back->SetCaption("Back!");
    front->SetEnabled(false);
    edit->SetText("typed");
    hidden->SetVisible(false);
    // Raises back above front and edit while no widget exists; the order must be kept until Show.
    back->BringToFront();
    // WidgetIfAllocated only reports and never makes a widget, unlike Widget().
    for (TWinControl* c : std::initializer_list<TWinControl*>{&form, panel, back, front, edit, hidden})
        EXPECT_EQ(c->WidgetIfAllocated(), nullptr) << c->GetName();
    EXPECT_EQ(edit->GetText(), "typed");

    form.Show();
    for (TWinControl* c : std::initializer_list<TWinControl*>{panel, back, front, edit, hidden})
        ASSERT_NE(c->WidgetIfAllocated(), nullptr) << c->GetName();
    EXPECT_EQ(back->Widget()->parentWidget(), panel->Widget());
    EXPECT_EQ(hidden->Widget()->parentWidget(), form.Widget());
    EXPECT_EQ(back->Widget()->geometry(), QRect(10, 10, 80, 25));
    EXPECT_EQ(static_cast<QPushButton*>(back->Widget())->text(), "Back!");
    EXPECT_FALSE(front->Widget()->isEnabled());
    EXPECT_TRUE(back->Widget()->isVisible());
    EXPECT_TRUE(hidden->Widget()->isHidden());
    EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->text(), "typed");
    // Qt stacks a parent's children in the order of its list, the topmost last.
    std::vector<TWinControl*> stacked;
    for (QObject* child : panel->Widget()->children())
        if (TWinControl* c = TWinControl::FromWidget(qobject_cast<QWidget*>(child))) stacked.push_back(c);
    // The controls were placed as back, front, edit. BringToFront moved back to the end, which is
    // the top.
    EXPECT_EQ(stacked, (std::vector<TWinControl*>{front, edit, back}));
    // Placed on the form once its widget exists, a control gets its widget at once.
    auto* late = PlaceControl<TButton>(&form, &form, "Late", 220, 40, 60, 25);
    EXPECT_NE(late->WidgetIfAllocated(), nullptr);
}

// The handle of a control deep in such a form makes the widgets above it, and each widget once;
// a store of controls on the form keeps its own widgets on demand.
TEST_F(FormsFixture, HandleOfANestedControlOnAFormWithWidgetsOnDemand) {
    TForm form(nullptr);
    form.SetWidgetsOnDemand(true);
    auto* panel = PlaceControl<TPanel>(&form, &form, "Panel1", 8, 8, 200, 150);
    auto* button = PlaceControl<TButton>(&form, panel, "Button1", 10, 10, 80, 25);
    // Placed at negative coordinates, outside the form's client area.
    auto* store = PlaceControl<TPanel>(&form, &form, "Store", -100, -100, 50, 50);
    store->SetChildWidgetsOnDemand(true);
    auto* kept = PlaceControl<TButton>(&form, store, "Kept", 0, 0, 40, 20);

    // Asking for the handle makes the button's widget and the widgets of every parent above it.
    const THandle handle = button->GetHandle();
    EXPECT_EQ(FindControl(handle), button);
    ASSERT_NE(form.WidgetIfAllocated(), nullptr);
    EXPECT_EQ(button->Widget()->parentWidget(), panel->Widget());
    EXPECT_EQ(panel->Widget()->parentWidget(), form.Widget());
    // Only one push button exists at any depth, so Kept's button was not made and Button1 was made
    // once.
    EXPECT_EQ(form.Widget()->findChildren<QPushButton*>().size(), 1); // at any depth
    // The store, a child of the form, gets its widget, but its own children stay on demand.
    EXPECT_NE(store->WidgetIfAllocated(), nullptr);
    EXPECT_EQ(kept->WidgetIfAllocated(), nullptr);
    // Making widgets for a handle does not show the form.
    EXPECT_FALSE(form.Widget()->isVisible());
}

TEST_F(FormsFixture, ShowAndHideFireTheirEventsOncePerChange) {
    TForm form(nullptr);
    int shows = 0, hides = 0;
    form.OnShow = TNotifyEvent([&](TObject*) { ++shows; });
    form.OnHide = TNotifyEvent([&](TObject*) { ++hides; });
    form.Show();
    // A second Show of a visible form must not fire OnShow again.
    form.Show();
    EXPECT_TRUE(form.Widget()->isVisible());
    form.Hide();
    form.Show();
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(hides, 1);
}

TEST_F(FormsFixture, ScreenCenterPlacesTheFormOnFirstShow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 357, 208);
    form.SetPosition(TPosition::poScreenCenter);
    form.Show();
    // With integer division, a screen 1024 wide would give (1024 - 357) / 2 = 333.
    EXPECT_EQ(form.GetLeft(), (Screen().GetWidth() - 357) / 2);
    EXPECT_EQ(form.GetTop(), (Screen().GetHeight() - 208) / 2);
    EXPECT_EQ(Screen().GetPixelsPerInch(), 96);
}

TEST_F(FormsFixture, CloseAsksAndActsOnTheAnswer) {
    TForm form(nullptr);
    form.Show();
    bool allow = false;
    TCloseAction action = TCloseAction::caHide;
    form.OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& canClose) { canClose = allow; });
    form.OnClose = TCloseEvent([&](TObject*, TCloseAction& a) { a = action; });
    // The query refuses, so OnClose is never asked and the form stays.
    form.Close();
    EXPECT_TRUE(form.GetVisible());
    allow = true;
    action = TCloseAction::caNone;
    // Closing is allowed, but caNone tells the form to stay.
    form.Close();
    EXPECT_TRUE(form.GetVisible());
    action = TCloseAction::caHide;
    // Both allow, and caHide hides the form.
    form.Close();
    EXPECT_FALSE(form.GetVisible());
}

TEST_F(FormsFixture, WindowCloseRequestGoesThroughClose) {
    TForm form(nullptr);
    form.Show();
    bool asked = false;
    form.OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& canClose) {
        asked = true;
        canClose = false;
    });
    // A close request from the window system takes the same path, so the refusal keeps the widget
    // on screen.
    form.Widget()->close();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.Widget()->isVisible());
}

TEST_F(FormsFixture, ReleaseFreesTheFormLater) {
    auto* form = new TForm(nullptr);
    const THandle h = form->GetHandle();
    form->Release();
    // Release only schedules the free, so the handle still maps to the live form.
    EXPECT_EQ(FindControl(h), form);
    // Pumps events until the deferred free has run and the handle no longer finds a control.
    EXPECT_TRUE(test::ProcessUntil([&] { return FindControl(h) == nullptr; }));
}

TEST_F(FormsFixture, TerminateBeforeRunStillShowsTheMainFormOnce) {
    struct TerminatingForm : TForm {
        explicit TerminatingForm(TComponent* owner) : TForm(owner) {
            OnCreate = TNotifyEvent([](TObject*) { Application().Terminate(); });
        }
    };
    TApplication& app = Application();
    ASSERT_EQ(app.GetMainForm(), nullptr);
    // The first form created becomes the main form, and its OnCreate sets the terminated flag
    // during construction.
    auto* main = app.CreateForm<TerminatingForm>();
    int shows = 0;
    main->OnShow = TNotifyEvent([&](TObject*) { ++shows; });
    EXPECT_TRUE(app.GetTerminated());
    app.Run(); // returns without waiting for anything
    // The OnShow handler was attached after CreateForm and still counted one show, so the main
    // form is shown by Run.
    EXPECT_EQ(shows, 1);
    delete main;
}

TEST_F(FormsFixture, ClosingTheMainFormEndsTheProgram) {
    TApplication& app = Application();
    ASSERT_EQ(app.GetMainForm(), nullptr);
    auto* main = app.CreateForm<TForm>();
    auto* other = app.CreateForm<TForm>();
    EXPECT_EQ(app.GetMainForm(), main);
    // Closing the other form first must not end the loop. Only the main form's close at 10 ms
    // does.
    QTimer::singleShot(0, [&] { other->Close(); });
    QTimer::singleShot(10, [&] { main->Close(); });
    app.Run();
    EXPECT_TRUE(app.GetTerminated());
    EXPECT_FALSE(main->GetVisible());
    delete other;
    delete main;
    // Deleting the main form clears the application's main form, which other tests assert is empty
    // at their start.
    EXPECT_EQ(app.GetMainForm(), nullptr);
}

TEST_F(FormsFixture, ExceptionInOnCreateIsShownAndTheProgramGoesOn) {
    struct RaisingForm : TForm {
        explicit RaisingForm(TComponent* owner) : TForm(owner) {
            OnCreate = TNotifyEvent([](TObject*) { throw std::runtime_error("Cannot open file demo.kvl"); });
        }
    };
    TApplication& app = Application();
    const std::string title = app.GetTitle();
    app.SetTitle("Demo");
    // The exception from OnCreate is caught inside CreateForm, which still returns the form.
    RaisingForm* form = app.CreateForm<RaisingForm>();
    // The title is put back before any assertion could end the test.
    app.SetTitle(title);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(dialogs->Transcript().size(), 1u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "MessageBox");
    EXPECT_EQ(dialogs->Transcript()[0].Caption, "Demo");
    // The message box adds a period to the exception text; compare the bare "bad" that OnException
    // receives.
    EXPECT_EQ(dialogs->Transcript()[0].Text, "Cannot open file demo.kvl.");
    delete form;
}

TEST_F(FormsFixture, OnExceptionReplacesTheMessageBox) {
    TApplication app(nullptr);
    std::string seen;
    app.OnException = TExceptionEvent([&](TObject*, const std::string& message) { seen = message; });
    try {
        throw std::runtime_error("bad");
    } catch (...) {
        // HandleException is called inside the catch block, where the current exception can still
        // be read.
        app.HandleException(&app);
    }
    EXPECT_EQ(seen, "bad");
    // With OnException set, no message box is shown.
    EXPECT_TRUE(dialogs->Transcript().empty());
}

TEST_F(FormsFixture, ShowModalRunsUntilAModalResult) {
    TForm form(nullptr);
    form.SetCaption("Options");
    // The timer fires only once ShowModal's own loop is running; the modal result set then ends
    // that loop.
    form.OnShow = TNotifyEvent([&](TObject*) { QTimer::singleShot(0, [&] { form.SetModalResult(mrOk); }); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.GetVisible());
    // Scripted modal shows are answered from the script, so this ShowModal returns 7 without
    // waiting.
    dialogs->Answer("modal 7");
    EXPECT_EQ(form.ShowModal(), 7);
    ASSERT_EQ(dialogs->Transcript().size(), 2u);
    EXPECT_EQ(dialogs->Transcript()[0].Kind, "ShowModal");
    EXPECT_EQ(dialogs->Transcript()[0].Caption, "Options");
    // The first, unscripted entry records the result the form produced, as text.
    EXPECT_EQ(dialogs->Transcript()[0].Answer, "1");
}

TEST_F(FormsFixture, ExeNameIsTheRunningProgram) {
    char buffer[4096];
    // readlink does not end the string with a null, so the length n marks the end, and one byte
    // stays spare.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Application().GetExeName(), std::string(buffer, static_cast<size_t>(n)));
    EXPECT_EQ(Application().GetExeName().front(), '/');
}

TEST_F(FormsFixture, IdleEventRunsFromTheLoop) {
    TApplication app(nullptr);
    int idles = 0;
    app.OnIdle = TIdleEvent([&](TObject*, bool& done) {
        // done = true lets the loop wait for the next event before idling again.
        done = true;
        if (++idles == 3) app.Terminate();
    });
    QTimer ticker;
    // A 1 ms timer keeps events coming, so the loop wakes and idles again until the third call
    // terminates it.
    ticker.start(1);
    app.Run();
    EXPECT_EQ(idles, 3);
}

TEST_F(FormsFixture, IdleHandlerThatIsNotDoneRunsAgainWithoutEvents) {
    TApplication app(nullptr);
    int idles = 0;
    app.OnIdle = TIdleEvent([&](TObject*, bool& done) {
        done = false; // more work to do: call again at once
        if (++idles == 5) app.Terminate();
    });
    // Should the loop wait for events after all, this ends it and the count tells.
    QTimer guard;
    // Three seconds is the limit; if the loop blocks for events, this ends Run and idles stays
    // below 5.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { app.Terminate(); });
    guard.start(3000);
    app.Run();
    EXPECT_EQ(idles, 5);
}

TEST_F(FormsFixture, ProcessMessagesDeliversPostedMessages) {
    TForm form(nullptr);
    std::vector<intptr_t> seen;
    TFunctionHook hook([&](TControl&, TMessage& m, const TWindowHook::TNext& next) {
        // Records only the posted message, then passes every message on through next so the form
        // still handles it.
        if (m.Msg == WM_USER + 3) seen.push_back(m.WParam);
        next(m);
    });
    form.AddWindowHook(&hook);
    ASSERT_TRUE(PostMessage(form.GetHandle(), WM_USER + 3, 42, 0));
    // PostMessage only queues, so nothing is delivered before the queue is processed.
    EXPECT_TRUE(seen.empty());
    Application().ProcessMessages();
    EXPECT_EQ(seen, (std::vector<intptr_t>{42}));
    // The hook is declared after the form and so is destroyed first; removing it here keeps the
    // form from holding a freed hook.
    form.RemoveWindowHook(&hook);
}

TEST_F(FormsFixture, KeyPreviewGivesTheFormTheKeyFirst) {
    TForm form(nullptr);
    auto* child = new TCustomControl(&form);
    child->SetParent(&form);
    form.SetKeyPreview(true);
    std::vector<std::string> order;
    form.OnKeyDown = TKeyEvent([&](TObject*, uint16_t& key, uint8_t) {
        order.push_back("form");
        // Setting the key to 0 in the form's preview keeps Q from the child.
        if (key == 'Q') key = 0;
    });
    child->OnKeyDown = TKeyEvent([&](TObject*, uint16_t&, uint8_t) { order.push_back("child"); });
    test::SendKey(*child->Widget(), Qt::Key_A, Qt::NoModifier, "a");
    test::SendKey(*child->Widget(), Qt::Key_Q, Qt::NoModifier, "q");
    // A goes to the form and then the child; Q is stopped at the form.
    EXPECT_EQ(order, (std::vector<std::string>{"form", "child", "form"}));
}

TEST_F(FormsFixture, ScrollBoxShiftsItsChildren) {
    TForm form(nullptr);
    auto* box = new TScrollBox(&form);
    box->SetParent(&form);
    auto* inner = new TCustomControl(&form);
    inner->SetParent(box);
    inner->SetBounds(10, 300, 20, 20);
    box->GetVertScrollBar()->SetRange(400);
    box->GetVertScrollBar()->SetPosition(250);
    // The widget's y is the control's top minus the position: 300 - 250 = 50.
    EXPECT_EQ(inner->Widget()->geometry().topLeft(), QPoint(10, 50));
    EXPECT_EQ(inner->GetTop(), 300); // the control keeps its place in the box
    box->GetVertScrollBar()->SetPosition(1000); // as far as the content reaches past the view
    // The position stops where the content's end meets the view's bottom: the range minus the
    // client height.
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 400 - box->GetClientHeight());
    box->ScrollInView(inner);
    // Scrolling into view brings the control's top, 300, to the top of the view.
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 300);
    // Graphic children scroll too: hit testing and mouse points follow.
    auto* label = new TGraphicControl(&form);
    label->SetParent(box);
    // At position 300, the label's top of 310 shows 10 pixels below the box's top.
    label->SetBounds(5, 310, 30, 10);
    std::vector<QPoint> downs;
    label->OnMouseDown = TMouseEvent([&](TObject*, uint8_t, uint8_t, int32_t x, int32_t y) {
        downs.push_back({x, y});
    });
    EXPECT_EQ(box->ControlAtPos(QPoint(7, 12)), label);
    test::SendMouse(*box->Widget(), QEvent::MouseButtonPress, QPoint(7, 12));
    // The press at (7, 12) in the box lands at (2, 2) in the label, which starts at (5, 10) on
    // screen.
    EXPECT_EQ(downs, (std::vector<QPoint>{QPoint(2, 2)}));
    EXPECT_EQ(label->ClientToScreen(QPoint(0, 0)), box->Widget()->mapToGlobal(QPoint(5, 10)));
    // A control as far off as 32 bits reach scrolls into view without the sums wrapping around.
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    auto* far = new TCustomControl(&form);
    far->SetParent(box);
    far->SetBounds(0, Largest - 10, 10, 10);
    box->GetVertScrollBar()->SetRange(Largest);
    box->ScrollInView(far);
    // The wanted position passes the last one a range of Largest allows, so it stops at Largest
    // minus the client height.
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), Largest - box->GetClientHeight());
}

TEST_F(FormsFixture, ScreenListsFormsAndKnowsTheActiveOne) {
    const int before = Screen().GetFormCount();
    auto* form = new TForm(nullptr);
    // A form is listed from construction, not from its first show.
    EXPECT_EQ(Screen().GetFormCount(), before + 1);
    EXPECT_EQ(Screen().GetForm(before), form);
    form->Show();
    EXPECT_TRUE(test::ProcessUntil([&] { return Screen().GetActiveForm() == form; }));
    EXPECT_TRUE(form->GetActive());
    delete form;
    EXPECT_EQ(Screen().GetFormCount(), before);
    // Once the form is freed, the old index is out of range and throws.
    EXPECT_THROW(Screen().GetForm(before), std::exception);
}

TEST_F(FormsFixture, FormsActivateEachTimeTheProgramOnce) {
    TApplication& app = Application();
    std::vector<std::string> events;
    app.OnActivate = TNotifyEvent([&](TObject*) { events.push_back("app on"); });
    app.OnDeactivate = TNotifyEvent([&](TObject*) { events.push_back("app off"); });
    TForm first(nullptr);
    TForm second(nullptr);
    first.OnActivate = TNotifyEvent([&](TObject*) { events.push_back("first"); });
    second.OnActivate = TNotifyEvent([&](TObject*) { events.push_back("second"); });
    first.Show();
    EXPECT_TRUE(test::ProcessUntil([&] { return first.GetActive(); }));
    // The program is active by now; a switch between its own windows does not change that.
    events.clear();
    second.Show();
    EXPECT_TRUE(test::ProcessUntil([&] { return second.GetActive(); }));
    first.SetFocus();
    EXPECT_TRUE(test::ProcessUntil([&] { return first.GetActive(); }));
    // The window system tells of the program going to the background and back (synthetic here,
    // as there is no other program offscreen).
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationInactive);
    // Going from inactive to hidden is no change of activation, so no event fires.
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationHidden); // still not active: nothing new
    Q_EMIT gui->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(events, (std::vector<std::string>{"second", "first", "app off", "app on"}));
    // The application outlives this test, so handlers that capture locals are removed.
    app.OnActivate = TNotifyEvent();
    app.OnDeactivate = TNotifyEvent();
}

TEST_F(FormsFixture, ControlsGoThroughTheFormFileAndBack) {
    for (const TClass* cls :
         {&TPanel::StaticClass(), &TButton::StaticClass(), &TLabel::StaticClass(), &TMemo::StaticClass()})
        RegisterClass(*cls);
    TForm source(nullptr);
    auto* panel = new TPanel(&source);
    panel->SetName("Panel1");
    panel->SetParent(&source);
    panel->SetBounds(8, 8, 200, 100);
    auto* button = new TButton(&source);
    button->SetName("Button1");
    button->SetParent(panel);
    button->SetBounds(10, 20, 75, 25);
    button->SetCaption("&Run");
    button->SetModalResult(mrOk);
    auto* label = new TLabel(&source);
    label->SetName("Label1");
    label->SetParent(panel);
    label->SetLeft(100);
    auto* memo = new TMemo(&source);
    memo->SetName("Memo1");
    memo->SetParent(&source);
    EXPECT_EQ(memo->GetText(), "Memo1"); // named while empty: the name shows
    memo->GetLines()->Clear();
    memo->GetLines()->Add("print('a');");
    memo->GetLines()->Add("print('b');");
    memo->GetFont()->SetName("Courier New");

    TMemoryStream stream;
    // Only the panel and the memo are passed; the button and the label are written as the panel's
    // children.
    WriteComponentsTo(stream, &source, {panel, memo});
    stream.SetPosition(0);
    TForm target(nullptr);
    TReaderOptions options;
    // With the target as root, the read components are found by name on it, as FindComponent shows
    // below.
    options.Root = &target;
    options.Parent = &target;
    const std::vector<TComponent*> read = ReadComponentsFrom(stream, options);
    ASSERT_EQ(read.size(), 2u);
    auto* panel2 = dynamic_cast<TPanel*>(read[0]);
    ASSERT_NE(panel2, nullptr);
    EXPECT_EQ(panel2->GetParent(), &target);
    EXPECT_EQ(panel2->BoundsRect(), QRect(8, 8, 200, 100));
    ASSERT_EQ(panel2->GetControlCount(), 2);
    // The label was created after the button but comes back at index 0.
    EXPECT_EQ(panel2->GetControl(0)->GetName(), "Label1"); // graphic children first
    auto* button2 = dynamic_cast<TButton*>(panel2->GetControl(1));
    ASSERT_NE(button2, nullptr);
    EXPECT_EQ(button2->GetCaption(), "&Run");
    EXPECT_EQ(button2->GetModalResult(), mrOk);
    EXPECT_EQ(button2->BoundsRect(), QRect(10, 20, 75, 25));
    auto* memo2 = dynamic_cast<TMemo*>(read[1]);
    ASSERT_NE(memo2, nullptr);
    EXPECT_EQ(memo2->GetLines()->GetCount(), 2);
    EXPECT_EQ(memo2->GetLines()->GetString(1), "print('b');");
    EXPECT_EQ(memo2->GetFont()->GetName(), "Courier New");
    // The memo's font was set, so it no longer follows its parent's font after the read.
    EXPECT_FALSE(memo2->GetParentFont());
    EXPECT_EQ(target.FindComponent("Button1"), button2);
}

TEST_F(FormsFixture, FocusMovesBetweenControls) {
    TForm form(nullptr);
    auto* a = new TCustomControl(&form);
    a->SetParent(&form);
    a->SetTabStop(true);
    auto* b = new TCustomControl(&form);
    b->SetParent(&form);
    b->SetTabStop(true);
    int enters = 0;
    b->OnEnter = TNotifyEvent([&](TObject*) { ++enters; });
    form.Show();
    // Focus can move only once the form is the active window.
    ASSERT_TRUE(test::ProcessUntil([&] { return form.GetActive(); }));
    b->SetFocus();
    EXPECT_TRUE(test::ProcessUntil([&] { return b->Focused(); }));
    EXPECT_EQ(form.GetActiveControl(), b);
    EXPECT_EQ(enters, 1);
    b->SetVisible(false);
    // A hidden control cannot take focus; SetFocus throws and CanFocus says no.
    EXPECT_THROW(b->SetFocus(), std::exception);
    EXPECT_FALSE(b->CanFocus());
    // A focused control owned elsewhere leaves the form's ActiveControl when it goes.
    auto* loose = new TCustomControl(nullptr);
    loose->SetParent(&form);
    loose->SetFocus();
    EXPECT_EQ(form.GetActiveControl(), loose);
    delete loose;
    // Qt may move the focus on to another control; never does the form keep the freed one.
    EXPECT_TRUE(form.GetActiveControl() == nullptr || form.GetActiveControl() == a);
}

} // namespace
} // namespace kelvory::winlib
