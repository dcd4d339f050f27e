// Buttons.h — push buttons, check boxes, radio buttons and the two picture buttons (TSpeedButton,
// TBitBtn).
#pragma once

#include "winlib/Controls.h"
#include "winlib/Picture.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

class TButtonControl : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TButtonControl(TComponent* owner);

protected:
    bool ClicksOnMouseUp() const override { return false; }
};

class TButton : public TButtonControl {
    WINLIB_OBJECT
public:
    explicit TButton(TComponent* owner);

    bool GetDefault() const { return m_default; }
    void SetDefault(bool value);
    bool GetCancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    int32_t GetModalResult() const { return m_modalResult; }
    void SetModalResult(int32_t value) { m_modalResult = value; }
    // Sets the form's modal result (when the button has one), then OnClick.
    void Click() override;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void TextChanged() override;
    // A focused button takes Enter itself: it is the one pressed.
    bool KeyDown(uint16_t& key, TShiftState shift) override;

private:
    bool m_default = false;
    bool m_cancel = false;
    int32_t m_modalResult = 0;
};

class TCustomCheckBox : public TButtonControl {
    WINLIB_OBJECT
public:
    explicit TCustomCheckBox(TComponent* owner);

    bool GetChecked() const { return m_state == TCheckBoxState::cbChecked; }
    void SetChecked(bool value) { SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    TCheckBoxState GetState() const { return m_state; }
    // A change of state fires OnClick, whoever made it.
    void SetState(TCheckBoxState value);
    bool GetAllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool value);
    // Left or right of the box; taCenter counts as taRightJustify.
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void TextChanged() override;

private:
    TCheckBoxState m_state = TCheckBoxState::cbUnchecked;
    bool m_allowGrayed = false;
    TAlignment m_alignment = TAlignment::taRightJustify;
    bool m_syncing = false;
};

class TCheckBox : public TCustomCheckBox {
    WINLIB_OBJECT
public:
    explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
};

// The radio buttons of one parent are one group: checking one unchecks the others, the group is
// one tab stop (its checked button, or its first), and the arrow keys move round it and check the
// button they reach.
class TRadioButton : public TButtonControl {
    WINLIB_OBJECT
public:
    explicit TRadioButton(TComponent* owner);
    ~TRadioButton() override;

    bool GetChecked() const { return m_checked; }
    // Checking one radio button unchecks its siblings of the same parent; OnClick fires when a
    // button becomes checked.
    void SetChecked(bool value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void TextChanged() override;
    bool KeyDown(uint16_t& key, TShiftState shift) override;
    void TabStopChanged(TWinControl* parent) override;
    void EnabledChanged() override;
    void VisibleChanged() override;
    void DoEnter() override;
    void DoExit() override;

private:
    // Gives the group of radio buttons in [parent] its one tab stop; [leaving] is a button that is
    // no longer one of them.
    static void SettleTabStop(TWinControl& parent, const TRadioButton* leaving = nullptr);

    bool m_checked = false;
    TAlignment m_alignment = TAlignment::taRightJustify;
    bool m_syncing = false;
};

WINLIB_ENUM_CLASS(TBitBtnKind, bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore,
                  bkAll)

class TSpeedButton : public TGraphicControl {
    WINLIB_OBJECT
public:
    explicit TSpeedButton(TComponent* owner);

    bool GetDown() const { return m_down; }
    // Pressing a button of a group releases the others of the group on the same parent.
    void SetDown(bool value);
    int32_t GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int32_t value) { m_groupIndex = value; }
    bool GetAllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool value);
    bool GetFlat() const { return m_flat; }
    void SetFlat(bool value);
    TBitmap* GetGlyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    void Click() override;
    void PaintControl(QPainter& painter) override;
    bool HasSetCaptionStyle() const override { return false; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
    const QImage& PaintedGlyph();

    std::unique_ptr<TBitmap> m_glyph;
    // The glyph as painted, enabled and disabled, and the key of the pixels they were made from.
    QImage m_paintedGlyph;
    QImage m_paintedDisabledGlyph;
    qint64 m_paintedGlyphKey = 0;
    bool m_down = false;
    bool m_pressed = false;
    int32_t m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_flat = false;
};

class TBitBtn : public TButton {
    WINLIB_OBJECT
public:
    explicit TBitBtn(TComponent* owner);
    ~TBitBtn() override;

    TBitBtnKind GetKind() const { return m_kind; }
    // A kind other than bkCustom gives the button its caption and modal result.
    void SetKind(TBitBtnKind value);
    TBitmap* GetGlyph() const { return m_glyph.get(); }
    void SetGlyph(TBitmap* value);
    void Click() override;

protected:
    void InitializeWidget(QWidget& widget) override;

private:
    void GlyphChanged();

    std::unique_ptr<TBitmap> m_glyph;
    TBitBtnKind m_kind = TBitBtnKind::bkCustom;
};

} // namespace kelvory::winlib
