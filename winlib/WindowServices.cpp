// WindowServices.cpp — the process-wide window state and the services on handles: finding a
// control by handle, sending and posting messages, window hooks, mouse capture, the cursor clip
// and the handler of exceptions that reach the event loop.
#include "winlib/Controls_p.h"

#include "winlib/Exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace kelvory::winlib {

// ==== Process-wide window state ==================================================================

namespace detail {

// A function-local static, so the table exists on first use whatever the order in which other
// statics start. FindControl looks handles up here and AllocateHandle adds them.
std::unordered_map<THandle, TWinControl*>& HandleTable() {
    static std::unordered_map<THandle, TWinControl*> table;
    return table;
}
namespace {
// The next handle to try. It starts at 1 and is set back to 1 whenever it wraps to 0, so 0 is
// never issued and can mean "no control".
THandle s_nextHandle = 1;
} // namespace

// Takes counter values until one is neither 0 nor still in the table, so a handle is never issued
// twice while it is in use, even after the counter wraps. The handle is then entered in the table
// for [control].
THandle AllocateHandle(TWinControl* control) {
    auto& table = HandleTable();
    THandle h;
    do {
        h = s_nextHandle++;
        if (s_nextHandle == 0) s_nextHandle = 1;
    } while (h == 0 || table.count(h));
    table.emplace(h, control);
    return h;
}

// Handle of the control holding the mouse capture, or 0 for none. It can go stale when that
// control goes away; GetCapture resets it then.
THandle s_capture = 0;
// s_clip counts only while this is set; ClipCursor(nullptr) clears the flag and leaves the old
// rectangle in place.
bool s_hasClip = false;
QRect s_clip;
TControl* s_mouseControl = nullptr;
TControl* s_dragControl = nullptr;
TControl* s_dragTarget = nullptr;
TControl* s_dragOver = nullptr;

// Saturates instead of wrapping: 3000000000 becomes 2147483647, and -3000000000 becomes
// -2147483648.
int32_t Narrow(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The sum is formed in 64 bits and then narrowed, so 2147483647 + 10 stays at 2147483647 instead
// of wrapping negative.
QPoint OffsetPoint(int32_t x, int32_t y, QPoint offset) {
    return QPoint(Narrow(int64_t{x} + offset.x()), Narrow(int64_t{y} + offset.y()));
}

// A negative width or height becomes 0, which makes an empty rectangle: width -5 gives width 0.
QRect QtRect(QPoint topLeft, int32_t width, int32_t height) {
    constexpr int32_t Far = 1 << 30; // left + width - 1 stays below 2^31
    return QRect(std::clamp(topLeft.x(), -Far, Far), std::clamp(topLeft.y(), -Far, Far), std::clamp(width, 0, Far),
                 std::clamp(height, 0, Far));
}

// With no clip, or an empty one, the point is returned unchanged. QRect's right() and bottom() are
// the last pixels inside, so for a clip at (10,10) sized 100x50 the point (200,5) becomes
// (109,10).
QPoint ClampToClip(QPoint global) {
    if (!s_hasClip || s_clip.isEmpty()) return global;
    return QPoint(std::clamp(global.x(), s_clip.left(), s_clip.right()),
                  std::clamp(global.y(), s_clip.top(), s_clip.bottom()));
}

// Any message that is not a right or middle button message, including messages that are not mouse
// messages, maps to the left button.
TMouseButton ButtonOfMessage(uint32_t msg) {
    switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return TMouseButton::mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
    }
}

// Reads Qt's modifier state at the time of the call, not the state stored with any message.
TShiftState CurrentAltState() { return (QGuiApplication::keyboardModifiers() & Qt::AltModifier) ? ssAlt : 0; }

} // namespace detail

using namespace detail;

namespace {

// Empty until SetExceptionHandler is called; while it is empty, HandleCurrentException prints the
// exception to stderr.
TExceptionHandler s_exceptionHandler;

// Posted messages travel as Qt events to one dispatcher object, so any running Qt loop (ours,
// a dialog's) delivers them in order; the handle is looked up only at delivery.
const QEvent::Type PostedMessageType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries the handle, not a pointer, so a control destroyed between posting and delivery is only
// missed at lookup.
class TPostedMessageEvent final : public QEvent {
public:
    TPostedMessageEvent(THandle h, uint32_t msg, intptr_t w, intptr_t l)
        : QEvent(PostedMessageType), Handle(h), Msg(msg), WParam(w), LParam(l) {}
    THandle Handle;
    uint32_t Msg;
    intptr_t WParam;
    intptr_t LParam;
};

class TPostedMessageDispatcher final : public QObject {
public:
    // Any other event type goes to QObject. A posted message is performed inside CallSafely, so a
    // throwing handler never unwinds through Qt, and the event always counts as accepted.
    bool event(QEvent* e) override {
        if (e->type() != PostedMessageType) return QObject::event(e);
        auto* pm = static_cast<TPostedMessageEvent*>(e);
        CallSafely([pm] {
            if (TWinControl* c = FindControl(pm->Handle)) c->Perform(pm->Msg, pm->WParam, pm->LParam);
        });
        return true;
    }
};

// Created on first use and never deleted. Qt delivers posted events on the thread the dispatcher
// lives in, which is the thread of that first call.
TPostedMessageDispatcher& PostedDispatcher() {
    static TPostedMessageDispatcher* dispatcher = new TPostedMessageDispatcher; // lives with the process
    return *dispatcher;
}

} // namespace

