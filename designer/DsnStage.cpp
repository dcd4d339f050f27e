// DsnStage.cpp — TDsnStage, TRubberband and the form file.
#include "designer/DsnStage.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/Exception.h"
#include "winlib/FileSave.h"
#include "winlib/Menus.h"
#include "winlib/Messages.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <filesystem>
#include <fstream>

namespace kelvory::designer {

// ==== TRubberband ================================================================================

WINLIB_DEFINE_CLASS(TRubberband, TPersistent, [](TClassMembers& m) {
    // The four values a form file stores for the rubber band. Color is given ColorType() so it
    // streams as a colour; the other three are plain integers.
    m.Add(Prop("Color", &TRubberband::GetColor, &TRubberband::SetColor, ColorType()));
    m.Add(Prop("PenWidth", &TRubberband::GetPenWidth, &TRubberband::SetPenWidth));
    m.Add(Prop("MoveWidth", &TRubberband::GetMoveWidth, &TRubberband::SetMoveWidth));
    m.Add(Prop("MoveHeight", &TRubberband::GetMoveHeight, &TRubberband::SetMoveHeight));
})

void TRubberband::Assign(const TPersistent* source) {
    // The fields are copied only when the source really is a TRubberband. A null source, or one of
    // another class, falls through to TPersistent::Assign.
    if (const auto* other = source ? source->As<TRubberband>() : nullptr) {
        m_color = other->m_color;
        m_penWidth = other->m_penWidth;
        m_moveWidth = other->m_moveWidth;
        m_moveHeight = other->m_moveHeight;
        return;
    }
    TPersistent::Assign(source);
}

// ==== TDsnController =============================================================================

TDsnController::~TDsnController() {
    // SetController(nullptr) clears both directions of the link, so the stage no longer points at
    // this dying controller.
    if (m_stage) m_stage->SetController(nullptr);
}

// ==== TDsnStage ==================================================================================

WINLIB_DEFINE_CLASS(TDsnStage, TPanel, [](TClassMembers& m) {
    // SelfProps, OutProps and Rubberband are set through Assign, which copies into the objects the
    // stage owns. The stage never takes the caller's object.
    m.Add(Prop("SelfProps", &TDsnStage::GetSelfProps, &TDsnStage::SetSelfProps));
    m.Add(Prop("OutProps", &TDsnStage::GetOutProps, &TDsnStage::SetOutProps));
    m.Add(Prop("Rubberband", &TDsnStage::GetRubberband, &TDsnStage::SetRubberband));
    m.Add(Prop("CoverMenu", &TDsnStage::GetCoverMenu, &TDsnStage::SetCoverMenu));
    m.Add(Prop("FixPosition", &TDsnStage::GetFixPosition, &TDsnStage::SetFixPosition));
    m.Add(Prop("FixSize", &TDsnStage::GetFixSize, &TDsnStage::SetFixSize));
    // The events are published like properties, so a form file can name their handlers.
    m.Add(Prop("OnDeleteQuery", &TDsnStage::OnDeleteQuery));
    m.Add(Prop("OnCoverQuery", &TDsnStage::OnCoverQuery));
    m.Add(Prop("OnSelectQuery", &TDsnStage::OnSelectQuery));
    m.Add(Prop("OnControlCreate", &TDsnStage::OnControlCreate));
    m.Add(Prop("OnCoverDblClick", &TDsnStage::OnCoverDblClick));
    m.Add(Prop("OnMenuClick", &TDsnStage::OnMenuClick));
    m.Add(Prop("OnPopup", &TDsnStage::OnPopup));
})

TDsnStage::TDsnStage(TComponent* owner)
    : TPanel(owner),
      m_selfProps(std::make_unique<TStringList>()),
      m_outProps(std::make_unique<TStringList>()),
      m_rubberband(std::make_unique<TRubberband>()) {}

TDsnStage::~TDsnStage() {
    // Both back-pointers are dropped. The controller must not reach a destroyed stage, and the
    // cover menu must not notify one.
    if (m_controller) m_controller->m_stage = nullptr;
    if (m_coverMenu) m_coverMenu->RemoveFreeNotification(this);
}

void TDsnStage::SetController(TDsnController* controller) {
    // The link is kept one-to-one. Example: stage A is linked to controller C, and stage B calls
    // SetController(C). B's old controller loses its stage, A loses C, and then B and C point at
    // each other.
    if (m_controller == controller) return;
    if (m_controller) m_controller->m_stage = nullptr;
    if (controller && controller->m_stage) controller->m_stage->m_controller = nullptr;
    m_controller = controller;
    if (controller) controller->m_stage = this;
}

void TDsnStage::SetCoverMenu(TPopupMenu* value) {
    if (m_coverMenu == value) return;
    // The free notification moves with the pointer. Only the current menu reports its destruction
    // to this stage.
    if (m_coverMenu) m_coverMenu->RemoveFreeNotification(this);
    m_coverMenu = value;
    if (value) value->FreeNotification(this);
}

void TDsnStage::Notification(TComponent* component, TOperation operation) {
    TPanel::Notification(component, operation);
    // The base handler runs first. Then a menu being destroyed is forgotten, so GetCoverMenu never
    // hands out a freed menu.
    if (operation == TOperation::opRemove && component == m_coverMenu) m_coverMenu = nullptr;
}

TComponent* TDsnStage::GetControls(int32_t index) const {
    // A negative TargetsCount means there is no controller or no selection list yet. Testing it
    // first also guarantees m_controller is non-null before SelectionCount is called.
    if (TargetsCount() < 0 || index < 0 || index >= m_controller->SelectionCount()) return nullptr;
    return m_controller->SelectionItem(index);
}

int32_t TDsnStage::TargetsCount() const {
    // -1 tells "no selection list yet" apart from an empty selection, which gives 0.
    if (!m_controller || !m_controller->HasSelectionList()) return -1;
    return m_controller->SelectionCount();
}

void TDsnStage::UpdateControl() {
    // Marks are re-placed only once a selection list exists.
    if (m_controller && m_controller->HasSelectionList()) m_controller->PlaceSelectionMarks();
}

void TDsnStage::Delete() {
    if (m_controller) m_controller->Delete();
}
void TDsnStage::Cut() {
    if (m_controller) m_controller->Cut();
}
void TDsnStage::Copy() {
    if (m_controller) m_controller->Copy();
}
void TDsnStage::Paste() {
    if (m_controller) m_controller->Paste();
}

void TDsnStage::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_KEYUP:
        // On this key-up the selection is deleted and Result becomes 1. The break still hands the
        // message on to TPanel::WndProc.
        if (message.WParam == 46) {
            Delete();
            message.Result = 1;
        }
        break;
    case DSN_CLIENTDEATH:
        // WParam carries the hook id. The message is consumed here and never reaches
        // TPanel::WndProc.
        if (m_controller) m_controller->ClientDeath(message.WParam);
        return;
    // A changed property moves or resizes controls, so the selection marks are re-placed. The
    // message is consumed.
    case DSN_PROPERTYCHANGED: UpdateControl(); return;
    default: break;
    }
    TPanel::WndProc(message);
}

