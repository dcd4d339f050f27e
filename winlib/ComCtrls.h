// ComCtrls.h — the common controls: page control and its tab sheets, rich edit (plain text),
// track bar, progress bar, up-down buttons, month calendar, list view and tree view. Each family
// has its header and source under winlib/controls/; this header gathers the unit's families.
#pragma once

#include "winlib/controls/Calendars.h"
#include "winlib/controls/PageControls.h"
#include "winlib/controls/Ranges.h"
#include "winlib/controls/RichEdits.h"
#include "winlib/controls/Views.h"
