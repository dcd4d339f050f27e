// DsnRegister.cpp — the design controller: design mode, selection steps, mouse drags, delete,
// cloning of palette prototypes.
#include "designer/DsnRegister.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Menus.h"
#include "winlib/Overlay.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <utility>

namespace kelvory::designer {

using namespace winlib;

namespace {

// The class name without its first letter; a one-letter class name is its own base, so a
// generated name is always an identifier.
std::string BaseName(const TComponent* component) {
    const std::string& className = component->ClassName();
    // For a class named TButton the base is Button; GiveName appends a number to it.
    return className.size() > 1 ? className.substr(1) : className;
}

// Counts the parents between [component] and [stage]: a control placed directly on the stage is 0,
// a button on a panel on the stage is 1, and a component that is not a control is 0. A chain that
// never meets the stage counts every parent up to the top.
int32_t Depth(const TComponent* component, const TWinControl* stage) {
    int32_t depth = 0;
    const auto* control = component->As<TControl>();
    for (const TWinControl* parent = control ? control->GetParent() : nullptr; parent && parent != stage;
         parent = parent->GetParent())
        ++depth;
    return depth;
}

} // namespace

// ==== Construction and links ===================================================================

WINLIB_DEFINE_CLASS(TDsnRegister, TComponent, [](TClassMembers& m) {
    // The four links published here are the properties through which the controller is joined to
    // its stage, palette, inspector and arrow button.
    m.Add(Prop("DsnStage", &TDsnRegister::GetDsnStage, &TDsnRegister::SetDsnStage));
    m.Add(Prop("DsnPanel", &TDsnRegister::GetDsnPanel, &TDsnRegister::SetDsnPanel));
    m.Add(Prop("DsnInspector", &TDsnRegister::GetDsnInspector, &TDsnRegister::SetDsnInspector));
    m.Add(Prop("ArrowButton", &TDsnRegister::GetArrowButton, &TDsnRegister::SetArrowButton));
})
WINLIB_DEFINE_CLASS(TDsnMlRegister, TDsnRegister, nullptr)
WINLIB_DEFINE_CLASS(TDsnGrRegister, TDsnMlRegister, nullptr)
WINLIB_DEFINE_CLASS(TDsnDpRegister, TDsnGrRegister, nullptr)

TDsnRegister::TDsnRegister(TComponent* owner) : TComponent(owner) {}

TDsnRegister::~TDsnRegister() {
    // The stage forgets this controller first: nothing it forwards may reach a half-freed one.
    if (TDsnStage* linked = LinkedStage()) linked->SetController(nullptr);
    // Releasing m_life expires the weak copies taken in CallPopupMenu and MenuMethod; those use
    // that to notice that an event handler freed this controller.
    m_life.reset();
    // The CoverMenu items go back, and the menu goes, also when design mode is still on.
    FreeContextMenu();
    m_props.reset();
    m_band.reset();
    m_marquee.reset();
    ClipCursor(nullptr);
    m_handler.reset();
    // A control that lives on gets its cursor back; one going with the form is not touched.
    for (auto& hook : m_hooks)
        if (hook->WindowGone() || (hook->Window()->GetComponentState() & csDestroying)) hook->SetDying();
    m_hooks.clear();
    m_dyingHooks.clear();
    m_targets.reset();
}

// The old stage is cut loose only if it still names this controller, so a stage that has since
// taken another controller keeps it.
void TDsnRegister::SetDsnStage(TDsnStage* stage) {
    if (m_stage && m_stage != stage) {
        if (m_stage->GetController() == this) m_stage->SetController(nullptr);
        m_stage->RemoveFreeNotification(this);
    }
    m_stage = stage;
    m_stageControl = stage;
    if (!stage) return;
    stage->FreeNotification(this);
    const TRubberband& band = *stage->GetRubberband();
    // The grid and the band's look are copied from the stage's rubber band once, when it is
    // linked; later changes to that band are not picked up here.
    m_gridX = band.GetMoveWidth();
    m_gridY = band.GetMoveHeight();
    m_bandColor = band.GetColor();
    m_bandWidth = band.GetPenWidth();
    stage->SetController(this);
}

void TDsnRegister::SetDsnPanel(TCustomCmpPlt* palette) { WatchComponent(*this, m_palette, palette); }

void TDsnRegister::SetDsnInspector(TCustomInspector* inspector) { WatchComponent(*this, m_inspector, inspector); }

void TDsnRegister::SetArrowButton(TArrowButton* button) { WatchComponent(*this, m_arrow, button); }

// -1 means no list has been made yet, which differs from 0 for an empty list.
int32_t TDsnRegister::TargetsCount() const { return m_targets ? m_targets->GetCount() : -1; }

TDsnCtrl* TDsnRegister::HookOf(const TWinControl* control) const {
    for (const auto& hook : m_hooks)
        if (hook->Window() == control) return hook.get();
    return nullptr;
}

// A component is designed when it has the same owner as the stage; TSmallRect components never
// are, whatever their owner.
bool TDsnRegister::IsDesigned(const TComponent* component) const {
    if (!component || !m_stageControl) return false;
    if (dynamic_cast<const TSmallRect*>(component)) return false;
    return component->GetOwner() == m_stageControl->GetOwner();
}

void TDsnRegister::FocusStage() {
    if (m_stageControl && m_stageControl->CanFocus()) m_stageControl->SetFocus();
}

// ==== Design mode ==============================================================================

void TDsnRegister::SetDesigning(bool value) {
    // Setting the state it already has does nothing, so the steps below run once per change.
    if (value == m_designing) return;
    m_designing = value;
    if (value) {
        // Order when turning on: the stage gets this controller, the controls get hooks, the cover
        // menu's items move into the context menu, and only then is the stage put into design
        // mode.
        if (m_stage) {
            m_stage->SetController(this);
            CreateSubClass();
            CreateContextMenu();
            FocusStage();
            m_stage->SetDesignig(true);
        }
        if (m_palette) {
            // The palette and the arrow button are linked to each other in both directions, and
            // only when both are present.
            if (m_arrow) {
                m_palette->SetArrowButton(m_arrow);
                m_arrow->SetDsnPanel(m_palette);
            }
            m_palette->SetDesigning(true);
        }
        if (m_inspector) {
            m_inspector->SetDesigning(true);
            // The inspector gets the stage's handle after it has started inspecting.
            if (m_stage) m_inspector->SetStageHandle(m_stage->GetHandle());
        }
        return;
    }
    // Turning off frees both bands first, so no drag is left half done, then removes the hooks and
    // returns the cover menu's items before the selection objects are dropped.
    FreeBand(m_band);
    FreeBand(m_marquee);
    if (m_stage) {
        DestroySubClass();
        m_stage->SetDesignig(false);
    }
    FreeContextMenu();
    if (m_palette) {
        m_palette->SetDesigning(false);
        m_palette->SetTemplate(nullptr);
    }
    if (m_inspector) m_inspector->SetDesigning(false);
    m_props.reset();
    m_handler.reset();
    m_targets.reset();
    // The anchor is cleared with the list, since it always names a member of the selection.
    m_anchor = nullptr;
}

void TDsnRegister::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Only removals matter: each link that names the leaving component is cleared.
    if (operation != TOperation::opRemove) return;
    if (component == m_stageControl) {
        m_stage = nullptr;
        m_stageControl = nullptr;
    }
    if (component == m_palette) m_palette = nullptr;
    if (component == m_arrow) m_arrow = nullptr;
    if (component == m_inspector) {
        m_inspector = nullptr;
        if (m_props) m_props->SetInspector(nullptr);
    }
    if (component == m_contextMenu) m_contextMenu = nullptr;
    if (component == m_anchor) m_anchor = nullptr;
    if (component == m_created) m_created = nullptr;
    // Walks backwards so erasing entry i does not skip the one after it. A hook of a leaving
    // window is not destroyed here; it waits in m_dyingHooks until ClientDeath erases it.
    for (size_t i = m_hooks.size(); i-- > 0;) {
        if (m_hooks[i]->Window() != component) continue;
        AlertClientDeath();
        m_hooks[i]->SetDying();
        m_dyingHooks.push_back(std::move(m_hooks[i]));
        m_hooks.erase(m_hooks.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!m_targets) return;
    // A selected component that leaves is reported to the receivers before it is taken out; if the
    // remaining components no longer share a parent, the whole selection is dropped, and
    // SetPosition then updates the receivers.
    const int32_t index = m_targets->IndexOf(component);
    if (index < 0) return;
    m_targets->ItemDeath(index);
    AlertTargetDeath();
    m_targets->Delete(index);
    if (!SameParent()) m_targets->Clear();
    m_targets->SetPosition();
}

void TDsnRegister::ClientDeath(intptr_t id) {
    // [id] names a hook; hooks that belong to another controller are ignored.
    TDsnCtrl* hook = TDsnCtrl::Find(static_cast<uint64_t>(id));
    if (!hook || &hook->Controller() != this) return;
    // A dying hook or one whose window has gone is erased from both lists, whichever one holds it.
    if (hook->Dying() || hook->WindowGone()) {
        hook->SetDying();
        auto owns = [hook](const std::unique_ptr<TDsnCtrl>& p) { return p.get() == hook; };
        std::erase_if(m_dyingHooks, owns);
        std::erase_if(m_hooks, owns);
        return;
    }
    // The control lives on with a new window: hook that one.
    hook->ChangeHandele(hook->Window());
}

// ==== Hooks ====================================================================================

std::unique_ptr<TDsnCtrl> TDsnRegister::CreateSubCtrl(TWinControl* control) {
    // The factory for hooks; TDsnGrRegister overrides it to make TDsnGrCtrl hooks.
    return std::make_unique<TDsnCtrl>(control, *this);
}

// A control hooked already is skipped, so each window gets at most one hook.
void TDsnRegister::SetSubClass(TWinControl* control) {
    if (!control || HookOf(control)) return;
    // The stage's OnCoverQuery decides: caNoAccept skips the control and its whole subtree,
    // caAllAccept hooks it, and any other answer leaves it unhooked but still walks its children.
    TCoverAccept canCover = TCoverAccept::caAllAccept;
    if (m_stage) m_stage->OnCoverQuery(m_stage, control, canCover);
    if (canCover == TCoverAccept::caNoAccept) return;
    TDsnCtrl* hook = nullptr;
    if (canCover == TCoverAccept::caAllAccept) {
        m_hooks.push_back(CreateSubCtrl(control));
        hook = m_hooks.back().get();
    }
    const TChildList children(*control);
    for (int32_t i = 0; i < children.Count(); ++i) {
        TWinControl* child = children.GetItems(i);
        // Designed children are hooked recursively. Other children are handed to the parent's hook
        // only when the parent is hooked; the callback hooks the designed controls that this child
        // list later reports.
        if (IsDesigned(child)) {
            SetSubClass(child);
        } else if (hook && !dynamic_cast<TSmallRect*>(child)) {
            hook->Children().Add(child, control, [this](TWinControl* designed) { SetSubClass(designed); });
        }
    }
}

void TDsnRegister::CreateSubClass() {
    if (m_stageControl) SetSubClass(m_stageControl);
}

void TDsnRegister::DestroySubClass() {
    m_hooks.clear();
    m_dyingHooks.clear();
}

// ==== Selection ================================================================================

void TDsnRegister::CreateList() {
    // Rebuilding drops the old handler and model before the new list exists, so no receiver stays
    // registered with a list that is gone.
    m_handler.reset();
    m_props.reset();
    m_targets = std::make_unique<TTargetList>();
    // The handler is made only when a stage is linked and the inspector model only when an
    // inspector is linked; either receiver may be missing.
    if (m_stage) {
        m_handler = CreateHandler();
        m_handler->Settings.BandColor = m_bandColor;
        m_handler->Settings.BandWidth = m_bandWidth;
        m_handler->Settings.GridX = m_gridX;
        m_handler->Settings.GridY = m_gridY;
        m_targets->SelectNotification(m_handler.get());
    }
    if (m_inspector) {
        m_props = CreateProps();
        m_targets->SelectNotification(m_props.get());
        m_props->SetInspector(m_inspector);
        TStringList names, captions;
        m_inspector->FillPropLists(names, captions);
        std::vector<std::string> inspect, captionList;
        // The inspector's lists are copied into plain vectors that the model keeps.
        for (int32_t i = 0; i < names.GetCount(); ++i) inspect.push_back(names.Get(i));
        for (int32_t i = 0; i < captions.GetCount(); ++i) captionList.push_back(captions.Get(i));
        m_props->SetInspectList(std::move(inspect));
        m_props->SetCaptionList(std::move(captionList));
        m_props->SetOutList(*m_inspector->GetOutProps());
    }
    // ListMade lets a subclass register its own receivers on the new list.
    ListMade(*m_targets);
}

std::unique_ptr<TMultiProps> TDsnRegister::CreateProps() { return std::make_unique<TMultiProps>(); }

void TDsnRegister::Resized() {
    // A resize reloads the values and has the model show them at once.
    if (!m_props) return;
    m_props->GetValues();
    m_props->SetPosition();
}

void TDsnRegister::Moved() {
    // Only the values are reloaded; the caller's SetPosition on the selection shows them.
    if (m_props) m_props->GetValues();
}

std::unique_ptr<TMultiHandler> TDsnRegister::CreateHandler() { return std::make_unique<TMultiHandler>(); }

void TDsnRegister::SelectByInspect(TComponent* component) {
    // Makes the list on demand; the anchor is left as it was.
    if (!m_targets) CreateList();
    m_targets->Clear();
    m_targets->Add(component);
    m_targets->SetPosition();
}

void TDsnRegister::ClearSelect() {
    if (m_targets) m_targets->Clear();
}

void TDsnRegister::PlaceSelectionMarks() {
    if (m_targets) m_targets->SetPosition();
}

bool TDsnRegister::SameParent() const {
    // An empty or missing selection counts as sharing a parent. Components that are not controls
    // have a null parent, so several of them also count as sharing one.
    if (!m_targets || m_targets->Items().empty()) return true;
    auto parentOf = [](const TComponent* c) -> const TWinControl* {
        const auto* control = c ? c->As<TControl>() : nullptr;
        return control ? control->GetParent() : nullptr;
    };
    const TWinControl* first = parentOf(m_targets->Items().front());
    return std::all_of(m_targets->Items().begin(), m_targets->Items().end(),
                       [&](const TComponent* c) { return parentOf(c) == first; });
}

void TDsnRegister::Cutting(int32_t& x, int32_t& y) const {
    // Snaps both coordinates to the grid taken from the stage's rubber band.
    x = SnapToGrid(x, m_gridX);
    y = SnapToGrid(y, m_gridY);
}

void TDsnRegister::SortForDelete(std::vector<TComponent*>& list) const {
    // Shallow components sort first; equal depths keep their order, so Delete, which walks from
    // the end, frees the deepest ones first.
    std::stable_sort(list.begin(), list.end(), [this](const TComponent* a, const TComponent* b) {
        return Depth(a, m_stageControl) < Depth(b, m_stageControl);
    });
}

void TDsnRegister::Delete() {
    if (!m_targets) return;
    // The list is copied and the selection cleared before anything is freed, so no receiver holds
    // a pointer to a freed component.
    std::vector<TComponent*> work = m_targets->Items();
    m_targets->Clear();
    if (m_stage) {
        // OnDeleteQuery can keep a component; the walk is backwards so each erase leaves the
        // indices still to be visited unchanged.
        for (size_t i = work.size(); i-- > 0;) {
            bool canDelete = true;
            m_stage->OnDeleteQuery(m_stage, work[i], canDelete);
            if (!canDelete) work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    SortForDelete(work);
    // Children go before their parents; one freed with an earlier entry is not freed twice.
    for (size_t i = work.size(); i-- > 0;) {
        if (TLiveObjects::IsAlive(work[i])) delete work[i];
    }
    // Tells the receivers of the now empty selection to update.
    if (m_targets) m_targets->SetPosition();
}

void TDsnRegister::DbClick(TComponent* component) {
    if (m_stage) m_stage->OnCoverDblClick(m_stage, component);
}

// ==== Mouse ====================================================================================

bool TDsnRegister::TemplateChosen() const { return m_palette && m_palette->GetTemplate() != nullptr; }

TSelectAccept TDsnRegister::Query(TComponent* component) const {
    // By default a component may be both a place to create in and moved; the stage's OnSelectQuery
    // may change either flag.
    TSelectAccept canSelect = saCreate | saMove;
    if (m_stage) m_stage->OnSelectQuery(m_stage, component, canSelect);
    return canSelect;
}

TWinControl* TDsnRegister::ContainerOf(TWinControl* sender, int32_t& x, int32_t& y) const {
    // A sender that takes no child controls hands over to its parent, with the point moved into
    // the parent's client coordinates: a sender at left 10, top 20 turns (5, 5) into (15, 25).
    // Only one level is climbed, and the parent may be null.
    if (sender->AcceptsControls()) return sender;
    x += sender->GetLeft();
    y += sender->GetTop();
    return sender->GetParent();
}

std::unique_ptr<TMultiShape> TDsnRegister::MakeBand(TWinControl& window, TColor color, int32_t width) const {
    auto band = std::make_unique<TMultiShape>(window);
    band->Color = color;
    band->PenWidth = width;
    return band;
}

void TDsnRegister::FreeBand(std::unique_ptr<TMultiShape>& band) {
    // A null band is ignored, so both bands can be freed at any time; DrowUp is called on the
    // shape before it is freed.
    if (!band) return;
    band->DrowUp();
    band.reset();
}

void TDsnRegister::CaptureLost() {
    // A lost capture frees both bands without moving or selecting anything.
    FreeBand(m_band);
    FreeBand(m_marquee);
}

// Makes [target] the whole selection unless it already belongs to a selection with one parent.
void TDsnRegister::MakeSelection(TComponent* target) {
    if (!m_targets) CreateList();
    // If A and B share a parent and are selected, a press on B keeps both so one drag moves them
    // together; a press on C, or on any item of a selection with mixed parents, makes that item
    // the whole selection.
    if (m_targets->GetCount() == 0) {
        m_targets->Add(target);
        m_anchor = target;
    } else if (m_targets->IndexOf(target) < 0 || !SameParent()) {
        m_targets->Clear();
        m_targets->Add(target);
        m_anchor = target;
    }
}

void TDsnRegister::MouseDown(TWinControl* sender, TComponent* target, TShiftState shift, int32_t x, int32_t y) {
    // With a palette template chosen, each mouse step makes a control; otherwise it selects and
    // moves.
    if (TemplateChosen()) {
        MouseDownCreate(sender, target, x, y);
    } else {
        MouseDownMove(sender, target, shift, x, y);
    }
}

void TDsnRegister::MoseMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (TemplateChosen()) {
        MouseMoveCreate(sender, x, y);
    } else if (shift & ssLeft) {
        MouseMoveMove(sender, x, y, shift);
    } else {
        // Without the left button held a move band is not kept.
        FreeBand(m_band);
    }
}

void TDsnRegister::MoseUp(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (TemplateChosen()) {
        MouseUpCreate(sender, x, y);
    } else {
        MouseUpMove(sender, x, y, shift);
    }
}

void TDsnRegister::MouseDownCreate(TWinControl* sender, TComponent* target, int32_t x, int32_t y) {
    // Creation needs saCreate for the pressed component.
    if (!(Query(target) & saCreate)) return;
    TWinControl* container = ContainerOf(sender, x, y);
    if (!container) return;
    m_band = MakeBand(*container, m_bandColor, m_bandWidth);
    // The create band starts in the container's client coordinates.
    StartFrame(*m_band, *container, x, y);
}

void TDsnRegister::StartFrame(TMultiShape& band, TWinControl& container, int32_t x, int32_t y) {
    // The start point is snapped and stored in the container's coordinates; later steps measure
    // width and height from it.
    m_container = &container;
    Cutting(x, y);
    m_startX = x;
    m_startY = y;
    band.OriginX = x;
    band.OriginY = y;
    band.AddNew();
    band.DrowOn(container);
}

void TDsnRegister::DrawFrame(TMultiShape& band, TWinControl* sender, int32_t x, int32_t y) {
    Cutting(x, y);
    ContainerOf(sender, x, y);
    // Width and height go negative when the mouse moves up or left of the start; the band is drawn
    // from the start point turned into screen coordinates through the stored container.
    band.SetWidth(x - m_startX);
    band.SetHeight(y - m_startY);
    const QPoint start = m_container->ClientToScreen(QPoint(m_startX, m_startY));
    band.Drow(start.x(), start.y());
}

// NOTE: a move snaps before it moves the point into the container, a press after; a control
// pressed off the grid therefore draws its band from a slightly different place than it moves.
void TDsnRegister::MouseMoveCreate(TWinControl* sender, int32_t x, int32_t y) {
    if (m_band && m_container) DrawFrame(*m_band, sender, x, y);
}

void TDsnRegister::MouseUpCreate(TWinControl* sender, int32_t x, int32_t y) {
    // The release point is snapped before it is moved into the container's coordinates.
    Cutting(x, y);
    if (m_band && m_container) {
        ContainerOf(sender, x, y);
        FreeBand(m_band);
        const int32_t w = x - m_startX, h = y - m_startY;
        TWinControl* container = m_container;
        // The container's token shows afterwards whether the container was destroyed while the
        // clone was read.
        const std::weak_ptr<const char> containerAlive = container->LifeToken();
        // A clone that fails leaves no control; the failure is written to the log and nothing else.
        try {
            TComponent* prototype = m_palette ? m_palette->GetTemplate() : nullptr;
            // CopyPaste fills m_created through ComponentsProc while the reader works.
            if (prototype) CopyPaste(prototype, container);
        } catch (const std::exception& e) {
            m_created = nullptr;
            qWarning("Creating a control failed: %s", e.what());
        }
        // The new control is placed only if it and its container survived the reading.
        if (m_created && TLiveObjects::IsAlive(m_created) && !containerAlive.expired()) {
            TControl* created = m_created;
            GiveName(created);
            // The frame is normalised: a start at (40, 30) released at (10, 50) gives left 10, top
            // 30, width 30, height 20.
            created->SetBounds(std::min(x, m_startX), std::min(y, m_startY), std::abs(w), std::abs(h));
            if (!m_targets) CreateList();
            // A windowed clone and its designed children get hooks so they take part in design at
            // once.
            if (auto* windowed = created->As<TWinControl>()) SetSubClass(windowed);
            m_targets->Clear();
            m_targets->Add(created);
            m_anchor = created;
            m_targets->SetPosition();
            // Keeps the container's overlay above the control just added to it.
            TWindowOverlay::Of(*container).Raise();
            if (m_stage) m_stage->OnControlCreate(m_stage, created);
        }
    }
    // m_palette is tested again after EndCreating, since Notification may clear it during that
    // call.
    if (m_palette) {
        m_palette->EndCreating();
        if (m_palette) m_palette->SetTemplate(nullptr);
    }
    // Cleared on every path, so a later read starts without a stale control.
    m_created = nullptr;
}

void TDsnRegister::MouseDownMove(TWinControl* sender, TComponent* target, TShiftState shift, int32_t x, int32_t y) {
    (void)shift;
    // Moving needs saMove for the pressed component.
    if (!(Query(target) & saMove)) return;
    // A press on the target itself puts the band in the target's parent; otherwise the sender is
    // the container.
    m_container = target == sender ? sender->GetParent() : sender;
    MakeSelection(target);
    // No band is drawn when there is no anchor, no container, or the selection has mixed parents.
    if (!m_anchor || !SameParent() || !m_container) return;
    m_band = MakeBand(*m_container, m_bandColor, m_bandWidth);
    Cutting(x, y);
    m_startX = x;
    m_startY = y;
    // Unlike the create band, the move band's origin is in screen coordinates; m_startX and
    // m_startY stay in the sender's coordinates and measure the final offset.
    const QPoint origin = sender->ClientToScreen(QPoint(x, y));
    m_band->OriginX = origin.x();
    m_band->OriginY = origin.y();
    // The band carries every selected control, so all of them are shown moving.
    for (TComponent* item : m_targets->Items())
        if (item) m_band->Add(item->As<TControl>());
    m_band->DrowOn(*m_container);
}

void TDsnRegister::MouseMoveMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    (void)shift;
    if (!m_band) return;
    Cutting(x, y);
    // Nothing is drawn while the selection has mixed parents.
    if (!SameParent()) return;
    const QPoint screen = sender->ClientToScreen(QPoint(x, y));
    m_band->Drow(screen.x(), screen.y());
}

void TDsnRegister::MouseUpMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    (void)sender;
    (void)shift;
    Cutting(x, y);
    // Each selected control moves by the snapped offset: a start at (16, 8) released at (40, 8)
    // moves each one 24 to the right.
    if (SameParent() && m_band) {
        FreeBand(m_band);
        if (m_targets) {
            // The items are copied because moving controls may change the selection while it is
            // walked; components freed meanwhile are skipped.
            const auto items = m_targets->Items();
            for (TComponent* item : items) {
                if (!TLiveObjects::IsAlive(item)) continue;
                if (auto* control = item->As<TControl>()) {
                    control->SetLeft(control->GetLeft() + x - m_startX);
                    control->SetTop(control->GetTop() + y - m_startY);
                }
            }
        }
    }
    // Values are reloaded only when the point changed, but the selection is placed again in any
    // case.
    if (x != m_startX || y != m_startY) Moved();
    if (m_targets) m_targets->SetPosition();
}

