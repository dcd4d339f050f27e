// PrototypeStreamingTest.cpp — the palette prototypes of the custom-drawn, animated, viewer and
// placeholder controls, written byte for byte; their property tables are the form-file format.
#include "PaletteTestSupport.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Exception.h"
#include "winlib/Looks.h"
#include "winlib/Property.h"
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

#include <QFile>

#include <functional>
#include <memory>
#include <random>
#include <set>

namespace palette_test {
namespace {

// The environment's main window: it publishes the 3-D view prototype's handler.
class TPrototypeRoot : public TComponent {
    // The class needs its own registered class record so that its published method can be found by
    // name, both when the 3-D view prototype is set up and when a read names the handler.
    WINLIB_OBJECT
public:
    explicit TPrototypeRoot(TComponent* owner) : TComponent(owner) {}
    // An empty handler is enough: the tests only check that the event is stored by this name and
    // bound again on reading; it is never called.
    void Dpst_Tmorfit3dWorldAfterInitialize(TObject*) {}
};

} // namespace
} // namespace palette_test

// Publishing the handler in the class's members lets ClassType().FindMethod look it up by name,
// and lets a reader whose root is a TPrototypeRoot resolve the stored name
// "Dpst_Tmorfit3dWorldAfterInitialize".
WINLIB_DEFINE_CLASS(palette_test::TPrototypeRoot, kelvory::winlib::TComponent, [](kelvory::winlib::TClassMembers& m) {
    m.AddMethod(kelvory::winlib::PublishMethod("Dpst_Tmorfit3dWorldAfterInitialize",
                                               &palette_test::TPrototypeRoot::Dpst_Tmorfit3dWorldAfterInitialize));
})

