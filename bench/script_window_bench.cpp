// script_window_bench.cpp — compile and run of a 1,000-line script through the script window's
// Run, offscreen: what a user waits for between choosing Project > Run and "Succesfully executed".
// The script mixes the common statement forms in procedures (about 10 lines each) and prints one
// line per procedure, so the output pane's appends are part of the figure. Every compile declares
// the units the script window imports (Std, Classes, Graphics, Controls, StdCtrls, Forms). Once
// with the script window on its own, once inside the started environment (its ten windows made,
// New done). Goal: 50 ms.
//   script_window_bench [benchmark options]
#include "ide/Environment.h"
#include "ide/MainWindow.h"
#include "ide/ScriptWindow.h"
#include "ide/Startup.h"

#include "winlib/Dialogs.h"
#include "winlib/Forms.h"
#include "winlib/Menus.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// [lines] lines (at least 20): procedures of ten lines each, then the main block calling them.
std::string MakeScript(int lines) {
    const int procedures = (lines - 6) / 11;
    std::string text = "application Bench;\nvar G: Integer;\n    S: string;\n";
    int written = 3;
    for (int i = 0; i < procedures; ++i) {
        const std::string n = std::to_string(i);
        text += "procedure P" + n + "(A: Integer);\n";
        text += "var I, K: Integer;\nstart\n";
        text += "  K := A * 3 + " + n + " div 2 - (A mod 7);\n";
        text += "  if K > 10 then S := 'big' else S := 'small';\n";
        text += "  for I := 1 to 20 do K := K + I * 2;\n";
        text += "  while K > 100 do K := K - 17;\n";
        text += "  case K mod 4 of 0: K := 1; 1: K := 2; else K := 3; stop;\n";
        text += "  G := G + K;\n";
        text += "  print('P" + n + " ' + S + ' ' + IntToStr(K));\n";
        text += "stop;\n";
        written += 11;
    }
    text += "start\n  G := 0;\n";
    written += 2;
    for (int i = 0; i < procedures && written < lines - 2; ++i, ++written)
        text += "  P" + std::to_string(i) + "(" + std::to_string(i) + ");\n";
    while (written < lines - 2) {
        text += "  G := G + 1;\n";
        ++written;
    }
    text += "  print(IntToStr(G));\nstop.\n";
    return text;
}

// Runs [script] through [window]'s Run again and again.
void RunRepeatedly(benchmark::State& state, kelvory::ide::TForm9& window, const std::string& script) {
    window.Memo1->SetText(script);
    for (auto _ : state) {
        window.Run1Click(window.Run1);
        if (window.Memo2->GetLines()->Get(window.Memo2->GetLines()->GetCount() - 1) != "Succesfully executed") {
            state.SkipWithError("the script did not run");
            break;
        }
    }
    state.counters["lines"] = double(window.Memo1->GetLines()->GetCount());
}

void BM_ScriptWindowRun(benchmark::State& state) {
    kelvory::ide::TForm9 window(nullptr);
    RunRepeatedly(state, window, MakeScript(int(state.range(0))));
}
BENCHMARK(BM_ScriptWindowRun)->Arg(1000)->Unit(benchmark::kMillisecond);

// The environment's own script window, after the start: F is a new folder with the empty design.
void BM_EnvironmentScriptRun(benchmark::State& state) {
    using namespace kelvory::winlib;
    std::string folder = (std::filesystem::temp_directory_path() / "kelvory-scriptbench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::ofstream(folder + "/newform.bin", std::ios::binary).put('\0');
    kelvory::ide::SetEnvironmentFolder(folder);
    auto& dialogs = static_cast<TScriptedDialogService&>(DialogService());
    dialogs.Answer("modal 1"); // the splash ends at once
    const kelvory::ide::TEnvironmentWindows w = kelvory::ide::CreateEnvironment(Application());
    w.Main->Show(); // the splash, then New
    RunRepeatedly(state, *w.Script, MakeScript(int(state.range(0))));
    for (int i = Application().GetComponentCount() - 1; i >= 0; --i)
        if (auto* form = Application().GetComponent(i)->As<TCustomForm>()) delete form;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EnvironmentScriptRun)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    kelvory::winlib::SetDialogService(std::make_unique<kelvory::winlib::TScriptedDialogService>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
