// StdCtrls.h — the standard controls: label, edit, memo, button, check box, radio button, list
// box, combo box, scroll bar and group box.
// Each windowed one is its Qt counterpart under a TWinWidget. Texts, states and item lists live in
// the Qt widget once it exists (a memo's Lines and a list's Items read and write the widget), so
// what the user typed and what a script set are one value.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <memory>
#include <string>
#include <string_view>

class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QComboBox;
class QScrollBar;

namespace winlib {

enum class TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum class TListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum class TScrollCode : uint8_t { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
enum class TBorderStyle : uint8_t { bsNone, bsSingle };

// Owner-draw state bits.
inline constexpr uint8_t odSelected = 1;
inline constexpr uint8_t odGrayed = 2;
inline constexpr uint8_t odChecked = 4;
inline constexpr uint8_t odFocused = 8;

using TDrawItemEvent = TEvent<void(TWinControl* control, int32_t index, TRect rect, uint8_t state)>;
using TMeasureItemEvent = TEvent<void(TWinControl* control, int32_t index, int32_t& height)>;
using TScrollEvent = TEvent<void(TObject* sender, uint8_t scrollCode, int32_t& scrollPos)>;

// A control whose list items its handlers may draw (owner-draw list boxes and combo boxes).
class TOwnerDrawList {
public:
    // Whether the control's style has its items drawn by the control rather than by Qt.
    virtual bool OwnerDraws() const = 0;
    // Draws item [index] into [rect] of the item view's viewport: OnDrawItem, or the item's text.
    virtual void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) = 0;
    // The height of item [index]: ItemHeight, or what OnMeasureItem says for a variable style.
    virtual int32_t MeasureItem(int32_t index) = 0;

protected:
    ~TOwnerDrawList() = default;
};

// ---- Label ------------------------------------------------------------------------------------------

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

// ---- Edit and memo ------------------------------------------------------------------------------------

class TCustomEdit : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomEdit(TComponent* owner);

    std::string GetText() const override;
    void SetText(const std::string& value) override;
    int32_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int32_t value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    char GetPasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(char value);
    TEditCharCase GetCharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase value);
    bool GetAutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    bool GetAutoSize() const { return m_autoSize; }
    // With AutoSize, a one-line edit's height follows its font: set now, and on every font
    // change outside loading (a loaded file keeps the height it stores).
    void SetAutoSize(bool value);
    bool GetHideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool GetOEMConvert() const { return m_oemConvert; }
    void SetOEMConvert(bool value) { m_oemConvert = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    virtual bool GetModified() const;
    virtual void SetModified(bool value);
    // Selection in bytes of the UTF-8 text.
    virtual int32_t GetSelStart() const;
    virtual void SetSelStart(int32_t value);
    virtual int32_t GetSelLength() const;
    virtual void SetSelLength(int32_t value);
    std::string GetSelText() const;
    virtual void SetSelText(const std::string& value);
    void Clear() { SetText({}); }
    void ClearSelection() { SetSelText({}); }
    virtual void SelectAll();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    int32_t GetSelTextBuf(char* buffer, int32_t bufSize) const;
    void SetSelTextBuf(const char* buffer) { SetSelText(buffer ? buffer : ""); }

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return true; }
    void FontChanged() override;
    // Whether AutoSize fits the height to the font (one-line edits; memos do not).
    virtual bool HasAutoHeight() const { return true; }
    void AdjustHeight();
    virtual void Change() { OnChange(this); }
    std::string ApplyCharCase(const std::string& text) const;
    QLineEdit* LineEdit() const;

    int32_t m_maxLength = 0;
    bool m_readOnly = false;
    char m_passwordChar = 0;
    TEditCharCase m_charCase = TEditCharCase::ecNormal;
    bool m_autoSelect = true;
    bool m_autoSize = true;
    bool m_hideSelection = true;
    bool m_oemConvert = false;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    bool m_settingText = false;
};

