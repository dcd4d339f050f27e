// DsnRegister.h — the design controller and the window hooks of the designed controls.
// While design mode is on, the surface and every designed windowed control carry a hook at the
// head of their window-procedure chain. The hook turns mouse, focus, paint and destruction
// messages into calls on the controller and keeps them from the control, so a click selects a
// button instead of pressing it. Windowed sub-controls that belong to another component (the
// parts of a compound control) get a small hook that hands their mouse input to the designed
// control holding them.
//
// Hook lifetimes: a hook whose control is freed cannot free itself inside that control's
// destruction, so it posts its id to the surface, and the surface hands the id back to the
// controller (ClientDeath) once the destruction is over. Ids come from a registry that forgets a
// hook the moment it is freed, so a late message finds nothing.
#pragma once

#include "designer/DsnPanel.h"
#include "designer/DsnProp.h"
#include "designer/DsnSelection.h"
#include "designer/DsnShape.h"
#include "designer/DsnStage.h"

#include "winlib/Component.h"
#include "winlib/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::designer {

class TDsnRegister;

// ==== Hooks =====================================================================================

// Replaces the window procedure of one windowed control (a hook at the head of its chain).
class TAgent : public winlib::TWindowHook {
public:
    // Hooks [control] (its window is made on demand); raises "Subclassing is failure." when the
    // window cannot be hooked.
    explicit TAgent(winlib::TWinControl* control);
    ~TAgent() override;
    TAgent(const TAgent&) = delete;
    TAgent& operator=(const TAgent&) = delete;

    virtual void ClientCaptureChanged() { m_target = nullptr; }
    // Puts the hook back on [control]'s window (after its window was made again).
    // NOTE: "Handele" is the designer's own spelling of this operation, kept so its name matches
    // the hooks' table of operations; it is not a typo to mend.
    virtual void ChangeHandele(winlib::TWinControl* control);

    winlib::TWinControl* Window() const { return m_window; }
    // Whether the hooked control has been freed.
    bool WindowGone() const { return m_windowAlive.expired(); }
    winlib::TComponent* Target() const { return m_target; }

protected:
    void Install(winlib::TWinControl* control);
    void Uninstall();

    winlib::TWinControl* m_window = nullptr;
    std::weak_ptr<const char> m_windowAlive;
    winlib::TComponent* m_target = nullptr;
    // Expires when the hook is freed: code that called out of the hook checks it before going on.
    std::shared_ptr<const char> m_life = std::make_shared<const char>('\0');
};

// Makes a foreign sub-control transparent: its mouse input goes to [holder] (mapped through
// screen coordinates), its focus, key and context-menu messages go nowhere.
class TChildAgent final : public TAgent {
public:
    TChildAgent(winlib::TWinControl* control, winlib::TWinControl* holder);
    void HookProc(winlib::TControl& control, winlib::TMessage& message, const TNext& next) override;

private:
    winlib::TWinControl* m_holder;
    std::weak_ptr<const char> m_holderAlive;
};

// The windowed child controls below a control's client widget, nearest first, in the widgets'
// order (inner Qt widgets are looked through; overlays are skipped).
class TChildList {
public:
    explicit TChildList(winlib::TWinControl& control);
    int32_t Count() const { return static_cast<int32_t>(m_controls.size()); }
    winlib::TWinControl* GetItems(int32_t index) const;

private:
    std::vector<winlib::TWinControl*> m_controls;
};

class TAgentList {
public:
    // Makes [control] and every windowed control inside it transparent for [holder]; designed
    // controls found on the way are left to [designed].
    void Add(winlib::TWinControl* control, winlib::TWinControl* holder,
             const std::function<void(winlib::TWinControl*)>& designed);
    void Clear() { m_agents.clear(); }
    int32_t Count() const { return static_cast<int32_t>(m_agents.size()); }

private:
    std::vector<std::unique_ptr<TChildAgent>> m_agents;
};

// The hook of a designed windowed control, or of the surface.
class TDsnCtrl : public TAgent {
public:
    TDsnCtrl(winlib::TWinControl* control, TDsnRegister& controller);
    ~TDsnCtrl() override;

    void HookProc(winlib::TControl& control, winlib::TMessage& message, const TNext& next) override;
    void ClientCaptureChanged() override {}
    void ChangeHandele(winlib::TWinControl* control) override;

