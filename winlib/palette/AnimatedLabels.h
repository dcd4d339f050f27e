// AnimatedLabels.h — labels that move: the scrolling, the bouncing and the appearing label.
// Each moves one step per tick of its own timer (see Animation.h). The bouncing and the
// appearing label draw with HotTrackFont while the mouse is over them.
#pragma once

#include "winlib/palette/Animation.h"

#include "winlib/Graphics.h"

#include <QPoint>

#include <memory>
#include <string>

namespace kelvory::winlib {

// Follows the mouse over a graphic control: it becomes hot on a mouse move over the control and
// cool again on the first move of its parent outside it (seen through a hook on the parent).
class THotTracker {
public:
    explicit THotTracker(TControl& control) : m_control(control) {}
    ~THotTracker();
    THotTracker(const THotTracker&) = delete;
    THotTracker& operator=(const THotTracker&) = delete;

    bool IsHot() const { return m_hot; }
    // The mouse moved over the control.
    void MouseOver();
    // The mouse is elsewhere (or the control leaves its parent).
    void Cool();

private:
    TControl& m_control;
    std::unique_ptr<TWindowHook> m_hook;
    TWinControl* m_hookedParent = nullptr;
    bool m_hot = false;
};

// What the bouncing and the appearing label share: HotTrackFont, used while the mouse is over.
class THotTrackLabel : public TAnimatedGraphicControl {
    WINLIB_OBJECT
public:
    THotTrackLabel(TComponent* owner, uint32_t interval);
    ~THotTrackLabel() override;

    TFont* GetHotTrackFont() const { return m_hotTrackFont.get(); }
    void SetHotTrackFont(TFont* value);
    bool IsHot() const { return m_hot.IsHot(); }
    // The hook that follows the mouse stays with the parent it was put on, so it goes first.
    void SetParent(TWinControl* parent) override;

protected:
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    // The font the caption is drawn with now.
    const TFont& CaptionFont() const { return IsHot() ? *m_hotTrackFont : *GetFont(); }

private:
    std::unique_ptr<TFont> m_hotTrackFont;
    THotTracker m_hot{*this};
};

// Text that moves sideways one character per tick and comes round again.
class TJvScrollingLabel : public TAnimatedGraphicControl {
    WINLIB_OBJECT
public:
    explicit TJvScrollingLabel(TComponent* owner);

    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    // The number of characters that have gone round from the front to the back.
    int32_t GetScrollOffset() const { return m_offset; }
    // The text as it shows now.
    std::string ShownText() const;
    void Step() override;
    void PaintControl(QPainter& painter) override;

protected:
    void TextChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();

    bool m_autoSize = true;
    int32_t m_offset = 0;
};

// A caption that moves diagonally inside the control's bounds and turns at the edges.
class TJvBouncingLabel : public THotTrackLabel {
    WINLIB_OBJECT
public:
    explicit TJvBouncingLabel(TComponent* owner);

    // Where the caption's top-left corner is now.
    QPoint CaptionPos() const { return m_pos; }
    // The size the caption takes in the font it is drawn with now.
    QSize CaptionSize() const;
    void Step() override;
    void PaintControl(QPainter& painter) override;

private:
    QPoint m_pos;
    QPoint m_delta{1, 1};
};

WINLIB_ENUM_CLASS(TAppearDirection, drFromLeft, drFromRight, drFromTop, drFromBottom)

// A caption that slides in from one side to its place (the top-left corner) and then stays.
// It slides again whenever it is shown or Appear is called.
class TJvAppearingLabel : public THotTrackLabel {
    WINLIB_OBJECT
public:
    // Pixels the caption moves per tick.
    static constexpr int32_t StepSize = 2;

    explicit TJvAppearingLabel(TComponent* owner);

    TAppearDirection GetAppearFrom() const { return m_from; }
    void SetAppearFrom(TAppearDirection value);
    // Starts the slide from outside the control.
    void Appear();
    bool HasAppeared() const { return m_appeared; }
    QPoint CaptionPos() const { return m_pos; }
    void Step() override;
    void PaintControl(QPainter& painter) override;

protected:
    void VisibleChanged() override;
    bool WantsMoreTicks() const override { return !m_appeared; }

private:
    TAppearDirection m_from = TAppearDirection::drFromRight;
    QPoint m_pos;
    bool m_appeared = false;
};

} // namespace kelvory::winlib
