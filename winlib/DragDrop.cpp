// DragDrop.cpp — dragging a control: a manual drag follows the mouse from BeginDrag to the next
// left release, asking the controls under it whether they accept the drop.
#include "winlib/Controls_p.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace winlib {

using namespace detail;

void TControl::BeginDrag(bool, int32_t) {
    s_dragControl = this;
    s_dragTarget = nullptr;
}

bool TControl::Dragging() const { return s_dragControl == this; }

void TControl::EndDrag(bool drop) {
    if (s_dragControl != this) return;
    const QPoint screen = QCursor::pos();
    TControl* target = drop ? s_dragTarget : nullptr;
    s_dragControl = nullptr;
    s_dragTarget = nullptr;
    QPoint p = target ? target->ScreenToClient(screen) : ScreenToClient(screen);
    if (target) {
        const auto alive = LifeToken();
        const auto targetAlive = target->LifeToken();
        target->OnDragDrop(target, this, p.x(), p.y());
        if (alive.expired()) return;
        if (targetAlive.expired()) target = nullptr;
    }
    OnEndDrag(this, target, p.x(), p.y());
}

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

} // namespace

void TControl::DragMove(QPoint screen, bool drop) {
    // Drag handlers may free the source (this) or the control under the mouse.
    const auto alive = LifeToken();
    TControl* target = ControlAtScreen(screen);
    bool accept = false;
    if (target && target->OnDragOver.IsAssigned()) {
        const auto targetAlive = target->LifeToken();
        const QPoint p = target->ScreenToClient(screen);
        target->OnDragOver(target, this, p.x(), p.y(), static_cast<uint8_t>(TDragState::dsDragMove), accept);
        if (alive.expired()) return;
        if (targetAlive.expired()) target = nullptr;
    }
    s_dragTarget = accept ? target : nullptr;
    if (drop) {
        // The release ends the drag: drop on the accepting control, then tell the source.
        TControl* dropTarget = s_dragTarget;
        s_dragControl = nullptr;
        s_dragTarget = nullptr;
        QPoint p = dropTarget ? dropTarget->ScreenToClient(screen) : ScreenToClient(screen);
        if (dropTarget) {
            const auto targetAlive = dropTarget->LifeToken();
            dropTarget->OnDragDrop(dropTarget, this, p.x(), p.y());
            if (alive.expired()) return;
            if (targetAlive.expired()) dropTarget = nullptr; // the source never hears of a freed target
        }
        OnEndDrag(this, dropTarget, p.x(), p.y());
    }
}

} // namespace winlib