bool TDsnStage::KeyPress(char& key) {
    // One after the other on the same key: a handled key is 0 and matches no later test.
    if (key == 3) {
        key = 0;
        Copy();
    }
    if (key == 24) {
        key = 0;
        Cut();
    }
    if (key == 22) {
        key = 0;
        Paste();
    }
    // The base class always runs, but it sees 0 in place of any key the designer took.
    return TPanel::KeyPress(key);
}

// Without an owner the stage is its own root. Reading and writing resolve component names against
// this root.
TComponent* TDsnStage::Root() const { return GetOwner() ? GetOwner() : const_cast<TDsnStage*>(this); }

std::vector<TComponent*> TDsnStage::StoredControls() const {
    std::vector<TComponent*> controls;
    // Only direct children are listed, in Controls() order.
    for (TControl* c : Controls()) controls.push_back(c);
    return controls;
}

// ---- Saving ---------------------------------------------------------------------------------------

void TDsnStage::SaveToFile(const std::string& fileName) {
    // The selection is emptied before the controls are listed for writing.
    if (m_controller) m_controller->ClearSelect();
    // The whole file is made in memory first: a value that cannot be written ("Stream write
    // error") then never touches the file on disk.
    std::string bytes;
    // Everything is written into [bytes]. SaveFileBytes is reached only if WriteComponents did not
    // throw.
    TWriter writer(bytes, Root());
    writer.WriteComponents(StoredControls());
    SaveFileBytes(fileName, bytes);
}

// ---- Loading --------------------------------------------------------------------------------------

