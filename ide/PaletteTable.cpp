// PaletteTable.cpp — the palette's buttons and prototypes.
#include "ide/PaletteTable.h"

#include "ide/Pictures.h"

#include "winlib/Component.h"
#include "winlib/Controls.h"
#include "winlib/Exception.h"
#include "winlib/Picture.h"
#include "winlib/Property.h"
#include "winlib/Strings.h"
#include "winlib/controls/FileLists.h"
#include "winlib/controls/Grids.h"
#include "winlib/palette/Placeholders.h"

#include <charconv>
#include <string>

namespace kelvory::ide {

using namespace winlib;

namespace {

// This hook gives a pointer-free picture only to a TDirectoryOutline prototype. For any other
// prototype, As yields null and the hook does nothing.
void LeafPicture(TControl& prototype) {
    if (auto* outline = prototype.As<TDirectoryOutline>()) outline->GetPictureLeaf()->SetImage(OutlineLeaf());
}

// Two columns: the keys 150 wide, the values -106 (a negative width is kept as stored; the view
// shows it as no width).
void ValueListWidths(TControl& prototype) {
    // For a prototype that is not a TValueListEditor, As yields null and nothing is set.
    if (auto* grid = prototype.As<TValueListEditor>()) {
        grid->SetColWidth(0, 150);
        grid->SetColWidth(1, -106);
    }
}

// No 3-D engine wrote these bytes here; the view keeps them opaque and writes them back.
void ThreeDData(TControl& prototype) {
    // The control data becomes ThreeDStoredBytes zero bytes. Only a Tmorfit3dWorld prototype is
    // touched.
    if (auto* view = prototype.As<Tmorfit3dWorld>()) view->SetControlData(std::string(ThreeDStoredBytes, '\0'));
}

} // namespace

// The table is a function-local static, so it is built once, on the first call, and every caller
// gets the same array. Each row's Presets are text that ApplyPresets hands to SetPropertyText,
// which parses each value by the property's kind. The optional last field is a hook run afterwards
// for settings that text cannot express. A string-list value such as "Dpst_TM\nemo" is split at
// the newline into two lines by SetTextStr.
const std::array<TPaletteEntry, PaletteCount>& PaletteTable() {
    // One row per palette button; the formatter would spread a row over a dozen lines.
    // clang-format off
    static const std::array<TPaletteEntry, PaletteCount> table = {{
        {40, 0, 33, "Button - Used to push for an action", "TButton", 0, 0, 50, 50, {{"Caption", "Dpst_TButton"}}},
        {73, 0, 33, "Text Box - Used for input", "TEdit", 0, 0, 50, 21, {{"Text", "Dpst_TEdit"}}},
        {106, 0, 33, "Label - Used for comments", "TLabel", 0, 0, 61, 13, {{"Caption", "Dpst_TLabel"}}},
        {139, 0, 33, "Panel - Used for frames and designs", "TPanel", 0, 0, 50, 50, {{"Caption", "Dpst_TPanel"}}},
        {172, 0, 33, "Memo - Used for general text", "TMemo", 0, 0, 50, 50, {{"Lines", "Dpst_TM\nemo"}}},
        {205, 0, 33, "Check Box - Used for a boolean result of Yes or No", "TCheckBox", 0, 0, 50, 50,
         {{"Caption", "Dpst_TCheckBox"}}},
        {238, 0, 33, "Radio Button - Used for a choice of many radio buttons", "TRadioButton", 0, 0, 50, 50,
         {{"Caption", "Dpst_TRadioButton"}}},
        {271, 0, 33, "List Box - Used for listing items", "TListBox", 0, 0, 50, 50, {{"ItemHeight", "13"}}},
        {304, 0, 33, "Combo Box - Used for selecting a choice of something", "TComboBox", 0, 0, 50, 21,
         {{"ItemHeight", "13"}, {"Text", "Dpst_TComboBox"}}},
        {337, 0, 33, "Scroll Bar - Used when space is tight and to navigate", "TScrollBar", 0, 0, 50, 50,
         {{"PageSize", "0"}}},
        {40, 33, 33, "Bit Button - Used for a button but with an image", "TBitBtn", 0, 0, 50, 50,
         {{"Caption", "Dpst_TBitBtn"}}},
        {73, 33, 33, "Speed Button - Used as a button but can't be set selected", "TSpeedButton", 0, 0, 50, 50, {}},
        {106, 33, 33, "String Grid - Used for organizing data", "TStringGrid", 0, 0, 50, 50, {}},
        {139, 33, 33, "Image - Used for displaying pictures", "TImage", 0, 0, 50, 50, {}},
        {172, 33, 33, "Shape - Used for a general drawn object for graphing or planning", "TShape", 0, 0, 50, 50, {}},
        {205, 33, 33, "Bevel - Used also for cool frames", "TBevel", 0, 0, 50, 50, {}},
        {238, 33, 33, "Splitter - Used to split one side of the window from another", "TSplitter", 1, 1, 50, 48, {}},
        {271, 33, 33, "Tab - Used for diving controls into sections", "TPageControl", 0, 0, 50, 50, {}},
        {304, 33, 33, "Rich Edit - Used for editing Rich Text Files", "TRichEdit", 0, 0, 50, 50,
         {{"Lines", "Dpst_TR\nichEdit"}}},
        {337, 33, 33, "Track Bar - Used to get a value of something", "TTrackBar", 0, 0, 50, 50, {}},
        {40, 66, 33, "Progress Bar - Used to show the progression of an action", "TProgressBar", 0, 0, 50, 50, {}},
        {73, 66, 33, "Spin Button - Used to increase/decrease a number", "TUpDown", 0, 0, 50, 50, {}},
        {106, 66, 33, "Calendar - Used to show the month or calendar", "TMonthCalendar", 0, 0, 197, 153,
         {{"Date", "37973.9480806829"}}},
        {139, 66, 33, "Tree View - Displays (Read-Only) listings in a tree-like style", "TTreeView", 0, 0, 50, 50,
         {{"Indent", "19"}}},
        {172, 66, 33, "List View - Used for organizing items in a (Read-Only) style", "TListView", 0, 0, 50, 50, {}},
        {205, 66, 33, "Media Player - Used for playing different types of sounds or media", "TMediaPlayer", 0, 0, 253,
         50, {}},
        {238, 66, 33, "OLE Container - Used for OLE objects", "TOleContainer", 0, 0, 50, 50,
         {{"Caption", "Dpst_TOleContainer"}}},
        {272, 66, 32, "Color Grid - Used for displaying multi-colors in a grid-like style", "TColorGrid", 0, 0, 48, 48,
         {}},
        {304, 66, 33, "Directory Outline - Used for displaying folders in a tree-like style", "TDirectoryOutline", 0, 0,
         50, 50, {{"ItemHeight", "13"}, {"Options", "[ooDrawFocusRect]"}}, LeafPicture},
        {337, 66, 33, "Shell List View - Used for a file-manager-like view", "TShellListView", 0, 0, 50, 50,
         {{"ObjectTypes", "[otFolders,otNonFolders]"},
          {"Root", "rfDesktop"},
          {"Sorted", "True"},
          {"ReadOnly", "False"},
          {"HideSelection", "False"}}},
        {370, 0, 33, "Value List Editor - 2 Columned Cell Editor", "TValueListEditor", 0, 0, 50, 50, {},
         ValueListWidths},
        {370, 33, 33, "Directory List Box - Used to display directories", "TDirectoryListBox", 0, 0, 50, 50,
         {{"ItemHeight", "16"}}},
        {370, 66, 33, "File List Box - Used to display files", "TFileListBox", 0, 0, 50, 50, {{"ItemHeight", "13"}}},
        {403, 0, 33, "Drive Combo Box - Used to display disk drives", "TDriveComboBox", 0, 0, 50, 19, {}},
        {403, 33, 33, "HTML Viewer - Used for browsing Webpages", "ThtmlLite", 0, 0, 50, 50,
         {{"BorderStyle", "htFocused"},
          {"HistoryMaxCount", "0"},
          {"DefFontName", "Times New Roman"},
          {"DefPreFontName", "Courier New"},
          {"NoSelect", "False"},
          {"CharSet", "DEFAULT_CHARSET"},
          {"htOptions", "[]"}}},
        {403, 66, 33, "Extended Label - Used for presentations", "TLMDGraphicLabel", 0, 0, 50, 50,
         {{"Bevel.Mode", "bmCustom"},
          {"Font.Name", "Arial"},
          {"Font.Height", "-32"},
          {"Caption", "Dpst_TLMDGraphicLabel"}}},
        // The custom colour scheme, and the label above the display hidden.
        {436, 0, 33, "Calculator - Used to calculate problems/formulas", "TEsCalculator", 0, 0, 50, 50,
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
        {436, 33, 33, "Extended Label 2 - Used for presentations", "TEsLabel", 0, 0, 50, 50,
         {{"Caption", "Dpst_TEsLabel"},
          {"Font.Color", "clGray"},
          {"Font.Name", "Times New Roman"},
          {"Font.Height", "-27"}}},
        {436, 66, 33, "Gradient - Used for presentation backgrounds", "TEsGradient", 0, 0, 50, 50, {}},
        {574, 0, 33, "NEW CONTROL - MORFIT 3D WORLD", "Tmorfit3dWorld", 0, 0, 50, 50, {}, ThreeDData},
        {469, 0, 33, "Syntax Editor - Used for Pascal Programming", "TJvHLEditor", -50, -50, 20, 20,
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
        // Any short text serves; like every other prototype's text, it spells the name.
        {469, 33, 33, "Scrolling Label - Used for nagging users or distractions", "TJvScrollingLabel", -50, -50, 20,
         20, {{"AutoSize", "False"}, {"Text", "Dpst_TJvScrollingLabel"}}},
        {469, 66, 33, "Bouncing Label - Used also to distract users", "TJvBouncingLabel", 215, 87, 117, 13,
         {{"Caption", "Dpst_TJvBouncingLabel"},
          {"HotTrackFont.Name", "MS Sans Serif"},
          {"HotTrackFont.Height", "-11"}}},
        {502, 0, 33, "Appearing Label - Used for presentations (Almost like the MS-Powerpoint Textbox)",
         "TJvAppearingLabel", -50, -50, 120, 13,
         {{"Caption", "Dpst_TJvAppearingLabel"},
          {"HotTrackFont.Name", "MS Sans Serif"},
          {"HotTrackFont.Height", "-11"}}},
        {502, 33, 33, "Starfield - Used for presentations, multimedia, etc.", "TJvStarfield", -50, -50, 20, 20, {}},
        {502, 66, 33, "Clock - Used to show the time", "TJvxClock", -50, -50, 20, 20, {}},
        {535, 0, 33, "Animated Image - Used for a simple animation for multimedia", "TJvAnimatedImage", -50, -50, 20, 20,
         {{"TransparentColor", "clNone"}}},
        {535, 33, 33, "Switch - Used to explain a bool", "TJvSwitch", -50, -50, 20, 20, {{"Caption", "Dpst_TJvSwitch"}}},
        {535, 66, 33, "Dice - Used for games, multimedia, etc.", "TJvDice", -50, -50, 66, 66,
         {{"Rotate", "False"}, {"ShowFocus", "False"}}},
    }};
    // clang-format on
    return table;
}

namespace {

[[noreturn]] void NoSuch(const TObject& object, std::string_view path) {
    // The message names the whole dotted path and the class of the component the walk started
    // from, not the nested object where it failed. That way "Colors.Comment.Style" is reported
    // against the editor itself.
    throw EConvertError("Property " + std::string(path) + " of " + object.ClassType().ClassName() + " not found");
}

// "[a,b]": the element names, spaces allowed around them.
int64_t SetBits(const TTypeInfo& type, std::string_view value) {
    // A set's text must be bracketed, and its type must have an element type whose names are
    // looked up. "[]" leaves nothing inside, so the loop never runs and the result is 0.
    const TTypeInfo* element = type.ElementType();
    if (!element || value.size() < 2 || value.front() != '[' || value.back() != ']')
        throw EConvertError("Invalid property value");
    value = value.substr(1, value.size() - 2);
    int64_t bits = 0;
    while (!value.empty()) {
        const size_t comma = value.find(',');
        // When no comma is left, substr takes the rest of the text. This handles the last name,
        // and the break below ends the loop.
        std::string_view name = value.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        const auto bit = element->EnumValue(name);
        // Each element's ordinal must lie in 0..31, even though the result is 64 bits wide. A name
        // that is not an element throws. For example, names with ordinals 0 and 2 give 1 | 4 = 5.
        if (!bit || *bit < 0 || *bit >= 32) throw EConvertError("Invalid property value");
        bits |= int64_t(1) << *bit;
        if (comma == std::string_view::npos) break;
        // Skipping past the comma means that "[a,]" ends with the text empty, after "a" alone.
        value.remove_prefix(comma + 1);
    }
    return bits;
}

int64_t Ordinal(const TTypeInfo& type, std::string_view value) {
    // Enumeration names are tried first, then the type's identifier names, and only then a decimal
    // integer. Because of this order, a name that happens to look like a number is still read as a
    // name.
    if (type.Kind() == TTypeKind::Enumeration)
        if (auto v = type.EnumValue(value)) return *v;
    if (auto v = type.IdentValue(value)) return *v;
    int64_t number = 0;
    // from_chars accepts a leading minus, so "-32" works. It rejects a leading plus or spaces.
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole text must be the number. "13" gives 13, but "13px" throws, because ptr stops short
    // of the end.
    if (ec != std::errc() || ptr != value.data() + value.size()) throw EConvertError("Invalid property value");
    return number;
}

} // namespace

// Each segment before the last dot must be a readable object property whose object is not null.
// The walk descends into that object. "Colors.Comment.ForeColor" reaches Colors, then its Comment,
// and sets ForeColor there. Any failure throws through NoSuch with the full path.
void SetPropertyText(TComponent& component, std::string_view path, std::string_view value) {
    TObject* object = &component;
    std::string_view name = path;
    while (true) {
        const size_t dot = name.find('.');
        if (dot == std::string_view::npos) break;
        const TPropInfo* holder = object->ClassType().FindProperty(name.substr(0, dot));
        if (!holder || !holder->CanGet(TPropCategory::Object) || !holder->GetObject(*object)) NoSuch(component, path);
        object = holder->GetObject(*object);
        name.remove_prefix(dot + 1);
    }
    const TPropInfo* prop = object->ClassType().FindProperty(name);
    // The final property must exist on the object reached and must be writable. A read-only
    // property is reported as not found.
    if (!prop || !prop->IsWritable()) NoSuch(component, path);
    switch (prop->Kind()) {
    case TTypeKind::String:
    case TTypeKind::WString: prop->SetString(*object, std::string(value)); break;
    case TTypeKind::Float: {
        long double number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        prop->SetFloat(*object, number);
        break;
    }
    // The set's bits come from SetBits, checked against the property's own type information.
    case TTypeKind::Set: prop->SetOrdinal(*object, SetBits(*prop->Type, value)); break;
    case TTypeKind::Char:
        // A Char property takes exactly one character, stored as its byte value. "=" becomes that
        // byte's number; "" or "ab" throws.
        if (value.size() != 1) throw EConvertError("Invalid property value");
        prop->SetOrdinal(*object, static_cast<uint8_t>(value[0]));
        break;
    // Of object-valued properties, only a string list can be set from text. The whole value
    // replaces its text, and any other object class, or a null object, throws as not found.
    case TTypeKind::Class: {
        TObject* held = prop->CanGet(TPropCategory::Object) ? prop->GetObject(*object) : nullptr;
        auto* lines = held ? held->As<TStrings>() : nullptr;
        if (!lines) NoSuch(component, path);
        lines->SetTextStr(value);
        break;
    }
    // Every remaining kind is parsed by Ordinal, as a name or a decimal integer.
    default: prop->SetOrdinal(*object, Ordinal(*prop->Type, value)); break;
    }
}

void ApplyPresets(TControl& prototype, const TPaletteEntry& entry) {
    // Text presets are applied in the table's order, then the row's hook. The first preset that
    // throws stops the rest and leaves earlier ones in place.
    for (const auto& [path, value] : entry.Presets) SetPropertyText(prototype, path, value);
    if (entry.OtherPresets) entry.OtherPresets(prototype);
}

} // namespace kelvory::ide
