// ScriptLink.cpp — the script window as the other windows see it.
#include "ide/ScriptLink.h"

#include "ide/ScriptWindow.h"

#include "winlib/palette/HLEditor.h"

namespace kelvory::ide {

void TScriptWindowLink::Run(winlib::TObject* sender) { m_window.Run1Click(sender); }
bool TScriptWindowLink::IsRunning() const { return m_window.IsRunning(); }
winlib::TStrings* TScriptWindowLink::EditorLines() const { return m_window.Memo1->GetLines(); }
winlib::TCustomForm* TScriptWindowLink::Window() { return &m_window; }

} // namespace kelvory::ide
