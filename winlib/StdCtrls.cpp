// StdCtrls.cpp — the standard controls over QLineEdit, QPlainTextEdit, QPushButton, QCheckBox,
// QRadioButton, QListWidget, QComboBox, QScrollBar and QGroupBox.
#include "winlib/StdCtrls.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTextBlock>

#include <algorithm>
#include <limits>

namespace winlib {

using namespace detail;

namespace {

// Built once on the first call and kept in a function-local static, so every property that uses it
// shares one object. C++ makes that first initialization thread-safe.
const TTypeInfo& EditCharCaseType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    return t;
}
// The five style names are listed in this order. TCustomComboBox compares m_style only against
// csDropDown, csSimple and csOwnerDrawVariable.
const TTypeInfo& ComboBoxStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration(
        "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
    return t;
}
// Published State values. TCustomCheckBox maps cbChecked and cbGrayed to Qt::Checked and
// Qt::PartiallyChecked, and everything else to Qt::Unchecked.
const TTypeInfo& CheckBoxStateType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    return t;
}
// TCustomListBox::SetStyle and MeasureItem tell only lbOwnerDrawVariable apart from the other two
// styles.
const TTypeInfo& ListBoxStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
    return t;
}
// Paired with TScrollBar::m_kind, where 0 builds a Qt::Horizontal bar and 1 a Qt::Vertical one.
const TTypeInfo& ScrollBarKindType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TScrollBarKind", {"sbHorizontal", "sbVertical"});
    return t;
}

