// designer_clipboard_fuzzer.cpp — libFuzzer target over designer clipboard data: the input is put
// on the clipboard under the designer's format and pasted onto a stage in design mode, with every
// designable control class and the palette buttons registered. A paste either succeeds or raises;
// afterwards every selected component lives and is a control of the designed form. Any crash,
// leak or sanitizer report is a finding.
#include "designer/DsnPanel.h"
#include "designer/DsnRegister.h"
#include "winlib/ClipboardFormats.h"
#include "winlib/Forms.h"
#include "winlib/LiveObjects.h"
#include "winlib/palette/DesignableControls.h"

#include "OffscreenApplication.h"

#include <cstdint>
#include <exception>
#include <string>

using namespace kelvory::winlib;

namespace {

void EnsureQt() {
    static const bool ready =
        (OffscreenApplication("designer_clipboard_fuzzer"), RegisterDesignableControls(TControlOrder::Runtime),
         kelvory::designer::RegisterDesignerClasses(), true);
    (void)ready;
}

void PasteOne(const uint8_t* data, size_t size) {
    TForm form(nullptr);
    form.SetName("Form1");
    auto* stage = new kelvory::designer::TDsnStage(&form);
    stage->SetName("DsnStage1");
    stage->SetParent(&form);
    stage->SetBounds(0, 0, 400, 300);
    auto* controller = new kelvory::designer::TDsnDpRegister(&form);
    controller->SetDsnStage(stage);
    controller->SetDesigning(true);
    controller->SelectByInspect(stage);
    controller->ClearSelect();

    SetClipboardData(RegisterClipboardFormat("Dsn_ClipboardFormat"),
                     std::string(reinterpret_cast<const char*>(data), size));
    try {
        controller->Paste();
    } catch (const std::exception&) {
        // Refused data: nothing may be left selected.
        if (controller->TargetsCount() != 0) std::abort();
    }
    for (int32_t i = 0; i < controller->TargetsCount(); ++i) {
        TComponent* item = controller->Targets()->GetItems(i);
        if (!item || !TLiveObjects::IsAlive(item) || item->GetOwner() != &form) std::abort();
    }
    controller->SetDesigning(false);
    DispatchPostedMessages();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureQt();
    PasteOne(data, size);
    // Freed controls hand their Qt windows to deleteLater; this target runs no message loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
