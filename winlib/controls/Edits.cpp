// Edits.cpp — TCustomEdit and TCustomMemo over QLineEdit and QPlainTextEdit.
#include "winlib/controls/Edits.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvory::winlib {

using namespace detail;

// ==== TCustomEdit ================================================================================

static void PublishEditCommon(TClassMembers& m) {
    // Registers TEdit's published rows. Each boolean and numeric Default here equals the field's
    // starting value in Edits.h. Text is bound through TControl's virtual accessors, so reading or
    // writing it reaches TCustomEdit's GetText and SetText overrides, and with them the widget.
    PublishAnchorsAndAlign(m);
    m.Add(Prop("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect).Default(1));
    m.Add(Prop("AutoSize", &TCustomEdit::GetAutoSize, &TCustomEdit::SetAutoSize).Default(1));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle).Default(1));
    m.Add(Prop("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase).Default(0));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection).Default(1));
    m.Add(Prop("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0));
    m.Add(Prop("OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    m.Add(Prop("PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar).Default(0));
    PublishPopupMenu(m);
    m.Add(Prop("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly).Default(0));
    PublishShowHint(m);
    PublishTabs(m, true);
    m.Add(Prop("Text", &TControl::GetText, &TControl::SetText));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TCustomEdit::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

// TCustomEdit publishes no rows of its own; only TEdit publishes the edit rows, through
// PublishEditCommon.
WINLIB_DEFINE_CLASS(TCustomEdit, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TEdit, TCustomEdit, PublishEditCommon)

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    // The default edit is 121 by 21 pixels, which equals what AdjustHeight gives a bordered edit
    // whose font line is 13 pixels high.
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

// Gives null while no widget is allocated, and also when the widget is not a QLineEdit. The
// getters use it so that reading a property before the widget exists falls back to the stored
// value or zero.
QLineEdit* TCustomEdit::LineEdit() const { return qobject_cast<QLineEdit*>(WidgetIfAllocated()); }

QWidget* TCustomEdit::CreateWidget(QWidget* parent) { return new TWinWidget<QLineEdit>(this, parent); }

// Copies the state the setters stored into the new widget, then wires the widget's text changes to
// CharCase and OnChange.
void TCustomEdit::InitializeWidget(QWidget& widget) {
    auto& edit = static_cast<QLineEdit&>(widget);
    edit.setText(ToQString(TControl::GetText()));
    edit.setReadOnly(m_readOnly);
    // MaxLength 0 means no limit, so Qt's own default is left in place. SetMaxLength sets 32767
    // for the same case.
    if (m_maxLength > 0) edit.setMaxLength(m_maxLength);
    // Any nonzero PasswordChar turns on password echo. The character itself is not passed to the
    // widget.
    edit.setEchoMode(m_passwordChar ? QLineEdit::Password : QLineEdit::Normal);
    edit.setFrame(m_borderStyle == TBorderStyle::bsSingle);
    // The connection's context is the edit itself, so the handler is dropped when the widget is
    // destroyed.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this](const QString&) {
        CallSafely([this] {
            // m_settingText keeps the setText below from re-casing again. Its nested textChanged
            // still reaches Change, and then the outer handler calls Change as well.
            if (m_charCase != TEditCharCase::ecNormal && !m_settingText) {
                QLineEdit* e = LineEdit();
                const std::string cased = ApplyCharCase(FromQString(e->text()));
                if (cased != FromQString(e->text())) {
                    // setText moves the cursor to the end, so the position is kept and put back.
                    // ASCII casing never changes the number of characters, so the saved position
                    // still points at the same place.
                    const int cursor = e->cursorPosition();
                    m_settingText = true;
                    e->setText(ToQString(cased));
                    e->setCursorPosition(cursor);
                    m_settingText = false;
                }
            }
            // Runs for every text change, whether it comes from typing, from SetText or from
            // re-casing.
            Change();
        });
    });
    TWinControl::InitializeWidget(widget);
}

// The Base role is the edit's text background, so Color paints where the text is written. Without
// a widget only the base class is told.
void TCustomEdit::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

// Stores the flag and recomputes at once; AdjustHeight itself decides whether anything changes.
void TCustomEdit::SetAutoSize(bool value) {
    m_autoSize = value;
    AdjustHeight();
}

// The base class runs first, and the height is then measured from GetFont().
void TCustomEdit::FontChanged() {
    TWinControl::FontChanged();
    AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
    // Nothing changes when AutoSize is off, when the subclass has no auto height (memos), or while
    // loading.
    if (!m_autoSize || !HasAutoHeight() || HasState(csLoading)) return;
    // The text's line height and the frame around it: 2 pixels of frame and 2 of margin on each
    // side, or one pixel each without a border.
    const int lineHeight = QFontMetrics(GetFont()->ToQFont()).height();
    // For example, a 13-pixel line gives 13 + 8 = 21 with a single border and 13 + 2 = 15 without
    // one.
    SetHeight(lineHeight + (m_borderStyle == TBorderStyle::bsSingle ? 8 : 2));
}

// Only the ASCII letters a–z and A–Z change. Bytes of multibyte UTF-8 characters lie outside both
// ranges and pass through unchanged.
std::string TCustomEdit::ApplyCharCase(const std::string& text) const { return AsciiCase(text, m_charCase); }

// Once the widget exists it holds the text, including what the user typed; before that, the stored
// text is returned.
std::string TCustomEdit::GetText() const {
    if (QLineEdit* e = LineEdit()) return FromQString(e->text());
    return TControl::GetText();
}

// CharCase is applied before the comparison, so the text that is stored or shown always obeys it.
// Setting text equal to the current text fires no OnChange.
void TCustomEdit::SetText(const std::string& value) {
    const std::string text = ApplyCharCase(value);
    if (QLineEdit* e = LineEdit()) {
        if (FromQString(e->text()) == text) return;
        e->setText(ToQString(text)); // textChanged fires OnChange
        // A text set by a script leaves Modified false, so Modified tracks only later edits.
        e->setModified(false);
        return;
    }
    // Without a widget no textChanged signal exists, so Change is called here directly.
    if (text == TControl::GetText()) return;
    TControl::SetText(text);
    Change();
}

// Negative values are stored as 0. On the widget, 0 becomes 32767, the same limit InitializeWidget
// leaves in place.
void TCustomEdit::SetMaxLength(int32_t value) {
    m_maxLength = std::max(value, 0);
    if (QLineEdit* e = LineEdit()) e->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TCustomEdit::SetReadOnly(bool value) {
    m_readOnly = value;
    if (QLineEdit* e = LineEdit()) e->setReadOnly(value);
}

void TCustomEdit::SetPasswordChar(char value) {
    m_passwordChar = value;
    if (QLineEdit* e = LineEdit()) e->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

// Re-setting the current text pushes it through ApplyCharCase. If it already fits the new case,
// SetText's equality check means OnChange does not fire.
void TCustomEdit::SetCharCase(TEditCharCase value) {
    m_charCase = value;
    SetText(GetText());
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    if (QLineEdit* e = LineEdit()) e->setFrame(value == TBorderStyle::bsSingle);
}

// Reports false when no widget exists.
bool TCustomEdit::GetModified() const {
    QLineEdit* e = LineEdit();
    return e && e->isModified();
}

// Goes through Widget() rather than LineEdit(), unlike the getters.
void TCustomEdit::SetModified(bool value) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setModified(value);
}

// With no selection the cursor position is the start. The character offset is turned into UTF-8
// bytes: in "héllo" with the cursor after "hé" (character 2), the result is 3.
int32_t TCustomEdit::GetSelStart() const {
    QLineEdit* e = LineEdit();
    if (!e) return 0;
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return ByteOffset(e->text(), start);
}

// Moving the cursor clears any selection, so SelStart is normally set before SelLength.
void TCustomEdit::SetSelStart(int32_t value) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    e->setCursorPosition(CharacterOffset(e->text(), value));
}

// The length is the selected text's size in UTF-8 bytes, not its number of characters.
int32_t TCustomEdit::GetSelLength() const {
    QLineEdit* e = LineEdit();
    if (!e || !e->hasSelectedText()) return 0;
    return static_cast<int32_t>(FromQString(e->selectedText()).size());
}

// The new selection starts at the current start, or at the cursor. Negative lengths count as 0,
// and lengths past the end stop at the end: in "abc" with start 1 and value 100, SelectionEnd
// gives 3, so setSelection(1, 2) is called.
void TCustomEdit::SetSelLength(int32_t value) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    e->setSelection(start, SelectionEnd(e->text(), start, value) - start);
}

// Slices the UTF-8 text by the byte start and length. The start is clamped to the text, and substr
// cuts a length that runs past the end.
std::string TCustomEdit::GetSelText() const {
    const std::string text = GetText();
    const auto start = static_cast<size_t>(std::clamp<int32_t>(GetSelStart(), 0, static_cast<int32_t>(text.size())));
    return text.substr(start, static_cast<size_t>(std::max(GetSelLength(), 0)));
}

// QLineEdit::insert replaces the selected text, or inserts at the cursor when nothing is selected.
void TCustomEdit::SetSelText(const std::string& value) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (e) e->insert(ToQString(value));
}

void TCustomEdit::SelectAll() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->selectAll();
}

void TCustomEdit::CopyToClipboard() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->copy();
}
void TCustomEdit::CutToClipboard() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->cut();
}
void TCustomEdit::PasteFromClipboard() {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->paste();
}

