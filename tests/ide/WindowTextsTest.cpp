// WindowTextsTest.cpp — what the environment's windows say to a user: every text of every window
// names this platform only, and the executable creation dialog names the three builds by their
// looks.
#include "EnvironmentFixture.h"

#include "winlib/Property.h"
#include "winlib/Strings.h"

#include <cctype>
#include <string_view>

namespace kelvory::ide::test {
namespace {

using namespace winlib;

// Every text a user can be shown by [component] and the components it owns: its string
// properties (captions, hints, texts, filters) and its string lists (lines, items), the name left
// out. Each text comes with where it was found.
void CollectTexts(const TComponent& component, std::vector<std::pair<std::string, std::string>>& texts) {
    for (const TPropInfo* prop : component.ClassType().Properties()) {
        const std::string where = component.GetName() + "." + prop->Name;
        if (prop->Name == "Name") continue;
        if (prop->CanGet(TPropCategory::String)) {
            texts.emplace_back(where, prop->GetString(component));
        } else if (prop->CanGet(TPropCategory::Object)) {
            if (const auto* list = dynamic_cast<const TStrings*>(prop->GetObject(component)))
                texts.emplace_back(where, list->GetText());
        }
    }
    for (int i = 0; i < component.GetComponentCount(); ++i) CollectTexts(*component.GetComponent(i), texts);
}

// Whether [text] holds [word] as a word of its own (not inside a longer one).
bool HasWord(std::string_view text, std::string_view word) {
    const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !letter(text[at - 1]);
        const size_t end = at + word.size();
        if (startsWord && (end == text.size() || !letter(text[end]))) return true;
    }
    return false;
}

TEST_F(EnvironmentFixture, NoWindowNamesAnotherOperatingSystem) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const TComponent* window :
         std::initializer_list<const TComponent*>{w.Main, w.Design, w.About, w.StringEditor, w.EasterEgg, w.Splash,
                                                  w.EmptyInspector, w.ExeBuilder, w.Inspector, w.Script})
        CollectTexts(*window, texts);
    // The dialog's explanation and its three choices are among them.
    ASSERT_GT(texts.size(), 200u);
    for (const auto& [where, text] : texts)
        for (std::string_view word : {"Windows", "Win32", "XP", "NT", "DOS", "9.x", "Explorer", "Linux"})
            EXPECT_FALSE(HasWord(text, word)) << where << " names " << word << ": " << text;
}

TEST_F(EnvironmentFixture, ExecutableCreationNamesTheBuildsByTheirLooks) {
    TForm8& dialog = *w.ExeBuilder;
    const struct {
        TRadioButton* choice;
        const char* caption;
        const char* build;
    } choices[] = {{dialog.RadioButton1, "Classic", "classic"},
                   {dialog.RadioButton2, "Modern", "modern"},
                   {dialog.RadioButton3, "Legacy", "legacy"}};
    const std::string explanation = dialog.Label1->GetCaption();
    for (const auto& c : choices) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.choice->GetCaption(), c.caption);
        c.choice->SetChecked(true);
        EXPECT_EQ(dialog.ChosenBuild(), c.build);
        // The explanation says what each choice looks like.
        EXPECT_NE(explanation.find(std::string(c.caption) + " - "), std::string::npos);
    }
    // The NOTE is one whole sentence in its parentheses, and ends the text.
    const size_t note = explanation.find("(NOTE: ");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(explanation.substr(explanation.size() - 2), ".)");
    EXPECT_EQ(explanation.find(')'), explanation.size() - 1);
    EXPECT_EQ(explanation.find('(', note + 1), std::string::npos);
}

} // namespace
} // namespace kelvory::ide::test
