// Filer.h — the component stream encoding shared by TWriter and TReader.
// A form file (and the designer's clipboard data) is { "TPF0" component }* 0x00; each value in
// it starts with one of the type codes below. All integers are little-endian.
//
// Classes stream more than their published properties through DefineProperties: they declare
// named values (a string list's "Strings", a picture's "Data") with a reader and a writer routine;
// the same declaration serves TWriter (which calls the writer when there is data) and TReader
// (which calls the reader when the stream holds a value of that name).
#pragma once

#include "winlib/Forward.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvory::winlib {

enum class TValueType : uint8_t {
    vaNull = 0, // null; also the end of a list
    vaList = 1, // values until vaNull
    vaInt8 = 2, // 1 byte, signed
    vaInt16 = 3, // 2 bytes, signed
    vaInt32 = 4, // 4 bytes, signed
    vaExtended = 5, // 10 bytes, 80-bit extended
    vaString = 6, // length byte + bytes
    vaIdent = 7, // length byte + bytes
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10, // int32 length + bytes
    vaSet = 11, // short-string element names, then an empty name
    vaLString = 12, // int32 length + bytes
    vaNil = 13,
    vaCollection = 14, // items until vaNull: [integer order] vaList {name value} vaNull
    vaSingle = 15, // 4-byte IEEE single
    vaCurrency = 16, // int64 = value x 10000
    vaDate = 17, // 8-byte IEEE double, days since 1899-12-30
    vaWString = 18, // int32 count of UTF-16 units + 2 bytes per unit
    vaInt64 = 19, // 8 bytes, signed
    vaUTF8String = 20, // int32 byte length + UTF-8 bytes
};
constexpr uint8_t MaxValueType = 20;

// The four bytes that open each top-level component.
constexpr std::string_view FilerSignature = "TPF0";
// Deepest nesting of components, lists and collections a reader accepts (and a writer produces).
constexpr int MaxNestingDepth = 64;

class TFiler {
public:
    using TReaderProc = std::function<void(TReader& reader)>;
    using TWriterProc = std::function<void(TWriter& writer)>;
    // A binary value's bytes, whole.
    using TBinaryReadProc = std::function<void(std::string_view data)>;
    // Appends the value's bytes to [data].
    using TBinaryWriteProc = std::function<void(std::string& data)>;

    explicit TFiler(TComponent* root) : m_root(root) {}
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;
    virtual ~TFiler() = default;

    // The component that component references and handler names are relative to.
    TComponent* Root() const { return m_root; }

    // Declares a value [name] of the object whose DefineProperties runs. The writer calls [write]
    // when [hasData]; the reader calls [read] when the stream holds a value of that name (name
    // compared without regard to ASCII case).
    virtual void DefineProperty(const std::string& name, const TReaderProc& read, const TWriterProc& write,
                                bool hasData) = 0;
    // The same for a value stored as one binary block (code 10).
    virtual void DefineBinaryProperty(const std::string& name, const TBinaryReadProc& read,
                                      const TBinaryWriteProc& write, bool hasData) = 0;

protected:
    TComponent* m_root;
};

} // namespace kelvory::winlib