// ==== Context menu ==============================================================================

void TDsnRegister::CreateContextMenu() {
    // At most one context menu exists at a time, and it needs a stage.
    if (!m_stage || m_contextMenu) return;
    TPopupMenu* cover = m_stage->GetCoverMenu();
    // Without a cover menu and without SelfProps the menu would be empty, so none is made.
    if (!cover && m_stage->GetSelfProps()->GetCount() == 0) return;
    m_contextMenu = new TPopupMenu(GetOwner());
    m_contextMenu->FreeNotification(this);
    int32_t taken = 0;
    if (cover) {
        TMenuItem* from = cover->GetItems();
        // All of the cover menu's items move, each time from index 0, so they keep their order.
        while (from->GetCount() > 0) {
            TMenuItem* item = from->GetItem(0);
            from->Remove(item);
            m_contextMenu->GetItems()->Add(item);
            ++taken;
        }
    }
    // The tag records how many items came from the cover menu; FreeContextMenu and CallPopupMenu
    // rely on it to tell those from the items the menu made itself.
    m_contextMenu->SetTag(taken);
}

void TDsnRegister::FreeContextMenu() {
    if (!m_contextMenu) return;
    TPopupMenu* menu = m_contextMenu;
    // The link is cleared and the free notification removed first, so deleting the menu does not
    // come back through Notification.
    m_contextMenu = nullptr;
    menu->RemoveFreeNotification(this);
    TPopupMenu* cover = m_stage ? m_stage->GetCoverMenu() : nullptr;
    TMenuItem* root = menu->GetItems();
    // The first Tag items go back to the cover menu in their order.
    for (int32_t i = 0; i < menu->GetTag() && root->GetCount() > 0; ++i) {
        TMenuItem* item = root->GetItem(0);
        root->Remove(item);
        if (cover) cover->GetItems()->Add(item);
    }
    // What is left are the lines and property items the menu made itself.
    while (root->GetCount() > 0) delete root->GetItem(root->GetCount() - 1);
    delete menu;
}

