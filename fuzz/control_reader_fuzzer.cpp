// control_reader_fuzzer.cpp — libFuzzer target over form files that hold the palette's controls.
// Reads the input under a form root with a panel as the stage (see FormReadBack.h). The controls
// are made without showing them (Qt runs offscreen). Any crash, leak or sanitizer report is a
// finding.
#include "FormReadBack.h"
#include "tests/palette/PaletteSupport.h"

#include "winlib/Forms.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace winlib;

// Fontconfig keeps what it read of its configuration for the life of the process: no finding.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void Prepare()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "control_reader_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    palette_test::RegisterCoveredClasses();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    fuzz::ReadBothWays<TForm, TPanel>(std::string_view(reinterpret_cast<const char*>(data), size));
    // No event loop runs here: objects Qt deletes later would pile up from input to input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
