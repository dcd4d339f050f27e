// Buttons.cpp — TButton, TCheckBox, TRadioButton over their Qt buttons; TSpeedButton and TBitBtn.
#include "winlib/controls/Buttons.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"
#include "winlib/controls/ControlPaint_p.h"
#include "winlib/controls/ControlText_p.h"
#include "winlib/controls/Glyphs.h"
#include "winlib/controls/Panels.h"
#include "winlib/controls/RadioKeys_p.h"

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

// ==== Buttons ====================================================================================

WINLIB_DEFINE_CLASS(TButtonControl, TWinControl, nullptr)

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

// The order of the Add calls is the order in which properties are written to streams. Properties
// declared with Default(0) are written only when they are not 0.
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

// The TWinWidget sends every event of the push button through this control before Qt sees it.
QWidget* TButton::CreateWidget(QWidget* parent) { return new TWinWidget<QPushButton>(this, parent); }

// SetDefault may have run before the widget existed, so the stored flag is copied into it here.
// Using the button as the connection context cuts the signal off when the widget is destroyed, and
// CallSafely keeps exceptions from Click out of the Qt signal.
void TButton::InitializeWidget(QWidget& widget) {
    auto& button = static_cast<QPushButton&>(widget);
    button.setDefault(m_default);
    QObject::connect(&button, &QPushButton::clicked, &button, [this] { CallSafely([this] { Click(); }); });
    TButtonControl::InitializeWidget(widget);
}

void TButton::TextChanged() {
    // Without an allocated widget there is nothing to update.
    if (auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated())) b->setText(ToQString(GetText()));
}

// The flag is always stored, so a widget created later gets it in InitializeWidget.
void TButton::SetDefault(bool value) {
    m_default = value;
    if (auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated())) b->setDefault(value);
}

// Enter without Ctrl or Alt (Shift is allowed) first goes to the form's shortcuts, then to
// OnKeyDown, which can swallow it by setting the key to 0. The life token detects whether the
// handler freed the button. The key is always reported as handled, so it does not travel on.
bool TButton::KeyDown(uint16_t& key, TShiftState shift) {
    if (key == 13 && !(shift & (ssCtrl | ssAlt))) {
        if (TCustomForm* form = GetParentForm(this); form && form->IsShortCut(key, shift)) return true;
        const auto alive = LifeToken();
        OnKeyDown(this, key, shift);
        if (key == 0 || alive.expired()) return true; // handled, or the handler freed the button
        Click();
        return true;
    }
    return TButtonControl::KeyDown(key, shift);
}

// The parent form gets the modal result before the base Click runs, so anything that runs there
// already sees the form's result set.
void TButton::Click() {
    if (m_modalResult != 0) {
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(m_modalResult);
    }
    TButtonControl::Click();
}

