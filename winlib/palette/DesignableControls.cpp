// DesignableControls.cpp — the ordered registration of the designable control classes.
#include "winlib/palette/DesignableControls.h"

#include "winlib/ClassRegistry.h"
#include "winlib/ExtCtrls.h"
#include "winlib/StdCtrls.h"
#include "winlib/palette/AnimatedImage.h"
#include "winlib/palette/AnimatedLabels.h"
#include "winlib/palette/Calculator.h"
#include "winlib/palette/Clock.h"
#include "winlib/palette/EffectLabels.h"
#include "winlib/palette/Gradient.h"
#include "winlib/palette/HtmlViewer.h"
#include "winlib/palette/Placeholders.h"
#include "winlib/palette/Starfield.h"
#include "winlib/palette/SwitchAndDice.h"

#include <utility>

namespace winlib {

namespace {

using TClassOf = const TClass& (*)();

// The runtime order.
constexpr TClassOf DesignableClasses[] = {
    &TButton::StaticClass,           &TJvScrollingLabel::StaticClass, &TJvBouncingLabel::StaticClass,
    &TJvAppearingLabel::StaticClass, &TJvStarfield::StaticClass,      &TJvxClock::StaticClass,
    &TJvAnimatedImage::StaticClass,  &TJvSwitch::StaticClass,         &TJvDice::StaticClass,
    &TEdit::StaticClass,             &Tmorfit3dWorld::StaticClass,    &ThtmlLite::StaticClass,
    &TLMDGraphicLabel::StaticClass,  &TEsCalculator::StaticClass,     &TEsLabel::StaticClass,
    &TEsGradient::StaticClass,       &TLabel::StaticClass,            &TPanel::StaticClass,
    &TMemo::StaticClass,             &TCheckBox::StaticClass,         &TRadioButton::StaticClass,
    &TListBox::StaticClass,          &TComboBox::StaticClass,         &TScrollBar::StaticClass,
    &TBitBtn::StaticClass,           &TSpeedButton::StaticClass,      &TImage::StaticClass,
    &TShape::StaticClass,            &TBevel::StaticClass,            &TSplitter::StaticClass,
    &TMediaPlayer::StaticClass,      &TOleContainer::StaticClass,
};

}  // namespace

std::vector<const TClass*> RegisterDesignableControls(TControlOrder order) {
    std::vector<const TClass*> classes;
    classes.reserve(std::size(DesignableClasses));
    for (TClassOf classOf : DesignableClasses) classes.push_back(&classOf());
    for (const TClass* cls : classes) RegisterClass(*cls);
    (void)order;
    return classes;
}

}  // namespace winlib
