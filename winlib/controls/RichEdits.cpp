// RichEdits.cpp — the rich edit: a memo with the rich edit's published rows.
#include "winlib/controls/RichEdits.h"

#include "winlib/ClassDefinition.h"
#include "winlib/controls/ComPublish_p.h"

namespace winlib {

using namespace detail;

// ==== TRichEdit ==================================================================================

WINLIB_DEFINE_CLASS(TRichEdit, TCustomMemo, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment).Default(0));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("HideScrollBars", &TRichEdit::GetHideScrollBars, &TRichEdit::SetHideScrollBars).Default(1));
    m.Add(Prop("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection).Default(1));
    m.Add(Prop("Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines));
    m.Add(Prop("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    m.Add(Prop("PlainText", &TRichEdit::GetPlainText, &TRichEdit::SetPlainText).Default(0));
    PublishPopupMenu(m);
    m.Add(Prop("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(0));
    m.Add(Prop("ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars).Default(0));
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns).Default(1));
    m.Add(Prop("WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs).Default(0));
    m.Add(Prop("WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap).Default(1));
    m.Add(Prop("OnChange", &TCustomEdit::OnChange));
    PublishMouseAndDrag(m);
})

TRichEdit::TRichEdit(TComponent* owner) : TCustomMemo(owner) { SetBounds(0, 0, 185, 89); }

}  // namespace winlib
