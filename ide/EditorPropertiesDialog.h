// EditorPropertiesDialog.h — the script editor's properties dialog.
// A modal form with two pages: "editor" (font, tab stops, gutter width, right margin and its
// colour) and "colours" (the colour and style of each token kind). It starts from the editor's
// current settings; OK applies what was changed, Cancel nothing. The settings are not kept after
// the program ends.
#pragma once

#include "winlib/Component.h"
#include "winlib/Forms.h"

#include <cstdint>
#include <memory>

namespace kelvory::winlib {
class TJvHLEditor;
class TPageControl;
class TTabSheet;
class TEdit;
class TListBox;
class TCheckBox;
class TButton;
} // namespace kelvory::winlib

namespace kelvory::ide {

// The form the dialog shows; its fields are public so the dialog (and tests) can read and set them.
class TEditorPropertiesForm : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TEditorPropertiesForm(winlib::TComponent* owner);

    winlib::TPageControl* Pages = nullptr;
    winlib::TTabSheet* EditorPage = nullptr;
    winlib::TTabSheet* ColoursPage = nullptr;
    // Page "editor".
    winlib::TEdit* FontName = nullptr;
    winlib::TEdit* FontHeight = nullptr;
    winlib::TEdit* TabStops = nullptr;
    winlib::TEdit* GutterWidth = nullptr;
    winlib::TEdit* RightMargin = nullptr;
    winlib::TEdit* RightMarginColor = nullptr; // a colour name ("clSilver") or number
    // Page "colours": the token kinds, and the chosen kind's settings.
    winlib::TListBox* Kinds = nullptr;
    winlib::TEdit* ForeColor = nullptr;
    winlib::TEdit* BackColor = nullptr;
    winlib::TCheckBox* Bold = nullptr;
    winlib::TCheckBox* Italic = nullptr;
    winlib::TCheckBox* Underline = nullptr;
    winlib::TButton* OkButton = nullptr;
    winlib::TButton* CancelButton = nullptr;

    // Takes the settings of [editor] into the fields.
    void ReadFrom(const winlib::TJvHLEditor& editor);
    // Writes the fields into [editor]; a field that does not parse leaves its setting unchanged.
    void WriteTo(winlib::TJvHLEditor& editor) const;

private:
    void ShowKind(int32_t index);
    void KeepKind();

    struct TKindValues {
        int32_t fore = 0;
        int32_t back = 0;
        uint8_t style = 0;
    };
    TKindValues m_kinds[8];
    int32_t m_shownKind = -1;
};

class TJvHLEdPropDlg : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TJvHLEdPropDlg(winlib::TComponent* owner) : winlib::TComponent(owner) {}

    winlib::TJvHLEditor* GetJvHLEditor() const { return m_editor; }
    void SetJvHLEditor(winlib::TJvHLEditor* value) { m_editor = value; }

    // Shows the dialog for the editor; true when OK applied the changes.
    bool Execute();
    // The form while Execute shows it; null otherwise.
    TEditorPropertiesForm* Form() const { return m_form; }

private:
    winlib::TJvHLEditor* m_editor = nullptr;
    TEditorPropertiesForm* m_form = nullptr;
};

} // namespace kelvory::ide