class TEdit : public TCustomEdit {
    WINLIB_OBJECT
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

class TCustomMemo : public TCustomEdit {
    WINLIB_OBJECT
public:
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    std::string GetText() const override;
    void SetText(const std::string& value) override;
    TStrings* GetLines() const;
    void SetLines(TStrings* value);
    TScrollStyle GetScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool GetWordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool GetWantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool value) { m_wantReturns = value; }
    bool GetWantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool value);
    TAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TAlignment value) { m_alignment = value; }
    bool GetModified() const override;
    void SetModified(bool value) override;
    int32_t GetSelStart() const override;
    void SetSelStart(int32_t value) override;
    int32_t GetSelLength() const override;
    void SetSelLength(int32_t value) override;
    void SetSelText(const std::string& value) override;
    void SelectAll() override;
    QPlainTextEdit* TextEdit() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool KeyPress(char& key) override;
    bool WantsKey(uint16_t key) const override { return key == 13 && m_wantReturns; }
    bool HasAutoHeight() const override { return false; }

private:
    class TMemoStrings;
    std::unique_ptr<TMemoStrings> m_lines;
    TScrollStyle m_scrollBars = TScrollStyle::ssNone;
    bool m_wordWrap = true;
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    TAlignment m_alignment = TAlignment::taLeftJustify;
};

class TMemo : public TCustomMemo {
    WINLIB_OBJECT
public:
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// ---- Buttons --------------------------------------------------------------------------------------------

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

class TRadioButton : public TButtonControl {
    WINLIB_OBJECT
public:
    explicit TRadioButton(TComponent* owner);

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

private:
    bool m_checked = false;
    TAlignment m_alignment = TAlignment::taRightJustify;
    bool m_syncing = false;
};

// ---- Lists ----------------------------------------------------------------------------------------------

class TCustomListBox : public TWinControl, public TOwnerDrawList {
    WINLIB_OBJECT
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int32_t GetItemIndex() const;
    void SetItemIndex(int32_t value);
    bool GetMultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool GetExtendedSelect() const { return m_extendedSelect; }
    void SetExtendedSelect(bool value);
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool value);
    TListBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TListBoxStyle value);
    int32_t GetColumns() const { return m_columns; }
    void SetColumns(int32_t value) { m_columns = value; }
    bool GetIntegralHeight() const { return m_integralHeight; }
    void SetIntegralHeight(bool value) { m_integralHeight = value; }
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value);
    int32_t GetTabWidth() const { return m_tabWidth; }
    void SetTabWidth(int32_t value) { m_tabWidth = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int32_t GetSelCount() const;
    // An index outside the items raises EListError.
    bool GetSelected(int32_t index) const;
    void SetSelected(int32_t index, bool value);
    int32_t GetTopIndex() const;
    void SetTopIndex(int32_t value);
    void Clear();
    TRect ItemRect(int32_t index) const;
    int32_t ItemAtPos(QPoint point, bool existing) const;
    QListWidget* ListWidget() const;
    // The canvas that owner-draw handlers draw items on (rectangles in the list's area).
    TCanvas* GetCanvas();
    bool OwnerDraws() const override { return m_style != TListBoxStyle::lbStandard; }
    void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) override;
    int32_t MeasureItem(int32_t index) override;

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    class TListBoxStrings;
    std::unique_ptr<TListBoxStrings> m_items;
    std::unique_ptr<TCanvas> m_canvas;
    std::shared_ptr<QImage> m_itemImage;     // the canvas's target while items are drawn
    QObject* m_delegate = nullptr;           // owned by the widget (Qt child)
    bool m_multiSelect = false;
    bool m_extendedSelect = true;
    bool m_sorted = false;
    TListBoxStyle m_style = TListBoxStyle::lbStandard;
    int32_t m_columns = 0;
    bool m_integralHeight = false;
    int32_t m_itemHeight = 13;
    int32_t m_tabWidth = 0;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    bool m_selecting = false;
};

