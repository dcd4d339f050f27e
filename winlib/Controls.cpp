// Controls.cpp — controls: TControl, TWinControl with its widget and window-procedure chain,
// TGraphicControl and TCustomControl. Messages, the translation of Qt events, dragging and the
// process-wide window services each have a file of their own beside this one.
#include "winlib/Controls.h"
#include "winlib/Controls_p.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Keys.h"
#include "winlib/Menus.h"
#include "winlib/Overlay.h"
#include "winlib/QtText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>

namespace kelvory::winlib {

using namespace detail;

// ==== Type information ===========================================================================

const TTypeInfo& ColorPropertyType() {
    static const TTypeInfo t = [] {
        std::vector<TIdentEntry> map;
        for (const auto& e : ColorIdentMap()) map.push_back(e);
        return TTypeInfo::Integer("TColor", TOrdType::S32, std::move(map));
    }();
    return t;
}
const TTypeInfo& CursorPropertyType() {
    static const TTypeInfo t = [] {
        std::vector<TIdentEntry> map;
        for (const TCursorEntry& e : CursorTable) map.push_back(TIdentEntry{e.value, e.name});
        return TTypeInfo::Integer("TCursor", TOrdType::S16, std::move(map));
    }();
    return t;
}

// ==== Process-wide window state ==================================================================

// ==== TCanvasSurface =============================================================================

TCanvasSurface::TCanvasSurface() = default;
TCanvasSurface::~TCanvasSurface() = default;

TCanvas* TCanvasSurface::GetCanvas(QSize size, TColor fill) {
    Fit(size, fill);
    return m_canvas.get();
}

void TCanvasSurface::Fit(QSize size, TColor fill) {
    // A script can make a control of any size; the drawing surface stays within a size the
    // process can hold, and drawing beyond it is clipped.
    size = size.expandedTo(QSize(1, 1)).boundedTo(QSize(MaxSurfaceSide, MaxSurfaceSide));
    if (m_image && m_image->size() == size) return;
    auto image = std::make_shared<QImage>(size, QImage::Format_RGB32);
    image->fill(QColor(ColorToQRgb(fill)));
    if (m_image) {
        QPainter p(image.get());
        p.drawImage(0, 0, *m_image);
    }
    m_image = std::move(image);
    if (!m_canvas) m_canvas = std::make_unique<TCanvas>();
    m_canvas->SetTarget(m_image);
    m_dirty = true;
}

// ==== TWindowHook ================================================================================

void TWindowHook::TNext::operator()(TMessage& message) const { m_control->CallChain(message, m_depth); }

// ==== TControl ===================================================================================

static void PublishControl(TClassMembers& m) {
    m.Add(Prop("Left", &TControl::GetLeft, &TControl::SetLeft));
    m.Add(Prop("Top", &TControl::GetTop, &TControl::SetTop));
    m.Add(Prop("Width", &TControl::GetWidth, &TControl::SetWidth));
    m.Add(Prop("Height", &TControl::GetHeight, &TControl::SetHeight));
    m.Add(Prop("Cursor", &TControl::GetCursor, &TControl::SetCursor, CursorPropertyType()).Default(crDefault));
    m.Add(Prop("Hint", &TControl::GetHint, &TControl::SetHint));
    m.Add(Prop("HelpContext", &TControl::GetHelpContext, &TControl::SetHelpContext).Default(0));
}

WINLIB_DEFINE_CLASS(TControl, TComponent, PublishControl)

TControl::TControl(TComponent* owner) : TComponent(owner), m_font(std::make_unique<TFont>()) {
    // Every reference a control's Notification clears (and its descendants') is set up through
    // FreeNotification: the news of a form's other controls is nothing to it.
    SetNotices(TNotices::Asked);
    m_font->OnChange = TNotifyEvent([this](TObject*) {
        if (!m_settingParentFont) m_parentFont = false;
        FontChanged();
    });
}

void TControl::SetFont(TFont* value) {
    if (value && value != m_font.get()) m_font->Assign(value);
}

void TControl::SetParentFont(bool value) {
    if (value == m_parentFont) {
        if (value) ParentFontChanged();
        return;
    }
    m_parentFont = value;
    if (value)
        ParentFontChanged();
    else
        FontChanged(); // the font is the control's own now: its widget no longer follows the parent's
}

void TControl::ParentFontChanged() {
    if (!m_parentFont || !m_parent) return;
    m_settingParentFont = true;
    try {
        m_font->Assign(m_parent->GetFont());
    } catch (...) {
        m_settingParentFont = false;
        throw;
    }
    m_settingParentFont = false;
}

void TControl::FontChanged() { Invalidate(); }

TControl::~TControl() {
    if (s_mouseControl == this) s_mouseControl = nullptr;
    if (s_dragControl == this) {
        s_dragControl = nullptr;
        s_dragOver = nullptr; // the drag is over: nobody is told of it any more
    }
    if (s_dragTarget == this) s_dragTarget = nullptr;
    if (s_dragOver == this) s_dragOver = nullptr;
    if (m_parent) m_parent->RemoveControl(this);
}

// Refuses [parent] when it is [control] itself or one of [control]'s children: the chain of
// parents would close into a ring.
static void CheckParentChain(const TControl& control, const TControl* parent) {
    for (const TControl* p = parent; p; p = p->GetParent())
        if (p == &control) throw EInvalidOperation("Control '" + control.GetName() + "' cannot be its own parent");
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent) return;
    CheckParentChain(*this, parent);
    if (m_parent) m_parent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return m_parent; }

