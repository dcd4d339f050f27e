// DsnSelection.cpp — the selection list, the handle windows and the handle sets.
#include "designer/DsnSelection.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kelvory::designer {

using namespace winlib;

// Windowed controls receive the designer's messages themselves; any other control hands them to
// its parent, and a null control yields null.
TWinControl* MessageWindowOf(TControl* control) {
    if (!control) return nullptr;
    if (auto* windowed = control->As<TWinControl>()) return windowed;
    return control->GetParent();
}

// ==== Receivers and the selection list ========================================================

TReceiveTargets::~TReceiveTargets() {
    // The list is copied and then emptied before anyone is told, so when a receiver calls back
    // into this object while forgetting it, nothing is left here to change.
    const auto receivers = m_receivers;
    m_receivers.clear();
    // Each receiver erases this object from its own list, so none keeps a pointer to an object
    // being destroyed.
    for (TReceiveTargets* receiver : receivers) receiver->Notification(this);
}

void TReceiveTargets::ItemDeath(int32_t) {}
void TReceiveTargets::Add(TComponent*) {}
void TReceiveTargets::Clear() {}
void TReceiveTargets::Delete(int32_t) {}
void TReceiveTargets::SetPosition() {}

void TReceiveTargets::Notification(TReceiveTargets* receiver) {
    // Erase-remove drops every copy of the pointer; a receiver that is not in the list leaves it
    // unchanged.
    m_receivers.erase(std::remove(m_receivers.begin(), m_receivers.end(), receiver), m_receivers.end());
}

void TReceiveTargets::SelectNotification(TReceiveTargets* receiver) {
    if (!receiver) return;
    // Registration goes both ways: A adds B and calls B->SelectNotification(A), B adds A and calls
    // back A->SelectNotification(B), and A finds B here and stops, so the calls end after one
    // round.
    if (std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return;
    m_receivers.push_back(receiver);
    receiver->SelectNotification(this);
}

int32_t TTargetList::GetCount() {
    // The count is read fresh from the items on every call and recorded.
    m_lastCount = static_cast<int32_t>(m_items.size());
    return m_lastCount;
}

TComponent* TTargetList::GetItems(int32_t index) const {
    // Negative or past-the-end indices give null rather than failing.
    if (index < 0 || index >= static_cast<int32_t>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(index)];
}

int32_t TTargetList::IndexOf(const TComponent* component) const {
    const auto it = std::find(m_items.begin(), m_items.end(), component);
    return it == m_items.end() ? -1 : static_cast<int32_t>(it - m_items.begin());
}

// A receiver may leave the list while it is told (a handle set freed by the controller), so each
// notice goes to a copy of the receivers.
void TTargetList::ItemDeath(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_items.size())) return;
    // The slot is nulled, not erased, so later items keep their indices and the index sent to
    // receivers still names the same position.
    m_items[static_cast<size_t>(index)] = nullptr;
    for (TReceiveTargets* receiver : std::vector(m_receivers)) receiver->ItemDeath(index);
}

void TTargetList::Add(TComponent* item) {
    m_items.push_back(item);
    for (TReceiveTargets* receiver : std::vector(m_receivers)) receiver->Add(item);
}

void TTargetList::Clear() {
    m_items.clear();
    for (TReceiveTargets* receiver : std::vector(m_receivers)) receiver->Clear();
}

void TTargetList::Delete(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_items.size())) return;
    // Later items shift down by one, and receivers are told the same index so they can shift their
    // own entries to match.
    m_items.erase(m_items.begin() + index);
    for (TReceiveTargets* receiver : std::vector(m_receivers)) receiver->Delete(index);
}

// Nothing in the list itself changes; receivers are only asked to place their marks again after
// the controls moved.
void TTargetList::SetPosition() {
    for (TReceiveTargets* receiver : std::vector(m_receivers)) receiver->SetPosition();
}

// ==== Handle windows ===========================================================================

