// Dialogs.cpp — the Qt dialog service, the scripted one for tests, and the choice between them.
#include "winlib/Dialogs.h"

#include "winlib/Looks.h"
#include "winlib/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>

namespace kelvory::winlib {

namespace {

// Button sets of MessageBox, indexed by the low four bits of the flags.
const std::vector<TDialogButton> MessageBoxSets[] = {
    {{"OK", IDOK}},
    {{"OK", IDOK}, {"Cancel", IDCANCEL}},
    {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}},
    {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}},
    {{"Yes", IDYES}, {"No", IDNO}},
    {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}},
};

// MessageDlg buttons in bit order.
constexpr TDialogButton MessageDlgSet[] = {
    {"Yes", mrYes},     {"No", mrNo},         {"OK", mrOk},   {"Cancel", mrCancel},   {"Abort", mrAbort},
    {"Retry", mrRetry}, {"Ignore", mrIgnore}, {"All", mrAll}, {"NoToAll", mrNoToAll}, {"YesToAll", mrYesToAll},
    {"Help", mrNone},
};

// Indexed by the TMsgDlgType value. The empty entry of mtCustom makes MessageDlgCaption fall back
// to the application title.
constexpr std::string_view MessageDlgCaptions[] = {"Warning", "Error", "Information", "Confirm", ""};

// The caption of a message dialog of [type]; a custom dialog, or a type number outside the
// table (host code may pass one through), carries the application's title.
std::string_view MessageDlgCaption(TMsgDlgType type) {
    const auto index = static_cast<size_t>(type);
    // Example: mtError (1) gives "Error". mtCustom (4) hits the empty entry, and a cast value of 7
    // is past the end, so both take MessageCaption().
    if (index < std::size(MessageDlgCaptions) && !MessageDlgCaptions[index].empty()) return MessageDlgCaptions[index];
    return MessageCaption();
}

// This answer line cancels a text dialog in the scripted service, and it is the Answer recorded
// for any cancel. It is matched exactly, so "<cancel>" counts as text.
constexpr std::string_view CancelAnswer = "<Cancel>";

// Folds only ASCII a-z, so the answer "yestoall" matches the button "YesToAll"; all other bytes
// must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

// A function-local static, built on first call. It holds the title that MessageCaption returns and
// stays empty until SetMessageCaption.
std::string& CaptionStore() {
    static std::string caption;
    return caption;
}

// Owns the installed service. It stays null until DialogService builds one or SetDialogService
// installs one.
std::unique_ptr<TDialogService>& CurrentService() {
    static std::unique_ptr<TDialogService> service;
    return service;
}

// The service the environment asks for, or the Qt one.
std::unique_ptr<TDialogService> ServiceFromEnvironment() {
    // Either variable alone selects the scripted service. With only the log set, the queue is
    // empty, so every dialog takes its default button or cancels.
    const char* answers = std::getenv("KELVORY_TEST_DIALOGS");
    const char* log = std::getenv("KELVORY_TEST_LOG");
    if (!answers && !log) return std::make_unique<TQtDialogService>();
    std::vector<std::string> lines;
    if (answers) {
        // A file that cannot be opened reads as no lines, which gives the same empty queue.
        std::ifstream in(answers, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Strips the CR of CRLF line ends, so "Yes\r" still names the Yes button.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
        }
    }
    auto service = std::make_unique<TScriptedDialogService>(std::move(lines));
    if (log) service->SetLogFile(log);
    return service;
}

