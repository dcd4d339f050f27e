// EventHandlerTest.cpp — script procedures on host events, fired from C++ after the run: the
// arguments of every event signature, VAR write-back at the value's own width, the Boolean
// result, mismatching handlers, run-time errors inside a handler, and the handler's lifetime.
#include "HostBench.h"

#include "hostlib/HostLib.h"
#include "vm/DebugExec.h"

#include <gtest/gtest.h>

namespace kelvory::hostlib::test {
namespace {

using vm::TQuorExec;

// Src and Other are not declared in the script; the bench binds them before the run. The main
// block gives Src's ten events their handlers and Other's OnNotify first Clicked, then Bad. It
// fires Bad inside try, so the division error is printed by the except part and the block goes on.
// Calling NotTaken directly prints 'never' during the run. Handlers fired later from C++ print
// into the fixture's later lines.
constexpr const char* HandlersScript = R"(
application Handlers;
var
  a: Integer;

procedure Clicked(Sender: TObject);
start
  if Sender = Src then print('clicked');
stop;

procedure Mouse(Sender: TObject; Button, Shift: Byte; X, Y: Integer);
start
  print(inttostr(Button) + ' ' + inttostr(Shift) + ' ' + inttostr(X) + ' ' + inttostr(Y));
stop;

procedure KeyDown(Sender: TObject; var Key: Word; Shift: Byte);
start
  print(inttostr(Key) + ' ' + inttostr(Shift));
  Key := 65535;
stop;

procedure KeyPressed(Sender: TObject; var Key: Char);
start
  print(Key);
  Key := 'z';
stop;

procedure Close(Sender: TObject; var Action: TCloseAction);
start
  if Action = caHide then print('hide');
  Action := caMinimize;
stop;

procedure Idle(Sender: TObject; var Done: Boolean);
start
  Done := not Done;
stop;

procedure Failure(Sender: TObject; Msg: string);
start
  print('message ' + Msg);
stop;

procedure DrawItem(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte);
start
  if Control = nil then print('no control');
  print(inttostr(Index) + ' ' + inttostr(Rect.Left) + ' ' + inttostr(Rect.Top) + ' ' + inttostr(Rect.Right) + ' ' +
        inttostr(Rect.Bottom) + ' ' + inttostr(State));
stop;

procedure Measure(Control: TWinControl; Index: Integer; var Height: Integer);
start
  Height := Height * 2 + Index;
stop;

function Help(Command: Word; Data: Integer; var CallHelp: Boolean): Boolean;
start
  CallHelp := false;
  result := Command = 3;
stop;

procedure Bad(Sender: TObject);
start
  a := a div 0;
stop;

procedure NotTaken(Sender: TObject);
start
  print('never');
stop;

start
  Src.OnNotify := @Clicked;
  Src.OnMouse := @Mouse;
  Src.OnKey := @KeyDown;
  Src.OnKeyPress := @KeyPressed;
  Src.OnClose := @Close;
  Src.OnIdle := @Idle;
  Src.OnException := @Failure;
  Src.OnDrawItem := @DrawItem;
  Src.OnMeasure := @Measure;
  Src.OnHelp := @Help;
  Other.OnNotify := @Clicked;
  try
    Other.OnNotify := @Bad;
    Other.FireNotify;
  except
    print(ExceptionParam);
  stop;
  print('after');
  NotTaken(nil);
stop.
)";

// Each test starts from a finished run of HandlersScript whose executor is kept. The script's
// handlers are still assigned to src's and other's events, so the test body can fire them straight
// from C++.
class EventHandlers : public testing::Test {
protected:
    // The objects are bound under the script's names with class TEventSource before Run. Passing
    // &exec and &later keeps the executor after the run and sends the lines of handlers fired
    // later to later.
    void SetUp() override {
        bench.Bind("Src", "TEventSource", &src);
        bench.Bind("Other", "TEventSource", &other);
        const std::vector<std::string> out = bench.Run(HandlersScript, &exec, &later);
        // Without a kept executor none of the method values can run; the run's output is printed
        // to show why.
        ASSERT_TRUE(exec) << testing::PrintToString(out);
        // The handler's error came back to the member call as its run-time error, and the main
        // block went on. Bad is "a := a div 0": a temporary of 5 bytes, the assignment (11) and
        // the failing division (16) end at 32.
        const std::string bad = std::to_string(ProcNumber(*exec, "BAD"));
        // The run prints exactly three lines, in order: the error caught in the except part,
        // 'after', and 'never' from the direct call of NotTaken.
        ASSERT_EQ(out, (std::vector<std::string>{"[" + bad + ":32] divide by Zero", "after", "never"}));
    }
    // The executor is destroyed at the end of each test, while bench, src and other still exist.
    void TearDown() override { exec.reset(); }

