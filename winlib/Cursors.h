// Cursors.h — the cursor numbers of controls (crDefault = 0 .. crHandPoint = -21) and their Qt shapes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class QWidget;

namespace kelvory::winlib {

using TCursor = int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSize = -22;

struct TCursorEntry {
    TCursor value;
    std::string_view name;
    int shape; // Qt::CursorShape; -1 for crDefault (the widget's own cursor)
};

// Every known cursor, in value order from crDefault down to crSize.
extern const TCursorEntry CursorTable[22];

std::optional<TCursor> CursorFromName(std::string_view name); // ASCII case-blind
std::string_view CursorName(TCursor cursor); // empty for an unknown number

// Shows [cursor] over [widget]: crDefault gives the widget back its own cursor; an unknown number
// counts as crDefault.
void ApplyCursor(QWidget& widget, TCursor cursor);

} // namespace kelvory::winlib
