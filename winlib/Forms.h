// Forms.h — scrolling controls, forms, the application object and the screen.
// A form is a top-level Qt window. Its Width and Height include a fixed frame (8 pixels across,
// 32 down for a window with a caption and border), so sizes are the same on every platform
// whatever the window manager draws. The application runs its own message loop: Terminate only
// sets a flag that the loop tests, so it works even before Run starts, and every exception raised
// by an event handler ends in HandleException, which shows the message and carries on.
#pragma once

#include "winlib/Controls.h"
#include "winlib/Hints.h"
#include "winlib/SizeConstraints.h"

#include <QPointer>
#include <QScrollBar>

#include <optional>
#include <string>
#include <vector>

namespace kelvory::winlib {

class TMainMenu;
class TForm;

WINLIB_ENUM_CLASS(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
WINLIB_ENUM_CLASS(TWindowState, wsNormal, wsMinimized, wsMaximized)
WINLIB_ENUM_CLASS(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
WINLIB_ENUM_CLASS(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter)
WINLIB_ENUM_CLASS(TPrintScale, poNone, poProportional, poPrintToFit)
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

// Border icons: a set of biSystemMenu (1), biMinimize (2), biMaximize (4), biHelp (8).
using TBorderIcons = uint8_t;
inline constexpr TBorderIcons biSystemMenu = 1;
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;
inline constexpr TBorderIcons biHelp = 8;

inline const TTypeInfo& FormBorderStyleType() { return TypeInfoOf<TFormBorderStyle>(); }
inline const TTypeInfo& PositionType() { return TypeInfoOf<TPosition>(); }
inline const TTypeInfo& FormStyleType() { return TypeInfoOf<TFormStyle>(); }
inline const TTypeInfo& WindowStateType() { return TypeInfoOf<TWindowState>(); }
inline const TTypeInfo& PrintScaleType() { return TypeInfoOf<TPrintScale>(); }

using TCloseEvent = TEvent<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = TEvent<void(TObject* sender, bool& canClose)>;
using TIdleEvent = TEvent<void(TObject* sender, bool& done)>;
using TExceptionEvent = TEvent<void(TObject* sender, const std::string& message)>;

// The frame a form adds around its client area for [style]: width and height.
QSize FrameSize(TFormBorderStyle style);
// The height of a form's menu bar, one fixed metric like the frame, so the client area does not
// depend on the look.
inline constexpr int32_t MenuBarHeight = 20;

class TScrollingWinControl;

// One scroll bar of a scrolling control (a form, a scroll box). Range is the extent of the content
// along the bar; when AutoScroll is on, the content reaches at least to the farthest unaligned
// control plus Margin. The bar shows while it is Visible and the content is longer than the view,
// and Position then runs from 0 to the content's extent less the view (the client area beside
// the other bar).
class TControlScrollBar : public TPersistent {
    WINLIB_OBJECT
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind) : m_control(control), m_kind(kind) {}
    TScrollBarKind GetKind() const { return m_kind; }
    int32_t GetPosition() const { return m_position; }
    void SetPosition(int32_t value);
    int32_t GetRange() const { return m_range; }
    void SetRange(int32_t value);
    int32_t GetScrollPos() const { return m_visible ? m_position : 0; }
    uint16_t GetMargin() const { return m_margin; }
    void SetMargin(uint16_t value);
    // The step of the bar's arrows.
    int32_t GetIncrement() const { return m_increment; }
    void SetIncrement(int32_t value);
    // Whether dragging the slider scrolls at once or only when it is let go.
    bool GetTracking() const { return m_tracking; }
    void SetTracking(bool value);
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool value);
    // Whether the bar is on the screen now (Visible, and the content longer than the view).
    bool IsShown() const;
    // Copies another bar's settings (a write of HorzScrollBar or VertScrollBar).
    void Assign(const TPersistent* source) override;

private:
    friend class TScrollingWinControl;
    void Changed();

    TScrollingWinControl* m_control; // observes its owner
    TScrollBarKind m_kind;
    int32_t m_position = 0;
    int32_t m_range = 0;
    uint16_t m_margin = 0;
    int32_t m_increment = 8;
    bool m_tracking = false;
    bool m_visible = true;
};

// The thickness of a scrolling control's bars, one fixed metric in every look, like the frame.
inline constexpr int32_t ControlScrollBarSize = 16;

class TScrollingWinControl : public TWinControl {
    WINLIB_OBJECT
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    TControlScrollBar* GetHorzScrollBar() const { return m_horz.get(); }
    TControlScrollBar* GetVertScrollBar() const { return m_vert.get(); }
    void SetHorzScrollBar(TControlScrollBar* value);
    void SetVertScrollBar(TControlScrollBar* value);
    bool GetAutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool value);
    // Scrolls so that [control] is inside the client area.
    void ScrollInView(TControl* control);
    bool AcceptsControls() const override { return true; }
    void Loaded() override;

