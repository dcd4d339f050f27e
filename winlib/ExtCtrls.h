// ExtCtrls.h — panels, bevels, shapes, paint boxes, images, timers, splitters, radio groups,
// notebooks, headers and the two picture buttons (TSpeedButton, TBitBtn). Each family of controls
// has its header and source under winlib/controls/; this header gathers the unit's families.
// The graphic controls draw their faces with Qt in PaintControl; paint boxes and images also have
// a canvas whose drawing stays until the control repaints.
#pragma once

#include "winlib/StdCtrls.h"
#include "winlib/controls/GraphicControls.h"
#include "winlib/controls/Headers.h"
#include "winlib/controls/NonVisual.h"
#include "winlib/controls/Notebooks.h"
#include "winlib/controls/Panels.h"
#include "winlib/controls/Splitters.h"
