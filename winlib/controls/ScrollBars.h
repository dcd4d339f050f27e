// ScrollBars.h — the scroll bar control over QScrollBar.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QScrollBar;

namespace kelvory::winlib {

enum class TScrollCode : uint8_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};

using TScrollEvent = TEvent<void(TObject* sender, uint8_t scrollCode, int32_t& scrollPos)>;

class TScrollBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TScrollBar(TComponent* owner);

    uint8_t GetKind() const { return m_kind; }
    void SetKind(uint8_t value);
    int32_t GetMin() const { return m_min; }
    void SetMin(int32_t value) { SetParams(m_position, value, m_max); }
    int32_t GetMax() const { return m_max; }
    void SetMax(int32_t value) { SetParams(m_position, m_min, value); }
    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t value) { SetParams(value, m_min, m_max); }
    int16_t GetLargeChange() const { return m_largeChange; }
    void SetLargeChange(int16_t value);
    int16_t GetSmallChange() const { return m_smallChange; }
    void SetSmallChange(int16_t value);
    // The size of the visible part the bar stands for: Qt's page step (and so the thumb's
    // size); 0 leaves the page step at LargeChange.
    int32_t GetPageSize() const { return m_pageSize; }
    void SetPageSize(int32_t value);
    int32_t PageStep() const { return m_pageSize > 0 ? m_pageSize : m_largeChange; }
    // Raises EInvalidOperation "Scroll bar property out of range" when [max] < [min]; the
    // position is kept inside the range.
    void SetParams(int32_t position, int32_t min, int32_t max);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }
    // A horizontal bar steps by its own keys: Right and PageDown towards Max, Left and PageUp
    // towards Min. Qt's keys suit only an upright bar (its one flag turns both pairs at once).
    bool KeyDown(uint16_t& key, TShiftState shift) override;

private:
    uint8_t m_kind = 0; // TScrollBarKind: sbHorizontal, sbVertical
    int32_t m_min = 0;
    int32_t m_max = 100;
    int32_t m_position = 0;
    int16_t m_largeChange = 1;
    int16_t m_smallChange = 1;
    int32_t m_pageSize = 0;
    bool m_syncing = false;
};

} // namespace kelvory::winlib
