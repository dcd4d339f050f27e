// GraphicsTest.cpp — colour values and tables, fonts, pens and brushes.
#include "winlib/Graphics.h"
#include "winlib/Colors.h"
#include "winlib/Object.h"
#include "winlib/Property.h"

#include <gtest/gtest.h>

#include <QPalette>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelvory::winlib {
namespace {

// Checks the colour, font, pen and brush types against fixed values: colour constants with their
// RGB, identifier and string forms, MulDiv rounding, how a font's Size and Height derive from each
// other, its Qt font and handles, change notifications, and the published property tables. Each
// table-driven test loops over a local array under SCOPED_TRACE, so a failure names its case. The
// second namespace writes a font held by a test component to form-file bytes, then reads a changed
// copy back. The class registry must know the holder class before ReadComponentsFrom can rebuild
// it.
TEST(Colors, ConstantValues) {
    const struct {
        const char* name;
        TColor value;
        TColor expected;
    } cases[] = {
        {"clScrollBar", clScrollBar, -16777216},
        {"clActiveBorder", clActiveBorder, -16777206},
        {"clInactiveBorder", clInactiveBorder, -16777205},
        {"clAppWorkSpace", clAppWorkSpace, -16777204},
        {"clBtnFace", clBtnFace, -16777201},
        {"clInfoBk", clInfoBk, -16777192},
        {"clMaroon", clMaroon, 128},
        {"clGreen", clGreen, 32768},
        {"clNavy", clNavy, 8388608},
        {"clSilver", clSilver, 12632256},
        {"clRed", clRed, 255},
        {"clWhite", clWhite, 16777215},
        {"clNone", clNone, 536870911},
        {"clDefault", clDefault, 536870912},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Raw integers are compared rather than names, because StringToColor below also accepts a
        // colour as a plain decimal such as "-16777201". A changed constant would then read back
        // as a different colour.
        EXPECT_EQ(c.value, c.expected);
    }
}

TEST(Colors, SystemColoursResolveThroughTheFixedTable) {
    // System colours resolve through a fixed table, not through the running desktop's theme.
    // Results are $00BBGGRR integers, so clHighlight's 0x800000 carries its 0x80 in the blue byte.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
    EXPECT_EQ(ColorToRGB(clHighlight), 0x800000); // navy, as $00BBGGRR
    EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFF);
    // An index past the end of the table yields 0 instead of failing.
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), 0); // no such system colour
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    // ColorToQRgb swaps the byte order: clRed keeps red in the low byte (0x0000FF), while qRgb
    // puts red high. QRgbToColor reverses it, so qRgb(1, 2, 3) becomes 0x030201.
    EXPECT_EQ(ColorToQRgb(clRed), qRgb(255, 0, 0));
    EXPECT_EQ(ColorToQRgb(clBlue), qRgb(0, 0, 255));
    EXPECT_EQ(QRgbToColor(qRgb(1, 2, 3)), 0x030201);
    // The palette is filled from the same table: Button gets the 0xC0C0C0 that clBtnFace resolves
    // to above, and Base gets clWindow's white.
    const QPalette palette = SystemPalette();
    EXPECT_EQ(palette.color(QPalette::Button).rgb(), qRgb(192, 192, 192));
    EXPECT_EQ(palette.color(QPalette::Base).rgb(), qRgb(255, 255, 255));
}

