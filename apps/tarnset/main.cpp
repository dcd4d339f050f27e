// main.cpp — the setup builder `tarnset`: packs the files of a chosen folder into a setup folder
// "OUTPUT" beside itself, with the setup wizard it finds beside itself as "SETUP.B32".
#include "distribution/BackupFile.h"
#include "distribution/SetupBuilder.h"
#include "winlib/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    kelvory::distribution::RegisterDistributionClasses();
    kelvory::winlib::Application().Initialize();
    kelvory::winlib::Application().CreateForm<kelvory::distribution::TSetupBuilder>();
    kelvory::winlib::Application().Run();
    return 0;
}
