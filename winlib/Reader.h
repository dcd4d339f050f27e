// Reader.h — TReader: reads components from the component stream encoding.
// The reader is safe on hostile input: every length and count is checked against the bytes
// left, nesting of components, lists and collections is limited to MaxNestingDepth, and a bad
// file gives an EReadError with a clear text. Errors come in two kinds:
//   - item errors (an unknown class, a property the class lacks, a value of the wrong kind, a
//     failed name): reported to OnError; when it answers true ("handled") the item is skipped
//     (a component with its properties and children, a property with its value) and reading
//     goes on; otherwise they end the read;
//   - stream errors (truncated data "Stream read error", a bad signature or value code "Invalid
//     stream format", too deep nesting, errors inside a defined property's own reader): they
//     always end the read.
// When a read ends with an error, every component it created is freed again, so the target is
// left as it was before the read.
#pragma once

#include "winlib/Event.h"
#include "winlib/Filer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

class TStream;

struct TReaderOptions {
    // References and handler names are resolved in [Root]; top-level components get [Owner]
    // (null: the root) and [Parent] (SetParentComponent).
    TComponent* Root = nullptr;
    TComponent* Owner = nullptr;
    TComponent* Parent = nullptr;
    // Classes by name; null means the global registry.
    const TClassRegistry* Registry = nullptr;
    // Asked first for a class name; a null answer falls back to the classes of the root's
    // published object properties (its fields), then to the registry.
    std::function<const TClass*(std::string_view className)> OnFindClass;
    // Gets each item error's text; true marks it handled (skip the item and go on).
    std::function<bool(const std::string& message)> OnError;
    // May change the name a component read is about to get (the designer renames clashes).
    std::function<void(TComponent* component, std::string& name)> OnSetName;
    // Asked for a handler name the root does not publish. When set, its answer (an empty method:
    // leave the event as it is) is taken without error; when not set such a name is an error.
    std::function<TMethod(const std::string& name)> OnFindMethod;
    // Called with each top-level component once its record is read. NOTE: when a later record
    // ends the read with an error, the components reported here are freed with the rest.
    std::function<void(TComponent* component)> OnComponentRead;
};

class TReader : public TFiler {
public:
    // [data] must outlive the reader.
    TReader(std::string_view data, TReaderOptions options);
    ~TReader() override;

    // Reads { "TPF0" component }* 0x00 and returns the top-level components read. Stops at the
    // first 0x00 where a record would begin; bytes after it are left unread (see Position).
    // After the last record, references are resolved and every component read gets Loaded.
    std::vector<TComponent*> ReadComponents();
    // Reads "TPF0" and one component record into [Root] itself, as a form file is read into an
    // instance of its form class: the record's class must be the root's, its properties are set
    // on the root, its children are created on it (owned by it, unless a parent owns its
    // children), and handler names bind to the root's published methods. Then references are
    // resolved and the root and everything read get Loaded. A failed read frees every component
    // it created and raises EReadError.
    void ReadRootComponent();

    // Bytes consumed so far.
    size_t Position() const { return m_pos; }

    // ---- Values, for the readers of defined properties. Each raises EReadError on bad data.
    TValueType ReadValue();
    TValueType NextValue() const;
    bool EndOfList() const;
    void CheckValue(TValueType expected);
    void ReadListBegin() { CheckValue(TValueType::vaList); }
    void ReadListEnd() { CheckValue(TValueType::vaNull); }
    int64_t ReadInteger(); // codes 2, 3, 4
    int64_t ReadInt64(); // codes 2, 3, 4, 19
    bool ReadBoolean(); // code 9 is True; any other code False
    long double ReadFloat(); // code 5 or an integer
    // Codes 6, 12, 18, 20 as UTF-8 bytes (6 and 12 as they are).
    std::string ReadString();
    std::string ReadIdent(); // code 7, or 0/8/9/13 as Null/False/True/nil
    std::string ReadStr(); // a raw short string
    void SkipValue();
    // A string list's lines ("Lines.Strings", "Items.Strings"): a list of strings. A value of
    // another kind, or a line that is no string, is an error of the property being read: it is
    // reported like the errors of other properties, the value is skipped and the result is empty.
    std::optional<std::vector<std::string>> ReadStringList();

    void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TBinaryReadProc& read, const TBinaryWriteProc& write,
                              bool hasData) override;

private:
    struct TValue;
    struct TFixup;

    // Raw input.
    const char* Take(size_t count);
    template<class T>
    T ReadLE();
    size_t ReadLength(); // int32 length, checked against what is left
    uint8_t PeekByte() const;
    [[noreturn]] void ReadError() const;
    [[noreturn]] void FormatError() const;
    void Enter(int depth) const;

    // Structure.
    const TClass* FieldClass(std::string_view className) const;
    TComponent* ReadComponent(TComponent* parent, int depth);
    void SkipComponent(int depth);
    void SkipComponentBody(int depth);
    void SkipValueAt(int depth);
    TValue ParseValue(int depth);
    // What [value] is, in words, for error texts ("the integer 5", "the string 'abc'").
    static std::string Found(const TValue& value);
    std::string ReadStringPayload(TValueType type);

    // Properties.
    void ReadProperty(TPersistent* instance, TComponent* component, int depth);
    void ReadCollectionInto(TObject* holder, TComponent* component, const std::string& path, int depth);
    std::string ApplyValue(TPersistent* instance, TComponent* component, const TPropInfo& prop, const TValue& value,
                           const std::string& path);
    void PropertyError(TComponent* component, const std::string& path, const std::string& message);
    void ItemError(const std::string& message);
    void ResolveFixups();
    TComponent* ResolveReference(const std::string& reference) const;
    void FreeCreated();

    std::string_view m_data;
    size_t m_pos = 0;
    TReaderOptions m_options;
    std::vector<TComponent*> m_created;
    std::vector<uint64_t> m_createdIds;
    std::vector<TFixup> m_fixups;
    // The defined property being looked for while DefineProperties runs.
    std::string m_definedName;
    bool m_definedFound = false;
    int m_definedDepth = 0;
    // The component and the property path of the defined property being read.
    TComponent* m_definedComponent = nullptr;
    std::string m_definedPath;
};

// Reads one form record from [stream]'s position into [options.Root] (TReader::ReadRootComponent);
// afterwards the stream stands right behind the record.
void ReadRootComponentFrom(TStream& stream, TReaderOptions options);
// Reads a form file from [stream]'s position (TReader::ReadComponents); afterwards the stream
// stands right behind the closing 0x00, also when the read fails at a record.
std::vector<TComponent*> ReadComponentsFrom(TStream& stream, TReaderOptions options);

} // namespace kelvory::winlib