TEST(Colors, IdentifierMapsBothWays) {
    const struct {
        TColor color;
        const char* ident;
    } cases[] = {
        {clRed, "clRed"},       {clBtnFace, "clBtnFace"}, {clSilver, "clSilver"},   {clGray, "clGray"},
        {clInfoBk, "clInfoBk"}, {clNone, "clNone"},       {clDefault, "clDefault"}, {clWindowText, "clWindowText"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ident);
        std::string ident;
        // Each case must convert both ways, from colour to identifier and from that identifier
        // back to the same colour.
        ASSERT_TRUE(ColorToIdent(c.color, ident));
        EXPECT_EQ(ident, c.ident);
        TColor color = 0;
        ASSERT_TRUE(IdentToColor(c.ident, color));
        EXPECT_EQ(color, c.color);
    }
    TColor color = 0;
    // Identifier lookup ignores case and also accepts clLtGray, which gives clSilver's value.
    // ColorToIdent(clSilver) still yields "clSilver", so the alias is only read, never written.
    EXPECT_TRUE(IdentToColor("CLLTGRAY", color));
    EXPECT_EQ(color, clSilver);
    EXPECT_FALSE(IdentToColor("clNoSuchColour", color));
    std::string ident;
    // A colour without an identifier fails ColorToIdent. ColorToString then falls back to "$" and
    // eight hex digits, a form that StringToColor accepts.
    EXPECT_FALSE(ColorToIdent(0x123456, ident));
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    EXPECT_EQ(ColorToString(clRed), "clRed");
    const struct {
        const char* text;
        bool ok;
        TColor value;
    } parses[] = {
        {"clBlue", true, clBlue}, {"$00FF00", true, 0xFF00}, {"255", true, 255}, {"-16777201", true, clBtnFace},
        {"$", false, 0},          {"red", false, 0},         {"", false, 0}};
    // StringToColor accepts an identifier, "$" hex, or a signed decimal. A "$" with no digits, an
    // unknown name such as "red", and the empty string all fail. The value is checked only when
    // parsing succeeds.
    for (const auto& p : parses) {
        SCOPED_TRACE(p.text);
        TColor value = 0;
        EXPECT_EQ(StringToColor(p.text, value), p.ok);
        if (p.ok) {
            EXPECT_EQ(value, p.value);
        }
    }
    // The property type objects expose the same tables. CharsetType matches identifiers without
    // regard to case, so "oem_charset" yields 255.
    EXPECT_EQ(ColorType().IdentOf(clRed), std::optional<std::string_view>("clRed"));
    EXPECT_EQ(CharsetType().IdentOf(1), std::optional<std::string_view>("DEFAULT_CHARSET"));
    EXPECT_EQ(CharsetType().IdentValue("oem_charset"), std::optional<int32_t>(255));
}

TEST(Graphics, MulDivRoundsAndGuardsZero) {
    const struct {
        int32_t a, b, c, expected;
    } cases[] = {
        {8, 96, 72, 11},        {-11, 72, 96, -8}, {10, 1, 4, 3}, {-10, 1, 4, -3},
        {3, 1, 2, 2},           {-3, 1, 2, -2},    {5, 5, 0, -1}, {INT32_MAX, INT32_MAX, 1, -1},
        {INT32_MIN, 1, -1, -1},
    };
    // MulDiv gives a*b/c rounded to nearest, with halves going away from zero: 8*96/72 = 10.67
    // gives 11, 10/4 = 2.5 gives 3 and -10/4 gives -3. A zero divisor gives -1, and so does a
    // quotient outside 32 bits, such as INT32_MAX squared or INT32_MIN / -1 = 2^31.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST(Font, DefaultsSizeAndHeight) {
    TFont font;
    EXPECT_EQ(font.GetColor(), clWindowText);
    // A new font is 8 points at 96 pixels per inch: 8*96/72 = 10.67 rounds to 11, kept as Height
    // -11. Size reads back MulDiv(11, 72, 96) = 8.25, which is 8.
    EXPECT_EQ(font.GetHeight(), -11);
    EXPECT_EQ(font.GetSize(), 8);
    EXPECT_EQ(font.GetName(), "MS Sans Serif");
    EXPECT_EQ(font.GetPitch(), fpDefault);
    EXPECT_EQ(font.GetCharset(), DEFAULT_CHARSET);
    EXPECT_EQ(font.GetPixelsPerInch(), 96);
    font.SetSize(12);
    // 12*96/72 is exactly 16, so Height becomes -16 and Size reads back 12 without rounding.
    EXPECT_EQ(font.GetHeight(), -16);
    EXPECT_EQ(font.GetSize(), 12);
    // A script may set PixelsPerInch to 0; sizes then never divide by it.
    font.SetPixelsPerInch(0);
    // The expected 1 fits Size = -MulDiv(Height, 72, PixelsPerInch): the zero divisor makes MulDiv
    // give -1, and the sign change turns that into 1.
    EXPECT_EQ(font.GetSize(), 1);
    font.SetSize(10);
    // Converting from Size multiplies by PixelsPerInch, so at 0 the height becomes 0 rather than
    // failing.
    EXPECT_EQ(font.GetHeight(), -MulDiv(10, 0, 72));
    // Reading the colour back gives the system colour value, not its RGB.
    font.SetColor(clBtnFace);
    // The colour is kept as given; it is resolved to RGB only when drawn.
    EXPECT_EQ(font.GetColor(), -16777201);
}

