// ExtCtrlsUnit_C.cpp — the compile-time half of the ExtCtrls unit: its declarations as rows.
// Members whose types no unit declares before it (pop-up menus, start-drag events, pictures, and
// TBorderStyle, which Forms declares after this unit) are dropped by the importer's skip rule.
#include "hostlib/ControlRows_p.h"
#include "hostlib/FormsUnit.h"

namespace kelvory::hostlib {

namespace {

using namespace detail;
using TKind = TUnitDeclaration::TKind;
// Only the CANVAS rows of TPaintBox and TImage use this access.
constexpr auto ReadOnly = compiler::TQuorPropertyAccess::ReadOnly;
// Every other property row uses this access, and so do all the rows taken from the shared groups.
constexpr auto ReadWrite = compiler::TQuorPropertyAccess::ReadWrite;

// The brace lists and the shared groups are joined in argument order into one constexpr table, so
// a group lands exactly where it is passed. A class's rows can span several arguments, and a new
// Class row can open in the middle of a list. For example, TShape collects 4 own rows, 2 from
// DragRows, PARENTSHOWHINT, 3 drag events, 3 mouse events and ONSTARTDRAG, 14 in all. The skip
// rule then drops ONSTARTDRAG, leaving 13. TBEVEL takes no group, and TTIMER derives from
// TCOMPONENT directly.
constexpr auto Rows = JoinRows(
    {
        {TKind::Type, "TShapeType", "(stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle)"},
        {TKind::Type, "TBevelStyle", "(bsLowered, bsRaised)"},
        {TKind::Type, "TBevelShape", "(bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine)"},
        {TKind::Type, "TPanelBevel", "(bvNone, bvLowered, bvRaised)"},
        {TKind::Type, "TBevelWidth", "Longint"},
        {TKind::Type, "TBorderWidth", "Longint"},
        {TKind::Type, "TSectionEvent", "procedure(Sender: TObject; ASection, AWidth: Integer)"},
    },

    {
        {TKind::Class, "TSHAPE", "TGRAPHICCONTROL"},
        {TKind::Property, "BRUSH", "TBRUSH", ReadWrite},
        {TKind::Property, "PEN", "TPEN", ReadWrite},
        {TKind::Property, "SHAPE", "TSHAPETYPE", ReadWrite},
        {TKind::Method, "", "procedure STYLECHANGED(SENDER:TOBJECT)"},
    },
    DragRows,
    {
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
    },
    DragEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TPAINTBOX", "TGRAPHICCONTROL"},
        {TKind::Property, "CANVAS", "TCanvas", ReadOnly},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONPAINT", "TNOTIFYEVENT", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "PARENTCOLOR", "Boolean", ReadWrite},
        {TKind::Property, "PARENTFONT", "Boolean", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
    },
    DragEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TIMAGE", "TGRAPHICCONTROL"},
        {TKind::Property, "CANVAS", "TCANVAS", ReadOnly},
        {TKind::Property, "AUTOSIZE", "BOOLEAN", ReadWrite},
        {TKind::Property, "CENTER", "BOOLEAN", ReadWrite},
        {TKind::Property, "PICTURE", "TPICTURE", ReadWrite},
        {TKind::Property, "STRETCH", "BOOLEAN", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
    },
    DragEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TBEVEL", "TGRAPHICCONTROL"},
        {TKind::Property, "SHAPE", "TBEVELSHAPE", ReadWrite},
        {TKind::Property, "STYLE", "TBEVELSTYLE", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Class, "TTIMER", "TCOMPONENT"},
        {TKind::Property, "ENABLED", "BOOLEAN", ReadWrite},
        {TKind::Property, "INTERVAL", "CARDINAL", ReadWrite},
        {TKind::Property, "ONTIMER", "TNOTIFYEVENT", ReadWrite},
        {TKind::Class, "TCUSTOMPANEL", "TCUSTOMCONTROL"},
        {TKind::Class, "TPANEL", "TCUSTOMPANEL"},
        {TKind::Property, "ALIGNMENT", "TAlignment", ReadWrite},
        {TKind::Property, "BEVELINNER", "TPanelBevel", ReadWrite},
        {TKind::Property, "BEVELOUTER", "TPanelBevel", ReadWrite},
        {TKind::Property, "BEVELWIDTH", "TBevelWidth", ReadWrite},
        {TKind::Property, "BORDERWIDTH", "TBorderWidth", ReadWrite},
        {TKind::Property, "BORDERSTYLE", "TBorderStyle", ReadWrite},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
    },
    DragRows,
    {
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
        {TKind::Property, "LOCKED", "Boolean", ReadWrite},
    },
    ParentRows, DragEventRows, FocusEventRows, MouseEventRows,
    {
        {TKind::Property, "ONRESIZE", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "TPAGE", "TCUSTOMCONTROL"},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Class, "TNOTEBOOK", "TCUSTOMCONTROL"},
        {TKind::Property, "ACTIVEPAGE", "STRING", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "PAGEINDEX", "INTEGER", ReadWrite},
        {TKind::Property, "PAGES", "TSTRINGS", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONDBLCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "ONPAGECHANGED", "TNOTIFYEVENT", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows, ParentRows, DragEventRows, FocusEventRows, MouseEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
        {TKind::Class, "THEADER", "TCUSTOMCONTROL"},
        {TKind::Property, "SECTIONWIDTH", "INTEGER INTEGER", ReadWrite},
        {TKind::Property, "ALLOWRESIZE", "BOOLEAN", ReadWrite},
        {TKind::Property, "BORDERSTYLE", "TBORDERSTYLE", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "SECTIONS", "TSTRINGS", ReadWrite},
        {TKind::Property, "ONSIZING", "TSECTIONEVENT", ReadWrite},
        {TKind::Property, "ONSIZED", "TSECTIONEVENT", ReadWrite},
        {TKind::Property, "PARENTFONT", "Boolean", ReadWrite},
        {TKind::Property, "PARENTSHOWHINT", "Boolean", ReadWrite},
        {TKind::Property, "POPUPMENU", "TPopupMenu", ReadWrite},
        {TKind::Class, "TCUSTOMRADIOGROUP", "TCUSTOMGROUPBOX"},
        {TKind::Class, "TRADIOGROUP", "TCUSTOMRADIOGROUP"},
        {TKind::Property, "CAPTION", "String", ReadWrite},
        {TKind::Property, "COLOR", "Longint", ReadWrite},
        {TKind::Property, "COLUMNS", "Integer", ReadWrite},
        {TKind::Property, "FONT", "TFont", ReadWrite},
        {TKind::Property, "ITEMINDEX", "Integer", ReadWrite},
        {TKind::Property, "ITEMS", "TStrings", ReadWrite},
        {TKind::Property, "ONCLICK", "TNotifyEvent", ReadWrite},
        {TKind::Property, "CTL3D", "Boolean", ReadWrite},
    },
    DragRows, ParentRows, DragEventRows, FocusEventRows,
    {
        {TKind::Property, "ONSTARTDRAG", "TStartDragEvent", ReadWrite},
    });

// Rows is a namespace-scope constexpr array with static storage, so this span stays valid for the
// whole run.
constexpr std::span<const TUnitDeclaration> AllRows(Rows);

} // namespace

// Returns a read-only view of the same rows that SIRegister_ExtCtrls declares, without copying
// them, unlike the vector that ControlsDeclarations builds. The view still includes the rows the
// skip rule later drops, because the dropping happens in the importer.
std::span<const TUnitDeclaration> ExtCtrlsDeclarations() { return AllRows; }

// The types, then each class in the order of the rows.
void SIRegister_ExtCtrls(compiler::TQuorCompileTimeClassesImporter& importer) { DeclareUnit(importer, AllRows); }

} // namespace kelvory::hostlib
