// palette_form_fuzzer.cpp — libFuzzer target over form files that hold the designable controls.
// Reads the input as a form file onto a form, with every designable control class registered
// (their published properties, sub-objects and stored bytes among them), once with every item
// error handled and once without; whatever was read is written back and must read again. Any
// crash, leak, sanitizer report or runaway allocation is a finding.
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"
#include "winlib/palette/DesignableControls.h"

#include "OffscreenApplication.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kelvory::winlib;

namespace {

QApplication& QtApplication() { return OffscreenApplication("palette_form_fuzzer"); }

TReaderOptions Options(TForm& form, bool handled) {
    TReaderOptions o;
    o.Root = &form;
    o.Parent = &form;
    if (handled) {
        o.OnError = [](const std::string&) { return true; };
        o.OnFindMethod = [](const std::string&) { return TMethod(); };
        o.OnSetName = [&form](TComponent*, std::string& name) {
            for (int n = 1; !name.empty() && form.FindComponent(name); ++n) name = "Control" + std::to_string(n);
        };
    }
    return o;
}

void ReadOnce(std::string_view data, bool handled) {
    TForm form(nullptr);
    std::vector<TComponent*> top;
    try {
        TReader reader(data, Options(form, handled));
        top = reader.ReadComponents();
    } catch (const EReadError&) {
        if (form.GetComponentCount() != 0) std::abort(); // a failed read left components behind
        return;
    } catch (const Exception&) {
        // A setter's own refusal (an enumeration value out of range, a bad name) is a clean error.
        if (form.GetComponentCount() != 0) std::abort();
        return;
    }
    std::string saved;
    try {
        TWriter writer(saved, &form);
        writer.WriteComponents(top);
    } catch (const EWriteError&) {
        return;
    }
    TForm again(nullptr);
    TReader reader(saved, Options(again, false));
    reader.ReadComponents(); // must not throw: what was read can be written and read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (QtApplication(), RegisterDesignableControls(TControlOrder::Runtime), true);
    (void)ready;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadOnce(input, true);
    ReadOnce(input, false);
    // Freed controls queue their Qt windows for deferred deletion, which a program's message loop
    // carries out; this target runs no loop, so it does that step itself after every input.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
