// MessagesTest.cpp — parameter packing, key translation, shortcut texts, cursor and look tables.
#include "WidgetTestSupport.h"

#include "winlib/Cursors.h"
#include "winlib/Keys.h"
#include "winlib/Looks.h"
#include "winlib/Messages.h"
#include "winlib/QtText.h"

#include <gtest/gtest.h>

#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

namespace kelvory::winlib {
namespace {

// x goes in the low 16 bits and y in the high 16, each as a two's-complement word. 13 and 21
// become 0x000D and 0x0015, giving 0x0015000D. -3 becomes 0xFFFD. LoWordSigned and HiWordSigned
// sign-extend the words back, so 0x8000 in the high word returns -32768.
TEST(MessageParams, PointsPackAsSignedWords) {
    struct Row {
        int x, y;
        intptr_t packed;
    };
    const Row rows[] = {
        {0, 0, 0},
        {13, 21, 0x0015000D},
        {-3, 5, 0x0005FFFD},
        {-1, -1, 0xFFFFFFFF},
        {32767, -32768, static_cast<intptr_t>(0x80007FFF)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        EXPECT_EQ(MakeLParam(r.x, r.y), r.packed);
        EXPECT_EQ(LoWordSigned(r.packed), r.x);
        EXPECT_EQ(HiWordSigned(r.packed), r.y);
    }
}

TEST(MessageParams, KeyFlagsAndShiftStateAgree) {
    // Each mouse-key flag maps to one shift-state bit, and the mapping holds in both directions.
    EXPECT_EQ(KeysToShiftState(MK_LBUTTON | MK_SHIFT), ssLeft | ssShift);
    EXPECT_EQ(KeysToShiftState(MK_CONTROL | MK_RBUTTON | MK_MBUTTON), ssCtrl | ssRight | ssMiddle);
    EXPECT_EQ(ShiftStateToKeys(ssCtrl | ssLeft), MK_CONTROL | MK_LBUTTON);
    // Alt and double click have no key flag.
    EXPECT_EQ(ShiftStateToKeys(ssAlt | ssDouble), 0);
}

// These pin the numeric values of the message constants, so any change to a number fails here.
TEST(MessageNumbers, DesignerPrivatesKeepTheirValues) {
    EXPECT_EQ(WM_KEYUP, 0x0101u);
    EXPECT_EQ(DSN_PRERESIZE, 0x063Du);
    EXPECT_EQ(DSN_RESIZE, 0x063Eu);
    EXPECT_EQ(DSN_SELECT, 0x063Fu);
    EXPECT_EQ(DSN_CLIENTDEATH, 0x0640u);
    EXPECT_EQ(DSN_SELECTBYINSPECT, 0x0641u);
    EXPECT_EQ(DSN_PROPERTYCHANGED, 0x0642u);
}

TEST(KeyTranslation, QtKeysGiveVirtualKeys) {
    struct Row {
        int qt;
        bool keypad;
        uint16_t vk;
    };
    // The keypad flag chooses between keypad and main keys: Key_Plus gives 0x6B on the keypad and
    // 0xBB otherwise. Return and Enter both give 13, and Backtab gives the same 9 as Tab. A key
    // with no virtual key, such as VolumeUp, gives 0.
    const Row rows[] = {
        {Qt::Key_A, false, 65},           {Qt::Key_Z, false, 90},       {Qt::Key_0, false, 48},
        {Qt::Key_9, false, 57},           {Qt::Key_Delete, false, 46},  {Qt::Key_F1, false, 112},
        {Qt::Key_F2, false, 113},         {Qt::Key_F9, false, 120},     {Qt::Key_Return, false, 13},
        {Qt::Key_Enter, false, 13},       {Qt::Key_Escape, false, 27},  {Qt::Key_Backspace, false, 8},
        {Qt::Key_Tab, false, 9},          {Qt::Key_Backtab, false, 9},  {Qt::Key_Space, false, 32},
        {Qt::Key_Left, false, 37},        {Qt::Key_Down, false, 40},    {Qt::Key_Shift, false, 16},
        {Qt::Key_Control, false, 17},     {Qt::Key_Alt, false, 18},     {Qt::Key_Exclam, false, 49},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_5, true, 0x65},      {Qt::Key_Plus, true, 0x6B},
        {Qt::Key_Plus, false, 0xBB},      {Qt::Key_VolumeUp, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "qt key " << std::hex << r.qt << (r.keypad ? " keypad" : ""));
        EXPECT_EQ(QtKeyToVirtualKey(r.qt, r.keypad), r.vk);
    }
}

TEST(KeyTranslation, ModifiersAndButtonsGiveShiftState) {
    // Modifiers and buttons merge into one shift state; no modifier and no button gives 0.
    EXPECT_EQ(QtStateToShiftState(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton), ssShift | ssCtrl | ssLeft);
    EXPECT_EQ(QtStateToShiftState(Qt::AltModifier, Qt::RightButton | Qt::MiddleButton), ssAlt | ssRight | ssMiddle);
    EXPECT_EQ(QtStateToShiftState(Qt::NoModifier, Qt::NoButton), 0);
}

TEST(ShortCuts, TextAndValueRoundTrip) {
    struct Row {
        const char* text;
        TShortCut value;
    };
    // The modifiers sit above the key code. Ctrl adds 0x4000, so Ctrl+F2 is 0x4000 plus 0x71.
    // Shift+Ctrl+A adds 0x2000 and 0x4000 to 0x41, and Alt+X adds 0x8000 to 0x58. The text is
    // written with Shift before Ctrl, which is why that row round-trips.
    const Row rows[] = {
        {"F9", 0x78},      {"Ctrl+F2", 0x4071}, {"Shift+Ctrl+A", 0x6041},
        {"Alt+X", 0x8058}, {"Del", 0x2E},       {"Ctrl+Enter", 0x400D},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(TextToShortCut(r.text), r.value);
        EXPECT_EQ(ShortCutToText(r.value), r.text);
    }
    EXPECT_EQ(ShortCut(VK_F2, ssCtrl), 0x4071);
    // Parsing ignores case. A modifier with no key, or an unknown modifier name, gives 0, and 0
    // prints as empty text.
    EXPECT_EQ(TextToShortCut("ctrl+f2"), 0x4071);
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
    EXPECT_EQ(ShortCutToText(0), "");
}

TEST(Cursors, TableHasTheLibraryNumbers) {
    // Names match ignoring case, as "crhelp" shows. An unknown name gives nullopt, and a number
    // with no entry gives an empty name.
    EXPECT_EQ(CursorFromName("crSize"), -22);
    EXPECT_EQ(CursorFromName("crhelp"), -20);
    EXPECT_EQ(CursorFromName("crSizeNWSE"), -8);
    EXPECT_EQ(CursorFromName("crNothing"), std::nullopt);
    EXPECT_EQ(CursorName(-5), "");
    EXPECT_EQ(CursorName(crArrow), "crArrow");
}

TEST(Cursors, ApplyAndReset) {
    test::EnsureApplication();
    QWidget parent;
    QWidget w(&parent); // a child: a window keeps an explicit arrow after unsetCursor
    // A known cursor sets the shape and marks the widget as having a cursor of its own.
    ApplyCursor(w, crSizeNS);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_TRUE(w.testAttribute(Qt::WA_SetCursor));
    // crDefault unsets the cursor, so the child falls back to its parent's cursor.
    ApplyCursor(w, crDefault);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor));
    ApplyCursor(w, -5); // no such cursor: the widget's own
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor));
}

