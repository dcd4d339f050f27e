// ControlRows_p.h — the groups of declaration rows that many control classes of the StdCtrls and
// ExtCtrls units declare alike, each group in the order every one of those classes declares it.
#pragma once

#include "hostlib/UnitTable.h"

namespace kelvory::hostlib::detail {

// Every row in these groups is a read-write property, so this one constant fills the access slot
// of each of them.
inline constexpr auto ReadWriteAccess = compiler::TQuorPropertyAccess::ReadWrite;
using TRowKind = TUnitDeclaration::TKind;

// Each group is a constexpr array, so the ExtCtrls table can splice it in by name wherever a class
// takes the whole group. A class that takes only part of a group spells those rows out instead, as
// TPaintBox does with four of the five ParentRows.
inline constexpr TUnitDeclaration DragRows[] = {
    {TRowKind::Property, "DRAGCURSOR", "Longint", ReadWriteAccess},
    {TRowKind::Property, "DRAGMODE", "TDragMode", ReadWriteAccess},
};

// Among the ExtCtrls classes, only TPanel, TNotebook and TRadioGroup take this whole group.
// PARENTCTL3D is the row the others leave out when they copy parts of it.
inline constexpr TUnitDeclaration ParentRows[] = {
    {TRowKind::Property, "PARENTCOLOR", "Boolean", ReadWriteAccess},
    {TRowKind::Property, "PARENTCTL3D", "Boolean", ReadWriteAccess},
    {TRowKind::Property, "PARENTFONT", "Boolean", ReadWriteAccess},
    {TRowKind::Property, "PARENTSHOWHINT", "Boolean", ReadWriteAccess},
    {TRowKind::Property, "POPUPMENU", "TPopupMenu", ReadWriteAccess},
};

// These event types are declared in the Controls rows, and Controls is declared before ExtCtrls.
// That is why these rows pass the skip rule there.
inline constexpr TUnitDeclaration DragEventRows[] = {
    {TRowKind::Property, "ONDRAGDROP", "TDragDropEvent", ReadWriteAccess},
    {TRowKind::Property, "ONDRAGOVER", "TDragOverEvent", ReadWriteAccess},
    {TRowKind::Property, "ONENDDRAG", "TEndDragEvent", ReadWriteAccess},
};

// Among the ExtCtrls classes, only TPanel, TNotebook and TRadioGroup take this group; the
// graphic-control classes and THeader do not.
inline constexpr TUnitDeclaration FocusEventRows[] = {
    {TRowKind::Property, "ONENTER", "TNotifyEvent", ReadWriteAccess},
    {TRowKind::Property, "ONEXIT", "TNotifyEvent", ReadWriteAccess},
};

// TKeyEvent passes Key as a var Word and TKeyPressEvent as a var Char, so a handler can replace
// the key it is given.
inline constexpr TUnitDeclaration KeyEventRows[] = {
    {TRowKind::Property, "ONKEYDOWN", "TKeyEvent", ReadWriteAccess},
    {TRowKind::Property, "ONKEYPRESS", "TKeyPressEvent", ReadWriteAccess},
    {TRowKind::Property, "ONKEYUP", "TKeyEvent", ReadWriteAccess},
};

// TRadioGroup's rows stop after FocusEventRows. It is therefore the one ExtCtrls class that takes
// the drag events without the mouse events.
inline constexpr TUnitDeclaration MouseEventRows[] = {
    {TRowKind::Property, "ONMOUSEDOWN", "TMouseEvent", ReadWriteAccess},
    {TRowKind::Property, "ONMOUSEMOVE", "TMouseMoveEvent", ReadWriteAccess},
    {TRowKind::Property, "ONMOUSEUP", "TMouseEvent", ReadWriteAccess},
};

} // namespace kelvory::hostlib::detail
