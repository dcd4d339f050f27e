// FormsUnit_R.cpp — the run-time half of the Forms unit: scroll bars, the scroll box, the
// scrolling control, the form and the application. Members without an entry here resolve to the
// window library's published property of the same name.
#include "hostlib/FormsUnit.h"
#include "hostlib/Thunks.h"

#include "winlib/Canvas.h"
#include "winlib/Forms.h"

namespace kelvory::hostlib {

using winlib::TApplication;
using winlib::TControlScrollBar;
using winlib::TCustomForm;
using winlib::TForm;
using winlib::TScrollingWinControl;

namespace {

// TForm.CreateNew(AOwner, Dummy): an empty form of the class named in the call; Dummy is passed
// through to the form's constructor.
bool CreateNewForm(vm::TQuorCallFrame& frame) {
    // A constructor call needs the class it was invoked on and exactly the two arguments, owner
    // and Dummy; a call of any other shape fails by returning false.
    if (!frame.named || frame.args.size() != 2) return false;
    // These are defaults only; each is overwritten by its Read, and a failed Read returns before
    // anything is constructed.
    winlib::TComponent* owner = nullptr;
    int32_t dummy = 0;
    if (!thunk::Read(frame.args[0], owner) || !thunk::Read(frame.args[1], dummy)) return false;
    // The class comes from frame.named rather than being fixed to TForm, so the object built is of
    // whichever class the call named; the explicit template arguments select the (owner, Longint)
    // constructor signature.
    winlib::TObject* form = WinClassOf(*frame.named).CreateWith<winlib::TComponent*, int32_t>(owner, dummy);
    // A null form fails the call; otherwise the result is whatever storing the object into the
    // frame's result reports.
    return form && thunk::Store(frame.result, form);
}

// An object a holder owns, handed to a script: the script may use it but never free it.
template<class T>
T* HandedOut(T* object) {
    // The object is marked on every hand-out, before the pointer leaves the host, so the mark is
    // already in place when a script first holds it.
    ProtectHostObject(object);
    return object;
}

} // namespace

// Only KIND and SCROLLPOS get helpers, both with no writer to match their ReadOnly rows; the six
// writable properties resolve by name to the published ones.
void RIRegisterTCONTROLSCROLLBAR(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TControlScrollBar::StaticClass()));
    cls.RegisterPropertyHelper(Reader<&TControlScrollBar::GetKind>(), nullptr, "KIND");
    cls.RegisterPropertyHelper(Reader<&TControlScrollBar::GetScrollPos>(), nullptr, "SCROLLPOS");
}

// Registers the class alone: every TSCROLLBOX row is a property, and all of them resolve to
// published properties of the same name.
void RIRegisterTSCROLLBOX(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(winlib::TScrollBox::StaticClass()));
}

void RIRegisterTSCROLLINGWINCONTROL(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TScrollingWinControl::StaticClass()));
    // SCROLLINVIEW, the block's only method, is bound directly; HORZSCROLLBAR and VERTSCROLLBAR
    // have no entry and resolve by name.
    cls.RegisterMethod(Method<&TScrollingWinControl::ScrollInView>(), "SCROLLINVIEW");
}

