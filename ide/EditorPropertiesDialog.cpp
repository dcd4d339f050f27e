// EditorPropertiesDialog.cpp — the script editor's properties dialog.
#include "ide/EditorPropertiesDialog.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Colors.h"
#include "winlib/ComCtrls.h"
#include "winlib/Dialogs.h"
#include "winlib/Graphics.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/HLEditor.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace kelvory::ide {

using namespace winlib;

namespace {

// The token kinds in TTokenKind's order, as the "colours" page lists them.
constexpr std::string_view KindNames[TokenKindCount] = {"Comment",  "Number",  "Strings",   "Symbol",
                                                        "Reserved", "Preproc", "Statement", "PlainText"};

// The whole text must be a number: "12px" or " 12" give nullopt, and so does an empty text,
// because from_chars finds no digits.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<TColor> ParseColor(std::string_view text) {
    TColor color = 0;
    if (!StringToColor(text, color)) return std::nullopt;
    return color;
}

// The label takes the field's name plus "Label" (e.g. "FontNameLabel"), so it can be found again
// with FindComponent. It sits at left 8 and 3 pixels lower than the 21-pixel edit at left 132,
// which centres it on the edit's text.
TEdit* Field(TWinControl* page, TComponent* owner, const char* name, const char* caption, int32_t top) {
    auto* label = PlaceControl<TLabel>(owner, page, (std::string(name) + "Label").c_str(), 8, top + 3, 120, 16);
    label->SetCaption(caption);
    return PlaceControl<TEdit>(owner, page, name, 132, top, 150, 21);
}

TCheckBox* Check(TWinControl* page, TComponent* owner, const char* name, const char* caption, int32_t top) {
    auto* box = PlaceControl<TCheckBox>(owner, page, name, 132, top, 150, 17);
    box->SetCaption(caption);
    return box;
}

} // namespace

WINLIB_DEFINE_CLASS(TEditorPropertiesForm, TForm, nullptr)

TEditorPropertiesForm::TEditorPropertiesForm(TComponent* owner) : TForm(owner) {
    SetName("EditorPropertiesForm");
    SetCaption("Editor Properties");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(320);
    SetClientHeight(300);

    Pages = PlaceControl<TPageControl>(this, this, "Pages", 4, 4, 312, 252);
    EditorPage = new TTabSheet(this);
    EditorPage->SetName("EditorPage");
    EditorPage->SetPageControl(Pages);
    EditorPage->SetCaption("editor");
    ColoursPage = new TTabSheet(this);
    ColoursPage->SetName("ColoursPage");
    ColoursPage->SetPageControl(Pages);
    ColoursPage->SetCaption("colours");

    FontName = Field(EditorPage, this, "FontName", "Font", 8);
    FontHeight = Field(EditorPage, this, "FontHeight", "Font height", 36);
    TabStops = Field(EditorPage, this, "TabStops", "Tab stops", 64);
    GutterWidth = Field(EditorPage, this, "GutterWidth", "Gutter width", 92);
    RightMargin = Field(EditorPage, this, "RightMargin", "Right margin", 120);
    RightMarginColor = Field(EditorPage, this, "RightMarginColor", "Right margin colour", 148);

    // The list's items follow KindNames, so an item's index is the TTokenKind value that ShowKind
    // and m_kinds use.
    Kinds = PlaceControl<TListBox>(this, ColoursPage, "Kinds", 8, 8, 110, 200);
    for (const std::string_view name : KindNames) Kinds->GetItems()->Add(std::string(name));
    Kinds->OnClick = [this](TObject*) { ShowKind(Kinds->GetItemIndex()); };
    ForeColor = Field(ColoursPage, this, "ForeColor", "Foreground", 8);
    BackColor = Field(ColoursPage, this, "BackColor", "Background", 36);
    // The field's label stands left of it; on this page the list is there, so the labels go.
    for (const char* label : {"ForeColorLabel", "BackColorLabel"})
        if (auto* l = FindComponent(label)->As<TLabel>()) l->SetVisible(false);
    // The list ends at 8 + 110 = 118, so the fields and check boxes move to 126, just right of it,
    // in place of the hidden labels.
    ForeColor->SetLeft(126);
    BackColor->SetLeft(126);
    Bold = Check(ColoursPage, this, "Bold", "Bold", 68);
    Italic = Check(ColoursPage, this, "Italic", "Italic", 92);
    Underline = Check(ColoursPage, this, "Underline", "Underline", 116);
    for (TCheckBox* box : {Bold, Italic, Underline}) box->SetLeft(126);

    OkButton = PlaceControl<TButton>(this, this, "OkButton", 156, 266, 75, 25);
    OkButton->SetCaption("OK");
    OkButton->SetDefault(true);
    OkButton->SetModalResult(mrOk);
    CancelButton = PlaceControl<TButton>(this, this, "CancelButton", 240, 266, 75, 25);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(mrCancel);
}

