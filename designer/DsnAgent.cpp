// DsnAgent.cpp — the window hooks of design mode.
#include "designer/DsnRegister.h"

#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Overlay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <unordered_map>

namespace kelvory::designer {

using namespace winlib;

namespace {

// Every living TDsnCtrl by id; a hook leaves it in its destructor.
std::unordered_map<uint64_t, TDsnCtrl*>& Registry() {
    // A function-local static, built on its first use; ids come from s_nextId and are never handed
    // out twice in a process, so an old id finds nothing instead of some newer control.
    static std::unordered_map<uint64_t, TDsnCtrl*> registry;
    return registry;
}
// Starts at 1, so 0 is never a valid id.
uint64_t s_nextId = 1;

// The windowed controls nearest below [widget]: plain inner widgets are looked through.
void CollectChildControls(const QWidget& widget, std::vector<TWinControl*>& out) {
    // Overlays are skipped; a widget that belongs to a TWinControl is collected and not descended
    // into, and any other widget is searched through, so a control inside a plain container widget
    // is still found.
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || TWindowOverlay::IsOverlay(child)) continue;
        if (TWinControl* control = TWinControl::FromWidget(child)) {
            out.push_back(control);
        } else {
            CollectChildControls(*child, out);
        }
    }
}

} // namespace

// ==== TAgent ===================================================================================

TAgent::TAgent(TWinControl* control) { Install(control); }

TAgent::~TAgent() { Uninstall(); }

void TAgent::Install(TWinControl* control) {
    m_window = control;
    // The life token lets Uninstall tell whether the control has since been freed; a null control
    // leaves the agent unhooked.
    m_windowAlive = control ? control->LifeToken() : std::weak_ptr<const char>();
    if (!control) return;
    if (!SetWindowHook(control->GetHandle(), this)) throw EInvalidOperation("Subclassing is failure.");
}

// A freed control is never touched: its chain went with it.
void TAgent::Uninstall() {
    if (m_window && !m_windowAlive.expired()) m_window->RemoveWindowHook(this);
}

// The old control is unhooked before the new one is hooked; with a null control, the agent ends up
// hooked to nothing.
void TAgent::ChangeHandele(TWinControl* control) {
    Uninstall();
    Install(control);
}

// ==== TChildAgent ==============================================================================

TChildAgent::TChildAgent(TWinControl* control, TWinControl* holder)
    : TAgent(control), m_holder(holder), m_holderAlive(holder->LifeToken()) {}

// Focus, context-menu, key and character messages are dropped, and hit tests answer transparent.
// Mouse messages are moved through screen coordinates into the holder's client coordinates and
// performed on the holder: a click at (5, 5) in a child placed at (10, 20) in the holder reaches
// the holder at (15, 25). Wheel messages, and all mouse messages once the holder is freed, are
// dropped.
void TChildAgent::HookProc(TControl& control, TMessage& message, const TNext& next) {
    switch (message.Msg) {
    case WM_NCHITTEST: message.Result = HTTRANSPARENT; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_CONTEXTMENU: return;
    default: break;
    }
    if (IsKeyMessage(message.Msg) || message.Msg == WM_CHAR) return;
    if (IsMouseMessage(message.Msg) || message.Msg == WM_MOUSEWHEEL) {
        if (m_holderAlive.expired() || message.Msg == WM_MOUSEWHEEL) return;
        const QPoint screen =
            control.ClientToScreen(QPoint(LoWordSigned(message.LParam), HiWordSigned(message.LParam)));
        const QPoint local = m_holder->ScreenToClient(screen);
        m_holder->Perform(message.Msg, message.WParam, MakeLParam(local.x(), local.y()));
        return;
    }
    next(message);
}

// ==== TChildList and TAgentList =================================================================

TChildList::TChildList(TWinControl& control) {
    // Without a client widget, the list stays empty.
    if (QWidget* client = control.ClientWidget()) CollectChildControls(*client, m_controls);
}

TWinControl* TChildList::GetItems(int32_t index) const {
    // Out-of-range indexes give nullptr and do not throw.
    if (index < 0 || index >= Count()) return nullptr;
    return m_controls[static_cast<size_t>(index)];
}

// Every nested control gets its own TChildAgent that forwards to the same holder. A child owned by
// the holder's owner is a designed component and goes to designed instead of being descended into;
// with no callback, every child is descended into.
void TAgentList::Add(TWinControl* control, TWinControl* holder, const std::function<void(TWinControl*)>& designed) {
    m_agents.push_back(std::make_unique<TChildAgent>(control, holder));
    const TChildList children(*control);
    for (int32_t i = 0; i < children.Count(); ++i) {
        TWinControl* child = children.GetItems(i);
        if (designed && child->GetOwner() == holder->GetOwner()) {
            designed(child);
        } else {
            Add(child, holder, designed);
        }
    }
}

