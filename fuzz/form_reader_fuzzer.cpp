// form_reader_fuzzer.cpp — libFuzzer target over the component stream reader.
// Reads the input as a form file under a root with a stage, once with every item error handled
// (the skip paths) and once without (the fatal paths); whatever was read is written back and must
// read again without error. Any crash, leak or sanitizer report is a finding.
#include "StreamingFixture.h"

#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace winlib;
using namespace streaming_fixture;

namespace {

struct TStageForm {
    TRootForm root{nullptr};
    TWidget* stage;
    TStageForm() : stage(new TWidget(&root)) { stage->SetName("Stage"); }

    TReaderOptions Options(bool handled)
    {
        TReaderOptions o;
        o.Root = &root;
        o.Parent = stage;
        if (handled) {
            o.OnError = [](const std::string&) { return true; };
            o.OnFindMethod = [](const std::string&) { return TMethod(); };
            o.OnSetName = [this](TComponent*, std::string& name) {
                for (int n = 1; !name.empty() && root.FindComponent(name); ++n) name = "Widget" + std::to_string(n);
            };
        }
        return o;
    }
};

void ReadOnce(std::string_view data, bool handled)
{
    TStageForm form;
    std::vector<TComponent*> top;
    try {
        TReader reader(data, form.Options(handled));
        top = reader.ReadComponents();
    } catch (const EReadError&) {
        if (form.root.GetComponentCount() != 1) std::abort(); // a failed read left components behind
        return;
    }
    std::string saved;
    try {
        TWriter writer(saved, &form.root);
        writer.WriteComponents(top);
    } catch (const EWriteError&) {
        return; // nesting the writer refuses
    }
    TStageForm again;
    TReader reader(saved, again.Options(false));
    reader.ReadComponents(); // must not throw: what was read can be written and read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterFixtureClasses(), true);
    (void)registered;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadOnce(input, true);
    ReadOnce(input, false);
    return 0;
}
