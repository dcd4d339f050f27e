// ControlPaint_p.h — small painting helpers of the control families.
#pragma once

#include "winlib/Colors.h"

#include <QColor>

namespace kelvory::winlib::detail {

inline QColor Qc(TColor color) { return QColor(ColorToQRgb(color)); }

} // namespace kelvory::winlib::detail