QString QtFilter(std::string_view filter) {
    // "Desc|pattern|Desc|pattern" -> "Desc (pattern);;Desc (pattern)", ';' in patterns -> ' '.
    QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken two at a time, and a trailing description without a pattern is dropped.
    // Example: "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QMessageBox::Icon QtIcon(uint32_t flags) {
    // The icon sits in bits 4-7. MB_ICONERROR and MB_ICONSTOP equal MB_ICONHAND, so they also give
    // Critical; any other nibble gives no icon.
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// What Escape and the window's close button answer for a button set: Cancel where there is
// one, else No, else Abort, else OK; a lone button of any other kind answers itself. The
// message box and message dialog results share these numbers.
int EscapeResult(const std::vector<TDialogButton>& buttons) {
    // The search follows priority order, not button order. Yes/No/Cancel gives IDCANCEL (2),
    // Yes/No gives IDNO (7) and Abort/Retry/Ignore gives IDABORT (3). mrCancel, mrNo, mrAbort and
    // mrOk have the same numbers, so the search also serves MessageDlg sets.
    for (const int wanted : {IDCANCEL, IDNO, IDABORT, IDOK})
        for (const TDialogButton& b : buttons)
            if (b.result == wanted) return wanted;
    // A lone Help button of MessageDlg answers mrNone (0). Two buttons with none of the four, such
    // as Yes and All, also give 0.
    return buttons.size() == 1 ? buttons[0].result : 0;
}

// Runs a Qt message box with [buttons]; the result of the pressed one, [escape] when closed
// without one (Escape and the close button press the escape button when the set has one).
// The window a dialog opens over: the active form, when there is one.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// A dialog takes the look of the windows made now, as the process's other windows do.
int RunDialog(QDialog& dialog) {
    // The look is applied on every run, just before exec blocks in the dialog's own event loop;
    // the exec code is returned unchanged.
    ApplyLook(dialog, CurrentLook());
    return dialog.exec();
}

int RunButtons(QMessageBox& box, const std::vector<TDialogButton>& buttons, int defaultResult, int escape) {
    // Pairs each created button with its result, because clickedButton only yields a pointer.
    std::vector<std::pair<QAbstractButton*, int>> made;
    const int escapeResult = EscapeResult(buttons);
    for (const TDialogButton& b : buttons) {
        QPushButton* pb = box.addButton(ToQString(b.name), QMessageBox::ActionRole);
        made.emplace_back(pb, b.result);
        if (b.result == defaultResult) box.setDefaultButton(pb);
        // If no button carries the escape result, Escape or the close button leaves clickedButton
        // matching none of the made buttons, and [escape] is returned.
        if (b.result == escapeResult) box.setEscapeButton(pb);
    }
    RunDialog(box);
    for (const auto& [button, result] : made)
        if (box.clickedButton() == button) return result;
    return escape;
}

} // namespace

std::vector<TDialogButton> MessageBoxButtons(uint32_t flags) {
    // Example: MB_YESNO | MB_ICONQUESTION = 0x24 masks to 4, the Yes/No set. Values 6 through 15
    // name no set and give an empty list.
    const uint32_t set = flags & MB_TYPEMASK;
    if (set >= std::size(MessageBoxSets)) return {};
    return MessageBoxSets[set];
}

int MessageBoxDefault(uint32_t flags) {
    const std::vector<TDialogButton> buttons = MessageBoxButtons(flags);
    if (buttons.empty()) return 0;
    // The default number sits in bits 8-11. MB_YESNO | MB_DEFBUTTON2 = 0x104 gives index 1, which
    // is IDNO. MB_OK | MB_DEFBUTTON3 gives index 2, past the single button, so the result is IDOK.
    const size_t index = (flags & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0].result;
}

std::vector<TDialogButton> MessageDlgButtons(TMsgDlgButtons buttons) {
    std::vector<TDialogButton> out;
    for (size_t i = 0; i < std::size(MessageDlgSet); ++i)
        if (buttons & (1u << i)) out.push_back(MessageDlgSet[i]);
    return out;
}

std::string FormatRecord(const TDialogRecord& record) {
    std::string line;
    auto field = [&](const std::string& s) {
        for (char c : s) {
            switch (c) {
            // The backslash is escaped first, so an escaped bar or line break cannot be confused
            // with literal text. Example: the caption "a|b" is written as "a\|b".
            case '\\': line += "\\\\"; break;
            case '|': line += "\\|"; break;
            case '\r': line += "\\r"; break;
            case '\n': line += "\\n"; break;
            default: line += c;
            }
        }
    };
    field(record.Kind);
    line += '|';
    field(record.Caption);
    line += '|';
    field(record.Text);
    line += '|';
    field(record.Answer);
    return line;
}