class TListBox : public TCustomListBox {
    WINLIB_OBJECT
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

class TCustomComboBox : public TWinControl, public TOwnerDrawList {
    WINLIB_OBJECT
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    std::string GetText() const override;
    void SetText(const std::string& value) override;
    TStrings* GetItems() const;
    void SetItems(TStrings* value);
    int32_t GetItemIndex() const;
    void SetItemIndex(int32_t value);
    TComboBoxStyle GetStyle() const { return m_style; }
    void SetStyle(TComboBoxStyle value);
    int32_t GetDropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int32_t value);
    int32_t GetMaxLength() const { return m_maxLength; }
    void SetMaxLength(int32_t value);
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool value);
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value) { m_itemHeight = value; }
    bool GetDroppedDown() const;
    void SetDroppedDown(bool value);
    int32_t GetSelStart() const;
    void SetSelStart(int32_t value);
    int32_t GetSelLength() const;
    void SetSelLength(int32_t value);
    std::string GetSelText() const;
    void SetSelText(const std::string& value);
    void Clear();
    void SelectAll();
    QComboBox* ComboBox() const;
    // The canvas owner-draw handlers draw on (rectangles in the drop-down list's area).
    TCanvas* GetCanvas();
    bool OwnerDraws() const override {
        return m_style == TComboBoxStyle::csOwnerDrawFixed || m_style == TComboBoxStyle::csOwnerDrawVariable;
    }
    void DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) override;
    int32_t MeasureItem(int32_t index) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void ColorChanged() override;
    bool ClicksOnMouseUp() const override { return false; }
    // An owner-draw combo box draws its closed face (the chosen item) through DrawItem too.
    void PaintWindow(QPainter& painter) override;

private:
    class TComboStrings;
    std::unique_ptr<TComboStrings> m_items;
    std::unique_ptr<TCanvas> m_canvas;
    std::shared_ptr<QImage> m_canvasImage;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
    int32_t m_dropDownCount = 8;
    int32_t m_maxLength = 0;
    bool m_sorted = false;
    int32_t m_itemHeight = 13;
    bool m_settingText = false;
    QObject* m_delegate = nullptr;   // owned by the widget; made once an owner-draw style is chosen
    void UseOwnerDrawDelegate();
};

class TComboBox : public TCustomComboBox {
    WINLIB_OBJECT
public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// ---- Scroll bar and group box -----------------------------------------------------------------------------

class TScrollBar : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TScrollBar(TComponent* owner);

    uint8_t GetKind() const { return m_kind; }
    void SetKind(uint8_t value);
    int32_t GetMin() const { return m_min; }
    void SetMin(int32_t value) { SetParams(m_position, value, m_max); }
    int32_t GetMax() const { return m_max; }
    void SetMax(int32_t value) { SetParams(m_position, m_min, value); }
    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t value) { SetParams(value, m_min, m_max); }
    int16_t GetLargeChange() const { return m_largeChange; }
    void SetLargeChange(int16_t value);
    int16_t GetSmallChange() const { return m_smallChange; }
    void SetSmallChange(int16_t value);
    // The size of the visible part the bar stands for: Qt's page step (and so the thumb's
    // size); 0 leaves the page step at LargeChange.
    int32_t GetPageSize() const { return m_pageSize; }
    void SetPageSize(int32_t value);
    int32_t PageStep() const { return m_pageSize > 0 ? m_pageSize : m_largeChange; }
    // Raises EInvalidOperation "Scroll bar property out of range" when [max] < [min]; the
    // position is kept inside the range.
    void SetParams(int32_t position, int32_t min, int32_t max);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool ClicksOnMouseUp() const override { return false; }

private:
    uint8_t m_kind = 0;   // TScrollBarKind: sbHorizontal, sbVertical
    int32_t m_min = 0;
    int32_t m_max = 100;
    int32_t m_position = 0;
    int16_t m_largeChange = 1;
    int16_t m_smallChange = 1;
    int32_t m_pageSize = 0;
    bool m_syncing = false;
};

class TCustomGroupBox : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomGroupBox(TComponent* owner);
    bool AcceptsControls() const override { return true; }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void TextChanged() override;
};

class TGroupBox : public TCustomGroupBox {
    WINLIB_OBJECT
public:
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

const TTypeInfo& BorderStyleType();
const TTypeInfo& ScrollStyleType();

}  // namespace winlib
