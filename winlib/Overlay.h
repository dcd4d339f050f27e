// Overlay.h — outlines and marks drawn over a whole top-level window.
// The form designer shows rubber bands and selection marks over the controls of a window. Qt
// draws only inside paint events, so those drawings live in one transparent widget per window,
// kept above every control and never a control itself (it is not a child control, it is not
// streamed, and mouse input passes through it). Positions are in screen coordinates, so a
// drawing keeps its place whichever control it belongs to.
#pragma once

#include "winlib/Colors.h"

#include <QRect>

#include <cstdint>
#include <vector>

class QWidget;

namespace kelvory::winlib {

class TWinControl;

struct TOverlayOutline {
    QRect ScreenRect; // the outline's rectangle; its four edges are drawn
    TColor Color = 0x808080; // clGray
    int32_t PenWidth = 2;
    bool Dotted = false;
};

class TWindowOverlay {
public:
    virtual ~TWindowOverlay() = default;

    // The overlay of the top-level window that holds [control] (made on first use; it goes with
    // the window).
    static TWindowOverlay& Of(TWinControl& control);
    // Whether [widget] is an overlay (code that walks child widgets skips it).
    static bool IsOverlay(const QWidget* widget);

    // Returns the outline's id (never 0).
    virtual int32_t AddOutline(const TOverlayOutline& outline) = 0;
    virtual void UpdateOutline(int32_t id, const QRect& screenRect) = 0;
    virtual void RemoveOutline(int32_t id) = 0;
    virtual std::vector<TOverlayOutline> Outlines() const = 0;
    // Filled squares (selection marks) in screen coordinates, replacing the earlier ones.
    virtual void SetMarks(const std::vector<QRect>& screenRects, TColor color) = 0;
    virtual std::vector<QRect> Marks() const = 0;
    // Puts the overlay above every widget of the window again (after controls were added).
    virtual void Raise() = 0;
};

} // namespace kelvory::winlib