void TDsnRegister::CallPopupMenu(TWinControl* sender, TComponent* target, int32_t y, int32_t x) {
    // RButtonDown and OnPopup run handlers that may free this controller, hence the checks of the
    // weak copy after each.
    const std::weak_ptr<const char> alive = m_life;
    RButtonDown(sender, target);
    if (alive.expired() || !m_contextMenu || !m_targets || !m_stage) return;
    // Builds the table of SelfProps names that the current selection shares.
    TContextProps table(*m_stage->GetSelfProps(), *m_stage->GetOutProps());
    table.CreateTable(m_targets->Items());
    TMenuItem* root = m_contextMenu->GetItems();
    while (root->GetCount() > m_contextMenu->GetTag()) delete root->GetItem(root->GetCount() - 1);
    // A separator goes in only when cover items remain above the property items.
    if (root->GetCount() > 0) {
        auto* line = new TDsnMenuItem(GetOwner());
        line->SetCaption("-");
        root->Add(line);
    }
    for (size_t i = 0; i < table.Names().size(); ++i) {
        auto* item = new TDsnMenuItem(GetOwner());
        item->SetCaption(table.GetCaption(table.Names()[i]));
        item->PropName = table.Names()[i];
        // A name without a value gets empty text.
        item->Value = i < table.Values().size() ? table.Values()[i] : std::string();
        item->OnClick = TNotifyEvent([this](TObject* clicked) { MenuMethod(clicked); });
        root->Add(item);
    }
    m_stage->OnPopup(m_contextMenu);
    // The sender may also have been freed by OnPopup, so it is checked before its coordinates are
    // used.
    if (alive.expired() || !m_contextMenu || !TLiveObjects::IsAlive(sender)) return;
    const QPoint screen = sender->ClientToScreen(QPoint(x, y));
    m_contextMenu->Popup(screen.x(), screen.y());
}