std::string ApplyDefaultExt(const std::string& fileName, std::string_view defaultExt) {
    // An empty extension or an empty name returns the name as it is, so an empty name never
    // becomes ".txt".
    if (defaultExt.empty() || fileName.empty()) return fileName;
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // Only '/' counts as a separator. "dir.v1/report" with "txt" gives "dir.v1/report.txt",
    // because the last dot lies before the last slash. "notes.md" and "file." come back unchanged.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return fileName;
    return fileName + "." + std::string(defaultExt);
}

TDialogService& DialogService() {
    std::unique_ptr<TDialogService>& service = CurrentService();
    // Built lazily, so the environment is read at the first dialog. After
    // SetDialogService(nullptr), the next call reads it again.
    if (!service) service = ServiceFromEnvironment();
    return *service;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service) {
    // The returned service is null if none was built or installed yet; the caller can reinstall it
    // later to restore the previous state.
    std::unique_ptr<TDialogService> previous = std::move(CurrentService());
    CurrentService() = std::move(service);
    return previous;
}

// ---- Qt service --------------------------------------------------------------------------------

int TQtDialogService::MessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    const std::vector<TDialogButton> buttons = MessageBoxButtons(flags);
    // With no button set, this returns 0 without showing anything.
    if (buttons.empty()) return 0;
    QMessageBox box(QtIcon(flags), ToQString(caption), ToQString(text), QMessageBox::NoButton, DialogParent());
    return RunButtons(box, buttons, MessageBoxDefault(flags), EscapeResult(buttons));
}

int TQtDialogService::MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) {
    static constexpr QMessageBox::Icon Icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                                  QMessageBox::Question, QMessageBox::NoIcon};
    // A type number past mtCustom is clamped to the last icon, NoIcon, while MessageDlgCaption
    // gives it the application title.
    const auto index = std::min(static_cast<size_t>(type), std::size(Icons) - 1);
    QMessageBox box(Icons[index], ToQString(MessageDlgCaption(type)), ToQString(text), QMessageBox::NoButton,
                    DialogParent());
    const std::vector<TDialogButton> list = MessageDlgButtons(buttons);
    // The first button in bit order is the default, so mbYes | mbNo defaults to Yes; an empty set
    // defaults to mrNone.
    const int defaultResult = list.empty() ? mrNone : list.front().result;
    return RunButtons(box, list, defaultResult, EscapeResult(list));
}

void TQtDialogService::ShowMessage(std::string_view text, std::string_view caption) {
    // Uses the box's own Ok button. The exec result is ignored, so any way of closing simply
    // returns.
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok, DialogParent());
    RunDialog(box);
}

std::optional<std::string> TQtDialogService::InputQuery(std::string_view caption, std::string_view prompt,
                                                        std::string_view value) {
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(ToQString(caption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(value));
    // Any close other than Accepted, including Escape, reports a cancel.
    if (RunDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return FromQString(dialog.textValue());
}

namespace {

std::optional<std::string> RunFileDialog(const TFileDialogOptions& o, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(DialogParent(), ToQString(o.Title), ToQString(o.InitialDir), QtFilter(o.Filter));
    dialog.setAcceptMode(mode);
    // Existence is enforced only when opening; a save dialog accepts any name whatever
    // FileMustExist says.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen && o.FileMustExist ? QFileDialog::ExistingFile
                                                                          : QFileDialog::AnyFile);
    if (!o.DefaultExt.empty()) dialog.setDefaultSuffix(ToQString(o.DefaultExt));
    // Qt confirms an overwrite unless told not to, so the option is set only when no prompt is
    // wanted.
    if (!o.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!o.FileName.empty()) dialog.selectFile(ToQString(o.FileName));
    const QStringList filters = dialog.nameFilters();
    // FilterIndex counts from 1 over the filters built by QtFilter. A value of 0, or one past the
    // end, keeps Qt's first filter.
    if (o.FilterIndex >= 1 && o.FilterIndex <= filters.size()) dialog.selectNameFilter(filters[o.FilterIndex - 1]);
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Only the first selected file is returned. ApplyDefaultExt runs here too, so the result has
    // the same form the scripted service gives for the same name.
    return ApplyDefaultExt(FromQString(dialog.selectedFiles().front()), o.DefaultExt);
}

} // namespace

std::optional<std::string> TQtDialogService::OpenFile(const TFileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptOpen);
}

