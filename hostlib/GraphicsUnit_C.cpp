// GraphicsUnit_C.cpp — the compile-time half of the Graphics unit: its declarations as rows.
#include "hostlib/HostUnits.h"

namespace kelvory::hostlib {

namespace {

using TKind = TUnitDeclaration::TKind;
// Short names for the two access values, so that each row fits on one line. Among the property
// rows, only TFont's first HANDLE and TCanvas's BRUSH, FONT and PEN are ReadOnly. A script may
// therefore read a canvas's brush, font and pen objects, but cannot assign them.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
// ReadWrite is given by every Constant row and by most Property rows. Type, Class and Method rows
// stop after their text, so their access and value fields are filled the way aggregate
// initialisation fills missing members.
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// Rows of kind, name, type text, access and value, read in order, so each Property or Method row
// follows the Class row it belongs to, and a Class row's text names its ancestor. Worked colours:
// clScrollBar's -16777216 is $FF000000 as a signed 32-bit Integer, system index 0, and
// clBackground adds 1. clRed's 255 is $0000FF, red in the low byte; clBlue's 16711680 is $FF0000;
// clWhite's 16777215 sets all three bytes. clLtGray repeats clSilver's value and clDkGray repeats
// clGray's. The fs masks are single bits, so fsBold or fsItalic gives 3.
constexpr TUnitDeclaration Rows[] = {
    // The system colours ($FF000000 + the system's colour index), then the fixed colours as
    // red, green and blue from the low byte up, then the font-style masks.
    {TKind::Constant, "clScrollBar", "Integer", ReadWrite, -16777216},
    {TKind::Constant, "clBackground", "Integer", ReadWrite, -16777215},
    {TKind::Constant, "clActiveCaption", "Integer", ReadWrite, -16777214},
    {TKind::Constant, "clInactiveCaption", "Integer", ReadWrite, -16777213},
    {TKind::Constant, "clMenu", "Integer", ReadWrite, -16777212},
    {TKind::Constant, "clWindow", "Integer", ReadWrite, -16777211},
    {TKind::Constant, "clWindowFrame", "Integer", ReadWrite, -16777210},
    {TKind::Constant, "clMenuText", "Integer", ReadWrite, -16777209},
    {TKind::Constant, "clWindowText", "Integer", ReadWrite, -16777208},
    {TKind::Constant, "clCaptionText", "Integer", ReadWrite, -16777207},
    {TKind::Constant, "clActiveBorder", "Integer", ReadWrite, -16777206},
    {TKind::Constant, "clInactiveBorder", "Integer", ReadWrite, -16777205},
    {TKind::Constant, "clAppWorkSpace", "Integer", ReadWrite, -16777204},
    {TKind::Constant, "clHighlight", "Integer", ReadWrite, -16777203},
    {TKind::Constant, "clHighlightText", "Integer", ReadWrite, -16777202},
    {TKind::Constant, "clBtnFace", "Integer", ReadWrite, -16777201},
    {TKind::Constant, "clBtnShadow", "Integer", ReadWrite, -16777200},
    {TKind::Constant, "clGrayText", "Integer", ReadWrite, -16777199},
    {TKind::Constant, "clBtnText", "Integer", ReadWrite, -16777198},
    {TKind::Constant, "clInactiveCaptionText", "Integer", ReadWrite, -16777197},
    {TKind::Constant, "clBtnHighlight", "Integer", ReadWrite, -16777196},
    {TKind::Constant, "cl3DDkShadow", "Integer", ReadWrite, -16777195},
    {TKind::Constant, "cl3DLight", "Integer", ReadWrite, -16777194},
    {TKind::Constant, "clInfoText", "Integer", ReadWrite, -16777193},
    {TKind::Constant, "clInfoBk", "Integer", ReadWrite, -16777192},
    {TKind::Constant, "clBlack", "Integer", ReadWrite, 0},
    {TKind::Constant, "clMaroon", "Integer", ReadWrite, 128},
    {TKind::Constant, "clGreen", "Integer", ReadWrite, 32768},
    {TKind::Constant, "clOlive", "Integer", ReadWrite, 32896},
    {TKind::Constant, "clNavy", "Integer", ReadWrite, 8388608},
    {TKind::Constant, "clPurple", "Integer", ReadWrite, 8388736},
    {TKind::Constant, "clTeal", "Integer", ReadWrite, 8421376},
    {TKind::Constant, "clGray", "Integer", ReadWrite, 8421504},
    {TKind::Constant, "clSilver", "Integer", ReadWrite, 12632256},
    {TKind::Constant, "clRed", "Integer", ReadWrite, 255},
    {TKind::Constant, "clLime", "Integer", ReadWrite, 65280},
    {TKind::Constant, "clYellow", "Integer", ReadWrite, 65535},
    {TKind::Constant, "clBlue", "Integer", ReadWrite, 16711680},
    {TKind::Constant, "clFuchsia", "Integer", ReadWrite, 16711935},
    {TKind::Constant, "clAqua", "Integer", ReadWrite, 16776960},
    {TKind::Constant, "clLtGray", "Integer", ReadWrite, 12632256},
    {TKind::Constant, "clDkGray", "Integer", ReadWrite, 8421504},
    {TKind::Constant, "clWhite", "Integer", ReadWrite, 16777215},
    {TKind::Constant, "clNone", "Integer", ReadWrite, 536870911},
    {TKind::Constant, "clDefault", "Integer", ReadWrite, 536870912},
    {TKind::Constant, "fsBold", "Integer", ReadWrite, 1},
    {TKind::Constant, "fsItalic", "Integer", ReadWrite, 2},
    {TKind::Constant, "fsUnderline", "Integer", ReadWrite, 4},
    {TKind::Constant, "fsStrikeout", "Integer", ReadWrite, 8},
    {TKind::Type, "TFontPitch", "(fpDefault, fpVariable, fpFixed)"},
    {TKind::Type, "TPenStyle", "(psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)"},
    {TKind::Type, "TPenMode",
     "(pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen, "
     "pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor)"},
    {TKind::Type, "TBrushStyle",
     "(bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)"},
    {TKind::Type, "TColor", "integer"},

    {TKind::Class, "TGRAPHICSOBJECT", "TPERSISTENT"},
    {TKind::Property, "ONCHANGE", "TNOTIFYEVENT", ReadWrite},

    // HANDLE and PIXELSPERINCH are declared twice: the later declarations are found.
    {TKind::Class, "TFONT", "TGraphicsObject"},
    {TKind::Method, "", "constructor Create;"},
    {TKind::Property, "HANDLE", "Integer", ReadOnly},
    {TKind::Property, "PIXELSPERINCH", "Integer", ReadWrite},
    {TKind::Property, "COLOR", "Integer", ReadWrite},
    {TKind::Property, "HEIGHT", "Integer", ReadWrite},
    {TKind::Property, "NAME", "string", ReadWrite},
    {TKind::Property, "PITCH", "Byte", ReadWrite},
    {TKind::Property, "SIZE", "Integer", ReadWrite},
    {TKind::Property, "HANDLE", "Integer", ReadWrite},
    {TKind::Property, "PIXELSPERINCH", "Integer", ReadWrite},

    {TKind::Class, "TPEN", "TGRAPHICSOBJECT"},
    {TKind::Method, "", "constructor CREATE"},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "MODE", "TPENMODE", ReadWrite},
    {TKind::Property, "STYLE", "TPENSTYLE", ReadWrite},
    {TKind::Property, "WIDTH", "INTEGER", ReadWrite},

