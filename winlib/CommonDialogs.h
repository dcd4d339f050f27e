// CommonDialogs.h — the file dialog components TOpenDialog and TSaveDialog.
// They are components a form owns and streams with its published properties; Execute hands the
// dialog's settings to the dialog service (Dialogs.h), so tests answer them like any other box.
#pragma once

#include "winlib/Component.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvory::winlib {

struct TFileDialogOptions;

enum TOpenOption : uint8_t {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden,
};
// A set of TOpenOption: bit n stands for the option of value n.
using TOpenOptions = uint32_t;
constexpr TOpenOptions OpenOptionBit(TOpenOption option) { return TOpenOptions(1) << option; }

const TTypeInfo& OpenOptionsType();

class TCommonDialog : public TComponent {
    WINLIB_OBJECT
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    // Shows the dialog; true when the user chose.
    virtual bool Execute() = 0;
};

class TOpenDialog : public TCommonDialog {
    WINLIB_OBJECT
public:
    explicit TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}

    const std::string& GetDefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const std::string& value) { m_defaultExt = value; }
    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(const std::string& value) { m_fileName = value; }
    const std::string& GetFilter() const { return m_filter; }
    void SetFilter(const std::string& value) { m_filter = value; }
    int32_t GetFilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int32_t value) { m_filterIndex = value; }
    const std::string& GetInitialDir() const { return m_initialDir; }
    void SetInitialDir(const std::string& value) { m_initialDir = value; }
    TOpenOptions GetOptions() const { return m_options; }
    void SetOptions(TOpenOptions value) { m_options = value; }
    bool HasOption(TOpenOption option) const { return (m_options & OpenOptionBit(option)) != 0; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& value) { m_title = value; }

    // On a choice FileName takes the chosen file (with DefaultExt added when it has no extension)
    // and the result is true; on cancel FileName stays as it was.
    bool Execute() override;

protected:
    TFileDialogOptions ServiceOptions() const;
    // Takes the service's answer: a choice becomes FileName; true when there was one.
    bool TakeChoice(const std::optional<std::string>& chosen);

private:
    std::string m_defaultExt;
    std::string m_fileName;
    std::string m_filter;
    int32_t m_filterIndex = 1;
    std::string m_initialDir;
    TOpenOptions m_options = OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing);
    std::string m_title;
};

class TSaveDialog : public TOpenDialog {
    WINLIB_OBJECT
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    bool Execute() override;
};

// An open dialog for pictures: its filter starts as the picture files the library reads.
class TOpenPictureDialog : public TOpenDialog {
    WINLIB_OBJECT
public:
    explicit TOpenPictureDialog(TComponent* owner);
};

// The filter of a new picture open dialog.
inline constexpr const char* PictureFilter =
    "All (*.bmp;*.jpg;*.jpeg;*.ico)|*.bmp;*.jpg;*.jpeg;*.ico|Bitmaps (*.bmp)|*.bmp|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Icons (*.ico)|*.ico";

} // namespace kelvory::winlib
