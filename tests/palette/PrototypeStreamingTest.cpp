// PrototypeStreamingTest.cpp — the palette prototypes of the custom-drawn, animated, viewer and
// placeholder controls, written byte for byte; their property tables are the form-file format.
#include "PaletteTestSupport.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/palette/AnimatedImage.h"
#include "winlib/palette/AnimatedLabels.h"
#include "winlib/palette/Calculator.h"
#include "winlib/palette/Clock.h"
#include "winlib/palette/DesignableControls.h"
#include "winlib/palette/EffectLabels.h"
#include "winlib/palette/Gradient.h"
#include "winlib/palette/HtmlViewer.h"
#include "winlib/palette/Placeholders.h"
#include "winlib/palette/Starfield.h"
#include "winlib/palette/SwitchAndDice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace palette_test {
namespace {

// The environment's main window: it publishes the 3-D view prototype's handler.
class TPrototypeRoot : public TComponent {
    WINLIB_OBJECT
public:
    explicit TPrototypeRoot(TComponent* owner) : TComponent(owner) {}
    void Dpst_Tmorfit3dWorldAfterInitialize(TObject*) {}
};

}  // namespace
}  // namespace palette_test

WINLIB_DEFINE_CLASS(palette_test::TPrototypeRoot, winlib::TComponent, [](winlib::TClassMembers& m) {
    m.AddMethod(winlib::PublishMethod("Dpst_Tmorfit3dWorldAfterInitialize",
                                      &palette_test::TPrototypeRoot::Dpst_Tmorfit3dWorldAfterInitialize));
})

