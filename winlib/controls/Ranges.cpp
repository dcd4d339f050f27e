// Ranges.cpp — the track bar over QSlider, the progress bar over QProgressBar, and the up-down
// buttons, which draw themselves.
#include "winlib/controls/Ranges.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Keys.h"
#include "winlib/controls/ComPublish_p.h"
#include "winlib/controls/Panels.h"

#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

namespace {

// Turns a TColor into a QColor through ColorToQRgb.
QColor QtColor(TColor color) { return QColor(ColorToQRgb(color)); }

} // namespace

// ==== TRange =====================================================================================

void TRange::SetMin(int32_t value) {
    // Raising Min drags Max up to it and clamps Position into the new range. From Min 0, Max 10,
    // Position 5, SetMin(20) gives Max 20 and Position 20. SetMax below mirrors this by pulling
    // Min down.
    Min = value;
    Max = std::max(Max, Min);
    Position = std::clamp(Position, Min, Max);
}
void TRange::SetMax(int32_t value) {
    Max = value;
    Min = std::min(Min, Max);
    Position = std::clamp(Position, Min, Max);
}
void TRange::SetPosition(int32_t value) { Position = std::clamp(value, Min, Max); }

// ==== TTrackBar ==================================================================================

WINLIB_DEFINE_CLASS(TTrackBar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishCtl3D(m);
    PublishDrag(m);
    m.Add(Prop("Frequency", &TTrackBar::GetFrequency, &TTrackBar::SetFrequency).Default(1));
    m.Add(Prop("LineSize", &TTrackBar::GetLineSize, &TTrackBar::SetLineSize).Default(1));
    m.Add(Prop("Max", &TTrackBar::GetMax, &TTrackBar::SetMax).Default(10));
    m.Add(Prop("Min", &TTrackBar::GetMin, &TTrackBar::SetMin).Default(0));
    m.Add(Prop("Orientation", &TTrackBar::GetOrientation, &TTrackBar::SetOrientation).Default(0));
    m.Add(Prop("PageSize", &TTrackBar::GetPageSize, &TTrackBar::SetPageSize).Default(2));
    PublishParentCtl3D(m);
    m.Add(Prop("Position", &TTrackBar::GetPosition, &TTrackBar::SetPosition).Default(0));
    m.Add(Prop("SelEnd", &TTrackBar::GetSelEnd, &TTrackBar::SetSelEnd).Default(0));
    m.Add(Prop("SelStart", &TTrackBar::GetSelStart, &TTrackBar::SetSelStart).Default(0));
    PublishCommonTail(m);
    PublishTabs(m, true);
    m.Add(Prop("TickMarks", &TTrackBar::GetTickMarks, &TTrackBar::SetTickMarks).Default(0));
    m.Add(Prop("TickStyle", &TTrackBar::GetTickStyle, &TTrackBar::SetTickStyle).Default(1));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TTrackBar::OnChange));
    PublishMouseAndDrag(m);
})

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
}

// Null until the widget is allocated. The sync functions then do nothing, and InitializeWidget
// pushes the stored state once the widget exists.
QSlider* TTrackBar::Slider() const { return qobject_cast<QSlider*>(WidgetIfAllocated()); }

QWidget* TTrackBar::CreateWidget(QWidget* parent) { return new TWinWidget<QSlider>(this, parent); }

void TTrackBar::InitializeWidget(QWidget& widget) {
    auto& slider = static_cast<QSlider&>(widget);
    // The slider's own moves (dragging, keys) come back through SetPosition, so Min/Max clamping
    // and OnChange apply. m_syncing drops the valueChanged signals raised by SyncSlider's own
    // setRange/setValue, which would otherwise re-enter SetPosition.
    QObject::connect(&slider, &QSlider::valueChanged, &slider, [this](int value) {
        CallSafely([this, value] {
            if (m_syncing) return;
            SetPosition(value);
        });
    });
    SyncSlider();
    TWinControl::InitializeWidget(widget);
}

