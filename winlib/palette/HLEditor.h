// HLEditor.h — the syntax-highlighting editor over QScintilla, also the environment's script
// editor.
// The editor holds its text as UTF-8 bytes, and every position it takes or gives (SelStart,
// SelLength, the caret) is a byte offset into them: the same offsets the compiler's messages
// carry. Text put in goes through the one UTF-8 conversion, so a stray byte becomes the
// character of its code and is held in that character's UTF-8 form. Text given out is the
// editor's bytes with lines joined by LF; lines loaded may end in CR, LF or CR LF.
//
// Tab stops: TabStops is a list of columns such as "3 5" (columns count from 1). Tab inserts
// blanks up to the first stop to the right of the caret's column; after the last listed stop,
// stops repeat at the last interval (for "3 5": 7, 9, 11, ...; a single stop n repeats every
// n - 1 columns). Entries that are not numbers or do not increase are ignored; with none left,
// stops fall every 8 columns (9, 17, ...).
//
// Backspace: with BackspaceUnindents, Backspace with only blanks between the line start and the
// caret removes blanks back to the previous tab stop.
//
// Completion: Ctrl+Space opens the identifier list and Ctrl+J the template list. Each entry is
// "text<Separator>description"; the list shows both. Choosing an entry replaces the word before
// the caret when the text starts with it (else inserts at the caret) with the text before the
// first Separator, in which each LineBreak text becomes a line break and then the first
// CaretChar marks where the caret goes (the character itself is removed).
#pragma once

#include "winlib/Controls.h"
#include "winlib/StdCtrls.h"
#include "winlib/Strings.h"

#include <memory>
#include <string>
#include <vector>

class QsciScintilla;

namespace kelvory::winlib {

WINLIB_ENUM_CLASS(THighlighter, hlNone, hlPascal, hlCBuilder)

// The token kinds that carry a colour setting. Preproc and Statement have no counterpart in the
// Kelvory language: their settings are kept and streamed but colour nothing.
enum class TTokenKind : uint8_t { Comment, Number, Strings, Symbol, Reserved, Preproc, Statement, PlainText };
inline constexpr size_t TokenKindCount = 8;

// Foreground, background and style of one token kind.
class TSymbolColor : public TPersistent {
    WINLIB_OBJECT
public:
    TSymbolColor() = default;
    TSymbolColor(TColor foreColor, TColor backColor, uint8_t style);

    TColor GetForeColor() const { return m_foreColor; }
    void SetForeColor(TColor value);
    TColor GetBackColor() const { return m_backColor; }
    void SetBackColor(TColor value);
    uint8_t GetStyle() const { return m_style; }
    void SetStyle(uint8_t value);
    // Each value is written only when it differs from the one the editor starts with.
    bool IsForeColorStored() const { return m_foreColor != m_defaultFore; }
    bool IsBackColorStored() const { return m_backColor != m_defaultBack; }
    bool IsStyleStored() const { return m_style != m_defaultStyle; }
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    TColor m_foreColor = clWindowText;
    TColor m_backColor = clWindow;
    uint8_t m_style = 0;
    TColor m_defaultFore = clWindowText;
    TColor m_defaultBack = clWindow;
    uint8_t m_defaultStyle = 0;
};

class TEditorColors : public TPersistent {
    WINLIB_OBJECT
public:
    TEditorColors();
    ~TEditorColors() override;

    TSymbolColor* Get(TTokenKind kind) const { return m_colors[static_cast<size_t>(kind)].get(); }
    TSymbolColor* GetComment() const { return Get(TTokenKind::Comment); }
    void SetComment(TSymbolColor* value) { Get(TTokenKind::Comment)->Assign(value); }
    TSymbolColor* GetNumber() const { return Get(TTokenKind::Number); }
    void SetNumber(TSymbolColor* value) { Get(TTokenKind::Number)->Assign(value); }
    TSymbolColor* GetStrings() const { return Get(TTokenKind::Strings); }
    void SetStrings(TSymbolColor* value) { Get(TTokenKind::Strings)->Assign(value); }
    TSymbolColor* GetSymbol() const { return Get(TTokenKind::Symbol); }
    void SetSymbol(TSymbolColor* value) { Get(TTokenKind::Symbol)->Assign(value); }
    TSymbolColor* GetReserved() const { return Get(TTokenKind::Reserved); }
    void SetReserved(TSymbolColor* value) { Get(TTokenKind::Reserved)->Assign(value); }
    TSymbolColor* GetPreproc() const { return Get(TTokenKind::Preproc); }
    void SetPreproc(TSymbolColor* value) { Get(TTokenKind::Preproc)->Assign(value); }
    TSymbolColor* GetStatement() const { return Get(TTokenKind::Statement); }
    void SetStatement(TSymbolColor* value) { Get(TTokenKind::Statement)->Assign(value); }
    TSymbolColor* GetPlainText() const { return Get(TTokenKind::PlainText); }
    void SetPlainText(TSymbolColor* value) { Get(TTokenKind::PlainText)->Assign(value); }
    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;

private:
    std::unique_ptr<TSymbolColor> m_colors[TokenKindCount];
};

enum class TCompletionList : uint8_t { Identifiers, Templates };

class TCompletionSettings : public TPersistent {
    WINLIB_OBJECT
public:
    TCompletionSettings();
    ~TCompletionSettings() override;

