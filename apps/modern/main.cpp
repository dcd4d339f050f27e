// main.cpp — the runtime player `modern`: themed controls from the start, with the manifest component on the stage host form.
// Copied (never linked) under a project's name N beside N.bin and N.kvl, it loads the form and
// runs the script.
#include "player/StageHost.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    return kelvory::player::RunPlayer(kelvory::player::TPlayerBuild::Modern);
}
