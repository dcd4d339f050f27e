// ScriptPad.cpp — the plain script window.
#include "ide/ScriptPad.h"

#include "player/ConsoleRun.h"

#include "compiler/Compiler.h"
#include "vm/Exec.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"
#include "winlib/Looks.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

namespace kelvory::ide {

using namespace winlib;

// Connects the console runtime's print and input to this window: printed text goes to the output
// memo as one line per call, and input asks through a query titled with the window's caption.
class TScriptPad::TPadIO final : public player::TConsoleIO {
public:
    explicit TPadIO(TScriptPad& pad) : m_pad(pad) {}
    void Print(std::string_view text) override { m_pad.Memo2->GetLines()->Add(std::string(text)); }
    std::string Input(std::string_view question) override {
        // A cancelled query gives an empty string, so the script always gets a value back.
        return DialogService().InputQuery(m_pad.GetCaption(), question, "").value_or(std::string());
    }

private:
    TScriptPad& m_pad;
};

WINLIB_DEFINE_CLASS(TScriptPad, TForm, nullptr)

TScriptPad::TScriptPad(TComponent* owner) : TForm(owner), m_io(std::make_unique<TPadIO>(*this)) {
    SetName("Form9");
    SetCaption("Kelvory Script");
    SetBounds(229, 190, 560, 420);
    Memo2 = new TMemo(this);
    Memo2->SetName("Memo2");
    // Emptied after naming, since naming a control also sets its text.
    Memo2->SetText("");
    Memo2->SetParent(this);
    Memo2->SetAlign(TAlign::alBottom);
    Memo2->SetHeight(110);
    Memo2->SetReadOnly(true);
    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetText("");
    Memo1->SetParent(this);
    Memo1->SetAlign(TAlign::alClient);
    Memo1->GetFont()->SetName("Courier New");
    Memo1->GetFont()->SetHeight(-13);
    // Windows and controls made from here on take the old look.
    SetNewStyleControls(false);
}

TScriptPad::~TScriptPad() = default;

TStrings* TScriptPad::EditorLines() const { return Memo1->GetLines(); }

void TScriptPad::Run(TObject*) {
    // The flag makes a call that arrives while a run is in progress return at once.
    if (m_running) return;
    m_running = true;
    Memo2->Clear();
    const auto line = [this](const std::string& text) { Memo2->GetLines()->Add(text); };
    player::TCompiledScript program;
    bool compiled = false;
    {
        compiler::TQuorPascalCompiler compiler;
        compiler.OnUses = &player::HeadlessConsoleUses;
        // The editor's text with one line feed more, so a comment on the last line is closed.
        compiled = player::CompileForConsole(compiler, Memo1->GetLines()->GetText() + "\n", line, program);
    }
    if (compiled) {
        vm::TQuorExec exec;
        player::RegisterConsoleFunctions(exec, *m_io);
        // A failed load and a run error each end as one line in the output pane; a successful run
        // adds nothing beyond what the script printed.
        if (!exec.LoadData(program.image)) {
            line(player::LoadFailureLine(exec));
        } else {
            exec.RunScript();
            if (auto error = player::RunErrorLine(exec)) line(*error);
        }
    }
    m_running = false;
}

} // namespace kelvory::ide
