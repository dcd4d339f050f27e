// DsnSelection.h — the selection list, its receivers, and the handle set that marks a selection.
// The selection list tells each receiver about every change; the handle set is one receiver. A
// single selected control gets small handle windows beside its corners (and edge middles) that
// resize it by dragging; a multiple selection gets handles that cannot be dragged (base set) or
// no windows at all, only grey marks drawn over the controls (the grey-mark sets).
#pragma once

#include "designer/DsnShape.h"

#include "winlib/Colors.h"
#include "winlib/Controls.h"
#include "winlib/Cursors.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvory::designer {

class TReceiveTargets {
public:
    virtual ~TReceiveTargets();
    TReceiveTargets() = default;
    TReceiveTargets(const TReceiveTargets&) = delete;
    TReceiveTargets& operator=(const TReceiveTargets&) = delete;

    virtual void ItemDeath(int32_t index);
    virtual void Add(winlib::TComponent* item);
    virtual void Clear();
    virtual void Delete(int32_t index);
    virtual void SetPosition();
    // Forgets [receiver].
    virtual void Notification(TReceiveTargets* receiver);
    // Makes [receiver] and this object know each other.
    virtual void SelectNotification(TReceiveTargets* receiver);

protected:
    std::vector<TReceiveTargets*> m_receivers;
};

class TTargetList final : public TReceiveTargets {
public:
    int32_t GetCount();
    // The entry, or null unless 0 <= [index] < count.
    winlib::TComponent* GetItems(int32_t index) const;
    int32_t IndexOf(const winlib::TComponent* component) const;
    const std::vector<winlib::TComponent*>& Items() const { return m_items; }

    void ItemDeath(int32_t index) override;
    void Add(winlib::TComponent* item) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void SetPosition() override;

private:
    std::vector<winlib::TComponent*> m_items;
    int32_t m_lastCount = 0;
};

class THandlerRect;

// Which edges a handle moves, and where it sits.
enum class THandleKind : uint8_t {
    Migishita, // bottom-right
    Migiue, // top-right
    Hidariue, // top-left
    Hidarishita, // bottom-left
    Nakaue, // top middle
    Nakashita, // bottom middle
    Nakamigi, // right middle
    Nakahidari, // left middle
};

// One handle window: a small custom control on the selected control's parent, owned by nobody.
class TSmallRect final : public winlib::TCustomControl {
public:
    TSmallRect(THandlerRect& entry, THandleKind kind);
    ~TSmallRect() override;

    THandleKind Kind() const { return m_kind; }
    winlib::TColor HandleColor() const { return m_color; }
    // Places the handle beside its control (nothing when the control is gone).
    void SetControl();
    void ForgetControl() { m_control = nullptr; }
    void ForgetEntry() { m_entry = nullptr; }
    void ChangeColorMulti();
    // Whether a resize drag runs on this handle.
    bool Dragging() const { return m_shape != nullptr; }
    const TMultiShape* Shape() const { return m_shape.get(); }

    void PaintControl(QPainter& painter) override;
    void WndProc(winlib::TMessage& message) override;

protected:
    void MouseDown(winlib::TMouseButton button, winlib::TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(winlib::TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(winlib::TMouseButton button, winlib::TShiftState shift, int32_t x, int32_t y) override;

private:
    QRect DraggedBounds(int32_t x, int32_t y) const;
    void EndDrag();

    THandlerRect* m_entry;
    THandleKind m_kind;
    winlib::TControl* m_control;
    winlib::TColor m_color;
    std::unique_ptr<TMultiShape> m_shape;
    int32_t m_pressX = 0, m_pressY = 0;
};

struct THandleSettings {
    int32_t HandleSize = 6;
    int32_t GridX = 6, GridY = 6;
    winlib::TColor SingleColor = winlib::clBlack;
    winlib::TColor MultiColor = winlib::clGray;
    winlib::TColor BandColor = winlib::clGray;
    int32_t BandWidth = 2;
};

// The handles of one selected control.
class THandlerRect {
public:
    // [handles]: how many handle windows (4 corners or 8 with the edge middles; 0 for a grey mark).
    THandlerRect(winlib::TControl* control, const THandleSettings& settings, int handles);
    virtual ~THandlerRect();
    THandlerRect(const THandlerRect&) = delete;
    THandlerRect& operator=(const THandlerRect&) = delete;

    winlib::TControl* Control() const { return m_control; }
    const THandleSettings& Settings() const { return m_settings; }
    const std::vector<TSmallRect*>& Handles() const { return m_handles; }
    virtual void SetControl();
    void ForgetControl();
    void ChangeColorMulti();
    // A handle window going by itself (with its parent) leaves the list.
    void HandleDestroyed(TSmallRect* handle);
    // The control's bounds, saved when a resize starts and after it.
    QRect Saved;

private:
    winlib::TControl* m_control;
    THandleSettings m_settings;
    std::vector<TSmallRect*> m_handles;
};

// A control of a multiple selection in the grey-mark sets: no windows, the control is repainted.
class THandlerGrRect final : public THandlerRect {
public:
    THandlerGrRect(winlib::TControl* control, const THandleSettings& settings);
    ~THandlerGrRect() override;
    void SetControl() override;
};

class TMultiHandler : public TReceiveTargets {
public:
    TMultiHandler() = default;
    ~TMultiHandler() override;

    void ItemDeath(int32_t index) override;
    void Add(winlib::TComponent* item) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void SetPosition() override;

    THandleSettings Settings;
    const std::vector<std::unique_ptr<THandlerRect>>& Entries() const { return m_entries; }

protected:
    virtual std::unique_ptr<THandlerRect> CreateHandlerRect(winlib::TControl* control);
    bool HasEntry(const winlib::TControl* control) const;
    static void SendSelect(winlib::TControl* control);

    std::vector<std::unique_ptr<THandlerRect>> m_entries;
};

class TMultiGrHandler : public TMultiHandler {
public:
    void Add(winlib::TComponent* item) override;
};

class TMultiDpHandler final : public TMultiGrHandler {
protected:
    std::unique_ptr<THandlerRect> CreateHandlerRect(winlib::TControl* control) override;
};

// A coordinate snapped to [step] (truncating toward zero); a step of 0 or less leaves it alone.
constexpr int32_t SnapToGrid(int32_t value, int32_t step) { return step > 0 ? step * (value / step) : value; }

// The window the designer's messages about [control] go to: its own, or its parent's for a
// control without one; null when there is none.
winlib::TWinControl* MessageWindowOf(winlib::TControl* control);

} // namespace kelvory::designer
