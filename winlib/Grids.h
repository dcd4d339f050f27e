// Grids.h — the grid controls: string grid and value-list editor (winlib/controls/Grids.h).
#pragma once

#include "winlib/controls/Grids.h"
