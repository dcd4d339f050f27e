// GraphicsUnit_R.cpp — the run-time half of the Graphics unit, registered in the unit's run-time
// order: graphics object, font, canvas, pen, brush. The font's, pen's and brush's published
// properties and the canvas's BRUSH, COPYMODE, FONT and PEN go the published route.
#include "hostlib/HostUnits.h"
#include "hostlib/UnitThunks.h"

#include "winlib/Canvas.h"
#include "winlib/Graphics.h"

namespace kelvory::hostlib {

using namespace winlib;

namespace {

// TFont.Create and the like: the class named in the call, default-constructed.
bool CreateNamed(vm::TQuorCallFrame& frame) {
    if (!frame.named || !frame.args.empty()) return false;
    return thunk::Store(frame.result, WinClassOf(*frame.named).Create());
}

void RIRegisterTGRAPHICSOBJECT(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TGraphicsObject::StaticClass()));
    // As an event property: a read gives the script procedure stored, or nil.
    cls.RegisterEventPropertyHelper(EventReader<&TGraphicsObject::OnChange>(),
                                    EventWriter<&TGraphicsObject::OnChange>(), "ONCHANGE");
}

void RIRegisterTFont(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TFont::StaticClass()));
    cls.RegisterConstructor(CreateNamed, "CREATE");
    cls.RegisterPropertyHelper(Reader<&TFont::GetHandle>(), Writer<&TFont::SetHandle>(), "HANDLE");
    cls.RegisterPropertyHelper(Reader<&TFont::GetPixelsPerInch>(), Writer<&TFont::SetPixelsPerInch>(), "PIXELSPERINCH");
}

void RIRegisterTCanvas(vm::TQuorRuntimeClassImporter& importer) {
    vm::TQuorRuntimeClass& cls = importer.Add(HostClass(TCanvas::StaticClass()));
    cls.RegisterMethod(Method<&TCanvas::Arc>(), "ARC");
    cls.RegisterMethod(Method<&TCanvas::Chord>(), "CHORD");
    cls.RegisterMethod(Call([](TCanvas& self, int32_t x, int32_t y, TObject*) { self.Draw(x, y, nullptr); }), "DRAW");
    cls.RegisterMethod(Method<&TCanvas::Ellipse>(), "ELLIPSE");
    // The fill style is the library's ordinal: 0 fills the colour's area, anything else up to a
    // border of the colour.
    cls.RegisterMethod(Call([](TCanvas& self, int32_t x, int32_t y, int32_t color, uint8_t fillStyle) {
                           self.FloodFill(x, y, color, fillStyle == 0 ? fsSurface : fsBorder);
                       }),
                       "FLOODFILL");
    cls.RegisterMethod(Method<&TCanvas::LineTo>(), "LINETO");
    cls.RegisterMethod(Method<&TCanvas::MoveTo>(), "MOVETO");
    cls.RegisterMethod(Method<&TCanvas::Pie>(), "PIE");
    cls.RegisterMethod(Method<&TCanvas::Rectangle>(), "RECTANGLE");
    cls.RegisterMethod(Method<&TCanvas::Refresh>(), "REFRESH");
    cls.RegisterMethod(Method<&TCanvas::RoundRect>(), "ROUNDRECT");
    cls.RegisterMethod(Method<&TCanvas::TextHeight>(), "TEXTHEIGHT");
    cls.RegisterMethod(Method<&TCanvas::TextOut>(), "TEXTOUT");
    cls.RegisterMethod(Method<&TCanvas::TextWidth>(), "TEXTWIDTH");
    cls.RegisterPropertyHelper(Reader<&TCanvas::GetHandle>(), Writer<&TCanvas::SetHandle>(), "HANDLE");
    cls.RegisterPropertyHelper(Reader<&TCanvas::GetPixel>(), Writer<&TCanvas::SetPixel>(), "PIXELS");
}

void RIRegisterTPEN(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TPen::StaticClass())).RegisterConstructor(CreateNamed, "CREATE");
}

void RIRegisterTBRUSH(vm::TQuorRuntimeClassImporter& importer) {
    importer.Add(HostClass(TBrush::StaticClass())).RegisterConstructor(CreateNamed, "CREATE");
}

} // namespace

void RIRegister_Graphics(vm::TQuorRuntimeClassImporter& importer) {
    RIRegisterTGRAPHICSOBJECT(importer);
    RIRegisterTFont(importer);
    RIRegisterTCanvas(importer);
    RIRegisterTPEN(importer);
    RIRegisterTBRUSH(importer);
}

} // namespace kelvory::hostlib
