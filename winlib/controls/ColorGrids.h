// ColorGrids.h — the colour grid: the 16 standard colours in a 4 x 4 grid of cells.
// A left click chooses the foreground colour and a right click the background colour; each
// choice is marked in its cell ("FG", "BG", or "FB" for one cell holding both) and fires OnChange.
#pragma once

#include "winlib/Controls.h"

#include <array>
#include <cstdint>

namespace kelvory::winlib {

class TColorGrid : public TCustomControl {
    WINLIB_OBJECT
public:
    static constexpr int32_t CellCount = 16;
    // The colours in cell order: left to right, then top to bottom.
    static const std::array<TColor, CellCount>& StandardColors();

    explicit TColorGrid(TComponent* owner);

    int32_t GetForegroundIndex() const { return m_foregroundIndex; }
    void SetForegroundIndex(int32_t value);
    int32_t GetBackgroundIndex() const { return m_backgroundIndex; }
    void SetBackgroundIndex(int32_t value);
    bool GetForegroundEnabled() const { return m_foregroundEnabled; }
    void SetForegroundEnabled(bool value);
    bool GetBackgroundEnabled() const { return m_backgroundEnabled; }
    void SetBackgroundEnabled(bool value);
    TColor GetForegroundColor() const { return StandardColors()[static_cast<size_t>(m_foregroundIndex)]; }
    TColor GetBackgroundColor() const { return StandardColors()[static_cast<size_t>(m_backgroundIndex)]; }
    // The cell under client point ([x], [y]); -1 outside the grid.
    int32_t CellAt(int32_t x, int32_t y) const;
    QRect CellRect(int32_t index) const;
    void PaintControl(QPainter& painter) override;

    TNotifyEvent OnChange;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    // Sets one of the two indexes; fires OnChange when it moved.
    void Choose(int32_t& index, int32_t value);

    int32_t m_foregroundIndex = 0;
    int32_t m_backgroundIndex = 15;
    bool m_foregroundEnabled = true;
    bool m_backgroundEnabled = true;
};

} // namespace kelvory::winlib
