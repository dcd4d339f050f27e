// ComPublish_p.h — published rows that the common controls share after their own.
#pragma once

#include "winlib/StdPublish_p.h"

namespace kelvory::winlib::detail {

inline void PublishCommonTail(TClassMembers& m) {
    PublishEnabled(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
}

inline void PublishMouseAndDrag(TClassMembers& m) {
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

} // namespace kelvory::winlib::detail
