// Placeholders.cpp — the 3-D world view, embedded-object container and media player stand-ins.
#include "winlib/palette/Placeholders.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ExtCtrls.h"
#include "winlib/Filer.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QPainter>
#include <QToolButton>

namespace kelvory::winlib {

using namespace detail;

namespace {
// The text is inset by 2 pixels, centred, word-wrapped, and drawn in the font's own colour.
void DrawNote(QPainter& painter, const QRect& rect, const TFont& font, const std::string& text) {
    painter.setFont(font.ToQFont());
    painter.setPen(QtColor(font.GetColor()));
    painter.drawText(rect.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, ToQString(text));
}
} // namespace

// ==== Tmorfit3dWorld ==============================================================================

WINLIB_DEFINE_CLASS(Tmorfit3dWorld, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    PublishParentShowHint(m);
    PublishShowHint(m);
    PublishTabs(m, false);
    PublishVisible(m);
    // The event is registered so that form files keep its handler. No code here ever calls it.
    m.Add(Prop("OnAfterInitialize", &Tmorfit3dWorld::OnAfterInitialize));
})

Tmorfit3dWorld::Tmorfit3dWorld(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 100, 100);
    SetColor(clGray);
}

std::string Tmorfit3dWorld::Note() { return "3-D view: " + std::string(NotAvailableNote); }

// The reader lambda replaces the stored bytes, and the writer appends them unchanged. The last
// argument writes ControlData only when some bytes are held, so a view read without data is saved
// without it.
void Tmorfit3dWorld::DefineProperties(TFiler& filer) {
    TCustomControl::DefineProperties(filer);
    // The bytes are the view's own; the reader has already checked their length against the file.
    filer.DefineBinaryProperty(
        "ControlData", [this](std::string_view data) { m_controlData.assign(data); },
        [this](std::string& data) { data += m_controlData; }, !m_controlData.empty());
}

void Tmorfit3dWorld::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    // The fill is always clGray, the colour the constructor also sets.
    painter.fillRect(r, QtColor(clGray));
    Frame3D(painter, r, clBtnShadow, clBtnHighlight, 1);
    TFont font;
    font.SetColor(clWhite);
    DrawNote(painter, r, font, Note());
}

// ==== TOleContainer ===============================================================================

WINLIB_DEFINE_CLASS(TOleContainer, TCustomControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AllowInPlace", &TOleContainer::GetAllowInPlace, &TOleContainer::SetAllowInPlace).Default(1));
    // 2 is aaDoubleClick, the third name, which matches the member's initial value.
    m.Add(Prop("AutoActivate", &TOleContainer::GetAutoActivate, &TOleContainer::SetAutoActivate).Default(2));
    m.Add(Prop("BorderStyle", &TOleContainer::GetBorderStyle, &TOleContainer::SetBorderStyle).Default(1));
    PublishCaption(m);
    PublishColor(m);
    PublishCtl3D(m);
    PublishDrag(m);
    PublishEnabled(m);
    PublishParentColor(m);
    PublishParentCtl3D(m);
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
})

TOleContainer::TOleContainer(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 121, 121);
    SetTabStop(true);
    SetColor(clWindow);
}

// Only checks and stores the value, with no repaint, because nothing drawn depends on it.
void TOleContainer::SetAutoActivate(TAutoActivate value) {
    CheckEnumValue("AutoActivate", static_cast<size_t>(value), TEnumNames<TAutoActivate>::Names.size());
    m_autoActivate = value;
}

void TOleContainer::SetBorderStyle(TBorderStyle value) {
    CheckEnumValue("BorderStyle", static_cast<size_t>(value), TEnumNames<TBorderStyle>::Names.size());
    m_borderStyle = value;
    // The border is drawn by PaintControl, so a change needs a repaint.
    Invalidate();
}

void TOleContainer::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    painter.fillRect(r, QtColor(GetColor()));
    if (m_borderStyle == TBorderStyle::bsSingle) Frame3D(painter, r, clBtnShadow, clBtnHighlight, 1);
    const std::string caption = GetText();
    // With a caption, the caption sits on the line above the note; without one, only the note is
    // shown.
    DrawNote(painter, r, *GetFont(),
             caption.empty() ? std::string(NotAvailableNote) : caption + "\n" + std::string(NotAvailableNote));
}

// ==== TMediaPlayer ================================================================================

