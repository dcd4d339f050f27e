// ControlsUnit_R.cpp — the run-time half of the Controls unit: TControl, TWinControl and the two
// abstract bases, whose classes are registered so their descendants can be found by name.
// HASPARENT is the read-only property the declarations give it, between DRAGGING and BEGINDRAG.
#include "hostlib/HostUnits.h"
#include "hostlib/UnitThunks.h"

#include "winlib/Controls.h"

namespace kelvory::hostlib {

using namespace winlib;

namespace {

// TControl.Create(AOwner): the class named in the call (TButton.Create makes a button).
bool CreateNamedControl(vm::TQuorCallFrame& frame) {
    // The call is handled only when it goes through a named class and carries exactly the owner
    // argument. Any other shape returns false before anything is created.
    if (!frame.named || frame.args.size() != 1) return false;
    TComponent* owner = nullptr;
    // The single argument must read as a TComponent pointer; if it does not, no component is
    // built.
    if (!thunk::Read(frame.args[0], owner)) return false;
    // The constructor is registered once, as virtual, on TControl. WinClassOf(*frame.named) picks
    // the library class the script named, and its CreateComponent builds the object that is stored
    // as the call's result.
    return thunk::Store(frame.result, WinClassOf(*frame.named).CreateComponent(owner));
}

// The point members name TPOINT, which no unit declares: registered, never reached.
bool PointMember(vm::TQuorCallFrame&) { return false; }

// Six TAlign ordinals, from 0 for alNone to 5 for alClient, matching the TAlign row in the
// Controls declarations.
constexpr size_t AlignCount = 6; // alNone .. alClient

void RIRegisterTControl(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TControl::StaticClass()));
    cls.RegisterVirtualConstructor(CreateNamedControl, "CREATE");
    cls.RegisterMethod(Method<&TControl::BringToFront>(), "BRINGTOFRONT");
    cls.RegisterMethod(Method<&TControl::Hide>(), "HIDE");
    cls.RegisterVirtualMethod(Method<&TControl::Invalidate>(), "INVALIDATE");
    cls.RegisterMethod(Method<&TControl::Refresh>(), "REFRESH");
    cls.RegisterVirtualMethod(Method<&TControl::Repaint>(), "REPAINT");
    cls.RegisterMethod(Method<&TControl::SendToBack>(), "SENDTOBACK");
    cls.RegisterMethod(Method<&TControl::Show>(), "SHOW");
    cls.RegisterMethod(Method<&TControl::Update>(), "UPDATE");
    cls.RegisterVirtualMethod(Method<&TControl::SetBounds>(), "SETBOUNDS");
    // One byte, the TAlign ordinal; an ordinal past alClient is refused.
    cls.RegisterPropertyHelper(Call([](TControl& self) { return uint8_t(self.GetAlign()); }),
                               CallWriter([](TControl& self, uint8_t value) {
                                   // With AlignCount 6, the value 5 (alClient) reaches SetAlign,
                                   // while 6 or more is refused before TAlign(value) is formed.
                                   CheckEnumValue("Align", value, AlignCount);
                                   self.SetAlign(TAlign(value));
                               }),
                               "ALIGN");
    cls.RegisterPropertyHelper(Reader<&TControl::GetClientHeight>(), Writer<&TControl::SetClientHeight>(),
                               "CLIENTHEIGHT");
    cls.RegisterPropertyHelper(Reader<&TControl::GetClientWidth>(), Writer<&TControl::SetClientWidth>(), "CLIENTWIDTH");
    cls.RegisterPropertyHelper(Reader<&TControl::GetShowHint>(), Writer<&TControl::SetShowHint>(), "SHOWHINT");
    cls.RegisterPropertyHelper(Reader<&TControl::GetVisible>(), Writer<&TControl::SetVisible>(), "VISIBLE");
    cls.RegisterPropertyHelper(Reader<&TControl::GetEnabled>(), Writer<&TControl::SetEnabled>(), "ENABLED");
    cls.RegisterMethod(Method<&TControl::Dragging>(), "DRAGGING");
    // Passing nullptr as the writer leaves the property with a reader only, matching its ReadOnly
    // row. HANDLE, SHOWING, CONTROLS, CONTROLCOUNT and BRUSH below are registered the same way.
    cls.RegisterPropertyHelper(Call([](TControl& self) { return self.HasParent(); }), nullptr, "HASPARENT");
    // The script form takes only IMMEDIATE; the library's second argument is always passed as 0.
    cls.RegisterMethod(Call([](TControl& self, bool immediate) { self.BeginDrag(immediate, 0); }), "BEGINDRAG");
    cls.RegisterMethod(PointMember, "CLIENTTOSCREEN");
    cls.RegisterMethod(Method<&TControl::Dragging>(), "DRAGGING");
    cls.RegisterMethod(Method<&TControl::EndDrag>(), "ENDDRAG");
    // The text goes into the caller's string, which must hold BUFSIZE bytes.
    cls.RegisterMethod(Call([](TControl& self, std::string& buffer, int32_t bufSize) {
                           // CheckBufferSize runs first, so GetTextBuf, which writes through
                           // buffer.data(), is reached only with the size already checked. The
                           // method returns whatever GetTextBuf returns.
                           CheckBufferSize(buffer, bufSize);
                           return self.GetTextBuf(buffer.data(), bufSize);
                       }),
                       "GETTEXTBUF");
    cls.RegisterMethod(Method<&TControl::GetTextLen>(), "GETTEXTLEN");
    cls.RegisterMethod(Call([](TControl& self, uint32_t msg, int32_t wParam, int32_t lParam) {
                           // MSG arrives as the declared CARDINAL, a uint32_t. The library's
                           // result is narrowed to int32_t to fit the declared LONGINT result.
                           return int32_t(self.Perform(msg, wParam, lParam));
                       }),
                       "PERFORM");
    // c_str hands SetTextBuf the script string as the zero-terminated PCHAR the declaration names.
    cls.RegisterMethod(Call([](TControl& self, const std::string& text) { self.SetTextBuf(text.c_str()); }),
                       "SETTEXTBUF");
    cls.RegisterMethod(PointMember, "SCREENTOCLIENT");
}

