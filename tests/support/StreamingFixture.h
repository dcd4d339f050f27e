// StreamingFixture.h — small component classes that exercise every kind of streamed value.
// Shared by the streaming tests and the form reader's fuzz target through the test-support library.
#pragma once

#include "winlib/Collection.h"
#include "winlib/Component.h"
#include "winlib/Event.h"
#include "winlib/Filer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace streaming_fixture {

using namespace kelvory::winlib;

enum TAlign : uint8_t { alNone, alTop, alClient };
enum TOption : uint8_t { ooDrawFocusRect, ooHotTrack, ooBold };
enum TTri : uint8_t { trOff, trNull, trNil };
const TTypeInfo& AlignType();
const TTypeInfo& OptionsType();
const TTypeInfo& TriType();
const TTypeInfo& ColorType();
constexpr int32_t clRed = 0x0000FF;

class TFontish : public TPersistent {
    WINLIB_OBJECT
public:
    std::string name;
    int32_t size = 8;
    void Assign(const TPersistent* source) override;
};

class TLines : public TPersistent {
    WINLIB_OBJECT
public:
    std::vector<std::string> lines;
    void Assign(const TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;
};

class TItem : public TCollectionItem {
    WINLIB_OBJECT
public:
    TItem() = default;
    explicit TItem(TCollection* collection) : TCollectionItem(collection) {}
    std::string caption;
    int32_t value = 0;
    TComponent* link = nullptr;
};

class TWidget : public TComponent {
    WINLIB_OBJECT
public:
    explicit TWidget(TComponent* owner);
    ~TWidget() override;

    // Properties.
    int32_t left = 0;
    int32_t color = 0;
    bool visible = true;
    bool checked = false;
    TAlign align = alNone;
    uint8_t options = 0;
    TTri tri = trOff;
    std::string caption;
    double ratio = 0;
    int64_t big = 0;
    char letter = 0;
    TComponent* buddy = nullptr;
    TNotifyEvent onClick;
    TFontish* font; // owned
    TOwnedCollection* items; // owned
    TLines* lines; // owned
    std::string data; // the binary defined property "Data"
    int32_t count = 3; // read-only
    uint32_t mask = 0;
    float amount = 0; // Single
    double price = 0; // Currency
    double when = 0; // TDateTime

    TFontish* GetFont() const { return font; }
    void SetFont(TFontish* value) { font->Assign(value); }
    TOwnedCollection* GetItems() const { return items; }
    void SetItems(TOwnedCollection* value) { items->Assign(value); }
    TLines* GetLines() const { return lines; }
    void SetLines(TLines* value) { lines->Assign(value); }
    TComponent* GetBuddy() const { return buddy; }
    void SetBuddy(TComponent* value);
    int32_t GetCount() const { return count; }

    // Parent and children as a control has them.
    TWidget* parent = nullptr;
    std::vector<TWidget*> children;
    void SetParentComponent(TComponent* value) override;
    TComponent* GetParentComponent() const override { return parent; }
    bool HasParent() const override { return true; }
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
    void SetChildOrder(TComponent* child, int order) override;

    void DefineProperties(TFiler& filer) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;
    int loadedCalls = 0;
};

// A component class that no registry knows; the root form names it in a field.
class TFieldOnly : public TComponent {
    WINLIB_OBJECT
public:
    explicit TFieldOnly(TComponent* owner) : TComponent(owner) {}
};

// The root of a read or write: publishes handlers and a field of an unregistered class.
class TRootForm : public TComponent {
    WINLIB_OBJECT
public:
    explicit TRootForm(TComponent* owner) : TComponent(owner) {}
    TFieldOnly* field = nullptr;
    void WidgetClick(TObject* sender) { clicks.push_back(sender); }
    void OtherSignature(TObject*, int) {}
    std::vector<TObject*> clicks;
};

// A component class without owner constructor use: a plain persistent registered by name.
void RegisterFixtureClasses();

} // namespace streaming_fixture