void TDsnRegister::MenuMethod(TObject* sender) {
    // Only TDsnMenuItem clicks are handled, and only when the stage has an OnMenuClick handler.
    auto* item = dynamic_cast<TDsnMenuItem*>(sender);
    if (!item || !m_stage || !m_stage->OnMenuClick || !m_targets) return;
    TSelectedComponents components;
    components.AssignList(m_targets->Items());
    // Name and value are copied, since the handler may free the item.
    const std::string propName = item->PropName;
    std::string value = item->Value;
    const std::weak_ptr<const char> alive = m_life;
    // The handler may change [value]; the changed text is kept in the item, if it still lives, and
    // written to the components.
    m_stage->OnMenuClick(m_stage, components, propName, value);
    if (alive.expired()) return;
    if (TLiveObjects::IsAlive(item)) item->Value = value;
    std::vector<TComponent*> living;
    for (TComponent* c : components.Items())
        if (TLiveObjects::IsAlive(c)) living.push_back(c);
    // Only the components still alive are written; per its header, SetProp can throw EConvertError
    // for a value it cannot set.
    SetProp(living, propName, value);
    if (m_targets) m_targets->SetPosition();
}

void TDsnRegister::RButtonDown(TWinControl* sender, TComponent* target) {
    // A component that cannot be moved is not selected by a right click.
    if (!(Query(target) & saMove)) return;
    m_container = target == sender ? sender->GetParent() : sender;
    MakeSelection(target);
    m_targets->SetPosition();
}

