// AnimatedLabels.cpp — the scrolling, bouncing and appearing labels.
#include "winlib/palette/AnimatedLabels.h"

#include "winlib/ClassDefinition.h"
#include "winlib/QtText.h"
#include "winlib/StdPublish_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kelvory::winlib {

using namespace detail;

namespace {

// Properties that all three labels publish after their own.
void PublishLabelTail(TClassMembers& m) {
    PublishParentColor(m);
    PublishParentFont(m);
    PublishParentShowHint(m);
    PublishShowHint(m);
}

void PublishLabelEvents(TClassMembers& m) {
    PublishClick(m);
    PublishDblClick(m);
    PublishMouse(m);
}

// The width is the advance of the whole text; the height is the font's line height, even for empty
// text.
QSize TextSize(const QFont& font, const std::string& text) {
    const QFontMetrics metrics(font);
    return QSize(metrics.horizontalAdvance(ToQString(text)), metrics.height());
}

// Every label paints its whole rectangle in its colour first, so the previous frame's text is
// cleared.
void FillBackground(TControl& control, QPainter& painter) {
    painter.fillRect(0, 0, control.GetWidth(), control.GetHeight(), QtColor(control.GetColor()));
}

} // namespace

// ==== THotTracker =================================================================================

namespace {
// Put on the parent while the label is hot; it sees the parent's mouse moves, which the label
// itself does not get once the mouse is off it.
class TCoolingHook final : public TWindowHook {
public:
    explicit TCoolingHook(THotTracker& tracker, TControl& control) : m_tracker(tracker), m_control(control) {}
    void HookProc(TControl& parent, TMessage& message, const TNext& next) override {
        if (message.Msg == WM_MOUSEMOVE) {
            // The point is in the parent's coordinates, the same ones as the control's BoundsRect.
            const QPoint point(LoWordSigned(message.LParam), HiWordSigned(message.LParam));
            if (!m_control.BoundsRect().contains(point)) {
                // The message goes on to the next handler first, since that handler may remove
                // this hook.
                next(message);
                // The hook may be gone now; the tracker outlives it only while the control lives.
                if (parent.HasWindowHook(this)) m_tracker.Cool();
                return;
            }
        }
        // A move inside the control passes through unchanged, and the label's own MouseMove keeps
        // it hot.
        next(message);
    }

private:
    THotTracker& m_tracker;
    TControl& m_control;
};
} // namespace

// Removes the hook from the parent before the tracker and its hook are freed.
THotTracker::~THotTracker() { Cool(); }

void THotTracker::MouseOver() {
    // Extra moves over the control while it is hot add no second hook.
    if (m_hot) return;
    m_hot = true;
    // With no parent no hook is set, so the control stays hot until Cool is called.
    if (TWinControl* parent = m_control.GetParent()) {
        m_hook = std::make_unique<TCoolingHook>(*this, m_control);
        parent->AddWindowHook(m_hook.get());
        m_hookedParent = parent;
    }
    m_control.Invalidate();
}

void THotTracker::Cool() {
    // The hook comes off the parent even when the control is not hot, and before it is freed.
    if (m_hookedParent) m_hookedParent->RemoveWindowHook(m_hook.get());
    m_hookedParent = nullptr;
    m_hook.reset();
    // Repaints only on a real change from hot to cool.
    if (!m_hot) return;
    m_hot = false;
    m_control.Invalidate();
}

// ==== THotTrackLabel ==============================================================================

WINLIB_DEFINE_ABSTRACT_CLASS(THotTrackLabel, TAnimatedGraphicControl, nullptr)

THotTrackLabel::THotTrackLabel(TComponent* owner, uint32_t interval)
    : TAnimatedGraphicControl(owner, true, interval), m_hotTrackFont(std::make_unique<TFont>()) {
    SetParentColor(true);
    // The hot-track font is only drawn with while hot, so a change to it repaints only then.
    m_hotTrackFont->OnChange = TNotifyEvent([this](TObject*) {
        if (IsHot()) Invalidate();
    });
}

THotTrackLabel::~THotTrackLabel() = default;

void THotTrackLabel::SetHotTrackFont(TFont* value) {
    // Null is ignored; the owned font is copied into, not replaced.
    if (value) m_hotTrackFont->Assign(value);
}

void THotTrackLabel::SetParent(TWinControl* parent) {
    // Must run before the base call, while the hooked parent is still the old one.
    m_hot.Cool();
    TAnimatedGraphicControl::SetParent(parent);
}

void THotTrackLabel::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    // Runs before the base so handlers of the move already see the label hot.
    m_hot.MouseOver();
    TAnimatedGraphicControl::MouseMove(shift, x, y);
}

// ==== TJvScrollingLabel ===========================================================================

