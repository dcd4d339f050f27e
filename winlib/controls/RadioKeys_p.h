// RadioKeys_p.h — the keyboard rules of a group of radio buttons, shared by the loose radio
// buttons of one parent and the buttons of a radio group.
// A group is one tab stop: Tab enters it at its checked button (or its first) and leaves it from
// there. The arrow keys move round the group, passing over buttons that cannot take the focus.
#pragma once

#include "winlib/Keys.h"

#include <cstdint>

namespace kelvory::winlib::detail {

// +1 for the keys that move on in a group (Down, Right), -1 for those that move back (Up, Left),
// 0 for any other key.
inline int RadioArrowStep(uint16_t key) {
    if (key == VK_DOWN || key == VK_RIGHT) return 1;
    if (key == VK_UP || key == VK_LEFT) return -1;
    return 0;
}

// The button [step] (+1 or -1) from [current] round a group of [count] buttons, passing over those
// [reachable] refuses; from a [current] of -1, the first (backwards, the last) reachable one.
// -1 when none is reachable.
template<class Reachable>
int32_t StepRadioGroup(int32_t count, int32_t current, int step, Reachable reachable) {
    if (count <= 0) return -1;
    int32_t index = current >= 0 ? current : (step > 0 ? count - 1 : 0);
    for (int32_t tried = 0; tried < count; ++tried) {
        index = (index + (step > 0 ? 1 : count - 1)) % count;
        if (reachable(index)) return index;
    }
    return -1;
}

// The button that holds a group's tab stop: [preferred] when it is reachable, else the first
// reachable one; -1 when none is.
template<class Reachable>
int32_t RadioGroupTabStop(int32_t count, int32_t preferred, Reachable reachable) {
    if (preferred >= 0 && preferred < count && reachable(preferred)) return preferred;
    return StepRadioGroup(count, -1, 1, reachable);
}

} // namespace kelvory::winlib::detail