    // How the content lies against the view: which bars show, the view beside them, and how far
    // each bar can scroll. Worked out from the bars, the client area and (with AutoScroll) the
    // controls, in 64 bits.
    struct TScrollLayout {
        bool ShowHorz = false, ShowVert = false;
        int32_t ViewWidth = 0, ViewHeight = 0;
        int32_t MaxHorz = 0, MaxVert = 0;
    };
    TScrollLayout ScrollLayout() const;
    // The Qt bar that shows [kind] on the widget; null while the bar is hidden or there is no widget.
    QScrollBar* ScrollBarWidget(TScrollBarKind kind) const;

protected:
    friend class TControlScrollBar;
    QPoint ChildOffset() const override;
    void ChildLayoutChanged() override;
    void BoundsChanged() override;
    void InitializeWidget(QWidget& widget) override;

    void ScrollChanged();
    // Shows, hides and places the Qt bars and holds the positions within their ranges (on a form
    // not shown, with the view at the origin, when the form shows).
    void UpdateScrollBars();
    // Carries out an update posted for a change of the content now (here and in scrolling
    // controls inside), so a window about to show has its bars.
    void FlushScrollBars();

private:
    // Whether this control lies on a form that has a window but does not show it.
    bool OnHiddenForm() const;
    // UpdateScrollBars now.
    void PlaceScrollBars();
    // FlushScrollBars for the scrolling controls at any depth under [parent].
    static void FlushScrollBarsBelow(TWinControl& parent);
    void PlaceScrollBar(TControlScrollBar& bar, QPointer<QScrollBar>& widget, bool shown, const QRect& place,
                        int32_t maximum, int32_t page);

    std::unique_ptr<TControlScrollBar> m_horz;
    std::unique_ptr<TControlScrollBar> m_vert;
    QPointer<QScrollBar> m_horzWidget; // owned by the control's widget (Qt child)
    QPointer<QScrollBar> m_vertWidget;
    bool m_autoScroll = true;
    bool m_updatePending = false; // an update of the bars is posted for the content's change
    bool m_barsDue = false; // the bars of a form not shown yet are placed when it shows
    bool m_updating = false;
};

class TScrollBox : public TScrollingWinControl {
    WINLIB_OBJECT
public:
    explicit TScrollBox(TComponent* owner);
    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSingle;
};

class TCustomForm : public TScrollingWinControl {
    WINLIB_OBJECT
public:
    explicit TCustomForm(TComponent* owner);
    // The constructor of an empty form (no form file is read); [dummy] is ignored.
    TCustomForm(TComponent* owner, int32_t dummy);
    ~TCustomForm() override;

    // Fires OnCreate; the application calls it once a form is fully constructed.
    void DoCreate();

    // ---- Size limits (0: none). The window system's resizing keeps to them too.
    TSizeConstraints* GetConstraints() const { return m_constraints.get(); }
    void SetConstraints(TSizeConstraints* value) { m_constraints->Assign(value); }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

