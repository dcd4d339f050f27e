// Gauge.cpp — the wizard's progress gauge.
#include "distribution/Gauge.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Graphics.h"

#include <QPainter>

#include <algorithm>

namespace kelvory::distribution {

// The registered defaults match the fields' starting values: 0, 100 and 0.
WINLIB_DEFINE_CLASS(TGauge, winlib::TGraphicControl, [](winlib::TClassMembers& m) {
    m.Add(winlib::Prop("MinValue", &TGauge::GetMinValue, &TGauge::SetMinValue).Default(0));
    m.Add(winlib::Prop("MaxValue", &TGauge::GetMaxValue, &TGauge::SetMaxValue).Default(100));
    m.Add(winlib::Prop("Progress", &TGauge::GetProgress, &TGauge::SetProgress).Default(0));
})

TGauge::TGauge(winlib::TComponent* owner) : winlib::TGraphicControl(owner) { SetBounds(0, 0, 100, 100); }

// A minimum above the maximum drags the maximum up with it, and Progress is clamped again. For
// example, with 0..100 and Progress 50, SetMinValue(120) gives 120..120 with Progress 120.
void TGauge::SetMinValue(int32_t value) {
    m_minValue = value;
    if (m_maxValue < value) m_maxValue = value;
    m_progress = std::clamp(m_progress, m_minValue, m_maxValue);
    Invalidate();
}

// This mirrors SetMinValue. A maximum below the minimum pulls the minimum down with it, and
// Progress is clamped into the new range.
void TGauge::SetMaxValue(int32_t value) {
    m_maxValue = value;
    if (m_minValue > value) m_minValue = value;
    m_progress = std::clamp(m_progress, m_minValue, m_maxValue);
    Invalidate();
}

void TGauge::SetProgress(int32_t value) {
    value = std::clamp(value, m_minValue, m_maxValue);
    // Compared after clamping, so a value beyond either end that leaves Progress where it was
    // causes no repaint.
    if (value == m_progress) return;
    m_progress = value;
    Invalidate();
}

int32_t TGauge::GetPercentDone() const {
    // Computed in 64 bits, so a range as wide as the whole int32 span cannot overflow. For
    // example, 10..50 with Progress 30 gives 20*100/40 = 50. An empty range gives 0.
    const int64_t range = int64_t{m_maxValue} - m_minValue;
    if (range <= 0) return 0;
    return static_cast<int32_t>((int64_t{m_progress} - m_minValue) * 100 / range);
}

void TGauge::PaintControl(QPainter& painter) {
    const int w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    // A sunken frame around a white field.
    painter.fillRect(0, 0, w, h, QColor(255, 255, 255));
    // Gray on the top and left edges and white on the bottom and right make the frame look sunken.
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, 0, 0, h - 1);
    painter.setPen(QColor(255, 255, 255));
    painter.drawLine(0, h - 1, w - 1, h - 1);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    const QRect field(1, 1, std::max(0, w - 2), std::max(0, h - 2));
    // For example, a 100-pixel control has a 98-pixel field, so 50% fills 49 pixels.
    const int filled = static_cast<int>(int64_t{field.width()} * GetPercentDone() / 100);
    const QRect bar(field.left(), field.top(), filled, field.height());
    painter.fillRect(bar, QColor(0, 0, 128));

    // The figure reads black on the white part and white on the filled part.
    QFont font = GetFont()->ToQFont();
    font.setBold(true);
    painter.setFont(font);
    const QString text = QString::number(GetPercentDone()) + QLatin1Char('%');
    // The text is drawn twice, clipped first to the whole field in black and then to the bar in
    // white. A digit that straddles the bar's edge therefore changes color at that edge. restore()
    // drops the clip afterwards.
    painter.save();
    painter.setClipRect(field);
    painter.setPen(QColor(0, 0, 0));
    painter.drawText(field, Qt::AlignCenter, text);
    painter.setClipRect(bar);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(field, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace kelvory::distribution