void RIRegisterTFORM(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TForm::StaticClass()));
    // CREATENEW uses the frame-level CreateNewForm, which reads the named class from the frame,
    // instead of a Method<> thunk.
    cls.RegisterVirtualConstructor(CreateNewForm, "CREATENEW");
    cls.RegisterMethod(Method<&TCustomForm::Close>(), "CLOSE");
    cls.RegisterMethod(Method<&TCustomForm::Hide>(), "HIDE");
    cls.RegisterMethod(Method<&TCustomForm::Show>(), "SHOW");
    cls.RegisterMethod(Method<&TCustomForm::ShowModal>(), "SHOWMODAL");
    // A form the host owns is released as little as it is freed.
    cls.RegisterMethod(Call([](TCustomForm& self) {
                           // The check comes before Release, so a host-owned form is tested before
                           // Release is reached.
                           CheckFreeable(&self);
                           self.Release();
                       }),
                       "RELEASE");
    // The read-only helpers here (ACTIVE, CLIENTHANDLE, ACTIVEMDICHILD, CANVAS, MDICHILDCOUNT,
    // MDICHILDREN) pass nullptr as the writer, matching their ReadOnly rows; the read-write ones
    // pass both halves.
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetActive>(), nullptr, "ACTIVE");
    cls.RegisterMethod(Method<&TForm::ArrangeIcons>(), "ARRANGEICONS");
    cls.RegisterMethod(Method<&TCustomForm::Print>(), "PRINT");
    cls.RegisterMethod(Method<&TCustomForm::SendCancelMode>(), "SENDCANCELMODE");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetActiveOleControl>(), Writer<&TCustomForm::SetActiveOleControl>(),
                               "ACTIVEOLECONTROL");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetClientHandle>(), nullptr, "CLIENTHANDLE");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetTileMode>(), Writer<&TCustomForm::SetTileMode>(), "TILEMODE");
    cls.RegisterMethod(Method<&TForm::Cascade>(), "CASCADE");
    cls.RegisterMethod(Method<&TCustomForm::CloseQuery>(), "CLOSEQUERY");
    cls.RegisterMethod(Method<&TCustomForm::DefocusControl>(), "DEFOCUSCONTROL");
    cls.RegisterMethod(Method<&TCustomForm::FocusControl>(), "FOCUSCONTROL");
    cls.RegisterMethod(Method<&TForm::Next>(), "NEXT");
    cls.RegisterMethod(Method<&TForm::Previous>(), "PREVIOUS");
    cls.RegisterMethod(Method<&TCustomForm::SetFocusedControl>(), "SETFOCUSEDCONTROL");
    cls.RegisterMethod(Method<&TForm::Tile>(), "TILE");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetActiveMDIChild>(), nullptr, "ACTIVEMDICHILD");
    // Protection is applied on each read, not once at registration, because the canvas is fetched
    // from the form at that moment.
    cls.RegisterPropertyHelper(Call([](TCustomForm& self) { return HandedOut(self.GetCanvas()); }), nullptr, "CANVAS");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetDropTarget>(), Writer<&TCustomForm::SetDropTarget>(),
                               "DROPTARGET");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetModalResult>(), Writer<&TCustomForm::SetModalResult>(),
                               "MODALRESULT");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetMDIChildCount>(), nullptr, "MDICHILDCOUNT");
    cls.RegisterPropertyHelper(Reader<&TCustomForm::GetMDIChild>(), nullptr, "MDICHILDREN");
}