    uint64_t Id() const { return m_id; }
    TDsnRegister& Controller() const { return *m_controller; }
    bool Dying() const { return m_dying; }
    void SetDying() { m_dying = true; }
    TAgentList& Children() { return m_children; }
    // The hook with [id], or null when it has been freed.
    static TDsnCtrl* Find(uint64_t id);

protected:
    virtual void ClientPaint(winlib::TMessage& message, const TNext& next);

private:
    void TakeInstance();
    void ReleaseInstance();
    void ClientMouseDown(winlib::TMessage& message);
    void ClientMouseMove(winlib::TMessage& message);
    void ClientMouseUp(winlib::TMessage& message);
    void ClientContextMenu(winlib::TMessage& message);
    void ClientSetFocus(winlib::TMessage& message, const TNext& next);
    void ClientHandleChange(winlib::TMessage& message, const TNext& next);
    winlib::TComponent* FindTarget(int32_t x, int32_t y) const;
    winlib::TComponent* DesignedComponent(intptr_t value) const;

    TDsnRegister* m_controller;
    uint64_t m_id;
    bool m_dying = false;
    int32_t m_lastX = 0, m_lastY = 0;
    winlib::TCursor m_cursorBefore = winlib::crDefault;
    TAgentList m_children;
};

// Calls the controller's paint hook after the control has painted (grey marks).
class TDsnGrCtrl final : public TDsnCtrl {
public:
    using TDsnCtrl::TDsnCtrl;

protected:
    void ClientPaint(winlib::TMessage& message, const TNext& next) override;
};

// ==== The controller ============================================================================

// The design controller. It is the stage's TDsnController: the stage hands it its keys, its
// posted hook deaths and its questions about the selection.
class TDsnRegister : public winlib::TComponent, public TDsnController {
    WINLIB_OBJECT
public:
    explicit TDsnRegister(winlib::TComponent* owner);
    ~TDsnRegister() override;

    // ---- Links.
    TDsnStage* GetDsnStage() const { return m_stage; }
    // Links [stage] both ways and takes its rubber band settings (later changes to them do not
    // reach this controller); null ends the link.
    void SetDsnStage(TDsnStage* stage);
    TCustomCmpPlt* GetDsnPanel() const { return m_palette; }
    void SetDsnPanel(TCustomCmpPlt* palette);
    TArrowButton* GetArrowButton() const { return m_arrow; }
    void SetArrowButton(TArrowButton* button);
    TCustomInspector* GetDsnInspector() const { return m_inspector; }
    void SetDsnInspector(TCustomInspector* inspector);

    // ---- Design mode.
    bool GetDesigning() const override { return m_designing; }
    void SetDesigning(bool value) override;

    // ---- State the surface and tests read.
    TTargetList* Targets() const { return m_targets.get(); }
    // The number of selected components, or -1 when there is no selection list.
    int32_t TargetsCount() const;
    winlib::TComponent* Anchor() const { return m_anchor; }
    TMultiHandler* Handler() const { return m_handler.get(); }
    TMultiShape* RubberBand() const { return m_band.get(); }
    TMultiShape* MarqueeBand() const { return m_marquee.get(); }
    int32_t HookCount() const { return static_cast<int32_t>(m_hooks.size()); }
    TDsnCtrl* HookOf(const winlib::TWinControl* control) const;
    int32_t GridX() const { return m_gridX; }
    int32_t GridY() const { return m_gridY; }