WINLIB_DEFINE_CLASS(TJvScrollingLabel, TAnimatedGraphicControl, [](TClassMembers& m) {
    // Default 1 and 100 match the constructor's active state and interval.
    m.Add(Prop("Active", &TAnimatedGraphicControl::GetActive, &TAnimatedGraphicControl::SetActive).Default(1));
    PublishAlign(m);
    m.Add(Prop("AutoSize", &TJvScrollingLabel::GetAutoSize, &TJvScrollingLabel::SetAutoSize).Default(1));
    PublishColor(m);
    PublishFont(m);
    m.Add(Prop("Interval", &TAnimatedGraphicControl::GetInterval, &TAnimatedGraphicControl::SetInterval).Default(100));
    PublishLabelTail(m);
    m.Add(Prop("Text", &TControl::GetText, &TControl::SetText));
    PublishVisible(m);
    PublishLabelEvents(m);
})

TJvScrollingLabel::TJvScrollingLabel(TComponent* owner) : TAnimatedGraphicControl(owner, true, 100) {
    // New labels start 100 by 17; with AutoSize the text size replaces this.
    SetBounds(0, 0, 100, 17);
    SetParentColor(true);
    UpdateTimer();
}

void TJvScrollingLabel::SetAutoSize(bool value) {
    m_autoSize = value;
    AdjustSize();
}

// The offset starts over at 0 so a new text always shows from its start.
void TJvScrollingLabel::TextChanged() {
    TAnimatedGraphicControl::TextChanged();
    m_offset = 0;
    AdjustSize();
    Invalidate();
}

void TJvScrollingLabel::FontChanged() {
    TAnimatedGraphicControl::FontChanged();
    AdjustSize();
}

void TJvScrollingLabel::AdjustSize() {
    // Skipped while reading from a form file, so stored bounds are not overwritten half-way; Left
    // and Top stay, only the size follows the text.
    if (!m_autoSize || HasState(csLoading)) return;
    const QSize size = TextSize(GetFont()->ToQFont(), GetText());
    SetBounds(GetLeft(), GetTop(), size.width(), size.height());
}

std::string TJvScrollingLabel::ShownText() const {
    // Whole characters go round, never single bytes of one.
    const QList<uint> characters = ToQString(GetText()).toUcs4();
    if (characters.isEmpty()) return {};
    // The offset is brought into range here, so Step and this agree: for "abcd" and offset 5 it is
    // 1, shown as "bcda".
    const auto offset = static_cast<qsizetype>(m_offset) % characters.size();
    QList<uint> shown = characters.mid(offset);
    shown.append(characters.mid(0, offset));
    return FromQString(QString::fromUcs4(reinterpret_cast<const char32_t*>(shown.constData()), shown.size()));
}

void TJvScrollingLabel::Step() {
    // Counted in whole characters, like ShownText.
    const qsizetype count = ToQString(GetText()).toUcs4().size();
    // For a 4-character text, offset 3 steps to 0; an empty text keeps the offset at 0.
    m_offset = count == 0 ? 0 : static_cast<int32_t>((m_offset + 1) % count);
    Invalidate();
}

void TJvScrollingLabel::PaintControl(QPainter& painter) {
    FillBackground(*this, painter);
    painter.setFont(GetFont()->ToQFont());
    painter.setPen(QtColor(GetFont()->GetColor()));
    // The text is drawn from the left and centred vertically; what does not fit on the right is
    // cut.
    painter.drawText(QRect(0, 0, GetWidth(), GetHeight()), Qt::AlignLeft | Qt::AlignVCenter, ToQString(ShownText()));
}

// ==== TJvBouncingLabel ============================================================================

WINLIB_DEFINE_CLASS(TJvBouncingLabel, THotTrackLabel, [](TClassMembers& m) {
    m.Add(Prop("Active", &TAnimatedGraphicControl::GetActive, &TAnimatedGraphicControl::SetActive).Default(1));
    PublishAlign(m);
    PublishCaption(m);
    PublishColor(m);
    PublishFont(m);
    m.Add(Prop("HotTrackFont", &THotTrackLabel::GetHotTrackFont, &THotTrackLabel::SetHotTrackFont));
    m.Add(Prop("Interval", &TAnimatedGraphicControl::GetInterval, &TAnimatedGraphicControl::SetInterval).Default(50));
    PublishLabelTail(m);
    PublishVisible(m);
    PublishLabelEvents(m);
})

TJvBouncingLabel::TJvBouncingLabel(TComponent* owner) : THotTrackLabel(owner, 50) {
    // New labels start 120 by 40, with the caption at the top-left moving right and down.
    SetBounds(0, 0, 120, 40);
    UpdateTimer();
}

// Depends on the hot state, so the bounce room changes when the mouse comes over the label.
QSize TJvBouncingLabel::CaptionSize() const { return TextSize(CaptionFont().ToQFont(), GetText()); }

