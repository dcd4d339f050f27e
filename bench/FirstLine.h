// FirstLine.h — timing a program's start from outside: from fork until it writes its first line
// on standard output, with the CPU time it used, as the start-up benchmarks compare programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

struct TTiming {
    double Wall = 0; // seconds from fork to the first line
    double Cpu = 0; // user and system seconds the program used until it was killed
    // Until it was killed: page faults and context switches. On a virtual machine a page fault
    // can cost several microseconds, so these show kernel work that instruction counts miss.
    double PageFaults = 0;
    double ContextSwitches = 0;
};

// How long [program] with [arguments] takes, started in [folder], to write its first line; the
// program is then killed. A program that writes no line ends the benchmark.
inline TTiming TimeToFirstLine(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& folder) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(2);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        ::close(pipeEnds[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {}
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGKILL);
    rusage usage{};
    ::wait4(pid, nullptr, 0, &usage);
    ::close(pipeEnds[0]);
    if (c != '\n') {
        std::fprintf(stderr, "%s wrote no line\n", program.c_str());
        std::exit(1);
    }
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), static_cast<double>(usage.ru_minflt + usage.ru_majflt),
            static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The medians of each measure of [timings], each on its own.
inline TTiming Medians(const std::vector<TTiming>& timings) {
    std::vector<double> wall, cpu, faults, switches;
    for (const TTiming& t : timings) {
        wall.push_back(t.Wall);
        cpu.push_back(t.Cpu);
        faults.push_back(t.PageFaults);
        switches.push_back(t.ContextSwitches);
    }
    return TTiming{Median(wall), Median(cpu), Median(faults), Median(switches)};
}

// The machine's load average over the last minute: wall times compare fairly only on a quiet
// machine, so the benchmarks print it beside them.
inline double LoadAverage() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = -1;
        std::fclose(f);
    }
    return load;
}

} // namespace bench
