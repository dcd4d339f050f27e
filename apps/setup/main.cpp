// main.cpp — the setup wizard `setup`: installs the files of the setup folder it stands in.
#include "distribution/BackupFile.h"
#include "distribution/PreparingDialog.h"
#include "distribution/SetupWizard.h"
#include "winlib/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    kelvory::distribution::RegisterDistributionClasses();
    kelvory::winlib::TApplication& app = kelvory::winlib::Application();
    app.Initialize();
    auto* wizard = app.CreateForm<kelvory::distribution::TSetupWizard>();
    auto* preparing = app.CreateForm<kelvory::distribution::TPreparingDialog>();
    wizard->RunPreparingDialog = [preparing] { return preparing->Prepare(); };
    app.Run();
    return 0;
}
