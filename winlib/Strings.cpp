// Strings.cpp — string lists: text forms, name=value access, sorting and change batching.
#include "winlib/Strings.h"

#include "winlib/ClassDefinition.h"
#include "winlib/ClassesErrors.h"
#include "winlib/FileSave.h"
#include "winlib/Filer.h"
#include "winlib/Reader.h"
#include "winlib/Streams.h"
#include "winlib/Writer.h"

#include <algorithm>
#include <cstring>

namespace kelvory::winlib {

namespace {

constexpr unsigned char UpperAscii(unsigned char c) {
    // Folds only ASCII a to z; every other byte, including non-ASCII, compares as it is.
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// The Text and CommaText forms treat every byte from 1 to 32 as white space.
constexpr bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Byte 0 is not blank; it ends neither an unquoted item nor a blank run.
    return u >= 1 && u <= ' ';
}

} // namespace

// Compares byte by byte after ASCII upper-casing; when one string is a prefix of the other, the
// shorter sorts first. "abc" against "ABD" gives -1 at 'C' < 'D', and "ab" against "ABC" gives -1
// by length.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = UpperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char cb = UpperAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ===== TStrings =====

WINLIB_DEFINE_CLASS(TStrings, TPersistent, nullptr)
WINLIB_DEFINE_CLASS(TStringList, TStrings, nullptr)

void TStrings::DefineProperties(TFiler& filer) {
    // Defines the form-file property "Strings". The last argument makes it written only when the
    // list has at least one line.
    filer.DefineProperty(
        "Strings",
        [this](TReader& reader) {
            // Every line is read before the list is touched, so a bad value changes nothing.
            const std::optional<std::vector<std::string>> lines = reader.ReadStringList();
            // When no list was read, the lines stay as they were.
            if (!lines) return;
            if (!BeginUpdate()) return; // an OnChanging handler freed the list
            // The catch ends the update before rethrowing, so a failed Add still leaves the update
            // count balanced.
            try {
                Clear();
                for (const std::string& line : *lines) Add(line);
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
        },
        [this](TWriter& writer) {
            // Writes each line as a string between list markers; objects are not saved.
            writer.WriteListBegin();
            const int32_t count = GetCount();
            for (int32_t i = 0; i < count; ++i) writer.WriteString(Get(i));
            writer.WriteListEnd();
        },
        GetCount() > 0);
}

void TStrings::Assign(const TPersistent* source) {
    // Sources that are not string lists go to TPersistent's Assign.
    if (const auto* strings = source ? source->As<TStrings>() : nullptr) {
        AssignStrings(*strings);
        return;
    }
    TPersistent::Assign(source);
}

// The base list holds no objects; subclasses that do override this and PutObject.
TObject* TStrings::GetObject(int32_t) const { return nullptr; }

void TStrings::Put(int32_t index, const std::string& s) {
    // Takes the object before the line is deleted, so the re-inserted line keeps it.
    TObject* object = GetObject(index);
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        Delete(index);
        InsertObject(index, s, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::PutObject(int32_t, TObject*) {}

// Appends at the current count and returns that count as the new index.
int32_t TStrings::Add(const std::string& s) {
    const int32_t index = GetCount();
    Insert(index, s);
    return index;
}

int32_t TStrings::AddObject(const std::string& s, TObject* object) {
    const int32_t index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int32_t index, const std::string& s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings) {
    // Copy first: [strings] may be this very list.
    const int32_t count = strings.GetCount();
    // Copies texts and objects first, so adding a list to itself adds each line once instead of
    // looping on its own growth.
    std::vector<std::pair<std::string, TObject*>> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) lines.emplace_back(strings.Get(i), strings.GetObject(i));
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        for (auto& [text, object] : lines) AddObject(text, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::AssignStrings(const TStrings& source) {
    // Returning on self-assignment matters: Clear would otherwise empty the source before it is
    // copied.
    if (&source == this) return;
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        Clear();
        AddStrings(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
    // Both indexes are checked before any change is made.
    CheckIndex(index1, GetCount());
    CheckIndex(index2, GetCount());
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        const std::string text1 = Get(index1);
        TObject* object1 = GetObject(index1);
        // Put deletes and re-inserts the line, keeping index1's old object, so PutObject then sets
        // the object explicitly.
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, text1);
        PutObject(index2, object1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Move(int32_t curIndex, int32_t newIndex) {
    // Moving to the same index does nothing, without even checking the index.
    if (curIndex == newIndex) return;
    const int32_t count = GetCount();
    CheckIndex(curIndex, count);
    CheckIndex(newIndex, count);
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        const std::string text = Get(curIndex);
        TObject* object = GetObject(curIndex);
        // newIndex applies to the list after removal. Moving 0 to 2 in a, b, c leaves b, c and
        // inserts a at 2, giving b, c, a.
        Delete(curIndex);
        InsertObject(newIndex, text, object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int32_t TStrings::IndexOf(std::string_view s) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // Returns the first line that SameText matches to [s].
        if (SameText(Get(i), s)) return i;
    }
    return -1;
}

int32_t TStrings::IndexOfName(std::string_view name) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string line = Get(i);
        const size_t eq = line.find('=');
        // The name is the text before the first '=' (for "Key=A=B" it is "Key"); lines without '='
        // never match.
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name)) return i;
    }
    return -1;
}

int32_t TStrings::IndexOfObject(const TObject* object) const {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (GetObject(i) == object) return i;
    }
    return -1;
}

bool TStrings::Equals(const TStrings& strings) const {
    const int32_t count = GetCount();
    if (count != strings.GetCount()) return false;
    for (int32_t i = 0; i < count; ++i) {
        // Compares texts exactly, case included, and ignores objects.
        if (Get(i) != strings.Get(i)) return false;
    }
    return true;
}

void TStrings::CheckIndex(int32_t index, int32_t count) const {
    // Valid indexes run from 0 to count - 1; anything else throws ListIndexError.
    if (index < 0 || index >= count) throw ListIndexError(index);
}

std::string TStrings::GetString(int32_t index) const {
    CheckIndex(index, GetCount());
    return Get(index);
}

std::string_view TStrings::ViewString(int32_t index, std::string& scratch) const {
    // The view points into [scratch], so it is valid only as long as [scratch] lives unchanged.
    scratch = GetString(index);
    return scratch;
}

void TStrings::SetString(int32_t index, const std::string& s) {
    CheckIndex(index, GetCount());
    Put(index, s);
}

TObject* TStrings::GetObjectAt(int32_t index) const {
    CheckIndex(index, GetCount());
    return GetObject(index);
}

void TStrings::SetObjectAt(int32_t index, TObject* object) {
    CheckIndex(index, GetCount());
    PutObject(index, object);
}

std::string TStrings::GetName(int32_t index) const {
    const std::string line = GetString(index);
    const size_t eq = line.find('=');
    // A line without '=' has an empty name.
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStrings::GetValue(std::string_view name) const {
    const int32_t index = IndexOfName(name);
    if (index < 0) return {};
    const std::string line = Get(index);
    // The value is everything after the first '=', so "a=b=c" gives "b=c".
    return line.substr(line.find('=') + 1);
}

void TStrings::SetValue(std::string_view name, const std::string& value) {
    const int32_t index = IndexOfName(name);
    // An empty value deletes the named line, or does nothing if the name is absent.
    if (value.empty()) {
        if (index >= 0) Delete(index);
        return;
    }
    std::string line(name);
    line += '=';
    line += value;
    // An unknown name appends a new line; a known one is replaced in place.
    if (index < 0)
        Add(line);
    else
        Put(index, line);
}

// Every line, the last one included, ends with '\n', so an empty list gives "" and a, b gives
// "a\nb\n".
std::string TStrings::GetTextStr() const {
    const int32_t count = GetCount();
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text += Get(i);
        text += '\n';
    }
    return text;
}

void TStrings::SetTextStr(std::string_view text) {
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        Clear();
        // Splitting the text into lines is left to ForEachTextLine.
        ForEachTextLine(text, [this](std::string_view line) { Add(std::string(line)); });
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SetText(const char* text) {
    // A null pointer clears the list, like an empty text.
    SetTextStr(text ? std::string_view(text, std::strlen(text)) : std::string_view());
}

std::string TStrings::GetCommaText() const {
    const int32_t count = GetCount();
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        const std::string s = Get(i);
        // Empty strings are quoted too, so that the text reads back to the same lines.
        const bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
                               return c == '\0' || IsBlank(c) || c == '"' || c == ',';
                           });
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            // An embedded quote is doubled so the reader takes it as part of the text.
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

void TStrings::SetCommaText(std::string_view text) {
    if (!BeginUpdate()) return; // an OnChanging handler freed the list
    try {
        Clear();
        size_t p = 0;
        const auto skipBlanks = [&] {
            while (p < text.size() && IsBlank(text[p])) ++p;
        };
        skipBlanks();
        while (p < text.size()) {
            std::string item;
            // Inside quotes, "" stands for one quote and a single quote closes the item. With no
            // closing quote, the rest of the text is the item.
            if (text[p] == '"') {
                ++p;
                while (p < text.size()) {
                    if (text[p] == '"') {
                        if (p + 1 < text.size() && text[p + 1] == '"') {
                            item += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    item += text[p++];
                }
            } else {
                while (p < text.size() && text[p] != ',' && !IsBlank(text[p])) item += text[p++];
            }
            Add(item);
            skipBlanks();
            // Only one comma is consumed per item. In a,,b the second comma starts an empty item,
            // giving a, "", b; a trailing comma, as in a, gives only a.
            if (p < text.size() && text[p] == ',') {
                ++p;
                skipBlanks();
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Reads from the stream's current position to its end, not from its start.
void TStrings::LoadFromStream(TStream& stream) { SetTextStr(stream.ReadRest()); }

void TStrings::SaveToStream(TStream& stream) const {
    const std::string text = GetTextStr();
    // Writes the Text form, with a '\n' after each line.
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveFileBytes(fileName, GetTextStr()); }

bool TStrings::BeginUpdate() {
    // The state hook runs while the count is still 0, so the list reports "changing" once.
    if (m_updateCount == 0) {
        // The weak pointer tracks the list's life token. If the OnChanging handler destroyed the
        // list, the token expires and the method returns without touching a member.
        const std::weak_ptr<const char> alive = m_lifeToken;
        SetUpdateState(true);
        if (alive.expired()) return false;
    }
    // Nested calls only raise the count; only the outermost call reports the change.
    ++m_updateCount;
    return true;
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below 0.
    if (m_updateCount == 0) return;
    // The count is lowered before the hook runs, so at 0 the hook sees no update in progress and
    // OnChange fires once.
    if (--m_updateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ===== TStringList =====

std::string TStringList::Get(int32_t index) const {
    // Goes through ViewString, which returns a view of the stored text, so the line is copied only
    // once.
    std::string unused;
    return std::string(ViewString(index, unused));
}

std::string_view TStringList::ViewString(int32_t index, std::string&) const {
    CheckIndex(index, GetCount());
    return m_items[static_cast<size_t>(index)].text;
}

TObject* TStringList::GetObject(int32_t index) const {
    CheckIndex(index, GetCount());
    return m_items[static_cast<size_t>(index)].object;
}

void TStringList::Put(int32_t index, const std::string& s) {
    // A sorted list refuses Put, since a new text could break the order.
    if (m_sorted) throw EStringListError::SortedList();
    CheckIndex(index, GetCount());
    if (!Changing()) return;
    // Checked again because the OnChanging handler may have shrunk the list.
    CheckIndex(index, GetCount());
    m_items[static_cast<size_t>(index)].text = s;
    Changed();
}

void TStringList::PutObject(int32_t index, TObject* object) {
    CheckIndex(index, GetCount());
    if (!Changing()) return;
    CheckIndex(index, GetCount());
    m_items[static_cast<size_t>(index)].object = object;
    Changed();
}

void TStringList::InsertItem(int32_t index, const std::string& s, TObject* object) {
    if (!Changing()) return;
    // [index] may equal the count, which appends.
    CheckIndex(index, GetCount() + 1);
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Insert(int32_t index, const std::string& s) {
    if (m_sorted) throw EStringListError::SortedList();
    CheckIndex(index, GetCount() + 1);
    InsertItem(index, s, nullptr);
}

void TStringList::Delete(int32_t index) {
    CheckIndex(index, GetCount());
    if (!Changing()) return;
    CheckIndex(index, GetCount());
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (m_items.empty()) return;
    if (!Changing()) return;
    m_items.clear();
    Changed();
}

int32_t TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int32_t TStringList::AddObject(const std::string& s, TObject* object) {
    int32_t index = GetCount();
    if (m_sorted) {
        // Find sets [index] to the equal line or to the insertion point that keeps the order. With
        // dupAccept, the duplicate goes before the first equal line.
        if (Find(s, index)) {
            if (m_duplicates == dupIgnore) return index;
            if (m_duplicates == dupError) throw EStringListError::Duplicate();
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
    CheckIndex(index1, GetCount());
    CheckIndex(index2, GetCount());
    if (!Changing()) return;
    CheckIndex(index1, GetCount());
    CheckIndex(index2, GetCount());
    std::swap(m_items[static_cast<size_t>(index1)], m_items[static_cast<size_t>(index2)]);
    Changed();
}

void TStringList::Move(int32_t curIndex, int32_t newIndex) {
    // Refuse before anything is removed, so a failed move loses no line.
    if (m_sorted && curIndex != newIndex) throw EStringListError::SortedList();
    if (curIndex == newIndex) return;
    CheckIndex(curIndex, GetCount());
    CheckIndex(newIndex, GetCount());
    if (!Changing()) return;
    CheckIndex(curIndex, GetCount());
    CheckIndex(newIndex, GetCount());
    // The item is moved out and the vector closes the gap; newIndex then applies to the shortened
    // list.
    Item item = std::move(m_items[static_cast<size_t>(curIndex)]);
    m_items.erase(m_items.begin() + curIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(item));
    Changed();
}

int32_t TStringList::IndexOf(std::string_view s) const {
    if (!m_sorted) {
        // Compare in place: the base class would copy every line through Get.
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (SameText(m_items[i].text, s)) return static_cast<int32_t>(i);
        }
        return -1;
    }
    // The binary search finds an equal line; with dupAccept it finds the first of them.
    int32_t index = 0;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(std::string_view s, int32_t& index) const {
    // An unsorted list searches linearly and reports the count as the insertion point when nothing
    // matches.
    if (!m_sorted) {
        index = IndexOf(s);
        if (index >= 0) return true;
        index = GetCount();
        return false;
    }
    int32_t low = 0;
    // Binary search over the whole list; it is only correct while the items are in CompareText
    // order.
    int32_t high = GetCount() - 1;
    bool found = false;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int c = CompareText(m_items[static_cast<size_t>(mid)].text, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            // Without dupAccept, setting low to mid ends the loop at once with low on the match.
            // With dupAccept, high keeps narrowing to the left.
            if (c == 0) {
                found = true;
                // With duplicates accepted, keep searching left for the first equal string.
                if (m_duplicates != dupAccept) low = mid;
            }
        }
    }
    // low is the match or the insertion point. Looking for "b" in a, c: mid 0 has "a" < "b", so
    // low becomes 1; mid 1 has "c" > "b", so high becomes 0, and the result is 1.
    index = low;
    return found;
}

void TStringList::Sort() {
    if (m_items.size() < 2) return;
    if (!Changing()) return;
    // A stable sort keeps equal lines in their old order, and objects move with their lines.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted) return;
    const std::weak_ptr<const char> alive = LifeToken();
    if (sorted) Sort();
    // Sort fires change events, and a handler may destroy the list, so the flag is set only if the
    // list still exists.
    if (alive.expired()) return; // a change handler freed the list
    // Turning sorting off keeps the current order.
    m_sorted = sorted;
}

void TStringList::SetUpdateState(bool updating) {
    // BeginUpdate and EndUpdate call this while the count is 0, so OnChanging and OnChange each
    // fire once per batch.
    if (updating)
        Changing();
    else
        Changed();
}

void TStringList::DoChanging() { OnChanging(this); }

void TStringList::DoChange() { OnChange(this); }

bool TStringList::Changing() {
    // During an update no event fires and the change always goes ahead.
    if (GetUpdateCount() != 0) return true;
    const std::weak_ptr<const char> alive = LifeToken();
    DoChanging();
    // Returns false if the handler destroyed the list, so the caller stops before touching
    // members.
    return !alive.expired();
}

void TStringList::Changed() {
    // Inside an update the event is held back; EndUpdate reports it once at the end.
    if (GetUpdateCount() == 0) DoChange();
}

} // namespace kelvory::winlib