    // Bound as Src; after SetUp its OnNotify holds Clicked, and its other nine events hold the
    // script's matching handlers.
    TEventSource src{nullptr};
    // Bound as Other; after the run its OnNotify holds Bad, the later of the script's two
    // assignments.
    TEventSource other{nullptr};
    THostBench bench;
    std::unique_ptr<TQuorExec> exec;
    // Gets only the print lines of handlers fired after the run; the lines printed during the run
    // go to SetUp's out vector.
    std::vector<std::string> later;
};

TEST_F(EventHandlers, EachSignatureReachesTheHandlerWithItsValues) {
    // Clicked prints only when Sender equals Src, so 'clicked' also shows that src came through as
    // the script's Src object.
    src.FireNotify();
    // -3 and 40000 show that X and Y reach the handler signed, and with values above 32767,
    // unchanged.
    src.OnMouse(&src, 1, 2, -3, 40000);
    src.OnException(&src, "disk full");
    // A null control arrives as nil and prints 'no control'. The rectangle's fields arrive in
    // Left, Top, Right, Bottom order, then State.
    src.OnDrawItem(nullptr, 5, winlib::TRect{1, 2, 3, 4}, 9);
    EXPECT_EQ(later,
              (std::vector<std::string>{"clicked", "1 2 -3 40000", "message disk full", "no control", "5 1 2 3 4 9"}));
}

TEST_F(EventHandlers, VarArgumentsAreWrittenBackAtTheirWidth) {
    // Guard words on both sides of key show that writing 65535 back touches only the key's own two
    // bytes.
    struct {
        uint16_t before = 0xAAAA;
        uint16_t key = 0x1234;
        uint16_t after = 0xBBBB;
    } words;
    // KeyDown prints 4660 (0x1234) and Shift 6, then sets Key to 65535, which must arrive as
    // 0xFFFF.
    src.OnKey(&src, words.key, 6);
    EXPECT_EQ(words.key, 0xFFFF);
    EXPECT_EQ(words.before, 0xAAAA);
    EXPECT_EQ(words.after, 0xBBBB);

    // KeyPressed prints 'a' and writes 'z'; the 'x' and 'y' on either side must stay, so the Char
    // is written back as one byte.
    char chars[3] = {'x', 'a', 'y'};
    src.OnKeyPress(&src, chars[1]);
    EXPECT_EQ(std::string(chars, 3), "xzy");

    // Close sees caHide and prints 'hide', then writes caMinimize. The caFree neighbours show the
    // enum is written back at its own width.
    winlib::TCloseAction actions[3] = {winlib::TCloseAction::caFree, winlib::TCloseAction::caHide,
                                       winlib::TCloseAction::caFree};
    src.OnClose(&src, actions[1]);
    EXPECT_EQ(actions[1], winlib::TCloseAction::caMinimize);
    EXPECT_EQ(actions[0], winlib::TCloseAction::caFree);
    EXPECT_EQ(actions[2], winlib::TCloseAction::caFree);

    bool done = false;
    // Idle sets Done to not Done, so false comes back true.
    src.OnIdle(&src, done);
    EXPECT_TRUE(done);

    int32_t heights[3] = {-1, 10, -1};
    // Measure computes Height * 2 + Index = 10 * 2 + 3 = 23; the -1 guards stay.
    src.OnMeasure(nullptr, 3, heights[1]);
    EXPECT_EQ(heights[1], 23);
    EXPECT_EQ(heights[0], -1);
    EXPECT_EQ(heights[2], -1);
    // Only KeyDown, KeyPressed and Close print, in the order they were fired.
    EXPECT_EQ(later, (std::vector<std::string>{"4660 6", "a", "hide"}));
}

TEST_F(EventHandlers, AFunctionHandlerGivesItsResult) {
    bool callHelp = true;
    // Help returns Command = 3, so 3 gives true; it clears CallHelp on every call.
    EXPECT_TRUE(src.OnHelp(3, 0, callHelp));
    EXPECT_FALSE(callHelp);
    callHelp = true;
    // Command 4 gives false, and CallHelp is still written back as false.
    EXPECT_FALSE(src.OnHelp(4, 0, callHelp));
    EXPECT_FALSE(callHelp);
}

// Each handler below fits its event's type badly, or names no procedure. Firing it must run
// nothing, so later stays empty; Clicked would otherwise print 'clicked', since Sender is src.
TEST_F(EventHandlers, AHandlerThatDoesNotFitIsNotRun) {
    // Clicked takes one parameter, the mouse event passes five; NotTaken has no declaration in
    // the program (never taken with @); a number past the procedures names nothing.
    src.OnMouse = winlib::TMouseEvent(MkMethod(*exec, ProcNumber(*exec, "CLICKED")));
    src.OnMouse(&src, 1, 2, 3, 4);
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "NOTTAKEN")));
    src.FireNotify();
    // A number past ProcCount() names no procedure at all.
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, exec->ProcCount() + 5));
    src.FireNotify();
    // A function on a procedure event, and a procedure on a function event.
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "HELP")));
    src.FireNotify();
    src.OnHelp = TEventSource::THelpEvent(MkMethod(*exec, ProcNumber(*exec, "CLICKED")));
    bool callHelp = true;
    // With the procedure refused, the help event yields false.
    EXPECT_FALSE(src.OnHelp(3, 0, callHelp));
    EXPECT_TRUE(later.empty());
}