    // ---- Client area and frame.
    int32_t GetClientWidth() const override;
    int32_t GetClientHeight() const override;
    void SetClientWidth(int32_t value) override;
    void SetClientHeight(int32_t value) override;
    TFormBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons GetBorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition GetPosition() const { return m_position; }
    void SetPosition(TPosition value) { m_position = value; }
    TFormStyle GetFormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle value);
    TWindowState GetWindowState() const { return m_windowState; }
    void SetWindowState(TWindowState value);
    bool GetKeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool value) { m_keyPreview = value; }
    int32_t GetPixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int32_t value) { m_pixelsPerInch = value; }
    bool GetScaled() const { return m_scaled; }
    void SetScaled(bool value) { m_scaled = value; }
    TPrintScale GetPrintScale() const { return m_printScale; }
    void SetPrintScale(TPrintScale value) { m_printScale = value; }
    TMainMenu* GetMenu() const { return m_menu; }
    void SetMenu(TMainMenu* menu);
    TWinControl* GetActiveControl() const { return m_activeControl; }
    void SetActiveControl(TWinControl* control);
    // Records the focused control without moving the focus (SetFocus of a child calls it).
    void SetActiveControlField(TWinControl* control);
    bool GetDropTarget() const { return m_dropTarget; }
    void SetDropTarget(bool value) { m_dropTarget = value; }
    // Kept as set; this platform has no OLE controls.
    TWinControl* GetActiveOleControl() const { return m_activeOleControl; }
    // Cleared when the control is freed, so a read never gives a freed control.
    void SetActiveOleControl(TWinControl* control);
    // MDI: this library makes no MDI children, so there are none to count or tile.
    int32_t GetClientHandle() const { return 0; }
    uint8_t GetTileMode() const { return m_tileMode; }
    void SetTileMode(uint8_t value) { m_tileMode = value; }
    TForm* GetActiveMDIChild() const { return nullptr; }
    int32_t GetMDIChildCount() const { return 0; }
    // Raises EListError: there are no MDI children.
    TForm* GetMDIChild(int32_t index) const;
    // Whether the form is the active window.
    bool GetActive() const;

    // ---- Showing and closing.
    void SetVisible(bool value) override;
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Runs the form modally until ModalResult is set; the result is that value.
    int32_t ShowModal();
    int32_t GetModalResult() const { return m_modalResult; }
    void SetModalResult(int32_t value) { m_modalResult = value; }
    bool IsModal() const { return m_modal; }
    // An OnClose answer of caFree frees the form, unless the form check (SetFormFreeCheck) refuses
    // it: such a form is hidden instead.
    void Close();
    bool CloseQuery();
    // Frees the form once the messages now pending are handled.
    void Release();
    void FocusControl(TWinControl* control);
    bool SetFocusedControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);
    void SendCancelMode(TControl* sender);
    // There is no printing on this platform: an error, not a silent success.
    void Print();
    void SetFocus() override;
    // Clicks the menu item of [key] + [shift] in the form's menus (visible or not).
    virtual bool IsShortCut(uint16_t key, TShiftState shift);
    // Enter clicks the form's visible, enabled default button and Escape its cancel button;
    // true when a button took the key.
    bool DialogKey(uint16_t key, TShiftState shift);

    bool AcceptsControls() const override { return true; }
    void WndProc(TMessage& message) override;
    // Below the menu bar when the form shows one.
    QPoint ClientOrigin() const override;
    // The height of the shown menu bar (MenuBarHeight in every look), 0 without one.
    int32_t MenuHeight() const;
    // Calls [proc] with the form's child controls, then, when the form is the root of the write,
    // with every component it owns that has no parent (menus, pop-up menus, timers, dialogs), so
    // one form record holds the whole form.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    // A client size read from a form file is applied again once the references are resolved, so
    // a main menu attached by them does not take its strip from the client area.
    void Loaded() override;
    // The main menu tells its form when its bar appears, goes or changes height.
    void MenuBarChanged();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void InitializeWidget(QWidget& widget) override;
    void PlaceWidget() override;
    void TextChanged() override;
    void DoPaint() override { OnPaint(this); }
    void Notification(TComponent* component, TOperation operation) override;
    bool WidgetEvent(QWidget& widget, QEvent* event) noexcept override;
    virtual void DoShow();
    virtual void DoHide();

