// main.cpp — the setup wizard `setup`: installs the files of the setup folder it stands in.
#include "distribution/BackupFile.h"
#include "distribution/PreparingDialog.h"
#include "distribution/SetupWizard.h"
#include "winlib/Forms.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    distribution::RegisterDistributionClasses();
    winlib::TApplication& app = winlib::Application();
    app.Initialize();
    auto* wizard = app.CreateForm<distribution::TSetupWizard>();
    auto* preparing = app.CreateForm<distribution::TPreparingDialog>();
    wizard->RunPreparingDialog = [preparing] { return preparing->Prepare(); };
    app.Run();
    return 0;
}
