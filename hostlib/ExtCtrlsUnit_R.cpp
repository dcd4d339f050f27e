// ExtCtrlsUnit_R.cpp — the run-time half of the ExtCtrls unit. The classes are added so that
// imports naming them find their published properties; only four members have entries of their
// own: the shape's StyleChanged, the two canvases and the header's section widths.
#include "hostlib/FormsUnit.h"
#include "hostlib/Thunks.h"

#include "winlib/Canvas.h"
#include "winlib/ExtCtrls.h"

namespace kelvory::hostlib {

using namespace winlib;

namespace {

// A canvas belongs to its control: a script may draw on it but never free it.
TCanvas* HandedOutCanvas(TCanvas* canvas) {
    ProtectHostObject(canvas);
    return canvas;
}

void RIRegisterTSHAPE(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TShape::StaticClass())).RegisterMethod(Method<&TShape::StyleChanged>(), "STYLECHANGED");
}
void RIRegisterTPAINTBOX(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TPaintBox::StaticClass()))
        .RegisterPropertyHelper(Call([](TPaintBox& self) { return HandedOutCanvas(self.GetCanvas()); }), nullptr,
                                "CANVAS");
}
void RIRegisterTIMAGE(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TImage::StaticClass()))
        .RegisterPropertyHelper(Call([](TImage& self) { return HandedOutCanvas(self.GetCanvas()); }), nullptr,
                                "CANVAS");
}
void RIRegisterTBEVEL(vm::TQuorRuntimeClassImporter& importer) { importer.Add(HostClass(TBevel::StaticClass())); }
void RIRegisterTTIMER(vm::TQuorRuntimeClassImporter& importer) { importer.Add(HostClass(TTimer::StaticClass())); }
void RIRegisterTCUSTOMPANEL(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TCustomPanel::StaticClass()));
}
void RIRegisterTPANEL(vm::TQuorRuntimeClassImporter& importer) { importer.Add(HostClass(TPanel::StaticClass())); }
void RIRegisterTPAGE(vm::TQuorRuntimeClassImporter& importer) { importer.Add(HostClass(TPage::StaticClass())); }
void RIRegisterTNOTEBOOK(vm::TQuorRuntimeClassImporter& importer) { importer.Add(HostClass(TNotebook::StaticClass())); }
void RIRegisterTHEADER(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(THeader::StaticClass()))
        .RegisterPropertyHelper(Reader<&THeader::GetSectionWidth>(), Writer<&THeader::SetSectionWidth>(),
                                "SECTIONWIDTH");
}
void RIRegisterTCUSTOMRADIOGROUP(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TCustomRadioGroup::StaticClass()));
}
void RIRegisterTRADIOGROUP(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TRadioGroup::StaticClass()));
}

} // namespace

void RIRegister_ExtCtrls(vm::TQuorRuntimeClassImporter& importer) {
    RIRegisterTSHAPE(importer);
    RIRegisterTPAINTBOX(importer);
    RIRegisterTIMAGE(importer);
    RIRegisterTBEVEL(importer);
    RIRegisterTTIMER(importer);
    RIRegisterTCUSTOMPANEL(importer);
    RIRegisterTPANEL(importer);
    RIRegisterTPAGE(importer);
    RIRegisterTNOTEBOOK(importer);
    RIRegisterTHEADER(importer);
    RIRegisterTCUSTOMRADIOGROUP(importer);
    RIRegisterTRADIOGROUP(importer);
}

} // namespace kelvory::hostlib
