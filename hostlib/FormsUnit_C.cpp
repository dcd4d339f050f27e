// FormsUnit_C.cpp — the compile-time half of the Forms unit: its declarations as rows. Members
// whose types no unit declares (menus, icons, bitmaps, OLE objects, window hooks) stay in the
// rows and are dropped by the importer's skip rule, so a script naming one fails to compile.
#include "hostlib/FormsUnit.h"

namespace kelvory::hostlib {

namespace {

using TKind = TUnitDeclaration::TKind;
// Short names for the access column of the rows below; a Property row marked ReadOnly is matched
// on the run-time side by a helper with no writer, as with KIND and SCROLLPOS of the scroll bar.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// Row order carries meaning: UnitClassRows cuts this table at Class rows, so every Type and
// Constant row must come before the first Class row, and each class's Property and Method rows
// must follow its own Class row with no other Class row between them. Class rows carry the
// ancestor in the third column; Method rows leave the name empty and carry the whole signature
// there. A row placed in the wrong block is declared under the wrong class.
constexpr TUnitDeclaration Rows[] = {
    {TKind::Type, "TIdleEvent", "procedure (Sender: TObject; var Done: Boolean)"},
    {TKind::Type, "TScrollBarKind", "(sbHorizontal, sbVertical)"},
    {TKind::Type, "TFormBorderStyle", "(bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)"},
    {TKind::Type, "TBorderStyle", "TFormBorderStyle"},
    {TKind::Type, "TWindowState", "(wsNormal, wsMinimized, wsMaximized)"},
    {TKind::Type, "TFormStyle", "(fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)"},
    {TKind::Type, "TPosition", "(poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter)"},
    {TKind::Type, "TPrintScale", "(poNone, poProportional, poPrintToFit)"},
    {TKind::Type, "TCloseAction", "(caNone, caHide, caFree, caMinimize)"},
    {TKind::Type, "TCloseEvent", "procedure(Sender: TObject; var Action: TCloseAction)"},
    {TKind::Type, "TCloseQueryEvent", "procedure(Sender: TObject; var CanClose: Boolean)"},
    // The bits of BORDERICONS, a set of one byte: a script adds them.
    {TKind::Constant, "biSystemMenu", "Byte", ReadWrite, 1},
    {TKind::Constant, "biMinimize", "Byte", ReadWrite, 2},
    {TKind::Constant, "biMaximize", "Byte", ReadWrite, 4},
    {TKind::Constant, "biHelp", "Byte", ReadWrite, 8},

    {TKind::Class, "TCONTROLSCROLLBAR", "TPERSISTENT"},
    {TKind::Property, "KIND", "TSCROLLBARKIND", ReadOnly},
    {TKind::Property, "SCROLLPOS", "INTEGER", ReadOnly},
    {TKind::Property, "MARGIN", "WORD", ReadWrite},
    {TKind::Property, "INCREMENT", "TSCROLLBARINC", ReadWrite},
    {TKind::Property, "RANGE", "INTEGER", ReadWrite},
    {TKind::Property, "POSITION", "INTEGER", ReadWrite},
    {TKind::Property, "TRACKING", "BOOLEAN", ReadWrite},
    {TKind::Property, "VISIBLE", "BOOLEAN", ReadWrite},

    {TKind::Class, "TSCROLLINGWINCONTROL", "TWINCONTROL"},
    {TKind::Method, "", "procedure SCROLLINVIEW(ACONTROL:TCONTROL)"},
    {TKind::Property, "HORZSCROLLBAR", "TCONTROLSCROLLBAR", ReadWrite},
    {TKind::Property, "VERTSCROLLBAR", "TCONTROLSCROLLBAR", ReadWrite},

    {TKind::Class, "TSCROLLBOX", "TSCROLLINGWINCONTROL"},
    {TKind::Property, "BORDERSTYLE", "TBORDERSTYLE", ReadWrite},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "FONT", "TFONT", ReadWrite},
    {TKind::Property, "AUTOSCROLL", "BOOLEAN", ReadWrite},
    {TKind::Property, "ONCLICK", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONDBLCLICK", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONRESIZE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "DRAGCURSOR", "TCURSOR", ReadWrite},
    {TKind::Property, "DRAGMODE", "TDRAGMODE", ReadWrite},
    {TKind::Property, "PARENTCOLOR", "BOOLEAN", ReadWrite},
    {TKind::Property, "PARENTFONT", "BOOLEAN", ReadWrite},
    {TKind::Property, "PARENTSHOWHINT", "BOOLEAN", ReadWrite},
    {TKind::Property, "POPUPMENU", "TPOPUPMENU", ReadWrite},
    {TKind::Property, "CTL3D", "BOOLEAN", ReadWrite},
    {TKind::Property, "PARENTCTL3D", "BOOLEAN", ReadWrite},
    {TKind::Property, "ONDRAGDROP", "TDRAGDROPEVENT", ReadWrite},
    {TKind::Property, "ONDRAGOVER", "TDRAGOVEREVENT", ReadWrite},
    {TKind::Property, "ONENDDRAG", "TENDDRAGEVENT", ReadWrite},
    {TKind::Property, "ONENTER", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONEXIT", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONMOUSEDOWN", "TMOUSEEVENT", ReadWrite},
    {TKind::Property, "ONMOUSEMOVE", "TMOUSEMOVEEVENT", ReadWrite},
    {TKind::Property, "ONMOUSEUP", "TMOUSEEVENT", ReadWrite},

    {TKind::Class, "TFORM", "TSCROLLINGWINCONTROL"},
    {TKind::Method, "", "constructor CREATENEW(AOWNER:TCOMPONENT; Dummy: Longint)"},
    {TKind::Method, "", "procedure CLOSE"},
    {TKind::Method, "", "procedure HIDE"},
    {TKind::Method, "", "procedure SHOW"},
    {TKind::Method, "", "function SHOWMODAL:INTEGER"},
    {TKind::Method, "", "procedure RELEASE"},
    {TKind::Property, "ACTIVE", "BOOLEAN", ReadOnly},
    {TKind::Property, "ACTIVECONTROL", "TWINCONTROL", ReadWrite},
    {TKind::Property, "BORDERICONS", "Longint", ReadWrite},
    {TKind::Property, "BORDERSTYLE", "TFORMBORDERSTYLE", ReadWrite},
    {TKind::Property, "CAPTION", "STRING", ReadWrite},
    {TKind::Property, "AUTOSCROLL", "BOOLEAN", ReadWrite},
    {TKind::Property, "COLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "FONT", "TFONT", ReadWrite},
    {TKind::Property, "FORMSTYLE", "TFORMSTYLE", ReadWrite},
    {TKind::Property, "KEYPREVIEW", "BOOLEAN", ReadWrite},
    {TKind::Property, "POSITION", "TPOSITION", ReadWrite},
    {TKind::Property, "ONACTIVATE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONCLICK", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONDBLCLICK", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONCLOSE", "TCLOSEEVENT", ReadWrite},
    {TKind::Property, "ONCLOSEQUERY", "TCLOSEQUERYEVENT", ReadWrite},
    {TKind::Property, "ONCREATE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONDESTROY", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONDEACTIVATE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONHIDE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONKEYDOWN", "TKEYEVENT", ReadWrite},
    {TKind::Property, "ONKEYPRESS", "TKEYPRESSEVENT", ReadWrite},
    {TKind::Property, "ONKEYUP", "TKEYEVENT", ReadWrite},
    {TKind::Property, "ONRESIZE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONSHOW", "TNOTIFYEVENT", ReadWrite},
    {TKind::Method, "", "procedure ARRANGEICONS"},
    {TKind::Method, "", "function GETFORMIMAGE:TBITMAP"},
    {TKind::Method, "", "procedure PRINT"},
    {TKind::Method, "", "procedure SENDCANCELMODE(SENDER:TCONTROL)"},
    {TKind::Property, "ACTIVEOLECONTROL", "TWINCONTROL", ReadWrite},
    {TKind::Property, "OLEFORMOBJECT", "TOLEFORMOBJECT", ReadWrite},
    {TKind::Property, "CLIENTHANDLE", "LONGINT", ReadOnly},
    {TKind::Property, "TILEMODE", "TTILEMODE", ReadWrite},
    {TKind::Method, "", "procedure CASCADE"},
    {TKind::Method, "", "function CLOSEQUERY:BOOLEAN"},
    {TKind::Method, "", "procedure DEFOCUSCONTROL(CONTROL:TWINCONTROL;REMOVING:BOOLEAN)"},
    {TKind::Method, "", "procedure FOCUSCONTROL(CONTROL:TWINCONTROL)"},
    {TKind::Method, "", "procedure NEXT"},
    {TKind::Method, "", "procedure PREVIOUS"},
    {TKind::Method, "", "function SETFOCUSEDCONTROL(CONTROL:TWINCONTROL):BOOLEAN"},
    {TKind::Method, "", "procedure TILE"},
    {TKind::Property, "ACTIVEMDICHILD", "TFORM", ReadOnly},
    {TKind::Property, "CANVAS", "TCANVAS", ReadOnly},
    {TKind::Property, "DROPTARGET", "BOOLEAN", ReadWrite},
    {TKind::Property, "MODALRESULT", "Longint", ReadWrite},
    {TKind::Property, "MDICHILDCOUNT", "INTEGER", ReadOnly},
    {TKind::Property, "MDICHILDREN", "TFORM INTEGER", ReadOnly},
    {TKind::Property, "ICON", "TICON", ReadWrite},
    {TKind::Property, "MENU", "TMAINMENU", ReadWrite},
    {TKind::Property, "OBJECTMENUITEM", "TMENUITEM", ReadWrite},
    {TKind::Property, "PIXELSPERINCH", "INTEGER", ReadWrite},
    {TKind::Property, "PRINTSCALE", "TPRINTSCALE", ReadWrite},
    {TKind::Property, "SCALED", "BOOLEAN", ReadWrite},
    {TKind::Property, "WINDOWSTATE", "TWINDOWSTATE", ReadWrite},
    {TKind::Property, "WINDOWMENU", "TMENUITEM", ReadWrite},
    {TKind::Property, "CTL3D", "BOOLEAN", ReadWrite},
    {TKind::Property, "POPUPMENU", "TPOPUPMENU", ReadWrite},
    {TKind::Property, "ONDRAGDROP", "TDRAGDROPEVENT", ReadWrite},
    {TKind::Property, "ONDRAGOVER", "TDRAGOVEREVENT", ReadWrite},
    {TKind::Property, "ONMOUSEDOWN", "TMOUSEEVENT", ReadWrite},
    {TKind::Property, "ONMOUSEMOVE", "TMOUSEMOVEEVENT", ReadWrite},
    {TKind::Property, "ONMOUSEUP", "TMOUSEEVENT", ReadWrite},
    {TKind::Property, "ONPAINT", "TNOTIFYEVENT", ReadWrite},

    {TKind::Class, "TAPPLICATION", "TCOMPONENT"},
    {TKind::Method, "", "procedure BRINGTOFRONT"},
    {TKind::Method, "", "function MESSAGEBOX(TEXT,CAPTION:PCHAR;FLAGS:WORD):INTEGER"},
    {TKind::Method, "", "procedure MINIMIZE"},
    {TKind::Method, "", "procedure PROCESSMESSAGES"},
    {TKind::Method, "", "procedure RESTORE"},
    {TKind::Method, "", "procedure TERMINATE"},
    {TKind::Property, "ACTIVE", "BOOLEAN", ReadOnly},
    {TKind::Property, "EXENAME", "STRING", ReadOnly},
    {TKind::Property, "HANDLE", "LONGINT", ReadWrite},
    {TKind::Property, "UPDATEFORMATSETTINGS", "BOOLEAN", ReadWrite},
    {TKind::Property, "HINT", "STRING", ReadWrite},
    {TKind::Property, "MAINFORM", "TFORM", ReadOnly},
    {TKind::Property, "SHOWHINT", "BOOLEAN", ReadWrite},
    {TKind::Property, "SHOWMAINFORM", "BOOLEAN", ReadWrite},
    {TKind::Property, "TERMINATED", "BOOLEAN", ReadOnly},
    {TKind::Property, "TITLE", "STRING", ReadWrite},
    {TKind::Property, "ONACTIVATE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONDEACTIVATE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONIDLE", "TIDLEEVENT", ReadWrite},
    {TKind::Property, "ONHINT", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONMINIMIZE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Property, "ONRESTORE", "TNOTIFYEVENT", ReadWrite},
    {TKind::Method, "", "procedure CONTROLDESTROYED(CONTROL:TCONTROL)"},
    {TKind::Method, "", "procedure CANCELHINT"},
    {TKind::Method, "", "procedure HANDLEEXCEPTION(SENDER:TOBJECT)"},
    {TKind::Method, "", "procedure HANDLEMESSAGE"},
    {TKind::Method, "", "procedure HIDEHINT"},
    {TKind::Method, "", "procedure HINTMOUSEMESSAGE(CONTROL:TCONTROL;var MESSAGE:TMESSAGE)"},
    {TKind::Method, "", "procedure INITIALIZE"},
    {TKind::Method, "", "procedure NORMALIZETOPMOSTS"},
    {TKind::Method, "", "procedure RESTORETOPMOSTS"},
    {TKind::Method, "", "procedure RUN"},
    {TKind::Method, "", "procedure SHOWEXCEPTION(E:EXCEPTION)"},
    {TKind::Method, "", "function HELPCOMMAND(COMMAND:INTEGER;DATA:LONGINT):BOOLEAN"},
    {TKind::Method, "", "function HELPCONTEXT(CONTEXT:THELPCONTEXT):BOOLEAN"},
    {TKind::Method, "", "function HELPJUMP(JUMPID:STRING):BOOLEAN"},
    {TKind::Property, "DIALOGHANDLE", "LONGINT", ReadWrite},
    {TKind::Method, "", "procedure CREATEHANDLE"},
    {TKind::Method, "", "procedure HOOKMAINWINDOW(HOOK:TWINDOWHOOK)"},
    {TKind::Method, "", "procedure UNHOOKMAINWINDOW(HOOK:TWINDOWHOOK)"},
    {TKind::Property, "HELPFILE", "STRING", ReadWrite},
    {TKind::Property, "HINTCOLOR", "TCOLOR", ReadWrite},
    {TKind::Property, "HINTPAUSE", "INTEGER", ReadWrite},
    {TKind::Property, "HINTSHORTPAUSE", "INTEGER", ReadWrite},
    {TKind::Property, "HINTHIDEPAUSE", "INTEGER", ReadWrite},
    {TKind::Property, "ICON", "TICON", ReadWrite},
    {TKind::Property, "ONHELP", "THELPEVENT", ReadWrite},
};

// One span over the whole table, shared by FormsDeclarations and every per-class selection below;
// it views the static array, so it stays valid for the life of the program.
constexpr std::span<const TUnitDeclaration> AllRows(Rows);

} // namespace

// Finds the first Class row whose name equals className exactly, then extends to just before the
// next Class row or the end of rows. On this table, "TCONTROLSCROLLBAR" gives its Class row plus
// its eight Property rows, 9 rows, stopping at the TSCROLLINGWINCONTROL row; "TAPPLICATION", the
// last class, runs to the end. Names are compared as given, so "TForm" finds nothing here, and
// only the first of two Class rows with the same name is ever reached.
std::span<const TUnitDeclaration> UnitClassRows(std::span<const TUnitDeclaration> rows, std::string_view className) {
    // Only Class rows bound a block; Type, Constant, Property and Method rows all count as block
    // contents.
    const auto isClass = [](const TUnitDeclaration& row) { return row.kind == TKind::Class; };
    auto first = rows.begin();
    // With an empty name the search is skipped and the block starts at the table's first row.
    if (!className.empty()) {
        while (first != rows.end() && !(isClass(*first) && first->name == className)) ++first;
        // An unknown name gives an empty span rather than the tail of the table.
        if (first == rows.end()) return {};
    }
    // A found Class row must be stepped over, or the loop below would stop on it at once and
    // return nothing. The empty-name case starts on row 0, so a table that opens with a Class row
    // yields an empty prefix. Here the prefix is the 11 Type and 4 Constant rows, 15 in all.
    auto last = className.empty() ? first : first + 1;
    while (last != rows.end() && !isClass(*last)) ++last;
    // For a named class the span starts on its Class row, so DeclareUnit receives the class header
    // first and its members after it.
    return {first, last};
}

// Returns the table unfiltered, in the order the header describes, for callers that walk the whole
// unit rather than one class.
std::span<const TUnitDeclaration> FormsDeclarations() { return AllRows; }

// Declares only the leading type and constant rows, the names that later class rows use, such as
// the scroll-bar kind and the close-event types.
void SIRegister_Forms_TypesAndConsts(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, ""));
}
// Each per-class registrar must spell the class exactly as its Class row does; a mismatch yields
// an empty span without any error, so nothing of that class is passed to DeclareUnit.
void SIRegisterTCONTROLSCROLLBAR(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, "TCONTROLSCROLLBAR"));
}
// Four rows: the Class row, SCROLLINVIEW and the two scroll-bar properties typed
// TCONTROLSCROLLBAR.
void SIRegisterTSCROLLINGWINCONTROL(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, "TSCROLLINGWINCONTROL"));
}
// The scroll box block holds only Property rows; its ancestor TSCROLLINGWINCONTROL comes from the
// Class row.
void SIRegisterTSCROLLBOX(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, "TSCROLLBOX"));
}
// The largest block, running from TFORM's Class row up to TAPPLICATION's Class row.
void SIRegisterTFORM(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, "TFORM"));
}
// The last block, so UnitClassRows runs it to the end of the table; a class appended after it
// would end this block at that new Class row.
void SIRegisterTAPPLICATION(compiler::TQuorCompileTimeClassesImporter& importer) {
    DeclareUnit(importer, UnitClassRows(AllRows, "TAPPLICATION"));
}

// Declares the blocks in table order, which puts each name before the rows that use it: the types
// and constants first, TCONTROLSCROLLBAR before the scroll-bar properties of TSCROLLINGWINCONTROL,
// that class before its descendants TSCROLLBOX and TFORM, and TFORM before TAPPLICATION's MAINFORM
// property.
void SIRegister_Forms(compiler::TQuorCompileTimeClassesImporter& importer) {
    SIRegister_Forms_TypesAndConsts(importer);
    SIRegisterTCONTROLSCROLLBAR(importer);
    SIRegisterTSCROLLINGWINCONTROL(importer);
    SIRegisterTSCROLLBOX(importer);
    SIRegisterTFORM(importer);
    SIRegisterTAPPLICATION(importer);
}

} // namespace kelvory::hostlib
