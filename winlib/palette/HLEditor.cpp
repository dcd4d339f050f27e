// HLEditor.cpp — the syntax editor on QScintilla in UTF-8 mode, with a lexer for the Kelvory
// language that reads tokens with the compiler's own scanner and keyword table.
#include "winlib/palette/HLEditor.h"

#include "common/Scanner.h"
#include "winlib/ClassDefinition.h"
#include "winlib/Keys.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <charconv>

namespace kelvory::winlib {

using namespace detail;

namespace {

QColor QtColor(TColor color) { return QColor(ColorToQRgb(color)); }

// fsBold, fsItalic, fsUnderline, fsStrikeOut bits of a TFontStyles value.
constexpr uint8_t StyleBold = 1, StyleItalic = 2, StyleUnderline = 4;

// Only ASCII letters and the underscore count, so bytes of multi-byte UTF-8 characters never join
// a word when ChooseCompletion looks back from the caret.
bool IsIdentifierStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierChar(unsigned char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Upper-cases ASCII letters only. ChooseCompletion uses it to compare a typed word with an entry's
// start without regard to case.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// Scintilla style numbers: one per token kind, in TTokenKind order.
int StyleOf(TTokenKind kind) { return static_cast<int>(kind); }

// The colour of a token the scanner read.
TTokenKind KindOf(kelvory::TokenId id) {
    using kelvory::TokenId;
    // End of text, blanks and identifiers keep the plain style. Any other id at or after
    // TokenId::And in the scanner's order counts as a reserved word, and the rest count as
    // symbols.
    switch (id) {
    case TokenId::Comment: return TTokenKind::Comment;
    case TokenId::Integer:
    case TokenId::Real:
    case TokenId::HexInt: return TTokenKind::Number;
    case TokenId::String:
    case TokenId::Char: return TTokenKind::Strings;
    case TokenId::EndOfText:
    case TokenId::Blank:
    case TokenId::Identifier: return TTokenKind::PlainText;
    default: return id >= TokenId::And ? TTokenKind::Reserved : TTokenKind::Symbol;
    }
}

// Lexer states kept per line, so styling can start at any line.
enum TLexState : int { InCode = 0, InBraceComment = 1, InParenComment = 2 };

} // namespace

// ==== The Kelvory lexer ==========================================================================

class TJvHLEditor::TLexer final : public QsciLexerCustom {
public:
    // The parent passed in is the editor widget (see CreateWidget), so Qt deletes the lexer
    // together with that widget.
    TLexer(TJvHLEditor& editor, QObject* parent) : QsciLexerCustom(parent), m_editor(editor) {}
    const char* language() const override { return "Kelvory"; }
    // The names must stay in TTokenKind order, because a style number is the kind's ordinal
    // (StyleOf).
    QString description(int style) const override {
        static const char* const names[] = {"Comment",  "Number",  "Strings",   "Symbol",
                                            "Reserved", "Preproc", "Statement", "PlainText"};
        return style >= 0 && style < static_cast<int>(TokenKindCount) ? QString::fromLatin1(names[style]) : QString();
    }

