// form_reader_fuzzer.cpp — libFuzzer target over the component stream reader.
// Reads the input as a form file under a root with a stage of the streaming fixture's classes
// (see FormReadBack.h). Any crash, leak or sanitizer report is a finding.
#include "FormReadBack.h"
#include "StreamingFixture.h"

#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kelvory::winlib;
using namespace streaming_fixture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (RegisterFixtureClasses(), true);
    (void)registered;
    fuzz::ReadBothWays<TRootForm, TWidget>(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