    // ---- From the hooks.
    virtual void MouseDown(winlib::TWinControl* sender, winlib::TComponent* target, winlib::TShiftState shift,
                           int32_t x, int32_t y);
    // NOTE: MoseMove and MoseUp are the designer's own spellings of these operations, kept so
    // their names match the controller's table of operations; they are not typos to mend.
    virtual void MoseMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift);
    virtual void MoseUp(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift);
    virtual void DbClick(winlib::TComponent* component);
    // Selects with the right button; the context menu itself comes with the property model.
    virtual void CallPopupMenu(winlib::TWinControl* sender, winlib::TComponent* target, int32_t y, int32_t x);
    virtual void RButtonDown(winlib::TWinControl* sender, winlib::TComponent* target);
    virtual void Resized();
    virtual void Moved();
    virtual void Selected() {}
    void SelectByInspect(winlib::TComponent* component);
    // The mouse went elsewhere in the middle of a drag: the drag ends and changes nothing.
    void CaptureLost();

    // ---- From the surface.
    void Delete() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    void ClearSelect() override;
    bool HasSelectionList() const override { return m_targets != nullptr; }
    int32_t SelectionCount() const override { return m_targets ? m_targets->GetCount() : 0; }
    winlib::TComponent* SelectionItem(int32_t index) const override {
        return m_targets ? m_targets->GetItems(index) : nullptr;
    }
    void PlaceSelectionMarks() override;
    // The surface's handling of the posted hook-death message.
    void ClientDeath(intptr_t id) override;

    // ---- Hooks.
    void SetSubClass(winlib::TWinControl* control);
    void CreateSubClass();
    void DestroySubClass();

    // ---- Clipboard.
    virtual bool CanCopy() const;
    virtual bool CanPaste();
    // The target of a paste with nothing selected: the stage.
    virtual winlib::TWinControl* PasteZero();
    // A pasted control: hooked, moved back inside its parent, and selected.
    void ComponentsProcClipbrd(winlib::TComponent* component);

    // ---- Property model and context menu.
    TMultiProps* Props() const { return m_props.get(); }
    winlib::TPopupMenu* ContextMenu() const { return m_contextMenu; }
    // Writes the clicked item's value (as the stage's OnMenuClick leaves it) into the selection.
    virtual void MenuMethod(winlib::TObject* sender);

    // ---- Cloning and naming.
    // Clones [prototype] into [container]; the clone becomes the created control.
    void CopyPaste(winlib::TComponent* prototype, winlib::TWinControl* container);
    virtual void ComponentsProc(winlib::TComponent* component);
    virtual void GiveName(winlib::TComponent* component);
    void CheckName(winlib::TComponent* component, std::string& name);

    // ---- Helpers.
    void Cutting(int32_t& x, int32_t& y) const;
    bool SameParent() const;
    // Sorts by nesting depth below the surface, shallow first; equal depths keep their order.
    void SortForDelete(std::vector<winlib::TComponent*>& list) const;
    // Whether [component] belongs to the designed form (owned by the surface's owner).
    bool IsDesigned(const winlib::TComponent* component) const;
    winlib::TWinControl* StageControl() const { return m_stageControl; }
    void FocusStage();

protected:
    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

    virtual void AlertClientDeath() {}
    virtual void AlertTargetDeath() {}
    virtual std::unique_ptr<TMultiHandler> CreateHandler();
    virtual std::unique_ptr<TDsnCtrl> CreateSubCtrl(winlib::TWinControl* control);
    void CreateList();
    // The selection list was made: descendants register their own receivers.
    virtual void ListMade(TTargetList& list) { (void)list; }
    virtual void CreateContextMenu();
    std::unique_ptr<TMultiProps> CreateProps();
    // Gives the context menu's CoverMenu items back to the stage's CoverMenu and frees the menu.
    void FreeContextMenu();

    virtual void MouseDownCreate(winlib::TWinControl* sender, winlib::TComponent* target, int32_t x, int32_t y);
    virtual void MouseMoveCreate(winlib::TWinControl* sender, int32_t x, int32_t y);
    virtual void MouseUpCreate(winlib::TWinControl* sender, int32_t x, int32_t y);
    virtual void MouseDownMove(winlib::TWinControl* sender, winlib::TComponent* target, winlib::TShiftState shift,
                               int32_t x, int32_t y);
    virtual void MouseMoveMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift);
    virtual void MouseUpMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift);

    bool TemplateChosen() const;
    TSelectAccept Query(winlib::TComponent* component) const;
    bool IsStage(const winlib::TComponent* component) const { return component && component == m_stageControl; }
    // The container of a press on [sender]: itself when it takes controls, else its parent with
    // the point moved into the parent's coordinates.
    winlib::TWinControl* ContainerOf(winlib::TWinControl* sender, int32_t& x, int32_t& y) const;
    std::unique_ptr<TMultiShape> MakeBand(winlib::TWinControl& window, winlib::TColor color, int32_t width) const;
    void MakeSelection(winlib::TComponent* target);
    // A frame band (new control, marquee) from its press in [container] and through its moves.
    void StartFrame(TMultiShape& band, winlib::TWinControl& container, int32_t x, int32_t y);
    void DrawFrame(TMultiShape& band, winlib::TWinControl* sender, int32_t x, int32_t y);
    void FreeBand(std::unique_ptr<TMultiShape>& band);

    bool m_designing = false;
    TDsnStage* m_stage = nullptr;
    winlib::TWinControl* m_stageControl = nullptr;
    TCustomCmpPlt* m_palette = nullptr;
    TArrowButton* m_arrow = nullptr;
    TCustomInspector* m_inspector = nullptr;
    winlib::TPopupMenu* m_contextMenu = nullptr;
    std::vector<std::unique_ptr<TDsnCtrl>> m_hooks;
    // Hooks whose control is being freed; the surface's posted message frees them.
    std::vector<std::unique_ptr<TDsnCtrl>> m_dyingHooks;
    winlib::TComponent* m_anchor = nullptr;
    std::unique_ptr<TMultiHandler> m_handler; // declared before the list it receives from
    std::unique_ptr<TMultiProps> m_props; // the same
    std::unique_ptr<TTargetList> m_targets;
    winlib::TWinControl* m_container = nullptr;
    int32_t m_startX = 0, m_startY = 0;
    int32_t m_gridX = 8, m_gridY = 8;
    winlib::TColor m_bandColor = winlib::clGray;
    int32_t m_bandWidth = 2;
    winlib::TControl* m_created = nullptr;
    std::unique_ptr<TMultiShape> m_band;
    std::unique_ptr<TMultiShape> m_marquee;
    std::shared_ptr<const char> m_life = std::make_shared<const char>('\0');
};