// ==== TDsnCtrl =================================================================================

TDsnCtrl::TDsnCtrl(TWinControl* control, TDsnRegister& controller)
    : TAgent(control), m_controller(&controller), m_id(s_nextId++) {
    Registry().emplace(m_id, this);
    TakeInstance();
}

// The old procedure goes back before the cursor does, as it would in the base destructor; the
// release runs here because the base destructor no longer sees this class.
TDsnCtrl::~TDsnCtrl() {
    // The id leaves the registry first, so Find no longer returns this object while it is being
    // taken apart; the child agents then unhook.
    Registry().erase(m_id);
    m_children.Clear();
    Uninstall();
    ReleaseInstance();
    // Nulling m_window makes the Uninstall in ~TAgent do nothing, so the hook is not removed a
    // second time.
    m_window = nullptr;
}

TDsnCtrl* TDsnCtrl::Find(uint64_t id) {
    const auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

// While hooked the control shows the arrow; the cursor it had comes back when the hook goes.
void TDsnCtrl::TakeInstance() {
    if (!m_window) return;
    m_cursorBefore = m_window->GetCursor();
    m_window->SetCursor(crArrow);
    m_window->Invalidate();
}

void TDsnCtrl::ReleaseInstance() {
    // Nothing is restored on a freed, dying or destroying control.
    if (!m_window || WindowGone() || m_dying || (m_window->GetComponentState() & csDestroying)) return;
    // A cursor chosen while design mode was on stays.
    if (m_window->GetCursor() == crArrow) m_window->SetCursor(m_cursorBefore == crArrow ? crDefault : m_cursorBefore);
    m_window->Invalidate();
}

// The child agents are rebuilt for the new control. Designed children are skipped here, and
// designed controls found deeper down are handed to SetSubClass.
void TDsnCtrl::ChangeHandele(TWinControl* control) {
    TAgent::ChangeHandele(control);
    m_children.Clear();
    if (!control) return;
    TDsnRegister& controller = *m_controller;
    const TChildList children(*control);
    for (int32_t i = 0; i < children.Count(); ++i) {
        TWinControl* child = children.GetItems(i);
        if (controller.IsDesigned(child)) continue; // hooked on its own
        m_children.Add(child, control, [&controller](TWinControl* designed) { controller.SetSubClass(designed); });
    }
}

TComponent* TDsnCtrl::FindTarget(int32_t x, int32_t y) const {
    // A hit on a control of another owner, such as an inner part of a component, counts as a hit
    // on the hooked control itself.
    TControl* found = m_window->ControlAtPos(QPoint(x, y), true);
    if (!found || found->GetOwner() != m_window->GetOwner()) return m_window;
    return found;
}

// WParam of a message that names a component: only a living component of the designed form is
// taken; any other number (a script's Perform) is ignored.
TComponent* TDsnCtrl::DesignedComponent(intptr_t value) const {
    auto* object = reinterpret_cast<TObject*>(value);
    // The liveness check comes before dynamic_cast, since a cast through a freed pointer would
    // already touch freed memory.
    if (!object || !TLiveObjects::IsAlive(object)) return nullptr;
    auto* component = dynamic_cast<TComponent*>(object);
    return component && m_controller->IsDesigned(component) ? component : nullptr;
}

// Each message handled here stops here; only the default case passes a message on, so the
// control's own mouse, focus and paint handling is replaced while it is being designed.
void TDsnCtrl::HookProc(TControl& control, TMessage& message, const TNext& next) {
    (void)control;
    switch (message.Msg) {
    case WM_DESTROY: ClientHandleChange(message, next); return;
    case WM_SETFOCUS: ClientSetFocus(message, next); return;
    case WM_PAINT: ClientPaint(message, next); return;
    case WM_NCHITTEST: message.Result = HTCLIENT; return;
    case WM_MOUSEMOVE: ClientMouseMove(message); return;
    case WM_LBUTTONDOWN: ClientMouseDown(message); return;
    case WM_LBUTTONUP: ClientMouseUp(message); return;
    case WM_LBUTTONDBLCLK: m_controller->DbClick(m_target); return;
    case WM_RBUTTONDOWN: ClientContextMenu(message); return;
    case WM_RBUTTONUP:
        // Releases the capture that ClientContextMenu may have left on this window.
        if (GetCapture() == m_window->GetHandle()) ReleaseCapture();
        return;
    case WM_RBUTTONDBLCLK:
    case WM_CONTEXTMENU: return;
    case WM_CAPTURECHANGED:
        ClientCaptureChanged();
        m_controller->CaptureLost();
        return;
    case DSN_PRERESIZE: m_target = DesignedComponent(message.WParam); return;
    case DSN_RESIZE: m_controller->Resized(); return;
    case DSN_SELECT: m_controller->Selected(); return;
    case DSN_SELECTBYINSPECT:
        if (TComponent* component = DesignedComponent(message.WParam)) m_controller->SelectByInspect(component);
        return;
    default: next(message); return;
    }
}

void TDsnCtrl::ClientMouseDown(TMessage& message) {
    m_lastX = LoWordSigned(message.LParam);
    m_lastY = HiWordSigned(message.LParam);
    m_target = FindTarget(m_lastX, m_lastY);
    // The capture makes the moves and the release reach this control even outside its bounds.
    SetCapture(m_window->GetHandle());
    // MouseDown may end this agent: the controller is kept in a local and m_life is checked so
    // FocusStage is not reached through freed members.
    const std::weak_ptr<const char> alive = m_life;
    TDsnRegister& controller = *m_controller;
    controller.MouseDown(m_window, m_target, KeysToShiftState(message.WParam), m_lastX, m_lastY);
    if (alive.expired()) return;
    controller.FocusStage();
}

void TDsnCtrl::ClientMouseMove(TMessage& message) {
    m_lastX = LoWordSigned(message.LParam);
    m_lastY = HiWordSigned(message.LParam);
    // Moves count only while a target is held from a press.
    if (m_target) m_controller->MoseMove(m_window, m_lastX, m_lastY, KeysToShiftState(message.WParam));
}

void TDsnCtrl::ClientMouseUp(TMessage& message) {
    m_lastX = LoWordSigned(message.LParam);
    m_lastY = HiWordSigned(message.LParam);
    const std::weak_ptr<const char> alive = m_life;
    const std::weak_ptr<const char> windowAlive = m_windowAlive;
    // The handle is read before MoseUp, since after that call m_window may be gone.
    const THandle handle = windowAlive.expired() ? 0 : m_window->GetHandle();
    if (m_target) m_controller->MoseUp(m_window, m_lastX, m_lastY, KeysToShiftState(message.WParam));
    // The capture is the window's, whether the hook lives on or not.
    if (handle != 0 && GetCapture() == handle) ReleaseCapture();
    (void)alive;
}

void TDsnCtrl::ClientContextMenu(TMessage& message) {
    message.WParam = 0;
    m_lastX = LoWordSigned(message.LParam);
    m_lastY = HiWordSigned(message.LParam);
    m_target = FindTarget(m_lastX, m_lastY);
    const THandle handle = m_window->GetHandle();
    SetCapture(handle);
    const std::weak_ptr<const char> alive = m_life;
    TDsnRegister& controller = *m_controller;
    controller.CallPopupMenu(m_window, m_target, m_lastY, m_lastX);
    // A popup menu ends with the capture still set; the next click elsewhere must reach its target.
    if (GetCapture() == handle) ReleaseCapture();
    if (alive.expired()) return;
    controller.FocusStage();
}

void TDsnCtrl::ClientPaint(TMessage& message, const TNext& next) { next(message); }

void TDsnGrCtrl::ClientPaint(TMessage& message, const TNext& next) {
    next(message);
    if (WindowGone()) return;
    // The controller's PaintHook draws after the control's own paint, only for a TDsnGrRegister.
    if (auto* controller = dynamic_cast<TDsnGrRegister*>(&Controller())) controller->PaintHook(*m_window);
}

// A designed control never keeps the focus. The surface takes it back once this focus change is
// over, not inside it.
void TDsnCtrl::ClientSetFocus(TMessage& message, const TNext& next) {
    // The stage keeps focus as usual; for any other control the message is not passed on, and the
    // queued FocusStage is skipped if this agent is gone by then.
    if (m_window == m_controller->StageControl()) {
        next(message);
        return;
    }
    const std::weak_ptr<const char> alive = m_life;
    TDsnRegister* controller = m_controller;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, controller] {
            if (!alive.expired()) controller->FocusStage();
        },
        Qt::QueuedConnection);
}

// Runs on WM_DESTROY after normal processing. The stage gets DSN_CLIENTDEATH with this agent's
// registry id, which Find can resolve later; this is skipped when the stage is missing, has no
// handle, is being destroyed, or is this window itself.
void TDsnCtrl::ClientHandleChange(TMessage& message, const TNext& next) {
    next(message);
    TWinControl* stage = m_controller->StageControl();
    if (!stage || stage == m_window || !stage->HandleAllocated()) return;
    if (stage->GetComponentState() & csDestroying) return;
    PostMessage(stage->GetHandle(), DSN_CLIENTDEATH, static_cast<intptr_t>(m_id), 0);
}

} // namespace kelvory::designer
