// ControlsUnit_C.cpp — the compile-time half of the Controls unit: its declarations as rows.
#include "hostlib/HostUnits.h"

namespace kelvory::hostlib {

namespace {

using TKind = TUnitDeclaration::TKind;
// Marks properties that scripts may read but not assign: HASPARENT, HANDLE, SHOWING, CONTROLS,
// CONTROLCOUNT and BRUSH.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
// Besides the read-write properties, every Constant row also passes this value in the access slot
// that comes before its number.
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// The rows are read from top to bottom. The Type rows come first, so every event and enum they
// define exists before a property names it. Each Class row, given as name then ancestor, collects
// the Method, Property and Buffer rows below it up to the next Class row. Method rows leave the
// name empty because the name is inside the declaration text. The anchor constants are single
// bits, so akLeft plus akTop is 3. A right click arrives as Button 1, the ordinal of mbRight.
constexpr TUnitDeclaration Rows[] = {
    // The mouse button arrives as its TMouseButton ordinal, the shift state as the byte of ss masks.
    {TKind::Type, "TMouseEvent", "procedure(Sender: TObject; Button: Byte; Shift: Byte; X, Y: Integer);"},
    {TKind::Type, "TMouseMoveEvent", "procedure(Sender: TObject; Shift: Byte; X, Y: Integer);"},
    {TKind::Type, "TKeyEvent", "procedure(Sender: TObject; var Key: Word; Shift: Byte);"},
    {TKind::Type, "TKeyPressEvent", "procedure(Sender: TObject; var Key: Char);"},
    {TKind::Type, "TMouseButton", "(mbLeft, mbRight, mbMiddle)"},
    {TKind::Type, "TDragMode", "(dmManual, dmAutomatic)"},
    {TKind::Type, "TDragState", "(dsDragEnter, dsDragLeave, dsDragMove)"},
    {TKind::Type, "TDragKind", "(dkDrag, dkDock)"},
    {TKind::Type, "TDragOverEvent",
     "procedure(Sender, Source: TObject; X, Y: Integer; State: TDragState; var Accept: Boolean)"},
    {TKind::Type, "TDragDropEvent", "procedure(Sender, Source: TObject;X, Y: Integer)"},
    {TKind::Type, "TEndDragEvent", "procedure(Sender, Target: TObject; X, Y: Integer)"},
    {TKind::Type, "TAlign", "(alNone, alTop, alBottom, alLeft, alRight, alClient)"},

    {TKind::Constant, "akLeft", "Byte", ReadWrite, 1},
    {TKind::Constant, "akTop", "Byte", ReadWrite, 2},
    {TKind::Constant, "akRight", "Byte", ReadWrite, 4},
    {TKind::Constant, "akbottom", "Byte", ReadWrite, 8},
    {TKind::Constant, "mrNone", "Integer", ReadWrite, 0},
    {TKind::Constant, "mrOk", "Integer", ReadWrite, 1},
    {TKind::Constant, "mrCancel", "Integer", ReadWrite, 2},
    {TKind::Constant, "mrAbort", "Integer", ReadWrite, 3},
    {TKind::Constant, "mrRetry", "Integer", ReadWrite, 4},
    {TKind::Constant, "mrIgnore", "Integer", ReadWrite, 5},
    {TKind::Constant, "mrYes", "Integer", ReadWrite, 6},
    {TKind::Constant, "mrNo", "Integer", ReadWrite, 7},
    {TKind::Constant, "mrAll", "Integer", ReadWrite, 8},
    {TKind::Constant, "mrNoToAll", "Integer", ReadWrite, 9},
    {TKind::Constant, "mrYesToAll", "Integer", ReadWrite, 10},
    // The library's cursor numbers; crSize is -22 and no cursor has -5.
    {TKind::Constant, "crDefault", "Integer", ReadWrite, 0},
    {TKind::Constant, "crNone", "Integer", ReadWrite, -1},
    {TKind::Constant, "crArrow", "Integer", ReadWrite, -2},
    {TKind::Constant, "crCross", "Integer", ReadWrite, -3},
    {TKind::Constant, "crIBeam", "Integer", ReadWrite, -4},
    {TKind::Constant, "crSize", "Integer", ReadWrite, -22},
    {TKind::Constant, "crSizeNESW", "Integer", ReadWrite, -6},
    {TKind::Constant, "crSizeNS", "Integer", ReadWrite, -7},
    {TKind::Constant, "crSizeNWSE", "Integer", ReadWrite, -8},
    {TKind::Constant, "crSizeWE", "Integer", ReadWrite, -9},
    {TKind::Constant, "crUpArrow", "Integer", ReadWrite, -10},
    {TKind::Constant, "crHourGlass", "Integer", ReadWrite, -11},
    {TKind::Constant, "crDrag", "Integer", ReadWrite, -12},
    {TKind::Constant, "crNoDrop", "Integer", ReadWrite, -13},
    {TKind::Constant, "crHSplit", "Integer", ReadWrite, -14},
    {TKind::Constant, "crVSplit", "Integer", ReadWrite, -15},
    {TKind::Constant, "crMultiDrag", "Integer", ReadWrite, -16},
    {TKind::Constant, "crSQLWait", "Integer", ReadWrite, -17},
    {TKind::Constant, "crNo", "Integer", ReadWrite, -18},
    {TKind::Constant, "crAppStart", "Integer", ReadWrite, -19},
    {TKind::Constant, "crHelp", "Integer", ReadWrite, -20},

    // What names TWinControl (PARENT) waits for TWINCONTROL. CLIENTTOSCREEN, SCREENTOCLIENT
    // (TPOINT) and CURSOR (TCURSOR) name types no unit declares: the skip rule drops them.
    {TKind::Class, "TCONTROL", "TComponent"},
    {TKind::Method, "", "constructor Create(AOwner: TComponent);"},
    {TKind::Method, "", "procedure BringToFront;"},
    {TKind::Method, "", "procedure Hide;"},
    {TKind::Method, "", "procedure Invalidate;virtual;"},
    {TKind::Method, "", "procedure refresh;"},
    {TKind::Method, "", "procedure Repaint;virtual;"},
    {TKind::Method, "", "procedure SendToBack;"},
    {TKind::Method, "", "procedure Show;"},
    {TKind::Method, "", "procedure Update;"},
    {TKind::Method, "", "procedure SetBounds(x,y,w,h: Integer);virtual;"},
    {TKind::Property, "LEFT", "Integer", ReadWrite},
    {TKind::Property, "TOP", "Integer", ReadWrite},
    {TKind::Property, "WIDTH", "Integer", ReadWrite},
    {TKind::Property, "HEIGHT", "Integer", ReadWrite},
    {TKind::Property, "HINT", "String", ReadWrite},
    {TKind::Property, "ALIGN", "TAlign", ReadWrite},
    {TKind::Property, "CLIENTHEIGHT", "Longint", ReadWrite},
    {TKind::Property, "CLIENTWIDTH", "Longint", ReadWrite},
    {TKind::Property, "SHOWHINT", "Boolean", ReadWrite},
    {TKind::Property, "VISIBLE", "Boolean", ReadWrite},
    {TKind::Property, "ENABLED", "BOOLEAN", ReadWrite},
    {TKind::Property, "HINT", "STRING", ReadWrite},
    {TKind::Method, "", "function Dragging: Boolean;"},
    {TKind::Property, "HASPARENT", "Boolean", ReadOnly},
    {TKind::Method, "", "procedure BEGINDRAG(IMMEDIATE:BOOLEAN)"},
    {TKind::Method, "", "function CLIENTTOSCREEN(POINT:TPOINT):TPOINT"},
    {TKind::Method, "", "procedure ENDDRAG(DROP:BOOLEAN)"},
    {TKind::Method, "", "function GETTEXTBUF(BUFFER:PCHAR;BUFSIZE:INTEGER):INTEGER"},
    {TKind::Buffer, "BUFFER", ""},
    {TKind::Method, "", "function GETTEXTLEN:INTEGER"},
    {TKind::Method, "", "procedure SETTEXTBUF(BUFFER:PCHAR)"},
    {TKind::Method, "", "function PERFORM(MSG:CARDINAL;WPARAM,LPARAM:LONGINT):LONGINT"},
    {TKind::Method, "", "function SCREENTOCLIENT(POINT:TPOINT):TPOINT"},
    {TKind::Property, "CURSOR", "TCURSOR", ReadWrite},

    {TKind::Class, "TWINCONTROL", "TControl"},
    {TKind::Property, "PARENT", "TWinControl", ReadWrite},
    {TKind::Property, "HANDLE", "Longint", ReadOnly},
    {TKind::Property, "SHOWING", "Boolean", ReadOnly},
    {TKind::Property, "TABORDER", "Integer", ReadWrite},
    {TKind::Property, "TABSTOP", "Boolean", ReadWrite},
    {TKind::Method, "", "function CANFOCUS:BOOLEAN"},
    {TKind::Method, "", "function FOCUSED:BOOLEAN"},
    {TKind::Property, "CONTROLS", "TCONTROL INTEGER", ReadOnly},
    {TKind::Property, "CONTROLCOUNT", "INTEGER", ReadOnly},
    {TKind::Method, "", "function HandleAllocated: Boolean;"},
    {TKind::Method, "", "procedure HandleNeeded;"},
    {TKind::Method, "", "procedure EnableAlign;"},
    {TKind::Method, "", "procedure RemoveControl(AControl: TControl);"},
    {TKind::Method, "", "procedure InsertControl(AControl: TControl);"},
    {TKind::Method, "", "procedure Realign;"},
    {TKind::Method, "", "procedure ScaleBy(M, D: Integer);"},
    {TKind::Method, "", "procedure ScrollBy(DeltaX, DeltaY: Integer);"},
    {TKind::Method, "", "procedure SetFocus; virtual;"},
    {TKind::Method, "", "procedure PAINTTO(DC:Longint;X,Y:INTEGER)"},
    {TKind::Method, "", "function CONTAINSCONTROL(CONTROL:TCONTROL):BOOLEAN"},
    {TKind::Method, "", "procedure DISABLEALIGN"},
    {TKind::Method, "", "procedure UPDATECONTROLSTATE"},
    {TKind::Property, "BRUSH", "TBRUSH", ReadOnly},
    {TKind::Property, "HELPCONTEXT", "LONGINT", ReadWrite},

    {TKind::Class, "TGRAPHICCONTROL", "TControl"},
    {TKind::Class, "TCUSTOMCONTROL", "TWinControl"},
};

} // namespace

// Builds a new vector from the whole table on each call, so a caller can change or extend its copy
// without touching Rows. The copy holds every row, including CLIENTTOSCREEN, SCREENTOCLIENT and
// CURSOR. Those rows are not removed here because the skip rule belongs to the importer, not to
// this list.
std::vector<TUnitDeclaration> ControlsDeclarations() { return {std::begin(Rows), std::end(Rows)}; }

// Hands the same Rows table to DeclareUnit, so the compiler and ControlsDeclarations work from one
// list. In the console this runs after Graphics and before StdCtrls, ExtCtrls and Forms. ExtCtrls
// builds on the classes declared here: TSHAPE, TPAINTBOX, TIMAGE and TBEVEL derive from
// TGRAPHICCONTROL, and the panel, page, notebook and header classes derive from TCUSTOMCONTROL.
void SIRegister_Controls(compiler::TQuorCompileTimeClassesImporter& importer) { DeclareUnit(importer, Rows); }

} // namespace kelvory::hostlib
