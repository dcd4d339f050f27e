// Splitters.h — the splitter, which resizes the control it is aligned against.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

class TSplitter : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TSplitter(TComponent* owner);
    int32_t GetMinSize() const { return m_minSize; }
    void SetMinSize(int32_t value) { m_minSize = std::max(value, 1); }
    TNotifyEvent OnMoved;
    void PaintControl(QPainter& painter) override;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    bool ClicksOnMouseUp() const override { return false; }
    // A splitter's split cursor points the way it moves: across for left and right, up and down
    // for top and bottom. Any other cursor it was given stays.
    void AlignChanged() override;

private:
    // The control the splitter resizes: the aligned neighbour on its aligned side.
    TControl* FindControl() const;

    int32_t m_minSize = 30;
    bool m_dragging = false;
    QPoint m_downPoint;
    TControl* m_target = nullptr;
    std::weak_ptr<const char> m_targetAlive; // a handler may free the target during the drag
    int32_t m_startSize = 0;
};

} // namespace kelvory::winlib