// Copies at most bufSize − 1 bytes and always writes a terminating NUL. For example, with bufSize
// 4 and "hello" selected it copies "hel" and returns 3. A null buffer or a non-positive size
// returns 0 and leaves the buffer untouched.
int32_t TCustomEdit::GetSelTextBuf(char* buffer, int32_t bufSize) const {
    if (!buffer || bufSize <= 0) return 0;
    const std::string text = GetSelText();
    const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(bufSize - 1)));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

// ==== TCustomMemo ================================================================================

// The memo's lines are the blocks of its document.
class TCustomMemo::TMemoStrings final : public TStrings {
public:
    // Holds no lines itself. Every call reads or edits the memo widget's QTextDocument, so the
    // list is only as current as that widget.
    explicit TMemoStrings(TCustomMemo& memo) : m_memo(memo) {}

    // Reports 0 without a widget. "a\nb\n" has blocks "a", "b" and "" and counts 2; "a\nb" also
    // counts 2; "a\n\n" counts 2, the second line being empty.
    int32_t GetCount() const override {
        QPlainTextEdit* e = Edit();
        if (!e) return 0;
        const QTextDocument* d = e->document();
        // An empty document has one empty block but no lines; a text ending in a line break
        // has an empty last block that is not a line either.
        if (d->isEmpty()) return 0;
        int count = d->blockCount();
        if (d->lastBlock().text().isEmpty()) --count;
        return count;
    }

