// Looks.h — the three control looks and the per-process choice among them.
// Plain is Qt's "Windows" style, Themed is "Fusion", Old is our own flat style (one-pixel dark
// frames, single-line button borders, no bevels). All three paint with the one colour scheme of
// the system colours, and mark the default button. A control takes the look that is current when it
// is constructed and keeps it, so switching the look changes only the controls made afterwards
// (the runtime console switches to the old look for every window made after it).
#pragma once

#include <cstdint>

class QStyle;
class QWidget;

namespace kelvory::winlib {

enum class TLook : uint8_t { Plain, Themed, Old };

TLook CurrentLook();
void SetLook(TLook look);

// The new-style-controls flag: clearing it selects the old look; setting it selects the themed look
// when the process is themed, else the plain one.
bool NewStyleControls();
void SetNewStyleControls(bool value);
// Whether the process shows themed controls (a build choice).
bool ThemedControls();
void SetThemedControls(bool value);

// Makes the application's own style (the one every widget without a look draws with) the
// platform's, with the menu bars' overflow arrows read from their files only when first drawn.
// Before any widget exists; again, it does nothing.
void UseApplicationStyle();

// The style object of [look]; made once and kept for the life of the process.
QStyle* StyleForLook(TLook look);
// Gives [widget] and its own parts the style of [look] and the process's colour scheme, and
// records the look on it (see LookOf).
void ApplyLook(QWidget& widget, TLook look);
// Gives a part of a widget (an inner widget, a pop-up, a dialog's button) [style]; widgets of
// controls keep their own.
void ApplyLookToPart(QWidget& part, QStyle* style);
// Gives every part of [widget], down to the widgets of child controls, [style].
void ApplyLookToParts(QWidget& widget, QStyle* style);
// The look given to [widget] with ApplyLook; Plain for a widget that never got one.
TLook LookOf(const QWidget& widget);

} // namespace kelvory::winlib
