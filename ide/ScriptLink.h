// ScriptLink.h — the script window as the other windows of the environment see it.
#pragma once

#include "ide/ScriptHost.h"

namespace kelvory::ide {

class TForm9;

class TScriptWindowLink final : public TScriptHost {
public:
    explicit TScriptWindowLink(TForm9& window) : m_window(window) {}

    void Run(winlib::TObject* sender) override;
    bool IsRunning() const override;
    winlib::TStrings* EditorLines() const override;
    winlib::TCustomForm* Window() override;

private:
    TForm9& m_window;
};

} // namespace kelvory::ide