    TStrings* GetIdentifiers() const { return m_identifiers.get(); }
    void SetIdentifiers(TStrings* value) { m_identifiers->Assign(value); }
    TStrings* GetTemplates() const { return m_templates.get(); }
    void SetTemplates(TStrings* value) { m_templates->Assign(value); }
    int32_t GetItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int32_t value) { m_itemHeight = value; }
    int32_t GetInterval() const { return m_interval; }
    void SetInterval(int32_t value) { m_interval = value; }
    TListBoxStyle GetListBoxStyle() const { return m_listBoxStyle; }
    void SetListBoxStyle(TListBoxStyle value);
    char GetCaretChar() const { return m_caretChar; }
    void SetCaretChar(char value) { m_caretChar = value; }
    const std::string& GetLineBreak() const { return m_lineBreak; }
    void SetLineBreak(const std::string& value) { m_lineBreak = value; }
    const std::string& GetSeparator() const { return m_separator; }
    void SetSeparator(const std::string& value) { m_separator = value; }
    void Assign(const TPersistent* source) override;

    // The text an entry inserts: the part before the first separator, line-break texts made line
    // breaks, the first caret character taken out; [caret] gets its byte offset (or the end).
    std::string InsertedText(const std::string& entry, size_t& caret) const;
    // The entry's description (after the first separator; empty when there is none).
    std::string Description(const std::string& entry) const;

private:
    std::unique_ptr<TStringList> m_identifiers;
    std::unique_ptr<TStringList> m_templates;
    int32_t m_itemHeight = 13;
    int32_t m_interval = 800;
    TListBoxStyle m_listBoxStyle = TListBoxStyle::lbStandard;
    char m_caretChar = '|';
    std::string m_lineBreak = "/n";
    std::string m_separator = "=";
};

class TJvHLEditor : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TJvHLEditor(TComponent* owner);
    ~TJvHLEditor() override;

    std::string GetText() const override;
    void SetText(const std::string& value) override;
    TStrings* GetLines() const;
    void SetLines(TStrings* value);
    int32_t GetSelStart() const;
    void SetSelStart(int32_t value);
    int32_t GetSelLength() const;
    void SetSelLength(int32_t value);
    std::string GetSelText() const;
    void SetSelText(const std::string& value);
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool GetModified() const;
    void SetModified(bool value);

    THighlighter GetHighlighter() const { return m_highlighter; }
    void SetHighlighter(THighlighter value);
    TEditorColors* GetColors() const { return m_colors.get(); }
    void SetColors(TEditorColors* value) { m_colors->Assign(value); }
    TCompletionSettings* GetCompletion() const { return m_completion.get(); }
    void SetCompletion(TCompletionSettings* value) { m_completion->Assign(value); }
    int32_t GetGutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int32_t value);
    TColor GetGutterColor() const { return m_gutterColor; }
    void SetGutterColor(TColor value);
    int32_t GetRightMargin() const { return m_rightMargin; }
    void SetRightMargin(int32_t value);
    bool GetRightMarginVisible() const { return m_rightMarginVisible; }
    void SetRightMarginVisible(bool value);
    TColor GetRightMarginColor() const { return m_rightMarginColor; }
    void SetRightMarginColor(TColor value);
    const std::string& GetTabStops() const { return m_tabStops; }
    void SetTabStops(const std::string& value);
    bool GetBackspaceUnindents() const { return m_backspaceUnindents; }
    void SetBackspaceUnindents(bool value) { m_backspaceUnindents = value; }
    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // The 1-based column of the tab stop after 1-based column [column], by TabStops.
    int32_t NextTabStop(int32_t column) const;
    // The 1-based column of the stop before [column] (1 at the least).
    int32_t PreviousTabStop(int32_t column) const;
    // Inserts blanks up to the next tab stop, as Tab does.
    void InsertTab();
    // Backspace as the key does it (unindenting in leading blanks when BackspaceUnindents).
    void Backspace();
    // Opens [list] at the caret.
    void ShowCompletion(TCompletionList list);
    bool IsCompletionShown() const;
    // Inserts entry [index] of [list] as choosing it from the list does.
    void ChooseCompletion(TCompletionList list, int32_t index);
    // The token kind whose style covers byte [position] (PlainText outside the text or when
    // nothing is highlighted).
    TTokenKind TokenKindAt(int32_t position);
    QsciScintilla* Editor() const;

    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void FontChanged() override;
    void ColorChanged() override;
    bool KeyDown(uint16_t& key, TShiftState shift) override;
    bool WantsKey(uint16_t key) const override;
    bool ClicksOnMouseUp() const override { return true; }
    // A script editor's text is the script: it never takes the component's name.
    bool HasSetCaptionStyle() const override { return false; }

private:
    class TEditorLines;
    class TLexer;
    QsciScintilla& Sci() const; // the editor, made on first need
    void ApplyColors();
    void ApplyMargins();
    std::vector<int32_t> ParsedTabStops() const;
    void InsertBytes(const std::string& bytes, size_t caretOffset);

    std::unique_ptr<TEditorLines> m_lines;
    std::unique_ptr<TEditorColors> m_colors;
    std::unique_ptr<TCompletionSettings> m_completion;
    TLexer* m_lexer = nullptr; // owned by the editor widget (Qt child)
    THighlighter m_highlighter = THighlighter::hlPascal;
    int32_t m_gutterWidth = 30;
    TColor m_gutterColor = clBtnFace;
    int32_t m_rightMargin = 80;
    bool m_rightMarginVisible = true;
    TColor m_rightMarginColor = clSilver;
    std::string m_tabStops = "3 5";
    bool m_backspaceUnindents = true;
    bool m_readOnly = false;
    TBorderStyle m_borderStyle = TBorderStyle::bsSingle;
    TCompletionList m_shownList = TCompletionList::Identifiers;
};

} // namespace kelvory::winlib
