// DesignableControls.cpp — the ordered registration of the designable control classes.
#include "winlib/palette/DesignableControls.h"

#include "winlib/ClassRegistry.h"
#include "winlib/ColorGrid.h"
#include "winlib/ComCtrls.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileCtrls.h"
#include "winlib/Grids.h"
#include "winlib/StdCtrls.h"
#include "winlib/palette/AnimatedImage.h"
#include "winlib/palette/AnimatedLabels.h"
#include "winlib/palette/Calculator.h"
#include "winlib/palette/Clock.h"
#include "winlib/palette/EffectLabels.h"
#include "winlib/palette/Gradient.h"
#include "winlib/palette/HLEditor.h"
#include "winlib/palette/HtmlViewer.h"
#include "winlib/palette/Placeholders.h"
#include "winlib/palette/Starfield.h"
#include "winlib/palette/SwitchAndDice.h"

#include <utility>

namespace kelvory::winlib {

namespace {

using TClassOf = const TClass& (*)();

// The runtime order (the environment swaps entries 12 and 13).
constexpr TClassOf DesignableClasses[] = {
    &TButton::StaticClass, // 1
    &TJvHLEditor::StaticClass,
    &TJvScrollingLabel::StaticClass,
    &TJvBouncingLabel::StaticClass,
    &TJvAppearingLabel::StaticClass,
    &TJvStarfield::StaticClass,
    &TJvxClock::StaticClass,
    &TJvAnimatedImage::StaticClass,
    &TJvSwitch::StaticClass,
    &TJvDice::StaticClass, // 10
    &TEdit::StaticClass,
    &Tmorfit3dWorld::StaticClass,
    &TValueListEditor::StaticClass,
    &TDirectoryListBox::StaticClass,
    &TFileListBox::StaticClass,
    &TDriveComboBox::StaticClass,
    &ThtmlLite::StaticClass,
    &TLMDGraphicLabel::StaticClass,
    &TEsCalculator::StaticClass,
    &TEsLabel::StaticClass, // 20
    &TEsGradient::StaticClass,
    &TLabel::StaticClass,
    &TPanel::StaticClass,
    &TMemo::StaticClass,
    &TCheckBox::StaticClass,
    &TRadioButton::StaticClass,
    &TListBox::StaticClass,
    &TComboBox::StaticClass,
    &TScrollBar::StaticClass,
    &TBitBtn::StaticClass, // 30
    &TSpeedButton::StaticClass,
    &TStringGrid::StaticClass,
    &TImage::StaticClass,
    &TShape::StaticClass,
    &TBevel::StaticClass,
    &TSplitter::StaticClass,
    &TPageControl::StaticClass,
    &TRichEdit::StaticClass,
    &TTrackBar::StaticClass,
    &TProgressBar::StaticClass, // 40
    &TUpDown::StaticClass,
    &TMonthCalendar::StaticClass,
    &TListView::StaticClass,
    &TTreeView::StaticClass,
    &TMediaPlayer::StaticClass,
    &TOleContainer::StaticClass,
    &TColorGrid::StaticClass,
    &TDirectoryOutline::StaticClass,
    &TShellListView::StaticClass, // 49
};
// Zero-based indexes of Tmorfit3dWorld and TValueListEditor in DesignableClasses, the pair the
// Environment order swaps.
constexpr size_t WorldViewEntry = 11; // entry 12, counted from 0
constexpr size_t ValueListEntry = 12; // entry 13

} // namespace

// Calls each StaticClass accessor in table order and swaps the pair for the Environment order
// before registering. That makes the registration order the same as the returned order.
std::vector<const TClass*> RegisterDesignableControls(TControlOrder order) {
    std::vector<const TClass*> classes;
    // The returned list holds exactly one entry per table row, so the size is known up front.
    classes.reserve(std::size(DesignableClasses));
    for (TClassOf classOf : DesignableClasses) classes.push_back(&classOf());
    if (order == TControlOrder::Environment) std::swap(classes[WorldViewEntry], classes[ValueListEntry]);
    for (const TClass* cls : classes) RegisterClass(*cls);
    // Not offered on the palette, but every page control holds its pages.
    RegisterClass(TTabSheet::StaticClass());
    // TTabSheet is registered but not returned, so a caller that offers the returned list never
    // shows it.
    return classes;
}

} // namespace kelvory::winlib