// Shared by every strings adapter below for an index outside its range. For example, index 5 gives
// "List index out of bounds (5)". Being [[noreturn]], it lets callers check an index with a bare
// if and carry on.
[[noreturn]] void IndexError(int32_t index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Changes only the ASCII letters a–z and A–Z, moving them by 32, the gap between the two cases in
// ASCII. Bytes of multibyte UTF-8 sequences lie outside those ranges, so upper case turns "Käse"
// into "KäSE". With ecNormal the text comes back as it went in.
std::string AsciiCase(std::string text, TEditCharCase charCase) {
    for (char& c : text) {
        if (charCase == TEditCharCase::ecUpperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (charCase == TEditCharCase::ecLowerCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

// Byte offsets of the UTF-8 text and character offsets of its Qt text convert both ways.
int32_t ByteOffset(const QString& text, int characterOffset) {
    // Clamped to 0..size() in UTF-16 units, so left() always gets a valid count. For "añb",
    // character offset 2 takes "añ", which is 3 bytes in UTF-8, so the result is 3.
    characterOffset = std::clamp(characterOffset, 0, static_cast<int>(text.size()));
    return static_cast<int32_t>(FromQString(text.left(characterOffset)).size());
}

// The inverse of ByteOffset: the UTF-8 prefix of [byteOffset] bytes is converted back and its
// UTF-16 length counted. For "añb", byte offset 3 gives "añ", so the result is 2.
int CharacterOffset(const QString& text, int32_t byteOffset) {
    // Zero and negative byte offsets go to the start of the text.
    if (byteOffset <= 0) return 0;
    const std::string bytes = FromQString(text);
    // A byte offset past the end is capped to the text's length in bytes, so substr never runs
    // past the end.
    const auto limit = std::min<size_t>(static_cast<size_t>(byteOffset), bytes.size());
    return static_cast<int>(ToQString(std::string_view(bytes).substr(0, limit)).size());
}

// The character offset where a selection of [lengthBytes] bytes from character offset [start]
// ends; a length past the end of the text (a script may give any number) ends at the end.
int SelectionEnd(const QString& text, int start, int32_t lengthBytes) {
    // Worked in 64 bits so that a start plus a length near INT32_MAX cannot overflow, and a
    // negative length counts as 0. For "abc", start 1 and length 100 give 1 + 100 = 101.
    const int64_t end = int64_t{ByteOffset(text, start)} + std::max(lengthBytes, 0);
    // The end is capped to INT32_MAX before the narrowing cast, and CharacterOffset then caps it
    // to the text. The 101 above becomes character offset 3.
    return CharacterOffset(text, static_cast<int32_t>(std::min<int64_t>(end, std::numeric_limits<int32_t>::max())));
}

}  // namespace

// Outside the anonymous namespace, unlike the enumerations above. TCustomMemo's ScrollBars
// property uses it through SetScrollBars' four cases.
const TTypeInfo& ScrollStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    return t;
}

// Used by the BorderStyle properties of edits, memos and list boxes. Only bsSingle draws a frame.
const TTypeInfo& BorderStyleType() {
    static const TTypeInfo t = TTypeInfo::Enumeration("TBorderStyle", {"bsNone", "bsSingle"});
    return t;
}

// ==== TCustomLabel ===============================================================================

WINLIB_DEFINE_CLASS(TCustomLabel, TGraphicControl, nullptr)

WINLIB_DEFINE_CLASS(TLabel, TCustomLabel, [](TClassMembers& m) {
    // The property and event list that form files and scripts see for TLabel. Each Default gives
    // that property's default value, and the order here is the order of registration.
    PublishAlign(m);
    m.Add(Prop("Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment, AlignmentType()).Default(0));
    m.Add(Prop("AutoSize", &TCustomLabel::GetAutoSize, &TCustomLabel::SetAutoSize).Default(1));
    PublishCaption(m);
    PublishColor(m);
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("FocusControl", &TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl));
    PublishFont(m);
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("ShowAccelChar", &TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(1));
    PublishShowHint(m);
    m.Add(Prop("Transparent", &TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent).Default(0));
    PublishVisible(m);
    m.Add(Prop("WordWrap", &TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap).Default(0));
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishMouse(m);
})

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    // A new label starts at 65 × 17 pixels and follows its parent's color.
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
    // Only the values 0..2 are accepted, matching the three entries of the Aligns table that
    // PaintControl indexes with m_alignment. Any other value is rejected before it can reach that
    // table.
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Invalidate();
}
// Turning AutoSize on measures the caption at once through AdjustBounds. Turning it off leaves the
// current size as it is.
void TCustomLabel::SetAutoSize(bool value) {
    m_autoSize = value;
    AdjustBounds();
}
// Wrapping changes the measured height, so the bounds are recomputed before the repaint.
void TCustomLabel::SetWordWrap(bool value) {
    m_wordWrap = value;
    AdjustBounds();
    Invalidate();
}
// Only PaintControl reads this flag, so a repaint is enough and the bounds stay.
void TCustomLabel::SetTransparent(bool value) {
    m_transparent = value;
    Invalidate();
}
// TextShowMnemonic hides the '&' markers, so switching it changes the measured width as well as
// the drawing.
void TCustomLabel::SetShowAccelChar(bool value) {
    m_showAccelChar = value;
    AdjustBounds();
    Invalidate();
}

// Keeps free notification registered only with the current target. The old target is unregistered
// and the new one registered, so Notification hears when the target goes away.
void TCustomLabel::SetFocusControl(TWinControl* control) {
    if (m_focusControl) m_focusControl->RemoveFreeNotification(this);
    m_focusControl = control;
    if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // Drops the pointer as soon as the focus target is removed. Otherwise FocusLabelAccelerator
    // would call SetFocus on a freed control.
    if (operation == TOperation::opRemove && component == m_focusControl) m_focusControl = nullptr;
}

// A new caption can change the auto size, so the bounds are recomputed before the repaint.
void TCustomLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

// The font decides the line height and glyph widths that AdjustBounds measures.
void TCustomLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::AdjustBounds() {
    // Does nothing without AutoSize or while the component is in the csLoading state. Otherwise
    // the size always follows the text, font, wrap and accelerator settings.
    if (!m_autoSize || HasState(csLoading)) return;
    const QFontMetrics metrics(GetFont()->ToQFont());
    QString text = ToQString(GetText());
    const int flags = m_wordWrap ? Qt::TextWordWrap : 0;
    // A wrapped caption is measured inside the current width (at least 1 pixel) and a tall area,
    // so only its height comes out of the measurement. An unwrapped caption gets a 10000-pixel
    // square.
    const QRect area = m_wordWrap ? QRect(0, 0, std::max(GetWidth(), 1), 10000) : QRect(0, 0, 10000, 10000);
    const QRect bounds = metrics.boundingRect(area, flags | (m_showAccelChar ? Qt::TextShowMnemonic : 0),
                                              text.isEmpty() ? QStringLiteral(" ") : text);
    // A wrapped label keeps its width. An unwrapped one takes the measured width, or 0 for an
    // empty caption. An empty unwrapped label thus becomes 0 pixels wide and one line tall.
    const int width = m_wordWrap ? GetWidth() : (text.isEmpty() ? 0 : bounds.width());
    SetBounds(GetLeft(), GetTop(), width, bounds.height());
}

void TCustomLabel::PaintControl(QPainter& painter) {
    const QRect r(0, 0, GetWidth(), GetHeight());
    // A transparent label skips the background fill, so whatever was painted below shows through.
    if (!m_transparent) painter.fillRect(r, QColor(ColorToQRgb(GetColor())));
    painter.setFont(GetFont()->ToQFont());
    // A disabled label draws its text in clGrayText instead of the font color.
    painter.setPen(QColor(ColorToQRgb(GetEnabled() ? GetFont()->GetColor() : clGrayText)));
    // TAlignment values 0, 1 and 2 map to left, right and centre in that order. Text always starts
    // at the top of the label.
    static constexpr Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    int flags = static_cast<int>(Aligns[static_cast<size_t>(m_alignment)]) | Qt::AlignTop;
    if (m_wordWrap) flags |= Qt::TextWordWrap;
    flags |= m_showAccelChar ? Qt::TextShowMnemonic : 0;
    painter.drawText(r, flags, ToQString(GetText()));
    // The base class paints after the text, on top of it.
    TGraphicControl::PaintControl(painter);
}

// Returns the character after the first '&' that is not part of an "&&" pair, folded to ASCII
// upper case, or 0 if there is none. "Save &&As &File" skips the pair and gives 'F'. The loop
// stops one character short, so a trailing '&' is ignored.
char AccelCharOf(std::string_view caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = caption[i + 1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    return 0;
}

// Keys 0 and above 0x7F never match, and lower-case letters are folded to match AccelCharOf. The
// labels among [parent]'s graphic controls are searched first. Then each visible windowed child is
// searched depth-first, and the first label that focuses its target ends the search with true.
bool FocusLabelAccelerator(TWinControl& parent, uint16_t key) {
    if (key == 0 || key > 0x7F) return false;
    const char wanted = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
    for (TControl* c : parent.GraphicControls()) {
        auto* label = c->As<TCustomLabel>();
        // A label takes part only when it is visible, enabled and shows its accelerator character.
        // It must also have a focus control that can take focus at that moment.
        if (!label || !label->GetVisible() || !label->GetEnabled() || !label->GetShowAccelChar()) continue;
        TWinControl* target = label->GetFocusControl();
        if (target && AccelCharOf(label->GetCaption()) == wanted && target->CanFocus()) {
            target->SetFocus();
            return true;
        }
    }
    for (TWinControl* child : parent.WinControls())
        if (child->GetVisible() && FocusLabelAccelerator(*child, key)) return true;
    return false;
}

// ==== TCustomEdit ================================================================================

static void PublishEditCommon(TClassMembers& m) {
    // Member list for TEdit only. TCustomEdit itself is registered with none.
    PublishAnchorsAndAlign(m);
    m.Add(Prop("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect).Default(1));
    m.Add(Prop("AutoSize", &TCustomEdit::GetAutoSize, &TCustomEdit::SetAutoSize).Default(1));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, BorderStyleType()).Default(1));
    m.Add(Prop("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, EditCharCaseType()).Default(0));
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
    // Text is published through TControl's accessors. These are virtual as overridden here, so
    // TCustomEdit's versions read and write the line edit.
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

WINLIB_DEFINE_CLASS(TCustomEdit, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TEdit, TCustomEdit, PublishEditCommon)

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    // A new edit is 121 × 21 pixels, painted in clWindow, and can be reached with Tab.
    SetBounds(0, 0, 121, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

// Null until the widget exists. The getters below then fall back to the values stored on the
// control.
QLineEdit* TCustomEdit::LineEdit() const { return qobject_cast<QLineEdit*>(WidgetIfAllocated()); }

// The control keeps its settings in fields. InitializeWidget copies them into each new widget, and
// the setters forward later changes while one exists.
QWidget* TCustomEdit::CreateWidget(QWidget* parent) { return new TWinWidget<QLineEdit>(this, parent); }

void TCustomEdit::InitializeWidget(QWidget& widget) {
    auto& edit = static_cast<QLineEdit&>(widget);
    edit.setText(ToQString(TControl::GetText()));
    edit.setReadOnly(m_readOnly);
    // A MaxLength of 0 leaves Qt's own limit in place.
    if (m_maxLength > 0) edit.setMaxLength(m_maxLength);
    // Any non-zero PasswordChar selects password echo. The character itself is not passed to Qt.
    edit.setEchoMode(m_passwordChar ? QLineEdit::Password : QLineEdit::Normal);
    edit.setFrame(m_borderStyle == TBorderStyle::bsSingle);
    // Typed or pasted text is re-cased here. The re-casing setText emits textChanged again, and
    // m_settingText keeps that nested call from casing a second time. The cursor is put back
    // because setText moves it to the end. The ASCII change keeps the length, so the old position
    // stays valid.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this](const QString&) {
        CallSafely([this] {
            if (m_charCase != TEditCharCase::ecNormal && !m_settingText) {
                QLineEdit* e = LineEdit();
                const std::string cased = ApplyCharCase(FromQString(e->text()));
                if (cased != FromQString(e->text())) {
                    const int cursor = e->cursorPosition();
                    m_settingText = true;
                    e->setText(ToQString(cased));
                    e->setCursorPosition(cursor);
                    m_settingText = false;
                }
            }
            Change();
        });
    });
    // The base initialization runs after the edit-specific setup.
    TWinControl::InitializeWidget(widget);
}

// The QPalette::Base role is the background of the typing area, so Color paints there rather than
// around the frame.
void TCustomEdit::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

void TCustomEdit::SetAutoSize(bool value) {
    m_autoSize = value;
    AdjustHeight();
}

void TCustomEdit::FontChanged() {
    TWinControl::FontChanged();
    AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
    // Applies only with AutoSize on, when HasAutoHeight allows it, and not while loading. In every
    // other case the height stays as set.
    if (!m_autoSize || !HasAutoHeight() || HasState(csLoading)) return;
    // The text's line height and the frame around it: 2 pixels of frame and 2 of margin on each
    // side, or one pixel each without a border.
    const int lineHeight = QFontMetrics(GetFont()->ToQFont()).height();
    // For example, a 16-pixel line gives a height of 24 with a border and 18 without one.
    SetHeight(lineHeight + (m_borderStyle == TBorderStyle::bsSingle ? 8 : 2));
}

// Every path that sets text passes through here, so CharCase holds for both stored and shown text.
std::string TCustomEdit::ApplyCharCase(const std::string& text) const { return AsciiCase(text, m_charCase); }

// Reads the live widget text, so typing is seen at once. Without a widget the stored text is
// returned.
std::string TCustomEdit::GetText() const {
    if (QLineEdit* e = LineEdit()) return FromQString(e->text());
    return TControl::GetText();
}

// An unchanged text returns without firing OnChange. With a widget, setText raises textChanged,
// which calls Change, and the modified flag is cleared because a program set the text. Without a
// widget the text is stored and Change is called directly.
void TCustomEdit::SetText(const std::string& value) {
    const std::string text = ApplyCharCase(value);
    if (QLineEdit* e = LineEdit()) {
        if (FromQString(e->text()) == text) return;
        e->setText(ToQString(text));   // textChanged fires OnChange
        e->setModified(false);
        return;
    }
    if (text == TControl::GetText()) return;
    TControl::SetText(text);
    Change();
}

void TCustomEdit::SetMaxLength(int32_t value) {
    // Negative lengths become 0. For the widget, 0 maps to 32767, Qt's default maximum length for
    // QLineEdit.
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

void TCustomEdit::SetCharCase(TEditCharCase value) {
    m_charCase = value;
    // Re-applies the new case to the current text through SetText. OnChange therefore fires only
    // if the casing actually altered the text.
    SetText(GetText());
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    if (QLineEdit* e = LineEdit()) e->setFrame(value == TBorderStyle::bsSingle);
}

// An edit that has no widget yet counts as unmodified.
bool TCustomEdit::GetModified() const {
    QLineEdit* e = LineEdit();
    return e && e->isModified();
}

void TCustomEdit::SetModified(bool value) {
    if (auto* e = qobject_cast<QLineEdit*>(Widget())) e->setModified(value);
}

// Without a selection the cursor position is used, and the character offset is then turned into
// UTF-8 bytes. For "añb" with the cursor after 'ñ' (character 2), the result is 3.
int32_t TCustomEdit::GetSelStart() const {
    QLineEdit* e = LineEdit();
    if (!e) return 0;
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    return ByteOffset(e->text(), start);
}

// The byte offset is converted to characters and clamped to the text. Setting the cursor also
// drops any selection.
void TCustomEdit::SetSelStart(int32_t value) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    e->setCursorPosition(CharacterOffset(e->text(), value));
}

// The length is counted in UTF-8 bytes of the selected text, so selecting "ñ" gives 2.
int32_t TCustomEdit::GetSelLength() const {
    QLineEdit* e = LineEdit();
    if (!e || !e->hasSelectedText()) return 0;
    return static_cast<int32_t>(FromQString(e->selectedText()).size());
}

// Keeps the current start and turns the byte length into an end character. For "añb", start 0 and
// length 3 give end 2, so "añ" is selected. A length of 0 leaves an empty selection at the start.
void TCustomEdit::SetSelLength(int32_t value) {
    auto* e = qobject_cast<QLineEdit*>(Widget());
    if (!e) return;
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    e->setSelection(start, SelectionEnd(e->text(), start, value) - start);
}

// Cut from the UTF-8 text with the byte start and byte length, both clamped. A start past the end
// gives an empty string.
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

// Copies at most bufSize − 1 bytes and a terminating zero, and returns the number of bytes copied.
// With a buffer of 4 and "hello" selected, the buffer gets "hel" and 3 is returned. A null buffer
// or a size of 0 or less copies nothing.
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
    // Holds only a reference to its memo and reads the memo's document on every call, so nothing
    // is cached to fall out of step with typing.
    explicit TMemoStrings(TCustomMemo& memo) : m_memo(memo) {}

    // No widget means no lines.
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
        // GetCount's adjusted count sets the valid range, so the empty trailing block can never be
        // read as a line.
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(Edit()->document()->findBlockByNumber(index).text());
    }

    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // Selects from the block's start to its end and types over it, so the line break after the
        // block stays in place.
        QTextCursor c(Edit()->document()->findBlockByNumber(index));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQString(s));
    }

    // Appending and inserting both leave each inserted line followed by a break, so the count
    // grows by exactly one.
    void Insert(int32_t index, const std::string& s) override {
        const int32_t count = GetCount();
        if (index < 0 || index > count) IndexError(index);
        QPlainTextEdit* e = Edit();
        QTextDocument* d = e->document();
        const QString line = ToQString(s);
        // Appending to a text without a final break adds one first. For example, "a" with "b"
        // added becomes "a\nb\n".
        if (index == count) {
            QTextCursor c(d);
            c.movePosition(QTextCursor::End);
            // The last line is closed by a break so that the next Add starts a new line.
            if (d->isEmpty()) c.insertText(line + QLatin1Char('\n'));
            else if (d->lastBlock().text().isEmpty()) c.insertText(line + QLatin1Char('\n'));
            else c.insertText(QLatin1Char('\n') + line + QLatin1Char('\n'));
        } else {
            // A line inserted in the middle goes before block [index] with its own break, so the
            // old line moves to index + 1.
            QTextCursor c(d->findBlockByNumber(index));
            c.movePosition(QTextCursor::StartOfBlock);
            c.insertText(line + QLatin1Char('\n'));
        }
    }

    // The block is removed together with the break that ends it, up to the start of the next
    // block. A final block without a following one loses only its text. In "a\nb\n", deleting
    // index 1 removes "b\n" and leaves "a\n".
    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        QTextBlock block = Edit()->document()->findBlockByNumber(index);
        QTextCursor c(block);
        c.movePosition(QTextCursor::StartOfBlock);
        if (block.next().isValid()) c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        else c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }

    // Clearing a memo that has no widget does nothing.
    void Clear() override {
        if (QPlainTextEdit* e = Edit()) e->clear();
    }

private:
    // Goes through Widget(), not WidgetIfAllocated() as TextEdit() does.
    QPlainTextEdit* Edit() const { return qobject_cast<QPlainTextEdit*>(m_memo.Widget()); }
    TCustomMemo& m_memo;
};

// Members inherited from TCustomEdit are registered with TCustomEdit's accessors. WordWrap and
// WantReturns default to 1.
static void PublishMemo(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    m.Add(Prop("Alignment", &TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment, AlignmentType()).Default(0));
    m.Add(Prop("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, BorderStyleType()).Default(1));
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
    m.Add(Prop("ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, ScrollStyleType()).Default(0));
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
    SetBounds(0, 0, 185, 89);
}

// Defined here because the destructor of m_lines needs TMemoStrings complete, and that class is
// defined only in this file.
TCustomMemo::~TCustomMemo() = default;

TStrings* TCustomMemo::GetLines() const { return m_lines.get(); }

QPlainTextEdit* TCustomMemo::TextEdit() const { return qobject_cast<QPlainTextEdit*>(WidgetIfAllocated()); }

// A memo uses QPlainTextEdit rather than the QLineEdit of its base class, so LineEdit() finds no
// widget on a memo.
QWidget* TCustomMemo::CreateWidget(QWidget* parent) { return new TWinWidget<QPlainTextEdit>(this, parent); }

void TCustomMemo::InitializeWidget(QWidget& widget) {
    auto& edit = static_cast<QPlainTextEdit&>(widget);
    edit.setPlainText(ToQString(TControl::GetText()));
    edit.setReadOnly(m_readOnly);
    edit.setLineWrapMode(m_wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Tab moves the focus unless WantTabs is set, in which case Tab is typed into the text.
    edit.setTabChangesFocus(!m_wantTabs);
    edit.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    // Every document change fires Change, whether it comes from typing, SetText or the Lines
    // adapter.
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [this] { CallSafely([this] { Change(); }); });
    // Applies the stored scroll bar policy through the setter, which does the same work at any
    // later time.
    SetScrollBars(m_scrollBars);
    TWinControl::InitializeWidget(widget);
}

// Reads the live document when there is one, otherwise the stored text.
std::string TCustomMemo::GetText() const {
    if (QPlainTextEdit* e = TextEdit()) return FromQString(e->toPlainText());
    return TControl::GetText();
}

// Unlike TCustomEdit, CharCase is not applied, and without a widget the stored text changes
// without calling Change. With a widget, setPlainText raises textChanged and so calls Change.
void TCustomMemo::SetText(const std::string& value) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) {
        if (FromQString(e->toPlainText()) == value) return;
        e->setPlainText(ToQString(value));
        return;
    }
    TControl::SetText(value);
}

// Copies the contents into the memo's own adapter. A null pointer, or the memo's own list, is
// ignored.
void TCustomMemo::SetLines(TStrings* value) {
    if (value && value != m_lines.get()) m_lines->Assign(value);
}

// The policy is either always on or always off, so ssNone hides both bars even when the text
// overflows.
void TCustomMemo::SetScrollBars(TScrollStyle value) {
    m_scrollBars = value;
    if (QPlainTextEdit* e = TextEdit()) {
        const bool h = value == TScrollStyle::ssHorizontal || value == TScrollStyle::ssBoth;
        const bool v = value == TScrollStyle::ssVertical || value == TScrollStyle::ssBoth;
        e->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        e->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
}

// Wraps at the widget's width or not at all.
void TCustomMemo::SetWordWrap(bool value) {
    m_wordWrap = value;
    if (QPlainTextEdit* e = TextEdit()) e->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TCustomMemo::SetWantTabs(bool value) {
    m_wantTabs = value;
    if (QPlainTextEdit* e = TextEdit()) e->setTabChangesFocus(!value);
}

// With WantReturns off, Return is reported as handled here and never reaches
// TCustomEdit::KeyPress. Every other key passes on.
bool TCustomMemo::KeyPress(char& key) {
    if (key == '\r' && !m_wantReturns) return true;
    return TCustomEdit::KeyPress(key);
}

// The memo tracks its modified flag on the document, not on a line edit.
bool TCustomMemo::GetModified() const {
    QPlainTextEdit* e = TextEdit();
    return e && e->document()->isModified();
}

void TCustomMemo::SetModified(bool value) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->document()->setModified(value);
}

// QTextCursor::selectionStart equals the cursor position when nothing is selected, so no separate
// case is needed.
int32_t TCustomMemo::GetSelStart() const {
    QPlainTextEdit* e = TextEdit();
    if (!e) return 0;
    return ByteOffset(e->toPlainText(), e->textCursor().selectionStart());
}

void TCustomMemo::SetSelStart(int32_t value) {
    auto* e = qobject_cast<QPlainTextEdit*>(Widget());
    if (!e) return;
    QTextCursor c = e->textCursor();
    c.setPosition(CharacterOffset(e->toPlainText(), value));
    e->setTextCursor(c);
}

// The difference of two byte offsets. With "añb" fully selected, this is 4 − 0 = 4 bytes.
int32_t TCustomMemo::GetSelLength() const {
    QPlainTextEdit* e = TextEdit();
    if (!e) return 0;
    const QTextCursor c = e->textCursor();
    const QString text = e->toPlainText();
    return ByteOffset(text, c.selectionEnd()) - ByteOffset(text, c.selectionStart());
}

// The anchor is placed at the current start and the cursor moved to the end computed in bytes, so
// the selection always runs forward from its start.
void TCustomMemo::SetSelLength(int32_t value) {
    auto* e = qobject_cast<QPlainTextEdit*>(Widget());
    if (!e) return;
    QTextCursor c = e->textCursor();
    const QString text = e->toPlainText();
    const int start = c.selectionStart();
    const int end = SelectionEnd(text, start, value);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
}

// insertPlainText replaces the selection, and the textChanged connection then fires Change.
void TCustomMemo::SetSelText(const std::string& value) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->insertPlainText(ToQString(value));
}

void TCustomMemo::SelectAll() {
    if (auto* e = qobject_cast<QPlainTextEdit*>(Widget())) e->selectAll();
}

// ==== Buttons ====================================================================================

WINLIB_DEFINE_CLASS(TButtonControl, TWinControl, nullptr)

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

// Cancel and Default are published, but this code uses only Default, for QPushButton::setDefault.
WINLIB_DEFINE_CLASS(TButton, TButtonControl, [](TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    m.Add(Prop("Cancel", &TButton::GetCancel, &TButton::SetCancel).Default(0));
    PublishCaption(m);
    m.Add(Prop("Default", &TButton::GetDefault, &TButton::SetDefault).Default(0));
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ModalResult", &TButton::GetModalResult, &TButton::SetModalResult).Default(0));
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }

QWidget* TButton::CreateWidget(QWidget* parent) { return new TWinWidget<QPushButton>(this, parent); }

// Each click on the widget goes through Click, so ModalResult is handled exactly as it is for a
// programmatic click.
void TButton::InitializeWidget(QWidget& widget) {
    auto& button = static_cast<QPushButton&>(widget);
    button.setDefault(m_default);
    QObject::connect(&button, &QPushButton::clicked, &button, [this] { CallSafely([this] { Click(); }); });
    TButtonControl::InitializeWidget(widget);
}

// Only the widget's label follows the caption; the bounds stay as set.
void TButton::TextChanged() {
    if (auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated())) b->setText(ToQString(GetText()));
}

void TButton::SetDefault(bool value) {
    m_default = value;
    if (auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated())) b->setDefault(value);
}

// Return without Ctrl or Alt is always consumed. The form first gets the chance to treat it as a
// shortcut. Otherwise OnKeyDown runs and may set the key to 0 to stop it there. If it does not,
// the button is clicked. Every other key goes to the base class.
bool TButton::KeyDown(uint16_t& key, TShiftState shift) {
    if (key == 13 && !(shift & (ssCtrl | ssAlt))) {
        if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(key, shift)) return true;
        OnKeyDown(this, key, shift);
        if (key == 0) return true;
        Click();
        return true;
    }
    return TButtonControl::KeyDown(key, shift);
}

// The form's ModalResult is set before the base Click runs, so OnClick handlers already see it. A
// result of 0 leaves the form alone.
void TButton::Click() {
    if (m_modalResult != 0) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(m_modalResult);
    }
    TButtonControl::Click();
}