// Copies every stored setting onto the slider. The tick interval is raised to at least 1. Marks is
// indexed by the TickMarks ordinal, which its setter limits to 0..2, and tsNone hides ticks
// whatever TickMarks says.
void TTrackBar::SyncSlider() {
    QSlider* s = Slider();
    if (!s) return;
    m_syncing = true;
    s->setOrientation(m_orientation == TTrackBarOrientation::trHorizontal ? Qt::Horizontal : Qt::Vertical);
    s->setRange(m_range.Min, m_range.Max);
    s->setValue(m_range.Position);
    s->setSingleStep(m_lineSize);
    s->setPageStep(m_pageSize);
    s->setTickInterval(std::max(m_frequency, 1));
    static constexpr QSlider::TickPosition Marks[] = {QSlider::TicksBelow, QSlider::TicksAbove,
                                                      QSlider::TicksBothSides};
    s->setTickPosition(m_tickStyle == TTickStyle::tsNone ? QSlider::NoTicks : Marks[static_cast<size_t>(m_tickMarks)]);
    m_syncing = false;
}

// The slider is re-synced even when Position is unchanged, because SetMin or SetMax may have moved
// the range. OnChange fires only when Position moved, e.g. Position 5 followed by SetMax(3) clamps
// to 3 and fires it.
void TTrackBar::PositionChanged(int32_t old) {
    SyncSlider();
    if (old != m_range.Position) OnChange(this);
}

void TTrackBar::SetMin(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetMin(value);
    PositionChanged(old);
}
void TTrackBar::SetMax(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetMax(value);
    PositionChanged(old);
}
void TTrackBar::SetPosition(int32_t value) {
    const int32_t old = m_range.Position;
    m_range.SetPosition(value);
    PositionChanged(old);
}
// Frequency, LineSize and PageSize are stored as given; only the tick interval is raised at sync
// time.
void TTrackBar::SetFrequency(int32_t value) {
    m_frequency = value;
    SyncSlider();
}
void TTrackBar::SetLineSize(int32_t value) {
    m_lineSize = value;
    SyncSlider();
}
void TTrackBar::SetPageSize(int32_t value) {
    m_pageSize = value;
    SyncSlider();
}
void TTrackBar::SetOrientation(TTrackBarOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    SyncSlider();
}
void TTrackBar::SetTickMarks(TTickMark value) {
    CheckEnumValue("TickMarks", static_cast<size_t>(value), 3);
    m_tickMarks = value;
    SyncSlider();
}
void TTrackBar::SetTickStyle(TTickStyle value) {
    CheckEnumValue("TickStyle", static_cast<size_t>(value), 3);
    m_tickStyle = value;
    SyncSlider();
}

// ==== TProgressBar ===============================================================================

