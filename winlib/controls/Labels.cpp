// Labels.cpp — TCustomLabel and TLabel.
#include "winlib/controls/Labels.h"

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

// ==== TCustomLabel ===============================================================================

WINLIB_DEFINE_CLASS(TCustomLabel, TGraphicControl, nullptr)

WINLIB_DEFINE_CLASS(TLabel, TCustomLabel, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("Alignment", &TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment).Default(0));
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
    SetBounds(0, 0, 65, 17);
    // With ParentColor set, a new label takes its parent's colour.
    SetParentColor(true);
}

void TCustomLabel::SetAlignment(TAlignment value) {
    // Only the three values that index the Aligns table in PaintControl are accepted.
    CheckEnumValue("Alignment", static_cast<size_t>(value), 3);
    m_alignment = value;
    Invalidate();
}
void TCustomLabel::SetAutoSize(bool value) {
    SettleBounds(); // a label that stops sizing itself keeps the size its text gave it
    m_autoSize = value;
    AdjustBounds();
}
void TCustomLabel::SetWordWrap(bool value) {
    SettleBounds(); // wrapped text is measured at the width the text had before
    m_wordWrap = value;
    AdjustBounds();
    Invalidate();
}
void TCustomLabel::SetTransparent(bool value) {
    m_transparent = value;
    Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool value) {
    m_showAccelChar = value;
    // Showing accelerators hides the '&' marks, which changes the measured text size.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
    // Moving the free notification from the old control to the new one lets Notification clear the
    // pointer when that control is destroyed.
    if (m_focusControl) m_focusControl->RemoveFreeNotification(this);
    m_focusControl = control;
    if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    // Clearing the pointer when its control is removed leaves FocusLabelAccelerator no freed
    // control to focus.
    if (operation == TOperation::opRemove && component == m_focusControl) m_focusControl = nullptr;
}

void TCustomLabel::TextChanged() {
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::AdjustBounds() {
    // A label that does not size itself, or one still loading, keeps its bounds here.
    if (!m_autoSize || HasState(csLoading)) return;
    // Measuring loads the font and lays out the text: a label on a window no one sees yet (a
    // window made at start and shown later) measures when its size is needed. An aligned label
    // moves its neighbours, so it measures at once.
    if (GetAlign() == TAlign::alNone && !OnShowingWindow()) {
        // The measurement is marked as due; SettleDueBounds runs it when the size is needed.
        SetBoundsDue();
        return;
    }
    Measure();
}

void TCustomLabel::SettleDueBounds() { Measure(); }

void TCustomLabel::Measure() {
    const QFontMetrics metrics(GetFont()->ToQFont());
    QString text = ToQString(GetText());
    const int flags = m_wordWrap ? Qt::TextWordWrap : 0;
    // A wrapped label is measured at its current width in a tall area; an unwrapped one gets a
    // 10000-wide area so its line is not broken.
    const QRect area = m_wordWrap ? QRect(0, 0, std::max(GetWidth(), 1), 10000) : QRect(0, 0, 10000, 10000);
    const QRect bounds = metrics.boundingRect(area, flags | (m_showAccelChar ? Qt::TextShowMnemonic : 0),
                                              text.isEmpty() ? QStringLiteral(" ") : text);
    // A wrapped label keeps its width and only its height follows the text.
    const int width = m_wordWrap ? GetWidth() : (text.isEmpty() ? 0 : bounds.width());
    SetBounds(GetLeft(), GetTop(), width, bounds.height());
}

void TCustomLabel::PaintControl(QPainter& painter) {
    const QRect r(0, 0, GetWidth(), GetHeight());
    // A transparent label skips the fill and leaves what is under it visible.
    if (!m_transparent) painter.fillRect(r, QColor(ColorToQRgb(GetColor())));
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(QColor(ColorToQRgb(GetEnabled() ? GetFont()->GetColor() : clGrayText)));
    static constexpr Qt::Alignment Aligns[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    // The alignment indexes the table: 0 left, 1 right, 2 centred; the text always starts at the
    // top.
    int flags = static_cast<int>(Aligns[static_cast<size_t>(m_alignment)]) | Qt::AlignTop;
    if (m_wordWrap) flags |= Qt::TextWordWrap;
    flags |= m_showAccelChar ? Qt::TextShowMnemonic : 0;
    painter.drawText(r, flags, ToQString(GetText()));
    TGraphicControl::PaintControl(painter);
}

// Returns the character after the first single '&', upper-cased if it is an ASCII lower-case
// letter; "&&" is a literal ampersand and is skipped. Worked: "Save && &quit" gives 'Q'; a
// trailing '&' or no '&' gives 0.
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

bool FocusLabelAccelerator(TWinControl& parent, uint16_t key) {
    // Only ASCII keys can match, since accelerators are single chars; 0 never matches.
    if (key == 0 || key > 0x7F) return false;
    // The key is upper-cased the same way AccelCharOf upper-cases the caption's letter, so both
    // compare equal regardless of case.
    const char wanted = static_cast<char>(key >= 'a' && key <= 'z' ? key - 32 : key);
    // The labels directly on this control are searched first, then each visible child control in
    // depth-first order; the first label that focuses its control ends the search.
    for (TControl* c : parent.GraphicControls()) {
        auto* label = c->As<TCustomLabel>();
        if (!label || !label->GetVisible() || !label->GetEnabled() || !label->GetShowAccelChar()) continue;
        TWinControl* target = label->GetFocusControl();
        // The label needs a focus control that can take focus; otherwise the search goes on.
        if (target && AccelCharOf(label->GetCaption()) == wanted && target->CanFocus()) {
            target->SetFocus();
            return true;
        }
    }
    for (TWinControl* child : parent.WinControls())
        if (child->GetVisible() && FocusLabelAccelerator(*child, key)) return true;
    return false;
}

} // namespace kelvory::winlib