namespace {

// Diagonal handles get diagonal size cursors and edge-middle handles get vertical or horizontal
// ones; any other value falls back to the default cursor.
TCursor HandleCursor(THandleKind kind) {
    switch (kind) {
    case THandleKind::Migishita:
    case THandleKind::Hidariue: return crSizeNWSE;
    case THandleKind::Migiue:
    case THandleKind::Hidarishita: return crSizeNESW;
    case THandleKind::Nakaue:
    case THandleKind::Nakashita: return crSizeNS;
    case THandleKind::Nakamigi:
    case THandleKind::Nakahidari: return crSizeWE;
    }
    return crDefault;
}

struct TMovedEdges {
    bool Left = false, Top = false, Right = false, Bottom = false;
};

// Each kind lists the edges its drag moves: corners move two edges and edge middles move one, for
// example bottom-right moves Right and Bottom.
TMovedEdges EdgesOf(THandleKind kind) {
    switch (kind) {
    case THandleKind::Migishita: return {false, false, true, true};
    case THandleKind::Migiue: return {false, true, true, false};
    case THandleKind::Hidariue: return {true, true, false, false};
    case THandleKind::Hidarishita: return {true, false, false, true};
    case THandleKind::Nakaue: return {false, true, false, false};
    case THandleKind::Nakashita: return {false, false, false, true};
    case THandleKind::Nakamigi: return {false, false, true, false};
    case THandleKind::Nakahidari: return {true, false, false, false};
    }
    return {};
}

} // namespace

TSmallRect::TSmallRect(THandlerRect& entry, THandleKind kind)
    : TCustomControl(nullptr),
      m_entry(&entry),
      m_kind(kind),
      m_control(entry.Control()),
      m_color(entry.Settings().SingleColor) {
    // The handle becomes a sibling of its control, so its bounds use the same parent client
    // coordinates; this assumes the control and its parent exist, which the entry's constructor
    // checks before creating handles.
    SetParent(m_control->GetParent());
    SetControl();
    // Raising the handle keeps it above the control it overlaps.
    BringToFront();
}

TSmallRect::~TSmallRect() {
    // The entry drops this handle from its list, unless the entry has already forgotten it because
    // the entry itself is being destroyed.
    if (m_entry) m_entry->HandleDestroyed(this);
    // A drag still running at this point has confined the cursor, so the confinement is lifted
    // here.
    if (m_shape) ClipCursor(nullptr);
}

void TSmallRect::SetControl() {
    if (!m_control) return;
    // With no entry the default size of 6 is used.
    const int32_t s = m_entry ? m_entry->Settings().HandleSize : 6;
    const int32_t l = m_control->GetLeft(), t = m_control->GetTop();
    const int32_t w = m_control->GetWidth(), h = m_control->GetHeight();
    // With s=6, l=10 and w=40, right = 46, so the handle spans 46 to 51: it overlaps the control's
    // right edge and sticks out by 2 pixels, just as the left handles start at l-2 = 8.
    const int32_t right = l + w - s + 2, bottom = t + h - s + 2;
    // Edge-middle handles are centred on the control: with l=10, w=40 and s=6, midX = 10+20-3 =
    // 27.
    const int32_t midX = l + w / 2 - s / 2, midY = t + h / 2 - s / 2;
    QPoint at;
    switch (m_kind) {
    case THandleKind::Migishita: at = {right, bottom}; break;
    case THandleKind::Migiue: at = {right, t - 2}; break;
    case THandleKind::Hidariue: at = {l - 2, t - 2}; break;
    case THandleKind::Hidarishita: at = {l - 2, bottom}; break;
    case THandleKind::Nakaue: at = {midX, t - 2}; break;
    case THandleKind::Nakashita: at = {midX, bottom}; break;
    case THandleKind::Nakamigi: at = {right, midY}; break;
    case THandleKind::Nakahidari: at = {l - 2, midY}; break;
    }
    SetBounds(at.x(), at.y(), s, s);
}

void TSmallRect::ChangeColorMulti() {
    if (m_entry) m_color = m_entry->Settings().MultiColor;
    // Multi-coloured handles cannot be dragged, so they lose the sizing cursor and repaint in the
    // new colour.
    SetCursor(crDefault);
    Invalidate();
}

void TSmallRect::PaintControl(QPainter& painter) {
    painter.fillRect(QRect(0, 0, GetWidth(), GetHeight()), QColor(ColorToQRgb(m_color)));
    painter.setPen(QColor(Qt::black));
    // The rectangle is one pixel smaller than the window, so a one-pixel pen draws the frame
    // inside the window's area.
    painter.drawRect(QRect(0, 0, GetWidth() - 1, GetHeight() - 1));
}

