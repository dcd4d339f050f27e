// main.cpp — the runtime player `legacy`: the loaded form already takes the old look.
// Copied (never linked) under a project's name N beside N.bin and N.kvl, it loads the form and
// runs the script.
#include "player/StageHost.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    return kelvory::player::RunPlayer(kelvory::player::TPlayerBuild::Legacy);
}
