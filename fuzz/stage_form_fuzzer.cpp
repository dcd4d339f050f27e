// stage_form_fuzzer.cpp — libFuzzer target over form files loaded the way the players and the
// environment load them: through a stage's LoadFromFile, with every designable control class
// registered. A load either succeeds or raises "<file> can not be read" and leaves the stage's
// earlier control in place; what loaded is written back and must read again. Any crash, leak,
// sanitizer report or runaway allocation is a finding.
#include "designer/DsnStage.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Reader.h"
#include "winlib/StdCtrls.h"
#include "winlib/Writer.h"
#include "winlib/palette/DesignableControls.h"

#include "OffscreenApplication.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace kelvory::winlib;

namespace {

void EnsureQt() {
    static const bool ready =
        (OffscreenApplication("stage_form_fuzzer"), RegisterDesignableControls(TControlOrder::Runtime), true);
    (void)ready;
}

// One input; every window it made is gone or queued for deletion when it returns.
void LoadOne(const uint8_t* data, size_t size) {
    // The input as a file without touching the disk.
    const int fd = ::memfd_create("form", 0);
    if (fd < 0) return;
    if (size && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return;
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);

    TForm form(nullptr);
    form.SetName("Form1");
    auto* stage = new kelvory::designer::TDsnStage(&form);
    stage->SetName("DsnStage1");
    stage->SetParent(&form);
    auto* earlier = new TButton(&form);
    earlier->SetParent(stage);
    earlier->SetName("Earlier");
    try {
        stage->LoadFromFile(name);
    } catch (const Exception&) {
        ::close(fd);
        // A failed load keeps the design as it was.
        if (stage->Controls().size() != 1 || stage->Controls()[0] != earlier) std::abort();
        return;
    }
    ::close(fd);
    std::string saved;
    try {
        TWriter writer(saved, &form);
        std::vector<TComponent*> top;
        for (TControl* c : stage->Controls()) top.push_back(c);
        writer.WriteComponents(top);
    } catch (const EWriteError&) {
        return;
    }
    TForm again(nullptr);
    TReaderOptions o;
    o.Root = &again;
    o.Parent = &again;
    TReader reader(saved, o);
    reader.ReadComponents(); // must not throw: what loaded can be written and read back
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureQt();
    LoadOne(data, size);
    // A freed control hands its Qt window to deleteLater, which the programs' message loop carries
    // out; this target runs no loop, so it does that step itself. Without it every window of every
    // input stays queued, and memory grows with the number of inputs run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