// [checkBox] chooses between the check box and radio button accessors. AllowGrayed and State are
// published only for check boxes, and OnDblClick only for radio buttons.
static void PublishCheckCommon(TClassMembers& m, bool checkBox) {
    PublishAnchorsAndAlign(m);
    if (checkBox) {
        m.Add(Prop("Alignment", &TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment, AlignmentType()).Default(1));
        m.Add(Prop("AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(0));
    } else {
        m.Add(Prop("Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment, AlignmentType()).Default(1));
    }
    PublishCaption(m);
    if (checkBox) m.Add(Prop("Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked).Default(0));
    else m.Add(Prop("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(0));
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    if (checkBox)
        m.Add(Prop("State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState, CheckBoxStateType()).Default(0));
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    if (!checkBox) PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

WINLIB_DEFINE_CLASS(TCustomCheckBox, TButtonControl, nullptr)
WINLIB_DEFINE_CLASS(TCheckBox, TCustomCheckBox, [](TClassMembers& m) { PublishCheckCommon(m, true); })

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

QWidget* TCustomCheckBox::CreateWidget(QWidget* parent) { return new TWinWidget<QCheckBox>(this, parent); }

void TCustomCheckBox::InitializeWidget(QWidget& widget) {
    auto& box = static_cast<QCheckBox&>(widget);
    // Tristate is switched on only when AllowGrayed is set. SetState still turns it on for a
    // grayed value.
    box.setTristate(m_allowGrayed);
    box.setCheckState(m_state == TCheckBoxState::cbChecked ? Qt::Checked
                      : m_state == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    // taLeftJustify sets a right-to-left layout, which puts the caption to the left of the box.
    box.setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    // A change the user makes goes through SetState. m_syncing keeps SetState's own push to the
    // widget from coming back here.
    QObject::connect(&box, &QCheckBox::stateChanged, &box, [this](int state) {
        if (m_syncing) return;
        CallSafely([this, state] {
            SetState(state == Qt::Checked ? TCheckBoxState::cbChecked
                     : state == Qt::PartiallyChecked ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
        });
    });
    TButtonControl::InitializeWidget(widget);
}

void TCustomCheckBox::TextChanged() {
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) b->setText(ToQString(GetText()));
}

// Setting the same state does nothing. Any real change, from the user or from a program, ends in
// Click.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == m_state) return;
    m_state = value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) {
        m_syncing = true;
        // A grayed state needs a tristate box, so it turns tristate on even when AllowGrayed is
        // off.
        if (value == TCheckBoxState::cbGrayed) b->setTristate(true);
        b->setCheckState(value == TCheckBoxState::cbChecked ? Qt::Checked
                         : value == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        m_syncing = false;
    }
    Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
    m_allowGrayed = value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) b->setTristate(value);
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
    // A check box has only two sides, so taCenter is stored as taRightJustify.
    m_alignment = value == TAlignment::taCenter ? TAlignment::taRightJustify : value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated()))
        b->setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

WINLIB_DEFINE_CLASS(TRadioButton, TButtonControl, [](TClassMembers& m) { PublishCheckCommon(m, false); })

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 113, 17); }

// A new radio button is 113 × 17 pixels after the constructor above.
QWidget* TRadioButton::CreateWidget(QWidget* parent) {
    auto* w = new TWinWidget<QRadioButton>(this, parent);
    // The library groups radio buttons per parent itself (below).
    w->setAutoExclusive(false);
    return w;
}

void TRadioButton::InitializeWidget(QWidget& widget) {
    auto& button = static_cast<QRadioButton&>(widget);
    button.setChecked(m_checked);
    button.setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    // On a checked toggle, SetChecked clears the siblings. An unchecked toggle while m_checked is
    // still set is undone by setting the widget checked again, and m_syncing keeps that from
    // coming back here.
    QObject::connect(&button, &QRadioButton::toggled, &button, [this](bool on) {
        if (m_syncing) return;
        CallSafely([this, on] {
            if (on) SetChecked(true);
            else if (m_checked) {
                // A click on a checked radio button leaves it checked.
                m_syncing = true;
                if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated())) b->setChecked(true);
                m_syncing = false;
            }
        });
    });
    TButtonControl::InitializeWidget(widget);
}

void TRadioButton::TextChanged() {
    if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated())) b->setText(ToQString(GetText()));
}

// Setting the same value does nothing. Unchecking updates the widget and stops there, without a
// click.
void TRadioButton::SetChecked(bool value) {
    if (value == m_checked) return;
    m_checked = value;
    if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated())) {
        m_syncing = true;
        b->setChecked(value);
        m_syncing = false;
    }
    if (!value) return;
    // Only radio buttons that share the parent's windowed children are unchecked. Each of them
    // returns early or unchecks without a Click, so only this button fires one.
    if (GetParent()) {
        for (TWinControl* sibling : GetParent()->WinControls())
            if (auto* radio = sibling->As<TRadioButton>(); radio && radio != this) radio->SetChecked(false);
    }
    Click();
}

// As for the check box, taCenter is stored as taRightJustify.
void TRadioButton::SetAlignment(TAlignment value) {
    m_alignment = value == TAlignment::taCenter ? TAlignment::taRightJustify : value;
    if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated()))
        b->setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ==== TCustomListBox =============================================================================

