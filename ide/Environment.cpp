// Environment.cpp — the environment's folder and its beep.
#include "ide/Environment.h"

#include "player/ConsoleRun.h"
#include "shell/Paths.h"

#include <QApplication>

namespace kelvory::ide {

namespace {

// The folder is empty until first asked for. An empty value means "work it out from the executable
// again".
std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

const std::string& EnvironmentFolder() {
    // The folder is filled from the running program's own path on first use. After
    // SetEnvironmentFolder("") it is filled again the same way.
    if (FolderOverride().empty()) FolderOverride() = shell::ExtractFilePath(player::OwnExecutable());
    return FolderOverride();
}

void SetEnvironmentFolder(std::string folder) {
    // Stored with its trailing delimiter, so callers can append file names directly (e.g. folder +
    // "OUTPUT/").
    FolderOverride() = folder.empty() ? std::string() : shell::IncludeTrailingPathDelimiter(folder);
}

void Beep() {
    // A set hook replaces the system beep entirely.
    if (BeepHook()) {
        BeepHook()();
        return;
    }
    QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

} // namespace kelvory::ide