std::optional<std::string> TQtDialogService::SaveFile(const TFileDialogOptions& options) {
    return RunFileDialog(options, QFileDialog::AcceptSave);
}

std::optional<std::string> TQtDialogService::SelectDirectory(std::string_view caption, std::string_view start) {
    const QString dir = QFileDialog::getExistingDirectory(DialogParent(), ToQString(caption), ToQString(start));
    // An empty path is read as a cancel.
    if (dir.isEmpty()) return std::nullopt;
    return FromQString(dir);
}

// The caption is unused; the form's own loop supplies the result.
int TQtDialogService::ShowModal(std::string_view, const std::function<int()>& runLoop) { return runLoop(); }

// ---- scripted service --------------------------------------------------------------------------

TScriptedDialogService::TScriptedDialogService(std::vector<std::string> answers)
    : m_answers(answers.begin(), answers.end()) {}

std::optional<std::string> TScriptedDialogService::NextAnswer() {
    // Consumes one answer. An empty queue gives nullopt, which callers read as default or cancel.
    if (m_answers.empty()) return std::nullopt;
    std::string answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

int TScriptedDialogService::ChooseButton(const std::vector<TDialogButton>& buttons, int defaultResult,
                                         std::string& name) {
    // The answer is used up even when it names none of the buttons, so a misspelt line is spent on
    // this dialog rather than kept for the next one.
    const std::optional<std::string> answer = NextAnswer();
    const TDialogButton* chosen = nullptr;
    for (const TDialogButton& b : buttons)
        if (answer && EqualsNoCase(*answer, b.name)) chosen = &b;
    // Falls back to the button with the default result. For example, the answer "Maybe" to
    // MB_YESNO | MB_DEFBUTTON2 picks No.
    for (const TDialogButton& b : buttons)
        if (!chosen && b.result == defaultResult) chosen = &b;
    // Reached only when no button carries the default, as with an empty MessageDlg set. The
    // recorded name is then empty and the default, mrNone, is returned.
    if (!chosen) {
        name.clear();
        return defaultResult;
    }
    name = chosen->name;
    return chosen->result;
}

std::optional<std::string> TScriptedDialogService::TextAnswer() {
    std::optional<std::string> answer = NextAnswer();
    // Only the exact line "<Cancel>" cancels; an empty line is a real, empty answer.
    if (answer && *answer == CancelAnswer) return std::nullopt;
    return answer;
}

void TScriptedDialogService::Record(TDialogRecord record) {
    // The log is reopened in append mode for each record, so lines from every run collect in one
    // file. Each line is written out when the stream closes at the end of the block.
    if (!m_logFile.empty()) {
        std::ofstream out(m_logFile, std::ios::binary | std::ios::app);
        out << FormatRecord(record) << '\n';
    }
    // The log line is written before the push, and later edits to the transcript entry do not
    // reach it.
    m_transcript.push_back(std::move(record));
}

int TScriptedDialogService::MessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    const std::vector<TDialogButton> buttons = MessageBoxButtons(flags);
    std::string name;
    int result = 0;
    // Invalid flags consume no answer: the record shows "<Invalid>" and 0 is returned, as the Qt
    // service returns 0 without a dialog.
    if (buttons.empty())
        name = "<Invalid>";
    else
        result = ChooseButton(buttons, MessageBoxDefault(flags), name);
    Record({"MessageBox", std::string(caption), std::string(text), name});
    return result;
}

int TScriptedDialogService::MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) {
    const std::vector<TDialogButton> list = MessageDlgButtons(buttons);
    std::string name;
    // Uses the same default as the Qt service, the first button in bit order.
    const int result = ChooseButton(list, list.empty() ? mrNone : list.front().result, name);
    Record({"MessageDlg", std::string(MessageDlgCaption(type)), std::string(text), name});
    return result;
}

