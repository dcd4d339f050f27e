// main.cpp — the setup builder `tarnset`: packs the files of a chosen folder into a setup folder
// "OUTPUT" beside itself, with the setup wizard it finds beside itself as "SETUP.B32".
#include "distribution/BackupFile.h"
#include "distribution/SetupBuilder.h"
#include "winlib/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    distribution::RegisterDistributionClasses();
    winlib::Application().Initialize();
    winlib::Application().CreateForm<distribution::TSetupBuilder>();
    winlib::Application().Run();
    return 0;
}