namespace palette_test {
namespace {

// The 96 bytes of the 3-D view's stored data: any bytes will do, all 256 values among them.
std::string WorldData() {
    std::string data;
    // Byte i is (i * 37 + 11) mod 256, so the data starts 11, 48, 85 and no byte depends on
    // anything but its index; the same call gives the same 96 bytes on both the writing and the
    // checking side.
    for (int i = 0; i < 96; ++i) data += static_cast<char>((i * 37 + 11) & 0xFF);
    return data;
}

// Bounds as the writer puts them: each value by the smallest integer code that holds it.
std::string BoundsRows(const std::string& left, const std::string& top, const std::string& width,
                       const std::string& height) {
    // Rows come in the writer's fixed order Left, Top, Width, Height; each argument is the
    // already-coded value, type byte included, not a plain number.
    return Str("Left") + left + Str("Top") + top + Str("Width") + width + Str("Height") + height;
}
// The coded values shared by most cases; -50 is the one byte CE, the same two's-complement form
// that turns the font heights -32 and -27 into E0 and E5 below.
const std::string Minus50 = "\x02\xCE";
// Zero is built from a std::string plus a char because a literal with an embedded NUL would be cut
// short at that byte.
const std::string Zero = std::string("\x02") + '\0';
const std::string Twenty = "\x02\x14";
const std::string Fifty = "\x02\x32";
// The hot-track font rows of the bouncing and appearing labels, which they write even when nothing
// in setUp touches them.
const std::string DefaultFont = FontRows("HotTrackFont.", "clWindowText", "\x02\xF5", "MS Sans Serif");
// ParentColor is written as one of two bare type bytes with no value after it, one for true and
// one for false, as the cases below show.
const std::string ParentColorTrue = Str("ParentColor") + "\x09";
const std::string ParentColorFalse = Str("ParentColor") + "\x08";

// One palette prototype: the class to create by name, the settings made on it, its bounds, and the
// exact bytes expected after its Name row.
struct TPrototypeCase {
    const char* className;
    // May be null; it runs after the name is set and before the bounds, with the root passed so
    // that event handlers can be bound to it.
    std::function<void(TControl&, TPrototypeRoot&)> setUp; // besides name and bounds
    QRect bounds;
    std::string properties; // every row after Name, as derived from the class's table
};

const std::vector<TPrototypeCase>& PrototypeCases() {
    // The cases are built once on first use and shared by all four tests, so every test sees the
    // same rows in the same order.
    static const std::vector<TPrototypeCase> cases = {
        {"TJvScrollingLabel",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TJvScrollingLabel&>(c).SetAutoSize(false);
             c.SetText("www.kelvory.example");
         },
         QRect(-50, -50, 20, 20),
         BoundsRows(Minus50, Minus50, Twenty, Twenty) + Str("AutoSize") + "\x08" + ParentColorTrue + Str("Text") +
             "\x06" + Str("www.kelvory.example")},
        {"TJvBouncingLabel", nullptr, QRect(215, 87, 117, 13),
         BoundsRows(std::string("\x03\xD7") + '\0', "\x02\x57", "\x02\x75", "\x02\x0D") + Str("Caption") + "\x06" +
             Str("Dpst_TJvBouncingLabel") + DefaultFont + ParentColorTrue},
        {"TJvAppearingLabel", nullptr, QRect(-50, -50, 120, 13),
         BoundsRows(Minus50, Minus50, "\x02\x78", "\x02\x0D") + Str("Caption") + "\x06" +
             Str("Dpst_TJvAppearingLabel") + DefaultFont + ParentColorTrue},
        {"TJvStarfield", nullptr, QRect(-50, -50, 20, 20),
         BoundsRows(Minus50, Minus50, Twenty, Twenty) + Str("Color") + "\x07" + Str("clBlack")},
        {"TJvxClock", nullptr, QRect(-50, -50, 20, 20),
         BoundsRows(Minus50, Minus50, Twenty, Twenty) + Str("Color") + "\x07" + Str("clBtnFace") + ParentColorFalse},
        {"TJvAnimatedImage",
         [](TControl& c, TPrototypeRoot&) { static_cast<TJvAnimatedImage&>(c).SetTransparentColor(clNone); },
         QRect(-50, -50, 20, 20),
         BoundsRows(Minus50, Minus50, Twenty, Twenty) + Str("TransparentColor") + "\x07" + Str("clNone")},
        {"TJvSwitch", nullptr, QRect(-50, -50, 20, 20),
         BoundsRows(Minus50, Minus50, Twenty, Twenty) + Str("Caption") + "\x06" + Str("Dpst_TJvSwitch") +
             ParentColorTrue},
        {"TJvDice",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TJvDice&>(c).SetRotate(false);
             static_cast<TJvDice&>(c).SetShowFocus(false);
         },
         QRect(-50, -50, 66, 66),
         BoundsRows(Minus50, Minus50, "\x02\x42", "\x02\x42") + ParentColorTrue + Str("ShowFocus") + "\x08"},
        {"Tmorfit3dWorld",
         [](TControl& c, TPrototypeRoot& root) {
             auto& world = static_cast<Tmorfit3dWorld&>(c);
             world.OnAfterInitialize = TNotifyEvent(
                 TMethod::Published(*root.ClassType().FindMethod("Dpst_Tmorfit3dWorldAfterInitialize"), root));
             world.SetControlData(WorldData());
         },
         QRect(0, 0, 50, 50),
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("OnAfterInitialize") + "\x07" +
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
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("DefFontName") + "\x06" + Str("Times New Roman") +
             Str("DefPreFontName") + "\x06" + Str("Courier New")},
        {"TLMDGraphicLabel",
         [](TControl& c, TPrototypeRoot&) {
             static_cast<TLMDGraphicLabel&>(c).GetBevel()->SetMode(TLabelBevelMode::bmCustom);
             c.GetFont()->SetName("Arial");
             c.GetFont()->SetHeight(-32);
         },
         QRect(0, 0, 50, 50),
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("Bevel.Mode") + "\x07" + Str("bmCustom") + Str("Caption") + "\x06" +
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
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("Color") + "\x07" + Str("clBtnFace") +
             Str("Colors.DisabledMemoryButtons") + "\x07" + Str("clGray") + Str("Colors.EditButtons") + "\x07" +
             Str("clMaroon") + Str("Colors.FunctionButtons") + "\x07" + Str("clNavy") + Str("Colors.MemoryButtons") +
             "\x07" + Str("clRed") + Str("Colors.NumberButtons") + "\x07" + Str("clBlue") +
             Str("Colors.OperatorButtons") + "\x07" + Str("clRed") + Str("Label.Visible") + "\x08" + ParentColorFalse},
        {"TEsLabel",
         [](TControl& c, TPrototypeRoot&) {
             c.GetFont()->SetColor(clGray);
             c.GetFont()->SetName("Times New Roman");
             c.GetFont()->SetHeight(-27);
         },
         QRect(0, 0, 50, 50),
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("Caption") + "\x06" + Str("Dpst_TEsLabel") +
             FontRows("Font.", "clGray", "\x02\xE5", "Times New Roman") + ParentColorTrue + Str("ParentFont") + "\x08"},
        {"TEsGradient", nullptr, QRect(0, 0, 50, 50), BoundsRows(Zero, Zero, Fifty, Fifty)},
        {"TMediaPlayer", nullptr, QRect(0, 0, 253, 50), BoundsRows(Zero, Zero, std::string("\x03\xFD") + '\0', Fifty)},
        {"TOleContainer", nullptr, QRect(0, 0, 50, 50),
         BoundsRows(Zero, Zero, Fifty, Fifty) + Str("Caption") + "\x06" + Str("Dpst_TOleContainer") + Str("Color") +
             "\x07" + Str("clWindow") + ParentColorFalse},
    };
    return cases;
}