// ==== Multiple selection and the marquee =======================================================

void TDsnMlRegister::MouseDown(TWinControl* sender, TComponent* target, TShiftState shift, int32_t x, int32_t y) {
    if (TemplateChosen()) {
        MouseDownCreate(sender, target, x, y);
    } else if ((shift & ssCtrl) || IsStage(target)) {
        MouseDownCtrlKey(sender, x, y);
    } else {
        MouseDownMove(sender, target, shift, x, y);
    }
}

void TDsnMlRegister::MoseMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (TemplateChosen()) {
        MouseMoveCreate(sender, x, y);
    } else if (m_marquee) {
        MouseMoveCtrlKey(sender, x, y);
    } else {
        TDsnRegister::MoseMove(sender, x, y, shift);
    }
}

void TDsnMlRegister::MoseUp(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (TemplateChosen()) {
        MouseUpCreate(sender, x, y);
    } else if (m_marquee) {
        MouseUpCtrlKey(sender, x, y);
    } else {
        MouseUpMove(sender, x, y, shift);
    }
}

void TDsnMlRegister::MouseDownMove(TWinControl* sender, TComponent* target, TShiftState shift, int32_t x, int32_t y) {
    if (!(Query(target) & saMove)) return;
    // Without Shift the single-selection step runs.
    if (!(shift & ssShift)) {
        TDsnRegister::MouseDownMove(sender, target, shift, x, y);
        return;
    }
    m_container = target == sender ? sender->GetParent() : sender;
    if (!m_targets) CreateList();
    // Shift toggles the target in or out without drawing a band: with A and B selected, a Shift
    // press on B leaves A, and the anchor becomes the last item, here A.
    const int32_t index = m_targets->IndexOf(target);
    if (index >= 0) {
        m_targets->Delete(index);
    } else {
        m_targets->Add(target);
    }
    const int32_t count = m_targets->GetCount();
    m_anchor = count > 0 ? m_targets->GetItems(count - 1) : nullptr;
}