private:
    void ApplyWindowFlags();
    void PlaceOnScreen();

    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition m_position = TPosition::poDesigned;
    TFormStyle m_formStyle = TFormStyle::fsNormal;
    TWindowState m_windowState = TWindowState::wsNormal;
    TPrintScale m_printScale = TPrintScale::poProportional;
    bool m_keyPreview = false;
    int32_t m_pixelsPerInch = 96;
    bool m_scaled = true;
    bool m_dropTarget = false;
    TMainMenu* m_menu = nullptr; // observes; cleared by Notification
    std::unique_ptr<TSizeConstraints> m_constraints;
    std::optional<int32_t> m_readClientWidth; // set while loading, applied by Loaded
    std::optional<int32_t> m_readClientHeight;
    TWinControl* m_activeControl = nullptr; // observes; cleared by Notification
    TWinControl* m_activeOleControl = nullptr; // stored only, never followed; cleared on free
    uint8_t m_tileMode = 0;
    int32_t m_modalResult = 0;
    bool m_modal = false;
    bool m_shown = false; // the widget has been shown at least once
    bool m_releasing = false;
};

// Whether a form's close may free it; a host whose own forms scripts reach installs it, so a
// handler's caFree never frees a form the host still refers to. None: every form may be freed.
using TFormFreeCheck = bool (*)(const TCustomForm& form);
void SetFormFreeCheck(TFormFreeCheck check);

class TForm : public TCustomForm {
    WINLIB_OBJECT
public:
    explicit TForm(TComponent* owner);
    TForm(TComponent* owner, int32_t dummy);

    void ArrangeIcons() {}
    void Cascade() {}
    void Tile() {}
    void Next() {}
    void Previous() {}
};

class TApplication : public TComponent {
    WINLIB_OBJECT
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize();
    // Creates a form of class [T] owned by the application; the first one becomes the main form.
    template<class T>
    T* CreateForm() {
        T* form = new T(this);
        AdoptForm(form);
        return form;
    }
    // Creates a form by class reference (the class must derive from TCustomForm).
    TCustomForm* CreateForm(const TClass& formClass);
    // Runs the message loop until Terminate; shows the main form first when ShowMainForm is set.
    void Run();
    // Processes the events that are pending now, without waiting.
    void ProcessMessages();
    // Waits for one event (or handles what is pending) and then runs the idle step.
    void HandleMessage();
    void Terminate();
    bool GetTerminated() const { return m_terminated; }
    // Forgets an earlier Terminate (tests run several loops in one process).
    void ResetTerminated() { m_terminated = false; }

    // Shows the message of the exception being handled (OnException when assigned) and carries on.
    void HandleException(TObject* sender);
    void ShowException(const std::exception& error);
    void ShowException(const std::string& message);
    int32_t MessageBox(const std::string& text, const std::string& caption, uint16_t flags);

