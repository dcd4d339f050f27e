// StreamingFixture.cpp — the component classes of the streaming tests.
#include "StreamingFixture.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassRegistry.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

#include <algorithm>

namespace streaming_fixture {

const TTypeInfo& AlignType() {
    static const TTypeInfo type = TTypeInfo::Enumeration("TAlign", {"alNone", "alTop", "alClient"});
    return type;
}
const TTypeInfo& OptionsType() {
    static const TTypeInfo element = TTypeInfo::Enumeration("TOption", {"ooDrawFocusRect", "ooHotTrack", "ooBold"});
    static const TTypeInfo type = TTypeInfo::Set("TOptions", element);
    return type;
}
const TTypeInfo& TriType() {
    // Names that the stream writes as bare codes, in other letter cases.
    static const TTypeInfo type = TTypeInfo::Enumeration("TTri", {"trOff", "null", "NIL"});
    return type;
}
const TTypeInfo& ColorType() {
    // Only 0x0000FF and 0 carry names; any other value of the 32-bit integer has none.
    static const TTypeInfo type = TTypeInfo::Integer("TColor", TOrdType::S32, {{0x0000FF, "clRed"}, {0, "clBlack"}});
    return type;
}

WINLIB_DEFINE_CLASS(TFontish, TPersistent, [](TClassMembers& m) {
    m.Add(Prop("Name", &TFontish::name));
    // Size is declared with a default of 8, Name with no default.
    m.Add(Prop("Size", &TFontish::size).Default(8));
})

void TFontish::Assign(const TPersistent* source) {
    // Copies only from another TFontish; a null or different source goes to TPersistent::Assign.
    if (const auto* other = source ? source->As<TFontish>() : nullptr) {
        name = other->name;
        size = other->size;
        return;
    }
    TPersistent::Assign(source);
}

// Declares no published properties, so its content is streamed only through DefineProperties.
WINLIB_DEFINE_CLASS(TLines, TPersistent, nullptr)

void TLines::Assign(const TPersistent* source) {
    if (const auto* other = source ? source->As<TLines>() : nullptr) {
        lines = other->lines;
        return;
    }
    TPersistent::Assign(source);
}

// The last argument is true only when there are lines, so an empty list is flagged as having
// nothing to write. Reading replaces the lines only when ReadStringList yields a value.
void TLines::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "Strings",
        [this](TReader& reader) {
            if (auto read = reader.ReadStringList()) lines = std::move(*read);
        },
        [this](TWriter& writer) {
            writer.WriteListBegin();
            for (const std::string& line : lines) writer.WriteString(line);
            writer.WriteListEnd();
        },
        !lines.empty());
}

WINLIB_DEFINE_CLASS(TItem, TCollectionItem, [](TClassMembers& m) {
    m.Add(Prop("Caption", &TItem::caption));
    m.Add(Prop("Value", &TItem::value).Default(0));
    m.Add(Prop("Link", &TItem::link));
})

WINLIB_DEFINE_CLASS(TWidget, TComponent, [](TClassMembers& m) {
    m.Add(Prop("Left", &TWidget::left));
    m.Add(Prop("Color", &TWidget::color, ColorType()).Default(0));
    m.Add(Prop("Visible", &TWidget::visible).Default(1));
    m.Add(Prop("Checked", &TWidget::checked).Default(0));
    m.Add(Prop("Align", &TWidget::align, AlignType()).Default(alNone));
    m.Add(Prop("Options", &TWidget::options, OptionsType()).Default(0));
    m.Add(Prop("Tri", &TWidget::tri, TriType()).Default(trOff));
    m.Add(Prop("Caption", &TWidget::caption));
    m.Add(Prop("Ratio", &TWidget::ratio));
    m.Add(Prop("Big", &TWidget::big));
    m.Add(Prop("Letter", &TWidget::letter).Default(0));
    m.Add(Prop("Buddy", &TWidget::GetBuddy, &TWidget::SetBuddy));
    m.Add(Prop("OnClick", &TWidget::onClick));
    m.Add(Prop("Font", &TWidget::GetFont, &TWidget::SetFont));
    m.Add(Prop("Items", &TWidget::GetItems, &TWidget::SetItems));
    m.Add(Prop("Lines", &TWidget::GetLines, &TWidget::SetLines));
    m.Add(Prop("Count", &TWidget::GetCount));
    m.Add(Prop("Mask", &TWidget::mask).Default(0));
    m.Add(Prop("Amount", &TWidget::amount));
    m.Add(Prop("Price", &TWidget::price, CurrencyType()));
    m.Add(Prop("When", &TWidget::when, DateTimeType()));
})

TWidget::TWidget(TComponent* owner)
    : TComponent(owner),
      font(new TFontish),
      items(new TOwnedCollection(this, TItem::StaticClass())),
      lines(new TLines) {}

// Unhooks its children and removes itself from its parent's list, so neither side keeps a dangling
// pointer. The children themselves are not deleted here.
TWidget::~TWidget() {
    for (TWidget* child : children) child->parent = nullptr;
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete font;
    delete items;
    delete lines;
}

void TWidget::SetBuddy(TComponent* value) {
    buddy = value;
    // Registering for free notification is what lets Notification clear buddy when that component
    // goes away.
    if (value) value->FreeNotification(this);
}

void TWidget::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == buddy) buddy = nullptr;
}

void TWidget::SetParentComponent(TComponent* value) {
    TWidget* widget = value ? value->As<TWidget>() : nullptr;
    // Only a widget can be a parent; the child is appended, so the children keep the order in
    // which they were parented.
    if (!widget) throw EInvalidOperation("Parent must be a widget");
    parent = widget;
    widget->children.push_back(this);
}

// Reports only the children owned by root; children with any other owner are skipped.
void TWidget::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    for (TWidget* child : children)
        if (child->GetOwner() == root) proc(child);
}

void TWidget::SetChildOrder(TComponent* child, int order) {
    const auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end()) return;
    children.erase(found);
    // The position is clamped after the erase. A negative order converts to a huge size_t, so
    // order -1 moves the child to the end. The cast is sound because the child was just found
    // among the widget children.
    children.insert(children.begin() + std::min<size_t>(static_cast<size_t>(order), children.size()),
                    static_cast<TWidget*>(child));
}

void TWidget::DefineProperties(TFiler& filer) {
    // Data is streamed as raw bytes, and only flagged for writing when it is non-empty.
    filer.DefineBinaryProperty(
        "Data", [this](std::string_view bytes) { data.assign(bytes); }, [this](std::string& out) { out += data; },
        !data.empty());
}

void TWidget::Loaded() {
    TComponent::Loaded();
    // Counts the Loaded calls so tests can check how many times loading finished.
    ++loadedCalls;
}

// Declares no published members of its own.
WINLIB_DEFINE_CLASS(TFieldOnly, TComponent, nullptr)

WINLIB_DEFINE_CLASS(TRootForm, TComponent, [](TClassMembers& m) {
    m.Add(Prop("Field", &TRootForm::field));
    // Published by name so that streamed event properties, such as a widget's OnClick, can be
    // bound to them.
    m.AddMethod(PublishMethod("WidgetClick", &TRootForm::WidgetClick));
    m.AddMethod(PublishMethod("OtherSignature", &TRootForm::OtherSignature));
})

void RegisterFixtureClasses() {
    RegisterClass(TWidget::StaticClass());
    RegisterClass(TRootForm::StaticClass());
    // Registered so it can be looked up by name, though it is no component class.
    RegisterClass(TFontish::StaticClass()); // registered, but no component class
}

} // namespace streaming_fixture
