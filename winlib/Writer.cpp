// Writer.cpp — TWriter.
#include "winlib/Writer.h"

#include "winlib/Collection.h"
#include "winlib/Component.h"
#include "winlib/Exception.h"
#include "winlib/Property.h"
#include "winlib/Streams.h"

#include "base/Utf8.h"

#include <bit>
#include <cstring>
#include <limits>

namespace kelvory::winlib {

// WriteLE copies a value's bytes as they lie in memory, which gives the stream's little-endian
// order only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the stream is little-endian");
// WriteFloat copies the first 10 bytes of a long double, and those are the whole value only in the
// 80-bit format that 64 mantissa digits imply.
static_assert(std::numeric_limits<long double>::digits == 64, "Extended is the 80-bit x87 format");

namespace {
// Restores a string member on scope exit.
struct TPathGuard {
    // The copy taken at construction is put back in the destructor, also when an exception
    // unwinds, so a "Font." prefix never leaks into the properties written after it.
    std::string& path;
    std::string saved;
    explicit TPathGuard(std::string& p) : path(p), saved(p) {}
    ~TPathGuard() { path = saved; }
};
// Built only after EnterNesting has succeeded; when EnterNesting throws, it undoes its own
// increment, so the two decrements never meet.
struct TDepthGuard {
    int& depth;
    ~TDepthGuard() { --depth; }
};
// Empty text counts as ASCII.
bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
} // namespace

// Keeps a reference to [output], which must outlive the writer. Bytes are appended after whatever
// the string already holds.
TWriter::TWriter(std::string& output, TComponent* root) : TFiler(root), m_out(output) {}

// ============================================================================ raw output

void TWriter::WriteRaw(const void* data, size_t size) { m_out.append(static_cast<const char*>(data), size); }

// Writes the value's object representation, sizeof bytes long; the static_assert makes that
// little-endian.
template<class T>
void TWriter::WriteLE(T value) {
    WriteRaw(&value, sizeof value);
}

// Every value type is a single code byte.
void TWriter::WriteValue(TValueType type) { m_out.push_back(static_cast<char>(type)); }

// Longer text is cut without an error: a 300-byte name is written as length 255 and its first 255
// bytes.
void TWriter::WriteStr(std::string_view text) {
    const size_t length = std::min<size_t>(text.size(), 255);
    m_out.push_back(static_cast<char>(length));
    m_out.append(text.substr(0, length));
}

// Limits recursion through components, object properties and collections to MaxNestingDepth
// levels, so an over-deep chain of objects throws EWriteError instead of overflowing the call
// stack.
void TWriter::EnterNesting() {
    if (++m_depth > MaxNestingDepth) {
        --m_depth;
        throw EWriteError("Stream write error");
    }
}

// ============================================================================ values

void TWriter::WriteInteger(int64_t value) {
    // Picks the narrowest code that holds the value: 100 gives vaInt8 and one byte, 200 gives
    // vaInt16 and C8 00, 40000 gives vaInt32, and 2^31 gives vaInt64.
    if (value >= -128 && value <= 127) {
        WriteValue(TValueType::vaInt8);
        WriteLE(static_cast<int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(TValueType::vaInt16);
        WriteLE(static_cast<int16_t>(value));
    } else if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        WriteValue(TValueType::vaInt32);
        WriteLE(static_cast<int32_t>(value));
    } else {
        WriteValue(TValueType::vaInt64);
        WriteLE(value);
    }
}

// Only the 10 bytes of the 80-bit value go out; the padding that sizeof(long double) adds does
// not.
void TWriter::WriteFloat(long double value) {
    WriteValue(TValueType::vaExtended);
    WriteRaw(&value, 10);
}

void TWriter::WriteSingle(float value) {
    WriteValue(TValueType::vaSingle);
    WriteLE(value);
}

// [scaled] already holds the value times 10000; it is written as is.
void TWriter::WriteCurrency(int64_t scaled) {
    WriteValue(TValueType::vaCurrency);
    WriteLE(scaled);
}

void TWriter::WriteDate(double value) {
    WriteValue(TValueType::vaDate);
    WriteLE(value);
}

// Non-ASCII text is passed through UTF-16 and back before it is written, and its byte count goes
// out as a 32-bit length. For ASCII, 255 bytes still fit vaString with its one-byte length, while
// 256 bytes switch to vaLString with a 32-bit length.
void TWriter::WriteString(std::string_view text) {
    if (!IsAscii(text)) {
        const std::string utf8 = kelvory::Utf16ToUtf8(kelvory::Utf8ToUtf16(text));
        WriteValue(TValueType::vaUTF8String);
        WriteLE(static_cast<int32_t>(utf8.size()));
        m_out.append(utf8);
    } else if (text.size() >= 256) {
        WriteValue(TValueType::vaLString);
        WriteLE(static_cast<int32_t>(text.size()));
        m_out.append(text);
    } else {
        WriteValue(TValueType::vaString);
        WriteStr(text);
    }
}

// Compares UTF-8 bytes with twice the UTF-16 unit count. "ab" gives 2 < 4, so WriteString is used;
// "é" gives 2 < 2, false, so vaWString is used; one CJK character gives 3 against 2, so vaWString
// as well. Empty text also falls to vaWString with length 0.
void TWriter::WriteWideString(std::string_view text) {
    const std::u16string units = kelvory::Utf8ToUtf16(text);
    const std::string utf8 = kelvory::Utf16ToUtf8(units);
    if (utf8.size() < 2 * units.size()) {
        WriteString(utf8);
        return;
    }
    WriteValue(TValueType::vaWString);
    WriteLE(static_cast<int32_t>(units.size()));
    for (const char16_t unit : units) WriteLE(static_cast<uint16_t>(unit));
}

// The comparison ignores case, so an identifier such as "TRUE", or an enumeration name spelled
// that way, goes out as the one-byte vaTrue code rather than vaIdent.
void TWriter::WriteIdent(std::string_view identifier) {
    if (SameText(identifier, "False")) return WriteValue(TValueType::vaFalse);
    if (SameText(identifier, "True")) return WriteValue(TValueType::vaTrue);
    if (SameText(identifier, "Null")) return WriteValue(TValueType::vaNull);
    if (SameText(identifier, "nil")) return WriteValue(TValueType::vaNil);
    WriteValue(TValueType::vaIdent);
    WriteStr(identifier);
}

// The size is cast to 32 bits here without a check; DefineBinaryProperty rejects larger data
// before calling this.
void TWriter::WriteBinary(std::string_view data) {
    WriteValue(TValueType::vaBinary);
    WriteLE(static_cast<int32_t>(data.size()));
    m_out.append(data);
}

// ============================================================================ components

void TWriter::WriteSignature() { m_out.append(FilerSignature); }

// Each component gets its own signature, and a single vaNull closes the whole list.
void TWriter::WriteComponents(const std::vector<TComponent*>& components) {
    for (TComponent* component : components) {
        WriteSignature();
        WriteComponent(component);
    }
    WriteListEnd();
}

// The depth guard comes after EnterNesting, which throws on its own. csWriting stays set for the
// whole write and is cleared only if it was clear on entry, so writing a component nested inside
// another write leaves the outer writer's flag alone. For a button the layout is: class name,
// name, properties, 00, children, 00.
void TWriter::WriteComponent(TComponent* component) {
    EnterNesting();
    TDepthGuard depthGuard{m_depth};
    const bool wasWriting = component->HasState(csWriting);
    component->SetState(csWriting);
    struct TStateGuard {
        TComponent* c;
        bool keep;
        ~TStateGuard() {
            if (!keep) c->ClearState(csWriting);
        }
    } stateGuard{component, wasWriting};

    WriteStr(component->ClassName());
    WriteStr(component->GetName());
    {
        // The path is emptied so the component's own properties carry bare names even when it is
        // written from inside a prefixed object.
        TPathGuard pathGuard(m_path);
        m_path.clear();
        WriteProperties(component);
    }
    WriteListEnd();
    // Each child is written through this same function, one level deeper; [m_root] is passed so
    // the component chooses its children relative to the root.
    component->GetChildren([this](TComponent* child) { WriteComponent(child); }, m_root);
    WriteListEnd();
}

// Properties go in the class's table order, skipping any that cannot be read or are not stored.
// DefineProperties is not const, hence the cast; it calls back into DefineProperty and
// DefineBinaryProperty on this writer.
void TWriter::WriteProperties(const TPersistent* instance) {
    for (const TPropInfo* prop : instance->ClassType().Properties()) {
        if (!prop->IsReadable() || !prop->IsStored(*instance)) continue;
        WriteProperty(instance, *prop);
    }
    const_cast<TPersistent*>(instance)->DefineProperties(*this);
}

void TWriter::WriteProperty(const TPersistent* instance, const TPropInfo& prop) {
    const TTypeInfo& type = *prop.Type;
    // Class-typed properties are sent on before the writability check, because sub-components are
    // written even through read-only properties.
    if (type.Kind() == TTypeKind::Class) return WriteObjectProperty(instance, prop);
    if (!prop.IsWritable()) return;
    const std::string name = m_path + prop.Name;
    switch (type.Kind()) {
    case TTypeKind::Integer: {
        const int64_t value = prop.GetOrdinal(*instance);
        // Written only when a declared default exists and differs, or when none is declared.
        if (prop.DefaultValue && *prop.DefaultValue == value) return;
        WriteStr(name);
        if (const auto ident = type.IdentOf(value)) {
            WriteValue(TValueType::vaIdent);
            WriteStr(*ident);
        } else {
            // Ordinals are 32-bit: a Cardinal above the signed range goes out as its bit pattern.
            WriteInteger(static_cast<int32_t>(static_cast<uint32_t>(value)));
        }
        return;
    }
    case TTypeKind::Char: {
        const int64_t value = prop.GetOrdinal(*instance);
        if (prop.DefaultValue && *prop.DefaultValue == value) return;
        WriteStr(name);
        // Only the low 8 bits of the ordinal become the one character written.
        WriteString(std::string(1, static_cast<char>(static_cast<unsigned char>(value))));
        return;
    }
    case TTypeKind::Enumeration: {
        const int64_t value = prop.GetOrdinal(*instance);
        if (prop.DefaultValue && *prop.DefaultValue == value) return;
        WriteStr(name);
        // An ordinal inside the name list is written as its name, through WriteIdent, so the name
        // rules there apply; an ordinal outside it is written as a plain integer.
        if (value >= 0 && value < static_cast<int64_t>(type.EnumNames().size()))
            WriteIdent(type.EnumNames()[static_cast<size_t>(value)]);
        else
            WriteInteger(value);
        return;
    }
    case TTypeKind::Set: {
        const int64_t value = prop.GetOrdinal(*instance);
        if (prop.DefaultValue && *prop.DefaultValue == value) return;
        WriteStr(name);
        WriteValue(TValueType::vaSet);
        const auto& names = type.ElementType()->EnumNames();
        // Each set bit below 32 that has an element name adds that name. The value 5 writes
        // names[0], then names[2], then the empty string, whose single 0 byte ends the set.
        for (size_t bit = 0; bit < 32 && bit < names.size(); ++bit)
            if ((static_cast<uint64_t>(value) >> bit) & 1u) WriteStr(names[bit]);
        WriteStr("");
        return;
    }
    case TTypeKind::Float: {
        const long double value = prop.GetFloat(*instance);
        // Floats have no declared default here; 0 (and -0) counts as the default.
        if (value == 0) return;
        WriteStr(name);
        WriteFloat(value);
        return;
    }
    case TTypeKind::Int64: {
        const int64_t value = prop.GetOrdinal(*instance);
        // As with floats, only 0 counts as the default and DefaultValue is not consulted.
        if (value == 0) return;
        WriteStr(name);
        WriteInteger(value);
        return;
    }
    case TTypeKind::String:
    case TTypeKind::WString: {
        const std::string value = prop.GetString(*instance);
        if (value.empty()) return;
        WriteStr(name);
        WriteWideString(value);
        return;
    }
    case TTypeKind::Method: {
        const TMethod method = prop.GetMethod(*instance);
        // Only a published method of the root, called on the root itself, can be written by name;
        // any other handler is left out of the stream.
        if (method.Kind() != TMethod::TKind::Published || !m_root || method.Receiver() != m_root ||
            !m_root->ClassType().PublishesMethod(*method.PublishedMethod()))
            return;
        WriteStr(name);
        WriteValue(TValueType::vaIdent);
        WriteStr(method.PublishedMethod()->Name);
        return;
    }
    case TTypeKind::Class: break;
    }
}

// A nil object writes nothing. A component that is not a sub-component is written as a reference,
// and only through a writable property. Sub-components and other persistent objects have their
// properties written inline under the property's name, so a Font object gives "Font.Name",
// "Font.Size" and so on.
void TWriter::WriteObjectProperty(const TPersistent* instance, const TPropInfo& prop) {
    TObject* value = prop.GetObject(*instance);
    if (!value) return;
    const TComponent* component = value->As<TComponent>();
    const bool subComponent = component && component->IsSubComponent();
    if (!prop.IsWritable() && !subComponent) return;
    if (component && !subComponent) {
        const std::string reference = ReferenceText(component);
        // A component that has no reference text (for example an unnamed one) leaves the property
        // out altogether.
        if (reference.empty()) return;
        WriteStr(m_path + prop.Name);
        WriteValue(TValueType::vaIdent);
        WriteStr(reference);
        return;
    }
    const TPersistent* persistent = value->As<TPersistent>();
    if (!persistent) return;
    EnterNesting();
    TDepthGuard depthGuard{m_depth};
    const std::string name = m_path + prop.Name;
    {
        TPathGuard pathGuard(m_path);
        m_path = name + ".";
        WriteProperties(persistent);
    }
    // A collection's own properties come first under "Items."-style names, then the bare name
    // followed by the collection value.
    if (const auto* collection = persistent->As<TCollection>()) {
        WriteStr(name);
        WriteCollection(*collection);
    }
}

// Item properties carry bare names, because the path is emptied. Two items give 0E, 01, their
// properties, 00, 01, their properties, 00, then a final 00.
void TWriter::WriteCollection(const TCollection& collection) {
    EnterNesting();
    TDepthGuard depthGuard{m_depth};
    TPathGuard pathGuard(m_path);
    m_path.clear();
    WriteValue(TValueType::vaCollection);
    for (const TCollectionItem* item : collection.Items()) {
        WriteListBegin();
        WriteProperties(item);
        WriteListEnd();
    }
    WriteListEnd();
}

// If Panel1 is owned by the root and owns Button1, Button1 gives "Panel1.Button1": the recursion
// gives "Panel1" for the owner. A component whose owner is absent or unnamed gives its name
// followed by ".Owner". A component on another form, Form2, with the root nowhere up its owner
// chain, gives "Form2.Button1".
std::string TWriter::ReferenceText(const TComponent* component) const {
    if (component == m_root) return "Owner";
    if (component->GetName().empty()) return {};
    const TComponent* owner = component->GetOwner();
    if (owner && owner == m_root) return component->GetName();
    if (!owner || owner->GetName().empty()) return component->GetName() + ".Owner";
    bool underRoot = false;
    for (const TComponent* c = owner; c; c = c->GetOwner())
        if (c == m_root) underRoot = true;
    const std::string ownerText = underRoot ? ReferenceText(owner) : owner->GetName();
    return ownerText + "." + component->GetName();
}

// ============================================================================ defined properties

void TWriter::DefineProperty(const std::string& name, const TReaderProc&, const TWriterProc& write, bool hasData) {
    // The read procedure is ignored. Without data, or without a write procedure, not even the name
    // is written; [write] must then add exactly one value after the name.
    if (!hasData || !write) return;
    WriteStr(m_path + name);
    write(*this);
}

void TWriter::DefineBinaryProperty(const std::string& name, const TBinaryReadProc&, const TBinaryWriteProc& write,
                                   bool hasData) {
    if (!hasData || !write) return;
    // The bytes are gathered first so the size can be checked before the name is written, and an
    // over-large property leaves nothing of itself in the output.
    std::string data;
    write(data);
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw EWriteError("Stream write error");
    WriteStr(m_path + name);
    WriteBinary(data);
}

// ============================================================================ streams

void WriteComponentsTo(TStream& stream, TComponent* root, const std::vector<TComponent*>& components) {
    // Everything is built in memory and handed to the stream in one WriteBuffer call after the
    // last byte has been produced.
    std::string bytes;
    TWriter writer(bytes, root);
    writer.WriteComponents(components);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace kelvory::winlib