void TDsnMlRegister::MouseMoveMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (shift & ssShift) {
        // With Shift held no band is drawn; the point is only snapped.
        if (m_band) Cutting(x, y);
        return;
    }
    TDsnRegister::MouseMoveMove(sender, x, y, shift);
}

void TDsnMlRegister::MouseUpMove(TWinControl* sender, int32_t x, int32_t y, TShiftState shift) {
    if (!(shift & ssShift)) {
        TDsnRegister::MouseUpMove(sender, x, y, shift);
        return;
    }
    // A Shift release moves nothing; values reload only if the point changed.
    Cutting(x, y);
    if (x != m_startX || y != m_startY) Moved();
    if (m_targets) m_targets->SetPosition();
}

void TDsnMlRegister::MouseDownCtrlKey(TWinControl* sender, int32_t x, int32_t y) {
    TWinControl* container = ContainerOf(sender, x, y);
    if (!container) return;
    // The marquee is a dotted maroon band one pixel wide.
    m_marquee = MakeBand(*container, clMaroon, 1);
    m_marquee->Dotted = true;
    StartFrame(*m_marquee, *container, x, y);
}

void TDsnMlRegister::MouseMoveCtrlKey(TWinControl* sender, int32_t x, int32_t y) {
    if (m_marquee && m_container) DrawFrame(*m_marquee, sender, x, y);
}

