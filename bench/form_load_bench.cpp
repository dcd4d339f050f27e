// form_load_bench.cpp — form file loading by size: seconds and peak memory of TDsnStage's
// LoadFromFile against the number of buttons on the form and against the length of one caption.
//
//   form_load_bench [runs] [most buttons] [limit seconds]
//   form_load_bench --load <file>          (one load in this process; used by the table)
//
// Each size is a form file made here (buttons as a saved form holds them: bounds, caption and tab
// order) and loaded [runs] times (default 5), each time in a fresh process started with --load,
// as the runtime player loads its form: a form "Form1" with the stage "DsnStage1", the designable
// control classes registered. The child times LoadFromFile alone; the parent takes the child's
// peak resident set from wait4 (ru_maxrss), and the child reports its peak before the load, so
// "added" is what the load itself cost. The table gives the medians and, per doubling of the
// size, the factor by which time and added memory grew: near 2 is linear, near 4 is square. A
// load that takes longer than [limit seconds] (default 120) is stopped and shown as such; larger
// sizes of its kind are then skipped. The buttons go from 1,000 to [most buttons] (default
// 64,000) in doublings; the captions are 1, 4 and 16 MB.
#include "FirstLine.h"
#include "PeakMemory.h"

#include "designer/DsnStage.h"
#include "winlib/Forms.h"
#include "winlib/palette/DesignableControls.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- Form files -----------------------------------------------------------------------------------

