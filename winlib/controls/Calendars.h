// Calendars.h — the month calendar.
#pragma once

#include "winlib/Controls.h"

class QCalendarWidget;

namespace kelvory::winlib {

class TMonthCalendar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TMonthCalendar(TComponent* owner);

    // Days since 30 December 1899; the fraction is the time of day, kept but not shown.
    double GetDate() const { return m_date; }
    void SetDate(double value);
    bool GetShowToday() const { return m_showToday; }
    void SetShowToday(bool value) { m_showToday = value; }
    bool GetWeekNumbers() const { return m_weekNumbers; }
    void SetWeekNumbers(bool value);
    QCalendarWidget* Calendar() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    double m_date = 0;
    bool m_showToday = true;
    bool m_weekNumbers = false;
    bool m_syncing = false;
};

} // namespace kelvory::winlib
