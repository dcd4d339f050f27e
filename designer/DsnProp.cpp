// DsnProp.cpp — property texts, the common-property rule, the inspector and the context menu's
// table.
#include "designer/DsnProp.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Event.h"
#include "winlib/Exception.h"
#include "winlib/Forms.h"
#include "winlib/Messages.h"
#include "winlib/TypeInfo.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

namespace kelvory::designer {

using namespace winlib;

namespace {

bool Contains(const std::vector<std::string>& list, std::string_view name) {
    // Membership ignores case, as SameText does.
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameText(s, name); });
}

int32_t IndexIn(const std::vector<std::string>& list, std::string_view name) {
    // Returns the index of the first match regardless of case, or -1 when there is none.
    for (size_t i = 0; i < list.size(); ++i)
        if (SameText(list[i], name)) return static_cast<int32_t>(i);
    return -1;
}

std::vector<std::string> Lines(const TStrings& strings) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < strings.GetCount(); ++i) lines.push_back(strings.Get(i));
    return lines;
}

// Uses up to 15 significant digits in general format. If the 64-byte buffer is too small, the text
// is empty.
std::string FloatText(long double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// The text of one set element: its enumeration name, or its number.
std::string ElementName(const TTypeInfo* element, int bit) {
    if (element && element->Kind() == TTypeKind::Enumeration) {
        // Enumeration names start at the type's minimum value. For example, with a minimum of 0,
        // bit 2 takes the third name; a bit outside the names gives its number instead.
        const int64_t index = bit - element->MinValue();
        if (index >= 0 && index < static_cast<int64_t>(element->EnumNames().size()))
            return element->EnumNames()[static_cast<size_t>(index)];
    }
    return std::to_string(bit);
}

// Whether the property's kind compares by value (a difference blanks it).
bool ComparesByValue(TTypeKind kind) {
    // String kinds are handled on their own in Compare. Class, Method and Int64 values are blanked
    // as soon as a second component is compared.
    switch (kind) {
    case TTypeKind::Integer:
    case TTypeKind::Char:
    case TTypeKind::Enumeration:
    case TTypeKind::Float:
    case TTypeKind::Set: return true;
    default: return false;
    }
}

} // namespace

std::string PropValueToStr(const TObject& instance, const TPropInfo& prop) {
    switch (prop.Kind()) {
    case TTypeKind::Integer: return std::to_string(prop.GetOrdinal(instance));
    // A Char property shows as its single byte.
    case TTypeKind::Char: return std::string(1, static_cast<char>(prop.GetOrdinal(instance)));
    case TTypeKind::Enumeration: {
        const int64_t value = prop.GetOrdinal(instance);
        const auto& names = prop.Type->EnumNames();
        // An enumeration value is used as a direct index into the names; a value outside them
        // shows as its number.
        return value >= 0 && value < static_cast<int64_t>(names.size()) ? names[static_cast<size_t>(value)]
                                                                        : std::to_string(value);
    }
    case TTypeKind::Set: {
        const auto bits = static_cast<uint64_t>(prop.GetOrdinal(instance));
        std::string text = "[";
        bool first = true;
        // Only bits 0 to 31 are listed, lowest first. For example, value 5 with names A, B, C
        // gives "[A,C]".
        for (int bit = 0; bit < 32; ++bit) {
            if (!(bits & (uint64_t{1} << bit))) continue;
            if (!first) text += ',';
            text += ElementName(prop.Type->ElementType(), bit);
            first = false;
        }
        return text + "]";
    }
    case TTypeKind::Float: return FloatText(prop.GetFloat(instance));
    case TTypeKind::String:
    case TTypeKind::WString: return prop.GetString(instance);
    case TTypeKind::Class: {
        const TClass* cls = prop.Type->ClassRef();
        // A component reference shows as the component's name, or as empty when it is null. Any
        // other class shows as its type name in parentheses.
        if (cls && cls->InheritsFrom(TComponent::StaticClass())) {
            const TObject* object = prop.GetObject(instance);
            const auto* component = object ? dynamic_cast<const TComponent*>(object) : nullptr;
            return component ? component->GetName() : std::string();
        }
        return "(" + prop.Type->Name() + ")";
    }
    case TTypeKind::Method: {
        const TMethod method = prop.GetMethod(instance);
        if (method.Kind() != TMethod::TKind::Published || !method.PublishedMethod()) return {};
        // The handler belongs to the form itself, or to the instance's owner.
        const auto* component = dynamic_cast<const TComponent*>(&instance);
        // A handler shows only when its receiver is the form that publishes the method. That form
        // is the owner of a component that is not a form, and otherwise the instance itself. Any
        // other handler gives empty text.
        const TObject* form = component && !component->Is<TCustomForm>() ? component->GetOwner() : &instance;
        if (!form || method.Receiver() != form || !form->ClassType().PublishesMethod(*method.PublishedMethod()))
            return {};
        return method.PublishedMethod()->Name;
    }
    case TTypeKind::Int64: break;
    }
    // Int64, and any kind not handled above, shows as "Unknown".
    return "Unknown";
}

