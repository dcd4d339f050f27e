// NoStartHeap.cpp — the start heap left out: linked into a build of the environment's main.cpp in
// place of the window library's, so that build starts on the C library's own heap.
#include "winlib/StartHeap.h"

namespace kelvory::winlib {

void PrepareStartHeap() {}

} // namespace kelvory::winlib
