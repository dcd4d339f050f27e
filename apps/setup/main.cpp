// main.cpp — the setup wizard `setup`: installs the files of the setup folder it stands in.
#include "distribution/BackupFile.h"
#include "distribution/SetupWizard.h"
#include "winlib/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    distribution::RegisterDistributionClasses();
    winlib::Application().Initialize();
    winlib::Application().CreateForm<distribution::TSetupWizard>();
    winlib::Application().Run();
    return 0;
}