void TJvBouncingLabel::Step() {
    // Each axis moves one pixel and turns where the caption would leave the bounds; a caption
    // larger than the control stays at the near edge of that axis.
    const QSize size = CaptionSize();
    // [room] is how far the caption's corner can move on this axis.
    auto move = [](int& pos, int& delta, int room) {
        if (room <= 0) {
            pos = 0;
            return;
        }
        // The clamp also pulls the caption back in when the control has shrunk; with room 10,
        // position 9 and delta 1 gives 10 and turns the delta to -1.
        pos = std::clamp(pos + delta, 0, room);
        if (pos == 0)
            delta = 1;
        else if (pos == room)
            delta = -1;
    };
    // Copied into plain ints because QPoint exposes its coordinates by value.
    int x = m_pos.x(), y = m_pos.y(), dx = m_delta.x(), dy = m_delta.y();
    move(x, dx, GetWidth() - size.width());
    move(y, dy, GetHeight() - size.height());
    m_pos = QPoint(x, y);
    m_delta = QPoint(dx, dy);
    Invalidate();
}

void TJvBouncingLabel::PaintControl(QPainter& painter) {
    FillBackground(*this, painter);
    painter.setFont(CaptionFont().ToQFont());
    painter.setPen(QtColor(CaptionFont().GetColor()));
    const QSize size = CaptionSize();
    // The rectangle is just the caption's size, so the text is not cut at its current position.
    painter.drawText(QRect(m_pos, size), Qt::AlignLeft | Qt::AlignTop, ToQString(GetText()));
}

// ==== TJvAppearingLabel ===========================================================================

WINLIB_DEFINE_CLASS(TJvAppearingLabel, THotTrackLabel, [](TClassMembers& m) {
    PublishAlign(m);
    m.Add(Prop("AppearFrom", &TJvAppearingLabel::GetAppearFrom, &TJvAppearingLabel::SetAppearFrom).Default(1));
    PublishCaption(m);
    PublishColor(m);
    PublishFont(m);
    m.Add(Prop("HotTrackFont", &THotTrackLabel::GetHotTrackFont, &THotTrackLabel::SetHotTrackFont));
    // No Active property is published: the slide runs while WantsMoreTicks is true, and 20 ms
    // matches the constructor.
    m.Add(Prop("Interval", &TAnimatedGraphicControl::GetInterval, &TAnimatedGraphicControl::SetInterval).Default(20));
    PublishLabelTail(m);
    PublishVisible(m);
    PublishLabelEvents(m);
})

TJvAppearingLabel::TJvAppearingLabel(TComponent* owner) : THotTrackLabel(owner, 20) {
    SetBounds(0, 0, 120, 17);
    // Appear sets the start position and starts the timer, as the end of every constructor here
    // must.
    Appear();
}

void TJvAppearingLabel::SetAppearFrom(TAppearDirection value) {
    // Rejects values outside the enum before they are stored.
    CheckEnumValue("AppearFrom", static_cast<size_t>(value), TEnumNames<TAppearDirection>::Names.size());
    m_from = value;
    Appear();
}

void TJvAppearingLabel::Appear() {
    // The caption starts just outside the side it comes from.
    const QSize size = TextSize(GetFont()->ToQFont(), GetText());
    switch (m_from) {
    // The max with 1 keeps the start off the resting place, so even an empty caption or a
    // zero-sized control has one step to slide.
    case TAppearDirection::drFromLeft: m_pos = QPoint(-std::max(size.width(), 1), 0); break;
    case TAppearDirection::drFromRight: m_pos = QPoint(std::max(GetWidth(), 1), 0); break;
    case TAppearDirection::drFromTop: m_pos = QPoint(0, -std::max(size.height(), 1)); break;
    case TAppearDirection::drFromBottom: m_pos = QPoint(0, std::max(GetHeight(), 1)); break;
    }
    m_appeared = false;
    UpdateTimer();
    Invalidate();
}

void TJvAppearingLabel::Step() {
    if (m_appeared) return;
    // Each coordinate moves StepSize pixels toward 0 and never overshoots: -5 goes to -3, -1, then
    // 0.
    auto approach = [](int v) { return v > 0 ? std::max(v - StepSize, 0) : std::min(v + StepSize, 0); };
    m_pos = QPoint(approach(m_pos.x()), approach(m_pos.y()));
    // Only when both coordinates reach 0 is the slide over.
    if (m_pos.isNull()) {
        m_appeared = true;
        // With m_appeared set, WantsMoreTicks is false, so this stops the timer.
        UpdateTimer();
    }
    Invalidate();
}

void TJvAppearingLabel::VisibleChanged() {
    // Appear runs before the base, whose UpdateTimer then sees the reset state; hiding the label
    // does not move the caption.
    if (GetVisible()) Appear();
    THotTrackLabel::VisibleChanged();
}

void TJvAppearingLabel::PaintControl(QPainter& painter) {
    FillBackground(*this, painter);
    painter.setFont(CaptionFont().ToQFont());
    painter.setPen(QtColor(CaptionFont().GetColor()));
    // The text box covers the control's size from the current position, so a caption sliding in is
    // cut at the control's edge.
    painter.drawText(QRect(m_pos, QSize(GetWidth(), GetHeight())), Qt::AlignLeft | Qt::AlignTop, ToQString(GetText()));
}

} // namespace kelvory::winlib