    // Styles from the start of the line holding [start] to the end of the text: a comment opened
    // or closed anywhere changes everything after it.
    void styleText(int start, int end) override {
        (void)end;
        // The lexer has no editor until setLexer attaches it, and then there is nothing to style.
        QsciScintilla* sci = editor();
        if (!sci) return;
        const long length = sci->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const long line =
            sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
        const long from = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        int state = line > 0 ? static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE,
                                                                   static_cast<unsigned long>(line - 1)))
                             : InCode;
        // The text from the start of the line to the end of the document is copied once, and all
        // later offsets are relative to from.
        std::string bytes(static_cast<size_t>(length - from), '\0');
        if (!bytes.empty()) sci->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, length, bytes.data());
        // setStyling runs must follow one another with no gaps from this position, so every branch
        // below styles exactly the bytes it consumes.
        startStyling(static_cast<int>(from));
        // With the highlighter off, every run gets the plain style, but line states are still
        // tracked. This is why SetHighlighter only needs a full restyle.
        const bool highlight = m_editor.GetHighlighter() != THighlighter::hlNone;
        size_t i = 0;
        long currentLine = line;
        auto styleRun = [&](size_t count, TTokenKind kind) {
            setStyling(static_cast<int>(count), highlight ? StyleOf(kind) : StyleOf(TTokenKind::PlainText));
        };
        // Stores the current state for currentLine and moves on to the next line, so the lines are
        // recorded strictly in order.
        auto endLine = [&](size_t at) {
            // Record the state at the end of each line the token passes.
            (void)at;
            sci->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(currentLine),
                               static_cast<long>(state));
            ++currentLine;
        };
        // Styles from [i] to [to] as [kind], the lines it ends recorded in [inside].
        auto styleOver = [&](size_t to, TTokenKind kind, int inside) {
            // The state is set before the loop so that each line break inside the token records
            // the state the line ends in. For a closed block comment spanning lines, that is the
            // comment state, since the comment is still open at those line ends.
            state = inside;
            for (size_t k = i; k < to; ++k)
                if (bytes[k] == '\n') endLine(k);
            styleRun(to - i, kind);
            i = to;
        };
        char upperName[kelvory::UpperNameSize];
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const size_t begin = i;
            // This branch continues a comment opened before this point. It stops after the closing
            // brace or "*)", or runs to the end of the text, recording each line it passes as
            // still inside the comment.
            if (state == InBraceComment || state == InParenComment) {
                while (i < bytes.size()) {
                    if (state == InBraceComment && bytes[i] == '}') {
                        ++i;
                        state = InCode;
                        break;
                    }
                    // The i + 1 check keeps a '*' at the very end of the text from reading past
                    // the buffer.
                    if (state == InParenComment && bytes[i] == '*' && i + 1 < bytes.size() && bytes[i + 1] == ')') {
                        i += 2;
                        state = InCode;
                        break;
                    }
                    if (bytes[i] == '\n') endLine(i);
                    ++i;
                }
                // If no closer is found, i equals the text size, the whole rest is comment, and
                // the state stays open for the final line record below.
                styleRun(i - begin, TTokenKind::Comment);
                continue;
            }
            // In code the compiler's own scanner reads the token, so the colours follow the
            // language's rules (no exponent form, "1..5" a range, a NUL or a byte above 127 no
            // token). The lexer keeps only what a compiler never needs: going on inside a comment
            // from the line it restyles (above) and colouring on past a lexical error.
            kelvory::TokenId id = kelvory::TokenId::EndOfText;
            // ScanToken starts at i and, on success, sets id and the end of the token. A run of
            // blanks is a token too, so line breaks between tokens are recorded through styleOver
            // with InCode.
            size_t tokenEnd = i;
            uint32_t hash = 0;
            switch (kelvory::ScanToken(bytes.data(), bytes.size(), i, id, tokenEnd, hash, upperName)) {
            case kelvory::LexError::None:
                if (id == kelvory::TokenId::Comment && c == '/') {
                    // A line comment's line break (and a second one after it) belongs to the
                    // lines that follow.
                    tokenEnd = bytes.find_first_of("\r\n", i);
                    styleOver(tokenEnd, TTokenKind::Comment, InCode);
                } else if (id == kelvory::TokenId::Comment) {
                    // An unclosed state is recorded only for the lines inside this comment. The
                    // comment closed within the token, so code follows it.
                    styleOver(tokenEnd, TTokenKind::Comment, c == '{' ? InBraceComment : InParenComment);
                } else {
                    styleOver(tokenEnd, KindOf(id), InCode);
                }
                // styleOver left state at the comment state for a block comment; it must go back
                // to code, or the next pass of the loop would treat the following code as comment.
                state = InCode;
                break;
            case kelvory::LexError::CommentNotClosed:
                // Open to the end of the text; a line comment ends with its line all the same.
                styleOver(bytes.size(), TTokenKind::Comment,
                          c == '{'   ? InBraceComment
                          : c == '(' ? InParenComment
                                     : InCode);
                // The rest of the text is consumed, so the loop ends and the open state reaches
                // the final line record.
                break;
            case kelvory::LexError::StringNotClosed:
                // An unclosed string is coloured only to the end of its line; when no line break
                // follows, npos is clamped to the text size.
                styleOver(std::min(bytes.find_first_of("\r\n", i), bytes.size()), TTokenKind::Strings, InCode);
                break;
            // The run covers the '#' and the digits after it. For "#12a" it covers three bytes,
            // and the next pass reads "a" as an identifier.
            case kelvory::LexError::BadCharLiteral:
                // "#12a": the code is coloured, the letters after it are read as a name.
                tokenEnd = i + 1;
                while (tokenEnd < bytes.size() && bytes[tokenEnd] >= '0' && bytes[tokenEnd] <= '9') ++tokenEnd;
                styleOver(tokenEnd, TTokenKind::Strings, InCode);
                break;
            case kelvory::LexError::BadCharacter:
                // A byte that begins no token (parts of multi-byte characters among them).
                styleOver(i + 1, TTokenKind::PlainText, InCode);
                break;
            }
        }
        // The line the text ends in gets its state too, so a later restyle that starts on the line
        // after it resumes correctly.
        sci->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(currentLine),
                           static_cast<long>(state));
    }

private:
    TJvHLEditor& m_editor;
};

// ==== TSymbolColor, TEditorColors ================================================================

WINLIB_DEFINE_CLASS(TSymbolColor, TPersistent, [](TClassMembers& m) {
    // Each colour property is written only when its Stored predicate allows it. The constructor
    // keeps the starting values apart from the current ones for that comparison.
    m.Add(Prop("BackColor", &TSymbolColor::GetBackColor, &TSymbolColor::SetBackColor, ColorPropertyType())
              .Stored(&TSymbolColor::IsBackColorStored));
    m.Add(Prop("ForeColor", &TSymbolColor::GetForeColor, &TSymbolColor::SetForeColor, ColorPropertyType())
              .Stored(&TSymbolColor::IsForeColorStored));
    m.Add(Prop("Style", &TSymbolColor::GetStyle, &TSymbolColor::SetStyle, FontStylesType())
              .Stored(&TSymbolColor::IsStyleStored));
})

TSymbolColor::TSymbolColor(TColor foreColor, TColor backColor, uint8_t style)
    : m_foreColor(foreColor),
      m_backColor(backColor),
      m_style(style),
      m_defaultFore(foreColor),
      m_defaultBack(backColor),
      m_defaultStyle(style) {}

// The setters report a change even when the value is the same, and each report reaches the owning
// TEditorColors.
void TSymbolColor::SetForeColor(TColor value) {
    m_foreColor = value;
    OnChange(this);
}
void TSymbolColor::SetBackColor(TColor value) {
    m_backColor = value;
    OnChange(this);
}
void TSymbolColor::SetStyle(uint8_t value) {
    m_style = value;
    OnChange(this);
}

// Only the current fore colour, back colour and style are copied, not the source's defaults, and
// one change is reported for all three. A source of any other class goes to TPersistent::Assign.
void TSymbolColor::Assign(const TPersistent* source) {
    if (auto* color = source ? source->As<TSymbolColor>() : nullptr) {
        m_foreColor = color->m_foreColor;
        m_backColor = color->m_backColor;
        m_style = color->m_style;
        OnChange(this);
        return;
    }
    TPersistent::Assign(source);
}

