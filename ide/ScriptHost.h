// ScriptHost.h — what the main window, the executable creation dialog and start-up need of the
// script window: its editor's lines, its Run, and the window itself.
#pragma once

#include "winlib/Forward.h"

namespace kelvory::ide {

class TScriptHost {
public:
    TScriptHost() = default;
    TScriptHost(const TScriptHost&) = delete;
    TScriptHost& operator=(const TScriptHost&) = delete;
    virtual ~TScriptHost() = default;

    // Compiles and runs the editor's script once; [sender] null is the run of Write EXE.
    virtual void Run(winlib::TObject* sender) = 0;
    // True while a run is in progress.
    virtual bool IsRunning() const = 0;
    virtual winlib::TStrings* EditorLines() const = 0;
    virtual winlib::TCustomForm* Window() = 0;
};

} // namespace kelvory::ide
