// DesignableControls.h — the one registration of the control classes a form file may hold.
// The runtime players and the environment call it before they read any form file. The class
// registry finds classes by name and keeps no order; the order here is the one the two programs
// have always registered in, and the list is what they offer.
#pragma once

#include "winlib/Forward.h"

#include <cstdint>
#include <vector>

namespace kelvory::winlib {

enum class TControlOrder : uint8_t { Runtime, Environment };

// Registers the designable control classes (and the page class that page controls hold) in the
// global registry and gives them back in [order]: the runtime order, or the environment's, which
// has the 3-D world view and the value list editor (entries 12 and 13) the other way round.
// Calling it again is harmless.
std::vector<const TClass*> RegisterDesignableControls(TControlOrder order);

} // namespace kelvory::winlib
