// DesignForm.cpp — the design form, the string editor and the empty inspector window.
#include "ide/DesignForm.h"

#include "ide/Inspector.h"
#include "ide/Make_p.h"

#include "designer/DsnRegister.h"

#include "winlib/ActnList.h"
#include "winlib/ClassDefinition.h"
#include "winlib/CommonDialogs.h"
#include "winlib/Dialogs.h"
#include "winlib/ExtCtrls.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"
#include "winlib/palette/AnimatedImage.h"
#include "winlib/palette/HtmlViewer.h"

namespace kelvory::ide {

using namespace winlib;

// ==== TForm4 =====================================================================================

WINLIB_DEFINE_CLASS(TForm4, TForm, nullptr)

TForm4::TForm4(TComponent* owner) : TForm(owner) {
    // Hidden until asked for: the editor's widgets are made when it first shows.
    SetWidgetsOnDemand(true);
    SetName("Form4");
    SetCaption("String Editor");
    SetBounds(0, 0, 473, 302);
    SetPosition(TPosition::poScreenCenter);
    Panel1 = PlaceControl<TPanel>(this, this, "Panel1", 8, 8, 449, 217);
    Panel1->SetCaption("");
    Panel1->SetBevelInner(TPanelBevel::bvLowered);
    Panel1->SetBevelOuter(TPanelBevel::bvRaised);
    // Memo1 holds the lines being edited; EditStrings clears it before each showing and afterwards
    // hands its lines to the control's property.
    Memo1 = PlaceControl<TMemo>(this, Panel1, "Memo1", 8, 8, 433, 201);
    Memo1->SetText("");
    Button1 = PlaceControl<TButton>(this, this, "Button1", 382, 236, 75, 25);
    Button1->SetCaption("OK");
    // Closing through OK ends ShowModal with mrOk.
    Button1->SetModalResult(mrOk);
    Button2 = PlaceControl<TButton>(this, this, "Button2", 300, 236, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->SetModalResult(mrCancel);
    // Cancel is hidden, so the editor is closed through OK or through the window itself, and
    // EditStrings takes the text either way.
    Button2->SetVisible(false);
}

// ==== TForm2 =====================================================================================

WINLIB_DEFINE_CLASS(TForm2, TForm, nullptr)

TForm2::TForm2(TComponent* owner) : TForm(owner) {
    SetName("Form2");
    SetCaption("Form1");
    SetBounds(229, 190, 516, 321);
    // The design stage fills the whole form and is where new controls are placed; its three query
    // handlers keep the inspector in step with creating, selecting and deleting.
    DsnStage1 = new designer::TDsnStage(this);
    DsnStage1->SetName("DsnStage1");
    DsnStage1->SetParent(this);
    DsnStage1->SetAlign(TAlign::alClient);
    DsnStage1->SetCaption("");
    DsnStage1->SetBevelOuter(TPanelBevel::bvNone);
    // The selection rubberband is drawn in red and 2 pixels wide, with a move width and height of
    // 8.
    DsnStage1->GetRubberband()->SetColor(clRed);
    DsnStage1->GetRubberband()->SetPenWidth(2);
    DsnStage1->GetRubberband()->SetMoveWidth(8);
    DsnStage1->GetRubberband()->SetMoveHeight(8);
    DsnStage1->SetFixPosition(true);
    DsnStage1->SetFixSize(true);
    DsnStage1->OnDeleteQuery = [this](TObject* s, TComponent* c, bool& can) { DsnStage1DeleteQuery(s, c, can); };
    DsnStage1->OnSelectQuery = [this](TObject* s, TComponent* c, designer::TSelectAccept& can) {
        DsnStage1SelectQuery(s, c, can);
    };
    DsnStage1->OnControlCreate = [this](TObject* s, TComponent* c) { DsnStage1ControlCreate(s, c); };
    // Multiple selection with grey marks, and eight handles on a single selected control.
    DsnDpRegister1 = new designer::TDsnDpRegister(this);
    DsnDpRegister1->SetName("DsnDpRegister1");
    DsnDpRegister1->SetDsnStage(DsnStage1);
    OpenPictureDialog1 = new TOpenPictureDialog(this);
    OpenPictureDialog1->SetName("OpenPictureDialog1");
    OpenPictureDialog1->SetTitle("Please select an Image");
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    ActionList1 = new TActionList(this);
    ActionList1->SetName("ActionList1");
    Action1 = new TAction(this);
    Action1->SetName("Action1");
    Action1->SetCaption("Action1");
    // Shift+F10 is bound to an action whose handler does nothing.
    Action1->SetShortCut(ShortCut(VK_F10, ssShift));
    Action1->SetActionList(ActionList1);
    Action1->OnExecute = [](TObject*) {};
    // Showing the design form also shows the inspector window when one is set.
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TForm2::FormShow(TObject*) {
    if (Inspector) Inspector->Show();
}

// The property is looked up by name on the control's runtime class and is set only if it exists
// and accepts an object; otherwise the edited text is dropped without notice.
void TForm2::EditStrings(TComponent& component, const char* name) {
    // The editor opens empty for each new control: the lines a control brings from its prototype
    // only spell the prototype's name, and the text left from the previous control is that
    // control's, not this one's.
    StringEditor->Memo1->GetLines()->Clear();
    StringEditor->ShowModal();
    // The editor's text goes in whatever closed it.
    if (const TPropInfo* prop = component.ClassType().FindProperty(name); prop && prop->CanSet(TPropCategory::Object))
        prop->SetObject(component, StringEditor->Memo1->GetLines());
}

// Dispatch is by exact class name; a class not listed here gets no extra set-up and keeps what it
// was created with.
void TForm2::FillNewControl(TComponent& component) {
    const std::string& kind = component.ClassType().ClassName();
    if (kind == "TImage") {
        // A cancelled dialog leaves the picture as it was created.
        if (OpenPictureDialog1->Execute())
            static_cast<TImage&>(component).GetPicture()->LoadFromFile(OpenPictureDialog1->GetFileName());
    } else if (kind == "TMemo" || kind == "TRichEdit" || kind == "TJvHLEditor") {
        if (StringEditor) EditStrings(component, "Lines");
    } else if (kind == "TListBox" || kind == "TComboBox") {
        // Without a string editor the list control is left untouched; with one, the caption reads
        // Items Editor for this edit only and is put back afterwards.
        if (!StringEditor) return;
        StringEditor->SetCaption("Items Editor");
        EditStrings(component, "Items");
        StringEditor->SetCaption("String Editor");
    } else if (kind == "TJvAnimatedImage") {
        if (OpenPictureDialog1->Execute())
            static_cast<TJvAnimatedImage&>(component).GetGlyph()->LoadFromFile(OpenPictureDialog1->GetFileName());
    } else if (kind == "ThtmlLite") {
        if (OpenDialog1->Execute()) static_cast<ThtmlLite&>(component).LoadFromFile(OpenDialog1->GetFileName());
    } else if (kind == "TOleContainer") {
        // The control is still created; only a notice is shown.
        DialogService().MessageBox("Inserting objects is not available on this platform.", Application().GetTitle(),
                                   MB_OK | MB_ICONINFORMATION);
    }
}

void TForm2::DsnStage1ControlCreate(TObject*, TComponent* component) {
    if (!component) return;
    // The inspector's root is expanded before the dialogs of FillNewControl, and again once Load
    // has run.
    if (Inspector) Inspector->JvInspector1->Expand(Inspector->JvInspector1->Root());
    // Any exception from the fill is reported through the application and ends the handler, so the
    // inspector is not reloaded for that control.
    try {
        FillNewControl(*component);
    } catch (...) {
        // The control stays as it was cloned; the error is shown like any other.
        Application().HandleException(this);
        return;
    }
    if (!Inspector) return;
    Inspector->Load();
    Inspector->JvInspector1->Expand(Inspector->JvInspector1->Root());
}

void TForm2::DsnStage1SelectQuery(TObject*, TComponent* component, designer::TSelectAccept&) {
    if (!component || !Inspector) return;
    // Selecting the stage itself or a component named Label1 changes nothing in the inspector.
    if (component->GetName() == "DsnStage1" || component->GetName() == "Label1") return;
    TInspectorRow& root = Inspector->JvInspector1->Root();
    // An empty inspector is first filled with the selected component's properties.
    if (root.Children.empty()) Inspector->GetPropInfo(*component);
    // The root row's own text is empty, so the first test holds for no component.
    if (root.Caption == ComponentCaption(*component)) {
        Inspector->Load();
        Inspector->GetPropInfo(*component);
    } else if (root.Children.size() == 1) {
        Inspector->Load();
    }
}

void TForm2::DsnStage1DeleteQuery(TObject*, TComponent*, bool&) {
    // Neither the deleted component nor the permission flag is examined; the flag keeps its
    // incoming value, and the inspector's DelProc does the work.
    if (Inspector) Inspector->DelProc();
}

// ==== TForm7 =====================================================================================

WINLIB_DEFINE_CLASS(TForm7, TForm, nullptr)

TForm7::TForm7(TComponent* owner) : TForm(owner) {
    // An empty window titled Object Inspector, at left -1 and top 352, 206 by 380; it gets no
    // controls here.
    SetName("Form7");
    SetCaption("Object Inspector");
    SetBounds(-1, 352, 206, 380);
}

} // namespace kelvory::ide
