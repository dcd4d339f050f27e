// PaletteSupport.h — what the palette tests share: the classes under test registered by name,
// expected component-stream bytes built from property rows, and one-component write and read.
#pragma once

#include "tests/winlib/StreamBytes.h"
#include "tests/winlib/WidgetTestSupport.h"

#include "winlib/ClassRegistry.h"
#include "winlib/ColorGrid.h"
#include "winlib/ComCtrls.h"
#include "winlib/ExtCtrls.h"
#include "winlib/FileCtrls.h"
#include "winlib/Forms.h"
#include "winlib/Grids.h"
#include "winlib/Property.h"
#include "winlib/Reader.h"
#include "winlib/StdCtrls.h"
#include "winlib/Writer.h"
#include "winlib/palette/DesignableControls.h"
#include "winlib/palette/HLEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace palette_test {

using namespace kelvory::winlib;
using stream_bytes::Str;

// The classes of the palette that these tests cover, by the name a form file gives.
inline const std::vector<const TClass*>& CoveredClasses() {
    static const std::vector<const TClass*> classes = {
        &TButton::StaticClass(),
        &TJvHLEditor::StaticClass(),
        &TEdit::StaticClass(),
        &TValueListEditor::StaticClass(),
        &TDirectoryListBox::StaticClass(),
        &TFileListBox::StaticClass(),
        &TDriveComboBox::StaticClass(),
        &TLabel::StaticClass(),
        &TPanel::StaticClass(),
        &TMemo::StaticClass(),
        &TCheckBox::StaticClass(),
        &TRadioButton::StaticClass(),
        &TListBox::StaticClass(),
        &TComboBox::StaticClass(),
        &TScrollBar::StaticClass(),
        &TBitBtn::StaticClass(),
        &TSpeedButton::StaticClass(),
        &TStringGrid::StaticClass(),
        &TImage::StaticClass(),
        &TShape::StaticClass(),
        &TBevel::StaticClass(),
        &TSplitter::StaticClass(),
        &TPageControl::StaticClass(),
        &TRichEdit::StaticClass(),
        &TTrackBar::StaticClass(),
        &TProgressBar::StaticClass(),
        &TUpDown::StaticClass(),
        &TMonthCalendar::StaticClass(),
        &TListView::StaticClass(),
        &TTreeView::StaticClass(),
        &TColorGrid::StaticClass(),
        &TDirectoryOutline::StaticClass(),
        &TShellListView::StaticClass(),
    };
    return classes;
}

// The product's own registration covers every class above and the page class.
inline void RegisterCoveredClasses() { RegisterDesignableControls(TControlOrder::Runtime); }

// ---- Expected bytes: one property pair each ------------------------------------------------------

inline std::string IntValue(int64_t v) {
    std::string s;
    auto le = [&](int64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    };
    if (v >= -128 && v <= 127) {
        s += '\x02';
        le(v, 1);
    } else if (v >= -32768 && v <= 32767) {
        s += '\x03';
        le(v, 2);
    } else {
        s += '\x04';
        le(v, 4);
    }
    return s;
}
inline std::string Int(const std::string& name, int64_t v) { return Str(name) + IntValue(v); }
inline std::string Ident(const std::string& name, const std::string& id) { return Str(name) + '\x07' + Str(id); }
inline std::string Bool(const std::string& name, bool v) { return Str(name) + (v ? '\x09' : '\x08'); }
inline std::string Text(const std::string& name, const std::string& v) { return Str(name) + '\x06' + Str(v); }
inline std::string Set(const std::string& name, std::initializer_list<const char*> elements) {
    std::string s = Str(name) + '\x0B';
    for (const char* e : elements) s += Str(e);
    return s + '\x00';
}
inline std::string IntList(const std::string& name, std::initializer_list<int64_t> values) {
    std::string s = Str(name) + '\x01';
    for (int64_t v : values) s += IntValue(v);
    return s + '\x00';
}
inline std::string Lines(const std::string& name, std::initializer_list<const char*> lines) {
    std::string s = Str(name) + '\x01';
    for (const char* line : lines) s += '\x06' + Str(line);
    return s + '\x00';
}
// Code 5: the value's 80-bit extended form, as the platform's long double holds it.
inline std::string Extended(const std::string& name, long double v) {
    char bytes[10];
    std::memcpy(bytes, &v, 10);
    return Str(name) + '\x05' + std::string(bytes, 10);
}
// A component as WriteComponent gives it: class, name, properties, end, children, end.
inline std::string Component(const std::string& cls, const std::string& name, const std::string& properties,
                             const std::string& children = {}) {
    return Str(cls) + Str(name) + properties + '\x00' + children + '\x00';
}
inline std::string Bounds(int left, int top, int width, int height) {
    return Int("Left", left) + Int("Top", top) + Int("Width", width) + Int("Height", height);
}

// ---- Write and read one component ------------------------------------------------------------------

inline std::string WriteOne(TComponent* root, TComponent* component) {
    std::string out;
    TWriter writer(out, root);
    writer.WriteComponent(component);
    return out;
}

// Reads one record (WriteOne's bytes) into [root], parented to [parent]; item errors fail.
inline TComponent* ReadOne(const std::string& bytes, TComponent* root, TComponent* parent) {
    const std::string file = std::string("TPF0") + bytes + '\x00';
    TReaderOptions options;
    options.Root = root;
    options.Parent = parent;
    TReader reader(file, options);
    const std::vector<TComponent*> read = reader.ReadComponents();
    return read.empty() ? nullptr : read.front();
}

// ---- Comparing what was read with what was written ---------------------------------------------

// Every readable, writable, non-event published property of [a] and [b] holds the same value;
// held persistent objects are compared property by property.
inline void ExpectSameProperties(const TPersistent& a, const TPersistent& b, const std::string& path) {
    for (const TPropInfo* prop : a.ClassType().Properties()) {
        if (!prop->IsReadable() || prop->Kind() == TTypeKind::Method) continue;
        const std::string name = path + prop->Name;
        const TPropValue va = prop->GetValue(a);
        const TPropValue vb = prop->GetValue(b);
        if (prop->Kind() == TTypeKind::Class) {
            auto* oa = std::get<TObject*>(va);
            auto* ob = std::get<TObject*>(vb);
            ASSERT_EQ(oa == nullptr, ob == nullptr) << name;
            if (!oa || oa->As<TComponent>()) continue;
            if (auto* pa = oa->As<TPersistent>()) ExpectSameProperties(*pa, *ob->As<TPersistent>(), name + ".");
            continue;
        }
        EXPECT_TRUE(va == vb) << name;
    }
}

} // namespace palette_test
