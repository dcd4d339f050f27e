// RegistrationTest.cpp — the ordered registration of the designable control classes.
#include "PaletteTestSupport.h"

#include "winlib/ClassRegistry.h"
#include "winlib/palette/DesignableControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace palette_test {
namespace {

// The 49 classes the runtime players register, in their order.
const std::vector<std::string> RuntimeNames = {
    "TButton",
    "TJvHLEditor",
    "TJvScrollingLabel",
    "TJvBouncingLabel",
    "TJvAppearingLabel",
    "TJvStarfield",
    "TJvxClock",
    "TJvAnimatedImage",
    "TJvSwitch",
    "TJvDice",
    "TEdit",
    "Tmorfit3dWorld",
    "TValueListEditor",
    "TDirectoryListBox",
    "TFileListBox",
    "TDriveComboBox",
    "ThtmlLite",
    "TLMDGraphicLabel",
    "TEsCalculator",
    "TEsLabel",
    "TEsGradient",
    "TLabel",
    "TPanel",
    "TMemo",
    "TCheckBox",
    "TRadioButton",
    "TListBox",
    "TComboBox",
    "TScrollBar",
    "TBitBtn",
    "TSpeedButton",
    "TStringGrid",
    "TImage",
    "TShape",
    "TBevel",
    "TSplitter",
    "TPageControl",
    "TRichEdit",
    "TTrackBar",
    "TProgressBar",
    "TUpDown",
    "TMonthCalendar",
    "TListView",
    "TTreeView",
    "TMediaPlayer",
    "TOleContainer",
    "TColorGrid",
    "TDirectoryOutline",
    "TShellListView",
};

// Turns the registration result into class names, so that a mismatch is reported as readable names
// rather than pointers.
std::vector<std::string> NamesOf(const std::vector<const TClass*>& classes) {
    std::vector<std::string> names;
    for (const TClass* cls : classes) names.push_back(cls->ClassName());
    return names;
}

TEST(DesignableControls, RuntimeOrderIsTheFortyNineAndTheEnvironmentSwapsTwelveAndThirteen) {
    // RegisterDesignableControls returns the classes in its chosen order, which the first check
    // compares name by name with the list above.
    const std::vector<std::string> runtime = NamesOf(RegisterDesignableControls(TControlOrder::Runtime));
    ASSERT_EQ(runtime.size(), 49u);
    EXPECT_EQ(runtime, RuntimeNames);

    const std::vector<std::string> environment = NamesOf(RegisterDesignableControls(TControlOrder::Environment));
    ASSERT_EQ(environment.size(), 49u);
    // Indexes 11 and 12 are the 12th and 13th places: runtime puts Tmorfit3dWorld before
    // TValueListEditor, and the environment order puts it after.
    EXPECT_EQ(environment[11], "TValueListEditor");
    EXPECT_EQ(environment[12], "Tmorfit3dWorld");
    for (size_t i = 0; i < 49; ++i)
        if (i != 11 && i != 12) {
            // The 1-based place is printed on failure to match the numbering in the test's name.
            EXPECT_EQ(environment[i], RuntimeNames[i]) << i + 1;
        }
}

TEST(DesignableControls, EveryClassAndThePageClassCreateByNameWithAnOwner) {
    test::EnsureApplication();
    RegisterDesignableControls(TControlOrder::Runtime);
    std::vector<std::string> names = RuntimeNames;
    // TTabSheet is not in the 49, yet it must still be creatable by name, since the pages of a
    // page control are read by class name.
    names.push_back("TTabSheet");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TClass* cls = FindClass(name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->ClassName(), name);
        EXPECT_TRUE(cls->IsComponentClass());
        TComponent owner(nullptr);
        // Each class is made with a plain TComponent as owner, so construction must not depend on
        // a form or a window as owner.
        TComponent* made = cls->CreateComponent(&owner);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(&made->ClassType(), cls);
        EXPECT_EQ(made->GetOwner(), &owner);
        // As<TControl> gives null for anything not a control; every class on the palette must be
        // one.
        EXPECT_NE(made->As<TControl>(), nullptr);
    }
    // The designer's palette buttons are the designer's to register.
    EXPECT_EQ(FindClass("TDsnButton"), nullptr);
    EXPECT_EQ(FindClass("TArrowButton"), nullptr);
}

// Registering again must neither change the returned order nor add or replace any registered
// class.
TEST(DesignableControls, ASecondCallChangesNothing) {
    const std::vector<const TClass*> first = RegisterDesignableControls(TControlOrder::Environment);
    std::vector<const TClass*> registered = TClassRegistry::Global().Classes();
    // The registry's classes are sorted by pointer, so the check compares them as sets and does
    // not rely on the registry's own order.
    std::sort(registered.begin(), registered.end());
    const std::vector<const TClass*> second = RegisterDesignableControls(TControlOrder::Environment);
    std::vector<const TClass*> again = TClassRegistry::Global().Classes();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(first, second);
    EXPECT_EQ(registered, again);
}

} // namespace
} // namespace palette_test