// ==== TObjInfo ===================================================================================

TObjInfo::TObjInfo(TComponent* instance) : m_instance(instance) {
    if (!instance) return;
    m_className = instance->ClassName();
    try {
        for (const TPropInfo* prop : instance->ClassType().Properties()) {
            // Properties without a getter are left out, so indexes count only readable properties.
            if (!prop->IsReadable()) continue;
            m_props.push_back({prop->Name, PropValueToStr(*instance, *prop), prop->Kind()});
        }
    } catch (const std::exception&) {
        // A property that cannot be read ends the list; what was read stays.
    }
}

bool TObjInfo::GetItems(int32_t index, TMyPropInfo& info) const {
    // Out-of-range indexes return false and leave the info unchanged.
    if (index < 0 || index >= Count()) return false;
    info = m_props[static_cast<size_t>(index)];
    return true;
}

int32_t TObjInfo::IndexOfProp(std::string_view name) const {
    // The name is matched regardless of case, and the first match wins.
    for (size_t i = 0; i < m_props.size(); ++i)
        if (SameText(m_props[i].Name, name)) return static_cast<int32_t>(i);
    return -1;
}

// ==== List routines ==============================================================================

void SepareteStringsByBar(const TStrings& lines, std::vector<std::string>& names, std::vector<std::string>& captions) {
    names.clear();
    captions.clear();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        const std::string line = lines.Get(i);
        const size_t bar = line.find('|');
        // The line splits at its first bar: "Caption|Text" gives name "Caption" and caption
        // "Text". A line without a bar serves as both name and caption.
        names.push_back(bar == std::string::npos ? line : line.substr(0, bar));
        captions.push_back(bar == std::string::npos ? line : line.substr(bar + 1));
    }
}

void GetPropCaption(std::string_view propName, const std::vector<std::string>& names,
                    const std::vector<std::string>& captions, std::string& caption) {
    // When the name is not found, the caption keeps whatever it held before the call.
    const int32_t index = IndexIn(names, propName);
    if (index >= 0 && static_cast<size_t>(index) < captions.size()) caption = captions[static_cast<size_t>(index)];
}

void OderProps(const std::vector<std::string>& order, std::vector<std::string>& names,
               std::vector<std::string>& values) {
    // The order list is walked backwards, moving each found name to the front. For order [A,B] and
    // names [x,B,A]: B moves first, giving [B,x,A]; then A moves, giving [A,B,x]. Listed names
    // thus lead, in list order.
    for (size_t i = order.size(); i-- > 0;) {
        const int32_t at = IndexIn(names, order[i]);
        // A missing name (-1) or one already first (0) needs no move.
        if (at <= 0) continue;
        const auto index = static_cast<size_t>(at);
        std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(index),
                    names.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        // Values move in lockstep with names only when they reach that index.
        if (index < values.size())
            std::rotate(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                        values.begin() + static_cast<std::ptrdiff_t>(index) + 1);
    }
}