    std::string Get(int32_t index) const override {
        // Bounds are checked against GetCount, so the trailing empty block can never be read as a
        // line.
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(Edit()->document()->findBlockByNumber(index).text());
    }

    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // Selects the whole block without its break and types over it, so the line keeps its place
        // and its ending.
        QTextCursor c(Edit()->document()->findBlockByNumber(index));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQString(s));
    }

    void Insert(int32_t index, const std::string& s) override {
        const int32_t count = GetCount();
        // An index equal to the count appends a line; anything above that, or negative, raises
        // EListError.
        if (index < 0 || index > count) IndexError(index);
        QPlainTextEdit* e = Edit();
        QTextDocument* d = e->document();
        const QString line = ToQString(s);
        // Appending depends on how the text ends: "" becomes "b\n"; "a\n" becomes "a\nb\n"; an
        // unclosed "a" also becomes "a\nb\n", because a break is added in front. Each case leaves
        // the count one higher.
        if (index == count) {
            QTextCursor c(d);
            c.movePosition(QTextCursor::End);
            // The last line is closed by a break so that the next Add starts a new line.
            if (d->isEmpty())
                c.insertText(line + QLatin1Char('\n'));
            else if (d->lastBlock().text().isEmpty())
                c.insertText(line + QLatin1Char('\n'));
            else
                c.insertText(QLatin1Char('\n') + line + QLatin1Char('\n'));
            ShowCaretAfter(*e, c);
        } else {
            // Inserting before an existing line writes the new text and a break at the start of
            // that line's block.
            QTextCursor c(d->findBlockByNumber(index));
            c.movePosition(QTextCursor::StartOfBlock);
            c.insertText(line + QLatin1Char('\n'));
            ShowCaretAfter(*e, c);
        }
    }

    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        QTextBlock block = Edit()->document()->findBlockByNumber(index);
        QTextCursor c(block);
        c.movePosition(QTextCursor::StartOfBlock);
        if (block.next().isValid())
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        else
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }

    void Clear() override {
        if (QPlainTextEdit* e = Edit()) e->clear();
    }

    // A memo whose widget is held back takes the lines as its text, each closed by a break, the
    // document Add builds line by line; its widget shows that text when it is made.
    void SetTextStr(std::string_view text) override {
        // With a widget, or when the widget is not being held back, the base TStrings path
        // replaces the lines. Otherwise the whole text goes to the memo in one SetText call.
        if (m_memo.TextEdit() || !m_memo.WidgetHeldBack()) {
            TStrings::SetTextStr(text);
            return;
        }
        if (!BeginUpdate()) return; // an OnChanging handler freed the list
        std::string document;
        // Each line is closed by '\n', so lines "a" and "b" become "a\nb\n", the same text that
        // Clear followed by two Adds would give.
        ForEachTextLine(text, [&document](std::string_view line) {
            document.append(line);
            document += '\n';
        });
        // EndUpdate is called on both the normal and the throwing path, so every successful
        // BeginUpdate is matched.
        try {
            m_memo.SetText(document);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }

private:
    // A line put in through the list of a shown memo leaves the caret behind it and scrolls it into
    // view, so a memo used as an output log shows the line just added. A hidden memo keeps its caret
    // and scroll position: nothing is shown yet, and a form read from a file looks as it was saved.
    static void ShowCaretAfter(QPlainTextEdit& e, const QTextCursor& inserted) {
        if (!e.isVisible()) return;
        // After insertText the cursor sits just past the inserted text, so the caret lands behind
        // the new line.
        e.setTextCursor(inserted);
        e.ensureCursorVisible();
    }

    // Goes through Widget(), unlike TCustomMemo::TextEdit, which uses WidgetIfAllocated.
    QPlainTextEdit* Edit() const { return qobject_cast<QPlainTextEdit*>(m_memo.Widget()); }
    TCustomMemo& m_memo;
};

