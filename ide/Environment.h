// Environment.h — what the environment's windows share: its own folder F, where the runtime
// builds, newform.bin, tarnset and the OUTPUT folder live, and the one beep.
#pragma once

#include <functional>
#include <string>

namespace kelvory::ide {

// F: the folder of the running program (/proc/self/exe) with its "/", unless a test set another.
const std::string& EnvironmentFolder();
// Sets F ("/" is added when missing); an empty [folder] returns to the program's own folder.
void SetEnvironmentFolder(std::string folder);

// The system's beep; a test may listen instead (an empty [hook] restores the real beep).
void Beep();
void SetBeepHook(std::function<void()> hook);

} // namespace kelvory::ide
