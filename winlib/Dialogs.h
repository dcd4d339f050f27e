// Dialogs.h — the dialog service: every message box, input box, file and folder dialog, and every
// modal form, goes through one replaceable object.
// The real service shows Qt dialogs. The scripted service (for tests) shows nothing: it answers
// each dialog from a queue of canned answers and keeps a transcript of every text it was asked to
// show. A test selects it in-process with SetDialogService; a test that starts a program as a
// process selects it through the environment:
//   KELVORY_TEST_DIALOGS=<file>  one answer per line, taken in order (see TScriptedDialogService)
//   KELVORY_TEST_LOG=<file>      each dialog appends one transcript line (see FormatRecord)
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvory::winlib {

// MessageBox flags: the button set in bits 0-3, the icon in bits 4-7, the default button in 8-11.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONSTOP = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFBUTTON4 = 0x300;
inline constexpr uint32_t MB_DEFMASK = 0xF00;

// MessageBox results; 0 means the flags named no button set.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Modal results (mrNone .. mrYesToAll).
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of MessageDlg, one bit each in the order of the modal results they give.
using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;
inline constexpr TMsgDlgButtons mbAbort = 1u << 4;
inline constexpr TMsgDlgButtons mbRetry = 1u << 5;
inline constexpr TMsgDlgButtons mbIgnore = 1u << 6;
inline constexpr TMsgDlgButtons mbAll = 1u << 7;
inline constexpr TMsgDlgButtons mbNoToAll = 1u << 8;
inline constexpr TMsgDlgButtons mbYesToAll = 1u << 9;
inline constexpr TMsgDlgButtons mbHelp = 1u << 10;

// One button a dialog offers: its caption in the transcript and answer files, and what it returns.
struct TDialogButton {
    std::string_view name;
    int result;
};

// The buttons of a MessageBox button set, in display order; empty for an unknown set.
std::vector<TDialogButton> MessageBoxButtons(uint32_t flags);
// The result of the default button of a MessageBox (MB_DEFBUTTONn, the first when out of range).
int MessageBoxDefault(uint32_t flags);
// The buttons of a MessageDlg button set, in display order.
std::vector<TDialogButton> MessageDlgButtons(TMsgDlgButtons buttons);

struct TFileDialogOptions {
    std::string Title;
    std::string Filter; // "Text (*.txt)|*.txt|All|*.*"
    int FilterIndex = 1;
    std::string InitialDir;
    std::string FileName;
    std::string DefaultExt; // appended (after a dot) to a chosen name without an extension
    bool FileMustExist = false;
    bool OverwritePrompt = false;
};

// The text of one shown dialog, as the scripted service records it.
struct TDialogRecord {
    std::string Kind; // "MessageBox", "MessageDlg", "ShowMessage", "InputBox", "Open", "Save", "Folder", "ShowModal"
    std::string Caption;
    std::string Text;
    std::string Answer; // the button name, the text given, the file chosen, or "<Cancel>"
};
// One line: Kind|Caption|Text|Answer, with backslash, bar, CR and LF escaped as \\ \| \r \n.
std::string FormatRecord(const TDialogRecord& record);

class TDialogService {
public:
    virtual ~TDialogService() = default;

    // The result is IDOK..IDNO, or 0 when [flags] names no button set.
    virtual int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) = 0;
    // The result is the modal result of the chosen button.
    virtual int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
    // The text entered, or nothing when cancelled.
    virtual std::optional<std::string> InputQuery(std::string_view caption, std::string_view prompt,
                                                  std::string_view value) = 0;
    virtual std::optional<std::string> OpenFile(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> SaveFile(const TFileDialogOptions& options) = 0;
    virtual std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view start) = 0;
    // Runs a modal form: [runLoop] shows it and runs its modal loop until it has a modal result.
    virtual int ShowModal(std::string_view caption, const std::function<int()>& runLoop) = 0;
};

// The service in use: the one set last, else the one the environment selects, else the Qt one.
TDialogService& DialogService();
// Installs [service] and returns the previous one (null when none was made yet).
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// Shows Qt dialogs.
class TQtDialogService final : public TDialogService {
public:
    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) override;
    int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    std::optional<std::string> InputQuery(std::string_view caption, std::string_view prompt,
                                          std::string_view value) override;
    std::optional<std::string> OpenFile(const TFileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override;
    std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view start) override;
    int ShowModal(std::string_view caption, const std::function<int()>& runLoop) override;
};

// Answers from a queue and records every dialog. An answer is one line:
//   a message box or message dialog takes a button name ("OK", "Yes", "NoToAll"; case-blind) and
//     falls back to its default button when the queue is empty or the name is not among its buttons;
//   an input box, file or folder dialog takes the text itself, or "<Cancel>"; empty queue: cancel;
//   ShowModal takes "modal <n>" to return n without running the form's loop; anything else (or an
//     empty queue) leaves the answer in the queue and runs the loop.
class TScriptedDialogService final : public TDialogService {
public:
    TScriptedDialogService() = default;
    explicit TScriptedDialogService(std::vector<std::string> answers);

    void Answer(std::string answer) { m_answers.push_back(std::move(answer)); }
    const std::vector<TDialogRecord>& Transcript() const { return m_transcript; }
    size_t PendingAnswers() const { return m_answers.size(); }
    // Appends every later record to [path] as one FormatRecord line.
    void SetLogFile(std::string path) { m_logFile = std::move(path); }

    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) override;
    int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(std::string_view text, std::string_view caption) override;
    std::optional<std::string> InputQuery(std::string_view caption, std::string_view prompt,
                                          std::string_view value) override;
    std::optional<std::string> OpenFile(const TFileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const TFileDialogOptions& options) override;
    std::optional<std::string> SelectDirectory(std::string_view caption, std::string_view start) override;
    int ShowModal(std::string_view caption, const std::function<int()>& runLoop) override;

private:
    std::optional<std::string> NextAnswer();
    int ChooseButton(const std::vector<TDialogButton>& buttons, int defaultResult, std::string& name);
    std::optional<std::string> TextAnswer();
    void Record(TDialogRecord record);

    std::deque<std::string> m_answers;
    std::vector<TDialogRecord> m_transcript;
    std::string m_logFile;
};

// Adds [defaultExt] to [fileName] when the name has no extension and [defaultExt] is not empty.
std::string ApplyDefaultExt(const std::string& fileName, std::string_view defaultExt);

// Conveniences over DialogService().
void ShowMessage(std::string_view text);
int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons);
// The text entered, or [defaultValue] when cancelled.
std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue);
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);

// The caption ShowMessage uses (the application's title); set by the application object.
void SetMessageCaption(std::string caption);
const std::string& MessageCaption();

} // namespace kelvory::winlib
