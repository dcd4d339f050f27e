// ScrollBars.cpp — TScrollBar over QScrollBar.
#include "winlib/controls/ScrollBars.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

// ==== TScrollBar =================================================================================

WINLIB_DEFINE_CLASS(TScrollBar, TWinControl, [](TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    // Kind is 0 for a horizontal bar and 1 for a vertical one; SetKind ignores any other value.
    m.Add(Prop("Kind", &TScrollBar::GetKind, &TScrollBar::SetKind).Default(0));
    m.Add(Prop("LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange).Default(1));
    m.Add(Prop("Max", &TScrollBar::GetMax, &TScrollBar::SetMax).Default(100));
    m.Add(Prop("Min", &TScrollBar::GetMin, &TScrollBar::SetMin).Default(0));
    m.Add(Prop("PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize).Default(0));
    PublishParentCtl3D(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0));
    PublishShowHint(m);
    m.Add(Prop("SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange).Default(1));
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("OnChange", &TScrollBar::OnChange));
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnScroll", &TScrollBar::OnScroll));
})

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 17);
    SetTabStop(true);
}

QWidget* TScrollBar::CreateWidget(QWidget* parent) {
    // The orientation is read from Kind when the widget is made; SetKind turns a widget that
    // already exists.
    return new TWinWidget<QScrollBar>(this, m_kind == 0 ? Qt::Horizontal : Qt::Vertical, parent);
}

void TScrollBar::InitializeWidget(QWidget& widget) {
    auto& bar = static_cast<QScrollBar&>(widget);
    // Pushes the stored properties into the new widget, so values set before it existed take
    // effect; the range goes in first because Qt clamps setValue to the range the widget has at
    // that moment.
    bar.setRange(m_min, m_max);
    bar.setValue(m_position);
    bar.setPageStep(PageStep());
    bar.setSingleStep(m_smallChange);
    QObject::connect(&bar, &QScrollBar::actionTriggered, &bar, [this](int action) {
        CallSafely([this, action] {
            // Looked up again inside the guarded call; if the widget is gone, nothing is reported.
            auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated());
            if (!b) return;
            // Indexed by the slider's action: none, single step add and sub, page step add and sub,
            // to minimum, to maximum, move.
            static constexpr TScrollCode Codes[] = {
                TScrollCode::scEndScroll, TScrollCode::scLineDown, TScrollCode::scLineUp, TScrollCode::scPageDown,
                TScrollCode::scPageUp,    TScrollCode::scTop,      TScrollCode::scBottom, TScrollCode::scTrack};
            // For example action 3, a page step add, gives scPageDown; any action outside 0..7 is
            // reported as scEndScroll.
            const auto code = action >= 0 && action < 8 ? Codes[action] : TScrollCode::scEndScroll;
            // When actionTriggered fires, Qt has already moved the slider position to the action's
            // target but not the value, so OnScroll sees where the bar is going and may change pos
            // through its reference.
            int32_t pos = b->sliderPosition();
            // Taken before the handler runs, so a handler that frees this scroll bar can be
            // detected afterwards.
            const auto alive = LifeToken();
            OnScroll(this, static_cast<uint8_t>(code), pos);
            // A freed scroll bar's widget must not move: its change would reach the freed control.
            if (alive.expired()) return;
            // Only a position the handler changed is written back, so Qt commits that instead of
            // the action's target.
            if (pos != b->sliderPosition()) b->setSliderPosition(pos);
        });
    });
    // The slider goes on moving after OnScroll, which may have freed this scroll bar.
    QObject::connect(&bar, &QScrollBar::valueChanged, &bar, [this, alive = LifeToken()](int value) {
        // m_syncing is set while SetParams writes to the widget, so the widget echoing that write
        // does not re-enter SetPosition.
        if (alive.expired() || m_syncing) return;
        // SetPosition clamps through SetParams and raises OnChange only when the position really
        // moves.
        CallSafely([this, value] { SetPosition(value); });
    });
    TWinControl::InitializeWidget(widget);
}

bool TScrollBar::KeyDown(uint16_t& key, TShiftState shift) {
    if (TWinControl::KeyDown(key, shift)) return true; // taken by a handler, a shortcut or the form
    // Only a horizontal bar (Kind 0) maps keys itself; a vertical one returns false and leaves its
    // keys to Qt.
    auto* bar = m_kind == 0 ? qobject_cast<QScrollBar*>(WidgetIfAllocated()) : nullptr;
    if (!bar) return false;
    struct TKeyAction {
        uint16_t key;
        QAbstractSlider::SliderAction action;
    };
    static constexpr TKeyAction Actions[] = {
        {VK_LEFT, QAbstractSlider::SliderSingleStepSub},  {VK_UP, QAbstractSlider::SliderSingleStepSub},
        {VK_RIGHT, QAbstractSlider::SliderSingleStepAdd}, {VK_DOWN, QAbstractSlider::SliderSingleStepAdd},
        {VK_PRIOR, QAbstractSlider::SliderPageStepSub},   {VK_NEXT, QAbstractSlider::SliderPageStepAdd},
        {VK_HOME, QAbstractSlider::SliderToMinimum},      {VK_END, QAbstractSlider::SliderToMaximum}};
    const auto* found =
        std::find_if(std::begin(Actions), std::end(Actions), [&](const TKeyAction& a) { return a.key == key; });
    if (found == std::end(Actions)) return false;
    // The action reaches OnScroll with its code, as a click on the bar's arrows or track does.
    bar->triggerAction(found->action);
    return true;
}

void TScrollBar::SetKind(uint8_t value) {
    if (value > 1 || value == m_kind) return;
    m_kind = value;
    // Width and height swap, so a 121 by 17 bar becomes 17 by 121 and keeps its place.
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated()))
        b->setOrientation(value == 0 ? Qt::Horizontal : Qt::Vertical);
}

void TScrollBar::SetLargeChange(int16_t value) {
    // Held at 1 or more, so 0 becomes 1; the page step is refreshed because with PageSize 0,
    // PageStep falls back to LargeChange.
    m_largeChange = std::max<int16_t>(value, 1);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setPageStep(PageStep());
}

void TScrollBar::SetPageSize(int32_t value) {
    // Negative sizes become 0, which hands the page step back to LargeChange.
    m_pageSize = std::max(value, 0);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setPageStep(PageStep());
}

void TScrollBar::SetSmallChange(int16_t value) {
    // Held at 1 or more; a zero or negative step becomes 1.
    m_smallChange = std::max<int16_t>(value, 1);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setSingleStep(m_smallChange);
}

void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
    // The check comes before any field changes, so a throw leaves the bar as it was; SetMin(150)
    // with Max 100 raises rather than moving Max.
    if (max < min) throw EInvalidOperation("Scroll bar property out of range");
    // For example position 120 in 0..100 becomes 100; changed compares the clamped value with the
    // old one.
    position = std::clamp(position, min, max);
    const bool changed = position != m_position;
    m_min = min;
    m_max = max;
    m_position = position;
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) {
        // While this is set, the valueChanged handler ignores the widget's echo of these writes.
        m_syncing = true;
        b->setRange(min, max);
        b->setValue(position);
        m_syncing = false;
    }
    // Raised once, after the fields and the widget agree, and only when the position moved; a
    // range change that leaves the position in place stays silent.
    if (changed) OnChange(this);
}

} // namespace kelvory::winlib
