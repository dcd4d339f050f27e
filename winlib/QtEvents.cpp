// QtEvents.cpp — from Qt events to messages: every input event of a control's widget (and of its
// inner widgets) becomes one message that runs through the control's window-procedure chain.
#include "winlib/Controls_p.h"

#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/Menus.h"
#include "winlib/QtText.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <limits>
#include <utility>

namespace kelvory::winlib {

using namespace detail;

bool TWinControl::WidgetEvent(QWidget& widget, QEvent* event) noexcept {
    try {
        if (m_widgetDying || &widget != m_widget.data()) return m_baseEvents ? m_baseEvents->BaseEvent(event) : false;
        if (event->type() == QEvent::ChildAdded) {
            const bool result = m_baseEvents->BaseEvent(event);
            if (QObject* child = static_cast<QChildEvent*>(event)->child();
                child && child->isWidgetType() && child != m_innerFilter)
                WatchInnerWidgets(*static_cast<QWidget*>(child));
            return result;
        }
        return TranslateEvent(widget, event, TMessageRoute::Widget);
    } catch (...) {
        HandleCurrentException();
        return true;
    }
}

bool TWinControl::DispatchMessageFromEvent(TMessage& message) {
    m_baseResult = false;
    const auto alive = LifeToken();
    Dispatch(message);
    if (alive.expired()) return true; // freed by a handler: the event counts as taken
    if (message.Source == static_cast<uint8_t>(TMessageRoute::Inner)) return !message.Defaulted;
    return message.Defaulted ? m_baseResult : true;
}

namespace {

// A fingerprint of an input event: the same event propagated from an inner widget to its parent
// gives the same one.
QByteArray InputFingerprint(QEvent* event) {
    QByteArray f;
    f.append(QByteArray::number(static_cast<int>(event->type())));
    if (auto* me = dynamic_cast<QMouseEvent*>(event)) {
        f.append(':')
            .append(QByteArray::number(me->globalPosition().x()))
            .append(',')
            .append(QByteArray::number(me->globalPosition().y()))
            .append(':')
            .append(QByteArray::number(static_cast<int>(me->buttons())))
            .append(':')
            .append(QByteArray::number(static_cast<qulonglong>(me->timestamp())));
    } else if (auto* ke = dynamic_cast<QKeyEvent*>(event)) {
        f.append(':')
            .append(QByteArray::number(ke->key()))
            .append(':')
            .append(QByteArray::number(static_cast<qulonglong>(ke->timestamp())));
    }
    return f;
}

} // namespace

bool TWinControl::TranslateEvent(QWidget&, QEvent* event, TMessageRoute route) {
    const QEvent::Type type = event->type();
    const bool inner = route == TMessageRoute::Inner;
    TMessage m;
    m.Native = event;
    m.Source = static_cast<uint8_t>(route);
    auto pass = [&]() -> bool { return inner ? false : m_baseEvents->BaseEvent(event); };

    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QByteArray fingerprint = InputFingerprint(event);
        if (inner)
            m_lastInnerEvent = fingerprint;
        else if (fingerprint == m_lastInnerEvent)
            return m_baseEvents->BaseEvent(event); // propagated from inside
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : me->button();
        uint32_t base;
        if (type == QEvent::MouseMove)
            base = WM_MOUSEMOVE;
        else if (button == Qt::LeftButton)
            base = WM_LBUTTONDOWN;
        else if (button == Qt::RightButton)
            base = WM_RBUTTONDOWN;
        else if (button == Qt::MiddleButton)
            base = WM_MBUTTONDOWN;
        else
            return pass();
        if (type == QEvent::MouseButtonRelease)
            base += 1;
        else if (type == QEvent::MouseButtonDblClick)
            base += 2;
        m.Msg = base;
        const QPoint global = ClampToClip(me->globalPosition().toPoint());
        TShiftState shift = QtStateToShiftState(static_cast<unsigned>(me->modifiers().toInt()),
                                                static_cast<unsigned>(me->buttons().toInt()));
        m.WParam = ShiftStateToKeys(shift);
        // With a capture set, the capture window takes the message in its own coordinates.
        if (s_capture != 0 && s_capture != m_handle) {
            if (TWinControl* target = FindControl(s_capture)) {
                const QPoint p = target->Widget()->mapFromGlobal(global) - target->ClientOrigin();
                target->Perform(m.Msg, m.WParam, MakeLParam(p.x(), p.y()));
                return true;
            }
            s_capture = 0;
        }
        QPoint local = inner || s_hasClip ? m_widget->mapFromGlobal(global) : me->position().toPoint();
        local -= ClientOrigin();
        m.LParam = MakeLParam(local.x(), local.y());
        // The hint under the mouse: a graphic child's or this control's. A move that a child
        // control's window left to its parent is the child's, and was hinted there. A click takes
        // the hint away.
        if (TApplication* app = ApplicationIfMade(); app && type == QEvent::MouseMove && !me->buttons()) {
            const QWidget* under = inner ? nullptr : m_widget->childAt(me->position().toPoint());
            if (!under || !FromWidget(under)) {
                TControl* over = ControlAtPos(local);
                app->Hints().MouseOver(over ? over : this, global);
            }
        } else if (app && type != QEvent::MouseMove) {
            app->CancelHint();
        }
        return DispatchMessageFromEvent(m);
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QByteArray fingerprint = InputFingerprint(event);
        if (inner)
            m_lastInnerEvent = fingerprint;
        else if (fingerprint == m_lastInnerEvent)
            return m_baseEvents->BaseEvent(event);
        const bool result = DispatchKeyPress(ke, route);
        // A key belongs to the focused control alone: Qt would hand a key its widget ignored to
        // the parent widget, whose control would then see the same key a second time.
        if (!inner) {
            ke->accept();
            return true;
        }
        return result;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Holding a key gives one key-up at the end, not one per repeat.
        if (ke->isAutoRepeat()) return pass();
        const QByteArray fingerprint = InputFingerprint(event);
        if (inner)
            m_lastInnerEvent = fingerprint;
        else if (fingerprint == m_lastInnerEvent)
            return m_baseEvents->BaseEvent(event);
        const uint16_t vk = QtKeyToVirtualKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);
        if (vk == 0) return pass();
        const TShiftState shift = QtStateToShiftState(static_cast<unsigned>(ke->modifiers().toInt()), 0);
        m.Msg = (shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
        m.WParam = vk;
        m.LParam = MakeKeyLParam(shift);
        return DispatchMessageFromEvent(m);
    }
    case QEvent::ContextMenu:
        m.Msg = WM_CONTEXTMENU;
        m.WParam = m_handle;
        {
            const QPoint g = static_cast<QContextMenuEvent*>(event)->globalPos();
            m.LParam = MakeLParam(g.x(), g.y());
        }
        return DispatchMessageFromEvent(m);
    case QEvent::Paint:
        if (inner) return false;
        m.Msg = WM_PAINT;
        return DispatchMessageFromEvent(m);
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        if (inner) return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return pass();
        m.Msg = type == QEvent::FocusIn ? WM_SETFOCUS : WM_KILLFOCUS;
        return DispatchMessageFromEvent(m);
    }
    case QEvent::UngrabMouse:
        // Qt took the mouse away from this window (a popup opened): a capture it held ends too.
        if (m_handle != 0 && GetCapture() == m_handle) ReleaseCapture();
        return pass();
    case QEvent::Close:
        if (inner) return false;
        m.Msg = WM_CLOSE;
        return DispatchMessageFromEvent(m);
    case QEvent::Wheel: m.Msg = WM_MOUSEWHEEL; return DispatchMessageFromEvent(m);
    case QEvent::ToolTip:
        // Hints show and go by the application's pauses (Hints.h), not by Qt's tooltip timing.
        return !inner;
    case QEvent::Leave:
        // The mouse left the window: a hint of this control or of one of its graphic children goes.
        if (TApplication* app = ApplicationIfMade(); app && !inner)
            if (TControl* hinted = app->Hints().HintControl();
                hinted && (hinted == this || hinted->GetParent() == this))
                app->Hints().MouseOver(nullptr, QPoint());
        return pass();
    default: return pass();
    }
}

