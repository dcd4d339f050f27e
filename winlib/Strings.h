// Strings.h — TStrings, the abstract list of strings with objects, and TStringList.
// Strings are byte strings (UTF-8 by convention). Text joins lines with LF and reads lines ended
// by CR, LF or CR LF; files are read and written as bytes. Names, Values, IndexOf and sorting
// compare with ASCII-only case folding.
#pragma once

#include "winlib/Event.h"
#include "winlib/Persistent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

class TStream;

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

// Compares ASCII-case-insensitively, upper-casing 'a'..'z'; <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);

// Calls [line] with each line of [text], as a list takes its text: a line ends at CR, LF or
// CR LF, and a break at the very end starts no further line.
template<typename F>
void ForEachTextLine(std::string_view text, F&& line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        line(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r') {
            ++end;
            if (end < text.size() && text[end] == '\n') ++end; // CR LF is one line end
        } else if (end < text.size()) {
            ++end; // LF
        }
        start = end;
    }
}

class TStrings : public TPersistent {
    WINLIB_OBJECT
public:
    TStrings() = default;

    // Copies the lines and objects of another string list; other sources as TPersistent does.
    void Assign(const TPersistent* source) override;
    // Streams the lines as the value "Strings": a list of strings.
    void DefineProperties(TFiler& filer) override;

    // ----- the operations a descendant provides -----
    virtual int32_t GetCount() const = 0;
    // [index] is checked by the caller-facing members below, never by these.
    virtual std::string Get(int32_t index) const = 0;
    virtual TObject* GetObject(int32_t index) const;
    virtual void Put(int32_t index, const std::string& s);
    virtual void PutObject(int32_t index, TObject* object);
    virtual void Insert(int32_t index, const std::string& s) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;

    // ----- list operations -----
    virtual int32_t Add(const std::string& s);
    void Append(const std::string& s) { Add(s); }
    virtual int32_t AddObject(const std::string& s, TObject* object);
    void InsertObject(int32_t index, const std::string& s, TObject* object);
    virtual void AddStrings(const TStrings& strings);
    virtual void Exchange(int32_t index1, int32_t index2);
    virtual void Move(int32_t curIndex, int32_t newIndex);
    // Replaces the content by that of [source] (strings and objects).
    void AssignStrings(const TStrings& source);

    virtual int32_t IndexOf(std::string_view s) const;
    int32_t IndexOfName(std::string_view name) const;
    int32_t IndexOfObject(const TObject* object) const;
    bool Equals(const TStrings& strings) const;

    // ----- checked indexed access (EListError "List index out of bounds (n)") -----
    std::string GetString(int32_t index) const;
    // GetString's text as a view: of the line itself where the list keeps its lines as text (valid
    // until the list changes), else of [scratch], which receives the line.
    virtual std::string_view ViewString(int32_t index, std::string& scratch) const;
    void SetString(int32_t index, const std::string& s);
    TObject* GetObjectAt(int32_t index) const;
    void SetObjectAt(int32_t index, TObject* object);
    // The part of line [index] before its first '=' (empty when it has none).
    std::string GetName(int32_t index) const;
    // The part after '=' of the first line whose name is [name]; empty when there is none.
    std::string GetValue(std::string_view name) const;
    // Sets that value, adding "name=value" when absent; an empty value deletes the line.
    void SetValue(std::string_view name, const std::string& value);

    // ----- text forms -----
    // Every line followed by LF.
    virtual std::string GetTextStr() const;
    // Replaces the lines by those of [text]; CR, LF and CR LF all end a line, and a line end at
    // the very end does not start another line.
    virtual void SetTextStr(std::string_view text);
    // The text as far as its first NUL byte, as a character pointer hands it over.
    void SetText(const char* text);
    std::string GetText() const { return GetTextStr(); }
    std::string GetCommaText() const;
    void SetCommaText(std::string_view text);

    // ----- files and streams (bytes as they are) -----
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromFile(const std::string& fileName);
    // Saves the text through SaveFileBytes: a failed save leaves the old file whole.
    virtual void SaveToFile(const std::string& fileName) const;

    // ----- change batching -----
    // False when an OnChanging handler freed the list: the caller must not touch it again.
    bool BeginUpdate();
    void EndUpdate();
    int32_t GetUpdateCount() const { return m_updateCount; }
    // Expires when the list is destroyed: code that raised one of its events checks it before
    // touching the list again.
    std::weak_ptr<const char> LifeToken() const { return m_lifeToken; }

protected:
    // Called with true by the first BeginUpdate and with false by the last EndUpdate.
    virtual void SetUpdateState(bool updating);
    void CheckIndex(int32_t index, int32_t count) const;

private:
    int32_t m_updateCount = 0;
    std::shared_ptr<const char> m_lifeToken = std::make_shared<const char>('\0');
};

class TStringList : public TStrings {
    WINLIB_OBJECT
public:
    TStringList() = default;

    // Fired before and after every change, once per outermost BeginUpdate/EndUpdate pair.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

    int32_t GetCount() const override { return static_cast<int32_t>(m_items.size()); }
    // Final: ViewString reads the lines where they are kept.
    std::string Get(int32_t index) const final;
    std::string_view ViewString(int32_t index, std::string& scratch) const override;
    TObject* GetObject(int32_t index) const override;
    void Put(int32_t index, const std::string& s) override;
    void PutObject(int32_t index, TObject* object) override;
    void Insert(int32_t index, const std::string& s) override;
    void Delete(int32_t index) override;
    void Clear() override;

    int32_t Add(const std::string& s) override;
    int32_t AddObject(const std::string& s, TObject* object) override;
    void Exchange(int32_t index1, int32_t index2) override;
    void Move(int32_t curIndex, int32_t newIndex) override;
    int32_t IndexOf(std::string_view s) const override;

    // Binary search of a sorted list (linear in an unsorted one): true when found; [index] gets
    // the position of the string, or where it would be inserted.
    virtual bool Find(std::string_view s, int32_t& index) const;
    virtual void Sort();

    bool GetSorted() const { return m_sorted; }
    // Turning Sorted on sorts the list.
    void SetSorted(bool sorted);
    TDuplicates GetDuplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }

protected:
    void SetUpdateState(bool updating) override;
    // Raise OnChanging / OnChange unless an update is in progress. An OnChanging handler may
    // change the list, so the mutators check their indexes again after Changing; it may free
    // the list too, and then Changing answers false and the mutator returns at once.
    virtual bool Changing();
    virtual void Changed();
    // Fire OnChanging / OnChange.
    virtual void DoChanging();
    virtual void DoChange();

private:
    struct Item {
        std::string text;
        TObject* object = nullptr; // observes; a string list never frees its objects
    };
    void InsertItem(int32_t index, const std::string& s, TObject* object);
    void QuickSort();

    std::vector<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
};

} // namespace kelvory::winlib