TEST_F(EventHandlers, AnErrorInAHandlerReachesTheCodeThatFiredTheEvent) {
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "BAD")));
    // The message has the form "[procedure number:position] text", the same form as in SetUp;
    // Bad's division ends at 32.
    const std::string expected = "[" + std::to_string(ProcNumber(*exec, "BAD")) + ":32] divide by Zero";
    try {
        // FireNotify must throw; reaching ADD_FAILURE means no exception came out of the handler.
        src.FireNotify();
        ADD_FAILURE() << "no exception";
    } catch (const EQuor3Exception& e) {
        EXPECT_EQ(std::string(e.what()), expected);
        EXPECT_EQ(e.ExceptionPos, 32u);
    }
    // The executor's own error fields stay those of the finished run.
    EXPECT_EQ(exec->ExceptionCode(), vm::ErNoError);
    // After the error, the same executor still runs another handler fired from the host.
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "CLICKED")));
    src.FireNotify();
    EXPECT_EQ(later, std::vector<std::string>{"clicked"});
}

TEST_F(EventHandlers, FiredAtTheWindowLibrarysBoundaryTheErrorGoesToItsExceptionHandler) {
    std::vector<std::string> shown;
    // The handler records what() by rethrowing the exception_ptr it receives. SetExceptionHandler
    // returns the handler it replaces, so that one can be put back afterwards.
    winlib::TExceptionHandler previous = winlib::SetExceptionHandler([&shown](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            shown.emplace_back(e.what());
        }
    });
    src.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "BAD")));
    // CallSafely must not let the handler's exception out; the exception goes to the installed
    // handler instead.
    winlib::CallSafely([this] { src.FireNotify(); });
    // Puts back the process-wide handler before the check, so a failed expectation does not leave
    // the collecting lambda installed.
    winlib::SetExceptionHandler(std::move(previous));
    EXPECT_EQ(shown, std::vector<std::string>{"[" + std::to_string(ProcNumber(*exec, "BAD")) + ":32] divide by Zero"});
}

