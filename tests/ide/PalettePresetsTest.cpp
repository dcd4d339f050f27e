// PalettePresetsTest.cpp — the palette's prototypes carry the preset properties every new control
// of their kind copies, and a control dropped from the palette has them too.
#include "EnvironmentFixture.h"

#include "designer/DsnPanel.h"
#include "designer/DsnProp.h"

#include "winlib/Controls.h"
#include "winlib/Picture.h"
#include "winlib/controls/FileLists.h"
#include "winlib/controls/Grids.h"
#include "winlib/palette/Placeholders.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvory::ide {
namespace {

using namespace winlib;
using test::EnvironmentFixture;

// The published property at [path] ("Colors.Comment.Style") of [object] as text: identifiers for
// colours, cursors and character sets, names for enumerations and Booleans, "[a,b]" for sets.
std::string ValueAt(const TObject& object, std::string_view path) {
    const TObject* holder = &object;
    while (true) {
        const size_t dot = path.find('.');
        if (dot == std::string_view::npos) break;
        const TPropInfo* prop = holder->ClassType().FindProperty(path.substr(0, dot));
        holder = prop && prop->CanGet(TPropCategory::Object) ? prop->GetObject(*holder) : nullptr;
        if (!holder) return "<no " + std::string(path.substr(0, dot)) + ">";
        path.remove_prefix(dot + 1);
    }
    const TPropInfo* prop = holder->ClassType().FindProperty(path);
    if (!prop) return "<no " + std::string(path) + ">";
    if (prop->Kind() == TTypeKind::Integer)
        if (auto ident = prop->Type->IdentOf(prop->GetOrdinal(*holder))) return std::string(*ident);
    return designer::PropValueToStr(*holder, *prop);
}

using Values = std::vector<std::pair<const char*, const char*>>;

struct PresetRow {
    int Button;
    Values Expected;
};

// By hand from the palette's table: each prototype's preset properties (captions and texts that
// spell the prototype's own name included).
const std::vector<PresetRow>& PresetRows() {
    static const std::vector<PresetRow> rows = {
        {8, {{"ItemHeight", "13"}}},
        {9, {{"ItemHeight", "13"}, {"Text", "Dpst_TComboBox"}}},
        {10, {{"PageSize", "0"}}},
        {23, {{"Date", "37973.9480806829"}}},
        {24, {{"Indent", "19"}}},
        {29, {{"ItemHeight", "13"}, {"Options", "[ooDrawFocusRect]"}}},
        {30,
         {{"ObjectTypes", "[otFolders,otNonFolders]"},
          {"Root", "rfDesktop"},
          {"Sorted", "True"},
          {"ReadOnly", "False"},
          {"HideSelection", "False"}}},
        {32, {{"ItemHeight", "16"}}},
        {33, {{"ItemHeight", "13"}}},
        {35,
         {{"BorderStyle", "htFocused"},
          {"HistoryMaxCount", "0"},
          {"DefFontName", "Times New Roman"},
          {"DefPreFontName", "Courier New"},
          {"NoSelect", "False"},
          {"CharSet", "DEFAULT_CHARSET"},
          {"htOptions", "[]"}}},
        {36,
         {{"Bevel.Mode", "bmCustom"},
          {"Font.Name", "Arial"},
          {"Font.Height", "-32"},
          {"Caption", "Dpst_TLMDGraphicLabel"}}},
        {37,
         {{"Colors.DisabledMemoryButtons", "clGray"},
          {"Colors.Display", "clWindow"},
          {"Colors.DisplayText", "clWindowText"},
          {"Colors.EditButtons", "clMaroon"},
          {"Colors.FunctionButtons", "clNavy"},
          {"Colors.MemoryButtons", "clRed"},
          {"Colors.NumberButtons", "clBlue"},
          {"Colors.OperatorButtons", "clRed"},
          {"Label.OffsetX", "0"},
          {"Label.OffsetY", "0"},
          {"Label.Visible", "False"}}},
        {38,
         {{"Caption", "Dpst_TEsLabel"},
          {"Font.Color", "clGray"},
          {"Font.Name", "Times New Roman"},
          {"Font.Height", "-27"}}},
        {41,
         {{"Cursor", "crIBeam"},
          {"GutterWidth", "0"},
          {"RightMarginColor", "clSilver"},
          {"Completion.ItemHeight", "13"},
          {"Completion.Interval", "800"},
          {"Completion.ListBoxStyle", "lbStandard"},
          {"Completion.CaretChar", "|"},
          {"Completion.LineBreak", "/n"},
          {"Completion.Separator", "="},
          {"TabStops", "3 5"},
          {"Font.Name", "Courier New"},
          {"Font.Height", "-13"},
          {"Colors.Comment.ForeColor", "clOlive"},
          {"Colors.Comment.Style", "[fsItalic]"},
          {"Colors.Number.ForeColor", "clNavy"},
          {"Colors.Strings.ForeColor", "clPurple"},
          {"Colors.Symbol.ForeColor", "clBlue"},
          {"Colors.Reserved.Style", "[fsBold]"},
          {"Colors.Statement.Style", "[fsBold]"},
          {"Colors.Preproc.ForeColor", "clGreen"}}},
        {42, {{"AutoSize", "False"}, {"Text", "Dpst_TJvScrollingLabel"}}},
        {43,
         {{"Caption", "Dpst_TJvBouncingLabel"},
          {"HotTrackFont.Name", "MS Sans Serif"},
          {"HotTrackFont.Height", "-11"}}},
        {44,
         {{"Caption", "Dpst_TJvAppearingLabel"},
          {"HotTrackFont.Name", "MS Sans Serif"},
          {"HotTrackFont.Height", "-11"}}},
        {47, {{"TransparentColor", "clNone"}}},
        {48, {{"Caption", "Dpst_TJvSwitch"}}},
        {49, {{"Rotate", "False"}, {"ShowFocus", "False"}}},
    };
    return rows;
}

// The texts expected of button [button]'s kind; none for kinds whose presets are not texts.
Values ExpectedOf(int button) {
    for (const PresetRow& row : PresetRows())
        if (row.Button == button) return row.Expected;
    return {};
}

class PalettePresets : public EnvironmentFixture {
protected:
    TControl* Prototype(int button) const { return w.Main->Prototypes[static_cast<size_t>(button - 1)]; }

