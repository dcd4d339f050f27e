// CommonDialogs.cpp — the file dialog components over the dialog service.
#include "winlib/CommonDialogs.h"

#include "winlib/ClassDefinition.h"
#include "winlib/Dialogs.h"

namespace kelvory::winlib {

// Builds the type of the Options property once, on first call: an enumeration of the option names,
// then a 32-bit set over it. The names follow the declaration order of TOpenOption, so position n
// in the list names the option whose bit is 1 << n.
const TTypeInfo& OpenOptionsType() {
    static const TTypeInfo element = TTypeInfo::Enumeration(
        "TOpenOption",
        {"ofReadOnly",        "ofOverwritePrompt",  "ofHideReadOnly",       "ofNoChangeDir",         "ofShowHelp",
         "ofNoValidate",      "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist",       "ofFileMustExist",
         "ofCreatePrompt",    "ofShareAware",       "ofNoReadOnlyReturn",   "ofNoTestFileCreate",    "ofNetworkButton",
         "ofNoLongNames",     "ofOldStyleDialog",   "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing",
         "ofDontAddToRecent", "ofForceShowHidden"});
    static const TTypeInfo type = TTypeInfo::Set("TOpenOptions", element, TOrdType::U32);
    return type;
}

WINLIB_DEFINE_ABSTRACT_CLASS(TCommonDialog, TComponent, nullptr)

WINLIB_DEFINE_CLASS(TOpenDialog, TCommonDialog, [](TClassMembers& m) {
    m.Add(Prop("DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt));
    m.Add(Prop("FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName));
    m.Add(Prop("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter));
    // The defaults given for FilterIndex and Options equal the field initialisers in the class, so
    // a new dialog starts at its declared default.
    m.Add(Prop("FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex).Default(1));
    m.Add(Prop("InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir));
    m.Add(Prop("Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions, OpenOptionsType())
              .Default(OpenOptionBit(ofHideReadOnly) | OpenOptionBit(ofEnableSizing)));
    m.Add(Prop("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle));
})

WINLIB_DEFINE_CLASS(TSaveDialog, TOpenDialog, nullptr)
WINLIB_DEFINE_CLASS(TOpenPictureDialog, TOpenDialog, nullptr)

TOpenPictureDialog::TOpenPictureDialog(TComponent* owner) : TOpenDialog(owner) { SetFilter(PictureFilter); }

// Of the option bits, only ofFileMustExist and ofOverwritePrompt reach the dialog service. The
// other bits are kept and streamed but change nothing the service is asked.
TFileDialogOptions TOpenDialog::ServiceOptions() const {
    TFileDialogOptions o;
    o.Title = m_title;
    o.Filter = m_filter;
    o.FilterIndex = m_filterIndex;
    o.InitialDir = m_initialDir;
    o.FileName = m_fileName;
    o.DefaultExt = m_defaultExt;
    o.FileMustExist = HasOption(ofFileMustExist);
    o.OverwritePrompt = HasOption(ofOverwritePrompt);
    return o;
}

// An empty optional means the user cancelled, and FileName is left untouched. A chosen path passes
// through ApplyDefaultExt with DefaultExt before it replaces FileName.
bool TOpenDialog::TakeChoice(const std::optional<std::string>& chosen) {
    if (!chosen) return false;
    m_fileName = ApplyDefaultExt(*chosen, m_defaultExt);
    return true;
}

// The open dialog asks the service's OpenFile, and TakeChoice turns the answer into FileName and
// the result.
bool TOpenDialog::Execute() { return TakeChoice(DialogService().OpenFile(ServiceOptions())); }

// The save dialog sends the same settings but asks SaveFile instead, so only the service call
// differs from the open dialog.
bool TSaveDialog::Execute() { return TakeChoice(DialogService().SaveFile(ServiceOptions())); }

} // namespace kelvory::winlib
