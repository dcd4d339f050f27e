// OutputFolder.cpp — a script placed beside a copy of the runner in the program's OUTPUT folder.
#include "player/OutputFolder.h"

#include "shell/Shell.h"

#include "winlib/ClassesErrors.h"
#include "winlib/Dialogs.h"
#include "winlib/Strings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kelvory::player {

void WriteProgramToOutput(const std::string& programFolder, winlib::TStrings& lines) {
    const std::string output = programFolder + "OUTPUT";
    if (::mkdir(output.c_str(), 0777) != 0 && errno != EEXIST)
        throw winlib::EFCreateError("Cannot create folder " + output + ". " + std::strerror(errno));
    lines.SaveToFile(output + "/program.bin");
    shell::CopyFile(programFolder + "runner", output + "/program");
    winlib::ShowMessage("Successfully compiled in: \n" + output +
                        "/\n\nOpen 'program' to execute the program run-time!");
}

} // namespace kelvory::player
