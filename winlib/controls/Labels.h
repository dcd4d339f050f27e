// Labels.h — labels: a caption drawn on the parent, with an accelerator for a focus control.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

class TCustomLabel : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TCustomLabel(TComponent* owner);

    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool GetAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool GetTransparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool GetShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    TWinControl* GetFocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);

    void PaintControl(QPainter& painter) override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Sizes an auto-sized label to its text; on a window that is not shown, when its size is
    // next needed (SettleBounds).
    void AdjustBounds();
    void SettleDueBounds() override;

private:
    void Measure();

    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr; // observes; cleared by Notification
};

// The accelerator of [caption]: the character after a single "&" ("&&" stands for "&"), in
// upper case when it is an ASCII letter; 0 when there is none.
char AccelCharOf(std::string_view caption);
// Alt+[key] for labels: focuses the FocusControl of the first visible, enabled label under
// [parent] (at any depth) that shows accelerators and whose accelerator is [key]. False when no
// label took the key.
bool FocusLabelAccelerator(TWinControl& parent, uint16_t key);

class TLabel : public TCustomLabel {
    WINLIB_OBJECT
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

} // namespace kelvory::winlib