WINLIB_DEFINE_CLASS(TEditorColors, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Comment", &TEditorColors::GetComment, &TEditorColors::SetComment));
    m.Add(Prop("Number", &TEditorColors::GetNumber, &TEditorColors::SetNumber));
    m.Add(Prop("PlainText", &TEditorColors::GetPlainText, &TEditorColors::SetPlainText));
    m.Add(Prop("Preproc", &TEditorColors::GetPreproc, &TEditorColors::SetPreproc));
    m.Add(Prop("Reserved", &TEditorColors::GetReserved, &TEditorColors::SetReserved));
    m.Add(Prop("Statement", &TEditorColors::GetStatement, &TEditorColors::SetStatement));
    m.Add(Prop("Strings", &TEditorColors::GetStrings, &TEditorColors::SetStrings));
    m.Add(Prop("Symbol", &TEditorColors::GetSymbol, &TEditorColors::SetSymbol));
})

TEditorColors::TEditorColors() {
    struct TStart {
        TTokenKind kind;
        TColor fore;
        uint8_t style;
    };
    // Every TTokenKind must appear here. The loop fills m_colors by kind, and Assign, ApplyColors
    // and Get all reach each slot up to TokenKindCount.
    static constexpr TStart starts[] = {
        {TTokenKind::Comment, clOlive, StyleItalic},
        {TTokenKind::Number, clNavy, 0},
        {TTokenKind::Strings, clPurple, 0},
        {TTokenKind::Symbol, clBlue, 0},
        {TTokenKind::Reserved, clWindowText, StyleBold},
        {TTokenKind::Preproc, clGreen, 0},
        {TTokenKind::Statement, clWindowText, StyleBold},
        {TTokenKind::PlainText, clWindowText, 0},
    };
    for (const TStart& s : starts) {
        auto& color = m_colors[static_cast<size_t>(s.kind)];
        // Every kind starts on the window colour as background, with its own fore colour and style
        // bits.
        color = std::make_unique<TSymbolColor>(s.fore, clWindow, s.style);
        // A change to any one kind is forwarded as a change of the whole set; the editor hooks
        // that to ApplyColors.
        color->OnChange = TNotifyEvent([this](TObject*) { OnChange(this); });
    }
}

TEditorColors::~TEditorColors() = default;

void TEditorColors::Assign(const TPersistent* source) {
    if (auto* colors = source ? source->As<TEditorColors>() : nullptr) {
        // Each kind is assigned in turn, and each one reports its own change, so assigning a whole
        // set re-applies the editor's colours once per kind.
        for (size_t i = 0; i < TokenKindCount; ++i) m_colors[i]->Assign(colors->m_colors[i].get());
        return;
    }
    TPersistent::Assign(source);
}

// ==== TCompletionSettings ========================================================================

WINLIB_DEFINE_CLASS(TCompletionSettings, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("CaretChar", &TCompletionSettings::GetCaretChar, &TCompletionSettings::SetCaretChar));
    m.Add(Prop("Identifiers", &TCompletionSettings::GetIdentifiers, &TCompletionSettings::SetIdentifiers));
    m.Add(Prop("Interval", &TCompletionSettings::GetInterval, &TCompletionSettings::SetInterval));
    m.Add(Prop("ItemHeight", &TCompletionSettings::GetItemHeight, &TCompletionSettings::SetItemHeight));
    m.Add(Prop("LineBreak", &TCompletionSettings::GetLineBreak, &TCompletionSettings::SetLineBreak));
    m.Add(Prop("ListBoxStyle", &TCompletionSettings::GetListBoxStyle, &TCompletionSettings::SetListBoxStyle));
    m.Add(Prop("Separator", &TCompletionSettings::GetSeparator, &TCompletionSettings::SetSeparator));
    m.Add(Prop("Templates", &TCompletionSettings::GetTemplates, &TCompletionSettings::SetTemplates));
})

TCompletionSettings::TCompletionSettings()
    : m_identifiers(std::make_unique<TStringList>()), m_templates(std::make_unique<TStringList>()) {}

TCompletionSettings::~TCompletionSettings() = default;

void TCompletionSettings::SetListBoxStyle(TListBoxStyle value) {
    // Only the first three ordinals of TListBoxStyle are accepted.
    CheckEnumValue("ListBoxStyle", static_cast<size_t>(value), 3);
    m_listBoxStyle = value;
}

// Both lists and all scalar settings are copied; no change event is raised.
void TCompletionSettings::Assign(const TPersistent* source) {
    if (auto* s = source ? source->As<TCompletionSettings>() : nullptr) {
        m_identifiers->Assign(s->m_identifiers.get());
        m_templates->Assign(s->m_templates.get());
        m_itemHeight = s->m_itemHeight;
        m_interval = s->m_interval;
        m_listBoxStyle = s->m_listBoxStyle;
        m_caretChar = s->m_caretChar;
        m_lineBreak = s->m_lineBreak;
        m_separator = s->m_separator;
        return;
    }
    TPersistent::Assign(source);
}

// Example with separator "=", line break "|" and caret char '^': "if ^ then|end=if block" is cut
// to "if ^ then|end", becomes "if ^ then\nend", and the '^' at byte 3 is removed, giving "if
// then\nend" with caret 3.
std::string TCompletionSettings::InsertedText(const std::string& entry, size_t& caret) const {
    // Only the text before the first separator is inserted; with no separator set, the whole entry
    // is inserted.
    std::string text = m_separator.empty() ? entry : entry.substr(0, entry.find(m_separator));
    if (!m_lineBreak.empty()) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            if (text.compare(i, m_lineBreak.size(), m_lineBreak) == 0) {
                out += '\n';
                i += m_lineBreak.size();
            } else {
                out += text[i++];
            }
        }
        text = std::move(out);
    }
    // Without a caret char in the text, the caret goes after the inserted text. Offsets are in
    // bytes, counted after line-break markers are replaced.
    caret = text.size();
    if (m_caretChar != 0) {
        // Only the first caret char is removed. A caret char that is part of a line-break marker
        // is never found, because markers are replaced first.
        const size_t at = text.find(m_caretChar);
        if (at != std::string::npos) {
            text.erase(at, 1);
            caret = at;
        }
    }
    return text;
}

