// main.cpp — the environment kelvory4: palette and design form, object inspector, script window,
// executable creation. It finds the runtime builds, newform.bin and tarnset beside itself.
#include "ide/Startup.h"
#include "winlib/StartHeap.h"

#include <QApplication>

int main(int argc, char** argv) {
    winlib::PrepareStartHeap();
    QApplication qt(argc, argv);
    return kelvory::ide::RunEnvironment();
}
