// ControlMessages.cpp — the messages of a windowed control: its window procedure and the default
// handling of keyboard, mouse, focus, paint and sizing messages.
#include "winlib/Controls_p.h"

#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/Menus.h"
#include "winlib/QtText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        auto key = static_cast<uint16_t>(message.WParam);
        // KeyDown, KeyPress and KeyUp answer true also when a handler freed the control.
        if (KeyDown(key, KeyLParamShift(message.LParam))) {
            message.WParam = 0;
            message.Result = 1;
            return;
        }
        message.WParam = key;
        break;
    }
    case WM_CHAR: {
        if (message.WParam > 0 && message.WParam < 256) {
            char ch = static_cast<char>(static_cast<unsigned char>(message.WParam));
            if (KeyPress(ch)) {
                message.WParam = 0;
                message.Result = 1;
                return;
            }
            message.WParam = static_cast<unsigned char>(ch);
        }
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        auto key = static_cast<uint16_t>(message.WParam);
        if (KeyUp(key, KeyLParamShift(message.LParam))) {
            message.WParam = 0;
            message.Result = 1;
            return;
        }
        message.WParam = key;
        break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const auto alive = LifeToken();
        if (message.Msg == WM_SETFOCUS) {
            // The form keeps track of its focused control however the focus came.
            if (TCustomForm* form = GetParentForm(this); form && form != this) form->SetActiveControlField(this);
            DoEnter();
        }
        if (message.Msg == WM_KILLFOCUS) DoExit();
        if (alive.expired()) return;
        break;
    }
    case WM_CONTEXTMENU:
        // A control with a pop-up menu shows it on the right release; the Qt widget's own menu
        // would come on top of it.
        if (GetPopupMenu()) return;
        break;
    default:
        if (IsMouseMessage(message.Msg)) {
            bool handled = false;
            ForwardMouseToGraphicChild(message, handled); // handled also when the child's handler freed this
            if (handled) return;
        }
        break;
    }
    TControl::WndProc(message);
}

void TWinControl::ForwardMouseToGraphicChild(TMessage& message, bool& handled) {
    const QPoint point(LoWordSigned(message.LParam), HiWordSigned(message.LParam));
    TControl* target = nullptr;
    if (s_mouseControl && s_mouseControl->GetParent() == this)
        target = s_mouseControl;
    else if (message.Msg != WM_MOUSEMOVE || !(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        target = ControlAtPos(point);
    if (message.Msg == WM_MOUSEMOVE) {
        // A graphic control has no widget of its own: its cursor shows on the parent's.
        if (QWidget* w = m_widget.data()) {
            const TCursor cursor = target && target->GetCursor() != crDefault ? target->GetCursor() : GetCursor();
            if (cursor != m_shownCursor) {
                ApplyCursor(*w, cursor);
                m_shownCursor = cursor;
            }
        }
    }
    if (!target) return;
    handled = true;
    const bool press = message.Msg == WM_LBUTTONDOWN || message.Msg == WM_RBUTTONDOWN ||
                       message.Msg == WM_MBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK;
    const bool release = message.Msg == WM_LBUTTONUP || message.Msg == WM_RBUTTONUP || message.Msg == WM_MBUTTONUP;
    if (press) s_mouseControl = target;
    // The last button's release gives the mouse back to this control, also when a handler of the
    // release fails: else every later move would still go to the child.
    const bool lastRelease = release && !(message.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
    const QPoint place = OffsetPoint(target->GetLeft(), target->GetTop(), ChildOffset());
    try {
        message.Result =
            target->Perform(message.Msg, message.WParam,
                            MakeLParam(Narrow(int64_t{point.x()} - place.x()), Narrow(int64_t{point.y()} - place.y())));
    } catch (...) {
        if (lastRelease) s_mouseControl = nullptr;
        throw;
    }
    if (lastRelease) s_mouseControl = nullptr;
}

bool TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    const auto alive = LifeToken();
    TCustomForm* form = GetParentForm(this);
    if (form && form->IsShortCut(key, shift)) return true;
    if (alive.expired()) return true;
    if (form && form != this && form->GetKeyPreview()) {
        form->OnKeyDown(form, key, shift);
        if (key == 0 || alive.expired()) return true;
    }
    OnKeyDown(this, key, shift);
    if (key == 0 || alive.expired()) return true;
    return form && !WantsKey(key) && form->DialogKey(key, shift);
}

bool TWinControl::KeyPress(char& key) {
    const auto alive = LifeToken();
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview()) {
        form->OnKeyPress(form, key);
        if (key == 0 || alive.expired()) return true;
    }
    OnKeyPress(this, key);
    return key == 0 || alive.expired();
}

bool TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    const auto alive = LifeToken();
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview()) {
        form->OnKeyUp(form, key, shift);
        if (key == 0 || alive.expired()) return true;
    }
    OnKeyUp(this, key, shift);
    return key == 0 || alive.expired();
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

void TWinControl::DefaultHandler(TMessage& message) {
    message.Defaulted = true;
    if (message.Source != static_cast<uint8_t>(TMessageRoute::Widget) || !message.Native || !m_baseEvents) return;
    if (message.Msg == WM_CHAR && message.Native->type() == QEvent::KeyPress) {
        // A handler may have changed the character: the widget then gets the changed one.
        auto* ke = static_cast<QKeyEvent*>(message.Native);
        const QString text = ke->text();
        const char32_t original = text.isEmpty() ? 0 : text.at(0).unicode();
        if (static_cast<char32_t>(message.WParam) != original && message.WParam > 0 && message.WParam < 256) {
            const QString changed(QChar(static_cast<char16_t>(message.WParam)));
            QKeyEvent replaced(QEvent::KeyPress, ke->key(), ke->modifiers(), changed, ke->isAutoRepeat());
            const auto alive = LifeToken();
            const bool result = m_baseEvents->BaseEvent(&replaced);
            if (!alive.expired()) m_baseResult = result;
            return;
        }
    }
    // The Qt widget may run handlers (a button's click) that free the control.
    const auto alive = LifeToken();
    const bool result = m_baseEvents->BaseEvent(message.Native);
    if (!alive.expired()) m_baseResult = result;
}

} // namespace kelvory::winlib
