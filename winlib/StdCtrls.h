// StdCtrls.h — the standard controls: label, edit, memo, button, check box, radio button, list
// box, combo box, scroll bar and group box. Each family of controls has its header and source
// under winlib/controls/; this header gathers the unit's families.
// Each windowed one is its Qt counterpart under a TWinWidget. Texts, states and item lists live in
// the Qt widget once it exists (a memo's Lines and a list's Items read and write the widget), so
// what the user typed and what a script set are one value.
#pragma once

#include "winlib/controls/Buttons.h"
#include "winlib/controls/Edits.h"
#include "winlib/controls/Groups.h"
#include "winlib/controls/Labels.h"
#include "winlib/controls/Lists.h"
#include "winlib/controls/ScrollBars.h"