namespace {

// Writes [value] into [prop] of [component]; false when the text does not convert.
bool WriteProp(TComponent& component, const TPropInfo& prop, const std::string& value) {
    const TTypeKind kind = prop.Kind();
    // Empty text writes an empty string into string properties. For every other kind it changes
    // nothing and still counts as success.
    if (value.empty()) {
        if (kind == TTypeKind::String || kind == TTypeKind::WString) prop.SetString(component, value);
        return true;
    }
    switch (kind) {
    case TTypeKind::Integer: {
        int64_t number = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole text must be a number, and it must fit the type's range: "12a" and
        // out-of-range values fail.
        if (result.ec != std::errc() || result.ptr != value.data() + value.size()) return false;
        if (number < prop.Type->MinValue() || number > prop.Type->MaxValue()) return false;
        prop.SetOrdinal(component, number);
        return true;
    }
    // A Char property takes only the first byte of the text.
    case TTypeKind::Char: prop.SetOrdinal(component, static_cast<unsigned char>(value[0])); return true;
    case TTypeKind::Enumeration: {
        // Enumerations take the value's name, not its number.
        const auto number = prop.Type->EnumValue(value);
        if (!number) return false;
        prop.SetOrdinal(component, *number);
        return true;
    }
    case TTypeKind::Float: {
        long double number = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
        if (result.ec != std::errc() || result.ptr != value.data() + value.size()) return false;
        prop.SetFloat(component, number);
        return true;
    }
    case TTypeKind::String:
    case TTypeKind::WString: prop.SetString(component, value); return true;
    // Kinds not handled above are left unchanged and count as success.
    default: return true; // other kinds are left as they are
    }
}

} // namespace

void SetProp(const std::vector<TComponent*>& components, const std::string& propName, const std::string& value) {
    // An empty property name does nothing.
    if (propName.empty()) return;
    for (TComponent* component : components) {
        if (!component) continue;
        const TPropInfo* prop = component->ClassType().FindProperty(propName);
        bool done = false;
        if (prop && prop->IsWritable()) {
            try {
                done = WriteProp(*component, *prop, value);
            } catch (const std::exception&) {
                done = false;
            }
        }
        // The error comes from the first component that fails, and earlier components keep their
        // new value. A missing or read-only property, or an exception while writing, counts as a
        // failure.
        if (!done) throw EConvertError(value + " is illegal (" + propName + ")");
    }
}

// ==== TCommonProps ===============================================================================

TCommonProps::TCommonProps(const std::vector<std::string>* inspect, const std::vector<std::string>* out,
                           bool keepAllNames)
    : m_inspect(inspect), m_out(out), m_keepAllNames(keepAllNames) {}

// Without an inspect list nothing is inspectable, and without an out list nothing is out.
bool TCommonProps::Inspectable(std::string_view name) const { return m_inspect && Contains(*m_inspect, name); }
bool TCommonProps::IsOut(std::string_view name) const { return m_out && Contains(*m_out, name); }

std::vector<std::string> TCommonProps::InspectableOf(const TComponent& component) const {
    std::vector<std::string> names;
    // Names come in the class's property order, restricted to readable ones in the inspect list.
    for (const TPropInfo* prop : component.ClassType().Properties())
        if (prop->IsReadable() && Inspectable(prop->Name)) names.push_back(prop->Name);
    return names;
}

void TCommonProps::Compare(const TComponent& component) {
    // Each value is checked against the first component's property and text. A property missing on
    // either side blanks the value.
    const TComponent* first = m_components.empty() ? nullptr : m_components.front();
    for (size_t i = 0; i < m_names.size(); ++i) {
        const TPropInfo* prop = component.ClassType().FindProperty(m_names[i]);
        const TPropInfo* firstProp = first ? first->ClassType().FindProperty(m_names[i]) : nullptr;
        if (!prop || !firstProp) {
            m_values[i].clear();
            continue;
        }
        const TTypeKind kind = firstProp->Kind();
        // A string value keeps the first component's text even when others differ.
        if (kind == TTypeKind::String || kind == TTypeKind::WString) continue; // the first text stays
        if (!ComparesByValue(kind) || PropValueToStr(component, *prop) != m_values[i]) m_values[i].clear();
    }
}

