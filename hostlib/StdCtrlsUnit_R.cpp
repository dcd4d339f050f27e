// StdCtrlsUnit_R.cpp — the run-time half of the StdCtrls unit. The concrete controls register no
// entries: their properties go the published route. Canvases and the line and item lists a
// control hands out belong to it and cannot be freed by a script.
#include "hostlib/HostUnits.h"
#include "hostlib/UnitThunks.h"

#include "vm/Cell.h"
#include "winlib/StdCtrls.h"

namespace kelvory::hostlib {

using namespace winlib;

namespace {

// The rectangle of item INDEX as the script's TRect record (an empty one outside the items).
bool ItemRectThunk(vm::TQuorCallFrame& frame) {
    // Exactly one argument and a result cell are needed. Any other shape returns false before
    // ItemRect is called, and so does an argument that Read cannot turn into an Integer.
    if (frame.args.size() != 1 || !frame.result) return false;
    int32_t index = 0;
    if (!thunk::Read(frame.args[0], index)) return false;
    const TRect rect = thunk::Self<TCustomListBox>(frame).ItemRect(index);
    vm::PQoVariant cell = frame.result;
    // The result has to be a record of four cells, and a record of any other size is refused
    // untouched. A field that is not S32 stops the copy at that point, with the fields before it
    // already written.
    if (cell->base != TBaseType::Record || vm::ElementCount(cell) != 4) return false;
    // Field order is Left, Top, Right, Bottom: a rectangle from (0, 16) to (120, 32) fills the
    // four fields with 0, 16, 120 and 32.
    const int32_t values[4] = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    for (uint32_t i = 0; i < 4; ++i) {
        vm::PQoVariant field = cell->list->Items()[i];
        if (field->base != TBaseType::S32) return false;
        field->s32 = values[i];
    }
    return true;
}

// ITEMATPOS names TPOINT, which no unit declares: registered, never reached.
bool PointMember(vm::TQuorCallFrame&) { return false; }

// Adds only the class itself, with no methods or property helpers; twelve of the eighteen StdCtrls
// classes come in this way.
template<class C>
void AddPlain(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(C::StaticClass()));
}

void RIRegisterTCUSTOMLABEL(vm::TQuorRuntimeClassImporter& importer) {
    // No writer is registered, which matches the ReadOnly CANVAS row; OwnedReader hands the canvas
    // out as the label's own.
    importer.Add(HostClass(TCustomLabel::StaticClass()))
        .RegisterPropertyHelper(OwnedReader<&TCustomLabel::GetCanvas>(), nullptr, "CANVAS");
}

void RIRegisterTCUSTOMEDIT(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCustomEdit::StaticClass()));
    cls.RegisterMethod(Method<&TCustomEdit::Clear>(), "CLEAR");
    cls.RegisterMethod(Method<&TCustomEdit::ClearSelection>(), "CLEARSELECTION");
    cls.RegisterMethod(Method<&TCustomEdit::SelectAll>(), "SELECTALL");
    cls.RegisterPropertyHelper(Reader<&TCustomEdit::GetModified>(), Writer<&TCustomEdit::SetModified>(), "MODIFIED");
    cls.RegisterPropertyHelper(Reader<&TCustomEdit::GetSelLength>(), Writer<&TCustomEdit::SetSelLength>(), "SELLENGTH");
    cls.RegisterPropertyHelper(Reader<&TCustomEdit::GetSelStart>(), Writer<&TCustomEdit::SetSelStart>(), "SELSTART");
    cls.RegisterPropertyHelper(Reader<&TCustomEdit::GetSelText>(), Writer<&TCustomEdit::SetSelText>(), "SELTEXT");
    cls.RegisterPropertyHelper(Call([](TCustomEdit& self) { return self.GetText(); }),
                               CallWriter([](TCustomEdit& self, const std::string& text) { self.SetText(text); }),
                               "TEXT");
    cls.RegisterMethod(Method<&TCustomEdit::CopyToClipboard>(), "COPYTOCLIPBOARD");
    cls.RegisterMethod(Method<&TCustomEdit::CutToClipboard>(), "CUTTOCLIPBOARD");
    cls.RegisterMethod(Method<&TCustomEdit::PasteFromClipboard>(), "PASTEFROMCLIPBOARD");
    // The selected text goes into the caller's string, which must hold BUFSIZE bytes.
    cls.RegisterMethod(Call([](TCustomEdit& self, std::string& buffer, int32_t bufSize) {
                           // The Buffer row after GETSELTEXTBUF in the compile-time half marks the
                           // BUFFER parameter, which arrives here as the caller's string. It is
                           // checked against BUFSIZE before GetSelTextBuf is given buffer.data()
                           // with that same limit.
                           CheckBufferSize(buffer, bufSize);
                           return self.GetSelTextBuf(buffer.data(), bufSize);
                       }),
                       "GETSELTEXTBUF");
    // c_str gives SetSelTextBuf a zero-terminated pointer into the script's string for the length
    // of the call.
    cls.RegisterMethod(Call([](TCustomEdit& self, const std::string& text) { self.SetSelTextBuf(text.c_str()); }),
                       "SETSELTEXTBUF");
}