void TSmallRect::WndProc(TMessage& message) {
    // Losing the mouse in the middle of a drag (a popup, a deactivation) ends it unapplied.
    if (message.Msg == WM_CAPTURECHANGED && m_shape) {
        m_shape->DrowUp();
        m_shape.reset();
    }
    TCustomControl::WndProc(message);
}

// The press starts a resize: it records the control's bounds, snaps the press point, creates an
// outline over the control, confines the mouse to the parent, captures the mouse and tells the
// message window a resize is starting.
void TSmallRect::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !m_entry || !m_control) return;
    // Only single-colour handles, which mark a lone selected control, start a drag.
    if (m_color != m_entry->Settings().SingleColor) return;
    const THandleSettings& settings = m_entry->Settings();
    m_entry->Saved = m_control->BoundsRect();
    // The press point is snapped to the same grid as later mouse points, so only whole grid steps
    // count as movement.
    m_pressX = SnapToGrid(x, settings.GridX);
    m_pressY = SnapToGrid(y, settings.GridY);
    m_shape = std::make_unique<TMultiShape>(*this);
    m_shape->Color = settings.BandColor;
    m_shape->PenWidth = settings.BandWidth;
    // The outline's origin is this handle's screen corner; the control's outline and later dragged
    // rectangles are stored as offsets from it.
    const QPoint origin = ClientToScreen(QPoint(0, 0));
    m_shape->OriginX = origin.x();
    m_shape->OriginY = origin.y();
    m_shape->Add(m_control);
    if (TWinControl* parent = m_control->GetParent()) m_shape->DrowOn(*parent);
    // Mouse capture sends moves and the release here even after the pointer leaves the small
    // handle.
    SetCapture(GetHandle());
    if (TWinControl* window = MessageWindowOf(m_control))
        window->Perform(DSN_PRERESIZE, reinterpret_cast<intptr_t>(static_cast<TComponent*>(m_control)), 0);
}

// One axis of a resize: the position and size after the edge [low] (left, top) or [high] (right,
// bottom) moved by [delta]; a negative size flips the control over its fixed edge.
static std::pair<int32_t, int32_t> ResizeAxis(int32_t pos, int32_t size, int32_t delta, bool low, bool high) {
    // Example for the high edge: pos 10, size 30, delta -40 gives s = -10 and p = 0, so the result
    // is 0 with width 10 and the control lies on the other side of its fixed low edge.
    int32_t p = pos, s = size;
    if (high) {
        s = size + delta;
        if (s < 0) p = pos + s;
    }
    if (low) {
        // Example for the low edge: pos 10, size 30, delta 5 gives 15 with size 25; a delta of 40
        // gives s = -10, p = 40 and size 10 beyond the fixed high edge.
        s = size - delta;
        p = s < 0 ? pos + size : pos + delta;
    }
    return {p, std::abs(s)};
}

QRect TSmallRect::DraggedBounds(int32_t x, int32_t y) const {
    const THandleSettings& settings = m_entry->Settings();
    // The handle does not move during the drag, so the snapped pointer position in handle
    // coordinates minus the snapped press point is the movement: with GridX 6, pressing at 4
    // (snapped to 0) and moving to 17 (snapped to 12) gives dx = 12.
    const int32_t dx = SnapToGrid(x, settings.GridX) - m_pressX;
    const int32_t dy = SnapToGrid(y, settings.GridY) - m_pressY;
    const QRect& saved = m_entry->Saved;
    const TMovedEdges edges = EdgesOf(m_kind);
    // Each axis gets only the edges this handle kind moves, so a top-middle handle leaves the
    // horizontal position and width exactly as saved.
    const auto [l, w] = ResizeAxis(saved.left(), saved.width(), dx, edges.Left, edges.Right);
    const auto [t, h] = ResizeAxis(saved.top(), saved.height(), dy, edges.Top, edges.Bottom);
    return QRect(l, t, w, h);
}