void TControl::SetParentComponent(TComponent* parent) {
    if (auto* p = parent ? parent->As<TWinControl>() : nullptr) SetParent(p);
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // A script may give any numbers: the right and bottom edges must still be numbers too, so a
    // size reaching past the largest coordinate is cut there.
    constexpr int32_t Largest = std::numeric_limits<int32_t>::max();
    m_boundsDue = false;
    width = std::clamp(width, 0, left > 0 ? Largest - left : Largest);
    height = std::clamp(height, 0, top > 0 ? Largest - top : Largest);
    if (left == m_left && top == m_top && width == m_width && height == m_height) return;
    const bool sized = width != m_width || height != m_height;
    if (!m_parent || m_visible) InvalidateOnParent();
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    BoundsChanged();
    if (m_parent && m_align != TAlign::alNone) m_parent->AlignControls();
    if (m_parent) m_parent->ChildLayoutChanged();
    if (sized) OnResize(this);
}

void TControl::BoundsChanged() { InvalidateOnParent(); }

bool TControl::OnShowingWindow() const {
    const TControl* root = this;
    while (root->m_parent) root = root->m_parent;
    const auto* window = dynamic_cast<const TWinControl*>(root);
    const QWidget* widget = window ? window->WidgetIfAllocated() : nullptr;
    return widget && widget->isVisible();
}

QPoint TControl::OriginInWindow() const {
    // A graphic control sits in its parent's client area, which a scroll shifts and a form's
    // menu bar moves down inside the widget.
    if (Is<TWinControl>() || !m_parent) return {};
    return m_parent->ChildPlace(m_left, m_top);
}

QPoint TWinControl::ChildPlace(int32_t left, int32_t top) const {
    return OffsetPoint(left, top, ChildOffset() + ClientOrigin());
}

QPoint TControl::ClientToScreen(QPoint point) const {
    if (auto* self = const_cast<TControl*>(this)->As<TWinControl>())
        return self->Widget()->mapToGlobal(point + self->ClientOrigin());
    if (!m_parent) return point + QPoint(m_left, m_top);
    return m_parent->Widget()->mapToGlobal(point + OriginInWindow());
}

QPoint TControl::ScreenToClient(QPoint point) const { return point - ClientToScreen(QPoint(0, 0)); }

void TControl::SetAlign(TAlign value) {
    if (value == m_align) return;
    m_align = value;
    AlignChanged();
    if (m_parent) m_parent->AlignControls();
}

void TControl::SetVisible(bool value) {
    if (value == m_visible) return;
    m_visible = value;
    VisibleChanged();
    if (m_parent) {
        if (m_align != TAlign::alNone) m_parent->AlignControls();
        m_parent->ChildLayoutChanged();
    }
}

void TControl::VisibleChanged() { InvalidateOnParent(); }

void TControl::SetEnabled(bool value) {
    if (value == m_enabled) return;
    m_enabled = value;
    EnabledChanged();
}

void TControl::EnabledChanged() { InvalidateOnParent(); }

bool TControl::IsShowing() const {
    for (const TControl* c = this; c; c = c->m_parent)
        if (!c->m_visible) return false;
    return true;
}

void TControl::SetText(const std::string& value) {
    if (value == m_text) return;
    m_text = value;
    TextChanged();
}

void TControl::TextChanged() { Invalidate(); }

void TControl::NameChanged(const std::string& oldName, const std::string& newName) {
    // The caption follows the name while the two are equal, as a freshly dropped control's does.
    if (HasSetCaptionStyle() && !HasState(csLoading) && GetText() == oldName) SetText(newName);
}

void TControl::SetColor(TColor value) {
    m_parentColor = false;
    if (value == m_color) return;
    m_color = value;
    ColorChanged();
}

void TControl::SetParentColor(bool value) {
    m_parentColor = value;
    if (value) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!m_parentColor || !m_parent) return;
    if (m_color == m_parent->m_color) return;
    m_color = m_parent->m_color;
    ColorChanged();
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetCursor(TCursor value) {
    m_cursor = value;
    if (auto* w = As<TWinControl>(); w && w->WidgetIfAllocated()) {
        ApplyCursor(*w->WidgetIfAllocated(), value);
        w->m_shownCursor = value;
    }
}

