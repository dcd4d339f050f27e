// Clock.cpp — the digital clock.
#include "winlib/palette/Clock.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ExtCtrls.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>

namespace kelvory::winlib {

using namespace detail;

WINLIB_DEFINE_CLASS(TJvxClock, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("ShowSeconds", &TJvxClock::GetShowSeconds, &TJvxClock::SetShowSeconds).Default(1));
    PublishShowHint(m);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TJvxClock::TJvxClock(TComponent* owner) : TAnimated<TCustomControl>(owner) {
    SetBounds(0, 0, 100, 40);
    // Fills the text before the first paint instead of leaving it empty until the first tick.
    Step();
    UpdateTimer();
}

void TJvxClock::SetShowSeconds(bool value) {
    m_showSeconds = value;
    // Reformats at once, so switching ShowSeconds shows without waiting for a tick.
    Step();
}

void TJvxClock::SetTimeSource(TTimeSource source) {
    // An empty function tests false in Step, which then reads the system clock.
    m_source = std::move(source);
    Step();
}

void TJvxClock::Step() {
    const QTime now = m_source ? m_source() : QTime::currentTime();
    std::string text = FromQString(now.toString(m_showSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
    // Unchanged text skips the repaint, so without seconds the control repaints only when the
    // minute changes, although it ticks every second.
    if (text == m_display) return;
    m_display = std::move(text);
    Invalidate();
}

void TJvxClock::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    painter.fillRect(r, QtColor(GetColor()));
    Frame3D(painter, r, clBtnShadow, clBtnHighlight, 1);
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(QtColor(GetFont()->GetColor()));
    painter.drawText(r, Qt::AlignCenter, ToQString(m_display));
}

} // namespace kelvory::winlib
