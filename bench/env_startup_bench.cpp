// env_startup_bench.cpp — the environment's start to the main window ready (the ten windows made, the
// main window shown, New done), with the splash ended at once, against a bare Qt program that
// makes ten windows with a few controls each and shows one.
#include "ide/DesignForm.h"
#include "ide/Environment.h"
#include "ide/MainWindow.h"
#include "ide/Startup.h"

#include "winlib/Dialogs.h"
#include "winlib/Forms.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "startup_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void EnvironmentStart(benchmark::State& state) {
    App();
    using namespace winlib;
    // F: a folder holding the empty design New loads.
    const auto folder = std::filesystem::temp_directory_path() / "kelvory-startup-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "newform.bin", std::ios::binary).put('\0');
    kelvory::ide::SetEnvironmentFolder(folder.string());
    for (auto _ : state) {
        auto service = std::make_unique<TScriptedDialogService>();
        service->Answer("modal 1"); // the splash ends at once
        auto previous = SetDialogService(std::move(service));
        kelvory::ide::TEnvironmentWindows w = kelvory::ide::CreateEnvironment(Application());
        w.Main->Show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        for (int i = Application().GetComponentCount() - 1; i >= 0; --i)
            if (auto* form = Application().GetComponent(i)->As<TCustomForm>()) delete form;
        SetDialogService(std::move(previous));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(EnvironmentStart)->Unit(benchmark::kMillisecond);

void BareQtTenWindows(benchmark::State& state) {
    App();
    for (auto _ : state) {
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
        state.PauseTiming();
        for (auto& window : windows) window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BareQtTenWindows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
