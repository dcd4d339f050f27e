// DsnStage.h — the design surface: the panel a designed form lives on, and its form file.
// Every control the user places, pastes or loads is a child of the stage. The stage carries the
// designer's settings and events, turns the Delete key and Ctrl+C/X/V into designer commands,
// and reads and writes the form file. Its commands go to the design controller linked to it
// (TDsnController); a stage without a controller, as in the runtime player, ignores them.
#pragma once

#include "winlib/Event.h"
#include "winlib/Persistent.h"
#include "winlib/Strings.h"
#include "winlib/TypeInfo.h"
#include "winlib/controls/Panels.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvory::winlib {
class TPopupMenu;
// What a designed container accepts as the designer's cover (drops into it).
WINLIB_ENUM_CLASS(TCoverAccept, caAllAccept, caNoAccept, caChildrenAccept)
} // namespace kelvory::winlib

namespace kelvory::designer {

using namespace winlib;

class TDsnStage;

// A set of saCreate (bit 0) and saMove (bit 1).
using TSelectAccept = uint8_t;
inline constexpr TSelectAccept saCreate = 1u << 0;
inline constexpr TSelectAccept saMove = 1u << 1;

// The components a menu click is about, in selection order.
class TSelectedComponents {
public:
    // The entry, or null unless 0 <= [index] < Count().
    TComponent* GetComponents(int32_t index) const {
        return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
    }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Appends every entry of [list].
    void AssignList(const std::vector<TComponent*>& list) { m_items.insert(m_items.end(), list.begin(), list.end()); }
    const std::vector<TComponent*>& Items() const { return m_items; }

private:
    std::vector<TComponent*> m_items;
};
using TDeleteQuery = TEvent<void(TObject* sender, TComponent* component, bool& canDelete)>;
using TCoverQuery = TEvent<void(TObject* sender, TComponent* component, TCoverAccept& canCover)>;
using TSelectQuery = TEvent<void(TObject* sender, TComponent* component, TSelectAccept& canSelect)>;
using TControlCreate = TEvent<void(TObject* sender, TComponent* component)>;
using TCallCompoEditor = TEvent<void(TObject* sender, TComponent* component)>;
using TCallPropEditor =
    TEvent<void(TObject* sender, const TSelectedComponents& targets, const std::string& propName, std::string& value)>;

// What the stage asks of its design controller. The controller links itself (TDsnStage::
// SetController); the link ends by itself when either side is destroyed first.
class TDsnController {
public:
    TDsnController() = default;
    TDsnController(const TDsnController&) = delete;
    TDsnController& operator=(const TDsnController&) = delete;
    virtual ~TDsnController();

    virtual void Delete() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    // Empties the selection (the marks go; design mode stays).
    virtual void ClearSelect() = 0;
    virtual bool GetDesigning() const = 0;
    virtual void SetDesigning(bool on) = 0;
    // False until the first selection since design mode began.
    virtual bool HasSelectionList() const = 0;
    virtual int32_t SelectionCount() const = 0;
    // Only called with 0 <= index < SelectionCount().
    virtual TComponent* SelectionItem(int32_t index) const = 0;
    // Re-places the selection marks around the selected controls.
    virtual void PlaceSelectionMarks() = 0;
    // A window hook posted that its window died; unknown ids are ignored.
    virtual void ClientDeath(intptr_t hookId) = 0;

    TDsnStage* LinkedStage() const { return m_stage; }

private:
    friend class TDsnStage;
    TDsnStage* m_stage = nullptr;
};

// The rubber band's pen and the snap grid the controller takes when it is linked.
class TRubberband : public TPersistent {
    WINLIB_OBJECT
public:
    TRubberband() = default;
    void Assign(const TPersistent* source) override;

    TColor GetColor() const { return m_color; }
    void SetColor(TColor value) { m_color = value; }
    int32_t GetPenWidth() const { return m_penWidth; }
    void SetPenWidth(int32_t value) { m_penWidth = value; }
    int32_t GetMoveWidth() const { return m_moveWidth; }
    void SetMoveWidth(int32_t value) { m_moveWidth = value; }
    int32_t GetMoveHeight() const { return m_moveHeight; }
    void SetMoveHeight(int32_t value) { m_moveHeight = value; }

private:
    TColor m_color = clGray;
    int32_t m_penWidth = 2;
    int32_t m_moveWidth = 8;
    int32_t m_moveHeight = 8;
};

class TDsnStage : public TPanel {
    WINLIB_OBJECT
public:
    explicit TDsnStage(TComponent* owner);
    ~TDsnStage() override;

    // ---- Form file.
    // Writes every control directly on the stage. The old file is replaced only once the new one
    // is complete, so a failed save leaves it as it was.
    void SaveToFile(const std::string& fileName);
    // Replaces the stage's controls by those of the file. A file that cannot be read completely
    // raises "<fileName> can not be read" and leaves the stage's controls as they were.
    void LoadFromFile(const std::string& fileName);

    // ---- Forwarded to the controller; nothing happens without one.
    TComponent* GetControls(int32_t index) const;
    int32_t TargetsCount() const;
    void UpdateControl();
    void Delete();
    void Cut();
    void Copy();
    void Paste();

    // The controller sets itself here; null ends the link.
    void SetController(TDsnController* controller);
    TDsnController* GetController() const { return m_controller; }
    // Called by the controller whenever design mode changes; a hook for descendants.
    virtual void SetDesignig(bool on) { (void)on; }

    // ---- Published.
    TStrings* GetSelfProps() const { return m_selfProps.get(); }
    void SetSelfProps(TStrings* value) { m_selfProps->Assign(value); }
    TStrings* GetOutProps() const { return m_outProps.get(); }
    void SetOutProps(TStrings* value) { m_outProps->Assign(value); }
    TRubberband* GetRubberband() const { return m_rubberband.get(); }
    void SetRubberband(TRubberband* value) { m_rubberband->Assign(value); }
    TPopupMenu* GetCoverMenu() const { return m_coverMenu; }
    void SetCoverMenu(TPopupMenu* value);
    bool GetFixPosition() const { return m_fixPosition; }
    void SetFixPosition(bool value) { m_fixPosition = value; }
    bool GetFixSize() const { return m_fixSize; }
    void SetFixSize(bool value) { m_fixSize = value; }

    TDeleteQuery OnDeleteQuery;
    TCoverQuery OnCoverQuery;
    TSelectQuery OnSelectQuery;
    TControlCreate OnControlCreate;
    TCallCompoEditor OnCoverDblClick;
    TCallPropEditor OnMenuClick;
    TNotifyEvent OnPopup;

    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

protected:
    bool KeyPress(char& key) override;

private:
    // The controls directly on the stage, in child order, that the form file holds.
    std::vector<TComponent*> StoredControls() const;
    TComponent* Root() const;

    std::unique_ptr<TStringList> m_selfProps;
    std::unique_ptr<TStringList> m_outProps;
    std::unique_ptr<TRubberband> m_rubberband;
    TPopupMenu* m_coverMenu = nullptr;
    bool m_fixPosition = false;
    bool m_fixSize = false;
    TDsnController* m_controller = nullptr;
};

// The name check for a component read from a form file or the clipboard: [name] stays unless
// [owner] already has a component of that name (ignoring case); then it becomes the class name
// without its first letter followed by the first free number ("Panel1"). An empty name stays.
void DsnCheckName(const TComponent* owner, const TComponent* component, std::string& name);

} // namespace kelvory::designer
