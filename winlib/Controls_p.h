// Controls_p.h — the process-wide window state that the control files share.
// The handle table, mouse capture, the cursor clip, the control that took the last mouse press
// and a drag in progress belong to the process, not to one control; Controls.cpp, the message
// files, DragDrop.cpp and WindowServices.cpp all read and write them through these names.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Messages.h"
#include "winlib/Overlay.h"
#include "winlib/WidgetMarks_p.h"

#include <QMenuBar>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <unordered_map>

namespace kelvory::winlib {

namespace detail {

// A drawing surface never grows past this side, whatever size a script gives a control.
constexpr int MaxSurfaceSide = 8192;

std::unordered_map<THandle, TWinControl*>& HandleTable();
// A fresh handle for [control], entered in the handle table.
THandle AllocateHandle(TWinControl* control);

extern THandle s_capture;
extern bool s_hasClip;
extern QRect s_clip;
extern TControl* s_mouseControl; // graphic control that took the last press
extern TControl* s_dragControl; // control being dragged
extern TControl* s_dragTarget; // control under the drag that accepted it
extern TControl* s_dragOver; // control under the drag that heard it come and has not heard it leave

// [value] clamped into the 32-bit range.
int32_t Narrow(int64_t value);
// [x], [y] moved by [offset], summed in 64 bits and held within the 32-bit range, so a control
// near the limits of its coordinates neither wraps round nor jumps when its parent scrolls.
QPoint OffsetPoint(int32_t x, int32_t y, QPoint offset);
// A rectangle that Qt can hold: Qt keeps the right edge as left + width - 1 in an int, so places
// and sizes beyond a billion pixels (far outside any window) are held there.
QRect QtRect(QPoint topLeft, int32_t width, int32_t height);
// [global] moved inside the cursor clip, if one is set.
QPoint ClampToClip(QPoint global);
TMouseButton ButtonOfMessage(uint32_t msg);
TShiftState CurrentAltState();

} // namespace detail

// Watches the Qt widget's own inner widgets (viewports, a combo box's edit) and hands their input
// to the control's chain, so a hooked control sees all the mouse input that falls on it.
class TInnerWidgetFilter final : public QObject {
public:
    explicit TInnerWidgetFilter(TWinControl& control) : QObject(control.m_widget.data()), m_control(&control) {}

    // The control is gone; the filter goes with the widget later and does nothing until then.
    void Detach() { m_control = nullptr; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_control || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                m_control->WatchInnerWidgets(*static_cast<QWidget*>(child));
            return false;
        }
        if (m_control->m_widgetDying) return false;
        // A widget made for a child control is first seen here before it is known as one
        // (its parent hears of it while it is still being built): let it go once it is.
        if (detail::HasMark(*w, "winlibHandle") || TWindowOverlay::IsOverlay(w) || qobject_cast<QMenuBar*>(w)) {
            w->removeEventFilter(this);
            return false;
        }
        // A part made after the control's widget takes the control's look before it is first drawn.
        if (event->type() == QEvent::Polish) {
            ApplyLookToPart(*w, StyleForLook(m_control->Look()));
            return false;
        }
        try {
            return m_control->TranslateEvent(*w, event, TMessageRoute::Inner);
        } catch (...) {
            HandleCurrentException(); // never through Qt's event loop
            return true;
        }
    }

private:
    TWinControl* m_control;
};

} // namespace kelvory::winlib
