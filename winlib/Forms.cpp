// Forms.cpp — forms, scroll boxes, the application's message loop and the screen.
#include "winlib/Forms.h"

#include "winlib/ActnList.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Controls_p.h"
#include "winlib/Dialogs.h"
#include "winlib/Exception.h"
#include "winlib/Menus.h"
#include "winlib/QtText.h"
#include "winlib/StdCtrls.h"
#include "winlib/StdPublish_p.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace kelvory::winlib {

namespace {

// Internal message: free the form (posted by Release).
constexpr uint32_t CM_RELEASE = 0xB000 + 33;

// Wakes a loop that waits for events after Terminate.
const QEvent::Type WakeType = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// Outer size minus client size. Every style except bsNone adds 8 to the width and 32 to the
// height, so the constructor's 320×240 client area makes 328×272 bounds.
QSize FrameSize(TFormBorderStyle style) { return style == TFormBorderStyle::bsNone ? QSize(0, 0) : QSize(8, 32); }

// ==== TControlScrollBar, TScrollingWinControl, TScrollBox ========================================

WINLIB_DEFINE_CLASS(TControlScrollBar, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Margin", &TControlScrollBar::GetMargin, &TControlScrollBar::SetMargin).Default(0));
    m.Add(Prop("Increment", &TControlScrollBar::GetIncrement, &TControlScrollBar::SetIncrement).Default(8));
    m.Add(Prop("Range", &TControlScrollBar::GetRange, &TControlScrollBar::SetRange).Default(0));
    m.Add(Prop("Position", &TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition).Default(0));
    m.Add(Prop("Tracking", &TControlScrollBar::GetTracking, &TControlScrollBar::SetTracking).Default(0));
    m.Add(Prop("Visible", &TControlScrollBar::GetVisible, &TControlScrollBar::SetVisible).Default(1));
})

void TControlScrollBar::SetPosition(int32_t value) {
    // Negative positions become 0 at once. The upper bound needs the scroll layout, so it is
    // applied only once the control exists and has finished loading.
    value = std::max(value, 0);
    // While a form file is read the content is not all there yet: Loaded holds the position
    // within the range once it is.
    if (!m_control || m_control->HasState(csLoading)) {
        m_position = value;
        return;
    }
    // Clamped to the current range. With content 410 wide in a 300-wide view, MaxHorz is 110, so
    // SetPosition(250) stores 110.
    const auto layout = m_control->ScrollLayout();
    value = std::min(value, m_kind == TScrollBarKind::sbHorizontal ? layout.MaxHorz : layout.MaxVert);
    // An unchanged position stops here, so the children are not placed again and the Qt bar is not
    // set again.
    if (value == m_position) return;
    m_position = value;
    // Re-places the children by the new offset and sets the Qt bar's value, with its signals
    // blocked there, so this does not come back through valueChanged.
    m_control->ScrollChanged();
}

// Range is the smallest content extent ScrollLayout uses, also with AutoScroll off. A negative
// value becomes 0. Changed lets the owning control recompute and place its bars.
void TControlScrollBar::SetRange(int32_t value) {
    m_range = std::max(value, 0);
    Changed();
}

void TControlScrollBar::SetMargin(uint16_t value) {
    m_margin = value;
    Changed();
}

void TControlScrollBar::SetIncrement(int32_t value) {
    m_increment = value;
    Changed();
}

void TControlScrollBar::SetTracking(bool value) {
    m_tracking = value;
    Changed();
}

// Toggling visibility changes both the child offset and the layout, so both ScrollChanged and
// Changed run; an unchanged value skips both.
void TControlScrollBar::SetVisible(bool value) {
    if (value == m_visible) return;
    m_visible = value;
    // The children move by the position only while the bar is visible.
    if (m_control) m_control->ScrollChanged();
    Changed();
}

// Whether the bar is on screen now comes from the layout, not from m_visible: a visible bar shows
// only while the content's extent exceeds the view on its side.
bool TControlScrollBar::IsShown() const {
    if (!m_control) return false;
    const auto layout = m_control->ScrollLayout();
    return m_kind == TScrollBarKind::sbHorizontal ? layout.ShowHorz : layout.ShowVert;
}

// Copies the settings first and calls Changed. The position goes last through SetPosition, so it
// is clamped against the new range and margin. A source of any other class is passed to
// TPersistent::Assign.
void TControlScrollBar::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TControlScrollBar*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    m_range = other->m_range;
    m_margin = other->m_margin;
    m_increment = other->m_increment;
    m_tracking = other->m_tracking;
    m_visible = other->m_visible;
    Changed();
    SetPosition(other->m_position);
}

// A bar with no control only stores its values; with one, the control recomputes and places both
// bars.
void TControlScrollBar::Changed() {
    if (m_control) m_control->UpdateScrollBars();
}

WINLIB_DEFINE_CLASS(TScrollingWinControl, TWinControl, [](TClassMembers& m) {
    m.Add(Prop("HorzScrollBar", &TScrollingWinControl::GetHorzScrollBar, &TScrollingWinControl::SetHorzScrollBar));
    m.Add(Prop("VertScrollBar", &TScrollingWinControl::GetVertScrollBar, &TScrollingWinControl::SetVertScrollBar));
})

TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      m_horz(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbHorizontal)),
      m_vert(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

// The two bar objects belong to the control and are never replaced. Setting the property copies
// the given bar's settings into the owned one. A null bar, or the owned bar itself, changes
// nothing.
void TScrollingWinControl::SetHorzScrollBar(TControlScrollBar* value) {
    if (value && value != m_horz.get()) m_horz->Assign(value);
}
void TScrollingWinControl::SetVertScrollBar(TControlScrollBar* value) {
    if (value && value != m_vert.get()) m_vert->Assign(value);
}

void TScrollingWinControl::SetAutoScroll(bool value) {
    if (value == m_autoScroll) return;
    m_autoScroll = value;
    UpdateScrollBars();
}

// Children are shifted left and up by the bars' scroll positions from GetScrollPos, hence the
// negated values.
QPoint TScrollingWinControl::ChildOffset() const { return QPoint(-m_horz->GetScrollPos(), -m_vert->GetScrollPos()); }

// The extent starts at Range. With AutoScroll it grows to the farthest right and bottom edge of
// the visible, unaligned children plus Margin. A child at left 300, width 100, with margin 10,
// gives extentH = max(Range, 410).
TScrollingWinControl::TScrollLayout TScrollingWinControl::ScrollLayout() const {
    // Everything in 64 bits: a control may lie anywhere 32 bits reach and be as large.
    int64_t extentH = m_horz->m_range, extentV = m_vert->m_range;
    if (m_autoScroll) {
        // Aligned controls follow the client area, so they never reach past it.
        int64_t right = 0, bottom = 0;
        const auto reach = [&](const TControl* c) {
            if (!c->GetVisible() || c->GetAlign() != TAlign::alNone) return;
            right = std::max(right, int64_t{c->GetLeft()} + c->GetWidth());
            bottom = std::max(bottom, int64_t{c->GetTop()} + c->GetHeight());
        };
        for (const TControl* c : GraphicControls()) reach(c);
        for (const TControl* c : WinControls()) reach(c);
        // The margin is added only when some child counts. With none, the extent stays at Range
        // and an empty control shows no bar for its margin alone.
        if (right > 0) extentH = std::max(extentH, right + m_horz->m_margin);
        if (bottom > 0) extentV = std::max(extentV, bottom + m_vert->m_margin);
    }
    // A negative client size counts as 0, so the view sizes below never go negative from it.
    const int64_t clientW = std::max(GetClientWidth(), 0), clientH = std::max(GetClientHeight(), 0);
    // A bar that shows takes room from the view, which can make the other bar show: repeat
    // until nothing changes (at most once more for each bar).
    bool showH = false, showV = false;
    // For example, take a 300×200 client with 290×250 content. The first pass shows only the
    // vertical bar. If ControlScrollBarSize is above 10, the view's width then falls below 290, so
    // the second pass adds the horizontal bar. The third pass changes nothing and ends the loop.
    for (;;) {
        const bool h = m_horz->m_visible && extentH > clientW - (showV ? ControlScrollBarSize : 0);
        const bool v = m_vert->m_visible && extentV > clientH - (showH ? ControlScrollBarSize : 0);
        if (h == showH && v == showV) break;
        showH = h;
        showV = v;
    }
    TScrollLayout layout;
    layout.ShowHorz = showH;
    layout.ShowVert = showV;
    // The view is the client area minus the strip of each bar shown. The maximum position is the
    // extent beyond the view, never negative: extentH 410 in a 300-wide view gives MaxHorz 110.
    // The result goes through detail::Narrow to 32 bits.
    const int64_t viewW = std::max<int64_t>(clientW - (showV ? ControlScrollBarSize : 0), 0);
    const int64_t viewH = std::max<int64_t>(clientH - (showH ? ControlScrollBarSize : 0), 0);
    layout.ViewWidth = static_cast<int32_t>(viewW);
    layout.ViewHeight = static_cast<int32_t>(viewH);
    layout.MaxHorz = detail::Narrow(std::max<int64_t>(extentH - viewW, 0));
    layout.MaxVert = detail::Narrow(std::max<int64_t>(extentV - viewH, 0));
    return layout;
}

// Null when the Qt bar was never made or is hidden. Only isHidden is tested, so a bar on a window
// not shown yet still counts.
QScrollBar* TScrollingWinControl::ScrollBarWidget(TScrollBarKind kind) const {
    QScrollBar* bar = kind == TScrollBarKind::sbHorizontal ? m_horzWidget.data() : m_vertWidget.data();
    return bar && !bar->isHidden() ? bar : nullptr;
}

void TScrollingWinControl::UpdateScrollBars() {
    // A view at the origin has no position to take back: on a form not shown yet only the bars
    // are left to place, and they are placed as it shows (FlushScrollBars). That also spares
    // measuring the content, labels that size themselves to their text among it.
    if (m_horz->m_position == 0 && m_vert->m_position == 0 && OnHiddenForm()) {
        m_barsDue = true;
        return;
    }
    PlaceScrollBars();
}

// m_updating stops re-entry while positions are clamped and widgets placed. During loading or
// destruction nothing happens: Loaded calls UpdateScrollBars again once the content is complete.
void TScrollingWinControl::PlaceScrollBars() {
    if (m_updating || HasState(csLoading) || HasState(csDestroying)) return;
    m_updating = true;
    m_barsDue = false;
    const TScrollLayout layout = ScrollLayout();
    // Content that shrank, or a view that grew, takes back positions beyond the new ranges.
    bool moved = false;
    // Positions are written directly rather than through SetPosition. This avoids a ScrollChanged
    // for each bar and during the placement; one ScrollChanged follows once m_updating is cleared.
    for (auto [bar, maximum] : {std::pair{m_horz.get(), layout.MaxHorz}, std::pair{m_vert.get(), layout.MaxVert}}) {
        if (bar->m_position <= maximum) continue;
        bar->m_position = maximum;
        moved = true;
    }
    // Qt bars are placed only when the control's widget exists. They start at the client origin
    // (below a form's menu bar), the horizontal one under the view and the vertical one to its
    // right, each ControlScrollBarSize thick.
    if (WidgetIfAllocated()) {
        const QPoint origin = ClientOrigin();
        PlaceScrollBar(*m_horz, m_horzWidget, layout.ShowHorz,
                       detail::QtRect(origin + QPoint(0, layout.ViewHeight), layout.ViewWidth, ControlScrollBarSize),
                       layout.MaxHorz, layout.ViewWidth);
        PlaceScrollBar(*m_vert, m_vertWidget, layout.ShowVert,
                       detail::QtRect(origin + QPoint(layout.ViewWidth, 0), ControlScrollBarSize, layout.ViewHeight),
                       layout.MaxVert, layout.ViewHeight);
    }
    m_updating = false;
    if (moved) ScrollChanged();
}

// The Qt bar is made lazily, the first time it has to show. A bar that is not shown is only
// hidden, and kept for reuse.
void TScrollingWinControl::PlaceScrollBar(TControlScrollBar& bar, QPointer<QScrollBar>& widget, bool shown,
                                          const QRect& place, int32_t maximum, int32_t page) {
    if (!shown) {
        if (widget) widget->hide();
        return;
    }
    if (!widget) {
        const bool horizontal = bar.GetKind() == TScrollBarKind::sbHorizontal;
        // The bar is not part of the client area: its clicks are not the control's mouse input.
        // Marked before it joins the widget, which looks at new children as they come.
        auto bare = std::make_unique<QScrollBar>(horizontal ? Qt::Horizontal : Qt::Vertical);
        bare->setProperty("winlibNonClient", true);
        bare->setParent(Widget());
        // The QPointer turns null if the parent widget deletes the bar, which makes the next call
        // here create a new one.
        widget = bare.release(); // owned by the control's widget from here
        widget->setFocusPolicy(Qt::NoFocus);
        TControlScrollBar* target = &bar;
        // The bar widget itself is the connection's context, so the connection ends with it.
        // Exceptions from SetPosition go to HandleCurrentException rather than into Qt's signal
        // dispatch.
        QObject::connect(widget.data(), &QScrollBar::valueChanged, widget.data(), [target](int value) {
            try {
                target->SetPosition(value);
            } catch (...) {
                HandleCurrentException();
            }
        });
    }
    // Signals are blocked while the bar is set up. setRange may clamp the value and setValue may
    // change it, and each would emit valueChanged back into SetPosition.
    const QSignalBlocker quiet(widget.data());
    widget->setRange(0, maximum);
    // An empty view or an Increment of 0 or below still gives steps of 1.
    widget->setPageStep(std::max(page, 1));
    widget->setSingleStep(std::max(bar.GetIncrement(), 1));
    widget->setTracking(bar.GetTracking());
    widget->setValue(bar.GetPosition());
    widget->setGeometry(place);
    widget->show();
    widget->raise(); // over child widgets added since
}

// Each windowed child re-places its widget. Graphic children are repainted through update. Each
// existing Qt bar takes its bar's position with signals blocked.
void TScrollingWinControl::ScrollChanged() {
    for (TWinControl* c : WinControls()) c->PlaceWidget();
    for (auto [bar, widget] :
         {std::pair{m_horz.get(), m_horzWidget.data()}, std::pair{m_vert.get(), m_vertWidget.data()}})
        if (widget) {
            const QSignalBlocker quiet(widget);
            widget->setValue(bar->GetPosition());
        }
    if (QWidget* w = WidgetIfAllocated()) w->update(); // graphic children move with the scroll
}

void TScrollingWinControl::ChildLayoutChanged() {
    // The content changed: the bars follow once the change is over, so a script or a reader
    // placing many controls pays for one pass over them, not one per control.
    QWidget* w = WidgetIfAllocated();
    // Nothing is scheduled without a widget, while a pass is already pending, or during loading or
    // destruction. Loaded and InitializeWidget update the bars themselves.
    if (!w || m_updatePending || HasState(csLoading) || HasState(csDestroying)) return;
    m_updatePending = true;
    // The timer runs on the widget, and the life token tells whether the control is gone.
    // std::exchange both tests and clears the mark, so a pass already done by FlushScrollBars or
    // InitializeWidget leaves this one doing nothing.
    QTimer::singleShot(0, w, [this, alive = LifeToken()] {
        if (alive.expired() || !std::exchange(m_updatePending, false)) return; // flushed already
        try {
            UpdateScrollBars();
        } catch (...) {
            HandleCurrentException();
        }
    });
}

// Walks up to the topmost parent. A tree whose top is not a form counts as not hidden, so its bars
// are placed at once. A form counts as hidden until its widget exists and is visible.
bool TScrollingWinControl::OnHiddenForm() const {
    const TControl* root = this;
    while (root->GetParent()) root = root->GetParent();
    const auto* form = dynamic_cast<const TCustomForm*>(root);
    if (!form) return false;
    const QWidget* widget = form->WidgetIfAllocated();
    return !widget || !widget->isVisible();
}

// Each branch stops at its first scrolling control, because that control's FlushScrollBars
// continues below itself.
void TScrollingWinControl::FlushScrollBarsBelow(TWinControl& parent) {
    for (TWinControl* c : parent.WinControls()) {
        if (auto* scrolling = c->As<TScrollingWinControl>())
            scrolling->FlushScrollBars();
        else
            FlushScrollBarsBelow(*c);
    }
}

// Called just before a form shows, so a pending timer pass or deferred placement happens now.
// Clearing both marks turns a queued timer into a no-op.
void TScrollingWinControl::FlushScrollBars() {
    // Both marks are taken down whichever of them is up.
    const bool updatePending = std::exchange(m_updatePending, false);
    const bool barsDue = std::exchange(m_barsDue, false);
    if (updatePending || barsDue) PlaceScrollBars();
    FlushScrollBarsBelow(*this);
}

// A new size changes the client area and so the view, the maximum positions and where the bars
// sit.
void TScrollingWinControl::BoundsChanged() {
    TWinControl::BoundsChanged();
    UpdateScrollBars();
}

// The pending mark is cleared because UpdateScrollBars follows at once; any timer queued before
// then finds nothing to do.
void TScrollingWinControl::InitializeWidget(QWidget& widget) {
    TWinControl::InitializeWidget(widget);
    m_updatePending = false;
    UpdateScrollBars();
}

// Positions read from a form file were stored unclamped. This pass clamps them to the now complete
// content, or defers the work on a hidden form with both positions at 0.
void TScrollingWinControl::Loaded() {
    TWinControl::Loaded();
    UpdateScrollBars();
}

// Scrolls as little as needed. A control left of the view puts its left edge at the view's left;
// one past the right puts its right edge at the view's right. In a 300-wide view at 0, a control
// at left 350, width 100 gives position 150. When the control is wider than the view, its left
// edge wins. A null or foreign control does nothing.
void TScrollingWinControl::ScrollInView(TControl* control) {
    if (!control || !ContainsControl(control)) return;
    // In 64 bits: positions and sizes may each be as large as 32 bits hold.
    const TScrollLayout layout = ScrollLayout();
    const int64_t left = control->GetLeft(), top = control->GetTop();
    const int64_t right = left + control->GetWidth(), bottom = top + control->GetHeight(); // exclusive
    const int64_t x = m_horz->GetPosition(), y = m_vert->GetPosition();
    if (left < x)
        m_horz->SetPosition(detail::Narrow(left));
    else if (right > x + layout.ViewWidth)
        m_horz->SetPosition(detail::Narrow(right - layout.ViewWidth));
    if (top < y)
        m_vert->SetPosition(detail::Narrow(top));
    else if (bottom > y + layout.ViewHeight)
        m_vert->SetPosition(detail::Narrow(bottom - layout.ViewHeight));
}

WINLIB_DEFINE_CLASS(TScrollBox, TScrollingWinControl, [](TClassMembers& m) {
    m.Add(Prop("BorderStyle", &TScrollBox::GetBorderStyle, &TScrollBox::SetBorderStyle)
              .Default(static_cast<int64_t>(TFormBorderStyle::bsSingle)));
    m.Add(Prop("Color", &TControl::GetColor, &TControl::SetColor, ColorPropertyType()).Default(clBtnFace));
    // Unlike the base class, a scroll box publishes AutoScroll with a default of 1.
    m.Add(Prop("AutoScroll", &TScrollingWinControl::GetAutoScroll, &TScrollingWinControl::SetAutoScroll).Default(1));
    detail::PublishAlign(m);
    detail::PublishCtl3D(m);
    detail::PublishDrag(m);
    detail::PublishEnabled(m);
    detail::PublishFont(m);
    detail::PublishParentColor(m);
    detail::PublishParentCtl3D(m);
    detail::PublishParentFont(m);
    detail::PublishParentShowHint(m);
    detail::PublishPopupMenu(m);
    detail::PublishShowHint(m);
    detail::PublishTabs(m, false);
    detail::PublishVisible(m);
    m.Add(Prop("OnClick", &TControl::OnClick));
    m.Add(Prop("OnDblClick", &TControl::OnDblClick));
    detail::PublishDragEvents(m);
    detail::PublishEnterExit(m);
    m.Add(Prop("OnResize", &TControl::OnResize));
    m.Add(Prop("OnMouseDown", &TControl::OnMouseDown));
    m.Add(Prop("OnMouseMove", &TControl::OnMouseMove));
    m.Add(Prop("OnMouseUp", &TControl::OnMouseUp));
})

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) { SetBounds(0, 0, 185, 41); }

