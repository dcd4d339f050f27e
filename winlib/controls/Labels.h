// Labels.h — labels: a caption drawn on the parent, with an accelerator for a focus control.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace winlib {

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
    void AdjustBounds();

private:
    TAlignment m_alignment = TAlignment::taLeftJustify;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_transparent = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;   // observes; cleared by Notification
};

class TLabel : public TCustomLabel {
    WINLIB_OBJECT
public:
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

}  // namespace winlib
