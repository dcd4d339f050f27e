// env_startup_bench.cpp — the environment's start to the main window ready (the ten windows made, the
// main window shown, New done), with the splash ended at once, against a bare Qt program that
// makes ten windows with a few controls each and shows one.
//
//   env_startup_bench [benchmark options]   both starts again and again in one process
//   env_startup_bench --processes [runs]    both as new processes, from fork until the first
//                                           window is painted (what a user waits for), medians
//                                           of wall and CPU time, page faults and context
//                                           switches, with the load average
//   env_startup_bench --child env|bare F    one such process (F: the folder holding newform.bin):
//                                           starts, prints "ready" and waits to be killed
//   env_startup_bench --once [warm]         one start of the environment without timing, for a
//                                           profiler; with warm, after a first start (callgrind
//                                           --collect-atstart=no --toggle-collect='*ProfiledStart*')
//   env_startup_bench --shots FOLDER        after one start, pictures of the main window, the script
//                                           window, the object inspector, the about box (folded and unfolded), the easter
//                                           egg, the string editor, the executable dialog and the
//                                           splash as PNG files in FOLDER, to compare
//                                           what a start-up change shows
#include "FirstLine.h"

#include "ide/AboutBox.h"
#include "ide/DesignForm.h"
#include "ide/EasterEgg.h"
#include "ide/Environment.h"
#include "ide/ExeBuilder.h"
#include "ide/Inspector.h"
#include "ide/MainWindow.h"
#include "ide/ScriptWindow.h"
#include "ide/Splash.h"
#include "ide/Startup.h"