// Makes the prototype of [row] in [root], its class found by name.
TControl* MakePrototype(const TPrototypeCase& row, TPrototypeRoot& root) {
    const TClass* cls = FindClass(row.className);
    if (!cls) return nullptr;
    // Any class found but not derived from TControl yields null here, which the tests turn into a
    // failed assertion.
    auto* control = dynamic_cast<TControl*>(cls->CreateComponent(&root));
    if (!control) return nullptr;
    // Captions and texts that setUp does not set come out equal to this name in the expected rows,
    // for example Caption "Dpst_TJvSwitch".
    control->SetName(std::string("Dpst_") + row.className);
    if (row.setUp) row.setUp(*control, root);
    // Bounds are set last, after setUp has made such changes as switching AutoSize off, so that
    // the bounds rows match the case.
    control->SetBounds(row.bounds.x(), row.bounds.y(), row.bounds.width(), row.bounds.height());
    return control;
}

class PalettePrototypes : public testing::Test {
protected:
    void SetUp() override {
        test::EnsureApplication();
        // Every test here looks classes up by name, so the designable controls must be in the
        // registry first; the order chosen does not matter for these tests.
        RegisterDesignableControls(TControlOrder::Runtime);
    }
};

TEST_F(PalettePrototypes, WriteExactlyTheirPresetProperties) {
    // A fresh root per case keeps each prototype the root's only child, so WriteOne writes just
    // that one component.
    for (const TPrototypeCase& row : PrototypeCases()) {
        SCOPED_TRACE(row.className);
        TPrototypeRoot root(nullptr);
        TControl* control = MakePrototype(row, root);
        // ASSERT ends the whole test at the first class that cannot be made, since the later
        // checks would dereference null.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(WriteOne(&root, control),
                  Component(row.className, std::string("Dpst_") + row.className, row.properties));
    }
}

