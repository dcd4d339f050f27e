// Looks.h — the three control looks and the per-process choice among them.
// Plain is Qt's "Windows" style, Themed is "Fusion", Old is our own flat style (one-pixel dark
// frames, single-line button borders, no bevels). A control takes the look that is current when it
// is constructed and keeps it, so switching the look changes only the controls made afterwards
// (the runtime console switches to the old look for every window made after it).
#pragma once

#include <cstdint>

class QStyle;
class QWidget;

namespace winlib {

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

// The style object of [look]; made once and kept for the life of the process.
QStyle* StyleForLook(TLook look);
// Gives [widget] the style of [look] and records the look on it (see LookOf).
void ApplyLook(QWidget& widget, TLook look);
// The look given to [widget] with ApplyLook; Plain for a widget that never got one.
TLook LookOf(const QWidget& widget);

} // namespace winlib