#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"
#include "winlib/StartHeap.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A child that stands for the environment prepares its heap before the program's static objects
// are made, as the environment does.
[[gnu::constructor(101)]] void PrepareChildHeap(int argc, char** argv, char**) {
    if (argc == 4 && std::string_view(argv[1]) == "--child" && std::string_view(argv[2]) == "env")
        kelvory::winlib::PrepareStartHeap();
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "env_startup_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// F: a new folder holding the empty design New loads, and the working folder while it lives
// (the file-list prototypes list the working folder, so the figures do not depend on where the
// benchmark was started); removed at the end of the program.
class TEnvironmentFolder {
public:
    TEnvironmentFolder() : m_previous(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvory-envstart-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::exit(2);
        m_folder = pattern;
        std::ofstream(m_folder / "newform.bin", std::ios::binary).put('\0');
        kelvory::ide::SetEnvironmentFolder(m_folder.string());
        std::filesystem::current_path(m_folder);
    }
    ~TEnvironmentFolder() {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
        std::filesystem::remove_all(m_folder, ec);
    }
    TEnvironmentFolder(const TEnvironmentFolder&) = delete;
    TEnvironmentFolder& operator=(const TEnvironmentFolder&) = delete;

    std::string Path() const { return m_folder.string(); }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_folder;
};

// One start: the ten windows made, the main window shown and painted, New done. The splash ends
// at once. Returns the dialog service it replaced, to put back after the windows are gone.
std::unique_ptr<kelvory::winlib::TDialogService> StartEnvironment() {
    using namespace kelvory::winlib;
    auto service = std::make_unique<TScriptedDialogService>();
    service->Answer("modal 1");
    auto previous = SetDialogService(std::move(service));
    kelvory::ide::TEnvironmentWindows w = kelvory::ide::CreateEnvironment(Application());
    w.Main->Show();
    QCoreApplication::processEvents();
    return previous;
}

// The start a profiler looks at.
[[gnu::noinline]] std::unique_ptr<kelvory::winlib::TDialogService> ProfiledStart() { return StartEnvironment(); }

void StopEnvironment(std::unique_ptr<kelvory::winlib::TDialogService> previous) {
    using namespace kelvory::winlib;
    for (int i = Application().GetComponentCount() - 1; i >= 0; --i)
        if (auto* form = Application().GetComponent(i)->As<TCustomForm>()) delete form;
    SetDialogService(std::move(previous));
    QCoreApplication::processEvents();
}

// The yardstick: ten windows of six buttons, labels and edits each; the first shown and painted.
std::array<std::unique_ptr<QWidget>, 10> StartBareQt() {
    std::array<std::unique_ptr<QWidget>, 10> windows;
    for (auto& window : windows) {
        window = std::make_unique<QWidget>();
        for (int i = 0; i < 6; ++i) {
            new QPushButton(QStringLiteral("Button"), window.get());
            new QLabel(QStringLiteral("Label"), window.get());
            new QLineEdit(window.get());
        }
    }
    windows[0]->show();
    QCoreApplication::processEvents();
    return windows;
}

void EnvironmentStart(benchmark::State& state) {
    App();
    const TEnvironmentFolder folder;
    for (auto _ : state) {
        auto previous = StartEnvironment();
        state.PauseTiming();
        StopEnvironment(std::move(previous));
        state.ResumeTiming();
    }
}
BENCHMARK(EnvironmentStart)->Unit(benchmark::kMillisecond);

void BareQtTenWindows(benchmark::State& state) {
    App();
    for (auto _ : state) {
        auto windows = StartBareQt();
        state.PauseTiming();
        for (auto& window : windows) window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BareQtTenWindows)->Unit(benchmark::kMillisecond);

// One start in this new process with F = [folder], then the marker line; the parent kills the
// process.
int Child(const std::string& which, const std::string& folder) {
    App();
    kelvory::ide::SetEnvironmentFolder(folder);
    if (which == "env") {
        auto previous = StartEnvironment();
        std::puts("ready");
    } else {
        auto windows = StartBareQt();
        std::puts("ready");
    }
    std::fflush(stdout);
    ::pause();
    return 0;
}

int Processes(const std::string& self, int runs) {
    using bench::TimeToFirstLine;
    const TEnvironmentFolder folder;
    const std::vector<std::string> envArguments = {"--child", "env", folder.Path()};
    const std::vector<std::string> bareArguments = {"--child", "bare", folder.Path()};
    std::vector<bench::TTiming> env, bare;
    TimeToFirstLine(self, envArguments, folder.Path()); // warm the file cache for both
    TimeToFirstLine(self, bareArguments, folder.Path());
    for (int i = 0; i < runs; ++i) {
        env.push_back(TimeToFirstLine(self, envArguments, folder.Path()));
        bare.push_back(TimeToFirstLine(self, bareArguments, folder.Path()));
    }
    const bench::TTiming e = bench::Medians(env), b = bench::Medians(bare);
    const auto print = [](const char* name, const bench::TTiming& t) {
        std::printf("%-28s wall median %7.1f ms   cpu median %7.1f ms   page faults %6.0f   context switches %4.0f\n",
                    name, t.Wall * 1e3, t.Cpu * 1e3, t.PageFaults, t.ContextSwitches);
    };
    print("environment", e);
    print("bare Qt program, ten windows", b);
    std::printf("ratio environment / bare: wall %.2f, cpu %.2f (%d runs each, load average %.2f)\n", e.Wall / b.Wall,
                e.Cpu / b.Cpu, runs, bench::LoadAverage());
    return 0;
}

// The pictures of --shots: each window as its widget draws it, shown on the offscreen screen.
int Shots(const std::string& folder) {
    using namespace kelvory::winlib;
    App();
    const TEnvironmentFolder environment;
    auto service = std::make_unique<TScriptedDialogService>();
    service->Answer("modal 1");
    auto previous = SetDialogService(std::move(service));
    const kelvory::ide::TEnvironmentWindows w = kelvory::ide::CreateEnvironment(Application());
    w.Main->Show();
    QCoreApplication::processEvents();
    const auto shoot = [&folder](TCustomForm& form, const char* name) {
        form.Show();
        QCoreApplication::processEvents();
        form.Widget()->grab().save(QString::fromStdString(folder + "/" + name + ".png"));
    };
    shoot(*w.Main, "main");
    shoot(*w.Script, "script");
    shoot(*w.Inspector, "inspector");
    shoot(*w.About, "about");
    w.About->Panel2Click(w.About);
    w.About->Timer1->OnTimer(w.About->Timer1);
    shoot(*w.About, "about_unfolded");
    shoot(*w.EasterEgg, "easter_egg");
    shoot(*w.StringEditor, "string_editor");
    shoot(*w.ExeBuilder, "exe_builder");
    w.Splash->Timer1->SetEnabled(false); // the progress bar stays at its start
    shoot(*w.Splash, "splash");
    StopEnvironment(std::move(previous));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--child" && argc == 4) return Child(argv[2], argv[3]);
    if (mode == "--processes")
        return Processes(std::filesystem::canonical("/proc/self/exe").string(),
                         argc > 2 ? std::max(1, std::atoi(argv[2])) : 21);
    if (mode == "--shots" && argc == 3) return Shots(argv[2]);
    if (mode == "--once") {
        App();
        const TEnvironmentFolder folder;
        if (argc > 2 && std::string(argv[2]) == "warm") StopEnvironment(StartEnvironment());
        StopEnvironment(ProfiledStart());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