void TScriptedDialogService::ShowMessage(std::string_view text, std::string_view caption) {
    // Takes nothing from the queue, and the recorded answer is always "OK".
    Record({"ShowMessage", std::string(caption), std::string(text), "OK"});
}

std::optional<std::string> TScriptedDialogService::InputQuery(std::string_view caption, std::string_view prompt,
                                                              std::string_view) {
    // The initial value is ignored, and a cancel returns nullopt rather than that value; InputBox
    // then falls back to its default.
    std::optional<std::string> answer = TextAnswer();
    Record({"InputBox", std::string(caption), std::string(prompt), answer ? *answer : std::string(CancelAnswer)});
    return answer;
}

std::optional<std::string> TScriptedDialogService::OpenFile(const TFileDialogOptions& options) {
    std::optional<std::string> answer = TextAnswer();
    // The extension is added before recording, so the transcript shows the name exactly as
    // returned; the filter string goes in the Text field.
    if (answer) *answer = ApplyDefaultExt(*answer, options.DefaultExt);
    Record({"Open", options.Title, options.Filter, answer ? *answer : std::string(CancelAnswer)});
    return answer;
}

std::optional<std::string> TScriptedDialogService::SaveFile(const TFileDialogOptions& options) {
    std::optional<std::string> answer = TextAnswer();
    if (answer) *answer = ApplyDefaultExt(*answer, options.DefaultExt);
    Record({"Save", options.Title, options.Filter, answer ? *answer : std::string(CancelAnswer)});
    return answer;
}

std::optional<std::string> TScriptedDialogService::SelectDirectory(std::string_view caption, std::string_view start) {
    std::optional<std::string> answer = TextAnswer();
    // The start folder is recorded in the Text field.
    Record({"Folder", std::string(caption), std::string(start), answer ? *answer : std::string(CancelAnswer)});
    return answer;
}

int TScriptedDialogService::ShowModal(std::string_view caption, const std::function<int()>& runLoop) {
    constexpr std::string_view Prefix = "modal ";
    // Peeks without consuming. An answer that does not start with "modal " (exact case, trailing
    // space included) stays in the queue for the dialogs the form shows.
    if (!m_answers.empty() && m_answers.front().starts_with(Prefix)) {
        const std::string answer = *NextAnswer();
        // A number that does not parse (or does not fit) answers mrNone.
        int result = mrNone;
        // from_chars leaves result untouched on failure and parses a leading number. "modal 6"
        // gives 6 (mrYes) and "modal 7x" gives 7, while "modal x" and "modal 99999999999" give
        // mrNone.
        std::from_chars(answer.data() + Prefix.size(), answer.data() + answer.size(), result);
        Record({"ShowModal", std::string(caption), {}, std::to_string(result)});
        return result;
    }
    // Recorded before the loop runs, so dialogs shown by the form follow it in the transcript.
    Record({"ShowModal", std::string(caption), {}, {}});
    // Kept as an index, not a reference, because records added while runLoop runs grow
    // m_transcript and may reallocate it.
    const size_t index = m_transcript.size() - 1;
    const int result = runLoop();
    // Only the in-memory transcript receives the result; the log line already written keeps an
    // empty answer.
    m_transcript[index].Answer = std::to_string(result);
    return result;
}

// ---- conveniences ------------------------------------------------------------------------------

void SetMessageCaption(std::string caption) { CaptionStore() = std::move(caption); }
const std::string& MessageCaption() { return CaptionStore(); }

// Uses the application title as the caption.
void ShowMessage(std::string_view text) { DialogService().ShowMessage(text, MessageCaption()); }

int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return DialogService().MessageDlg(text, type, buttons);
}

std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue) {
    std::optional<std::string> answer = DialogService().InputQuery(caption, prompt, defaultValue);
    // A cancel returns [defaultValue], so this result cannot tell a cancel from the default being
    // accepted unchanged; InputQuery can.
    return answer ? *answer : std::string(defaultValue);
}

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
    std::optional<std::string> answer = DialogService().InputQuery(caption, prompt, value);
    // On cancel, [value] keeps its old contents.
    if (!answer) return false;
    value = std::move(*answer);
    return true;
}

} // namespace kelvory::winlib