void TCommonProps::Add(TComponent* component) {
    // Null and components already added are ignored.
    if (!component || std::find(m_components.begin(), m_components.end(), component) != m_components.end()) return;
    m_components.push_back(component);
    const std::string& className = component->ClassName();
    // The first component sets the names and their values, and, if asked, the full name list.
    if (m_components.size() == 1) {
        m_classes.push_back(className);
        m_names = InspectableOf(*component);
        m_values.clear();
        for (const std::string& name : m_names)
            m_values.push_back(PropValueToStr(*component, *component->ClassType().FindProperty(name)));
        if (m_keepAllNames) m_allNames = m_names;
    } else {
        // Out names are removed once, when the second component arrives; a single component shows
        // them.
        if (m_components.size() == 2) {
            for (size_t i = m_names.size(); i-- > 0;)
                if (IsOut(m_names[i])) {
                    m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(i));
                    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
                }
        }
        // Only the first component of each class drops the names that its class lacks and extends
        // the full list. Every added component is then compared.
        if (!Contains(m_classes, className)) {
            m_classes.push_back(className);
            for (size_t i = m_names.size(); i-- > 0;)
                if (!component->ClassType().FindProperty(m_names[i])) {
                    m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(i));
                    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(i));
                }
            if (m_keepAllNames)
                for (const std::string& name : InspectableOf(*component))
                    if (!Contains(m_allNames, name)) m_allNames.push_back(name);
        }
        Compare(*component);
    }
    // Names and values are reordered after each addition, so the inspect-list order always leads.
    if (m_inspect) OderProps(*m_inspect, m_names, m_values);
}

void TCommonProps::GetValues() {
    // Values are recomputed from the first component, then narrowed by comparing every later one;
    // nulls are skipped.
    m_values.assign(m_names.size(), std::string());
    if (m_components.empty() || !m_components.front()) return;
    const TComponent& first = *m_components.front();
    for (size_t i = 0; i < m_names.size(); ++i)
        if (const TPropInfo* prop = first.ClassType().FindProperty(m_names[i]))
            m_values[i] = PropValueToStr(first, *prop);
    for (size_t c = 1; c < m_components.size(); ++c)
        if (m_components[c]) Compare(*m_components[c]);
}

// The inspect and out lists are kept; only what the components contributed is reset.
void TCommonProps::Clear() {
    m_classes.clear();
    m_allNames.clear();
    m_components.clear();
    m_names.clear();
    m_values.clear();
}

// ==== TMultiProps ================================================================================

TMultiProps::TMultiProps() : TCommonProps(&m_inspectList, &m_outList, true) {}

TMultiProps::~TMultiProps() {
    // The model detaches only from an inspector that still points at it.
    if (m_inspector && m_inspector->Model() == this) m_inspector->SetModel(nullptr);
}

void TMultiProps::SetInspector(TCustomInspector* inspector) {
    m_inspector = inspector;
    if (inspector) inspector->SetModel(this);
}

void TMultiProps::SetOutList(const TStrings& list) { m_outList = Lines(list); }

void TMultiProps::ItemDeath(int32_t index) {
    // The slot is nulled rather than erased, so other indexes stay valid until Delete sweeps out
    // nulls.
    if (index >= 0 && static_cast<size_t>(index) < m_components.size())
        m_components[static_cast<size_t>(index)] = nullptr;
}

void TMultiProps::Add(TComponent* item) { TCommonProps::Add(item); }

void TMultiProps::Clear() { TCommonProps::Clear(); }