std::string TCompletionSettings::Description(const std::string& entry) const {
    // The description is everything after the first separator. It is empty when there is no
    // separator set or the entry does not contain it.
    const size_t at = m_separator.empty() ? std::string::npos : entry.find(m_separator);
    return at == std::string::npos ? std::string() : entry.substr(at + m_separator.size());
}

// ==== The editor's lines =========================================================================

// Lines read and write the editor's document directly, in bytes; a final line break ends the
// last line rather than starting an empty one.
class TJvHLEditor::TEditorLines final : public TStrings {
public:
    explicit TEditorLines(TJvHLEditor& editor) : m_editor(editor) {}

    // Scintilla always reports at least one line. An empty last line, meaning text ending in a
    // break or no text at all, is not counted. "a\nb\n" gives 3 Scintilla lines, the last starting
    // at length 4, so the count is 2. Empty text counts 0.
    int32_t GetCount() const override {
        QsciScintilla& sci = m_editor.Sci();
        const long lines = sci.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const long lastStart =
            sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines - 1));
        return static_cast<int32_t>(lastStart == length ? lines - 1 : lines);
    }
    // The line end position stops before the line break, so the break is never part of the
    // returned string.
    std::string Get(int32_t index) const override {
        Check(index, GetCount());
        QsciScintilla& sci = m_editor.Sci();
        const long from = sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
        const long to = sci.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
        return Range(from, to);
    }
    // Only the line's content is replaced; its break stays in place.
    void Put(int32_t index, const std::string& s) override {
        Check(index, GetCount());
        QsciScintilla& sci = m_editor.Sci();
        const long from = sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
        const long to = sci.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
        Replace(from, to, LineBytes(s));
    }
    // An index equal to the count appends a line. The final-break convention is kept: "a" becomes
    // "a\nb", "a\n" becomes "a\nb\n", and empty text gets the bare line.
    void Insert(int32_t index, const std::string& s) override {
        const int32_t count = GetCount();
        Check(index, count + 1);
        QsciScintilla& sci = m_editor.Sci();
        const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (index < count) {
            const long at =
                sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
            Replace(at, at, LineBytes(s) + "\n");
        } else if (length == 0) {
            Replace(0, 0, LineBytes(s));
        } else {
            const bool endsWithBreak =
                sci.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(length - 1)) == '\n';
            Replace(length, length, endsWithBreak ? LineBytes(s) + "\n" : "\n" + LineBytes(s));
        }
    }
    // A line with another line after it is removed together with its own break. The last of
    // several lines is removed from the end of the line before it, so "a\nb" and "a\nb\n" both
    // become "a". A single line empties the text.
    void Delete(int32_t index) override {
        const int32_t count = GetCount();
        Check(index, count);
        QsciScintilla& sci = m_editor.Sci();
        const long from = sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index));
        const long next =
            sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(index + 1));
        const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (index + 1 < count || next < length)
            Replace(from, next, {});
        else if (index > 0)
            Replace(sci.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index - 1)),
                    length, {});
        else
            Replace(0, length, {});
    }
    // SetText handles emptying the document, including while it is read-only.
    void Clear() override { m_editor.SetText({}); }
    std::string GetTextStr() const override {
        std::string text = m_editor.GetText();
        // Every line comes back with a break, the last included, unless the text is empty.
        if (!text.empty() && text.back() != '\n') text += '\n';
        return text;
    }
    // SetText turns CR and CRLF into LF, so pasted text with either break splits into lines the
    // same way.
    void SetTextStr(std::string_view text) override { m_editor.SetText(std::string(text)); }

private:
    static void Check(int32_t index, int32_t count) {
        if (index < 0 || index >= count) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    }
    // A line's bytes as the editor holds them: valid UTF-8, no line break inside.
    static std::string LineBytes(const std::string& s) {
        // Line breaks inside the string become spaces, so "a\r\nb" is stored as "a  b" and one
        // line never turns into several.
        std::string bytes = FromQString(ToQString(s));
        std::replace(bytes.begin(), bytes.end(), '\r', ' ');
        std::replace(bytes.begin(), bytes.end(), '\n', ' ');
        return bytes;
    }
    std::string Range(long from, long to) const {
        // An empty or inverted range gives an empty string without asking the editor.
        std::string bytes(static_cast<size_t>(std::max(to - from, 0L)), '\0');
        if (!bytes.empty()) m_editor.Sci().SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, bytes.data());
        return bytes;
    }
    void Replace(long from, long to, const std::string& bytes) {
        QsciScintilla& sci = m_editor.Sci();
        // The replacement goes through the target range with an explicit byte length, so the
        // selection is not used.
        sci.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
        sci.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(to));
        sci.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<uintptr_t>(bytes.size()), bytes.c_str());
    }

    TJvHLEditor& m_editor;
};

// ==== TJvHLEditor ================================================================================