void TDsnMlRegister::MouseUpCtrlKey(TWinControl* sender, int32_t x, int32_t y) {
    // The release point is moved into the container's coordinates but not snapped; the start was
    // snapped by StartFrame.
    ContainerOf(sender, x, y);
    FreeBand(m_marquee);
    if (!m_targets) CreateList();
    // A marquee always replaces the selection, even one that selects nothing.
    m_targets->Clear();
    if (m_container) {
        const QRect frame(QPoint(std::min(x, m_startX), std::min(y, m_startY)),
                          QPoint(std::max(x, m_startX), std::max(y, m_startY)));
        // Only direct children of the container are tested; TSmallRect children and children
        // without saMove are skipped.
        for (TControl* child : m_container->Controls()) {
            if (dynamic_cast<TSmallRect*>(child)) continue;
            if (!(Query(child) & saMove)) continue;
            // Rectangles as (left, top, right, bottom) with the right and bottom edges outside.
            const int32_t left = std::max(frame.left(), child->GetLeft());
            const int32_t top = std::max(frame.top(), child->GetTop());
            const int32_t right = std::min(frame.right(), child->GetLeft() + child->GetWidth());
            const int32_t bottom = std::min(frame.bottom(), child->GetTop() + child->GetHeight());
            // A child is taken when it overlaps the frame: frame (10, 10)-(50, 50) and a child at
            // (40, 45) sized 30×20 give left 40, top 45, right 50, bottom 50, so it is selected; a
            // child starting at left 50 gives left = right and is not.
            if (left < right && top < bottom) m_targets->Add(child);
        }
    }
    const int32_t count = m_targets->GetCount();
    m_anchor = count > 0 ? m_targets->GetItems(count - 1) : nullptr;
    m_targets->SetPosition();
}

void TDsnMlRegister::RButtonDown(TWinControl* sender, TComponent* target) {
    TSelectAccept canSelect = Query(target);
    // The stage answers only saCreate here, so a right click on it never changes the selection.
    if (IsStage(target)) canSelect = saCreate;
    if (!(canSelect & saMove)) return;
    m_container = target == sender ? sender->GetParent() : sender;
    MakeSelection(target);
    m_targets->SetPosition();
}

// ==== Grey marks ===============================================================================

// Follows every change of the selection so that the marks follow it.
class TDsnGrRegister::TMarkReceiver final : public TReceiveTargets {
public:
    // Receiver on the selection list: changes to the list decide whether marks are shown, and a
    // SetPosition redraws them.
    explicit TMarkReceiver(TDsnGrRegister& owner) : m_owner(owner) {}
    void ItemDeath(int32_t) override {}
    void Add(TComponent*) override { m_owner.Selected(); }
    void Clear() override { m_owner.Selected(); }
    void Delete(int32_t) override { m_owner.Selected(); }
    void SetPosition() override { m_owner.ShowMarks(); }

private:
    TDsnGrRegister& m_owner;
};