class TCustomListBox::TListBoxStrings final : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox& box) : m_box(box) {}

    // Reads the live QListWidget each time, so items exist only in the widget.
    int32_t GetCount() const override { return List()->count(); }
    std::string Get(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(List()->item(index)->text());
    }
    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        List()->item(index)->setText(ToQString(s));
    }
    TObject* GetObject(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // The object pointer is kept as a void* under Qt::UserRole and never deleted here, so
        // whoever added it keeps it.
        return static_cast<TObject*>(List()->item(index)->data(Qt::UserRole).value<void*>());
    }
    void PutObject(int32_t index, TObject* object) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        List()->item(index)->setData(Qt::UserRole, QVariant::fromValue<void*>(object));
    }
    void Insert(int32_t index, const std::string& s) override {
        if (index < 0 || index > GetCount()) IndexError(index);
        List()->insertItem(index, ToQString(s));
    }
    // A sorted widget moves the new item at once, so its row is looked up. An unsorted one appends
    // it as the last row.
    int32_t Add(const std::string& s) override {
        QListWidget* list = List();
        auto* item = new QListWidgetItem(ToQString(s));
        list->addItem(item);
        // A sorted list puts it in its place; otherwise it is the last (found without a search).
        return list->isSortingEnabled() ? list->row(item) : list->count() - 1;
    }
    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        // takeItem hands the item back to the caller, so it is deleted here.
        delete List()->takeItem(index);
    }
    // QListWidget::clear deletes every item. Objects attached to them are not freed.
    void Clear() override { List()->clear(); }