WINLIB_DEFINE_CLASS(TJvHLEditor, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("BackspaceUnindents", &TJvHLEditor::GetBackspaceUnindents, &TJvHLEditor::SetBackspaceUnindents)
              .Default(1));
    m.Add(Prop("BorderStyle", &TJvHLEditor::GetBorderStyle, &TJvHLEditor::SetBorderStyle).Default(1));
    PublishColor(m);
    m.Add(Prop("Colors", &TJvHLEditor::GetColors, &TJvHLEditor::SetColors));
    m.Add(Prop("Completion", &TJvHLEditor::GetCompletion, &TJvHLEditor::SetCompletion));
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("GutterColor", &TJvHLEditor::GetGutterColor, &TJvHLEditor::SetGutterColor, ColorPropertyType())
              .Default(clBtnFace));
    m.Add(Prop("GutterWidth", &TJvHLEditor::GetGutterWidth, &TJvHLEditor::SetGutterWidth).Default(30));
    m.Add(Prop("Highlighter", &TJvHLEditor::GetHighlighter, &TJvHLEditor::SetHighlighter).Default(1));
    m.Add(Prop("Lines", &TJvHLEditor::GetLines, &TJvHLEditor::SetLines));
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("ReadOnly", &TJvHLEditor::GetReadOnly, &TJvHLEditor::SetReadOnly).Default(0));
    m.Add(Prop("RightMargin", &TJvHLEditor::GetRightMargin, &TJvHLEditor::SetRightMargin).Default(80));
    m.Add(Prop("RightMarginColor", &TJvHLEditor::GetRightMarginColor, &TJvHLEditor::SetRightMarginColor,
               ColorPropertyType()));
    m.Add(Prop("RightMarginVisible", &TJvHLEditor::GetRightMarginVisible, &TJvHLEditor::SetRightMarginVisible)
              .Default(1));
    PublishShowHint(m);
    PublishTabs(m, true);
    m.Add(Prop("TabStops", &TJvHLEditor::GetTabStops, &TJvHLEditor::SetTabStops));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TJvHLEditor::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

TJvHLEditor::TJvHLEditor(TComponent* owner)
    : TWinControl(owner),
      m_lines(std::make_unique<TEditorLines>(*this)),
      m_colors(std::make_unique<TEditorColors>()),
      m_completion(std::make_unique<TCompletionSettings>()) {
    // The editor starts as a focusable 300 by 200 control with the window colour, an I-beam cursor
    // and a fixed-pitch font.
    SetBounds(0, 0, 300, 200);
    SetTabStop(true);
    SetColor(clWindow);
    SetCursor(crIBeam);
    GetFont()->SetName("Courier New");
    GetFont()->SetHeight(-13);
    // Any change to a token colour re-applies all styles through ApplyColors.
    m_colors->OnChange = TNotifyEvent([this](TObject*) { ApplyColors(); });
}

// The handler captures this editor; clearing it first leaves no path from the colour objects back
// into the editor while the members are torn down.
TJvHLEditor::~TJvHLEditor() { m_colors->OnChange = TNotifyEvent(); }

// Editor returns null while no widget exists, so the setters use it and do nothing until then. Sci
// dereferences Widget() instead and is used where a widget is required.
QsciScintilla* TJvHLEditor::Editor() const { return qobject_cast<QsciScintilla*>(WidgetIfAllocated()); }

QsciScintilla& TJvHLEditor::Sci() const {
    return *static_cast<QsciScintilla*>(const_cast<TJvHLEditor*>(this)->Widget());
}

QWidget* TJvHLEditor::CreateWidget(QWidget* parent) {
    auto* sci = new TWinWidget<QsciScintilla>(this, parent);
    // In UTF-8 mode all positions and lengths used in this file are byte offsets, and new line
    // breaks are LF, matching what SetText stores.
    sci->setUtf8(true);
    sci->setEolMode(QsciScintilla::EolUnix);
    sci->SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_DOCUMENT);
    // All five margins are hidden here; ApplyMargins later shows margin 0 again as the gutter.
    for (int margin = 0; margin < 5; ++margin) sci->setMarginWidth(margin, 0);
    sci->setMarginLineNumbers(0, false);
    // Built-in autocompletion is off; completion lists are shown only as user lists from
    // ShowCompletion.
    sci->setAutoCompletionSource(QsciScintilla::AcsNone);
    m_lexer = new TLexer(*this, sci);
    sci->setLexer(m_lexer);
    return sci;
}

void TJvHLEditor::InitializeWidget(QWidget& widget) {
    auto& sci = static_cast<QsciScintilla&>(widget);
    QObject::connect(&sci, &QsciScintilla::textChanged, &sci, [this] { CallSafely([this] { OnChange(this); }); });
    // List id 1 is the identifier list and 2 the template list, as ShowCompletion numbers them.
    // The chosen item is matched back by its shown text, so when two entries show the same text
    // the first one is inserted.
    QObject::connect(&sci, &QsciScintilla::userListActivated, &sci, [this](int id, const QString& chosen) {
        CallSafely([this, id, chosen] {
            const auto list = id == 1 ? TCompletionList::Identifiers : TCompletionList::Templates;
            TStrings* entries =
                list == TCompletionList::Identifiers ? m_completion->GetIdentifiers() : m_completion->GetTemplates();
            // The list shows "text  description"; find the entry by what it shows.
            for (int32_t i = 0; i < entries->GetCount(); ++i) {
                size_t caret = 0;
                const std::string entry = entries->Get(i);
                const std::string shown =
                    m_completion->InsertedText(entry, caret) + "  " + m_completion->Description(entry);
                if (ToQString(shown).simplified() == chosen.simplified()) {
                    ChooseCompletion(list, i);
                    return;
                }
            }
        });
    });
    // The read-only flag and border style set before the widget existed are applied now.
    sci.setReadOnly(m_readOnly);
    sci.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    TWinControl::InitializeWidget(widget);
    // This runs after the base initialisation, with the lexer already made by CreateWidget;
    // ApplyColors does nothing without the lexer.
    ApplyColors();
    ApplyMargins();
}

