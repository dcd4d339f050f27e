// DsnProp.h — the property model: every published property of a component read as text, the
// properties all selected components share (with the values that differ blanked), and text
// written back into a property of every selected component. An inspector linked to the
// controller shows the model; the designer's context menu offers the same values.
#pragma once

#include "designer/DsnSelection.h"
#include "designer/DsnStage.h"

#include "winlib/Component.h"
#include "winlib/Controls.h"
#include "winlib/Menus.h"
#include "winlib/Property.h"
#include "winlib/Strings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::designer {

// One property of a component: its name, its value as text and its kind.
struct TMyPropInfo {
    std::string Name;
    std::string Value;
    winlib::TTypeKind Kind = winlib::TTypeKind::Integer;
};

// The text of [prop] on [instance]: integers in decimal, a character as itself, an enumeration
// by its value's name, a set as "[a,b]", a float locale-free to 15 significant digits, strings
// as they are, a component reference by the component's name ("(Type)" for other objects), an
// event by its handler's published name; "Unknown" for a 64-bit integer.
std::string PropValueToStr(const winlib::TObject& instance, const winlib::TPropInfo& prop);

// The published properties of one component, each with its value as text.
class TObjInfo {
public:
    explicit TObjInfo(winlib::TComponent* instance);

    winlib::TComponent* Instance() const { return m_instance; }
    const std::string& ClassName() const { return m_className; }
    int32_t Count() const { return static_cast<int32_t>(m_props.size()); }
    // False (and [info] unchanged) unless 0 <= [index] < Count().
    bool GetItems(int32_t index, TMyPropInfo& info) const;
    // The position of the property [name] (compared without regard to case), or -1.
    int32_t IndexOfProp(std::string_view name) const;

private:
    winlib::TComponent* m_instance;
    std::string m_className;
    std::vector<TMyPropInfo> m_props;
};

// ---- List routines.

// Splits each line at its first "|" into a name and a caption; a line without one is both.
void SepareteStringsByBar(const winlib::TStrings& lines, std::vector<std::string>& names,
                          std::vector<std::string>& captions);
// The caption at the position of [propName] among [names]; [caption] is unchanged without one.
void GetPropCaption(std::string_view propName, const std::vector<std::string>& names,
                    const std::vector<std::string>& captions, std::string& caption);
// Moves the names [order] knows to the front, in its order, with their values; the others
// follow in their previous order.
void OderProps(const std::vector<std::string>& order, std::vector<std::string>& names,
               std::vector<std::string>& values);
// Writes [value] into the property [propName] of every component in order. A missing, read-only
// or unconvertible property stops with EConvertError "<value> is illegal (<propName>)"; the
// components before it keep the new value. An empty value sets only string properties.
void SetProp(const std::vector<winlib::TComponent*>& components, const std::string& propName, const std::string& value);

// The properties that several components share, and their common values. The same steps
// serve the inspector's model and the context menu's table.
class TCommonProps {
public:
    // [inspect]: the names that may be offered; [out]: names never offered for two or more.
    TCommonProps(const std::vector<std::string>* inspect, const std::vector<std::string>* out, bool keepAllNames);

    // Applies the common-property rule for a joining component.
    void Add(winlib::TComponent* component);
    // Recomputes the values from the components.
    void GetValues();
    void Clear();

    const std::vector<std::string>& Names() const { return m_names; }
    const std::vector<std::string>& Values() const { return m_values; }
    const std::vector<winlib::TComponent*>& Components() const { return m_components; }

protected:
    bool Inspectable(std::string_view name) const;
    bool IsOut(std::string_view name) const;
    std::vector<std::string> InspectableOf(const winlib::TComponent& component) const;
    // Blanks the values that [component] does not share with the first one.
    void Compare(const winlib::TComponent& component);

