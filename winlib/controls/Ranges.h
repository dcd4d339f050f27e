// Ranges.h — the ranged controls: track bar, progress bar and up-down buttons.
// Position always stays inside Min..Max, whatever order a form file or a script sets the three in.
#pragma once

#include "winlib/Controls.h"

class QSlider;
class QProgressBar;

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TTrackBarOrientation, trHorizontal, trVertical)
WINLIB_ENUM_CLASS(TTickMark, tmBottomRight, tmTopLeft, tmBoth)
WINLIB_ENUM_CLASS(TTickStyle, tsNone, tsAuto, tsManual)
WINLIB_ENUM_CLASS(TProgressBarOrientation, pbHorizontal, pbVertical)
WINLIB_ENUM_CLASS(TUDOrientation, udHorizontal, udVertical)
WINLIB_ENUM_CLASS(TUDAlignButton, udLeft, udRight)
WINLIB_ENUM_CLASS(TUDBtnType, btNext, btPrev)

// Min, Max and Position kept so that Min <= Position <= Max: a Min above Max moves Max up, a
// Max below Min moves Min down, and Position is clamped into the range.
struct TRange {
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position = 0;
    void SetMin(int32_t value);
    void SetMax(int32_t value);
    void SetPosition(int32_t value);
};

class TTrackBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TTrackBar(TComponent* owner);

    int32_t GetMin() const { return m_range.Min; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return m_range.Max; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return m_range.Position; }
    void SetPosition(int32_t value);
    int32_t GetFrequency() const { return m_frequency; }
    void SetFrequency(int32_t value);
    int32_t GetLineSize() const { return m_lineSize; }
    void SetLineSize(int32_t value);
    int32_t GetPageSize() const { return m_pageSize; }
    void SetPageSize(int32_t value);
    int32_t GetSelStart() const { return m_selStart; }
    void SetSelStart(int32_t value) { m_selStart = value; }
    int32_t GetSelEnd() const { return m_selEnd; }
    void SetSelEnd(int32_t value) { m_selEnd = value; }
    TTrackBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TTrackBarOrientation value);
    TTickMark GetTickMarks() const { return m_tickMarks; }
    void SetTickMarks(TTickMark value);
    TTickStyle GetTickStyle() const { return m_tickStyle; }
    void SetTickStyle(TTickStyle value);
    QSlider* Slider() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    void SyncSlider();
    void PositionChanged(int32_t old);

    TRange m_range{0, 10, 0};
    int32_t m_frequency = 1;
    int32_t m_lineSize = 1;
    int32_t m_pageSize = 2;
    int32_t m_selStart = 0;
    int32_t m_selEnd = 0;
    TTrackBarOrientation m_orientation = TTrackBarOrientation::trHorizontal;
    TTickMark m_tickMarks = TTickMark::tmBottomRight;
    TTickStyle m_tickStyle = TTickStyle::tsAuto;
    bool m_syncing = false;
};

class TProgressBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TProgressBar(TComponent* owner);

    int32_t GetMin() const { return m_range.Min; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return m_range.Max; }
    void SetMax(int32_t value);
    int32_t GetPosition() const { return m_range.Position; }
    void SetPosition(int32_t value);
    int32_t GetStep() const { return m_step; }
    void SetStep(int32_t value) { m_step = value; }
    bool GetSmooth() const { return m_smooth; }
    void SetSmooth(bool value) { m_smooth = value; }
    TProgressBarOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TProgressBarOrientation value);
    // Advances Position by Step (or [delta]), staying inside the range.
    void StepIt() { StepBy(m_step); }
    void StepBy(int32_t delta);
    QProgressBar* Bar() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;

private:
    void SyncBar();

    TRange m_range{0, 100, 0};
    int32_t m_step = 10;
    bool m_smooth = false;
    TProgressBarOrientation m_orientation = TProgressBarOrientation::pbHorizontal;
};

// A pair of arrow buttons that step Position by Increment; with Wrap a step past one end goes
// to the other. The Associate control's text shows the position.
class TUpDown : public TCustomControl {
    WINLIB_OBJECT
public:
    explicit TUpDown(TComponent* owner);

    int16_t GetMin() const { return static_cast<int16_t>(m_range.Min); }
    void SetMin(int16_t value);
    int16_t GetMax() const { return static_cast<int16_t>(m_range.Max); }
    void SetMax(int16_t value);
    int16_t GetPosition() const { return static_cast<int16_t>(m_range.Position); }
    void SetPosition(int16_t value);
    int32_t GetIncrement() const { return m_increment; }
    void SetIncrement(int32_t value) { m_increment = value; }
    bool GetWrap() const { return m_wrap; }
    void SetWrap(bool value) { m_wrap = value; }
    bool GetArrowKeys() const { return m_arrowKeys; }
    void SetArrowKeys(bool value) { m_arrowKeys = value; }
    bool GetThousands() const { return m_thousands; }
    void SetThousands(bool value);
    TUDOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(TUDOrientation value);
    TUDAlignButton GetAlignButton() const { return m_alignButton; }
    void SetAlignButton(TUDAlignButton value);
    TWinControl* GetAssociate() const { return m_associate; }
    void SetAssociate(TWinControl* value);
    // One step as a click on the button [button] does; OnClick follows.
    void Step(TUDBtnType button);
    // The text the associate shows for the position.
    std::string PositionText() const;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool KeyDown(uint16_t& key, TShiftState shift) override;
    bool ClicksOnMouseUp() const override { return false; }
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowInAssociate();

    TRange m_range{0, 100, 0};
    int32_t m_increment = 1;
    bool m_wrap = false;
    bool m_arrowKeys = true;
    bool m_thousands = true;
    TUDOrientation m_orientation = TUDOrientation::udVertical;
    TUDAlignButton m_alignButton = TUDAlignButton::udRight;
    TWinControl* m_associate = nullptr; // observes; cleared by Notification
};

} // namespace kelvory::winlib