    // Chooses palette button [button] and clicks on the design form.
    void Drop(int button, QPoint at) {
        w.Main->DsnButtons[static_cast<size_t>(button - 1)]->Click();
        QWidget& stage = *w.Design->DsnStage1->Widget();
        winlib::test::SendMouse(stage, QEvent::MouseButtonPress, at);
        winlib::test::SendMouse(stage, QEvent::MouseButtonRelease, at);
    }
};

TEST_F(PalettePresets, PrototypesCarryThePresetsOfTheirKind) {
    for (const PresetRow& row : PresetRows()) {
        SCOPED_TRACE(row.Button);
        TControl* proto = Prototype(row.Button);
        ASSERT_NE(proto, nullptr);
        for (const auto& [path, expected] : row.Expected) EXPECT_EQ(ValueAt(*proto, path), expected) << path;
    }
    // The bouncing label alone lies inside the prototypes' panel.
    const TControl* bouncing = Prototype(43);
    ASSERT_NE(bouncing, nullptr);
    EXPECT_EQ(QRect(bouncing->GetLeft(), bouncing->GetTop(), bouncing->GetWidth(), bouncing->GetHeight()),
              QRect(215, 87, 117, 13));
    // Presets that are no published property's text: the value list's column widths (a negative
    // one kept), the outline's leaf picture, the 3-D view's 96 stored bytes and no handler.
    const auto* values = dynamic_cast<TValueListEditor*>(Prototype(31));
    const auto* outline = dynamic_cast<TDirectoryOutline*>(Prototype(29));
    const auto* view = dynamic_cast<Tmorfit3dWorld*>(Prototype(40));
    ASSERT_TRUE(values && outline && view);
    EXPECT_EQ(values->GetColWidth(0), 150);
    EXPECT_EQ(values->GetColWidth(1), -106);
    EXPECT_FALSE(outline->GetPictureLeaf()->Empty());
    EXPECT_EQ(view->GetControlData().size(), 96u);
    EXPECT_FALSE(view->OnAfterInitialize);
}

TEST_F(PalettePresets, DroppedControlsCopyThePresets) {
    StartNew();
    w.Main->Action2Execute(nullptr); // button 40 shows
    struct Case {
        int Button;
        const char* Name;
        std::vector<std::string> Answers; // for the dialog the drop opens
    };
    // Kinds whose presets are not their class's defaults, with what their drop asks answered.
    const Case cases[] = {
        {30, "ShellListView1", {}},       {31, "ValueListEditor1", {}}, {35, "htmlLite1", {}},
        {36, "LMDGraphicLabel1", {}},     {37, "EsCalculator1", {}},    {40, "morfit3dWorld1", {}},
        {41, "JvHLEditor1", {"modal 1"}}, {43, "JvBouncingLabel1", {}},
    };
    int x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string& answer : c.Answers) dialogs->Answer(answer);
        Drop(c.Button, QPoint(x, 10));
        x += 30;
        auto* made = dynamic_cast<TControl*>(w.Design->FindComponent(c.Name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetParent(), w.Design->DsnStage1);
        EXPECT_EQ(made->ClassType().ClassName(), Prototype(c.Button)->ClassType().ClassName());
        // Captions follow the new name, and a designed control shows the arrow cursor.
        for (const auto& [path, expected] : ExpectedOf(c.Button)) {
            const std::string_view p = path;
            if (p == "Caption" || p == "Cursor") continue;
            EXPECT_EQ(ValueAt(*made, path), expected) << path;
        }
        if (auto* values = made->As<TValueListEditor>()) {
            EXPECT_EQ(values->GetColWidth(0), 150);
            EXPECT_EQ(values->GetColWidth(1), -106);
        }
        if (auto* view = made->As<Tmorfit3dWorld>()) {
            EXPECT_EQ(view->GetControlData(), std::string(96, '\0'));
        }
    }
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
}