    const std::vector<std::string>* m_inspect;
    const std::vector<std::string>* m_out;
    bool m_keepAllNames;
    std::vector<std::string> m_classes;
    std::vector<std::string> m_names;
    std::vector<std::string> m_values;
    std::vector<std::string> m_allNames;
    std::vector<winlib::TComponent*> m_components;
};

class TCustomInspector;

// The inspector's model of the selection: a receiver of the selection list.
class TMultiProps final : public TReceiveTargets, public TCommonProps {
public:
    TMultiProps();
    ~TMultiProps() override;

    void SetInspector(TCustomInspector* inspector);
    TCustomInspector* Inspector() const { return m_inspector; }
    void SetInspectList(std::vector<std::string> list) { m_inspectList = std::move(list); }
    void SetCaptionList(std::vector<std::string> list) { m_captionList = std::move(list); }
    void SetOutList(const winlib::TStrings& list);
    const std::vector<std::string>& CaptionList() const { return m_captionList; }

    void ItemDeath(int32_t index) override;
    void Add(winlib::TComponent* item) override;
    void Clear() override;
    // Takes the component at [index] out and widens the offered names to what the remaining
    // components share.
    void Delete(int32_t index) override;
    // The inspector shows the values.
    void SetPosition() override;

private:
    std::vector<std::string> m_inspectList;
    std::vector<std::string> m_captionList;
    std::vector<std::string> m_outList;
    TCustomInspector* m_inspector = nullptr;
};

// The abstract inspector; the designer links one through the controller's DsnInspector.
class TCustomInspector : public winlib::TComponent {
    WINLIB_OBJECT
public:
    explicit TCustomInspector(winlib::TComponent* owner);
    ~TCustomInspector() override;

    // Starts or ends inspecting when the state changes.
    virtual void SetDesigning(bool on);
    bool GetDesigning() const { return m_designing; }
    // Writes [value] into [propName] of the selection, tells the stage (which re-places the
    // marks) and reloads the values.
    virtual void SetProperty(const std::string& propName, const std::string& value);
    // Makes [control] the whole selection.
    virtual void ChangeTarget(winlib::TControl* control);
    // The names never offered for two or more components.
    winlib::TStrings* GetOutProps() const { return m_outProps.get(); }

    TMultiProps* Model() const { return m_model; }
    void SetModel(TMultiProps* model) { m_model = model; }
    void SetStageHandle(winlib::THandle handle) { m_stageHandle = handle; }
    winlib::THandle StageHandle() const { return m_stageHandle; }

    virtual void StartInspect() = 0;
    virtual void EndInspect() = 0;
    virtual void ShowValues() = 0;
    // Fills the names it shows, in order, and their captions.
    virtual void FillPropLists(winlib::TStrings& names, winlib::TStrings& captions) = 0;

protected:
    std::unique_ptr<winlib::TStringList> m_list1;
    std::unique_ptr<winlib::TStringList> m_list2;
    std::unique_ptr<winlib::TStringList> m_outProps;
    bool m_designing = false;
    TMultiProps* m_model = nullptr;
    winlib::THandle m_stageHandle = 0;
};

// The context menu's table: the properties named by the stage's SelfProps that the selection
// shares.
class TContextProps {
public:
    TContextProps(const winlib::TStrings& selfProps, const winlib::TStrings& outProps);
    void CreateTable(const std::vector<winlib::TComponent*>& targets);
    const std::vector<std::string>& Names() const { return m_props.Names(); }
    const std::vector<std::string>& Values() const { return m_props.Values(); }
    std::string GetCaption(std::string_view propName) const;

private:
    std::vector<std::string> m_selfNames;
    std::vector<std::string> m_captions;
    std::vector<std::string> m_outNames;
    TCommonProps m_props;
};

// A context-menu item that names a property and carries its value text.
class TDsnMenuItem : public winlib::TMenuItem {
    WINLIB_OBJECT
public:
    explicit TDsnMenuItem(winlib::TComponent* owner) : TMenuItem(owner) {}
    std::string PropName;
    std::string Value;
};

} // namespace kelvory::designer
