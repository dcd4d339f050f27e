// OutputFolder.h — a script placed beside a copy of the runner in the program's OUTPUT folder.
// The console's Compile to EXE and the environment script window's Compile both write
// F + "OUTPUT/program.bin" (the script's lines, each ended by LF) and copy F + "runner" to
// F + "OUTPUT/program", which runs program.bin beside itself, then say where it is.
#pragma once

#include <string>

namespace kelvory::winlib {
class TStrings;
}

namespace kelvory::player {

// [programFolder] is F, with its trailing "/". Creates the folder when missing (EFCreateError when
// it cannot), saves [lines], copies the runner (EFOpenError "Cannot open file <F>runner" when it
// is missing) and shows "Successfully compiled in: ..." naming the folder.
void WriteProgramToOutput(const std::string& programFolder, winlib::TStrings& lines);

} // namespace kelvory::player
