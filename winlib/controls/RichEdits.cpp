// RichEdits.cpp — the rich edit: a memo with the rich edit's published rows.
#include "winlib/controls/RichEdits.h"

#include "winlib/ClassDefinition.h"
#include "winlib/StdPublish_p.h"

namespace kelvory::winlib {

using namespace detail;

// ==== TRichEdit ==================================================================================

// A memo's rows, then the rich edit's own two.
WINLIB_DEFINE_CLASS(TRichEdit, TCustomMemo, [](TClassMembers& m) {
    PublishMemo(m);
    m.Add(Prop("HideScrollBars", &TRichEdit::GetHideScrollBars, &TRichEdit::SetHideScrollBars).Default(1));
    m.Add(Prop("PlainText", &TRichEdit::GetPlainText, &TRichEdit::SetPlainText).Default(0));
})

TRichEdit::TRichEdit(TComponent* owner) : TCustomMemo(owner) { SetBounds(0, 0, 185, 89); }

} // namespace kelvory::winlib
