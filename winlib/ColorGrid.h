// ColorGrid.h — the colour grid (winlib/controls/ColorGrids.h).
#pragma once

#include "winlib/controls/ColorGrids.h"