namespace palette_test {
namespace {

// The 96 bytes of the 3-D view's stored data: any bytes will do, all 256 values among them.
std::string WorldData() {
    std::string data;
    for (int i = 0; i < 96; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    return data;
}

// Bounds as the writer puts them: each value by the smallest integer code that holds it.
std::string Bounds(const std::string& left, const std::string& top, const std::string& width, const std::string& height) {
    return Str("Left") + left + Str("Top") + top + Str("Width") + width + Str("Height") + height;
}
const std::string Minus50 = "\x02\xCE";
const std::string Zero = std::string("\x02") + '\0';
const std::string Twenty = "\x02\x14";
const std::string Fifty = "\x02\x32";
const std::string DefaultFont = FontRows("HotTrackFont.", "clWindowText", "\x02\xF5", "MS Sans Serif");
const std::string ParentColorTrue = Str("ParentColor") + "\x09";
const std::string ParentColorFalse = Str("ParentColor") + "\x08";

struct TPrototypeCase {
    const char* className;
    std::function<void(TControl&, TPrototypeRoot&)> setUp;   // besides name and bounds
    QRect bounds;
    std::string properties;   // every row after Name, as derived from the class's table
};

TEST(PalettePrototypes, WriteExactlyTheirPresetProperties) {
    test::EnsureApplication();
    RegisterDesignableControls(TControlOrder::Runtime);
    const std::vector<TPrototypeCase> cases = {
        {"TJvScrollingLabel",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TJvScrollingLabel&>(c).SetAutoSize(false);
             c.SetText("www.kelvory.example");
         },
         QRect(-50, -50, 20, 20),
         Bounds(Minus50, Minus50, Twenty, Twenty) + Str("AutoSize") + "\x08" + ParentColorTrue + Str("Text") + "\x06" +
             Str("www.kelvory.example")},
        {"TJvBouncingLabel", nullptr, QRect(215, 87, 117, 13),
         Bounds(std::string("\x03\xD7") + '\0', "\x02\x57", "\x02\x75", "\x02\x0D") + Str("Caption") + "\x06" +
             Str("Dpst_TJvBouncingLabel") + DefaultFont + ParentColorTrue},
        {"TJvAppearingLabel", nullptr, QRect(-50, -50, 120, 13),
         Bounds(Minus50, Minus50, "\x02\x78", "\x02\x0D") + Str("Caption") + "\x06" + Str("Dpst_TJvAppearingLabel") +
             DefaultFont + ParentColorTrue},
        {"TJvStarfield", nullptr, QRect(-50, -50, 20, 20),
         Bounds(Minus50, Minus50, Twenty, Twenty) + Str("Color") + "\x07" + Str("clBlack")},
        {"TJvxClock", nullptr, QRect(-50, -50, 20, 20),
         Bounds(Minus50, Minus50, Twenty, Twenty) + Str("Color") + "\x07" + Str("clBtnFace") + ParentColorFalse},
        {"TJvAnimatedImage",
         [](TControl& c, TPrototypeRoot&) { static_cast<TJvAnimatedImage&>(c).SetTransparentColor(clNone); },
         QRect(-50, -50, 20, 20),
         Bounds(Minus50, Minus50, Twenty, Twenty) + Str("TransparentColor") + "\x07" + Str("clNone")},
        {"TJvSwitch", nullptr, QRect(-50, -50, 20, 20),
         Bounds(Minus50, Minus50, Twenty, Twenty) + Str("Caption") + "\x06" + Str("Dpst_TJvSwitch") + ParentColorTrue},
        {"TJvDice",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TJvDice&>(c).SetRotate(false);
             static_cast<TJvDice&>(c).SetShowFocus(false);
         },
         QRect(-50, -50, 66, 66),
         Bounds(Minus50, Minus50, "\x02\x42", "\x02\x42") + ParentColorTrue + Str("ShowFocus") + "\x08"},
        {"Tmorfit3dWorld",
         [](TControl& c, TPrototypeRoot& root) {
             auto& world = static_cast<Tmorfit3dWorld&>(c);
             world.OnAfterInitialize = TNotifyEvent(
                 TMethod::Published(*root.ClassType().FindMethod("Dpst_Tmorfit3dWorldAfterInitialize"), root));
             world.SetControlData(WorldData());
         },
         QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("OnAfterInitialize") + "\x07" +
             Str("Dpst_Tmorfit3dWorldAfterInitialize") + Str("ControlData") + "\x0A" + Le32(96) + WorldData()},
        {"ThtmlLite",
         [](TControl& c, TPrototypeRoot&) {
             auto& html = static_cast<ThtmlLite&>(c);
             html.SetBorderStyle(THtmlBorderStyle::htFocused);
             html.SetHistoryMaxCount(0);
             html.SetDefFontName("Times New Roman");
             html.SetDefPreFontName("Courier New");
             html.SetNoSelect(false);
             html.SetCharSet(DEFAULT_CHARSET);
             html.SetHtmlOptions(0);
         },
         QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("DefFontName") + "\x06" + Str("Times New Roman") + Str("DefPreFontName") +
             "\x06" + Str("Courier New")},
        {"TLMDGraphicLabel",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TLMDGraphicLabel&>(c).GetBevel()->SetMode(TLabelBevelMode::bmCustom);
             c.GetFont()->SetName("Arial");
             c.GetFont()->SetHeight(-32);
         },
         QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("Bevel.Mode") + "\x07" + Str("bmCustom") + Str("Caption") + "\x06" +
             Str("Dpst_TLMDGraphicLabel") + FontRows("Font.", "clWindowText", "\x02\xE0", "Arial") + ParentColorTrue +
             Str("ParentFont") + "\x08"},
        {"TEsCalculator",
         [](TControl& c, TPrototypeRoot&) {
             TCalculatorColors& colors = *static_cast<TEsCalculator&>(c).GetColors();
             colors.DisabledMemoryButtons = clGray;
             colors.Display = clWindow;
             colors.DisplayText = clWindowText;
             colors.EditButtons = clMaroon;
             colors.FunctionButtons = clNavy;
             colors.MemoryButtons = clRed;
             colors.NumberButtons = clBlue;
             colors.OperatorButtons = clRed;
             TCalculatorLabel& label = *static_cast<TEsCalculator&>(c).GetLabel();
             label.OffsetX = 0;
             label.OffsetY = 0;
             label.Visible = false;
         },
         QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("Color") + "\x07" + Str("clBtnFace") + Str("Colors.DisabledMemoryButtons") +
             "\x07" + Str("clGray") + Str("Colors.EditButtons") + "\x07" + Str("clMaroon") + Str("Colors.FunctionButtons") +
             "\x07" + Str("clNavy") + Str("Colors.MemoryButtons") + "\x07" + Str("clRed") + Str("Colors.NumberButtons") +
             "\x07" + Str("clBlue") + Str("Colors.OperatorButtons") + "\x07" + Str("clRed") + Str("Label.Visible") +
             "\x08" + ParentColorFalse},
        {"TEsLabel",
         [](TControl& c, TPrototypeRoot&) {
             c.GetFont()->SetColor(clGray);
             c.GetFont()->SetName("Times New Roman");
             c.GetFont()->SetHeight(-27);
         },
         QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("Caption") + "\x06" + Str("Dpst_TEsLabel") +
             FontRows("Font.", "clGray", "\x02\xE5", "Times New Roman") + ParentColorTrue + Str("ParentFont") + "\x08"},
        {"TEsGradient", nullptr, QRect(0, 0, 50, 50), Bounds(Zero, Zero, Fifty, Fifty)},
        {"TMediaPlayer", nullptr, QRect(0, 0, 253, 50),
         Bounds(Zero, Zero, std::string("\x03\xFD") + '\0', Fifty)},
        {"TOleContainer", nullptr, QRect(0, 0, 50, 50),
         Bounds(Zero, Zero, Fifty, Fifty) + Str("Caption") + "\x06" + Str("Dpst_TOleContainer") + Str("Color") + "\x07" +
             Str("clWindow") + ParentColorFalse},
    };
    for (const TPrototypeCase& row : cases) {
        SCOPED_TRACE(row.className);
        TPrototypeRoot root(nullptr);
        const TClass* cls = FindClass(row.className);
        ASSERT_NE(cls, nullptr);
        auto* control = dynamic_cast<TControl*>(cls->CreateComponent(&root));
        ASSERT_NE(control, nullptr);
        control->SetName(std::string("Dpst_") + row.className);
        if (row.setUp) row.setUp(*control, root);
        control->SetBounds(row.bounds.x(), row.bounds.y(), row.bounds.width(), row.bounds.height());
        const std::string expected = std::string("TPF0") + Str(row.className) + Str(std::string("Dpst_") + row.className) +
                                     row.properties + std::string(3, '\0');
        EXPECT_EQ(WriteBytes(&root, control), expected);
    }
}

}  // namespace
}  // namespace palette_test
