// Reader.cpp — TReader.
#include "winlib/Reader.h"

#include "winlib/ClassRegistry.h"
#include "winlib/Collection.h"
#include "winlib/Component.h"
#include "winlib/Exception.h"
#include "winlib/LiveObjects.h"
#include "winlib/Property.h"
#include "winlib/Streams.h"

#include "base/Utf8.h"

#include <cstring>
#include <limits>
#include <string>

namespace kelvory::winlib {

// A property value read whole before it is applied, so a value that cannot be applied has
// already been consumed and the next property starts at the right byte.
struct TReader::TValue {
    // Stays vaNull for the kinds ParseValue only skips (null, booleans, nil, lists, collections);
    // the type then records which one was read.
    TValueType type = TValueType::vaNull;
    // For vaCurrency this holds the raw stored integer; ApplyValue divides it by 10000.
    int64_t integer = 0; // vaInt8..vaInt32, vaInt64, vaCurrency (scaled)
    long double real = 0; // vaExtended, vaSingle, vaDate
    std::string text; // strings, identifiers, binary data
    std::vector<std::string> names; // vaSet

    // vaInt64 counts as an integer here, so callers that refuse 64-bit values test for it
    // separately.
    bool IsInteger() const {
        return type == TValueType::vaInt8 || type == TValueType::vaInt16 || type == TValueType::vaInt32 ||
               type == TValueType::vaInt64;
    }
    bool IsString() const {
        return type == TValueType::vaString || type == TValueType::vaLString || type == TValueType::vaWString ||
               type == TValueType::vaUTF8String;
    }
};

// A component reference, resolved once every record is read.
struct TReader::TFixup {
    TPersistent* instance; // may be a collection item that a later value frees again
    // Paired with instance for TLiveObjects::IsAlive, so a fixup whose object was freed before
    // resolution is dropped instead of used.
    uint64_t instanceId;
    TComponent* component; // the component whose record holds the property
    uint64_t componentId;
    const TPropInfo* prop;
    std::string reference;
    std::string path;
};

namespace {

// Begins every value error message. ApplyValue also returns it alone for a property kind its
// switch does not handle.
const std::string InvalidValue = "Invalid property value";

// A text of the file, shortened for a message.
std::string Quoted(std::string_view text) {
    // Only the first 40 bytes are shown. A 50-byte text appears as its first 40 bytes followed by
    // "...'".
    constexpr size_t Shown = 40;
    return "'" + std::string(text.substr(0, Shown)) + (text.size() > Shown ? "...'" : "'");
}

// "Invalid property value: expected ..., found ...": what the property takes and what the file has.
std::string Invalid(std::string_view expected, std::string_view found) {
    return InvalidValue + ": expected " + std::string(expected) + ", found " + std::string(found);
}

// "an" is chosen only for an uppercase vowel initial: "Integer" gives "an Integer identifier" and
// "TColor" gives "a TColor identifier". An empty name takes "a".
std::string AnIdentifierOf(const TTypeInfo& type) {
    return std::string(type.Name().empty() || std::string_view("AEIOU").find(type.Name()[0]) == std::string_view::npos
                           ? "a "
                           : "an ") +
           type.Name() + " identifier";
}

// What a property of [type] takes, in words.
std::string Expected(const TTypeInfo& type) {
    // The wording follows what ApplyValue accepts for each kind, so an error message names exactly
    // the values that would have worked.
    switch (type.Kind()) {
    case TTypeKind::Integer: return type.IdentMap().empty() ? "an integer" : "an integer or " + AnIdentifierOf(type);
    case TTypeKind::Int64: return "an integer";
    case TTypeKind::Char: return "one character";
    case TTypeKind::Enumeration: return "a value of " + type.Name();
    case TTypeKind::Set: return "a set of " + (type.ElementType() ? type.ElementType()->Name() : type.Name());
    case TTypeKind::Float:
        if (type.FloatType() == TFloatType::Single) return "an extended or single float or an integer";
        if (type.FloatType() == TFloatType::Currency) return "an extended float, a currency value or an integer";
        if (type.IsDateTime()) return "an extended float, a date or an integer";
        return "an extended float or an integer";
    case TTypeKind::String:
    case TTypeKind::WString: return "a string";
    case TTypeKind::Class: return "a component name or nil";
    case TTypeKind::Method: return "a handler name or nil";
    }
    return "a value";
}

} // namespace

namespace {

// What a value of [type] is, in words, before it is read.
std::string KindWords(TValueType type) {
    // Describes a type code alone; it serves before the payload is read, or where the payload is
    // not shown.
    switch (type) {
    case TValueType::vaNull: return "the end of a list";
    case TValueType::vaList: return "a list";
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64: return "an integer";
    case TValueType::vaExtended: return "an extended float";
    case TValueType::vaSingle: return "a single float";
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String: return "a string";
    case TValueType::vaIdent: return "an identifier";
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaBinary: return "a byte block";
    case TValueType::vaSet: return "a set";
    case TValueType::vaNil: return "nil";
    case TValueType::vaCollection: return "a collection";
    case TValueType::vaCurrency: return "a currency value";
    case TValueType::vaDate: return "a date";
    }
    return "a value";
}

// Matches the same codes as TValue::IsString, but works on a peeked code before the value is read.
bool IsStringCode(TValueType type) {
    return type == TValueType::vaString || type == TValueType::vaLString || type == TValueType::vaWString ||
           type == TValueType::vaUTF8String;
}

} // namespace

// What the file holds, in words: the value itself where it is short.
std::string TReader::Found(const TValue& value) {
    // Only integers, strings, identifiers and byte blocks show their content; every other kind,
    // floats included, is described by KindWords.
    switch (value.type) {
    case TValueType::vaNull: return "Null";
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32: return "the integer " + std::to_string(value.integer);
    case TValueType::vaInt64: return "the 64-bit integer " + std::to_string(value.integer);
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String: return "the string " + Quoted(value.text);
    case TValueType::vaIdent: return "the identifier " + Quoted(value.text);
    case TValueType::vaBinary: return "a byte block of " + std::to_string(value.text.size()) + " bytes";
    default: return KindWords(value.type);
    }
}

TReader::TReader(std::string_view data, TReaderOptions options)
    : TFiler(options.Root), m_data(data), m_options(std::move(options)) {
    // Components without a parent record are owned by Root unless another owner is given, and the
    // global registry is used when none is passed.
    if (!m_options.Owner) m_options.Owner = m_options.Root;
    if (!m_options.Registry) m_options.Registry = &TClassRegistry::Global();
}

TReader::~TReader() = default;

// ============================================================================ raw input

void TReader::ReadError() const {
    // The message gives the data's total size, not the position at which reading stopped.
    throw EReadError("Stream read error: the data ends at byte " + std::to_string(m_data.size()));
}
void TReader::FormatError() const { throw EReadError("Invalid stream format"); }

// Every recursive path into lists, collections or child records passes through this, so nesting
// beyond MaxNestingDepth fails instead of exhausting the stack.
void TReader::Enter(int depth) const {
    if (depth > MaxNestingDepth) throw EReadError("Component data nested too deeply");
}

const char* TReader::Take(size_t count) {
    // The bound is written as count > size - pos because m_pos never passes the size, so the
    // subtraction cannot underflow while m_pos + count could overflow.
    if (count > m_data.size() - m_pos) ReadError();
    const char* p = m_data.data() + m_pos;
    m_pos += count;
    return p;
}

template<class T>
T TReader::ReadLE() {
    T value;
    // memcpy copies the bytes as they lie in the data, so no alignment is needed.
    std::memcpy(&value, Take(sizeof value), sizeof value);
    return value;
}

size_t TReader::ReadLength() {
    const int32_t length = ReadLE<int32_t>();
    // A negative length, or one longer than the bytes left, fails here before any string of that
    // length is built.
    if (length < 0 || static_cast<size_t>(length) > m_data.size() - m_pos) ReadError();
    return static_cast<size_t>(length);
}

uint8_t TReader::PeekByte() const {
    // Peeking past the end is a read error, just as taking is.
    if (m_pos >= m_data.size()) ReadError();
    return static_cast<uint8_t>(m_data[m_pos]);
}

// ============================================================================ values

TValueType TReader::ReadValue() {
    // Consumes the code byte; codes above MaxValueType are a format error, not a value.
    const uint8_t code = static_cast<uint8_t>(*Take(1));
    if (code > MaxValueType) FormatError();
    return static_cast<TValueType>(code);
}

TValueType TReader::NextValue() const {
    const uint8_t code = PeekByte();
    if (code > MaxValueType) FormatError();
    return static_cast<TValueType>(code);
}

// Tests the raw byte for 0 (vaNull), so an invalid code here does not raise; it fails later when
// read.
bool TReader::EndOfList() const { return PeekByte() == 0; }

void TReader::CheckValue(TValueType expected) {
    const TValueType found = ReadValue();
    // The code is consumed even when it is the wrong one.
    if (found != expected) throw EReadError(Invalid(KindWords(expected), KindWords(found)));
}

std::string TReader::ReadStr() {
    // The one-byte length limits these strings to 255 bytes.
    const uint8_t length = static_cast<uint8_t>(*Take(1));
    return std::string(Take(length), length);
}

int64_t TReader::ReadInteger() {
    switch (ReadValue()) {
    case TValueType::vaInt8: return ReadLE<int8_t>();
    case TValueType::vaInt16: return ReadLE<int16_t>();
    case TValueType::vaInt32: return ReadLE<int32_t>();
    // ReadValue has just consumed the code, so m_data[m_pos - 1] is that code, used for the
    // message.
    default: throw EReadError(Invalid("an integer", KindWords(static_cast<TValueType>(m_data[m_pos - 1]))));
    }
}

int64_t TReader::ReadInt64() {
    // Only a vaInt64 code is handled here; every other code goes to ReadInteger, which accepts the
    // 8-, 16- and 32-bit forms or throws.
    if (NextValue() == TValueType::vaInt64) {
        ReadValue();
        return ReadLE<int64_t>();
    }
    return ReadInteger();
}

// Any code other than vaTrue, including non-boolean codes, yields false after consuming just the
// code byte.
bool TReader::ReadBoolean() { return ReadValue() == TValueType::vaTrue; }

long double TReader::ReadFloat() {
    if (NextValue() == TValueType::vaExtended) {
        ReadValue();
        // The zero start matters where long double is wider than the 10 stored bytes, since only
        // those bytes are overwritten.
        long double value = 0;
        std::memcpy(&value, Take(10), 10);
        return value;
    }
    // Integers are accepted as floats; other codes, vaSingle included, throw inside ReadInteger.
    return static_cast<long double>(ReadInt64());
}

// Reads the payload that follows a string code already consumed by the caller.
std::string TReader::ReadStringPayload(TValueType type) {
    switch (type) {
    case TValueType::vaString: return ReadStr();
    case TValueType::vaLString:
    case TValueType::vaUTF8String: {
        const size_t length = ReadLength();
        return std::string(Take(length), length);
    }
    case TValueType::vaWString: {
        const int32_t count = ReadLE<int32_t>();
        // The unit count is checked against half the remaining bytes before the buffer is
        // allocated; with 7 bytes left, at most 3 units pass.
        if (count < 0 || static_cast<size_t>(count) > (m_data.size() - m_pos) / 2) ReadError();
        std::u16string units(static_cast<size_t>(count), u'\0');
        const char* bytes = Take(units.size() * 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                             (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        return kelvory::Utf16ToUtf8(units);
    }
    default: throw EReadError(Invalid("a string", KindWords(type)));
    }
}

std::string TReader::ReadString() { return ReadStringPayload(ReadValue()); }

// Null, the booleans and nil have their own codes, so they are spelled out here as the identifiers
// they stand for.
std::string TReader::ReadIdent() {
    switch (ReadValue()) {
    case TValueType::vaIdent: return ReadStr();
    case TValueType::vaNull: return "Null";
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    default: throw EReadError(Invalid("an identifier", KindWords(static_cast<TValueType>(m_data[m_pos - 1]))));
    }
}

std::optional<std::vector<std::string>> TReader::ReadStringList() {
    // On failure the position returns to start and the whole value is skipped, so the next
    // property begins at the right byte whatever went wrong inside the list.
    const size_t start = m_pos;
    std::vector<std::string> lines;
    std::string problem;
    if (NextValue() != TValueType::vaList) {
        problem = Invalid("a list of strings", KindWords(NextValue()));
    } else {
        ReadValue();
        while (!EndOfList()) {
            if (const TValueType next = NextValue(); !IsStringCode(next)) {
                problem = Invalid("a string", KindWords(next)) + " in line " + std::to_string(lines.size() + 1);
                break;
            }
            lines.push_back(ReadString());
        }
        // The closing vaNull is consumed only on success; on failure the rewind and skip consume
        // it instead.
        if (problem.empty()) ReadValue();
    }
    if (problem.empty()) return lines;
    m_pos = start;
    SkipValueAt(m_definedDepth);
    // Outside a defined property there is no component to name, so the problem is thrown. Inside
    // one it goes to PropertyError, and nullopt reaches the caller only when OnError accepted it.
    if (!m_definedComponent) throw EReadError(problem);
    PropertyError(m_definedComponent, m_definedPath, problem);
    return std::nullopt;
}

// Uses the depth of the defined property being read, so skipping nests below that record.
void TReader::SkipValue() { SkipValueAt(m_definedDepth); }

// Consumes exactly one value of any type, payload included, and recurses for lists and
// collections.
void TReader::SkipValueAt(int depth) {
    switch (ReadValue()) {
    case TValueType::vaNull:
    case TValueType::vaFalse:
    case TValueType::vaTrue:
    case TValueType::vaNil: return;
    case TValueType::vaList:
        Enter(depth + 1);
        while (!EndOfList()) SkipValueAt(depth + 1);
        ReadValue();
        return;
    case TValueType::vaInt8: Take(1); return;
    case TValueType::vaInt16: Take(2); return;
    case TValueType::vaInt32:
    case TValueType::vaSingle: Take(4); return;
    case TValueType::vaExtended: Take(10); return;
    case TValueType::vaString:
    case TValueType::vaIdent: ReadStr(); return;
    case TValueType::vaBinary:
    case TValueType::vaLString:
    case TValueType::vaUTF8String: Take(ReadLength()); return;
    case TValueType::vaWString: {
        const int32_t count = ReadLE<int32_t>();
        if (count < 0) ReadError();
        // A non-negative int32 count doubled always fits size_t, and Take rejects it when fewer
        // bytes remain.
        Take(static_cast<size_t>(count) * 2);
        return;
    }
    case TValueType::vaSet:
        // A set is a run of short strings ended by an empty one.
        while (!ReadStr().empty()) {}
        return;
    case TValueType::vaCollection:
        Enter(depth + 1);
        while (!EndOfList()) {
            const TValueType next = NextValue();
            // Each collection item may start with an order integer, then holds name/value pairs up
            // to its vaNull; a final vaNull ends the collection.
            if (next == TValueType::vaInt8 || next == TValueType::vaInt16 || next == TValueType::vaInt32) ReadInteger();
            CheckValue(TValueType::vaList);
            while (!EndOfList()) {
                ReadStr();
                SkipValueAt(depth + 1);
            }
            ReadValue();
        }
        ReadValue();
        return;
    case TValueType::vaCurrency:
    case TValueType::vaDate:
    case TValueType::vaInt64: Take(8); return;
    }
}

// Consumes the whole value whatever its type, so a value that ApplyValue later refuses still
// leaves the stream behind it.
TReader::TValue TReader::ParseValue(int depth) {
    TValue v;
    const size_t start = m_pos;
    v.type = NextValue();
    switch (v.type) {
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    // ReadInt64, ReadFloat and ReadString consume the code themselves, so these cases do not call
    // ReadValue first.
    case TValueType::vaInt64: v.integer = ReadInt64(); break;
    case TValueType::vaExtended: v.real = ReadFloat(); break;
    case TValueType::vaSingle:
        ReadValue();
        v.real = ReadLE<float>();
        break;
    case TValueType::vaDate:
        ReadValue();
        // A date is stored as an 8-byte double.
        v.real = ReadLE<double>();
        break;
    case TValueType::vaCurrency:
        ReadValue();
        v.integer = ReadLE<int64_t>();
        break;
    case TValueType::vaString:
    case TValueType::vaLString:
    case TValueType::vaWString:
    case TValueType::vaUTF8String: v.text = ReadString(); break;
    case TValueType::vaIdent:
        ReadValue();
        v.text = ReadStr();
        break;
    case TValueType::vaBinary: {
        ReadValue();
        const size_t length = ReadLength();
        // Binary bytes are kept in text; the length was checked against the remaining data by
        // ReadLength.
        v.text.assign(Take(length), length);
        break;
    }
    case TValueType::vaSet:
        ReadValue();
        // Element names are collected until the empty string that ends the set.
        for (std::string name = ReadStr(); !name.empty(); name = ReadStr()) v.names.push_back(std::move(name));
        break;
    default:
        // Null, booleans, nil carry nothing; lists and collections are only skipped here.
        m_pos = start;
        SkipValueAt(depth);
        break;
    }
    return v;
}

// ============================================================================ components

std::vector<TComponent*> TReader::ReadComponents() {
    // Reads signed top-level records until a zero byte. Records that were skipped return null and
    // are neither listed nor reported to OnComponentRead.
    std::vector<TComponent*> topLevel;
    try {
        for (;;) {
            if (PeekByte() == 0) {
                ++m_pos;
                break;
            }
            if (std::string_view(Take(FilerSignature.size()), FilerSignature.size()) != FilerSignature) FormatError();
            if (TComponent* component = ReadComponent(nullptr, 1)) {
                topLevel.push_back(component);
                if (m_options.OnComponentRead) m_options.OnComponentRead(component);
            }
        }
        // References are resolved only after all records are read, so a component may refer to one
        // that appears later in the file.
        ResolveFixups();
        for (size_t i = 0; i < m_created.size(); ++i) {
            // Components freed meanwhile are skipped via IsAlive. The others have csReading
            // cleared and Loaded called, in creation order.
            if (!TLiveObjects::IsAlive(m_created[i], m_createdIds[i])) continue;
            m_created[i]->ClearState(csReading);
            m_created[i]->Loaded();
        }
    } catch (const EReadError&) {
        FreeCreated();
        throw;
    } catch (const std::exception& e) {
        FreeCreated();
        throw EReadError(e.what());
    } catch (...) {
        FreeCreated();
        throw;
    }
    // Cleared on success so a later FreeCreated cannot free the components of a read that
    // succeeded.
    m_created.clear();
    m_createdIds.clear();
    return topLevel;
}

void TReader::ReadRootComponent() {
    TComponent* root = m_options.Root;
    if (!root) throw EReadError("No form to read the form record into");
    try {
        if (std::string_view(Take(FilerSignature.size()), FilerSignature.size()) != FilerSignature) FormatError();
        // A byte of 0xF0 or more is a flags prefix whose low four bits are the flags. Flag 2 means
        // a position integer follows, which the root reads and ignores.
        if (PeekByte() >= 0xF0) {
            const int flags = *Take(1) & 0x0F;
            if (flags & 2) ReadInteger();
        }
        const std::string className = ReadStr();
        const std::string name = ReadStr();
        // The record must be of the root's class under SameText, or nothing is read into the root.
        if (!SameText(className, root->ClassName()))
            throw EReadError("Cannot read a " + className + " into a " + root->ClassName());
        root->SetState(csLoading | csReading);
        std::string finalName = name;
        if (m_options.OnSetName) m_options.OnSetName(root, finalName);
        // An empty name, whether from the file or from OnSetName, leaves the root's name
        // unchanged.
        if (!finalName.empty()) root->SetName(finalName);
        while (!EndOfList()) ReadProperty(root, root, 1);
        ReadValue();
        while (!EndOfList()) ReadComponent(root, 2);
        ReadValue();
        ResolveFixups();
        // The root's csReading is cleared before the created components are loaded, and the root's
        // own Loaded comes last.
        root->ClearState(csReading);
        for (size_t i = 0; i < m_created.size(); ++i) {
            if (!TLiveObjects::IsAlive(m_created[i], m_createdIds[i])) continue;
            m_created[i]->ClearState(csReading);
            m_created[i]->Loaded();
        }
        root->Loaded();
    } catch (...) {
        root->ClearState(csLoading | csReading);
        FreeCreated();
        try {
            throw;
        } catch (const EReadError&) {
            throw;
        } catch (const std::exception& e) {
            throw EReadError(e.what());
        }
    }
    m_created.clear();
    m_createdIds.clear();
}

void TReader::FreeCreated() {
    // Pending fixups are dropped first so none can point into freed components.
    m_fixups.clear();
    // Components are freed in reverse creation order, skipping those already freed, for example by
    // an owner freed earlier in the loop.
    for (size_t i = m_created.size(); i > 0; --i)
        if (TLiveObjects::IsAlive(m_created[i - 1], m_createdIds[i - 1])) m_created[i - 1]->Free();
    m_created.clear();
    m_createdIds.clear();
}

void TReader::ItemError(const std::string& message) {
    // An OnError handler returning true swallows the message and reading continues; otherwise the
    // message is thrown.
    if (m_options.OnError && m_options.OnError(message)) return;
    throw EReadError(message);
}

TComponent* TReader::ReadComponent(TComponent* parent, int depth) {
    Enter(depth);
    int flags = 0;
    int64_t position = -1;
    if (PeekByte() >= 0xF0) {
        flags = *Take(1) & 0x0F;
        if (flags & 2) position = ReadInteger();
    }
    const std::string className = ReadStr();
    const std::string name = ReadStr();

    std::string error;
    // Classes are looked up in turn through the OnFindClass hook, then the classes of the root's
    // published object properties, then the registry.
    const TClass* cls = m_options.OnFindClass ? m_options.OnFindClass(className) : nullptr;
    if (!cls) cls = FieldClass(className);
    if (!cls) cls = m_options.Registry->Find(className);
    if (!cls)
        error = "Class " + className + " not found";
    else if (!cls->IsComponentClass())
        error = "Class " + className + " is not a component class";
    else if (flags & 1)
        error = "Ancestor for '" + name + "' not found"; // no ancestor forms exist here
    else if (flags & 4)
        // Inline records would stream into components the file does not own; none are ever
        // written, so such a record is skipped like an unknown class.
        error = "Inline component '" + name + "' not supported";

    TComponent* component = nullptr;
    if (error.empty()) {
        // The owner is the parent's child owner, or the options' owner for a top-level record or
        // when the parent gives none.
        TComponent* owner = parent ? parent->GetChildOwner() : nullptr;
        if (!owner) owner = m_options.Owner;
        try {
            component = cls->CreateComponent(owner);
            // The component is recorded as soon as it exists, so a failure later in the read frees
            // it too.
            m_created.push_back(component);
            m_createdIds.push_back(component->InstanceId());
            component->SetState(csLoading | csReading);
            TComponent* parentComponent = parent ? parent->GetChildParent() : m_options.Parent;
            if (parentComponent) component->SetParentComponent(parentComponent);
            std::string finalName = name;
            if (m_options.OnSetName) m_options.OnSetName(component, finalName);
            component->SetName(finalName);
            // The position is capped at 2^30 so the narrowing to int cannot overflow.
            if (position >= 0 && parentComponent)
                parentComponent->SetChildOrder(component, static_cast<int>(std::min<int64_t>(position, 1 << 30)));
        } catch (const std::exception& e) {
            error = e.what();
            // A component whose setup threw is taken back off the created list and freed at once;
            // the message then goes to ItemError.
            if (component) {
                m_created.pop_back();
                m_createdIds.pop_back();
                component->Free();
                component = nullptr;
            }
        }
    }
    // When ItemError lets reading continue, the rest of the record is skipped so the next record
    // starts at its first byte.
    if (!error.empty()) {
        ItemError(error);
        SkipComponentBody(depth);
        return nullptr;
    }

    while (!EndOfList()) ReadProperty(component, component, depth);
    ReadValue();
    while (!EndOfList()) ReadComponent(component, depth + 1);
    ReadValue();
    return component;
}

void TReader::SkipComponent(int depth) {
    Enter(depth);
    // The header is read just as ReadComponent reads it, so the skip stays in step with the record
    // layout.
    if (PeekByte() >= 0xF0) {
        const int flags = *Take(1) & 0x0F;
        if (flags & 2) ReadInteger();
    }
    ReadStr();
    ReadStr();
    SkipComponentBody(depth);
}

void TReader::SkipComponentBody(int depth) {
    // The body holds property name/value pairs up to a vaNull, then child records up to another
    // vaNull.
    while (!EndOfList()) {
        ReadStr();
        SkipValueAt(depth);
    }
    ReadValue();
    while (!EndOfList()) SkipComponent(depth + 1);
    ReadValue();
}

// The class of one of the root's published object properties (its fields), by name.
const TClass* TReader::FieldClass(std::string_view className) const {
    if (!Root()) return nullptr;
    // Lets a record name the class of one of the root's object properties even when the registry
    // lacks it; the first property with a matching class name wins.
    for (const TPropInfo* prop : Root()->ClassType().Properties()) {
        const TClass* cls = prop->Kind() == TTypeKind::Class ? prop->Type->ClassRef() : nullptr;
        if (cls && SameText(cls->ClassName(), className)) return cls;
    }
    return nullptr;
}

// ============================================================================ properties

void TReader::PropertyError(TComponent* component, const std::string& path, const std::string& message) {
    // Names the component in the message, or its class when it has no name.
    const std::string& who = component->GetName().empty() ? component->ClassName() : component->GetName();
    ItemError("Error reading " + who + "." + path + ": " + message);
}

void TReader::ReadProperty(TPersistent* instance, TComponent* component, int depth) {
    const std::string path = ReadStr();

    // Every part before the last names a published property holding a persistent object.
    TPersistent* target = instance;
    size_t start = 0;
    bool validPath = true;
    // Each dotted part walks one object deeper. For "Font.Style", "Font" makes target the font
    // object and "Style" is left as the last part. An empty part, from a leading or doubled dot,
    // makes the path invalid.
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        const std::string_view part(path.data() + start, dot - start);
        const TPropInfo* holder = part.empty() ? nullptr : target->ClassType().FindProperty(part);
        TObject* held = holder && holder->CanGet(TPropCategory::Object) ? holder->GetObject(*target) : nullptr;
        TPersistent* next = held ? held->As<TPersistent>() : nullptr;
        if (!next) {
            validPath = false;
            break;
        }
        target = next;
        start = dot + 1;
    }
    const std::string last = path.substr(start);
    // A trailing dot leaves last empty.
    if (!validPath || last.empty()) {
        // The value is skipped before reporting, since PropertyError may throw or return, and in
        // both cases the stream must stand behind the value.
        SkipValueAt(depth);
        return PropertyError(component, path, "Invalid property path");
    }

    const TPropInfo* prop = target->ClassType().FindProperty(last);
    if (prop && prop->IsReadable()) {
        // A collection value for an object property streams items into the object the property
        // holds, instead of replacing that object.
        if (prop->Kind() == TTypeKind::Class && NextValue() == TValueType::vaCollection) {
            TObject* held = prop->GetObject(*target);
            return ReadCollectionInto(held, component, path, depth);
        }
        // The whole value is parsed before it is applied, so a failed apply still leaves the
        // stream behind the value.
        const TValue value = ParseValue(depth);
        const std::string error = ApplyValue(target, component, *prop, value, path);
        if (!error.empty()) PropertyError(component, path, error);
        return;
    }

    // A defined property: its own reader reads the value; its errors end the read.
    m_definedName = last;
    m_definedFound = false;
    // Only the depth is saved and restored around the call; the other defined-property members are
    // simply overwritten by the next read.
    const int savedDepth = m_definedDepth;
    m_definedDepth = depth;
    m_definedComponent = component;
    m_definedPath = path;
    target->DefineProperties(*this);
    m_definedDepth = savedDepth;
    // When no defined name matched, the value is skipped and reported as a missing property.
    if (m_definedFound) return;
    SkipValueAt(depth);
    PropertyError(component, path, "Property " + last + " does not exist");
}

void TReader::ReadCollectionInto(TObject* holder, TComponent* component, const std::string& path, int depth) {
    // A non-collection object (or none) cannot take items, so the value is skipped and the
    // mismatch reported.
    TCollection* collection = holder ? holder->As<TCollection>() : nullptr;
    if (!collection) {
        SkipValueAt(depth);
        return PropertyError(component, path, Invalid("a value that is no collection", "a collection"));
    }
    Enter(depth + 1);
    ReadValue();
    // A collection value with items replaces the existing items; an empty one leaves them as they
    // are.
    if (!EndOfList()) collection->Clear();
    collection->BeginUpdate();
    // The guard pairs BeginUpdate with EndUpdate even when an item throws.
    struct TUpdateGuard {
        TCollection* c;
        ~TUpdateGuard() { c->EndUpdate(); }
    } guard{collection};
    while (!EndOfList()) {
        const TValueType next = NextValue();
        // An item's optional order integer is read and ignored.
        if (next == TValueType::vaInt8 || next == TValueType::vaInt16 || next == TValueType::vaInt32) ReadInteger();
        if (ReadValue() != TValueType::vaList) FormatError();
        // Each item is added before its properties are read; errors in them name the enclosing
        // component.
        TCollectionItem* item = collection->Add();
        while (!EndOfList()) ReadProperty(item, component, depth + 1);
        ReadValue();
    }
    ReadValue();
}

std::string TReader::ApplyValue(TPersistent* instance, TComponent* component, const TPropInfo& prop,
                                const TValue& value, const std::string& path) {
    // Returns an error message, or an empty string on success; exceptions from the setters become
    // the message.
    const TTypeInfo& type = *prop.Type;
    const bool isReference = type.Kind() == TTypeKind::Class;
    // For object references the read-only test is deferred, so a wrong value kind is reported
    // before read-only.
    if (!prop.IsWritable() && !isReference) return "Property is read-only";
    try {
        switch (type.Kind()) {
        case TTypeKind::Integer:
            // An integer property accepts an identifier from its identifier map or an 8-, 16- or
            // 32-bit integer; vaInt64 is refused.
            if (value.type == TValueType::vaIdent) {
                const auto ident = type.IdentValue(value.text);
                if (!ident) return Invalid(type.IdentMap().empty() ? "an integer" : AnIdentifierOf(type), Found(value));
                prop.SetOrdinal(*instance, *ident);
            } else if (value.IsInteger() && value.type != TValueType::vaInt64) {
                prop.SetOrdinal(*instance, value.integer);
            } else {
                return Invalid(Expected(type), Found(value));
            }
            return {};
        case TTypeKind::Int64:
            if (!value.IsInteger()) return Invalid(Expected(type), Found(value));
            prop.SetOrdinal(*instance, value.integer);
            return {};
        case TTypeKind::Char: {
            if (!value.IsString()) return Invalid(Expected(type), Found(value));
            // One character of code 0..255; a character beyond the basic plane is two units.
            const std::u16string characters = kelvory::Utf8ToUtf16(value.text);
            // "é" converts to the single unit 0xE9 and is accepted. "€" (0x20AC) and
            // multi-character strings are refused, and an empty string sets 0.
            if (characters.size() > 1 || (characters.size() == 1 && characters[0] > 0xFF))
                return Invalid(Expected(type) + " of code 0 to 255", Found(value));
            prop.SetOrdinal(*instance, characters.empty() ? 0 : static_cast<int64_t>(characters[0]));
            return {};
        }
        case TTypeKind::Enumeration: {
            std::string name;
            switch (value.type) {
            case TValueType::vaIdent: name = value.text; break;
            // Null, the booleans and nil are looked up as the identifiers they spell.
            case TValueType::vaNull: name = "Null"; break;
            case TValueType::vaFalse: name = "False"; break;
            case TValueType::vaTrue: name = "True"; break;
            case TValueType::vaNil: name = "nil"; break;
            default: return Invalid(Expected(type), Found(value));
            }
            const auto ordinal = type.EnumValue(name);
            if (!ordinal) return Invalid(Expected(type), "the identifier " + Quoted(name));
            prop.SetOrdinal(*instance, *ordinal);
            return {};
        }
        case TTypeKind::Set: {
            if (value.type != TValueType::vaSet) return Invalid(Expected(type), Found(value));
            uint64_t mask = 0;
            for (const std::string& name : value.names) {
                const auto ordinal = type.ElementType()->EnumValue(name);
                // Only ordinals below 32 fit the mask; elements A and C with ordinals 0 and 2 give
                // the mask 5.
                if (!ordinal || *ordinal >= 32)
                    return Invalid("an element of " + type.ElementType()->Name(), "the element " + Quoted(name));
                mask |= uint64_t{1} << *ordinal;
            }
            prop.SetOrdinal(*instance, static_cast<int64_t>(mask));
            return {};
        }
        case TTypeKind::Float: {
            long double number = 0;
            const TFloatType floatType = type.FloatType();
            // Integers and extended floats suit every float property. Single, currency and date
            // values suit only their own float type, and a raw currency value of 12345 becomes
            // 1.2345.
            if (value.IsInteger())
                number = static_cast<long double>(value.integer);
            else if (value.type == TValueType::vaExtended)
                number = value.real;
            else if (value.type == TValueType::vaSingle && floatType == TFloatType::Single)
                number = value.real;
            else if (value.type == TValueType::vaCurrency && floatType == TFloatType::Currency)
                number = static_cast<long double>(value.integer) / 10000;
            else if (value.type == TValueType::vaDate && type.IsDateTime())
                number = value.real;
            else
                return Invalid(Expected(type), Found(value));
            prop.SetFloat(*instance, number);
            return {};
        }
        case TTypeKind::String:
        case TTypeKind::WString:
            if (!value.IsString()) return Invalid(Expected(type), Found(value));
            prop.SetString(*instance, value.text);
            return {};
        case TTypeKind::Class:
            if (value.type != TValueType::vaNil && value.type != TValueType::vaIdent)
                return Invalid(Expected(type), Found(value));
            // A nil value is set at once. An identifier becomes a fixup, carrying instance IDs,
            // that ResolveFixups applies after all records are read.
            if (!prop.IsWritable()) return "Property is read-only";
            if (value.type == TValueType::vaNil)
                prop.SetObject(*instance, nullptr);
            else
                m_fixups.push_back(TFixup{instance, instance->InstanceId(), component, component->InstanceId(), &prop,
                                          value.text, path});
            return {};
        case TTypeKind::Method: {
            // Nil clears the handler. A name is looked up first among the root's published
            // methods, bound to the root and checked against the event's signature.
            if (value.type == TValueType::vaNil) {
                prop.SetMethod(*instance, TMethod());
                return {};
            }
            if (value.type != TValueType::vaIdent) return Invalid(Expected(type), Found(value));
            TComponent* root = Root();
            const TPublishedMethod* method = root ? root->ClassType().FindMethod(value.text) : nullptr;
            const std::string otherParameters =
                Invalid("a handler with the event's parameters", Quoted(value.text) + ", which takes others");
            if (method) {
                const TMethod bound = TMethod::Published(*method, *root);
                if (!bound.Accepts(*type.Signature())) return otherParameters;
                prop.SetMethod(*instance, bound);
                return {};
            }
            // Without OnFindMethod, a name the root does not publish is an error.
            if (!m_options.OnFindMethod)
                return Invalid(root ? "a method published by " + root->ClassName()
                                    : std::string("a method of the form"),
                               Quoted(value.text));
            const TMethod found = m_options.OnFindMethod(value.text);
            // An unassigned result from OnFindMethod leaves the property unchanged and reports no
            // error.
            if (found.IsAssigned()) {
                if (!found.Accepts(*type.Signature())) return otherParameters;
                prop.SetMethod(*instance, found);
            }
            return {};
        }
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reached only for a property kind the switch does not return for.
    return InvalidValue;
}

// ============================================================================ references

TComponent* TReader::ResolveReference(const std::string& reference) const {
    // "Owner" alone means the root. Otherwise each dotted part is found with FindComponent from
    // the current component, so "Panel1.Button1" takes Panel1 from the root and then Button1 from
    // Panel1. A later "Owner" part steps up to the current component's owner.
    TComponent* root = Root();
    if (!root) return nullptr;
    if (SameText(reference, "Owner")) return root;
    TComponent* current = root;
    size_t start = 0;
    for (;;) {
        const size_t dot = reference.find('.', start);
        const std::string_view part(reference.data() + start,
                                    (dot == std::string::npos ? reference.size() : dot) - start);
        current = SameText(part, "Owner") && current != root ? current->GetOwner() : current->FindComponent(part);
        if (!current || dot == std::string::npos) return current;
        start = dot + 1;
    }
}

void TReader::ResolveFixups() {
    // Swap out first: an error handler may not see a half-walked list.
    std::vector<TFixup> fixups;
    fixups.swap(m_fixups);
    for (const TFixup& f : fixups) {
        // Fixups whose instance or component was freed since the value was read are skipped.
        if (!TLiveObjects::IsAlive(f.component, f.componentId) || !TLiveObjects::IsAlive(f.instance, f.instanceId))
            continue;
        TComponent* target = ResolveReference(f.reference);
        // A reference that finds no component is dropped silently.
        if (!target) continue;
        try {
            f.prop->SetObject(*f.instance, target);
        } catch (const std::exception& e) {
            // A failing setter goes through PropertyError, which may throw and end the read.
            PropertyError(f.component, f.path, e.what());
        }
    }
}

// ============================================================================ defined properties

void TReader::DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc&, bool) {
    // Only the first callback whose name matches and that has a reader consumes the value; the
    // reader callback reads it from this reader itself.
    if (m_definedFound || !read || !SameText(name, m_definedName)) return;
    m_definedFound = true;
    read(*this);
}

void TReader::DefineBinaryProperty(const std::string& name, const TBinaryReadProc& read, const TBinaryWriteProc&,
                                   bool) {
    if (m_definedFound || !read || !SameText(name, m_definedName)) return;
    m_definedFound = true;
    // The callback receives a view into the reader's data, not a copy, so it is valid only as long
    // as that data is.
    CheckValue(TValueType::vaBinary);
    const size_t length = ReadLength();
    read(std::string_view(Take(length), length));
}

// ============================================================================ streams

namespace {

// Runs [read] on a reader over the rest of [stream]; afterwards the stream stands right behind
// what the reader consumed, also when the read fails.
template<class F>
auto ReadFromStream(TStream& stream, TReaderOptions options, F read) {
    // The rest of the stream is copied into a string the reader parses. The rewind guard puts the
    // stream at start plus the bytes the reader consumed on every exit, exceptions included.
    const int64_t start = stream.GetPosition();
    const std::string data = stream.ReadRest();
    TReader reader(data, std::move(options));
    struct TRewind {
        TStream& stream;
        int64_t start;
        const TReader& reader;
        ~TRewind() { stream.SetPosition(start + static_cast<int64_t>(reader.Position())); }
    } rewind{stream, start, reader};
    return read(reader);
}

} // namespace

void ReadRootComponentFrom(TStream& stream, TReaderOptions options) {
    // Reads one form record into options.Root.
    ReadFromStream(stream, std::move(options), [](TReader& reader) { reader.ReadRootComponent(); });
}

std::vector<TComponent*> ReadComponentsFrom(TStream& stream, TReaderOptions options) {
    // Reads top-level records until the zero byte and returns the components that were created.
    return ReadFromStream(stream, std::move(options), [](TReader& reader) { return reader.ReadComponents(); });
}

} // namespace kelvory::winlib
