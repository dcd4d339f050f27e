// Gauge.h — TGauge, the setup wizard's progress gauge: a sunken bar filled from the left in
// proportion to Progress between MinValue and MaxValue, the percentage drawn in bold in its middle.
#pragma once

#include "winlib/Controls.h"

#include <cstdint>

namespace kelvory::distribution {

class TGauge : public winlib::TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TGauge(winlib::TComponent* owner);

    int32_t GetMinValue() const { return m_minValue; }
    void SetMinValue(int32_t value);
    int32_t GetMaxValue() const { return m_maxValue; }
    void SetMaxValue(int32_t value);
    int32_t GetProgress() const { return m_progress; }
    // Clamped to MinValue..MaxValue.
    void SetProgress(int32_t value);
    // The share of the range done, 0..100, rounded down.
    int32_t GetPercentDone() const;

    void PaintControl(QPainter& painter) override;

private:
    int32_t m_minValue = 0;
    int32_t m_maxValue = 100;
    int32_t m_progress = 0;
};

} // namespace kelvory::distribution