// The frame is a sunken panel, or no frame at all for bsNone, as SetBorderStyle also sets it
// later.
QWidget* TScrollBox::CreateWidget(QWidget* parent) {
    auto* w = new TWinWidget<QFrame>(this, parent);
    w->setFrameShape(m_borderStyle == TFormBorderStyle::bsNone ? QFrame::NoFrame : QFrame::Panel);
    w->setFrameShadow(QFrame::Sunken);
    return w;
}

// Without a widget only the field changes; CreateWidget reads it when the widget is made.
void TScrollBox::SetBorderStyle(TFormBorderStyle value) {
    m_borderStyle = value;
    if (auto* f = qobject_cast<QFrame*>(WidgetIfAllocated()))
        f->setFrameShape(value == TFormBorderStyle::bsNone ? QFrame::NoFrame : QFrame::Panel);
}

// ==== TCustomForm ================================================================================

static void PublishForm(TClassMembers& m) {
    m.Add(Prop("ActiveControl", &TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl));
    m.Add(Prop("AutoScroll", &TScrollingWinControl::GetAutoScroll, &TScrollingWinControl::SetAutoScroll).Default(1));
    m.Add(Prop("BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons)
              .Default(biSystemMenu | biMinimize | biMaximize));
    m.Add(Prop("BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle)
              .Default(static_cast<int64_t>(TFormBorderStyle::bsSizeable)));
    m.Add(Prop("Caption", &TControl::GetCaption, &TControl::SetCaption));
    m.Add(Prop("ClientHeight", &TCustomForm::GetClientHeight, &TCustomForm::SetClientHeight));
    m.Add(Prop("ClientWidth", &TCustomForm::GetClientWidth, &TCustomForm::SetClientWidth));
    m.Add(Prop("Constraints", &TCustomForm::GetConstraints, &TCustomForm::SetConstraints));
    m.Add(Prop("Color", &TControl::GetColor, &TControl::SetColor, ColorPropertyType()).Default(clBtnFace));
    m.Add(Prop("Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D).Default(1));
    m.Add(Prop("Font", &TControl::GetFont, &TControl::SetFont));
    m.Add(Prop("FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle)
              .Default(static_cast<int64_t>(TFormStyle::fsNormal)));
    m.Add(Prop("KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview).Default(0));
    m.Add(Prop("Menu", &TCustomForm::GetMenu, &TCustomForm::SetMenu));
    m.Add(Prop("PixelsPerInch", &TCustomForm::GetPixelsPerInch, &TCustomForm::SetPixelsPerInch));
    m.Add(Prop("Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition)
              .Default(static_cast<int64_t>(TPosition::poDesigned)));
    m.Add(Prop("PrintScale", &TCustomForm::GetPrintScale, &TCustomForm::SetPrintScale)
              .Default(static_cast<int64_t>(TPrintScale::poProportional)));
    m.Add(Prop("Scaled", &TCustomForm::GetScaled, &TCustomForm::SetScaled).Default(1));
    // Forms are published hidden by default, matching the constructor, which makes each form
    // invisible until shown.
    m.Add(Prop("Visible", &TControl::GetVisible, &TControl::SetVisible).Default(0));
    m.Add(Prop("WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState)
              .Default(static_cast<int64_t>(TWindowState::wsNormal)));
    m.Add(Prop("OnActivate", &TCustomForm::OnActivate));
    m.Add(Prop("OnClick", &TControl::OnClick));
    m.Add(Prop("OnClose", &TCustomForm::OnClose));
    m.Add(Prop("OnCloseQuery", &TCustomForm::OnCloseQuery));
    m.Add(Prop("OnCreate", &TCustomForm::OnCreate));
    m.Add(Prop("OnDblClick", &TControl::OnDblClick));
    m.Add(Prop("OnDeactivate", &TCustomForm::OnDeactivate));
    m.Add(Prop("OnDestroy", &TCustomForm::OnDestroy));
    m.Add(Prop("OnDragDrop", &TControl::OnDragDrop));
    m.Add(Prop("OnDragOver", &TControl::OnDragOver));
    m.Add(Prop("OnHide", &TCustomForm::OnHide));
    m.Add(Prop("OnKeyDown", &TWinControl::OnKeyDown));
    m.Add(Prop("OnKeyPress", &TWinControl::OnKeyPress));
    m.Add(Prop("OnKeyUp", &TWinControl::OnKeyUp));
    m.Add(Prop("OnMouseDown", &TControl::OnMouseDown));
    m.Add(Prop("OnMouseMove", &TControl::OnMouseMove));
    m.Add(Prop("OnMouseUp", &TControl::OnMouseUp));
    m.Add(Prop("OnPaint", &TCustomForm::OnPaint));
    m.Add(Prop("OnResize", &TControl::OnResize));
    m.Add(Prop("OnShow", &TCustomForm::OnShow));
}

WINLIB_DEFINE_CLASS(TCustomForm, TScrollingWinControl, PublishForm)

TCustomForm::TCustomForm(TComponent* owner) : TCustomForm(owner, 0) {}

// The int32_t argument is not used; both constructors build the same empty form. A change to the
// constraints re-applies the current bounds, so SetBounds limits them. Each form enters Screen's
// list here and leaves it in the destructor.
TCustomForm::TCustomForm(TComponent* owner, int32_t)
    : TScrollingWinControl(owner), m_constraints(std::make_unique<TSizeConstraints>()) {
    m_constraints->OnChange = [this] { SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight()); };
    UseSurface();
    TControl::SetVisible(false);
    // 320×240 is the client size; the frame is added, giving 328×272 bounds for a sizeable form.
    SetBounds(0, 0, 320 + FrameSize(m_borderStyle).width(), 240 + FrameSize(m_borderStyle).height());
    Screen().m_forms.push_back(this);
}

// OnDestroy runs first, through CallSafely, while the form is still whole. The form then leaves
// Screen's list, and the application drops it if it was the main form.
TCustomForm::~TCustomForm() {
    CallSafely([this] { OnDestroy(this); });
    std::erase(Screen().m_forms, this);
    Application().MainFormGone(this);
}

void TCustomForm::DoCreate() { OnCreate(this); }

// ClientWidth is Width less the frame; ClientHeight also takes off the menu bar. Both are at least
// 0.
int32_t TCustomForm::GetClientWidth() const { return std::max(GetWidth() - FrameSize(m_borderStyle).width(), 0); }
int32_t TCustomForm::GetClientHeight() const {
    return std::max(GetHeight() - FrameSize(m_borderStyle).height() - MenuHeight(), 0);
}
namespace {

// [value] + [extra] within 32 bits: the frame added to the largest client size stops there.
int32_t AddFrame(int32_t value, int64_t extra) {
    // For example, a client width of INT32_MAX plus an 8 frame stays INT32_MAX instead of wrapping
    // negative.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{value} + extra, std::numeric_limits<int32_t>::max()));
}

} // namespace

void TCustomForm::SetClientWidth(int32_t value) {
    // While loading, the requested size is also kept: the frame and menu height that turn it into
    // Width and Height may still change before loading ends, and Loaded applies it again.
    if (HasState(csLoading)) m_readClientWidth = value;
    SetWidth(AddFrame(value, FrameSize(m_borderStyle).width()));
}
void TCustomForm::SetClientHeight(int32_t value) {
    if (HasState(csLoading)) m_readClientHeight = value;
    SetHeight(AddFrame(value, int64_t{FrameSize(m_borderStyle).height()} + MenuHeight()));
}

// Base Loaded runs first. std::exchange clears each saved size before it is applied, so it is used
// once; width goes before height.
void TCustomForm::Loaded() {
    TScrollingWinControl::Loaded();
    const std::optional<int32_t> width = std::exchange(m_readClientWidth, std::nullopt);
    const std::optional<int32_t> height = std::exchange(m_readClientHeight, std::nullopt);
    if (width) SetClientWidth(*width);
    if (height) SetClientHeight(*height);
}

// For the form as root, the owned components that have no parent and are not controls are also
// streamed, after the children the base class lists.
void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    TScrollingWinControl::GetChildren(proc, root);
    if (root != this) return;
    for (int i = 0; i < GetComponentCount(); ++i) {
        TComponent* owned = GetComponent(i);
        if (!owned->HasParent() && !owned->InheritsFrom(TControl::StaticClass())) proc(owned);
    }
}

// MenuBarHeight applies only while a menu is set, it has a bar, and that bar is not hidden;
// otherwise it is 0.
int32_t TCustomForm::MenuHeight() const {
    const QMenuBar* bar = m_menu ? m_menu->MenuBar() : nullptr;
    return bar && !bar->isHidden() ? MenuBarHeight : 0;
}

QPoint TCustomForm::ClientOrigin() const { return QPoint(0, MenuHeight()); }

// Order matters: the bar strip is set first, then the form's widget and child widgets, then
// alignment inside the changed client area, then the scroll bars, and finally a repaint.
void TCustomForm::MenuBarChanged() {
    // The menu bar takes its height from the window, not from the client area's contents.
    if (QMenuBar* bar = m_menu ? m_menu->MenuBar() : nullptr) bar->setGeometry(0, 0, GetClientWidth(), MenuHeight());
    PlaceWidget();
    for (TWinControl* c : WinControls()) c->PlaceWidget();
    AlignControls();
    UpdateScrollBars(); // the client area changed, and with it the view
    Invalidate();
}

// For example, going from bsSizeable at 328×272 to bsNone keeps the 320×240 client area, so the
// bounds become 320×240.
void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (value == m_borderStyle) return;
    // The client area keeps its size; the outer size follows the new frame.
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    m_borderStyle = value;
    SetBounds(GetLeft(), GetTop(), cw + FrameSize(value).width(), ch + FrameSize(value).height());
    ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    m_borderIcons = value & 0x0F;
    ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
    m_formStyle = value;
    ApplyWindowFlags();
}

// setWindowFlags hides a visible widget, so its visibility is taken first and restored after.
// PlaceWidget then re-applies position, size and size limits. Without a widget the flags are
// applied later, from InitializeWidget.
void TCustomForm::ApplyWindowFlags() {
    QWidget* w = WidgetIfAllocated();
    if (!w) return;
    const bool visible = w->isVisible();
    Qt::WindowFlags flags = Qt::Window;
    switch (m_borderStyle) {
    case TFormBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
    // The dialog and tool styles replace the flags outright, so BorderIcons has no effect on them.
    // Stay-on-top is still added afterwards.
    case TFormBorderStyle::bsDialog: flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default:
        flags |= Qt::WindowTitleHint;
        if (m_borderIcons & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (m_borderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
        if (m_borderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
        if (m_borderIcons & biHelp) flags |= Qt::WindowContextHelpButtonHint;
        break;
    }
    if (m_formStyle == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
    PlaceWidget();
    if (visible) w->show();
}

void TCustomForm::SetWindowState(TWindowState value) {
    static constexpr Qt::WindowState States[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
    // Values outside the three-entry table are rejected before it is indexed. A valid value is
    // stored even with no widget.
    CheckEnumValue("WindowState", static_cast<size_t>(value), std::size(States));
    m_windowState = value;
    if (QWidget* w = WidgetIfAllocated()) {
        w->setWindowState(States[static_cast<size_t>(value)]);
    }
}

// The old menu is detached and its free notification dropped before the new one is attached. The
// notification makes Notification clear m_menu if the menu is freed first.
void TCustomForm::SetMenu(TMainMenu* menu) {
    if (m_menu == menu) return;
    if (m_menu) {
        m_menu->AttachTo(nullptr);
        m_menu->RemoveFreeNotification(this);
    }
    m_menu = menu;
    if (menu) {
        menu->FreeNotification(this);
        menu->AttachTo(Widget());
    }
    // A bar that went gives its strip back to the client area.
    MenuBarChanged();
}

// Choosing the form itself means no active control. A control outside the form throws
// EInvalidOperation. Focus moves only when the form is visible and the control can take it;
// otherwise the choice waits for SetVisible.
void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == this) control = nullptr;
    if (control && !ContainsControl(control))
        throw EInvalidOperation("Invalid control: " + control->GetName() + " is not on form " + GetName());
    SetActiveControlField(control);
    if (control && GetVisible() && control->CanFocus()) control->SetFocus();
}

void TCustomForm::SetActiveControlField(TWinControl* control) {
    if (control == m_activeControl) return;
    m_activeControl = control;
    // Told when it goes, whoever owns it.
    if (control) control->FreeNotification(this);
}

// After the base handling, each of the three references to the removed component is cleared. The
// menu strip goes back to the client area unless the form itself is being destroyed.
void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TScrollingWinControl::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == m_menu) {
        m_menu = nullptr;
        if (!HasState(csDestroying)) MenuBarChanged();
    }
    if (component == m_activeControl) m_activeControl = nullptr;
    if (component == m_activeOleControl) m_activeOleControl = nullptr;
}

void TCustomForm::SetActiveOleControl(TWinControl* control) {
    if (control == m_activeOleControl) return;
    // The active control may be the same one: its notification is kept.
    if (m_activeOleControl && m_activeOleControl != m_activeControl) m_activeOleControl->RemoveFreeNotification(this);
    m_activeOleControl = control;
    if (control) control->FreeNotification(this);
}

// Always throws.
void TCustomForm::Print() { throw EInvalidOperation("Printing is not available on this platform"); }

bool TCustomForm::GetActive() const {
    QWidget* w = WidgetIfAllocated();
    return w && w->isActiveWindow();
}

namespace {

// The application object hears when the program as a whole becomes active or inactive; a switch
// between two of its own windows is neither.
void WatchApplicationState() {
    // The connection is made once, and only when the application object is a QGuiApplication. The
    // starting state is read now, so the first change is compared with the real state.
    static bool watching = false;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (watching || !gui) return;
    watching = true;
    static bool active = false;
    active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui, [](Qt::ApplicationState state) {
        const bool nowActive = state == Qt::ApplicationActive;
        if (nowActive == active) return;
        active = nowActive;
        // Handlers run through CallSafely, so an exception in OnActivate or OnDeactivate does not
        // leave the Qt slot.
        CallSafely([nowActive] {
            TApplication& app = Application();
            if (nowActive)
                app.OnActivate(&app);
            else
                app.OnDeactivate(&app);
        });
    });
}

} // namespace

// The parent is ignored: a form's widget is always a top-level window. WA_QuitOnClose is off, so
// closing a window does not end Qt's loop; only Close on the main form calls Terminate.
QWidget* TCustomForm::CreateWidget(QWidget*) {
    WatchApplicationState();
    auto* w = new TWinWidget<QWidget>(this, nullptr);
    w->setAutoFillBackground(true);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    return w;
}

// Window flags and the menu can be applied only once the widget exists, since both setters return
// early or attach to nothing before.
void TCustomForm::InitializeWidget(QWidget& w) {
    TScrollingWinControl::InitializeWidget(w);
    ApplyWindowFlags();
    if (m_menu) m_menu->AttachTo(&w);
    UpdateScrollBars(); // below the menu bar the view is shorter
}

// Both sides are limited by the constraints before the base stores them. The null checks cover any
// call before m_constraints exists.
void TCustomForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    TScrollingWinControl::SetBounds(left, top, m_constraints ? m_constraints->LimitWidth(width) : width,
                                    m_constraints ? m_constraints->LimitHeight(height) : height);
    PlaceWidget();
}

// Constraints count the outer size, while the widget's limits are client-side, so the frame is
// taken off and 0 means no limit. A MinWidth of 208 gives a minimum widget width of 200. The
// height limits take off only the frame, because the menu bar is inside the widget.
void TCustomForm::PlaceWidget() {
    QWidget* w = WidgetIfAllocated();
    if (!w) return;
    if (m_constraints) {
        const QSize frame = FrameSize(m_borderStyle);
        const auto side = [](int32_t limit, int frameSide, int none) {
            return limit > 0 ? std::max(limit - frameSide, 0) : none;
        };
        w->setMinimumSize(side(m_constraints->GetMinWidth(), frame.width(), 0),
                          side(m_constraints->GetMinHeight(), frame.height(), 0));
        w->setMaximumSize(side(m_constraints->GetMaxWidth(), frame.width(), QWIDGETSIZE_MAX),
                          side(m_constraints->GetMaxHeight(), frame.height(), QWIDGETSIZE_MAX));
    }
    // The window itself stays within a size a window system can back with pixels; the form's
    // Width and Height keep what was set.
    constexpr int MaxWindowSide = 8192;
    w->move(GetLeft(), GetTop());
    // The widget holds the client area and the menu bar. A Width of 20000 gives a widget 8192
    // wide, while Width still reads 20000.
    w->resize(std::min(GetClientWidth(), MaxWindowSide), std::min(GetClientHeight() + MenuHeight(), MaxWindowSide));
    if (QMenuBar* bar = m_menu ? m_menu->MenuBar() : nullptr) bar->setGeometry(0, 0, GetClientWidth(), MenuHeight());
}

void TCustomForm::TextChanged() {
    if (QWidget* w = WidgetIfAllocated()) w->setWindowTitle(ToQString(GetText()));
}

// Only poScreenCenter moves the form, centred on the primary screen or on an 800×600 area without
// one. On a 1920×1080 screen, a 328×272 form goes to 796, 404.
void TCustomForm::PlaceOnScreen() {
    if (m_position != TPosition::poScreenCenter) return;
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 800, 600);
    SetBounds(screen.left() + (screen.width() - GetWidth()) / 2, screen.top() + (screen.height() - GetHeight()) / 2,
              GetWidth(), GetHeight());
}

void TCustomForm::SetVisible(bool value) {
    const QWidget* existing = WidgetIfAllocated();
    // Returns early when hiding a form that is already hidden, or when showing one whose window is
    // already on screen. A form marked visible whose window is not shown goes on and shows it.
    if (value == GetVisible() && (!value || (existing && existing->isVisible()))) return;
    TControl::SetVisible(value);
    // Only a top-level form has its own window to show or hide; a parented form is shown and
    // hidden by the base class's change alone.
    if (GetParent()) return; // a form placed inside another control is shown as a child
    QWidget* w = Widget();
    if (!w) return;
    if (value) {
        // The form is centred only on its first showing, so later showings keep the place it was
        // moved to.
        if (!m_shown) PlaceOnScreen();
        m_shown = true;
        FlushScrollBars(); // the window shows with its bars, not a moment later
        w->show();
        w->raise();
        w->activateWindow();
        // The control chosen before the form showed takes the focus, not the first in tab order.
        if (m_activeControl && m_activeControl->CanFocus()) m_activeControl->SetFocus();
        DoShow();
    } else {
        // OnHide runs only when a window that was on screen is hidden.
        if (w->isVisible()) {
            w->hide();
            DoHide();
        }
    }
}

void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }

void TCustomForm::SetFocus() {
    // Throws rather than focusing a hidden or disabled form; past that check the widget is created
    // if needed.
    if (!GetVisible() || !GetEnabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    QWidget* w = Widget();
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

// Closing is allowed unless the OnCloseQuery handler sets canClose to false.
bool TCustomForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

namespace {
// Kept in a function-local static. A null check lets every form be freed.
TFormFreeCheck& FormFreeCheck() {
    static TFormFreeCheck check = nullptr;
    return check;
}
bool FormMayBeFreed(const TCustomForm& form) { return !FormFreeCheck() || FormFreeCheck()(form); }
} // namespace

void SetFormFreeCheck(TFormFreeCheck check) { FormFreeCheck() = check; }

void TCustomForm::Close() {
    // A modal form only sets the result; the ShowModal loop then asks CloseQuery and OnClose
    // itself.
    if (m_modal) {
        m_modalResult = mrCancel;
        return;
    }
    const auto alive = LifeToken();
    // Taken before the handlers run, because freeing the form clears the application's main form
    // pointer.
    const bool isMain = Application().GetMainForm() == this;
    if (!CloseQuery() || alive.expired()) return;
    TCloseAction action = TCloseAction::caHide;
    OnClose(this, action);
    // The form was freed inside OnClose: nothing of it is touched, but a freed main form still
    // ends the program.
    if (alive.expired()) {
        if (isMain) Application().Terminate();
        return;
    }
    switch (action) {
    case TCloseAction::caNone: return;
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    // caFree frees through Release, a posted message, unless the free check refuses; the form is
    // then only hidden.
    case TCloseAction::caFree:
        if (FormMayBeFreed(*this))
            Release();
        else
            Hide();
        break;
    }
    // Closing the main form ends the program.
    if (isMain) Application().Terminate();
}

// Free runs later, from WndProc's CM_RELEASE, after the handler that asked has returned.
// m_releasing keeps it from being posted twice. It is reset when posting fails, so a later Release
// can try again.
void TCustomForm::Release() {
    if (m_releasing) return;
    m_releasing = true;
    if (!PostMessage(GetHandle(), CM_RELEASE, 0, 0)) m_releasing = false;
}

int32_t TCustomForm::ShowModal() {
    // A form already in its modal loop cannot be made modal again.
    if (m_modal) throw EInvalidOperation("Cannot make a visible window modal");
    // A handler inside the modal loop may free the form; the loop then ends with mrCancel.
    const auto alive = LifeToken();
    // DialogService gets the caption and a routine that runs the modal loop and returns its
    // result.
    return DialogService().ShowModal(GetText(), [this, alive] {
        m_modal = true;
        m_modalResult = mrNone;
        QWidget* w = Widget();
        w->setWindowModality(Qt::ApplicationModal);
        Show();
        TApplication& app = Application();
        // The loop runs until the form is freed, a result is set, or the application terminates.
        // In the last case the result may still be mrNone.
        while (!alive.expired() && m_modalResult == mrNone && !app.GetTerminated()) {
            app.HandleMessage();
            if (alive.expired()) break;
            if (m_modalResult != mrNone) {
                // A close request during the modal loop is asked like any other close.
                const int32_t result = m_modalResult;
                if (!CloseQuery()) {
                    if (!alive.expired()) m_modalResult = mrNone;
                    continue;
                }
                if (alive.expired()) break;
                TCloseAction action = TCloseAction::caHide;
                OnClose(this, action);
                if (alive.expired()) break;
                // caNone keeps the form open. Any other action ends the loop with the saved
                // result; it does not hide, minimize or free the form here.
                if (action == TCloseAction::caNone) {
                    m_modalResult = mrNone;
                    continue;
                }
                m_modalResult = result;
            }
        }
        // A freed form gives mrCancel without touching its members. Otherwise the modal mark is
        // cleared, the form hidden and its window made non-modal again.
        if (alive.expired()) return static_cast<int>(mrCancel);
        m_modal = false;
        Hide();
        if (QWidget* widget = WidgetIfAllocated()) widget->setWindowModality(Qt::NonModal);
        return static_cast<int>(m_modalResult);
    });
}

void TCustomForm::FocusControl(TWinControl* control) { SetActiveControl(control); }

// Always throws EListError: a form has no MDI children to return.
TForm* TCustomForm::GetMDIChild(int32_t index) const {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Records the control without moving focus, and always reports success.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
    SetActiveControlField(control);
    return true;
}

// Clears the active control when the given control contains it. A null control changes nothing.
void TCustomForm::DefocusControl(TWinControl* control, bool) {
    if (control && control->ContainsControl(m_activeControl)) m_activeControl = nullptr;
}

void TCustomForm::SendCancelMode(TControl*) { ReleaseCapture(); }

// Order of search: the main menu, then popup menus among the owned components, then action lists,
// and last a label accelerator pressed with Alt but not Ctrl.
bool TCustomForm::IsShortCut(uint16_t key, TShiftState shift) {
    if (m_menu && m_menu->IsShortCut(key, shift)) return true;
    for (TComponent* c : Components())
        if (auto* popup = c->As<TPopupMenu>(); popup && popup->IsShortCut(key, shift)) return true;
    // The form's action lists come after its menus.
    for (TComponent* c : Components())
        if (auto* list = c->As<TActionList>(); list && list->IsShortCut(key, shift)) return true;
    // Alt and a label's accelerator focus the label's control.
    return (shift & ssAlt) && !(shift & ssCtrl) && FocusLabelAccelerator(*this, key);
}

// Return looks for a Default button and Escape for a Cancel button; with Ctrl or Alt held neither
// counts. The search is depth-first, and a hidden or disabled control is skipped together with
// everything inside it.
bool TCustomForm::DialogKey(uint16_t key, TShiftState shift) {
    if ((key != VK_RETURN && key != VK_ESCAPE) || (shift & (ssCtrl | ssAlt))) return false;
    // The first matching button in the form's child order, nested ones included.
    std::function<TButton*(TWinControl&)> find = [&](TWinControl& parent) -> TButton* {
        for (TWinControl* c : parent.WinControls()) {
            if (!c->GetVisible() || !c->GetEnabled()) continue;
            if (auto* b = c->As<TButton>(); b && (key == VK_RETURN ? b->GetDefault() : b->GetCancel())) return b;
            if (TButton* inner = find(*c)) return inner;
        }
        return nullptr;
    };
    TButton* button = find(*this);
    if (!button) return false;
    button->Click();
    return true;
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
    // Ignoring the native event keeps Qt from closing the window itself. A modal form gets
    // mrCancel, any other goes through Close, and the message counts as handled.
    case WM_CLOSE:
        // The window system's close request: the form decides, Qt never hides it by itself.
        if (message.Native) message.Native->ignore();
        if (m_modal)
            m_modalResult = mrCancel;
        else
            Close();
        message.Result = 1;
        return;
    // Returns at once, because the form no longer exists after Free.
    case CM_RELEASE: Free(); return;
    default: break;
    }
    TScrollingWinControl::WndProc(message);
}

bool TCustomForm::WidgetEvent(QWidget& widget, QEvent* event) noexcept {
    try {
        switch (event->type()) {
        case QEvent::Resize:
            if (&widget == WidgetIfAllocated()) {
                // The base class handles the event first. The form's size is then the widget's
                // plus the frame; the height needs no menu term because the bar is inside the
                // widget. Bounds change only when they differ, so the resize from PlaceWidget does
                // not loop.
                const bool result = TScrollingWinControl::WidgetEvent(widget, event);
                // The window system resized the window: the form's size follows.
                const QSize frame = FrameSize(m_borderStyle);
                const int width = widget.width() + frame.width();
                const int height = widget.height() + frame.height(); // the menu bar is inside the widget
                if (width != GetWidth() || height != GetHeight()) SetBounds(GetLeft(), GetTop(), width, height);
                return result;
            }
            break;
        case QEvent::WindowActivate: {
            const auto alive = LifeToken();
            OnActivate(this);
            // OnActivate may free the form; the event then counts as handled and nothing of the
            // form is touched.
            if (alive.expired()) return true;
            break;
        }
        case QEvent::WindowDeactivate: {
            // A capture must not outlive the window's activation (the mouse is elsewhere now).
            if (TWinControl* captured = FindControl(GetCapture()); captured && ContainsControl(captured))
                ReleaseCapture();
            const auto alive = LifeToken();
            OnDeactivate(this);
            if (alive.expired()) return true;
            break;
        }
        default: break;
        }
    } catch (...) {
        // An exception from a handler is reported and the event still goes to the base class.
        HandleCurrentException();
    }
    return TScrollingWinControl::WidgetEvent(widget, event);
}

WINLIB_DEFINE_CLASS(TForm, TCustomForm, [](TClassMembers& m) {
    // CreateNew: an empty form, no form file read.
    m.AddConstructor<TForm, TComponent*, int32_t>();
})

TForm::TForm(TComponent* owner) : TCustomForm(owner) {}
TForm::TForm(TComponent* owner, int32_t dummy) : TCustomForm(owner, dummy) {}

// Returns the topmost ancestor as a TCustomForm through As, and null for a null control.
TCustomForm* GetParentForm(const TControl* control) {
    const TControl* top = control;
    while (top && top->GetParent()) top = top->GetParent();
    if (!top) return nullptr;
    return const_cast<TControl*>(top)->As<TCustomForm>();
}

// ==== TApplication ===============================================================================

WINLIB_DEFINE_CLASS(TApplication, TComponent, nullptr)

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    // The title is the executable's file name after the last '/', with ".exe" dropped only when
    // something precedes it: "/opt/app/calc.exe" gives "calc". When readlink fails, exe is empty;
    // rfind gives npos, npos + 1 wraps to 0, and the title is empty.
    const std::string exe = GetExeName();
    std::string name = exe.substr(exe.rfind('/') + 1);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    m_title = name;
    SetMessageCaption(m_title);
    // Qt splits a large fill over its global thread pool and starts a pool thread for each part
    // the first time, each with its own stack and heap arena: a few milliseconds at a program's
    // first paint, more than parallel fills of windows this size ever gain. Nothing else here
    // uses the pool, so it keeps one thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

TApplication::~TApplication() = default;

void TApplication::Initialize() {}

// Classes that do not inherit from TCustomForm throw. The new form is owned by the application,
// and the first one adopted becomes the main form.
TCustomForm* TApplication::CreateForm(const TClass& formClass) {
    if (!formClass.InheritsFrom(TCustomForm::StaticClass()))
        throw EInvalidOperation("Class " + formClass.ClassName() + " is not a form class");
    auto* form = static_cast<TCustomForm*>(formClass.CreateComponent(this));
    AdoptForm(form);
    return form;
}

// The free notification makes Notification drop the main form when it is freed. MainFormGone and
// ControlDestroyed clear it as well.
void TApplication::AdoptForm(TCustomForm* form) {
    if (!m_mainForm) {
        m_mainForm = form;
        form->FreeNotification(this);
    }
    // OnCreate runs once the form is complete; an exception there is shown and the program goes on.
    try {
        form->DoCreate();
    } catch (...) {
        HandleCurrentException();
    }
}

void TApplication::MainFormGone(TCustomForm* form) {
    if (form == m_mainForm) m_mainForm = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_mainForm) m_mainForm = nullptr;
}

void TApplication::Run() {
    m_running = true;
    // The main form shows even when Terminate came first (from a form's OnCreate, say), and the
    // loop handles its messages at least once; then it ends.
    if (m_mainForm && m_showMainForm) {
        CallSafely([this] { m_mainForm->Show(); });
    }
    do {
        HandleMessage();
    } while (!m_terminated);
    m_running = false;
}

// Never waits: it handles what Qt has pending, then dispatches the messages posted to controls.
void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    DispatchPostedMessages();
}

void TApplication::HandleMessage() {
    // Waits only while nothing is pending (and never once terminated, nor while the idle handler
    // asked to be called again by leaving Done false); a caller tests its own condition after
    // every call.
    const bool wait = !m_terminated && m_idleDone;
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents
                                         : QEventLoop::AllEvents);
    // After Terminate no idle handler runs, so the loop that called can end at once.
    if (m_terminated) return;
    Idle();
}

// done starts true; OnIdle may set it to false, so the next HandleMessage does not block. If the
// handler throws, done keeps whatever value it held at that point.
void TApplication::Idle() {
    bool done = true;
    try {
        OnIdle(this, done);
    } catch (...) {
        HandleCurrentException();
    }
    m_idleDone = done;
}

// Sets the flag that Run and the modal loop test after each HandleMessage.
void TApplication::Terminate() {
    m_terminated = true;
    // A loop waiting for events must see the flag now.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// Works on the exception being handled. Called outside a catch, with none current, it does
// nothing.
void TApplication::HandleException(TObject*) {
    const std::exception_ptr error = std::current_exception();
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::string("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& error) { ShowException(std::string(error.what())); }

// An assigned OnException replaces the message box entirely. Otherwise a period is added unless
// the text is empty or already ends with one.
void TApplication::ShowException(const std::string& message) {
    if (OnException.IsAssigned()) {
        try {
            OnException(this, message);
        } catch (...) {
            // An exception inside the exception handler is not shown again.
        }
        return;
    }
    std::string text = message;
    if (!text.empty() && text.back() != '.') text += '.';
    DialogService().MessageBox(text, m_title, 0x10 /* MB_ICONSTOP */);
}

int32_t TApplication::MessageBox(const std::string& text, const std::string& caption, uint16_t flags) {
    return DialogService().MessageBox(text, caption, flags);
}

// readlink writes no terminating null, so the string is built from the returned length; size - 1
// keeps room. A failure or empty result gives an empty name.
std::string TApplication::GetExeName() const {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

void TApplication::SetTitle(const std::string& value) {
    m_title = value;
    SetMessageCaption(value);
}

// OnHint fires only when the hint text changes.
void TApplication::SetHint(const std::string& value) {
    if (value == m_hint) return;
    m_hint = value;
    OnHint(this);
}

void TApplication::SetShowHint(bool value) {
    m_showHint = value;
    // Turning hints off also cancels one that is pending or showing.
    if (!value) CancelHint();
}

void TApplication::SetHintColor(TColor value) {
    m_hintColor = value;
    if (m_hints) m_hints->ColorChanged();
}

void TApplication::CancelHint() {
    if (m_hints) m_hints->Cancel();
}

void TApplication::HideHint() { CancelHint(); }

// The scheduler is made on first use. CancelHint and SetHintColor do nothing until then.
THintScheduler& TApplication::Hints() {
    if (!m_hints) m_hints = std::make_unique<THintScheduler>();
    return *m_hints;
}

// Active while any window of the program is the active window.
bool TApplication::GetActive() const { return QApplication::activeWindow() != nullptr; }

void TApplication::BringToFront() {
    if (m_mainForm && m_mainForm->WidgetIfAllocated()) m_mainForm->WidgetIfAllocated()->raise();
}

bool TApplication::HelpCommand(int32_t command, int32_t data) {
    // Without a handler, help is not handled. The callHelp flag is given to the handler but not
    // read afterwards.
    if (!OnHelp) return false;
    bool callHelp = true;
    return OnHelp(uint16_t(command), data, callHelp);
}

bool TApplication::HelpJump(const std::string&) {
    constexpr int32_t HelpKey = 0x0102;
    return HelpCommand(HelpKey, 0);
}

void TApplication::Minimize() {
    // Only the main form's window state changes; OnMinimize runs even when there is no main form.
    if (m_mainForm) m_mainForm->SetWindowState(TWindowState::wsMinimized);
    OnMinimize(this);
}

void TApplication::Restore() {
    if (m_mainForm) m_mainForm->SetWindowState(TWindowState::wsNormal);
    OnRestore(this);
}

void TApplication::ControlDestroyed(TControl* control) {
    if (control == m_mainForm) m_mainForm = nullptr;
}

// ==== TScreen ====================================================================================

WINLIB_DEFINE_CLASS(TScreen, TComponent, nullptr)

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

// Both sizes are 0 when Qt has no primary screen.
int32_t TScreen::GetWidth() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int32_t TScreen::GetHeight() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

TCustomForm* TScreen::GetActiveForm() const {
    QWidget* active = QApplication::activeWindow();
    // Returns the form whose widget is Qt's active window. The test on active keeps a form with no
    // widget from matching when no window is active.
    for (TCustomForm* f : m_forms)
        if (f->WidgetIfAllocated() == active && active) return f;
    return nullptr;
}

TCustomForm* TScreen::GetForm(int32_t index) const {
    // Indices outside 0 to FormCount - 1 throw EListError.
    if (index < 0 || index >= GetFormCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_forms[static_cast<size_t>(index)];
}

// At most one override cursor is pushed: the previous one is restored before another is set. A
// value with no entry in CursorTable, or with a negative shape, leaves crDefault and no override.
void TScreen::SetCursor(TCursor value) {
    if (value == m_cursor) return;
    if (m_cursor != crDefault) QApplication::restoreOverrideCursor();
    m_cursor = value;
    if (value == crDefault) return;
    for (const TCursorEntry& e : CursorTable) {
        if (e.value == value && e.shape >= 0) {
            QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(e.shape)));
            return;
        }
    }
    m_cursor = crDefault;
}

namespace {
// Set inside Application() when the object is made, so ApplicationIfMade returns null until then
// rather than creating it.
TApplication* s_application = nullptr; // set once Application() has made it
} // namespace

TApplication* ApplicationIfMade() { return s_application; }

TApplication& Application() {
    // Made once, on the first call. The exception handler is installed then, so exceptions
    // reaching an event entry point are shown with the title and OnException handler of this
    // object.
    static TApplication* app = [] {
        auto* made = new TApplication(nullptr); // lives as long as the process
        s_application = made;
        // Exceptions that reach an event entry point are shown by the application object.
        SetExceptionHandler([made](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                made->ShowException(e);
            } catch (...) {
                made->ShowException(std::string("Unknown exception"));
            }
        });
        return made;
    }();
    return *app;
}

TScreen& Screen() {
    // Made on first use and never deleted, so forms may reach it from their destructors at any
    // time.
    static TScreen* screen = new TScreen(nullptr);
    return *screen;
}

} // namespace kelvory::winlib
