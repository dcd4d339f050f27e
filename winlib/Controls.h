// Controls.h — TControl, TWinControl, TGraphicControl, TCustomControl and the window services.
// A windowed control (TWinControl) owns a real Qt widget, made on first need by its class's
// CreateWidget. Every event of that widget, and of the Qt widget's own inner widgets (a scroll
// area's viewport, a combo box's edit), is turned into a TMessage and runs through the control's
// window-procedure chain: the hooks installed last run first, and the bottom of the chain is the
// control's WndProc, whose DefaultHandler hands the event back to the Qt widget. A graphic
// control has no widget: its parent paints it and passes it the mouse messages that fall on it.
//
// The control's fields are the truth (bounds, caption, colour, visibility); the widget shows them.
// Scripts reach windows through 32-bit handles from a handle table, never through pointers, and
// nothing here reads memory through a message parameter, so Perform with any numbers is safe.
#pragma once

#include "winlib/Canvas.h"
#include "winlib/Colors.h"
#include "winlib/Component.h"
#include "winlib/Cursors.h"
#include "winlib/Event.h"
#include "winlib/Graphics.h"
#include "winlib/Looks.h"
#include "winlib/Messages.h"
#include "winlib/WinWidget.h"

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QImage;

namespace kelvory::winlib {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

WINLIB_ENUM_CLASS(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
WINLIB_ENUM_CLASS(TDragMode, dmManual, dmAutomatic)
enum class TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
WINLIB_ENUM_CLASS(TAlignment, taLeftJustify, taRightJustify, taCenter)
WINLIB_ENUM_CLASS(TBorderStyle, bsNone, bsSingle)
WINLIB_ENUM_CLASS(TScrollBarKind, sbHorizontal, sbVertical)

inline const TTypeInfo& AlignType() { return TypeInfoOf<TAlign>(); }
inline const TTypeInfo& DragModeType() { return TypeInfoOf<TDragMode>(); }
inline const TTypeInfo& AlignmentType() { return TypeInfoOf<TAlignment>(); }
inline const TTypeInfo& BorderStyleType() { return TypeInfoOf<TBorderStyle>(); }
const TTypeInfo& ColorPropertyType();
const TTypeInfo& CursorPropertyType();

using THandle = uint32_t;

// Mouse and key events as scripts see them: the button as its TMouseButton ordinal and the
// shift state as the byte of ss masks.
using TMouseEvent = TEvent<void(TObject* sender, uint8_t button, uint8_t shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = TEvent<void(TObject* sender, uint8_t shift, int32_t x, int32_t y)>;
using TKeyEvent = TEvent<void(TObject* sender, uint16_t& key, uint8_t shift)>;
using TKeyPressEvent = TEvent<void(TObject* sender, char& key)>;
using TDragOverEvent =
    TEvent<void(TObject* sender, TObject* source, int32_t x, int32_t y, uint8_t state, bool& accept)>;
using TDragDropEvent = TEvent<void(TObject* sender, TObject* source, int32_t x, int32_t y)>;
using TEndDragEvent = TEvent<void(TObject* sender, TObject* target, int32_t x, int32_t y)>;

// A link of a window-procedure chain. [next] runs the rest of the chain (the procedure that was
// installed before this one); a hook that does not call it keeps the message from the control.
class TWindowHook {
public:
    class TNext {
    public:
        void operator()(TMessage& message) const;

    private:
        friend class TControl;
        TNext(TControl& control, size_t depth) : m_control(&control), m_depth(depth) {}
        TControl* m_control;
        size_t m_depth;
    };

    virtual ~TWindowHook() = default;
    virtual void HookProc(TControl& control, TMessage& message, const TNext& next) = 0;
};

// A hook over a callable, for code that needs no class of its own.
class TFunctionHook final : public TWindowHook {
public:
    using TProc = std::function<void(TControl&, TMessage&, const TNext&)>;
    explicit TFunctionHook(TProc proc) : m_proc(std::move(proc)) {}
    void HookProc(TControl& control, TMessage& message, const TNext& next) override { m_proc(control, message, next); }

private:
    TProc m_proc;
};

// A control's drawing surface: an image the size of its client area with a canvas on it. What is
// drawn there stays until the control repaints its face (after a size, colour or text change, or
// an Invalidate), so drawing done on the canvas outside a paint handler persists.
class TCanvasSurface {
public:
    TCanvasSurface();
    ~TCanvasSurface();
    // The canvas, made on first use at [size].
    TCanvas* GetCanvas(QSize size, TColor fill);
    // Sizes the image to [size], keeping what was drawn; new parts are filled with [fill].
    void Fit(QSize size, TColor fill);
    const QImage* Image() const { return m_image.get(); }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool value) { m_dirty = value; }

private:
    std::shared_ptr<QImage> m_image;
    std::unique_ptr<TCanvas> m_canvas;
    bool m_dirty = true;
};

// Where a message came from: sent or posted (no Qt event), the control's own widget, or one of
// the Qt widget's inner widgets. Only a message from the own widget goes back to Qt through the
// default handling; one from an inner widget is left to that widget when it reaches the default.
enum class TMessageRoute : uint8_t { Sent, Widget, Inner };

class TControl : public TComponent {
    WINLIB_OBJECT
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // ---- Parent and bounds.
    TWinControl* GetParent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);
    int32_t GetLeft() const { return m_left; }
    int32_t GetTop() const { return m_top; }
    int32_t GetWidth() const {
        SettleBounds();
        return m_width;
    }
    int32_t GetHeight() const {
        SettleBounds();
        return m_height;
    }
    void SetLeft(int32_t value) { SetBounds(value, m_top, GetWidth(), GetHeight()); }
    void SetTop(int32_t value) { SetBounds(m_left, value, GetWidth(), GetHeight()); }
    void SetWidth(int32_t value) { SetBounds(m_left, m_top, value, GetHeight()); }
    void SetHeight(int32_t value) { SetBounds(m_left, m_top, GetWidth(), value); }
    // New bounds, all four given: a size that was still due (below) is not worked out any more.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    QRect BoundsRect() const { return QRect(m_left, m_top, GetWidth(), GetHeight()); }
    // A control that sizes itself to its content (an auto-sized label) may put the measuring off
    // while no window shows it: its size is then due, and worked out here, when it is read, set
    // in part or painted.
    void SettleBounds() const {
        if (!m_boundsDue) return;
        m_boundsDue = false;
        const_cast<TControl*>(this)->SettleDueBounds();
    }
    // The client area: the whole control here; forms leave out their frame.
    virtual int32_t GetClientWidth() const { return GetWidth(); }
    virtual int32_t GetClientHeight() const { return GetHeight(); }
    virtual void SetClientWidth(int32_t value) { SetWidth(value); }
    virtual void SetClientHeight(int32_t value) { SetHeight(value); }
    QRect ClientRect() const { return QRect(0, 0, GetClientWidth(), GetClientHeight()); }
    // Client coordinates to screen coordinates and back.
    QPoint ClientToScreen(QPoint point) const;
    QPoint ScreenToClient(QPoint point) const;
    // The top-left corner of the client area in the coordinates of the nearest windowed control
    // that has a widget (itself for a windowed control: 0,0).
    QPoint OriginInWindow() const;

    TAlign GetAlign() const { return m_align; }
    void SetAlign(TAlign value);

    // ---- State.
    bool GetVisible() const { return m_visible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    virtual bool GetEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool value);
    // Visible here and in every parent.
    bool IsShowing() const;
    // The caption (labels, buttons, forms) or the text (edits) of the control.
    virtual std::string GetText() const { return m_text; }
    virtual void SetText(const std::string& value);
    std::string GetCaption() const { return GetText(); }
    void SetCaption(const std::string& value) { SetText(value); }
    // The set-caption control style: the caption (or text) follows the name while the two are
    // equal, so a dropped control reads "Button1". Controls that do not show their name when
    // dropped (speed buttons, lists, grids, editors) answer false and keep an empty text.
    virtual bool HasSetCaptionStyle() const { return true; }
    TColor GetColor() const { return m_color; }
    void SetColor(TColor value);
    bool GetParentColor() const { return m_parentColor; }
    void SetParentColor(bool value);
    bool GetParentFont() const { return m_parentFont; }
    void SetParentFont(bool value);
    TFont* GetFont() const { return m_font.get(); }
    // Copies [value] into the control's own font.
    void SetFont(TFont* value);
    // A colour or font taken from the parent is not stored with the control.
    bool IsColorStored() const { return !m_parentColor; }
    bool IsFontStored() const { return !m_parentFont; }
    TCursor GetCursor() const { return m_cursor; }
    void SetCursor(TCursor value);
    const std::string& GetHint() const { return m_hint; }
    void SetHint(const std::string& value);
    bool GetShowHint() const { return m_showHint; }
    void SetShowHint(bool value);
    bool GetParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool value);
    // Whether the hint shows: the parent's setting while ParentShowHint holds, else ShowHint.
    bool HintShown() const;
    TPopupMenu* GetPopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu);
    TDragMode GetDragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode value) { m_dragMode = value; }
    TCursor GetDragCursor() const { return m_dragCursor; }
    void SetDragCursor(TCursor value) { m_dragCursor = value; }
    int32_t GetHelpContext() const { return m_helpContext; }
    void SetHelpContext(int32_t value) { m_helpContext = value; }
    // Whether the control takes child controls (csAcceptsControls).
    virtual bool AcceptsControls() const { return false; }

    // ---- Painting and z-order.
    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();
    void SendToBack();
    // Draws the control's own face (labels, shapes, bevels, panels) in client coordinates.
    virtual void PaintControl(QPainter& painter);

    // ---- Text buffer access for scripts: at most [bufSize]-1 bytes and a terminating zero.
    int32_t GetTextLen() const { return static_cast<int32_t>(GetText().size()); }
    int32_t GetTextBuf(char* buffer, int32_t bufSize) const;
    void SetTextBuf(const char* buffer) { SetText(buffer ? buffer : ""); }

    // ---- Messages.
    // Sends a message through the window-procedure chain and gives its Result.
    intptr_t Perform(uint32_t msg, intptr_t wParam, intptr_t lParam);
    // Runs [message] through the chain.
    void Dispatch(TMessage& message);
    void AddWindowHook(TWindowHook* hook);
    void RemoveWindowHook(TWindowHook* hook);
    bool HasWindowHook(const TWindowHook* hook) const;
    // The control's own message handling: events for mouse and key messages, then DefaultHandler.
    virtual void WndProc(TMessage& message);
    // Hands a message that came from the own widget back to the Qt widget.
    virtual void DefaultHandler(TMessage& message);

    // ---- Drag support.
    void BeginDrag(bool immediate, int32_t threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;

    bool HasParent() const override { return m_parent != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* parent) override;

    // ---- Events (published by the classes that show them).
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    // Fires OnClick (buttons also do their own work first).
    virtual void Click();
    virtual void DblClick();

    // A token that expires when the control is freed. An event handler may free the control
    // that fired it (a script may); code that goes on after firing an event checks the token
    // before it touches the control again.
    std::weak_ptr<const char> LifeToken() const { return m_lifeToken; }

protected:
    virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Whether a press and release inside the control is a click (false for controls whose Qt
    // widget reports clicks itself).
    virtual bool ClicksOnMouseUp() const { return true; }
    // Bounds changed: windowed controls move their widget, graphic ones repaint their parent.
    virtual void BoundsChanged();
    // Marks the size as due (SettleBounds works it out through SettleDueBounds); whether no
    // window shows this control now, so that its size may wait.
    void SetBoundsDue() { m_boundsDue = true; }
    virtual void SettleDueBounds() {}
    bool OnShowingWindow() const;
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    // Align changed (before the parent realigns).
    virtual void AlignChanged() {}
    virtual void TextChanged();
    virtual void ColorChanged();
    void NameChanged(const std::string& oldName, const std::string& newName) override;
    void Notification(TComponent* component, TOperation operation) override;
    // Called by the parent when its colour changes, for ParentColor.
    void ParentColorChanged();
    void ParentFontChanged();
    virtual void FontChanged();
    // Gives the widget (and those of windowed children) the tooltip the hint settings ask for.
    void HintChanged();
    // Invalidates the area of this control on its parent (graphic controls draw there).
    void InvalidateOnParent();

    // Runs the chain from link [depth] on.
    void CallChain(TMessage& message, size_t depth);

private:
    friend class TWindowHook::TNext;
    friend class TWinControl;
    void MouseMessage(TMessage& message);
    void DragMove(QPoint screenPoint, bool drop);

    std::shared_ptr<const char> m_lifeToken = std::make_shared<const char>('\0');
    std::unique_ptr<TFont> m_font;
    bool m_settingParentFont = false;
    TWinControl* m_parent = nullptr;
    int32_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    mutable bool m_boundsDue = false;
    TAlign m_align = TAlign::alNone;
    bool m_visible = true;
    bool m_enabled = true;
    std::string m_text;
    TColor m_color = clBtnFace;
    bool m_parentColor = false;
    bool m_parentFont = true;
    TCursor m_cursor = crDefault;
    std::string m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    TPopupMenu* m_popupMenu = nullptr; // observes; cleared by Notification
    TDragMode m_dragMode = TDragMode::dmManual;
    TCursor m_dragCursor = crDrag;
    int32_t m_helpContext = 0;
    bool m_pressed = false; // a left press happened inside and no release yet
    std::vector<TWindowHook*> m_hooks; // observes; the installer removes its hook
};

class TWinControl : public TControl, protected TWidgetOwner {
    WINLIB_OBJECT
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // ---- The widget. Made on first need by CreateWidget; the handle is allocated with it.
    QWidget* Widget();
    QWidget* WidgetIfAllocated() const { return m_widget.data(); }
    THandle GetHandle();
    bool HandleAllocated() const { return m_handle != 0; }
    void HandleNeeded() { Widget(); }
    // Windowed controls placed on this one get their widgets only on first need instead of when
    // they are placed: for a store of controls that are never shown, such as prototypes that are
    // only cloned. What the controls hold is the same either way; their widgets take it over when
    // they are made.
    void SetChildWidgetsOnDemand(bool on) { m_childWidgetsOnDemand = on; }
    // This control's own widget, and with it those of every windowed control placed on it at any
    // depth, are made only when first needed (the control shown, painted or grabbed, its handle
    // asked for) instead of when the controls are placed: for a window built in code that stays
    // hidden for most of a run. The controls and everything set on them exist from the start;
    // when the widget is made, the held-back widgets below it are made with it, in z-order.
    void SetWidgetsOnDemand(bool on) { m_widgetsOnDemand = on; }
    // True while this control's widget is held back by a parent above: what a setter would hand
    // to the widget is kept in the control's fields until the widget is made.
    bool WidgetHeldBack() const { return !m_widget && GetParent() && GetParent()->HoldsBackChildWidgets(); }
    // The look the control was made with (taken from CurrentLook at construction).
    TLook Look() const { return m_look; }

    // ---- Children: graphic controls first, then windowed ones, each in z-order.
    int32_t GetControlCount() const;
    TControl* GetControl(int32_t index) const;
    std::vector<TControl*> Controls() const;
    const std::vector<TWinControl*>& WinControls() const { return m_winControls; }
    const std::vector<TControl*>& GraphicControls() const { return m_graphicControls; }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(const TControl* control) const;
    // The visible (or, with [allowDisabled], also disabled) graphic child at [point] in client
    // coordinates, topmost first; null when none.
    TControl* ControlAtPos(QPoint point, bool allowDisabled = false) const;
    void AcceptsControls(bool value) { m_acceptsControls = value; }
    bool AcceptsControls() const override { return m_acceptsControls; }

    // ---- Alignment of children.
    void DisableAlign() { ++m_alignDisabled; }
    void EnableAlign();
    void Realign();
    void ScaleBy(int32_t multiplier, int32_t divider);
    void ScrollBy(int32_t deltaX, int32_t deltaY);

    // ---- Focus.
    bool CanFocus() const;
    bool Focused() const;
    // Focuses the control; raises EInvalidOperation "Cannot focus a disabled or invisible window"
    // when it cannot take the focus.
    virtual void SetFocus();
    int16_t GetTabOrder() const;
    void SetTabOrder(int16_t value);
    bool GetTabStop() const { return m_tabStop; }
    void SetTabStop(bool value);
    bool GetShowing() const { return IsShowing(); }
    bool GetCtl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value) { m_ctl3D = value; }
    bool GetParentCtl3D() const { return m_parentCtl3D; }
    void SetParentCtl3D(bool value) { m_parentCtl3D = value; }

    void Invalidate() override;
    void Repaint() override;
    void UpdateControlState() { Invalidate(); }
    // The canvas of a control that paints through a surface (custom controls, forms); null for
    // a control that Qt draws.
    TCanvas* GetCanvas();
    // The brush the background is painted with: its colour is the control's Color, both ways.
    TBrush* GetBrush();
    // Applies the bounds to the widget; forms add their frame.
    virtual void PlaceWidget();
    // Renders the control into [image] at [x], [y] (PaintTo).
    void PaintTo(QImage& image, int32_t x, int32_t y);
    // The same onto the image of the canvas whose handle is [dc]; any other number is ignored.
    void PaintTo(int32_t dc, int32_t x, int32_t y);

    void WndProc(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;

    // The control whose widget is [widget] (its own widget, not an inner one); null for others.
    static TWinControl* FromWidget(const QWidget* widget);

protected:
    // Makes the Qt widget of this class; [parent] is the parent control's widget or null.
    virtual QWidget* CreateWidget(QWidget* parent);
    // Copies the control's fields into a freshly made widget; classes add their own.
    virtual void InitializeWidget(QWidget& widget);
    // Draws over the widget after Qt has painted it: the surface (for controls that have one)
    // and then the graphic children.
    virtual void PaintWindow(QPainter& painter);
    // Controls that paint themselves draw on a surface; call in the constructor.
    void UseSurface() { m_surface = std::make_unique<TCanvasSurface>(); }
    // Runs the paint handlers (OnPaint) on the surface after its face is drawn.
    virtual void DoPaint() {}
    // Draws the face on the surface's [canvas]: the control's colour, then PaintControl.
    void DrawFace(TCanvas& canvas);
    void FontChanged() override;
    virtual bool KeyDown(uint16_t& key, TShiftState shift);
    // The control's tab stop among the children of [parent] changed: its TabStop, its tab order,
    // its widget was made, or it came to [parent] or left it. Sets the widget's focus policy;
    // radio buttons settle their group's one stop.
    virtual void TabStopChanged(TWinControl* parent);
    // Whether the control uses [key] itself (a memo its returns), so the form's default and
    // cancel buttons do not take it.
    virtual bool WantsKey(uint16_t key) const {
        (void)key;
        return false;
    }
    virtual bool KeyPress(char& key);
    virtual bool KeyUp(uint16_t& key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();

public:
    // The widget that holds child widgets (the client area); the widget itself by default.
    virtual QWidget* ClientWidget() { return Widget(); }

protected:
    // Places child widgets after a scroll (scroll boxes shift them).
    virtual QPoint ChildOffset() const { return {}; }
    // A child moved or was sized, came or went, showed or hid (scrolling controls follow their
    // content with it).
    virtual void ChildLayoutChanged() {}
    // Where a child at [left], [top] lies in this control's widget: shifted by the scroll and the
    // client origin.
    QPoint ChildPlace(int32_t left, int32_t top) const;

public:
    // Where the client area starts in the widget (below a form's menu bar).
    virtual QPoint ClientOrigin() const { return {}; }

protected:
    void BoundsChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void TextChanged() override;
    void ColorChanged() override;
    // Sets up the child widget's Qt parent (or none) after a parent change.
    void ReparentWidget();
    void AlignControls();
    // True while the Qt widget is being destroyed (no events go to the control any more).
    bool IsDestroyingWidget() const { return m_widgetDying; }

    bool WidgetEvent(QWidget& widget, QEvent* event) noexcept override;
    void WidgetPainted(QWidget& widget, QPaintEvent* event) noexcept override;

private:
    friend class TControl;
    friend class TInnerWidgetFilter;
    // Whether windowed controls placed here get no widget yet: always in a store of controls
    // (SetChildWidgetsOnDemand), and while this control's own widget is held back or on demand.
    bool HoldsBackChildWidgets() const {
        return m_childWidgetsOnDemand || (!m_widget && (m_widgetsOnDemand || WidgetHeldBack()));
    }
    bool TranslateEvent(QWidget& widget, QEvent* event, TMessageRoute route);
    bool DispatchKeyPress(QKeyEvent* event, TMessageRoute route);
    bool DispatchMessageFromEvent(TMessage& message);
    void WatchInnerWidgets(QWidget& widget);
    void ForwardMouseToGraphicChild(TMessage& message, bool& handled);

    std::unique_ptr<TCanvasSurface> m_surface;
    // How much of the client area paint events have asked for so far: the surface grows to it,
    // so a control far larger than its window keeps an image only of what was shown.
    QSize m_paintedExtent;
    QRegion m_paintRegion; // what the paint event being handled asks for, in client coordinates
    bool m_paintHandlersDue = false; // the face was redrawn; the paint handlers run at the next paint
    std::unique_ptr<TBrush> m_brush; // made on first use
    QPointer<QWidget> m_widget; // owned: deleted in ~TWinControl (Qt parent otherwise)
    TBaseEvents* m_baseEvents = nullptr; // the widget's way back to its Qt class
    QObject* m_innerFilter = nullptr; // owned by m_widget (Qt child)
    THandle m_handle = 0;
    TLook m_look;
    std::vector<TControl*> m_graphicControls; // observes; ~TWinControl frees them
    std::vector<TWinControl*> m_winControls; // observes; ~TWinControl frees them
    bool m_acceptsControls = false;
    bool m_tabStop = false;
    bool m_ctl3D = true;
    bool m_parentCtl3D = true;
    bool m_widgetDying = false;
    bool m_childWidgetsOnDemand = false;
    bool m_widgetsOnDemand = false;
    bool m_aligning = false;
    int m_alignDisabled = 0;
    int32_t m_lastWidgetWidth = -1, m_lastWidgetHeight = -1;
    bool m_baseResult = false; // what the Qt widget answered to the last defaulted event
    TCursor m_shownCursor = crDefault; // the cursor the widget shows (its own or a graphic child's)
    QByteArray m_lastInnerEvent; // the last input event taken from an inner widget
};

class TGraphicControl : public TControl {
    WINLIB_OBJECT
public:
    explicit TGraphicControl(TComponent* owner);
    // The canvas of the control's own surface (made on first use), which the parent shows at the
    // control's place.
    TCanvas* GetCanvas();
    void PaintControl(QPainter& painter) override;
    void Invalidate() override;
    // Paints at once, the paint handlers included.
    void Repaint() override;

protected:
    // Draws the face on the surface when it needs it (the default: OnPaint of paint boxes).
    virtual void DoPaint() {}
    bool HasSurface() const { return m_surface != nullptr; }
    // Controls whose paint handlers draw on a surface have it from the start; call in the
    // constructor.
    void UseSurface() {
        if (!m_surface) m_surface = std::make_unique<TCanvasSurface>();
    }

private:
    std::unique_ptr<TCanvasSurface> m_surface;
};

// A windowed control that draws itself: Paint draws its face and then fires OnPaint handlers of
// descendants; everything drawn on its canvas stays until drawn over.
class TCustomControl : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomControl(TComponent* owner);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

// ---- Window services by handle -------------------------------------------------------------------

TWinControl* FindControl(THandle handle);
// Sends [msg] to the window [handle] through its chain; 0 when there is no such window.
intptr_t SendMessage(THandle handle, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Queues [msg] for the window [handle]; the application's loop delivers it later, after every
// message posted before it. A message for a window freed in between is dropped. False when
// [handle] names no window.
bool PostMessage(THandle handle, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Delivers the posted messages that are due now (the application's loop does this too).
void DispatchPostedMessages();
// Installs [hook] at the head of the chain of window [handle]; false when there is no window.
bool SetWindowHook(THandle handle, TWindowHook* hook);
bool RemoveWindowHook(THandle handle, TWindowHook* hook);

// Mouse capture: while set, every mouse message of the application goes to the capture window in
// its client coordinates. Changing or releasing it sends WM_CAPTURECHANGED to the window that had
// it (LParam = the new capture's handle). A freed window loses the capture.
THandle GetCapture();
THandle SetCapture(THandle handle);
void ReleaseCapture();

// Cursor confinement: points of mouse messages are clamped into [screenRect] until it is freed.
void ClipCursor(const QRect* screenRect);
const QRect* CursorClip();

// Every exception that reaches a Qt event entry point goes to this handler (the application
// installs one that shows the message); the default writes it to standard error.
using TExceptionHandler = std::function<void(std::exception_ptr)>;
// Installs [handler] and gives back the one it replaces.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);
// Runs [body] and hands any exception it raises to the exception handler; never throws.
void CallSafely(const std::function<void()>& body) noexcept;
void HandleCurrentException() noexcept;

// Refuses [ordinal] for the enumeration property [property] unless it is below [count]: a script
// can hand a property any ordinal, and setters that look their value up in a table check first
// (EConvertError "Invalid value for property <name>").
void CheckEnumValue(const char* property, size_t ordinal, size_t count);

// The form that (directly or through parents) holds [control]; null when none.
TCustomForm* GetParentForm(const TControl* control);

// A new [T] owned by [owner], named [name] (when given), on [parent] (when given) at the given
// bounds: how windows built in code place their controls.
template<class T>
T* PlaceControl(TComponent* owner, TWinControl* parent, const char* name, int32_t left, int32_t top, int32_t width,
                int32_t height) {
    auto* control = new T(owner);
    if (name) control->SetName(name);
    if (parent) control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

} // namespace kelvory::winlib