void RIRegisterTWinControl(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TWinControl::StaticClass()));
    // The reader is TControl::GetParent, taken from the base class. The writer is a lambda on
    // TWinControl, matching the TWinControl type that the PARENT row declares.
    cls.RegisterPropertyHelper(Reader<&TControl::GetParent>(),
                               CallWriter([](TWinControl& self, TWinControl* parent) { self.SetParent(parent); }),
                               "PARENT");
    // The library handle is narrowed to int32_t to fit the declared Longint.
    cls.RegisterPropertyHelper(Call([](TWinControl& self) { return int32_t(self.GetHandle()); }), nullptr, "HANDLE");
    cls.RegisterPropertyHelper(Reader<&TWinControl::GetShowing>(), nullptr, "SHOWING");
    // The library's 16-bit tab order, widened with its sign.
    cls.RegisterPropertyHelper(Call([](TWinControl& self) { return int32_t(self.GetTabOrder()); }),
                               CallWriter([](TWinControl& self, int32_t value) { self.SetTabOrder(int16_t(value)); }),
                               "TABORDER");
    cls.RegisterPropertyHelper(Reader<&TWinControl::GetTabStop>(), Writer<&TWinControl::SetTabStop>(), "TABSTOP");
    cls.RegisterMethod(Method<&TWinControl::CanFocus>(), "CANFOCUS");
    cls.RegisterMethod(Method<&TWinControl::Focused>(), "FOCUSED");
    // CONTROLS and CONTROLCOUNT are registered with readers only, as their rows are read-only.
    cls.RegisterPropertyHelper(Reader<&TWinControl::GetControl>(), nullptr, "CONTROLS");
    cls.RegisterPropertyHelper(Reader<&TWinControl::GetControlCount>(), nullptr, "CONTROLCOUNT");
    cls.RegisterMethod(Method<&TWinControl::HandleAllocated>(), "HANDLEALLOCATED");
    cls.RegisterMethod(Method<&TWinControl::HandleNeeded>(), "HANDLENEEDED");
    cls.RegisterMethod(Method<&TWinControl::EnableAlign>(), "ENABLEALIGN");
    cls.RegisterMethod(Method<&TWinControl::RemoveControl>(), "REMOVECONTROL");
    cls.RegisterMethod(Method<&TWinControl::InsertControl>(), "INSERTCONTROL");
    cls.RegisterMethod(Method<&TWinControl::Realign>(), "REALIGN");
    cls.RegisterMethod(Method<&TWinControl::ScaleBy>(), "SCALEBY");
    cls.RegisterMethod(Method<&TWinControl::ScrollBy>(), "SCROLLBY");
    cls.RegisterVirtualMethod(Method<&TWinControl::SetFocus>(), "SETFOCUS");
    cls.RegisterMethod(Call([](TWinControl& self, TControl* control) { return self.ContainsControl(control); }),
                       "CONTAINSCONTROL");
    cls.RegisterMethod(Method<&TWinControl::DisableAlign>(), "DISABLEALIGN");
    // The DC, X and Y arrive as int32_t, matching the declared Longint and INTEGER parameters, and
    // are passed straight to PaintTo.
    cls.RegisterMethod(Call([](TWinControl& self, int32_t dc, int32_t x, int32_t y) { self.PaintTo(dc, x, y); }),
                       "PAINTTO");
    cls.RegisterMethod(Method<&TWinControl::UpdateControlState>(), "UPDATECONTROLSTATE");
    // BRUSH is the one property here read through OwnedReader instead of Reader. It has no writer,
    // matching its read-only row.
    cls.RegisterPropertyHelper(OwnedReader<&TWinControl::GetBrush>(), nullptr, "BRUSH");
}

// No members are registered. The class carries only what it inherits, and the ExtCtrls classes
// declared on TGRAPHICCONTROL find it as their run-time ancestor.
void RIRegisterTGraphicControl(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TGraphicControl::StaticClass()));
}

// Likewise empty. The ExtCtrls panel, page, notebook and header classes are declared on
// TCUSTOMCONTROL.
void RIRegisterTCustomControl(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TCustomControl::StaticClass()));
}

} // namespace

// Each class is added after its ancestor: TControl first, then TWinControl, then the two bases
// derived from them. The console calls this after Graphics and before StdCtrls, Forms and
// ExtCtrls.
void RIRegister_Controls(vm::TQuorRuntimeClassImporter& importer) {
    RIRegisterTControl(importer);
    RIRegisterTWinControl(importer);
    RIRegisterTGraphicControl(importer);
    RIRegisterTCustomControl(importer);
}

} // namespace kelvory::hostlib