TEST(Looks, FlagsSelectTheLook) {
    test::EnsureApplication();
    // Two flags choose the look. With new-style controls off it is Old, whatever the themed flag
    // says. With them on, the themed flag picks Themed or Plain.
    SetThemedControls(false);
    SetNewStyleControls(true);
    EXPECT_EQ(CurrentLook(), TLook::Plain);
    SetThemedControls(true);
    EXPECT_EQ(CurrentLook(), TLook::Themed);
    SetNewStyleControls(false);
    EXPECT_EQ(CurrentLook(), TLook::Old);
    EXPECT_FALSE(NewStyleControls());
    SetNewStyleControls(true);
    EXPECT_EQ(CurrentLook(), TLook::Themed);
    // The flags and the look are put back to Plain, so later tests start from there.
    SetThemedControls(false);
    SetLook(TLook::Plain);

    QPushButton a, b;
    // ApplyLook changes only the widget it is given, so b keeps the process look, Plain. Styles
    // are shared objects, so they are compared by pointer.
    ApplyLook(a, TLook::Themed);
    EXPECT_EQ(LookOf(a), TLook::Themed);
    EXPECT_EQ(LookOf(b), TLook::Plain);
    EXPECT_EQ(a.style(), StyleForLook(TLook::Themed));
    EXPECT_NE(StyleForLook(TLook::Old), StyleForLook(TLook::Plain));
    EXPECT_EQ(StyleForLook(TLook::Themed)->name().toLower(), "fusion");
    // The plain look is the "Windows" style, marking the default button as dialogs do.
    const auto* plain = qobject_cast<QProxyStyle*>(StyleForLook(TLook::Plain));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->baseStyle()->name().toLower(), "windows");
}

TEST(QtText, DecodesUtf8AndKeepsStrayBytes) {
    struct Row {
        std::string bytes;
        std::u16string text;
    };
    // Any byte that is not part of a valid UTF-8 sequence becomes the character with the same
    // code. No byte is lost this way, and an embedded zero is kept.
    const Row rows[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"}, // valid two-byte sequence
        {"\xE9", u"\u00E9"}, // stray byte: the character of that code
        {"a\xE9z", u"a\u00E9z"},
        {"\xC0\xAF", u"\u00C0\u00AF"}, // overlong form is not valid UTF-8
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"}, // a surrogate is not valid either
        {"\xE2\x82", u"\u00E2\u0082"}, // truncated sequence
        {"\xF0\x9F\x98\x80", u"\U0001F600"}, // four bytes, a surrogate pair in Qt
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"", u""},
        {"\xE2\x82\xAC\xE2\x82\xAC", u"\u20AC\u20AC"}, // three bytes for each unit
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.bytes));
        EXPECT_EQ(ToQString(r.bytes), QString::fromUtf16(r.text.data(), static_cast<qsizetype>(r.text.size())));
    }
    // FromQString writes UTF-8, so a valid sequence round-trips to the same bytes.
    EXPECT_EQ(FromQString(QString::fromUtf16(u"\u00E9x")), "\xC3\xA9x");
    EXPECT_EQ(FromQString(ToQString("\xC3\xA9")), "\xC3\xA9");
}

} // namespace
} // namespace kelvory::winlib
