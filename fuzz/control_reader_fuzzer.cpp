// control_reader_fuzzer.cpp — libFuzzer target over form files that hold the palette's controls.
// Reads the input under a form root with a panel as the stage (see FormReadBack.h). The controls
// are made without showing them (Qt runs offscreen). Any crash, leak or sanitizer report is a
// finding.
#include "FormReadBack.h"

#include "winlib/ClassRegistry.h"
#include "winlib/ColorGrid.h"
#include "winlib/ComCtrls.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Grids.h"
#include "winlib/StdCtrls.h"
#include "winlib/palette/HLEditor.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    fuzz::ReadBothWays<TForm, TPanel>(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
