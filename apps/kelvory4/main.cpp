// main.cpp — the environment kelvory4: palette and design form, object inspector, script window,
// executable creation. It finds the runtime builds, newform.bin and tarnset beside itself.
#include "ide/Startup.h"
#include "winlib/StartHeap.h"

#include <QApplication>

// The heap is prepared before the program's static objects (the class and property tables) are
// made, so they are on it too.
[[gnu::constructor(101)]] static void PrepareHeap() { kelvory::winlib::PrepareStartHeap(); }

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    return kelvory::ide::RunEnvironment();
}
