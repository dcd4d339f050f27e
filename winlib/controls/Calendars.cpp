// Calendars.cpp — the month calendar over QCalendarWidget.
#include "winlib/controls/Calendars.h"

#include "winlib/ClassDefinition.h"
#include "winlib/controls/ComPublish_p.h"

#include <QCalendarWidget>
#include <QDate>

#include <cmath>

namespace kelvory::winlib {

using namespace detail;

namespace {

// Day 0 is 30 December 1899.
const QDate DateBase(1899, 12, 30);

// Maps a day count to a calendar date by dropping the fraction, so 2.75 floors to 2 and gives 1
// January 1900, while -0.5 floors to -1 and gives 29 December 1899.
QDate DateOf(double value) {
    // NaN, infinity and counts more than 3e6 days from day 0 all fall back to day 0, which keeps
    // the cast to qint64 and addDays within range.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return DateBase;
    return DateBase.addDays(static_cast<qint64>(std::floor(value)));
}

} // namespace

WINLIB_DEFINE_CLASS(TMonthCalendar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishColor(m);
    m.Add(Prop("Date", &TMonthCalendar::GetDate, &TMonthCalendar::SetDate, DateTimeType()));
    PublishDrag(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishCommonTail(m);
    m.Add(Prop("ShowToday", &TMonthCalendar::GetShowToday, &TMonthCalendar::SetShowToday).Default(1));
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("WeekNumbers", &TMonthCalendar::GetWeekNumbers, &TMonthCalendar::SetWeekNumbers).Default(0));
    m.Add(Prop("OnChange", &TMonthCalendar::OnChange));
    PublishClick(m);
    PublishMouseAndDrag(m);
})

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 191, 154);
    SetTabStop(true);
    SetColor(clWindow);
}

// Null until the widget is allocated, and null if the widget is not a QCalendarWidget.
QCalendarWidget* TMonthCalendar::Calendar() const { return qobject_cast<QCalendarWidget*>(WidgetIfAllocated()); }

QWidget* TMonthCalendar::CreateWidget(QWidget* parent) { return new TWinWidget<QCalendarWidget>(this, parent); }

void TMonthCalendar::InitializeWidget(QWidget& widget) {
    auto& calendar = static_cast<QCalendarWidget&>(widget);
    // The widget shows only the whole day of m_date; the time-of-day fraction stays in m_date
    // alone.
    calendar.setSelectedDate(DateOf(m_date));
    calendar.setVerticalHeaderFormat(m_weekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                   : QCalendarWidget::NoVerticalHeader);
    // The connection's context is the calendar itself, so it goes away with the widget and never
    // fires on a widget that was destroyed.
    QObject::connect(&calendar, &QCalendarWidget::selectionChanged, &calendar, [this] {
        CallSafely([this] {
            // Set while SetDate pushes a date into the widget, so a change made in code fires no
            // OnChange here.
            if (m_syncing) return;
            QCalendarWidget* c = Calendar();
            if (!c) return;
            // The time of day stays; only the day changes.
            const double time = m_date - std::floor(m_date);
            // With m_date 45000.25 and a pick of day 45001, the result is 45001.25; a non-finite
            // m_date gives a NaN fraction, which becomes 0.
            m_date = static_cast<double>(DateBase.daysTo(c->selectedDate())) + (std::isfinite(time) ? time : 0);
            OnChange(this);
        });
    });
    TWinControl::InitializeWidget(widget);
}

void TMonthCalendar::SetDate(double value) {
    m_date = value;
    if (QCalendarWidget* c = Calendar()) {
        // The guard is on only around setSelectedDate, so selectionChanged raised by it is
        // ignored.
        m_syncing = true;
        c->setSelectedDate(DateOf(value));
        m_syncing = false;
    }
}

void TMonthCalendar::SetWeekNumbers(bool value) {
    m_weekNumbers = value;
    if (QCalendarWidget* c = Calendar())
        c->setVerticalHeaderFormat(value ? QCalendarWidget::ISOWeekNumbers : QCalendarWidget::NoVerticalHeader);
}

} // namespace kelvory::winlib
