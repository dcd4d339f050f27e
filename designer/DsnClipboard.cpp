// DsnClipboard.cpp — cut, copy and paste of designed controls. The clipboard block is a 32-bit
// little-endian count followed by that many bytes of form-file records ("TPF0" and a component
// each, then 0x00), so copies travel between designed forms as they travel through files.
#include "designer/DsnRegister.h"

#include "winlib/ClipboardFormats.h"
#include "winlib/Exception.h"
#include "winlib/Reader.h"
#include "winlib/Writer.h"

namespace kelvory::designer {

using namespace winlib;

namespace {

// The format is looked up by its registered name on every call, so copy and paste meet on the same
// format only through this shared name.
std::string DsnClipboardFormat() { return RegisterClipboardFormat("Dsn_ClipboardFormat"); }

} // namespace

// Copying needs a selection list that holds at least one item and whose items all share one
// parent, as SameParent reports.
bool TDsnRegister::CanCopy() const { return m_targets && !m_targets->Items().empty() && SameParent(); }

void TDsnRegister::Copy() {
    if (!CanCopy()) return;
    std::string records;
    // All selected components go into one records string, written with the owner passed as the
    // writer's root.
    TWriter(records, GetOwner()).WriteComponents(m_targets->Items());
    const auto size = static_cast<uint32_t>(records.size());
    std::string block(4, '\0');
    // The count goes out least significant byte first: 300 bytes of records (0x12C) become 2C 01
    // 00 00.
    for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    block += records;
    SetClipboardData(DsnClipboardFormat(), block);
}

void TDsnRegister::Cut() {
    // The check comes first so that a refused copy deletes nothing. Copy then runs before Delete,
    // so the clipboard already holds the controls when they are removed.
    if (!CanCopy()) return;
    Copy();
    Delete();
}

// With nothing selected, the paste goes onto the stage. With one selection, that selection must be
// a windowed control that accepts children. Two or more selected items refuse the paste.
bool TDsnRegister::CanPaste() {
    if (!m_targets) return false;
    const int32_t count = m_targets->GetCount();
    if (count >= 2) return false;
    if (count == 1) {
        const TComponent* target = m_targets->GetItems(0);
        const auto* control = target ? target->As<TWinControl>() : nullptr;
        if (!control || !control->AcceptsControls()) return false;
    }
    return IsClipboardFormatAvailable(DsnClipboardFormat());
}

// When nothing is selected, the stage control is the parent for pasted controls.
TWinControl* TDsnRegister::PasteZero() { return m_stageControl; }

void TDsnRegister::Paste() {
    if (!CanPaste()) return;
    TComponent* selected = m_targets->GetCount() == 1 ? m_targets->GetItems(0) : nullptr;
    TWinControl* target = selected ? selected->As<TWinControl>() : PasteZero();
    if (!target) return;
    // The selection is emptied before reading, so the read callback fills it with only the pasted
    // controls.
    m_targets->Clear();
    const std::optional<std::string> data = GetClipboardData(DsnClipboardFormat());
    if (!data) return;
    // Another program may have put anything under the format: the count must fit the block.
    uint32_t length = 0;
    // Bytes are folded from the fourth down to the first, so the first byte ends least
    // significant: 2C 01 00 00 gives 300.
    if (data->size() >= 4)
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>((*data)[static_cast<size_t>(i)]);
    if (data->size() < 4 || length > data->size() - 4) throw EReadError("Stream read error");
    // Any bytes after the counted records are ignored.
    const std::string records = data->substr(4, length);

    TReaderOptions options;
    options.Root = GetOwner();
    options.Owner = GetOwner();
    options.Parent = target;
    // CheckName gets each pasted component's name by reference and may change it before it is set.
    options.OnSetName = [this](TComponent* component, std::string& name) { CheckName(component, name); };
    options.OnComponentRead = [this](TComponent* component) { ComponentsProcClipbrd(component); };
    TReader(records, options).ReadComponents();

    if (!m_targets) return;
    const int32_t count = m_targets->GetCount();
    // The last pasted control becomes the anchor of the new selection.
    if (count > 0) m_anchor = m_targets->GetItems(count - 1);
    m_targets->SetPosition();
}

// Runs once for each component read. Components that are not controls are skipped and stay out of
// the selection.
void TDsnRegister::ComponentsProcClipbrd(TComponent* component) {
    auto* control = component ? component->As<TControl>() : nullptr;
    if (!control) return;
    if (auto* windowed = control->As<TWinControl>()) SetSubClass(windowed);
    if (const TWinControl* parent = control->GetParent()) {
        // A control whose left edge lies past its parent is pulled back inside. For example, left
        // 250 and width 50 in a 200-wide parent becomes 150. The checks for below zero come
        // afterwards, so a control wider than its parent ends at 0.
        if (control->GetLeft() > parent->GetWidth()) control->SetLeft(parent->GetWidth() - control->GetWidth());
        if (control->GetLeft() < 0) control->SetLeft(0);
        if (control->GetTop() > parent->GetHeight()) control->SetTop(parent->GetHeight() - control->GetHeight());
        if (control->GetTop() < 0) control->SetTop(0);
    }
    // The list is created here if it does not exist yet, so the first pasted control always has
    // somewhere to go.
    if (!m_targets) CreateList();
    m_targets->Add(control);
}

} // namespace kelvory::designer
