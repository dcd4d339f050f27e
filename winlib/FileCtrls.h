// FileCtrls.h — the file-system controls: directory and file list boxes, drive combo box,
// directory outline and shell list view (winlib/controls/FileLists.h).
#pragma once

#include "winlib/controls/FileLists.h"