// Every kind's colours and style are copied into m_kinds, so switching kinds in the list never
// touches the editor until WriteTo.
void TEditorPropertiesForm::ReadFrom(const TJvHLEditor& editor) {
    FontName->SetText(editor.GetFont()->GetName());
    FontHeight->SetText(std::to_string(editor.GetFont()->GetHeight()));
    TabStops->SetText(editor.GetTabStops());
    GutterWidth->SetText(std::to_string(editor.GetGutterWidth()));
    RightMargin->SetText(std::to_string(editor.GetRightMargin()));
    RightMarginColor->SetText(ColorToString(editor.GetRightMarginColor()));
    for (size_t i = 0; i < TokenKindCount; ++i) {
        const TSymbolColor* colour = editor.GetColors()->Get(TTokenKind(i));
        m_kinds[i] = {colour->GetForeColor(), colour->GetBackColor(), colour->GetStyle()};
    }
    // With no kind marked as shown, KeepKind inside ShowKind(0) does nothing. Otherwise the old
    // field texts from an earlier use of the form would overwrite the values just read.
    m_shownKind = -1;
    Kinds->SetItemIndex(0);
    ShowKind(0);
}

// The fields still show the previous kind, so they are kept first. An index of -1 (a click with no
// item chosen) keeps them but changes nothing shown.
void TEditorPropertiesForm::ShowKind(int32_t index) {
    KeepKind();
    if (index < 0 || size_t(index) >= TokenKindCount) return;
    m_shownKind = index;
    const TKindValues& kind = m_kinds[index];
    ForeColor->SetText(ColorToString(kind.fore));
    BackColor->SetText(ColorToString(kind.back));
    Bold->SetChecked(kind.style & FontStyleBit(fsBold));
    Italic->SetChecked(kind.style & FontStyleBit(fsItalic));
    Underline->SetChecked(kind.style & FontStyleBit(fsUnderline));
}

// Takes the shown kind's fields back before another kind is shown or the form is applied.
void TEditorPropertiesForm::KeepKind() {
    // Text that is not a colour leaves that colour as it was. Style bits other than bold, italic
    // and underline (e.g. strikeout) are carried over from the kind's stored style.
    if (m_shownKind < 0) return;
    TKindValues& kind = m_kinds[m_shownKind];
    if (const auto fore = ParseColor(ForeColor->GetText())) kind.fore = *fore;
    if (const auto back = ParseColor(BackColor->GetText())) kind.back = *back;
    uint8_t style = kind.style & ~(FontStyleBit(fsBold) | FontStyleBit(fsItalic) | FontStyleBit(fsUnderline));
    if (Bold->GetChecked()) style |= FontStyleBit(fsBold);
    if (Italic->GetChecked()) style |= FontStyleBit(fsItalic);
    if (Underline->GetChecked()) style |= FontStyleBit(fsUnderline);
    kind.style = style;
}

// KeepKind runs first so that edits to the kind still on screen are written too; const_cast lets
// it update m_kinds from this const method.
void TEditorPropertiesForm::WriteTo(TJvHLEditor& editor) const {
    const_cast<TEditorPropertiesForm*>(this)->KeepKind();
    if (!FontName->GetText().empty()) editor.GetFont()->SetName(FontName->GetText());
    // A height of 0 is skipped. Other values, negative ones included, go to the font as they are.
    if (const auto height = ParseInt(FontHeight->GetText()); height && *height != 0)
        editor.GetFont()->SetHeight(*height);
    // The tab stops are written even when the field is empty.
    editor.SetTabStops(TabStops->GetText());
    // Negative widths and margins are skipped, like text that does not parse.
    if (const auto width = ParseInt(GutterWidth->GetText()); width && *width >= 0) editor.SetGutterWidth(*width);
    if (const auto margin = ParseInt(RightMargin->GetText()); margin && *margin >= 0) editor.SetRightMargin(*margin);
    if (const auto colour = ParseColor(RightMarginColor->GetText())) editor.SetRightMarginColor(*colour);
    for (size_t i = 0; i < TokenKindCount; ++i) {
        TSymbolColor* colour = editor.GetColors()->Get(TTokenKind(i));
        colour->SetForeColor(m_kinds[i].fore);
        colour->SetBackColor(m_kinds[i].back);
        colour->SetStyle(m_kinds[i].style);
    }
}

// Registers "JvHLEditor" as a property, read and written through the getter and setter, so it can
// be set by name.
WINLIB_DEFINE_CLASS(TJvHLEdPropDlg, TComponent, [](TClassMembers& m) {
    m.Add(Prop("JvHLEditor", &TJvHLEdPropDlg::GetJvHLEditor, &TJvHLEdPropDlg::SetJvHLEditor));
})

bool TJvHLEdPropDlg::Execute() {
    // Without an editor there is nothing to edit. While m_form is set, the dialog is already open,
    // so a second Execute returns false instead of opening it again.
    if (!m_editor || m_form) return false;
    // The form lives only for this call; m_form exposes it during ShowModal and is cleared before
    // the form is destroyed.
    TEditorPropertiesForm form(nullptr);
    form.ReadFrom(*m_editor);
    m_form = &form;
    const int32_t result = form.ShowModal();
    m_form = nullptr;
    if (result != mrOk) return false;
    // Only an OK close writes back; any other modal result leaves the editor untouched.
    form.WriteTo(*m_editor);
    return true;
}

} // namespace kelvory::ide