// Check boxes and radio buttons share one published list. Only check boxes add AllowGrayed and
// State, and only radio buttons add DblClick; the getters differ because the two do not share a
// checked-state base.
static void PublishCheckCommon(TClassMembers& m, bool checkBox) {
    PublishAnchorsAndAlign(m);
    if (checkBox) {
        m.Add(Prop("Alignment", &TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment).Default(1));
        m.Add(Prop("AllowGrayed", &TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(0));
    } else {
        m.Add(Prop("Alignment", &TRadioButton::GetAlignment, &TRadioButton::SetAlignment).Default(1));
    }
    PublishCaption(m);
    if (checkBox)
        m.Add(Prop("Checked", &TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked).Default(0));
    else
        m.Add(Prop("Checked", &TRadioButton::GetChecked, &TRadioButton::SetChecked).Default(0));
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
    if (checkBox) m.Add(Prop("State", &TCustomCheckBox::GetState, &TCustomCheckBox::SetState).Default(0));
    PublishTabs(m, true);
    PublishVisible(m);
    PublishClick(m);
    if (!checkBox) PublishDblClick(m);
    PublishDragEvents(m);
    PublishEnterExit(m);
    PublishKeys(m);
    PublishMouse(m);
}

// The custom base publishes nothing; TCheckBox adds the shared list.
WINLIB_DEFINE_CLASS(TCustomCheckBox, TButtonControl, nullptr)
WINLIB_DEFINE_CLASS(TCheckBox, TCustomCheckBox, [](TClassMembers& m) { PublishCheckCommon(m, true); })

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

QWidget* TCustomCheckBox::CreateWidget(QWidget* parent) { return new TWinWidget<QCheckBox>(this, parent); }

// The state is set before the signal is connected, so this first setting raises no SetState or
// Click. Left justify maps to a right-to-left layout, which puts the caption to the left of the
// box.
void TCustomCheckBox::InitializeWidget(QWidget& widget) {
    auto& box = static_cast<QCheckBox&>(widget);
    box.setTristate(m_allowGrayed);
    box.setCheckState(m_state == TCheckBoxState::cbChecked  ? Qt::Checked
                      : m_state == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    box.setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
    QObject::connect(&box, &QCheckBox::stateChanged, &box, [this](int state) {
        // Ignores the signal that SetState itself causes while it updates the widget.
        if (m_syncing) return;
        CallSafely([this, state] {
            SetState(state == Qt::Checked            ? TCheckBoxState::cbChecked
                     : state == Qt::PartiallyChecked ? TCheckBoxState::cbGrayed
                                                     : TCheckBoxState::cbUnchecked);
        });
    });
    TButtonControl::InitializeWidget(widget);
}

void TCustomCheckBox::TextChanged() {
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) b->setText(ToQString(GetText()));
}

// An unchanged state does nothing. A grayed value turns on the widget's tristate mode without
// changing AllowGrayed. The m_syncing pair keeps the stateChanged handler from calling back into
// this method. Click then fires for every change, whether it came from code or from the user.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == m_state) return;
    m_state = value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) {
        m_syncing = true;
        if (value == TCheckBoxState::cbGrayed) b->setTristate(true);
        b->setCheckState(value == TCheckBoxState::cbChecked  ? Qt::Checked
                         : value == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                             : Qt::Unchecked);
        m_syncing = false;
    }
    Click();
}

void TCustomCheckBox::SetAllowGrayed(bool value) {
    m_allowGrayed = value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated())) b->setTristate(value);
}

void TCustomCheckBox::SetAlignment(TAlignment value) {
    // The center setting is not kept: setting taCenter reads back as taRightJustify.
    m_alignment = value == TAlignment::taCenter ? TAlignment::taRightJustify : value;
    if (auto* b = qobject_cast<QCheckBox*>(WidgetIfAllocated()))
        b->setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

WINLIB_DEFINE_CLASS(TRadioButton, TButtonControl, [](TClassMembers& m) { PublishCheckCommon(m, false); })

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 113, 17); }