TDsnGrRegister::TDsnGrRegister(TComponent* owner) : TDsnMlRegister(owner) {}

TDsnGrRegister::~TDsnGrRegister() {
    // Painting stops and the list goes before the receiver it holds, so the list never refers to a
    // freed receiver.
    m_paintHook = false;
    m_targets.reset();
    m_markReceiver.reset();
}

void TDsnGrRegister::SetDesigning(bool value) {
    // With painting off, ShowMarks clears the shown marks before the mode changes.
    m_paintHook = false;
    ShowMarks();
    TDsnMlRegister::SetDesigning(value);
}

std::unique_ptr<TMultiHandler> TDsnGrRegister::CreateHandler() { return std::make_unique<TMultiGrHandler>(); }

std::unique_ptr<TDsnCtrl> TDsnGrRegister::CreateSubCtrl(TWinControl* control) {
    return std::make_unique<TDsnGrCtrl>(control, *this);
}

void TDsnGrRegister::ListMade(TTargetList& list) {
    m_markReceiver = std::make_unique<TMarkReceiver>(*this);
    list.SelectNotification(m_markReceiver.get());
}

void TDsnGrRegister::Selected() {
    // Grey marks appear only for two or more selected components.
    m_paintHook = m_targets && m_targets->GetCount() >= 2;
    ShowMarks();
}

void TDsnGrRegister::PaintHook(TControl& control) {
    (void)control;
    if (m_paintHook) ShowMarks();
}

std::vector<QRect> TDsnGrRegister::PaintCanvas() const {
    std::vector<QRect> marks;
    if (!m_paintHook || !m_targets) return marks;
    constexpr int32_t S = 6;
    for (TComponent* item : m_targets->Items()) {
        const auto* control = item ? item->As<TControl>() : nullptr;
        // A control that is not windowed and has no parent cannot give a screen position and is
        // skipped.
        if (!control || (!control->As<TWinControl>() && !control->GetParent())) continue;
        // Four 6×6 squares sit at the client corners in screen coordinates: a control at (100,
        // 200) with an 80×40 client area gets squares at (100, 200), (174, 200), (100, 234) and
        // (174, 234).
        const QPoint origin = control->ClientToScreen(QPoint(0, 0));
        const int32_t cw = control->GetClientWidth(), ch = control->GetClientHeight();
        marks.emplace_back(origin.x(), origin.y(), S, S);
        marks.emplace_back(origin.x() + cw - S, origin.y(), S, S);
        marks.emplace_back(origin.x(), origin.y() + ch - S, S, S);
        marks.emplace_back(origin.x() + cw - S, origin.y() + ch - S, S, S);
    }
    return marks;
}

void TDsnGrRegister::ShowMarks() {
    if (!m_stageControl) return;
    std::vector<QRect> marks = PaintCanvas();
    // The overlay is updated only when the squares differ from the ones shown last.
    if (marks == m_shownMarks) return;
    m_shownMarks = std::move(marks);
    TWindowOverlay::Of(*m_stageControl).SetMarks(m_shownMarks, clGray);
}

std::unique_ptr<TMultiHandler> TDsnDpRegister::CreateHandler() { return std::make_unique<TMultiDpHandler>(); }

// ==== Cloning and naming =======================================================================

void TDsnRegister::ComponentsProc(TComponent* component) {
    // The reader calls this for the components it reads; each call overwrites the last, and a
    // component that is not a control leaves null.
    m_created = component ? component->As<TControl>() : nullptr;
}

void TDsnRegister::GiveName(TComponent* component) {
    const std::string base = BaseName(component);
    TComponent* owner = GetOwner();
    int n = 1;
    while (owner && owner->FindComponent(base + std::to_string(n))) ++n;
    component->SetName(base + std::to_string(n));
}

void TDsnRegister::CheckName(TComponent* component, std::string& name) { DsnCheckName(GetOwner(), component, name); }

void TDsnRegister::CopyPaste(TComponent* prototype, TWinControl* container) {
    const std::string name = prototype->GetName();
    // The prototype's name is blanked while it is written, so the clone is not read with the
    // prototype's name; it is put back on both the normal and the failing path.
    prototype->SetName("");
    try {
        std::string data;
        {
            // The writer's scope ends before the reader starts, so [data] is complete when it is
            // read.
            TWriter writer(data, prototype->GetOwner());
            writer.WriteComponents({prototype});
        }
        TReaderOptions options;
        // The clone is read into the container's owner with the container as its parent; each name
        // passes through CheckName and each component read through ComponentsProc.
        options.Root = container->GetOwner();
        options.Owner = container->GetOwner();
        options.Parent = container;
        options.OnSetName = [this](TComponent* component, std::string& newName) { CheckName(component, newName); };
        options.OnComponentRead = [this](TComponent* component) { ComponentsProc(component); };
        TReader reader(data, options);
        reader.ReadComponents();
    } catch (...) {
        prototype->SetName(name);
        throw;
    }
    prototype->SetName(name);
}

} // namespace kelvory::designer
