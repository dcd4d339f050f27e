// DsnPanel.h — the palette: a panel of speed buttons, each naming a hidden prototype control that
// the next creation drag on the stage clones, and the pointer button that picks no prototype.
// The controller sees only the abstract palette (TCustomCmpPlt). The buttons are usable only
// while design mode is on: the controller switches the palette on and off.
#pragma once

#include "winlib/Controls.h"
#include "winlib/controls/Buttons.h"
#include "winlib/controls/Panels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvory::designer {

class TArrowButton;
class TDsnButton;

// Points [field] of [watcher] at [value], moving [watcher]'s removal notice from the component
// it watched to the new one, so the field never outlives what it points at.
template<class T>
void WatchComponent(winlib::TComponent& watcher, T*& field, T* value) {
    if (field == value) return;
    if (field) field->RemoveFreeNotification(&watcher);
    field = value;
    if (value) value->FreeNotification(&watcher);
}

// The speed-button group of the palette's buttons (exactly one is down) and of the switch.
inline constexpr int32_t PaletteGroup = 2301;
inline constexpr int32_t SwitchGroup = 2302;

// The palette as the controller sees it: a panel with a designing flag and the template that the
// next creation drag clones.
class TCustomCmpPlt : public winlib::TPanel {
    WINLIB_OBJECT
public:
    explicit TCustomCmpPlt(winlib::TComponent* owner) : TPanel(owner) {}
    bool IsDesigning() const { return m_designing; }

    virtual void SetDesigning(bool on) = 0;
    virtual winlib::TComponent* GetTemplate() = 0;
    virtual void SetTemplate(winlib::TComponent* component) = 0;
    virtual void SetArrowButton(TArrowButton* button) = 0;
    virtual void EndCreating() = 0;

protected:
    bool m_designing = false;
};

class TDsnPanel : public TCustomCmpPlt {
    WINLIB_OBJECT
public:
    explicit TDsnPanel(winlib::TComponent* owner);
    ~TDsnPanel() override;

    // On: the pointer button goes down, every palette button looks its prototype up by name
    // among the palette owner's components, and all become usable. Off: all become disabled.
    void SetDesigning(bool on) override;
    winlib::TComponent* GetTemplate() override { return m_template; }
    // Null or the pointer button clear the template; any other component becomes it.
    void SetTemplate(winlib::TComponent* component) override;
    void SetArrowButton(TArrowButton* button) override;
    // Puts the pointer button down: after one control is drawn the palette is back at the pointer.
    void EndCreating() override;

    TArrowButton* GetArrowButton() const { return m_arrow; }
    // The palette buttons that finished loading here, in that order.
    const std::vector<TDsnButton*>& Buttons() const { return m_buttons; }
    // Called by a palette button once it has loaded on this palette.
    void AddButton(TDsnButton* button);

    int32_t GetBtnWidth() const { return m_btnWidth; }
    void SetBtnWidth(int32_t value) { m_btnWidth = value; }
    int32_t GetBtnHeight() const { return m_btnHeight; }
    void SetBtnHeight(int32_t value) { m_btnHeight = value; }
    bool GetBtnCaption() const { return m_btnCaption; }
    void SetBtnCaption(bool value) { m_btnCaption = value; }

    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

private:
    TArrowButton* m_arrow = nullptr;
    winlib::TComponent* m_template = nullptr;
    std::vector<TDsnButton*> m_buttons;
    int32_t m_btnWidth = 90;
    int32_t m_btnHeight = 50;
    bool m_btnCaption = true;
};

// A palette button: names the prototype ("GeneName") that its click arms.
class TDsnButton : public winlib::TSpeedButton {
    WINLIB_OBJECT
public:
    explicit TDsnButton(winlib::TComponent* owner);
    ~TDsnButton() override;

    const std::string& GetGeneName() const { return m_geneName; }
    // Kept to a short string's 255 bytes.
    void SetGeneName(const std::string& value);
    winlib::TComponent* GetPrototype() const { return m_prototype; }
    void SetPrototype(winlib::TComponent* value);
    // The palette it loaded on, or null when its parent is no palette.
    TDsnPanel* GetPalette() const { return m_palette; }

    // Disabled until design mode; a parent that is a palette becomes its palette.
    void Loaded() override;
    // The speed-button work; then, when down, arms the prototype or, without one, puts the
    // pointer button down (the template armed before stays).
    void Click() override;
    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;
    // "GeneName", always written by the rule for 8-bit strings.
    void DefineProperties(winlib::TFiler& filer) override;

private:
    winlib::TComponent* m_prototype = nullptr;
    TDsnPanel* m_palette = nullptr;
    std::string m_geneName;
};

// The palette's pointer button.
class TArrowButton : public winlib::TSpeedButton {
    WINLIB_OBJECT
public:
    explicit TArrowButton(winlib::TComponent* owner);
    ~TArrowButton() override;

    // A non-null palette is stored.
    void SetDsnPanel(TCustomCmpPlt* palette);
    TCustomCmpPlt* GetDsnPanel() const { return m_palette; }

    // The group allows no button up, and the button is disabled until design mode.
    void Loaded() override;
    // The speed-button work; then, when down, clears the palette's template.
    void Click() override;
    void Notification(winlib::TComponent* component, winlib::TOperation operation) override;

private:
    TCustomCmpPlt* m_palette = nullptr;
};

// Registers the palette buttons' classes, so form files and clipboard data holding them load;
// the environment and every runtime build call it at start-up. Calling it again is harmless.
void RegisterDesignerClasses();

} // namespace kelvory::designer