void TDsnStage::LoadFromFile(const std::string& fileName) {
    // Design mode is off for the whole load and comes back only at the end. Every throw below
    // therefore leaves it off.
    const bool wasDesigning = m_controller && m_controller->GetDesigning();
    if (m_controller) m_controller->SetDesigning(false);

    // Opening, reading and parsing failures all raise this same message.
    const auto cannotRead = [&] { return Exception(fileName + " can not be read"); };
    std::string bytes;
    {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) throw cannotRead();
        // Read in place, in one piece as large as the file: one copy of it in memory, not two.
        constexpr size_t Piece = 1 << 16;
        std::error_code ec;
        // If the size cannot be taken, nothing is reserved and the loop grows the buffer in Piece
        // steps.
        const auto size = std::filesystem::file_size(fileName, ec);
        if (!ec) bytes.reserve(static_cast<size_t>(size));
        for (;;) {
            const size_t done = bytes.size();
            // The read fills the spare capacity, or a fresh Piece when there is none. Example: a
            // 100000-byte file reserves at least 100000 bytes, the first pass reads them all, and
            // peek then sees EOF.
            const size_t room = bytes.capacity() > done ? bytes.capacity() - done : Piece;
            bytes.resize(done + room);
            in.read(bytes.data() + done, static_cast<std::streamsize>(room));
            // The string is cut back to what was actually read, so a short last read leaves no
            // padding.
            bytes.resize(done + static_cast<size_t>(in.gcount()));
            // A short read sets failbit, and a full read that ends exactly at end of file is
            // caught by peek. Either case ends the loop.
            if (!in || in.peek() == std::char_traits<char>::eof()) break;
        }
        // bad() is a real read error. Reaching end of file is not one.
        if (in.bad()) throw cannotRead();
    }

    TComponent* root = Root();
    // One builder serves both reads. The trial passes the scratch panel as root, owner and parent;
    // the real read passes Root(), Root() and the stage.
    const auto options = [&](TComponent* readRoot, TComponent* owner, TComponent* parent) {
        TReaderOptions o;
        o.Root = readRoot;
        o.Owner = owner;
        o.Parent = parent;
        o.OnError = [](const std::string&) { return true; };
        // Clashing names are renumbered against the owner of that read, which is the scratch panel
        // in the trial.
        o.OnSetName = [owner](TComponent* component, std::string& name) { DsnCheckName(owner, component, name); };
        // Every method name in the file resolves to an empty TMethod.
        o.OnFindMethod = [](const std::string&) { return TMethod(); };
        if (readRoot != root) // the trial read finds classes where the real one will
            o.OnFindClass = [root](std::string_view className) -> const TClass* {
                // The search covers the root's class-typed published properties and compares names
                // ignoring case. A class no such property uses yields null.
                for (const TPropInfo* prop : root->ClassType().Properties()) {
                    const TClass* cls = prop->Kind() == TTypeKind::Class ? prop->Type->ClassRef() : nullptr;
                    if (cls && SameText(cls->ClassName(), className)) return cls;
                }
                return nullptr;
            };
        return o;
    };

    // A trial read into a scratch panel first: only a file that reads completely replaces the
    // design, so a bad file never costs the user the form on the stage.
    try {
        // The scratch panel and everything read into it are destroyed when this block ends.
        TPanel scratch(nullptr);
        // Nothing of the trial is ever shown: its controls make no widgets.
        scratch.SetChildWidgetsOnDemand(true);
        TReader trial(bytes, options(&scratch, &scratch, &scratch));
        // Any std::exception from the trial is turned into the cannot-read error. At that point
        // the stage has not been touched.
        trial.ReadComponents();
    } catch (const std::exception&) {
        throw cannotRead();
    }

    const std::vector<TControl*> old = Controls();
    // The loop frees a separate list of the children, last child first. Freeing changes the
    // stage's own child list while it runs, which is why the snapshot is needed.
    for (auto it = old.rbegin(); it != old.rend(); ++it) (*it)->Free();
    try {
        // The real read makes Root() the owner and the stage the parent of every control read.
        TReader reader(bytes, options(root, root, this));
        reader.ReadComponents();
    } catch (const std::exception&) {
        throw cannotRead();
    }
    // Design mode returns only if it was on before the load.
    if (wasDesigning) m_controller->SetDesigning(true);
}

// ==== Names ======================================================================================

void DsnCheckName(const TComponent* owner, const TComponent* component, std::string& name) {
    // The name is kept when it is empty, when there is no owner, or when nothing of that name
    // exists.
    if (name.empty() || !owner || !owner->FindComponent(name)) return;
    const std::string className = component->ClassName();
    // A one-letter class name is its own base, so a generated name is always an identifier.
    const std::string base = className.size() > 1 ? className.substr(1) : className;
    // Numbers are tried from 1 upward. Example: a TPanel named "Panel" meets existing "Panel" and
    // "Panel1"; the base is "Panel", "Panel1" is taken, so the name becomes "Panel2".
    for (int n = 1;; ++n) {
        std::string candidate = base + std::to_string(n);
        if (!owner->FindComponent(candidate)) {
            name = std::move(candidate);
            return;
        }
    }
}

} // namespace kelvory::designer
