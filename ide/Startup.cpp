// Startup.cpp — the environment's start.
#include "ide/Startup.h"

#include "ide/AboutBox.h"
#include "ide/DesignForm.h"
#include "ide/EasterEgg.h"
#include "ide/ExeBuilder.h"
#include "ide/Inspector.h"
#include "ide/MainWindow.h"

#include "designer/DsnPanel.h"
#include "designer/DsnRegister.h"
#include "designer/DsnSwitch.h"
#include "ide/Environment.h"
#include "ide/ScriptLink.h"
#include "ide/ScriptWindow.h"
#include "ide/Splash.h"

#include "winlib/ExtCtrls.h"
#include "winlib/Looks.h"
#include "winlib/palette/DesignableControls.h"

namespace kelvory::ide {

using namespace winlib;

TEnvironmentWindows CreateEnvironment(TApplication& app) {
    // Every form file and prototype can be read from here on: first the designer's palette
    // classes, then the designable controls in the environment's order.
    designer::RegisterDesignerClasses();
    RegisterDesignableControls(TControlOrder::Environment);
    app.Initialize();
    UseApplicationStyle();
    app.SetTitle(EnvironmentTitle);
    // The main window carries the themed-controls manifest.
    SetThemedControls(true);
    SetNewStyleControls(true);
    TEnvironmentWindows w;
    w.Main = app.CreateForm<TForm1>();
    w.Design = app.CreateForm<TForm2>();
    w.About = app.CreateForm<TAboutBox>();
    w.StringEditor = app.CreateForm<TForm4>();
    w.EasterEgg = app.CreateForm<TForm5>();
    w.Splash = app.CreateForm<TForm6>();
    w.EmptyInspector = app.CreateForm<TForm7>();
    w.ExeBuilder = app.CreateForm<TForm8>();
    w.Inspector = app.CreateForm<TfrmInspector>();
    w.Script = app.CreateForm<TForm9>();
    w.Script->SetEnvironmentFolder(EnvironmentFolder());
    // Beside the design form, below the main window's bar.
    w.Script->SetBounds(749, 190, w.Script->GetWidth(), w.Script->GetHeight());
    w.ScriptLink = std::make_shared<TScriptWindowLink>(*w.Script);

    w.Main->DesignForm = w.Design;
    w.Main->Inspector = w.Inspector;
    w.Main->Script = w.ScriptLink.get();
    w.Main->ExeBuilder = w.ExeBuilder;
    w.Main->AboutBox = w.About;
    w.Main->EasterEgg = w.EasterEgg;
    w.Main->Splash = w.Splash;
    w.Design->DsnDpRegister1->SetDsnPanel(w.Main->palettePanel);
    w.Design->DsnDpRegister1->SetArrowButton(w.Main->pointerButton);
    w.Main->designSwitch->SetDsnRegister(w.Design->DsnDpRegister1);
    w.Design->Inspector = w.Inspector;
    w.Design->StringEditor = w.StringEditor;
    w.EasterEgg->ClickMe = w.Main->clickMeButton;
    w.ExeBuilder->ProjectDialog = w.Main->SaveDialog1;
    w.ExeBuilder->SaveProject = [main = w.Main] { return main->SaveProject(); };
    w.ExeBuilder->Script = w.ScriptLink.get();
    w.Inspector->Stage = w.Design->DsnStage1;
    // The controller tells the inspector when the selection's marks move, so its rows follow.
    w.Design->DsnDpRegister1->SetDsnInspector(w.Inspector->DesignLink);
    return w;
}

int RunEnvironment() {
    TApplication& app = Application();
    // The windows' links live until the loop ends.
    const TEnvironmentWindows windows = CreateEnvironment(app);
    app.Run();
    return 0;
}

} // namespace kelvory::ide
