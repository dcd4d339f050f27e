// control_reader_fuzzer.cpp — libFuzzer target over form files that hold the palette's controls.
// Reads the input under a form root with a panel as the stage, once with every item error handled
// and once without; whatever was read is written back and must read again without error. The
// controls are made without showing them (Qt runs offscreen). Any crash, leak or sanitizer report
// is a finding.
#include "winlib/ClassRegistry.h"
#include "winlib/ColorGrid.h"
#include "winlib/ComCtrls.h"
#include "winlib/Exception.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Grids.h"
#include "winlib/Reader.h"
#include "winlib/StdCtrls.h"
#include "winlib/Writer.h"
#include "winlib/palette/HLEditor.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace winlib;

namespace {

void Prepare()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "control_reader_fuzzer";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    const TClass* classes[] = {
        &TButton::StaticClass(), &TJvHLEditor::StaticClass(), &TEdit::StaticClass(), &TValueListEditor::StaticClass(),
        &TDirectoryListBox::StaticClass(), &TFileListBox::StaticClass(), &TDriveComboBox::StaticClass(),
        &TLabel::StaticClass(), &TPanel::StaticClass(), &TMemo::StaticClass(), &TCheckBox::StaticClass(),
        &TRadioButton::StaticClass(), &TListBox::StaticClass(), &TComboBox::StaticClass(), &TScrollBar::StaticClass(),
        &TBitBtn::StaticClass(), &TSpeedButton::StaticClass(), &TStringGrid::StaticClass(), &TImage::StaticClass(),
        &TShape::StaticClass(), &TBevel::StaticClass(), &TSplitter::StaticClass(), &TPageControl::StaticClass(),
        &TTabSheet::StaticClass(), &TRichEdit::StaticClass(), &TTrackBar::StaticClass(), &TProgressBar::StaticClass(),
        &TUpDown::StaticClass(), &TMonthCalendar::StaticClass(), &TListView::StaticClass(), &TTreeView::StaticClass(),
        &TColorGrid::StaticClass(), &TDirectoryOutline::StaticClass(), &TShellListView::StaticClass(),
    };
    for (const TClass* cls : classes) RegisterClass(*cls);
}

struct TStageForm {
    TForm root{nullptr};
    TPanel* stage;
    TStageForm() : stage(new TPanel(&root)) {
        stage->SetName("Stage");
        stage->SetParent(&root);
    }

    TReaderOptions Options(bool handled)
    {
        TReaderOptions o;
        o.Root = &root;
        o.Parent = stage;
        if (handled) {
            o.OnError = [](const std::string&) { return true; };
            o.OnFindMethod = [](const std::string&) { return TMethod(); };
            o.OnSetName = [this](TComponent*, std::string& name) {
                for (int n = 1; !name.empty() && root.FindComponent(name); ++n) name = "Control" + std::to_string(n);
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
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadOnce(input, true);
    ReadOnce(input, false);
    return 0;
}