    {TKind::Class, "TBRUSH", "TGRAPHICSOBJECT"},
    {TKind::Method, "", "constructor CREATE"},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "STYLE", "TBRUSHSTYLE", ReadWrite},

    // Last, so that BRUSH, FONT and PEN find their types. DRAW names TGraphic, which no unit
    // declares: the skip rule drops it.
    {TKind::Class, "TCANVAS", "TPersistent"},
    {TKind::Method, "", "procedure Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);"},
    {TKind::Method, "", "procedure Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);"},
    {TKind::Method, "", "procedure Draw(X, Y: Integer; Graphic: TGraphic);"},
    {TKind::Method, "", "procedure Ellipse(X1, Y1, X2, Y2: Integer);"},
    {TKind::Method, "", "procedure FloodFill(X, Y: Integer; Color: TColor; FillStyle: Byte);"},
    {TKind::Method, "", "procedure LineTo(X, Y: Integer);"},
    {TKind::Method, "", "procedure MoveTo(X, Y: Integer);"},
    {TKind::Method, "", "procedure Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);"},
    {TKind::Method, "", "procedure Rectangle(X1, Y1, X2, Y2: Integer);"},
    {TKind::Method, "", "procedure Refresh;"},
    {TKind::Method, "", "procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer);"},
    {TKind::Method, "", "function TextHeight(Text: string): Integer;"},
    {TKind::Method, "", "procedure TextOut(X, Y: Integer; Text: string);"},
    {TKind::Method, "", "function TextWidth(Text: string): Integer;"},
    {TKind::Property, "HANDLE", "Integer", ReadWrite},
    {TKind::Property, "PIXELS", "Integer Integer Integer", ReadWrite},
    {TKind::Property, "BRUSH", "TBrush", ReadOnly},
    {TKind::Property, "COPYMODE", "Byte", ReadWrite},
    {TKind::Property, "FONT", "TFont", ReadOnly},
    {TKind::Property, "PEN", "TPen", ReadOnly},
};

} // namespace

// Copies every row, in the array's order, into a new vector on each call. A caller may sort or
// change its copy without touching Rows, which sits in an unnamed namespace, so this function and
// SIRegister_Graphics are the only ways other files reach it.
std::vector<TUnitDeclaration> GraphicsDeclarations() { return {std::begin(Rows), std::end(Rows)}; }

// Hands the same array to DeclareUnit, so the declarations a script compiles against and the rows
// GraphicsDeclarations reports are always the same. A row changed here changes both, and only the
// run-time registration in the other half of the unit has to be kept in step by hand.
void SIRegister_Graphics(compiler::TQuorCompileTimeClassesImporter& importer) { DeclareUnit(importer, Rows); }

} // namespace kelvory::hostlib
