// DragDrop.cpp — dragging a control: a manual drag follows the mouse from BeginDrag to the next
// left release, asking the controls under it whether they accept the drop. The control under the
// mouse hears the drag come (dsDragEnter), move over it (dsDragMove) and leave (dsDragLeave): it
// leaves when the mouse goes to another control and when the drag ends, before the drop.
#include "winlib/Controls_p.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <memory>
#include <utility>

namespace kelvory::winlib {

using namespace detail;

namespace {

// The topmost control (windowed or graphic) at [screen] inside the visible top-level windows.
TControl* ControlAtScreen(QPoint screen) {
    QWidget* w = QApplication::widgetAt(screen);
    TWinControl* win = nullptr;
    for (; w && !win; w = w->parentWidget()) win = TWinControl::FromWidget(w);
    if (!win) return nullptr;
    if (TControl* g = win->ControlAtPos(win->ScreenToClient(screen))) return g;
    return win;
}

// Tells [over] that [source]'s drag is at [screen] in [state]; whether it accepts the drop.
// The handler may free either control.
bool TellDragOver(TControl& over, TControl& source, QPoint screen, TDragState state) {
    bool accept = false;
    if (!over.OnDragOver.IsAssigned()) return false;
    const QPoint p = over.ScreenToClient(screen);
    over.OnDragOver(&over, &source, p.x(), p.y(), static_cast<uint8_t>(state), accept);
    return accept;
}

// The control the drag was over, if any, hears it leave; its answer does not count.
void LeaveDragOver(TControl& source, QPoint screen) {
    if (TControl* over = std::exchange(s_dragOver, nullptr))
        TellDragOver(*over, source, screen, TDragState::dsDragLeave);
}

// Ends [source]'s drag at [screen]: the control under it hears the drag leave, the control that
// accepted it takes the drop when [drop] is set, and the source hears where the drag ended.
void FinishDrag(TControl& source, QPoint screen, bool drop) {
    const auto alive = source.LifeToken();
    TControl* target = drop ? s_dragTarget : nullptr;
    s_dragControl = nullptr;
    s_dragTarget = nullptr;
    const std::weak_ptr<const char> targetAlive = target ? target->LifeToken() : std::weak_ptr<const char>();
    LeaveDragOver(source, screen);
    if (alive.expired()) return;
    if (targetAlive.expired()) target = nullptr;
    const QPoint p = target ? target->ScreenToClient(screen) : source.ScreenToClient(screen);
    if (target) {
        target->OnDragDrop(target, &source, p.x(), p.y());
        if (alive.expired()) return;
        if (targetAlive.expired()) target = nullptr; // the source never hears of a freed target
    }
    source.OnEndDrag(&source, target, p.x(), p.y());
}

} // namespace

void TControl::BeginDrag(bool, int32_t) {
    s_dragControl = this;
    s_dragTarget = nullptr;
    s_dragOver = nullptr;
}

bool TControl::Dragging() const { return s_dragControl == this; }

void TControl::EndDrag(bool drop) {
    if (s_dragControl != this) return;
    FinishDrag(*this, QCursor::pos(), drop);
}

void TControl::DragMove(QPoint screen, bool drop) {
    // Drag handlers may free the source (this) or the control under the mouse, or end the drag.
    const auto alive = LifeToken();
    auto dragGoesOn = [&] { return !alive.expired() && s_dragControl == this; };
    TControl* target = ControlAtScreen(screen);
    const std::weak_ptr<const char> targetAlive = target ? target->LifeToken() : std::weak_ptr<const char>();
    TDragState state = TDragState::dsDragMove;
    if (target != s_dragOver) {
        LeaveDragOver(*this, screen);
        if (!dragGoesOn()) return;
        if (targetAlive.expired()) target = nullptr;
        s_dragOver = target;
        state = TDragState::dsDragEnter;
    }
    bool accept = false;
    if (target) {
        accept = TellDragOver(*target, *this, screen, state);
        if (!dragGoesOn()) return;
        if (targetAlive.expired()) target = nullptr;
    }
    s_dragTarget = accept ? target : nullptr;
    if (drop) FinishDrag(*this, screen, true); // the release ends the drag
}

} // namespace kelvory::winlib