std::string Str(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// An integer value in its smallest form (codes 2, 3, 4; little-endian).
std::string Int(int32_t v) {
    std::string out;
    const auto bytes = [&](int count) {
        for (int i = 0; i < count; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    if (v >= -128 && v <= 127) {
        out = "\x02";
        bytes(1);
    } else if (v >= -32768 && v <= 32767) {
        out = "\x03";
        bytes(2);
    } else {
        out = "\x04";
        bytes(4);
    }
    return out;
}

// A string value: code 6 below 256 bytes, else code 12 with a 32-bit length.
std::string Text(const std::string& s) {
    if (s.size() < 256) return "\x06" + Str(s);
    std::string out = "\x0C";
    for (int i = 0; i < 4; ++i) out += static_cast<char>((s.size() >> (8 * i)) & 0xFF);
    return out + s;
}

std::string Button(int index, const std::string& caption) {
    const std::string name = "Button" + std::to_string(index);
    return "TPF0" + Str("TButton") + Str(name) + Str("Left") + Int(8 + (index % 40) * 80) + Str("Top") +
           Int(8 + (index / 40) * 30) + Str("Width") + Int(75) + Str("Height") + Int(25) + Str("Caption") +
           Text(caption.empty() ? name : caption) + Str("TabOrder") + Int(index) + std::string(2, '\0');
}

std::string ButtonsForm(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += Button(i, "");
    return bytes + '\0';
}

std::string CaptionForm(size_t captionBytes) {
    std::string caption(captionBytes, 'x');
    for (size_t i = 0; i < captionBytes; i += 64) caption[i] = static_cast<char>('a' + (i / 64) % 26);
    return Button(1, caption) + '\0';
}

// ---- One load, in the child -----------------------------------------------------------------------

int LoadOnce(int argc, char** argv, const std::string& file) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    kelvory::winlib::RegisterDesignableControls(kelvory::winlib::TControlOrder::Runtime);
    kelvory::winlib::TForm form(nullptr);
    form.SetName("Form1");
    auto* stage = new kelvory::designer::TDsnStage(&form);
    stage->SetName("DsnStage1");
    stage->SetParent(&form);
    stage->SetAlign(kelvory::winlib::TAlign::alClient);
    const long before = bench::PeakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    stage->LoadFromFile(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %ld %zu\n", seconds, before, stage->Controls().size());
    std::fflush(stdout);
    // The teardown is not part of the load: leave without it.
    std::_Exit(0);
}

// ---- The table, in the parent ---------------------------------------------------------------------

struct TRun {
    double Seconds = 0;
    double PeakMB = 0;
    double AddedMB = 0;
    size_t Controls = 0;
};

// Loads [file] in a child process; nothing when it ran over [limit] seconds or failed.
std::optional<TRun> Measure(const std::string& self, const std::string& file, int limit) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(2);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeEnds[1], 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        ::close(pipeEnds[0]);
        ::alarm(static_cast<unsigned>(limit));
        ::execl(self.c_str(), self.c_str(), "--load", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    TRun run;
    long before = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lf %ld %zu", &run.Seconds, &before, &run.Controls) != 3)
        return std::nullopt;
    run.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.AddedMB = static_cast<double>(usage.ru_maxrss - before) / 1024.0;
    return run;
}

struct TRow {
    std::string Label;
    double Size = 0; // buttons, or caption bytes
    double FileMB = 0;
    TRun Median;
};

void PrintRow(const TRow& row, const TRow* previous) {
    std::printf("%-16s %9.2f %10.3f %9.1f %9.1f", row.Label.c_str(), row.FileMB, row.Median.Seconds, row.Median.PeakMB,
                row.Median.AddedMB);
    if (previous && previous->Median.Seconds > 0 && previous->Median.AddedMB > 0) {
        // Per doubling of the size, whatever step the table takes.
        const double doublings = std::log2(row.Size / previous->Size);
        std::printf(" %8.2f %8.2f", std::pow(row.Median.Seconds / previous->Median.Seconds, 1 / doublings),
                    std::pow(row.Median.AddedMB / previous->Median.AddedMB, 1 / doublings));
    } else {
        std::printf(" %8s %8s", "-", "-");
    }
    std::printf(" %9.1f\n", row.FileMB > 0 ? row.Median.AddedMB / row.FileMB : 0.0);
    std::fflush(stdout);
}

// Measures each form of [forms] (label, size, bytes) in turn; stops at the first over the limit.
void Table(const std::string& self, const fs::path& folder, int runs, int limit,
           const std::vector<std::pair<std::string, double>>& sizes, const std::function<std::string(double)>& makeForm,
           size_t expectedControls) {
    std::optional<TRow> previous;
    for (const auto& [label, size] : sizes) {
        const fs::path file = folder / "form.bin";
        const std::string bytes = makeForm(size);
        std::ofstream(file, std::ios::binary) << bytes;
        std::vector<double> seconds, peak, added;
        bool over = false;
        for (int r = 0; r < runs; ++r) {
            const auto run = Measure(self, file.string(), limit);
            const size_t expected = expectedControls ? expectedControls : static_cast<size_t>(size);
            if (!run || run->Controls != expected) {
                over = true;
                break;
            }
            seconds.push_back(run->Seconds);
            peak.push_back(run->PeakMB);
            added.push_back(run->AddedMB);
        }
        if (over) {
            std::printf("%-16s %9.2f  over %d s (or failed): larger sizes skipped\n", label.c_str(),
                        static_cast<double>(bytes.size()) / 1e6, limit);
            return;
        }
        TRow row{label, size, static_cast<double>(bytes.size()) / (1024.0 * 1024.0),
                 TRun{bench::Median(seconds), bench::Median(peak), bench::Median(added), 0}};
        PrintRow(row, previous ? &*previous : nullptr);
        previous = row;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load") return LoadOnce(argc, argv, argv[2]);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int most = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 64000;
    const int limit = argc > 3 ? std::max(1, std::atoi(argv[3])) : 120;
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::string pattern = (fs::temp_directory_path() / "kelvory-formload-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    const fs::path folder = pattern;

    std::printf("form load, median of %d runs (load average %.2f)\n", runs, bench::LoadAverage());
    std::printf("%-16s %9s %10s %9s %9s %8s %8s %9s\n", "form", "file MB", "load s", "peak MB", "added MB", "time x2",
                "mem x2", "added/file");
    std::vector<std::pair<std::string, double>> buttons;
    for (int n = 1000; n <= most; n *= 2) buttons.emplace_back(std::to_string(n) + " buttons", n);
    Table(
        self, folder, runs, limit, buttons, [](double n) { return ButtonsForm(static_cast<int>(n)); }, 0);
    std::vector<std::pair<std::string, double>> captions;
    for (int mb : {1, 4, 16}) captions.emplace_back(std::to_string(mb) + " MB caption", mb * 1024.0 * 1024.0);
    Table(
        self, folder, runs, limit, captions, [](double bytes) { return CaptionForm(static_cast<size_t>(bytes)); }, 1);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
