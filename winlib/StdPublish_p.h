// StdPublish_p.h — the published-property rows that many control classes share.
// Each class lists its rows in its own order (the form file writes them in that order); these
// helpers only keep the rows themselves, with their defaults, in one place.
#pragma once

#include "winlib/ClassDefinition.h"
#include "winlib/Controls.h"
#include "winlib/Menus.h"

namespace kelvory::winlib::detail {

// Adds the Align row, read and written through TControl's getter and setter, with 0 as its
// declared default.
inline void PublishAlign(TClassMembers& m) {
    m.Add(Prop("Align", &TControl::GetAlign, &TControl::SetAlign).Default(0));
}
// Adds only the Align row; no separate Anchors row is added here.
inline void PublishAnchorsAndAlign(TClassMembers& m) { PublishAlign(m); }
inline void PublishCaption(TClassMembers& m) { m.Add(Prop("Caption", &TControl::GetCaption, &TControl::SetCaption)); }
// Whether Color is written is decided by TControl::IsColorStored instead of a fixed default, and
// ColorPropertyType gives the row its color type.
inline void PublishColor(TClassMembers& m) {
    m.Add(
        Prop("Color", &TControl::GetColor, &TControl::SetColor, ColorPropertyType()).Stored(&TControl::IsColorStored));
}
inline void PublishCtl3D(TClassMembers& m) {
    m.Add(Prop("Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D).Default(1));
}
inline void PublishParentCtl3D(TClassMembers& m) {
    m.Add(Prop("ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D).Default(1));
}
inline void PublishDrag(TClassMembers& m) {
    // DragCursor is typed as a cursor and defaults to crDrag; DragMode defaults to 0.
    m.Add(Prop("DragCursor", &TControl::GetDragCursor, &TControl::SetDragCursor, CursorPropertyType()).Default(crDrag));
    m.Add(Prop("DragMode", &TControl::GetDragMode, &TControl::SetDragMode).Default(0));
}
inline void PublishEnabled(TClassMembers& m) {
    m.Add(Prop("Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(1));
}
inline void PublishFont(TClassMembers& m) {
    // Like Color, Font has no fixed default; IsFontStored decides whether the row is written.
    m.Add(Prop("Font", &TControl::GetFont, &TControl::SetFont).Stored(&TControl::IsFontStored));
}
inline void PublishParentColor(TClassMembers& m) {
    // Unlike ParentFont, ParentCtl3D and ParentShowHint, which default to 1, ParentColor is added
    // without a declared default.
    m.Add(Prop("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor));
}
inline void PublishParentFont(TClassMembers& m) {
    m.Add(Prop("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Default(1));
}
inline void PublishParentShowHint(TClassMembers& m) {
    m.Add(Prop("ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint).Default(1));
}
inline void PublishPopupMenu(TClassMembers& m) {
    m.Add(Prop("PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu));
}
inline void PublishShowHint(TClassMembers& m) {
    m.Add(Prop("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Default(0));
}
inline void PublishVisible(TClassMembers& m) {
    m.Add(Prop("Visible", &TControl::GetVisible, &TControl::SetVisible).Default(1));
}
// [tabStop] sets only TabStop's default: true gives 1 and false gives 0. TabOrder always defaults
// to -1.
inline void PublishTabs(TClassMembers& m, bool tabStop) {
    m.Add(Prop("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder).Default(-1));
    m.Add(Prop("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(tabStop ? 1 : 0));
}
// Event rows bind a TControl event member directly, not a getter and setter pair.
inline void PublishClick(TClassMembers& m) { m.Add(Prop("OnClick", &TControl::OnClick)); }
inline void PublishDblClick(TClassMembers& m) { m.Add(Prop("OnDblClick", &TControl::OnDblClick)); }
inline void PublishDragEvents(TClassMembers& m) {
    m.Add(Prop("OnDragDrop", &TControl::OnDragDrop));
    m.Add(Prop("OnDragOver", &TControl::OnDragOver));
    m.Add(Prop("OnEndDrag", &TControl::OnEndDrag));
}
inline void PublishEnterExit(TClassMembers& m) {
    // OnEnter and OnExit, like the key events below, are members of TWinControl, not TControl.
    m.Add(Prop("OnEnter", &TWinControl::OnEnter));
    m.Add(Prop("OnExit", &TWinControl::OnExit));
}
inline void PublishKeys(TClassMembers& m) {
    m.Add(Prop("OnKeyDown", &TWinControl::OnKeyDown));
    m.Add(Prop("OnKeyPress", &TWinControl::OnKeyPress));
    m.Add(Prop("OnKeyUp", &TWinControl::OnKeyUp));
}
inline void PublishMouse(TClassMembers& m) {
    m.Add(Prop("OnMouseDown", &TControl::OnMouseDown));
    m.Add(Prop("OnMouseMove", &TControl::OnMouseMove));
    m.Add(Prop("OnMouseUp", &TControl::OnMouseUp));
}
inline void PublishResize(TClassMembers& m) { m.Add(Prop("OnResize", &TControl::OnResize)); }

// The memo's rows (in Edits.cpp), which the rich edit publishes too.
void PublishMemo(TClassMembers& m);

} // namespace kelvory::winlib::detail