private:
    QListWidget* List() const { return qobject_cast<QListWidget*>(m_box.Widget()); }
    TCustomListBox& m_box;
};

// OnDrawItem and OnMeasureItem are published along with Style, and only the owner-draw styles call
// them.
static void PublishListBox(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    m.Add(Prop("BorderStyle", &TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle, BorderStyleType()).Default(1));
    PublishColor(m);
    m.Add(Prop("Columns", &TCustomListBox::GetColumns, &TCustomListBox::SetColumns).Default(0));
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(1));
    PublishFont(m);
    m.Add(Prop("IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight).Default(0));
    m.Add(Prop("ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight));
    m.Add(Prop("Items", &TCustomListBox::GetItems, &TCustomListBox::SetItems));
    m.Add(Prop("MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted).Default(0));
    m.Add(Prop("Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle, ListBoxStyleType()).Default(0));
    PublishTabs(m, true);
    m.Add(Prop("TabWidth", &TCustomListBox::GetTabWidth, &TCustomListBox::SetTabWidth).Default(0));
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    m.Add(Prop("OnDrawItem", &TCustomListBox::OnDrawItem));
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnMeasureItem", &TCustomListBox::OnMeasureItem));
    PublishMouse(m);
}

WINLIB_DEFINE_CLASS(TCustomListBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TListBox, TCustomListBox, PublishListBox)

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<TListBoxStrings>(*this)) {
    // A new list box is 121 × 97 pixels, painted in clWindow, and can be reached with Tab.
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

namespace {

// Draws the items of an owner-draw list or combo box through the control; a standard one Qt draws.
class TOwnerDrawDelegate final : public QStyledItemDelegate {
public:
    // Keeps a plain pointer to the control. The control's destructor calls Detach, so a paint that
    // comes after it falls back to Qt's drawing.
    TOwnerDrawDelegate(TOwnerDrawList& list, QObject* parent) : QStyledItemDelegate(parent), m_list(&list) {}
    void Detach() { m_list = nullptr; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Without a control, or while it does not owner-draw, Qt's styled drawing is used.
        if (!m_list || !m_list->OwnerDraws()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Qt's view state is turned into the odSelected, odGrayed and odFocused bits given to the
        // control.
        uint8_t state = 0;
        if (option.state & QStyle::State_Selected) state |= odSelected;
        if (!(option.state & QStyle::State_Enabled)) state |= odGrayed;
        if (option.state & QStyle::State_HasFocus) state |= odFocused;
        CallSafely([&] { m_list->DrawItem(*painter, option.rect, index.row(), state); });
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!m_list || !m_list->OwnerDraws()) return QStyledItemDelegate::sizeHint(option, index);
        // If the measuring call gives no answer, the height stays 1, and any answer below 1 is
        // raised to 1, so no item collapses to nothing.
        int32_t height = 1;
        CallSafely([&] { height = m_list->MeasureItem(index.row()); });
        return QSize(option.rect.width(), std::max(height, 1));
    }

private:
    TOwnerDrawList* m_list;
};

// Draws item [index] of an owner-draw list at [rect] of its view: the item canvas ([canvas] on
// [image]) covers the view's [area], so handlers draw at the rectangle they are given; without
// an OnDrawItem handler the item's [text] is written.
void DrawOwnerItem(TWinControl& control, TCanvas& canvas, std::shared_ptr<QImage>& image, QSize area, QPainter& painter,
                   const QRect& rect, int32_t index, uint8_t state, const TDrawItemEvent& onDrawItem,
                   const QString& text) {
    // The canvas covers the whole view, grown to reach the item's rectangle and capped at 8192 ×
    // 8192. An item 40 pixels tall at y = 180 in a 100 × 200 view needs 220 pixels of height.
    area = area.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1)).boundedTo(QSize(8192, 8192));
    // The image is replaced only when its size changes, and the canvas is retargeted to the new
    // image.
    if (image->size() != area) {
        image = std::make_shared<QImage>(area, QImage::Format_RGB32);
        canvas.SetTarget(image);
    }
    // Font and colors are reset before every item, so a handler's changes for one item do not
    // carry over to the next.
    canvas.GetFont()->Assign(control.GetFont());
    const bool selected = state & odSelected;
    canvas.GetBrush()->SetColor(selected ? clHighlight : control.GetColor());
    canvas.GetFont()->SetColor(selected ? clHighlightText : control.GetFont()->GetColor());
    // QRect's right() and bottom() are inclusive while TRect's edges are not. QRect(0, 0, 100, 20)
    // has right() 99, so Right becomes 100.
    const TRect r{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
    canvas.FillRect(r);
    // Taken before the handler runs, because the handler may free the control, and the canvas and
    // image with it.
    const auto alive = control.LifeToken();
    if (onDrawItem.IsAssigned()) onDrawItem(&control, index, r, state);
    else canvas.TextOut(r.Left + 2, r.Top, FromQString(text));
    if (alive.expired()) return;   // the handler freed the control
    // Only the item's own rectangle is copied to the view, at the same place it was drawn on the
    // canvas.
    painter.drawImage(rect, *image, rect);
}

// The height of an item: [itemHeight], or OnMeasureItem's answer for a variable style.
int32_t MeasureOwnerItem(TWinControl& control, int32_t itemHeight, bool variable, int32_t index,
                         const TMeasureItemEvent& onMeasureItem) {
    // OnMeasureItem is called only for a variable style. The answer is clamped to 1..1000, so 0
    // becomes 1 and 5000 becomes 1000.
    int32_t height = itemHeight;
    if (variable) onMeasureItem(&control, index, height);
    return std::clamp(height, 1, 1000);
}

}  // namespace

// The delegate belongs to the widget and may outlive the control, so it is detached rather than
// deleted.
TCustomListBox::~TCustomListBox() {
    if (auto* delegate = static_cast<TOwnerDrawDelegate*>(m_delegate)) delegate->Detach();
}

// Created on first use with a 1 × 1 image. DrawOwnerItem then resizes the image to the view.
TCanvas* TCustomListBox::GetCanvas() {
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>();
        m_itemImage = std::make_shared<QImage>(QSize(1, 1), QImage::Format_RGB32);
        m_canvas->SetTarget(m_itemImage);
    }
    return m_canvas.get();
}

// Fixed-height owner-draw styles answer with m_itemHeight. Only lbOwnerDrawVariable asks
// OnMeasureItem.
int32_t TCustomListBox::MeasureItem(int32_t index) {
    return MeasureOwnerItem(*this, m_itemHeight, m_style == TListBoxStyle::lbOwnerDrawVariable, index, OnMeasureItem);
}

void TCustomListBox::DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) {
    QListWidget* list = ListWidget();
    // Rows outside the list and empty rectangles are skipped, so a handler never sees an invalid
    // index.
    if (!list || index < 0 || index >= list->count() || rect.isEmpty()) return;
    TCanvas* canvas = GetCanvas();
    DrawOwnerItem(*this, *canvas, m_itemImage, list->viewport()->size(), painter, rect, index, state, OnDrawItem,
                  list->item(index)->text());
}

QListWidget* TCustomListBox::ListWidget() const { return qobject_cast<QListWidget*>(WidgetIfAllocated()); }

QWidget* TCustomListBox::CreateWidget(QWidget* parent) { return new TWinWidget<QListWidget>(this, parent); }

void TCustomListBox::InitializeWidget(QWidget& widget) {
    auto& list = static_cast<QListWidget&>(widget);
    list.setSortingEnabled(m_sorted);
    // MultiSelect off gives single selection. With MultiSelect on, ExtendedSelect picks the
    // extended mode (Shift and Ctrl ranges) over plain toggling.
    list.setSelectionMode(m_multiSelect ? (m_extendedSelect ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::MultiSelection)
                                        : QAbstractItemView::SingleSelection);
    list.setFrameShape(m_borderStyle == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    // The delegate is installed for every list box and falls back to Qt while the style is
    // standard. Its Qt parent is the list, which owns it.
    auto* delegate = new TOwnerDrawDelegate(*this, &list);
    m_delegate = delegate;
    list.setItemDelegate(delegate);
    // A selection the user makes is a click; one a program makes is not.
    QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [this] {
        if (m_selecting) return;
        CallSafely([this] { Click(); });
    });
    TWinControl::InitializeWidget(widget);
}

void TCustomListBox::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

TStrings* TCustomListBox::GetItems() const { return m_items.get(); }

void TCustomListBox::SetItems(TStrings* value) {
    if (value && value != m_items.get()) m_items->Assign(value);
}

// Returns -1 when there is no widget or no current row.
int32_t TCustomListBox::GetItemIndex() const {
    QListWidget* list = ListWidget();
    return list ? list->currentRow() : -1;
}

void TCustomListBox::SetItemIndex(int32_t value) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list) return;
    // Any value outside -1..count−1 is treated as -1, which clears the selection.
    if (value < -1 || value >= list->count()) value = -1;
    m_selecting = true;
    if (value < 0) {
        list->setCurrentRow(-1);
        list->clearSelection();
    } else {
        // In multi-select mode only the current row moves and the selection is kept. Otherwise the
        // row becomes the only selected one.
        list->setCurrentRow(value, m_multiSelect ? QItemSelectionModel::Current : QItemSelectionModel::ClearAndSelect);
    }
    m_selecting = false;
}

void TCustomListBox::SetMultiSelect(bool value) {
    m_multiSelect = value;
    if (QListWidget* list = ListWidget())
        list->setSelectionMode(value ? (m_extendedSelect ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::MultiSelection)
                                     : QAbstractItemView::SingleSelection);
}

// Re-applies the selection mode, because ExtendedSelect matters only together with MultiSelect.
void TCustomListBox::SetExtendedSelect(bool value) {
    m_extendedSelect = value;
    SetMultiSelect(m_multiSelect);
}

void TCustomListBox::SetSorted(bool value) {
    m_sorted = value;
    if (QListWidget* list = ListWidget()) {
        list->setSortingEnabled(value);
        // Turning sorting on sorts the existing items at once. Turning it off leaves them in their
        // current order.
        if (value) list->sortItems();
    }
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    m_style = value;
    if (QListWidget* list = ListWidget()) {
        // Uniform sizes let Qt measure one item for all of them. A variable style needs every row
        // measured, and doItemsLayout re-queries the heights.
        list->setUniformItemSizes(value != TListBoxStyle::lbOwnerDrawVariable);
        list->doItemsLayout();
        list->viewport()->update();
    }
}

void TCustomListBox::SetItemHeight(int32_t value) {
    // Heights of 0 or less are ignored and the old height stays.
    if (value <= 0) return;
    m_itemHeight = value;
    if (QListWidget* list = ListWidget()) list->doItemsLayout();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    m_borderStyle = value;
    if (QListWidget* list = ListWidget())
        list->setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// Returns -1 without MultiSelect or without a widget, and otherwise the number of selected items.
int32_t TCustomListBox::GetSelCount() const {
    QListWidget* list = ListWidget();
    if (!list || !m_multiSelect) return -1;
    return static_cast<int32_t>(list->selectedItems().size());
}

bool TCustomListBox::GetSelected(int32_t index) const {
    // Widget() is not const, hence the cast. No widget, or an index outside the list, throws.
    auto* list = qobject_cast<QListWidget*>(const_cast<TCustomListBox*>(this)->Widget());
    if (!list || index < 0 || index >= list->count()) IndexError(index);
    return list->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int32_t index, bool value) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    if (!list || index < 0 || index >= list->count()) IndexError(index);
    m_selecting = true;
    // In single-select mode, selecting an item makes it current, which replaces the old selection.
    // Deselecting, or any change in multi-select mode, touches only that item.
    if (!m_multiSelect && value) list->setCurrentRow(index);
    else list->item(index)->setSelected(value);
    m_selecting = false;
}

// The item under the point (1, 1) of the viewport is the first visible one. An empty list or empty
// space gives 0.
int32_t TCustomListBox::GetTopIndex() const {
    QListWidget* list = ListWidget();
    if (!list || list->count() == 0) return 0;
    const QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

void TCustomListBox::SetTopIndex(int32_t value) {
    auto* list = qobject_cast<QListWidget*>(Widget());
    // Indices outside the list are ignored.
    if (!list || value < 0 || value >= list->count()) return;
    list->scrollToItem(list->item(value), QAbstractItemView::PositionAtTop);
}

void TCustomListBox::Clear() { m_items->Clear(); }

// visualItemRect is in viewport coordinates, so it is shifted by the viewport's offset into list
// coordinates and given exclusive right and bottom edges. An index outside the list gives an empty
// TRect.
TRect TCustomListBox::ItemRect(int32_t index) const {
    QListWidget* list = ListWidget();
    if (!list || index < 0 || index >= list->count()) return {};
    QRect r = list->visualItemRect(list->item(index));
    r.translate(list->viewport()->pos());
    return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// [point] is in list coordinates and is mapped into the viewport. Over no item, [existing] chooses
// between -1 and count, which is the index past the last item.
int32_t TCustomListBox::ItemAtPos(QPoint point, bool existing) const {
    QListWidget* list = ListWidget();
    if (!list) return -1;
    QListWidgetItem* item = list->itemAt(list->viewport()->mapFrom(list, point));
    if (item) return list->row(item);
    return existing ? -1 : list->count();
}

// ==== TCustomComboBox ============================================================================

class TCustomComboBox::TComboStrings final : public TStrings {
public:
    explicit TComboStrings(TCustomComboBox& box) : m_box(box) {}

    int32_t GetCount() const override { return Combo()->count(); }
    std::string Get(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FromQString(Combo()->itemText(index));
    }
    void Put(int32_t index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->setItemText(index, ToQString(s));
    }
    TObject* GetObject(int32_t index) const override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        return static_cast<TObject*>(Combo()->itemData(index).value<void*>());
    }
    void PutObject(int32_t index, TObject* object) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->setItemData(index, QVariant::fromValue<void*>(object));
    }
    void Insert(int32_t index, const std::string& s) override {
        if (index < 0 || index > GetCount()) IndexError(index);
        QComboBox* c = Combo();
        // An editable combo box shows the text of the first item inserted into it. The typed text
        // is saved so it can be put back.
        const bool keepText = c->isEditable();
        const QString text = keepText ? c->currentText() : QString();
        c->insertItem(index, ToQString(s));
        if (keepText && c->count() == 1) {
            // The first item of an editable combo box does not replace what it shows.
            c->setCurrentIndex(-1);
            c->setEditText(text);
        }
    }
    // With Sorted, a binary search finds the first item that compares greater with CompareText, so
    // equal items keep the order they were added in. For "apple" and "Cherry", "banana" goes to
    // index 1.
    int32_t Add(const std::string& s) override {
        QComboBox* c = Combo();
        int32_t index = c->count();
        if (m_box.m_sorted) {
            // The items are in order: the new one goes after the last one not greater than it.
            int32_t low = 0, high = c->count();
            while (low < high) {
                const int32_t middle = low + (high - low) / 2;
                if (CompareText(FromQString(c->itemText(middle)), s) <= 0) low = middle + 1;
                else high = middle;
            }
            index = low;
        }
        // Goes through Insert, so the first item of an editable box still keeps the typed text.
        Insert(index, s);
        return index;
    }
    void Delete(int32_t index) override {
        if (index < 0 || index >= GetCount()) IndexError(index);
        Combo()->removeItem(index);
    }
    // Removing the items of an editable box keeps the text typed in its edit field.
    void Clear() override {
        QComboBox* c = Combo();
        const QString text = c->isEditable() ? c->currentText() : QString();
        c->clear();
        if (c->isEditable()) c->setEditText(text);
    }

private:
    // Goes through Widget(), as the list box adapter does.
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(m_box.Widget()); }
    TCustomComboBox& m_box;
};

static void PublishComboBox(TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    // DropDownCount defaults to 8 rows. The widget always shows at least 1.
    m.Add(Prop("DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount).Default(8));
    PublishEnabled(m);
    PublishFont(m);
    m.Add(Prop("ItemHeight", &TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight));
    m.Add(Prop("Items", &TCustomComboBox::GetItems, &TCustomComboBox::SetItems));
    m.Add(Prop("MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength).Default(0));
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    m.Add(Prop("Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted).Default(0));
    m.Add(Prop("Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle, ComboBoxStyleType()).Default(0));
    PublishTabs(m, true);
    m.Add(Prop("Text", &TControl::GetText, &TControl::SetText));
    PublishVisible(m);
    m.Add(Prop("OnChange", &TCustomComboBox::OnChange));
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    m.Add(Prop("OnDrawItem", &TCustomComboBox::OnDrawItem));
    m.Add(Prop("OnDropDown", &TCustomComboBox::OnDropDown));
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnMeasureItem", &TCustomComboBox::OnMeasureItem));
}

WINLIB_DEFINE_CLASS(TCustomComboBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TComboBox, TCustomComboBox, PublishComboBox)

namespace {

// A combo box that reports when its list opens.
class TComboWidget : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set by TCustomComboBox::CreateWidget and called just before the list is shown, so an
    // OnDropDown handler can still fill the items.
    std::function<void()> DroppingDown;
    void showPopup() override {
        if (DroppingDown) DroppingDown();
        QComboBox::showPopup();
    }
};

}  // namespace

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<TComboStrings>(*this)) {
    // A new combo box is 145 × 21 pixels, painted in clWindow, and can be reached with Tab.
    SetBounds(0, 0, 145, 21);
    SetColor(clWindow);
    SetTabStop(true);
}

// As in the list box, the delegate may outlive the control, so it is detached.
TCustomComboBox::~TCustomComboBox() {
    if (auto* delegate = static_cast<TOwnerDrawDelegate*>(m_delegate)) delegate->Detach();
}

// Only csOwnerDrawVariable asks OnMeasureItem; the other styles use m_itemHeight.
int32_t TCustomComboBox::MeasureItem(int32_t index) {
    return MeasureOwnerItem(*this, m_itemHeight, m_style == TComboBoxStyle::csOwnerDrawVariable, index, OnMeasureItem);
}

void TCustomComboBox::DrawItem(QPainter& painter, const QRect& rect, int32_t index, uint8_t state) {
    QComboBox* combo = ComboBox();
    // Rows outside the items and empty rectangles are skipped.
    if (!combo || index < 0 || index >= combo->count() || rect.isEmpty()) return;
    TCanvas* canvas = GetCanvas();
    DrawOwnerItem(*this, *canvas, m_canvasImage, combo->view()->viewport()->size(), painter, rect, index, state,
                  OnDrawItem, combo->itemText(index));
}

// A non-editable owner-draw box with an item chosen has that item drawn into its edit field,
// marked selected and focused while the box has focus. The base paint runs afterwards, unless the
// handler freed the control.
void TCustomComboBox::PaintWindow(QPainter& painter) {
    QComboBox* combo = ComboBox();
    if (combo && OwnerDraws() && !combo->isEditable() && combo->currentIndex() >= 0) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const auto alive = LifeToken();
        DrawItem(painter, field, combo->currentIndex(), combo->hasFocus() ? odSelected | odFocused : 0);
        if (alive.expired()) return;
    }
    TWinControl::PaintWindow(painter);
}

void TCustomComboBox::UseOwnerDrawDelegate() {
    // Qt draws the items of a standard combo box its own way; the delegate comes with the first
    // owner-draw style and then draws standard items through Qt again should the style change back.
    QComboBox* combo = ComboBox();
    // Installed at most once, and only when a widget exists and the style is owner-draw. Once
    // present, the delegate stays even if the style changes back.
    if (!combo || m_delegate || !OwnerDraws()) return;
    auto* delegate = new TOwnerDrawDelegate(*this, combo);
    combo->setItemDelegate(delegate);
    m_delegate = delegate;
}

// Created on first use with an image the size of the control, clamped to 1..8192 on each side and
// filled with the control's color. DrawOwnerItem replaces it when the view's size differs.
TCanvas* TCustomComboBox::GetCanvas() {
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>();
        m_canvasImage = std::make_shared<QImage>(QSize(std::clamp(GetWidth(), 1, 8192), std::clamp(GetHeight(), 1, 8192)),
                                                 QImage::Format_RGB32);
        m_canvasImage->fill(QColor(ColorToQRgb(GetColor())));
        m_canvas->SetTarget(m_canvasImage);
    }
    return m_canvas.get();
}

QComboBox* TCustomComboBox::ComboBox() const { return qobject_cast<QComboBox*>(WidgetIfAllocated()); }

QWidget* TCustomComboBox::CreateWidget(QWidget* parent) {
    // The DroppingDown hook is bound here, before InitializeWidget, so the very first dropdown
    // already calls OnDropDown.
    auto* w = new TWinWidget<TComboWidget>(this, parent);
    w->DroppingDown = [this] { CallSafely([this] { OnDropDown(this); }); };
    return w;
}

void TCustomComboBox::InitializeWidget(QWidget& widget) {
    auto& combo = static_cast<QComboBox&>(widget);
    // Only csDropDown and csSimple get an edit field. The other three styles choose from the list
    // alone.
    combo.setEditable(m_style == TComboBoxStyle::csDropDown || m_style == TComboBoxStyle::csSimple);
    combo.setMaxVisibleItems(std::max(m_dropDownCount, 1));
    // NoInsert keeps Return in the edit field from adding the typed text to the items.
    combo.setInsertPolicy(QComboBox::NoInsert);
    UseOwnerDrawDelegate();
    if (combo.isEditable()) combo.setEditText(ToQString(TControl::GetText()));
    // Changes typed in the edit field fire OnChange. Changes that SetText and SetItemIndex make
    // are held back by m_settingText.
    QObject::connect(&combo, &QComboBox::editTextChanged, &combo, [this](const QString&) {
        if (m_settingText) return;
        CallSafely([this] { OnChange(this); });
    });
    // A pick from the list fires OnChange for non-editable boxes only, since an editable box
    // already fired it through editTextChanged. Click follows either way.
    QObject::connect(&combo, &QComboBox::activated, &combo, [this](int) {
        CallSafely([this] {
            if (!ComboBox()->isEditable()) OnChange(this);
            Click();
        });
    });
    TWinControl::InitializeWidget(widget);
}

void TCustomComboBox::ColorChanged() {
    if (QWidget* w = WidgetIfAllocated()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
    }
    TWinControl::ColorChanged();
}

std::string TCustomComboBox::GetText() const {
    // QComboBox::currentText returns the edit text in an editable box and the current item's text
    // otherwise.
    if (QComboBox* c = ComboBox()) return FromQString(c->currentText());
    return TControl::GetText();
}

void TCustomComboBox::SetText(const std::string& value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) {
        TControl::SetText(value);
        return;
    }
    m_settingText = true;
    if (c->isEditable()) {
        // MatchFixedString matches regardless of case. With no match, index -1 clears the current
        // item, but the edit text is still set exactly as given.
        const int index = c->findText(ToQString(value), Qt::MatchFixedString);
        c->setCurrentIndex(index);
        c->setEditText(ToQString(value));
    } else {
        // A non-editable box can show only a listed item. Text that matches none selects -1, so
        // the box shows nothing.
        c->setCurrentIndex(c->findText(ToQString(value), Qt::MatchFixedString));
    }
    m_settingText = false;
}

TStrings* TCustomComboBox::GetItems() const { return m_items.get(); }

void TCustomComboBox::SetItems(TStrings* value) {
    if (value && value != m_items.get()) m_items->Assign(value);
}

int32_t TCustomComboBox::GetItemIndex() const {
    QComboBox* c = ComboBox();
    return c ? c->currentIndex() : -1;
}

void TCustomComboBox::SetItemIndex(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) return;
    // Values outside -1..count−1 become -1. In an editable box the edit text is then emptied too.
    if (value < -1 || value >= c->count()) value = -1;
    m_settingText = true;
    c->setCurrentIndex(value);
    if (value < 0 && c->isEditable()) c->setEditText(QString());
    m_settingText = false;
}

// Switching style changes whether there is an edit field. The owner-draw delegate is added the
// first time an owner-draw style arrives.
void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    m_style = value;
    if (QComboBox* c = ComboBox())
        c->setEditable(value == TComboBoxStyle::csDropDown || value == TComboBoxStyle::csSimple);
    UseOwnerDrawDelegate();
}

void TCustomComboBox::SetDropDownCount(int32_t value) {
    m_dropDownCount = value;
    if (QComboBox* c = ComboBox()) c->setMaxVisibleItems(std::max(value, 1));
}

void TCustomComboBox::SetMaxLength(int32_t value) {
    m_maxLength = std::max(value, 0);
    // Only an editable box has a line edit to limit, and 0 maps to Qt's 32767.
    if (QComboBox* c = ComboBox(); c && c->lineEdit()) c->lineEdit()->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

void TCustomComboBox::SetSorted(bool value) {
    m_sorted = value;
    // Sorts the existing items once. From then on Add keeps them in order with its binary search,
    // and turning Sorted off leaves the current order.
    if (QComboBox* c = ComboBox(); c && value) c->model()->sort(0);
}

bool TCustomComboBox::GetDroppedDown() const {
    QComboBox* c = ComboBox();
    // The popup's visibility stands for the dropped-down state, and there is none without a
    // widget.
    return c && c->view() && c->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c) return;
    if (value) c->showPopup();
    else c->hidePopup();
}

int32_t TCustomComboBox::GetSelStart() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit()) return 0;
    QLineEdit* e = c->lineEdit();
    // Same byte conversion as TCustomEdit::GetSelStart. Without an edit field the result is 0.
    return ByteOffset(e->text(), e->hasSelectedText() ? e->selectionStart() : e->cursorPosition());
}