// Returns the document's raw bytes with LF line breaks, and no trailing break is added.
std::string TJvHLEditor::GetText() const {
    QsciScintilla& sci = Sci();
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    std::string bytes(static_cast<size_t>(length), '\0');
    if (length > 0) sci.SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, 0L, length, bytes.data());
    return bytes;
}

void TJvHLEditor::SetText(const std::string& value) {
    // Line breaks become LF; the bytes become valid UTF-8.
    std::string text;
    text.reserve(value.size());
    // "a\r\nb\rc" becomes "a\nb\nc": a CR becomes LF and swallows one LF right after it.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
            text += '\n';
            if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
            text += value[i];
        }
    }
    text = FromQString(ToQString(text));
    QsciScintilla& sci = Sci();
    // The read-only flag is lifted for the call, because Scintilla refuses to change a read-only
    // document, even through SCI_SETTEXT.
    const bool readOnly = sci.isReadOnly();
    sci.setReadOnly(false);
    sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.c_str());
    sci.setReadOnly(readOnly);
}

TStrings* TJvHLEditor::GetLines() const { return m_lines.get(); }

void TJvHLEditor::SetLines(TStrings* value) {
    // A null value and the editor's own line list are both ignored.
    if (value && value != m_lines.get()) m_lines->Assign(value);
}

namespace {
// Moves [position] back to the start of the character it falls in.
long CharacterStart(QsciScintilla& sci, long position) {
    // UTF-8 continuation bytes have 10 as their top two bits. The loop steps back over them to the
    // lead byte, so for a two-byte character at 5..6, position 6 becomes 5. Positions are first
    // clamped to 0..length.
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    position = std::clamp(position, 0L, length);
    while (position > 0 && position < length &&
           (static_cast<unsigned char>(
                sci.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(position))) &
            0xC0) == 0x80)
        --position;
    return position;
}

// Moves [position] on to the end of the character it falls in.
long CharacterEnd(QsciScintilla& sci, long position) {
    // This is the mirror of CharacterStart: for the same character, position 6 steps forward to 7,
    // past the continuation byte.
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    position = std::clamp(position, 0L, length);
    while (position > 0 && position < length &&
           (static_cast<unsigned char>(
                sci.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(position))) &
            0xC0) == 0x80)
        ++position;
    return position;
}
} // namespace

// Selection offsets are byte positions, not character counts.
int32_t TJvHLEditor::GetSelStart() const {
    return static_cast<int32_t>(Sci().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
}

void TJvHLEditor::SetSelStart(int32_t value) {
    QsciScintilla& sci = Sci();
    // The selection collapses to a caret at the start of the character holding the offset.
    const long at = CharacterStart(sci, value);
    sci.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(at), at);
}

int32_t TJvHLEditor::GetSelLength() const {
    QsciScintilla& sci = Sci();
    return static_cast<int32_t>(sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND) -
                                sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
}

void TJvHLEditor::SetSelLength(int32_t value) {
    QsciScintilla& sci = Sci();
    const long start = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    // A length that ends inside a character takes the whole character.
    const long end = CharacterEnd(sci, start + std::max<long>(value, 0));
    sci.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), end);
}

std::string TJvHLEditor::GetSelText() const {
    // The whole text is read on each call; substr clamps a length that runs past the end.
    const std::string text = GetText();
    const auto start = static_cast<size_t>(GetSelStart());
    return start <= text.size() ? text.substr(start, static_cast<size_t>(GetSelLength())) : std::string();
}

void TJvHLEditor::SetSelText(const std::string& value) {
    std::string bytes = FromQString(ToQString(value));
    Sci().SendScintilla(QsciScintillaBase::SCI_REPLACESEL, bytes.c_str());
}

void TJvHLEditor::SetReadOnly(bool value) {
    // The flag is kept so InitializeWidget can apply it to a widget made later. InsertTab,
    // Backspace and ChooseCompletion also check it.
    m_readOnly = value;
    if (QsciScintilla* sci = Editor()) sci->setReadOnly(value);
}

bool TJvHLEditor::GetModified() const { return Sci().isModified(); }
void TJvHLEditor::SetModified(bool value) { Sci().setModified(value); }

void TJvHLEditor::SetHighlighter(THighlighter value) {
    // Only three ordinals are accepted. The whole document is restyled because styleText reads the
    // highlighter on every pass.
    CheckEnumValue("Highlighter", static_cast<size_t>(value), 3);
    m_highlighter = value;
    if (QsciScintilla* sci = Editor()) sci->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
}

// The margin setters store the value and go through ApplyMargins, which does nothing until the
// widget exists.
void TJvHLEditor::SetGutterWidth(int32_t value) {
    m_gutterWidth = value;
    ApplyMargins();
}
void TJvHLEditor::SetGutterColor(TColor value) {
    m_gutterColor = value;
    ApplyMargins();
}
void TJvHLEditor::SetRightMargin(int32_t value) {
    m_rightMargin = value;
    ApplyMargins();
}
void TJvHLEditor::SetRightMarginVisible(bool value) {
    m_rightMarginVisible = value;
    ApplyMargins();
}
void TJvHLEditor::SetRightMarginColor(TColor value) {
    m_rightMarginColor = value;
    ApplyMargins();
}
// The string is kept as given and parsed again by ParsedTabStops on each use.
void TJvHLEditor::SetTabStops(const std::string& value) { m_tabStops = value; }
void TJvHLEditor::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), 2);
    m_borderStyle = value;
    if (QsciScintilla* sci = Editor())
        sci->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Margin 0 becomes the gutter with the stored width and colour. The width and right-margin column