// Size and Height convert through MulDiv and a sign change; extreme values a script can write
// keep to 32-bit arithmetic (a result of -2^31 negates to itself) instead of overflowing.
TEST(Font, SizeAndHeightAtTheLimits) {
    const struct {
        const char* what;
        int32_t pixelsPerInch;
        bool setSize; // else the height is set
        int32_t value;
        int32_t height, size;
    } cases[] = {
        // -1610612736 * 96 / 72 = -2^31 exactly.
        {"size whose height is -2^31", 96, true, -1610612736, INT32_MIN, 1610612736},
        // 2^31 / 72 * 72 = 2^31 is again -2^31 in 32 bits.
        {"height -2^31 at 72 per inch", 72, false, INT32_MIN, INT32_MIN, INT32_MIN},
        {"size too large for a height", 96, true, INT32_MAX, 1, -1},
        {"height at its largest", 72, false, INT32_MAX, INT32_MAX, -INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFont font;
        font.SetPixelsPerInch(c.pixelsPerInch);
        if (c.setSize)
            font.SetSize(c.value);
        else
            font.SetHeight(c.value);
        // The expectations fit Height = -MulDiv(Size, ppi, 72) in 32 bits. Size INT32_MAX
        // overflows MulDiv to -1, so Height is 1 and Size reads -MulDiv(1, 72, 96) = -1. Height
        // INT32_MAX at 72 per inch gives Size -INT32_MAX.
        EXPECT_EQ(font.GetHeight(), c.height);
        EXPECT_EQ(font.GetSize(), c.size);
    }
}

TEST(Font, QtFontFollowsTheFont) {
    TFont font;
    font.SetHeight(-20);
    font.SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsUnderline));
    font.SetName("Courier New");
    const QFont q = font.ToQFont();
    // The pixel size is the magnitude of the negative height.
    EXPECT_EQ(q.pixelSize(), 20);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.underline());
    EXPECT_FALSE(q.italic());
    // "Courier New" maps to the generic "Monospace" family instead of being passed through by
    // name.
    EXPECT_EQ(q.family(), "Monospace");
    font.SetHeight(INT32_MIN);
    // INT32_MIN has no positive 32-bit counterpart, and the pixel size comes out capped at 4096.
    EXPECT_EQ(font.ToQFont().pixelSize(), 4096);
}

TEST(Font, HandlesCopyLivingFontsOnly) {
    TFont source;
    source.SetName("Arial");
    source.SetHeight(-30);
    // A handle is nonzero, stays the same across calls on one font, and differs between fonts.
    const int32_t handle = source.GetHandle();
    EXPECT_NE(handle, 0);
    EXPECT_EQ(source.GetHandle(), handle);
    TFont target;
    EXPECT_NE(target.GetHandle(), handle);
    // SetHandle copies the name and height of the living font that owns the handle.
    target.SetHandle(handle);
    EXPECT_EQ(target.GetName(), "Arial");
    EXPECT_EQ(target.GetHeight(), -30);
    target.SetHandle(12345); // unknown: ignored
    EXPECT_EQ(target.GetName(), "Arial");
    int32_t gone = 0;
    {
        TFont temporary;
        temporary.SetName("Gone");
        gone = temporary.GetHandle();
    }
    // Once the temporary font is destroyed its handle is no longer recognised, so target keeps
    // "Arial".
    target.SetHandle(gone);
    EXPECT_EQ(target.GetName(), "Arial");
}

TEST(GraphicsObjects, OnChangeFiresOnRealChangesOnly) {
    TPen pen;
    TBrush brush;
    TFont font;
    int changes = 0;
    // One counter is shared by all three objects' OnChange events.
    const TNotifyEvent count([&](TObject*) { ++changes; });
    pen.OnChange = count;
    brush.OnChange = count;
    font.OnChange = count;
    pen.SetWidth(3);
    pen.SetWidth(3);
    pen.SetMode(pmXor);
    pen.SetStyle(psDot);
    pen.SetColor(clRed);
    // The second SetWidth(3) leaves the width as it was and does not fire, so five calls give four
    // changes.
    EXPECT_EQ(changes, 4);
    brush.SetStyle(bsClear);
    brush.SetColor(clWhite); // a colour makes a clear brush solid again
    EXPECT_EQ(brush.GetStyle(), bsSolid);
    // SetColor on a clear brush changes both its colour and its style, yet fires only once: 4 +
    // SetStyle + SetColor = 6.
    EXPECT_EQ(changes, 6);
    font.SetSize(8); // already 8 points
    font.SetName(""); // an empty name is ignored
    EXPECT_EQ(changes, 6);
    font.SetStyle(FontStyleBit(fsItalic));
    EXPECT_EQ(changes, 7);
    TPen copy;
    // Assign copies the pen's width and mode. Assigning from another class throws instead of
    // copying part of it.
    copy.Assign(&pen);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.GetMode(), pmXor);
    EXPECT_THROW(copy.Assign(&brush), Exception);
}