TEST_F(PalettePrototypes, ReadBackAsWrittenAndWriteTheSameBytesAgain) {
    for (const TPrototypeCase& row : PrototypeCases()) {
        SCOPED_TRACE(row.className);
        TPrototypeRoot root(nullptr);
        TControl* control = MakePrototype(row, root);
        ASSERT_NE(control, nullptr);
        // Tag and hint are given non-default values so that the round trip also covers rows that
        // the preset cases never write.
        control->SetTag(7);
        control->SetHint("hint");
        const std::string bytes = WriteOne(&root, control);
        // With KELVORY_SEED_DIR set, the files are kept as seeds for the form-file fuzzer.
        if (const QString seeds = qEnvironmentVariable("KELVORY_SEED_DIR"); !seeds.isEmpty()) {
            QFile seed(seeds + "/" + QString::fromLatin1(row.className));
            // The seed is a whole form file: a signature in front and a closing zero byte after
            // the component's bytes.
            const std::string file = "TPF0" + bytes + '\0';
            if (seed.open(QIODevice::WriteOnly)) seed.write(file.data(), static_cast<qint64>(file.size()));
        }
        // Reading into another TPrototypeRoot lets the stored handler name resolve against that
        // root's published method.
        TPrototypeRoot target(nullptr);
        TComponent* back = ReadOne(bytes, &target, nullptr);
        ASSERT_NE(back, nullptr);
        ExpectSameProperties(*control, *back, "");
        EXPECT_EQ(back->GetName(), control->GetName());
        // Writing what was read must reproduce the bytes exactly, so any row lost, added or
        // reordered on reading fails here.
        EXPECT_EQ(WriteOne(&target, back), bytes);
        // The 3-D view's raw data and event are checked directly as well, since both are absent
        // from the compared properties or are only held by name.
        if (auto* world = dynamic_cast<Tmorfit3dWorld*>(back)) {
            EXPECT_EQ(world->GetControlData(), WorldData());
            EXPECT_TRUE(world->OnAfterInitialize.IsAssigned());
        }
    }
}

TEST_F(PalettePrototypes, WorldViewKeepsItsStoredBytesWhateverTheirLength) {
    // A fixed seed makes the random data the same on every run, so a failure repeats.
    std::mt19937 random(2026);
    for (size_t length :
         {size_t{0}, size_t{1}, size_t{95}, size_t{96}, size_t{97}, size_t{255}, size_t{256}, size_t{70000}}) {
        SCOPED_TRACE(length);
        std::string data(length, '\0');
        // Masking to the low 8 bits gives every byte value an equal chance, including zero bytes
        // inside the data.
        for (char& c : data) c = static_cast<char>(random() & 0xFF);
        TComponent root(nullptr);
        auto* world = new Tmorfit3dWorld(&root);
        world->SetName("World1");
        world->SetControlData(data);
        const std::string bytes = WriteOne(&root, world);
        TComponent target(nullptr);
        // dynamic_cast yields null if the read made any other class, which the next assertion
        // reports.
        auto* back = dynamic_cast<Tmorfit3dWorld*>(ReadOne(bytes, &target, nullptr));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetControlData(), data);
        EXPECT_EQ(WriteOne(&target, back), bytes);
    }
    // A length beyond the bytes that follow is refused, not trusted.
    TComponent root(nullptr);
    auto* world = new Tmorfit3dWorld(&root);
    world->SetName("World1");
    world->SetControlData(std::string(96, 'x'));
    std::string bytes = WriteOne(&root, world);
    // The offset skips the property name and the one type byte after it, landing on the 4-byte
    // length that, as in the prototype's row, comes before the data.
    const size_t at = bytes.find(Str("ControlData")) + Str("ControlData").size() + 1;
    // A length of 0x7FFFFFFF claims about 2 GB while only 96 bytes follow, so the reader has to
    // check it against what remains.
    bytes.replace(at, 4, Le32(0x7FFFFFFF));
    TComponent target(nullptr);
    EXPECT_THROW(ReadOne(bytes, &target, nullptr), EReadError);
}

