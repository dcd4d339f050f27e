// DesignForm.h — the design form, on whose surface the user's form is built, the string editor
// it fills memos and lists from, and the empty inspector window made at start-up.
#pragma once

#include "winlib/Forms.h"

#include "designer/DsnStage.h"

namespace kelvory::winlib {
class TAction;
class TActionList;
class TButton;
class TMemo;
class TOpenDialog;
class TOpenPictureDialog;
class TPanel;
} // namespace kelvory::winlib

namespace kelvory::designer {
class TDsnRegister;
}

namespace kelvory::ide {

class TfrmInspector;

// The string editor: the design form empties it before each use.
class TForm4 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm4(winlib::TComponent* owner);

    winlib::TPanel* Panel1 = nullptr;
    winlib::TMemo* Memo1 = nullptr;
    winlib::TButton* Button1 = nullptr; // "OK"
    winlib::TButton* Button2 = nullptr; // "Cancel", invisible
};

class TForm2 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm2(winlib::TComponent* owner);

    designer::TDsnStage* DsnStage1 = nullptr;
    // The design controller (a TDsnDpRegister); start-up links it to the main window's palette and
    // pointer button.
    designer::TDsnRegister* DsnDpRegister1 = nullptr;
    winlib::TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    winlib::TOpenDialog* OpenDialog1 = nullptr;
    winlib::TActionList* ActionList1 = nullptr;
    winlib::TAction* Action1 = nullptr; // Shift+F10, does nothing: the main window's extra stays away

    // Set at start-up.
    TfrmInspector* Inspector = nullptr;
    TForm4* StringEditor = nullptr;

    void FormShow(winlib::TObject* sender);
    void DsnStage1ControlCreate(winlib::TObject* sender, winlib::TComponent* component);
    void DsnStage1SelectQuery(winlib::TObject* sender, winlib::TComponent* component,
                              designer::TSelectAccept& canSelect);
    void DsnStage1DeleteQuery(winlib::TObject* sender, winlib::TComponent* component, bool& canDelete);

private:
    void FillNewControl(winlib::TComponent& component);
    // Shows the string editor, emptied, and gives its text to [component]'s string-list property
    // [name] however the editor was closed.
    void EditStrings(winlib::TComponent& component, const char* name);
};

// The empty window "Object Inspector": made at start-up, never shown.
class TForm7 : public winlib::TForm {
    WINLIB_OBJECT
public:
    explicit TForm7(winlib::TComponent* owner);
};

} // namespace kelvory::ide