void TSmallRect::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseMove(shift, x, y);
    // The sizing cursor is set on every move, dragging or not, but only for single-colour handles.
    if (m_entry && m_color == m_entry->Settings().SingleColor) SetCursor(HandleCursor(m_kind));
    if (!m_shape || !m_control || m_shape->Shapes().empty()) return;
    const QRect bounds = DraggedBounds(x, y);
    TWinControl* parent = m_control->GetParent();
    // The dragged bounds are in the parent's client coordinates; they become screen coordinates so
    // the outline can be offset from the handle's screen origin, and without a parent they are
    // used as they are.
    const QPoint screen = parent ? parent->ClientToScreen(bounds.topLeft()) : bounds.topLeft();
    TFundamentalShape& outline = *m_shape->Shapes().front();
    outline.OffsetX = screen.x() - m_shape->OriginX;
    outline.OffsetY = screen.y() - m_shape->OriginY;
    outline.Width = bounds.width();
    outline.Height = bounds.height();
    // Drawing at the origin adds the offsets back, which puts the outline on the dragged
    // rectangle's screen position.
    m_shape->Drow(m_shape->OriginX, m_shape->OriginY);
}

void TSmallRect::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (!m_shape) return;
    // The shape is taken out first, so the capture change caused by releasing the mouse below
    // finds no drag and does not end it again.
    std::unique_ptr<TMultiShape> shape = std::move(m_shape);
    shape->DrowUp();
    shape.reset();
    // The message sent below may destroy this handle, so a token taken beforehand shows afterwards
    // whether the members can still be touched.
    const std::weak_ptr<const char> alive = LifeToken();
    if (m_control && m_entry) {
        const QRect saved = m_entry->Saved;
        const QRect bounds = DraggedBounds(x, y);
        m_control->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
        // The message carries the bounds from before the resize, left and top in one parameter and
        // width and height in the other, after the new bounds have already been applied.
        if (TWinControl* window = MessageWindowOf(m_control))
            window->Perform(DSN_RESIZE, MakeLParam(saved.left(), saved.top()),
                            MakeLParam(saved.width(), saved.height()));
        if (alive.expired()) return;
        if (m_entry && m_control) {
            // All of the entry's handles move to the resized control, and the new bounds become
            // the start of the next drag.
            m_entry->SetControl();
            m_entry->Saved = m_control->BoundsRect();
        }
    }
    // Capture is released only if this handle still holds it.
    if (GetCapture() == GetHandle()) ReleaseCapture();
}

// Ends a drag without applying it: the outline and the cursor confinement go away and the control
// keeps its bounds.
void TSmallRect::EndDrag() {
    if (!m_shape) return;
    m_shape->DrowUp();
    m_shape.reset();
}

// ==== Entries ==================================================================================

THandlerRect::THandlerRect(TControl* control, const THandleSettings& settings, int handles)
    : m_control(control), m_settings(settings) {
    // A control without a parent gets no handle windows, since they are placed on that parent, and
    // its saved bounds stay empty.
    if (!control || !control->GetParent()) return;
    static constexpr THandleKind Order[] = {THandleKind::Migishita,   THandleKind::Migiue,    THandleKind::Hidariue,
                                            THandleKind::Hidarishita, THandleKind::Nakaue,    THandleKind::Nakashita,
                                            THandleKind::Nakamigi,    THandleKind::Nakahidari};
    // Corners come first in the order, so 4 gives the corners and 8 adds the edge middles; counts
    // above 8 are capped and 0 creates none.
    for (int i = 0; i < handles && i < 8; ++i) m_handles.push_back(new TSmallRect(*this, Order[i]));
    Saved = control->BoundsRect();
}

THandlerRect::~THandlerRect() {
    // The list is taken out and each handle forgets the entry before it is deleted, so its
    // destructor does not call back to erase itself from a list being walked.
    const auto handles = std::move(m_handles);
    m_handles.clear();
    for (TSmallRect* handle : handles) {
        handle->ForgetEntry();
        delete handle;
    }
}

void THandlerRect::SetControl() {
    for (TSmallRect* handle : m_handles) handle->SetControl();
}

void THandlerRect::ForgetControl() {
    m_control = nullptr;
    for (TSmallRect* handle : m_handles) handle->ForgetControl();
}

void THandlerRect::ChangeColorMulti() {
    for (TSmallRect* handle : m_handles) handle->ChangeColorMulti();
}