// The memo publishes Lines instead of Text and has no AutoSelect, AutoSize, CharCase or
// PasswordChar rows. The rows it shares with the edit are bound to TCustomEdit's accessors.
void detail::PublishMemo(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    m.Add(Prop("Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment).Default(0));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle).Default(1));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection).Default(1));
    m.Add(Prop("Lines", &TCustomMemo::GetLines, &TCustomMemo::SetLines));
    m.Add(Prop("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength).Default(0));
    m.Add(Prop("OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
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
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

WINLIB_DEFINE_CLASS(TCustomMemo, TCustomEdit, nullptr)
WINLIB_DEFINE_CLASS(TMemo, TCustomMemo, PublishMemo)

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), m_lines(std::make_unique<TMemoStrings>(*this)) {
    // Overrides the 121 by 21 bounds the TCustomEdit constructor set.
    SetBounds(0, 0, 185, 89);
}

// Defined here, where TMemoStrings is complete, because the unique_ptr member has to destroy it.
TCustomMemo::~TCustomMemo() = default;

// The memo keeps ownership of the returned list.
TStrings* TCustomMemo::GetLines() const { return m_lines.get(); }

QPlainTextEdit* TCustomMemo::TextEdit() const { return qobject_cast<QPlainTextEdit*>(WidgetIfAllocated()); }

QWidget* TCustomMemo::CreateWidget(QWidget* parent) { return new TWinWidget<QPlainTextEdit>(this, parent); }

// Skips TCustomEdit::InitializeWidget, which casts the widget to QLineEdit and wires line-edit
// signals, and goes straight to TWinControl.
void TCustomMemo::InitializeWidget(QWidget& widget) {
    auto& edit = static_cast<QPlainTextEdit&>(widget);
    edit.setPlainText(ToQString(TControl::GetText()));
    edit.setReadOnly(m_readOnly);
    edit.setLineWrapMode(m_wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Without WantTabs, Tab moves the focus instead of typing a tab.
    edit.setTabChangesFocus(!m_wantTabs);
    edit.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [this] { CallSafely([this] { Change(); }); });
    // SetScrollBars turns the stored style into the widget's scroll-bar policies.
    SetScrollBars(m_scrollBars);
    TWinControl::InitializeWidget(widget);
}

std::string TCustomMemo::GetText() const {
    if (QPlainTextEdit* e = TextEdit()) return FromQString(e->toPlainText());
    return TControl::GetText();
}

// Unlike the edit, the memo applies no CharCase to the text it is given.
void TCustomMemo::SetText(const std::string& value) {
    if (QPlainTextEdit* e = TextEdit()) {
        if (FromQString(e->toPlainText()) == value) return;
        e->setPlainText(ToQString(value)); // textChanged fires OnChange
        return;
    }
    // Without its widget the memo keeps the text until the widget is made (InitializeWidget); a
    // memo named before it is placed would otherwise make a window of its own for its caption.
    if (value == TControl::GetText()) return;
    // With no widget, no textChanged signal will come, so Change is called directly.
    TControl::SetText(value);
    Change();
}

void TCustomMemo::SetLines(TStrings* value) {
    // Copies the other list's lines into this memo. A null list, or the memo's own list, is
    // ignored.
    if (value && value != m_lines.get()) m_lines->Assign(value);
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    m_scrollBars = value;
    if (QPlainTextEdit* e = TextEdit()) {
        // ssNone turns both bars off, and ssBoth turns both on. A bar that is on is always shown,
        // not only when the text overflows.
        const bool h = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
        const bool v = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
        e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

void TCustomMemo::SetWordWrap(bool value) {
    m_wordWrap = value;
    if (QPlainTextEdit* e = TextEdit())
        e->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool value) {
    m_wantTabs = value;
    if (QPlainTextEdit* e = TextEdit()) e->setTabChangesFocus(!value);
}

bool TCustomMemo::KeyPress(char& key) {
    // A carriage return is stopped here when WantReturns is off and does not reach
    // TCustomEdit::KeyPress.
    if (key == '\r' && !m_wantReturns) return true;
    return TCustomEdit::KeyPress(key);
}

bool TCustomMemo::GetModified() const {
    QPlainTextEdit* e = TextEdit();
    // The memo's Modified flag lives on the document, not on the widget.
    return e && e->document()->isModified();
}

void TCustomMemo::SetModified(bool value) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->document()->setModified(value);
}

int32_t TCustomMemo::GetSelStart() const {
    QPlainTextEdit* e = TextEdit();
    if (!e) return 0;
    // selectionStart equals the cursor position when nothing is selected, so one call covers both
    // cases.
    return ByteOffset(e->toPlainText(), e->textCursor().selectionStart());
}

void TCustomMemo::SetSelStart(int32_t value) {
    auto* e = qobject_cast<QPlainTextEdit*>(Widget());
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.setPosition(CharacterOffset(e->toPlainText(), value));
    e->setTextCursor(c);
}

int32_t TCustomMemo::GetSelLength() const {
    QPlainTextEdit* e = TextEdit();
    if (!e) return 0;
    const QTextCursor c = e->textCursor();
    const QString text = e->toPlainText();
    // The length is the byte distance between the two ends. When "é" alone is selected, this gives
    // 2 − 0 = 2.
    return ByteOffset(text, c.selectionEnd()) - ByteOffset(text, c.selectionStart());
}

void TCustomMemo::SetSelLength(int32_t value) {
    auto* e = qobject_cast<QPlainTextEdit*>(Widget());
    if (!e) return;
    QTextCursor c = e->textCursor();
    const QString text = e->toPlainText();
    const int start = c.selectionStart();
    const int end = SelectionEnd(text, start, value);
    // The anchor is placed at the start and the end is reached with KeepAnchor, so the new
    // selection always runs forward from the old start.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

void TCustomMemo::SetSelText(const std::string& value) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->insertPlainText(ToQString(value));
}

void TCustomMemo::SelectAll() {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->selectAll();
}

} // namespace kelvory::winlib
