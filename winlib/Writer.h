// Writer.h — TWriter: writes components in the component stream encoding.
// What is written follows fixed rules so that files compare byte for byte:
//   - published properties in the class's table order (inherited first), then defined ones;
//   - a property only when it is stored, readable, writable (or holds a sub-component), and not
//     at its default (ordinals and sets: the declared default, none means always written;
//     floats and Int64: 0; strings: empty; objects: nil; events: unassigned or not a published
//     method of the root);
//   - objects held in properties as their own properties under "Holder." paths, collections
//     then also as one collection value, references to named components as identifiers.
// The bytes go to a std::string; write it to a stream or the clipboard as a whole.
#pragma once

#include "winlib/Filer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

class TStream;

class TWriter : public TFiler {
public:
    // Appends to [output]; references and handler names are written relative to [root].
    TWriter(std::string& output, TComponent* root);

    // ---- Form file.
    // Writes "TPF0" and [component] for each of [components], then the closing 0x00.
    void WriteComponents(const std::vector<TComponent*>& components);
    void WriteSignature();
    // Class name, name, properties, 0x00, children, 0x00 (no signature).
    void WriteComponent(TComponent* component);
    // The published and defined properties of [instance] (under the current path prefix).
    void WriteProperties(const TPersistent* instance);
    // Code 14 and the items of [collection], each as 01, its properties, 00; then 00.
    void WriteCollection(const TCollection& collection);
    // The text a reference to [component] is written as ("Button1", "Owner", "Panel1.Button1",
    // "Timer1.Owner"); empty for an unnamed component, which is not written.
    std::string ReferenceText(const TComponent* component) const;

    // ---- Values.
    void WriteValue(TValueType type);
    void WriteListBegin() { WriteValue(TValueType::vaList); }
    void WriteListEnd() { WriteValue(TValueType::vaNull); }
    // The smallest of codes 2, 3, 4; code 19 beyond 32 bits.
    void WriteInteger(int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? TValueType::vaTrue : TValueType::vaFalse); }
    void WriteFloat(long double value); // code 5
    void WriteSingle(float value); // code 15
    void WriteCurrency(int64_t scaled); // code 16, value x 10000
    void WriteDate(double value); // code 17
    // Text by the rule for 8-bit strings: pure ASCII as code 6 (under 256 bytes) or 12; any other
    // text as code 20 with its UTF-8 form.
    void WriteString(std::string_view text);
    // Text by the rule for string properties: as WriteString while the UTF-8 form is shorter than
    // twice the UTF-16 length; otherwise code 18 with UTF-16 units.
    void WriteWideString(std::string_view text);
    void WriteIdent(std::string_view identifier); // code 7, or 0/8/9/13 for Null/False/True/nil
    void WriteBinary(std::string_view data); // code 10
    // A raw short string: length byte (cut to 255) and bytes.
    void WriteStr(std::string_view text);

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TBinaryReadProc& read, const TBinaryWriteProc& write,
                              bool hasData) override;

private:
    void WriteProperty(const TPersistent* instance, const TPropInfo& prop);
    void WriteObjectProperty(const TPersistent* instance, const TPropInfo& prop);
    void WriteRaw(const void* data, size_t size);
    template<class T>
    void WriteLE(T value);
    void EnterNesting();

    std::string& m_out;
    std::string m_path; // prefix of property names ("Font.")
    int m_depth = 0;
};

// Writes [components] as a form file ("TPF0" records and the closing 0x00) to [stream] at its
// position, relative to [root]. Nothing reaches the stream when writing a component fails.
void WriteComponentsTo(TStream& stream, TComponent* root, const std::vector<TComponent*>& components);

} // namespace kelvory::winlib