// are clamped, so a negative value shows nothing rather than reaching the editor.
void TJvHLEditor::ApplyMargins() {
    QsciScintilla* sci = Editor();
    if (!sci) return;
    sci->setMarginType(0, QsciScintilla::SymbolMargin);
    sci->setMarginWidth(0, std::clamp(m_gutterWidth, 0, 10000));
    sci->setMarginsBackgroundColor(QtColor(m_gutterColor));
    sci->setMarginsForegroundColor(QtColor(clBtnText));
    sci->setEdgeMode(m_rightMarginVisible ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    sci->setEdgeColumn(std::clamp(m_rightMargin, 0, 100000));
    sci->setEdgeColor(QtColor(m_rightMarginColor));
}

void TJvHLEditor::ApplyColors() {
    if (!m_lexer) return;
    // The editor sizes its text by points: a font given in pixels is turned into points at the
    // font's own resolution.
    QFont base = GetFont()->ToQFont();
    // A font sized in pixels is turned into points: 13 pixels at 96 pixels per inch gives 13 × 72
    // / 96 = 9.75 points. The divisor is at least 1.
    if (base.pointSizeF() <= 0 && base.pixelSize() > 0)
        base.setPointSizeF(base.pixelSize() * 72.0 / std::max(GetFont()->GetPixelsPerInch(), 1));
    // The editor makes each style's font from its family name alone. A generic family
    // ("Monospace") would be looked up through the font system's whole fallback list once per
    // style; the face it stands for is found once here and named directly.
    base.setFamily(QFontInfo(base).family());
    // Style number i is token kind i, the same numbering the lexer's StyleOf uses. Each kind gets
    // the base font plus its own bold, italic and underline bits.
    for (size_t i = 0; i < TokenKindCount; ++i) {
        const TSymbolColor* color = m_colors->Get(static_cast<TTokenKind>(i));
        QFont font = base;
        font.setBold(color->GetStyle() & StyleBold);
        font.setItalic(color->GetStyle() & StyleItalic);
        font.setUnderline(color->GetStyle() & StyleUnderline);
        m_lexer->setColor(QtColor(color->GetForeColor()), static_cast<int>(i));
        m_lexer->setPaper(QtColor(color->GetBackColor()), static_cast<int>(i));
        m_lexer->setFont(font, static_cast<int>(i));
    }
    // The control colour is only the default paper; each style's own back colour is set above.
    m_lexer->setDefaultPaper(QtColor(GetColor()));
    m_lexer->setDefaultFont(base);
    if (QsciScintilla* sci = Editor()) sci->recolor();
}

// A font or colour change on the control re-applies every style, since all of them derive from the
// base font and control colour.
void TJvHLEditor::FontChanged() {
    TWinControl::FontChanged();
    ApplyColors();
}

void TJvHLEditor::ColorChanged() {
    TWinControl::ColorChanged();
    ApplyColors();
}

// ---- Tab stops ----------------------------------------------------------------------------------

std::vector<int32_t> TJvHLEditor::ParsedTabStops() const {
    std::vector<int32_t> stops;
    std::string_view rest = m_tabStops;
    // Stops are split on spaces, commas and semicolons. Only whole numbers from 2 to 10000 that
    // rise above the last kept stop are taken: "5, 9;3 x 13" gives 5, 9 and 13. With nothing
    // valid, there is one stop at column 9.
    while (!rest.empty()) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',' || rest.front() == ';'))
            rest.remove_prefix(1);
        size_t length = 0;
        while (length < rest.size() && rest[length] != ' ' && rest[length] != ',' && rest[length] != ';') ++length;
        int32_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + length, value);
        if (error == std::errc() && end == rest.data() + length && value > 1 && value <= 10000 &&
            (stops.empty() || value > stops.back()))
            stops.push_back(value);
        rest.remove_prefix(length);
    }
    if (stops.empty()) stops.push_back(9);
    return stops;
}

// Columns are 1-based. Past the last stop, the gap between the last two stops repeats: with stops
// 5 and 9, column 12 gives 9 + (3 / 4 + 1) × 4 = 13. A lone stop at 9 repeats every 8 columns, so
// column 9 gives 17.
int32_t TJvHLEditor::NextTabStop(int32_t column) const {
    const std::vector<int32_t> stops = ParsedTabStops();
    for (int32_t stop : stops)
        if (stop > column) return stop;
    const int32_t interval = stops.size() >= 2 ? stops.back() - stops[stops.size() - 2] : stops.back() - 1;
    const int32_t last = stops.back();
    return last + ((column - last) / interval + 1) * interval;
}

int32_t TJvHLEditor::PreviousTabStop(int32_t column) const {
    int32_t previous = 1;
    // This walks the stops upward from column 1 and keeps the last one below column, or 1 when
    // there is none. With the lone stop 9, column 12 gives 9 and column 9 gives 1.
    for (int32_t stop = NextTabStop(1); stop < column; stop = NextTabStop(stop)) previous = stop;
    return previous;
}

void TJvHLEditor::InsertTab() {
    if (m_readOnly) return;
    QsciScintilla& sci = Sci();
    const long caret = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    // SCI_GETCOLUMN counts from 0, so 1 is added to match the tab-stop columns.
    const auto column =
        static_cast<int32_t>(sci.SendScintilla(QsciScintillaBase::SCI_GETCOLUMN, static_cast<unsigned long>(caret))) +
        1;
    // The column is capped, so the stop search stays within a bounded range. Only spaces are
    // inserted, for example 6 spaces at column 3 with the lone stop 9, and the caret goes after
    // them.
    const int32_t stop = NextTabStop(std::min(column, 100000));
    InsertBytes(std::string(static_cast<size_t>(stop - column), ' '), static_cast<size_t>(stop - column));
}

