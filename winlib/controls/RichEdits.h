// RichEdits.h — the rich edit, which holds plain text.
#pragma once

#include "winlib/controls/Edits.h"

namespace kelvory::winlib {

// A memo under the rich edit's name: it holds plain text only, and its Lines stream as a string
// list. There is no rich-text reader or writer.
class TRichEdit : public TCustomMemo {
    WINLIB_OBJECT
public:
    explicit TRichEdit(TComponent* owner);

    bool GetPlainText() const { return m_plainText; }
    void SetPlainText(bool value) { m_plainText = value; }
    bool GetHideScrollBars() const { return m_hideScrollBars; }
    void SetHideScrollBars(bool value) { m_hideScrollBars = value; }

private:
    bool m_plainText = false;
    bool m_hideScrollBars = true;
};

} // namespace kelvory::winlib
