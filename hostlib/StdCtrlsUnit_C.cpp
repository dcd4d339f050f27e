// StdCtrlsUnit_C.cpp — the compile-time half of the StdCtrls unit: its declarations as rows.
// Members that name a type no unit declares before this one (TPopupMenu, TStartDragEvent,
// TSCROLLBARINC, TPOINT, and the Forms unit's TBorderStyle and TScrollBarKind) fall to the skip
// rule in every host.
#include "hostlib/ControlRows_p.h"
#include "hostlib/HostUnits.h"

namespace kelvory::hostlib {

namespace {

using namespace detail;
using TKind = TUnitDeclaration::TKind;
// Short names for a row's access slot. ReadOnly marks only the CANVAS rows of TCUSTOMLABEL,
// TCUSTOMCOMBOBOX and TCUSTOMLISTBOX and the SELCOUNT row. The run-time half registers each of
// these four with a reader and a null writer, so both halves agree that a script can read them but
// not assign them.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
// Every other property row is ReadWrite, and the four constant rows also put ReadWrite in this
// slot, with their value after it. Those values, 1, 2, 4 and 8, are one bit each, so they add
// without overlap: odSelected and odFocused together make 9, and each can still be tested on its
// own.
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// JoinRows concatenates the brace groups and the shared groups (DragRows, ParentRows and the
// event-row groups) into one table that is read strictly in order. Type rows come first because
// later rows name them, as SCROLLBARS names TScrollStyle and TScrollEvent names TScrollCode. A
// Class row is followed by its class's members. That is why shared groups sit between a class's
// own rows, and why a group can end with the next Class row, as after TBUTTON. Each ancestor's row
// comes before its descendants' rows, and the 18 Class rows run in the order RIRegister_stdctrls
// adds the classes.
constexpr auto Rows = JoinRows(
    {
        {TKind::Type, "TEditCharCase", "(ecNormal, ecUpperCase, ecLowerCase)"},
        {TKind::Type, "TScrollStyle", "(ssNone, ssHorizontal, ssVertical, ssBoth)"},
        {TKind::Type, "TComboBoxStyle",
         "(csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)"},
        {TKind::Type, "TDrawItemEvent", "procedure(Control: TWinControl; Index: Integer; Rect: TRect; State: Byte)"},
        {TKind::Type, "TMeasureItemEvent", "procedure(Control: TWinControl; Index: Integer; var Height: Integer)"},
        {TKind::Type, "TCheckBoxState", "(cbUnchecked, cbChecked, cbGrayed)"},
        {TKind::Type, "TListBoxStyle", "(lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)"},
        {TKind::Type, "TScrollCode",
         "(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll)"},
        {TKind::Type, "TScrollEvent", "procedure(Sender: TObject; ScrollCode: TScrollCode;var ScrollPos: Integer)"},
        {TKind::Constant, "odSelected", "Byte", ReadWrite, 1},
        {TKind::Constant, "odGrayed", "Byte", ReadWrite, 2},
        {TKind::Constant, "odChecked", "Byte", ReadWrite, 4},
        {TKind::Constant, "odFocused", "Byte", ReadWrite, 8},
    },

    {
        {TKind::Class, "TCUSTOMGROUPBOX", "TCUSTOMCONTROL"},
        {TKind::Class, "TGROUPBOX", "TCUSTOMGROUPBOX"},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows, ParentRows, DragEventRows, FocusEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TCUSTOMLABEL", "TGRAPHICCONTROL"},
        {TKind::Property, "CANVAS", "TCANVAS", ReadOnly},
        {TKind::Class, "TLABEL", "TCUSTOMLABEL"},
        {TKind::Property, "ALIGNMENT", "TAlignment", ReadWrite},
        {TKind::Property, "AUTOSIZE", "Boolean", ReadWrite},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FOCUSCONTROL", "TWinControl", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "WORDWRAP", "Boolean", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "PARENTCOLOR", "Boolean", ReadWrite},
        {TKind::Property, "PARENTFONT", "Boolean", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
        {TKind::Property, "SHOWACCELCHAR", "Boolean", ReadWrite},
        {TKind::Property, "TRANSPARENT", "Boolean", ReadWrite},
    },
    DragEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TCUSTOMEDIT", "TWINCONTROL"},
        {TKind::Method, "", "procedure CLEAR"},
        {TKind::Method, "", "procedure CLEARSELECTION"},
        {TKind::Method, "", "procedure SELECTALL"},
        {TKind::Property, "MODIFIED", "BOOLEAN", ReadWrite},
        {TKind::Property, "SELLENGTH", "INTEGER", ReadWrite},
        {TKind::Property, "SELSTART", "INTEGER", ReadWrite},
        {TKind::Property, "SELTEXT", "STRING", ReadWrite},
        {TKind::Property, "TEXT", "string", ReadWrite},
        {TKind::Method, "", "procedure COPYTOCLIPBOARD"},
        {TKind::Method, "", "procedure CUTTOCLIPBOARD"},
        {TKind::Method, "", "procedure PASTEFROMCLIPBOARD"},
        {TKind::Method, "", "function GETSELTEXTBUF(BUFFER:PCHAR;BUFSIZE:INTEGER):INTEGER"},
        {TKind::Buffer, "BUFFER", ""},
        {TKind::Method, "", "procedure SETSELTEXTBUF(BUFFER:PCHAR)"},
        {TKind::Class, "TEDIT", "TCUSTOMEDIT"},
        {TKind::Property, "AUTOSELECT", "Boolean", ReadWrite},
        {TKind::Property, "AUTOSIZE", "Boolean", ReadWrite},
        {TKind::Property, "BORDERSTYLE", "TBorderStyle", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "HIDESELECTION", "Boolean", ReadWrite},
        {TKind::Property, "MAXLENGTH", "Integer", ReadWrite},
        {TKind::Property, "PASSWORDCHAR", "Char", ReadWrite},
        {TKind::Property, "READONLY", "Boolean", ReadWrite},
        {TKind::Property, "TEXT", "string", ReadWrite},
        {TKind::Property, "ONCHANGE", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    KeyEventRows,
    {
        {TKind::Property, "CHARCASE", "TEditCharCase", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "OEMCONVERT", "Boolean", ReadWrite},
    },
    ParentRows, DragEventRows, FocusEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TCUSTOMMEMO", "TCUSTOMEDIT"},
        {TKind::Property, "LINES", "TSTRINGS", ReadWrite},
        {TKind::Class, "TMEMO", "TCUSTOMMEMO"},
        {TKind::Property, "ALIGNMENT", "TAlignment", ReadWrite},
        {TKind::Property, "BORDERSTYLE", "TBorderStyle", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "HIDESELECTION", "Boolean", ReadWrite},
        {TKind::Property, "MAXLENGTH", "Integer", ReadWrite},
        {TKind::Property, "READONLY", "Boolean", ReadWrite},
        {TKind::Property, "SCROLLBARS", "TScrollStyle", ReadWrite},
        {TKind::Property, "WANTRETURNS", "Boolean", ReadWrite},
        {TKind::Property, "WANTTABS", "Boolean", ReadWrite},
        {TKind::Property, "WORDWRAP", "Boolean", ReadWrite},
        {TKind::Property, "ONCHANGE", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    KeyEventRows,
    {
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "OEMCONVERT", "Boolean", ReadWrite},
    },
    ParentRows, DragEventRows, FocusEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TCUSTOMCOMBOBOX", "TWINCONTROL"},
        {TKind::Property, "DROPPEDDOWN", "BOOLEAN", ReadWrite},
        {TKind::Property, "ITEMS", "TSTRINGS", ReadWrite},
        {TKind::Property, "ITEMINDEX", "INTEGER", ReadWrite},
        {TKind::Method, "", "procedure CLEAR"},
        {TKind::Method, "", "procedure SELECTALL"},
        {TKind::Property, "CANVAS", "TCANVAS", ReadOnly},
        {TKind::Property, "SELLENGTH", "INTEGER", ReadWrite},
        {TKind::Property, "SELSTART", "INTEGER", ReadWrite},
        {TKind::Property, "SELTEXT", "STRING", ReadWrite},
        {TKind::Class, "TCOMBOBOX", "TCUSTOMCOMBOBOX"},
        {TKind::Property, "STYLE", "TComboBoxStyle", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "DROPDOWNCOUNT", "Integer", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "MAXLENGTH", "Integer", ReadWrite},
        {TKind::Property, "SORTED", "Boolean", ReadWrite},
        {TKind::Property, "TEXT", "string", ReadWrite},
        {TKind::Property, "ONCHANGE", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    KeyEventRows,
    {
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
        {TKind::Property, "DRAGMODE", "TDragMode", ReadWrite},
        {TKind::Property, "DRAGCURSOR", "Longint", ReadWrite},
        {TKind::Property, "ITEMHEIGHT", "Integer", ReadWrite},
    },
    ParentRows,
    {
        {TKind::Property, "ONDRAGDROP", "TDragDropEvent", ReadWrite},
        {TKind::Property, "ONDRAGOVER", "TDragOverEvent", ReadWrite},
        {TKind::Property, "ONDRAWITEM", "TDrawItemEvent", ReadWrite},
        {TKind::Property, "ONDROPDOWN", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONENDDRAG", "TEndDragEvent", ReadWrite},
    },
    FocusEventRows,
    {
        {TKind::Property, "ONMEASUREITEM", "TMeasureItemEvent", ReadWrite},
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TBUTTONCONTROL", "TWINCONTROL"},
        {TKind::Class, "TBUTTON", "TBUTTONCONTROL"},
        {TKind::Property, "CANCEL", "BOOLEAN", ReadWrite},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "DEFAULT", "BOOLEAN", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "MODALRESULT", "LONGINT", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "PARENTFONT", "Boolean", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
    },
    DragEventRows, FocusEventRows, KeyEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TCUSTOMCHECKBOX", "TBUTTONCONTROL"},
        {TKind::Class, "TCHECKBOX", "TCUSTOMCHECKBOX"},
        {TKind::Property, "ALIGNMENT", "TAlignment", ReadWrite},
        {TKind::Property, "ALLOWGRAYED", "Boolean", ReadWrite},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "CHECKED", "Boolean", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "STATE", "TCheckBoxState", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows, ParentRows, DragEventRows, FocusEventRows, KeyEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TRADIOBUTTON", "TBUTTONCONTROL"},
        {TKind::Property, "ALIGNMENT", "TALIGNMENT", ReadWrite},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "CHECKED", "BOOLEAN", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows, ParentRows, DragEventRows, FocusEventRows, KeyEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TCUSTOMLISTBOX", "TWINCONTROL"},
        {TKind::Property, "ITEMS", "TSTRINGS", ReadWrite},
        {TKind::Property, "ITEMINDEX", "INTEGER", ReadWrite},
        {TKind::Property, "SELCOUNT", "INTEGER", ReadOnly},
        {TKind::Property, "SELECTED", "BOOLEAN INTEGER", ReadWrite},
        {TKind::Method, "", "procedure CLEAR"},
        {TKind::Method, "", "function ITEMATPOS(POS:TPOINT;EXISTING:BOOLEAN):INTEGER"},
        {TKind::Method, "", "function ITEMRECT(INDEX:INTEGER):TRECT"},
        {TKind::Property, "CANVAS", "TCANVAS", ReadOnly},
        {TKind::Property, "TOPINDEX", "INTEGER", ReadWrite},
        {TKind::Class, "TLISTBOX", "TCUSTOMLISTBOX"},
        {TKind::Property, "BORDERSTYLE", "TBorderStyle", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "MULTISELECT", "Boolean", ReadWrite},
        {TKind::Property, "SORTED", "Boolean", ReadWrite},
        {TKind::Property, "STYLE", "TListBoxStyle", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    KeyEventRows,
    {
        {TKind::Property, "COLUMNS", "Integer", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "EXTENDEDSELECT", "Boolean", ReadWrite},
        {TKind::Property, "INTEGRALHEIGHT", "Boolean", ReadWrite},
        {TKind::Property, "ITEMHEIGHT", "Integer", ReadWrite},
    },
    ParentRows,
    {
        {TKind::Property, "TABWIDTH", "Integer", ReadWrite},
        {TKind::Property, "ONDRAGDROP", "TDragDropEvent", ReadWrite},
        {TKind::Property, "ONDRAGOVER", "TDragOverEvent", ReadWrite},
        {TKind::Property, "ONDRAWITEM", "TDrawItemEvent", ReadWrite},
        {TKind::Property, "ONENDDRAG", "TEndDragEvent", ReadWrite},
    },
    FocusEventRows,
    {
        {TKind::Property, "ONMEASUREITEM", "TMeasureItemEvent", ReadWrite},
    },
    MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    },

    {
        {TKind::Class, "TSCROLLBAR", "TWINCONTROL"},
        {TKind::Property, "KIND", "TSCROLLBARKIND", ReadWrite},
        {TKind::Property, "MAX", "INTEGER", ReadWrite},
        {TKind::Property, "MIN", "INTEGER", ReadWrite},
        {TKind::Property, "POSITION", "INTEGER", ReadWrite},
        {TKind::Property, "ONCHANGE", "TNOTIFYEVENT", ReadWrite},
        {TKind::Method, "", "procedure SETPARAMS(APOSITION,AMIN,AMAX:INTEGER)"},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "LARGECHANGE", "TSCROLLBARINC", ReadWrite},
        {TKind::Property, "PARENTCTL3D", "Boolean", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
        {TKind::Property, "SMALLCHANGE", "TSCROLLBARINC", ReadWrite},
    },
    DragEventRows, FocusEventRows, KeyEventRows,
    {
        {TKind::Property, "ONSCROLL", "TSCROLLEVENT", ReadWrite},
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    });

} // namespace

// Copies the compile-time table into a fresh vector holding the same rows in the same order that
// DeclareUnit feeds the importer. Rows itself never changes, so two calls give equal vectors.
std::vector<TUnitDeclaration> StdCtrlsDeclarations() { return {std::begin(Rows), std::end(Rows)}; }

// Feeds Rows to the importer in order. The Class rows name TCUSTOMCONTROL, TGRAPHICCONTROL and
// TWINCONTROL as ancestors without declaring them here, so the Controls unit must already be on
// this importer.
void SIRegister_StdCtrls(compiler::TQuorCompileTimeClassesImporter& importer) { DeclareUnit(importer, Rows); }

} // namespace kelvory::hostlib