void TJvHLEditor::Backspace() {
    if (m_readOnly) return;
    QsciScintilla& sci = Sci();
    const long start = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // Unindenting applies only with no selection and only spaces between the line start and the
    // caret. Any other case deletes one character back.
    if (m_backspaceUnindents && start == end && start > 0) {
        const long line = sci.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
        const long lineStart =
            sci.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        bool blanksOnly = start > lineStart;
        for (long p = lineStart; p < start && blanksOnly; ++p)
            blanksOnly = sci.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(p)) == ' ';
        if (blanksOnly) {
            // The byte offset equals the column here, since the run is all spaces. With 12 spaces
            // the column is 13, PreviousTabStop gives 9, and the 4 spaces after column 9 are
            // removed.
            const auto column = static_cast<int32_t>(start - lineStart) + 1;
            const long to = lineStart + PreviousTabStop(column) - 1;
            sci.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(to), start);
            sci.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "");
            return;
        }
    }
    sci.SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
}

// ---- Completion ---------------------------------------------------------------------------------

void TJvHLEditor::ShowCompletion(TCompletionList list) {
    TStrings* entries =
        list == TCompletionList::Identifiers ? m_completion->GetIdentifiers() : m_completion->GetTemplates();
    QStringList shown;
    for (int32_t i = 0; i < entries->GetCount(); ++i) {
        size_t caret = 0;
        const std::string entry = entries->Get(i);
        // Each item shows the inserted text, two spaces and the description, with whitespace
        // simplified. The user-list handler in InitializeWidget rebuilds the same string to find
        // the entry.
        shown << ToQString(m_completion->InsertedText(entry, caret) + "  " + m_completion->Description(entry))
                     .simplified();
    }
    // With no entries, nothing is shown and m_shownList keeps its old value.
    if (shown.isEmpty()) return;
    m_shownList = list;
    QsciScintilla& sci = Sci();
    // Custom order keeps the list in the order of the entries, without needing it sorted.
    sci.SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, QsciScintillaBase::SC_ORDER_CUSTOM);
    sci.showUserList(list == TCompletionList::Identifiers ? 1 : 2, shown);
}

bool TJvHLEditor::IsCompletionShown() const {
    QsciScintilla* sci = Editor();
    return sci && sci->isListActive();
}

void TJvHLEditor::ChooseCompletion(TCompletionList list, int32_t index) {
    TStrings* entries =
        list == TCompletionList::Identifiers ? m_completion->GetIdentifiers() : m_completion->GetTemplates();
    // An index outside the list, or a read-only editor, inserts nothing.
    if (index < 0 || index >= entries->GetCount() || m_readOnly) return;
    size_t caret = 0;
    const std::string text = m_completion->InsertedText(FromQString(ToQString(entries->Get(index))), caret);
    QsciScintilla& sci = Sci();
    // The word typed before the caret is replaced when the entry starts with it.
    const long at = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    long wordStart = at;
    // The word is the run of ASCII identifier bytes right before the caret.
    while (wordStart > 0 && IsIdentifierChar(static_cast<unsigned char>(sci.SendScintilla(
                                QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(wordStart - 1)))))
        --wordStart;
    const std::string word = GetText().substr(static_cast<size_t>(wordStart), static_cast<size_t>(at - wordStart));
    // When the entry starts with the typed word, ignoring ASCII case, the selection is stretched
    // back to the word's start so the insertion replaces it. Typing "beg" and choosing "begin"
    // gives "begin"; choosing "end" leaves "beg" and inserts "end" after it.
    if (!word.empty() && Upper(text.substr(0, word.size())) == Upper(word))
        sci.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(wordStart),
                          sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    InsertBytes(text, caret);
}

void TJvHLEditor::InsertBytes(const std::string& bytes, size_t caretOffset) {
    QsciScintilla& sci = Sci();
    const long start = sci.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    // The inserted bytes replace the selection. The caret is then set at the given byte offset
    // from the selection's old start, limited to the inserted length.
    sci.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, bytes.c_str());
    const long caret = start + static_cast<long>(std::min(caretOffset, bytes.size()));
    sci.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
}

TTokenKind TJvHLEditor::TokenKindAt(int32_t position) {
    QsciScintilla& sci = Sci();
    // The whole document is styled first, so the style read back reflects the current text.
    sci.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    const long length = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Positions outside the text, and styles that are not token kinds, report plain text. With the
    // highlighter off, every position is plain.
    if (position < 0 || position >= length) return TTokenKind::PlainText;
    const long style = sci.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position));
    return style >= 0 && style < static_cast<long>(TokenKindCount) ? static_cast<TTokenKind>(style)
                                                                   : TTokenKind::PlainText;
}

// ---- Keys ---------------------------------------------------------------------------------------

bool TJvHLEditor::WantsKey(uint16_t key) const { return key == VK_TAB || key == VK_RETURN; }

bool TJvHLEditor::KeyDown(uint16_t& key, TShiftState shift) {
    // The base handler runs first; when it reports the key handled, none of the editor's own keys
    // apply.
    if (TWinControl::KeyDown(key, shift)) return true;
    const bool ctrl = (shift & ssCtrl) != 0;
    // Ctrl+Space and Ctrl+J open a list even when read-only, but ChooseCompletion then inserts
    // nothing.
    if (ctrl && key == VK_SPACE) {
        ShowCompletion(TCompletionList::Identifiers);
        return true;
    }
    if (ctrl && key == 'J') {
        ShowCompletion(TCompletionList::Templates);
        return true;
    }
    if (IsCompletionShown()) return false; // the list takes Tab, Enter and Backspace itself
    // Tab with any modifier, and Backspace with Ctrl or Alt, are left to the editor's default
    // handling.
    if (key == VK_TAB && !(shift & (ssCtrl | ssShift | ssAlt))) {
        InsertTab();
        return true;
    }
    if (key == VK_BACK && !(shift & (ssCtrl | ssAlt))) {
        Backspace();
        return true;
    }
    return false;
}

} // namespace kelvory::winlib