void TControl::SetHint(const std::string& value) {
    m_hint = value;
    HintChanged();
}

void TControl::SetShowHint(bool value) {
    m_showHint = value;
    m_parentShowHint = false;
    HintChanged();
}

void TControl::SetParentShowHint(bool value) {
    m_parentShowHint = value;
    HintChanged();
}

bool TControl::HintShown() const {
    if (m_parentShowHint && m_parent) return m_parent->HintShown();
    return m_showHint;
}

void TControl::HintChanged() {
    auto* win = As<TWinControl>();
    if (!win) return; // a graphic control's hint shows through its parent's widget
    if (QWidget* w = win->WidgetIfAllocated()) w->setToolTip(HintShown() ? ToQString(m_hint) : QString());
    for (TWinControl* child : win->WinControls())
        if (child->m_parentShowHint) child->HintChanged();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (m_popupMenu == menu) return;
    if (m_popupMenu) m_popupMenu->RemoveFreeNotification(this);
    m_popupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_popupMenu) m_popupMenu = nullptr;
}

void TControl::InvalidateOnParent() {
    if (!m_parent || Is<TWinControl>()) return;
    if (QWidget* w = m_parent->WidgetIfAllocated()) w->update(QtRect(OriginInWindow(), m_width, m_height));
}

void TControl::Invalidate() { InvalidateOnParent(); }

void TControl::Repaint() {
    if (!m_parent) return;
    if (QWidget* w = m_parent->WidgetIfAllocated()) w->repaint(QtRect(OriginInWindow(), m_width, m_height));
}

void TControl::Update() {
    if (auto* w = As<TWinControl>(); w && w->WidgetIfAllocated())
        w->WidgetIfAllocated()->repaint();
    else if (m_parent)
        m_parent->Update();
}

void TControl::BringToFront() {
    if (!m_parent) return;
    auto move = [this](auto& list) {
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) std::rotate(it, it + 1, list.end());
    };
    if (auto* w = As<TWinControl>()) {
        move(m_parent->m_winControls);
        if (w->WidgetIfAllocated()) w->WidgetIfAllocated()->raise();
    } else {
        move(m_parent->m_graphicControls);
        Invalidate();
    }
}

void TControl::SendToBack() {
    if (!m_parent) return;
    auto move = [this](auto& list) {
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) std::rotate(list.begin(), it, it + 1);
    };
    if (auto* w = As<TWinControl>()) {
        move(m_parent->m_winControls);
        if (w->WidgetIfAllocated()) w->WidgetIfAllocated()->lower();
    } else {
        move(m_parent->m_graphicControls);
        Invalidate();
    }
}

void TControl::PaintControl(QPainter&) {}

int32_t TControl::GetTextBuf(char* buffer, int32_t bufSize) const {
    if (!buffer || bufSize <= 0) return 0;
    const std::string text = GetText();
    const auto n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(bufSize - 1)));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
    return n;
}

intptr_t TControl::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    Dispatch(m);
    return m.Result;
}

void TControl::Dispatch(TMessage& message) { CallChain(message, 0); }

void TControl::CallChain(TMessage& message, size_t depth) {
    // Hooks installed last run first: link 0 is the newest.
    if (depth < m_hooks.size()) {
        TWindowHook* hook = m_hooks[m_hooks.size() - 1 - depth];
        hook->HookProc(*this, message, TWindowHook::TNext(*this, depth + 1));
        return;
    }
    WndProc(message);
}

void TControl::AddWindowHook(TWindowHook* hook) {
    if (hook && !HasWindowHook(hook)) m_hooks.push_back(hook);
}

void TControl::RemoveWindowHook(TWindowHook* hook) { std::erase(m_hooks, hook); }

bool TControl::HasWindowHook(const TWindowHook* hook) const {
    return std::find(m_hooks.begin(), m_hooks.end(), hook) != m_hooks.end();
}

void TControl::WndProc(TMessage& message) {
    if (IsMouseMessage(message.Msg)) {
        const auto alive = LifeToken();
        MouseMessage(message);
        if (alive.expired()) return; // a handler freed the control
    }
    if (message.Msg == WM_NCHITTEST) {
        message.Result = HTCLIENT;
        return;
    }
    DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) { message.Defaulted = true; }