TEST_F(EventHandlers, OneProcedureGivesOneMethodValue) {
    // src.OnNotify was set by the script's @Clicked and other's is built from Clicked's number in
    // C++; the two method values compare equal.
    other.OnNotify = winlib::TNotifyEvent(MkMethod(*exec, ProcNumber(*exec, "CLICKED")));
    EXPECT_TRUE(src.OnNotify.Method() == other.OnNotify.Method());
    const uint32_t clicked = ProcNumber(*exec, "CLICKED");
    EXPECT_TRUE(MkMethod(*exec, clicked) == MkMethod(*exec, clicked));
    EXPECT_FALSE(MkMethod(*exec, clicked) == MkMethod(*exec, ProcNumber(*exec, "IDLE")));
    // Procedure number 0 gives an unassigned method value.
    EXPECT_FALSE(MkMethod(*exec, 0).IsAssigned());
    // getMethodNo maps a method value back to its procedure number. A plain C++ lambda, which
    // belongs to no procedure, maps to 0.
    EXPECT_EQ(getMethodNo(*exec, src.OnNotify.Method()), clicked);
    src.OnNotify = [](winlib::TObject*) {};
    EXPECT_EQ(getMethodNo(*exec, src.OnNotify.Method()), 0u);
}

TEST_F(EventHandlers, ReadingTheEventPropertyGivesTheProcedureNumber) {
    const vm::TQuorRuntimeClass* cls = bench.Runtime().FindClass("TEVENTSOURCE");
    ASSERT_TRUE(cls);
    const vm::TQuorPublishedBinding* binding = cls->FindPublished("ONNOTIFY");
    ASSERT_TRUE(binding);
    // A U32 variant made in the executor's pool receives the property's value; it is returned to
    // the same pool at the end.
    vm::TQoTypeRec u32;
    u32.base = TBaseType::U32;
    vm::PQoVariant cell = vm::CreateVariant(exec->Pool(), &u32);
    // Through the published ONNOTIFY binding, the property reads as Clicked's procedure number.
    ASSERT_TRUE(binding->property->Read(*exec, &src, cell));
    EXPECT_EQ(cell->u32, ProcNumber(*exec, "CLICKED"));
    src.OnNotify = [](winlib::TObject*) {};
    ASSERT_TRUE(binding->property->Read(*exec, &src, cell));
    EXPECT_EQ(cell->u32, 0u);
    vm::DisposeVariant(exec->Pool(), cell);
}

TEST_F(EventHandlers, AfterTheProgramIsClearedFiringDoesNothing) {
    // After Clear the executor still exists, but the events assigned by the script run nothing,
    // and their method values map to 0.
    exec->Clear();
    src.FireNotify();
    src.OnMouse(&src, 1, 2, 3, 4);
    EXPECT_TRUE(later.empty());
    EXPECT_EQ(getMethodNo(*exec, src.OnNotify.Method()), 0u);
}

TEST_F(EventHandlers, AfterTheExecutorIsDestroyedFiringDoesNothing) {
    exec.reset();
    src.FireNotify();
    uint16_t key = 7;
    // KeyDown would print and write 65535; with the executor gone, key keeps its 7 and nothing
    // prints.
    src.OnKey(&src, key, 0);
    EXPECT_EQ(key, 7);
    EXPECT_TRUE(later.empty());
}

#ifndef NDEBUG
// A host defers destroying an executor while one of its handlers runs; a host that does not is
// caught in debug builds.
TEST(EventHandlerLifetime, DestroyingTheExecutorUnderARunningHandlerIsCaught) {
    // The threadsafe style runs the death statement in a freshly started child process.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    auto exec = std::make_unique<vm::TQuorExec>();
    // Holding a locked LifetimeToken while exec is reset is the case the debug build catches; the
    // death message must contain "event handler runs".
    const std::shared_ptr<void> handlerRunning = exec->LifetimeToken().lock();
    EXPECT_DEATH(exec.reset(), "event handler runs");
}
#endif

} // namespace
} // namespace kelvory::hostlib::test