void TCustomComboBox::SetSelStart(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (c && c->lineEdit()) c->lineEdit()->setCursorPosition(CharacterOffset(c->lineEdit()->text(), value));
}

int32_t TCustomComboBox::GetSelLength() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit() || !c->lineEdit()->hasSelectedText()) return 0;
    return static_cast<int32_t>(FromQString(c->lineEdit()->selectedText()).size());
}

void TCustomComboBox::SetSelLength(int32_t value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (!c || !c->lineEdit()) return;
    QLineEdit* e = c->lineEdit();
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    // Same byte-length selection as TCustomEdit::SetSelLength, applied to the combo box's edit
    // field.
    e->setSelection(start, SelectionEnd(e->text(), start, value) - start);
}

std::string TCustomComboBox::GetSelText() const {
    QComboBox* c = ComboBox();
    if (!c || !c->lineEdit()) return {};
    // Unlike TCustomEdit, the selected text is read directly from Qt rather than cut by byte
    // offsets.
    return FromQString(c->lineEdit()->selectedText());
}

void TCustomComboBox::SetSelText(const std::string& value) {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (c && c->lineEdit()) c->lineEdit()->insert(ToQString(value));
}

// Empties the items and then the text, through SetText so OnChange is held back.
void TCustomComboBox::Clear() {
    m_items->Clear();
    SetText({});
}