void TControl::MouseMessage(TMessage& message) {
    const int32_t x = LoWordSigned(message.LParam);
    const int32_t y = HiWordSigned(message.LParam);
    const TShiftState shift = static_cast<TShiftState>(KeysToShiftState(message.WParam) | CurrentAltState());
    const TMouseButton button = ButtonOfMessage(message.Msg);
    // Every handler below may free the control: each step checks before the next.
    const auto alive = LifeToken();
    switch (message.Msg) {
    case WM_MOUSEMOVE:
        if (s_dragControl == this && Dragging()) {
            DragMove(ClientToScreen(QPoint(x, y)), false);
            if (alive.expired()) return;
        }
        MouseMove(shift, x, y);
        break;
    case WM_LBUTTONDOWN:
        m_pressed = true;
        if (m_dragMode == TDragMode::dmAutomatic) BeginDrag(false);
        [[fallthrough]];
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: MouseDown(button, shift, x, y); break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (message.Msg == WM_LBUTTONDBLCLK) {
            DblClick();
            if (alive.expired()) return;
        }
        MouseDown(button, static_cast<TShiftState>(shift | ssDouble), x, y);
        break;
    case WM_LBUTTONUP: {
        const bool wasPressed = m_pressed;
        m_pressed = false;
        const bool inside = ClientRect().contains(x, y);
        if (s_dragControl == this && Dragging()) {
            DragMove(ClientToScreen(QPoint(x, y)), true);
            if (alive.expired()) return;
        }
        MouseUp(button, shift, x, y);
        if (alive.expired()) return;
        if (wasPressed && inside && ClicksOnMouseUp()) Click();
        break;
    }
    case WM_RBUTTONUP: {
        const QPoint screen = ClientToScreen(QPoint(x, y));
        MouseUp(button, shift, x, y);
        if (alive.expired()) return;
        if (m_popupMenu) m_popupMenu->Popup(screen, this);
        break;
    }
    case WM_MBUTTONUP: MouseUp(button, shift, x, y); break;
    default: break;
    }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    OnMouseDown(this, static_cast<uint8_t>(button), shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int32_t x, int32_t y) { OnMouseMove(this, shift, x, y); }
void TControl::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    OnMouseUp(this, static_cast<uint8_t>(button), shift, x, y);
}
void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }

// ==== TWinControl ================================================================================

static void PublishWinControl(TClassMembers& m) { (void)m; }

WINLIB_DEFINE_CLASS(TWinControl, TControl, PublishWinControl)

TWinControl::TWinControl(TComponent* owner) : TControl(owner), m_look(CurrentLook()) {}

TWinControl::~TWinControl() {
    m_widgetDying = true;
    // A parent on its way out takes this widget along when its own goes: taking it out first
    // would cost Qt a walk over the window's focus chain per child.
    const bool parentGoing = GetParent() && GetParent()->m_widgetDying;
    if (GetParent()) GetParent()->RemoveControl(this);
    // Children live inside this control whoever owns them, so they go first, last first.
    while (!m_winControls.empty()) delete m_winControls.back();
    while (!m_graphicControls.empty()) delete m_graphicControls.back();
    if (m_handle != 0) {
        if (s_capture == m_handle) s_capture = 0;
        // Hooks learn of the window's end before it goes.
        CallSafely([this] { Perform(WM_DESTROY, 0, 0); });
        HandleTable().erase(m_handle);
        m_handle = 0;
    }
    m_widgetDying = true;
    if (auto* filter = static_cast<TInnerWidgetFilter*>(m_innerFilter)) filter->Detach();
    if (QWidget* w = m_widget.data()) {
        // Qt code may still be running on this widget (a handler of its click freed the
        // control), so it goes once control returns to the event loop; until then it is hidden,
        // out of its parent and no longer tells the control anything.
        w->setProperty("winlibHandle", QVariant());
        if (auto* owner = dynamic_cast<TWinWidgetBase*>(w)) owner->DetachOwner();
        m_baseEvents = nullptr;
        w->hide();
        if (w->parentWidget() && !parentGoing) w->setParent(nullptr);
        w->deleteLater();
    }
}

TWinControl* TWinControl::FromWidget(const QWidget* widget) {
    if (!widget) return nullptr;
    const QVariant v = detail::Mark(*widget, "winlibHandle");
    if (!v.isValid()) return nullptr;
    return FindControl(v.toUInt());
}

QWidget* TWinControl::Widget() {
    if (m_widget || m_widgetDying) return m_widget.data();
    QWidget* parentWidget = GetParent() ? GetParent()->ClientWidget() : nullptr;
    // A parent whose widget was held back makes the widgets below it as it makes its own, this
    // one among them.
    if (m_widget) return m_widget.data();
    QWidget* w = CreateWidget(parentWidget);
    m_widget = w;
    m_baseEvents = BaseEventsOf(w);
    m_handle = AllocateHandle(this);
    w->setProperty("winlibHandle", static_cast<uint>(m_handle));
    ApplyLook(*w, m_look);
    w->setMouseTracking(true);
    InitializeWidget(*w);
    m_innerFilter = new TInnerWidgetFilter(*this);
    for (QObject* child : w->children())
        if (child->isWidgetType() && child != m_innerFilter) WatchInnerWidgets(*static_cast<QWidget*>(child));
    ApplyLookToParts(*w, w->style()); // the parts InitializeWidget made
    // Windowed children held back while this widget was not there get theirs now, in z-order
    // (each new widget goes on top of its siblings). Those of a store stay on demand.
    if (!m_childWidgetsOnDemand)
        for (size_t i = 0; i < m_winControls.size(); ++i)
            if (!m_winControls[i]->m_widget) m_winControls[i]->Widget();
    return w;
}