// Passes this button as the one leaving, so the remaining siblings settle their tab stop without
// it.
TRadioButton::~TRadioButton() {
    if (TWinControl* parent = GetParent()) SettleTabStop(*parent, this);
}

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
    QObject::connect(&button, &QRadioButton::toggled, &button, [this](bool on) {
        // Echoes from SetChecked and from the re-check below are ignored. An "off" signal while
        // the control's flag is clear needs nothing.
        if (m_syncing) return;
        CallSafely([this, on] {
            if (on)
                SetChecked(true);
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

// An unchanged value does nothing. Checking one button unchecks every other radio button under the
// same parent; those calls pass false, so they do not recurse further and do not fire Click. Only
// a change to checked fires Click.
void TRadioButton::SetChecked(bool value) {
    if (value == m_checked) return;
    m_checked = value;
    if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated())) {
        m_syncing = true;
        b->setChecked(value);
        m_syncing = false;
    }
    if (GetParent()) {
        if (value)
            for (TWinControl* sibling : GetParent()->WinControls())
                if (auto* radio = sibling->As<TRadioButton>(); radio && radio != this) radio->SetChecked(false);
        SettleTabStop(*GetParent());
    }
    if (value) Click();
}

namespace {

// The radio buttons among [parent]'s windowed children, in tab order, without [leaving].
std::vector<TRadioButton*> RadioGroupOf(const TWinControl& parent, const TRadioButton* leaving) {
    std::vector<TRadioButton*> group;
    for (TWinControl* c : parent.WinControls())
        if (auto* radio = c->As<TRadioButton>(); radio && radio != leaving) group.push_back(radio);
    return group;
}

// TabStop is not part of this test: arrow keys move to any visible and enabled button in the
// group.
bool CanTakeFocus(const TRadioButton& button) { return button.GetVisible() && button.GetEnabled(); }

} // namespace

void TRadioButton::SettleTabStop(TWinControl& parent, const TRadioButton* leaving) {
    const std::vector<TRadioButton*> group = RadioGroupOf(parent, leaving);
    const auto count = static_cast<int32_t>(group.size());
    // The button with the focus holds the stop while it has it, so that Tab goes on past the
    // group from there (a button pressed with the mouse and left unchecked has the focus too).
    int32_t preferred = -1;
    // The focused button is preferred; the checked button is tried only when no button is focused.
    for (int32_t i = 0; i < count && preferred < 0; ++i)
        if (group[static_cast<size_t>(i)]->Focused()) preferred = i;
    for (int32_t i = 0; i < count && preferred < 0; ++i)
        if (group[static_cast<size_t>(i)]->GetChecked()) preferred = i;
    // Only buttons with TabStop set that can take the focus are eligible for the stop.
    const int32_t stop = RadioGroupTabStop(count, preferred, [&](int32_t i) {
        const TRadioButton& button = *group[static_cast<size_t>(i)];
        return button.GetTabStop() && CanTakeFocus(button);
    });
    // The chosen button gets StrongFocus, so Tab can reach it. All others get ClickFocus and can
    // be focused only with the mouse. If the returned index matches no button, all of them get
    // ClickFocus; buttons without an allocated widget are skipped.
    for (int32_t i = 0; i < count; ++i)
        if (QWidget* w = group[static_cast<size_t>(i)]->WidgetIfAllocated())
            w->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Given a parent other than the current one, this button is leaving that parent, so it is excluded
// from that parent's group. With no parent, the base handling applies.
void TRadioButton::TabStopChanged(TWinControl* parent) {
    if (parent)
        SettleTabStop(*parent, parent == GetParent() ? nullptr : this);
    else
        TButtonControl::TabStopChanged(parent);
}

// Enabled state decides eligibility for the tab stop, so the group settles again after every
// change.
void TRadioButton::EnabledChanged() {
    TButtonControl::EnabledChanged();
    if (GetParent()) SettleTabStop(*GetParent());
}

// Hiding a button can take the stop away from it, so the group settles again.
void TRadioButton::VisibleChanged() {
    TButtonControl::VisibleChanged();
    if (GetParent()) SettleTabStop(*GetParent());
}

void TRadioButton::DoEnter() {
    // Focus is the first preference, so the stop is settled before the base DoEnter runs.
    if (GetParent()) SettleTabStop(*GetParent());
    TButtonControl::DoEnter();
}

void TRadioButton::DoExit() {
    // Losing focus can move the stop back to the checked button.
    if (GetParent()) SettleTabStop(*GetParent());
    TButtonControl::DoExit();
}

// A key that is not an arrow for radio groups (step 0), or a button without a parent, gets the
// base handling. Otherwise OnKeyDown runs first and can swallow the key, or free the button, and
// the key is then consumed. When no other button can be reached, the key is still consumed.
bool TRadioButton::KeyDown(uint16_t& key, TShiftState shift) {
    const int step = RadioArrowStep(key);
    if (step == 0 || !GetParent()) return TButtonControl::KeyDown(key, shift);
    const auto alive = LifeToken();
    if (TButtonControl::KeyDown(key, shift) || alive.expired() || key == 0) return true;
    const std::vector<TRadioButton*> group = RadioGroupOf(*GetParent(), nullptr);
    const auto current = static_cast<int32_t>(std::find(group.begin(), group.end(), this) - group.begin());
    const int32_t next = StepRadioGroup(static_cast<int32_t>(group.size()), current, step,
                                        [&](int32_t i) { return CanTakeFocus(*group[static_cast<size_t>(i)]); });
    if (next < 0 || next == current) return true;
    // As a click on it would: the focus moves (OnExit, OnEnter), then the button is checked and
    // fires OnClick. Each handler may free the button it runs for.
    TRadioButton* target = group[static_cast<size_t>(next)];
    // Moving the focus runs OnExit and OnEnter, which may free the target; it is checked only if
    // it is still alive.
    const auto targetAlive = target->LifeToken();
    if (QWidget* w = target->Widget()) w->setFocus(Qt::TabFocusReason);
    if (!targetAlive.expired()) target->SetChecked(true);
    return true;
}

void TRadioButton::SetAlignment(TAlignment value) {
    m_alignment = value == TAlignment::taCenter ? TAlignment::taRightJustify : value;
    if (auto* b = qobject_cast<QRadioButton*>(WidgetIfAllocated()))
        b->setLayoutDirection(m_alignment == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ==== TSpeedButton ===============================================================================

WINLIB_DEFINE_CLASS(TSpeedButton, TGraphicControl, [](TClassMembers& m) {
    // Glyph has no declared default, so it is written whenever it is stored.
    PublishAlign(m);
    m.Add(Prop("AllowAllUp", &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp).Default(0));
    m.Add(Prop("GroupIndex", &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex).Default(0));
    m.Add(Prop("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown).Default(0));
    PublishCaption(m);
    PublishEnabled(m);
    m.Add(Prop("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat).Default(0));
    PublishFont(m);
    m.Add(Prop("Glyph", &TSpeedButton::GetGlyph, &TSpeedButton::SetGlyph));
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishShowHint(m);
    PublishVisible(m);
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
})

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(std::make_unique<TBitmap>()) {
    // The control owns the glyph bitmap, and every change to the glyph triggers a repaint.
    SetBounds(0, 0, 23, 22);
    m_glyph->OnChange = TNotifyEvent([this](TObject*) { Invalidate(); });
}

void TSpeedButton::SetGlyph(TBitmap* value) {
    // The bitmap's contents are copied in. A null value is ignored, so the glyph cannot be cleared
    // this way.
    if (value) m_glyph->Assign(value);
}
void TSpeedButton::SetFlat(bool value) {
    m_flat = value;
    Invalidate();
}

// Group 0 means no group. Siblings in the same group under the same parent have the field set
// directly, which avoids recursing through this setter.
void TSpeedButton::SetAllowAllUp(bool value) {
    m_allowAllUp = value;
    // The setting is shared by the whole group.
    if (m_groupIndex == 0 || !GetParent()) return;
    for (TControl* c : GetParent()->GraphicControls())
        if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex) b->m_allowAllUp = value;
}

// A button outside any group (index 0) can never be down. Take three buttons in group 1 with A
// down and AllowAllUp off: SetDown(false) on A keeps it down, because no other button is down.
// SetDown(true) on B raises A and presses B. Siblings are changed through their fields, so no
// Click fires for them.
void TSpeedButton::SetDown(bool value) {
    if (m_groupIndex == 0) value = false;
    if (value == m_down) return;
    if (!value && !m_allowAllUp) {
        // The last pressed button of a group stays down unless the group allows all up.
        bool otherDown = false;
        if (GetParent())
            for (TControl* c : GetParent()->GraphicControls())
                if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex && b->m_down)
                    otherDown = true;
        if (!otherDown) return;
    }
    m_down = value;
    if (value && GetParent()) {
        for (TControl* c : GetParent()->GraphicControls())
            if (auto* b = c->As<TSpeedButton>(); b && b != this && b->m_groupIndex == m_groupIndex && b->m_down) {
                b->m_down = false;
                b->Invalidate();
            }
    }
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // Only the left button of an enabled button shows it pressed.
    if (button == TMouseButton::mbLeft && GetEnabled()) {
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // Any button release clears the pressed look.
    if (m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Click() {
    // In a group, a click presses the button; with AllowAllUp it toggles instead, which lets it
    // come back up.
    if (m_groupIndex != 0) SetDown(m_allowAllUp ? !m_down : true);
    TGraphicControl::Click();
}

const QImage& TSpeedButton::PaintedGlyph() {
    // Made again only when the glyph's pixels changed, however they were changed: a palette
    // paints the same glyphs over and over. Premultiplied, as the painter blends them.
    const QImage image = m_glyph->Empty() ? QImage() : m_glyph->ToImage();
    // Both the enabled and the disabled versions are rebuilt together. The returned reference
    // points at a member and changes on the next rebuild.
    if (image.cacheKey() != m_paintedGlyphKey) {
        const QImage transparent = TransparentGlyph(image);
        m_paintedGlyph = transparent.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_paintedDisabledGlyph = DisabledGlyph(transparent).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_paintedGlyphKey = image.cacheKey();
    }
    return GetEnabled() ? m_paintedGlyph : m_paintedDisabledGlyph;
}

// The glyph and the text are pushed 1 pixel right and down while the button is down or pressed.
// With no caption, the glyph is centered: width 23 and a glyph 16 wide give x = 3. With a caption,
// the glyph sits at x = 4 and the text area starts at 4 + 16 + 4 = 24 (25 when sunken), and the
// text is centered in it.
void TSpeedButton::PaintControl(QPainter& painter) {
    QRect r(0, 0, GetWidth(), GetHeight());
    const bool sunken = m_down || m_pressed;
    DrawLookButton(painter, r, LookOfControl(*this), m_pressed, m_down, m_flat);
    const QImage& glyph = PaintedGlyph();
    const int shift = sunken ? 1 : 0;
    QRect textRect = r.translated(shift, shift);
    if (!glyph.isNull()) {
        const int gx = GetText().empty() ? (GetWidth() - glyph.width()) / 2 : 4;
        painter.drawImage(QPoint(gx + shift, (GetHeight() - glyph.height()) / 2 + shift), glyph);
        textRect.setLeft(gx + glyph.width() + 4 + shift);
    }
    if (GetText().empty()) return;
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(Qc(GetEnabled() ? GetFont()->GetColor() : clGrayText));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, ToQString(GetText()));
}

// ==== TBitBtn ====================================================================================

namespace {

struct TBitBtnKindRow {
    // An empty string leaves the caption blank; a modal result of 0 sets none.
    const char* caption;
    int32_t modalResult;
};
// Caption and modal result of each kind, in TBitBtnKind order.
constexpr TBitBtnKindRow BitBtnKinds[] = {
    {"", 0},       {"OK", 1},    {"Cancel", 2}, {"&Help", 0},   {"&Yes", 6}, {"&No", 7},
    {"&Close", 0}, {"Abort", 3}, {"&Retry", 4}, {"&Ignore", 5}, {"&All", 8},
};

} // namespace

WINLIB_DEFINE_CLASS(TBitBtn, TButton, [](TClassMembers& m) {
    m.Add(Prop("Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph));
    m.Add(Prop("Kind", &TBitBtn::GetKind, &TBitBtn::SetKind).Default(0));
})

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), m_glyph(std::make_unique<TBitmap>()) {
    // The control owns the glyph bitmap; every change to it rebuilds the button's icon.
    m_glyph->OnChange = TNotifyEvent([this](TObject*) { GlyphChanged(); });
}

TBitBtn::~TBitBtn() = default;

// Copies the contents in; a null value is ignored.
void TBitBtn::SetGlyph(TBitmap* value) {
    if (value) m_glyph->Assign(value);
}

void TBitBtn::SetKind(TBitBtnKind value) {
    // Rejects ordinals outside the 11-row table before any state changes. bkCustom keeps the
    // current caption and modal result. Other kinds overwrite both; OK and Yes turn Default on,
    // and Cancel and No turn Cancel on, but no kind ever turns these off again.
    CheckEnumValue("Kind", static_cast<size_t>(value), std::size(BitBtnKinds));
    m_kind = value;
    GlyphChanged();
    if (value == TBitBtnKind::bkCustom) return;
    const TBitBtnKindRow& row = BitBtnKinds[static_cast<size_t>(value)];
    SetCaption(row.caption);
    SetModalResult(row.modalResult);
    if (value == TBitBtnKind::bkOK || value == TBitBtnKind::bkYes) SetDefault(true);
    if (value == TBitBtnKind::bkCancel || value == TBitBtnKind::bkNo) SetCancel(true);
}

// With a parent form, a Close button closes it and calls TButtonControl::Click directly, which
// skips TButton's modal-result step. Without a form, the plain TButton click runs.
void TBitBtn::Click() {
    if (m_kind == TBitBtnKind::bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            TButtonControl::Click();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::InitializeWidget(QWidget& widget) {
    // The base call comes first so that the widget already exists when the icon is applied.
    TButton::InitializeWidget(widget);
    GlyphChanged();
}

// Without a widget, nothing happens; InitializeWidget applies the icon once the widget exists. A
// user's glyph, made transparent, wins over the stock glyph of the kind; a null image clears the
// icon. The icon size is set to the image size, so the glyph is not scaled.
void TBitBtn::GlyphChanged() {
    auto* b = qobject_cast<QPushButton*>(WidgetIfAllocated());
    if (!b) return;
    // A glyph of the user's wins over the kind's stock glyph.
    const QImage image = m_glyph->Empty() ? StockGlyph(m_kind) : TransparentGlyph(m_glyph->ToImage());
    if (image.isNull())
        b->setIcon(QIcon());
    else {
        b->setIcon(QIcon(QPixmap::fromImage(image)));
        b->setIconSize(image.size());
    }
}

} // namespace kelvory::winlib