// ==== Window services ============================================================================

TWinControl* FindControl(THandle handle) {
    // Handle 0 is never allocated, so it is rejected without a lookup.
    if (handle == 0) return nullptr;
    auto& table = HandleTable();
    auto it = table.find(handle);
    return it == table.end() ? nullptr : it->second;
}

// Runs the message at once. An unknown handle gives 0, the same result a handler can return.
intptr_t SendMessage(THandle handle, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    TWinControl* c = FindControl(handle);
    return c ? c->Perform(msg, wParam, lParam) : 0;
}

// Fails only for a handle unknown at posting time. Qt owns the event after postEvent and deletes
// it once it is delivered.
bool PostMessage(THandle handle, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (!FindControl(handle)) return false;
    QCoreApplication::postEvent(&PostedDispatcher(), new TPostedMessageEvent(handle, msg, wParam, lParam));
    return true;
}

// Delivers, right away and in posting order, only the pending messages of this type to the
// dispatcher; other queued Qt events wait.
void DispatchPostedMessages() { QCoreApplication::sendPostedEvents(&PostedDispatcher(), PostedMessageType); }

// False when the handle is unknown; otherwise the hook goes to the control.
bool SetWindowHook(THandle handle, TWindowHook* hook) {
    TWinControl* c = FindControl(handle);
    if (!c) return false;
    c->AddWindowHook(hook);
    return true;
}

bool RemoveWindowHook(THandle handle, TWindowHook* hook) {
    TWinControl* c = FindControl(handle);
    if (!c) return false;
    c->RemoveWindowHook(hook);
    return true;
}

// Drops a capture whose control is gone, so callers never receive a dead handle.
THandle GetCapture() {
    if (s_capture != 0 && !FindControl(s_capture)) s_capture = 0;
    return s_capture;
}

// An unknown handle counts as 0 and releases the capture. s_capture is set before the old holder
// is told, so its WM_CAPTURECHANGED handler already sees the new holder, which is also passed as
// lParam. Going from 5 to 9 sends 5 the message with lParam 9 and returns 5; calling it again with
// 5 already holding sends nothing.
THandle SetCapture(THandle handle) {
    const THandle previous = GetCapture();
    if (!FindControl(handle)) handle = 0;
    s_capture = handle;
    if (previous != 0 && previous != handle) SendMessage(previous, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(handle));
    return previous;
}

// The old holder is told with lParam 0, meaning no new holder.
void ReleaseCapture() {
    const THandle previous = GetCapture();
    s_capture = 0;
    if (previous != 0) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
}

void ClipCursor(const QRect* screenRect) {
    s_hasClip = screenRect != nullptr;
    if (screenRect) s_clip = *screenRect;
}

// Points at the static rectangle, so the pointer stays valid, but a later ClipCursor changes what
// it shows.
const QRect* CursorClip() { return s_hasClip ? &s_clip : nullptr; }

// Returns the old handler so a caller can put it back.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler) {
    TExceptionHandler previous = std::move(s_exceptionHandler);
    s_exceptionHandler = std::move(handler);
    return previous;
}

// Meant to run inside a catch block; with no exception in flight it does nothing. If the handler
// itself throws, the catches below print that new exception. Without a handler, the exception is
// rethrown only so that its what() can be printed.
void HandleCurrentException() noexcept {
    const std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        if (s_exceptionHandler) {
            s_exceptionHandler(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

// Ordinals count from 0, so with a count of 11 an ordinal of 11 or more throws EConvertError.
void CheckEnumValue(const char* property, size_t ordinal, size_t count) {
    if (ordinal >= count) throw EConvertError(std::string("Invalid value for property ") + property);
}

// Every exception from [body] ends in HandleCurrentException, so nothing escapes into a Qt signal
// or event handler.
void CallSafely(const std::function<void()>& body) noexcept {
    try {
        body();
    } catch (...) {
        HandleCurrentException();
    }
}

} // namespace kelvory::winlib
