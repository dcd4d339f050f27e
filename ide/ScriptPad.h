// ScriptPad.h — a plain script window: an editor pane and an output pane, with a Run that
// compiles the editor's text and runs it with print and input. The environment uses it where no
// full script window is given (the full one brings its own editor, menus and units).
#pragma once

#include "ide/ScriptHost.h"

#include "winlib/Forms.h"

#include <memory>

namespace winlib {
class TMemo;
}

namespace kelvory::ide {

class TScriptPad : public winlib::TForm, public TScriptHost {
    WINLIB_OBJECT
public:
    explicit TScriptPad(winlib::TComponent* owner);
    ~TScriptPad() override;

    winlib::TMemo* Memo1 = nullptr; // the editor
    winlib::TMemo* Memo2 = nullptr; // the output

    void Run(winlib::TObject* sender) override;
    bool IsRunning() const override { return m_running; }
    winlib::TStrings* EditorLines() const override;
    winlib::TCustomForm* Window() override { return this; }

private:
    class TPadIO;
    std::unique_ptr<TPadIO> m_io;
    bool m_running = false;
};

} // namespace kelvory::ide
