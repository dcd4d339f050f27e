// Edits.h — single-line edits and memos over QLineEdit and QPlainTextEdit.
// The text lives in the Qt widget once it exists, so what the user typed and what a script set are
// one value; selection positions are byte offsets into the UTF-8 text.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Strings.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

// Forward declarations are enough here, because the header uses these widget types only as
// pointers.
class QLineEdit;
class QPlainTextEdit;

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)

WINLIB_ENUM_CLASS(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)

class TCustomEdit : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomEdit(TComponent* owner);

    // Returns the widget's text once the widget exists, otherwise the text stored in TControl.
    std::string GetText() const override;
    void SetText(const std::string& value) override;
    int32_t GetMaxLength() const { return m_maxLength; }
    // Negative values are stored as 0, which means no limit.
    void SetMaxLength(int32_t value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    char GetPasswordChar() const { return m_passwordChar; }
    // Any nonzero character switches the widget to password echo.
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
    // Virtual so that memos report the document's flag instead of the line edit's.
    virtual bool GetModified() const;
    virtual void SetModified(bool value);
    // Selection in bytes of the UTF-8 text.
    virtual int32_t GetSelStart() const;
    virtual void SetSelStart(int32_t value);
    virtual int32_t GetSelLength() const;
    virtual void SetSelLength(int32_t value);
    std::string GetSelText() const;
    virtual void SetSelText(const std::string& value);
    // Goes through SetText, so clearing a non-empty edit fires OnChange.
    void Clear() { SetText({}); }
    // Replaces the selection with nothing.
    void ClearSelection() { SetSelText({}); }
    virtual void SelectAll();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    int32_t GetSelTextBuf(char* buffer, int32_t bufSize) const;
    // A null buffer counts as empty text.
    void SetSelTextBuf(const char* buffer) { SetSelText(buffer ? buffer : ""); }

    // Fired through Change() for every text change, whether from the widget or from SetText
    // without a widget.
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
    // The single place OnChange is fired; subclasses can override it to react to text changes.
    virtual void Change() { OnChange(this); }
    std::string ApplyCharCase(const std::string& text) const;
    // Null before the widget exists, and always null for memos, whose widget is a QPlainTextEdit.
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
    // True only while the textChanged handler writes re-cased text back into the widget.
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
    // Null while the widget is not allocated.
    QPlainTextEdit* TextEdit() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    bool KeyPress(char& key) override;
    // Claims the Return key (13) for the memo only while WantReturns is on.
    bool WantsKey(uint16_t key) const override { return key == 13 && m_wantReturns; }
    bool HasAutoHeight() const override { return false; }

private:
    class TMemoStrings;
    // TMemoStrings reads and edits this memo's widget.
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

} // namespace kelvory::winlib