THandle TWinControl::GetHandle() {
    HandleNeeded();
    return m_handle;
}

void TWinControl::WatchInnerWidgets(QWidget& widget) {
    // Widgets of child controls and separate windows (a combo box's pop-up) are not inner widgets.
    // A form's menu bar and a scrolling control's bars are not part of its client area either.
    if (!m_innerFilter || FromWidget(&widget) || detail::HasMark(widget, "winlibHandle") || widget.isWindow() ||
        TWindowOverlay::IsOverlay(&widget) || qobject_cast<QMenuBar*>(&widget) ||
        detail::Mark(widget, "winlibNonClient").toBool())
        return;
    if (BaseEventsOf(&widget)) return;
    widget.removeEventFilter(m_innerFilter);
    widget.installEventFilter(m_innerFilter);
    widget.setMouseTracking(true);
    for (QObject* child : widget.children())
        if (child->isWidgetType()) WatchInnerWidgets(*static_cast<QWidget*>(child));
}

QWidget* TWinControl::CreateWidget(QWidget* parent) { return new TWinWidget<QWidget>(this, parent); }

void TWinControl::InitializeWidget(QWidget& w) {
    PlaceWidget();
    w.setEnabled(GetEnabled());
    ApplyCursor(w, GetCursor());
    if (HintShown()) w.setToolTip(ToQString(GetHint()));
    TabStopChanged(GetParent());
    // The fields go to the new widget; the face drawn so far (and what was drawn on the canvas
    // before the window existed) is still right.
    const bool faceDirty = !m_surface || m_surface->IsDirty();
    TextChanged();
    ColorChanged();
    FontChanged();
    if (m_surface) m_surface->SetDirty(faceDirty);
    if (GetParent()) w.setVisible(GetVisible());
}

void TWinControl::PlaceWidget() {
    QWidget* w = m_widget.data();
    if (!w) return;
    const QPoint place = GetParent() ? GetParent()->ChildPlace(GetLeft(), GetTop()) : QPoint(GetLeft(), GetTop());
    w->setGeometry(QtRect(place, GetWidth(), GetHeight()));
}

void TWinControl::ReparentWidget() {
    if (WidgetHeldBack()) return;
    QWidget* w = Widget();
    if (!w) return;
    QWidget* parentWidget = GetParent() ? GetParent()->ClientWidget() : nullptr;
    if (w->parentWidget() != parentWidget) w->setParent(parentWidget);
    PlaceWidget();
    if (GetParent()) w->setVisible(GetVisible());
}

void TWinControl::BoundsChanged() {
    // A smaller client area cuts the image; a larger one grows it only where it is painted or
    // drawn on (PaintWindow, GetCanvas).
    if (const QImage* image = m_surface ? m_surface->Image() : nullptr)
        m_surface->Fit(QSize(GetClientWidth(), GetClientHeight()).boundedTo(image->size()), GetColor());
    PlaceWidget();
    AlignControls();
}

void TWinControl::VisibleChanged() {
    if (QWidget* w = m_widget.data(); w && GetParent()) w->setVisible(GetVisible());
}

void TWinControl::EnabledChanged() {
    if (QWidget* w = m_widget.data()) w->setEnabled(GetEnabled());
}

void TWinControl::TextChanged() {
    if (m_surface) m_surface->SetDirty(true);
    if (QWidget* w = m_widget.data()) w->update();
}

void TWinControl::ColorChanged() {
    if (m_brush && m_brush->GetColor() != GetColor()) m_brush->SetColor(GetColor());
    if (m_surface) m_surface->SetDirty(true);
    if (QWidget* w = m_widget.data()) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, QColor(ColorToQRgb(GetColor())));
        w->setPalette(p);
        w->update();
    }
    for (TControl* c : Controls()) c->ParentColorChanged();
}