void RIRegisterTCUSTOMMEMO(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TCustomMemo::StaticClass()))
        .RegisterPropertyHelper(OwnedReader<&TCustomMemo::GetLines>(), Writer<&TCustomMemo::SetLines>(), "LINES");
}

void RIRegisterTCUSTOMCOMBOBOX(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCustomComboBox::StaticClass()));
    cls.RegisterPropertyHelper(Reader<&TCustomComboBox::GetDroppedDown>(), Writer<&TCustomComboBox::SetDroppedDown>(),
                               "DROPPEDDOWN");
    cls.RegisterPropertyHelper(OwnedReader<&TCustomComboBox::GetItems>(), Writer<&TCustomComboBox::SetItems>(),
                               "ITEMS");
    cls.RegisterPropertyHelper(Reader<&TCustomComboBox::GetItemIndex>(), Writer<&TCustomComboBox::SetItemIndex>(),
                               "ITEMINDEX");
    cls.RegisterMethod(Method<&TCustomComboBox::Clear>(), "CLEAR");
    cls.RegisterMethod(Method<&TCustomComboBox::SelectAll>(), "SELECTALL");
    cls.RegisterPropertyHelper(OwnedReader<&TCustomComboBox::GetCanvas>(), nullptr, "CANVAS");
    cls.RegisterPropertyHelper(Reader<&TCustomComboBox::GetSelLength>(), Writer<&TCustomComboBox::SetSelLength>(),
                               "SELLENGTH");
    cls.RegisterPropertyHelper(Reader<&TCustomComboBox::GetSelStart>(), Writer<&TCustomComboBox::SetSelStart>(),
                               "SELSTART");
    cls.RegisterPropertyHelper(Reader<&TCustomComboBox::GetSelText>(), Writer<&TCustomComboBox::SetSelText>(),
                               "SELTEXT");
}

void RIRegisterTCUSTOMLISTBOX(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCustomListBox::StaticClass()));
    cls.RegisterPropertyHelper(OwnedReader<&TCustomListBox::GetItems>(), Writer<&TCustomListBox::SetItems>(), "ITEMS");
    cls.RegisterPropertyHelper(Reader<&TCustomListBox::GetItemIndex>(), Writer<&TCustomListBox::SetItemIndex>(),
                               "ITEMINDEX");
    // Read only, like its compile-time row, so the writer is null.
    cls.RegisterPropertyHelper(Reader<&TCustomListBox::GetSelCount>(), nullptr, "SELCOUNT");
    cls.RegisterPropertyHelper(Reader<&TCustomListBox::GetSelected>(), Writer<&TCustomListBox::SetSelected>(),
                               "SELECTED");
    cls.RegisterMethod(Method<&TCustomListBox::Clear>(), "CLEAR");
    cls.RegisterMethod(PointMember, "ITEMATPOS");
    cls.RegisterMethod(ItemRectThunk, "ITEMRECT");
    cls.RegisterPropertyHelper(OwnedReader<&TCustomListBox::GetCanvas>(), nullptr, "CANVAS");
    cls.RegisterPropertyHelper(Reader<&TCustomListBox::GetTopIndex>(), Writer<&TCustomListBox::SetTopIndex>(),
                               "TOPINDEX");
}

void RIRegisterTSCROLLBAR(vm::TQuorRuntimeClassImporter& importer) {
    // SETPARAMS is the only member registered for the scroll bar; its properties get no helper
    // here.
    importer.Add(HostClass(TScrollBar::StaticClass())).RegisterMethod(Method<&TScrollBar::SetParams>(), "SETPARAMS");
}

} // namespace

// Adds the eighteen classes in the order of the Class rows in the compile-time half, each ancestor
// before its descendants. The six classes with members of their own go through the RIRegister
// functions above, and the other twelve go through AddPlain.
void RIRegister_stdctrls(vm::TQuorRuntimeClassImporter& importer) {
    AddPlain<TCustomGroupBox>(importer);
    AddPlain<TGroupBox>(importer);
    RIRegisterTCUSTOMLABEL(importer);
    AddPlain<TLabel>(importer);
    RIRegisterTCUSTOMEDIT(importer);
    AddPlain<TEdit>(importer);
    RIRegisterTCUSTOMMEMO(importer);
    AddPlain<TMemo>(importer);
    RIRegisterTCUSTOMCOMBOBOX(importer);
    AddPlain<TComboBox>(importer);
    AddPlain<TButtonControl>(importer);
    AddPlain<TButton>(importer);
    AddPlain<TCustomCheckBox>(importer);
    AddPlain<TCheckBox>(importer);
    AddPlain<TRadioButton>(importer);
    RIRegisterTCUSTOMLISTBOX(importer);
    AddPlain<TListBox>(importer);
    RIRegisterTSCROLLBAR(importer);
}

} // namespace kelvory::hostlib
