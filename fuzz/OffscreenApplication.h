// OffscreenApplication.h — the Qt application a widget fuzz target runs in: one per process, on
// the offscreen platform. Include it in exactly one source of a target (it also tells the leak
// checker about fontconfig's cache, which Qt's font database loads and never frees).
#pragma once

#include <QApplication>

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// The application, made on the first call with [name] as the program's name.
inline QApplication& OffscreenApplication(const char* name) {
    static QApplication* app = [name] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(name), nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}
