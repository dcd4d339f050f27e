// ValueRangeTest.cpp — values outside a property's range are refused with an error that names
// the property, the value and the range, or kept as the class library keeps them; none silently
// becomes another value.
#include "winlib/Controls.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Property.h"
#include "winlib/StdCtrls.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kelvory::winlib {
namespace {

TEST(PropertyRange, OutOfRangeOrdinalsAreRefusedNotWrapped) {
    test::EnsureApplication();
    struct Case {
        const char* property;
        int64_t value;
        const char* error; // empty: taken as it is
    };
    const Case cases[] = {
        // 40 bits of colour would wrap to -1.
        {"Color", 0x7FFFFFFFFF, "Invalid value 549755813887 for property Color: expected -2147483648 to 4294967295"},
        // A colour given as the unsigned reading of its 32 bits is the same colour.
        {"Color", 0x80000005, ""},
        // Tab orders are 16 bits wide; 40000 would wrap to -25536.
        {"TabOrder", 40000, "Invalid value 40000 for property TabOrder: expected -32768 to 32767"},
        // A cursor number the screen does not know is kept and shows the default cursor.
        {"Cursor", -9999, ""},
        {"Cursor", 70000, "Invalid value 70000 for property Cursor: expected -32768 to 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
        TForm form(nullptr);
        auto* edit = new TEdit(&form);
        edit->SetParent(&form);
        const TPropInfo* prop = edit->ClassType().FindProperty(c.property);
        ASSERT_NE(prop, nullptr);
        const TPropValue before = prop->GetValue(*edit);
        try {
            prop->SetOrdinal(*edit, c.value);
            EXPECT_STREQ(c.error, "");
            EXPECT_EQ(static_cast<uint32_t>(std::get<int64_t>(prop->GetValue(*edit))), static_cast<uint32_t>(c.value));
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(prop->GetValue(*edit), before);
        }
    }
}

// An item index past the items selects none, as the list controls of the class library do.
TEST(PropertyRange, AnItemIndexPastTheItemsSelectsNone) {
    test::EnsureApplication();
    TForm form(nullptr);
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    combo->GetItems()->Add("one");
    combo->SetItemIndex(0);
    combo->SetItemIndex(1000000000);
    EXPECT_EQ(combo->GetItemIndex(), -1);
    EXPECT_EQ(combo->GetText(), "");
}

} // namespace
} // namespace kelvory::winlib