void TMultiProps::Delete(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_components.size()) return;
    TComponent* removed = m_components[static_cast<size_t>(index)];
    m_components.erase(m_components.begin() + index);
    // Besides the given index, every slot nulled by ItemDeath goes too. When nothing remains,
    // everything is cleared.
    std::erase(m_components, nullptr);
    if (m_components.empty()) {
        Clear();
        return;
    }
    // Widen the offered names to what the remaining components share.
    std::vector<std::string> candidates = m_allNames;
    // Names the removed component offered but that were neither shown nor out are kept from coming
    // back.
    if (removed) {
        for (const std::string& name : InspectableOf(*removed))
            if (!Contains(m_names, name) && !IsOut(name))
                std::erase_if(candidates, [&](const std::string& s) { return SameText(s, name); });
    }
    std::erase_if(candidates, [&](const std::string& s) { return Contains(m_names, s); });
    // The remaining names must exist on the first component. With two or more components left,
    // they must also not be out and must exist on every remaining class. A single remaining
    // component can show out names again.
    const bool several = m_components.size() >= 2;
    for (const std::string& name : candidates) {
        if (!m_components.front()->ClassType().FindProperty(name)) continue;
        if (several) {
            if (IsOut(name)) continue;
            const bool everyClass = std::all_of(m_components.begin(), m_components.end(), [&](const TComponent* c) {
                return c->ClassType().FindProperty(name) != nullptr;
            });
            if (!everyClass) continue;
        }
        m_names.push_back(name);
    }
    m_allNames.clear();
    m_classes.clear();
    // The classes and the full name list are rebuilt from only the components that remain.
    for (const TComponent* c : m_components) {
        if (Contains(m_classes, c->ClassName())) continue;
        m_classes.push_back(c->ClassName());
        for (const std::string& name : InspectableOf(*c))
            if (!Contains(m_allNames, name)) m_allNames.push_back(name);
    }
    GetValues();
    OderProps(m_inspectList, m_names, m_values);
}

void TMultiProps::SetPosition() {
    // This asks the inspector to show its values again; it does nothing without an inspector.
    if (m_inspector) m_inspector->ShowValues();
}

// ==== TCustomInspector ===========================================================================

WINLIB_DEFINE_CLASS(TCustomInspector, TComponent, nullptr)

TCustomInspector::TCustomInspector(TComponent* owner)
    : TComponent(owner),
      m_list1(std::make_unique<TStringList>()),
      m_list2(std::make_unique<TStringList>()),
      m_outProps(std::make_unique<TStringList>()) {}

TCustomInspector::~TCustomInspector() {
    // The inspector detaches only from a model that still points at it.
    if (m_model && m_model->Inspector() == this) m_model->SetInspector(nullptr);
}

void TCustomInspector::SetDesigning(bool on) {
    // Inspection starts or ends only when the flag actually changes.
    if (on == m_designing) return;
    m_designing = on;
    if (on) {
        StartInspect();
    } else {
        EndInspect();
    }
}

void TCustomInspector::SetProperty(const std::string& propName, const std::string& value) {
    if (!m_model) return;
    // If the write throws, the notice to the stage and the refresh are both skipped.
    SetProp(m_model->Components(), propName, value);
    if (m_stageHandle != 0) PostMessage(m_stageHandle, DSN_PROPERTYCHANGED, 0, 0);
    // The refresh blanks values that now differ across the selection.
    if (m_model) m_model->GetValues();
}

void TCustomInspector::ChangeTarget(TControl* control) {
    TWinControl* window = control ? MessageWindowOf(control) : nullptr;
    if (!window) return;
    // The message is sent and awaited, carrying the control as a TComponent pointer.
    SendMessage(window->GetHandle(), DSN_SELECTBYINSPECT, reinterpret_cast<intptr_t>(static_cast<TComponent*>(control)),
                0);
}

// ==== TContextProps ==============================================================================

TContextProps::TContextProps(const TStrings& selfProps, const TStrings& outProps)
    : m_outNames(Lines(outProps)), m_props(&m_selfNames, &m_outNames, false) {
    // Self properties are read as name|caption lines. The table keeps every name, because it is
    // built with all-names off.
    SepareteStringsByBar(selfProps, m_selfNames, m_captions);
}

void TContextProps::CreateTable(const std::vector<TComponent*>& targets) {
    // The table is rebuilt from scratch for the given targets.
    m_props.Clear();
    for (TComponent* target : targets) m_props.Add(target);
}

std::string TContextProps::GetCaption(std::string_view propName) const {
    std::string caption(propName);
    // A property without a caption shows its own name.
    GetPropCaption(propName, m_selfNames, m_captions, caption);
    return caption;
}

// The menu item class is registered with no published members of its own.
WINLIB_DEFINE_CLASS(TDsnMenuItem, TMenuItem, nullptr)

} // namespace kelvory::designer