const TTypeInfo& ButtonSetType() {
    // The set is stored in 16 bits to match TButtonSet; nine of them are used.
    static const TTypeInfo t = TTypeInfo::Set("TButtonSet", TypeInfoOf<TMPBtnType>(), TOrdType::U16);
    return t;
}

WINLIB_DEFINE_CLASS(TMediaPlayer, TWinControl, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AutoOpen", &TMediaPlayer::GetAutoOpen, &TMediaPlayer::SetAutoOpen).Default(0));
    m.Add(Prop("DeviceType", &TMediaPlayer::GetDeviceType, &TMediaPlayer::SetDeviceType).Default(0));
    PublishEnabled(m);
    m.Add(Prop("FileName", &TMediaPlayer::GetFileName, &TMediaPlayer::SetFileName));
    PublishParentShowHint(m);
    PublishPopupMenu(m);
    PublishShowHint(m);
    PublishTabs(m, true);
    m.Add(Prop("VisibleButtons", &TMediaPlayer::GetVisibleButtons, &TMediaPlayer::SetVisibleButtons, ButtonSetType())
              .Default(AllMediaButtons));
    PublishVisible(m);
    PublishEnterExit(m);
})

TMediaPlayer::TMediaPlayer(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 253, 30);
    SetTabStop(true);
}

void TMediaPlayer::SetDeviceType(TMPDeviceType value) {
    CheckEnumValue("DeviceType", static_cast<size_t>(value), TEnumNames<TMPDeviceType>::Names.size());
    m_deviceType = value;
}

void TMediaPlayer::SetVisibleButtons(TButtonSet value) {
    // Bits above the nine buttons are dropped; for example 0xFFFF is stored as 0x1FF. Before the
    // widget exists, ArrangeButtons finds no buttons and changes nothing.
    m_visibleButtons = value & AllMediaButtons;
    ArrangeButtons();
}

// QPointer::data() gives null before CreateWidget, and also after Qt deletes the buttons together
// with their bar.
QToolButton* TMediaPlayer::Button(TMPBtnType type) const { return m_buttons[static_cast<size_t>(type)].data(); }

QWidget* TMediaPlayer::CreateWidget(QWidget* parent) {
    auto* bar = new TWinWidget<QWidget>(this, parent);
    // Symbols drawn from text, so the bar needs no pictures: play, pause, stop, next, previous,
    // step, back, record, eject.
    static const char16_t* const Symbols[ButtonCount] = {u"\u25B6",  u"\u2016",  u"\u25A0", u"\u25B6|", u"|\u25C0",
                                                         u"\u25B7|", u"|\u25C1", u"\u25CF", u"\u25B2"};
    const QString note = ToQString("Media player: " + std::string(NotAvailableNote));
    for (int i = 0; i < ButtonCount; ++i) {
        // Each button is a child of the bar, so Qt deletes it with the bar, and its QPointer then
        // becomes null.
        auto* button = new QToolButton(bar);
        button->setText(QString::fromUtf16(Symbols[i]));
        button->setEnabled(false);
        button->setToolTip(note);
        m_buttons[static_cast<size_t>(i)] = button;
    }
    return bar;
}

void TMediaPlayer::InitializeWidget(QWidget& widget) {
    TWinControl::InitializeWidget(widget);
    ArrangeButtons();
}

void TMediaPlayer::BoundsChanged() {
    TWinControl::BoundsChanged();
    ArrangeButtons();
}

void TMediaPlayer::ArrangeButtons() {
    // The visible buttons share the width equally, in their fixed order.
    int visible = 0;
    // Counts only bits 0 to 8, which are the bits SetVisibleButtons keeps.
    for (int i = 0; i < ButtonCount; ++i) visible += (m_visibleButtons >> i) & 1;
    // Integer division leaves any remainder unused at the right: at width 253 with all nine
    // buttons, each is 28 wide and 1 pixel is left over. With no visible button, the width is 0
    // and every button is hidden.
    const int width = visible ? GetWidth() / visible : 0;
    int x = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        QToolButton* button = m_buttons[static_cast<size_t>(i)].data();
        // No buttons exist before CreateWidget, so calls made earlier skip them all.
        if (!button) continue;
        const bool shown = (m_visibleButtons >> i) & 1;
        button->setVisible(shown);
        if (!shown) continue;
        button->setGeometry(x, 0, width, GetHeight());
        x += width;
    }
}

} // namespace kelvory::winlib
