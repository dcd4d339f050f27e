// Utf8Test.cpp — the conversion between UTF-8 bytes and UTF-16 text.
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvory;

// A byte that does not start a complete, shortest, in-range sequence becomes the UTF-16 unit of
// the same value. So the lone byte 0xE9 reads as U+00E9, and the overlong NUL gives the two units
// 0x00C0 and 0x0080 rather than a U+0000.
TEST(Utf8, Utf8ToUtf16KeepsStrayBytesAsTheirCodes) {
    struct Row {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    const Row rows[] = {
        {"ascii", "abc", u"abc"},
        {"two-byte e acute", "\xC3\xA9", u"\u00E9"},
        {"lone byte 0xE9 is e acute", "\xE9", u"\u00E9"},
        {"four-byte emoji is a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"overlong NUL is two stray bytes", std::string("\xC0\x80", 2), u"\u00C0\u0080"},
        {"encoded surrogate is three stray bytes", "\xED\xA0\x80", u"\u00ED\u00A0\u0080"},
        {"beyond U+10FFFF is four stray bytes", "\xF4\x90\x80\x80", u"\u00F4\u0090\u0080\u0080"},
        {"truncated sequence at the end", "a\xE2\x82", u"a\u00E2\u0082"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Utf8ToUtf16(r.utf8), r.utf16);
    }
}

// The other direction never passes bad input through. Each unpaired surrogate, high or low, is
// written as the three bytes of U+FFFD, and the text after it, such as the 'a', is converted as
// usual.
TEST(Utf8, Utf16ToUtf8AlwaysWritesValidUtf8) {
    struct Row {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    const Row rows[] = {
        {"e acute", u"\u00E9", "\xC3\xA9"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"three-byte", u"\u20AC", "\xE2\x82\xAC"},
        {"unpaired high surrogate", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {"unpaired low surrogate before a letter", std::u16string{char16_t(0xDC00), u'a'},
         "\xEF\xBF\xBD"
         "a"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Utf16ToUtf8(r.utf16), r.utf8);
    }
}