void THandlerRect::HandleDestroyed(TSmallRect* handle) {
    // Called from a handle's destructor, so a handle destroyed along with its parent window does
    // not leave a dangling pointer here.
    m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), handle), m_handles.end());
}

THandlerGrRect::THandlerGrRect(TControl* control, const THandleSettings& settings)
    : THandlerRect(control, settings, 0) {}

THandlerGrRect::~THandlerGrRect() {
    // Invalidating makes the control repaint once its entry is gone.
    if (TControl* control = Control()) control->Invalidate();
}

void THandlerGrRect::SetControl() {
    // A grey-mark entry has no windows to move, so placing it means only repainting the control.
    if (TControl* control = Control()) control->Invalidate();
}

// ==== Handle sets ==============================================================================

TMultiHandler::~TMultiHandler() { m_entries.clear(); }

std::unique_ptr<THandlerRect> TMultiHandler::CreateHandlerRect(TControl* control) {
    return std::make_unique<THandlerRect>(control, Settings, 4);
}

bool TMultiHandler::HasEntry(const TControl* control) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->Control() == control; });
}

void TMultiHandler::SendSelect(TControl* control) {
    if (TWinControl* window = MessageWindowOf(control)) window->Perform(DSN_SELECT, 0, 0);
}

void TMultiHandler::Add(TComponent* item) {
    auto* control = item ? item->As<TControl>() : nullptr;
    // Null items, items that are not controls, handle windows and controls that already have an
    // entry are ignored.
    if (!control || dynamic_cast<TSmallRect*>(control) || HasEntry(control)) return;
    m_entries.push_back(CreateHandlerRect(control));
    // At the second entry the first one also switches to the multi colour; each entry after the
    // first switches when it is added, so with three entries all are multi-coloured and none can
    // be dragged.
    if (m_entries.size() == 2) m_entries.front()->ChangeColorMulti();
    if (m_entries.size() > 1) m_entries.back()->ChangeColorMulti();
    SendSelect(control);
}

void TMultiHandler::Delete(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size())) return;
    // Destroying the entry deletes its handle windows.
    m_entries.erase(m_entries.begin() + index);
    if (m_entries.size() != 1) return;
    TControl* rest = m_entries.front()->Control();
    // A control without a window keeps its entry as it is.
    if (!rest || !MessageWindowOf(rest)) return;
    // The last remaining entry is recreated through the virtual Add, so it gets single-colour
    // draggable handles again and the message window is told of the selection.
    m_entries.clear();
    Add(rest);
}

void TMultiHandler::ItemDeath(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_entries.size())) return;
    // The entry stays, so indices still match, but it and its handles forget the dead control and
    // stop placing themselves.
    m_entries[static_cast<size_t>(index)]->ForgetControl();
}

void TMultiHandler::Clear() { m_entries.clear(); }

void TMultiHandler::SetPosition() {
    for (auto& entry : m_entries) entry->SetControl();
}

void TMultiGrHandler::Add(TComponent* item) {
    auto* control = item ? item->As<TControl>() : nullptr;
    if (!control || dynamic_cast<TSmallRect*>(control) || HasEntry(control)) return;
    // From the third control on, each new control gets a grey mark without windows.
    if (m_entries.size() >= 2) {
        m_entries.push_back(std::make_unique<THandlerGrRect>(control, Settings));
    } else if (m_entries.size() == 1) {
        TControl* first = m_entries.front()->Control();
        // When a second control arrives, the first control's handle windows are replaced by a grey
        // mark, and destroying the old entry deletes those windows.
        m_entries.front() = std::make_unique<THandlerGrRect>(first, Settings);
        m_entries.push_back(std::make_unique<THandlerGrRect>(control, Settings));
    } else {
        // A single selected control gets handle windows from the virtual factory: 4 corners here,
        // or 8 for the variant below.
        m_entries.push_back(CreateHandlerRect(control));
    }
    SendSelect(control);
}

std::unique_ptr<THandlerRect> TMultiDpHandler::CreateHandlerRect(TControl* control) {
    // This variant gives a single selected control all 8 handles, edge middles included.
    return std::make_unique<THandlerRect>(control, Settings, 8);
}

} // namespace kelvory::designer
