// form_memory.cpp — peak memory of a shown form with one panel, by the panel's size.
// Run as "form_memory <panel side>" (one size per process, since the peak only grows); bench/run
// compares a small panel with an 8192 x 8192 one: memory should follow what is shown (the form
// is 320 x 240), not the panel's size.
#include "winlib/ExtCtrls.h"
#include "winlib/Forms.h"

#include "PeakMemory.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const int side = argc > 1 ? std::atoi(argv[1]) : 100;
    QApplication app(argc, argv);
    kelvory::winlib::TForm form(nullptr);
    form.SetClientWidth(320);
    form.SetClientHeight(240);
    auto* panel = new kelvory::winlib::TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, side, side);
    form.Show();
    form.Widget()->grab();
    QCoreApplication::processEvents();
    std::printf("panel %d x %d: peak %ld kB\n", side, side, bench::PeakKilobytes());
    return 0;
}