void RIRegisterTAPPLICATION(vm::TQuorRuntimeClassImporter& importer) {
    using A = TApplication;
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(A::StaticClass()));
    cls.RegisterMethod(Method<&A::BringToFront>(), "BRINGTOFRONT");
    cls.RegisterMethod(Method<&A::MessageBox>(), "MESSAGEBOX");
    cls.RegisterMethod(Method<&A::Minimize>(), "MINIMIZE");
    cls.RegisterMethod(Method<&A::ProcessMessages>(), "PROCESSMESSAGES");
    cls.RegisterMethod(Method<&A::Restore>(), "RESTORE");
    cls.RegisterMethod(Method<&A::Terminate>(), "TERMINATE");
    // ACTIVE, EXENAME, MAINFORM and TERMINATED are read-only, with nullptr writers to match their
    // rows.
    cls.RegisterPropertyHelper(Reader<&A::GetActive>(), nullptr, "ACTIVE");
    cls.RegisterPropertyHelper(Reader<&A::GetExeName>(), nullptr, "EXENAME");
    cls.RegisterPropertyHelper(Reader<&A::GetHandle>(), Writer<&A::SetHandle>(), "HANDLE");
    cls.RegisterPropertyHelper(Reader<&A::GetUpdateFormatSettings>(), Writer<&A::SetUpdateFormatSettings>(),
                               "UPDATEFORMATSETTINGS");
    cls.RegisterPropertyHelper(Reader<&A::GetHint>(), Writer<&A::SetHint>(), "HINT");
    cls.RegisterPropertyHelper(Reader<&A::GetMainForm>(), nullptr, "MAINFORM");
    cls.RegisterPropertyHelper(Reader<&A::GetShowHint>(), Writer<&A::SetShowHint>(), "SHOWHINT");
    cls.RegisterPropertyHelper(Reader<&A::GetShowMainForm>(), Writer<&A::SetShowMainForm>(), "SHOWMAINFORM");
    cls.RegisterPropertyHelper(Reader<&A::GetTerminated>(), nullptr, "TERMINATED");
    cls.RegisterPropertyHelper(Reader<&A::GetTitle>(), Writer<&A::SetTitle>(), "TITLE");
    // The seven events as event helpers: a read gives the script procedure stored, nil for none.
    cls.RegisterEventPropertyHelper(EventReader<&A::OnActivate>(), EventWriter<&A::OnActivate>(), "ONACTIVATE");
    // Each event uses the same member for its reader and its writer, so a script assignment and a
    // later read see the same stored procedure.
    cls.RegisterEventPropertyHelper(EventReader<&A::OnDeactivate>(), EventWriter<&A::OnDeactivate>(), "ONDEACTIVATE");
    cls.RegisterEventPropertyHelper(EventReader<&A::OnIdle>(), EventWriter<&A::OnIdle>(), "ONIDLE");
    cls.RegisterEventPropertyHelper(EventReader<&A::OnHint>(), EventWriter<&A::OnHint>(), "ONHINT");
    cls.RegisterEventPropertyHelper(EventReader<&A::OnMinimize>(), EventWriter<&A::OnMinimize>(), "ONMINIMIZE");
    cls.RegisterEventPropertyHelper(EventReader<&A::OnRestore>(), EventWriter<&A::OnRestore>(), "ONRESTORE");
    cls.RegisterMethod(Method<&A::ControlDestroyed>(), "CONTROLDESTROYED");
    cls.RegisterMethod(Method<&A::CancelHint>(), "CANCELHINT");
    cls.RegisterPropertyHelper(Reader<&A::GetDialogHandle>(), Writer<&A::SetDialogHandle>(), "DIALOGHANDLE");
    cls.RegisterMethod(Method<&A::CreateHandle>(), "CREATEHANDLE");
    cls.RegisterMethod(Method<&A::HelpCommand>(), "HELPCOMMAND");
    cls.RegisterMethod(Method<&A::HelpJump>(), "HELPJUMP");
    cls.RegisterMethod(Method<&A::HandleException>(), "HANDLEEXCEPTION");
    cls.RegisterMethod(Method<&A::HandleMessage>(), "HANDLEMESSAGE");
    cls.RegisterMethod(Method<&A::HideHint>(), "HIDEHINT");
    cls.RegisterMethod(Method<&A::Initialize>(), "INITIALIZE");
    cls.RegisterMethod(Method<&A::NormalizeTopMosts>(), "NORMALIZETOPMOSTS");
    cls.RegisterMethod(Method<&A::RestoreTopMosts>(), "RESTORETOPMOSTS");
    cls.RegisterMethod(Method<&A::Run>(), "RUN");
    cls.RegisterPropertyHelper(Reader<&A::GetHelpFile>(), Writer<&A::SetHelpFile>(), "HELPFILE");
    cls.RegisterPropertyHelper(Reader<&A::GetHintColor>(), Writer<&A::SetHintColor>(), "HINTCOLOR");
    cls.RegisterPropertyHelper(Reader<&A::GetHintPause>(), Writer<&A::SetHintPause>(), "HINTPAUSE");
    cls.RegisterPropertyHelper(Reader<&A::GetHintShortPause>(), Writer<&A::SetHintShortPause>(), "HINTSHORTPAUSE");
    cls.RegisterPropertyHelper(Reader<&A::GetHintHidePause>(), Writer<&A::SetHintHidePause>(), "HINTHIDEPAUSE");
    // ONHELP, the seventh event helper, sits apart from the other six, following the order of the
    // compile-time rows.
    cls.RegisterEventPropertyHelper(EventReader<&A::OnHelp>(), EventWriter<&A::OnHelp>(), "ONHELP");
}

// The free check is installed before any class is registered, and it is set through a
// window-library function that is not tied to this importer. A form counts as freeable only when
// IsProtectedHostObject reports false for it.
void RIRegister_Forms(vm::TQuorRuntimeClassImporter& importer) {
    // A close that a script handler answers with caFree hides a form the host owns instead.
    winlib::SetFormFreeCheck([](const TCustomForm& form) { return !IsProtectedHostObject(&form); });
    // The run-time classes register in a different order from the compile-time blocks, with
    // TSCROLLBOX before TSCROLLINGWINCONTROL.
    RIRegisterTCONTROLSCROLLBAR(importer);
    RIRegisterTSCROLLBOX(importer);
    RIRegisterTSCROLLINGWINCONTROL(importer);
    RIRegisterTFORM(importer);
    RIRegisterTAPPLICATION(importer);
}

} // namespace kelvory::hostlib