bool TWinControl::DispatchKeyPress(QKeyEvent* ke, TMessageRoute route) {
    const bool inner = route == TMessageRoute::Inner;
    const TShiftState shift = QtStateToShiftState(static_cast<unsigned>(ke->modifiers().toInt()), 0);
    const uint16_t vk = QtKeyToVirtualKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);

    // The character: the event's text, or the control character that Ctrl+letter and the
    // editing keys stand for (their text is empty on some platforms and in synthetic events).
    char32_t ch = 0;
    const QString text = ke->text();
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && !(shift & ssCtrl))
        ch = text.at(0).unicode();
    else if ((shift & ssCtrl) && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    else if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
        ch = vk;
    else if (!text.isEmpty() && text.at(0).unicode() < 0x20)
        ch = text.at(0).unicode();

    if (vk != 0) {
        TMessage down;
        down.Msg = (shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        down.WParam = vk;
        down.LParam = MakeKeyLParam(shift);
        down.Source = static_cast<uint8_t>(route);
        // The Qt event goes on with the character message, or here when there is none.
        down.Native = ch == 0 ? ke : nullptr;
        m_baseResult = false;
        const auto alive = LifeToken();
        Dispatch(down);
        if (alive.expired() || !down.Defaulted || down.WParam == 0) return true;
        if (ch == 0) return inner ? false : (down.Native ? m_baseResult : true);
    }
    if (ch == 0) return inner ? false : m_baseEvents->BaseEvent(ke);
    TMessage charMessage;
    charMessage.Msg = WM_CHAR;
    charMessage.WParam = static_cast<intptr_t>(ch);
    charMessage.LParam = MakeKeyLParam(shift);
    charMessage.Native = ke;
    charMessage.Source = static_cast<uint8_t>(route);
    return DispatchMessageFromEvent(charMessage);
}

void TWinControl::WidgetPainted(QWidget& widget, QPaintEvent* event) noexcept {
    if (&widget != m_widget.data() || m_widgetDying) return;
    try {
        m_paintRegion =
            event ? event->region().translated(-ClientOrigin()) : QRegion(0, 0, GetClientWidth(), GetClientHeight());
        const QRect painted = m_paintRegion.boundingRect();
        m_paintedExtent = m_paintedExtent.expandedTo(QSize(painted.right() + 1, painted.bottom() + 1));
        // A scroll area's paintEvent runs while its viewport is painted: the viewport is the
        // device being painted then, and the only one a painter may open.
        QWidget* device = &widget;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(&widget)) device = area->viewport();
        if (!device) return;
        QPainter painter(device);
        painter.translate(ClientOrigin());
        PaintWindow(painter);
    } catch (...) {
        HandleCurrentException();
    }
}