TEST(GraphicsObjects, PublishedPropertiesAndDefaults) {
    const struct {
        const TClass* cls;
        const char* names;
    } tables[] = {
        {&TFont::StaticClass(), "Charset Color Height Name Pitch Size Style "},
        {&TPen::StaticClass(), "Color Mode Style Width "},
        {&TBrush::StaticClass(), "Color Style "},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.cls->ClassName());
        std::string names;
        std::vector<std::string> sorted;
        // The property order is not relied on; the names are sorted and joined, each followed by a
        // space, to match one string.
        for (const TPropInfo* p : t.cls->Properties()) sorted.push_back(p->Name);
        std::sort(sorted.begin(), sorted.end());
        for (const auto& n : sorted) names += n + " ";
        EXPECT_EQ(names, t.names);
    }
    // Property lookup ignores case, so "WIDTH" finds Width.
    const TPropInfo* width = TPen::StaticClass().FindProperty("WIDTH");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->DefaultValue, std::optional<int64_t>(1));
    const TPropInfo* size = TFont::StaticClass().FindProperty("Size");
    ASSERT_NE(size, nullptr);
    TFont font;
    // Size is derived from Height, so it is not stored; this is why the stream below has
    // Font.Height but no Font.Size.
    EXPECT_FALSE(size->IsStored(font));
    const TPropInfo* color = TFont::StaticClass().FindProperty("Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->Type, &ColorType());
    // Color has no default, which fits Font.Color being written below even for a new font.
    EXPECT_FALSE(color->DefaultValue.has_value());
    // SetValue takes an int64 TPropValue, so the colour is widened explicitly.
    color->SetValue(font, TPropValue(int64_t{clRed}));
    EXPECT_EQ(font.GetColor(), clRed);
    const TPropInfo* mode = TPen::StaticClass().FindProperty("Mode");
    ASSERT_NE(mode, nullptr);
    // EnumNames is indexed by the enum value itself.
    EXPECT_EQ(mode->Type->EnumNames().at(pmNotXor), "pmNotXor");
}

} // namespace
} // namespace kelvory::winlib

// ----- form file streaming of fonts -----

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Component.h"
#include "winlib/Reader.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include "HolderComponent.h"
#include "StreamBytes.h"

namespace graphics_test {
namespace {

using namespace kelvory::winlib;

using TFontHolder = kelvory::winlib::test::THolderComponent<TFont, "TFontHolder", "Font">;

using stream_bytes::Str;

TEST(FontStreaming, DefaultFontWritesItsIdentifiersAndHeight) {
    TComponent root(nullptr);
    auto* holder = new TFontHolder(&root);
    holder->SetName("F1");
    TMemoryStream stream;
    WriteComponentsTo(stream, &root, {holder});
    // Charset and Color by identifier, Height as an 8-bit integer, Name as a short string, Style
    // as an empty set; Pitch is at its default and Size is never stored.
    const std::string expected = std::string("TPF0") + Str("TFontHolder") + Str("F1") + Str("Font.Charset") + "\x07" +
                                 Str("DEFAULT_CHARSET") + Str("Font.Color") + "\x07" + Str("clWindowText") +
                                 Str("Font.Height") + "\x02\xF5" + Str("Font.Name") + "\x06" + Str("MS Sans Serif") +
                                 Str("Font.Style") + "\x0B" + std::string(1, '\0') + std::string(3, '\0');
    // The default Height -11 fits one signed byte, written as 0xF5 (256 - 11).
    EXPECT_EQ(stream.GetBytes(), expected);

    // Values a new font does not have: a colour with no identifier, two style bits and a pitch
    // other than the default.
    holder->Get()->SetColor(0x123456);
    holder->Get()->SetStyle(FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut));
    holder->Get()->SetPitch(fpFixed);
    TMemoryStream changed;
    WriteComponentsTo(changed, &root, {holder});
    TClassRegistry registry;
    registry.Register(TFontHolder::StaticClass());
    TComponent target(nullptr);
    // Writing left the position at the end, so the stream must be rewound before it is read.
    changed.SetPosition(0);
    TReaderOptions options;
    options.Root = &target;
    options.Registry = &registry;
    // The reader creates each component under options.Root and finds its class by name in
    // options.Registry.
    const std::vector<TComponent*> read = ReadComponentsFrom(changed, options);
    ASSERT_EQ(read.size(), 1u);
    auto* back = read[0]->As<TFontHolder>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Get()->GetColor(), 0x123456);
    EXPECT_EQ(back->Get()->GetStyle(), FontStyleBit(fsBold) | FontStyleBit(fsStrikeOut));
    EXPECT_EQ(back->Get()->GetPitch(), fpFixed);
}

} // namespace
} // namespace graphics_test