void TCustomComboBox::SelectAll() {
    auto* c = qobject_cast<QComboBox*>(Widget());
    if (c && c->lineEdit()) c->lineEdit()->selectAll();
}

// ==== TScrollBar =================================================================================

WINLIB_DEFINE_CLASS(TScrollBar, TWinControl, [](TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    m.Add(Prop("Kind", &TScrollBar::GetKind, &TScrollBar::SetKind, ScrollBarKindType()).Default(0));
    m.Add(Prop("LargeChange", &TScrollBar::GetLargeChange, &TScrollBar::SetLargeChange).Default(1));
    m.Add(Prop("Max", &TScrollBar::GetMax, &TScrollBar::SetMax).Default(100));
    m.Add(Prop("Min", &TScrollBar::GetMin, &TScrollBar::SetMin).Default(0));
    m.Add(Prop("PageSize", &TScrollBar::GetPageSize, &TScrollBar::SetPageSize).Default(0));
    PublishParentCtl3D(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    m.Add(Prop("Position", &TScrollBar::GetPosition, &TScrollBar::SetPosition).Default(0));
    PublishShowHint(m);
    m.Add(Prop("SmallChange", &TScrollBar::GetSmallChange, &TScrollBar::SetSmallChange).Default(1));
    PublishTabs(m, true);
    PublishVisible(m);
    m.Add(Prop("OnChange", &TScrollBar::OnChange));
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    m.Add(Prop("OnScroll", &TScrollBar::OnScroll));
})

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 17);
    SetTabStop(true);
}