WINLIB_DEFINE_CLASS(TProgressBar, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishDrag(m);
    m.Add(Prop("Max", &TProgressBar::GetMax, &TProgressBar::SetMax).Default(100));
    m.Add(Prop("Min", &TProgressBar::GetMin, &TProgressBar::SetMin).Default(0));
    m.Add(Prop("Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation).Default(0));
    m.Add(Prop("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition).Default(0));
    m.Add(Prop("Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth).Default(0));
    m.Add(Prop("Step", &TProgressBar::GetStep, &TProgressBar::SetStep).Default(10));
    PublishCommonTail(m);
    PublishTabs(m, false);
    PublishVisible(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

QProgressBar* TProgressBar::Bar() const { return qobject_cast<QProgressBar*>(WidgetIfAllocated()); }

// The percentage text is turned off; the bar shows only its fill.
QWidget* TProgressBar::CreateWidget(QWidget* parent) {
    auto* bar = new TWinWidget<QProgressBar>(this, parent);
    bar->setTextVisible(false);
    return bar;
}

void TProgressBar::InitializeWidget(QWidget& widget) {
    SyncBar();
    TWinControl::InitializeWidget(widget);
}

void TProgressBar::SyncBar() {
    QProgressBar* b = Bar();
    if (!b) return;
    b->setOrientation(m_orientation == TProgressBarOrientation::pbHorizontal ? Qt::Horizontal : Qt::Vertical);
    b->setRange(m_range.Min, m_range.Max);
    b->setValue(m_range.Position);
}

void TProgressBar::SetMin(int32_t value) {
    m_range.SetMin(value);
    SyncBar();
}
void TProgressBar::SetMax(int32_t value) {
    m_range.SetMax(value);
    SyncBar();
}
// Unlike the track bar, the progress bar raises no event; setters only clamp and re-sync.
void TProgressBar::SetPosition(int32_t value) {
    m_range.SetPosition(value);
    SyncBar();
}
void TProgressBar::StepBy(int32_t delta) {
    // The sum is taken in 64 bits so a Position near the int32 limit plus a large delta cannot
    // overflow before clamping. For example, 2147483600 + 100 clamps to Max.
    SetPosition(static_cast<int32_t>(std::clamp<int64_t>(int64_t{m_range.Position} + delta, m_range.Min, m_range.Max)));
}
void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    SyncBar();
}

// ==== TUpDown ====================================================================================

WINLIB_DEFINE_CLASS(TUpDown, TCustomControl, [](TClassMembers& m) {
    m.Add(Prop("AlignButton", &TUpDown::GetAlignButton, &TUpDown::SetAlignButton).Default(1));
    m.Add(Prop("ArrowKeys", &TUpDown::GetArrowKeys, &TUpDown::SetArrowKeys).Default(1));
    m.Add(Prop("Associate", &TUpDown::GetAssociate, &TUpDown::SetAssociate));
    m.Add(Prop("Increment", &TUpDown::GetIncrement, &TUpDown::SetIncrement).Default(1));
    m.Add(Prop("Max", &TUpDown::GetMax, &TUpDown::SetMax).Default(100));
    m.Add(Prop("Min", &TUpDown::GetMin, &TUpDown::SetMin).Default(0));
    m.Add(Prop("Orientation", &TUpDown::GetOrientation, &TUpDown::SetOrientation).Default(1));
    m.Add(Prop("Position", &TUpDown::GetPosition, &TUpDown::SetPosition).Default(0));
    PublishCommonTail(m);
    PublishTabs(m, false);
    m.Add(Prop("Thousands", &TUpDown::GetThousands, &TUpDown::SetThousands).Default(1));
    PublishVisible(m);
    m.Add(Prop("Wrap", &TUpDown::GetWrap, &TUpDown::SetWrap).Default(0));
    PublishClick(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TUpDown::TUpDown(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 16, 24); }

// Min and Max repaint, while SetPosition below only updates the associate's text, since
// PaintControl does not depend on Position.
void TUpDown::SetMin(int16_t value) {
    m_range.SetMin(value);
    ShowInAssociate();
    Invalidate();
}
void TUpDown::SetMax(int16_t value) {
    m_range.SetMax(value);
    ShowInAssociate();
    Invalidate();
}
void TUpDown::SetPosition(int16_t value) {
    m_range.SetPosition(value);
    ShowInAssociate();
}
void TUpDown::SetThousands(bool value) {
    m_thousands = value;
    ShowInAssociate();
}
void TUpDown::SetOrientation(TUDOrientation value) {
    CheckEnumValue("Orientation", static_cast<size_t>(value), 2);
    m_orientation = value;
    Invalidate();
}
// This setter only checks and stores the value; it neither repaints nor moves the control.
void TUpDown::SetAlignButton(TUDAlignButton value) {
    CheckEnumValue("AlignButton", static_cast<size_t>(value), 2);
    m_alignButton = value;
}

// Associating the control with itself is turned into no associate. The free notification on the
// old associate is dropped, and the new one is registered so Notification clears the pointer when
// it is freed. The new associate shows the current position at once.
void TUpDown::SetAssociate(TWinControl* value) {
    if (value == this) value = nullptr;
    if (m_associate) m_associate->RemoveFreeNotification(this);
    m_associate = value;
    if (value) {
        value->FreeNotification(this);
        ShowInAssociate();
    }
}

void TUpDown::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_associate) m_associate = nullptr;
}

// The magnitude is taken in 64 bits so the lowest int32 value negates without overflow. With
// Thousands on, 1234567 has 7 digits and gets commas before index 1 and index 4, giving
// "1,234,567"; -1234 gives "-1,234".
std::string TUpDown::PositionText() const {
    const int32_t position = m_range.Position;
    const std::string digits = std::to_string(position < 0 ? -int64_t{position} : int64_t{position});
    std::string text = position < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator before each group of three digits counted from the right.
        if (m_thousands && i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

void TUpDown::ShowInAssociate() {
    // Skipped while csLoading is set, so streaming in properties writes no text into the
    // associate.
    if (m_associate && !HasState(csLoading)) m_associate->SetText(PositionText());
}

// Moving past Max lands on Min when Wrap is set, else stays at Max, and likewise below Min. With
// Min 0, Max 100, Increment 10 and Position 95, Next gives 100, or 0 with Wrap. Position is
// written directly because next is already in range.
void TUpDown::Step(TUDBtnType button) {
    const int64_t delta = button == TUDBtnType::btNext ? m_increment : -int64_t{m_increment};
    int64_t next = int64_t{m_range.Position} + delta;
    if (next > m_range.Max)
        next = m_wrap ? m_range.Min : m_range.Max;
    else if (next < m_range.Min)
        next = m_wrap ? m_range.Max : m_range.Min;
    m_range.Position = static_cast<int32_t>(next);
    // SetText on the associate can run code that frees this control. The token, checked
    // afterwards, keeps OnClick from running on a destroyed object.
    const auto alive = LifeToken();
    ShowInAssociate();
    if (alive.expired()) return;
    OnClick(this);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    const auto alive = LifeToken();
    TCustomControl::MouseDown(button, shift, x, y);
    // The base handler may free the control, so the token is checked first. Only an enabled
    // control's left button steps.
    if (alive.expired() || button != TMouseButton::mbLeft || !GetEnabled()) return;
    // Up (or right) is the next value: the top half of a vertical pair, the right half of a
    // horizontal one.
    const bool next = m_orientation == TUDOrientation::udVertical ? y < GetHeight() / 2 : x >= GetWidth() / 2;
    Step(next ? TUDBtnType::btNext : TUDBtnType::btPrev);
}

bool TUpDown::KeyDown(uint16_t& key, TShiftState shift) {
    // Up/Right step on and Down/Left step back, each consumed by returning true. Other keys, or
    // all keys with ArrowKeys off, go to the base handler.
    if (m_arrowKeys && (key == VK_UP || key == VK_RIGHT)) {
        Step(TUDBtnType::btNext);
        return true;
    }
    if (m_arrowKeys && (key == VK_DOWN || key == VK_LEFT)) {
        Step(TUDBtnType::btPrev);
        return true;
    }
    return TCustomControl::KeyDown(key, shift);
}

void TUpDown::PaintControl(QPainter& painter) {
    const bool vertical = m_orientation == TUDOrientation::udVertical;
    const int w = GetWidth(), h = GetHeight();
    // halves[0] is the next button (top or right) and halves[1] the previous one. An odd size
    // gives the extra pixel to the bottom or right half: h 25 splits into 12 and 13, and w 15
    // gives a right half of 8 at x 7.
    const QRect halves[2] = {vertical ? QRect(0, 0, w, h / 2) : QRect(w / 2, 0, w - w / 2, h),
                             vertical ? QRect(0, h / 2, w, h - h / 2) : QRect(0, 0, w / 2, h)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 2; ++i) {
        QRect r = halves[i];
        painter.fillRect(r, QtColor(clBtnFace));
        DrawLookBevel(painter, r, Look(), true, 1);
        // The arrow: a triangle pointing away from the other half.
        const QPointF c = QRectF(r).center();
        // Arrow size is a quarter of the smaller side of the half after its bevel, with a floor of
        // 1.5. A 16x12 half shrinks to 14x10, giving 2.5. The triangle is 2s across and s deep.
        const qreal s = std::max<qreal>(std::min(r.width(), r.height()) / 4.0, 1.5);
        QPainterPath arrow;
        if (vertical) {
            // dir -1 puts the base below the centre and the apex s/2 above it, so the top arrow
            // points up and the bottom one down. In the horizontal case dir 1 makes the right
            // arrow point right.
            const qreal dir = i == 0 ? -1 : 1;
            arrow.moveTo(c.x() - s, c.y() - dir * s / 2);
            arrow.lineTo(c.x() + s, c.y() - dir * s / 2);
            arrow.lineTo(c.x(), c.y() + dir * s / 2);
        } else {
            const qreal dir = i == 0 ? 1 : -1;
            arrow.moveTo(c.x() - dir * s / 2, c.y() - s);
            arrow.lineTo(c.x() - dir * s / 2, c.y() + s);
            arrow.lineTo(c.x() + dir * s / 2, c.y());
        }
        arrow.closeSubpath();
        painter.fillPath(arrow, QtColor(GetEnabled() ? clBtnText : clGrayText));
    }
    // The base class paints last, over the arrows.
    TCustomControl::PaintControl(painter);
}

} // namespace kelvory::winlib