// A design of every kind, saved and opened again, counts as unchanged: nothing a control writes
// into the form file changes by itself, so New, Open and Exit do not ask about work that is saved.
TEST_F(PalettePresets, ADesignOfEveryKindIsUnchangedAfterSaveAndOpen) {
    StartNew();
    w.Main->Action2Execute(nullptr); // button 40 shows
    const int before = w.Design->GetComponentCount();
    for (int button = 1; button <= static_cast<int>(PaletteCount); ++button) {
        // The string editor's drops close it at once; the other dialogs are cancelled.
        const std::string_view kind = Prototype(button)->ClassType().ClassName();
        if (kind == "TMemo" || kind == "TRichEdit" || kind == "TJvHLEditor" || kind == "TListBox" ||
            kind == "TComboBox")
            dialogs->Answer("modal 1");
        Drop(button, QPoint(10 + (button % 10) * 45, 10 + (button / 10) * 45));
    }
    ASSERT_EQ(w.Design->GetComponentCount() - before, static_cast<int>(PaletteCount));
    const std::string project = (folder / "All.kv3").string();
    dialogs->Answer(project);
    w.Main->SaveAs1Click(nullptr);
    EXPECT_FALSE(w.Main->Modified());
    dialogs->Answer(project);
    w.Main->Open1Click(nullptr);
    EXPECT_FALSE(w.Main->Modified());
    EXPECT_EQ(dialogs->PendingAnswers(), 0u);
}

} // namespace
} // namespace kelvory::ide