    TCustomForm* GetMainForm() const { return m_mainForm; }
    // The program's file as the system reports it (/proc/self/exe), symbolic links resolved.
    std::string GetExeName() const;
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& value);
    const std::string& GetHint() const { return m_hint; }
    void SetHint(const std::string& value);
    bool GetShowHint() const { return m_showHint; }
    // Off: no control shows its hint, and one showing goes.
    void SetShowHint(bool value);
    bool GetShowMainForm() const { return m_showMainForm; }
    void SetShowMainForm(bool value) { m_showMainForm = value; }
    bool GetActive() const;
    int32_t GetHandle() const { return m_handle; }
    void SetHandle(int32_t value) { m_handle = value; }
    int32_t GetDialogHandle() const { return m_dialogHandle; }
    void SetDialogHandle(int32_t value) { m_dialogHandle = value; }
    bool GetUpdateFormatSettings() const { return m_updateFormatSettings; }
    void SetUpdateFormatSettings(bool value) { m_updateFormatSettings = value; }
    const std::string& GetHelpFile() const { return m_helpFile; }
    void SetHelpFile(const std::string& value) { m_helpFile = value; }
    // The background of hints.
    TColor GetHintColor() const { return m_hintColor; }
    void SetHintColor(TColor value);
    int32_t GetHintPause() const { return m_hintPause; }
    void SetHintPause(int32_t value) { m_hintPause = value; }
    int32_t GetHintShortPause() const { return m_hintShortPause; }
    void SetHintShortPause(int32_t value) { m_hintShortPause = value; }
    int32_t GetHintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int32_t value) { m_hintHidePause = value; }

    void BringToFront();
    void Minimize();
    void Restore();
    // Both take a shown hint away and end a pause under way.
    void CancelHint();
    void HideHint();
    // When hints show and go (made on first use).
    THintScheduler& Hints();
    void NormalizeTopMosts() {}
    void RestoreTopMosts() {}
    void CreateHandle() {}
    void ControlDestroyed(TControl* control);
    // Help goes to OnHelp (CallHelp starts True); with no handler, and with no help viewer on this
    // platform, nothing is shown and the answer is False. A jump has no 32-bit form: it is
    // HELP_KEY with data 0.
    bool HelpCommand(int32_t command, int32_t data);
    bool HelpJump(const std::string& jumpId);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TIdleEvent OnIdle;
    TNotifyEvent OnHint;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TExceptionEvent OnException;
    TEvent<bool(uint16_t command, int32_t data, bool& callHelp)> OnHelp;

    // Called by forms: the first form adopted becomes the main form.
    void AdoptForm(TCustomForm* form);
    void MainFormGone(TCustomForm* form);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Idle();
    bool m_idleDone = true; // the last OnIdle left Done set: wait for the next event

    TCustomForm* m_mainForm = nullptr; // observes
    bool m_terminated = false;
    std::string m_title;
    std::string m_hint;
    bool m_showHint = true;
    bool m_showMainForm = true;
    bool m_running = false;
    int32_t m_handle = 0;
    int32_t m_dialogHandle = 0;
    bool m_updateFormatSettings = true;
    std::string m_helpFile;
    TColor m_hintColor = clInfoBk;
    int32_t m_hintPause = 500;
    int32_t m_hintShortPause = 50;
    int32_t m_hintHidePause = 2500;
    std::unique_ptr<THintScheduler> m_hints;
};

class TScreen : public TComponent {
    WINLIB_OBJECT
public:
    explicit TScreen(TComponent* owner);

    int32_t GetPixelsPerInch() const { return 96; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    TCustomForm* GetActiveForm() const;
    int32_t GetFormCount() const { return static_cast<int32_t>(m_forms.size()); }
    TCustomForm* GetForm(int32_t index) const;
    TCursor GetCursor() const { return m_cursor; }
    // Shows [value] over the whole application; crDefault lets controls show their own again.
    void SetCursor(TCursor value);

private:
    friend class TCustomForm;
    std::vector<TCustomForm*> m_forms; // observes; forms add and remove themselves
    TCursor m_cursor = crDefault;
};

// The process's application and screen objects (made on first use).
TApplication& Application();
// The application object once it is made, null before: for input handling that must not make it
// (making it installs its exception handler).
TApplication* ApplicationIfMade();
TScreen& Screen();

} // namespace kelvory::winlib