// Adds multiple selection (Shift+click) and the marquee.
class TDsnMlRegister : public TDsnRegister {
    WINLIB_OBJECT
public:
    using TDsnRegister::TDsnRegister;
    void MouseDown(winlib::TWinControl* sender, winlib::TComponent* target, winlib::TShiftState shift, int32_t x,
                   int32_t y) override;
    void MoseMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift) override;
    void MoseUp(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift) override;
    void RButtonDown(winlib::TWinControl* sender, winlib::TComponent* target) override;

protected:
    void MouseDownMove(winlib::TWinControl* sender, winlib::TComponent* target, winlib::TShiftState shift, int32_t x,
                       int32_t y) override;
    void MouseMoveMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift) override;
    void MouseUpMove(winlib::TWinControl* sender, int32_t x, int32_t y, winlib::TShiftState shift) override;
    virtual void MouseDownCtrlKey(winlib::TWinControl* sender, int32_t x, int32_t y);
    virtual void MouseMoveCtrlKey(winlib::TWinControl* sender, int32_t x, int32_t y);
    virtual void MouseUpCtrlKey(winlib::TWinControl* sender, int32_t x, int32_t y);
};

// Shows a multiple selection as grey marks in the corners of the selected controls.
class TDsnGrRegister : public TDsnMlRegister {
    WINLIB_OBJECT
public:
    explicit TDsnGrRegister(winlib::TComponent* owner);
    ~TDsnGrRegister() override;
    void SetDesigning(bool value) override;
    void Selected() override;
    // The grey marks of the selection, in screen coordinates (empty unless 2 or more are selected).
    std::vector<QRect> PaintCanvas() const;
    // Called by the hooks after a control painted.
    void PaintHook(winlib::TControl& control);

protected:
    std::unique_ptr<TMultiHandler> CreateHandler() override;
    std::unique_ptr<TDsnCtrl> CreateSubCtrl(winlib::TWinControl* control) override;
    void ListMade(TTargetList& list) override;

private:
    class TMarkReceiver;
    void ShowMarks();
    bool m_paintHook = false;
    std::unique_ptr<TMarkReceiver> m_markReceiver;
    std::vector<QRect> m_shownMarks;
};

// Gives a single selection eight handles.
class TDsnDpRegister final : public TDsnGrRegister {
    WINLIB_OBJECT
public:
    using TDsnGrRegister::TDsnGrRegister;

protected:
    std::unique_ptr<TMultiHandler> CreateHandler() override;
};

} // namespace kelvory::designer