QWidget* TScrollBar::CreateWidget(QWidget* parent) {
    // Kind 0 builds a horizontal bar and 1 a vertical one.
    return new TWinWidget<QScrollBar>(this, m_kind == 0 ? Qt::Horizontal : Qt::Vertical, parent);
}

void TScrollBar::InitializeWidget(QWidget& widget) {
    auto& bar = static_cast<QScrollBar&>(widget);
    bar.setRange(m_min, m_max);
    bar.setValue(m_position);
    // PageStep() supplies Qt's page step, and the setters for LargeChange and PageSize refresh it.
    bar.setPageStep(PageStep());
    bar.setSingleStep(m_smallChange);
    QObject::connect(&bar, &QScrollBar::actionTriggered, &bar, [this](int action) {
        CallSafely([this, action] {
            auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated());
            if (!b) return;
            // Indexed by Qt's QAbstractSlider::SliderAction values 0..7, from NoAction through
            // SliderToMaximum. Anything else reports scEndScroll.
            static constexpr TScrollCode Codes[] = {TScrollCode::scEndScroll, TScrollCode::scLineDown, TScrollCode::scLineUp,
                                                    TScrollCode::scPageDown, TScrollCode::scPageUp, TScrollCode::scTrack,
                                                    TScrollCode::scTop, TScrollCode::scBottom};
            const auto code = action >= 0 && action < 8 ? Codes[action] : TScrollCode::scEndScroll;
            int32_t pos = b->sliderPosition();
            // OnScroll gets the slider position by reference. A position the handler changes is
            // written back to the slider.
            OnScroll(this, static_cast<uint8_t>(code), pos);
            if (pos != b->sliderPosition()) b->setSliderPosition(pos);
        });
    });
    // Value changes from the user reach SetPosition. m_syncing holds back those that SetParams
    // causes.
    QObject::connect(&bar, &QScrollBar::valueChanged, &bar, [this](int value) {
        if (m_syncing) return;
        CallSafely([this, value] { SetPosition(value); });
    });
    TWinControl::InitializeWidget(widget);
}

void TScrollBar::SetKind(uint8_t value) {
    // Only kinds 0 and 1 are accepted, and the same kind does nothing. Changing it swaps width and
    // height, so a 121 × 17 horizontal bar becomes 17 × 121.
    if (value > 1 || value == m_kind) return;
    m_kind = value;
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setOrientation(value == 0 ? Qt::Horizontal : Qt::Vertical);
}

void TScrollBar::SetLargeChange(int16_t value) {
    // Values below 1 are raised to 1.
    m_largeChange = std::max<int16_t>(value, 1);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setPageStep(PageStep());
}

void TScrollBar::SetPageSize(int32_t value) {
    // Negative page sizes become 0.
    m_pageSize = std::max(value, 0);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setPageStep(PageStep());
}

void TScrollBar::SetSmallChange(int16_t value) {
    // Values below 1 are raised to 1, so each arrow step moves at least one unit.
    m_smallChange = std::max<int16_t>(value, 1);
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) b->setSingleStep(m_smallChange);
}

// Throws when max < min and otherwise clamps the position into the range. Position 150 with range
// 0..100 becomes 100. OnChange fires only when the position moves, not when only the range
// changes.
void TScrollBar::SetParams(int32_t position, int32_t min, int32_t max) {
    if (max < min) throw EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    const bool changed = position != m_position;
    m_min = min;
    m_max = max;
    m_position = position;
    if (auto* b = qobject_cast<QScrollBar*>(WidgetIfAllocated())) {
        // m_syncing keeps the widget's valueChanged from calling SetPosition again while the range
        // and value are pushed to it.
        m_syncing = true;
        b->setRange(min, max);
        b->setValue(position);
        m_syncing = false;
    }
    if (changed) OnChange(this);
}

// ==== TCustomGroupBox ============================================================================

WINLIB_DEFINE_CLASS(TCustomGroupBox, TWinControl, nullptr)
WINLIB_DEFINE_CLASS(TGroupBox, TCustomGroupBox, [](TClassMembers& m) {
    PublishAnchorsAndAlign(m);
    PublishCaption(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishFont(m);
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, false);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishMouse(m);
})

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

QWidget* TCustomGroupBox::CreateWidget(QWidget* parent) { return new TWinWidget<QGroupBox>(this, parent); }

// The caption becomes the frame's title. The group box measures nothing, so its bounds stay.
void TCustomGroupBox::TextChanged() {
    if (auto* g = qobject_cast<QGroupBox*>(WidgetIfAllocated())) g->setTitle(ToQString(GetText()));
}

}  // namespace winlib