void TWinControl::FontChanged() {
    if (QWidget* w = m_widget.data()) {
        // A control that takes its parent's font has it already when its widget took it from
        // the parent's widget; set again, Qt would tell the widget and each of its parts anew.
        // The same holds for the text colours.
        const QFont font = GetFont()->ToQFont();
        if (!GetParentFont() || !GetParent() || w->font() != font) w->setFont(font);
        // The font's colour is the text of an enabled control only: a disabled one writes in
        // clGrayText whatever its font says, so that it looks disabled in every look.
        QPalette p = w->palette();
        const QColor text(ColorToQRgb(GetFont()->GetColor()));
        const QColor grayed(ColorToQRgb(clGrayText));
        bool same = true;
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const QColor& wanted = group == QPalette::Disabled ? grayed : text;
                same = same && p.isBrushSet(group, role) && p.color(group, role) == wanted;
                p.setColor(group, role, wanted);
            }
        }
        if (!same) w->setPalette(p);
    }
    if (m_surface) m_surface->SetDirty(true);
    Invalidate();
    for (TControl* c : Controls()) c->ParentFontChanged();
}

TBrush* TWinControl::GetBrush() {
    if (!m_brush) {
        m_brush = std::make_unique<TBrush>();
        m_brush->SetColor(GetColor());
        m_brush->OnChange = TNotifyEvent([this](TObject*) {
            if (m_brush->GetColor() != GetColor()) SetColor(m_brush->GetColor());
        });
    }
    return m_brush.get();
}

TCanvas* TWinControl::GetCanvas() {
    if (!m_surface) return nullptr;
    TCanvas* canvas = m_surface->GetCanvas(QSize(GetClientWidth(), GetClientHeight()), GetColor());
    // What is drawn from here on must outlive the next paint: the face is brought up to date
    // now, and only the paint handlers wait for the paint.
    if (m_surface->IsDirty()) {
        m_surface->SetDirty(false);
        DrawFace(*canvas);
        m_paintHandlersDue = true;
    }
    return canvas;
}

void TWinControl::DrawFace(TCanvas& canvas) {
    canvas.GetFont()->Assign(GetFont());
    canvas.GetBrush()->SetColor(GetColor());
    auto image = canvas.GetTarget();
    image->fill(QColor(ColorToQRgb(GetColor())));
    QPainter face(image.get());
    PaintControl(face);
}

int32_t TWinControl::GetControlCount() const {
    return static_cast<int32_t>(m_graphicControls.size() + m_winControls.size());
}

