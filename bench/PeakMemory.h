// PeakMemory.h — the benchmarks' reading of the process's peak resident set.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// The process's peak resident set so far (VmHWM), in kB; -1 where the system does not say.
inline long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace bench