namespace {

// Copies a control's surface to its window one rectangle of the painted region at a time. Under a
// clip of one rectangle Qt copies the image line by line; under the clip of a window with its
// children cut out it paints the copy as spans, and splits a large one over a pool of threads
// that it starts on first use (seven threads, each with its own heap, at the environment's start).
void DrawSurface(QPainter& painter, const QImage& image, const QRegion& region) {
    painter.save();
    for (const QRect& part : region& image.rect()) {
        painter.setClipRect(part, Qt::ReplaceClip);
        painter.drawImage(part.topLeft(), image, part);
    }
    painter.restore();
}

} // namespace

void TWinControl::PaintWindow(QPainter& painter) {
    // Paint handlers may free controls, this one included.
    const auto alive = LifeToken();
    if (m_surface) {
        // The image covers what was painted so far (and what a canvas user made it cover).
        QSize size = m_paintedExtent;
        if (const QImage* image = m_surface->Image()) size = size.expandedTo(image->size());
        size = size.boundedTo(QSize(GetClientWidth(), GetClientHeight()));
        m_surface->Fit(size, GetColor());
        if (m_surface->IsDirty()) {
            m_surface->SetDirty(false);
            DrawFace(*m_surface->GetCanvas(size, GetColor()));
            m_paintHandlersDue = true;
        }
        if (std::exchange(m_paintHandlersDue, false)) {
            DoPaint();
            if (alive.expired()) return;
        }
        DrawSurface(painter, *m_surface->Image(), m_paintRegion);
    }
    std::vector<std::pair<TControl*, std::weak_ptr<const char>>> children;
    for (TControl* c : m_graphicControls) children.emplace_back(c, c->LifeToken());
    for (const auto& [c, childAlive] : children) {
        if (alive.expired()) return;
        if (childAlive.expired() || !c->GetVisible()) continue;
        painter.save();
        painter.translate(OffsetPoint(c->GetLeft(), c->GetTop(), ChildOffset()));
        painter.setClipRect(0, 0, c->GetWidth(), c->GetHeight());
        c->PaintControl(painter);
        painter.restore();
    }
}

} // namespace kelvory::winlib
