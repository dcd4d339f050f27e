// DsnShape.h — the rubber band: outlines that show a move, a resize or a new control before it
// is applied, and the dotted marquee.
// Each outline keeps the rectangle it last showed in screen coordinates (the model); it is shown
// through the overlay of the window that holds the drag's container, so nothing is drawn on the
// screen itself and nothing needs erasing by drawing twice.
#pragma once

#include "winlib/Colors.h"
#include "winlib/Controls.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvory::designer {

class TFundamentalShape {
public:
    enum TState : uint8_t { NotDrawn = 0, Drawn = 1, EraseOnly = 2 };

    TFundamentalShape(winlib::TWinControl* window, winlib::TColor color, int32_t penWidth, bool dotted);
    virtual ~TFundamentalShape();
    TFundamentalShape(const TFundamentalShape&) = delete;
    TFundamentalShape& operator=(const TFundamentalShape&) = delete;

    // Erases the last rectangle (state 1 or more); unless the state is 2, shows the new one at
    // [x], [y] plus the offset, of the outline's width and height.
    virtual void SetBounds(int32_t x, int32_t y);

    int32_t Width = 0, Height = 0;
    int32_t OffsetX = 0, OffsetY = 0;
    TState State = NotDrawn;
    // The last rectangle shown (screen coordinates).
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

private:
    void Show();
    void Hide();

    winlib::TWinControl* m_window;
    std::weak_ptr<const char> m_windowAlive;
    winlib::TColor m_color;
    int32_t m_penWidth;
    bool m_dotted;
    int32_t m_outline = 0;
};

class TMultiShape {
public:
    // [window]: a control of the window the outlines are shown over.
    explicit TMultiShape(winlib::TWinControl& window);
    virtual ~TMultiShape();
    TMultiShape(const TMultiShape&) = delete;
    TMultiShape& operator=(const TMultiShape&) = delete;

    void Drow(int32_t x, int32_t y);
    // Confines the mouse to [control]'s client area on the screen.
    void DrowOn(winlib::TControl& control);
    // Frees the confinement and erases every outline.
    void DrowUp();
    void Add(winlib::TControl* control);
    void AddNew();
    void SetWidth(int32_t value);
    void SetHeight(int32_t value);

    const std::vector<std::unique_ptr<TFundamentalShape>>& Shapes() const { return m_shapes; }
    int32_t OriginX = 0, OriginY = 0;
    winlib::TColor Color = winlib::clGray;
    int32_t PenWidth = 2;
    bool Dotted = false;

protected:
    virtual std::unique_ptr<TFundamentalShape> CreateAddShape();
    virtual std::unique_ptr<TFundamentalShape> CreateAddNewShape();

private:
    winlib::TWinControl* m_window;
    std::vector<std::unique_ptr<TFundamentalShape>> m_shapes;
};

} // namespace kelvory::designer
