// StartHeap.h — a heap made for a program that builds many windows at once.
#pragma once

namespace kelvory::winlib {

// Prepares the C heap for a start that fills several megabytes of windows, surfaces and tables
// at once: a reserve at the top of the heap backed by 2 MB pages where the system allows it, and
// images up to a few megabytes taken from the heap instead of mappings of their own. Each 4 KB
// page first written otherwise costs a page fault, which on a virtual machine is a good part of
// the time to the first window. Call it before the program allocates much: from a constructor
// function of the program (`[[gnu::constructor(101)]]`), which runs before its static objects.
// Does nothing where the C library or the memory checker does not allow it.
void PrepareStartHeap();

} // namespace kelvory::winlib
