// DsnPanel.cpp — the palette, its buttons and the pointer button.
#include "designer/DsnPanel.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Filer.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <algorithm>

namespace kelvory::designer {

using namespace winlib;

// The abstract palette is registered with no published members of its own.
WINLIB_DEFINE_CLASS(TCustomCmpPlt, TPanel, nullptr)

// ==== TDsnPanel ==================================================================================

WINLIB_DEFINE_CLASS(TDsnPanel, TCustomCmpPlt, [](TClassMembers& m) {
    // Button size and the caption flag are published so that form files store them; the setters
    // only store the value.
    m.Add(Prop("BtnWidth", &TDsnPanel::GetBtnWidth, &TDsnPanel::SetBtnWidth));
    m.Add(Prop("BtnHeight", &TDsnPanel::GetBtnHeight, &TDsnPanel::SetBtnHeight));
    m.Add(Prop("BtnCaption", &TDsnPanel::GetBtnCaption, &TDsnPanel::SetBtnCaption));
})

TDsnPanel::TDsnPanel(TComponent* owner) : TCustomCmpPlt(owner) {}

TDsnPanel::~TDsnPanel() {
    // Withdraws each removal notice this palette asked for, so that none arrives after the palette
    // is gone.
    for (TDsnButton* button : m_buttons) button->RemoveFreeNotification(this);
    if (m_arrow) m_arrow->RemoveFreeNotification(this);
    if (m_template) m_template->RemoveFreeNotification(this);
}

void TDsnPanel::SetDesigning(bool on) {
    m_designing = on;
    if (on) {
        if (m_arrow) {
            // The pointer button goes down and is enabled first, so design mode starts with no
            // prototype picked by the button group.
            m_arrow->SetDown(true);
            m_arrow->SetEnabled(true);
        }
        // Prototypes are looked up anew each time: one may have been renamed or freed since.
        TComponent* owner = GetOwner();
        for (TDsnButton* button : m_buttons) {
            // A button with an empty name, or a palette without an owner, gets a null prototype.
            button->SetPrototype(owner && !button->GetGeneName().empty() ? owner->FindComponent(button->GetGeneName())
                                                                         : nullptr);
            button->SetEnabled(true);
        }
        return;
    }
    // Turning off only disables the buttons; prototypes and the template stay as they were.
    if (m_arrow) m_arrow->SetEnabled(false);
    for (TDsnButton* button : m_buttons) button->SetEnabled(false);
}

void TDsnPanel::SetTemplate(TComponent* component) {
    // The pointer button stands for no template, so passing it stores null.
    WatchComponent(*this, m_template, component == m_arrow ? nullptr : component);
}

void TDsnPanel::SetArrowButton(TArrowButton* button) {
    // A null button is ignored, so the pointer button can be replaced here but not cleared.
    if (button) WatchComponent(*this, m_arrow, button);
}

void TDsnPanel::EndCreating() {
    if (m_arrow) m_arrow->SetDown(true);
}

void TDsnPanel::AddButton(TDsnButton* button) {
    // Null and an already listed button are ignored, so a button that loads again is added only
    // once.
    if (!button || std::find(m_buttons.begin(), m_buttons.end(), button) != m_buttons.end()) return;
    m_buttons.push_back(button);
    // The removal notice asked here is what later takes a freed button out of the list in
    // Notification.
    button->FreeNotification(this);
}

void TDsnPanel::Notification(TComponent* component, TOperation operation) {
    TCustomCmpPlt::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == m_arrow) m_arrow = nullptr;
    if (component == m_template) m_template = nullptr;
    // A freed palette button is erased from the list; for other components this finds nothing.
    std::erase(m_buttons, component);
}

// ==== TDsnButton =================================================================================

WINLIB_DEFINE_CLASS(TDsnButton, TSpeedButton, nullptr)

TDsnButton::TDsnButton(TComponent* owner) : TSpeedButton(owner) { SetGroupIndex(PaletteGroup); }

TDsnButton::~TDsnButton() {
    if (m_prototype) m_prototype->RemoveFreeNotification(this);
    if (m_palette) m_palette->RemoveFreeNotification(this);
}

// Longer names are cut to their first 255 bytes.
void TDsnButton::SetGeneName(const std::string& value) { m_geneName = value.substr(0, 255); }

void TDsnButton::SetPrototype(TComponent* value) { WatchComponent(*this, m_prototype, value); }

void TDsnButton::DefineProperties(TFiler& filer) {
    TSpeedButton::DefineProperties(filer);
    // GeneName is stored as an extra filer property. Reading passes through SetGeneName, so loaded
    // names are cut to 255 bytes too.
    filer.DefineProperty(
        "GeneName", [this](TReader& reader) { SetGeneName(reader.ReadString()); },
        [this](TWriter& writer) { writer.WriteString(m_geneName); }, true);
}

void TDsnButton::Loaded() {
    TSpeedButton::Loaded();
    // The button stays disabled here until SetDesigning(true) turns it on.
    SetEnabled(false);
    // Only a palette parent is a palette: the class may also turn up on a stage or a plain form.
    auto* palette = GetParent() ? GetParent()->As<TDsnPanel>() : nullptr;
    // Loading again on the same parent keeps the existing link and does not call AddButton again.
    if (palette == m_palette) return;
    WatchComponent(*this, m_palette, palette);
    if (palette) palette->AddButton(this);
}

void TDsnButton::Click() {
    // The token shows whether the button survived the base click, whose handlers may free it.
    // Members are touched only if it did.
    const std::weak_ptr<const char> alive = LifeToken();
    TSpeedButton::Click();
    if (alive.expired() || !GetDown() || !m_palette) return;
    // A button with a prototype makes that prototype the template. One without a prototype only
    // puts the pointer button down, so the earlier template stays armed.
    if (m_prototype) {
        m_palette->SetTemplate(m_prototype);
    } else if (TArrowButton* arrow = m_palette->GetArrowButton()) {
        arrow->SetDown(true);
    }
}

void TDsnButton::Notification(TComponent* component, TOperation operation) {
    TSpeedButton::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    if (component == m_prototype) m_prototype = nullptr;
    if (component == m_palette) m_palette = nullptr;
}

// ==== TArrowButton ===============================================================================

WINLIB_DEFINE_CLASS(TArrowButton, TSpeedButton, nullptr)

TArrowButton::TArrowButton(TComponent* owner) : TSpeedButton(owner) { SetGroupIndex(PaletteGroup); }

TArrowButton::~TArrowButton() {
    if (m_palette) m_palette->RemoveFreeNotification(this);
}

void TArrowButton::SetDsnPanel(TCustomCmpPlt* palette) {
    // A null palette is ignored, keeping the one set before.
    if (palette) WatchComponent(*this, m_palette, palette);
}

void TArrowButton::Loaded() {
    TSpeedButton::Loaded();
    // With all-up turned off, the group always keeps one of its buttons down.
    SetAllowAllUp(false);
    SetEnabled(false);
}

void TArrowButton::Click() {
    const std::weak_ptr<const char> alive = LifeToken();
    TSpeedButton::Click();
    // Passing itself makes the palette clear its template.
    if (!alive.expired() && GetDown() && m_palette) m_palette->SetTemplate(this);
}

void TArrowButton::Notification(TComponent* component, TOperation operation) {
    TSpeedButton::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_palette) m_palette = nullptr;
}

void RegisterDesignerClasses() {
    // Registered so that readers can create these two classes by name from form files and
    // clipboard records.
    RegisterClass(TDsnButton::StaticClass());
    RegisterClass(TArrowButton::StaticClass());
}

} // namespace kelvory::designer
