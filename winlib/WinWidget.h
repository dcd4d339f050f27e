// WinWidget.h — the Qt widget subclass behind every windowed control.
// TWinWidget<QBase> hands every event its widget receives to the owning control (TWidgetOwner),
// which turns it into a window message and runs it through the control's window-procedure chain.
// Only when the chain reaches the control's default handling does the event go on to QBase::event,
// so a procedure that does not pass a message on keeps it from the Qt widget entirely (a button
// hooked by the form designer never shows as pressed). The owner is detached before the control
// dies; a detached widget behaves as its plain Qt base.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

#include <utility>

namespace kelvory::winlib {

// What a widget needs of the control that owns it. Both calls must not throw.
class TWidgetOwner {
public:
    // Handles [event] of [widget]; the result is what QWidget::event returns.
    virtual bool WidgetEvent(QWidget& widget, QEvent* event) noexcept = 0;
    // Called after the Qt base class has painted [widget], with a painter-free widget.
    virtual void WidgetPainted(QWidget& widget, QPaintEvent* event) noexcept = 0;

protected:
    ~TWidgetOwner() = default;
};

// The way from the control's default handling back to the Qt base class.
class TBaseEvents {
public:
    virtual bool BaseEvent(QEvent* event) = 0;

protected:
    ~TBaseEvents() = default;
};

// What every TWinWidget offers whatever its Qt base.
class TWinWidgetBase {
public:
    virtual void DetachOwner() = 0;

protected:
    ~TWinWidgetBase() = default;
};

template<class QBase>
class TWinWidget final : public QBase, public TBaseEvents, public TWinWidgetBase {
public:
    template<class... Args>
    explicit TWinWidget(TWidgetOwner* owner, Args&&... args) : QBase(std::forward<Args>(args)...), m_owner(owner) {}

    void DetachOwner() override { m_owner = nullptr; }
    TWidgetOwner* Owner() const { return m_owner; }

    bool BaseEvent(QEvent* event) override { return QBase::event(event); }

protected:
    bool event(QEvent* event) override {
        if (!m_owner) return QBase::event(event);
        return m_owner->WidgetEvent(*this, event);
    }

    void paintEvent(QPaintEvent* event) override {
        QBase::paintEvent(event);
        if (m_owner) m_owner->WidgetPainted(*this, event);
    }

private:
    TWidgetOwner* m_owner;
};

// The TBaseEvents of a widget made as a TWinWidget, or null for any other widget.
inline TBaseEvents* BaseEventsOf(QWidget* widget) { return dynamic_cast<TBaseEvents*>(widget); }

} // namespace kelvory::winlib