TControl* TWinControl::GetControl(int32_t index) const {
    if (index < 0 || index >= GetControlCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    const auto i = static_cast<size_t>(index);
    if (i < m_graphicControls.size()) return m_graphicControls[i];
    return m_winControls[i - m_graphicControls.size()];
}

std::vector<TControl*> TWinControl::Controls() const {
    std::vector<TControl*> all(m_graphicControls.begin(), m_graphicControls.end());
    all.insert(all.end(), m_winControls.begin(), m_winControls.end());
    return all;
}

void TWinControl::InsertControl(TControl* control) {
    if (!control || control->m_parent == this) return;
    CheckParentChain(*control, this);
    if (control->m_parent) control->m_parent->RemoveControl(control);
    control->m_parent = this;
    if (auto* win = control->As<TWinControl>()) {
        m_winControls.push_back(win);
        win->ReparentWidget();
        win->TabStopChanged(this);
    } else {
        m_graphicControls.push_back(control);
        control->Invalidate();
    }
    control->ParentColorChanged();
    control->ParentFontChanged();
    control->HintChanged();
    if (control->GetAlign() != TAlign::alNone) AlignControls();
    ChildLayoutChanged();
}

void TWinControl::RemoveControl(TControl* control) {
    if (!control || control->m_parent != this) return;
    control->InvalidateOnParent();
    // Found by address: during its destructor a control no longer knows its own class. From the
    // end, as children are mostly freed last first.
    auto win = std::find(m_winControls.rbegin(), m_winControls.rend(), control);
    if (win != m_winControls.rend()) {
        TWinControl* child = *win;
        m_winControls.erase(std::next(win).base());
        control->m_parent = nullptr;
        if (QWidget* w = child->m_widget.data(); w && !child->m_widgetDying) {
            w->hide();
            w->setParent(nullptr);
        }
        // A control being freed is past its own class here: radio buttons settle their group in
        // their destructor.
        if (!child->m_widgetDying) child->TabStopChanged(this);
    } else {
        if (const auto graphic = std::find(m_graphicControls.rbegin(), m_graphicControls.rend(), control);
            graphic != m_graphicControls.rend())
            m_graphicControls.erase(std::next(graphic).base());
        control->m_parent = nullptr;
    }
    if (s_mouseControl == control) s_mouseControl = nullptr;
    if (control->GetAlign() != TAlign::alNone) AlignControls();
    ChildLayoutChanged();
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->m_parent)
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(QPoint point, bool allowDisabled) const {
    for (auto it = m_graphicControls.rbegin(); it != m_graphicControls.rend(); ++it) {
        TControl* c = *it;
        if (!c->GetVisible() || (!allowDisabled && !c->GetEnabled())) continue;
        // In content coordinates, in 64 bits: the point before the scroll moved it.
        const int64_t x = int64_t{point.x()} - ChildOffset().x(), y = int64_t{point.y()} - ChildOffset().y();
        if (x >= c->GetLeft() && x < int64_t{c->GetLeft()} + c->GetWidth() && y >= c->GetTop() &&
            y < int64_t{c->GetTop()} + c->GetHeight())
            return c;
    }
    return nullptr;
}

void TWinControl::EnableAlign() {
    if (m_alignDisabled > 0 && --m_alignDisabled == 0) AlignControls();
}

void TWinControl::Realign() { AlignControls(); }

void TWinControl::AlignControls() {
    if (m_aligning || m_alignDisabled > 0) return;
    // OnResize handlers run while controls are placed and may free any of them, this one too.
    using TAligned = std::pair<TControl*, std::weak_ptr<const char>>;
    std::vector<TAligned> aligned;
    for (TControl* c : m_graphicControls)
        if (c->GetAlign() != TAlign::alNone) aligned.emplace_back(c, c->LifeToken());
    for (TControl* c : m_winControls)
        if (c->GetAlign() != TAlign::alNone) aligned.emplace_back(c, c->LifeToken());
    if (aligned.empty()) return;
    const auto alive = LifeToken();
    m_aligning = true;
    // The free part of the client area, right and bottom exclusive; 64-bit, as sizes of any
    // number may be stacked.
    int64_t left = 0, top = 0, right = GetClientWidth(), bottom = GetClientHeight();
    static constexpr TAlign Order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                                       TAlign::alClient};
    std::vector<TAligned> row;
    for (TAlign align : Order) {
        // Controls of one alignment stack in the order of their places, whether graphic or
        // windowed (a splitter dropped right of a panel aligned left stays right of it): from the
        // edge they cling to inwards; equal places keep the child order.
        row.clear();
        for (const TAligned& a : aligned)
            if (!a.second.expired() && a.first->GetAlign() == align && a.first->GetVisible()) row.push_back(a);
        auto place = [align](const TControl* c) -> int64_t {
            switch (align) {
            case TAlign::alTop: return c->GetTop();
            case TAlign::alBottom: return -(int64_t{c->GetTop()} + c->GetHeight());
            case TAlign::alLeft: return c->GetLeft();
            case TAlign::alRight: return -(int64_t{c->GetLeft()} + c->GetWidth());
            default: return 0;
            }
        };
        std::stable_sort(row.begin(), row.end(),
                         [&](const TAligned& a, const TAligned& b) { return place(a.first) < place(b.first); });
        for (const auto& [c, childAlive] : row) {
            if (alive.expired()) return;
            if (childAlive.expired()) continue;
            const int32_t w = c->GetWidth();
            const int32_t h = c->GetHeight();
            const int32_t across = Narrow(std::max<int64_t>(right - left, 0));
            const int32_t down = Narrow(std::max<int64_t>(bottom - top, 0));
            switch (align) {
            case TAlign::alTop:
                c->SetBounds(Narrow(left), Narrow(top), across, h);
                top += h;
                break;
            case TAlign::alBottom:
                c->SetBounds(Narrow(left), Narrow(bottom - h), across, h);
                bottom -= h;
                break;
            case TAlign::alLeft:
                c->SetBounds(Narrow(left), Narrow(top), w, down);
                left += w;
                break;
            case TAlign::alRight:
                c->SetBounds(Narrow(right - w), Narrow(top), w, down);
                right -= w;
                break;
            case TAlign::alClient: c->SetBounds(Narrow(left), Narrow(top), across, down); break;
            case TAlign::alNone: break;
            }
        }
    }
    if (!alive.expired()) m_aligning = false;
}

void TWinControl::ScaleBy(int32_t multiplier, int32_t divider) {
    if (divider == 0) return;
    auto scale = [&](int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * multiplier / divider); };
    for (TControl* c : Controls()) {
        c->SetBounds(scale(c->GetLeft()), scale(c->GetTop()), scale(c->GetWidth()), scale(c->GetHeight()));
        if (auto* w = c->As<TWinControl>()) w->ScaleBy(multiplier, divider);
    }
}

void TWinControl::ScrollBy(int32_t deltaX, int32_t deltaY) {
    // Positions stop at the ends of the coordinate range rather than wrap around.
    for (TControl* c : Controls())
        c->SetBounds(Narrow(int64_t{c->GetLeft()} + deltaX), Narrow(int64_t{c->GetTop()} + deltaY), c->GetWidth(),
                     c->GetHeight());
}

bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->GetParent())
        if (!c->GetVisible() || !c->GetEnabled()) return false;
    return true;
}

