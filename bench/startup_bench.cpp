// startup_bench.cpp — start-up time of a runtime player against a bare Qt Widgets program, both
// measured the same way in one run: from fork until the program's first line on standard output.
//
//   startup_bench <player> <bare_qt> [runs]
//   startup_bench --prepare <player> <folder>   (only lays out the player's folder, for callgrind)
//
// The player is copied as "Demo" into a scratch folder beside Demo.bin (a small form: a button, a
// label and an edit) and Demo.kvl (prints one line, then asks for input). The input box goes
// through the scripted dialog service, whose transcript is the program's standard output, so its
// line is the marker: the form is loaded, the console made and the script compiled and run up to
// its first PRINT. The bare program writes its marker after its first paint. The two are started
// in turn, [runs] times each (default 21); the medians and their ratio are printed. The platform
// is whatever QT_QPA_PLATFORM says (offscreen, or an X server such as Xvfb).
#include "FirstLine.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Str(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
std::string Int8(int v) { return std::string(1, '\x02') + static_cast<char>(v); }
std::string Text(const std::string& s) { return std::string(1, '\x06') + Str(s); }

// One control record of a form file: class, name, properties, end of properties, end of children.
std::string Record(const std::string& cls, const std::string& name, const std::string& props) {
    return "TPF0" + Str(cls) + Str(name) + props + std::string(2, '\0');
}

std::string SmallForm() {
    return Record("TButton", "Button1",
                  Str("Left") + Int8(16) + Str("Top") + Int8(16) + Str("Width") + Int8(75) + Str("Height") + Int8(25) +
                      Str("Caption") + Text("Hello")) +
           Record("TLabel", "Label1", Str("Left") + Int8(16) + Str("Top") + Int8(56) + Str("Caption") + Text("Name:")) +
           Record("TEdit", "Edit1",
                  Str("Left") + Int8(60) + Str("Top") + Int8(52) + Str("Width") + Int8(121) + Str("Height") + Int8(21) +
                      Str("Text") + Text("Kelvory")) +
           std::string(1, '\0');
}

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The player as "Demo" in [folder] with its form and script, and an empty answers file.
void Prepare(const std::string& player, const fs::path& folder) {
    fs::copy_file(player, folder / "Demo", fs::copy_options::overwrite_existing);
    Write(folder / "Demo.bin", SmallForm());
    Write(folder / "Demo.kvl",
          "application Demo;\nvar s: String;\nstart\n  print('hello');\n  s := input('ready');\nstop.\n");
    Write(folder / "answers", "");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--prepare") {
        Prepare(argv[2], argv[3]);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <player> <bare_qt> [runs]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    char pattern[] = "/tmp/kelvory-startup-XXXXXX";
    if (!::mkdtemp(pattern)) return 2;
    const fs::path folder = pattern;
    const std::string bareProgram = fs::absolute(argv[2]).string();
    Prepare(argv[1], folder);
    ::setenv("KELVORY_TEST_DIALOGS", (folder / "answers").c_str(), 1);
    ::setenv("KELVORY_TEST_LOG", "/dev/stdout", 1);

    using bench::TimeToFirstLine;
    std::vector<bench::TTiming> player, bare;
    TimeToFirstLine((folder / "Demo").string(), {}, folder); // warm the file cache for both
    TimeToFirstLine(bareProgram, {}, folder);
    for (int i = 0; i < runs; ++i) {
        player.push_back(TimeToFirstLine((folder / "Demo").string(), {}, folder));
        bare.push_back(TimeToFirstLine(bareProgram, {}, folder));
    }
    fs::remove_all(folder);
    const bench::TTiming p = bench::Medians(player), b = bench::Medians(bare);
    std::printf("%-24s wall median %7.1f ms   cpu median %7.1f ms\n",
                ("player " + fs::path(argv[1]).filename().string()).c_str(), p.Wall * 1e3, p.Cpu * 1e3);
    std::printf("%-24s wall median %7.1f ms   cpu median %7.1f ms\n", "bare Qt program", b.Wall * 1e3, b.Cpu * 1e3);
    std::printf("ratio player / bare: wall %.2f, cpu %.2f (%d runs each)\n", p.Wall / b.Wall, p.Cpu / b.Cpu, runs);
    return 0;
}