// Renders every prototype offscreen in each look, at its palette size and, for the small ones, at
// a size a person can read; none may come out blank. With KELVORY_RENDER_DIR set the pictures
// are saved there as PNG files to be looked at.
TEST_F(PalettePrototypes, RenderInEveryLook) {
    const QString folder = qEnvironmentVariable("KELVORY_RENDER_DIR");
    // The look is global, so it is saved here and put back at the end for the tests that follow.
    const TLook saved = CurrentLook();
    for (TLook look : {TLook::Plain, TLook::Themed, TLook::Old}) {
        SetLook(look);
        for (const TPrototypeCase& row : PrototypeCases()) {
            std::vector<QSize> sizes = {row.bounds.size()};
            // Controls narrower than 100 or lower than 40 are also drawn at 240 x 160: the
            // bouncing label at 117 x 13 gets both sizes, the media player at 253 x 50 only its
            // own.
            if (row.bounds.width() < 100 || row.bounds.height() < 40) sizes.push_back(QSize(240, 160));
            for (const QSize size : sizes) {
                SCOPED_TRACE(std::string(row.className) + " " + std::to_string(static_cast<int>(look)) + " " +
                             std::to_string(size.width()));
                TPrototypeRoot root(nullptr);
                // Each size gets a new parent of that size, and the control is placed at 0,0 with
                // the same size below, so it fills the whole parent.
                auto parent = MakeParent(size.width(), size.height());
                TControl* control = MakePrototype(row, root);
                ASSERT_NE(control, nullptr);
                // A fixed time makes the clock's face the same on every run instead of following
                // the system clock.
                if (auto* clock = dynamic_cast<TJvxClock*>(control))
                    clock->SetTimeSource([] { return QTime(10, 42, 5); });
                // The animated image has no picture of its own, so a 32 x 16 strip is given to it
                // and split into two glyphs.
                if (auto* image = dynamic_cast<TJvAnimatedImage*>(control)) {
                    QImage strip(32, 16, QImage::Format_RGB32);
                    strip.fill(Qt::darkCyan);
                    strip.fill(QColor(Qt::yellow).rgb());
                    // The diagonal is drawn only in the left 16 columns, so the two halves of the
                    // strip differ.
                    for (int x = 0; x < 16; ++x) strip.setPixelColor(x, x, Qt::darkCyan);
                    TBitmap bitmap;
                    bitmap.SetImage(strip);
                    image->SetGlyph(&bitmap);
                    image->SetNumGlyphs(2);
                }
                control->SetParent(parent.get());
                control->SetBounds(0, 0, size.width(), size.height());
                // The appearing label starts out unseen; it is stepped until it has fully
                // appeared, or it would render as plain background.
                if (auto* appearing = dynamic_cast<TJvAppearingLabel*>(control))
                    while (!appearing->HasAppeared()) appearing->Step();
                auto* windowed = dynamic_cast<TWinControl*>(control);
                // A graphic control has no widget to paint, so its parent is rendered instead;
                // since the control covers the parent, the picture is still the control's.
                const QImage picture = Render(windowed ? *windowed : static_cast<TWinControl&>(*parent));
                std::set<QRgb> colours;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
                // At least two colours rules out a picture that is one flat fill.
                EXPECT_GE(colours.size(), 2u);
                // Render fills the picture with magenta before painting, so any magenta left means
                // a pixel nothing drew.
                EXPECT_EQ(colours.count(QColor(Qt::magenta).rgb()), 0u); // every pixel drawn
                // The file name carries class, look number and size, e.g. TJvDice-1-240x160.png,
                // so the pictures from all three looks sit side by side.
                if (!folder.isEmpty())
                    picture.save(QStringLiteral("%1/%2-%3-%4x%5.png")
                                     .arg(folder, QString::fromLatin1(row.className))
                                     .arg(static_cast<int>(look))
                                     .arg(size.width())
                                     .arg(size.height()));
            }
        }
    }
    SetLook(saved);
}

} // namespace
} // namespace palette_test