bool TWinControl::Focused() const { return m_widget && m_widget->hasFocus(); }

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    QWidget* w = Widget();
    if (TCustomForm* form = GetParentForm(this); form && form != this) form->SetActiveControlField(this);
    w->setFocus(Qt::OtherFocusReason);
}

int16_t TWinControl::GetTabOrder() const {
    if (!GetParent()) return -1;
    const auto& list = GetParent()->m_winControls;
    return static_cast<int16_t>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int16_t value) {
    if (!GetParent()) return;
    auto& list = GetParent()->m_winControls;
    // From the end: the control given its place is mostly the newest (a form file's, say).
    const auto found = std::find(list.rbegin(), list.rend(), this);
    if (found == list.rend()) return;
    list.erase(std::next(found).base());
    const size_t pos = value < 0 ? list.size() : std::min<size_t>(static_cast<size_t>(value), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), this);
    // Qt's focus chain follows the list. With its chain in list order, a control put behind
    // another needs only its own link to the one before it (the rest of the chain closes up
    // behind it); one put first takes the others along.
    if (QWidget* w = WidgetIfAllocated()) {
        QWidget* before = nullptr;
        for (size_t i = pos; i > 0 && !before;) before = list[--i]->WidgetIfAllocated();
        if (before) {
            QWidget::setTabOrder(before, w);
        } else {
            QWidget* previous = nullptr;
            for (TWinControl* c : list) {
                QWidget* next = c->WidgetIfAllocated();
                if (previous && next) QWidget::setTabOrder(previous, next);
                if (next) previous = next;
            }
        }
    }
    TabStopChanged(GetParent());
}

void TWinControl::SetTabStop(bool value) {
    m_tabStop = value;
    TabStopChanged(GetParent());
}

void TWinControl::TabStopChanged(TWinControl*) {
    if (QWidget* w = m_widget.data()) w->setFocusPolicy(m_tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::Invalidate() {
    if (m_surface) m_surface->SetDirty(true);
    if (QWidget* w = m_widget.data()) w->update();
}

void TWinControl::Repaint() {
    if (m_surface) m_surface->SetDirty(true);
    if (QWidget* w = m_widget.data()) w->repaint();
}

void TWinControl::PaintTo(QImage& image, int32_t x, int32_t y) {
    QWidget* w = Widget();
    QPainter p(&image);
    w->render(&p, QPoint(x, y), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
}

void TWinControl::PaintTo(int32_t dc, int32_t x, int32_t y) {
    TCanvas target;
    target.SetHandle(dc); // draws on that canvas's image, when a canvas has this handle
    if (std::shared_ptr<QImage> image = target.GetTarget()) PaintTo(*image, x, y);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TControl* c : Controls())
        if (c->GetOwner() == root) proc(c);
}

void TWinControl::SetChildOrder(TComponent* child, int order) {
    if (auto* w = child ? child->As<TWinControl>() : nullptr; w && w->GetParent() == this)
        w->SetTabOrder(static_cast<int16_t>(order));
}

// ==== TGraphicControl, TCustomControl ============================================================

WINLIB_DEFINE_CLASS(TGraphicControl, TControl, nullptr)

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TCanvas* TGraphicControl::GetCanvas() {
    if (!m_surface) m_surface = std::make_unique<TCanvasSurface>();
    const TColor fill = GetParent() ? GetParent()->GetColor() : GetColor();
    TCanvas* canvas = m_surface->GetCanvas(QSize(GetWidth(), GetHeight()), fill);
    return canvas;
}

void TGraphicControl::Invalidate() {
    if (m_surface) m_surface->SetDirty(true);
    TControl::Invalidate();
}

void TGraphicControl::Repaint() {
    if (m_surface) m_surface->SetDirty(true);
    TControl::Repaint();
}

void TGraphicControl::PaintControl(QPainter& painter) {
    if (!m_surface) return;
    const TColor fill = GetParent() ? GetParent()->GetColor() : GetColor();
    m_surface->Fit(QSize(GetWidth(), GetHeight()), fill);
    if (m_surface->IsDirty()) {
        m_surface->SetDirty(false);
        TCanvas* canvas = m_surface->GetCanvas(QSize(GetWidth(), GetHeight()), fill);
        canvas->GetFont()->Assign(GetFont());
        const auto alive = LifeToken();
        DoPaint();
        if (alive.expired()) return; // OnPaint freed the control
    }
    painter.drawImage(0, 0, *m_surface->Image());
}

WINLIB_DEFINE_CLASS(TCustomControl, TWinControl, nullptr)

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) { UseSurface(); }

QWidget* TCustomControl::CreateWidget(QWidget* parent) {
    auto* w = new TWinWidget<QWidget>(this, parent);
    w->setAutoFillBackground(true);
    return w;
}

} // namespace kelvory::winlib
